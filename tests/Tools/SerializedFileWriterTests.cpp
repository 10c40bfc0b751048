/*
 * Tests for the bytes SerializedFileWriter produces. Objects are added under chosen local IDs,
 * Build returns the file image, and MemorySerializedFile opens that image so that sizes, offsets
 * and references can be read straight from it. References are followed most closely: each is
 * written as a file index and a path ID of four bytes each, where index 0 is the file itself and
 * externals count from 1. A small asset class with a typeless block is defined here to test
 * padding at positions that are not multiples of four.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Serialize/WriterTestAsset.h"
#include "tests/Support/MemorySerializedFile.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

inline namespace serialized_file_writer_tests
{
    class WriterTest : public WriterTestAssetFixture
    {
    };

    // A flag not followed by alignment, a typeless block, then a reference.
    enum { kRawBlockAssetClassID = 187 };
    class RawBlockAsset : public Object
    {
    public:
        typedef Object Super;
        RawBlockAsset(BaseAllocator* a, ObjectCreationMode m) : Object(a, m) {}
        int GetClassID() const override { return kRawBlockAssetClassID; }
        DECLARE_OBJECT_SERIALIZE(RawBlockAsset)
    public:
        bool m_Flag = true;
        std::vector<uint8_t> m_Image;
        PPtr<Object> m_Target;
    };

    template<class TransferFunction>
    void RawBlockAsset::Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TRANSFER(m_Flag);
        // When writing, the count comes from the vector; when reading, the transfer supplies it,
        // which is why it passes through a local variable.
        unsigned size = unsigned(m_Image.size());
        transfer.TransferTypelessData(size, "image data");
        // The resize has to come after the count is read and before the bytes are, since the next
        // call writes straight into the vector's storage.
        if constexpr (TransferFunction::IsReading())
            m_Image.resize(size);
        transfer.TransferTypelessDataBytes(size, m_Image.data());
        TRANSFER(m_Target);
    }

    Object* ProduceRawBlockAsset(BaseAllocator* allocator, ObjectCreationMode mode)
    {
        // The object is built with placement new in memory from the allocator it is handed, so the
        // same allocator is known to the object and owns its storage.
        return new (allocator->Allocate(sizeof(RawBlockAsset))) RawBlockAsset(allocator, mode);
    }

    std::pair<SInt32, SInt32> ReferenceAt(const MemorySerializedFile& f, LocalIdentifierInFileType id, size_t offset)
    {
        // The ID must be in the file, as the entry is used without a check. The offset counts from
        // the start of the object's data, and memcpy is used because it need not be aligned: one
        // test reads at 5.
        const ObjectTableEntry* e = f.file.FindEntry(id);
        std::pair<SInt32, SInt32> r;
        memcpy(&r.first, &f.bytes[e->byteStart + offset], 4);
        memcpy(&r.second, &f.bytes[e->byteStart + offset + 4], 4);
        return r;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(RawBlockAsset)

// Layout of a WriterTestAsset with a 5-character text and two values:
// number 0, text 4 (4 + 5 + 3 padding), values 16, flag 28 (+3), target 32,
// links 40 (count) then 44 and 52.
TEST_F(WriterTest, ObjectsAreLaidOutByTheirTransferAndReferencesBecomeFileAndPathIDs)
{
    WriterTestAsset* a = Make();
    WriterTestAsset* b = Make();
    WriterTestAsset* elsewhere = Make();
    WriterTestAsset* unknown = Make();
    a->m_Number = 7;
    a->m_Text = "hello";
    a->m_Values = {1, 2};
    a->m_Flag = true;
    a->m_Target = PPtr<Object>(b->GetInstanceID()); // added after a
    a->m_Links = {PPtr<Object>(elsewhere->GetInstanceID()), PPtr<Object>()};
    // This object is neither added to the writer nor declared external, so the reference has no
    // place to point to. Build logs it once and writes a null reference in its stead.
    b->m_Target = PPtr<Object>(unknown->GetInstanceID());
    b->m_Links = {PPtr<Object>(a->GetInstanceID())};

    SerializedFileWriter writer;
    writer.AddExternal("sharedassets0.assets");
    // The external added just before has index 1, so this object's file becomes index 2. The
    // instance ID is tied to path ID 12 in that file, which gives the pair (2, 12) checked below.
    writer.AddExternalObject(elsewhere->GetInstanceID(), "sharedassets1.assets", 12);
    ASSERT_TRUE(writer.AddObject(3, *a));
    ASSERT_TRUE(writer.AddObject(9, *b));
    LogCapture log;
    MemorySerializedFile opened(writer.Build());
    EXPECT_EQ(1u, log.CountContaining("refers to instance ID"));
    ASSERT_TRUE(opened.Open());

    const ObjectTableEntry* entry = opened.file.FindEntry(3);
    ASSERT_NE(nullptr, entry);
    // The second link starts at 52 and takes 8 bytes, so the object ends at 60.
    EXPECT_EQ(60u, entry->byteSize);
    EXPECT_EQ(ClassID_WriterTestAsset, opened.file.StoredClassID(3));
    const uint8_t* p = &opened.bytes[entry->byteStart];
    SInt32 number, textLength;
    memcpy(&number, p, 4);
    memcpy(&textLength, p + 4, 4);
    EXPECT_EQ(7, number);
    EXPECT_EQ(5, textLength);
    EXPECT_EQ(0, memcmp(p + 8, "hello\0\0\0", 8));
    EXPECT_EQ(1, p[28]);

    EXPECT_EQ(std::make_pair(0, 9), ReferenceAt(opened, 3, 32));  // this file
    EXPECT_EQ(std::make_pair(2, 12), ReferenceAt(opened, 3, 44)); // second external
    EXPECT_EQ(std::make_pair(0, 0), ReferenceAt(opened, 3, 52));  // null
    // The second asset has empty text and values, which moves everything forward: number 0, text
    // count 4, value count 8, flag 12 (+3), target 16, link count 24 and the first link at 28.
    EXPECT_EQ(std::make_pair(0, 0), ReferenceAt(opened, 9, 16));  // not written anywhere
    EXPECT_EQ(std::make_pair(0, 3), ReferenceAt(opened, 9, 28));
    ASSERT_EQ(2u, opened.file.GetExternalRefs().size());
    EXPECT_EQ("sharedassets1.assets", opened.file.GetExternalRefs()[1].pathName);
}

// An empty typeless block is its count alone: nothing is aligned after it,
// even where the count leaves the position unaligned. A block with bytes is
// padded after its bytes.
TEST_F(WriterTest, TypelessBlocksAreAlignedOnlyWhenTheyHoldBytes)
{
    // The class has to be registered before CreateObjectFromClassID can find its producer by ID.
    Object::RegisterClass(kRawBlockAssetClassID, ClassID_Object, "RawBlockAsset", int(sizeof(RawBlockAsset)), &ProduceRawBlockAsset, false);
    WriterTestAsset* target = Make();
    struct Case
    {
        std::vector<uint8_t> image;
        size_t referenceOffset; // flag 0, count 1, bytes 5
        size_t size;
    };
    // The flag takes 1 byte and the count 4, so with no bytes the reference sits at 5 and the
    // object ends at 13. With two bytes the data ends at 7, is padded to 8, and the object ends at
    // 16.
    const Case cases[] = {{{}, 5, 13}, {{9, 8}, 8, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.image.size());
        RawBlockAsset* raw = static_cast<RawBlockAsset*>(Keep(Object::CreateObjectFromClassID(kRawBlockAssetClassID, 0, nullptr, kCreateLocked)));
        raw->m_Image = c.image;
        raw->m_Target = PPtr<Object>(target->GetInstanceID());
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(1, *raw));
        ASSERT_TRUE(writer.AddObject(2, *target));
        const std::vector<size_t>* offsets = writer.GetReferenceOffsets(1);
        ASSERT_NE(nullptr, offsets);
        // The writer knows the offsets as soon as the object is added, before Build. They are
        // relative to the object, so the same number serves to read the reference back below.
        EXPECT_EQ(std::vector<size_t>{c.referenceOffset}, *offsets);

        MemorySerializedFile opened(writer.Build());
        ASSERT_TRUE(opened.Open());
        EXPECT_EQ(c.size, opened.file.FindEntry(1)->byteSize);
        EXPECT_EQ(std::make_pair(0, 2), ReferenceAt(opened, 1, c.referenceOffset));
    }
}

TEST_F(WriterTest, ExternalsAreListedOnceIgnoringCase)
{
    SerializedFileWriter writer;
    EXPECT_EQ(1, writer.AddExternal("Level1"));
    EXPECT_EQ(2, writer.AddExternal("mainData"));
    // A name that differs only in case returns the index of the first entry, so references to one
    // file don't spread over two externals.
    EXPECT_EQ(1, writer.AddExternal("level1"));
    EXPECT_EQ(2u, writer.GetExternals().size());
}
