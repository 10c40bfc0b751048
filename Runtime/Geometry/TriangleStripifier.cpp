/*
 * Links triangles across shared edges, grows strips over them and joins the strips into one index
 * list. Init has to succeed before Compute, which reads the adjacency it builds. Compute visits
 * faces from least to most connected; ComputeBestStrip claims faces in m_Tags so that later strips
 * leave them out, and appends vertices and length to two block buffers. ConnectAllStrips then
 * copies the strips into m_Joined. The result's arrays point into the stripifier and last until
 * the next Init or Compute, or its destruction.
 */
#include "Runtime/Geometry/TriangleStripifier.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Both the missing-link mark and the filler of unused scratch entries. A real link cannot equal
// it, since its top two bits hold an edge number of at most 2.
const uint32_t kNoLink = 0xFFFFFFFFu;
const uint32_t kFaceMask = 0x3FFFFFFFu;
}

// ---------------------------------------------------------------------------
// ChainedBlockBuffer

ChainedBlockBuffer::ChainedBlockBuffer(size_t initialCapacity) : m_First(nullptr), m_Last(nullptr), m_Collapsed(nullptr)
{
    m_First = m_Last = NewBlock(initialCapacity);
}

ChainedBlockBuffer::~ChainedBlockBuffer()
{
    Block* block = m_First;
    while (block != nullptr)
    {
        Block* next = block->next;
        std::free(block->data);
        delete block;
        block = next;
    }
    std::free(m_Collapsed);
}

ChainedBlockBuffer::Block* ChainedBlockBuffer::NewBlock(size_t capacity)
{
    Block* block = new Block;
    block->next = nullptr;
    block->data = static_cast<uint8_t*>(std::malloc(capacity));
    block->used = 0;
    // Capacity 0 marks a failed allocation: Store then finds no room and does not write through
    // the null pointer.
    block->capacity = block->data ? capacity : 0;
    return block;
}

void ChainedBlockBuffer::Store(uint32_t value)
{
    if (m_Last->used + 4 > m_Last->capacity)
    {
        Block* block = NewBlock(std::max<size_t>(m_Last->capacity * 2, 4096));
        m_Last->next = block;
        m_Last = block;
        if (block->capacity < 4)
            return;
    }
    std::memcpy(m_Last->data + m_Last->used, &value, 4);
    m_Last->used += 4;
}

size_t ChainedBlockBuffer::GetUsedSize() const
{
    size_t used = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        used += block->used;
    return used;
}

void* ChainedBlockBuffer::Collapse(void* destination)
{
    const size_t used = GetUsedSize();
    if (used == 0)
        return nullptr;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (out == nullptr)
    {
        std::free(m_Collapsed);
        m_Collapsed = static_cast<uint8_t*>(std::malloc(used));
        out = m_Collapsed;
        if (out == nullptr)
            return nullptr;
    }
    size_t at = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
    {
        if (block->used != 0)
            std::memcpy(out + at, block->data, block->used);
        at += block->used;
    }
    return out;
}

// ---------------------------------------------------------------------------
// IndexRadixSort

const uint32_t* IndexRadixSort::Sort(const uint32_t* keys, uint32_t count, bool isSigned)
{
    if (count > m_Capacity)
    {
        m_Capacity = count;
        m_Ranks.resize(count);
        m_Ranks2.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
    }
    if (count == 0)
        return m_Ranks.data();

    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    bool sorted = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = keys[m_Ranks[i]];
        for (int b = 0; b < 4; ++b)
            ++m_Histogram[b * 256 + ((key >> (8 * b)) & 0xFF)];
        // Tested in the current rank order, not array order, so an order left by an earlier sort
        // can end the call early.
        if (i > 0 && sorted)
        {
            const uint32_t previous = keys[m_Ranks[i - 1]];
            sorted = isSigned ? int32_t(previous) <= int32_t(key) : previous <= key;
        }
    }
    if (sorted)
        return m_Ranks.data();

    for (int b = 0; b < 4; ++b)
    {
        const uint32_t* histogram = m_Histogram + b * 256;
        const uint32_t firstByte = (keys[m_Ranks[0]] >> (8 * b)) & 0xFF;
        if (histogram[firstByte] == count)
            continue; // every key shares this byte
        if (isSigned && b == 3)
        {
            // Negative keys (top byte 128..255) come first.
            uint32_t at = 0;
            for (int bucket = 128; bucket < 256; ++bucket)
            {
                m_Offsets[bucket] = at;
                at += histogram[bucket];
            }
            for (int bucket = 0; bucket < 128; ++bucket)
            {
                m_Offsets[bucket] = at;
                at += histogram[bucket];
            }
        }
        else
        {
            uint32_t at = 0;
            for (int bucket = 0; bucket < 256; ++bucket)
            {
                m_Offsets[bucket] = at;
                at += histogram[bucket];
            }
        }
        // Taking ranks in order and filling buckets upwards keeps equal bytes in their earlier
        // order, which the next byte's pass relies on. Keys 0x0102, 0x0201, 0x0101 give ranks 1,
        // 2, 0 after the low byte and 2, 0, 1 after the second.
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t rank = m_Ranks[i];
            m_Ranks2[m_Offsets[(keys[rank] >> (8 * b)) & 0xFF]++] = rank;
        }
        std::swap(m_Ranks, m_Ranks2);
    }
    return m_Ranks.data();
}

