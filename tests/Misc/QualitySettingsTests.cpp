/*
 * Checks that the quality levels survive storage, are clamped after loading, and reach the
 * textures, preferences and display when a level is chosen. The fixture replaces the texture hooks
 * with recorders and creates a small screen manager, so the effects of applying a level can be
 * observed. Tests write the manager to bytes, patch offsets where needed, and read a copy back
 * with its consistency check; waking up is a separate step. Recorders and preferences keep their
 * content until cleared, so tests clear them before the call they measure.
 */
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/ScreenManager.h"
#include "tests/Misc/TestPrefsFolder.h"
#include "tests/Misc/ManagerSerialization.h"

#include <gtest/gtest.h>

void InitializeClass_QualitySettings();

inline namespace quality_settings_tests
{
    // Filled by the hooks from SetUp. The lambdas capture nothing, so the records are globals that
    // outlast a test and are emptied for each one.
    std::vector<std::pair<int, int>> gAniso;
    std::vector<std::pair<int, bool>> gTextureLimit;

    class QualitySettingsTest : public ::testing::Test
    {
    protected:
        TestPrefsFolder prefs;
        QualitySettings* quality = nullptr;
        void SetUp() override
        {
            InitializeClass_QualitySettings();
            quality = CreateObjectFromCode<QualitySettings>();
            quality->ResetToDefaults();
            QualityTextureHooks hooks;
            hooks.setAnisoLimits = [](int lo, int hi) { gAniso.push_back({lo, hi}); };
            hooks.setMasterTextureLimit = [](int v, bool reload) { gTextureLimit.push_back({v, reload}); };
            SetQualityTextureHooks(hooks);
            // Cleared after the reset and the hook installation, so nothing from setting up counts
            // as a test's own effect.
            gAniso.clear();
            gTextureLimit.clear();
            CreateScreenManager();
            GetScreenManager().SetScreenSize(320, 480);
        }
        void TearDown() override
        {
            DestroyScreenManager();
            SetQualityTextureHooks(QualityTextureHooks());
            DestroySingleObject(quality);
        }
        // Whether the screen manager got a request to rebuild the display: its
        // next update stores the resolution in the preferences.
        bool DisplayRebuildRequested()
        {
            // The stored key stays until the preferences are cleared, so a caller expecting false
            // must have deleted it since the last rebuild.
            GetScreenManager().Update();
            return PlayerPrefs::HasKey("Screenmanager Resolution Width");
        }
        // Reads the bytes and runs the consistency check, but leaves waking up to the caller, who
        // also has to destroy the copy.
        QualitySettings* ReadBack(const std::vector<uint8_t>& bytes)
        {
            QualitySettings* copy = CreateObjectFromCode<QualitySettings>();
            EXPECT_TRUE(ReadManager(bytes, *copy));
            copy->CheckConsistency();
            return copy;
        }
    };
}

TEST_F(QualitySettingsTest, DefaultsStoreIn304BytesAndReadBackAtTheMobileDefault)
{
    // Four leading integers take 16 bytes and each of the six levels 48, so 16 + 6 * 48 = 304.
    // Level 4 therefore starts at 208.
    std::vector<uint8_t> bytes = WriteManager(*quality);
    ASSERT_EQ(304u, bytes.size());
    EXPECT_EQ(3, Int32At(bytes, 0));
    EXPECT_EQ(3, Int32At(bytes, 4));
    EXPECT_EQ(2, Int32At(bytes, 8));
    EXPECT_EQ(3, Int32At(bytes, 12));
    // Level "Beautiful": pixel lights 3, shadows 2, resolution 2, projection 1,
    // cascades 2, distance 70, weights 4, texture 0, aniso 2, AA 2, soft
    // particles and vegetation, vsync 1.
    size_t at = 16 + 4 * 48;
    int32_t ints[] = {3, 2, 2, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ints[i], Int32At(bytes, at + 4 * i)) << i;
    float distance;
    std::memcpy(&distance, bytes.data() + at + 20, 4);
    EXPECT_EQ(70.0f, distance);
    EXPECT_EQ(4, Int32At(bytes, at + 24));
    EXPECT_EQ(0, Int32At(bytes, at + 28));
    EXPECT_EQ(2, Int32At(bytes, at + 32));
    EXPECT_EQ(2, Int32At(bytes, at + 36));
    // The two flags use a byte each and two zero bytes follow, which puts the next integer at a
    // multiple of four, 44.
    EXPECT_EQ((std::vector<uint8_t>{1, 1, 0, 0}), std::vector<uint8_t>(bytes.begin() + at + 40, bytes.begin() + at + 44));
    EXPECT_EQ(1, Int32At(bytes, at + 44));
    EXPECT_EQ(1, Int32At(bytes, 16 + 28)); // "Fastest" skips one mip level

    QualitySettings* copy = ReadBack(bytes);
    // The current index after reading comes from the third stored integer, 2, and not from the
    // threes around it.
    EXPECT_EQ(QualitySettings::kSimple, copy->GetCurrentIndex());
    EXPECT_EQ(150.0f, copy->GetLevel(5).shadowDistance);
    EXPECT_TRUE(copy->GetLevel(3).softVegetation);
    EXPECT_FALSE(copy->GetLevel(3).softParticles);
    DestroySingleObject(copy);

    TypeTree tree;
    BuildObjectTypeTree(*quality, tree);
    EXPECT_EQ(3, tree.m_Version);
    const TypeTree* level = FindTypeTreeNodeByPath(tree, "Fantastic");
    ASSERT_NE(nullptr, level);
    EXPECT_EQ("QualitySetting", level->m_Type);
    EXPECT_EQ(2, level->m_Version);
    // Masking keeps two flag bits: soft vegetation must carry both, soft particles just the higher
    // one.
    EXPECT_EQ(0x801, FindTypeTreeNodeByPath(tree, "Fantastic.softVegetation")->m_MetaFlag & 0x801);
    EXPECT_EQ(0x800, FindTypeTreeNodeByPath(tree, "Fantastic.softParticles")->m_MetaFlag & 0x801);
}

