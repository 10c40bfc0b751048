/*
 * Builds small hierarchies of game objects, each with a transform and a trace component, clones
 * them and compares the copies with their sources. Growth of the instance ID map tells how many
 * objects a clone made, and the trace components' references show which pointers were redirected
 * to copies and which stay shared. The Trace() log records wake, move and update calls, so it is
 * cleared right before the step whose entries matter. Tests that pass in their own CloneRemapTable
 * get copies that are not yet awake and call AwakeClonedObjects with that table themselves.
 */
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/Allocator/BlockArena.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <gtest/gtest.h>

inline namespace clone_object_tests
{
typedef std::vector<std::string> Strings;

struct Cloning : ::testing::Test
{
    void SetUp() override
    {
        StartEngineForComponentTests();
        // Cleared after the engine start, so neither start-up entries nor those of an earlier test
        // count for this one.
        Trace().clear();
    }
    // Cloning works in the frame arena; outside the player loop the caller
    // resets it.
    void TearDown() override { gFrameArena.Reset(false); }
};

// Plain pointers without ownership: destroying go takes its components along, so transform and
// trace must not be used after that.
struct Node
{
    Vexel::GameObject* go;
    Transform* transform;
    TraceComponent* trace;
};

// The name doubles as the trace label, which is how log entries such as "Child:wake4" tell the
// nodes apart. The transform is component entry 0 and the trace component entry 1; a test below
// relies on that order. With a null parent the node stays a root.
Node MakeNode(const char* name, Transform* parent)
{
    Vexel::GameObject* go = MakeObject(name, {"Transform"});
    Transform* transform = go->QueryComponent<Transform>();
    if (parent)
        transform->SetParent(parent, false);
    TraceComponent* trace = AddTraced<TraceComponent>(*go, name);
    return Node{go, transform, trace};
}

// A component whose file is gone: its entry names an ID nothing can load.
// The caller pops it before destroying the node.
void AddEntryOfAMissingComponent(Node& node, SInt32 instanceID)
{
    // Only an instance ID goes into the entry, never a pointer, so the failure shows up when
    // something tries to resolve it.
    Vexel::GameObject::ComponentPair missing;
    missing.first = ClassID_TraceComponent;
    missing.second.SetInstanceID(instanceID);
    node.go->GetComponentContainerInternal().push_back(missing);
}

// Yields null past the last child, so that a missing copy fails an assertion instead of reading
// outside the child list.
Vexel::GameObject* ChildObject(Transform& transform, int index)
{
    return index < transform.GetChildCount() ? transform.GetChild(index).GetGameObjectPtr() : nullptr;
}

// Passes null through and looks the component up by class ID, so a result also proves that the
// entry is found under the trace component's class.
TraceComponent* TraceOf(Vexel::GameObject* go)
{
    return go ? static_cast<TraceComponent*>(go->QueryComponentByClassID(ClassID_TraceComponent)) : nullptr;
}
} // namespace

