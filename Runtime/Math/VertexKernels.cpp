/*
 * Does the arithmetic behind mesh skinning and batch building. Two templates hold the vertex
 * loops: one blends a matrix for each vertex from its influence record, the other applies one
 * fixed matrix to vertices read at a stride and packs the results. Their layout choices are
 * template arguments, so offsets and branches are settled at compile time and the loops carry only
 * the work their layout needs. The macros below give each combination a plain function name, and
 * the table at the end files the strided ones by layout times 6 plus copied words: XYZN with 3
 * words is entry 9.
 */
#include "Runtime/Math/VertexKernels.h"
#include "Runtime/Math/VertexKernelBlend.h"

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <cstring>

void MultiplyMatrices4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result)
{
    // Both operands are read into locals before the first store, which is
    // what lets result share storage with either of them.
    float l[16];
    float r[16];
    std::memcpy(l, a->m_Data, sizeof(l));
    std::memcpy(r, b->m_Data, sizeof(r));
    float* out = result->m_Data;
    // Storage is column by column, so element (row, c) lies at c * 4 + row. For c = 1 and row = 2
    // this gives out[6] = l[2] * r[4] + l[6] * r[5] + l[10] * r[6] + l[14] * r[7]: row 2 of the
    // left matrix against column 1 of the right. Keep the order of the terms, since regrouping
    // float sums can change the last bits.
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            out[c * 4 + row] = l[row] * r[c * 4] + l[4 + row] * r[c * 4 + 1] + l[8 + row] * r[c * 4 + 2] + l[12 + row] * r[c * 4 + 3];
}

// Each product is stored before the next pair is read. result may therefore be the very same array
// as a or b, but an overlap shifted by one element would feed finished products back in as
// operands. A count of zero or less does nothing.
void MultiplyMatrixArray4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, int count)
{
    for (int i = 0; i < count; ++i)
        MultiplyMatrices4x4_VFP(&a[i], &b[i], &result[i]);
}

namespace
{
using namespace vertex_kernels;

// Applies the 3x3 part and then the translation in column 3; m is indexed column first, then row.
inline void TransformPoint(const Affine& a, const std::uint8_t* in, std::uint8_t* out)
{
    // All three inputs are loaded before the first store, so in and out may be the same address.
    const float x = LoadF(in), y = LoadF(in + 4), z = LoadF(in + 8);
    for (int r = 0; r < 3; ++r)
        StoreF(out + r * 4, a.m[0][r] * x + a.m[1][r] * y + a.m[2][r] * z + a.m[3][r]);
}

// Leaves out column 3, because moving an object must not change where its normals and tangents
// point. The result is not rescaled, so a scaling matrix changes its length.
inline void TransformDirection(const Affine& a, const std::uint8_t* in, std::uint8_t* out)
{
    const float x = LoadF(in), y = LoadF(in + 4), z = LoadF(in + 8);
    for (int r = 0; r < 3; ++r)
        StoreF(out + r * 4, a.m[0][r] * x + a.m[1][r] * y + a.m[2][r] * z);
}

// Source and destination share one record layout, and the influence stream runs beside them with
// one record per vertex. The loop tests only the start of a record, so the source range must be a
// whole number of records; a partial last one would be read and written in full.
template<int Bones, bool Normals, int CopyWords, bool Tangents>
void SkinVertices(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences, void* destination)
{
    // One int index takes 4 bytes; two weights with two indices take 16; four of each take 32.
    constexpr int kInfluenceSize = Bones == 1 ? 4 : (Bones == 2 ? 16 : 32);
    // The offsets build on one another. With normals, 2 copied words and tangents, the words start
    // at 24, the tangent at 32 and the record is 48 bytes; without normals and tangents the words
    // start at 12 and the record is 20.
    constexpr int kCopyOffset = Normals ? 24 : 12;
    constexpr int kTangentOffset = kCopyOffset + CopyWords * 4;
    constexpr int kRecord = kTangentOffset + (Tangents ? 16 : 0);

    const std::uint8_t* src = static_cast<const std::uint8_t*>(source);
    const std::uint8_t* end = static_cast<const std::uint8_t*>(sourceEnd);
    const std::uint8_t* inf = static_cast<const std::uint8_t*>(influences);
    std::uint8_t* dst = static_cast<std::uint8_t*>(destination);
    // End tested before the body: an empty range writes nothing.
    while (src < end)
    {
        // Only a hint to the cache: near the end it names an address beyond the source, which a
        // prefetch does not fault on. For 48-byte records it looks about 21 vertices ahead.
        __builtin_prefetch(src + 1024);
        // Blended once per vertex and shared by position, normal and tangent, which keeps the
        // three consistent.
        Affine m;
        BlendBones<Bones>(bones, inf, m);
        TransformPoint(m, src, dst);
        if constexpr (Normals)
            TransformDirection(m, src + 12, dst + 12);
        std::memcpy(dst + kCopyOffset, src + kCopyOffset, CopyWords * 4);
        if constexpr (Tangents)
        {
            TransformDirection(m, src + kTangentOffset, dst + kTangentOffset);
            // The tangent's w is not part of the direction, so its 4 bytes are carried over
            // untouched.
            std::memcpy(dst + kTangentOffset + 12, src + kTangentOffset + 12, 4);
        }
        src += kRecord;
        dst += kRecord;
        inf += kInfluenceSize;
    }
}

// Source, copied words and tangents are three read positions that move by the same stride, while
// the output is packed. The stride must be positive, or src never reaches end.
template<bool Normals, bool Tangents, int N>
void TransformStrided(const void* source, const void* sourceEnd, const void* copySource, const Matrix4x4f* matrix, void* destination,
                      int stride, const void* tangentSource)
{
    constexpr int kCopyOffset = Normals ? 24 : 12;
    // XYZN with 2 words gives 24 + 8 = 32 bytes; XYZNT with 5 words gives 24 + 20 + 16 = 60, with
    // the tangent at offset 44.
    constexpr int kRecord = kCopyOffset + N * 4 + (Tangents ? 16 : 0);
    Affine m;
    LoadAffine(*matrix, m);

    const std::uint8_t* src = static_cast<const std::uint8_t*>(source);
    const std::uint8_t* end = static_cast<const std::uint8_t*>(sourceEnd);
    const std::uint8_t* copy = static_cast<const std::uint8_t*>(copySource);
    const std::uint8_t* tan = static_cast<const std::uint8_t*>(tangentSource);
    std::uint8_t* dst = static_cast<std::uint8_t*>(destination);
    while (src < end)
    {
        __builtin_prefetch(src + 512);
        TransformPoint(m, src, dst);
        if constexpr (Normals)
            TransformDirection(m, src + 12, dst + 12);
        // With N of 0 the copy pointer is neither read nor advanced, so it may be null.
        if constexpr (N > 0)
        {
            std::memcpy(dst + kCopyOffset, copy, N * 4);
            copy += stride;
        }
        if constexpr (Tangents)
        {
            TransformDirection(m, tan, dst + kCopyOffset + N * 4);
            std::memcpy(dst + kCopyOffset + N * 4 + 12, tan + 12, 4);
            tan += stride;
        }
        // The two steps differ on purpose: the source skips whatever else lies in its vertex, the
        // destination has no gaps.
        src += stride;
        dst += kRecord;
    }
}
} // namespace

