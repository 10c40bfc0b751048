// Internal calls of VexelEngine.Random, over the scripts' one generator.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/ExportGenerated/ScriptRandom.h"

#include <cmath>
#include <cstring>
#include <ctime>

namespace
{
    Rand gScriptRandom((uint32_t)time(nullptr));

    // 1.1920930e-7: one step above 2^-23, so that 8388607 rounds up to 1.
    float FractionScale()
    {
        const uint32_t bits = 0x34000001U;
        float scale;
        memcpy(&scale, &bits, sizeof(scale));
        return scale;
    }

    float RangeFloat(float min, float max)
    {
        const float t = GetScriptRandom().GetFloat();
        return (1.0F - t) * max + t * min;
    }
}

float Rand::GetFloat()
{
    static const float kScale = FractionScale();
    return (float)(Get() & 0x007FFFFFU) * kScale;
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
    return RangeFloat(min, max);
}

int Random_CUSTOM_RandomRangeInt(int min, int max)
{
    // The difference is taken as an unsigned 32-bit number, so that the
    // widest ranges do not overflow.
    if (min < max)
        return (int)((uint32_t)min + GetScriptRandom().Get() % ((uint32_t)max - (uint32_t)min));
    if (min > max)
        return (int)((uint32_t)min - GetScriptRandom().Get() % ((uint32_t)min - (uint32_t)max));
    return min;
}

Vector3f Random_Get_Custom_PropInsideUnitSphere()
{
    const float z = RangeFloat(-1.0F, 1.0F);
    const float angle = RangeFloat(0.0F, 6.2831855F);
    const float r = std::sqrt(1.0F - z * z);
    Vector3f point(r * std::cos(angle), r * std::sin(angle), z);
    return point * std::pow(GetScriptRandom().GetFloat(), 0.33333334F);
}