// ---------------------------------------------------------------------------
// TriangleAdjacency

int TriangleAdjacency::Face::FindEdge(uint32_t v0, uint32_t v1) const
{
    auto is = [&](uint32_t a, uint32_t b) { return (a == v0 && b == v1) || (a == v1 && b == v0); };
    if (is(ref[0], ref[1]))
        return 0;
    if (is(ref[0], ref[2]))
        return 1;
    if (is(ref[1], ref[2]))
        return 2;
    return -1;
}

uint32_t TriangleAdjacency::Face::OppositeVertex(int edge) const
{
    return edge == 0 ? ref[2] : edge == 1 ? ref[1] : ref[0];
}

bool TriangleAdjacency::Init(uint32_t faceCount, const uint32_t* indices32, const uint16_t* indices16)
{
    m_FaceCapacity = faceCount;
    m_FaceCount = 0;
    m_EdgeCount = 0;
    m_Faces.assign(faceCount, Face());
    std::vector<uint32_t> edgeA(size_t(faceCount) * 3), edgeB(size_t(faceCount) * 3), edgeFace(size_t(faceCount) * 3);

    for (uint32_t f = 0; f < faceCount; ++f)
    {
        uint32_t v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = indices16 ? indices16[f * 3 + k] : indices32[f * 3 + k];
        Face& face = m_Faces[f];
        for (int k = 0; k < 3; ++k)
        {
            face.ref[k] = v[k];
            face.link[k] = kNoLink;
        }
        const uint32_t pairs[3][2] = { { v[0], v[1] }, { v[0], v[2] }, { v[1], v[2] } };
        for (const auto& p : pairs)
        {
            // Neighbours with matching facing walk their common edge in opposite directions;
            // ordering the ends gives both the same key.
            edgeA[m_EdgeCount] = std::min(p[0], p[1]);
            edgeB[m_EdgeCount] = std::max(p[0], p[1]);
            edgeFace[m_EdgeCount] = f;
            ++m_EdgeCount;
        }
        ++m_FaceCount;
    }

    // By face, then smaller vertex, then larger vertex: the final order groups
    // equal edges together, faces in order.
    IndexRadixSort sorter;
    sorter.Sort(edgeFace.data(), m_EdgeCount, true);
    sorter.Sort(edgeA.data(), m_EdgeCount, true);
    const uint32_t* order = sorter.Sort(edgeB.data(), m_EdgeCount, true);

    uint32_t i = 0;
    while (i < m_EdgeCount)
    {
        const uint32_t first = order[i];
        uint32_t groupEnd = i + 1;
        while (groupEnd < m_EdgeCount && edgeA[order[groupEnd]] == edgeA[first] && edgeB[order[groupEnd]] == edgeB[first])
            ++groupEnd;
        const uint32_t groupSize = groupEnd - i;
        if (groupSize > 2)
            return false; // edges shared by more than two faces are not supported
        if (groupSize == 2)
        {
            // A face with a repeated vertex, such as 1, 1, 2, can pair with itself here;
            // TrackStrip stops at such a link because the face is already tagged.
            const uint32_t faceA = edgeFace[first];
            const uint32_t faceB = edgeFace[order[i + 1]];
            const int edgeInA = m_Faces[faceA].FindEdge(edgeA[first], edgeB[first]);
            const int edgeInB = m_Faces[faceB].FindEdge(edgeA[first], edgeB[first]);
            if (edgeInA < 0 || edgeInB < 0)
                return false;
            // Each side records the other's face and edge: face 7 through its edge 2 is 7 | 2 <<
            // 30, or 0x80000007. Face indices must therefore fit in 30 bits.
            m_Faces[faceA].link[edgeInA] = faceB | (uint32_t(edgeInB) << 30);
            m_Faces[faceB].link[edgeInB] = faceA | (uint32_t(edgeInA) << 30);
        }
        i = groupEnd;
    }
    return true;
}

