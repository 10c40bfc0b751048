// The settings managers stored in one serialized file by our writer and read
// back by the player's reader, at the sizes the stored layouts have.
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Misc/ManagerSerialization.h"
#include "tests/Misc/TestPrefsFolder.h"

#include <gtest/gtest.h>
#include <array>
#include <cstdlib>
#include <unistd.h>

void InitializeClass_PlayerSettings();
void InitializeClass_InputManager();
void InitializeClass_TagManager();
void InitializeClass_BuildSettings();
void InitializeClass_QualitySettings();

inline namespace global_managers_file_tests
{
    // One of each settings manager, made from code, with the process-wide tag
    // tables and the preferences (waking the quality settings reads them)
    // kept to the test.
    class GlobalManagersFile : public ::testing::Test
    {
    protected:
        // A member, so it is destroyed only after TearDown has destroyed the managers.
        TestPrefsFolder prefs;
        // Null until SetUp gets that far, which lets DestroyManagers run after a partial set-up.
        PlayerSettings* player = nullptr;
        InputManager* input = nullptr;
        TagManager* tags = nullptr;
        BuildSettings* build = nullptr;
        QualitySettings* quality = nullptr;

        void SetUp() override
        {
            InitializeClass_PlayerSettings();
            InitializeClass_InputManager();
            InitializeClass_TagManager();
            InitializeClass_BuildSettings();
            InitializeClass_QualitySettings();
            RegisterDefaultTagsAndLayers();
            player = CreateObjectFromCode<PlayerSettings>();
            input = CreateObjectFromCode<InputManager>();
            tags = CreateObjectFromCode<TagManager>();
            build = CreateObjectFromCode<BuildSettings>();
            quality = CreateObjectFromCode<QualitySettings>();
            quality->ResetToDefaults();
            // A tag beyond the defaults gives the tag manager something of its own to store.
            RegisterDefaultTag(20000, "Orb");
        }
        void TearDown() override
        {
            DestroyManagers();
            RegisterDefaultTagsAndLayers();
        }
        std::array<Object*, 5> Managers() const { return {player, input, tags, build, quality}; }
        // Clearing the pointers makes a second call harmless: the round trip test calls this
        // halfway, and TearDown calls it again.
        void DestroyManagers()
        {
            for (Object* o : Managers())
                if (o)
                    DestroySingleObject(o);
            player = nullptr;
            input = nullptr;
            tags = nullptr;
            build = nullptr;
            quality = nullptr;
        }
    };
}

