// Callbacks that change the world while the engine walks it. A probe
// behaviour stands in for a script component: it is called at every point a
// script is (awake, enable, start, the three updates, disable, destroy, the
// physics messages, the application pause broadcast, a coroutine's
// resumption, a message send, and from the cameras' walk: a camera's cull
// and render messages and the visibility messages of the renderers it
// walks), and an armed probe does one
// world-changing action there (destroy at once or later, or as a script
// does, stopping the behaviours at once; deactivate,
// activate, add a component, reparent, load a level) on its own object, the
// parent, a child or another component. After every step of a small world's
// life the world must be consistent, and at its end every object made for it
// must be gone.
//
// The table (every callback by every action by every target) runs whole; the
// seeded sequences (several armed probes at once) run a sample:
//   VEXEL_REENTRY_SEQUENCES=N  how many seeded sequences (default 150)
//   VEXEL_REENTRY_SEED=S       the first seed (default 1); a failure names its
//                              seed, and SEED=s SEQUENCES=1 replays it.
#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerBroadcast.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "tests/GfxDevice/GLRecorder.h"
#include "tests/Input/TimeManagerTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <sstream>

enum
{
    ClassID_ReentryProbe = 197,
};

inline namespace reentrancy_tests
{
// The values index kCallbackNames and the count bounds both the table test and the random draw, so
// a new callback needs a place before kCallbackCount and a name in the same position.
enum Callback
{
    kAwake,
    kOnEnable,
    kStart,
    kUpdate,
    kLateUpdate,
    kFixedUpdate,
    kOnDisable,
    kOnDestroy,
    kCollision,
    kTrigger,
    kBecameVisible,
    kApplicationPause,
    kCoroutine,
    kSendMessage,
    kPreCull,
    kPreRender,
    kPostRender,
    kWillRenderObject,
    kBecameInvisible,
    kCallbackCount
};
const char* const kCallbackNames[kCallbackCount] = {"Awake", "OnEnable", "Start", "Update", "LateUpdate",
    "FixedUpdate", "OnDisable", "OnDestroy", "OnCollisionEnter", "OnTriggerEnter", "OnBecameVisible",
    "OnApplicationPause", "coroutine", "SendMessage", "OnPreCull", "OnPreRender", "OnPostRender",
    "OnWillRenderObject", "OnBecameInvisible"};

// The table test walks these by number and Act switches on them; a new action needs a case there
// and a name in kActionNames, or it would fall to the default and do nothing.
enum Action
{
    kDestroyImmediate,
    kDestroy,
    kScriptDestroy,
    kDeactivate,
    kActivate,
    kAddComponent,
    kReparent,
    kLoadLevel,
    kActionCount
};
const char* const kActionNames[kActionCount] = {"DestroyImmediate", "Destroy", "Destroy as a script does", "deactivate", "activate",
    "AddComponent", "reparent", "load a level"};

// Targets are resolved from the probe that acts. For a reparent, kOtherComponent has a meaning of
// its own: the acting probe's object is moved under its own child.
enum Target
{
    kSelf,
    kParent,
    kChild,
    kOtherComponent,
    kTargetCount
};
const char* const kTargetNames[kTargetCount] = {"its object", "the parent", "a child", "another component"};

// The probes of the world: the bystander's, the parent's, the object's two
// and the child's, in that order.
const int kProbeCount = 5;
// Index 2 follows the bystander's probe at 0 and the parent's at 1; Build has to add the probes in
// this order.
const int kObjectsFirstProbe = 2;

// One planned action. Tests fill probe with an index from 0 to 4, and Live replaces it with the
// instance ID of that probe, which is what Fire compares. An arm goes off once, and fired records
// that.
struct Arm
{
    SInt32 probe;
    Callback callback;
    Action action;
    Target target;
    bool fired;
};

// An object that must be gone by the end of a step.
struct Doomed
{
    // An ID and not a pointer, because the object may already be freed when the entry is looked
    // at.
    SInt32 id;
    int step;
    std::string why;
};

// Everything a case shares between the probes and the fixture. Live replaces it at the start, so
// arms, failures and the step count stay readable after a case until the next one begins.
struct SweepState
{
    std::vector<Arm> arms;
    std::vector<Doomed> doomed;
    std::vector<std::string> failures;
    SInt32 bystander = 0;
    int step = 0;
    // Whether the action's own result is checked as it returns (one armed
    // probe: nothing else may undo it in between).
    bool checkEachAction = false;
};

// Probes are called by the engine and have no link to the fixture, so both reach the state through
// this one static object.
SweepState& State()
{
    static SweepState state;
    return state;
}

// Tells whether a pointer still names the same object without following it. The ID must be taken
// before the action that may free the object, since it can't be read from the object afterwards.
bool Alive(const Object* object, SInt32 id)
{
    return object != nullptr && FindObjectByInstanceID(id) == object;
}

template<class T>
T* Find(SInt32 id)
{
    return dynamic_vexel_cast<T>(FindObjectByInstanceID(id));
}

// Turns engine calls into Fire and keeps its own registration in the three update lists, so that
// CheckWorld can compare it with what the object's state demands. Where work on the probe follows
// Fire, a check that it still exists comes first.
class ReentryProbe : public Behaviour
{
    REGISTER_DERIVED_CLASS(ReentryProbe, Behaviour)
    DECLARE_OBJECT_SERIALIZE(ReentryProbe)
public:
    ReentryProbe(BaseAllocator* a, ObjectCreationMode m)
        : Behaviour(a, m), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
    {
        ++Made();
    }
    ~ReentryProbe() override { ++Freed(); }
    // Constructor and destructor counts, compared over a case by Live. They catch a probe that has
    // left the object registry but was never freed.
    static int& Made()
    {
        static int n = 0;
        return n;
    }
    static int& Freed()
    {
        static int n = 0;
        return n;
    }

    void WakeUp(int mode) override
    {
        const SInt32 id = GetInstanceID();
        // Awake comes once, at the first wake-up with the object active; a probe on an inactive
        // object waits for a later one. The flag is set before Fire, so a nested wake-up can't
        // fire it twice.
        if (!m_Awoken && IsActive())
        {
            m_Awoken = true;
            Fire(kAwake);
            // The action may have destroyed this probe, and the base call would then work on freed
            // memory.
            if (!Alive(this, id))
                return;
        }
        Super::WakeUp(mode);
    }
    void Update() override { Fire(kUpdate); }
    void FixedUpdate() override { Fire(kFixedUpdate); }
    void LateUpdate() override { Fire(kLateUpdate); }
    // The three lists, Start and the coroutine are all set up before OnEnable fires. An action
    // that disables the probe there finds a complete registration to undo, and nothing is added
    // after it.
    void RegisterWithUpdateManagers() override
    {
        GetBehaviourManager().AddBehaviour(m_UpdateNode, 0);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, 0);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, 0);
        DelayedCallManager& calls = GetDelayedCallManager();
        const int mode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate;
        // Start is scheduled again at each registration until it has run, since deactivation
        // cancels a pending one. Both modes are set, so either the fixed or the dynamic pass can
        // run it.
        if (!m_Started)
            calls.ScheduleCall(&StartCall, GetInstanceID(), -10.0f, nullptr, 0.0f, nullptr, mode);
        ScheduleCoroutine();
        Fire(kOnEnable);
    }
    void UnregisterFromUpdateManagers() override
    {
        m_UpdateNode.RemoveFromList();
        m_FixedNode.RemoveFromList();
        m_LateNode.RemoveFromList();
        // Deactivation stops coroutines and a Start still to come.
        GetDelayedCallManager().CancelCallsWithCallback(GetInstanceID(), &StartCall, &CoroutineCall);
        // Comes last: if the action enables the probe again, its new list entries and calls must
        // not be removed by the rest of this method.
        Fire(kOnDisable);
    }
    void WillDestroyComponent() override { Fire(kOnDestroy); }
    // Asks the culling walk for "OnWillRenderObject".
    UInt32 GetSupportedMessages() override { return 16; }

    bool InUpdateLists() const { return m_UpdateNode.IsInList() && m_FixedNode.IsInList() && m_LateNode.IsInList(); }
    // Not the opposite of InUpdateLists: a probe in one or two of the lists fails both, so a
    // half-finished registration shows up whichever state was wanted.
    bool InNoUpdateList() const { return !m_UpdateNode.IsInList() && !m_FixedNode.IsInList() && !m_LateNode.IsInList(); }

    static void InitializeClass();
    static void CleanupClass() {}

    void Fire(Callback callback);