// The template arguments are fixed here, so callers choose a layout by choosing a function and pay
// for no test inside the loop.
#define VEXEL_DEFINE_SKIN(name, bones, normals, words, tangents)                                                     \
    void name(const Matrix4x4f* b, const void* s, const void* e, const void* i, void* d)                             \
    {                                                                                                                 \
        SkinVertices<bones, normals, words, tangents>(b, s, e, i, d);                                                 \
    }

// Name and arguments must agree by hand: Copy4Ints means 4 words, NoNormals means false. All these
// functions have the same signature, so a mismatch still compiles and shifts every offset.
VEXEL_DEFINE_SKIN(s_SkinVertices_VFP, 1, true, 2, false)
VEXEL_DEFINE_SKIN(s_SkinVertices_Copy4Ints_VFP, 1, true, 4, false)
VEXEL_DEFINE_SKIN(s_SkinVertices_NoNormals_VFP, 1, false, 2, false)
VEXEL_DEFINE_SKIN(s_SkinVertices_NoNormals_Copy4Ints_VFP, 1, false, 4, false)
VEXEL_DEFINE_SKIN(s_SkinVertices_Tangents_VFP, 1, true, 2, true)
VEXEL_DEFINE_SKIN(s_SkinVertices_Tangents_Copy4Ints_VFP, 1, true, 4, true)
VEXEL_DEFINE_SKIN(s_SkinVertices2Bones_VFP, 2, true, 2, false)
VEXEL_DEFINE_SKIN(s_SkinVertices2Bones_Copy4Ints_VFP, 2, true, 4, false)
VEXEL_DEFINE_SKIN(s_SkinVertices2Bones_NoNormals_VFP, 2, false, 2, false)
VEXEL_DEFINE_SKIN(s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP, 2, false, 4, false)
VEXEL_DEFINE_SKIN(s_SkinVertices2Bones_Tangents_VFP, 2, true, 2, true)
VEXEL_DEFINE_SKIN(s_SkinVertices2Bones_Tangents_Copy4Ints_VFP, 2, true, 4, true)
VEXEL_DEFINE_SKIN(s_SkinVertices4Bones_VFP, 4, true, 2, false)
VEXEL_DEFINE_SKIN(s_SkinVertices4Bones_Copy4Ints_VFP, 4, true, 4, false)
VEXEL_DEFINE_SKIN(s_SkinVertices4Bones_NoNormals_VFP, 4, false, 2, false)
VEXEL_DEFINE_SKIN(s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP, 4, false, 4, false)
VEXEL_DEFINE_SKIN(s_SkinVertices4Bones_Tangents_VFP, 4, true, 2, true)
VEXEL_DEFINE_SKIN(s_SkinVertices4Bones_Tangents_Copy4Ints_VFP, 4, true, 4, true)
#undef VEXEL_DEFINE_SKIN

