/*
 * Describes a light component, the settings stored with it and the table through which it drives
 * halos and flares. Stored settings sit beside values derived from them, and most setters only
 * change the setting and mark the device light stale. Halo, flare and spot cotangent catch up in
 * Refresh; registry bounds catch up when the light wakes, moves or is registered. Code that
 * changes several settings can therefore set them all and refresh once.
 */
#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BitField.h"

class Texture;

// The numbers are written out through m_Type, so they must keep their values.
enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
};

// Stored as numbers too. CullLightsForObject adds 1000 to the importance of an important light and
// takes 1000 from a not important one, which normally outweighs brightness.
enum LightRenderMode
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

struct ShadowSettings
{
    // Any nonzero value makes a directional light count 16 times as much when lights are ranked
    // for an object.
    SInt32 m_Type = 0;
    SInt32 m_Resolution = -1;
    float m_Strength = 1.0F;
    // CheckConsistency holds this to 0 to 10, the softness to 1 to 8 and the fade to 0.1 to 5.
    float m_Bias = 0.05F;
    float m_Softness = 4.0F;
    float m_SoftnessFade = 1.0F;

    // Copies a fresh object, so the initialisers above are the one place where defaults are set.
    void Reset() { *this = ShadowSettings(); }

    static const char* GetTypeString() { return "ShadowSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // Six fields of 4 bytes each; a new field in Transfer changes this number.
    static constexpr int GetMinimumSerializedSize() { return 24; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 0x800);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_Softness, "m_Softness");
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
    }
};

// A reference to a lens-flare asset as stored ("PPtr<Flare>"); the flare
// class itself belongs to the flare layer.
struct FlareReference
{
    SInt32 instanceID = 0;
    static const char* GetTypeString() { return "PPtr<Flare>"; }
    // True, unlike ShadowSettings, because the struct holds a reference to another object.
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr int GetMinimumSerializedSize() { return 8; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID, &instanceID); }
};

// The device light a Light sends, with the two values the device does not read.
struct CachedDeviceLight
{
    GfxVertexLight light;
    float range;
    // Written last by BuildDeviceLight, and not at all for an unsupported type.
    int type;
};

