/*
 * Runs PlayerLoop one frame at a time under a test clock and checks which stages ran, and in what
 * order. Hooks, behaviours, managers, delayed calls and pause listeners append a label to one
 * shared trace, which RunFrame clears before the frame and returns after it. A fixture fills the
 * manager slots and the hook table, then takes them out again, because both outlive a single test.
 * The pause tests add listener objects and read the same trace after changing the pause state
 * directly. Other tests check the frame rate limit, the cull frame number and the per-frame arena.
 */
#include "Runtime/Allocator/BlockArena.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

// Test classes, in class IDs the engine does not use.
enum
{
    ClassID_TracedBehaviour = 196,
    ClassID_PauseListener = 197,
};

namespace
{
    typedef std::vector<std::string> Trace;
    // The trace has to be reachable without a captured pointer, since the callbacks that write to
    // it are captureless lambdas and engine overrides. Being one list for all of them, it also
    // gives the relative order of hooks, scripts and managers.
    Trace& Stages()
    {
        static Trace stages;
        return stages;
    }
    void Mark(const char* stage) { Stages().push_back(stage); }

    // Joins the behaviour queues named by `queues` and records each call.
    class TracedBehaviour : public Behaviour
    {
        REGISTER_DERIVED_CLASS(TracedBehaviour, Behaviour)
    public:
        // Bit flags, so one behaviour can join several queues: "b" in the fixture uses 1 | 2 | 4 =
        // 7. kUpdateManager leads to a separate manager that also calls Update, but later in the
        // frame than kUpdate does.
        enum { kUpdate = 1, kFixed = 2, kLate = 4, kUpdateManager = 8 };
        // There is one list node for each queue, all pointing back to this object, because an
        // intrusive node can be linked into only one list at a time.
        TracedBehaviour(BaseAllocator* a, ObjectCreationMode m)
            : Behaviour(a, m), m_Update(this), m_Fixed(this), m_Late(this), m_Second(this) {}
        // The label goes into the trace before the callback runs, so the entry comes ahead of
        // whatever the callback causes.
        void Update() override
        {
            Stages().push_back(label + ":Update");
            if (onUpdate)
                onUpdate();
        }
        void FixedUpdate() override { Stages().push_back(label + ":FixedUpdate"); }
        void LateUpdate() override { Stages().push_back(label + ":LateUpdate"); }
        // Reads queues at the time of registration, so changing queues afterwards has no effect
        // until the behaviour registers again.
        void RegisterWithUpdateManagers() override
        {
            if (queues & kUpdate)
                GetBehaviourManager().AddBehaviour(m_Update, 0);
            if (queues & kFixed)
                GetFixedBehaviourManager().AddBehaviour(m_Fixed, 0);
            if (queues & kLate)
                GetLateBehaviourManager().AddBehaviour(m_Late, 0);
            if (queues & kUpdateManager)
                GetUpdateManager().AddBehaviour(m_Second, 0);
        }
        // Unlinks all four nodes without looking at queues. Nodes that were never added get the
        // call too, and a change to queues after registering cannot leave a node behind in a list.
        void UnregisterFromUpdateManagers() override
        {
            m_Update.RemoveFromList();
            m_Fixed.RemoveFromList();
            m_Late.RemoveFromList();
            m_Second.RemoveFromList();
        }

        std::string label;
        int queues = 0;
        // A plain function pointer, so a test can assign only a lambda without captures. Anything
        // the lambda needs must be a global or a static.
        void (*onUpdate)() = nullptr;

    private:
        IntrusiveListNode m_Update, m_Fixed, m_Late, m_Second;
    };

    // Records "OnApplicationPause" with the name of its game object.
    class PauseListener : public Vexel::Component
    {
        REGISTER_DERIVED_CLASS(PauseListener, Vexel::Component)
    public:
        PauseListener(BaseAllocator* a, ObjectCreationMode m) : Vexel::Component(a, m) {}
        static void InitializeClass()
        {
            // The message system hands the receiver over as an untyped pointer, so the callback
            // casts it back. The bool parameter tells the two cases apart: true gives "a:paused"
            // for an object named a, false gives "a:resumed".
            MessageHandler::RegisterMessageCallback(ClassID_PauseListener, kOnApplicationPause,
                [](void* receiver, int, MessageData& data) {
                    PauseListener& self = *static_cast<PauseListener*>(receiver);
                    Stages().push_back(std::string(self.GetGameObjectPtr()->GetName()) + (data.GetBool() ? ":paused" : ":resumed"));
                    // Runs after the entry is recorded and while the broadcast is still under way,
                    // which lets a test deactivate or activate other receivers in the middle of
                    // it. It fires on resume as well as on pause.
                    if (self.onPause)
                        self.onPause();
                }, kMessageParamBool);
        }
        static void CleanupClass() {}
        void (*onPause)() = nullptr;
    };

