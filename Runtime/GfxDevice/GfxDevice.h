#pragma once
#include <cstdint>
#include <map>
#include <vector>
#include <atomic>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix4x4.h"

class DynamicGLESVBO;
struct RenderSurface;

enum { kMaxSupportedTextureUnits = 8, kMaxSupportedVertexLights = 8 };

// The renderer kind this device reports for shader selection.
enum { kGfxRendererOpenGLES = 7 };

struct TextureUnitStateGLES
{
    int texture;
    int colorCombiner;
    int alphaCombiner;
    int texGen;
    float matrix[16];
    float mipBias;
    bool identityMatrix;
    bool identityLoaded;
    bool enabled;
    bool usesPositionTexGen;
    bool usesNormalTexGen;

    void Invalidate();
};

struct VertexLightStateGLES
{
    int enabled;
    float attenQuad;
    float spotAngle;
    // What was last sent (position as GL got it), and under which modelview:
    // GL transforms position and spot direction by the modelview in force
    // at the call. valid = 0 after invalidation.
    int valid;
    unsigned modelViewStamp;
    float position[4];
    float spotDirection[4];
    float color[4];
};

// A vertex of the immediate-mode batch, in the layout handed to GL.
struct ImmediateVertexGLES
{
    float vertex[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[kMaxSupportedTextureUnits][2];
};
static_assert(sizeof(ImmediateVertexGLES) == 92, "immediate vertex layout");

struct ImmediateModeGLES
{
    std::vector<ImmediateVertexGLES> vertices;
    ImmediateVertexGLES current;
    int mode;
    uint16_t quadsIB[256 * 6];

    ImmediateModeGLES();
};

template<class T>
struct BytewiseLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

// Everything issued to GL, so setters can skip redundant calls. An invalid
// value (-1, -1.0) equals no real request and forces the next call through.
struct GfxDeviceState
{
    unsigned auxFramebuffer;
    std::atomic<int> textureIDCounter;

    int depthFunc;
    int depthWrite;

    int blendEnabled;
    int srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
    int alphaFunc;
    float alphaValue;

    int cullMode;
    bool flipFrontFace;
    int normalization;

    int scissorEnabled;
    int lightingEnabled;

    float matDiffuse[4], matAmbient[4], matSpecular[4], matEmissive[4];
    float ambient[4];
    float matShininess;
    // The arguments of the last SetMaterial (ambient, diffuse, specular,
    // emissive, shininess) while its result still holds: with colour
    // material off and nothing invalidated since, the same arguments again
    // have nothing to send.
    float lastMaterial[17];
    bool lastMaterialHolds;
    int colorMaterial;
    float offsetFactor, offsetUnits;
    int colorWriteMask;
    float color[4];

    TextureUnitStateGLES textures[kMaxSupportedTextureUnits];
    int activeTextureUnit;
    unsigned positionTexGen;
    unsigned normalTexGen;

    VertexLightStateGLES vertexLights[kMaxSupportedVertexLights];

    DynamicGLESVBO* dynamicVBO;

    int viewport[4];
    int scissorRect[4];

    const TextureCombiners* lastCombiners;
    const ShaderPropertySheet* lastCombinerProperties;

    std::map<GfxBlendState, DeviceBlendState, BytewiseLess<GfxBlendState> > blendStates;
    std::map<GfxDepthState, DeviceDepthState, BytewiseLess<GfxDepthState> > depthStates;
    std::map<GfxRasterState, DeviceRasterState, BytewiseLess<GfxRasterState> > rasterStates;

    const DeviceBlendState* currentBlendState;
    const DeviceDepthState* currentDepthState;
    const DeviceRasterState* currentRasterState;

    ImmediateModeGLES imm;

    float viewMatrix[16];
    float worldMatrix[16];
    float projectionMatrix[16];
    // Whether GL holds the cached matrices and viewport (not after
    // invalidation), the matrix mode last selected (-1 unknown), and a stamp
    // that changes whenever GL's modelview matrix does.
    bool modelViewValid;
    bool projectionValid;
    bool viewportValid;
    bool worldIsIdentity;
    int matrixMode;
    unsigned modelViewStamp;

