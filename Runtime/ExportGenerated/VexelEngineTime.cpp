// Internal calls of VexelEngine.Time, over the global time manager.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeSinceStartup.h"

float Time_Get_Custom_PropTime()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager ? (float)manager->GetCurTime() : 0.0F;
}

float Time_Get_Custom_PropDeltaTime()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager ? manager->GetDeltaTime() : 0.0F;
}

float Time_Get_Custom_PropSmoothDeltaTime()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager ? manager->GetSmoothDeltaTime() : 0.0F;
}

float Time_Get_Custom_PropTimeScale()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager ? manager->GetTimeScale() : 1.0F;
}

void Time_Set_Custom_PropTimeScale(float value)
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->SetTimeScale(value);
}

float Time_Get_Custom_PropRealtimeSinceStartup()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager ? (float)manager->GetRealtimeSinceStartup() : 0.0F;
}

// LocalClock.now under an installed clock: the seconds since it started,
// which the managed side adds to a fixed date. False on the system clock.
bool LocalClock_CUSTOM_Internal_GetInstalledClockSeconds(double* seconds)
{
    const bool installed = IsTimeSourceInstalled();
    *seconds = installed ? GetTimeSinceStartup() : 0.0;
    return installed;
}