    // A manager in the physics, network or master-server slot.
    class RecordingManager : public GameManager
    {
    public:
        // Instances are plain members or locals, not objects created from a class ID. The manager
        // context therefore holds a pointer to storage that the test owns, and the slot has to be
        // emptied when the test is done with it.
        RecordingManager(const char* name) : GameManager(nullptr, kCreateLocked), m_Name(name) {}
        void AfterUpdatePass() override { Record("AfterUpdatePass"); }
        void BeforeFixedSteps() override { Record("BeforeFixedSteps"); }
        void BeforeRenderPass() override { Record("BeforeRenderPass"); }
        void FixedStep() override { Record("FixedStep"); }
        void AfterFixedSteps() override { Record("AfterFixedSteps"); }
        void PausedFrameStep() override { Record("PausedFrameStep"); }
        void NetworkUpdate() override { Record("NetworkUpdate"); }

    private:
        // Prefixing the manager's name keeps the same hook on two managers distinct, as in
        // "network:NetworkUpdate" and "master:NetworkUpdate".
        void Record(const char* hook) { Stages().push_back(m_Name + ":" + hook); }
        std::string m_Name;
    };
}

IMPLEMENT_CLASS(TracedBehaviour)
IMPLEMENT_CLASS_HAS_INIT(PauseListener)

namespace
{
    // Handed to the TimeFixture constructor, because the body of the derived constructor already
    // creates a TracedBehaviour by class ID and needs the class registered by then.
    void RegisterTestClasses()
    {
        RegisterClass_TracedBehaviour();
        RegisterClass_PauseListener();
    }

    // State that the hooks read or write. The PlayerLoopFixture constructor resets these except
    // gMouse and gCullFrame, so a test that moves the mouse must put it back to 10, 10 itself.
    bool gDeviceValid = true;
    bool gTextFieldInput = false;
    bool gTextFieldFocusDuringFrame = false;
    bool gRunInBackground = false;
    int gVSyncCount = 0;
    int gRefreshRate = 60;
    float gMouse[2] = {10.0f, 10.0f};
    int gCullFrame = 0;

    void InstallRecordingHooks()
    {
        // Starting from the reset table drops hooks left by an earlier test before the recording
        // ones go in.
        ResetPlayerLoopHooks();
        PlayerLoopHooks& h = GetPlayerLoopHooks();
        h.PresentFrame = [] { Mark("PresentFrame"); };
        h.ResetFrameStats = [] { Mark("ResetFrameStats"); };
        h.GfxBeginFrame = [] { Mark("GfxBeginFrame"); };
        h.GfxEndFrame = [] { Mark("GfxEndFrame"); };
        // Hooks that answer a question read a global and leave no mark, so the trace lists only
        // stages that do something.
        h.IsGfxDeviceValid = [] { return gDeviceValid; };
        // Keeps the number as the loop passed it, so that a test can check its sign and width.
        h.NotifyInvisible = [](int cullFrame) { gCullFrame = cullFrame; Mark("NotifyInvisible"); };
        h.GarbageCollectRenderBuffers = [] { Mark("GarbageCollectRenderBuffers"); };
        h.GarbageCollectTextMeshes = [] { Mark("GarbageCollectTextMeshes"); };
        h.ProcessSceneUpdateQueue = [] { Mark("ProcessSceneUpdateQueue"); };
        h.UpdateAllSkinnedMeshes = [] { Mark("UpdateAllSkinnedMeshes"); };
        h.RenderOffscreenCameras = [] { Mark("RenderOffscreenCameras"); };
        h.RenderCameras = [] { Mark("RenderCameras"); };
        h.ClearIntermediateRenderers = [] { Mark("ClearIntermediateRenderers"); };
        h.AnimationUpdate = [] { Mark("AnimationUpdate"); };
        h.UpdateAllParticleSystems = [] { Mark("UpdateAllParticleSystems"); };
        h.AudioFixedUpdate = [] { Mark("AudioFixedUpdate"); };
        h.AudioUpdate = [] { Mark("AudioUpdate"); };
        // The argument becomes part of the label, so comparing traces also checks the value that
        // was passed.
        h.AudioSetPause = [](bool p) { Mark(p ? "AudioSetPause(true)" : "AudioSetPause(false)"); };
        h.UpdateContainerStreams = [] { Mark("UpdateContainerStreams"); };
        h.UpdatePreloading = [] { Mark("UpdatePreloading"); };
        h.UpdateInputAxes = [] { Mark("UpdateInputAxes"); };
        h.EndInputFrame = [] { Mark("EndInputFrame"); };
        h.ResetInputAxes = [] { Mark("ResetInputAxes"); };
        h.GetMousePosition = [](float& x, float& y) { x = gMouse[0]; y = gMouse[1]; return true; };
        h.GetTextFieldInput = [] { return gTextFieldInput; };
        // Can imitate a text field that takes focus while GUI events are handled: the answer of
        // GetTextFieldInput turns from false to true in mid-frame. It stays true for later frames
        // until a fixture resets it.
        h.DispatchGUIEvents = [] {
            Mark("DispatchGUIEvents");
            if (gTextFieldFocusDuringFrame)
                gTextFieldInput = true;
        };
        h.SendGUIRepaintEvent = [] { Mark("SendGUIRepaintEvent"); };
        h.DeliverNativeMessages = [] { Mark("DeliverNativeMessages"); };
        h.ScreenManagerUpdate = [] { Mark("ScreenManagerUpdate"); };
        // The mouse test takes its limits from this size of 320 by 480.
        h.GetScreenSize = [](int& w, int& ht) { w = 320; ht = 480; return true; };
        h.GetScreenRefreshRate = [] { return gRefreshRate; };
        h.SetCursorInsideWindow = [](bool inside) { Mark(inside ? "CursorInside(true)" : "CursorInside(false)"); };
        h.SetAllowCursorLock = [](bool allow) { Mark(allow ? "AllowCursorLock(true)" : "AllowCursorLock(false)"); };
        h.GetVSyncCount = [] { return gVSyncCount; };
        h.GetRunInBackground = [] { return gRunInBackground; };
        h.SetRunInBackground = [](bool run) { gRunInBackground = run; };
    }

