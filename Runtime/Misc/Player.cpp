/*
 * Carries the player from engine start-up through its frames to shutdown. Start-up has two halves,
 * without and then with graphics, and each ends by loading managers from "mainData", which the
 * frame then finds through the manager context. PlayerLoop runs one frame in a fixed order:
 * clocks, finished loads, fixed steps, updates, rendering and the clean-up of input and frame
 * memory. The work of other subsystems is reached through two hook tables, which have to be filled
 * in before the stage that calls them. Shutdown tells scripts first and then deletes objects, with
 * managers near the end and the persistent manager last.
 */
#include "Runtime/Misc/Player.h"
#include "Runtime/Allocator/BlockArena.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerBroadcast.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace
{
    int gPlayerPauseState = kPlayerRunning;
    // Negative means the game set no limit; GetTargetFrameRate turns it into 1000.
    int gTargetFrameRate = -1;
    bool gFirstFrame = true;
    // Set for the length of PlayerLoop, so that a call from inside a hook or script is caught.
    bool gInsidePlayerLoop = false;

    GameManager* ManagerInSlot(int slot)
    {
        // The cast is unchecked, so the slot must be one that holds a GameManager. An empty slot
        // gives null, which callers test for.
        return static_cast<GameManager*>(GetManagerPtrFromContext(slot));
    }

    // Looked up at each stage: a hook runs only while its slot holds a manager.
    GameManager* Physics()
    {
        return ManagerInSlot(ManagerContext::kPhysicsManager);
    }

    void RunDelayedCalls(int mask)
    {
        // The mask picks the group of calls that is due at this stage. Without a manager nothing
        // is run.
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->Update(mask);
    }
}

void BeginPlayerFrame()
{
    // Shows what the previous pass of PlayerLoop drew, then clears the counters for the new one.
    // This is why the first frame skips it.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.PresentFrame();
    hooks.ResetFrameStats();
}

int GetApplicationTargetFrameRate()
{
    return gTargetFrameRate;
}

void SetApplicationTargetFrameRate(int rate)
{
    gTargetFrameRate = rate;
}

int GetTargetFrameRate()
{
    // A vertical sync count above zero overrides the rate the game asked for, but only once
    // quality settings are loaded. A 60 Hz screen with a count of 2 gives 30, whatever
    // gTargetFrameRate holds.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    int rate = gTargetFrameRate;
    if (GetManagerPtrFromContext(ManagerContext::kQualitySettings) != nullptr)
    {
        int vSyncCount = hooks.GetVSyncCount();
        if (vSyncCount > 0)
        {
            int refresh = hooks.GetScreenRefreshRate();
            // A screen that reports no usable refresh rate is taken as 60 Hz.
            if (refresh <= 0)
                refresh = 60;
            rate = refresh / vSyncCount;
        }
    }
    // The unset rate of -1 gives 1000, and so does a request for 2000, while 30 stays 30.
    if (rate < 0)
        return 1000;
    return rate < 1000 ? rate : 1000;
}

void UpdateMouseInsideScreen()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    float x, y;
    int width, height;
    // When the position or the size is not to be had, the cursor state stays as it was last set.
    if (!hooks.GetMousePosition(x, y) || !hooks.GetScreenSize(width, height))
        return;
    // All four edges count as inside: on a screen 800 wide, x = 800 is in and x = 800.5 is out.
    bool inside = x >= 0.0f && x <= static_cast<float>(width) && y >= 0.0f && y <= static_cast<float>(height);
    hooks.SetCursorInsideWindow(inside);
}

void RunEndOfFrameCalls()
{
    RunDelayedCalls(DelayedCallManager::kEndOfFrame);
}

void ResetPlayerLoopFirstFrame()
{
    // The next PlayerLoop then begins without presenting, as on the very first frame.
    gFirstFrame = true;
}

