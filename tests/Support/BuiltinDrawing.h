#pragma once
// GL tests that draw with the built-in resources as vexel-data writes them
// (the test program defines VEXEL_DATA_DIR, the folder they are written to).
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include "tests/Support/HeadlessDevice.h"

// The engine for component tests, a width x height headless context with its
// device, the built-in resources and the render manager with a window of that
// size; null when the context cannot be made. Once a program: the resources
// stay uploaded to the context they are first drawn with.
inline GfxDevice* StartBuiltinDrawing(int width, int height)
{
    StartEngineForComponentTests();
    GfxDevice* device = StartHeadlessDevice(width, height);
    if (device == nullptr)
        return nullptr;
    Shading::InitShading();
    InitPersistentManager();
    GetPersistentManager()->SetPathRemap(kBuiltinResourcesPath, VEXEL_DATA_DIR "/vexel default resources");
    GetBuiltinResourceManager().InitializeResources();
    if (GetRenderManagerPtr() == nullptr)
        SetManagerInContext(ManagerContext::kRenderManager, CreateObjectFromCode<RenderManager>());
    GetRenderManager().SetWindowRect(Rectf(0, 0, width, height));
    return device;
}
