/*
 * Runs a small two-level object hierarchy through the serialization transfer code and checks what
 * the different kinds of transfer do with the same field declarations. One Transfer template per
 * class serves type tree building, binary writing and reading, reference collection and ID
 * remapping, so the flags passed there decide what the tests expect. The fixture registers the
 * classes, creates the nodes and destroys them after each test. The final test needs no objects
 * and calls the ID functors directly.
 */
#include "tests/Support/TransferTestUtility.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <set>
#include <unistd.h>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/RemapFunctors.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/File.h"

inline namespace object_transfer_tests
{
enum
{
    kSampleBaseClassID = 186,
    kSampleNodeClassID = 181,
};

// A small class hierarchy with values, containers and references.
class SampleBase : public Object
{
public:
    typedef Object Super;
    SampleBase(BaseAllocator* a, ObjectCreationMode m) : Object(a, m) {}
    int GetClassID() const override { return kSampleBaseClassID; }
    DECLARE_OBJECT_SERIALIZE(SampleBase)
public:
    std::string m_Name;
    Vector3f m_Position;
};

class SampleNode : public SampleBase
{
public:
    typedef SampleBase Super;
    SampleNode(BaseAllocator* a, ObjectCreationMode m) : SampleBase(a, m) {}
    int GetClassID() const override { return kSampleNodeClassID; }
    DECLARE_OBJECT_SERIALIZE(SampleNode)
public:
    PPtr<Object> m_Owner;                  // part of this object: followed by the collector
    PPtr<Object> m_Weak;                   // a plain reference
    std::vector<PPtr<Object>> m_Children;  // the container is strong, its elements are not flagged
    PPtr<Object> m_Keep;                   // never remapped
    bool m_Enabled = false;
    std::vector<int> m_Numbers;
};

template<class TransferFunction>
void SampleBase::Transfer(TransferFunction& transfer)
{
    // The base class goes first, which is why inherited fields precede a node's own fields both in
    // the bytes and in the type tree.
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kHiddenFieldMask);
    TRANSFER(m_Position);
}

template<class TransferFunction>
void SampleNode::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The type tree test expects this exact number on the m_FileID child of the reference as well,
    // so the two places must change together.
    transfer.Transfer(m_Owner, "m_Owner", 0x10061);
    TRANSFER(m_Weak);
    transfer.Transfer(m_Children, "m_Children", kStrongPPtrMask);
    transfer.Transfer(m_Keep, "m_Keep", kRemapKeepReferenceMask);
    TRANSFER(m_Enabled);
    // The bool takes one byte, so padding is needed before the vector that follows. The alignment
    // is recorded on the field just transferred: the type tree test looks for kAlignBytesFlag on
    // m_Enabled.
    transfer.Align();
    TRANSFER(m_Numbers);
}
} // namespace

// Both macros stand at file scope, where the inline namespace lets the class names be found
// without qualification.
IMPLEMENT_OBJECT_SERIALIZE(SampleBase)
IMPLEMENT_OBJECT_SERIALIZE(SampleNode)

inline namespace object_transfer_tests
{
// Factory handed to RegisterClass. The object is built with placement new in memory from the given
// allocator, so it has to be released through DestroySingleObject and not with a plain delete.
template<class T>
Object* Produce(BaseAllocator* allocator, ObjectCreationMode mode)
{
    return new (allocator->Allocate(sizeof(T))) T(allocator, mode);
}

class ObjectTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::RegisterClass(ClassID_Object, -1, "Object", int(sizeof(Object)), nullptr, true);
        Object::RegisterClass(kSampleBaseClassID, ClassID_Object, "SampleBase", int(sizeof(SampleBase)), &Produce<SampleBase>, false);
        Object::RegisterClass(kSampleNodeClassID, kSampleBaseClassID, "SampleNode", int(sizeof(SampleNode)), &Produce<SampleNode>, false);
    }
    // Destroys whatever Make() created. A test must not destroy such a node itself, because its
    // pointer would stay in m_Made and be destroyed a second time here.
    void TearDown() override
    {
        for (Object* o : m_Made)
            DestroySingleObject(o);
    }
    SampleNode* Make()
    {
        SampleNode* node = static_cast<SampleNode*>(Object::CreateObjectFromClassID(kSampleNodeClassID, 0, nullptr, kCreateLocked));
        m_Made.push_back(node);
        return node;
    }
    std::vector<Object*> m_Made;
};