bool PlayerLoop()
{
    if (gInsidePlayerLoop)
    {
        // Log readers match these two messages by their historical lines.
        LOG_AT_UNIT("PlayerLoop called recursively!", kError, "Runtime/Misc/Player", 1137, 0);
        return true;
    }
    // Cleared only at the bottom of the function. An early return added in between would have to
    // clear it too, or every later call would stop at the recursion message.
    gInsidePlayerLoop = true;

    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    TimeManager& time = GetTimeManager();

    UpdateMouseInsideScreen();
    if (!gFirstFrame)
        BeginPlayerFrame();
    gFirstFrame = false;
    hooks.GfxBeginFrame();
    // Read once, so that a change made by a script in the middle of the frame does not split it;
    // the new state counts from the next frame.
    const bool playing = IsWorldPlaying();

    // The wait for the frame rate comes before the clock is updated, so the rest of the frame
    // works with the time after the wait.
    time.WaitForTargetFrameRate(GetTargetFrameRate());
    time.Update();
    hooks.ProcessScriptReleases();

    hooks.UpdateContainerStreams();
    // A level that finished loading is in place before this frame's scripts.
    hooks.UpdatePreloading();

    // Only the low 16 bits are passed, as a signed number: a count of 70000 arrives as 4464, and
    // 40000 as -25536. The count is raised afterwards, so the hook gets the value of the frame
    // just past.
    hooks.NotifyInvisible(static_cast<int16_t>(time.GetCullFrameCount() & 0xffff));
    time.IncreaseCullFrameCount();
    hooks.GarbageCollectRenderBuffers();
    hooks.GarbageCollectTextMeshes();

    if (playing)
        hooks.UpdateInputAxes();

    RunDelayedCalls(DelayedCallManager::kRunStartupFrame);

    // A time scale this close to zero counts as paused. The comparison allows for rounding, where
    // a test for exactly zero would not.
    if (std::fabs(time.GetTimeScale()) < 1e-6f)
        if (GameManager* physics = Physics())
            physics->PausedFrameStep();

    bool firstFixedStep = true;
    // One frame may run several fixed steps or none, as the fixed clock catches up with the
    // frame's time.
    while (time.StepFixedTime())
    {
        // Not playing: the fixed clock still catches up, but no step runs.
        if (!playing)
            continue;
        // Once a frame, and only if a step really runs; AfterFixedSteps below is called while
        // playing even when there was no step.
        if (GameManager* physics = Physics(); physics && firstFixedStep)
            physics->BeforeFixedSteps();
        firstFixedStep = false;
        hooks.AudioFixedUpdate();
        // Scripts run before the physics step, so what they change acts in this same step. Delayed
        // calls of the fixed rate come after it and see its result.
        GetFixedBehaviourManager().Update();
        hooks.AnimationUpdate();
        if (GameManager* physics = Physics())
            physics->FixedStep();
        RunDelayedCalls(DelayedCallManager::kRunFixedFrameRate);
    }
    if (GameManager* physics = Physics(); physics && playing)
        physics->AfterFixedSteps();

    // Kept from before the GUI events, which may move the keyboard focus. The end of the frame
    // compares against it to see whether focus was gained.
    const bool hadTextFieldInput = hooks.GetTextFieldInput();
    hooks.DispatchGUIEvents();
    GetBehaviourManager().Update();
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);

    if (playing)
    {
        hooks.AnimationUpdate();
        if (GameManager* physics = Physics())
            physics->AfterUpdatePass();
        if (GameManager* network = ManagerInSlot(ManagerContext::kNetworkManager))
            network->NetworkUpdate();
        if (GameManager* masterServer = ManagerInSlot(ManagerContext::kMasterServerInterface))
            masterServer->NetworkUpdate();
    }

    GetLateBehaviourManager().Update();
    // The same mask a second time, so that calls that came due since the first pass, for instance
    // from the late updates, need not wait a frame.
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
    hooks.AudioUpdate();
    hooks.UpdateAllParticleSystems();

    if (GameManager* physics = Physics(); physics && playing && hooks.IsGfxDeviceValid())
        physics->BeforeRenderPass();
    hooks.ProcessSceneUpdateQueue();
    if (hooks.IsGfxDeviceValid())
        hooks.UpdateAllSkinnedMeshes();

    hooks.DeliverNativeMessages();
    GetUpdateManager().Update();

    if (hooks.IsGfxDeviceValid())
    {
        hooks.RenderOffscreenCameras();
        hooks.RenderCameras();
        hooks.SendGUIRepaintEvent();
        // After all cameras and the GUI have drawn, and only on a frame that renders.
        RunEndOfFrameCalls();
        hooks.ClearIntermediateRenderers();
    }
    else
    {
        LOG_AT_UNIT("Skipped rendering frame because GfxDevice is in invalid state (device lost)", kLog, "Runtime/Misc/Player", 1466, 0);
    }

    // Runs whether or not the frame was drawn, since GfxBeginFrame above was called in either
    // case.
    hooks.GfxEndFrame();
    hooks.ScreenManagerUpdate();
    hooks.EndInputFrame();
    // A text field that took keyboard focus this frame leaves no key or axis
    // state behind.
    if (hooks.GetTextFieldInput() && !hadTextFieldInput)
        hooks.ResetInputAxes();

    // Nothing taken from the frame arena may be held beyond this point.
    gFrameArena.Reset(false);
    gInsidePlayerLoop = false;
    return true;
}

