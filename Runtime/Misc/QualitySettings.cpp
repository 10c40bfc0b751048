/*
 * Holds the table of quality levels, keeps the index of the one in force and applies it to
 * textures and the display. Values come from ResetToDefaults or from Transfer, and
 * CheckConsistency limits them to what the rest can use. WakeUp then replaces the loaded index by
 * the player's stored preference and applies it, and SetCurrentIndex does the same for a change
 * during the run. Both end in ApplySettings, which reaches textures through installed hooks and
 * the display through the screen manager.
 */
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <algorithm>

// WakeUp reads and SetCurrentIndex writes under this key; with another string, choices already
// stored would no longer be found.
const char* const kGraphicsQualityPrefKey = "VexelGraphicsQuality";

namespace
{
    QualityTextureHooks gTextureHooks;

    // These double as the serialized field names of the levels, in index order: "Fastest" is 0 and
    // "Fantastic" is 5. Renaming or reordering them changes the stored format.
    const char* const kLevelNames[QualitySettings::kLevelCount] = {
        "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic",
    };

    int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
}

// Installing hooks applies nothing by itself. They are first used at the next ApplySettings, so
// hooks set after WakeUp miss the call made there.
void SetQualityTextureHooks(const QualityTextureHooks& hooks)
{
    gTextureHooks = hooks;
}

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(pixelLightCount, "pixelLightCount", 0x800);
    transfer.Transfer(shadows, "shadows", 0x800);
    transfer.Transfer(shadowResolution, "shadowResolution", 0x800);
    transfer.Transfer(shadowProjection, "shadowProjection", 0x800);
    transfer.Transfer(shadowCascades, "shadowCascades", 0x800);
    transfer.Transfer(shadowDistance, "shadowDistance", 0x800);
    transfer.Transfer(blendWeights, "blendWeights", 0x800);
    transfer.Transfer(textureQuality, "textureQuality", 0x800);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", 0x800);
    transfer.Transfer(antiAliasing, "antiAliasing", 0x800);
    transfer.Transfer(softParticles, "softParticles", 0x800);
    transfer.Transfer(softVegetation, "softVegetation", 0x801);
    // Closes the two bools before the int vSyncCount.
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", 0x800);
    transfer.Align();
}

// Brings values from stored data into the supported ranges. Where a value within the range is
// still unsupported it is rounded down: an antiAliasing of 3 becomes 2, and 7 becomes 4.
void QualitySetting::CheckConsistency()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = Clamp(shadows, 0, 2);
    shadowResolution = Clamp(shadowResolution, 0, 3);
    shadowProjection = Clamp(shadowProjection, 0, 1);
    // The result is 1, 2 or 4: 0 becomes 1, 3 becomes 2 and 9 becomes 4.
    shadowCascades = Clamp(shadowCascades, 1, 4);
    if (shadowCascades == 3)
        shadowCascades = 2;
    // Only the sample counts the display can be asked for.
    if (antiAliasing <= 1)
        antiAliasing = 0;
    else if (antiAliasing < 4)
        antiAliasing = 2;
    else if (antiAliasing < 8)
        antiAliasing = 4;
    else
        antiAliasing = 8;
    if (shadowDistance < 0.0f)
        shadowDistance = 0.0f;
    // Ends as 1, 2 or 4 as well, with 3 lowered to 2.
    blendWeights = Clamp(blendWeights, 1, 4);
    if (blendWeights == 3)
        blendWeights = 2;
    textureQuality = Clamp(textureQuality, 0, 3);
    anisotropicTextures = Clamp(anisotropicTextures, 0, 3);
    vSyncCount = Clamp(vSyncCount, 0, 2);
}

QualitySettings::QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
{
}

QualitySettings::~QualitySettings()
{
}

// Fills the default indices and all levels from a table whose values already satisfy
// CheckConsistency.
void QualitySettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DefaultStandaloneQuality = kGood;
    m_DefaultWebPlayerQuality = kGood;
    m_DefaultMobileQuality = kSimple;
    m_EditorQuality = kGood;

    // The member order is the column order of the table below. Swapping two ints here would still
    // compile and would silently exchange their values.
    struct Row
    {
        int pixelLightCount, shadows, shadowResolution, shadowProjection, shadowCascades;
        float shadowDistance;
        int blendWeights, textureQuality, anisotropicTextures, antiAliasing, vSyncCount;
        bool softParticles, softVegetation;
    };
    // A row's position is its level index. The fourth row, "Good", gives 2 pixel lights, 2 shadow
    // cascades and a shadow distance of 40. If kLevelCount grew without a new row, the extra entry
    // would be zero-filled rather than rejected.
    static const Row rows[kLevelCount] = {
        {0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, 0, false, false},
        {0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, 0, false, false},
        {1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, 0, false, false},
        {2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true},
        {3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, 1, true, true},
        {4, 2, 2, 1, 4, 150.0f, 4, 0, 2, 2, 1, true, true},
    };
    for (int i = 0; i < kLevelCount; ++i)
    {
        const Row& r = rows[i];
        QualitySetting& q = m_Levels[i];
        q.pixelLightCount = r.pixelLightCount;
        q.shadows = r.shadows;
        q.shadowResolution = r.shadowResolution;
        q.shadowProjection = r.shadowProjection;
        q.shadowCascades = r.shadowCascades;
        q.shadowDistance = r.shadowDistance;
        q.blendWeights = r.blendWeights;
        q.textureQuality = r.textureQuality;
        q.anisotropicTextures = r.anisotropicTextures;
        q.antiAliasing = r.antiAliasing;
        q.vSyncCount = r.vSyncCount;
        q.softParticles = r.softParticles;
        q.softVegetation = r.softVegetation;
    }
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    for (QualitySetting& level : m_Levels)
        level.CheckConsistency();
    // The three per-platform defaults are not limited here; the index in force is.
    m_EditorQuality = Clamp(m_EditorQuality, 0, kLevelCount - 1);
}

