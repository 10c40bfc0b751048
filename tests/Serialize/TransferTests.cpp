/*
 * Tests the binary writer and reader, the type tree builder and the reference remapper, all driven
 * by the same Transfer methods of small structs. Values are written to bytes, compared with a
 * layout spelled out by hand, read back and written again. Damaged counts and sizes must make the
 * reader fail and leave the container empty. The later tests check which offsets, flags and
 * indices a type tree records, which references reach an ID functor, and how an array is fetched
 * from a resource image.
 */
#include "tests/Support/TransferTestUtility.h"

#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <functional>
#include <unistd.h>
#include "Runtime/BaseClasses/CachedPPtr.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "tests/Support/LogCapture.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// A value type with one of every kind of field.
struct Sample
{
    Vector3f position;
    AABB bounds;
    PPtr<Object> target;
    bool flag = false;
    std::vector<int> list;
    std::string name;
    std::vector<UInt8> bytes;
    std::map<int, float> table;
    int last = 0;

    static const char* GetTypeString() { return "Sample"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(position);
        TRANSFER(bounds);
        transfer.Transfer(target, "target", kStrongPPtrMask);
        TRANSFER(flag);
        // The bool takes one byte, so this pads to the next multiple of four before the list's
        // count.
        transfer.Align();
        TRANSFER(list);
        TRANSFER(name);
        TRANSFER(bytes);
        TRANSFER(table);
        transfer.Transfer(last, "last", kUnnumberedFieldMask);
    }
};

using TransferTest::FillCache;

// Where a field lies in Sample (offsetof is not defined for its layout).
template<class Member>
int OffsetInSample(Member Sample::*member)
{
    // Subtracts the address of a real object from that of its member. The distance is the same in
    // each Sample, so a temporary one serves.
    Sample sample;
    return int(reinterpret_cast<const char*>(&(sample.*member)) - reinterpret_cast<const char*>(&sample));
}

template<class T>
Bytes Write(T& value, uint32_t options = 0)
{
    return TransferTest::WriteValue(value, options);
}

// Reads a value from the bytes; returns the number of bytes consumed.
template<class T>
size_t Read(const Bytes& bytes, T& value, bool* failed = nullptr, uint32_t options = 0)
{
    return TransferTest::ReadValue(bytes, value, failed, options);
}

// Copies each integer in the machine's own byte order. The layouts written out by hand put the low
// byte first, so the two agree on a little-endian machine, where 2 becomes 2, 0, 0, 0.
Bytes Int32s(std::initializer_list<int32_t> values)
{
    Bytes out;
    for (int32_t v : values)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

// The first argument is taken by value, so the append changes a copy and calls can be nested.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Checks four things in turn: the exact bytes, the number of bytes consumed, equality after
// reading, and identical bytes when the result is written again. The type needs a default
// constructor and operator==.
template<class T>
void ExpectRoundTrip(T value, const Bytes& expected, const char* what)
{
    SCOPED_TRACE(what);
    Bytes written = Write(value);
    EXPECT_EQ(written, expected);
    T back{};
    // Starts as true, so the check below passes only if the read sets it to false.
    bool failed = true;
    EXPECT_EQ(Read(written, back, &failed), expected.size());
    EXPECT_FALSE(failed);
    EXPECT_TRUE(back == value);
    EXPECT_EQ(Write(back), written) << "the round trip is byte-identical";
}

// A typeless block as a class would transfer it.
struct Blob
{
    std::vector<uint8_t> data;
    int after = 7;
    static const char* GetTypeString() { return "Blob"; }
    bool operator==(const Blob& o) const { return data == o.data && after == o.after; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // When writing, the local carries the vector's length out. When reading,
        // TransferTypelessData replaces it with the stored size.
        unsigned size = unsigned(data.size());
        transfer.TransferTypelessData(size, "image data");
        // The vector must be resized before data() is called in the next step, or the bytes would
        // go to a buffer of the old size.
        if constexpr (TransferFunction::IsReading())
            data.resize(size);
        transfer.TransferTypelessDataBytes(size, data.data());
        TRANSFER(after);
    }
};
// Three ints, the middle one unnumbered.
struct Two
{
    int a = 0, b = 0, c = 0;
    static const char* GetTypeString() { return "Two"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(a);
        transfer.Transfer(b, "b", kUnnumberedFieldMask);
        TRANSFER(c);
    }
};
} // namespace

