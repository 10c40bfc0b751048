#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Serialize/WriterTestAsset.h"
#include "tests/Support/MemorySerializedFile.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

inline namespace serialized_file_object_tests
{
    // A class ID that nothing registers.
    const int kUnregisteredClassID = 199;

    class ObjectReadTest : public WriterTestAssetFixture
    {
    protected:
        // A new object read from the file's entry 1, destroyed after the test.
        Object* ReadNew(SerializedFile& file)
        {
            Object* read = nullptr;
            file.ReadObjectData(1, 0, kCreateLocked, true, &read);
            return Keep(read);
        }
    };

    std::vector<uint8_t> FileWithAsset(WriterTestAsset& asset, const SerializedFileWriterSettings& settings = SerializedFileWriterSettings())
    {
        SerializedFileWriter writer(settings);
        writer.AddObject(1, asset);
        uint32_t zero = 0;
        writer.AddObjectData(2, ClassID_WriterTestAsset, &zero, 4, true);
        writer.AddObjectData(3, kUnregisteredClassID, &zero, 4);
        return writer.Build();
    }
}

TEST_F(ObjectReadTest, RoundTripCreatesAndReadsTheStoredObject)
{
    WriterTestAsset* source = Make();
    source->m_Number = -5;
    source->m_Text = "level one";
    source->m_Values = {3, 1, 4, 1, 5};
    source->m_Flag = true;
    MemorySerializedFile f(FileWithAsset(*source));
    ASSERT_TRUE(f.Open());

    LogCapture log;
    Object* read = ReadNew(f.file);
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(ClassID_WriterTestAsset, read->GetClassID());
    WriterTestAsset* copy = static_cast<WriterTestAsset*>(read);
    EXPECT_EQ(-5, copy->m_Number);
    EXPECT_EQ("level one", copy->m_Text);
    EXPECT_EQ(source->m_Values, copy->m_Values);
    EXPECT_TRUE(copy->m_Flag);
    EXPECT_TRUE(copy->IsPersistent());
    EXPECT_EQ(0, copy->GetHideFlags());
    EXPECT_EQ(0u, log.Count());

    // Reading again over the existing object replaces its fields.
    copy->m_Text = "changed";
    f.file.ReadObjectData(1, 0, kCreateLocked, false, &read);
    EXPECT_EQ("level one", copy->m_Text);
    EXPECT_FALSE(copy->IsPersistent());

    std::vector<LocalIdentifierInFileType> ids;
    f.file.ListLocalIDs(ids);
    EXPECT_EQ(std::vector<LocalIdentifierInFileType>{1}, ids); // 2 destroyed, 3 has no class
}

TEST_F(ObjectReadTest, MissingDestroyedAndUnproducibleEntries)
{
    WriterTestAsset* source = Make();
    MemorySerializedFile f(FileWithAsset(*source));
    ASSERT_TRUE(f.Open());
    LogCapture log;
    Object* read = nullptr;
    f.file.ReadObjectData(2, 0, kCreateLocked, true, &read); // destroyed
    f.file.ReadObjectData(4, 0, kCreateLocked, true, &read); // absent
    EXPECT_EQ(nullptr, read);
    EXPECT_EQ(0u, log.Count());
    f.file.ReadObjectData(3, 0, kCreateLocked, true, &read);
    EXPECT_EQ(nullptr, read);
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("Could not produce class with ID 199", log.Get()[0]);
}