using TransferTest::WriteObject;
} // namespace

TEST_F(ObjectTransferTest, TypeTreeOfAHierarchyStartsAtBase)
{
    SampleNode* node = Make();
    TypeTree tree;
    BuildObjectTypeTree(*node, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "SampleNode");
    EXPECT_EQ(tree.m_ByteOffset, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_Position", "m_Owner", "m_Weak", "m_Children", "m_Keep", "m_Enabled", "m_Numbers"}))
        << "the base class's fields first, in the same node";

    const TypeTree* x = FindTypeTreeNodeByPath(tree, "m_Position.x");
    ASSERT_TRUE(x);
    // The expected offset is measured from the Object base of the node, so the nested x has an
    // offset from the start of the whole object and not from m_Position.
    EXPECT_EQ(x->m_ByteOffset, int(reinterpret_cast<char*>(&node->m_Position.x) - reinterpret_cast<char*>(static_cast<Object*>(node))));
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Owner")->m_Type, "PPtr<Object>");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Owner.m_FileID")->m_MetaFlag, 0x10061);
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree, "m_Enabled")->m_MetaFlag & kAlignBytesFlag);
}

// The same bytes come back through the memory stream and through a file.
TEST_F(ObjectTransferTest, WriteReadRoundTripIsByteIdentical)
{
    SampleNode* node = Make();
    node->m_Name = "node";
    node->m_Position = Vector3f(1, -2, 3.5f);
    // The test makes no objects for these IDs. Only the numbers have to survive the trip.
    node->m_Owner = PPtr<Object>(-40);
    node->m_Children = {PPtr<Object>(-42), PPtr<Object>(-44)};
    node->m_Enabled = true;
    // 5000 ints take 20000 bytes, more than four times the 4096 passed to the file cacher below,
    // so reading the array from the file has to cross that size several times.
    for (int i = 0; i < 5000; ++i)
        node->m_Numbers.push_back(i * 3);

    BlockMemoryCacher memory;
    std::vector<uint8_t> bytes = WriteObject(*node, memory);

    SampleNode* copy = Make();
    BinaryReadTransfer reader;
    reader.SetupRead(memory, 0, bytes.size(), 0);
    copy->VirtualRedirectTransfer(reader);
    // EndRead gives the number of bytes consumed. Equality with the written size shows that the
    // reader neither stopped early nor ran past the object.
    EXPECT_EQ(reader.EndRead(), bytes.size());
    EXPECT_FALSE(reader.HasReadFailed());
    EXPECT_EQ(copy->m_Name, "node");
    EXPECT_EQ(copy->m_Children[1].GetInstanceID(), -44);
    EXPECT_EQ(copy->m_Numbers, node->m_Numbers);
    BlockMemoryCacher again;
    // Writing the copy again also covers fields that are not compared one by one, such as m_Keep
    // and m_Enabled.
    EXPECT_EQ(WriteObject(*copy, again), bytes);

    char path[] = "/tmp/vexel_transfer_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp creates and opens the file, but only its unique name is wanted, since
    // WriteBytesToFile takes a path.
    close(fd);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), int(bytes.size()), path));
    {
        // The enclosing block destroys the cacher before the file is removed.
        FileCacherRead file(path, 4096, 2);
        SampleNode* fromFile = Make();
        BinaryReadTransfer fileReader;
        fileReader.SetupRead(file, 0, bytes.size(), 0);
        fromFile->VirtualRedirectTransfer(fileReader);
        EXPECT_EQ(fileReader.EndRead(), bytes.size());
        BlockMemoryCacher third;
        EXPECT_EQ(WriteObject(*fromFile, third), bytes);
    }
    std::remove(path);
}

