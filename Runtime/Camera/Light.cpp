/*
 * Keeps a light's settings in step with the places that use them: the light registry in the render
 * settings, the halo and flare hooks, and the graphics device. World position and matrix are
 * copied from the transform first, because registry bounds, halo, flare and device light are all
 * worked out from those copies. Registering, waking and moving a light run that sequence, and
 * Refresh repeats the part that needs no transform. The device light is built lazily: changes
 * clear a flag, and SetupVertexLight rebuilds when it finds the flag cleared.
 */
#include "Runtime/Camera/Light.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Answers the "no halo" handle, so SetupHalo returns before it works out a colour or size.
int NoHalo() { return 0; }
void NoHaloUpdate(int, const Vector3f&, const ColorRGBA32&, float, UInt32) {}
void NoHaloDelete(int) {}
int NoFlare() { return -1; }
void NoFlareUpdate(int, Object*, const Vector3f&, bool, float, const ColorRGBAf&, UInt32, UInt32) {}
void NoFlareDelete(int) {}

// Entries are called without a null check, so each one must point to a function. SetupFlare calls
// the update entry even when adding answered -1, which the default update ignores.
LightEffectHooks gEffectHooks = { NoHalo, NoHaloUpdate, NoHaloDelete, NoFlare, NoFlareUpdate, NoFlareDelete };

// Null while there are no render settings; callers then skip the registry and a light keeps index
// -1.
LightManager* GetActiveLightManager()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings ? &settings->GetLightManager() : nullptr;
}

// Null when the light has no game object or the object has no transform. The const is cast away so
// that const methods such as GetForwardDirection can run the query.
Transform* TransformOf(const Light& light)
{
    Vexel::GameObject* go = const_cast<Vexel::GameObject*>(light.GetGameObjectPtr());
    return go ? go->QueryComponent<Transform>() : nullptr;
}

// The argument order also sends NaN to 0, because max keeps its first value when the comparison
// fails.
float Clamp01(float v) { return std::min(1.0F, std::max(0.0F, v)); }
} // namespace

// Hands out the live table for installing entries. Handles already held by lights are not
// converted, so a swap passes old handles to the new entries.
LightEffectHooks& GetLightEffectHooks()
{
    return gEffectHooks;
}

void ResetLightEffectHooks()
{
    gEffectHooks = LightEffectHooks{ NoHalo, NoHaloUpdate, NoHaloDelete, NoFlare, NoFlareUpdate, NoFlareDelete };
}

// Range 10 gives 0.25, so at distance 10 the falloff 1 / (1 + 0.25 * 100) is 1/26, about 0.04.
// Range 0 divides by zero; CullLightsForObject leaves such point and spot lights out through
// IsValidForLighting.
float GetQuadraticAttenuation(float range)
{
    return 25.0F / (range * range);
}

// The registry index, halo and flare start at their "none" values -1, 0 and -1, which the set-up
// and release code tests for. The cotangent of 1 is not the one for 30 degrees (about 3.73); it
// holds until ComputeSpotCotangent runs.
Light::Light(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode)
    , m_WorldPosition(0, 0, 0)
    , m_Color(1, 1, 1, 1)
    , m_CullingMask(0xFFFFFFFFu)
    , m_Intensity(1)
    , m_Range(10)
    , m_SpotAngle(30)
    , m_CookieSize(10)
    , m_SpotCotangent(1)
    , m_RenderMode(0)
    , m_Lightmapping(1)
    , m_Type(kLightPoint)
    , m_DrawHalo(false)
    , m_ActuallyLightmapped(false)
    , m_RegistryIndex(-1)
    , m_HaloHandle(0)
    , m_FlareHandle(-1)
    , m_DeviceLightValid(false)
{
    m_WorldToLocal.SetIdentity();
    std::memset(&m_DeviceLight, 0, sizeof(m_DeviceLight));
}

Light::~Light()
{
    // Destruction without a deactivation first must not leave a dangling entry.
    if (m_RegistryIndex != -1)
        UnregisterFromUpdateManagers();
}

// Routes transform-change messages to TransformChanged. The receiver is read as an Object pointer
// before it is narrowed to Light, so the sender has to pass it as one.
void Light::InitializeClass()
{
    MessageHandler::RegisterMessageCallback(ClassID_Light, kOnTransformChanged,
        [](void* receiver, int, MessageData&) { static_cast<Light*>(static_cast<Object*>(receiver))->TransformChanged(); },
        kMessageParamInt);
}

