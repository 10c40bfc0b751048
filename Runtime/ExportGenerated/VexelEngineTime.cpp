// Internal calls of VexelEngine.Time.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Input/TimeManager.h"

float Time_Get_Custom_PropDeltaTime()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager ? manager->GetDeltaTime() : 0.0F;
}
