// Internal calls of VexelEngine.Random, over the scripts' one generator.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/ExportGenerated/ScriptRandom.h"

#include <ctime>

namespace
{
    Rand gScriptRandom((uint32_t)time(nullptr));
}

Rand& GetScriptRandom()
{
    return gScriptRandom;
}

float Random_Get_Custom_PropValue()
{
    return GetScriptRandom().GetFloat();
}

float Random_CUSTOM_Range(float min, float max)
{
    return RandRange(GetScriptRandom(), min, max);
}

int Random_CUSTOM_RandomRangeInt(int min, int max)
{
    return RandRangeInt(GetScriptRandom(), min, max);
}

Vector3f Random_Get_Custom_PropInsideUnitSphere()
{
    return RandInBall(GetScriptRandom());
}