TEST_F(QualitySettingsTest, StoredValuesAreClampedToWhatTheDeviceSupports)
{
    struct { size_t offset; int32_t stored; int32_t QualitySetting::*field; int expected; } cases[] = {
        {0, -1, &QualitySetting::pixelLightCount, 0},
        {4, 5, &QualitySetting::shadows, 2},
        {8, -2, &QualitySetting::shadowResolution, 0},
        {8, 4, &QualitySetting::shadowResolution, 3},
        {12, 3, &QualitySetting::shadowProjection, 1},
        {16, 0, &QualitySetting::shadowCascades, 1},
        {16, 3, &QualitySetting::shadowCascades, 2},
        {16, 9, &QualitySetting::shadowCascades, 4},
        {24, 0, &QualitySetting::blendWeights, 1},
        {24, 3, &QualitySetting::blendWeights, 2},
        {24, 7, &QualitySetting::blendWeights, 4},
        {28, 7, &QualitySetting::textureQuality, 3},
        {32, -1, &QualitySetting::anisotropicTextures, 0},
        {36, 1, &QualitySetting::antiAliasing, 0},
        {36, 3, &QualitySetting::antiAliasing, 2},
        {36, 6, &QualitySetting::antiAliasing, 4},
        {36, 9, &QualitySetting::antiAliasing, 8},
        {44, 5, &QualitySetting::vSyncCount, 2},
        {44, -1, &QualitySetting::vSyncCount, 0},
    };
    // Each offset is relative to its level, so anti-aliasing of level 1 sits at 16 + 48 + 36 =
    // 100. Values between two supported ones go down: 3 cascades become 2, and 6 samples become 4.
    for (auto& c : cases)
    {
        std::vector<uint8_t> bytes = WriteManager(*quality);
        PutInt32(bytes, 16 + 48 + c.offset, c.stored); // level "Fast"
        QualitySettings* copy = ReadBack(bytes);
        EXPECT_EQ(c.expected, copy->GetLevel(1).*c.field) << "offset " << c.offset << " stored " << c.stored;
        DestroySingleObject(copy);
    }
    std::vector<uint8_t> bytes = WriteManager(*quality);
    // The distance is a float, so its bytes are copied in; at 16 + 20 it belongs to level 0.
    float negative = -5;
    std::memcpy(bytes.data() + 16 + 20, &negative, 4);
    PutInt32(bytes, 8, 11); // a mobile default beyond the last level
    QualitySettings* copy = ReadBack(bytes);
    EXPECT_EQ(0.0f, copy->GetLevel(0).shadowDistance);
    EXPECT_EQ(5, copy->GetCurrentIndex());
    DestroySingleObject(copy);
}