int GetPlayerPauseState()
{
    return gPlayerPauseState;
}

void StorePlayerPauseStateForShutdown()
{
    // Sets the state without the audio pause or the message to scripts. A later request to pause
    // finds the state already set and does nothing.
    gPlayerPauseState = kPlayerPaused;
}

void SetPlayerPauseState(int state)
{
    if (state == gPlayerPauseState)
        return;
    // Before the global managers are loaded there is nobody to tell.
    if (GetManagerPtrFromContext(ManagerContext::kBuildSettings) == nullptr)
        return;

    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.AudioSetPause(state != kPlayerRunning);
    if (TimeManager* time = GetTimeManagerPtr())
        time->NotifyPauseChanged();

    if (state == kPlayerPaused)
    {
        hooks.SetCursorInsideWindow(false);
        hooks.SetAllowCursorLock(false);
        // Stored before the broadcast, so a script that asks for the state in its handler gets the
        // new one, and one that sets it again returns at the first test.
        gPlayerPauseState = state;
        BroadcastMessageToAllGameObjects(kOnApplicationPause, MessageData::Bool(true));
    }
    else
    {
        gPlayerPauseState = state;
        BroadcastMessageToAllGameObjects(kOnApplicationPause, MessageData::Bool(false));
    }
}

bool GetRunInBackground()
{
    return GetPlayerLoopHooks().GetRunInBackground();
}

void SetRunInBackground(bool run)
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    if (hooks.GetRunInBackground() == run)
        return;
    hooks.SetRunInBackground(run);
    // Allowing background running also resumes a paused player. Forbidding it leaves the pause
    // state alone.
    if (run)
        SetPlayerPauseState(kPlayerRunning);
}

// ---------------------------------------------------------------------------
// Engine start-up and shutdown.

namespace
{
    // Stands in for a service that is not installed, so lifecycle hooks can be called without a
    // null test. A hook added to the table needs a default below as well.
    void NoService() {}
    void DestroyGameObjectImmediate(Object* gameObject) { DestroyObjectImmediate(gameObject); }

    EngineLifecycleHooks MakeDefaultLifecycleHooks()
    {
        EngineLifecycleHooks h;
        h.CreateRenderBufferManager = NoService;
        h.DeleteRenderBufferManager = NoService;
        h.ReleaseAllRenderBuffers = NoService;
        h.CreateGUIEventManager = NoService;
        h.DestroyGUIEventManager = NoService;
        h.CreateGUIClipStack = NoService;
        h.DeleteGUIClipStack = NoService;
        h.InitializeShaders = NoService;
        h.CleanupShaders = NoService;
        h.CreateDefaultShader = NoService;
        h.InitializeBuiltinResources = NoService;
        h.CreateIdentityTransform = NoService;
        h.DestroyIdentityTransform = NoService;
        h.FlushTextMeshes = NoService;
        h.StopPreloadManager = NoService;
        h.DestroyPreloadManager = NoService;
        h.ShutdownInput = NoService;
        h.CleanupScriptingRuntime = NoService;
        h.DestroyObjectImmediate = DestroyGameObjectImmediate;
        return h;
    }

    EngineLifecycleHooks gLifecycleHooks = MakeDefaultLifecycleHooks();
    bool gEngineGraphicsInitialized = false;

    const char* const kMainData = "mainData";

    // Object flag bits the destruction passes read: hide-flags value 4
    // marks an object to keep.
    bool IsKeepMarked(const Object* o)
    {
        // Tests the one bit and ignores the others: flags of 5 are marked, flags of 3 are not.
        return (o->GetHideFlags() & 4) != 0;
    }