TEST(BinaryTransfer, LayoutOfEveryValueKind)
{
    const uint8_t h = 'h', e = 'e', l = 'l', o = 'o';
    // A string is a 4-byte count, its characters and padding to a multiple of four: 4 + 5 + 3 = 12
    // bytes. The terminating zero is not counted.
    ExpectRoundTrip(std::string("hello"), Bytes{5, 0, 0, 0, h, e, l, l, o, 0, 0, 0}, "5-character string: 12 bytes");
    ExpectRoundTrip(std::string(), Int32s({0}), "empty string: the count alone");
    ExpectRoundTrip(std::vector<UInt8>{1, 2, 3, 4, 5, 6}, Bytes{6, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0}, "6-byte array: 2 bytes of padding");
    ExpectRoundTrip(std::vector<UInt8>{1, 2, 3, 4}, Bytes{4, 0, 0, 0, 1, 2, 3, 4}, "4-byte array: no padding");
    // One UInt16 ends after 6 bytes with no padding, unlike the byte arrays above.
    ExpectRoundTrip(std::vector<UInt16>{9}, Bytes{1, 0, 0, 0, 9, 0}, "other arrays do not align");
    ExpectRoundTrip(std::vector<int>{1, -2}, Int32s({2, 1, -2}), "array of ints");
    // The array's count 2 comes first, then "ab" as count, two characters and two bytes of
    // padding, then the empty string as a count of 0: 16 bytes in all.
    ExpectRoundTrip(std::vector<std::string>{"ab", ""}, Concat(Int32s({2, 2}), Concat(Bytes{'a', 'b', 0, 0}, Int32s({0}))), "strings align each");
    ExpectRoundTrip(std::map<int, float>{{3, 1.0f}}, Concat(Int32s({1, 3}), Bytes{0, 0, 0x80, 0x3f}), "map of pairs");
    // Given as 5, 2 but stored as 2, 5, because a set is walked in sorted order.
    ExpectRoundTrip(std::set<short>{5, 2}, Bytes{2, 0, 0, 0, 2, 0, 5, 0}, "set in order");
    ExpectRoundTrip(Vector3f(1, 2, 3), Bytes{0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}, "Vector3f: its fields");
    ExpectRoundTrip(Blob{{}, 7}, Int32s({0, 7}), "typeless data of 0 bytes: the count alone");
    ExpectRoundTrip(Blob{{9, 8, 7}, 7}, Concat(Int32s({3}), Concat(Bytes{9, 8, 7, 0}, Int32s({7}))), "typeless data aligns");
    ExpectRoundTrip(PPtr<Object>(-12), Int32s({-12, 0}), "reference without conversion: (ID, 0)");
}

TEST(BinaryTransfer, ReferenceReadWithoutConversionTakesFileID)
{
    PPtr<Object> ref;
    // The first integer, 40, becomes the ID and the second, 99, has no effect.
    Read(Int32s({40, 99}), ref);
    EXPECT_EQ(ref.GetInstanceID(), 40);
    // With conversion a path ID of 0 is the null reference whatever the file ID.
    Read(Int32s({3, 0}), ref, nullptr, kFileRelativeReferences);
    // The reference held 40 from the read before, so 0 shows that it was overwritten.
    EXPECT_EQ(ref.GetInstanceID(), 0);
}