// Collection follows strong references only, through containers and cycles.
TEST_F(ObjectTransferTest, CollectionFollowsStrongReferencesThroughContainersAndCycles)
{
    SampleNode* a = Make();
    SampleNode* b = Make();
    SampleNode* c = Make();
    SampleNode* d = Make();
    SampleNode* e = Make();
    a->m_Owner = b;
    b->m_Owner = a;               // a cycle
    a->m_Weak = c;                // not followed
    a->m_Children = {PPtr<Object>(d), PPtr<Object>(-99998)};  // followed through the container; the missing one is skipped
    d->m_Owner = e;
    c->m_Owner = a;

    std::set<int32_t> ids;
    // From a, m_Owner leads to b and back to a, and m_Children leads to d, whose m_Owner leads to
    // e. Only a's weak reference names c, so c stays out although it points at a itself.
    CollectReferencedObjects(*a, ids);
    EXPECT_EQ(ids, (std::set<int32_t>{a->GetInstanceID(), b->GetInstanceID(), d->GetInstanceID(), e->GetInstanceID()}));
    EXPECT_EQ(a->m_Weak.GetInstanceID(), c->GetInstanceID()) << "collection never changes IDs";
}

TEST_F(ObjectTransferTest, RemapRewritesReferencesThroughTheTable)
{
    SampleNode* a = Make();
    a->m_Owner = PPtr<Object>(-10);
    a->m_Weak = PPtr<Object>(-30);
    a->m_Children = {PPtr<Object>(-10), PPtr<Object>(-50)};
    // Holds the same ID as m_Owner, so the field's flag alone explains why one becomes -100 and
    // the other stays -10.
    a->m_Keep = PPtr<Object>(-10);
    // Each entry is an old ID followed by its replacement, in ascending order of the old ID.
    RemapFunctorVectorMap::RemapTable table{{-30, -300}, {-10, -100}};
    std::sort(table.begin(), table.end());
    RemapObjectReferences(*a, table, 0);
    EXPECT_EQ(a->m_Owner.GetInstanceID(), -100);
    EXPECT_EQ(a->m_Weak.GetInstanceID(), -300);
    EXPECT_EQ(a->m_Children[0].GetInstanceID(), -100);
    EXPECT_EQ(a->m_Children[1].GetInstanceID(), -50) << "not in the table: unchanged";
    EXPECT_EQ(a->m_Keep.GetInstanceID(), -10) << "flag 0x2 keeps it";
}

// The remap functor's decisions, in their order.
TEST(RemapFunctorVectorMap, DecisionOrder)
{
    RemapFunctorVectorMap::RemapTable table{{10, 20}, {30, 40}};
    struct Case
    {
        int32_t id;
        uint32_t metaFlags;
        uint32_t functorFlags;
        int32_t expected;
        const char* what;
    };
    // Neighbouring rows mostly differ in one input, so a failure points at one decision. For
    // instance, 10 maps to 20, but becomes 0 once both the field and the functor carry 0x4, even
    // if the keep flag is set too. With 0x80, 50 becomes 0 because the table lacks it, while 30
    // still becomes 40.
    const Case cases[] = {
        {10, 0, 0, 20, "mapped"},
        {10, kRemapKeepReferenceMask, 0, 10, "0x2 keeps a mapped reference"},
        {10, kRemapClearableReferenceMask, 0, 20, "0x4 without the functor's 0x4"},
        {10, kRemapClearableReferenceMask, RemapFunctorVectorMap::kClearFlaggedReferences, 0, "0x4 with the functor's 0x4"},
        {10, kRemapClearableReferenceMask | kRemapKeepReferenceMask, RemapFunctorVectorMap::kClearFlaggedReferences, 0, "clearing comes before keeping"},
        {50, kClearUnmappedReferenceMask, 0, 0, "0x80 clears an unmapped reference"},
        {30, kClearUnmappedReferenceMask, 0, 40, "0x80 leaves a mapped one to the table"},
        {50, 0, 0, 50, "unmapped stays"},
        {50, 0, RemapFunctorVectorMap::kClearNonPersistentReferences, 0, "unmapped and stored in no file"},
        {0, 0, 0, 0, "null stays null"},
        {0, 0, RemapFunctorVectorMap::kClearNonPersistentReferences, 0, "null stays null"},
    };
    for (const Case& c : cases)
    {
        RemapFunctorVectorMap functor(&table, c.functorFlags);
        EXPECT_EQ(functor.GenerateInstanceID(c.id, c.metaFlags), c.expected) << c.what;
    }
    std::set<int32_t> ids;
    IDCollectorFunctor collector(&ids);
    // A null reference is passed through and not recorded, even when the field is flagged strong.
    EXPECT_EQ(collector.GenerateInstanceID(0, kStrongPPtrMask), 0);
    EXPECT_TRUE(ids.empty());
}