// Cookie, flare and m_ActuallyLightmapped keep their values. Nothing is pushed to the registry,
// the hooks or the device here; WakeUp does that.
void Light::ResetToDefaults()
{
    m_Shadows.Reset();
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Intensity = 1.0F;
    m_SpotAngle = 30.0F;
    m_Lightmapping = 1;
    m_Range = 10.0F;
    m_CookieSize = 10.0F;
    // Has to follow the assignment of m_SpotAngle, from which it is derived.
    ComputeSpotCotangent();
    m_RenderMode = kLightRenderModeAuto;
    m_DrawHalo = false;
    m_Type = kLightPoint;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
}

// Cotangent of half the cone angle, used by SpotReaches as the projection scale. For 90 degrees
// the half angle is 45 and the result 1; for 30 degrees it is about 3.73. An angle of 0 would
// divide by zero, which the lower limit in CheckConsistency prevents.
void Light::ComputeSpotCotangent()
{
    const float a = m_SpotAngle * 0.5F / 360.0F * 2.0F * 3.1415927F;
    m_SpotCotangent = std::cos(a) / std::sin(a);
}

// Drops a cookie whose shape does not suit the light type, then forces the numbers into their
// ranges. Point lights take cubemaps and the other types take anything but cubemaps.
void Light::CheckConsistency()
{
    Super::CheckConsistency();
    // A cookie reference that does not resolve is left as it is, since its kind cannot be checked.
    if (Object* cookie = ResolveReferenceInstanceID(m_Cookie.GetInstanceID()))
    {
        const bool isCube = Object::IsDerivedFrom(cookie, ClassID_Cubemap);
        Texture* texture = dynamic_vexel_cast<Texture>(cookie);
        if (m_Type == kLightPoint && !isCube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type != kLightPoint && isCube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && texture && texture->GetDataWidth() != texture->GetDataHeight())
        {
            // Only this mismatch is logged; a cubemap on the wrong type, or its opposite, is
            // cleared silently.
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", this);
            m_Cookie = PPtr<Texture>();
        }
    }
    m_Range = std::max(m_Range, 0.0F);
    // Together the two lines hold the angle in 1 to 179 degrees: 200 becomes 179 and 0 becomes 1.
    // At either 0 or 360 the sine of the half angle would vanish.
    m_SpotAngle = std::min(m_SpotAngle, 179.0F);
    m_SpotAngle = std::max(m_SpotAngle, 1.0F);
    m_CookieSize = std::max(m_CookieSize, 0.0F);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0F, 10.0F);
    m_Shadows.m_Softness = std::clamp(m_Shadows.m_Softness, 1.0F, 8.0F);
    m_Shadows.m_SoftnessFade = std::clamp(m_Shadows.m_SoftnessFade, 0.1F, 5.0F);
}

// Without a transform the last copies stay in use. The matrix leaves scale out, so light space is
// measured in world units and m_Range can serve directly as the far plane in SpotReaches.
void Light::RefreshFromTransform()
{
    Transform* t = TransformOf(*this);
    if (t == nullptr)
        return;
    m_WorldToLocal = t->GetWorldToLocalMatrixNoScale();
    m_WorldPosition = t->GetWorldPosition();
}

// The light shines along its local +Z axis; without a transform that is world +Z.
Vector3f Light::GetForwardDirection() const
{
    Transform* t = TransformOf(*this);
    return t ? t->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
}

// Layer 5 gives 32. Layers from 32 up give 0, since shifting a 32-bit value that far is undefined;
// without a game object layer 0 is used.
UInt32 Light::GetLayerBit() const
{
    const Vexel::GameObject* go = GetGameObjectPtr();
    const UInt32 layer = go ? go->GetLayer() : 0;
    return layer < 32 ? (1u << layer) : 0u;
}

