/*
 * Runs script calls such as Destroy, Instantiate and the object searches through managed test
 * classes and checks what becomes of the native objects behind them. The destroy tests build small
 * trees of nodes, queue a destruction from script and then update the delayed call manager by hand
 * so that it comes due. What a due destruction, a clone or a creation does is decided by functions
 * installed through global setters, and several of these record what they were given. Tests that
 * install such functions put null back at their end, while the managers made on first use stay for
 * the tests that follow.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Scripting/ScriptingObjectOperations.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
    // Makes a manager only where the context has none, so repeated calls are harmless. The
    // managers stay installed, so the tests share one queue of delayed calls and must not leave
    // entries in it.
    void EnsureTimeAndDelayedCalls()
    {
        if (GetManagerPtrFromContext(ManagerContext::kTimeManager) == nullptr)
            SetManagerInContext(ManagerContext::kTimeManager, CreateObjectFromCode<TimeManager>());
        if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) == nullptr)
            SetManagerInContext(ManagerContext::kDelayedCallManager, CreateObjectFromCode<DelayedCallManager>());
    }

    // Plain pointers that own nothing: copies of a node name the same three objects, and the
    // pointers dangle once those are destroyed. The test that made the node has to see that they
    // are freed exactly once.
    struct Node
    {
        Vexel::GameObject* gameObject;
        Transform* transform;
        Behaviour* behaviour;
        // Kept apart: the object may be gone when a test asks after it.
        SInt32 id;
    };

    // An active game object with a transform and one behaviour (a light).
    Node MakeNode(const char* name, Transform* parent)
    {
        Node node;
        node.gameObject = CreateObjectFromCode<Vexel::GameObject>();
        node.gameObject->ResetToDefaults();
        node.gameObject->SetName(name);
        node.id = node.gameObject->GetInstanceID();
        node.transform = CreateObjectFromCode<Transform>();
        node.transform->ResetToDefaults();
        node.gameObject->AddComponentInternal(node.transform);
        // Created by class name, so the result comes back as an Object. The static cast relies on
        // a light being a Behaviour.
        node.behaviour = static_cast<Behaviour*>(Object::CreateObjectFromClassID(Object::StringToClassID("Light"), 0, nullptr, kCreateLocked));
        node.gameObject->AddComponentInternal(node.behaviour);
        node.behaviour->SetEnabled(true);
        // Activated once both components are attached and the behaviour is enabled, and before the
        // node is put under its parent.
        node.gameObject->Activate();
        if (parent)
            node.transform->SetParent(parent, false);
        return node;
    }

    // Frees whole nodes, unlinked first so that nothing is reached through
    // a node already freed.
    void DestroyNodes(const std::vector<Node>& nodes)
    {
        // Each pass covers the whole tree before the next begins: deactivation while the
        // components are still attached, then unlinking, then freeing. Merging the loops would let
        // a later node reach an earlier one that is already gone.
        for (const Node& node : nodes)
            node.gameObject->Deactivate(0);
        for (const Node& node : nodes)
            for (Object* object : {static_cast<Object*>(node.behaviour), static_cast<Object*>(node.transform), static_cast<Object*>(node.gameObject)})
                object->ClearLinks();
        // Components go before the game object that holds them.
        for (const Node& node : nodes)
            for (Object* object : {static_cast<Object*>(node.behaviour), static_cast<Object*>(node.transform), static_cast<Object*>(node.gameObject)})
                DestroySingleObject(object);
    }

    // The player's delayed destroy takes a game object's components and
    // children with it. This binary installs none, and the fallback frees the
    // game object alone: its components stayed behind naming a freed owner,
    // and a later test read a name through one. This double frees the tree.
    std::vector<Node> gTreeToDestroy;
    // Ignores the target it is called with, so a test must fill gTreeToDestroy before the call
    // comes due. Emptying the list afterwards shows the test that the call ran, and keeps a second
    // call from freeing the nodes again.
    void DestroyTreeDouble(Object*, bool)
    {
        DestroyNodes(gTreeToDestroy);
        gTreeToDestroy.clear();
    }

    // Mono takes a value argument by address and an object argument as the reference itself, hence
    // the address of the delay beside the plain wrapper. A null object gives a null wrapper, so
    // the script can be handed null too.
    void ScriptDestroy(Object* object, float delay)
    {
        void* arguments[2] = {GetOrCreateScriptingObject(object), &delay};
        CallTestMethod("Operations", "Destroy", arguments, 2);
    }
}

// Stopping reaches the target and its direct children at the time of the call. With Root, Child
// and Grandchild in a chain, the first two go off and the third stays on until the queued
// destruction takes the whole tree.
TEST(ScriptingObjectOperations, DestroyWithoutDelayStopsBehavioursOneLevelDown)
{
    EnsureTimeAndDelayedCalls();
    Node root = MakeNode("Root", nullptr);
    Node child = MakeNode("Child", root.transform);
    Node grandchild = MakeNode("Grandchild", child.transform);
    // Fetched while the object lives, because the wrapper is what the test can still ask once the
    // native object is freed.
    MonoObject* wrapper = GetOrCreateScriptingObject(root.gameObject);
    gTreeToDestroy = {root, child, grandchild};
    SetDelayedDestroyFunction(&DestroyTreeDouble);

    ScriptDestroy(root.gameObject, -1.0f); // Destroy(obj): no delay
    EXPECT_FALSE(root.behaviour->GetEnabled());
    EXPECT_FALSE(child.behaviour->GetEnabled());
    EXPECT_TRUE(grandchild.behaviour->GetEnabled());
    // The destruction itself is queued.
    EXPECT_EQ(GetNativeObjectOfScriptingObject(wrapper), root.gameObject);
    // Runs the queued destruction, which ends in DestroyTreeDouble. From here on the node pointers
    // are invalid, so the checks below use the wrapper and the emptied list.
    GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(GetNativeObjectOfScriptingObject(wrapper), nullptr);
    EXPECT_TRUE(gTreeToDestroy.empty());
    SetDelayedDestroyFunction(nullptr);
}

namespace
{
    // What each due destruction met: the nodes it takes, with whether each
    // one's behaviour was running at that moment.
    std::map<Object*, std::vector<Node>> gDoomed;
    // One entry per node in the order the destructions meet them, such as "Root:off ", with a
    // trailing space that the expected text has to include.
    std::string gMet;
    // Looks its nodes up by target, so each queued destruction takes its own group. Name and state
    // are read before the nodes are freed. A target without a group would record nothing and free
    // nothing.
    void DestroyDoomedDouble(Object* target, bool)
    {
        for (const Node& node : gDoomed[target])
            gMet += node.gameObject->GetName() + std::string(node.behaviour->GetEnabled() ? ":on " : ":off ");
        DestroyNodes(gDoomed[target]);
        gDoomed.erase(target);
    }
}

// A child taken out from under a game object destroyed without delay, before
// the destruction runs, outlives it: it gets back the behaviours that the
// destruction stopped, and keeps stopped what was stopped before. A later
// destruction of that child takes its stopped behaviours over.
TEST(ScriptingObjectOperations, AChildTakenOutBeforeItsFathersDestructionRunsGetsItsBehavioursBack)
{
    EnsureTimeAndDelayedCalls();
    Node root = MakeNode("Root", nullptr);
    Node stays = MakeNode("Stays", root.transform);
    Node escapes = MakeNode("Escapes", root.transform);
    Node wasOff = MakeNode("WasOff", root.transform);
    Node doomedToo = MakeNode("DoomedToo", root.transform);
    // Switched off before the destruction is asked for, so the destruction is not what stopped it
    // and has nothing to give back.
    wasOff.behaviour->SetEnabled(false);
    SetDelayedDestroyFunction(&DestroyDoomedDouble);
    gMet.clear();

    ScriptDestroy(root.gameObject, 0.0f);
    // All five are off at this point, four through the destruction and WasOff by its own earlier
    // setting. The later checks tell these two reasons apart.
    for (const Node& node : {root, stays, escapes, wasOff, doomedToo})
        EXPECT_FALSE(node.behaviour->GetEnabled()) << node.gameObject->GetName();
    // Three children leave before the destruction is due. Stays remains under Root and is the one
    // child that goes with it.
    for (const Node& node : {escapes, wasOff, doomedToo})
        node.transform->SetParent(nullptr, false);
    ScriptDestroy(doomedToo.gameObject, 0.0f);
    // The groups may be filled in after the script calls, since the double runs no earlier than
    // the update below. They name what is left under each target: Root with Stays, and DoomedToo
    // alone.
    gDoomed[root.gameObject] = {root, stays};
    gDoomed[doomedToo.gameObject] = {doomedToo};

    GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
    // Root was queued first, so its group comes first. DoomedToo is still off when its turn comes,
    // although it had left Root's tree: its own destruction kept it stopped. Escapes and WasOff
    // are missing from the text because nothing destroyed them.
    EXPECT_EQ(gMet, "Root:off Stays:off DoomedToo:off ");
    EXPECT_TRUE(gDoomed.empty());
    EXPECT_TRUE(escapes.behaviour->GetEnabled());
    EXPECT_FALSE(wasOff.behaviour->GetEnabled());

    SetDelayedDestroyFunction(nullptr);
    // The two survivors belong to no group, so the test frees them itself.
    DestroyNodes({escapes, wasOff});
}

namespace
{
    // Hands the due destruction on to the engine's immediate one. Unlike the doubles above it
    // needs no list of nodes, so what falls with the target depends on the real hierarchy at that
    // moment.
    void DestroyHierarchyWhenDue(Object* target, bool skipCheck)
    {
        DestroyObjectImmediate(target, skipCheck);
    }

    // Enters through the internal call behind the script property instead of SetEnabled, so that
    // the change counts as one made by a script.
    void ScriptSetsEnabled(Behaviour& behaviour, bool enabled)
    {
        Behaviour_Set_Custom_PropEnabled(GetOrCreateScriptingObject(&behaviour), enabled);
    }

    // Asks by the stored ID and never follows the node's pointers, so it may be called after the
    // node was freed.
    bool Alive(const Node& node)
    {
        return FindObjectByInstanceID(node.id) != nullptr;
    }

    // The tests compare the number of IDs before and after a case to find game objects left behind
    // or lost.
    std::vector<SInt32> GameObjectsInMemory()
    {
        std::vector<SInt32> ids;
        Object::FindAllDerivedObjects(ClassID_GameObject, &ids);
        return ids;
    }
}

// A child taken out of a tree whose father a script destroyed without delay
// outlives the destruction however the father goes afterwards, and gets back
// exactly what the destruction stopped and still holds stopped: what a
// script switched meanwhile stays as the script left it.
TEST(ScriptingObjectOperations, StoppedBehavioursOfAChildTakenOutOfADoomedTree)
{
    // Crossed with the five values of Meanwhile this gives 3 * 5 = 15 cases, each with a fresh
    // tree. The loops run from the first to the last value of each enum, so a new value has to lie
    // between them.
    enum FatherGoes
    {
        kWhenDue,
        kAtOnce,
        kByALevelLoad,
    };
    enum Meanwhile
    {
        kUntouched,
        kDisabledByScriptBeforeLeaving,
        kDisabledByScriptAfterLeaving,
        kReEnabledByScript,
        kBehaviourDestroyed,
    };
    // Indexed by the enum values, so the order of both name tables must follow the enums. They are
    // used for the trace text of a failing case.
    const char* const kFatherGoes[] = {"when the destruction comes due", "destroyed at once", "by a level load"};
    const char* const kMeanwhile[] = {"untouched", "disabled by a script before leaving", "disabled by a script after leaving",
                                      "enabled again by a script", "destroyed"};
    EnsureTimeAndDelayedCalls();
    SetDelayedDestroyFunction(&DestroyHierarchyWhenDue);
    // Taken before the first case. Each case has to come back to this count, which also lets the
    // level load check its world.
    const std::vector<SInt32> before = GameObjectsInMemory();
    for (int goes = kWhenDue; goes <= kByALevelLoad; ++goes)
    {
        for (int meanwhile = kUntouched; meanwhile <= kBehaviourDestroyed; ++meanwhile)
        {
            SCOPED_TRACE(std::string("father ") + kFatherGoes[goes] + ", behaviour " + kMeanwhile[meanwhile]);
            Node root = MakeNode("Root", nullptr);
            Node stays = MakeNode("Stays", root.transform);
            Node leaves = MakeNode("Leaves", root.transform);
            // Kept because one of the cases destroys the behaviour, after which its pointer cannot
            // be asked for anything.
            const SInt32 behaviourID = leaves.behaviour->GetInstanceID();

            ScriptDestroy(root.gameObject, 0.0f);
            ASSERT_FALSE(leaves.behaviour->GetEnabled());
            // The behaviour is already off here, so the call changes no visible state. It still
            // matters: the script has now asked for off, and leaving the tree must not turn the
            // behaviour on again.
            if (meanwhile == kDisabledByScriptBeforeLeaving)
                ScriptSetsEnabled(*leaves.behaviour, false);
            leaves.transform->SetParent(nullptr, false);
            if (meanwhile == kDisabledByScriptAfterLeaving)
                ScriptSetsEnabled(*leaves.behaviour, false);
            else if (meanwhile == kReEnabledByScript)
                ScriptSetsEnabled(*leaves.behaviour, true);
            else if (meanwhile == kBehaviourDestroyed)
                DestroyObjectImmediate(leaves.behaviour);

            // The remaining way, when due, needs no step here: the update below carries it out. In
            // the other two the father is already gone by then, and the update must cope with
            // whatever is still queued for him.
            if (goes == kAtOnce)
                DestroyObjectImmediate(root.gameObject);
            else if (goes == kByALevelLoad)
            {
                // The level load must meet only this case's world.
                ASSERT_EQ(before.size() + 3, GameObjectsInMemory().size());
                // The flag is set just for the load, which Leaves has to outlive while Root and
                // Stays do not. The qualified name calls Object's own version, bypassing any that
                // GameObject may have.
                leaves.gameObject->Object::SetHideFlags(4);
                DestroyWorld();
                leaves.gameObject->Object::SetHideFlags(0);
            }
            GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);

            EXPECT_FALSE(Alive(root));
            EXPECT_FALSE(Alive(stays));
            // Fatal if it fails, because the clean-up below goes through the pointer to Leaves.
            ASSERT_TRUE(Alive(leaves));
            // Looked up again by ID: null means that the behaviour is gone, and the old pointer is
            // never touched.
            Behaviour* behaviour = dynamic_vexel_cast<Behaviour>(FindObjectByInstanceID(behaviourID));
            if (meanwhile == kBehaviourDestroyed)
                EXPECT_EQ(nullptr, behaviour);
            else
            {
                ASSERT_NE(nullptr, behaviour);
                // On in two cases for different reasons: untouched, the engine gives the state
                // back; enabled again, the script's own setting holds. Both cases disabled by a
                // script stay off, whether that came before or after leaving.
                const bool on = meanwhile == kUntouched || meanwhile == kReEnabledByScript;
                EXPECT_EQ(on, behaviour->GetEnabled());
            }
            // Nothing more comes for it later.
            GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
            if (behaviour != nullptr)
            {
                EXPECT_EQ(meanwhile == kUntouched || meanwhile == kReEnabledByScript, behaviour->GetEnabled());
            }
            // Leaves is the last of the three game objects, so the count returns to the starting
            // one and the next case begins in the same world.
            DestroyObjectImmediate(leaves.gameObject);
            EXPECT_EQ(before.size(), GameObjectsInMemory().size());
        }
    }
    SetDelayedDestroyFunction(nullptr);
}

// With a delay the behaviours run on until the destruction is due, so nothing is stopped at the
// call. No update runs here, and the two seconds never pass for the queue.
TEST(ScriptingObjectOperations, DestroyWithDelayLeavesBehavioursRunning)
{
    EnsureTimeAndDelayedCalls();
    Node root = MakeNode("Delayed", nullptr);
    Node child = MakeNode("DelayedChild", root.transform);
    ScriptDestroy(root.gameObject, 2.0f);
    EXPECT_TRUE(root.behaviour->GetEnabled());
    EXPECT_TRUE(child.behaviour->GetEnabled());

    // A behaviour destroyed without delay is disabled itself.
    ScriptDestroy(child.behaviour, 0.0f);
    // Here the target is the behaviour and not its game object. It was still on two lines earlier,
    // so it is this call that stopped it.
    EXPECT_FALSE(child.behaviour->GetEnabled());
    // Null and destroyed objects are ignored.
    ScriptDestroy(nullptr, 0.0f);

    // The queued destroys are dropped, and the nodes freed, before later tests run.
    GetDelayedCallManager().ClearAll();
    DestroyNodes({root, child});
}

// The script hands back either the tag's number as text or the exception's type and message, so
// one string comparison covers both outcomes.
TEST(ScriptingObjectOperations, UnknownTagRaisesTheEngineException)
{
    struct Case
    {
        const char* name;
        std::string result;
    };
    const Case cases[] = {
        {"Player", "6"},
        {"Untagged", "0"},
        {"Enemy", "VexelException: Tag: Enemy is not defined!"},
    };
    for (const Case& c : cases)
    {
        void* arguments[1] = {CreateScriptingString(c.name)};
        EXPECT_EQ(CallTestMethodForString("Operations", "TryTag", arguments, 1), c.result) << c.name;
    }
}

// Null counts as not an engine class, so a caller may pass the result of a failed class lookup.
TEST(ScriptingObjectOperations, EngineClassesAreNotScripts)
{
    EXPECT_TRUE(IsEngineClassNotScript(mono_class_from_name(EngineImage(), "VexelEngine", "StackTraceUtility")));
    EXPECT_FALSE(IsEngineClassNotScript(mono_class_from_name(TestScriptsImage(), "VexelTests", "MyAsset")));
    EXPECT_FALSE(IsEngineClassNotScript(nullptr));
}

// A slot of 0 means that no target exists yet. The first call makes one and stores its handle in
// the slot; the second finds the handle and returns the same object.
TEST(ScriptingObjectOperations, HandleTargetIsMadeOnceAndPointsBackAtItsRecord)
{
    struct Record
    {
        unsigned int slot;
        int payload;
    } record = {0, 5};
    MonoClass* klass = mono_class_from_name(EngineImage(), "VexelEngine", "Object");
    MonoObject* first = GetOrCreateHandleTarget(&record.slot, klass);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(record.slot, 0u);
    // The first field after the object header holds the address of the slot. It can be compared
    // with the record's address because slot is the record's first member, and moving it would
    // break this.
    EXPECT_EQ(*reinterpret_cast<void**>(reinterpret_cast<char*>(first) + kScriptingObjectHeaderSize), &record);
    EXPECT_EQ(GetOrCreateHandleTarget(&record.slot, klass), first);
    // The handle keeps the managed object alive until it is freed, while the record it points at
    // ends with this test.
    mono_gchandle_free(record.slot);
}

// Of the eight objects made here, the hidden, the persistent and the inactive one are left out.
// The other five were made in the order A, B, game object, transform, light, and are listed the
// other way round.
TEST(ScriptingObjectOperations, FindObjectsOfTypeListsSceneObjectsInInstanceIDOrder)
{
    std::vector<Object*> made;
    auto textAsset = [&](const char* name) {
        Object* object = Object::CreateObjectFromClassID(Object::StringToClassID("TextAsset"), 0, nullptr, kCreateLocked);
        object->SetName(name);
        made.push_back(object);
        return object;
    };
    textAsset("Find-A");
    textAsset("Find-B");
    textAsset("Find-Hidden")->SetHideFlags(4);
    textAsset("Find-Persistent")->SetIsPersistent(true);
    Vexel::GameObject* inactive = CreateObjectFromCode<Vexel::GameObject>();
    inactive->ResetToDefaults();
    inactive->SetName("Find-Inactive");
    made.push_back(inactive);
    Node active = MakeNode("Find-Active", nullptr);
    // Components are stored before their game object, so the clean-up loop at the end frees them
    // in that order.
    made.push_back(active.behaviour);
    made.push_back(active.transform);
    made.push_back(active.gameObject);

    // Starts after the objects are made, so the entries counted below come from the searches
    // alone.
    LogRecorder log;
    // Ascending instance IDs: objects made later have lower IDs. The active
    // game object's transform and light carry its name too.
    EXPECT_EQ(CallTestMethodForString("Finding", "SceneObjectNames", nullptr, 0), "Find-Active,Find-Active,Find-Active,Find-B,Find-A");
    EXPECT_EQ(CallTestMethodForString("Finding", "FirstAsset", nullptr, 0), "null");
    EXPECT_TRUE(log.Entries().empty());
    // A type outside the engine's hierarchy ends in an exception in the script and one logged
    // message, whereas the search before it finds nothing and logs nothing.
    EXPECT_EQ(CallTestMethodForString("Finding", "FirstOfNonEngineType", nullptr, 0), "NullReferenceException");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "FindAllObjectsOfType: The type has to be derived from VexelEngine.Object. Type is String.");

    // A later run of this test must not find these.
    active.gameObject->Deactivate(0);
    for (Object* object : made)
    {
        object->ClearLinks();
        object->SetIsPersistent(false);
        DestroySingleObject(object);
    }
}

namespace
{
    std::vector<Object*> gImmediatelyDestroyed;
    std::vector<Object*> gKept;

    // Copies the class and the name and no other content, which is enough to recognise the result
    // by its "(Clone)" ending.
    Object* CloneDouble(Object& original)
    {
        Object* copy = Object::CreateObjectFromClassID(original.GetClassID(), 0, nullptr, kCreateLocked);
        copy->SetName((std::string(original.GetName()) + "(Clone)").c_str());
        return copy;
    }
    // Records the call and frees nothing, so the test can go on using an object after asking for
    // its destruction.
    void DestroyImmediateDouble(Object* object) { gImmediatelyDestroyed.push_back(object); }
    void DontDestroyOnLoadDouble(Object& object) { gKept.push_back(&object); }

    // A method without a result gives an empty string, which is how DestroyNow and Keep come back.
    // Any other result must be a managed string.
    std::string CallCloning(const char* method, MonoObject* argument)
    {
        void* arguments[1] = {argument};
        MonoObject* result = CallTestMethod("Cloning", method, arguments, 1);
        return result ? MonoStringToStdString(reinterpret_cast<MonoString*>(result)) : "";
    }
}

TEST(ScriptingObjectOperations, InstantiateDestroyImmediateAndKeepGoThroughTheEngineOperations)
{
    gImmediatelyDestroyed.clear();
    gKept.clear();
    SetScriptingEngineObjectOperations({&CloneDouble, &DestroyImmediateDouble, &DontDestroyOnLoadDouble, nullptr});
    Object* sword = Object::CreateObjectFromClassID(Object::StringToClassID("TextAsset"), 0, nullptr, kCreateLocked);
    sword->SetName("Sword");
    Object* gone = Object::CreateObjectFromClassID(Object::StringToClassID("TextAsset"), 0, nullptr, kCreateLocked);
    // The wrapper is made first and the object freed after it, which leaves a reference that is
    // not null in managed code but has no native object.
    MonoObject* goneWrapper = GetOrCreateScriptingObject(gone);
    DestroySingleObject(gone);

    EXPECT_EQ(CallCloning("Clone", GetOrCreateScriptingObject(sword)), "Sword(Clone)");
    // Null is refused in managed code; a destroyed object reaches the engine.
    EXPECT_EQ(CallCloning("Clone", nullptr), "ArgumentException: The thing you want to instantiate is null.");
    EXPECT_EQ(CallCloning("Clone", goneWrapper), "NullReferenceException: ");

    CallCloning("DestroyNow", GetOrCreateScriptingObject(sword));
    CallCloning("DestroyNow", goneWrapper);
    // The wrapper of the destroyed object arrives as a null pointer, and the operation is called
    // for it all the same. An installed function therefore has to accept null.
    EXPECT_EQ(gImmediatelyDestroyed, (std::vector<Object*>{sword, nullptr}));

    CallCloning("Keep", nullptr);
    CallCloning("Keep", GetOrCreateScriptingObject(sword));
    // Keep differs from destroying: the null call before this one is not passed on, since the
    // function takes a reference.
    EXPECT_EQ(gKept, std::vector<Object*>{sword});

    SetScriptingEngineObjectOperations({nullptr, nullptr, nullptr, nullptr});
    LogRecorder log;
    // With no operation installed, cloning gives null and logs a single message instead of calling
    // through an empty pointer.
    EXPECT_EQ(CallCloning("Clone", GetOrCreateScriptingObject(sword)), "null");
    EXPECT_EQ(log.Containing("no clone operation is installed").size(), 1u);
    DestroySingleObject(sword);
}

namespace
{
    std::vector<std::string> gCreatedNames;
    // Records the name as it arrives, so the test sees whether the default was filled in before
    // the call. The caller has to free the game object.
    Vexel::GameObject* CreateDouble(const std::string& name)
    {
        gCreatedNames.push_back(name);
        Vexel::GameObject* gameObject = CreateObjectFromCode<Vexel::GameObject>();
        gameObject->SetName(name.c_str());
        return gameObject;
    }
}

// A null name is replaced by "New Game Object" before the installed function is reached, so that
// function gets a usable string either way.
TEST(ScriptingObjectOperations, GameObjectForScriptIsNamedOrGetsTheDefaultName)
{
    gCreatedNames.clear();
    SetScriptingEngineObjectOperations({nullptr, nullptr, nullptr, &CreateDouble});
    Vexel::GameObject* named = CreateGameObjectForScripting(CreateScriptingString("Hero"));
    Vexel::GameObject* unnamed = CreateGameObjectForScripting(nullptr);
    EXPECT_EQ(gCreatedNames, (std::vector<std::string>{"Hero", "New Game Object"}));
    ASSERT_NE(named, nullptr);
    ASSERT_NE(unnamed, nullptr);
    DestroySingleObject(named);
    DestroySingleObject(unnamed);
    SetScriptingEngineObjectOperations({nullptr, nullptr, nullptr, nullptr});
}