TEST(BinaryTransfer, SampleRoundTripIsByteIdenticalAcrossBlocks)
{
    Sample s;
    s.position = Vector3f(1, 2, 3);
    s.target = PPtr<Object>(-20);
    s.flag = true;
    // 300 integers take 1200 bytes, which makes the record long enough to span several cache
    // blocks.
    for (int i = 0; i < 300; ++i)
        s.list.push_back(i * 7);
    s.name = "a name that is long enough";
    s.bytes = {1, 2, 3, 4, 5};
    s.table = {{1, 0.5f}, {-4, 2.0f}};
    s.last = 1234;
    Bytes written = Write(s);
    // Guards the premise of the test: if the block size grew, the record might no longer cross
    // block borders and the test would prove little.
    ASSERT_GT(written.size(), size_t(BlockMemoryCacher::kBlockSize) * 4);

    Sample back;
    bool failed = true;
    EXPECT_EQ(Read(written, back, &failed), written.size());
    EXPECT_FALSE(failed);
    EXPECT_EQ(back.list, s.list);
    EXPECT_EQ(back.name, s.name);
    EXPECT_EQ(back.bytes, s.bytes);
    EXPECT_EQ(back.table, s.table);
    EXPECT_EQ(back.target.GetInstanceID(), -20);
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.last, 1234);
    // Also covers position and bounds, which are not compared one by one above.
    EXPECT_EQ(Write(back), written);
}

// A count is checked against the data left before anything is allocated.
TEST(BinaryTransfer, ArrayCountsTheDataCannotHoldFailTheReader)
{
    // Each row reads into another container type, so the read is kept as a function that reports
    // back through its two flags.
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::function<void(const Bytes&, bool&, bool&)> read; // (bytes, failed, emptied)
    };
    // Like the three readers below, it starts with a filled container, so finding it empty
    // afterwards shows that the failed read cleared it.
    auto readInts = [](const Bytes& b, bool& failed, bool& empty) {
        std::vector<int> v{1, 2, 3};
        Read(b, v, &failed);
        empty = v.empty();
    };
    auto readString = [](const Bytes& b, bool& failed, bool& empty) {
        std::string v = "keep?";
        Read(b, v, &failed);
        empty = v.empty();
    };
    auto readStrings = [](const Bytes& b, bool& failed, bool& empty) {
        std::vector<std::string> v{"x"};
        Read(b, v, &failed);
        empty = v.empty();
    };
    auto readMap = [](const Bytes& b, bool& failed, bool& empty) {
        std::map<int, int> v{{1, 1}};
        Read(b, v, &failed);
        empty = v.empty();
    };
    // Each count asks for more than is left. A count of 3 integers needs 12 bytes where 8 follow,
    // and 2 map pairs need 16 where 8 follow. Each string needs at least its own 4-byte count, so
    // 0x40000000 of them need 2^32 bytes, a product that would wrap to 0 in 32 bits.
    const Case cases[] = {
        {"negative count", Int32s({-1, 5, 5}), readInts},
        {"huge count", Int32s({0x7fffffff, 5}), readInts},
        {"one element too many", Int32s({3, 1, 2}), readInts},
        {"string longer than the data", Concat(Int32s({9}), Bytes{'a', 'b', 'c', 'd'}), readString},
        {"negative string length", Int32s({-5}), readString},
        {"more strings than counts could fit", Int32s({0x40000000, 0}), readStrings},
        {"map count beyond the data", Int32s({2, 1, 1}), readMap},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the expected single message belongs to that case alone.
        LogCapture log;
        bool failed = false, empty = false;
        c.read(c.bytes, failed, empty);
        EXPECT_TRUE(failed);
        EXPECT_TRUE(empty);
        EXPECT_EQ(log.CountContaining("is damaged: a read went past the end of its data"), 1u);
    }

    // The exact fit is accepted.
    LogCapture log;
    // Two integers need 8 bytes and exactly 8 follow the count. The flag starts as true here, so
    // the read has to clear it.
    std::vector<int> v;
    bool failed = true;
    Read(Int32s({2, 10, 20}), v, &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(v, (std::vector<int>{10, 20}));
    EXPECT_EQ(log.Count(), 0u);
}