    // The user data is the label to record. It points to a string literal whose const was cast
    // away for ScheduleCall, so it must only be read.
    void RecordDelayed(Object*, void* userData) { Mark(static_cast<const char*>(userData)); }

    // The three managers are held by value, while calls, go and the components are created here
    // and destroyed in the destructor. The clock and the time manager come from the TimeFixture
    // base.
    struct PlayerLoopFixture : TimeFixture
    {
        DelayedCallManager* calls;
        Vexel::GameObject* go;
        TracedBehaviour* traced;
        TracedBehaviour* second;
        RecordingManager physics{"physics"}, network{"network"}, masterServer{"master"};

        PlayerLoopFixture() : TimeFixture(&RegisterTestClasses)
        {
            Stages().clear();
            gDeviceValid = true;
            gTextFieldInput = gTextFieldFocusDuringFrame = gRunInBackground = false;
            gVSyncCount = 0;
            gRefreshRate = 60;
            InstallRecordingHooks();
            // The first-frame state outlasts a single fixture. Without this reset, only the first
            // test of the process would see a first frame, the one that presents nothing.
            ResetPlayerLoopFirstFrame();
            // The loop paces to 1000 frames a second unless told not to wait.
            SetApplicationTargetFrameRate(0);

            calls = static_cast<DelayedCallManager*>(Object::CreateObjectFromClassID(ClassID_DelayedCallManager, 0, nullptr, kCreateLocked));
            SetManagerInContext(ManagerContext::kDelayedCallManager, calls);
            SetManagerInContext(ManagerContext::kPhysicsManager, &physics);
            SetManagerInContext(ManagerContext::kNetworkManager, &network);
            SetManagerInContext(ManagerContext::kMasterServerInterface, &masterServer);

            go = CreateObjectFromCode<Vexel::GameObject>();
            go->ResetToDefaults();
            go->SetName("player");
            go->Activate();
            // "b" stands for ordinary scripts in the three usual queues. "second" sits only in the
            // update manager, which the expected trace places after DeliverNativeMessages and
            // before the cameras render.
            traced = AddTraced("b", TracedBehaviour::kUpdate | TracedBehaviour::kFixed | TracedBehaviour::kLate);
            second = AddTraced("second", TracedBehaviour::kUpdateManager);

            // Repeat rate -1 keeps each call due in every pass of its mask.
            const int id = go->GetInstanceID();
            // Each label repeats the mask in the last argument, so the trace shows which pass
            // fired: 4 before the fixed steps, 1 at the end of each fixed step, 2 after Update and
            // again after LateUpdate, 32 after the GUI repaint.
            calls->ScheduleCall(&RecordDelayed, id, 0.0f, const_cast<char*>("delayed:4"), -1.0f, nullptr, 4);
            calls->ScheduleCall(&RecordDelayed, id, 0.0f, const_cast<char*>("delayed:1"), -1.0f, nullptr, 1);
            calls->ScheduleCall(&RecordDelayed, id, 0.0f, const_cast<char*>("delayed:2"), -1.0f, nullptr, 2);
            calls->ScheduleCall(&RecordDelayed, id, 0.0f, const_cast<char*>("delayed:32"), -1.0f, nullptr, 32);
        }
        ~PlayerLoopFixture()
        {
            // Empties the slots first, so the context no longer points at the members and objects
            // that go away next. The time manager's slot is left to the TimeFixture base, whose
            // destructor runs after this one.
            for (int i = 0; i < ManagerContext::kManagerCount; ++i)
                if (i != ManagerContext::kTimeManager)
                    SetManagerInContext(i, nullptr);
            DestroySingleObject(calls);
            // Detaches a component before destroying it, so the game object never lists a dead
            // one. Taking index 0 until the count is zero avoids skipping entries as the list
            // shrinks.
            while (go->GetComponentCount() > 0)
            {
                Object* c = go->GetComponentPtrAtIndex(0);
                go->RemoveComponentAtIndex(0);
                DestroySingleObject(c);
            }
            DestroySingleObject(go);
            ResetPlayerLoopHooks();
            SetApplicationTargetFrameRate(-1);
        }
        // The game object is already active when this is called, so the label and queues are set
        // before the component joins it: registration reads queues.
        TracedBehaviour* AddTraced(const char* label, int queues)
        {
            TracedBehaviour* b = static_cast<TracedBehaviour*>(Object::CreateObjectFromClassID(ClassID_TracedBehaviour, 0, nullptr, kCreateLocked));
            b->label = label;
            b->queues = queues;
            go->AddComponentInternal(b);
            return b;
        }
        // One frame after dt seconds of real time; what it called.
        Trace RunFrame(double dt)
        {
            // Moves the test clock instead of sleeping, so a frame of 30 seconds costs no real
            // time. Clearing the trace next discards what setup or the previous frame recorded,
            // and returning a copy keeps the result intact when another frame runs.
            clock.now += dt;
            Stages().clear();
            EXPECT_TRUE(PlayerLoop());
            return Stages();
        }
        // Frames 1 and 2 step once each (at 0 and 0.02); frame 3 measures.
        void RunStartFrames()
        {
            RunFrame(0.0);
            RunFrame(0.0);
        }
    };