private:
    void ScheduleCoroutine()
    {
        GetDelayedCallManager().ScheduleCall(&CoroutineCall, GetInstanceID(), 0.0f, nullptr, 0.0f, nullptr,
                                             DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame);
    }
    static void StartCall(Object* target, void*)
    {
        ReentryProbe& probe = *static_cast<ReentryProbe*>(target);
        // Set before Fire, so an action that disables and enables the probe inside Start doesn't
        // schedule a second Start.
        probe.m_Started = true;
        probe.Fire(kStart);
    }
    // A coroutine that yields every frame.
    static void CoroutineCall(Object* target, void*)
    {
        ReentryProbe& probe = *static_cast<ReentryProbe*>(target);
        const SInt32 id = probe.GetInstanceID();
        probe.Fire(kCoroutine);
        // A destroyed or unregistered probe ends its coroutine here. Life is tested first, because
        // the second test reads the probe.
        if (Alive(&probe, id) && probe.IsAddedToManager())
            probe.ScheduleCoroutine();
    }

    IntrusiveListNode m_UpdateNode;
    IntrusiveListNode m_FixedNode;
    IntrusiveListNode m_LateNode;
    bool m_Awoken = false;
    bool m_Started = false;
};

template<class TransferFunction>
void ReentryProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void ReentryProbe::InitializeClass()
{
    struct Message
    {
        const MessageIdentifier* message;
        Callback callback;
    };
    // Engine messages and the callbacks they stand for. The level-loaded message plays the part of
    // the plain message send. The table is static, so the lambda below can use it without a
    // capture.
    static const Message kMessages[] = {{&kOnCollisionEnter, kCollision}, {&kOnTriggerEnter, kTrigger},
        {&kOnBecameVisible, kBecameVisible}, {&kOnApplicationPause, kApplicationPause}, {&kOnLevelWasLoaded, kSendMessage},
        {&kOnPreCull, kPreCull}, {&kOnPreRender, kPreRender}, {&kOnPostRender, kPostRender},
        {&kOnWillRenderObject, kWillRenderObject}, {&kOnBecameInvisible, kBecameInvisible}};
    for (const Message& m : kMessages)
    {
        MessageHandler::RegisterMessageCallback(
            ClassID_ReentryProbe, *m.message,
            [](void* receiver, int messageIndex, MessageData&) {
                for (const Message& known : kMessages)
                    if (known.message->messageID == messageIndex)
                        static_cast<ReentryProbe*>(receiver)->Fire(known.callback);
            },
            m.message->parameterClassId);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(ReentryProbe)
IMPLEMENT_CLASS_HAS_INIT(ReentryProbe)

void RegisterReentryClasses()
{
    RegisterClass_ReentryProbe();
}

// ---------------------------------------------------------------------------
// The actions

Vexel::GameObject* ParentObject(Vexel::GameObject& go)
{
    // Null for a root as well as for an object without a Transform; the teardown in Live takes
    // null to mean a root.
    Transform* transform = go.QueryComponent<Transform>();
    Transform* parent = transform ? transform->GetParent() : nullptr;
    return parent ? parent->GetGameObjectPtr() : nullptr;
}

Vexel::GameObject* FirstChildObject(Vexel::GameObject& go)
{
    Transform* transform = go.QueryComponent<Transform>();
    if (transform == nullptr || transform->GetChildCount() == 0)
        return nullptr;
    return transform->GetChild(0).GetGameObjectPtr();
}

ReentryProbe* OtherProbe(Vexel::GameObject& go, ReentryProbe& self)
{
    // Takes the first probe in component order that isn't the caller. For the object's first probe
    // that is its second one; the bystander, parent and child have none unless an action added
    // one.
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Vexel::Component* c = go.GetComponentPtrAtIndex(i);
        if (c != nullptr && c != &self && c->GetClassID() == ClassID_ReentryProbe)
            return static_cast<ReentryProbe*>(c);
    }
    return nullptr;
}

void Note(const std::string& text)
{
    State().failures.push_back(text);
}

bool Tracing()
{
    static const bool tracing = std::getenv("VEXEL_REENTRY_TRACE") != nullptr;
    return tracing;
}

void Act(const Arm& arm, ReentryProbe& probe)
{
    SweepState& state = State();
    Vexel::GameObject* go = Find<Vexel::GameObject>(probe.GetGameObjectInstanceID());
    if (go == nullptr)
        return;
    Vexel::GameObject* targetObject = go;
    Vexel::Component* targetComponent = nullptr;
    if (arm.target == kParent)
        targetObject = ParentObject(*go);
    else if (arm.target == kChild)
        targetObject = FirstChildObject(*go);
    else if (arm.target == kOtherComponent)
        targetComponent = OtherProbe(*go, probe);
    // With no such target the action is skipped, yet the arm counts as fired, because Fire has set
    // the flag already. A child's probe aiming at a child ends here.
    if (targetObject == nullptr || (arm.target == kOtherComponent && targetComponent == nullptr))
        return;
    Object* target = targetComponent ? static_cast<Object*>(targetComponent) : targetObject;
    // ID and description are taken now, as the target may be freed by the switch and later tests
    // need both.
    const SInt32 targetID = target->GetInstanceID();
    const std::string what = std::string(kActionNames[arm.action]) + " of " + kTargetNames[arm.target] + " in " + kCallbackNames[arm.callback];

    switch (arm.action)
    {
    case kDestroyImmediate:
        DestroyObjectImmediate(target);
        // Due in the current step: EndStep still runs a frame before it looks, and the target must
        // not be found after that.
        state.doomed.push_back({targetID, state.step, what});
        break;
    case kDestroy:
        DestroyObjectDelayed(target);
        // Due at the next pass of delayed calls: by the end of the next frame.
        state.doomed.push_back({targetID, state.step + 1, what});
        break;
    case kScriptDestroy:
        // Its behaviours (and its children's) stop at once, which calls
        // more probes, before the destruction comes with the delayed calls.
        DestroyObjectStoppingBehaviours(targetID, 0.0f);
        state.doomed.push_back({targetID, state.step + 1, what});
        break;
    case kDeactivate:
        if (targetComponent)
            static_cast<Behaviour*>(targetComponent)->SetEnabled(false);
        else
            targetObject->Deactivate(0);
        // With several arms, another probe called during the change could rightly switch the
        // target back, so the result is checked just for a single one. Life is tested before the
        // target is read.
        if (state.checkEachAction)
        {
            if (targetComponent && Alive(target, targetID) && static_cast<Behaviour*>(targetComponent)->IsAddedToManager())
                Note(what + ": the component is still registered");
            if (!targetComponent && Alive(target, targetID) && targetObject->IsActive())
                Note(what + ": the object is still active");
        }
        break;
    case kActivate:
        if (targetComponent)
            static_cast<Behaviour*>(targetComponent)->SetEnabled(true);
        else
            targetObject->Activate();
        if (state.checkEachAction && !targetComponent && Alive(target, targetID) && !targetObject->IsActive()
            && !targetObject->IsDestroying())
            Note(what + ": the object is not active");
        break;
    case kAddComponent:
    {
        // Several of a class on one object, as script components may be.
        std::string error;
        // A refusal counts as a failure unless the object is being destroyed, when new components
        // may be turned down.
        Vexel::Component* added = ProduceComponent(*targetObject, ClassID_ReentryProbe, nullptr, &error);
        if (added == nullptr && !targetObject->IsDestroying())
            Note(what + ": refused: " + error);
        break;
    }
    case kReparent:
    {
        Transform* moved = targetObject->QueryComponent<Transform>();
        // Stays null when the bystander is gone or there is no child, and the object is then moved
        // to the root. Aiming at its own object, the bystander's probe asks for the bystander to
        // be put under itself.
        Transform* under = nullptr;
        if (arm.target == kOtherComponent)
        {
            // Under its own child: a loop that must be refused.
            if (Vexel::GameObject* child = FirstChildObject(*targetObject))
                under = child->QueryComponent<Transform>();
        }
        else if (Vexel::GameObject* bystander = Find<Vexel::GameObject>(state.bystander))
            under = bystander->QueryComponent<Transform>();
        if (moved != nullptr)
            moved->SetParent(under);
        break;
    }
    case kLoadLevel:
        // May take the acting probe and its object with it; nothing after the switch touches them.
        DestroyWorld();
        break;
    default:
        break;
    }
}

void ReentryProbe::Fire(Callback callback)
{
    // Runs each arm meant for this probe and callback. The arms live in the shared state and not
    // in the probe, so the list stays valid even when the action frees the probe.
    const SInt32 id = GetInstanceID();
    std::vector<Arm>& arms = State().arms;
    for (size_t i = 0; i < arms.size(); ++i)
    {
        if (arms[i].fired || arms[i].probe != id || arms[i].callback != callback)
            continue;
        // Marked before acting: the action can bring the same callback again on the way, and the
        // arm would otherwise go off without end.
        arms[i].fired = true;
        const Arm arm = arms[i];
        if (Tracing())
            std::printf("  step %d: %s of probe %d (object %d) does %s on %s\n", State().step, kCallbackNames[arm.callback], int(i),
                        int(GetGameObjectInstanceID()), kActionNames[arm.action], kTargetNames[arm.target]);
        Act(arm, *this);
        // After its own destruction the probe must not go on to further arms, since Act would use
        // it.
        if (!Alive(this, id))
            return;
    }
}

// ---------------------------------------------------------------------------
// The world and its checks

void CheckWorld(const std::string& when)
{
    std::vector<Object*> gameObjects;
    std::vector<Object*> components;
    Object::FindAllDerivedObjectPointers(ClassID_GameObject, &gameObjects);
    Object::FindAllDerivedObjectPointers(ClassID_Component, &components);
    // All known pointers go into one set, and object pointers found in the world are looked up
    // there before they are followed, so a dangling one becomes a report and not a crash.
    std::set<const void*> live(gameObjects.begin(), gameObjects.end());
    live.insert(components.begin(), components.end());
    auto fail = [&](const std::string& text) { Note(when + ": " + text); };

    for (Object* object : gameObjects)
    {
        Vexel::GameObject& go = *static_cast<Vexel::GameObject*>(object);
        const std::string name = std::string("object '") + go.GetName() + "'";
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            Vexel::Component* c = go.GetComponentPtrAtIndex(i);
            if (!live.count(c))
                fail(name + " lists a component that is gone");
            else if (c->GetGameObjectPtr() != &go)
                fail(name + " lists a component of another object");
        }
        // Must agree both ways: an active object missing from the list fails just as an inactive
        // one still in it.
        if (go.GetActiveListNode().IsInList() != go.IsActiveInWorld())
            fail(name + (go.IsActiveInWorld() ? " is active but not in the active list" : " is inactive but in the active list"));
    }
    for (Object* object : components)
    {
        Vexel::Component& c = *static_cast<Vexel::Component*>(object);
        Vexel::GameObject* go = c.GetGameObjectPtr();
        const std::string name = std::string(c.GetClassName()) + " " + std::to_string(c.GetInstanceID());
        if (go != nullptr && !live.count(go))
        {
            fail(name + " belongs to an object that is gone");
            continue;
        }
        if (go != nullptr && !go->ListsComponent(c.GetInstanceID()))
            fail(name + " is not listed by its object");
        if (c.GetClassID() == ClassID_ReentryProbe)
        {
            ReentryProbe& probe = static_cast<ReentryProbe&>(c);
            // The rule for a probe: registered exactly when it is enabled and its object exists
            // and is active in the world. Registration flag and update lists are each held against
            // it.
            const bool wanted = go != nullptr && go->IsActiveInWorld() && probe.GetEnabled();
            if (probe.IsAddedToManager() != wanted)
                fail(name + (wanted ? " is enabled on an active object but not registered" : " is registered while off"));
            if (wanted ? !probe.InUpdateLists() : !probe.InNoUpdateList())
                fail(name + (wanted ? " is missing from the update lists" : " is in an update list while off"));
        }
        if (c.GetClassID() == ClassID_Transform)
        {
            Transform& t = static_cast<Transform&>(c);
            Transform* parent = t.GetParent();
            if (parent != nullptr && !live.count(parent))
                fail(name + " has a parent that is gone");
            else if (parent != nullptr)
            {
                // The link must hold in both directions: here the parent has to list this
                // transform, and the loop further down wants each listed child to name it as
                // parent.
                Transform::TransformComList& siblings = parent->GetChildrenInternal();
                bool listed = false;
                for (size_t i = 0; i < siblings.size(); ++i)
                    listed = listed || siblings[i].Resolve() == &t;
                if (!listed)
                    fail(name + " is not among its parent's children");
            }
            Transform::TransformComList& children = t.GetChildrenInternal();
            for (size_t i = 0; i < children.size(); ++i)
            {
                Transform* child = children[i].Resolve();
                if (!live.count(child))
                    fail(name + " lists a child that is gone");
                else if (child->GetParent() != &t)
                    fail(name + " lists a child of another parent");
            }
        }
    }
    Vexel::ActiveGameObjectLists& lists = Vexel::GetActiveGameObjectLists();
    // A destroyed object may leave its node behind in either list, so each node's owner has to be
    // among the live objects.
    for (IntrusiveList* list : {&lists.tagged, &lists.untagged})
        for (IntrusiveListNode* node = list->front(); node != nullptr && node != list->end(); node = node->GetNext())
            if (!live.count(node->GetOwner()))
                fail("the active list holds an object that is gone");
}

