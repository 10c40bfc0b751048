#pragma once

// The platform clock that time, loading, downloads and movies read: seconds
// since the first call, from a monotonic clock. Tests install their own
// source so that time moves exactly as they say.
double GetTimeSinceStartup();

class TimeSource
{
public:
    virtual ~TimeSource() {}
    // Seconds, on any origin; GetTimeSinceStartup counts from its first call.
    virtual double Now() = 0;
    // Frame-rate pacing waits through this, so a test clock can move instead.
    virtual void Sleep(double seconds) = 0;
};

// Null restores the system clock. Changing the source restarts the count at 0.
void SetTimeSource(TimeSource* source);
// True while a source other than the system clock is installed (a fixed
// step, a test's clock): the clocks scripts read then follow it alone.
bool IsTimeSourceInstalled();
// Sleep through the current source (Thread::Sleep for the system clock).
void SleepOnTimeSource(double seconds);