// ---------------------------------------------------------------------------
// TriangleStripifier

TriangleStripifier::~TriangleStripifier()
{
    Release();
}

void TriangleStripifier::Release()
{
    delete m_Joined;
    m_Joined = nullptr;
    delete m_StripIndices;
    m_StripIndices = nullptr;
    delete m_StripLengths;
    m_StripLengths = nullptr;
    m_Tags.clear();
    delete m_Adjacency;
    m_Adjacency = nullptr;
    m_StripCount = 0;
    m_JoinedLength = 0;
}

bool TriangleStripifier::Init(uint32_t faceCount, const uint32_t* indices32, const uint16_t* indices16)
{
    // Released first, so arrays from an earlier Compute are gone even when this Init fails, and
    // Compute then returns false.
    Release();
    if (indices32 == nullptr && indices16 == nullptr && faceCount != 0)
        return false;
    m_Adjacency = new TriangleAdjacency;
    if (!m_Adjacency->Init(faceCount, indices32, indices16))
    {
        delete m_Adjacency;
        m_Adjacency = nullptr;
        return false;
    }
    return true;
}

// Walks from face to face: the vertex opposite the edge oldest-middle becomes newest, and the
// strip leaves through middle-newest until it meets a border or a tagged face. Returns the vertex
// count, two more than the faces written. Faces (0, 1, 2) and (2, 1, 3) entered at 0, 1 give 0, 1,
// 2, 3, so 4. Tags go to the caller's array, which lets it discard an attempt.
uint32_t TriangleStripifier::TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* vertices, uint32_t* faces, uint8_t* tags)
{
    uint32_t count = 0;
    uint32_t faceCount = 0;
    vertices[count++] = oldest;
    vertices[count++] = middle;
    for (;;)
    {
        const TriangleAdjacency::Face& f = m_Adjacency->GetFace(face);
        const int edge = f.FindEdge(oldest, middle);
        if (edge < 0)
            break;
        const uint32_t newest = f.OppositeVertex(edge);
        vertices[count++] = newest;
        faces[faceCount++] = face;
        tags[face] = 1;
        const int next = f.FindEdge(middle, newest);
        if (next < 0 || f.link[next] == kNoLink)
            break;
        const uint32_t neighbour = f.link[next] & kFaceMask;
        if (tags[neighbour])
            break;
        face = neighbour;
        oldest = middle;
        middle = newest;
    }
    return count;
}

// Tries the start face's three edges, follows each both ways and keeps the longest strip; a tie
// keeps the earlier try. Returns the number of faces covered.
uint32_t TriangleStripifier::ComputeBestStrip(uint32_t face)
{
    const uint32_t faceTotal = m_Adjacency->GetFaceCount();
    const TriangleAdjacency::Face& start = m_Adjacency->GetFace(face);
    const uint32_t a = start.ref[0], b = start.ref[1], c = start.ref[2];
    const uint32_t tries[3][2] = { { a, b }, { c, a }, { b, c } };

    std::vector<uint32_t> bestVertices, bestFaces;
    uint32_t bestLength = 0;
    uint32_t bestForward = 0;
    std::vector<uint32_t> vertices(size_t(faceTotal) + 5), faces(size_t(faceTotal) + 2);
    std::vector<uint8_t> tags;
    for (const auto& t : tries)
    {
        std::fill(vertices.begin(), vertices.end(), kNoLink);
        std::fill(faces.begin(), faces.end(), kNoLink);
        // A copy, so faces tagged by a losing try stay free.
        tags = m_Tags;
        const uint32_t n = TrackStrip(face, t[0], t[1], vertices.data(), faces.data(), tags.data());
        // After the reversal the start face's vertices are the last three, and the second walk
        // begins on them to run out through the edge the first one came in by. It rewrites these
        // three, hence total = n + m - 3: n = 5 and m = 4 give 6 vertices for 4 faces.
        std::reverse(vertices.begin(), vertices.begin() + n);
        std::reverse(faces.begin(), faces.begin() + (n - 2));
        const uint32_t m = TrackStrip(face, vertices[n - 3], vertices[n - 2], vertices.data() + (n - 3), faces.data() + (n - 3), tags.data());
        const uint32_t total = n + m - 3;
        if (total > bestLength)
        {
            bestLength = total;
            bestForward = n;
            bestVertices.assign(vertices.begin(), vertices.begin() + total);
            bestFaces.assign(faces.begin(), faces.begin() + (total - 2));
        }
    }

    for (uint32_t f : bestFaces)
        m_Tags[f] = 1;

    // Keep the facing of the start face: a strip whose start face was entered
    // with odd parity is turned around.
    if (bestForward & 1)
    {
        // Turned around, the start face sits at position bestLength - bestForward, which must be
        // even to keep its facing. Lengths 6 and 3 put it at 3, so doubling the first vertex moves
        // it to 4. Below five vertices the start face comes first, and swapping two vertices flips
        // it without an extra index: c, b, a becomes c, a, b.
        if (bestLength >= 5)
        {
            std::reverse(bestVertices.begin(), bestVertices.end());
            if ((bestLength - bestForward) & 1)
                bestVertices.insert(bestVertices.begin(), bestVertices.front());
        }
        else
            std::swap(bestVertices[1], bestVertices[2]);
    }

    for (uint32_t v : bestVertices)
        m_StripIndices->Store(v);
    m_StripLengths->Store(uint32_t(bestVertices.size()));
    // Counts faces without the doubled vertex, so Compute's covered total stays exact; the stored
    // length includes it.
    return bestLength - 2;
}

