/*
 * Stores the created device, even a null one, and reports success.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

bool InitializeGfxDevice()
{
    GfxDevice* device = CreateGraphicsWindow();
    SetGfxDevice(device);
    return device != nullptr;
}