TEST_F(Cloning, InstantiatingAComponentCopiesItsHierarchyAndRewiresInternalReferences)
{
    Object* material = Object::CreateObjectFromClassID(Object::StringToClassID("Material"), 0, nullptr, kCreateLocked);
    Node outside = MakeNode("Outside", nullptr);
    Node root = MakeNode("Root", outside.transform);
    Node a = MakeNode("A", root.transform);
    Node a1 = MakeNode("A1", a.transform);
    // One reference of each kind: root to a game object inside the cloned set and to an asset, "A"
    // to a game object outside the set, and "A1" back to a component inside it.
    root.trace->target = a1.go;
    root.trace->asset = material;
    a.trace->target = outside.go;
    a1.trace->target = root.trace;

    // Counted once all sources exist, so that the growth measured below comes from the clone
    // alone.
    size_t before = GetInstanceIDMapSize();
    // The argument is a component, yet its game object and everything below are copied; what comes
    // back is the counterpart of that component, not the new root.
    Object* result = InstantiateObject(*root.trace, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1));
    TraceComponent* copy = dynamic_vexel_cast<TraceComponent>(result);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(root.trace, copy);
    // Three game objects with a transform and a trace component each.
    EXPECT_EQ(before + 9, GetInstanceIDMapSize());

    Vexel::GameObject* copyRoot = copy->GetGameObjectPtr();
    ASSERT_NE(nullptr, copyRoot);
    EXPECT_STREQ("Root(Clone)", copyRoot->GetName());
    EXPECT_EQ("Root", copy->label);
    Transform* copyTransform = copyRoot->QueryComponent<Transform>();
    ASSERT_NE(nullptr, copyTransform);
    // "Outside" lies above the cloned root and is not copied. The copy therefore starts without a
    // parent, and "Outside" keeps its single child instead of gaining a second.
    EXPECT_EQ(nullptr, copyTransform->GetParent());
    EXPECT_EQ(outside.transform, root.transform->GetParent());
    EXPECT_EQ(1, outside.transform->GetChildCount());
    Vector3f position = copyTransform->GetWorldPosition();
    EXPECT_EQ(Vector3f(1, 2, 3), position);

    Vexel::GameObject* copyA = ChildObject(*copyTransform, 0);
    ASSERT_NE(nullptr, copyA);
    EXPECT_NE(a.go, copyA);
    EXPECT_STREQ("A", copyA->GetName());
    Vexel::GameObject* copyA1 = ChildObject(*copyA->QueryComponent<Transform>(), 0);
    ASSERT_NE(nullptr, copyA1);
    EXPECT_NE(a1.go, copyA1);
    // The hierarchy links are redirected both ways: the copied parent lists the copied child, and
    // that child points back to the copied parent.
    EXPECT_EQ(copyA->QueryComponent<Transform>(), copyA1->QueryComponent<Transform>()->GetParent());

    // Between copies inside the set; outside it, shared.
    EXPECT_EQ(copyA1, copy->target.Resolve());
    // This target is a component, so the redirection has to work for components as well as for
    // game objects.
    EXPECT_EQ(copy, TraceOf(copyA1)->target.Resolve());
    EXPECT_EQ(material, copy->asset.Resolve());
    EXPECT_EQ(outside.go, TraceOf(copyA)->target.Resolve());
    // The source is untouched.
    EXPECT_EQ(a1.go, root.trace->target.Resolve());
    EXPECT_EQ(1, a.transform->GetChildCount());

    DestroyObjectImmediate(copyRoot);
    DestroyObjectImmediate(outside.go);
    // The copy referred to this same material, so it is destroyed after both hierarchies.
    DestroyObjectImmediate(material);
}

TEST_F(Cloning, AChildCopiesOnlyItsSubtreeAndBecomesARoot)
{
    Node root = MakeNode("Root", nullptr);
    Node a = MakeNode("A", root.transform);
    Node sibling = MakeNode("B", root.transform);
    // The sibling shares the parent but is outside the subtree of "A", so the copy must keep
    // pointing at the original.
    a.trace->target = sibling.go;

    size_t before = GetInstanceIDMapSize();
    Vexel::GameObject* copy = DynamicCastToGameObject(CloneObject(*a.go));
    ASSERT_NE(nullptr, copy);
    // Game object, transform and trace component of "A"; neither the parent nor the sibling adds
    // to the count.
    EXPECT_EQ(before + 3, GetInstanceIDMapSize());
    EXPECT_EQ(nullptr, copy->QueryComponent<Transform>()->GetParent());
    EXPECT_EQ(sibling.go, TraceOf(copy)->target.Resolve());
    // Still "A" and "B": the copy did not join its source's parent.
    EXPECT_EQ(2, root.transform->GetChildCount());
    DestroyObjectImmediate(copy);
    DestroyObjectImmediate(root.go);
}

TEST_F(Cloning, CopiesAreActiveAwakeAndNamedOnceMorePerGeneration)
{
    Node enemy = MakeNode("Enemy", nullptr);
    enemy.go->SetTag(kPlayerTag);
    // Deactivated before the behaviour is added, which keeps the source out of the update queue
    // and leaves the copy as the one to be updated below.
    enemy.go->Deactivate(0);
    enemy.go->SetHideFlags(1);
    TraceBehaviour* behaviour = AddTraced<TraceBehaviour>(*enemy.go, "b");
    (void)behaviour;

    Vexel::GameObject* first = DynamicCastToGameObject(CloneObject(*enemy.go));
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("Enemy(Clone)", first->GetName());
    EXPECT_TRUE(first->IsActive());
    EXPECT_FALSE(enemy.go->IsActive());
    EXPECT_EQ(0, first->GetHideFlags());
    // The source has the same tag but is inactive; the lookup has to give the active copy.
    EXPECT_EQ(first, FindGameObjectWithTag(kPlayerTag));
    // The copy's behaviour joined the update queue on waking.
    Trace().clear();
    GetBehaviourManager().Update();
    // A second "b:update" here would mean that the inactive source was queued too.
    EXPECT_EQ((Strings{"b:update"}), Trace());

    // Through a component: the copy is the component's copy.
    Vexel::Component* secondCopy = DynamicCastToComponent(CloneObject(*TraceOf(first)));
    ASSERT_NE(nullptr, secondCopy);
    EXPECT_EQ(ClassID_TraceComponent, secondCopy->GetClassID());
    Vexel::GameObject* second = secondCopy->GetGameObjectPtr();
    ASSERT_NE(nullptr, second);
    // The suffix is added to the name of the direct source, which already ended in "(Clone)".
    EXPECT_STREQ("Enemy(Clone)(Clone)", second->GetName());

    DestroyObjectImmediate(second);
    DestroyObjectImmediate(first);
    DestroyObjectImmediate(enemy.go);
}

