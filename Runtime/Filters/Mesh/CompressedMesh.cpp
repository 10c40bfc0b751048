/*
 * Packs a mesh's geometry into fixed-width bit fields and rebuilds it, with some loss, on the way
 * back. The float, integer and quaternion packers share one bit writer and one bit reader, so
 * packing and unpacking must agree on field width and order. CompressMesh fills a record from a
 * mesh: floats are quantised over their range, normals and tangents lose the size of z, indices
 * and skin data become integers. DecompressMesh takes the vertex count from the positions and
 * checks indices, texture coordinates, normals and tangents against it. A part that fails is
 * reported and left out while the others are still decoded; without valid positions nothing is.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// A field of 0 bits stores every item as the range start, so a count needs
// no data behind it: past this many items a vector is taken as damaged
// rather than expanded (1M items, 4 MB of floats; meshes are far smaller).
// At 4M, a record of a few hundred bytes took the better part of a second
// to expand, and as long again to compress back.
const UInt32 kMaxPackedItems = 1u << 20;

// Fields span byte boundaries: a field of up to 32 bits touches at most five
// bytes, handled as one 64-bit word.
void WriteBits(UInt8* data, uint64_t bitPosition, UInt32 value, int bits)
{
    if (bits <= 0)
        return;
    // Masking keeps a value that is too wide from spilling into the next item. Widening to 64 bits
    // first means the shift of up to 7 places loses no high bits.
    uint64_t v = bits >= 32 ? uint64_t(value) : (uint64_t(value) & ((uint64_t(1) << bits) - 1));
    size_t byte = size_t(bitPosition >> 3);
    const int shift = int(bitPosition & 7);
    v <<= shift;
    // A 5-bit field at stream bit 13 starts in byte 1 with shift 5; total runs 10, then 2, so two
    // bytes are written. OR leaves the neighbours' bits in a shared byte alone, which works only
    // because the buffer starts out zeroed.
    for (int total = shift + bits; total > 0; total -= 8)
    {
        data[byte++] |= UInt8(v);
        v >>= 8;
    }
}

// Mirror of WriteBits: gathers the touched bytes into one word, shifts the field down and masks
// off what follows. Only bytes the field covers are read, so the last item stays within ByteCount.
// There is no length check here; the unpack methods test IsValid first.
UInt32 ReadBits(const UInt8* data, uint64_t bitPosition, int bits)
{
    if (bits <= 0)
        return 0;
    size_t byte = size_t(bitPosition >> 3);
    const int shift = int(bitPosition & 7);
    uint64_t v = 0;
    for (int at = 0; at < shift + bits; at += 8)
        v |= uint64_t(data[byte++]) << at;
    v >>= shift;
    return UInt32(bits >= 32 ? v & 0xFFFFFFFFu : v & ((uint64_t(1) << bits) - 1));
}

// Size of a tightly packed stream, rounded up: three 5-bit items are 15 bits, hence 2 bytes. The
// product is taken in 64 bits because a large count times a width of up to 32 can exceed 32 bits.
size_t ByteCount(uint64_t items, int bits)
{
    return size_t((items * uint64_t(bits > 0 ? bits : 0) + 7) / 8);
}

// Largest code of a field: 2^bits - 1.
uint64_t MaxCode(int bits)
{
    return bits <= 0 ? 0 : (uint64_t(1) << bits) - 1;
}

// The float (2^b - 1) * g converted towards zero; g is not a number for a
// zero range, which gives code 0.
UInt32 QuantiseFloat(float g, int bits)
{
    if (!(g == g))
        return 0;
    const float scaled = float(MaxCode(bits)) * g;
    // At 32 bits the largest code rounds up to 2^32 as a float, which does not fit UInt32.
    // Converting it would be undefined, so it saturates at the top code.
    if (scaled >= 4294967295.0F)
        return 0xFFFFFFFFu;
    if (!(scaled > 0.0F))
        return 0;
    return UInt32(scaled);
}

// Field width for codes 0 to largest: 5 gives log2(6), about 2.58, so 3 bits, and 31 gives 5. A
// largest value of 0 needs no data, since a zero-width field reads back as 0.
int BitsForLargest(uint64_t largest)
{
    if (largest == 0)
        return 0;
    return int(std::ceil(std::log2f(float(largest + 1))));
}

// Shared by both source widths. The field width comes from the largest value and not from the
// source type, so the packed form does not tell 16-bit from 32-bit input and UnpackInts reads
// either.
template<class T>
void PackIntsGeneric(PackedBitVectorInt& v, const T* data, int count)
{
    uint64_t largest = 0;
    for (int i = 0; i < count; ++i)
        if (uint64_t(data[i]) > largest)
            largest = data[i];
    v.m_NumItems = UInt32(count > 0 ? count : 0);
    v.m_BitSize = UInt8(BitsForLargest(largest));
    v.m_Data.assign(ByteCount(v.m_NumItems, v.m_BitSize), 0);
    for (UInt32 i = 0; i < v.m_NumItems; ++i)
        WriteBits(v.m_Data.data(), uint64_t(i) * v.m_BitSize, UInt32(data[i]), v.m_BitSize);
}

void CompressError(const Mesh& mesh, const char* what)
{
    std::string message = std::string("Compressed mesh '") + mesh.GetName() + "': " + what;
    ErrorString(message);
}
} // namespace

// ---------------------------------------------------------------------------
// PackedBitVectorFloat

void PackedBitVectorFloat::Clear()
{
    m_NumItems = 0;
    m_Range = 0.0F;
    m_Start = 0.0F;
    m_BitSize = 0;
    m_Data.clear();
}

// Finds the smallest and largest value, then stores each item as its position between them. One
// range serves all items, so a single outlier makes every other value coarser. With a range of 2
// and 8 bits a step is 2 / 255, about 0.0078.
void PackedBitVectorFloat::PackFloats(const float* data, int count, int bitSize, bool adjustBitSizeByRange)
{
    float maxValue = -std::numeric_limits<float>::infinity();
    float minValue = std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i)
    {
        if (data[i] > maxValue)
            maxValue = data[i];
        if (data[i] < minValue)
            minValue = data[i];
    }
    m_Range = maxValue - minValue;
    m_Start = minValue;

    float bits = float(bitSize);
    // The width follows the range so that the step stays near 2^-bitSize: with bitSize 16, a range
    // of 4 gives 16 + 2 = 18 bits and a range of 0.3 gives 16 - 1 = 15.
    if (adjustBitSizeByRange)
        bits = std::trunc(float(bitSize) + std::ceil(std::log2f(m_Range)));
    // A range below 2^-bitSize (or none at all) would make the size negative
    // or not a number: no bits.
    if (!(bits > 0.0F))
        bits = 0.0F;
    if (bits > 32.0F)
        bits = 32.0F;
    m_BitSize = UInt8(bits);
    m_NumItems = UInt32(count > 0 ? count : 0);
    m_Data.assign(ByteCount(m_NumItems, m_BitSize), 0);

    const float inverseRange = 1.0F / m_Range;
    for (UInt32 i = 0; i < m_NumItems; ++i)
    {
        // For a zero range this is 0 times infinity, not a number; both comparisons below are then
        // false and QuantiseFloat turns it into code 0. Otherwise the clamp catches rounding that
        // lands just outside 0 to 1.
        float g = (data[i] - m_Start) * inverseRange;
        if (g < 0.0F)
            g = 0.0F;
        else if (g > 1.0F)
            g = 1.0F;
        WriteBits(m_Data.data(), uint64_t(i) * m_BitSize, QuantiseFloat(g, m_BitSize), m_BitSize);
    }
}

// Guards the decoder against stored fields that disagree. Data longer than needed is accepted;
// only too little is refused.
bool PackedBitVectorFloat::IsValid() const
{
    return m_NumItems <= kMaxPackedItems && m_BitSize <= 32 && m_Data.size() >= ByteCount(m_NumItems, m_BitSize);
}

void PackedBitVectorFloat::UnpackFloats(float* out, int startItem, int count) const
{
    if (count < 0)
        count = int(m_NumItems);
    // Added in 64 bits so that two large ints cannot overflow. On refusal out is left as it was,
    // so callers should give it initial values.
    if (startItem < 0 || uint64_t(startItem) + uint64_t(count) > m_NumItems || !IsValid())
        return;
    const int bits = m_BitSize;
    if (bits == 0)
    {
        // Every code is 0: the start value.
        for (int i = 0; i < count; ++i)
            out[i] = m_Start;
        return;
    }
    // Inverts the packing: with range 2, start -1 and 8 bits the divisor is 127.5, so code 255
    // gives 255 / 127.5 - 1 = 1. Packing truncates, so values tend to come back slightly low. A
    // stored range of 0 makes the divisor infinite, and each item becomes m_Start.
    const float divisor = float(MaxCode(bits)) * (1.0F / m_Range);
    uint64_t position = uint64_t(startItem) * uint64_t(bits);
    for (int i = 0; i < count; ++i, position += uint64_t(bits))
        out[i] = float(ReadBits(m_Data.data(), position, bits)) / divisor + m_Start;
}

// ---------------------------------------------------------------------------
// PackedBitVectorInt

void PackedBitVectorInt::Clear()
{
    m_NumItems = 0;
    m_BitSize = 0;
    m_Data.clear();
}

void PackedBitVectorInt::PackInts(const UInt32* data, int count)
{
    PackIntsGeneric(*this, data, count);
}

void PackedBitVectorInt::PackInts16(const UInt16* data, int count)
{
    PackIntsGeneric(*this, data, count);
}

bool PackedBitVectorInt::IsValid() const
{
    return m_NumItems <= kMaxPackedItems && m_BitSize <= 32 && m_Data.size() >= ByteCount(m_NumItems, m_BitSize);
}

// out needs room for m_NumItems entries. Codes above the signed range come back negative;
// DecompressMesh casts to UInt32 where it range-checks or sums them.
void PackedBitVectorInt::UnpackInts(SInt32* out) const
{
    if (!IsValid())
        return;
    for (UInt32 i = 0; i < m_NumItems; ++i)
        out[i] = SInt32(ReadBits(m_Data.data(), uint64_t(i) * m_BitSize, m_BitSize));
}

void PackedBitVectorInt::UnpackInts16(UInt16* out) const
{
    if (!IsValid())
        return;
    for (UInt32 i = 0; i < m_NumItems; ++i)
        out[i] = UInt16(ReadBits(m_Data.data(), uint64_t(i) * m_BitSize, m_BitSize));
}

// ---------------------------------------------------------------------------
// PackedBitVectorQuat

void PackedBitVectorQuat::PackQuats(const Quaternionf* data, int count)
{
    m_NumItems = UInt32(count > 0 ? count : 0);
    // 3 + 9 + 10 + 10 bits make exactly 32, so each quaternion fills 4 bytes and the size needs no
    // rounding.
    m_Data.assign(size_t(m_NumItems) * 4, 0);
    uint64_t position = 0;
    for (UInt32 i = 0; i < m_NumItems; ++i)
    {
        const float c[4] = { data[i].x, data[i].y, data[i].z, data[i].w };
        int largest = 0;
        // The largest component is dropped and later rebuilt from the unit length. In a unit
        // quaternion its square is at least 1/4, which keeps the square root in UnpackQuats away
        // from zero, where small errors would grow. On a tie the lower index wins.
        for (int j = 1; j < 4; ++j)
            if (std::fabs(c[j]) > std::fabs(c[largest]))
                largest = j;
        const UInt32 header = UInt32(largest) + (c[largest] < 0.0F ? 4u : 0u);
        WriteBits(m_Data.data(), position, header, 3);
        position += 3;
        for (int j = 0; j < 4; ++j)
        {
            if (j == largest)
                continue;
            // The component after the dropped one, wrapping from w to x, gets the 9 bits: with w
            // dropped, x has 9 while y and z have 10. UnpackQuats has to use the same rule.
            const int bits = j == (largest + 1) % 4 ? 9 : 10;
            // Maps -1..1 to 0..1. A component of 0 becomes 0.5, at 10 bits 511.5, which is stored
            // as 511 and read back as about -0.001.
            float g = (c[j] + 1.0F) * 0.5F;
            if (g < 0.0F)
                g = 0.0F;
            else if (g > 1.0F)
                g = 1.0F;
            WriteBits(m_Data.data(), position, QuantiseFloat(g, bits), bits);
            position += uint64_t(bits);
        }
    }
}

bool PackedBitVectorQuat::IsValid() const
{
    return m_NumItems <= kMaxPackedItems && m_Data.size() >= size_t(m_NumItems) * 4;
}

void PackedBitVectorQuat::UnpackQuats(Quaternionf* out) const
{
    if (!IsValid())
        return;
    uint64_t position = 0;
    for (UInt32 i = 0; i < m_NumItems; ++i)
    {
        const UInt32 header = ReadBits(m_Data.data(), position, 3);
        position += 3;
        const int largest = int(header & 3);
        float c[4] = { 0, 0, 0, 0 };
        float sum = 0.0F;
        for (int j = 0; j < 4; ++j)
        {
            if (j == largest)
                continue;
            const int bits = j == (largest + 1) % 4 ? 9 : 10;
            const UInt32 code = ReadBits(m_Data.data(), position, bits);
            position += uint64_t(bits);
            c[j] = float(double(code) / (double(MaxCode(bits)) * 0.5) - 1.0);
            sum += c[j] * c[j];
        }
        c[largest] = std::sqrt(1.0F - sum);
        if (header & 4)
            c[largest] = -c[largest];
        out[i] = Quaternionf(c[0], c[1], c[2], c[3]);
    }
}

// ---------------------------------------------------------------------------
// Meshes

namespace
{
// Positions and normals use their width as it stands. Texture coordinates treat theirs as a
// precision that PackFloats widens or narrows with the range.
const int kVertexBits = 20;
const int kUVBits = 16;
const int kNormalBits = 8;

// Levels 1 to 3 share the same widths. Any other level gives 0 bits, for which UnpackFloats
// returns the start of the range for every item.
int LevelBits(int level, int bits)
{
    return level >= 1 && level <= 3 ? bits : 0;
}
} // namespace

// An absent channel leaves its vector empty, which DecompressMesh takes as not there. Bind poses
// and colours do not go into the record: Mesh::Transfer carries both in plain form.
void CompressMesh(CompressedMesh& out, const Mesh& mesh, int level)
{
    const int n = mesh.GetVertexCount();

    // Treats the positions as one run of 3 * n floats, which needs Vector3f to be three floats
    // without padding. x, y and z share one range; for a mesh spanning -1 to 1 the step is 2 /
    // (2^20 - 1), about 0.000002.
    out.m_Vertices.PackFloats(n ? &mesh.GetVertices()[0].x : nullptr, 3 * n, LevelBits(level, kVertexBits), false);

    const MeshArray<UInt8>& indexBuffer = mesh.GetIndexBuffer();
    if (mesh.Uses16BitIndices())
    {
        std::vector<UInt16> indices(indexBuffer.size() / 2);
        if (!indices.empty())
            std::memcpy(indices.data(), indexBuffer.data(), indices.size() * 2);
        out.m_Triangles.PackInts16(indices.data(), int(indices.size()));
    }
    else
    {
        std::vector<UInt32> indices(indexBuffer.size() / 4);
        if (!indices.empty())
            std::memcpy(indices.data(), indexBuffer.data(), indices.size() * 4);
        out.m_Triangles.PackInts(indices.data(), int(indices.size()));
    }

    const bool hasUV = !mesh.GetUv().empty();
    const bool hasUV1 = !mesh.GetUv1().empty();
    if (hasUV)
    {
        std::vector<float> uv;
        uv.reserve(size_t(n) * (hasUV1 ? 4 : 2));
        for (const Vector2f& t : mesh.GetUv())
        {
            uv.push_back(t.x);
            uv.push_back(t.y);
        }
        // The second set follows the whole first set and is not interleaved with it.
        // DecompressMesh tells the cases apart by count, 2 or 4 floats a vertex. Both sets share
        // one value range.
        if (hasUV1)
            for (const Vector2f& t : mesh.GetUv1())
            {
                uv.push_back(t.x);
                uv.push_back(t.y);
            }
        out.m_UV.PackFloats(uv.data(), int(uv.size()), LevelBits(level, kUVBits), true);
    }
    else if (hasUV1)
        ErrorString("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will be dropped.");

    if (!mesh.GetNormals().empty())
    {
        std::vector<float> xy;
        std::vector<UInt32> signs;
        xy.reserve(size_t(n) * 2);
        signs.reserve(size_t(n));
        for (const Vector3f& v : mesh.GetNormals())
        {
            xy.push_back(v.x);
            xy.push_back(v.y);
            // Only the side of z is kept. ReconstructUnit gets its size from the unit length, so a
            // normal of another length does not come back as it was.
            signs.push_back(v.z > 0.0F ? 1 : 0);
        }
        out.m_Normals.PackFloats(xy.data(), int(xy.size()), LevelBits(level, kNormalBits), false);
        out.m_NormalSigns.PackInts(signs.data(), int(signs.size()));
    }

    if (!mesh.GetTangents().empty())
    {
        std::vector<float> xy;
        std::vector<UInt32> signs;
        xy.reserve(size_t(n) * 2);
        signs.reserve(size_t(n) * 2);
        for (const Vector4f& v : mesh.GetTangents())
        {
            xy.push_back(v.x);
            xy.push_back(v.y);
            signs.push_back(v.z > 0.0F ? 1 : 0);
            signs.push_back(v.w > 0.0F ? 1 : 0);
        }
        out.m_Tangents.PackFloats(xy.data(), int(xy.size()), LevelBits(level, kNormalBits), false);
        out.m_TangentSigns.PackInts(signs.data(), int(signs.size()));
    }

    if (!mesh.GetBoneWeights().empty())
    {
        std::vector<UInt32> weights, bones;
        // Weights are stored in 31sts without a count per vertex: a vertex ends when its weights
        // total 31, or after three weights, the fourth being what is left of 31. Four weights of
        // 0.25 store 7, 7, 7 and four bones, and the reader gives the last one 10/31.
        for (const BoneInfluence& influence : mesh.GetBoneWeights())
        {
            const float* w = influence.weight;
            const int* b = influence.boneIndex;
            const int last = w[3] != 0.0F ? 3 : w[2] != 0.0F ? 2 : w[1] != 0.0F ? 1 : 0;
            UInt32 sum = 0;
            int j = 0;
            for (; j < 3 && j <= last && sum <= 30; ++j)
            {
                const float scaled = w[j] * 31.0F;
                const UInt32 q = scaled > 0.0F ? UInt32(scaled) : 0;
                weights.push_back(q);
                bones.push_back(UInt32(b[j]));
                sum += q;
            }
            // Truncation can lose a part per weight. For 0.5 and 0.5 the codes are 15 and 15; the
            // missing 1 goes to the second, giving 15 and 16. Without it the reader would take the
            // next vertex's weight as belonging to this one.
            if (j < 3 && sum <= 30)
                weights.back() += 31 - sum; // the stored weights total 31
            else if (j == 3 && sum <= 30)
                bones.push_back(UInt32(b[3])); // the fourth weight is implied
        }
        out.m_Weights.PackInts(weights.data(), int(weights.size()));
        out.m_BoneIndices.PackInts(bones.data(), int(bones.size()));
    }
}

namespace
{
// x, y from the record, z from the unit length; a quantised x, y outside the
// unit circle gives z = 0 and is renormalised.
Vector3f ReconstructUnit(float x, float y, bool positiveZ)
{
    // x = 0.6, y = 0 gives t = 0.64 and z = 0.8. x = 0.8, y = 0.7 gives t = -0.13, so z stays 0
    // and x and y are divided by about 1.063.
    float t = 1.0F - x * x - y * y;
    Vector3f v(x, y, 0.0F);
    if (t >= 0.0F)
        v.z = std::sqrt(t);
    else
    {
        const float length = Magnitude(v);
        if (length > 0.0F)
            v = v / length;
    }
    if (!positiveZ)
        v.z = -v.z;
    return v;
}
} // namespace

// The mesh's index size must be set before the call; Mesh::Transfer sees to that by reading
// m_Use16BitIndices first. A refused channel stays as the mesh had it, except for the triangles,
// which are emptied.
void DecompressMesh(const CompressedMesh& record, Mesh& mesh)
{
    if (!record.m_Vertices.IsValid())
    {
        CompressError(mesh, "the positions are shorter than their count; nothing is decoded.");
        return;
    }
    // Integer division, so one or two stray floats at the end are ignored. IsValid has capped the
    // item count, so products such as 4 * vc cannot overflow.
    const UInt32 vc = record.m_Vertices.m_NumItems / 3;

    // Indices: refused as a whole when damaged or past the vertices.
    MeshArray<UInt8>& indexBuffer = mesh.GetIndexBufferForWriting();
    indexBuffer.clear();
    if (!record.m_Triangles.IsValid())
        CompressError(mesh, "the triangles are shorter than their count; they are dropped.");
    else
    {
        std::vector<SInt32> indices(record.m_Triangles.m_NumItems);
        record.m_Triangles.UnpackInts(indices.data());
        bool inRange = true;
        // A code above the signed range arrives negative; as UInt32 it is a large number again and
        // fails the test.
        for (SInt32 index : indices)
            inRange = inRange && UInt32(index) < vc;
        if (!inRange)
            CompressError(mesh, "some triangles reference vertices that are not there; the triangles are dropped.");
        else
        {
            const int size = mesh.GetIndexSize();
            indexBuffer.assign(indices.size() * size_t(size), 0);
            for (size_t i = 0; i < indices.size(); ++i)
            {
                if (size == 2)
                {
                    const UInt16 v = UInt16(indices[i]);
                    std::memcpy(indexBuffer.data() + i * 2, &v, 2);
                }
                else
                {
                    const UInt32 v = UInt32(indices[i]);
                    std::memcpy(indexBuffer.data() + i * 4, &v, 4);
                }
            }
        }
    }

    MeshArray<Vector3f>& vertices = mesh.GetVerticesForWriting();
    vertices.assign(vc, Vector3f());
    if (vc != 0)
        record.m_Vertices.UnpackFloats(&vertices[0].x, 0, int(vc * 3));

    if (record.m_UV.m_NumItems != 0)
    {
        const UInt32 items = record.m_UV.m_NumItems;
        // The item count is not 0 here, so a match with 2 or 4 times vc also proves that vc is not
        // 0 and that the first element exists.
        if (!record.m_UV.IsValid() || (items != 2 * vc && items != 4 * vc))
            CompressError(mesh, "the texture coordinates do not match the vertex count; they are dropped.");
        else
        {
            MeshArray<Vector2f>& uv = mesh.GetUvForWriting();
            uv.assign(vc, Vector2f());
            record.m_UV.UnpackFloats(&uv[0].x, 0, int(2 * vc));
            if (items == 4 * vc)
            {
                MeshArray<Vector2f>& uv1 = mesh.GetUv1ForWriting();
                uv1.assign(vc, Vector2f());
                record.m_UV.UnpackFloats(&uv1[0].x, int(2 * vc), int(2 * vc));
            }
        }
    }

    // CompressMesh leaves this vector empty; the branch serves records that do carry poses, 16
    // floats a matrix, copied in the order m_Data holds them.
    if (record.m_BindPoses.m_NumItems != 0)
    {
        if (!record.m_BindPoses.IsValid())
            CompressError(mesh, "the bind poses are shorter than their count; they are dropped.");
        else
        {
            MeshArray<Matrix4x4f>& poses = mesh.GetBindposesForWriting();
            const UInt32 count = record.m_BindPoses.m_NumItems / 16;
            poses.resize(count);
            // A count that is not a multiple of 16 leaves the rest unread.
            std::vector<float> values(size_t(count) * 16);
            record.m_BindPoses.UnpackFloats(values.data(), 0, int(count * 16));
            for (UInt32 i = 0; i < count; ++i)
                std::memcpy(poses[i].m_Data, values.data() + size_t(i) * 16, sizeof(float) * 16);
        }
    }

    if (record.m_Normals.m_NumItems != 0)
    {
        if (!record.m_Normals.IsValid() || !record.m_NormalSigns.IsValid() || record.m_Normals.m_NumItems != 2 * vc ||
            record.m_NormalSigns.m_NumItems != vc)
            CompressError(mesh, "the normals do not match the vertex count; they are dropped.");
        else
        {
            std::vector<float> xy(size_t(vc) * 2);
            std::vector<SInt32> signs(vc);
            // -1 unpacks the whole vector, which the count check above has shown to be exactly the
            // size of xy.
            record.m_Normals.UnpackFloats(xy.data(), 0, -1);
            record.m_NormalSigns.UnpackInts(signs.data());
            MeshArray<Vector3f>& normals = mesh.GetNormalsForWriting();
            normals.assign(vc, Vector3f());
            for (UInt32 i = 0; i < vc; ++i)
                normals[i] = ReconstructUnit(xy[i * 2], xy[i * 2 + 1], signs[i] != 0);
        }
    }

    if (record.m_Tangents.m_NumItems != 0)
    {
        if (!record.m_Tangents.IsValid() || !record.m_TangentSigns.IsValid() || record.m_Tangents.m_NumItems != 2 * vc ||
            record.m_TangentSigns.m_NumItems != 2 * vc)
            CompressError(mesh, "the tangents do not match the vertex count; they are dropped.");
        else
        {
            std::vector<float> xy(size_t(vc) * 2);
            std::vector<SInt32> signs(size_t(vc) * 2);
            record.m_Tangents.UnpackFloats(xy.data(), 0, -1);
            record.m_TangentSigns.UnpackInts(signs.data());
            MeshArray<Vector4f>& tangents = mesh.GetTangentsForWriting();
            tangents.assign(vc, Vector4f());
            for (UInt32 i = 0; i < vc; ++i)
            {
                const Vector3f v = ReconstructUnit(xy[i * 2], xy[i * 2 + 1], signs[i * 2] != 0);
                tangents[i] = Vector4f(v, signs[i * 2 + 1] != 0 ? 1.0F : -1.0F);
            }
        }
    }

    if (record.m_Weights.m_NumItems != 0)
    {
        if (!record.m_Weights.IsValid() || !record.m_BoneIndices.IsValid())
            CompressError(mesh, "the skin weights are shorter than their count; they are dropped.");
        else
        {
            std::vector<SInt32> weights(record.m_Weights.m_NumItems);
            std::vector<SInt32> bones(record.m_BoneIndices.m_NumItems);
            record.m_Weights.UnpackInts(weights.data());
            record.m_BoneIndices.UnpackInts(bones.data());
            MeshArray<BoneInfluence>& skin = mesh.GetBoneWeightsForWriting();
            skin.assign(vc, BoneInfluence());
            // State of the walk: the next bone entry, the current vertex, the slot within it and
            // the 31sts seen so far. Vertices the walk does not reach keep the default influence.
            size_t bone = 0;
            UInt32 v = 0;
            int s = 0;
            int64_t sum = 0;
            // The walk stops at the last vertex and at the end of either list,
            // whatever the record claims.
            for (size_t w = 0; w < weights.size() && v < vc && bone < bones.size(); ++w)
            {
                BoneInfluence& influence = skin[v];
                influence.weight[s] = float(double(UInt32(weights[w])) / 31.0);
                influence.boneIndex[s] = bones[bone++];
                ++s;
                sum += int64_t(UInt32(weights[w]));
                // Stored weights 15 and 16 reach 31 after two entries: slots 2 and 3 are zeroed
                // and the next weight belongs to the next vertex.
                if (sum > 30)
                {
                    for (int k = s; k < 4; ++k)
                    {
                        influence.weight[k] = 0.0F;
                        influence.boneIndex[k] = 0;
                    }
                    ++v;
                    s = 0;
                    sum = 0;
                }
                else if (s == 3)
                {
                    // Three weights of 7 leave 31 - 21 = 10, so the fourth is about 0.32. It has
                    // an entry in the bone list but none in the weight list, which is why the two
                    // lists advance separately.
                    influence.weight[3] = float(double(31 - sum) / 31.0);
                    influence.boneIndex[3] = bone < bones.size() ? bones[bone++] : 0;
                    ++v;
                    s = 0;
                    sum = 0;
                }
            }
        }
    }
}
