/*
 * Checks how the player settings are stored by writing a new object to bytes, comparing values at
 * fixed offsets, and reading the bytes into a second object. The fixture creates one object per
 * test; a copy made inside a test must be destroyed there. Out-of-range values are put straight
 * into the bytes, so the consistency check meets them as loaded data. The orientation test also
 * routes log output through a callback into a shared vector, which it clears first and detaches
 * from at the end.
 */
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Misc/ManagerSerialization.h"

#include <gtest/gtest.h>

void InitializeClass_PlayerSettings();

inline namespace project_settings_tests
{
    class PlayerSettingsTest : public ::testing::Test
    {
    protected:
        PlayerSettings* settings = nullptr;
        void SetUp() override
        {
            InitializeClass_PlayerSettings();
            settings = CreateObjectFromCode<PlayerSettings>();
        }
        void TearDown() override { DestroySingleObject(settings); }
    };

    struct Logged { std::string message; std::string file; int line; int mode; };
    std::vector<Logged> gLogged;
    void Record(const std::string& message, std::string&, std::string&, int, std::string& file, int& line, int mode, int)
    {
        gLogged.push_back({message, file, line, mode});
    }
}

TEST_F(PlayerSettingsTest, DefaultsAreStoredInEightyBytesAndReadBack)
{
    // The sizes add up to 80: 20 bytes before the strings, three string lengths up to 32, six
    // integers up to 56, then 24 single bytes.
    std::vector<uint8_t> bytes = WriteManager(*settings);
    ASSERT_EQ(80u, bytes.size());
    EXPECT_EQ(0, Int32At(bytes, 4));     // defaultScreenOrientation
    EXPECT_EQ(2, Int32At(bytes, 8));     // targetDevice
    EXPECT_EQ(1, Int32At(bytes, 12));    // targetPlatform
    EXPECT_EQ(0, Int32At(bytes, 16));    // targetResolution
    for (size_t at : {20, 24, 28})       // three empty strings
        EXPECT_EQ(0, Int32At(bytes, at));
    int32_t ints[] = {1024, 768, 600, 450, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ints[i], Int32At(bytes, 32 + 4 * i)) << i;
    // The five ones from index 16 are the aspect ratios at offset 72; the three zeros after them
    // fill the last word up to 80.
    uint8_t flags[] = {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(flags[i], bytes[56 + i]) << i;

    settings->productName = "Orbit";
    settings->defaultScreenOrientation = 3;
    settings->use32BitDisplayBuffer = true;
    settings->overrideIPodMusic = true;
    bytes = WriteManager(*settings);
    PlayerSettings* copy = CreateObjectFromCode<PlayerSettings>();
    // Set to the opposite of the stored default, so the later check proves that reading overwrote
    // it.
    copy->usePlayerLog = false;
    ASSERT_TRUE(ReadManager(bytes, *copy));
    EXPECT_EQ("Orbit", copy->productName);
    EXPECT_EQ(3, copy->defaultScreenOrientation);
    EXPECT_TRUE(copy->use32BitDisplayBuffer);
    EXPECT_TRUE(copy->overrideIPodMusic);
    EXPECT_TRUE(copy->usePlayerLog);
    // The longer product name shifts the fields behind it, so this shows they are read in sequence
    // and not at fixed offsets.
    EXPECT_EQ(1024, copy->defaultScreenWidth);
    DestroySingleObject(copy);
}

TEST_F(PlayerSettingsTest, AspectRatiosAreStoredInTheirOwnOrder)
{
    settings->m_SupportedAspectRatios = AspectRatios();
    settings->m_SupportedAspectRatios.m_Others = false;
    settings->m_SupportedAspectRatios.m_16_10 = false;
    std::vector<uint8_t> bytes = WriteManager(*settings);
    // 4:3, 5:4, 16:10, 16:9, Others.
    EXPECT_EQ((std::vector<uint8_t>{1, 1, 0, 1, 0, 0, 0, 0}), std::vector<uint8_t>(bytes.begin() + 72, bytes.end()));

    TypeTree tree;
    BuildObjectTypeTree(*settings, tree);
    EXPECT_EQ(2, tree.m_Version);
    const TypeTree* ratios = FindTypeTreeNodeByPath(tree, "m_SupportedAspectRatios");
    ASSERT_NE(nullptr, ratios);
    EXPECT_EQ("AspectRatios", ratios->m_Type);
    EXPECT_EQ("4:3", ratios->m_Children.front().m_Name);
    EXPECT_EQ("Others", ratios->m_Children.back().m_Name);
    EXPECT_NE(nullptr, FindTypeTreeNodeByPath(tree, "Override IPod Music"));
}

TEST_F(PlayerSettingsTest, RenderingPathIsClampedAfterReading)
{
    struct { int stored, expected; } cases[] = {{7, 2}, {-1, 0}, {2, 2}, {0, 0}, {1, 1}};
    for (auto& c : cases)
    {
        std::vector<uint8_t> bytes = WriteManager(*settings);
        // Offset 48 is the fifth of the six integers that start at 32. A stored 7 comes back as 2
        // and -1 as 0, while 0, 1 and 2 stay.
        PutInt32(bytes, 48, c.stored); // m_RenderingPath
        PlayerSettings* copy = CreateObjectFromCode<PlayerSettings>();
        ASSERT_TRUE(ReadManager(bytes, *copy));
        copy->CheckConsistency();
        EXPECT_EQ(c.expected, copy->m_RenderingPath) << c.stored;
        DestroySingleObject(copy);
    }
}

TEST_F(PlayerSettingsTest, AutorotationByOrientationIndex)
{
    // The two flags turned off answer for indexes 1 and 3; indexes 4 and -1 lie outside the range,
    // give false and log one error each.
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeLeft = false;
    gLogged.clear();
    SetLogPreprocessCallback(Record);
    EXPECT_TRUE(settings->GetAutorotationAllowed(0));
    EXPECT_FALSE(settings->GetAutorotationAllowed(1));
    EXPECT_TRUE(settings->GetAutorotationAllowed(2));
    EXPECT_FALSE(settings->GetAutorotationAllowed(3));
    EXPECT_TRUE(gLogged.empty());
    EXPECT_FALSE(settings->GetAutorotationAllowed(4));
    EXPECT_FALSE(settings->GetAutorotationAllowed(-1));
    SetLogPreprocessCallback(nullptr);
    ASSERT_EQ(2u, gLogged.size());
    EXPECT_EQ("orientation out of range", gLogged[0].message);
    EXPECT_EQ(kError, gLogged[0].mode);
    EXPECT_EQ(155, gLogged[0].line);
    EXPECT_EQ("Runtime/Misc/ProjectSettings", gLogged[0].file);
}
