#pragma once
// GL tests draw on one headless context per test program: these start it with
// a device on it (the current device) and stop both again. The engine
// start-up a test needs stays in the test.
#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include <cstdlib>

// A width x height headless context and the current device on it; null when
// the context cannot be made. llvmpipe rasterises with 128-bit vectors unless
// the environment already chose, so pixels match on every host.
inline GfxDevice* StartHeadlessDevice(int width, int height)
{
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    if (!CreateHeadlessGLContext(width, height))
        return nullptr;
    GfxDevice* device = CreateGfxDevice();
    SetGfxDevice(device);
    return device;
}

// Clears the current device, deletes it (null is fine) and ends the context.
inline void StopHeadlessDevice(GfxDevice*& device)
{
    SetGfxDevice(nullptr);
    delete device;
    device = nullptr;
    DestroyGLContext();
}
