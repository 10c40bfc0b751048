/*
 * Checks how a game object keeps its component list, wakes and deactivates its components, sends
 * them messages, answers queries by class and repairs its list after loading. The test components
 * write "label:event" strings to the shared log behind Calls(), and a test acts on a game object,
 * then compares what TakeCalls() hands over with the expected order. Several tests let a handler
 * change the list while the game object is still walking it, because the walk must neither skip
 * nor repeat an entry. The log, the active lists and the load services are shared by the process,
 * so tests clear or restore what they rely on.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "tests/BaseClasses/EngineTestClasses.h"
#include "tests/BaseClasses/ObjectTestSupport.h"

using Vexel::Component;
using Vexel::GameObject;

inline namespace game_object_tests
{
struct GameObjectTest : ::testing::Test
{
    // The log outlives a test, so entries left by the previous one have to go before this one
    // compares anything.
    void SetUp() override
    {
        StartEngineCoreForTests();
        Calls().clear();
    }
    // Copies the log and empties it, so that the next take holds only what happened since this
    // one.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> c = Calls();
        Calls().clear();
        return c;
    }
};
typedef std::vector<std::string> Strings;

// The calls whose text holds `part`.
Strings Only(const char* part, const Strings& calls)
{
    // The kept entries stay in their order, so the result can still be compared as a sequence.
    Strings kept;
    for (const std::string& c : calls)
        if (c.find(part) != std::string::npos)
            kept.push_back(c);
    return kept;
}

// Other tests of the process may leave game objects of their own in the lists.
bool InList(const IntrusiveList& list, const GameObject* go)
{
    // The walk ends at the list's end() node, or at once when front() gives no node. A node names
    // its game object through GetOwner().
    for (const IntrusiveListNode* n = list.front(); n && n != list.end(); n = n->GetNext())
        if (n->GetOwner() == go)
            return true;
    return false;
}
} // namespace

TEST_F(GameObjectTest, ActivationWakesComponentsWithTheRightModes)
{
    GameObject* go = MakeGameObject("Go", false);
    TestComponent* a = AddTestComponent<TestComponent>(go, "a");
    // The derived class registers no handler of its own, so "b:added:b" below also shows that the
    // handler of its base is used.
    TestComponent* b = AddTestComponent<TestDerivedComponent>(go, "b");
    // Added to an inactive game object: mode 0; "OnDidAddComponent" reaches
    // every handler, the new component included.
    EXPECT_EQ((Strings{"a:wake0", "a:added:a", "b:wake0", "a:added:b", "b:added:b"}), TakeCalls());

    // The game object is already inactive, so this tells no component: the next take holds the two
    // wake calls and nothing else.
    go->Deactivate(1);
    // Clears only the link from the component to its game object. The game object still lists "b",
    // which is how activation reaches it and can set the link again.
    b->ClearLinks();
    EXPECT_EQ(nullptr, b->GetGameObjectPtr());
    go->Activate();
    EXPECT_EQ((Strings{"a:wake8", "b:wake8"}), TakeCalls());
    // Activation hands every component its game object again.
    EXPECT_EQ(go, a->GetGameObjectPtr());
    EXPECT_EQ(go, b->GetGameObjectPtr());
    // Activating an active game object wakes nobody a second time.
    go->Activate();
    EXPECT_TRUE(TakeCalls().empty());

    go->Deactivate(2);
    // The repeated call is ignored, so each component logs mode 2 once.
    go->Deactivate(2);
    EXPECT_EQ((Strings{"a:deactivate2", "b:deactivate2"}), TakeCalls());
    EXPECT_FALSE(a->IsActive());

    go->Activate();
    TestComponent* c = AddTestComponent<TestComponent>(go, "c");
    // Entries 0 and 1 are the wake calls of "a" and "b" from the activation. A component added to
    // an active game object wakes with mode 8, not with the 0 seen for an inactive one.
    EXPECT_EQ("c:wake8", TakeCalls()[2]);
    EXPECT_TRUE(c->IsActive());

    // Works in two passes: every component is deactivated with mode 3 before the first one hears
    // that it will be destroyed, so no component gets the second call while a later one is still
    // active.
    go->WillDestroyGameObject();
    EXPECT_EQ((Strings{"a:deactivate3", "b:deactivate3", "c:deactivate3", "a:willDestroy", "b:willDestroy", "c:willDestroy"}), TakeCalls());
    EXPECT_TRUE(go->IsDestroying());
}

TEST_F(GameObjectTest, LayerTagAndActiveLists)
{
    GameObject* go = MakeGameObject("Go", true);
    AddTestComponent<TestComponent>(go, "a");
    Calls().clear();
    Vexel::ActiveGameObjectLists& lists = Vexel::GetActiveGameObjectLists();

    // 31 is the highest layer. The 32 tried next is refused with one log line, keeps the old layer
    // and sends no message, which is why the log holds a single "a:layers" for both calls.
    go->SetLayer(31);
    EXPECT_EQ(31u, go->GetLayer());
    {
        LogCapture log;
        go->SetLayer(32);
        EXPECT_EQ(1u, log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    }
    EXPECT_EQ(31u, go->GetLayer());
    EXPECT_EQ((Strings{"a:layers"}), TakeCalls());

    // The game object has one list node, which moves between the two lists: tag 0 puts it at the
    // back of the untagged list, tag 5 at the back of the tagged one. It must never be in both.
    EXPECT_EQ(&go->GetActiveListNode(), lists.untagged.back());
    go->SetTag(5);
    EXPECT_EQ(&go->GetActiveListNode(), lists.tagged.back());
    EXPECT_FALSE(InList(lists.untagged, go));
    go->SetTag(0);
    EXPECT_EQ(&go->GetActiveListNode(), lists.untagged.back());
    EXPECT_FALSE(InList(lists.tagged, go));
    // One entry for the change to tag 5 and one for the change back to 0: a tag change sends the
    // same message as a layer change.
    EXPECT_EQ((Strings{"a:layers", "a:layers"}), TakeCalls());
    // An inactive game object is in neither list.
    go->Deactivate(0);
    EXPECT_FALSE(InList(lists.untagged, go));
    EXPECT_FALSE(InList(lists.tagged, go));
    go->Activate();
    // Counted while the game object is active and listed, so the count must drop by exactly one
    // when its destruction unlinks the node. A difference is used because other tests may have
    // left entries in the list.
    size_t before = lists.untagged.Count();
    DestroySingleObject(&go->GetComponentAtIndex(0));
    DestroySingleObject(go);
    EXPECT_EQ(before - 1, lists.untagged.Count());
}

TEST_F(GameObjectTest, ComponentRemovingItselfDuringSendNeitherSkipsNorRepeats)
{
    GameObject* go = MakeGameObject("Go", true);
    TestComponent* a = AddTestComponent<TestComponent>(go, "a");
    TestComponent* b = AddTestComponent<TestComponent>(go, "b");
    TestComponent* c = AddTestComponent<TestComponent>(go, "c");
    // Removing the current entry moves the next one into its place, so the walk has to visit the
    // same index again.
    b->onLayersChanged = [go](TestComponent& self) { go->RemoveComponentAtIndex(go->GetComponentIndex(&self)); };
    // "c" removes an entry before its own: the entries after "c" move down too.
    c->onLayersChanged = [go, a](TestComponent&) { go->RemoveComponentAtIndex(go->GetComponentIndex(a)); };
    // "a" adds a component during the pass: it is after the current entry and is visited.
    a->onLayersChanged = [go](TestComponent& self) {
        self.onLayersChanged = nullptr;
        AddTestComponent<TestComponent>(go, "d");
    };
    Calls().clear();
    MessageData none;
    // The list starts as a b c. "a" at index 0 appends "d", giving a b c d. "b" at 1 removes
    // itself, giving a c d, so index 1 is visited again and is "c". "c" removes "a", giving c d,
    // and the next entry is still index 1, now "d".
    go->SendMessageAny(kOnLayersChanged, none);
    Strings calls = TakeCalls();
    // Adding "d" during the pass also logs its wake and added calls, so only the layer entries are
    // compared.
    Strings layers;
    for (const std::string& s : calls)
        if (s.find(":layers") != std::string::npos)
            layers.push_back(s);
    EXPECT_EQ((Strings{"a:layers", "b:layers", "c:layers", "d:layers"}), layers);
    EXPECT_EQ(2, go->GetComponentCount());
    // A removed component loses its link and answers GetName() with its class name, while "c",
    // still listed, answers with the name of the game object.
    EXPECT_EQ(nullptr, b->GetGameObjectPtr());
    EXPECT_STREQ("TestComponent", b->GetName());
    EXPECT_STREQ("TestComponent", a->GetName());
    EXPECT_STREQ("Go", c->GetName());
    // "a" and "b" are no longer in any game object's list, so the test destroys them itself.
    DestroySingleObject(a);
    DestroySingleObject(b);
}

TEST_F(GameObjectTest, HandlerRemovingAnEarlierEntryAndItselfSkipsNoLaterEntry)
{
    GameObject* go = MakeGameObject("Go", true);
    TestComponent* a = AddTestComponent<TestComponent>(go, "a");
    AddTestComponent<TestComponent>(go, "b");
    TestComponent* c = AddTestComponent<TestComponent>(go, "c");
    AddTestComponent<TestComponent>(go, "d");
    // "c" sits at index 2 of a b c d. After both removals the list is b d, so "d" has moved from
    // index 3 to 1. The walk has to step back for both entries, as correcting for only one would
    // miss "d".
    c->onLayersChanged = [go, a](TestComponent& self) {
        go->RemoveComponentAtIndex(go->GetComponentIndex(a));
        go->RemoveComponentAtIndex(go->GetComponentIndex(&self));
    };
    Calls().clear();
    MessageData none;
    go->SendMessageAny(kOnLayersChanged, none);
    EXPECT_EQ((Strings{"a:layers", "b:layers", "c:layers", "d:layers"}), TakeCalls());
    EXPECT_EQ(2, go->GetComponentCount());
    DestroySingleObject(a);
    DestroySingleObject(c);
}

TEST_F(GameObjectTest, ComponentsRemovedDuringActivationOrDeactivationSkipNoOther)
{
    GameObject* go = MakeGameObject("Go", false);
    TestComponent* a = AddTestComponent<TestComponent>(go, "a");
    TestComponent* b = AddTestComponent<TestComponent>(go, "b");
    AddTestComponent<TestComponent>(go, "c");
    // "a" takes itself off when it wakes on activation.
    a->onWakeUp = [go](TestComponent& self, int mode) {
        // Mode 8 marks the wake call of an activation, so a wake with any other mode leaves the
        // component in place.
        if (mode == 8)
            go->RemoveComponentAtIndex(go->GetComponentIndex(&self));
    };
    Calls().clear();
    go->Activate();
    EXPECT_EQ((Strings{"a:wake8", "b:wake8", "c:wake8"}), Only(":wake", TakeCalls()));

    // "b" takes an earlier component off while it is deactivated.
    TestComponent* d = AddTestComponent<TestComponent>(go, "d");
    // Activation took "a" off, and writing it straight into the list puts it back at the front
    // without a wake or added call. The list is now a b c d, with "a" before the component that
    // will remove it.
    go->GetComponentContainerInternal().insert(go->GetComponentContainerInternal().begin(),
                                               GameObject::ComponentPair(ClassID_TestComponent, CachedPPtr<Component>(a)));
    // "b" runs at index 1 and removes index 0, so "c" moves to index 1. A walk that simply went on
    // to index 2 would miss it.
    b->onDeactivate = [go, a](TestComponent&, int) { go->RemoveComponentAtIndex(go->GetComponentIndex(a)); };
    Calls().clear();
    go->Deactivate(2);
    EXPECT_EQ((Strings{"a:deactivate2", "b:deactivate2", "c:deactivate2", "d:deactivate2"}), Only(":deactivate", TakeCalls()));
    // b c d remain, so "d" is found at index 2. "a" logged its deactivation once, before it was
    // removed.
    EXPECT_EQ(3, go->GetComponentCount());
    EXPECT_EQ(d, go->GetComponentPtrAtIndex(2));
    DestroySingleObject(a);
}

TEST_F(GameObjectTest, QueriesUseStoredClassIDsAndDerivedClasses)
{
    GameObject* go = MakeGameObject("Go", true);
    Component* t = static_cast<Component*>(Object::CreateObjectFromClassID(ClassID_Transform, 0, nullptr, kCreateLocked));
    Component* r = static_cast<Component*>(Object::CreateObjectFromClassID(ClassID_MeshRenderer, 0, nullptr, kCreateLocked));
    go->AddComponentInternal(t);
    go->AddComponentInternal(r);
    TestComponent* d = AddTestComponent<TestDerivedComponent>(go, "d");
    // A query for a base class finds a component of a derived one: the mesh renderer answers for
    // Renderer.
    EXPECT_EQ(r, go->QueryComponentByClassID(ClassID_Renderer));
    // Several components match, and the first in list order is returned.
    EXPECT_EQ(t, go->QueryComponentByClassID(ClassID_Component));
    EXPECT_EQ(d, go->QueryComponent<TestComponent>());
    EXPECT_EQ(nullptr, go->QueryComponentByClassID(ClassID_Behaviour));
    EXPECT_EQ(3, go->CountDerivedComponents(ClassID_Component));
    EXPECT_EQ(1, go->CountDerivedComponents(ClassID_TestComponent));
    EXPECT_EQ(1, go->GetComponentIndex(r));
    // A component that is not in the list gives -1, and so does null.
    EXPECT_EQ(-1, go->GetComponentIndex(nullptr));

    go->SetHideFlags(0x12);
    // Of the flags 0x12 the component shows 2: the 0x10 bit is not passed on to it.
    EXPECT_EQ(2, r->GetHideFlags());
    go->SetName("Renamed");
    EXPECT_STREQ("Renamed", r->GetName());
    // The name belongs to the game object, so setting it through a component renames the game
    // object, just as the component reads it from there.
    r->SetName("ByComponent");
    EXPECT_STREQ("ByComponent", go->GetName());
}

// A game object answers queries, counts and sends for a class without
// walking its list when none of its components is of it: the answers stay
// those of the list as components come and go, among many, and when the
// list is changed through its hand-out.
TEST_F(GameObjectTest, QueriesCountsAndSupportedMessagesFollowTheListAmongManyComponents)
{
    GameObject* go = MakeGameObject("Go", true);
    Component* t = static_cast<Component*>(Object::CreateObjectFromClassID(ClassID_Transform, 0, nullptr, kCreateLocked));
    go->AddComponentInternal(t);
    for (int i = 0; i < 200; ++i)
        AddTestComponent<TestComponent>(go, "many");
    // None of the 201 components is a renderer, so query, count and test must all agree on the
    // answer for an absent class.
    EXPECT_EQ(nullptr, go->QueryComponentByClassID(ClassID_Renderer));
    EXPECT_EQ(0, go->CountDerivedComponents(ClassID_Renderer));
    EXPECT_FALSE(go->HasDerivedComponent(ClassID_Renderer));
    EXPECT_TRUE(go->HasDerivedComponent(ClassID_TestComponent));
    EXPECT_EQ(200, go->CountDerivedComponents(ClassID_TestComponent));

    Component* r = static_cast<Component*>(Object::CreateObjectFromClassID(ClassID_MeshRenderer, 0, nullptr, kCreateLocked));
    go->AddComponentInternal(r);
    EXPECT_EQ(r, go->QueryComponentByClassID(ClassID_Renderer));
    EXPECT_EQ(1, go->CountDerivedComponents(ClassID_Renderer));

    // A component added late brings its messages without a walk.
    TestComponent* late = static_cast<TestComponent*>(Object::CreateObjectFromClassID(ClassID_TestComponent, 0, nullptr, kCreateLocked));
    // Set before the component is added, because the game object takes in the mask as it adds it
    // and no UpdateSupportedMessages() call follows.
    late->supported = 16;
    go->AddComponentInternal(late);
    EXPECT_EQ(16u, go->GetSupportedMessages() & 16u);

    go->RemoveComponentAtIndex(go->GetComponentIndex(r));
    EXPECT_EQ(nullptr, go->QueryComponentByClassID(ClassID_Renderer));
    EXPECT_EQ(0, go->CountDerivedComponents(ClassID_Renderer));
    go->RemoveComponentAtIndex(go->GetComponentIndex(late));
    // No other component here supports 16, so the bit must go together with its only holder.
    EXPECT_EQ(0u, go->GetSupportedMessages() & 16u);

    // Written through the hand-out, the list is read again.
    go->AddComponentInternal(r);
    Vexel::GameObject::Container& list = go->GetComponentContainerInternal();
    // This removal does not pass through RemoveComponentAtIndex(), so anything remembered about
    // the classes in the list would be out of date if the hand-out did not cause it to be read
    // again.
    list.erase(list.begin() + go->GetComponentIndex(r));
    EXPECT_EQ(nullptr, go->QueryComponentByClassID(ClassID_Renderer));
}

TEST_F(GameObjectTest, SupportedMessagesFollowComponentsAndActivation)
{
    GameObject* go = MakeGameObject("Go", false);
    TestComponent* a = AddTestComponent<TestComponent>(go, "a");
    // Changed after the component was added, so the game object has to be told through
    // UpdateSupportedMessages().
    a->supported = 8;
    go->UpdateSupportedMessages();
    // With fewer than two entries the unsigned subtraction wraps to a huge number, so the check
    // fails in that case too.
    EXPECT_EQ(0u, TakeCalls().size() - 2); // only the wake and added calls
    EXPECT_EQ(8u, go->GetSupportedMessages()); // -1 is computed on read

    go->Activate();
    Calls().clear();
    TestComponent* b = AddTestComponent<TestComponent>(go, "b");
    b->supported = 4;
    // The union becomes 8 | 4 = 12, and each component is told the whole union, not its own share.
    // The entries before these two come from adding "b".
    go->UpdateSupportedMessages();
    Strings calls = TakeCalls();
    EXPECT_EQ("a:supported12", calls[calls.size() - 2]);
    EXPECT_EQ("b:supported12", calls.back());
    // The union is still 12, and an unchanged union is not announced.
    go->UpdateSupportedMessages();
    EXPECT_TRUE(TakeCalls().empty());
}

inline namespace game_object_tests
{
// The load services are plain function pointers and carry no state, so the test passes its data to
// them through these globals. This one lists the instance IDs that count as available.
std::vector<SInt32> gAvailable;
// The class the repair last asked TestAdd for.
int gAddedClass = 0;
bool TestIsAvailable(SInt32 id)
{
    for (SInt32 a : gAvailable)
        if (a == id)
            return true;
    return false;
}
// Plays the part of the add service: it notes the class asked for, then really adds such a
// component, so the repaired list can be inspected.
Component* TestAdd(GameObject& go, int classID)
{
    gAddedClass = classID;
    Component* c = static_cast<Component*>(Object::CreateObjectFromClassID(classID, 0, nullptr, kCreateLocked));
    go.AddComponentInternal(c);
    return c;
}
} // namespace

TEST_F(GameObjectTest, LoadRepairDropsBadEntriesAndAddsTheTransform)
{
    GameObject* go = MakeGameObject("Loaded", true);
    GameObject* other = MakeGameObject("Other", true);
    TestComponent* mine = AddTestComponent<TestComponent>(go, "mine");
    TestComponent* foreign = AddTestComponent<TestComponent>(other, "foreign");
    // As read from a file: the second entry names a component of another
    // game object, the third one an object no file can produce.
    GameObject::Container& list = go->GetComponentContainerInternal();
    // Written straight into the list, so "foreign" is not woken and its own link still names the
    // other game object.
    list.push_back(GameObject::ComponentPair(ClassID_TestComponent, CachedPPtr<Component>(foreign)));
    CachedPPtr<Component> missing;
    missing.SetInstanceID(4242);
    list.push_back(GameObject::ComponentPair(ClassID_MeshFilter, missing));
    // "foreign" counts as available, so its entry can only be dropped because it belongs
    // elsewhere. 4242 is left out, which makes that entry the missing one.
    gAvailable = {mine->GetInstanceID(), foreign->GetInstanceID()};
    Vexel::GameObjectLoadServices services = {&TestIsAvailable, &TestAdd};
    Vexel::SetGameObjectLoadServices(&services);

    LogCapture log;
    go->CheckConsistency();
    // `services` is a local variable, so the pointer must be taken back before the test returns.
    // It is done ahead of the checks because a failing ASSERT leaves the function early.
    Vexel::SetGameObjectLoadServices(nullptr);

    // There is no object to ask for its class here, so the name in the message comes from the
    // class ID stored in the entry.
    EXPECT_EQ(1u, log.Count("Component MeshFilter could not be loaded when loading game object. Cleaning up!"));
    EXPECT_EQ(1u, log.Count("Failed to load component (TestComponent)! Removing it!"));
    EXPECT_EQ(1u, log.Count("Transform component could not be found on game object. Adding one!"));
    // It stays whole with the game object that lists it: hidden and kept
    // from unloading it would outlive that game object.
    EXPECT_EQ(0, foreign->GetHideFlags());
    EXPECT_EQ(other, foreign->GetGameObjectPtr());
    EXPECT_EQ(foreign, other->GetComponentPtrAtIndex(0));
    EXPECT_EQ(ClassID_Transform, gAddedClass);
    // The entries at 0 and 1 are read next, so the test stops here if the count is wrong. "mine"
    // and the added transform are left.
    ASSERT_EQ(2, go->GetComponentCount());
    EXPECT_EQ(mine, go->GetComponentPtrAtIndex(0));
    EXPECT_EQ(ClassID_Transform, go->GetComponentClassIDAtIndex(1));
}

TEST_F(GameObjectTest, WakeUpTrustsTheComponentsOwnClassOverTheStoredOne)
{
    // As read from a damaged file: a test component listed as a transform.
    GameObject* go = MakeGameObject("Read", false);
    TestComponent* c = static_cast<TestComponent*>(Object::CreateObjectFromClassID(ClassID_TestComponent, 0, nullptr, kCreateLocked));
    c->label = "c";
    // The link and the entry are set by hand to pair a component with a class ID that is not its
    // own.
    c->GetGameObjectReference() = go;
    go->GetComponentContainerInternal().push_back(GameObject::ComponentPair(ClassID_Transform, CachedPPtr<Component>(c)));
    {
        LogCapture log;
        // Waking compares each stored class ID with the component's own class and corrects the
        // entry, so later queries and sends go by the real class.
        go->WakeUp(3);
        EXPECT_EQ(1u, log.Count("Component TestComponent of game object 'Read' was stored as Transform. Using its own class!"));
    }
    EXPECT_EQ(ClassID_TestComponent, go->GetComponentClassIDAtIndex(0));
    EXPECT_EQ(nullptr, go->QueryComponentByClassID(ClassID_Transform));
    Calls().clear();
    MessageData none;
    // A transform has no handler for this message, so the component hears it only if the send uses
    // the corrected class.
    go->SendMessageAny(kOnLayersChanged, none);
    EXPECT_EQ((Strings{"c:layers"}), TakeCalls());
}

TEST_F(GameObjectTest, CachedReferenceResolvesOnceAndForgetsMissingObjects)
{
    GameObject* go = MakeGameObject("Target", false);
    CachedPPtr<GameObject> ref;
    ref.SetInstanceID(go->GetInstanceID());
    // Setting or reading the instance ID does not look the object up. Resolve() does.
    EXPECT_FALSE(ref.IsResolved());
    EXPECT_EQ(go->GetInstanceID(), ref.GetInstanceID());
    EXPECT_EQ(go, ref.Resolve());
    EXPECT_TRUE(ref.IsResolved());

    CachedPPtr<GameObject> gone;
    // No object has this ID. The failed lookup turns the reference into a null one instead of
    // leaving an ID that leads nowhere.
    gone.SetInstanceID(0x24);
    EXPECT_EQ(nullptr, gone.Resolve());
    EXPECT_TRUE(gone.IsNull());
    DestroySingleObject(go);
}

// Removals one by one, in a seeded order, among components whose messages
// overlap (many of one kind, as n tweens on one object): after each the
// object's messages are the union of those left, and the components are
// told exactly when it changed.
TEST_F(GameObjectTest, SupportedMessagesAfterEachRemovalAreTheUnionOfTheRest)
{
    // Half the masks are 1 and 3 overlaps both 1 and 2, so a removal often leaves its bits held by
    // others. 0 brings no message at all.
    static const UInt32 kMasks[] = {1, 1, 1, 2, 3, 0, 4, 1};
    unsigned seed = 7;
    // A fixed seed gives the same sequence in every run, so a failing round can be repeated. The
    // unsigned arithmetic wraps by definition. `n` must not be 0, which the loop over `left`
    // ensures.
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 30; ++round)
    {
        GameObject* go = MakeGameObject("Go", true);
        std::vector<TestComponent*> left;
        for (int i = 0; i < 10; ++i)
        {
            TestComponent* c = static_cast<TestComponent*>(Object::CreateObjectFromClassID(ClassID_TestComponent, 0, nullptr, kCreateLocked));
            c->label = "c" + std::to_string(i);
            c->supported = kMasks[next(8)];
            go->AddComponentInternal(c);
            left.push_back(c);
        }
        // The union before the first removal, against which that removal counts as a change or
        // not.
        UInt32 known = go->GetSupportedMessages();
        Calls().clear();
        while (!left.empty())
        {
            const size_t pick = next(unsigned(left.size()));
            TestComponent* gone = left[pick];
            // `left` mirrors the game object's list, so the expected union can be worked out
            // independently of it.
            left.erase(left.begin() + pick);
            go->RemoveComponentAtIndex(go->GetComponentIndex(gone));
            UInt32 expected = 0;
            for (TestComponent* c : left)
                expected |= c->supported;
            ASSERT_EQ(expected, go->GetSupportedMessages()) << "round " << round << ", " << gone->label << " removed";
            const Strings told = Only(":supported", TakeCalls());
            // With masks 1, 1 and 4 left, removing a 1 keeps the union at 5 and nobody is told.
            // Removing the 4 then changes it from 5 to 1 and the one component left is told. The
            // removed component is not counted, so removing the last one expects no calls.
            EXPECT_EQ(expected != known ? left.size() : 0u, told.size()) << "round " << round << ", " << gone->label << " removed";
            known = expected;
            DestroySingleObject(gone);
        }
        DestroySingleObject(go);
    }
}
