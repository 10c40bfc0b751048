#pragma once

class Matrix4x4f;

// Transforms count vertices read from an interleaved source (every present
// channel pointer advances by stride bytes) by matrix into packed records:
// position float[3]; normal float[3]; colour 4 bytes; uv0 float[2]; uv1
// float[2]; tangent float[4] (w kept), each only when its pointer is not
// null. Positions go through the affine part, normals and tangent xyz through
// the 3x3 part (not renormalised); colours and uvs are copied bit for bit.
// Dynamic batching uses it to put small meshes into one world-space buffer.
void TransformVerticesStrided(const void* positions, const void* normals, const void* colors, const void* texCoords0,
                              const void* texCoords1, const void* tangents, void* output, const Matrix4x4f& matrix, int count,
                              int stride);
