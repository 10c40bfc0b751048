/*
 * Tests how the tag manager loads, saves and describes its tags and layer names. Stored builds a
 * stream by hand, ReadManager loads it into the manager, and the results are looked up through the
 * global tag and layer functions. Those tables outlive the manager, so the fixture puts the
 * defaults back before and after each test. Messages are caught by a log callback, which lets the
 * tests check their text, mode and object.
 */
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Misc/ManagerSerialization.h"

#include <gtest/gtest.h>

void InitializeClass_TagManager();

inline namespace tag_manager_tests
{
    struct Logged { std::string message; int mode; int object; };
    std::vector<Logged> gLogged;
    // Keeps just the text, the mode and the object's instance ID of each message.
    void Record(const std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int object)
    {
        gLogged.push_back({message, mode, object});
    }

    // Writes a 4-byte length, the characters, and zeros up to the next multiple of four of the
    // whole buffer. "Enemy" takes 4 + 5 = 9 bytes and is padded to 12; an empty name takes just
    // its length. The padding is right only if the buffer was aligned before the call.
    void PutString(std::vector<uint8_t>& out, const std::string& s)
    {
        int32_t n = int32_t(s.size());
        out.insert(out.end(), reinterpret_cast<uint8_t*>(&n), reinterpret_cast<uint8_t*>(&n) + 4);
        out.insert(out.end(), s.begin(), s.end());
        while (out.size() % 4)
            out.push_back(0);
    }

    // A stored tag manager: the tag list, then the 32 layer names.
    std::vector<uint8_t> Stored(const std::vector<std::string>& tags, const std::vector<std::pair<int, std::string>>& layers)
    {
        // Leaves room for the tag count, which PutInt32 then writes at offset 0.
        std::vector<uint8_t> out(4);
        PutInt32(out, 0, int32_t(tags.size()));
        for (const std::string& t : tags)
            PutString(out, t);
        // Layers that are not given stay empty but are still written, so the stream has 32 names
        // whatever is passed. Each index in layers must be 0 to 31.
        std::string names[32];
        for (auto& l : layers)
            names[l.first] = l.second;
        for (const std::string& n : names)
            PutString(out, n);
        return out;
    }

    class TagManagerTest : public ::testing::Test
    {
    protected:
        TagManager* manager = nullptr;
        void SetUp() override
        {
            InitializeClass_TagManager();
            RegisterDefaultTagsAndLayers();
            manager = CreateObjectFromCode<TagManager>();
            // Clearing the list and installing the callback come last, so messages from the set-up
            // above are not counted by the tests.
            gLogged.clear();
            SetLogPreprocessCallback(Record);
        }
        void TearDown() override
        {
            SetLogPreprocessCallback(nullptr);
            DestroySingleObject(manager);
            // Forgets the user tags and layers this test registered, which would otherwise still
            // be found by later tests.
            RegisterDefaultTagsAndLayers();
        }
    };
}

TEST_F(TagManagerTest, UserTagsAndLayersRoundTrip)
{
    // User tags are numbered from 20000 in list order, so the closing empty name becomes tag 20002
    // and can be looked up like the others.
    std::vector<uint8_t> stored = Stored({"Enemy", "Pickup", ""}, {{8, "Terrain"}, {31, "UI Overlay"}});
    ASSERT_TRUE(ReadManager(stored, *manager));
    EXPECT_TRUE(gLogged.empty());
    EXPECT_EQ("Enemy", TagToString(20000));
    EXPECT_EQ("Pickup", TagToString(20001));
    EXPECT_EQ(20001, StringToTag("Pickup"));
    EXPECT_EQ(20002, StringToTag(""));
    EXPECT_EQ(5, StringToTag("MainCamera"));
    EXPECT_EQ(8, LayerNameToIndex("Terrain"));
    EXPECT_EQ(31, LayerNameToIndex("UI Overlay"));

    std::vector<uint8_t> written = WriteManager(*manager);
    // The layers 0-7 are written with the built-in names.
    EXPECT_EQ(Stored({"Enemy", "Pickup", ""}, {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"},
                                              {8, "Terrain"}, {31, "UI Overlay"}}),
              written);

    TypeTree tree;
    BuildObjectTypeTree(*manager, tree);
    EXPECT_EQ("TagManager", tree.m_Type);
    // One child for the tag list and one for each of the 32 layers.
    ASSERT_EQ(33u, tree.m_Children.size());
    EXPECT_EQ("tags", tree.m_Children.front().m_Name);
    EXPECT_EQ(0x800, tree.m_Children.front().m_MetaFlag & 0xFFF);
    EXPECT_NE(nullptr, FindTypeTreeNodeByPath(tree, "Builtin Layer 7"));
    // Built-in layers carry the extra bit 0x10 that the tag list and the user layers lack.
    EXPECT_EQ(0x810, FindTypeTreeNodeByPath(tree, "Builtin Layer 7")->m_MetaFlag & 0xFFF);
    EXPECT_EQ(0x800, FindTypeTreeNodeByPath(tree, "User Layer 8")->m_MetaFlag & 0xFFF);
    EXPECT_EQ("User Layer 31", tree.m_Children.back().m_Name);
}

