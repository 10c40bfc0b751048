/*
 * Transforms interleaved vertices into packed records, handing most layouts to a strided kernel
 * and the rest to a plain loop. The choice depends on which channel pointers are null. Kernels
 * receive one pointer for all copied channels, while the loop follows each channel by its own
 * pointer.
 */
#include "Runtime/GfxDevice/TransformVertex.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexKernels.h"

#include <cstdint>
#include <cstring>

namespace
{
// Reads the matrix by columns, with the translation in elements 12 to 14. Directions pass point as
// false and so skip it. The memcpy calls let in and out have any alignment.
inline void Transform3(const Matrix4x4f& m, const std::uint8_t* in, std::uint8_t* out, bool point)
{
    float v[3];
    std::memcpy(v, in, 12);
    const float* d = m.m_Data;
    float r[3];
    for (int i = 0; i < 3; ++i)
    {
        r[i] = d[i] * v[0] + d[4 + i] * v[1] + d[8 + i] * v[2];
        if (point)
            r[i] = r[i] + d[12 + i];
    }
    std::memcpy(out, r, 12);
}

// The layouts no kernel takes: colour and uv1 without uv0 (the copied
// channels are not adjacent in the source), or tangents without normals.
void TransformGeneral(const std::uint8_t* pos, const std::uint8_t* nrm, const std::uint8_t* col, const std::uint8_t* uv0,
                      const std::uint8_t* uv1, const std::uint8_t* tan, std::uint8_t* out, const Matrix4x4f& m, int count, int stride)
{
    for (int i = 0; i < count; ++i)
    {
        // The order of these blocks fixes the record layout. Position, colour and uv1 give 12 + 4
        // + 8 = 24 bytes per vertex.
        Transform3(m, pos, out, true);
        out += 12;
        pos += stride;
        if (nrm)
        {
            Transform3(m, nrm, out, false);
            out += 12;
            nrm += stride;
        }
        if (col)
        {
            std::memcpy(out, col, 4);
            out += 4;
            col += stride;
        }
        if (uv0)
        {
            std::memcpy(out, uv0, 8);
            out += 8;
            uv0 += stride;
        }
        if (uv1)
        {
            std::memcpy(out, uv1, 8);
            out += 8;
            uv1 += stride;
        }
        if (tan)
        {
            Transform3(m, tan, out, false);
            // The fourth tangent component is copied untransformed.
            std::memcpy(out + 12, tan + 12, 4);
            out += 16;
            tan += stride;
        }
    }
}
} // namespace

void TransformVerticesStrided(const void* positions, const void* normals, const void* colors, const void* texCoords0,
                              const void* texCoords1, const void* tangents, void* output, const Matrix4x4f& matrix, int count,
                              int stride)
{
    if (count <= 0 || positions == nullptr)
        return;
    // Tangents without normals must leave here, because the tangent kernel below is chosen for a
    // layout that includes normals.
    const bool generalLoop = (colors && texCoords1 && !texCoords0) || (tangents && !normals);
    if (generalLoop)
    {
        TransformGeneral(static_cast<const std::uint8_t*>(positions), static_cast<const std::uint8_t*>(normals),
                         static_cast<const std::uint8_t*>(colors), static_cast<const std::uint8_t*>(texCoords0),
                         static_cast<const std::uint8_t*>(texCoords1), static_cast<const std::uint8_t*>(tangents),
                         static_cast<std::uint8_t*>(output), matrix, count, stride);
        return;
    }
    // Counts the copied data in 4-byte units: colour and both uv sets give 1 + 2 + 2 = 5.
    const int words = (colors ? 1 : 0) + (texCoords0 ? 2 : 0) + (texCoords1 ? 2 : 0);
    // The first present channel starts the copied run, so the channels after it must follow
    // directly in the source vertex.
    const void* copySource = colors ? colors : (texCoords0 ? texCoords0 : texCoords1);
    // One stride past the last vertex start. The cast makes the product pointer-sized before it is
    // added.
    const void* end = static_cast<const std::uint8_t*>(positions) + std::ptrdiff_t(count) * stride;
    if (tangents)
    {
        GetStridedTransformKernel(kStridedXYZNT, words).tangents(positions, end, copySource, &matrix, output, stride, tangents);
        return;
    }
    GetStridedTransformKernel(normals ? kStridedXYZN : kStridedXYZ, words).plain(positions, end, copySource, &matrix, output, stride);
}