TEST(BinaryTransfer, TypelessSizeBeyondTheDataIsRefused)
{
    LogCapture log;
    Blob blob;
    bool failed = false;
    // The size claims 1000 bytes where 4 are left. Blob resizes its vector to whatever size it is
    // handed, so an empty vector shows that the refused size came back as 0.
    Read(Concat(Int32s({1000}), Bytes{1, 2, 3, 4}), blob, &failed);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(blob.data.empty());
}

TEST(BinaryTransfer, DamagedBoolBytesReadAsTrue)
{
    // Any byte other than 0 is true; copying the byte itself would make a
    // bool that is neither.
    const Bytes stored{0, 1, 2, 0xff};
    for (size_t i = 0; i < stored.size(); ++i)
    {
        // Starts as the opposite of the expected result, so a read that changed nothing would
        // fail.
        bool value = stored[i] == 0;
        // Only 1 of the 4 bytes is consumed: a bool does not align by itself, which is why Sample
        // calls Align after its flag.
        EXPECT_EQ(Read(Bytes{stored[i], 0, 0, 0}, value), 1u);
        EXPECT_EQ(value, stored[i] != 0) << "byte " << int(stored[i]);
    }
}

TEST(TypeTreeBuild, SizesFlagsIndicesAndOffsets)
{
    Sample s;
    TypeTree tree;
    // The object's address and size let the builder turn field addresses into offsets. An address
    // outside that range, such as that of a temporary, gets -1.
    TypeTreeBuildTransfer transfer(tree, 0, &s, int(sizeof(s)));
    transfer.Transfer(s, "Base");

    EXPECT_EQ(tree.m_Type, "Sample");
    EXPECT_EQ(tree.m_Index, 0);
    EXPECT_EQ(tree.m_ByteOffset, 0);
    EXPECT_EQ(tree.m_ByteSize, -1) << "an array anywhere below makes the root variable";
    EXPECT_TRUE(tree.m_MetaFlag & kAnyChildUsesAlignBytesFlag);

    const TypeTree* position = FindTypeTreeNodeByPath(tree, "position");
    ASSERT_TRUE(position);
    EXPECT_EQ(position->m_Type, "Vector3f");
    EXPECT_EQ(position->m_ByteSize, 12);
    EXPECT_EQ(position->m_Index, 1);
    EXPECT_EQ(position->m_ByteOffset, OffsetInSample(&Sample::position));
    const TypeTree* y = FindTypeTreeNodeByPath(tree, "position.y");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->m_Type, "float");
    EXPECT_TRUE(y->m_MetaFlag & kVectorChannelMask) << "elements inherit the vector flag";
    EXPECT_EQ(y->m_ByteOffset, OffsetInSample(&Sample::position) + 4);
    // Two vectors of three floats: 2 * 12 = 24 bytes.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "bounds")->m_ByteSize, 24);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "bounds.m_Extent")->m_Type, "Vector3f");

    const TypeTree* target = FindTypeTreeNodeByPath(tree, "target");
    EXPECT_EQ(target->m_Type, "PPtr<Object>");
    // A reference is stored as two 4-byte integers, the file ID and the path ID.
    EXPECT_EQ(target->m_ByteSize, 8);
    const TypeTree* pathID = FindTypeTreeNodeByPath(tree, "target.m_PathID");
    EXPECT_EQ(pathID->m_MetaFlag, int(kHiddenFieldMask | kStrongPPtrMask)) << "own flags combined with the parent's";
    EXPECT_EQ(pathID->m_ByteOffset, -1) << "a temporary lies outside the object";
    EXPECT_NE(pathID->m_DirectPtr, nullptr);
    // The file ID is transferred straight from the reference's own storage, so it shares the
    // offset of the field.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "target.m_FileID")->m_ByteOffset, OffsetInSample(&Sample::target));

    const TypeTree* flag = FindTypeTreeNodeByPath(tree, "flag");
    EXPECT_EQ(flag->m_ByteSize, 1);
    EXPECT_TRUE(flag->m_MetaFlag & kAlignBytesFlag);

    const TypeTree* list = FindTypeTreeNodeByPath(tree, "list");
    EXPECT_EQ(list->m_Type, "vector");
    EXPECT_EQ(list->m_ByteSize, -1);
    const TypeTree* array = FindTypeTreeNodeByPath(tree, "list.Array");
    EXPECT_EQ(array->m_IsArray, 1);
    EXPECT_EQ(array->m_Children.front().m_Name, "size");
    EXPECT_EQ(array->m_Children.front().m_Type, "SInt32");
    // Elements of a vector lie outside the object, so their node has no offset in it.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "list.Array.data")->m_ByteOffset, -1);

    const TypeTree* nameArray = FindTypeTreeNodeByPath(tree, "name.Array");
    EXPECT_EQ(nameArray->m_MetaFlag & kHiddenFieldMask, int(kHiddenFieldMask));
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "name.Array.data")->m_Type, "char");
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree, "name")->m_MetaFlag & kAnyChildUsesAlignBytesFlag);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "bytes.Array.data")->m_Type, "UInt8");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "table")->m_Type, "map");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "table.Array.data")->m_Type, "pair");
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree, "table.Array.data.second"));

    // Names match in full only.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "pos"), nullptr);
    // The path runs on past a float, which has no children, so the search finds nothing.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "position.x.y"), nullptr);

    // Indices number the nodes in the order they were begun.
    int expected = 0;
    // Visits a node before its children, and the children in order, counting up as it goes. It is
    // a std::function because a lambda has no name by which to call itself.
    std::function<void(const TypeTree&)> walk = [&](const TypeTree& node) {
        EXPECT_EQ(node.m_Index, expected++) << node.m_Name;
        for (const TypeTree& child : node.m_Children)
            walk(child);
    };
    walk(tree);
}