    int CountOf(const Trace& t, const std::string& stage) { return int(std::count(t.begin(), t.end(), stage)); }

    // The expected entries of one fixed step. BeforeFixedSteps comes once per frame, ahead of the
    // first step only, so three steps give 6 + 5 + 5 = 16 entries.
    Trace FixedStep(bool first)
    {
        Trace t;
        if (first)
            t.push_back("physics:BeforeFixedSteps");
        for (const char* s : {"AudioFixedUpdate", "b:FixedUpdate", "AnimationUpdate", "physics:FixedStep", "delayed:1"})
            t.push_back(s);
        return t;
    }
}

TEST(PlayerLoop, StagesRunInFrameOrderWithLaggingFixedSteps)
{
    PlayerLoopFixture f;
    Trace first = f.RunFrame(0.0);
    EXPECT_EQ(0, CountOf(first, "PresentFrame")); // nothing to present yet
    EXPECT_EQ(1, CountOf(first, "b:FixedUpdate")); // the step at time 0
    f.RunFrame(0.0);

    // 0.02 + 0.065: the fixed clock lags three steps (0.04, 0.06, 0.08).
    Trace expected = {"CursorInside(true)", "PresentFrame", "ResetFrameStats", "GfxBeginFrame",
                      "UpdateContainerStreams", "UpdatePreloading", "NotifyInvisible",
                      "GarbageCollectRenderBuffers", "GarbageCollectTextMeshes", "UpdateInputAxes", "delayed:4"};
    for (int i = 0; i < 3; ++i)
    {
        Trace step = FixedStep(i == 0);
        expected.insert(expected.end(), step.begin(), step.end());
    }
    // Two labels repeat on purpose: "delayed:2" follows both Update and LateUpdate, and
    // AnimationUpdate runs here as well as in each fixed step.
    for (const char* s : {"physics:AfterFixedSteps", "DispatchGUIEvents", "b:Update", "delayed:2", "AnimationUpdate",
                          "physics:AfterUpdatePass", "network:NetworkUpdate", "master:NetworkUpdate", "b:LateUpdate",
                          "delayed:2", "AudioUpdate", "UpdateAllParticleSystems", "physics:BeforeRenderPass",
                          "ProcessSceneUpdateQueue", "UpdateAllSkinnedMeshes", "DeliverNativeMessages", "second:Update",
                          "RenderOffscreenCameras", "RenderCameras", "SendGUIRepaintEvent", "delayed:32",
                          "ClearIntermediateRenderers", "GfxEndFrame", "ScreenManagerUpdate", "EndInputFrame"})
        expected.push_back(s);
    EXPECT_EQ(expected, f.RunFrame(0.065));
    EXPECT_EQ(3, f.time->GetCullFrameCount());

    // No step due: no FixedUpdate and no BeforeFixedSteps, but AfterFixedSteps.
    Trace idle = f.RunFrame(0.005);
    // Time is now 0.085 + 0.005 = 0.09, still short of the next fixed step at 0.10.
    EXPECT_EQ(0, CountOf(idle, "b:FixedUpdate"));
    EXPECT_EQ(0, CountOf(idle, "physics:BeforeFixedSteps"));
    EXPECT_EQ(1, CountOf(idle, "physics:AfterFixedSteps"));
}