#define VEXEL_DEFINE_STRIDED(name, normals, n)                                                                        \
    void name(const void* s, const void* e, const void* c, const Matrix4x4f* m, void* d, int stride)                  \
    {                                                                                                                 \
        TransformStrided<normals, false, n>(s, e, c, m, d, stride, nullptr);                                          \
    }
#define VEXEL_DEFINE_STRIDED_T(name, n)                                                                               \
    void name(const void* s, const void* e, const void* c, const Matrix4x4f* m, void* d, int stride, const void* t)   \
    {                                                                                                                 \
        TransformStrided<true, true, n>(s, e, c, m, d, stride, t);                                                    \
    }

VEXEL_DEFINE_STRIDED(s_TransformVertices_Strided_XYZ_0_VFP, false, 0)
VEXEL_DEFINE_STRIDED(s_TransformVertices_Strided_XYZ_1_VFP, false, 1)
VEXEL_DEFINE_STRIDED(s_TransformVertices_Strided_XYZ_2_VFP, false, 2)
VEXEL_DEFINE_STRIDED(s_TransformVertices_Strided_XYZ_3_VFP, false, 3)
VEXEL_DEFINE_STRIDED(s_TransformVertices_Strided_XYZ_4_VFP, false, 4)
VEXEL_DEFINE_STRIDED(s_TransformVertices_Strided_XYZ_5_VFP, false, 5)
VEXEL_DEFINE_STRIDED(s_TransformVertices_Strided_XYZN_0_VFP, true, 0)
VEXEL_DEFINE_STRIDED(s_TransformVertices_Strided_XYZN_1_VFP, true, 1)
VEXEL_DEFINE_STRIDED(s_TransformVertices_Strided_XYZN_2_VFP, true, 2)
VEXEL_DEFINE_STRIDED(s_TransformVertices_Strided_XYZN_3_VFP, true, 3)
VEXEL_DEFINE_STRIDED(s_TransformVertices_Strided_XYZN_4_VFP, true, 4)
VEXEL_DEFINE_STRIDED(s_TransformVertices_Strided_XYZN_5_VFP, true, 5)
VEXEL_DEFINE_STRIDED_T(s_TransformVertices_Strided_XYZNT_0_VFP, 0)
VEXEL_DEFINE_STRIDED_T(s_TransformVertices_Strided_XYZNT_1_VFP, 1)
VEXEL_DEFINE_STRIDED_T(s_TransformVertices_Strided_XYZNT_2_VFP, 2)
VEXEL_DEFINE_STRIDED_T(s_TransformVertices_Strided_XYZNT_3_VFP, 3)
VEXEL_DEFINE_STRIDED_T(s_TransformVertices_Strided_XYZNT_4_VFP, 4)
VEXEL_DEFINE_STRIDED_T(s_TransformVertices_Strided_XYZNT_5_VFP, 5)
#undef VEXEL_DEFINE_STRIDED
#undef VEXEL_DEFINE_STRIDED_T

const StridedTransformKernelEntry kStridedTransformKernels[18] = {
    {s_TransformVertices_Strided_XYZ_0_VFP, nullptr},   {s_TransformVertices_Strided_XYZ_1_VFP, nullptr},
    {s_TransformVertices_Strided_XYZ_2_VFP, nullptr},   {s_TransformVertices_Strided_XYZ_3_VFP, nullptr},
    {s_TransformVertices_Strided_XYZ_4_VFP, nullptr},   {s_TransformVertices_Strided_XYZ_5_VFP, nullptr},
    {s_TransformVertices_Strided_XYZN_0_VFP, nullptr},  {s_TransformVertices_Strided_XYZN_1_VFP, nullptr},
    {s_TransformVertices_Strided_XYZN_2_VFP, nullptr},  {s_TransformVertices_Strided_XYZN_3_VFP, nullptr},
    {s_TransformVertices_Strided_XYZN_4_VFP, nullptr},  {s_TransformVertices_Strided_XYZN_5_VFP, nullptr},
    {nullptr, s_TransformVertices_Strided_XYZNT_0_VFP}, {nullptr, s_TransformVertices_Strided_XYZNT_1_VFP},
    {nullptr, s_TransformVertices_Strided_XYZNT_2_VFP}, {nullptr, s_TransformVertices_Strided_XYZNT_3_VFP},
    {nullptr, s_TransformVertices_Strided_XYZNT_4_VFP}, {nullptr, s_TransformVertices_Strided_XYZNT_5_VFP},
};
