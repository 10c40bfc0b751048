#include "Runtime/Threads/StartThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Classes/AppController.h"
#include "PlatformDependent/Plugins/PluginSupport.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/ExportGenerated/GUIBindings.h"
#include "Classes/iPhone_GlesSupport.h"
#include "Classes/PlayerInput.h"
#include "PlatformDependent/Linux/TiltSource.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/NativeMessageQueue.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "PlatformDependent/Linux/Movie/MovieScreen.h"
#include "PlatformDependent/Linux/WebView/WebPageView.h"
#include "PlatformDependent/iPhonePlayer/PlatformWWW.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSetup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameObjectUtilityScripting.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Scripting/LevelLoadingScripting.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/VexelWebStream.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/ExportGenerated/RenderingScripting.h"
#include "Runtime/ExportGenerated/VexelEnginePhysics.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace
{
    bool gInitializationComplete = false;
    bool gForceAutorotation = false;
    HostStartupHooks gStartupHooks;
    void (*gHostLineSink)(const char*) = nullptr;
    void (*gFrameObserver)(double) = nullptr;
    std::chrono::steady_clock::time_point gFrameStart = std::chrono::steady_clock::now();

    void PresentDeviceFrame()
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->PresentFrame();
    }

    void ResetDeviceFrameStats()
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->GetStats().ResetFrame();
    }

    void DeliverNativeMessages()
    {
        GetNativeMessageQueue().DeliverAll();
    }

    void ApplyOrientationSettings()
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        ScreenManager* screen = GetScreenManagerPtr();
        if (settings == nullptr || screen == nullptr)
            return;
        screen->SetOrientationAllowed(kAutorotateToPortrait, settings->allowedAutorotateToPortrait);
        screen->SetOrientationAllowed(kAutorotateToPortraitUpsideDown, settings->allowedAutorotateToPortraitUpsideDown);
        screen->SetOrientationAllowed(kAutorotateToLandscapeRight, settings->allowedAutorotateToLandscapeRight);
        screen->SetOrientationAllowed(kAutorotateToLandscapeLeft, settings->allowedAutorotateToLandscapeLeft);
        static const int kRequested[] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft, kAutoRotation};
        const int index = settings->defaultScreenOrientation;
        screen->SetRequestedOrientation(index >= 0 && index <= 4 ? kRequested[index] : kScreenOrientationUnknown);
    }

    void OnTiltSample(const TiltSample& sample, void* user)
    {
        static_cast<AppController*>(user)->DidAccelerate(sample.x, sample.y, sample.z, sample.timestamp);
    }

    // The game's saves that did not reach the disk (the preferences, the
    // game service's store): each file that starts failing is said in the
    // log, and the player is told once in the game, until saves go through
    // again. Every later save tries again. A save in place whose folder
    // could not be synced is the player's progress kept: it is said in the
    // log only (the writer makes it again), and ends a failure as a save
    // does. A stored file that is kept as it is (it could not be read, or
    // another program changed it) is told on its own, once: it never saves
    // again in the run, so it must not stand for, and hide, the saves that
    // fail later.
    std::set<std::string> gFailingSaves;
    std::set<std::string> gKeptFiles;
    bool gSaveNoticeShown = false;
    bool gShuttingDown = false;

    void OnBackgroundSave(const StoredFileReport& report)
    {
        const std::string& path = report.path;
        if (IsStoredOutcome(report.outcome))
        {
            if (report.outcome == kStoredFileSaved)
                LogString(BackgroundSaveLine(report));
            else
                ErrorString(BackgroundSaveLine(report));
            gFailingSaves.erase(path);
            if (gFailingSaves.empty())
                gSaveNoticeShown = false;
            return;
        }
        // An unreadable file's owner has said in the log why it keeps it.
        const bool replaced = report.outcome == kStoredFileKept;
        if (report.outcome == kStoredFileUnreadable || replaced)
        {
            if (replaced)
                ErrorString(BackgroundSaveLine(report));
            if (!gKeptFiles.insert(path).second || gShuttingDown)
                return;
            if (replaced)
                PluginShowBox("notice", "Progress not saved",
                              "Another program changed your saved progress while the game ran (" + path +
                                  ").\n\nIts file is kept as it is; this game does not save over it.",
                              {"OK"}, 0);
            else
                PluginShowBox("notice", "Progress not read",
                              "The game could not read your saved progress: " + StoredFileError(report.error) + " (" + path +
                                  ").\n\nThe file is kept as it is; this game does not save over it.",
                              {"OK"}, 0);
            return;
        }
        ErrorString(BackgroundSaveLine(report));
        gFailingSaves.insert(path);
        if (gSaveNoticeShown || gShuttingDown)
            return;
        gSaveNoticeShown = true;
        PluginShowBox("notice", "Progress not saved",
                      "The game could not save your progress: " + StoredFileSaveError(report.error) + " (" + path +
                          ").\n\nIt tries again at its next save.",
                      {"OK"}, 0);
    }
}