TEST(PlayerLoop, SceneVisibilityGetsTheLow16BitsOfTheCullFrameSigned)
{
    PlayerLoopFixture f;
    // The hook gets the count from before this frame's increment, cut to 16 bits and read as
    // signed. 0x8000 is 32768, which becomes 32768 - 65536 = -32768; 0x18001 keeps 0x8001, or
    // 32769, and becomes -32767.
    struct { int countBefore; int passed; } cases[] = {
        {0, 0}, {0x7fff, 32767}, {0x8000, -32768}, {0xffff, -1}, {0x10000, 0}, {0x18001, -32767},
    };
    for (auto& c : cases)
    {
        // The count can only be raised, so the cases must stay in ascending order. Each frame adds
        // one as well: after the 0x7fff case the count already stands at 0x8000.
        while (f.time->GetCullFrameCount() < c.countBefore)
            f.time->IncreaseCullFrameCount();
        f.RunFrame(0.0);
        EXPECT_EQ(c.passed, gCullFrame) << c.countBefore;
        EXPECT_EQ(c.countBefore + 1, f.time->GetCullFrameCount());
    }
}

TEST(PlayerLoop, AManagerGoneDuringTheFrameGetsNoFurtherHooks)
{
    PlayerLoopFixture f;
    f.RunStartFrames();
    // Update runs after AfterFixedSteps and before AfterUpdatePass, so the slot empties between
    // two physics hooks. The loop has to look the manager up again for each hook instead of
    // keeping a pointer from the start of the frame.
    f.traced->onUpdate = [] { SetManagerInContext(ManagerContext::kPhysicsManager, nullptr); };
    Trace t = f.RunFrame(0.02);
    EXPECT_EQ(1, CountOf(t, "physics:AfterFixedSteps"));
    EXPECT_EQ(0, CountOf(t, "physics:AfterUpdatePass"));
    EXPECT_EQ(0, CountOf(t, "physics:BeforeRenderPass"));
    EXPECT_EQ(1, CountOf(t, "network:NetworkUpdate"));
    f.traced->onUpdate = nullptr;
}

TEST(PlayerLoop, InvalidDeviceSkipsRendering)
{
    PlayerLoopFixture f;
    LogCapture log;
    f.RunStartFrames();
    gDeviceValid = false;
    Trace t = f.RunFrame(0.02);
    for (const char* skipped : {"physics:BeforeRenderPass", "UpdateAllSkinnedMeshes", "RenderOffscreenCameras",
                                "RenderCameras", "SendGUIRepaintEvent", "delayed:32", "ClearIntermediateRenderers"})
        EXPECT_EQ(0, CountOf(t, skipped)) << skipped;
    // A lost device drops only the drawing stages. Scripts, the scene update queue and the closing
    // GfxEndFrame still run, so begin and end stay paired.
    for (const char* kept : {"b:Update", "b:LateUpdate", "ProcessSceneUpdateQueue", "second:Update", "GfxEndFrame"})
        EXPECT_EQ(1, CountOf(t, kept)) << kept;
    EXPECT_EQ(1, log.CountOf("Skipped rendering frame because GfxDevice is in invalid state (device lost)"));
}

TEST(PlayerLoop, RecursiveCallIsRefusedAndTheFrameGoesOn)
{
    PlayerLoopFixture f;
    LogCapture log;
    // The refused inner call also returns true, so the refusal shows only in the log and in the
    // trace, where each stage still appears once.
    f.traced->onUpdate = [] { EXPECT_TRUE(PlayerLoop()); };
    Trace t = f.RunFrame(0.0);
    EXPECT_EQ(1, log.CountOf("PlayerLoop called recursively!"));
    EXPECT_EQ(1, CountOf(t, "b:Update"));
    EXPECT_EQ(1, CountOf(t, "b:LateUpdate"));
    EXPECT_EQ(1, CountOf(t, "GfxEndFrame"));
    f.traced->onUpdate = nullptr;
    f.RunFrame(0.0); // the guard is down again
    EXPECT_EQ(1, log.CountOf("PlayerLoop called recursively!"));
}

