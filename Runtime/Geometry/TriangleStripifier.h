#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Turns an indexed triangle list into one triangle strip: faces are linked to
// their neighbours across shared edges, strips are grown greedily from the
// least connected faces, and the strips are joined with degenerate triangles.

// 32-bit values collected in blocks that double in size, made contiguous once
// at the end.
class ChainedBlockBuffer
{
public:
    explicit ChainedBlockBuffer(size_t initialCapacity = 4096);
    ~ChainedBlockBuffer();
    ChainedBlockBuffer(const ChainedBlockBuffer&) = delete;
    ChainedBlockBuffer& operator=(const ChainedBlockBuffer&) = delete;

    void Store(uint32_t value);
    size_t GetUsedSize() const; // bytes
    // The blocks copied in order into `destination` (or into a contiguous copy
    // the buffer owns when null, replacing an earlier one); null when empty.
    void* Collapse(void* destination = nullptr);

private:
    struct Block
    {
        Block* next;
        uint8_t* data;
        size_t used;
        size_t capacity;
    };
    Block* NewBlock(size_t capacity);

    Block* m_First;
    Block* m_Last;
    uint8_t* m_Collapsed;
};

// Ranks of 32-bit keys in ascending order; the ranks survive between calls, so
// successive sorts refine the previous order (last key most significant).
class IndexRadixSort
{
public:
    IndexRadixSort() = default;
    IndexRadixSort(const IndexRadixSort&) = delete;
    IndexRadixSort& operator=(const IndexRadixSort&) = delete;

    const uint32_t* Sort(const uint32_t* keys, uint32_t count, bool isSigned);

private:
    uint32_t m_Capacity = 0;
    std::vector<uint32_t> m_Ranks;
    std::vector<uint32_t> m_Ranks2;
    uint32_t m_Histogram[4 * 256];
    uint32_t m_Offsets[256];
};

// Faces with one link per edge. A link is -1 (no neighbour) or the neighbour's
// face index in the low 30 bits and the shared edge's number in the
// neighbour's own edge order in the top 2 bits. Edge order: 0 = (A, B),
// 1 = (A, C), 2 = (B, C).
class TriangleAdjacency
{
public:
    struct Face
    {
        uint32_t ref[3];
        uint32_t link[3];
        // The number of the edge (v0, v1) in either direction, or -1.
        int FindEdge(uint32_t v0, uint32_t v1) const;
        // The vertex not on edge number `edge`.
        uint32_t OppositeVertex(int edge) const;
    };

    // False when an edge is shared by more than two faces.
    bool Init(uint32_t faceCount, const uint32_t* indices32, const uint16_t* indices16);

    uint32_t GetFaceCount() const { return m_FaceCount; }
    const Face& GetFace(uint32_t i) const { return m_Faces[i]; }

private:
    uint32_t m_EdgeCount = 0;
    uint32_t m_FaceCount = 0;
    uint32_t m_FaceCapacity = 0;
    std::vector<Face> m_Faces;
};

struct StripResult
{
    uint32_t stripCount = 0;
    const uint32_t* lengths = nullptr;
    const uint32_t* indices = nullptr;
};

class TriangleStripifier
{
public:
    TriangleStripifier() = default;
    ~TriangleStripifier();
    TriangleStripifier(const TriangleStripifier&) = delete;
    TriangleStripifier& operator=(const TriangleStripifier&) = delete;

    // Three indices per face; the 16-bit array is used when given. False when
    // the faces cannot be linked (then there is nothing to compute).
    bool Init(uint32_t faceCount, const uint32_t* indices32, const uint16_t* indices16);
    // Builds the strips and joins them into one. The arrays of `out` belong to
    // the stripifier.
    bool Compute(StripResult& out);

private:
    void Release();
    uint32_t ComputeBestStrip(uint32_t face);
    uint32_t TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* vertices, uint32_t* faces, uint8_t* tags);
    void ConnectAllStrips(StripResult& result);

    TriangleAdjacency* m_Adjacency = nullptr;
    std::vector<uint8_t> m_Tags;
    uint32_t m_StripCount = 0;
    ChainedBlockBuffer* m_StripLengths = nullptr;
    ChainedBlockBuffer* m_StripIndices = nullptr;
    uint32_t m_JoinedLength = 0;
    ChainedBlockBuffer* m_Joined = nullptr;
};