// A directional, point or spot light source. Fixed-function GL lights it per
// vertex; the per-object set-up picks which lights reach each object.
class Light : public Behaviour
{
    REGISTER_DERIVED_CLASS(Light, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Light)
public:
    Light(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Light() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void WakeUp(int mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;

    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void Refresh();
    void SetupHalo();
    void SetupFlare();
    void TransformChanged();

    // 0 unless the light was really baked, whatever the field says. In culling, 2 excludes the
    // light from every object and 1 only from lightmapped ones, so a new light, with field 1 and
    // the flag off, still lights everything.
    int GetEffectiveLightmapping() const { return m_ActuallyLightmapped ? m_Lightmapping : 0; }
    bool IsValidForLighting() const;
    float GetAttenuationForSquaredDistance(float sqrDistance) const;
    void SetupVertexLight(int index);
    void BuildDeviceLight();
    // Returns the last build without checking the flag, so after a change it is out of date until
    // SetupVertexLight or BuildDeviceLight runs.
    const CachedDeviceLight& GetCachedDeviceLight() const { return m_DeviceLight; }
    void InvalidateDeviceLight() { m_DeviceLightValid = false; }

    // Data
    int GetType() const { return m_Type; }
    // The registry bounds also depend on the type, since a directional light has a huge box, and
    // they stay as they were until UpdateEntry runs.
    void SetType(int type) { m_Type = type; m_DeviceLightValid = false; }
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float v) { m_Intensity = v; m_DeviceLightValid = false; }
    float GetRange() const { return m_Range; }
    // Bounds in the registry keep the old range until UpdateEntry, and the halo keeps its old size
    // until Refresh.
    void SetRange(float v) { m_Range = v; m_DeviceLightValid = false; }
    float GetSpotAngle() const { return m_SpotAngle; }
    // Spot culling goes on using the old cotangent until Refresh.
    void SetSpotAngle(float v) { m_SpotAngle = v; m_DeviceLightValid = false; }
    float GetSpotCotangent() const { return m_SpotCotangent; }
    float GetCookieSize() const { return m_CookieSize; }
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int v) { m_RenderMode = v; }
    int GetLightmappingField() const { return m_Lightmapping; }
    void SetLightmappingField(int v) { m_Lightmapping = v; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool v) { m_ActuallyLightmapped = v; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    // Culling reads the mask afresh for each object, so nothing has to be marked stale.
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    // Takes effect at the next SetupHalo, which then adds or deletes the halo.
    void SetDrawHalo(bool v) { m_DrawHalo = v; }
    // Writable, and no flag is cleared: the device light carries no shadow values.
    ShadowSettings& GetShadows() { return m_Shadows; }
    PPtr<Texture> GetCookie() const { return m_Cookie; }
    void SetCookie(PPtr<Texture> cookie) { m_Cookie = cookie; }
    int GetFlareInstanceID() const { return m_Flare.instanceID; }
    void SetFlareInstanceID(int id) { m_Flare.instanceID = id; }

    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    int GetRegistryIndex() const { return m_RegistryIndex; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }

private:
    void RefreshFromTransform();
    void ComputeSpotCotangent();
    Vector3f GetForwardDirection() const;
    UInt32 GetLayerBit() const;

    // World to light space without scale; like m_WorldPosition, a copy that is only as recent as
    // the last RefreshFromTransform.
    Matrix4x4f m_WorldToLocal;
    Vector3f m_WorldPosition;
    ShadowSettings m_Shadows;
    ColorRGBAf m_Color;
    FlareReference m_Flare;
    PPtr<Texture> m_Cookie;
    // One bit per layer; an object is lit only if its layer's bit is set.
    BitField m_CullingMask;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    // Derived from m_SpotAngle by ComputeSpotCotangent.
    float m_SpotCotangent;
    SInt32 m_RenderMode;
    SInt32 m_Lightmapping;
    SInt32 m_Type;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    // Slot in the LightManager, or -1 while unregistered. The slot stays the same for as long as
    // the light is registered.
    SInt32 m_RegistryIndex;
    // 0 means no halo, whereas the flare handle below uses -1, because 0 is a usable flare handle.
    SInt32 m_HaloHandle;
    SInt32 m_FlareHandle;
    CachedDeviceLight m_DeviceLight;
    bool m_DeviceLightValid;
};

// 25 / range².
float GetQuadraticAttenuation(float range);
// The attenuation curve of squared distance over squared range that fills
// the built-in light-attenuation lookup texture.
float ComputeLightAttenuation(float x);

// Halos and lens flares are drawn by their own managers; a light reaches them
// through these entries. Until those managers are installed, adding a halo
// answers 0 and adding a flare -1 (no halo, no flare), and the other entries
// do nothing.
struct LightEffectHooks
{
    // Must answer a nonzero handle on success; after a 0 the light tries again at its next
    // SetupHalo.
    int (*AddHalo)();
    // Size is the halo strength times the light's range: 0.5 and 10 give 5. Layers is the bit of
    // the light's own layer.
    void (*UpdateHalo)(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layers);
    void (*DeleteHalo)(int handle);
    int (*AddFlare)();
    // Position holds a direction when directional is true. Colour is already multiplied by
    // intensity and may exceed 1, while brightness is passed separately.
    void (*UpdateFlare)(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                        const ColorRGBAf& color, UInt32 layers, UInt32 ignoredLayers);
    void (*DeleteFlare)(int handle);
};
LightEffectHooks& GetLightEffectHooks();
// Lights keep the handles they hold, and later deletes of those handles go to entries that do
// nothing.
void ResetLightEffectHooks();