// Bit 0 of mode skips the transform and registry part. The final Refresh runs for disabled or
// inactive lights too, and there it deletes a halo or flare they still hold.
void Light::WakeUp(int mode)
{
    Super::WakeUp(mode);
    if ((mode & 1) == 0 && GetEnabled() && IsActive())
    {
        // Must come first, as UpdateEntry, SetupHalo and SetupFlare read the copied position.
        RefreshFromTransform();
        if (LightManager* manager = GetActiveLightManager(); manager && m_RegistryIndex != -1)
            manager->UpdateEntry(this, m_RegistryIndex);
        SetupHalo();
        SetupFlare();
    }
    m_DeviceLightValid = false;
    Refresh();
}

// The position is fetched before Add, which computes bounds from it. Add does not look for an
// existing entry, so call UnregisterFromUpdateManagers before registering again, or the first
// slot's index is lost.
void Light::RegisterWithUpdateManagers()
{
    RefreshFromTransform();
    if (LightManager* manager = GetActiveLightManager())
        m_RegistryIndex = manager->Add(this);
    SetupHalo();
    SetupFlare();
}

// Each handle is set back to its "none" value after release, so a second call does nothing. If the
// render settings are already gone, only the index is dropped.
void Light::UnregisterFromUpdateManagers()
{
    if (m_RegistryIndex != -1)
    {
        if (LightManager* manager = GetActiveLightManager())
            manager->Remove(this, m_RegistryIndex);
        m_RegistryIndex = -1;
    }
    if (m_HaloHandle != 0)
    {
        gEffectHooks.DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        gEffectHooks.DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// An unregistered light only marks its device light stale; it copies the transform when it is
// registered.
void Light::TransformChanged()
{
    if (m_RegistryIndex != -1)
    {
        RefreshFromTransform();
        if (LightManager* manager = GetActiveLightManager())
            manager->UpdateEntry(this, m_RegistryIndex);
        Refresh();
    }
    m_DeviceLightValid = false;
}

// Refreshes at once because halo and flare are tinted with the colour. SetIntensity and SetRange
// leave that to the next Refresh.
void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    m_DeviceLightValid = false;
    Refresh();
}

void Light::Refresh()
{
    ComputeSpotCotangent();
    SetupHalo();
    SetupFlare();
}

// Adds the halo on first need, updates it on later calls and deletes it once the light is switched
// off or no longer wants one.
void Light::SetupHalo()
{
    if (m_DrawHalo && IsActive() && GetEnabled())
    {
        RenderSettings* settings = GetRenderSettingsPtr();
        const float s = settings ? settings->GetHaloStrength() : 0.5F;
        if (m_HaloHandle == 0)
        {
            m_HaloHandle = gEffectHooks.AddHalo();
            if (m_HaloHandle == 0)
                return;
        }
        // Alpha dims red, green and blue through k and enters the alpha byte twice. With strength
        // 0.5, intensity 1 and opaque white, k is 0.5 and each byte is floor(127.5 + 0.5) = 128.
        const float k = s * m_Intensity * m_Color.a;
        const ColorRGBA32 color(UInt8(std::floor(Clamp01(m_Color.r * k) * 255.0F + 0.5F)),
                                UInt8(std::floor(Clamp01(m_Color.g * k) * 255.0F + 0.5F)),
                                UInt8(std::floor(Clamp01(m_Color.b * k) * 255.0F + 0.5F)),
                                UInt8(std::floor(Clamp01(m_Color.a * k) * 255.0F + 0.5F)));
        gEffectHooks.UpdateHalo(m_HaloHandle, m_WorldPosition, color, s * m_Range, GetLayerBit());
    }
    else if (m_HaloHandle != 0)
    {
        gEffectHooks.DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

// Follows the halo's life cycle, with -1 as "none". A reference that does not resolve, or resolves
// to another class, counts as no flare and deletes the current one.
void Light::SetupFlare()
{
    Object* flare = ResolveReferenceInstanceID(m_Flare.instanceID);
    const char* className = flare ? Object::ClassIDToString(flare->GetClassID()) : nullptr;
    // Compared by class name because the flare class is not known to this code.
    const bool isFlare = className != nullptr && std::string(className) == "Flare";
    if (isFlare && IsActive() && GetEnabled())
    {
        const bool directional = m_Type == kLightDirectional;
        // A directional light has no place, so its direction travels in the position argument and
        // the directional flag tells the two apart.
        const Vector3f position = directional ? GetForwardDirection() : m_WorldPosition;
        if (m_FlareHandle == -1)
            m_FlareHandle = gEffectHooks.AddFlare();
        RenderSettings* settings = GetRenderSettingsPtr();
        const float brightness = settings ? settings->GetFlareStrength() : 1.0F;
        const ColorRGBAf color(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity, m_Color.a * m_Intensity);
        gEffectHooks.UpdateFlare(m_FlareHandle, flare, position, directional, brightness, color, GetLayerBit(), 6);
    }
    else if (m_FlareHandle != -1)
    {
        gEffectHooks.DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// Keeps out ranges too small to divide by; a NaN range fails the comparisons as well. A spot's
// 0.001 also stays above the near plane of 0.0001 in SpotReaches.
bool Light::IsValidForLighting() const
{
    switch (m_Type)
    {
    case kLightSpot:
        return m_Range >= 0.001F && m_SpotAngle >= 0.001F;
    case kLightPoint:
        return m_Range >= 1e-8F;
    default:
        return true;
    }
}

// Range 10 at distance 5 gives 1 / (1 + 0.25 * 25), about 0.14. The value never reaches 0 at the
// range; the cut-off comes from culling.
float Light::GetAttenuationForSquaredDistance(float sqrDistance) const
{
    return 1.0F / (1.0F + (25.0F / (m_Range * m_Range)) * sqrDistance);
}

// Follows the GL convention for the fourth position component: 0 makes the other three a
// direction, 1 makes them a point. Colour is scaled by intensity without clamping. A spot angle of
// -1 marks a light that has no cone.
void Light::BuildDeviceLight()
{
    GfxVertexLight& l = m_DeviceLight.light;
    const float k = m_Intensity;
    l.color[0] = m_Color.r * k;
    l.color[1] = m_Color.g * k;
    l.color[2] = m_Color.b * k;
    l.color[3] = m_Color.a * k;
    m_DeviceLight.range = m_Range;
    switch (m_Type)
    {
    case kLightDirectional:
    {
        const Vector3f d = GetForwardDirection();
        l.position[0] = d.x; l.position[1] = d.y; l.position[2] = d.z; l.position[3] = 0;
        l.spotDirection[0] = 1; l.spotDirection[1] = 0; l.spotDirection[2] = 0; l.spotDirection[3] = 0;
        // No distance falloff for a directional light.
        l.attenuationQuad = 0;
        l.spotAngle = -1;
        break;
    }
    case kLightPoint:
        l.position[0] = m_WorldPosition.x; l.position[1] = m_WorldPosition.y; l.position[2] = m_WorldPosition.z; l.position[3] = 1;
        l.spotDirection[0] = 1; l.spotDirection[1] = 0; l.spotDirection[2] = 0; l.spotDirection[3] = 0;
        l.attenuationQuad = GetQuadraticAttenuation(m_Range);
        l.spotAngle = -1;
        break;
    case kLightSpot:
    {
        const Vector3f d = GetForwardDirection();
        l.position[0] = m_WorldPosition.x; l.position[1] = m_WorldPosition.y; l.position[2] = m_WorldPosition.z; l.position[3] = 1;
        l.spotDirection[0] = d.x; l.spotDirection[1] = d.y; l.spotDirection[2] = d.z; l.spotDirection[3] = 0;
        l.attenuationQuad = GetQuadraticAttenuation(m_Range);
        l.spotAngle = m_SpotAngle;
        break;
    }
    default:
        ErrorStringObject("Unsupported light type", this);
        return;
    }
    m_DeviceLight.type = m_Type;
}

// Rebuilds only after the flag was cleared, so any new code that changes a value used by
// BuildDeviceLight must clear it. The index is a device light slot, which SetupVertexLights keeps
// below the device limit.
void Light::SetupVertexLight(int index)
{
    if (!m_DeviceLightValid)
    {
        BuildDeviceLight();
        m_DeviceLightValid = true;
    }
    GetGfxDevice().SetLight(index, m_DeviceLight.light);
}

// World position, matrix, cotangent, handles and device light are not stored; they are rebuilt
// after loading. A new stored field must be added here as well.
template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
    // The two bools before this take single bytes, so the stream is padded before the flare
    // reference.
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

IMPLEMENT_CLASS_HAS_INIT(Light)
IMPLEMENT_OBJECT_SERIALIZE(Light)