    GfxDeviceState();
};

// Set by the render loop while it draws object groups: a combiner set that
// was just applied with the same properties is skipped.
bool InsideRenderLoop();
void SetInsideRenderLoop(bool inside);

// The OpenGL ES 1.1 fixed-function device. One instance, reached through
// GetGfxDevice; main thread only.
class GfxDevice
{
public:
    GfxDevice();
    ~GfxDevice();

    // Frame
    void BeginFrame() {}
    void EndFrame() {}
    bool IsValidState() const { return true; }
    void PresentFrame();
    void FinishRendering();
    void InvalidateState();

    // Render state
    DeviceBlendState* CreateBlendState(const GfxBlendState& state);
    DeviceDepthState* CreateDepthState(const GfxDepthState& state);
    DeviceRasterState* CreateRasterState(const GfxRasterState& state);
    void SetBlendState(const DeviceBlendState* state, float alphaRef);
    void SetDepthState(const DeviceDepthState* state);
    void SetRasterState(const DeviceRasterState* state);
    void SetNormalizationAndFrontFace(int normalization, bool flip);

    void SetViewport(int x, int y, int width, int height);
    void GetViewport(int* values) const;
    void SetScissorRect(int x, int y, int width, int height);
    void DisableScissor();
    void Clear(unsigned clearFlags, const float color[4], float depth, int stencil);
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba);
    bool IsProjectionFlipped() const { return false; }

    // Render targets: false only while a depth-only colour surface is current.
    bool CurrentTargetHasColor() const { return m_CurrentTargetHasColor; }
    void SetCurrentTargetHasColor(bool hasColor) { m_CurrentTargetHasColor = hasColor; }

    // Textures this device cannot hold.
    void UploadTexture3D(int texture, const uint8_t* data, int width, int height, int depth, int format, int mipCount, int uploadFlags);
    void UploadTextureCube(int texture, const uint8_t* data, int faceDataSize, int size, int format, int mipCount, int uploadFlags);
    bool IsTexture(int texture) const;
    int CreateTextureID();

    // Texture upload (TexturesGLES): levels packed finest first; the device
    // skips min(skipMipLevels, mipCount - 1) top levels. uploadFlags are ignored here.
    void UploadTexture2D(int texture, int dimension, const uint8_t* data, int width, int height, int format, int mipCount, int uploadFlags, int skipMipLevels);
    void UploadTextureSubData2D(int texture, const uint8_t* data, int mipLevel, int x, int y, int width, int height, int format);
    // filter 0 point, 1 bilinear, 2 trilinear; wrap 0 repeat, 1 clamp.
    void SetTextureParams(int texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap);

    // Render surfaces (RenderTextureGLES); null with 0 bytes when refused.
    RenderSurface* CreateRenderColorSurface(int textureID, int width, int height, bool isPowerOfTwo, bool isCube, bool mipMap, int colorFormat, int& outBytes);
    RenderSurface* CreateRenderDepthSurface(int textureID, int width, int height, int depthFormat, bool isPowerOfTwo, int& outBytes);
    void DestroyRenderSurface(RenderSurface*& surface, int bytes);
    // Null and null return to the screen; false when nothing changed.
    bool SetRenderTargets(RenderSurface* color, RenderSurface* depth, int level);
    RenderSurface* GetActiveRenderColorSurface() const { return m_ActiveColorSurface; }
    RenderSurface* GetActiveRenderDepthSurface() const { return m_ActiveDepthSurface; }
    int GetCurrentTargetFormat();
    void GrabIntoRenderSurface(RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height);
    void AfterRenderTargetChange() {}

    // Transforms (16 floats, column-major)
    void SetViewMatrix(const float* matrix);
    void SetWorldMatrix(const float* matrix);
    void SetProjectionMatrix(const float* matrix);
    void SetViewMatrix(const Matrix4x4f& matrix) { SetViewMatrix(matrix.GetPtr()); }
    void SetWorldMatrix(const Matrix4x4f& matrix) { SetWorldMatrix(matrix.GetPtr()); }
    void SetProjectionMatrix(const Matrix4x4f& matrix) { SetProjectionMatrix(matrix.GetPtr()); }
    const float* GetViewMatrix() const { return m_State->viewMatrix; }
    const float* GetWorldMatrix() const { return m_State->worldMatrix; }
    const float* GetProjectionMatrix() const { return m_State->projectionMatrix; }

