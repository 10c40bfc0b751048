#pragma once

// The per-frame heart of the engine and the player's pause state.

enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPaused = 2,
};

// Runs one frame. Always true, also when a recursive call is refused.
bool PlayerLoop();
// Start of a frame that follows another: present it, reset the frame stats.
void BeginPlayerFrame();

// The rate the loop paces to: the scripts' target, or the vSync divider of
// the quality level; no limit means 1000.
int GetTargetFrameRate();
int GetApplicationTargetFrameRate();
void SetApplicationTargetFrameRate(int rate);

void UpdateMouseInsideScreen();

int GetPlayerPauseState();
// 0 or 2. Ignored before the global managers exist.
void SetPlayerPauseState(int state);
// The shutdown sequence stores the paused state directly, with no message.
void StorePlayerPauseStateForShutdown();

bool GetRunInBackground();
void SetRunInBackground(bool run);

// Coroutines and calls waiting for the end of a rendered frame.
void RunEndOfFrameCalls();

// Process start: the next frame is the first and presents nothing. For the
// host's restart and for tests.
void ResetPlayerLoopFirstFrame();

// ---------------------------------------------------------------------------
// Engine start-up and shutdown.
#include <string>

class Object;

// Services of subsystems that start-up and shutdown reach. Each entry but the
// game-object destruction does nothing until the subsystem that owns it
// installs its function (the host installs the scripting runtime's
// shutdown); tests install recorders.
struct EngineLifecycleHooks
{
    void (*CreateRenderBufferManager)();
    void (*DeleteRenderBufferManager)();
    void (*ReleaseAllRenderBuffers)();
    void (*CreateGUIEventManager)();
    void (*DestroyGUIEventManager)();
    void (*CreateGUIClipStack)();
    void (*DeleteGUIClipStack)();
    void (*InitializeShaders)();
    void (*CleanupShaders)();
    void (*CreateDefaultShader)();
    void (*InitializeBuiltinResources)();
    void (*CreateIdentityTransform)();
    void (*DestroyIdentityTransform)();
    void (*FlushTextMeshes)();
    void (*StopPreloadManager)();
    void (*DestroyPreloadManager)();
    void (*ShutdownInput)();
    void (*CleanupScriptingRuntime)();
    // Destroys a game object with its hierarchy (DestroyObjectImmediate).
    void (*DestroyObjectImmediate)(Object* gameObject);
};

EngineLifecycleHooks& GetEngineLifecycleHooks();
void ResetEngineLifecycleHooks();

// Start-up without graphics: no "mainData" in the data folder is reported and
// refused; otherwise the persistent manager, the class registry and the
// settings managers are made. The current directory becomes the data folder.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder);
bool InitializeEngineNoGraphics();
// After the graphics device exists: the rendering services (once) and every
// global manager.
bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();

// The shutdown sequence: pauses, tells the scripts, saves the preferences,
// destroys every object and deletes the persistent manager.
void PlayerCleanup(bool cleanupEverything, bool forceQuit);
// Tells the scripts the application quits, unless nothing was ever loaded.
void NotifyApplicationQuit();
void CleanupEngine();
// Game objects first (unmarked ones, then the keep-marked ones), then every
// other object, the managers last.
void DestroyAllObjects();
