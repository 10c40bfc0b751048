/*
 * Carries fixed-function state from shader text to the device. The parser's ShaderState starts
 * from the root defaults; InitFromShaderState then splits it into descriptors, from which device
 * objects are made, and values that may name properties. Apply resolves those values against the
 * material's sheet on each call, so a changed property needs no recompiling. Device objects are
 * made at once if a device exists, otherwise by the first Apply.
 */
#include "Runtime/Shaders/ShaderState.h"

// Resets each field, so it serves both for construction and for reusing a state that already holds
// values.
void ShaderState::SetRootDefaults()
{
    name.clear();
    zTest = kFuncLEqual;
    alphaTest = kFuncDisabled;
    alphaTestValue = FloatVal::Constant(0.0f);
    shininess = FloatVal::Constant(0.0f);
    culling = kCullBack;
    zWrite = true;
    lighting = false;
    alphaToMask = false;
    srcBlend = kBlendOne;
    destBlend = kBlendZero;
    srcBlendAlpha = kBlendOne;
    destBlendAlpha = kBlendZero;
    colorMask = 15;
    color = matDiffuse = matAmbient = matSpecular = matEmission = ColorVal::Constant(0, 0, 0, 1);
    separateSpecular = false;
    // Fog follows the render settings through the device's built-in vectors
    // unless the text sets values of its own.
    static const FastPropertyName kFogStart("vexel_FogStart");
    static const FastPropertyName kFogEnd("vexel_FogEnd");
    static const FastPropertyName kFogDensity("vexel_FogDensity");
    static const FastPropertyName kFogColor("vexel_FogColor");
    // With a property name set, Resolve ignores the constant 0 beside it and reads the property.
    fogStart = FloatVal::Property(0.0f, kFogStart.index);
    fogEnd = FloatVal::Property(0.0f, kFogEnd.index);
    fogDensity = FloatVal::Property(0.0f, kFogDensity.index);
    fogColor = ColorVal::Constant(0, 0, 0, 0);
    // Constant leaves the name at -1, so it is set afterwards; from then on the four components
    // are ignored.
    fogColor.name = kFogColor.index;
    // Makes Apply follow the global fog mode; 0 would turn fog off for the pass.
    fogMode = -1;
    offsetFactor = 0.0f;
    offsetUnits = 0.0f;
    colorMaterial = 0;
    channels = ParserBindChannels();
    tags.clear();
    lod = 0;
}

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
    int gGlobalFogMode = 0;

    // The name decides, not the value: -1 selects the constant, and any other ID is read from the
    // sheet at the time of the call.
    float Resolve(const FloatVal& f, const Shading::PropertySheet* sheet)
    {
        return f.name != -1 ? Shading::GetFloatProperty(sheet, f.name) : f.val;
    }

    // A whole-colour name takes precedence. Without one, each component is resolved by itself, so
    // a colour can mix constants and properties.
    void Resolve(const ColorVal& c, const Shading::PropertySheet* sheet, float out[4])
    {
        if (c.name != -1)
        {
            Vector4f v = Shading::GetVectorProperty(sheet, c.name);
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
            out[3] = v.w;
            return;
        }
        out[0] = Resolve(c.x, sheet);
        out[1] = Resolve(c.y, sheet);
        out[2] = Resolve(c.z, sheet);
        out[3] = Resolve(c.w, sheet);
    }
}

namespace Shading
{
    void SetGlobalFogMode(int mode) { gGlobalFogMode = mode; }
    int GetGlobalFogMode() { return gGlobalFogMode; }
}

// Unlike the root state, this starts with fog mode 0, so fog is off and not taken from the scene.
// The null device pointers make the first Apply create the objects.
CompiledShaderState::CompiledShaderState()
    : blendState(nullptr), depthState(nullptr), rasterState(nullptr), alphaTestValue(FloatVal::Constant(0)),
      shininess(FloatVal::Constant(0)), lighting(0), alphaToMask(0), separateSpecular(0),
      fogStart(FloatVal::Constant(0)), fogEnd(FloatVal::Constant(1)), fogDensity(FloatVal::Constant(1)), fogMode(0),
      colorMaterial(0), programFailed(0), usesShadowKeywords(0), deviceObjectsOwner(nullptr)
{
    color = matDiffuse = matAmbient = matSpecular = matEmission = ColorVal::Constant(0, 0, 0, 1);
    fogColor = ColorVal::Constant(0, 0, 0, 0);
}

