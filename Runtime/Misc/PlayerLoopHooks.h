#pragma once

// The stages of the player loop that belong to other subsystems. The input,
// screen and settings entries reach their managers (and are skipped while a
// manager does not exist); every other entry does nothing until the
// subsystem that owns the stage installs its own function at engine
// initialisation. Tests install recorders. The loop calls them in its fixed
// order; see PlayerLoop.
struct PlayerLoopHooks
{
    // Graphics device.
    void (*PresentFrame)();            // present the previous frame (host's present hook)
    void (*ResetFrameStats)();         // the device's per-frame statistics
    void (*GfxBeginFrame)();
    void (*GfxEndFrame)();
    bool (*IsGfxDeviceValid)();        // false: device lost, nothing is rendered

    // Rendering.
    void (*NotifyInvisible)(int cullFrame);      // scene visibility, low 16 bits of the cull frame count
    void (*GarbageCollectRenderBuffers)();       // temporary render textures
    void (*GarbageCollectTextMeshes)();          // cached text meshes
    void (*ProcessSceneUpdateQueue)();           // renderer transforms
    void (*UpdateAllSkinnedMeshes)();
    void (*RenderOffscreenCameras)();
    void (*RenderCameras)();
    void (*ClearIntermediateRenderers)();

    // Animation and particles.
    void (*AnimationUpdate)();                   // in a fixed step and once per frame
    void (*UpdateAllParticleSystems)();

    // Audio.
    void (*AudioFixedUpdate)();
    void (*AudioUpdate)();
    void (*AudioSetPause)(bool paused);

    // Loading.
    void (*UpdateContainerStreams)();            // compressed-container downloads
    void (*UpdatePreloading)();                  // integrate finished background loads

    // Input and GUI events.
    void (*UpdateInputAxes)();
    void (*EndInputFrame)();
    void (*ResetInputAxes)();
    bool (*GetMousePosition)(float& x, float& y); // false: no input manager
    bool (*GetTextFieldInput)();
    void (*DispatchGUIEvents)();
    void (*SendGUIRepaintEvent)();

    // Engine data that managed finalizers gave back, released on this thread.
    void (*ProcessScriptReleases)();

    // Native code's queued script messages.
    void (*DeliverNativeMessages)();

    // Screen, quality and player settings.
    void (*ScreenManagerUpdate)();
    bool (*GetScreenSize)(int& width, int& height); // false: no screen manager
    int (*GetScreenRefreshRate)();               // of the current resolution; 0 unknown
    void (*SetCursorInsideWindow)(bool inside);
    void (*SetAllowCursorLock)(bool allow);
    int (*GetVSyncCount)();                      // of the current quality level; 0 without quality settings
    bool (*GetRunInBackground)();
    void (*SetRunInBackground)(bool run);
};

PlayerLoopHooks& GetPlayerLoopHooks();
// Every hook back to doing nothing.
void ResetPlayerLoopHooks();
