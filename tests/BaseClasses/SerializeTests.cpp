/*
 * Checks the exact bytes that GameObject, Component, Behaviour and Mesh objects are stored as, and
 * the type trees that describe those fields. Expected streams are built by hand with Put, compared
 * with what WriteObject returns, and fed to ReadObject to show that the same bytes restore an
 * object. Reading only fills in the fields; a layer out of range is repaired later, in WakeUp. The
 * fixture starts the engine core before each test creates its objects.
 */
#include "tests/Support/TransferTestUtility.h"

#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/BaseClasses/EngineTestClasses.h"
#include "tests/BaseClasses/ObjectTestSupport.h"

using Vexel::Component;
using Vexel::GameObject;

inline namespace serialize_tests
{
typedef std::vector<uint8_t> Bytes;

using TransferTest::ReadObject;
using TransferTest::WriteObject;

// Appends the value's bytes in memory order and adds no padding. The caller picks the stored width
// through T, so a tag put as uint16_t takes 2 bytes and a count put as int32_t takes 4.
template<class T>
void Put(Bytes& b, T v)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
}

struct SerializeTest : ::testing::Test
{
    void SetUp() override { StartEngineCoreForTests(); }
};
} // namespace

TEST_F(SerializeTest, GameObjectStreamFormAndRoundTrip)
{
    GameObject* go = MakeGameObject("Hero", true);
    TestComponent* a = AddTestComponent<TestComponent>(go, "a");
    Component* r = static_cast<Component*>(Object::CreateObjectFromClassID(ClassID_MeshRenderer, 0, nullptr, kCreateLocked));
    go->AddComponentInternal(r);
    go->SetLayer(9);
    go->SetTag(3);

    // The layout is a count, then 12 bytes per component (class ID, instance ID, a zero), the
    // layer, the name with its length, the tag and the active byte. With two components the layer
    // starts at 4 + 2 * 12 = 28 and the whole stream is 43 bytes.
    Bytes expected;
    Put<int32_t>(expected, 2);
    Put<int32_t>(expected, ClassID_TestComponent);
    Put<int32_t>(expected, a->GetInstanceID());
    Put<int32_t>(expected, 0);
    Put<int32_t>(expected, ClassID_MeshRenderer);
    Put<int32_t>(expected, r->GetInstanceID());
    Put<int32_t>(expected, 0);
    Put<uint32_t>(expected, 9);
    Put<int32_t>(expected, 4);
    // The four characters end at offset 40, already a multiple of four, so the tag follows the
    // name directly.
    for (char c : std::string("Hero"))
        expected.push_back(uint8_t(c));
    Put<uint16_t>(expected, 3);
    expected.push_back(1);
    EXPECT_EQ(expected, WriteObject(*go));

    GameObject* copy = CreateObjectFromCode<GameObject>();
    ASSERT_TRUE(ReadObject(expected, *copy));
    EXPECT_STREQ("Hero", copy->GetName());
    EXPECT_EQ(9u, copy->GetLayer());
    EXPECT_EQ(3, copy->GetTag());
    EXPECT_TRUE(copy->IsActive());
    ASSERT_EQ(2, copy->GetComponentCount());
    // Read references stay unresolved until first use.
    EXPECT_FALSE(copy->GetComponentContainerInternal()[1].second.IsResolved());
    // This call resolves the reference, so it must come after the IsResolved check. It yields the
    // original renderer, found by its stored instance ID, so r has to be alive here.
    EXPECT_EQ(r, copy->GetComponentPtrAtIndex(1));
    EXPECT_EQ(ClassID_TestComponent, copy->GetComponentClassIDAtIndex(0));

    // The component's own reference and a behaviour's switch.
    Bytes component = WriteObject(*a);
    // A plain component stores nothing but the reference to its owner: 4 bytes of instance ID and
    // 4 zero bytes.
    Bytes expectedComponent;
    Put<int32_t>(expectedComponent, go->GetInstanceID());
    Put<int32_t>(expectedComponent, 0);
    EXPECT_EQ(expectedComponent, component);

    Behaviour* b = static_cast<Behaviour*>(Object::CreateObjectFromClassID(ClassID_TestBehaviour, 0, nullptr, kCreateLocked));
    b->SetEnabled(false);
    Bytes behaviour = WriteObject(*b);
    // The owner reference fills bytes 0 to 7 and the switch is byte 8; three more bytes bring the
    // size to 12.
    ASSERT_EQ(12u, behaviour.size());
    EXPECT_EQ(0, behaviour[8]);
    behaviour[8] = 1;
    ASSERT_TRUE(ReadObject(behaviour, *b));
    EXPECT_TRUE(b->GetEnabled());
    // Reading sets the switch without registering the behaviour with its manager.
    EXPECT_FALSE(b->IsAddedToManager());
}

