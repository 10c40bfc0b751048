/*
 * Declares the scene-wide look of a level and the interface through which it is changed and pushed
 * to the renderer. Setters store a value in a member, and the Apply methods are the separate step
 * that puts stored values into effect. The density setter does both in one call, while the halo
 * and flare strength setters only store. The two functions at the end give the rest of the engine
 * access to the current settings.
 */
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Math/Color.h"

class Texture2D;
namespace Vexel
{
class Material;
}

// The scene-wide look of a level: fog, ambient light, the skybox material,
// halo and flare strengths and the halo falloff texture. Owns the level's
// registry of active lights.
class RenderSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(RenderSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(RenderSettings)
public:
    RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode);
    ~RenderSettings() override;

    // Builds the built-in generated textures (once).
    static void InitializeClass();
    // Empty, so nothing made by InitializeClass is released here.
    static void CleanupClass() {}

    void WakeUp(int mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    void ApplyFog();
    void ApplyAmbient();
    void ApplyHaloTexture();
    void UpdateAllLightHalosAndFlares();
    float GetFogFactor(float distance) const;

    void SetAmbientLight(const ColorRGBAf& color);
    void SetFogColor(const ColorRGBAf& color);
    void SetFog(bool fog);
    void SetFogMode(int mode);
    void SetLinearFogStart(float start);
    void SetLinearFogEnd(float end);
    // Applies the fog at once, so a caller changing several fog values need not call ApplyFog
    // after this one.
    void SetFogDensity(float density) { m_FogDensity = density; ApplyFog(); }
    // Only stores the strength; nothing that already uses the old value is refreshed from here.
    void SetHaloStrength(float strength) { m_HaloStrength = strength; }
    void SetFlareStrength(float strength) { m_FlareStrength = strength; }

    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    bool GetFog() const { return m_Fog; }
    int GetFogMode() const { return m_FogMode; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    PPtr<Vexel::Material> GetSkyboxMaterial() const { return m_SkyboxMaterial; }
    void SetSkyboxMaterial(PPtr<Vexel::Material> m) { m_SkyboxMaterial = m; }
    PPtr<Texture2D> GetHaloTexture() const { return m_HaloTexture; }
    void SetHaloTexture(PPtr<Texture2D> t) { m_HaloTexture = t; }

    // Hands out the member itself, so the reference is good only while this settings object lives.
    LightManager& GetLightManager() { return m_LightManager; }

private:
    LightManager m_LightManager;
    ColorRGBAf m_AmbientLight;
    float m_HaloStrength;
    float m_FlareStrength;
    bool m_Fog;
    SInt32 m_FogMode;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Vexel::Material> m_SkyboxMaterial;
};

// The render settings of manager slot 18; null before a level's managers exist.
RenderSettings* GetRenderSettingsPtr();
// A reference cannot report a missing manager; code that may run before a level is loaded needs
// the pointer form.
RenderSettings& GetRenderSettings();
