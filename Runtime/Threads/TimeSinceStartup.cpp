/*
 * Turns a running clock, the monotonic system one or an installed source, into seconds counted
 * from its first reading; sleeping goes through the same choice of source.
 */
#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Threads/Thread.h"

#include <time.h>

namespace
{
    TimeSource* gSource = nullptr;
    bool gHasZero = false;
    double gZero = 0.0;

    double SystemNow()
    {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }
}

double GetTimeSinceStartup()
{
    // The first call happens on the main thread during start-up; no lock.
    double now = gSource ? gSource->Now() : SystemNow();
    if (!gHasZero)
    {
        gZero = now;
        gHasZero = true;
    }
    return now - gZero;
}

void SetTimeSource(TimeSource* source)
{
    gSource = source;
    // The old zero belongs to the old source's origin, so the next reading sets a new one.
    gHasZero = false;
}

bool IsTimeSourceInstalled()
{
    return gSource != nullptr;
}

void SleepOnTimeSource(double seconds)
{
    if (gSource)
        gSource->Sleep(seconds);
    else
        Thread::Sleep(seconds);
}
