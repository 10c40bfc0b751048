/*
 * Supplies the table of function pointers through which the player loop reaches other subsystems,
 * filled so that each entry can be called from the start. Stages owned elsewhere begin as
 * functions with no effect, while the input, screen and settings entries look up their manager at
 * each call and fall back to a neutral result when it is missing. One table is shared by the whole
 * process: subsystems overwrite entries through the returned reference, and a reset rebuilds the
 * table in place.
 */
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
    // These stand in for a stage without an owner, so a caller needs no null test before calling
    // an entry. There is one for each signature the defaults need.
    void Nothing() {}
    void NothingInt(int) {}
    void NothingBool(bool) {}
    bool AlwaysTrue() { return true; }

    // Input, screen and settings: the managers of this subsystem, each
    // skipped while it does not exist.
    void UpdateInputAxes()
    {
        InputManager* input = GetInputManagerPtr();
        TimeManager* time = GetTimeManagerPtr();
        // Both managers are needed, since the axes advance by the frame's delta time; with either
        // missing the axes keep their state.
        if (input && time)
            input->UpdateAxes(time->GetDeltaTime());
    }
    void EndInputFrame()
    {
        if (InputManager* input = GetInputManagerPtr())
            input->EndFrame();
    }
    void ResetInputAxes()
    {
        if (InputManager* input = GetInputManagerPtr())
            input->ResetInputAxes();
    }
    bool GetMousePosition(float& x, float& y)
    {
        InputManager* input = GetInputManagerPtr();
        // On false, x and y are left untouched, so the caller must not read them unless it set
        // them itself.
        if (input == nullptr)
            return false;
        x = input->GetMousePosition()[0];
        y = input->GetMousePosition()[1];
        return true;
    }
    bool GetTextFieldInput()
    {
        InputManager* input = GetInputManagerPtr();
        return input && input->GetTextFieldInput();
    }
    void ScreenManagerUpdate()
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->Update();
    }
    bool GetScreenSize(int& width, int& height)
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // As with the mouse position, width and height are written only when true is returned.
        if (screen == nullptr)
            return false;
        width = screen->GetWidth();
        height = screen->GetHeight();
        return true;
    }
    int GetScreenRefreshRate()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen ? screen->GetCurrentResolution().refreshRate : 0;
    }
    void SetCursorInsideWindow(bool inside)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetCursorInsideWindow(inside);
    }
    void SetAllowCursorLock(bool allow)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetAllowCursorLock(allow);
    }
    int GetVSyncCount()
    {
        QualitySettings* quality = GetQualitySettingsPtr();
        return quality ? quality->GetCurrent().vSyncCount : 0;
    }
    bool GetRunInBackground()
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        // Missing settings read as false, the same answer as a stored false.
        return settings && settings->GetRunInBackground();
    }
    void SetRunInBackground(bool run)
    {
        // A value given before the settings exist is dropped, not kept for later:
        // SetRunInBackground(true) followed by GetRunInBackground() still gives false then.
        if (PlayerSettings* settings = GetPlayerSettingsPtr())
            settings->SetRunInBackground(run);
    }

    PlayerLoopHooks MakeDefaultHooks()
    {
        // The struct has no initialisers, so h starts with indeterminate pointers. Each entry
        // added to PlayerLoopHooks needs a line here too, or calling it is undefined.
        PlayerLoopHooks h;
        h.PresentFrame = Nothing;
        h.ResetFrameStats = Nothing;
        h.GfxBeginFrame = Nothing;
        h.GfxEndFrame = Nothing;
        // Without a device there is nothing to lose: the rendering stages run
        // (and do nothing), and so do the end-of-frame calls.
        h.IsGfxDeviceValid = AlwaysTrue;
        h.NotifyInvisible = NothingInt;
        h.GarbageCollectRenderBuffers = Nothing;
        h.GarbageCollectTextMeshes = Nothing;
        h.ProcessSceneUpdateQueue = Nothing;
        h.UpdateAllSkinnedMeshes = Nothing;
        h.RenderOffscreenCameras = Nothing;
        h.RenderCameras = Nothing;
        h.ClearIntermediateRenderers = Nothing;
        h.AnimationUpdate = Nothing;
        h.UpdateAllParticleSystems = Nothing;
        h.AudioFixedUpdate = Nothing;
        h.AudioUpdate = Nothing;
        h.AudioSetPause = NothingBool;
        h.UpdateContainerStreams = Nothing;
        h.UpdatePreloading = Nothing;
        h.UpdateInputAxes = UpdateInputAxes;
        h.EndInputFrame = EndInputFrame;
        h.ResetInputAxes = ResetInputAxes;
        h.GetMousePosition = GetMousePosition;
        h.GetTextFieldInput = GetTextFieldInput;
        h.DispatchGUIEvents = Nothing;
        h.SendGUIRepaintEvent = Nothing;
        h.ProcessScriptReleases = Nothing;
        h.DeliverNativeMessages = Nothing;
        h.ScreenManagerUpdate = ScreenManagerUpdate;
        h.GetScreenSize = GetScreenSize;
        h.GetScreenRefreshRate = GetScreenRefreshRate;
        h.SetCursorInsideWindow = SetCursorInsideWindow;
        h.SetAllowCursorLock = SetAllowCursorLock;
        h.GetVSyncCount = GetVSyncCount;
        h.GetRunInBackground = GetRunInBackground;
        h.SetRunInBackground = SetRunInBackground;
        return h;
    }

    // Filled during static initialisation. Hooks belong in engine start-up: one installed from
    // another file's static initialiser could run earlier and be overwritten here.
    PlayerLoopHooks gHooks = MakeDefaultHooks();
}

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return gHooks;
}

void ResetPlayerLoopHooks()
{
    // Assigned in place, so references from GetPlayerLoopHooks stay valid. Installed functions are
    // lost, while the input, screen and settings entries return to their manager lookups.
    gHooks = MakeDefaultHooks();
}