struct ReentrancySweep : ::testing::Test
{
    ManualClock clock;
    // Cameras draw on a recording GL table: the walk is what is tested.
    GLRecorder gl;
    std::unique_ptr<GfxDevice> device;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    SInt32 parentID = 0, objectID = 0, childID = 0;
    SInt32 actorID = 0, otherID = 0;
    std::vector<SInt32> probeIDs;

    void SetUp() override
    {
        StartEngineForComponentTests(&RegisterReentryClasses);
        SetTimeSource(&clock);
        time = static_cast<TimeManager*>(Object::CreateObjectFromClassID(ClassID_TimeManager, 0, nullptr, kCreateLocked));
        SetManagerInContext(ManagerContext::kTimeManager, time);
        calls = static_cast<DelayedCallManager*>(Object::CreateObjectFromClassID(ClassID_DelayedCallManager, 0, nullptr, kCreateLocked));
        SetManagerInContext(ManagerContext::kDelayedCallManager, calls);
        time->Update();
        time->Update();
        clock.now += 1.0;
        time->Update();
        gl.recording = false;
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.maxTexUnits = 2;
        gGraphicsCaps.maxLights = 8;
        device.reset(new GfxDevice());
        SetGfxDevice(device.get());
        // Created once and left in place by TearDown, so a later test in the same process finds it
        // here.
        if (GetRenderManagerPtr() == nullptr)
            SetManagerInContext(ManagerContext::kRenderManager, CreateObjectFromCode<RenderManager>());
        GetRenderManager().SetWindowRect(Rectf(0, 0, 320, 480));
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        device.reset();
        gGraphicsCaps = GraphicsCaps();
        calls->ClearAll();
        SetManagerInContext(ManagerContext::kDelayedCallManager, nullptr);
        DestroySingleObject(calls);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(time);
        SetTimeSource(nullptr);
    }

