/*
 * Builds physics manager settings from JSON text, reads them into a fresh PhysicsManager and
 * expects writing to return the same bytes. BuiltManager makes the mainData file in memory and
 * cuts the manager's stored bytes out of it. The test wakes the manager between read and write, so
 * applying the settings must not change what is stored. Reading and waking also reach the shared
 * physics kit, so the fixture's own manager is reset and woken last.
 */
#include <gtest/gtest.h>

#include "Tools/DataBuilder/ContentBuilder.h"
#include "tests/Dynamics/PhysicsTestSupport.h"
#include "tests/Misc/ManagerSerialization.h"
#include "tests/Support/MemorySerializedFile.h"

inline namespace physics_manager_file_tests
{
    struct PhysicsManagerFile : PhysicsFixture, ::testing::Test
    {
        // The physics manager's bytes in a mainData built from the text.
        std::vector<uint8_t> BuiltManager(const std::string& text)
        {
            ContentBuilder builder("unused", "Content");
            builder.AddDocumentText("mainData", text);
            std::vector<uint8_t> bytes;
            std::vector<std::string> errors;
            EXPECT_TRUE(builder.BuildOutput("mainData", bytes, errors)) << (errors.empty() ? "" : errors[0]);
            MemorySerializedFile opened(bytes);
            EXPECT_TRUE(opened.Open());
            // Id 11 is the one the second text gives its manager. An empty result makes the
            // caller's ASSERT stop before anything is read.
            const ObjectTableEntry* entry = opened.file.FindEntry(11);
            if (entry == nullptr)
                return {};
            return std::vector<uint8_t>(bytes.begin() + entry->byteStart, bytes.begin() + entry->byteStart + entry->byteSize);
        }
    };
}

TEST_F(PhysicsManagerFile, MainDataManagerRoundTripsByteForByte)
{
    // The empty list names no manager, so the builder has to supply one with id 11 itself. The
    // last matrix row, 12, sets bits 2 and 3: they lie in the lower triangle, which the scene does
    // not use, yet they must come back.
    const char* cases[] = {
        "[]",
        R"([{"class": "PhysicsManager", "id": 11, "m_Gravity": {"x": 0, "y": -20, "z": 1},
            "m_BounceThreshold": 1.7, "m_SleepVelocity": 0.33, "m_SleepAngularVelocity": 0.21,
            "m_MaxAngularVelocity": 9.5, "m_MinPenetrationForPenalty": 0.02, "m_SolverIterationCount": 12,
            "m_RaycastsHitTriggers": false,
            "m_LayerCollisionMatrix": [4294967295, 0, 4294967295, 7, 4294967295, 4294967295, 4294967295, 4294967295,
                                       4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295,
                                       4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295,
                                       4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 12]}])",
    };
    for (const char* text : cases)
    {
        const std::vector<uint8_t> stored = BuiltManager(text);
        ASSERT_FALSE(stored.empty()) << text;
        PhysicsManager* read = CreateObjectFromCode<PhysicsManager>();
        ASSERT_TRUE(ReadManager(stored, *read)) << text;
        read->WakeUp(1);
        EXPECT_EQ(WriteManager(*read), stored) << text;
        DestroySingleObject(read);
    }
    manager->ResetToDefaults();
    manager->WakeUp(0);
}
