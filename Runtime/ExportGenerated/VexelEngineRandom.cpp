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

// The generator's four words, which the scripts' fraction and integer draws
// step in place (the same words, in the same order, as Rand's members): a
// draw then costs no call. The generator lives as long as the program.
void* Random_CUSTOM_GetGeneratorState()
{
    static_assert(sizeof(Rand) == 4 * sizeof(uint32_t), "the scripts step the four words of the generator in place");
    return &gScriptRandom.x;
}

// The draws use the generator itself rather than through GetScriptRandom,
// and are inline: a script's draw is a call of its own, and each further
// call in it cost as much as the draw.
float Random_CUSTOM_Range(float min, float max)
{
    return RandRange(gScriptRandom, min, max);
}

Vector3f Random_Get_Custom_PropInsideUnitSphere()
{
    return RandInBall(gScriptRandom);
}
