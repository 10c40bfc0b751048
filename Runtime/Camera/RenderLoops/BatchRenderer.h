#pragma once
#include <vector>
#include "Runtime/Math/Matrix4x4.h"

class BaseRenderer;
class ChannelAssigns;

// Collects consecutive draws of one pass so they can be drawn together.
// This form draws each object as it is added; the batching code replaces the
// body without changing the interface or the pixels.
class BatchRenderer
{
public:
    struct Entry
    {
        Matrix4x4f worldMatrix;
        BaseRenderer* renderer;
        int subsetIndex;
        int transformType;
    };

    BatchRenderer() { m_Entries.reserve(128); }

    void Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels, const Matrix4x4f& worldMatrix, int transformType);
    void Flush();

private:
    std::vector<Entry> m_Entries;
    const ChannelAssigns* m_Channels = nullptr;
};