    static int CountWorld()
    {
        return Object::FindAllDerivedObjects(ClassID_GameObject, nullptr) + Object::FindAllDerivedObjects(ClassID_Component, nullptr);
    }

    Vexel::GameObject* MakeInactive(const char* name, Vexel::GameObject* parent)
    {
        // Created inactive and attached before activation, so callbacks of the active life wait
        // until Live has set the arms.
        Vexel::GameObject* go = MakeObject(name, {"Transform"}, false);
        if (parent != nullptr)
            go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
        return go;
    }
    SInt32 AddProbe(Vexel::GameObject& go)
    {
        Vexel::Component* probe = ProduceComponent(go, ClassID_ReentryProbe);
        probeIDs.push_back(probe ? probe->GetInstanceID() : 0);
        return probe ? probe->GetInstanceID() : 0;
    }

    // A mesh whose bounds hold the camera: always in its view. Made again
    // after a level load took it.
    static Mesh* Surroundings()
    {
        // Kept as an ID across cases, because a level load destroys the mesh and a stored pointer
        // would dangle.
        static SInt32 id = 0;
        Mesh* mesh = Find<Mesh>(id);
        if (mesh == nullptr)
        {
            mesh = CreateObjectFromCode<Mesh>();
            id = mesh->GetInstanceID();
            const Vector3f v[] = {{-100, -100, -100}, {100, 100, 100}, {100, -100, 100}};
            mesh->SetVertices(v, 3);
            mesh->RecalculateBounds();
        }
        return mesh;
    }

