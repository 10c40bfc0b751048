/*
 * Computes vertex layouts, tracks which mesh channel feeds each vertex target, and interleaves
 * separate channel arrays into one block. One size table serves all the layout code, so the
 * strides and the copy agree. Binding changes also maintain the masks and the flag for standard
 * wiring.
 */
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include <cstring>

// Bytes per element, indexed by VertexChannel; the order must match that enum.
static const int kVertexChannelSizes[kVertexChannelCount] = { 12, 12, 4, 8, 8, 16 };

int VertexChannelSize(int channel)
{
    return channel >= 0 && channel < kVertexChannelCount ? kVertexChannelSizes[channel] : 0;
}

int VertexChannelsStride(unsigned mask)
{
    int stride = 0;
    // Position, colour and uv0 (mask 13) give 12 + 4 + 8 = 24.
    for (int i = 0; i < kVertexChannelCount; ++i)
        if (mask & (1u << i))
            stride += kVertexChannelSizes[i];
    return stride;
}

ChannelAssigns::ChannelAssigns()
{
    for (int i = 0; i < kChannelAssignTargetCount; ++i)
        sourceForTarget[i] = -1;
    targetMask = 0;
    sourceMask = 0;
    cacheable = true;
}

bool ChannelAssigns::IsStandardBinding(int channel, int target)
{
    static const int kStandardTarget[6] = { 1, 3, 2, 5, 6, 7 };
    return channel >= 0 && channel < 6 && kStandardTarget[channel] == target;
}

void ChannelAssigns::Bind(int channel, int target)
{
    if (target < 0 || target >= kChannelAssignTargetCount)
        return;
    // Binding a target again replaces its earlier source.
    sourceForTarget[target] = channel;
    targetMask |= 1u << target;
    // A channel outside 0..31 (an unlisted name) has no bit to set.
    if (channel >= 0 && channel < 32)
        sourceMask |= 1u << channel;
    if (cacheable)
        cacheable = IsStandardBinding(channel, target);
}

void ChannelAssigns::Unbind(int target)
{
    if (target < 0 || target >= kChannelAssignTargetCount)
        return;
    sourceForTarget[target] = -1;
    targetMask &= ~(1u << target);
    // Removing a nonstandard binding may leave only standard ones, so the flag is worked out
    // afresh.
    RecomputeDirectFlag();
}

void ChannelAssigns::RecomputeDirectFlag()
{
    cacheable = true;
    // Unbound targets are skipped, since their source of -1 would fail the test. With nothing
    // bound the flag is true.
    for (int t = 0; t < kChannelAssignTargetCount; ++t)
        if ((targetMask & (1u << t)) && !IsStandardBinding(sourceForTarget[t], t))
            cacheable = false;
}

void ChannelAssigns::MergeFrom(const ChannelAssigns& other)
{
    // Targets that other leaves unbound keep their present source.
    for (int t = 0; t < kChannelAssignTargetCount; ++t)
        if (other.targetMask & (1u << t))
            Bind(other.sourceForTarget[t], t);
}

VertexBufferData::VertexBufferData()
{
    // Clearing raw bytes works because the struct holds only pointers and integers; a virtual
    // method or a member with its own constructor would break this.
    std::memset(this, 0, sizeof(*this));
}

int VertexBufferData::GetTotalSize() const
{
    int stride = 0;
    for (int i = 0; i < kVertexChannelCount; ++i)
        if (channel[i])
            stride += kVertexChannelSizes[i];
    return stride * vertexCount;
}

int CopyVertexStreamsInterleaved(const VertexBufferData& data, void* destination)
{
    // The full stride is needed before the first write. The destination must hold stride x
    // vertexCount bytes.
    int stride = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (data.channel[c])
            stride += kVertexChannelSizes[c];

    uint8_t* dst = static_cast<uint8_t*>(destination);
    int offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if (!data.channel[c])
            continue;
        const int size = kVertexChannelSizes[c];
        const uint8_t* src = static_cast<const uint8_t*>(data.channel[c]);
        const bool swizzle = c == kVertexChannelColor && gGraphicsCaps.needsColorSwizzle;
        for (int v = 0; v < data.vertexCount; ++v)
        {
            // Sources are packed by channel size, the output by stride. With position and colour
            // the stride is 16, so vertex 2's colour moves from byte 8 to byte 2 * 16 + 12 = 44.
            uint8_t* out = dst + v * stride + offset;
            std::memcpy(out, src + v * size, size);
            if (swizzle)
            {
                // Swaps the first and third colour bytes in the output only, leaving the mesh's
                // data unchanged.
                uint8_t t = out[0];
                out[0] = out[2];
                out[2] = t;
            }
        }
        offset += size;
    }
    return stride;
}