TEST(PlayerLoop, TimeScaleZeroRunsPausedFrameStepInsteadOfFixedSteps)
{
    PlayerLoopFixture f;
    f.RunStartFrames();
    f.time->SetTimeScale(0.0f);
    for (int i = 0; i < 3; ++i)
    {
        // 0.1 seconds would hold five fixed steps of 0.02 at normal speed. With the scale at zero
        // game time stands still, so no step falls due and the paused hook runs once per frame
        // instead.
        Trace t = f.RunFrame(0.1);
        EXPECT_EQ(1, CountOf(t, "physics:PausedFrameStep"));
        EXPECT_EQ(0, CountOf(t, "b:FixedUpdate"));
    }
}

TEST(PlayerLoop, TextFieldFocusDuringTheFrameResetsInputAxes)
{
    PlayerLoopFixture f;
    // The loop compares the text field state before and after the GUI events. The first frame goes
    // from false to true and resets the axes; the second starts at true and sees no change.
    gTextFieldFocusDuringFrame = true;
    EXPECT_EQ(1, CountOf(f.RunFrame(0.0), "ResetInputAxes"));
    // Focus held since before the frame: nothing to reset.
    EXPECT_EQ(0, CountOf(f.RunFrame(0.0), "ResetInputAxes"));
}

TEST(PlayerLoop, MouseOutsideTheScreenAndFrameArenaReset)
{
    PlayerLoopFixture f;
    // The edges count as inside, both at 0, 0 and at 320, 480. Half a pixel beyond either edge is
    // outside.
    struct { float x, y; bool inside; } cases[] = {
        {0, 0, true}, {320, 480, true}, {-0.5f, 10, false}, {10, 480.5f, false},
    };
    for (auto& c : cases)
    {
        gMouse[0] = c.x;
        gMouse[1] = c.y;
        Trace t = f.RunFrame(0.0);
        // The cursor report is the first thing a frame records, ahead of PresentFrame, so it is at
        // the front of the trace.
        EXPECT_EQ(c.inside ? "CursorInside(true)" : "CursorInside(false)", t.front()) << c.x << "," << c.y;
    }
    gMouse[0] = gMouse[1] = 10.0f;

    // Allocates from the frame arena during Update. When the frame is over, the arena still has
    // one block, but its cursor is back at the start: the memory is kept for the next frame while
    // its contents expire.
    f.traced->onUpdate = [] { gFrameArena.Allocate(0x30000, 4); };
    f.RunFrame(0.0);
    // An assertion that ends the test, because the next line dereferences the first block.
    ASSERT_EQ(1, gFrameArena.GetBlockCount());
    EXPECT_EQ(gFrameArena.GetFirstBlock()->blockStart, gFrameArena.GetFirstBlock()->cursor);
    f.traced->onUpdate = nullptr;
}

TEST(PlayerLoop, TargetFrameRate)
{
    PlayerLoopFixture f;
    // With a quality manager and a vSync count above zero, the rate is refresh / count whatever
    // the target: 60 / 2 = 30, 60 / 3 = 20. A refresh rate of 0 counts as 60, so 120 with count 2
    // gives 30. Otherwise a negative target gives 1000, 0 stays 0 for no limit, and 5000 is capped
    // at 1000.
    struct { int target; bool quality; int vSync; int refresh; int expected; } cases[] = {
        {-1, false, 0, 60, 1000}, {0, false, 0, 60, 0}, {30, false, 0, 60, 30}, {5000, false, 0, 60, 1000},
        {-1, true, 0, 60, 1000}, {-1, true, 2, 60, 30}, {-1, true, 3, 60, 20}, {120, true, 2, 0, 30},
        {45, false, 2, 60, 45}, {-7, false, 0, 60, 1000},
    };
    // It only has to occupy the slot, since the vSync count itself comes from the hook. The row
    // with target 45 and count 2 leaves the slot empty, and the count is then ignored.
    RecordingManager quality("quality");
    for (auto& c : cases)
    {
        SetApplicationTargetFrameRate(c.target);
        // The getter returns the target as it was set, even -7 or 5000; only GetTargetFrameRate
        // applies the limits.
        EXPECT_EQ(c.target, GetApplicationTargetFrameRate());
        SetManagerInContext(ManagerContext::kQualitySettings, c.quality ? &quality : nullptr);
        gVSyncCount = c.vSync;
        gRefreshRate = c.refresh;
        EXPECT_EQ(c.expected, GetTargetFrameRate()) << c.target << " vSync " << c.vSync;
    }
    // quality is a local declared after the fixture, so it is destroyed before the fixture's
    // destructor empties the slots. The slot has to be cleared here.
    SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
}