TEST_F(GlobalManagersFile, ManagersRoundTripThroughTheWriterAndTheReader)
{
    player->companyName = "Vexel";
    build->m_Version = "3.4.0f5";
    // Exactly one axis, because the expected size below counts one.
    input->GetAxes().assign(1, InputAxis("Jump"));
    input->GetAxes()[0].m_PositiveButton = StringToKey("space");

    SerializedFileWriter writer;
    // The local IDs have gaps (3, 11, 13), so the reader has to find entries by ID and not by
    // position.
    ASSERT_TRUE(writer.AddObject(1, *player));
    ASSERT_TRUE(writer.AddObject(2, *input));
    ASSERT_TRUE(writer.AddObject(3, *tags));
    ASSERT_TRUE(writer.AddObject(11, *build));
    ASSERT_TRUE(writer.AddObject(13, *quality));
    std::vector<uint8_t> bytes = writer.Build();
    // With the originals gone and the tag tables back to their defaults, "Orb" can be known again
    // only through the stored tag manager.
    DestroyManagers();
    RegisterDefaultTagsAndLayers();

    uint8_t* block = bytes.data();
    SerializedFile file;
    ASSERT_TRUE(file.OpenFromMemory(&block, bytes.size(), 0, 0));
    // Strings take a 4-byte length plus their characters padded to a multiple of four: "Jump" is 4
    // + 4, "space" is 4 + 8. The input manager's terms add up to 72 bytes, the tag manager's to
    // 192.
    struct { int localID; int classID; UInt32 size; } entries[] = {
        {1, ClassID_PlayerSettings, 80 + 8},   // company name "Vexel"
        {2, ClassID_InputManager, 4 + (4 + 4) + 4 + 4 + 4 + (4 + 8) + 4 + 4 + 12 + 4 + 12}, // one axis
        {3, ClassID_TagManager, (4 + 8 + 4) + 12 + 20 + 20 + 4 + 12 + 27 * 4},
        {11, ClassID_BuildSettings, 4 + 8 + 12 + 4},
        {13, ClassID_QualitySettings, 304},
    };
    for (auto& e : entries)
    {
        const ObjectTableEntry* entry = file.FindEntry(e.localID);
        ASSERT_NE(nullptr, entry) << e.localID;
        EXPECT_EQ(e.classID, entry->classID) << e.localID;
        EXPECT_EQ(e.size, entry->byteSize) << e.localID;
    }

    std::vector<Object*> read;
    for (auto& e : entries)
    {
        Object* o = nullptr;
        file.ReadObjectData(e.localID, 0, kCreateLocked, false, &o);
        ASSERT_NE(nullptr, o) << e.localID;
        EXPECT_EQ(e.classID, o->GetClassID());
        // The same sequence for each object: read, check, wake. The assertions further down use
        // managers that are already awake.
        o->CheckConsistency();
        o->WakeUp(0);
        read.push_back(o);
    }
    EXPECT_EQ("Vexel", static_cast<PlayerSettings*>(read[0])->companyName);
    InputManager* inputRead = static_cast<InputManager*>(read[1]);
    // Pressing the key tests two stored values at once: the button is down only if both the axis
    // name and its positive key came back.
    inputRead->SetKeyState(StringToKey("space"), true);
    EXPECT_TRUE(inputRead->GetButton("Jump"));
    EXPECT_EQ(20000, StringToTag("Orb"));
    // From "3.4.0f5": the digits read 03, 4, 0, then 8 in the place of the f, then 005.
    EXPECT_EQ(0x03408005, static_cast<BuildSettings*>(read[3])->GetIntVersion());
    // No level was listed in this test, and index 0 still yields mainData.
    EXPECT_EQ("mainData", static_cast<BuildSettings*>(read[3])->GetLevelPathName(0));
    EXPECT_EQ(4, static_cast<QualitySettings*>(read[4])->GetLevel(4).blendWeights);
    // TearDown does not know these copies, as the fixture's pointers were cleared above.
    for (Object* o : read)
        DestroySingleObject(o);
}

TEST_F(GlobalManagersFile, EveryTruncatedStoreIsRejectedAndLeavesAUsableManager)
{
    // Each cut logs that the store is damaged; keep the test output readable.
    FILE* quiet = fopen("/dev/null", "w");
    ASSERT_NE(nullptr, quiet);
    SetLogConsoleStreams(quiet, quiet);

    // Two names give the store a string array, so that some cuts fall inside a count, a length or
    // the characters.
    build->levels = {"Menu", "World"};
    for (Object* o : Managers())
    {
        std::vector<uint8_t> bytes = WriteManager(*o);
        // Stops one short of the full size, since the whole store would be accepted. A store of
        // 304 bytes is tried at 0 to 303 bytes, the empty one included.
        for (size_t length = 0; length < bytes.size(); ++length)
        {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
            // A new object for each cut, so that values left by one partial read cannot hide or
            // cause a failure in the next.
            Object* copy = Object::CreateObjectFromClassID(o->GetClassID(), 0, nullptr, kCreateLocked);
            ASSERT_NE(nullptr, copy);
            EXPECT_FALSE(ReadManager(cut, *copy)) << o->GetClassName() << " cut at " << length;
            // No expectation follows the rejected read: checking, waking and destroying the
            // half-read manager simply have to complete.
            copy->CheckConsistency();
            copy->WakeUp(0);
            DestroySingleObject(copy);
        }
    }
    // The log is detached first, because later messages would otherwise go to a closed stream.
    SetLogConsoleStreams(nullptr, nullptr);
    fclose(quiet);
}