    // A bystander root, and parent > object > child; the object carries a
    // mesh filter, a renderer and a camera that sees it between two probes.
    void Build()
    {
        probeIDs.clear();
        Vexel::GameObject* bystander = MakeInactive("Bystander", nullptr);
        Vexel::GameObject* parent = MakeInactive("Parent", nullptr);
        Vexel::GameObject* object = MakeInactive("Object", parent);
        Vexel::GameObject* child = MakeInactive("Child", object);
        // The order of these calls fixes the probe indexes, and that of the object's components:
        // first probe, mesh filter, renderer, camera, second probe.
        AddProbe(*bystander);
        AddProbe(*parent);
        actorID = AddProbe(*object);
        static_cast<MeshFilter*>(AddComponentByName(*object, "MeshFilter"))->SetSharedMesh(Surroundings());
        AddComponentByName(*object, "MeshRenderer");
        AddComponentByName(*object, "Camera");
        otherID = AddProbe(*object);
        AddProbe(*child);
        EXPECT_EQ(size_t(kProbeCount), probeIDs.size());
        for (SInt32 id : probeIDs)
            EXPECT_NE(0, id) << "a probe was refused";
        State().bystander = bystander->GetInstanceID();
        parentID = parent->GetInstanceID();
        objectID = object->GetInstanceID();
        childID = child->GetInstanceID();
    }

