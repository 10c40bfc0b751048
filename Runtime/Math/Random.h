#pragma once
#include <cstdint>
#include <cstring>
#include "Runtime/Math/Vector3.h"

// The engine's small deterministic random generator: a 128-bit xorshift
// with a fixed seeding rule. The order of the draws inside every function
// below is part of its contract: particle effects and the scripts' numbers
// must come out the same for the same seed.
class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    // Each word is made from the one before, so seed 0 does not leave the
    // generator stuck at zero.
    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253U + 1U;
        z = y * 1812433253U + 1U;
        w = z * 1812433253U + 1U;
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
    // Inline, as the scripts' draws call it once per draw.
    float GetFloat() { return (float)(Get() & 0x007FFFFFU) * FractionScale(); }

    uint32_t x, y, z, w;

private:
    // 1.1920930e-7: one step above 2^-23, so that 8388607 rounds up to 1.
    static float FractionScale()
    {
        const uint32_t bits = 0x34000001U;
        float scale;
        std::memcpy(&scale, &bits, sizeof(scale));
        return scale;
    }
};

// b when the draw is 0, a when it is 1.
float RandRange(Rand& r, float a, float b);
// [a, b) or (b, a]; the difference is taken unsigned so that the widest
// ranges do not overflow. Equal ends draw nothing.
inline int RandRangeInt(Rand& r, int a, int b)
{
    if (a < b)
        return (int)((uint32_t)a + r.Get() % ((uint32_t)b - (uint32_t)a));
    if (a > b)
        return (int)((uint32_t)a - r.Get() % ((uint32_t)a - (uint32_t)b));
    return a;
}
Vector3f RandDirection(Rand& r);
Vector3f RandInBall(Rand& r);
Vector3f RandInEllipsoid(Rand& r, const Vector3f& radii);
Vector3f RandInEllipsoidShell(Rand& r, const Vector3f& radii, float innerFraction);
Vector3f RandInBox(Rand& r, const Vector3f& halfExtents);
// Barycentric weights uniform over a triangle.
Vector3f RandTriangleWeights(Rand& r);