// Copies what drawing needs; the name, tags, channels and LOD stay behind in the parser's state.
void CompiledShaderState::InitFromShaderState(const ShaderState& state)
{
    alphaTestValue = state.alphaTestValue;
    shininess = state.shininess;
    lighting = state.lighting;
    alphaToMask = state.alphaToMask;
    color = state.color;
    matDiffuse = state.matDiffuse;
    matAmbient = state.matAmbient;
    matSpecular = state.matSpecular;
    matEmission = state.matEmission;
    separateSpecular = state.separateSpecular;
    fogStart = state.fogStart;
    fogEnd = state.fogEnd;
    fogDensity = state.fogDensity;
    fogColor = state.fogColor;
    fogMode = state.fogMode;
    colorMaterial = state.colorMaterial;

    // Starting from a fresh descriptor keeps values of an earlier call out of the fields not set
    // below.
    blendDesc = GfxBlendState();
    blendDesc.srcBlend = state.srcBlend;
    blendDesc.dstBlend = state.destBlend;
    blendDesc.srcBlendAlpha = state.srcBlendAlpha;
    blendDesc.dstBlendAlpha = state.destBlendAlpha;
    blendDesc.renderTargetWriteMask = (uint8_t)state.colorMask;
    blendDesc.alphaTest = state.alphaTest;
    // The alpha-to-mask switch becomes part of the blend object, so changing it later means making
    // that object again.
    blendDesc.flag = state.alphaToMask;

    depthDesc = GfxDepthState();
    depthDesc.depthWrite = state.zWrite;
    depthDesc.depthFunc = state.zTest;

    rasterDesc = GfxRasterState();
    rasterDesc.cullMode = state.culling;
    // An offset of 1.7 becomes 1 and -1.7 becomes -1.
    rasterDesc.depthBias = (int)state.offsetUnits; // truncation, as the text's units are whole steps
    rasterDesc.slopeScaledDepthBias = state.offsetFactor;

    // Shaders are also made where no device exists (the data builder, tests
    // of the object model): the device objects then wait for first use.
    blendState = nullptr;
    // Old pointers are dropped first; without a device they must stay null, as that is what Apply
    // tests.
    depthState = nullptr;
    rasterState = nullptr;
    if (GetGfxDevicePtr())
        CreateDeviceStates();
}

// Needs a device and filled descriptors. The three objects are made together because Apply checks
// only blendState and the owner before using all of them.
void CompiledShaderState::CreateDeviceStates()
{
    GfxDevice& device = GetGfxDevice();
    blendState = device.CreateBlendState(blendDesc);
    depthState = device.CreateDepthState(depthDesc);
    rasterState = device.CreateRasterState(rasterDesc);
    // Remembered so that Apply can notice a change of device; objects of one device must not be
    // given to another.
    deviceObjectsOwner = &device;
}

void CompiledShaderState::Apply(const Shading::PropertySheet* sheet) const
{
    // Objects of a device that has since been replaced are made again.
    if (!blendState || deviceObjectsOwner != GetGfxDevicePtr())
        const_cast<CompiledShaderState*>(this)->CreateDeviceStates();
    GfxDevice& device = GetGfxDevice();
    // With a scene mode of 2, a pass at -1 uses 2, while a pass at 0 draws without fog.
    int mode = fogMode == -1 ? Shading::GetGlobalFogMode() : fogMode;
    if (mode == 0)
        device.DisableFog();
    else
    {
        GfxFogParams fog;
        fog.mode = mode;
        Resolve(fogColor, sheet, fog.color);
        fog.start = Resolve(fogStart, sheet);
        fog.end = Resolve(fogEnd, sheet);
        fog.density = Resolve(fogDensity, sheet);
        device.SetFog(fog);
    }
    device.SetLighting(lighting != 0, colorMaterial);
    // Material colours are resolved only for lit passes; an unlit pass leaves the device's
    // previous material in place.
    if (lighting)
    {
        float ambient[4], diffuse[4], specular[4], emission[4];
        Resolve(matAmbient, sheet, ambient);
        Resolve(matDiffuse, sheet, diffuse);
        Resolve(matSpecular, sheet, specular);
        Resolve(matEmission, sheet, emission);
        device.SetMaterial(ambient, diffuse, specular, emission, Resolve(shininess, sheet));
    }
    float c[4];
    Resolve(color, sheet, c);
    device.SetColor(c);
    // The reference value goes along as an argument because it may be a property, while the
    // compare function is fixed in the blend object.
    device.SetBlendState(blendState, Resolve(alphaTestValue, sheet));
    device.SetDepthState(depthState);
    device.SetRasterState(rasterState);
}

// Judges by the descriptors and the device's capabilities, not by the device objects, so it does
// not need them to exist.
bool CompiledShaderState::IsSupported() const
{
    if (programFailed)
        return false;
    const GfxBlendState& b = blendDesc;
    // These factors multiply a colour by itself: a source factor of source colour turns 0.5 into
    // 0.25. That needs a capability of its own.
    if (b.srcBlend == kBlendSrcColor || b.srcBlend == kBlendOneMinusSrcColor || b.dstBlend == kBlendDstColor ||
        b.dstBlend == kBlendOneMinusDstColor)
    {
        if (!gGraphicsCaps.hasBlendSquare)
            return false;
    }
    if (gGraphicsCaps.hasSeparateAlphaBlend)
        return true;
    // Without separate alpha blending both pairs of factors must agree. The root state, One and
    // Zero in both, passes; changing only srcBlendAlpha to Zero fails.
    return b.srcBlendAlpha == b.srcBlend && b.dstBlendAlpha == b.dstBlend;
}