    std::vector<SInt32> LiveObjects()
    {
        std::vector<SInt32> ids;
        Object::FindAllDerivedObjects(ClassID_GameObject, &ids);
        // Sorted, so callbacks come in the same order on each run and a seed can be replayed.
        // Callers walk these IDs and look each up again, as an action may remove or add objects
        // meanwhile; added ones wait for the next walk.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    void SendToAll(const MessageIdentifier& message)
    {
        for (SInt32 id : LiveObjects())
            if (Vexel::GameObject* go = Find<Vexel::GameObject>(id))
                if (go->IsActiveInWorld())
                    go->SendMessage(message);
    }

    // One frame in the player loop's order. The cameras draw every other
    // frame, so what they saw becomes invisible in between.
    void Frame()
    {
        clock.now += 0.02;
        time->Update();
        GetScene().ResetVisibility(time->GetFrameCount() - 1);
        calls->Update(DelayedCallManager::kRunFixedFrameRate);
        GetFixedBehaviourManager().Update();
        SendToAll(kOnCollisionEnter);
        SendToAll(kOnTriggerEnter);
        calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        GetBehaviourManager().Update();
        SendToAll(kOnLevelWasLoaded);
        BroadcastMessageToAllGameObjects(kOnApplicationPause, MessageData::Bool(true));
        GetLateBehaviourManager().Update();
        Renderer::ProcessSceneUpdateQueue();
        // Cases have seven frames each, an odd number, so with one count per update the next case
        // starts on the other parity. Whichever frame draws first, both drawing and non-drawing
        // frames fall within a case.
        if (time->GetFrameCount() % 2 == 0)
        {
            GetRenderManager().RenderOffscreenCameras();
            GetRenderManager().RenderOnscreenCameras();
        }
        calls->Update(DelayedCallManager::kEndOfFrame);
    }

    void EndStep(const std::string& name)
    {
        SweepState& state = State();
        // The frame runs first, so delayed calls can do their work before the due entries are
        // looked at.
        Frame();
        for (size_t i = 0; i < state.doomed.size();)
        {
            // A delayed destroy from step 2 is due in step 3: the entry stays now and is looked at
            // one frame later. Entries that are dealt with get erased, and the index stays to meet
            // the one that moved up.
            if (state.doomed[i].step > state.step)
            {
                ++i;
                continue;
            }
            if (FindObjectByInstanceID(state.doomed[i].id) != nullptr)
                Note(name + ": " + state.doomed[i].why + ": the target is still there");
            state.doomed.erase(state.doomed.begin() + std::ptrdiff_t(i));
        }
        CheckWorld(name);
        ++state.step;
    }

    void ForEachLiveObject(void (*act)(Vexel::GameObject&))
    {
        for (SInt32 id : LiveObjects())
            if (Vexel::GameObject* go = Find<Vexel::GameObject>(id))
                act(*go);
    }

    // The world's life with the armed probes; the failures, empty when clean.
    std::vector<std::string> Live(const std::vector<Arm>& arms, bool checkEachAction)
    {
        SweepState& state = State();
        // Dropping the old arms comes first, so clearing away the previous case's objects can't
        // set off its actions.
        state = SweepState();
        // What an earlier case left is not this one's.
        for (SInt32 id : LiveObjects())
            if (Vexel::GameObject* go = Find<Vexel::GameObject>(id))
                DestroyObjectImmediate(go);
        calls->ClearAll();
        // Both counts are taken after the cleanup, and the end of the case is compared with them,
        // so earlier leftovers aren't charged to this case.
        const int before = CountWorld();
        const int madeBefore = ReentryProbe::Made() - ReentryProbe::Freed();
        Build();
        state.arms = arms;
        state.checkEachAction = checkEachAction;
        for (Arm& arm : state.arms)
            arm.probe = probeIDs[size_t(arm.probe)];

        // Parents come before children. Each is looked up anew, because activating one may destroy
        // the next.
        for (SInt32 id : {state.bystander, parentID, objectID, childID})
            if (Vexel::GameObject* go = Find<Vexel::GameObject>(id))
                go->Activate();
        EndStep("activation");
        EndStep("frame 1");
        EndStep("frame 2");
        ForEachLiveObject([](Vexel::GameObject& go) { go.Deactivate(0); });
        EndStep("deactivation");
        ForEachLiveObject([](Vexel::GameObject& go) { go.Activate(); });
        EndStep("reactivation");
        EndStep("frame 3");
        // A warning may move a child out before it is warned: it lives on as
        // a root, and goes in the next round.
        for (int round = 0; round < 4 && !LiveObjects().empty(); ++round)
            for (SInt32 id : LiveObjects())
                if (Vexel::GameObject* go = Find<Vexel::GameObject>(id))
                    if (ParentObject(*go) == nullptr)
                        DestroyObjectImmediate(go);
        // Gives destructions that were delayed during the teardown a frame to happen before the
        // counts are compared.
        EndStep("teardown");
        calls->ClearAll();

        if (CountWorld() != before)
            Note("after the teardown " + std::to_string(CountWorld() - before) + " objects or components are left");
        // The difference counts made minus freed: one probe lost in this case gives 1 here even if
        // CountWorld no longer sees it.
        if (ReentryProbe::Made() - ReentryProbe::Freed() != madeBefore)
            Note("probes made and freed differ by " + std::to_string(ReentryProbe::Made() - ReentryProbe::Freed() - madeBefore));
        return state.failures;
    }
};

std::string Describe(const Arm& arm, const char* probe)
{
    return std::string(kCallbackNames[arm.callback]) + " of " + probe + " does " + kActionNames[arm.action] + " on " + kTargetNames[arm.target];
}

int EnvInt(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}
} // namespace