TEST_F(QualitySettingsTest, WakeUpTakesTheStoredPreferenceClamped)
{
    // Levels 2, 5, 0 and 4 have anisotropic setting 1, 2, 0 and 2.
    struct { bool stored; int pref; int expected; std::pair<int, int> aniso; } cases[] = {
        {false, 0, 2, {1, 16}}, {true, 9, 5, {9, 16}}, {true, -3, 0, {1, 1}}, {true, 4, 4, {9, 16}}};
    std::vector<uint8_t> bytes = WriteManager(*quality);
    for (auto& c : cases)
    {
        // Removes the level of the previous case and any stored resolution, which the display
        // check below would otherwise take for a rebuild.
        PlayerPrefs::DeleteAll();
        if (c.stored)
            PlayerPrefs::SetInt(kGraphicsQualityPrefKey, c.pref);
        gAniso.clear();
        gTextureLimit.clear();
        QualitySettings* copy = ReadBack(bytes);
        copy->WakeUp(0);
        EXPECT_EQ(c.expected, copy->GetCurrentIndex()) << c.pref;
        // Exactly one call, so neither reading nor the consistency check may have applied a level
        // before the wake-up.
        ASSERT_EQ(1u, gAniso.size());
        EXPECT_EQ(c.aniso, gAniso[0]) << c.pref;
        ASSERT_EQ(1u, gTextureLimit.size());
        EXPECT_EQ(copy->GetLevel(c.expected).textureQuality, gTextureLimit[0].first);
        EXPECT_TRUE(gTextureLimit[0].second);
        // Waking up applies the level but never rebuilds the display.
        EXPECT_FALSE(DisplayRebuildRequested());
        DestroySingleObject(copy);
    }
}

TEST_F(QualitySettingsTest, ChangingTheLevelStoresItAndRebuildsTheDisplayOnlyWhenAsked)
{
    // Moves to a known level first, then erases what that left behind, so the next calls are
    // measured alone.
    quality->SetCurrentIndex(3, false);
    PlayerPrefs::DeleteAll();
    gAniso.clear();

    // Setting the level in force again does nothing at all.
    quality->SetCurrentIndex(3, true);
    EXPECT_FALSE(PlayerPrefs::HasKey(kGraphicsQualityPrefKey));
    EXPECT_TRUE(gAniso.empty());

    // A script's set (expensive): anti-aliasing goes 0 -> 2, the display is rebuilt.
    quality->SetCurrentIndex(4, true);
    EXPECT_EQ(4, PlayerPrefs::GetInt(kGraphicsQualityPrefKey, -1));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{9, 16}}), gAniso);
    EXPECT_TRUE(DisplayRebuildRequested());
    EXPECT_EQ(320, PlayerPrefs::GetInt("Screenmanager Resolution Width"));
    EXPECT_EQ(480, PlayerPrefs::GetInt("Screenmanager Resolution Height"));

    // Increase and decrease are cheap: no rebuild.
    quality->SetCurrentIndex(3, false);
    // Wipes both the level and the resolution key written by the earlier steps; the rebuild check
    // after the increase depends on it.
    PlayerPrefs::DeleteAll();
    quality->SetCurrentIndex(quality->GetCurrentIndex() + 1, false);
    EXPECT_EQ(4, PlayerPrefs::GetInt(kGraphicsQualityPrefKey, -1));
    EXPECT_FALSE(DisplayRebuildRequested());

    // Same anti-aliasing and sync: no rebuild even when expensive.
    quality->SetCurrentIndex(5, true);
    EXPECT_FALSE(DisplayRebuildRequested());

    // Beyond the ends the index stays and nothing is written.
    PlayerPrefs::DeleteAll();
    quality->SetCurrentIndex(6, false);
    EXPECT_EQ(5, quality->GetCurrentIndex());
    EXPECT_FALSE(PlayerPrefs::HasKey(kGraphicsQualityPrefKey));
    // Goes to the other end first, so that -1 is tried where it would leave the range by one.
    quality->SetCurrentIndex(0, false);
    quality->SetCurrentIndex(-1, false);
    EXPECT_EQ(0, quality->GetCurrentIndex());
}

TEST_F(QualitySettingsTest, AnisotropicSettingGivesTheTextureLimits)
{
    struct { int setting; std::pair<int, int> limits; } cases[] = {{0, {1, 1}}, {1, {1, 16}}, {2, {9, 16}}, {3, {1, 16}}};
    for (auto& c : cases)
    {
        // Written straight into the level without a consistency check, which lets the value 3
        // reach ApplySettings; it gets the same limits as 1.
        quality->GetLevel(quality->GetCurrentIndex()).anisotropicTextures = c.setting;
        gAniso.clear();
        quality->ApplySettings(-1, false);
        EXPECT_EQ((std::vector<std::pair<int, int>>{c.limits}), gAniso) << c.setting;
    }
}
