/*
 * Tests how build settings turn version text into a sortable number, name their levels, and
 * survive being written and read back. The fixture creates a fresh object for each test and
 * destroys it afterwards. Derived answers such as the numeric version and the level names are
 * checked after WakeUp, the step that follows loading.
 */
#include "Runtime/Misc/BuildSettings.h"
#include "tests/Misc/ManagerSerialization.h"

#include <gtest/gtest.h>

void InitializeClass_BuildSettings();

TEST(BuildSettings, NumericVersionTable)
{
    // Read the expected values as hex digits: two for the major version, one each for minor, patch
    // and release type, three for the build. So 10.1.2b12 gives 10, 1, 2, 6 and 012. The type
    // digit is 2 for d, 4 for a, 6 for b and 8 for f or r; a missing type counts as 8. Build
    // digits after the third are dropped.
    struct { const char* version; uint32_t expected; } cases[] = {
        {"3.4.0f5", 0x03408005}, {"2.7a1", 0x02704001}, {"1.6.0", 0x01608000}, {"3.2.0a1", 0x03204001},
        {"3.4.0a1", 0x03404001}, {"3.5", 0x03508000}, {"10.1.2b12", 0x10126012}, {"3", 0x03008000},
        {"3.", 0x03008000}, {"3.4.", 0x03408000}, {"3.4.0", 0x03408000}, {"2.6.1d3", 0x02612003},
        {"2.6.1D3", 0x02612003}, {"2.6.1A3", 0x02614003}, {"2.6.1B3", 0x02616003}, {"2.6.1F3", 0x02618003},
        {"2.6.1r3", 0x02618003}, {"2.6.1R3", 0x02618003}, {"2.6.1x42", 0x02610042}, {"3.4.0f123", 0x03408123},
        {"3.4.0f1234", 0x03408123}, {"3.4.0f", 0x03408000}, {"3.4f2", 0x03408002}, {"3f2", 0x03008002},
        {"19", 0x01000000}, {"", 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.expected, static_cast<uint32_t>(GetNumericVersion(c.version))) << c.version;

    // Signed comparison orders versions: d < a < b < final, then the build.
    const char* ordered[] = {"2.7d1", "2.7a1", "2.7b1", "2.7f1", "2.7f2", "2.7.1a1", "3.0.0", "3.4.0f5"};
    for (size_t i = 1; i < sizeof ordered / sizeof *ordered; ++i)
        EXPECT_LT(GetNumericVersion(ordered[i - 1]), GetNumericVersion(ordered[i])) << ordered[i];
}

inline namespace build_settings_tests
{
    class BuildSettingsTest : public ::testing::Test
    {
    protected:
        BuildSettings* settings = nullptr;
        void SetUp() override
        {
            InitializeClass_BuildSettings();
            settings = CreateObjectFromCode<BuildSettings>();
        }
        void TearDown() override { DestroySingleObject(settings); }
    };
}

TEST_F(BuildSettingsTest, AnEmptyLevelListStillHasMainData)
{
    // Before WakeUp the number is already that of version 1.6.0 in the table above.
    EXPECT_EQ(0x01608000, settings->GetIntVersion());
    settings->WakeUp(0);
    EXPECT_EQ(1, settings->GetLevelCount());
    EXPECT_EQ("", settings->GetLevelName(0));
    EXPECT_EQ("mainData", settings->GetLevelPathName(0));
    EXPECT_EQ("", settings->GetLevelPathName(-1));
    EXPECT_EQ("", settings->GetLevelPathName(1));
    EXPECT_EQ(0, settings->GetLevelIndex(""));
}

TEST_F(BuildSettingsTest, LevelsRoundTripAndAreFoundByNameWithoutCase)
{
    settings->levels = {"Assets/Scenes/Menu.vxlevel", "Assets/World/Level One.scene", "Final"};
    settings->enableDynamicBatching = false;
    settings->m_Version = "3.4.0f5";
    std::vector<uint8_t> bytes = WriteManager(*settings);
    // levels: count and three strings; seven flags and padding; two strings.
    size_t expected = 4 + (4 + 28) + (4 + 28) + (4 + 8) + 8 + (4 + 8) + 4;
    // Strings take a four-byte length plus their text padded to a multiple of four: the 26
    // characters of the first level fill 28. The sum is 104 bytes.
    EXPECT_EQ(expected, bytes.size());
    EXPECT_EQ(0, bytes[4 + 32 + 32 + 12 + 6]); // enableDynamicBatching after six flags

    BuildSettings* copy = CreateObjectFromCode<BuildSettings>();
    ASSERT_TRUE(ReadManager(bytes, *copy));
    copy->WakeUp(0);
    EXPECT_EQ(settings->levels, copy->levels);
    EXPECT_FALSE(copy->enableDynamicBatching);
    EXPECT_EQ(0x03408005, copy->GetIntVersion());
    EXPECT_EQ(3, copy->GetLevelCount());
    // Path names lag the index by one, because level 0 lives in mainData and level 1 is therefore
    // level0.
    EXPECT_EQ("mainData", copy->GetLevelPathName(0));
    EXPECT_EQ("level0", copy->GetLevelPathName(1));
    EXPECT_EQ("level1", copy->GetLevelPathName(2));
    EXPECT_EQ("", copy->GetLevelPathName(3));
    EXPECT_EQ("Menu", copy->GetLevelName(0));
    EXPECT_EQ("Level One", copy->GetLevelName(1));
    EXPECT_EQ(1, copy->GetLevelIndex("level one"));
    EXPECT_EQ(0, copy->GetLevelIndex("MENU"));
    EXPECT_EQ(2, copy->GetLevelIndex("final"));
    // Lookup compares bare names, without folder or extension, so a name that still has its
    // extension is not found.
    EXPECT_EQ(-1, copy->GetLevelIndex("Menu.vxlevel"));
    EXPECT_EQ("", copy->GetLevelName(3));
    EXPECT_EQ("", copy->GetLevelName(-1));
    DestroySingleObject(copy);

    TypeTree tree;
    BuildObjectTypeTree(*settings, tree);
    EXPECT_EQ(2, tree.m_Version);
    EXPECT_EQ("BuildSettings", tree.m_Type);
    EXPECT_EQ(11u, tree.m_Children.size());
}
