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

// The draws use the generator itself rather than through GetScriptRandom,
// and the float and integer draws are inline: a script's draw is a call of
// its own, and each further call in it cost as much as the draw.
float Random_Get_Custom_PropValue()
{
    return gScriptRandom.GetFloat();
}

float Random_CUSTOM_Range(float min, float max)
{
    return RandRange(gScriptRandom, min, max);
}

int Random_CUSTOM_RandomRangeInt(int min, int max)
{
    return RandRangeInt(gScriptRandom, min, max);
}

Vector3f Random_Get_Custom_PropInsideUnitSphere()
{
    return RandInBall(gScriptRandom);
}
