#pragma once
#include <vector>
#include "Runtime/Math/Matrix4x4.h"

class Mesh;

// One part of a combined mesh: a submesh of a mesh, placed by a matrix. Parts
// without a mesh are skipped.
struct CombineInstance
{
    Mesh* mesh = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
};

// Merges one submesh of each part into `output` (16-bit indices), into one
// submesh or one per part. Channels any part has are carried over (defaults
// for the others), skin is re-based onto the appended bind poses, collision
// triangles are concatenated. Strips stay one stitched strip when every part
// is a strip; otherwise everything becomes triangle lists. The output among
// the parts, or a submesh index out of range, is refused with an error
// before the output is touched.
void CombineMeshes(const std::vector<CombineInstance>& parts, Mesh& output, bool mergeSubMeshes, bool useMatrices);
