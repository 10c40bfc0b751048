#pragma once
#include <string>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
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

// Blend factors, compare functions and cull modes use the device's
// numbering (BlendMode, CompareFunction, CullMode), which shader text shares.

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

struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
namespace Shading
{
    class PropertySheet;
}

// A pass's state ready for the device: blending, depth and rasterization as
// shared device objects, the rest as values resolved against the material's
// sheet each time the pass is set.
struct CompiledShaderState
{
    const DeviceBlendState* blendState;
    const DeviceDepthState* depthState;
    const DeviceRasterState* rasterState;
    FloatVal alphaTestValue;
    FloatVal shininess;
    uint8_t lighting;
    uint8_t alphaToMask;
    ColorVal color, matDiffuse, matAmbient, matSpecular, matEmission;
    uint8_t separateSpecular;
    FloatVal fogStart, fogEnd, fogDensity;
    ColorVal fogColor;
    int fogMode;
    int colorMaterial;
    // Program lists never become usable on this device: a pass that asks for
    // one records the failure here, which makes it unsupported.
    uint8_t programFailed;
    uint8_t usesShadowKeywords;
    // The descriptors the device objects are made from; kept so that a state
    // compiled before the device existed gets its objects on first use.
    GfxBlendState blendDesc;
    GfxDepthState depthDesc;
    GfxRasterState rasterDesc;
    const void* deviceObjectsOwner; // the device the objects above came from

    CompiledShaderState();
    void InitFromShaderState(const ShaderState& state);
    // Fog, lighting, material, colour, blend, depth, raster, in that order.
    void Apply(const Shading::PropertySheet* sheet) const;
    bool IsSupported() const;
    bool UsesShadowKeywords() const { return usesShadowKeywords != 0; }

private:
    void CreateDeviceStates();
};

namespace Shading
{
    // The scene's fog mode, which a pass with fog mode -1 follows (kept by
    // the render settings).
    void SetGlobalFogMode(int mode);
    int GetGlobalFogMode();
}
