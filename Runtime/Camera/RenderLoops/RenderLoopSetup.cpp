/*
 * Connects rendering to the player by filling two tables of function pointers, one for the frame
 * loop and one for level loading. The local functions are adapters: they fetch the render manager
 * or graphics device at the moment of the call, or cast a plain Object to the type that holds the
 * lightmap data. A stage that runs while its manager or device is absent therefore does nothing.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopSetup.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"

namespace
{
void RenderOffscreenCameras()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderOffscreenCameras();
}

void RenderOnscreenCameras()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderOnscreenCameras();
}

void InvalidateDeviceState()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->InvalidateState();
}

// Gives 0 for an object that is not a LightmapSettings, the same as for one with an empty list.
int GetLightmapCount(Object& settings)
{
    LightmapSettings* lightmaps = dynamic_vexel_cast<LightmapSettings>(&settings);
    return lightmaps ? int(lightmaps->GetLightmaps().size()) : 0;
}

void AppendLightmaps(Object& running, Object& loaded)
{
    LightmapSettings* to = dynamic_vexel_cast<LightmapSettings>(&running);
    LightmapSettings* from = dynamic_vexel_cast<LightmapSettings>(&loaded);
    // Both casts must succeed; otherwise the running settings keep their list unchanged.
    if (to && from)
        to->AppendLightmaps(from->GetLightmaps());
}

// On false the object is no Renderer and index has not been written.
bool GetRendererLightmapIndex(Object& object, int& index)
{
    Renderer* renderer = dynamic_vexel_cast<Renderer>(&object);
    if (renderer == nullptr)
        return false;
    index = renderer->GetLightmapIndexByte();
    return true;
}

void SetRendererLightmapIndex(Object& object, int index)
{
    if (Renderer* renderer = dynamic_vexel_cast<Renderer>(&object))
        renderer->SetLightmapIndex(index);
}
} // namespace

void InstallRenderingStages()
{
    InstallRenderLoop();
    PlayerLoopHooks& loop = GetPlayerLoopHooks();
    loop.ProcessSceneUpdateQueue = Renderer::ProcessSceneUpdateQueue;
    loop.RenderOffscreenCameras = RenderOffscreenCameras;
    loop.RenderCameras = RenderOnscreenCameras;

    LevelLoadingHooks& level = GetLevelLoadingHooks();
    level.ProcessSceneUpdateQueue = Renderer::ProcessSceneUpdateQueue;
    // Only an empty hook is filled, so a handler set earlier stays in place; the other hooks here
    // are overwritten.
    if (level.InvalidateDeviceState == nullptr)
        level.InvalidateDeviceState = InvalidateDeviceState;
    level.GetLightmapCount = GetLightmapCount;
    level.AppendLightmaps = AppendLightmaps;
    level.GetRendererLightmapIndex = GetRendererLightmapIndex;
    level.SetRendererLightmapIndex = SetRendererLightmapIndex;
}
