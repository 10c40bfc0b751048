/*
 * Counts and builds triangle strips and computes smooth vertex normals. The functions share no
 * state and work only on the caller's arrays.
 */
#include "Runtime/Filters/Mesh/MeshStrips.h"

#include "Runtime/Geometry/TriangleStripifier.h"

namespace
{
template<class Index>
int CountStripTriangles(const Index* strip, int n)
{
    // The strip 0 1 2 2 3 has three windows, but two of them repeat index 2, so it counts as one
    // triangle.
    int count = 0;
    for (int i = 0; i + 2 < n; ++i)
        if (strip[i] != strip[i + 1] && strip[i + 1] != strip[i + 2] && strip[i] != strip[i + 2])
            ++count;
    return count;
}
} // namespace

int CountStripTriangles16(const uint16_t* strip, int n)
{
    return CountStripTriangles(strip, n);
}

int CountStripTriangles32(const int32_t* strip, int n)
{
    return CountStripTriangles(strip, n);
}

bool Stripify(const uint32_t* triangles, int indexCount, std::vector<uint32_t>& out)
{
    TriangleStripifier stripifier;
    // Indices beyond the last full triangle are ignored: 7 indices give two triangles.
    if (indexCount < 0 || !stripifier.Init(uint32_t(indexCount / 3), triangles, nullptr))
        return false;
    StripResult result;
    if (!stripifier.Compute(result) || result.stripCount != 1)
        return false;
    // The output is touched only after every check has passed, which keeps it intact on failure.
    out.clear();
    out.reserve(result.lengths[0]);
    if (result.indices != nullptr)
        out.assign(result.indices, result.indices + result.lengths[0]);
    return true;
}

void CalculateNormals(const Vector3f* positions, const uint32_t* triangles, int vertexCount, int triangleCount, Vector3f* outNormals)
{
    for (int i = 0; i < vertexCount; ++i)
        outNormals[i] = Vector3f(0.0F, 0.0F, 0.0F);
    for (int t = 0; t < triangleCount; ++t)
    {
        const uint32_t i0 = triangles[t * 3], i1 = triangles[t * 3 + 1], i2 = triangles[t * 3 + 2];
        // One index out of range drops the whole triangle, so no position or normal is accessed
        // past its array.
        if (i0 >= uint32_t(vertexCount) || i1 >= uint32_t(vertexCount) || i2 >= uint32_t(vertexCount))
            continue;
        // Left unnormalized: its length is twice the triangle's area, which gives larger triangles
        // more weight in the sum.
        const Vector3f n = Cross(positions[i1] - positions[i0], positions[i2] - positions[i0]);
        outNormals[i0] = outNormals[i0] + n;
        outNormals[i1] = outNormals[i1] + n;
        outNormals[i2] = outNormals[i2] + n;
    }
    for (int i = 0; i < vertexCount; ++i)
        outNormals[i] = NormalizeFast(outNormals[i]);
}