TEST_F(TagManagerTest, AnEmptyListIsWrittenAsOneEmptyTag)
{
    std::vector<uint8_t> written = WriteManager(*manager);
    // The count is 1, and the zero at offset 4 is the length of that single empty name.
    EXPECT_EQ(1, Int32At(written, 0));
    EXPECT_EQ(0, Int32At(written, 4));
    // A list that does not end in an empty name gets one.
    ASSERT_TRUE(ReadManager(Stored({"Enemy"}, {}), *manager));
    written = WriteManager(*manager);
    EXPECT_EQ(2, Int32At(written, 0));
}

TEST_F(TagManagerTest, StoredNamesThatClashAreReportedAndTheBuiltInsWin)
{
    // "Player" already belongs to tag 6 and "Water" to layer 4. The names stored for layers 0 and
    // 4 are dropped without a message, which is why just two messages are expected.
    std::vector<uint8_t> stored = Stored({"Player", ""}, {{0, "Ground"}, {4, "Lava"}, {9, "Water"}});
    ASSERT_TRUE(ReadManager(stored, *manager));
    EXPECT_EQ(6, StringToTag("Player"));
    // The number 20000 still gets its name; only the lookup from name to number stays with tag 6.
    EXPECT_EQ("Player", TagToString(20000));
    EXPECT_EQ(4, LayerNameToIndex("Water"));
    EXPECT_EQ("Water", LayerToString(9));
    EXPECT_EQ("Default", LayerToString(0)); // stored names of layers 0-7 are ignored
    EXPECT_EQ("Water", LayerToString(4));
    EXPECT_EQ(-1, LayerNameToIndex("Ground"));
    ASSERT_EQ(2u, gLogged.size());
    EXPECT_EQ("Default GameObject Tag: Player already registered", gLogged[0].message);
    EXPECT_EQ("Default GameObject BitMask: Water already registered", gLogged[1].message);
    for (const Logged& l : gLogged)
    {
        EXPECT_EQ(kLog, l.mode);
        EXPECT_EQ(manager->GetInstanceID(), l.object);
    }
}

TEST_F(TagManagerTest, ADamagedStoreKeepsTheNamesInUse)
{
    ASSERT_TRUE(ReadManager(Stored({"Enemy", ""}, {{8, "Terrain"}}), *manager));
    std::vector<uint8_t> stored = Stored({"Boss", "Minion"}, {{8, "Sky"}});
    // The full stream is 156 bytes, so the cut falls at 78, inside the length of layer 12. Both
    // tags and "Sky" are intact before it, so this case shows that names read before the failure
    // are not applied either.
    std::vector<uint8_t> truncated(stored.begin(), stored.begin() + stored.size() / 2);
    std::vector<uint8_t> hugeCount = stored;
    PutInt32(hugeCount, 0, 0x7fffffff); // a count the data cannot hold
    for (const std::vector<uint8_t>* bad : {&truncated, &hugeCount})
    {
        gLogged.clear();
        EXPECT_FALSE(ReadManager(*bad, *manager));
        // Guards the back() calls below. The last message is checked because reading may log
        // others first.
        ASSERT_FALSE(gLogged.empty());
        EXPECT_EQ("The stored tags and layers could not be read; keeping the current ones", gLogged.back().message);
        EXPECT_EQ(manager->GetInstanceID(), gLogged.back().object);
        EXPECT_EQ(20000, StringToTag("Enemy"));
        EXPECT_EQ(-1, StringToTag("Boss"));
        EXPECT_EQ("Terrain", LayerToString(8));
        EXPECT_EQ(6, StringToTag("Player"));
    }
}
