#include "Runtime/Misc/PlayerLoopHooks.h"

namespace
{
    void Nothing() {}
    void NothingInt(int) {}
    void NothingBool(bool) {}
    bool AlwaysTrue() { return true; }
    bool AlwaysFalse() { return false; }
    int Zero() { return 0; }
    bool NoMouse(float&, float&) { return false; }
    bool NoScreen(int&, int&) { return false; }

    PlayerLoopHooks MakeDefaultHooks()
    {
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
        h.UpdateInputAxes = Nothing;
        h.EndInputFrame = Nothing;
        h.ResetInputAxes = Nothing;
        h.GetMousePosition = NoMouse;
        h.GetTextFieldInput = AlwaysFalse;
        h.DispatchGUIEvents = Nothing;
        h.SendGUIRepaintEvent = Nothing;
        h.DeliverNativeMessages = Nothing;
        h.ScreenManagerUpdate = Nothing;
        h.GetScreenSize = NoScreen;
        h.GetScreenRefreshRate = Zero;
        h.SetCursorInsideWindow = NothingBool;
        h.SetAllowCursorLock = NothingBool;
        h.GetVSyncCount = Zero;
        h.GetRunInBackground = AlwaysFalse;
        h.SetRunInBackground = NothingBool;
        return h;
    }

    PlayerLoopHooks gHooks = MakeDefaultHooks();
}

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return gHooks;
}

void ResetPlayerLoopHooks()
{
    gHooks = MakeDefaultHooks();
}
