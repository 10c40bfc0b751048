#pragma once
#include <vector>
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Math/Matrix4x4.h"

class BaseRenderer;
class ChannelAssigns;

// Collects consecutive draws of one pass so they can be drawn together: the
// render loop adds each object and flushes where the pass or its per-object
// state changes. Mesh renderers wait for the flush, which draws them as
// static or dynamic batches where it can (MeshRenderer::RenderMultiple);
// other renderers, and passes that generate texture coordinates from
// positions or normals, draw at once.
class BatchRenderer
{
public:
    using Entry = BatchInstance;

    BatchRenderer() { m_Entries.reserve(128); }

    void Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels, const Matrix4x4f& worldMatrix, int transformType);
    void Flush();

private:
    std::vector<Entry> m_Entries;
    const ChannelAssigns* m_Channels = nullptr;
};