namespace
{
    struct PauseFixture : PlayerLoopFixture
    {
        // Not put into the context by the fixture. A test that wants pause changes to take effect
        // sets it as kBuildSettings; with that slot empty SetPlayerPauseState is ignored.
        RecordingManager buildSettings{"build"};
        std::vector<Vexel::GameObject*> objects;

        // The listener is the object's only component, which is why the tests and the destructor
        // fetch it at index 0. An inactive object still gets one, so its silence comes from being
        // inactive.
        Vexel::GameObject* AddListener(const char* name, bool active)
        {
            Vexel::GameObject* g = CreateObjectFromCode<Vexel::GameObject>();
            g->ResetToDefaults();
            g->SetName(name);
            g->AddComponentInternal(static_cast<Vexel::Component*>(
                Object::CreateObjectFromClassID(ClassID_PauseListener, 0, nullptr, kCreateLocked)));
            if (active)
                g->Activate();
            objects.push_back(g);
            return g;
        }
        ~PauseFixture()
        {
            // The pause state outlives the fixture, so it is put back for the next test. Resuming
            // broadcasts to the listeners and therefore has to come before they are destroyed.
            if (GetPlayerPauseState() != kPlayerRunning)
                SetPlayerPauseState(kPlayerRunning);
            for (Vexel::GameObject* g : objects)
            {
                if (FindObjectByInstanceID(g->GetInstanceID()) == nullptr)
                    continue;
                Object* c = g->GetComponentPtrAtIndex(0);
                g->RemoveComponentAtIndex(0);
                DestroySingleObject(c);
                DestroySingleObject(g);
            }
        }
    };
}

TEST(PlayerPause, IgnoredBeforeTheGlobalManagersExist)
{
    PauseFixture f;
    f.AddListener("a", true);
    Stages().clear();
    // kBuildSettings is still empty here, so the call changes no state and reaches neither the
    // audio hook nor the active listener.
    SetPlayerPauseState(kPlayerPaused);
    EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
    EXPECT_TRUE(Stages().empty());
}

TEST(PlayerPause, PauseAndResumeBroadcastOnceToActiveObjectsInIDOrder)
{
    PauseFixture f;
    SetManagerInContext(ManagerContext::kBuildSettings, &f.buildSettings);
    // Run-time IDs count down: c is the lowest, so it hears first.
    f.AddListener("a", true);
    f.AddListener("b", false);
    f.AddListener("c", true);
    f.RunStartFrames();

    Stages().clear();
    SetPlayerPauseState(kPlayerPaused);
    SetPlayerPauseState(kPlayerPaused); // already paused: nothing
    EXPECT_EQ(kPlayerPaused, GetPlayerPauseState());
    // Audio and cursor are dealt with before any listener hears of the pause. b is inactive and
    // missing from the list.
    EXPECT_EQ((Trace{"AudioSetPause(true)", "CursorInside(false)", "AllowCursorLock(false)", "c:paused", "a:paused"}),
              Stages());

    Stages().clear();
    SetPlayerPauseState(kPlayerRunning);
    // Resuming makes no cursor calls of its own; the next frame reports the cursor position as its
    // first stage.
    EXPECT_EQ((Trace{"AudioSetPause(false)", "c:resumed", "a:resumed"}), Stages());

    // The frame after the change advances 0.02 s whatever time passed.
    double before = f.time->GetCurTime();
    f.RunFrame(30.0);
    // The expected value is the float 0.02f widened to double, because the step is stored as a
    // float. The double literal 0.02 differs from it by about 4.5e-10, more than this comparison
    // allows.
    EXPECT_DOUBLE_EQ(double(0.02f), f.time->GetCurTime() - before);
}

TEST(PlayerPause, ReceiversDestroyedOrDeactivatedEarlierAreSkipped)
{
    PauseFixture f;
    SetManagerInContext(ManagerContext::kBuildSettings, &f.buildSettings);
    Vexel::GameObject* a = f.AddListener("a", true);
    Vexel::GameObject* b = f.AddListener("b", true);
    Vexel::GameObject* c = f.AddListener("c", true); // lowest ID: first
    // Static, because onPause is a plain function pointer and its lambda cannot capture a local.
    static Vexel::GameObject* victim;
    victim = b;
    // c hears first and switches b off before its turn. b must then be skipped, while a, which
    // comes later, is still reached.
    static_cast<PauseListener*>(c->GetComponentPtrAtIndex(0))->onPause = [] { victim->Deactivate(0); };
    Stages().clear();
    SetPlayerPauseState(kPlayerPaused);
    EXPECT_EQ(0, CountOf(Stages(), "b:paused"));
    EXPECT_EQ(1, CountOf(Stages(), "a:paused"));
    EXPECT_EQ(1, CountOf(Stages(), "c:paused"));
    // The fixture's destructor resumes the player, and that broadcast would run the callback a
    // second time.
    static_cast<PauseListener*>(c->GetComponentPtrAtIndex(0))->onPause = nullptr;
    (void)a;
}

