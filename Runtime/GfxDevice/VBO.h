#pragma once
#include <cstdint>

enum VertexChannel
{
    kVertexChannelVertex = 0,
    kVertexChannelNormal = 1,
    kVertexChannelColor = 2,
    kVertexChannelTexCoord0 = 3,
    kVertexChannelTexCoord1 = 4,
    kVertexChannelTangent = 5,
    kVertexChannelCount = 6
};

enum VertexChannelMask
{
    kVertexChannelMaskVertex = 1 << kVertexChannelVertex,
    kVertexChannelMaskNormal = 1 << kVertexChannelNormal,
    kVertexChannelMaskColor = 1 << kVertexChannelColor,
    kVertexChannelMaskTexCoord0 = 1 << kVertexChannelTexCoord0,
    kVertexChannelMaskTexCoord1 = 1 << kVertexChannelTexCoord1,
    kVertexChannelMaskTangent = 1 << kVertexChannelTangent
};

int VertexChannelSize(int channel);
// Sum of the sizes of the channels in mask.
int VertexChannelsStride(unsigned mask);

// Targets of a pass's channel assignments; bit (1 << target) in a target mask.
enum VertexTarget
{
    kVertexTargetNone = 0,
    kVertexTargetPosition = 1,
    kVertexTargetColor = 2,
    kVertexTargetNormal = 3,
    kVertexTargetTexCoord0 = 5, // units 0..7: 5..12
    kVertexTargetCount = 13
};

inline unsigned VertexTargetBit(int target) { return 1u << target; }
inline unsigned TexCoordTargetBit(int unit) { return 32u << unit; }

// Which mesh channel feeds each vertex target of a pass: the channel per
// target (-1 none) for all 29 targets (the GL draw paths read the first 13),
// the mask of bound targets, the mask of channels ever bound (unbinding never
// clears a channel bit), and the direct flag: 1 while every binding is the
// standard one (channel 0 to target 1, 1 to 3, 2 to 2, 3 to 5, 4 to 6, 5 to
// 7). Vertex buffers reuse their vertex-array set-ups by direct flag and
// channel mask, so `cacheable` is that flag.
enum { kChannelAssignTargetCount = 29 };
struct ChannelAssigns
{
    int sourceForTarget[kChannelAssignTargetCount];
    unsigned targetMask;
    unsigned sourceMask;
    bool cacheable;

    ChannelAssigns();
    void Bind(int channel, int target);
    void Unbind(int target);
    // Binds, in ascending target order, every target that other has bound.
    void MergeFrom(const ChannelAssigns& other);
    void RecomputeDirectFlag();
    bool IsDirectlyWired() const { return cacheable; }
    int GetSourceForTarget(int target) const { return sourceForTarget[target]; }
    static bool IsStandardBinding(int channel, int target);
};

// What a mesh hands to a vertex buffer: tightly packed channels.
struct VertexBufferData
{
    void* channel[kVertexChannelCount];
    void* indices;
    int indexSize;
    int channelWords[kVertexChannelCount]; // used only by the mesh code
    int vertexCount;
    int indexCount;

    VertexBufferData();
    // vertexCount x the sizes of the present channels (tangents included).
    int GetTotalSize() const;
};

// The streams of a buffer: the same shape, with channel pointers into the
// interleaved block (client addresses, or offsets into the GL buffer).
typedef VertexBufferData VertexStreamData;

// Writes every present channel interleaved in channel order; returns the stride.
int CopyVertexStreamsInterleaved(const VertexBufferData& data, void* destination);

class VBO
{
public:
    VBO() : m_Stride(0), m_Mapped(false), m_ClientMemoryOnly(0) {}
    virtual ~VBO() {}

    virtual void UpdateVertexData(const VertexBufferData& data) = 0;
    virtual void UpdateIndexData(const VertexBufferData& data) = 0;
    virtual void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, bool triStrip,
                         uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, unsigned unavailableChannels) = 0;
    virtual void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount, bool triStrip,
                                   uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, unsigned unavailableChannels) = 0;
    virtual void ReleaseBuffers() {}
    virtual void RecreateBuffers() {}
    virtual bool MapVertexStreams(VertexStreamData& outData) = 0;
    virtual void UnmapVertexStreams() = 0;
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsMapped() const { return m_Mapped; }
    virtual int MapVertexStreamsForRead(VertexStreamData& outData) = 0;
    virtual bool GetVertexStreams(VertexStreamData& outData) = 0;
    virtual void UnmapVertexStreamsForRead() {}
    virtual int GetVertexDataSize() const = 0;

    int GetStride() const { return m_Stride; }
    void SetClientMemoryOnly(int value) { m_ClientMemoryOnly = value; }
    int GetClientMemoryOnly() const { return m_ClientMemoryOnly; }

protected:
    int m_Stride;
    bool m_Mapped;
    int m_ClientMemoryOnly;
};

enum DynamicRenderMode
{
    kDrawIndexedTriangles = 0,
    kDrawTriangleStrip = 1,
    kDrawQuads = 2,
    kDrawIndexedTriangleStrip = 3
};

class DynamicVBO
{
public:
    DynamicVBO() : m_LastChunkShaderChannelMask(0), m_LastChunkStride(0), m_LastChunkVertices(0), m_LastChunkIndices(0), m_LendedChunk(false) {}
    virtual ~DynamicVBO() {}

    // Hands out storage for maxVertices vertices of the channels in mask
    // (interleaved in channel order) and maxIndices 16-bit indices. False:
    // nothing was reserved and the caller skips the draw.
    virtual bool GetChunk(unsigned shaderChannelMask, int maxVertices, int maxIndices, int renderMode, void** outVB, void** outIB) = 0;
    virtual void ReleaseChunk(int actualVertices, int actualIndices) = 0;
    virtual void DrawChunk(const ChannelAssigns& channels, int triangleCount) = 0;

    unsigned GetChunkChannelMask() const { return m_LastChunkShaderChannelMask; }
    int GetChunkStride() const { return m_LastChunkStride; }
    bool IsLocked() const { return m_LendedChunk; }

protected:
    unsigned m_LastChunkShaderChannelMask;
    int m_LastChunkStride;
    int m_LastChunkVertices;
    int m_LastChunkIndices;
    bool m_LendedChunk;
};
