#pragma once
#include <map>
#include <cstddef>
#include "Runtime/GfxDevice/VBO.h"

class GLESVBO : public VBO
{
public:
    GLESVBO();
    ~GLESVBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const VertexBufferData& data) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, bool triStrip,
                 uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, unsigned unavailableChannels) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount, bool triStrip,
                           uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, unsigned unavailableChannels) override;
    void ReleaseBuffers() override;
    void RecreateBuffers() override;
    bool MapVertexStreams(VertexStreamData& outData) override;
    void UnmapVertexStreams() override;
    bool IsVertexBufferLost() const override;
    int MapVertexStreamsForRead(VertexStreamData& outData) override;
    bool GetVertexStreams(VertexStreamData& outData) override;
    int GetVertexDataSize() const override { return m_DataSize; }

    unsigned GetGLBuffer() const { return m_Buffer; }
    size_t GetVertexArrayObjectCount() const { return m_VertexArrays.size(); }
    unsigned GetChannelMask() const { return m_ChannelMask; }

private:
    void DrawInternal(const ChannelAssigns& channels, const void* indices, uint32_t indexCount, bool triStrip,
                      uint32_t triangleCount, uint32_t vertexCount, unsigned unavailableChannels);
    void DeleteVertexArrays();
    void CreateAndUploadBuffer(); // a GL buffer when there is none, then UploadBuffer
    void UploadBuffer();          // the CPU copy into the GL buffer
    void MapStreamsInto(VertexStreamData& outData) const;

    VertexStreamData m_Streams;
    unsigned m_Buffer;
    int m_DataSize;
    uint8_t* m_Data;
    std::map<unsigned, unsigned> m_VertexArrays;
    unsigned m_ChannelMask; // channels present in the streams (offset 0 is a null pointer)
    bool m_SkipNextUpload;
};

// Storage allocation used by the dynamic buffer; tests replace it to make
// growth fail. Same contract as realloc.
typedef void* (*DynamicVBOReallocFunction)(void* ptr, size_t size);
void SetDynamicVBOReallocFunction(DynamicVBOReallocFunction func); // null restores realloc

class DynamicGLESVBO : public DynamicVBO
{
public:
    enum
    {
        kInitialVertexBytes = 32768,
        kInitialIndexBytes = 8096,
        kMaxQuads = 16380,
        kMaxQuadVertices = kMaxQuads * 4 // 65520
    };

    DynamicGLESVBO();
    ~DynamicGLESVBO() override;

    bool GetChunk(unsigned shaderChannelMask, int maxVertices, int maxIndices, int renderMode, void** outVB, void** outIB) override;
    void ReleaseChunk(int actualVertices, int actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels, int triangleCount) override;

    size_t GetVertexCapacity() const { return m_VertexCapacity; }
    size_t GetIndexCapacity() const { return m_IndexCapacity; }
    bool HasQuadIndices() const { return m_QuadsIB != nullptr; }

private:
    void* m_ChannelPointers[kVertexChannelCount];
    int m_RenderMode;
    uint8_t* m_VertexStorage;
    size_t m_VertexCapacity;
    uint16_t* m_IndexStorage;
    size_t m_IndexCapacity;
    uint16_t* m_QuadsIB;
};

// Quad index lists: quad q is the triangles (4q+1, 4q+2, 4q) and (4q+2, 4q+3, 4q).
void FillQuadIndices(uint16_t* indices, int quadCount);
// Indices that draw the whole quads among vertexCount vertices. An incomplete
// last quad is left out: its indices would name vertices that do not exist.
inline int QuadIndexCount(int vertexCount) { return vertexCount > 0 ? (vertexCount / 4) * 6 : 0; }

// Number of SetupVertexArrays calls since start (for tests of the state cache).
int GetSetupVertexArraysCallCount();
unsigned GetEnabledVertexTargets();