TEST(TypeTreeBuild, UnnumberedFieldsWithTheOptionSkipTheCounter)
{
    Two two;
    TypeTree plain, skipping;
    // Base takes index 0, so plain numbering gives a, b and c the indices 1, 2 and 3. With the
    // option, b gets -1 and c moves up to 2.
    TypeTreeBuildTransfer(plain, 0, nullptr, 0).Transfer(two, "Base");
    TypeTreeBuildTransfer(skipping, kIgnoreUnnumberedFields, nullptr, 0).Transfer(two, "Base");
    EXPECT_EQ(FindTypeTreeNodeByPath(plain, "b")->m_Index, 2);
    EXPECT_EQ(FindTypeTreeNodeByPath(plain, "c")->m_Index, 3);
    EXPECT_EQ(FindTypeTreeNodeByPath(skipping, "b")->m_Index, -1);
    EXPECT_EQ(FindTypeTreeNodeByPath(skipping, "c")->m_Index, 2);
    EXPECT_EQ(plain.m_ByteSize, 12);
    EXPECT_EQ(plain.m_ByteOffset, -1) << "no object base: no offsets";
}

TEST(TypeTreeBuild, AlignWithoutChildrenMarksNothingAndCopiesKeepParents)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0, nullptr, 0);
    // The node is opened and closed by hand here, so Align can be called before any child exists.
    transfer.BeginTransfer("Base", "Thing", nullptr, 0);
    transfer.Align();
    EXPECT_EQ(tree.m_MetaFlag, 0);
    UInt8 small = 0;
    transfer.Transfer(small, "small");
    // Now there is a child, and the flag lands on it, as the check on the copy's first child
    // shows. The padding is not counted in the size, which stays 1.
    transfer.Align();
    transfer.SetVersion(3);
    transfer.EndTransfer();
    EXPECT_EQ(tree.m_Version, 3);
    EXPECT_EQ(tree.m_ByteSize, 1);

    // Children point back to their parent, so both copying and moving must redirect those pointers
    // to the new tree, or they would still lead to the old one.
    TypeTree copy = tree;
    ASSERT_EQ(copy.m_Children.size(), 1u);
    EXPECT_EQ(copy.m_Children.front().m_Father, &copy);
    EXPECT_EQ(copy.m_Children.front().m_MetaFlag, int(kAlignBytesFlag));
    TypeTree moved = std::move(copy);
    EXPECT_EQ(moved.m_Children.front().m_Father, &moved);
}

