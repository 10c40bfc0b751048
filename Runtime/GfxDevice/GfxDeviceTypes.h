#pragma once
#include <cstdint>
#include <cstring>

enum CompareFunction
{
    kFuncDisabled = 0,
    kFuncNever,
    kFuncLess,
    kFuncEqual,
    kFuncLEqual,
    kFuncGreater,
    kFuncNotEqual,
    kFuncGEqual,
    kFuncAlways,
    kFuncCount
};

enum BlendMode
{
    kBlendZero = 0,
    kBlendOne,
    kBlendDstColor,
    kBlendSrcColor,
    kBlendOneMinusDstColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcColor,
    kBlendDstAlpha,
    kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate,
    kBlendOneMinusSrcAlpha,
    kBlendCount
};

enum CullMode
{
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2
};

enum ClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7
};

// Colour write mask bits.
enum ColorWriteMask
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15
};

// Render-state descriptors. The device keeps one shared object per distinct
// descriptor, keyed by the descriptor's bytes: the constructors zero the
// whole record (padding included) so equal descriptors compare equal.
struct GfxRasterState
{
    int cullMode;
    int depthBias;
    float slopeScaledDepthBias;

    GfxRasterState() { std::memset(this, 0, sizeof(*this)); cullMode = kCullBack; }
};

struct GfxDepthState
{
    bool depthWrite;
    int depthFunc;

    GfxDepthState() { std::memset(this, 0, sizeof(*this)); depthWrite = true; depthFunc = kFuncLEqual; }
};

struct GfxBlendState
{
    int srcBlend;
    int dstBlend;
    int srcBlendAlpha;
    int dstBlendAlpha;
    uint8_t renderTargetWriteMask;
    int alphaTest;
    bool flag;

    GfxBlendState()
    {
        std::memset(this, 0, sizeof(*this));
        srcBlend = kBlendOne;
        dstBlend = kBlendZero;
        srcBlendAlpha = kBlendOne;
        dstBlendAlpha = kBlendZero;
        renderTargetWriteMask = kColorWriteAll;
        alphaTest = kFuncDisabled;
        flag = false;
    }
};

// The shared objects the device hands out: the descriptor plus its GL form.
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

struct DeviceDepthState
{
    GfxDepthState sourceState;
    unsigned glFunc;
};

struct DeviceBlendState
{
    GfxBlendState sourceState;
    unsigned glAlphaFunc;
};

// Fog description.
enum FogMode
{
    kFogLinearOld = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3
};

struct GfxFogParams
{
    int mode;
    float color[4];
    float start;
    float end;
    float density;
};

// Fixed-function light description (built by the light set-up code).
struct GfxVertexLight
{
    float position[4];      // w = 0: directional, xyz is the direction the light travels
    float spotDirection[4];
    float color[4];
    float attenuationQuad;
    float spotAngle;        // degrees; -1 for lights that are not spots
};

enum ColorMaterialMode
{
    kColorMatDisabled = 0,
    kColorMatEmission = 1,
    kColorMatAmbientAndDiffuse = 2
};

enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStripDeprecated = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3
};

enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4
};

enum TexGenMode
{
    kTexGenDisabled = 0,
    kTexGenSphereMap = 1,
    kTexGenObject = 2,
    kTexGenEyeLinear = 3,
    kTexGenCubeReflect = 4,
    kTexGenCubeNormal = 5
};
