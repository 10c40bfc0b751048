#pragma once
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

class BaseRenderer;
class ChannelAssigns;
class Mesh;
struct SubMesh;

// One object of a batch: where it is drawn and with which subset.
struct BatchInstance
{
    Matrix4x4f worldMatrix;
    BaseRenderer* renderer;
    int subsetIndex;
    int transformType;
};

// Limits of a run. A mesh takes part in dynamic batching when the channels
// the pass reads times its submesh's vertices stay within the channel-vertex
// limit. A run's index total counts the first submesh's indices + 1 and every
// further one's + 3 (room for stitching strips).
enum
{
    kDynamicBatchingChannelVertices = 900,
    kDynamicBatchingMaxIndices = 32000,
    // Rebased indices are 16-bit: a run never holds more vertices than that.
    kDynamicBatchingMaxVertices = 65535,
    kStaticBatchIndexScratchBytes = 24576
};

// Appends the submesh's indices to dst (which holds dstCount indices),
// stitching strips with degenerate triangles; each index is rebased by
// indexOffset. Returns the number of indices written.
int AppendSubMeshIndices(std::uint16_t* dst, int dstCount, const Mesh& mesh, const SubMesh& submesh, int indexOffset);

// Releases the static batch index scratch (engine shutdown).
void CleanupStaticBatchIndexScratch();