TEST(PPtrTransfer, TypeNamesAndRemapPass)
{
    EXPECT_STREQ(PPtr<Object>::GetTypeString(), "PPtr<Object>");

    // Records what it is asked and returns a changed ID, so a test can see both which references
    // arrive and whether the answer is stored.
    struct Counter : GenerateIDFunctor
    {
        std::vector<std::pair<int32_t, uint32_t>> seen;
        int32_t GenerateInstanceID(int32_t id, uint32_t flags) override
        {
            seen.push_back({id, flags});
            return id + 1000;
        }
    } functor;
    Sample s;
    s.target = PPtr<Object>(8);
    // With false the functor's answer is dropped: it returns 1008, yet the reference keeps its 8.
    PPtrRemapTransfer lookOnly(0, false);
    lookOnly.SetGenerateIDFunctor(&functor);
    // The flags given for the whole value are combined with those of the field, so the functor
    // sees 0x10 together with the strong reference flag.
    lookOnly.Transfer(s, "Base", 0x10);
    ASSERT_EQ(functor.seen.size(), 1u) << "only the reference reaches the functor";
    EXPECT_EQ(functor.seen[0].first, 8);
    EXPECT_EQ(functor.seen[0].second, 0x10u | kStrongPPtrMask);
    EXPECT_EQ(s.target.GetInstanceID(), 8);

    // The second reference is null. It reaches the functor all the same, and 0 becomes 1000.
    std::vector<PPtr<Object>> list{PPtr<Object>(2), PPtr<Object>(0)};
    PPtrRemapTransfer writeBack(0, true);
    writeBack.SetGenerateIDFunctor(&functor);
    writeBack.Transfer(list, "list", kClearUnmappedReferenceMask);
    EXPECT_EQ(list[0].GetInstanceID(), 1002);
    EXPECT_EQ(list[1].GetInstanceID(), 1000);
    // Entry 0 is left from the first pass, so entry 1 is the first element of this list.
    EXPECT_EQ(functor.seen[1].second, uint32_t(kClearUnmappedReferenceMask)) << "elements see the container's flags";
    // The flags of the containers are taken off again on the way out, so none remain when the
    // transfer is done.
    EXPECT_EQ(writeBack.GetCurrentMetaFlags(), 0u);
}

namespace
{
struct CachedHolder
{
    int before = 0;
    CachedPPtr<Object> ref;
    static const char* GetTypeString() { return "CachedHolder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(before);
        TRANSFER(ref);
    }
};
} // namespace

// A cached reference is transferred by its ID and never resolved by a transfer.
TEST(PPtrTransfer, CachedReferencesStayUnresolved)
{
    CachedHolder holder;
    // Gives 1 to the leading integer and 40 to the reference. The trailing 7 is the path ID, which
    // is not used without conversion.
    Read(Int32s({1, 40, 7}), holder);
    EXPECT_FALSE(holder.ref.IsResolved());
    EXPECT_EQ(holder.ref.GetInstanceID(), 40);

    holder.ref.SetInstanceID(-12);
    EXPECT_EQ(Write(holder), Int32s({1, -12, 0}));
    EXPECT_FALSE(holder.ref.IsResolved());

    struct Plus2 : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id + 2; }
    } functor;
    PPtrRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    remap.Transfer(holder, "Base");
    // The functor adds 2 to the stored -12.
    EXPECT_EQ(holder.ref.GetInstanceID(), -10);
    EXPECT_FALSE(holder.ref.IsResolved()) << "resolved again at the next use";

    TypeTree tree;
    TypeTreeBuildTransfer(tree, 0, &holder, int(sizeof(holder))).Transfer(holder, "Base");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "ref")->m_Type, "PPtr<Object>");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "ref.m_FileID")->m_ByteOffset, int(offsetof(CachedHolder, ref)));
}

