#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// One graphics quality level.
struct QualitySetting
{
    int pixelLightCount = 0;
    int shadows = 0;
    int shadowResolution = 0;
    int shadowProjection = 1;
    int shadowCascades = 1;
    float shadowDistance = 0.0f;
    int blendWeights = 1;
    int textureQuality = 0;
    int anisotropicTextures = 0;
    int antiAliasing = 0;
    int vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;

    static const char* GetTypeString() { return "QualitySetting"; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CheckConsistency();
};

// Six graphics quality levels and the index of the one in force, which the
// player preferences keep from one run to the next.
class QualitySettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(QualitySettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(QualitySettings)
public:
    enum
    {
        kFastest = 0,
        kFast,
        kSimple,
        kGood,
        kBeautiful,
        kFantastic,
        kLevelCount
    };

    QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode);
    ~QualitySettings() override;

    void WakeUp(int mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    int GetCurrentIndex() const { return m_EditorQuality; }
    void SetCurrentIndex(int level, bool applyExpensiveChanges);
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);

    const QualitySetting& GetCurrent() const { return m_Levels[m_EditorQuality < 0 ? 0 : m_EditorQuality >= kLevelCount ? kLevelCount - 1 : m_EditorQuality]; }
    QualitySetting& GetLevel(int index) { return m_Levels[index]; }

    int m_DefaultStandaloneQuality = 0;
    int m_DefaultWebPlayerQuality = 0;
    int m_DefaultMobileQuality = 0;
    // Serialized under this name; at run time the index of the level in force.
    int m_EditorQuality = 0;

private:
    QualitySetting m_Levels[kLevelCount];
};

QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();

// What applying a level needs of the texture system. The graphics subsystem
// installs its functions; unset ones do nothing.
struct QualityTextureHooks
{
    // Lowest and highest anisotropy a texture may use; the texture system
    // re-applies its filtering when they changed.
    void (*setAnisoLimits)(int minAniso, int maxAniso) = nullptr;
    // Number of top mipmap levels skipped; with reload every texture uploads
    // itself again when the limit changed.
    void (*setMasterTextureLimit)(int limit, bool reload) = nullptr;
};
void SetQualityTextureHooks(const QualityTextureHooks& hooks);

// The preference key that keeps the level in force.
extern const char* const kGraphicsQualityPrefKey;
