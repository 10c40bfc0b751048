#pragma once
#include <cstdint>

// The scripts' random numbers: a 128-bit xorshift generator, one for the
// whole program, seeded with the calendar time when the program starts.
class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = seed * 1812433253U + 1U;
        z = seed * 88293849U + 1812433254U;
        w = seed * 1790253981U + 1900727103U;
    }

    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // The low 23 bits scaled into [0, 1]; the largest gives exactly 1.
    float GetFloat();

    uint32_t x, y, z, w;
};

Rand& GetScriptRandom();