// Every callback by every action by every target, one armed probe (the
// object's first, so its siblings are still to be walked when it acts).
TEST_F(ReentrancySweep, EveryCallbackByEveryActionLeavesAConsistentWorld)
{
    LogCapture quiet;
    int cases = 0;
    int failed = 0;
    std::ostringstream report;
    for (int c = 0; c < kCallbackCount; ++c)
        for (int a = 0; a < kActionCount; ++a)
            for (int t = 0; t < kTargetCount; ++t)
            {
                Arm arm{kObjectsFirstProbe, Callback(c), Action(a), Target(t), false};
                if (Tracing())
                    std::printf("case: %s\n", Describe(arm, "a probe").c_str());
                std::vector<std::string> failures = Live({arm}, true);
                const bool fired = State().arms.front().fired;
                ++cases;
                // Without this a callback that is never called would pass all its cases untested.
                if (!fired)
                    failures.push_back("the callback never came");
                if (failures.empty())
                    continue;
                // The report holds 40 cases with up to four failures each; the count goes on
                // beyond it.
                if (++failed <= 40)
                {
                    report << Describe(arm, "a probe") << ":\n";
                    for (size_t i = 0; i < failures.size() && i < 4; ++i)
                        report << "    " << failures[i] << "\n";
                }
            }
    EXPECT_EQ(0, failed) << failed << " of " << cases << " cases failed:\n" << report.str();
    // 19 callbacks by 8 actions by 4 targets make 608 cases.
    EXPECT_EQ(int(kCallbackCount) * int(kActionCount) * int(kTargetCount), cases);
}