    template<class Predicate, class Action>
    void ForEachLiveObject(Predicate predicate, Action action)
    {
        // Listed afresh and looked up again: an action may delete others.
        std::vector<SInt32> ids;
        Object::FindAllDerivedObjects(0, &ids);
        for (SInt32 id : ids)
        {
            // Null for an object that an earlier action took with it, such as a child deleted with
            // its parent. Objects made during the pass are not in the list and are not visited.
            Object* o = FindObjectByInstanceID(id);
            if (o != nullptr && predicate(o))
                action(o);
        }
    }
}

EngineLifecycleHooks& GetEngineLifecycleHooks()
{
    return gLifecycleHooks;
}

void ResetEngineLifecycleHooks()
{
    gLifecycleHooks = MakeDefaultLifecycleHooks();
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder)
{
    const std::string mainDataPath = AppendPathName(dataFolder, kMainData);
    if (!IsFileCreated(mainDataPath))
    {
        // The folder looked in, and why nothing was found there, in the
        // system's words.
        struct stat status;
        std::string where = dataFolder, reason;
        // errno is read straight after the failed stat, before another call can overwrite it.
        if (stat(dataFolder.c_str(), &status) != 0)
            reason = std::strerror(errno);
        else if (!S_ISDIR(status.st_mode))
            reason = std::strerror(ENOTDIR);
        else
        {
            where = mainDataPath;
            // The folder is there, so the fault lies with mainData itself: the system's reason if
            // stat fails, or "not a file" if, say, a directory has that name.
            reason = stat(mainDataPath.c_str(), &status) != 0 ? std::strerror(errno) : "not a file";
        }
        PrintConsoleMessage("No mainData file was found, quitting player! (%s: %s)\n", where.c_str(), reason.c_str());
        return false;
    }
    InitPersistentManager(2);
    // Later loads pass the bare name "mainData", which is looked up from this folder.
    SetCurrentDirectory(dataFolder);
    // Scripts and plug-ins find the data folder the player was given, not
    // one named after the bundle.
    SetDataFolder(dataFolder);
    // The built-in resources lie in the data folder itself, whatever it is
    // called (--data may name any folder, not only a bundle's "Data").
    GetPersistentManager()->SetPathRemap(kBuiltinResourcesPath, AppendPathName(dataFolder, "vexel default resources"));
    // Classes have to be registered before the managers in mainData can be made from it.
    InitializeEngineNoGraphics();
    std::string error = PreloadGlobalManagers(kMainData);
    if (!error.empty())
    {
        PrintConsoleMessage("PlayerInitEngineNoGraphics settings: %s (data folder \"%s\")\n", error.c_str(), dataFolder.c_str());
        return false;
    }
    return true;
}

bool InitializeEngineNoGraphics()
{
    // The calling thread becomes the main thread, so this must be run from the one that will run
    // the frames.
    Thread::ms_MainThreadID = Thread::GetCurrentThreadID();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    MessageHandler::InitializeMessageIDs();
    GetManagerContext().InitializeClassIDs();
    RegisterDefaultTagsAndLayers();
    // Hooks have to be installed before this point; one set later has missed its call, and the
    // default did nothing in its place.
    gLifecycleHooks.CreateRenderBufferManager();
    CreateScreenManager();
    gLifecycleHooks.CreateGUIEventManager();
    gLifecycleHooks.CreateGUIClipStack();
    return true;
}

bool InitializeEngineGraphics()
{
    // A repeated call succeeds without making the job scheduler or the shaders twice.
    if (gEngineGraphicsInitialized)
        return true;
    CreateJobScheduler();
    gLifecycleHooks.InitializeShaders();
    Object::PostInitializeAllClasses();
    MessageHandler::BuildClassForwarders();
    gLifecycleHooks.InitializeBuiltinResources();
    gLifecycleHooks.CreateDefaultShader();
    gEngineGraphicsInitialized = true;
    return true;
}

