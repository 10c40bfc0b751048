/*
 * Holds a level's fog, ambient, halo and flare settings and passes them on to the renderer. Fog
 * values go to the device's built-in shader parameters, the fog mode to the shader state and the
 * halo texture to the global property sheet. Waking up applies the loaded fog and halo values, and
 * the fog setters apply theirs at once. Ambient light reaches the device through a separate call.
 */
#include "Runtime/Camera/RenderSettings.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderState.h"

namespace
{
int HaloFalloffProperty()
{
    // The name is looked up on the first call only; InitializeClass makes that call early.
    static const int id = FastPropertyName("_HaloFalloff").index;
    return id;
}
} // namespace

RenderSettings::RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : LevelGameManager(allocator, mode)
    , m_AmbientLight(0.2F, 0.2F, 0.2F, 1)
    , m_HaloStrength(0.5F)
    , m_FlareStrength(1)
    , m_Fog(false)
    , m_FogMode(3)
    , m_FogColor(0.5F, 0.5F, 0.5F, 1)
    , m_LinearFogStart(0)
    , m_LinearFogEnd(300)
    , m_FogDensity(0.01F)
{
}

RenderSettings::~RenderSettings() = default;

void RenderSettings::InitializeClass()
{
    HaloFalloffProperty();
    if (GetGfxDevicePtr() != nullptr)
        BuildBuiltinTextures();
}

// Repeats the constructor's values, so a changed default must be edited in both places. The
// skybox, halo and cookie references are not touched.
void RenderSettings::ResetToDefaults()
{
    m_LinearFogStart = 0;
    m_LinearFogEnd = 300;
    m_FogColor = ColorRGBAf(0.5F, 0.5F, 0.5F, 1);
    m_FogDensity = 0.01F;
    m_Fog = false;
    m_FogMode = 3;
    m_AmbientLight = ColorRGBAf(0.2F, 0.2F, 0.2F, 1);
    m_FlareStrength = 1;
    m_HaloStrength = 0.5F;
}

void RenderSettings::CheckConsistency()
{
    // Pulls out-of-range values to the nearest limit: a density of 1.7 becomes 1 and -0.2 becomes
    // 0.
    m_FogDensity = std::clamp(m_FogDensity, 0.0F, 1.0F);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0F, 1.0F);
}

void RenderSettings::WakeUp(int mode)
{
    Super::WakeUp(mode);
    ApplyFog();
    ApplyHaloTexture();
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DisableLights(0);
    // Bit 0 of mode suppresses the light refresh: mode 2 refreshes the halos and flares, mode 3
    // does not.
    if ((mode & 1) == 0)
        UpdateAllLightHalosAndFlares();
}

void RenderSettings::ApplyFog()
{
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        // Each scalar is copied into all four components, so a shader reads the same value from
        // whichever one it uses.
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        values.SetVectorParam(kShaderVecFogStart, m_LinearFogStart, m_LinearFogStart, m_LinearFogStart, m_LinearFogStart);
        values.SetVectorParam(kShaderVecFogEnd, m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd);
        values.SetVectorParam(kShaderVecFogDensity, m_FogDensity, m_FogDensity, m_FogDensity, m_FogDensity);
        values.SetVectorParam(kShaderVecFogColor, m_FogColor.r, m_FogColor.g, m_FogColor.b, m_FogColor.a);
    }
    // Mode 0 stands for fog switched off. m_FogMode itself is kept, so switching fog on again
    // brings back the chosen mode. This runs even without a device.
    Shading::SetGlobalFogMode(m_Fog ? m_FogMode : 0);
}

void RenderSettings::ApplyAmbient()
{
    // The device receives half of each component: the default 0.2 grey is sent as 0.1, and its
    // alpha of 1 as 0.5.
    const float ambient[4] = { m_AmbientLight.r * 0.5F, m_AmbientLight.g * 0.5F, m_AmbientLight.b * 0.5F, m_AmbientLight.a * 0.5F };
    GetGfxDevice().SetAmbient(ambient);
}

void RenderSettings::ApplyHaloTexture()
{
    Shading::PropertySheet* global = Shading::GetGlobalProperties();
    if (global == nullptr)
        return;
    Texture2D* texture = m_HaloTexture.Dereference();
    // Without an assigned halo texture, the generated attenuation texture takes its place.
    if (texture == nullptr)
        texture = GetAttenuationTexture();
    global->SetTexture(HaloFalloffProperty(), texture);
}

void RenderSettings::UpdateAllLightHalosAndFlares()
{
    std::vector<Object*> lights;
    Object::FindAllDerivedObjectPointers(ClassID_Light, &lights);
    for (Object* object : lights)
    {
        // The cast relies on the search above having returned only lights and classes derived from
        // them.
        Light* light = static_cast<Light*>(object);
        light->SetupHalo();
        light->SetupFlare();
    }
}

float RenderSettings::GetFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0F;
    // Zero at the camera, rising towards 1 with distance. Density 0.01 at distance 100 gives an
    // exponent of -1, so the factor is 1 - 0.368, about 0.632.
    return 1.0F - std::exp(-(m_FogDensity * m_FogDensity * distance * distance));
}

void RenderSettings::SetAmbientLight(const ColorRGBAf& color) { m_AmbientLight = color; ApplyFog(); }
void RenderSettings::SetFogColor(const ColorRGBAf& color) { m_FogColor = color; ApplyFog(); }
void RenderSettings::SetFog(bool fog) { m_Fog = fog; ApplyFog(); }
void RenderSettings::SetFogMode(int mode) { m_FogMode = mode; ApplyFog(); }
void RenderSettings::SetLinearFogStart(float start) { m_LinearFogStart = start; ApplyFog(); }
void RenderSettings::SetLinearFogEnd(float end) { m_LinearFogEnd = end; ApplyFog(); }

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", 0x800);
    // Pads after the single bool so that the colour starts on an aligned position. The order of
    // these calls fixes the layout of binary data, so moving a field changes what older data
    // means.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 0x800);
    transfer.Transfer(m_FogMode, "m_FogMode", 0x800);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 0x800);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 0x800);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 0x800);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", 0x800);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 0x800);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}

RenderSettings* GetRenderSettingsPtr()
{
    // The checked cast gives null when the context's object is of another type, which
    // GetRenderSettings does not test for.
    return dynamic_vexel_cast<RenderSettings>(GetManagerPtrFromContext(ManagerContext::kRenderSettings));
}

RenderSettings& GetRenderSettings()
{
    return *GetRenderSettingsPtr();
}

IMPLEMENT_CLASS_HAS_INIT(RenderSettings)
IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)
