#pragma once
// Small column-major 4x4 helpers for the device's own matrix work.

inline void SetIdentityMatrix(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0F : 0.0F;
}

// out = lhs x rhs; out may share storage with either operand.
inline void MultiplyMatrices4x4(const float* lhs, const float* rhs, float* out)
{
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[c * 4 + row] = lhs[0 * 4 + row] * rhs[c * 4 + 0] + lhs[1 * 4 + row] * rhs[c * 4 + 1]
                           + lhs[2 * 4 + row] * rhs[c * 4 + 2] + lhs[3 * 4 + row] * rhs[c * 4 + 3];
    for (int i = 0; i < 16; ++i)
        out[i] = r[i];
}