void QualitySettings::WakeUp(int mode)
{
    Super::WakeUp(mode);
    // The index left by loading serves as the fallback when no preference is stored. The clamp
    // comes after the lookup, so it covers both sources: a stored 9 becomes 5.
    m_EditorQuality = Clamp(PlayerPrefs::GetInt(kGraphicsQualityPrefKey, m_EditorQuality), 0, kLevelCount - 1);
    // There is no earlier level to compare with, so -1 is passed and the display is left alone;
    // the texture limits are still set.
    ApplySettings(-1, false);
}

// Switches level, stores the choice and applies it. Clamping comes before the comparison, so
// asking for 12 while level 5 is in force returns without writing the preference or touching
// textures.
void QualitySettings::SetCurrentIndex(int level, bool applyExpensiveChanges)
{
    level = Clamp(level, 0, kLevelCount - 1);
    if (level == m_EditorQuality)
        return;
    // Kept before the overwrite, because ApplySettings compares the old level with the new one.
    int previous = m_EditorQuality;
    m_EditorQuality = level;
    PlayerPrefs::SetInt(kGraphicsQualityPrefKey, level);
    ApplySettings(previous, applyExpensiveChanges);
}

// Expects m_EditorQuality to hold the new level already. The texture limits are set on every call,
// the display only when expensive changes are allowed and a valid previous index is given.
void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    const QualitySetting& current = GetCurrent();
    if (gTextureHooks.setAnisoLimits)
    {
        // 0 switches anisotropic filtering off, 2 forces it on every texture,
        // 1 and 3 leave each texture its own level.
        int minAniso = current.anisotropicTextures == 2 ? 9 : 1;
        // The resulting pairs are 1 and 1 for setting 0, 9 and 16 for setting 2, and 1 and 16 for
        // settings 1 and 3.
        int maxAniso = current.anisotropicTextures == 0 ? 1 : 16;
        gTextureHooks.setAnisoLimits(minAniso, maxAniso);
    }
    if (gTextureHooks.setMasterTextureLimit)
        gTextureHooks.setMasterTextureLimit(current.textureQuality, true);

    // The range test also guards the index into m_Levels below.
    if (applyExpensiveChanges && previousIndex >= 0 && previousIndex < kLevelCount)
    {
        const QualitySetting& previous = m_Levels[previousIndex];
        ScreenManager* screen = GetScreenManagerPtr();
        // With the default table, going from "Good" to "Beautiful" raises antiAliasing from 0 to 2
        // and rebuilds the display, while "Beautiful" to "Fantastic" changes neither value and
        // does not.
        if (screen && (previous.antiAliasing != current.antiAliasing || previous.vSyncCount != current.vSyncCount))
        {
            // The display is rebuilt with the new multisampling and sync by
            // asking for the resolution it already has.
            ScreenResolution resolution = screen->GetCurrentResolution();
            screen->RequestResolution(screen->GetWidth(), screen->GetHeight(), screen->IsFullScreen(),
                                      resolution.refreshRate);
        }
    }
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_DefaultStandaloneQuality, "m_DefaultStandaloneQuality", 0x800);
    transfer.Transfer(m_DefaultWebPlayerQuality, "m_DefaultWebPlayerQuality", 0x800);
    transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality", 0x800);
    // Still transferred although reading replaces it below, since the field is part of the stored
    // layout.
    transfer.Transfer(m_EditorQuality, "m_EditorQuality", 0x800);
    for (int i = 0; i < kLevelCount; ++i)
        transfer.Transfer(m_Levels[i], kLevelNames[i], 0x800);
    // The level in force after loading is the handset's default; WakeUp then
    // replaces it by the player's stored choice.
    if (transfer.IsReading())
        m_EditorQuality = m_DefaultMobileQuality;
}

QualitySettings& GetQualitySettings()
{
    return static_cast<QualitySettings&>(GetManagerFromContext(ManagerContext::kQualitySettings));
}

// Same slot as the reference form; a null pointer would survive the cast, which callers such as
// start-up code can test for.
QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerPtrFromContext(ManagerContext::kQualitySettings));
}

IMPLEMENT_CLASS(QualitySettings)
IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)
