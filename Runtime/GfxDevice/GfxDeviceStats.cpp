/*
 * Keeps frame counters and a client timer on a replaceable host clock.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include <chrono>
#include <cstring>

static uint64_t RealHostTicks()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A replacement clock must also count nanoseconds, because SetClientTimer scales ticks by 1e-9.
static HostTickFunction sHostTicks = RealHostTicks;

uint64_t GetHostTicks()
{
    return sHostTicks();
}

void SetHostTickFunction(HostTickFunction func)
{
    sHostTicks = func ? func : RealHostTicks;
}

GfxDeviceStats::GfxDeviceStats()
{
    ResetFrame();
    screen.width = 64;
    screen.height = 64;
    screen.samples = 0;
    // Sample counts of 0 and 1 both count as one: 64 * 64 * (4 + 8) = 49152 bytes.
    screen.bytes = screen.width * screen.height * (4 + 8 * (screen.samples > 1 ? screen.samples : 1));
    renderTextureBytes = 0;
    clientTimerRunning = false;
    clientTimerStart = 0.0;
    clientFrameTime = 0.0F;
}

void GfxDeviceStats::ResetFrame()
{
    std::memset(stateChanges, 0, sizeof(stateChanges));
    std::memset(redundantChanges, 0, sizeof(redundantChanges));
    std::memset(&draw, 0, sizeof(draw));
    clearTicks = 0;
}

void GfxDeviceStats::SetClientTimer(bool start)
{
    double now = double(GetHostTicks()) * 1e-9;
    if (start)
    {
        clientTimerStart = now;
        clientTimerRunning = true;
    }
    else
    {
        // Adds to earlier intervals, so each stop needs its own preceding start. ResetFrame leaves
        // this total alone.
        clientFrameTime += float(now - clientTimerStart);
        clientTimerRunning = false;
    }
}