TEST(PlayerPause, TaggedReceiversKeepIDOrderAndLateActivationsHearNothing)
{
    PauseFixture f;
    SetManagerInContext(ManagerContext::kBuildSettings, &f.buildSettings);
    f.AddListener("a", true);
    Vexel::GameObject* b = f.AddListener("b", true);
    Vexel::GameObject* c = f.AddListener("c", true); // lowest ID: first
    static Vexel::GameObject* late;
    // Created last, so its ID is lower still than c's, but it is inactive when the broadcast
    // begins. Being activated from within c's callback does not add it to the receivers.
    late = f.AddListener("late", false);
    b->SetTag(5); // tagged objects live in another list; the order is by ID all the same
    static_cast<PauseListener*>(c->GetComponentPtrAtIndex(0))->onPause = [] { late->Activate(); };
    Stages().clear();
    SetPlayerPauseState(kPlayerPaused);
    // Keeps only the listeners' entries, leaving out the audio and cursor calls that come before
    // them.
    Trace heard;
    for (const std::string& s : Stages())
        if (s.find(":paused") != std::string::npos)
            heard.push_back(s);
    EXPECT_EQ((Trace{"c:paused", "b:paused", "a:paused"}), heard);
    static_cast<PauseListener*>(c->GetComponentPtrAtIndex(0))->onPause = nullptr;
}

TEST(PlayerPause, RunInBackgroundResumes)
{
    PauseFixture f;
    SetManagerInContext(ManagerContext::kBuildSettings, &f.buildSettings);
    f.AddListener("a", true);
    SetPlayerPauseState(kPlayerPaused);
    Stages().clear();
    SetRunInBackground(false); // unchanged: nothing
    EXPECT_TRUE(Stages().empty());
    // Turning the flag on while paused resumes the player and tells the listeners. Turning it off
    // later does not pause again, so the two directions are not mirror images.
    SetRunInBackground(true);
    EXPECT_TRUE(GetRunInBackground());
    EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
    EXPECT_EQ(1, CountOf(Stages(), "a:resumed"));
    Stages().clear();
    SetRunInBackground(false); // only the flag
    EXPECT_FALSE(GetRunInBackground());
    EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
    EXPECT_TRUE(Stages().empty());
}

TEST(PlayerLoop, DefaultStagesRunWithoutTheirManagers)
{
    PlayerLoopFixture f;
    // Puts back the default hooks after the fixture installed its recording ones, so engine stages
    // leave no entries. The delayed call manager stays in place, as the expected trace needs it.
    ResetPlayerLoopHooks();
    SetManagerInContext(ManagerContext::kPhysicsManager, nullptr);
    SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
    SetManagerInContext(ManagerContext::kMasterServerInterface, nullptr);
    LogCapture log;
    // Gets past the start frames, so the frame compared below is an ordinary one with a single
    // fixed step due.
    for (int i = 0; i < 3; ++i)
        f.RunFrame(0.02);
    // Scripts and delayed calls still ran; nothing was logged.
    Trace t = f.RunFrame(0.02);
    EXPECT_EQ((Trace{"delayed:4", "b:FixedUpdate", "delayed:1", "b:Update", "delayed:2", "b:LateUpdate", "delayed:2",
                     "second:Update", "delayed:32"}), t);
    EXPECT_TRUE(log.Get().empty());
    EXPECT_FALSE(GetRunInBackground());
}

TEST(PlayerLoop, FramesArePacedToTheTargetRate)
{
    PlayerLoopFixture f;
    // The loop lets a frame end 0.0001 seconds short of its full length. At 30 frames a second,
    // four frames take 4 * (1/30 - 0.0001), about 0.1329 seconds; at the default 1000 they take 4
    // * 0.0009 = 0.0036.
    struct { int target; double minimumFrame; } cases[] = {
        {-1, 1.0 / 1000 - 0.0001}, {30, 1.0 / 30 - 0.0001}, {0, 0.0},
    };
    for (auto& c : cases)
    {
        SetApplicationTargetFrameRate(c.target);
        f.RunFrame(0.0); // sets the frame mark
        // RunFrame(0.0) adds nothing to the clock itself, so whatever it gains from here on is
        // time the loop spent waiting.
        double start = f.clock.now;
        for (int i = 0; i < 4; ++i)
            f.RunFrame(0.0); // frames that take no time of their own
        EXPECT_NEAR(4 * c.minimumFrame, f.clock.now - start, 1e-9) << c.target;
    }
}
