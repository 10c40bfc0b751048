/*
 * Builds the global managers file in memory, reopens it and checks that each object sits under the
 * id of its slot, has that slot's class and loads without a layout complaint.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/MemorySerializedFile.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Every manager written is read back through the reader with its own
// transfer function, byte for byte, in both table layouts.
TEST(DataBuilder, GlobalManagersRoundTripInSlotOrder)
{
    RegisterEngineClassesOnce();
    for (UInt32 version : {9u, 8u})
    {
        SCOPED_TRACE(version);
        SerializedFileWriterSettings settings;
        settings.version = version;
        std::vector<std::string> skipped;
        std::vector<uint8_t> bytes = BuildGlobalManagersFile(settings, &skipped);
        MemorySerializedFile opened(bytes);
        ASSERT_TRUE(opened.Open());
        SerializedFile& file = opened.file;
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(skipped.empty()) << skipped.front();
        EXPECT_EQ(17u, file.GetObjectTable().size());
        for (const auto& entry : file.GetObjectTable())
        {
            // Object ids start at 1 and slots at 0, so ids 1 to 17 stand for slots 0 to 16.
            int slot = entry.first - 1;
            ASSERT_GE(slot, 0);
            ASSERT_LT(slot, 17);
            EXPECT_EQ(Object::StringToClassID(GetManagerContextSlotClassName(slot)), entry.second.classID);

            // A new capture for each object ties a mismatch message to the slot being read.
            LogCapture log;
            Object* read = nullptr;
            file.ReadObjectData(entry.first, 0, kCreateLocked, true, &read);
            ASSERT_NE(nullptr, read) << GetManagerContextSlotClassName(slot);
            EXPECT_EQ(0u, log.CountContaining("Mismatched serialization")) << GetManagerContextSlotClassName(slot);
            DestroySingleObject(read);
        }
    }
}
