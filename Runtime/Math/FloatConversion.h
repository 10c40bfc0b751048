#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Scalar helpers shared by the value types. Everything here works in single
// precision: the stored geometry must come out bit for bit the same on every
// build, so no helper widens to double unless it says so.

const float kPI = 3.14159265358979323846264338327950288419716939937510F;
const float kEpsilon = 0.00001F;

inline float Abs(float v) { return v < 0.0F ? -v : v; }
inline float Sqr(float v) { return v * v; }
inline float FloatMin(float a, float b) { return a < b ? a : b; }
inline float FloatMax(float a, float b) { return a > b ? a : b; }
inline float clamp01(float v) { return v < 0.0F ? 0.0F : (v > 1.0F ? 1.0F : v); }

// The divisions and products are kept in this order so the result matches
// the values stored by data built elsewhere.
inline float Deg2Rad(float deg) { return deg / 360.0F * 2.0F * kPI; }
inline float Rad2Deg(float rad) { return rad * 0.5F / kPI * 360.0F; }

inline float InvSqrt(float v) { return v == 0.0F ? 0.0F : 1.0F / std::sqrt(v); }

inline bool IsNAN(float v) { return v != v; }
inline bool IsFinite(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return (bits & 0x7f800000u) != 0x7f800000u;
}

inline bool CompareApproximately(float a, float b, float epsilon = kEpsilon) { return Abs(a - b) < epsilon; }

// Clears four consecutive floats (a 4-vector, a colour, a rectangle).
inline void ZeroFloat4(float* f) { f[0] = 0.0F; f[1] = 0.0F; f[2] = 0.0F; f[3] = 0.0F; }
