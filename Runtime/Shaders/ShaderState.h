#pragma once
#include <string>
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderChannels.h"
#include "Runtime/Shaders/ShaderKeywords.h"

// A float that is either a constant or names a property (read when the pass
// is drawn). Plain data: the shader-text parser carries it on its stack.
struct FloatVal
{
    float val;
    int name; // FastPropertyName ID, -1 = constant

    static FloatVal Constant(float v) { FloatVal f; f.val = v; f.name = -1; return f; }
    static FloatVal Property(float v, int id) { FloatVal f; f.val = v; f.name = id; return f; }
};

// Four such floats, or one property naming the whole colour.
struct ColorVal
{
    FloatVal x, y, z, w;
    int name; // whole-colour FastPropertyName ID, -1 = use the components

    static ColorVal Constant(float r, float g, float b, float a)
    {
        ColorVal c;
        c.x = FloatVal::Constant(r);
        c.y = FloatVal::Constant(g);
        c.z = FloatVal::Constant(b);
        c.w = FloatVal::Constant(a);
        c.name = -1;
        return c;
    }
};

// Numbering shared by the shader text, its state and the device.
enum ShaderBlendFactor
{
    kBlendZero = 0, kBlendOne, kBlendDstColor, kBlendSrcColor, kBlendOneMinusDstColor, kBlendSrcAlpha,
    kBlendOneMinusSrcColor, kBlendDstAlpha, kBlendOneMinusDstAlpha, kBlendSrcAlphaSaturate, kBlendOneMinusSrcAlpha
};
enum ShaderCompareFunction
{
    kCompareOff = 0, kCompareNever, kCompareLess, kCompareEqual, kCompareLEqual, kCompareGreater,
    kCompareNotEqual, kCompareGEqual, kCompareAlways
};
enum ShaderCullMode { kCullOff = 0, kCullFront, kCullBack };

// Fixed-function render state as shader text describes it. The parser keeps
// a stack of these, one per enclosing Category, SubShader and Pass block.
struct ShaderState
{
    std::string name;
    int zTest;
    int alphaTest;
    FloatVal alphaTestValue;
    FloatVal shininess;
    int culling;
    bool zWrite;
    bool lighting;
    bool alphaToMask;
    int srcBlend, destBlend, srcBlendAlpha, destBlendAlpha;
    int colorMask;
    ColorVal color, matDiffuse, matAmbient, matSpecular, matEmission;
    bool separateSpecular;
    FloatVal fogStart, fogEnd, fogDensity;
    ColorVal fogColor;
    int fogMode;
    float offsetFactor, offsetUnits;
    int colorMaterial;
    ParserBindChannels channels;
    ShaderTagMap tags;
    int lod;

    ShaderState() { SetRootDefaults(); }
    // The state outside every block of a shader text.
    void SetRootDefaults();
};
