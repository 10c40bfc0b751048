#pragma once
// Small column-major 4x4 helpers for the device's own matrix work.
#include "Runtime/Math/Matrix4x4.h"

#include <cstring>

inline void SetIdentityMatrix(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0F : 0.0F;
}

// out = lhs x rhs; out may share storage with either operand. The device's
// raw arrays are Matrix4x4f's storage, so the engine's one product serves.
inline void MultiplyMatrices4x4(const float* lhs, const float* rhs, float* out)
{
    Matrix4x4f a(lhs), b(rhs);
    MultiplyMatrices4x4_VFP(&a, &b, &a);
    std::memcpy(out, a.m_Data, sizeof(a.m_Data));
}