HostStartupHooks& GetHostStartupHooks()
{
    return gStartupHooks;
}

void SetHostLineSink(void (*sink)(const char* line))
{
    gHostLineSink = sink;
}

void PrintHostLine(const char* line)
{
    if (gHostLineSink)
    {
        gHostLineSink(line);
        return;
    }
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

bool IsApplicationInitialized()
{
    return gInitializationComplete;
}

void SetForceAutorotation(bool force)
{
    gForceAutorotation = force;
}

bool GetForceAutorotation()
{
    return gForceAutorotation;
}

bool InitializeApplication(const std::string& bundlePath)
{
    return InitializeApplicationWithDataFolder(AppendPathName(bundlePath, "Data"), bundlePath);
}

bool InitializeApplicationWithDataFolder(const std::string& dataFolder, const std::string& bundlePath)
{
    const std::string managedFolder = AppendPathName(dataFolder, "Managed");
    const std::vector<std::string> assemblyFolders = {managedFolder};

    if (!InitializeScriptingRuntime(assemblyFolders, managedFolder))
    {
        PrintConsoleMessage("   mono initialization failed\n");
        return false;
    }
    GetEngineLifecycleHooks().CleanupScriptingRuntime = CleanupScriptingRuntime;
    InstallGameObjectUtility();
    InstallObjectOperationsForScripting();
    InstallLevelLoading();
    InstallWebStreams();
    InstallLevelLoadingForScripting();
    InstallShaderLifecycle();
    InstallGUIClipStack();
    InstallGUIStateIDListHook();
    InstallPhysicsScripting();
    InstallRenderingScripting();
    InstallMonoRPCInvoker();
    InstallPlayerInput();
    // The bundle is the folder holding the data folder; documents and caches
    // are the user's.
    InstallPlayerFolders(bundlePath);
    SetMovieForceAutorotationHook(SetForceAutorotation);
    InstallPlatformWWW();

    if (!PlayerInitEngineNoGraphics(dataFolder, bundlePath))
    {
        PrintConsoleMessage("   engine initialization failed\n");
        return false;
    }

    ApplyOrientationSettings();

    InstallHostGraphicsWindow();
    if (!InitializeGfxDevice())
    {
        PrintConsoleMessage("   gfx device initialization failed\n");
        return false;
    }
    PlayerLoopHooks& loop = GetPlayerLoopHooks();
    loop.PresentFrame = PresentDeviceFrame;
    loop.ResetFrameStats = ResetDeviceFrameStats;
    loop.DeliverNativeMessages = DeliverNativeMessages;
    InstallRenderingStages();

    if (!PlayerInitEngineGraphics())
    {
        PrintConsoleMessage("   gfx initialization failed\n");
        return false;
    }
    // Scripts are the game: running on without the engine assembly would
    // only show a scene that never moves.
    if (MonoManager* mono = GetMonoManagerPtr())
    {
        const std::vector<std::string>& names = mono->GetAssemblyNames();
        if (!names.empty() && !names[MonoManager::kEngineAssembly].empty() && mono->GetImage(MonoManager::kEngineAssembly) == nullptr)
        {
            PrintConsoleMessage("The engine assembly \"%s\" could not be loaded (missing, damaged or built for another engine): "
                                "the player cannot run scripts\n",
                                AppendPathName(managedFolder, names[MonoManager::kEngineAssembly]).c_str());
            return false;
        }
        // Nor without an assembly of its scripts that is there but refused:
        // the screen would stay as it first showed. A refusal said as it was
        // refused named the file and why: that is the run's one line.
        for (int i = MonoManager::kFirstScriptAssembly; i < (int)names.size(); ++i)
            if (mono->IsScriptAssemblyRefused(i))
            {
                if (WasScriptAssemblyRefusalSaid(mono->GetAssemblyPath(i)))
                    return false;
                PrintConsoleMessage("The script assembly \"%s\" could not be loaded (damaged, or not the one the data was built with): "
                                    "the game cannot run\n",
                                    AppendPathName(managedFolder, names[i]).c_str());
                return false;
            }
    }
    UpdateRenderManagerWindowRect();

    if (gStartupHooks.InitializeInput)
        gStartupHooks.InitializeInput();
    // A first level that cannot be loaded at all would leave an empty window
    // that never changes: start-up fails instead, naming the file.
    std::string firstLevelFailure;
    if (!PlayerLoadFirstLevel(&firstLevelFailure))
    {
        // The level is not to blame when a thread the run needs (its loading
        // thread among them) could not start: the player says that refusal.
        // Nor when a signal ended the run before its loading thread was
        // done: the thread was left, and the player ends without it.
        if (RefusalTheRunNeeded() || GetPreloadManager().WasLoadingThreadLeft())
            return false;
        PrintConsoleMessage("The first level could not be loaded from \"%s\": %s; the player cannot go on\n",
                            AppendPathName(dataFolder, "mainData").c_str(), firstLevelFailure.c_str());
        return false;
    }
    GetGfxDevice().GetStats().SetClientTimer(true);
    gInitializationComplete = true;
    return true;
}

namespace
{
    // A movie over the paused game is what the display shows.
    bool PresentMovieScreen()
    {
        const GLSurface& surface = GetMainGLSurface();
        if (!DrawMovieScreen(surface.framebuffer, int(surface.width), int(surface.height)))
            return false;
        PresentSurface();
        return true;
    }
}

bool RunPlayerFrame()
{
    if (GetPlayerPauseState() != kPlayerRunning)
    {
        // The game stands still, but a movie's frames are display frames
        // like the game's: observed and counted (a fixed-step clock moves on
        // with them, or the movie would never advance), and a quit they
        // bring about is honoured.
        if (!PresentMovieScreen())
            return true;
    }
    else
        PlayerLoop();
    if (gFrameObserver)
        gFrameObserver(std::chrono::duration<double>(std::chrono::steady_clock::now() - gFrameStart).count());
    InputManager* input = GetInputManagerPtr();
    if (input && input->ShouldQuit())
    {
        ShutdownPlayer();
        return false;
    }
    return true;
}

void SetPlayerFrameObserver(void (*observer)(double frameSeconds))
{
    gFrameObserver = observer;
}

void UpdateInputState()
{
    gFrameStart = std::chrono::steady_clock::now();
    if (GetPlayerPauseState() != kPlayerRunning)
        return;
    if (gStartupHooks.AgeTouches)
        gStartupHooks.AgeTouches();
}

void ShutdownPlayer()
{
    PlayerCleanup(true, true);
    // Every save reaches the disk (or is said lost) before the player goes.
    gShuttingDown = true;
    WaitForBackgroundSaves();
    gShuttingDown = false;
    gInitializationComplete = false;
}

void KeepSavesWithoutShutdown()
{
    PlayerPrefs::Synchronize();
    gShuttingDown = true;
    WaitForBackgroundSaves();
}

void SetPlayerPaused(bool paused)
{
    SetPlayerPauseState(paused ? kPlayerPaused : kPlayerRunning);
    PlayerPrefs::Synchronize();
}

void FeedAccelerometerSample(float x, float y, float z, double timestamp)
{
    if (gStartupHooks.SetAcceleration)
        gStartupHooks.SetAcceleration(x, y, z, timestamp);
}

AppController::AppController(TiltSource* tilt)
    : m_Tilt(tilt)
{
}

bool AppController::DidFinishLaunching(const std::string& dataFolder, const std::string& bundlePath)
{
    PrintHostLine("-> applicationDidFinishLaunching()");
    SetBackgroundSaveHandler(OnBackgroundSave);
    if (!InitializeApplicationWithDataFolder(dataFolder, bundlePath))
        return false;
    ProbeGLExtensions();
    RegisterAccelerometer();
    if (gStartupHooks.CreateKeyboardDelegate)
        gStartupHooks.CreateKeyboardDelegate();
    Repaint();
    Repaint();
    return !m_Quit;
}

bool AppController::Repaint()
{
    if (m_Quit)
        return false;
    // Scripted input arrives where the window's events do: before the
    // frame, and a scripted quit closes the player as the window would.
    if (gStartupHooks.FeedInputBeforeFrame && gStartupHooks.FeedInputBeforeFrame())
    {
        WillTerminate();
        return false;
    }
    // Movies keep their timers and events running while the player is paused.
    RunMovieRunLoop(GetTimeSinceStartup());
    // A web page's window runs beside the game, paused or not.
    PumpWebPageEvents();
    UpdateInputState();
    if (m_Tilt)
        m_Tilt->Poll(GetTimeSinceStartup());
    if (!RunPlayerFrame())
    {
        m_Quit = true;
        return false;
    }
    UpdateInterfaceOrientation();
    if (m_Quit)
        return false;
    // Between frames: what the background saves came to since the last.
    PollBackgroundSaves();

    const bool delivering = m_AccelerometerSampleReceived && m_Tilt && m_Tilt->HasDelegate();
    if (!delivering && m_AccelerometerWatchdog <= 0)
    {
        PrintHostLine("-> force accelerometer registration");
        RegisterAccelerometer();
        m_AccelerometerWatchdog = 90;
    }
    --m_AccelerometerWatchdog;
    return true;
}

void AppController::RegisterAccelerometer()
{
    if (m_Tilt == nullptr)
        return;
    m_Tilt->SetDelegate(nullptr, nullptr);
    m_Tilt->SetUpdateInterval(1.0 / 60.0);
    m_Tilt->SetDelegate(OnTiltSample, this);
}

void AppController::DidAccelerate(float x, float y, float z, double timestamp)
{
    // The source is alive even when a sample is refused.
    m_AccelerometerSampleReceived = true;
    // One nan or inf would stay in every filter and vehicle state that
    // reads the tilt: such a sample is dropped, and said once.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
    {
        if (!m_NonFiniteTiltLogged)
            ErrorString("tilt: a sample that is not finite (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                        std::to_string(z) + ") is dropped; further ones are dropped without a word");
        m_NonFiniteTiltLogged = true;
        return;
    }
    FeedAccelerometerSample(x, y, z, timestamp);
}

void AppController::WillResignActive()
{
    PrintHostLine("-> applicationDidResignActive()");
    NotifyPluginsWillResignActive();
    // A player told to run in the background (a networked run, whose peers
    // would lose it) keeps its frames without the focus; its preferences
    // are still written, as a pause writes them.
    if (GetRunInBackground())
    {
        PlayerPrefs::Synchronize();
        return;
    }
    SetPlayerPaused(true);
    m_PausedByHost = true;
}

void AppController::DidBecomeActive()
{
    PrintHostLine("-> applicationDidBecomeActive()");
    if (m_PausedByHost)
        SetPlayerPaused(false);
    m_PausedByHost = false;
}

void AppController::DidEnterBackground()
{
    PrintHostLine("-> applicationDidEnterBackground()");
}

void AppController::WillEnterForeground()
{
    PrintHostLine("-> applicationWillEnterForeground()");
}

void AppController::DidReceiveMemoryWarning()
{
    PrintHostLine("WARNING -> applicationDidReceiveMemoryWarning()");
}

void AppController::WillTerminate()
{
    if (m_Quit)
        return;
    PrintHostLine("-> applicationWillTerminate()");
    Shutdown();
}

void AppController::Shutdown()
{
    if (m_Quit)
        return;
    ShutdownPlayer();
    m_Quit = true;
}

void AppController::Dealloc()
{
    DestroyGraphicsWindow();
}
