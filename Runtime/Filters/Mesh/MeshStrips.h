#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Math/Vector3.h"

// Triangle strips and smooth normals shared by meshes and their users. A strip
// window with two equal indices is degenerate (it joins strips) and is no
// triangle.

int CountStripTriangles16(const uint16_t* strip, int n);
int CountStripTriangles32(const int32_t* strip, int n);

// Appends the strip's triangles to `out`, odd windows with their first two
// indices swapped so every triangle keeps the first one's winding.
template<class Allocator>
void Destripify(const uint16_t* strip, int n, std::vector<uint32_t, Allocator>& out);
template<class Allocator>
void Destripify32(const uint32_t* strip, int n, std::vector<uint32_t, Allocator>& out);

// One strip for a triangle list through the stripifier. False (and `out` as it
// was) when the stripifier cannot make exactly one strip.
bool Stripify(const uint32_t* triangles, int indexCount, std::vector<uint32_t>& out);

// Area-weighted smooth normals; a vertex used by no triangle gets (0, 0, 0).
void CalculateNormals(const Vector3f* positions, const uint32_t* triangles, int vertexCount, int triangleCount, Vector3f* outNormals);

template<class Index, class Allocator>
void DestripifyGeneric(const Index* strip, int n, std::vector<uint32_t, Allocator>& out)
{
    out.reserve(out.size() + size_t(n > 0 ? n : 0) * 3);
    for (int i = 0; i + 2 < n; ++i)
    {
        const uint32_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || b == c || a == c)
            continue;
        if (i & 1)
        {
            out.push_back(b);
            out.push_back(a);
        }
        else
        {
            out.push_back(a);
            out.push_back(b);
        }
        out.push_back(c);
    }
}

template<class Allocator>
void Destripify(const uint16_t* strip, int n, std::vector<uint32_t, Allocator>& out)
{
    DestripifyGeneric(strip, n, out);
}

template<class Allocator>
void Destripify32(const uint32_t* strip, int n, std::vector<uint32_t, Allocator>& out)
{
    DestripifyGeneric(strip, n, out);
}