// The root's copy is active; below it each copy takes its source's own
// flag, and a behaviour copied inactive stays out of the update queue.
TEST_F(Cloning, DescendantsKeepTheirOwnActiveFlag)
{
    Node root = MakeNode("Root", nullptr);
    Node hidden = MakeNode("Hidden", root.transform);
    MakeNode("Shown", root.transform);
    AddTraced<TraceBehaviour>(*hidden.go, "hidden");
    // "Hidden" is switched off itself, while "Shown" is inactive only through its parent. Its own
    // flag stays on, and that flag is what the copy must take over.
    hidden.go->Deactivate(0);
    root.go->Deactivate(0);

    Vexel::GameObject* copy = DynamicCastToGameObject(CloneObject(*root.go));
    ASSERT_NE(nullptr, copy);
    Transform& copyTransform = *copy->QueryComponent<Transform>();
    // Checked first, because ChildObject gives null for a missing child and the lines below
    // dereference its result.
    ASSERT_EQ(2, copyTransform.GetChildCount());
    EXPECT_TRUE(copy->IsActive());
    EXPECT_FALSE(ChildObject(copyTransform, 0)->IsActive());
    EXPECT_TRUE(ChildObject(copyTransform, 1)->IsActive());
    Trace().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(Strings{}, Trace());
    // Activating the copied child later must queue its behaviour; the source "Hidden" remains
    // inactive and adds no entry.
    ChildObject(copyTransform, 0)->Activate();
    Trace().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ((Strings{"hidden:update"}), Trace());

    DestroyObjectImmediate(copy);
    DestroyObjectImmediate(root.go);
}

TEST_F(Cloning, AnAssetClonesAloneWithoutPlacement)
{
    Object* material = Object::CreateObjectFromClassID(Object::StringToClassID("Material"), 0, nullptr, kCreateLocked);
    material->SetName("Paint");
    size_t before = GetInstanceIDMapSize();
    // A material has no transform, so the position and rotation passed here have nothing to act
    // on.
    Object* copy = InstantiateObject(*material, Vector3f(5, 5, 5), Quaternionf(0, 0, 0, 1));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(material, copy);
    EXPECT_EQ(material->GetClassID(), copy->GetClassID());
    EXPECT_STREQ("Paint(Clone)", copy->GetName());
    EXPECT_EQ(before + 1, GetInstanceIDMapSize());
    EXPECT_EQ(nullptr, DynamicCastToComponent(copy));
    DestroyObjectImmediate(copy);
    DestroyObjectImmediate(material);
}

TEST_F(Cloning, PlacementAndWakingTellTheCopiesThatTheyMoved)
{
    Node root = MakeNode("Root", nullptr);
    Node child = MakeNode("Child", root.transform);
    (void)child;
    Trace().clear();
    // Passing a table leaves the waking to the caller, which lets the test look at the log before
    // and after it.
    CloneRemapTable table;
    Object* copy = InstantiateObject(*root.go, Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), table);
    ASSERT_NE(nullptr, copy);
    Strings beforeWaking = Trace();
    Trace().clear();
    AwakeClonedObjects(table);
    // Not awake, the copies want no change messages yet. Waking goes by
    // source instance ID, so the later-made child wakes first; the root's
    // transform then tells position, rotation and scale (11) to every copy
    // below it whose game object is awake.
    EXPECT_EQ(Strings{}, beforeWaking);
    EXPECT_EQ((Strings{"Child:wake4", "Root:wake4", "Child:moved11"}), Trace());
    DestroyObjectImmediate(copy);
    DestroyObjectImmediate(root.go);
}