TEST_F(ObjectReadTest, SizeMismatchIsReportedWithItsNumbersAndTheObjectStays)
{
    WriterTestAsset* source = Make();
    source->m_Text = "hello";
    source->m_Flag = true;
    // number 0, text 4-16, values 16, flag 20, target 24, links count 32: 36 bytes.
    MemorySerializedFile f(FileWithAsset(*source));
    // Shorten the entry by 4 bytes: object 1's size field in the table of a
    // v9 file (after "3.4.0f5", platform, type-tree count, ID flag, count, ID, start).
    const size_t sizeField = 20 + 8 + 4 + 4 + 4 + 4 + 4 + 4;
    uint32_t size;
    memcpy(&size, &f.bytes[sizeField], 4);
    ASSERT_EQ(36u, size);
    size -= 4;
    memcpy(&f.bytes[sizeField], &size, 4);
    ASSERT_TRUE(f.Open());

    LogCapture log;
    Object* read = ReadNew(f.file);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ("hello", static_cast<WriterTestAsset*>(read)->m_Text);
    EXPECT_TRUE(static_cast<WriterTestAsset*>(read)->m_Flag);
    // The links count lies past the shortened entry: read as zero, and the
    // position still moves over it.
    EXPECT_EQ(1u, log.CountContaining("is damaged: a read went past the end of its data"));
    EXPECT_EQ(1u, log.CountContaining("Mismatched serialization in the builtin class 'WriterTestAsset'. (Read 36 bytes but expected 32 bytes)"));
    // Both name the object and its file, where the damage is.
    const std::string file = "of the file '" + f.file.GetPathName() + "')";
    EXPECT_EQ(1u, log.CountContaining("The file '" + f.file.GetPathName() +
                                      "' is damaged: a read went past the end of its data (reading object 1, a WriterTestAsset)"));
    EXPECT_EQ(1u, log.CountContaining("expected 32 bytes) (object 1 " + file));
}

TEST_F(ObjectReadTest, OtherByteOrderKeepsConstructedValues)
{
    WriterTestAsset* source = Make();
    source->m_Number = 99;
    SerializedFileWriterSettings big;
    big.bigEndian = true;
    MemorySerializedFile f(FileWithAsset(*source, big));
    ASSERT_TRUE(f.Open());
    EXPECT_TRUE(f.file.ShouldSwapByteOrder());
    LogCapture log;
    Object* read = ReadNew(f.file);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(0, static_cast<WriterTestAsset*>(read)->m_Number);
    EXPECT_EQ(1u, log.CountContaining("(Read 0 bytes but expected 28 bytes)"));
}

TEST_F(ObjectReadTest, BuiltinResourcesObjectsGetAllHideFlags)
{
    WriterTestAsset* source = Make();
    MemorySerializedFile f(FileWithAsset(*source));
    ASSERT_TRUE(f.Open(kSerializedFileIsBuiltinResources));
    Object* read = ReadNew(f.file);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(15, read->GetHideFlags());
}

// Any byte of an object's data set to 0xFF or 0x80 (counts turned negative
// or huge): the read ends with zeros or fewer elements, never outside the
// data, and the object stays.
TEST_F(ObjectReadTest, DamagedObjectDataNeverReadsOutsideIt)
{
    WriterTestAsset* source = Make();
    source->m_Number = 3;
    source->m_Text = "damaged";
    source->m_Values = {1, 2, 3};
    source->m_Flag = true;
    source->m_Links = {PPtr<Object>(source), PPtr<Object>()};
    MemorySerializedFile good(FileWithAsset(*source));
    ASSERT_TRUE(good.Open());
    const ObjectTableEntry* entry = good.file.FindEntry(1);
    ASSERT_NE(nullptr, entry);
    for (size_t at = entry->byteStart; at < entry->byteStart + entry->byteSize; ++at)
    {
        for (uint8_t value : {uint8_t(0xFF), uint8_t(0x80)})
        {
            SCOPED_TRACE(std::to_string(at) + " = " + std::to_string(value));
            MemorySerializedFile damaged(good.bytes);
            damaged.bytes[at] = value;
            ASSERT_TRUE(damaged.Open());
            LogCapture log;
            Object* read = ReadNew(damaged.file);
            ASSERT_NE(nullptr, read);
            const WriterTestAsset* copy = static_cast<WriterTestAsset*>(read);
            EXPECT_LE(copy->m_Text.size(), entry->byteSize);
            EXPECT_LE(copy->m_Values.size() * 4, entry->byteSize);
            EXPECT_LE(copy->m_Links.size() * 8, entry->byteSize);
        }
    }
}
