#pragma once
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/GfxDevice/GLRecorder.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Collects error log lines for the duration of a test.
struct LogCapture
{
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Callback(const std::string& message, const std::string&, LogType)
    {
        Lines().push_back(message);
    }
    LogCapture()
    {
        Lines().clear();
        SetLogCallback(&LogCapture::Callback, false);
    }
    ~LogCapture() { SetLogCallback(nullptr, false); }
    bool Contains(const std::string& text) const
    {
        for (const std::string& l : Lines())
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    size_t Count() const { return Lines().size(); }
};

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
