/*
 * Tests the global tables that map tags and layers to names and back, without a tag manager. Each
 * table keeps its first entry for a key, so a duplicate can lose in one direction and still be
 * stored in the other. The fixture resets the tables to the defaults and then starts recording log
 * messages, so that each test sees only its own.
 */
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

inline namespace tags_tests
{
    struct Logged { std::string message; int mode; int object; };
    std::vector<Logged> gLogged;
    void Record(const std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int object)
    {
        gLogged.push_back({message, mode, object});
    }

    class TagsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            RegisterDefaultTagsAndLayers();
            gLogged.clear();
            SetLogPreprocessCallback(Record);
        }
        void TearDown() override { SetLogPreprocessCallback(nullptr); }
    };
}

TEST_F(TagsTest, BuiltInTagsAndLayers)
{
    // Number 4 has no built-in tag, and -1 is the answer for a name that is not registered, the
    // empty name included at this point.
    struct { const char* name; int tag; } tags[] = {
        {"Untagged", 0}, {"Respawn", 1}, {"Finish", 2}, {"EditorOnly", 3},
        {"MainCamera", 5}, {"Player", 6}, {"GameController", 7}, {"Enemy", -1}, {"", -1},
    };
    for (auto& t : tags)
    {
        EXPECT_EQ(t.tag, StringToTag(t.name)) << t.name;
        // Unknown names have no number to look up in the other direction.
        if (t.tag >= 0)
        {
            EXPECT_EQ(t.name, TagToString(t.tag));
        }
    }
    for (uint32_t unnamed : {4u, 8u, 19999u, 20000u})
        EXPECT_EQ("", TagToString(unnamed)) << unnamed;

    struct { const char* name; int index; } layers[] = {
        {"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"Nothing", -1},
    };
    for (auto& l : layers)
        EXPECT_EQ(l.index, LayerNameToIndex(l.name)) << l.name;
    EXPECT_EQ("", LayerToString(3));
    EXPECT_EQ("Water", LayerToString(4));
    // 32 is one past the last layer and yields an empty name, not an error.
    EXPECT_EQ("", LayerToString(32));
    EXPECT_TRUE(gLogged.empty());
}

TEST_F(TagsTest, FirstRegistrationWinsAndDuplicatesAreReported)
{
    // Messages logged from here on carry this object ID, until it is set back to 0 below.
    SetTagsMessageObjectInstanceID(-42);
    RegisterDefaultTag(20000, "Player");   // name taken by 6
    RegisterDefaultTag(20001, "");          // empty names never warn by name
    RegisterDefaultTag(20002, "");
    RegisterDefaultTag(6, "Hero");          // number taken
    RegisterDefaultLayer(9, "Water");       // name taken by 4
    RegisterDefaultLayer(4, "Lava");        // index taken
    SetTagsMessageObjectInstanceID(0);

    // Tag 20000 came second for the name "Player", so the name still leads to 6, while the number
    // 20000, free until then, takes the name.
    EXPECT_EQ(6, StringToTag("Player"));
    EXPECT_EQ("Player", TagToString(20000));
    EXPECT_EQ("Player", TagToString(6));
    // The losing side of a duplicate still enters the other table.
    EXPECT_EQ(6, StringToTag("Hero"));
    // Two tags were given the empty name; the first of them, 20001, answers for it.
    EXPECT_EQ(20001, StringToTag(""));
    EXPECT_EQ(4, LayerNameToIndex("Water"));
    EXPECT_EQ("Water", LayerToString(9));
    EXPECT_EQ("Water", LayerToString(4));
    EXPECT_EQ(4, LayerNameToIndex("Lava"));

    // The messages follow the order of the calls. A taken name and a taken number are worded
    // differently, and the two empty names add nothing.
    std::vector<std::string> expected = {
        "Default GameObject Tag: Player already registered",
        "Default GameObject Tag for name: Hero already registered",
        "Default GameObject BitMask: Water already registered",
        "Default GameObject BitMask for name: Lava already registered",
    };
    ASSERT_EQ(expected.size(), gLogged.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i], gLogged[i].message);
        EXPECT_EQ(kLog, gLogged[i].mode);
        EXPECT_EQ(-42, gLogged[i].object);
    }
    // The range gives one entry for each registered number, in order: 20000, 20001 and 20002.
    // Unused numbers up to 30000 add no entries.
    EXPECT_EQ((std::vector<std::string>{"Player", "", ""}), GetTagNamesInRange(20000, 30000));

    // Re-registering the defaults forgets everything else.
    RegisterDefaultTagsAndLayers();
    EXPECT_EQ("", TagToString(20000));
    EXPECT_EQ("", LayerToString(9));
    EXPECT_EQ(-1, StringToTag(""));
}