TEST_F(Cloning, ASourceThatCannotBeLoadedIsDroppedAndTheRestIsCopied)
{
    Node root = MakeNode("Root", nullptr);
    AddEntryOfAMissingComponent(root, 424242);

    LineLog log;
    size_t before = GetInstanceIDMapSize();
    CloneRemapTable table;
    // The copies are not awake when this returns; the table it fills is needed for
    // AwakeClonedObjects below.
    Object* copy = CloneObjectImpl(*root.go, table);
    ASSERT_NE(nullptr, copy);
    // Game object, transform and trace component. The entry that cannot be loaded gets no pair at
    // all.
    EXPECT_EQ(3u, table.size());
    for (const CloneRemapPair& pair : table)
        EXPECT_NE(424242, pair.first);
    EXPECT_EQ(before + 3, GetInstanceIDMapSize());
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ(424242, log.Lines()[0].objectInstanceID);
    EXPECT_EQ(kError, log.Lines()[0].mode);
    EXPECT_NE(std::string::npos, log.Lines()[0].message.find("424242"));
    AwakeClonedObjects(table);
    Vexel::GameObject* copyObject = DynamicCastToGameObject(copy);
    ASSERT_NE(nullptr, copyObject);
    EXPECT_NE(nullptr, copyObject->QueryComponent<Transform>());
    EXPECT_EQ("Root", TraceOf(copyObject)->label);

    // Removes the right entry because it was pushed last and nothing was added since.
    root.go->GetComponentContainerInternal().pop_back();
    DestroyObjectImmediate(copyObject);
    DestroyObjectImmediate(root.go);
}

TEST_F(Cloning, AnEntryClaimingAnotherClassIsCopiedAsItsOwnClassAndNeverShared)
{
    // The trace component's entry claims the mesh filter's class, as a
    // remap that writes back can leave it.
    Node root = MakeNode("Root", nullptr);
    // A reference to the live container, so the change below alters the source itself.
    Vexel::GameObject::Container& entries = root.go->GetComponentContainerInternal();
    ASSERT_EQ(2u, entries.size());
    entries[1].first = ClassID_MeshFilter;

    Vexel::GameObject* copy = DynamicCastToGameObject(CloneObject(*root.go));
    ASSERT_NE(nullptr, copy);
    // Found by its real class ID, so the copied entry no longer carries the false mesh filter
    // class.
    TraceComponent* copied = TraceOf(copy);
    ASSERT_NE(nullptr, copied);
    EXPECT_NE(root.trace, copied);
    EXPECT_EQ(copy, copied->GetGameObjectPtr());
    EXPECT_EQ("Root", copied->label);
    for (const Vexel::GameObject::ComponentPair& entry : copy->GetComponentContainerInternal())
        EXPECT_NE(root.trace->GetInstanceID(), entry.second.GetInstanceID());
    EXPECT_EQ(root.go, root.trace->GetGameObjectPtr());

    // Before, the copy listed the source's component, and destroying both
    // game objects reached it after the first had freed it.
    const SInt32 sourceTrace = root.trace->GetInstanceID();
    DestroyObjectImmediate(copy);
    // Stops the test if destroying the copy took the source's component along, since the next line
    // dereferences it.
    ASSERT_EQ(root.trace, FindObjectByInstanceID(sourceTrace));
    EXPECT_EQ(root.go, root.trace->GetGameObjectPtr());
    DestroyObjectImmediate(root.go);
    EXPECT_EQ(nullptr, FindObjectByInstanceID(sourceTrace));
}

TEST_F(Cloning, AnEntryOfAComponentThatCouldNotBeCopiedIsLeftOutOfTheCopy)
{
    Node root = MakeNode("Root", nullptr);
    AddEntryOfAMissingComponent(root, 434343);

    LineLog log;
    Vexel::GameObject* copy = DynamicCastToGameObject(CloneObject(*root.go));
    ASSERT_NE(nullptr, copy);
    // The source lists three entries, and the copy just the transform and the trace component.
    // Keeping the third would leave the source's ID in the copy.
    EXPECT_EQ(2, copy->GetComponentCount());
    for (const Vexel::GameObject::ComponentPair& entry : copy->GetComponentContainerInternal())
        EXPECT_NE(434343, entry.second.GetInstanceID());

    root.go->GetComponentContainerInternal().pop_back();
    DestroyObjectImmediate(copy);
    DestroyObjectImmediate(root.go);
}