bool PlayerInitEngineGraphics()
{
    InitializeEngineGraphics();
    // An empty string means success; otherwise it holds the reason, which goes to the console.
    std::string error = PlayerLoadGlobalManagers(kMainData);
    if (!error.empty())
    {
        PrintConsoleMessage("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    gLifecycleHooks.CreateIdentityTransform();
    return true;
}

void NotifyApplicationQuit()
{
    // Without player settings the whole notice is skipped, including the stop of the preload
    // manager at the end.
    if (GetManagerPtrFromContext(ManagerContext::kPlayerSettings) == nullptr)
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->QuitApplication();
    // Scripts hear of the quit while all objects live and before the network sessions are reset.
    BroadcastMessageToAllGameObjects(kOnApplicationQuit, MessageData());
    if (GameManager* network = ManagerInSlot(ManagerContext::kNetworkManager))
        network->ResetSession();
    if (GameManager* masterServer = ManagerInSlot(ManagerContext::kMasterServerInterface))
        masterServer->ResetSession();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        // Gives the cursor back to the desktop, visible and unlocked, whatever the game had set.
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(false);
        screen->SetAllowCursorLock(false);
    }
    gLifecycleHooks.StopPreloadManager();
}

void PlayerCleanup(bool cleanupEverything, bool forceQuit)
{
    StorePlayerPauseStateForShutdown();
    NotifyApplicationQuit();
    gLifecycleHooks.DestroyPreloadManager();
    // After the quit message, so that preferences scripts write in their quit handlers are saved
    // too.
    PlayerPrefs::Synchronize();
    CleanupEngine();
    gLifecycleHooks.CleanupScriptingRuntime();
    gLifecycleHooks.ShutdownInput();
    // Last, because DestroyAllObjects still takes the managers out of it. It is null when start-up
    // ended before making it.
    if (GetPersistentManager() != nullptr)
        CleanupPersistentManager();
}

void CleanupEngine()
{
    gLifecycleHooks.FlushTextMeshes();
    // Comes before the class clean-up, since deleting objects still needs their class data.
    DestroyAllObjects();
    CleanupRegisteredMessageIdentifiers();
    Object::CleanupAllClasses();
    gLifecycleHooks.CleanupShaders();
    gLifecycleHooks.DeleteRenderBufferManager();
    gLifecycleHooks.DestroyGUIEventManager();
    // The scheduler is made only by InitializeEngineGraphics, so a start-up that never got that
    // far has none to destroy.
    if (gEngineGraphicsInitialized)
        DestroyJobScheduler();
    gLifecycleHooks.DeleteGUIClipStack();
    DestroyScreenManager();
}

void DestroyAllObjects()
{
    auto isGameObject = [](Object* o) { return o->IsDerivedFrom(ClassID_GameObject); };
    auto destroyGameObject = [](Object* o) { gLifecycleHooks.DestroyObjectImmediate(o); };
    // Ordinary game objects go first and those marked to keep in the next pass, so the kept ones
    // outlive the level's. Persistent ones are left for the passes under the lock.
    ForEachLiveObject([&](Object* o) { return isGameObject(o) && !o->IsPersistent() && !IsKeepMarked(o); }, destroyGameObject);
    ForEachLiveObject([&](Object* o) { return isGameObject(o) && !o->IsPersistent(); }, destroyGameObject);

    // The managers leave the persistent manager before the object lock is
    // taken: a load still in flight takes the persistent manager's lock,
    // then the object lock, and the other order could leave both waiting.
    ManagerContext& context = GetManagerContext();
    if (PersistentManager* pm = GetPersistentManager())
        for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
            if (Object* manager = context.m_Managers[slot])
                pm->ForgetPersistentObject(manager->GetInstanceID(), 0);

    gLifecycleHooks.DestroyIdentityTransform();
    LockObjectCreation();
    gLifecycleHooks.FlushTextMeshes();
    gLifecycleHooks.ReleaseAllRenderBuffers();

    auto isManager = [](Object* o) { return o->IsDerivedFrom(ClassID_GameManager); };
    // Both passes spare the managers, so that objects being deleted can still reach them through
    // the context. Marked objects again go second.
    ForEachLiveObject([&](Object* o) { return !isManager(o) && !IsKeepMarked(o); }, Object::DeleteWithAllocator);
    ForEachLiveObject([&](Object* o) { return !isManager(o); }, Object::DeleteWithAllocator);

    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = context.m_Managers[slot];
        if (manager == nullptr)
            continue;
        Object::DeleteWithAllocator(manager);
        // Emptied at once, so that a manager deleted later in the loop does not find a dead one in
        // the context.
        context.m_Managers[slot] = nullptr;
    }
    // Takes what is left: managers that sat in no slot, and one in slot 0, which the loops above
    // leave out.
    ForEachLiveObject([](Object*) { return true; }, Object::DeleteWithAllocator);
    UnlockObjectCreation();
}