    // Lighting, material, colour
    void SetLighting(bool on, int colorMaterialMode);
    void SetLight(int light, const GfxVertexLight& data);
    void DisableLights(int firstLight);
    void SetAmbient(const float ambient[4]);
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4], float shininess);
    void SetColor(const float color[4]);

    // Fog
    void SetFog(const GfxFogParams& fog);
    void DisableFog();

    // Immediate mode
    void ImmediateBegin(int primitiveType);
    void ImmediateVertex(float x, float y, float z);
    void ImmediateColor(float r, float g, float b, float a);
    void ImmediateTexCoordAll(float u, float v);
    void ImmediateEnd();

    // Texture units
    void SetTexture(int unit, int texture, int dimension);
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float* matrix);
    void SetTextureBias(int unit, float bias);
    void ApplyTextureMatrices();
    bool UsesPositionTexGen() const { return m_State->positionTexGen != 0; }
    bool UsesNormalTexGen() const { return m_State->normalTexGen != 0; }
    bool UnitUsesPositionTexGen(int unit) const;
    bool UnitUsesNormalTexGen(int unit) const;
    unsigned GetPositionTexGenMask() const { return m_State->positionTexGen; }
    unsigned GetNormalTexGenMask() const { return m_State->normalTexGen; }
    void DeleteTexture(int texture);

    // Texture combiners
    TextureCombiners* CreateTextureCombiners(int count, const TextureStage* stages, const ShaderPropertySheet* props,
                                             bool hasVertexColorOrLighting, bool usesSeparateSpecular);
    void SetTextureCombiners(const TextureCombiners* combiners, ShaderPropertySheet* props);
    void DeleteTextureCombiners(TextureCombiners*& combiners);
    void InvalidateTextureCombinersCache();

    // Vertex buffers
    VBO* CreateVBO();
    void DeleteVBO(VBO* vbo);
    DynamicVBO& GetDynamicVBO();

    // Statistics and queries
    GfxDeviceStats& GetStats() { return m_Stats; }
    void AddDrawCallStats(int triangles, int vertices, uint64_t ticks = 0, int primitives = 0);
    int GetRenderer() const { return m_Renderer; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    GfxDeviceState& GetState() { return *m_State; }

private:
    void ApplyFrontFace();
    void ActivateTextureUnit(int unit);
    void UpdateTexGenMasks(int unit);
    void ApplyCombinerWords(TextureUnitStateGLES& unit, uint32_t colorWord, uint32_t alphaWord);
    void ImmediateAppend(float x, float y, float z);

    GfxDeviceState* m_State;
    BuiltinShaderParamValues m_BuiltinParamValues;
    int m_FogMode;
    float m_FogColor[4];
    float m_FogStart, m_FogEnd, m_FogDensity;
    GfxDeviceStats m_Stats;
    int m_Renderer;
    bool m_UsesOpenGLTextureCoords;
    bool m_UsesHalfTexelOffset;
    bool m_CurrentTargetHasColor;
    RenderSurface* m_ActiveColorSurface = nullptr;
    RenderSurface* m_ActiveDepthSurface = nullptr;
    int m_ActiveRenderLevel = -1;
    int m_DefaultFramebuffer = -1; // read once, on the first switch
};

// The format a texture format uploads as on this device (TexturesGLES):
// unsupported compressed formats are decompressed to RGBA32.
int SelectUploadFormat(int format, bool& compressed, bool& decompress);
// Smallest power of two not below v; 0 for 0.
int NextPowerOfTwo(unsigned v);

// Runs capability detection into gGraphicsCaps, then builds the device. The
// GL context must be current.
GfxDevice* CreateGfxDevice();
// Fills gGraphicsCaps from the current GL context (the first step of CreateGfxDevice).
void DetectGraphicsCaps(GraphicsCaps& caps);

GfxDevice& GetGfxDevice();
GfxDevice* GetGfxDevicePtr();
void SetGfxDevice(GfxDevice* device);

// Asks the host for the window, context and device; stores the device.
bool InitializeGfxDevice();

// The host's side (the platform layer implements these).
GfxDevice* CreateGraphicsWindow();
void PresentFrameHook();

// Client-array state shared by every draw path.
void ResetClientArrays();
void SetupVertexArrays(const ChannelAssigns& channels, const VertexStreamData& streams, int stride, unsigned unavailableChannels);