bool TriangleStripifier::Compute(StripResult& out)
{
    if (m_Adjacency == nullptr)
        return false;
    const uint32_t faceCount = m_Adjacency->GetFaceCount();

    delete m_StripLengths;
    delete m_StripIndices;
    m_StripLengths = new ChainedBlockBuffer(4096);
    m_StripIndices = new ChainedBlockBuffer(4096);
    m_Tags.assign(faceCount, 0);
    m_StripCount = 0;

    std::vector<uint32_t> connectivity(faceCount);
    for (uint32_t f = 0; f < faceCount; ++f)
    {
        const TriangleAdjacency::Face& face = m_Adjacency->GetFace(f);
        connectivity[f] = uint32_t((face.link[0] != kNoLink) + (face.link[1] != kNoLink) + (face.link[2] != kNoLink));
    }
    IndexRadixSort sorter;
    // Faces with few neighbours go first, as they have the fewest chances to be picked up by
    // another strip; equal counts keep face order.
    const uint32_t* order = sorter.Sort(connectivity.data(), faceCount, true);

    uint32_t covered = 0;
    for (uint32_t i = 0; i < faceCount && covered < faceCount; ++i)
    {
        const uint32_t face = order[i];
        if (m_Tags[face])
            continue;
        covered += ComputeBestStrip(face);
        ++m_StripCount;
    }
    m_Tags.clear();
    m_Tags.shrink_to_fit();

    StripResult strips;
    strips.stripCount = m_StripCount;
    strips.lengths = static_cast<const uint32_t*>(m_StripLengths->Collapse());
    strips.indices = static_cast<const uint32_t*>(m_StripIndices->Collapse());
    ConnectAllStrips(strips);
    out = strips;
    return true;
}

// Joins strips by repeating the previous one's last vertex and the next one's first, which yields
// triangles of zero area. Facing alternates along a strip, so each strip must start at an even
// position: A B C D and E F G become A B C D D E E F G, with the second E at 6.
void TriangleStripifier::ConnectAllStrips(StripResult& result)
{
    delete m_Joined;
    m_Joined = new ChainedBlockBuffer(4096);
    m_JoinedLength = 0;
    const uint32_t* strip = result.indices;
    const uint32_t* previous = nullptr;
    uint32_t previousLength = 0;
    for (uint32_t s = 0; s < result.stripCount; ++s)
    {
        uint32_t length = result.lengths[s];
        const uint32_t* vertices = strip;
        strip += length;
        if (s > 0)
        {
            const bool wasOdd = (m_JoinedLength & 1) != 0;
            m_Joined->Store(previous[previousLength - 1]);
            m_Joined->Store(vertices[0]);
            m_JoinedLength += 2;
            if (wasOdd)
            {
                // After an odd length one more index is needed: A B C and E F G become A B C C E E
                // E F G, again starting at 6. A strip that already begins with a doubled vertex
                // drops one copy instead, which leaves its second vertex at an odd position as
                // before.
                if (length >= 2 && vertices[0] == vertices[1])
                {
                    ++vertices;
                    --length;
                }
                else
                {
                    m_Joined->Store(vertices[0]);
                    ++m_JoinedLength;
                }
            }
        }
        for (uint32_t i = 0; i < length; ++i)
            m_Joined->Store(vertices[i]);
        m_JoinedLength += length;
        previous = vertices;
        previousLength = length;
    }
    // No strips still give one strip, with length 0 and null indices. The length is read through a
    // pointer to the member, so it changes with the next Compute or Release.
    result.stripCount = 1;
    result.lengths = &m_JoinedLength;
    result.indices = static_cast<const uint32_t*>(m_Joined->Collapse());
}