namespace
{
struct ImageUser
{
    std::vector<UInt8> pixels;
    std::vector<UInt8> plain;
    int after = 0;
    ResourceImageKind kind = kResourceImage;
    static const char* GetTypeString() { return "ImageUser"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The image must be chosen before the first array, as the choice applies to the next array
        // alone. The branch is decided at compile time, so the call is not compiled for transfers
        // that do not read.
        if constexpr (TransferFunction::IsReading())
            transfer.SetActiveResourceImage(kind);
        TRANSFER(pixels);
        TRANSFER(plain);
        TRANSFER(after);
    }
};
} // namespace

// An array that lives in a resource image: "ri_size" and "ri_offset" replace
// the count and the elements, for the next array only.
TEST(BinaryTransfer, ArraysFromResourceImages)
{
    // mkstemp replaces the six X characters in place, so the path has to be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/vexel_image_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::vector<uint8_t> image(256);
    // Each byte equals its own position, so the values read also reveal the offset they came from.
    for (int i = 0; i < 256; ++i)
        image[i] = uint8_t(i);
    ASSERT_TRUE(WriteBytesToFile(image.data(), 256, path));
    ResourceImage resourceImage(path, false);
    // The kind picks the slot. Only one slot is filled, so a request for the GPU image finds
    // nothing.
    ResourceImage* images[kResourceImageCount] = {nullptr, &resourceImage, nullptr};

    // Reads one user from a fresh cache and returns the number of bytes consumed. It also checks
    // that no image is still selected, since a leftover would redirect the next array.
    auto readUser = [&](const Bytes& bytes, ImageUser& user) {
        BlockMemoryCacher cache;
        FillCache(cache, bytes);
        BinaryReadTransfer reader;
        reader.SetupRead(cache, 0, bytes.size(), 0);
        reader.SetResourceImages(images);
        reader.Transfer(user, "Base");
        EXPECT_FALSE(reader.HasActiveResourceImage());
        return reader.EndRead();
    };

    LogCapture log;
    ImageUser user;
    // Size 4 and offset 10 select the image bytes 10 to 13. Then come an ordinary array with count
    // 2, the bytes 5 and 6 and two of padding, and last the integer 7: 20 bytes in all.
    Bytes stream = Concat(Int32s({4, 10}), Concat(Int32s({2}), Concat(Bytes{5, 6, 0, 0}, Int32s({7}))));
    EXPECT_EQ(readUser(stream, user), stream.size());
    EXPECT_EQ(user.pixels, (std::vector<UInt8>{10, 11, 12, 13}));
    EXPECT_EQ(user.plain, (std::vector<UInt8>{5, 6})) << "the next array reads normally";
    EXPECT_EQ(user.after, 7);
    EXPECT_EQ(log.Count(), 0u);

    ImageUser outside;
    // 254 + 4 = 258 passes the end of the 256-byte image. Only that array is given up: the size
    // and offset have been consumed, so the fields after it still read correctly.
    readUser(Concat(Int32s({4, 254}), Concat(Int32s({0}), Int32s({7}))), outside);
    EXPECT_TRUE(outside.pixels.empty());
    EXPECT_EQ(outside.after, 7);
    EXPECT_EQ(log.Count(), 1u) << "a range outside the image is refused";

    ImageUser missing;
    missing.kind = kGPUResourceImage;
    // The range itself would fit, but no GPU image was supplied, so the array stays empty and one
    // message is logged.
    readUser(Concat(Int32s({4, 0}), Concat(Int32s({0}), Int32s({7}))), missing);
    EXPECT_TRUE(missing.pixels.empty());
    EXPECT_EQ(log.CountContaining("Resource image for 'MemoryStream' couldn't be loaded!"), 1u);
    std::remove(path);
}
