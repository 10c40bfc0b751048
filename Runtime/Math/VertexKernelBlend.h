#pragma once

// The record access and bone blending the vertex kernels are made of, shared
// with the skinning paths that must give the kernels' bytes exactly (the same
// sums in the same order).

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <cstring>

namespace vertex_kernels
{
// Reads and writes go through memcpy: the records are plain bytes to the
// callers (vertex buffers, mapped streams), and a copied word must keep its
// bit pattern, NaN payloads included.
inline float LoadF(const std::uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::int32_t LoadI(const std::uint8_t* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StoreF(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// Rows 0 to 2 of the four columns: the only part the vertex routines use.
struct Affine
{
    float m[4][3];
};

inline void LoadAffine(const Matrix4x4f& src, Affine& out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            out.m[c][r] = src.m_Data[c * 4 + r];
}

template<int Bones>
inline void BlendBones(const Matrix4x4f* bones, const std::uint8_t* influence, Affine& out)
{
    if constexpr (Bones == 1)
    {
        LoadAffine(bones[LoadI(influence)], out);
    }
    else if constexpr (Bones == 2)
    {
        const float w0 = LoadF(influence), w1 = LoadF(influence + 4);
        const float* m0 = bones[LoadI(influence + 8)].m_Data;
        const float* m1 = bones[LoadI(influence + 12)].m_Data;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                out.m[c][r] = w0 * m0[c * 4 + r] + w1 * m1[c * 4 + r];
    }
    else
    {
        const float w0 = LoadF(influence), w1 = LoadF(influence + 4), w2 = LoadF(influence + 8), w3 = LoadF(influence + 12);
        const float* m0 = bones[LoadI(influence + 16)].m_Data;
        const float* m1 = bones[LoadI(influence + 20)].m_Data;
        const float* m2 = bones[LoadI(influence + 24)].m_Data;
        const float* m3 = bones[LoadI(influence + 28)].m_Data;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                out.m[c][r] = w0 * m0[c * 4 + r] + w1 * m1[c * 4 + r] + w2 * m2[c * 4 + r] + w3 * m3[c * 4 + r];
    }
}
} // namespace vertex_kernels
