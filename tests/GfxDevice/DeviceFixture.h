#pragma once
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/GfxDevice/GLRecorder.h"
#include "tests/Support/LogCapture.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>


// A device on a recording GL table (no context): every GL call the device
// makes is in gl.calls. Capabilities are set by the test, not detected.
class DeviceTest : public ::testing::Test
{
protected:
    GLRecorder gl;
    LogCapture log;
    std::unique_ptr<GfxDevice> device;

    void SetUp() override
    {
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.maxTexUnits = 2;
        gGraphicsCaps.maxLights = 8;
        device.reset(new GfxDevice());
        SetGfxDevice(device.get());
        gl.Clear();
    }

    void TearDown() override
    {
        SetGfxDevice(nullptr);
        device.reset();
        gGraphicsCaps = GraphicsCaps();
    }
};