TEST_F(SerializeTest, AStoredLayerPastTheMasksFallsBackToTheDefaultLayer)
{
    GameObject* go = MakeGameObject("Layered", false);
    go->SetLayer(31);
    Bytes stored = WriteObject(*go);
    // The layer follows the empty component list (count 0).
    ASSERT_EQ(31u, stored[4]);
    // Only the low byte of the 32-bit layer is changed, which turns the stored 31 into 40, past
    // the last layer.
    stored[4] = 40;
    GameObject* read = CreateObjectFromCode<GameObject>();
    ASSERT_TRUE(ReadObject(stored, *read));
    {
        LogCapture log;
        read->WakeUp(3);
        EXPECT_EQ(1u, log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31] (game object 'Layered')"));
    }
    EXPECT_EQ(0u, read->GetLayer());

    // A layer in range is kept as stored.
    GameObject* kept = CreateObjectFromCode<GameObject>();
    ASSERT_TRUE(ReadObject(WriteObject(*go), *kept));
    // The first capture has gone out of scope, so this one holds only what waking the second
    // object logs.
    LogCapture quiet;
    kept->WakeUp(3);
    EXPECT_EQ(31u, kept->GetLayer());
    EXPECT_TRUE(quiet.Lines().empty());
    DestroySingleObject(read);
    DestroySingleObject(kept);
    DestroySingleObject(go);
}

TEST_F(SerializeTest, TypeTreesNameFieldsTypesAndFlags)
{
    GameObject* go = MakeGameObject("Hero", false);
    TypeTree tree;
    BuildObjectTypeTree(*go, tree);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("GameObject", tree.m_Type);
    EXPECT_EQ(3, tree.m_Version);
    // Flags are compared under the mask 0x10061, so other bits a field may carry do not matter to
    // the test.
    struct { const char* path; const char* type; int flags; } cases[] = {
        {"m_Component", "vector", 0x10061}, {"m_Layer", "UInt32", 0}, {"m_Name", "string", 0},
        {"m_Tag", "UInt16", 0}, {"m_IsActive", "UInt8", 1},
    };
    ASSERT_EQ(5u, tree.m_Children.size());
    // Keeps step with the children. The assertion of exactly five children keeps it inside the
    // table.
    int i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(cases[i].path, child.m_Name);
        EXPECT_EQ(cases[i].type, child.m_Type) << cases[i].path;
        EXPECT_EQ(cases[i].flags, child.m_MetaFlag & 0x10061) << cases[i].path;
        ++i;
    }
    const TypeTree* pair = FindTypeTreeNodeByPath(tree, "m_Component.Array.data");
    ASSERT_NE(nullptr, pair);
    EXPECT_EQ("pair", pair->m_Type);
    EXPECT_EQ("SInt32", pair->m_Children.front().m_Type);
    EXPECT_EQ("PPtr<Component>", pair->m_Children.back().m_Type);

    Object* behaviour = Object::CreateObjectFromClassID(ClassID_TestBehaviour, 0, nullptr, kCreateLocked);
    // The same tree is filled again. Finding two children instead of the five from before shows
    // that a build replaces the old content, so pair must not be used from here on.
    BuildObjectTypeTree(*behaviour, tree);
    EXPECT_EQ("TestBehaviour", tree.m_Type);
    ASSERT_EQ(2u, tree.m_Children.size());
    EXPECT_EQ("m_GameObject", tree.m_Children.front().m_Name);
    EXPECT_EQ("PPtr<GameObject>", tree.m_Children.front().m_Type);
    EXPECT_EQ("m_Enabled", tree.m_Children.back().m_Name);
    EXPECT_EQ("UInt8", tree.m_Children.back().m_Type);
    EXPECT_EQ(0x101, tree.m_Children.back().m_MetaFlag & 0x101);

    Object* mesh = Object::CreateObjectFromClassID(ClassID_Mesh, 0, nullptr, kCreateLocked);
    static_cast<NamedObject*>(mesh)->SetName("Cube");
    BuildObjectTypeTree(*mesh, tree);
    ASSERT_EQ(18u, tree.m_Children.size());
    EXPECT_EQ("m_Name", tree.m_Children.front().m_Name);
    EXPECT_EQ(1, tree.m_Children.front().m_MetaFlag & 1);
    Bytes name = WriteObject(*mesh);
    // The name comes first in the mesh stream: a 4-byte length, whose low byte is 4 for "Cube",
    // and then the characters from offset 4.
    ASSERT_GE(name.size(), 8u);
    EXPECT_EQ(4u, name[0]);
    EXPECT_EQ('C', name[4]);
}