// Several armed probes at once, on every object, drawn from a seed.
TEST_F(ReentrancySweep, SeededSequencesLeaveAConsistentWorld)
{
    LogCapture quiet;
    const int first = EnvInt("VEXEL_REENTRY_SEED", 1);
    const int count = EnvInt("VEXEL_REENTRY_SEQUENCES", 150);
    int failed = 0;
    // More than half of the arms must act, which keeps the test from passing idly; of 4 arms, 3
    // are needed, as 2 * 2 isn't greater than 4.
    int armsMade = 0;
    int armsFired = 0;
    std::ostringstream report;
    for (int seed = first; seed < first + count; ++seed)
    {
        // A generator per seed makes each sequence depend on its seed alone, so a single one can
        // be replayed.
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        std::vector<Arm> arms;
        // Gives 2 to 6 arms. Two may name the same probe and callback; they then act one after the
        // other, as long as the probe lives.
        const int armCount = 2 + int(random() % 5);
        // Braces fix the order of the four draws from left to right, which a replay relies on.
        for (int i = 0; i < armCount; ++i)
            arms.push_back(Arm{SInt32(random() % kProbeCount), Callback(random() % kCallbackCount), Action(random() % kActionCount),
                               Target(random() % kTargetCount), false});
        std::vector<std::string> failures = Live(arms, false);
        armsMade += armCount;
        // The flags are set in the state's copy; the local arms keep their probe indexes for the
        // report.
        for (const Arm& arm : State().arms)
            armsFired += arm.fired ? 1 : 0;
        if (failures.empty())
            continue;
        if (++failed <= 20)
        {
            report << "seed " << seed << " (replay: VEXEL_REENTRY_SEED=" << seed << " VEXEL_REENTRY_SEQUENCES=1):\n";
            for (const Arm& arm : arms)
                report << "    " << Describe(arm, ("probe " + std::to_string(arm.probe)).c_str()) << "\n";
            for (size_t i = 0; i < failures.size() && i < 4; ++i)
                report << "  " << failures[i] << "\n";
        }
    }
    EXPECT_EQ(0, failed) << failed << " of " << count << " sequences failed:\n" << report.str();
    // Most armed probes live to act (the others' objects went first).
    EXPECT_GT(armsFired * 2, armsMade) << armsFired << " of " << armsMade << " armed probes acted";
    std::printf("%d sequences from seed %d: %d failed; %d of %d armed probes acted\n", count, first, failed, armsFired, armsMade);
}
