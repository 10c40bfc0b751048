/*
 * Checks the matrix product, skinning and strided transform kernels bit for bit against plain
 * loops written here. Random matrices and vertices from fixed seeds go through a kernel and
 * through its reference, and the two outputs are compared as raw memory. That works because the
 * reference adds its terms in the same order, so a kernel that regroups a sum may fail even if its
 * result is just as accurate. Tables of kernels drive the larger tests, with flags describing the
 * record layout from which the strides and offsets follow. NaN words, filled output buffers and
 * unreadable addresses reveal altered copies, stray writes and needless reads.
 */
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexKernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Plain per-element reference, written apart from the kernels: same sums in
// the same order, so the results must match bit for bit.
float At(const Matrix4x4f& m, int row, int column) { return m.m_Data[column * 4 + row]; }

// The result is built in a local matrix and the inputs are left alone, so it also gives the right
// answer for calls where the kernel's output overlaps an input.
Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            r.m_Data[c * 4 + row] = At(a, row, 0) * At(b, 0, c) + At(a, row, 1) * At(b, 1, c) + At(a, row, 2) * At(b, 2, c) + At(a, row, 3) * At(b, 3, c);
    return r;
}

// Draws sixteen values from the shared generator. Adding or removing a call shifts the random data
// of everything after it in the same test.
Matrix4x4f RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-3.0F, 3.0F);
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = d(rng);
    return m;
}

// Stricter than float equality in one way and looser in another: 0 and -0 differ, while a NaN
// equals itself if its bits match.
bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// Indexed by column and then row, with the bottom row dropped; column 3 is the translation.
struct Mat3x4
{
    float m[4][3];
};

// The translation is added last and without a multiplication, as the point's fourth coordinate is
// taken to be 1.
void RefPoint(const Mat3x4& m, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.m[0][r] * in[0] + m.m[1][r] * in[1] + m.m[2][r] * in[2] + m.m[3][r];
}
// Used for normals and tangents alike. They go through the same 3x3 part as positions, without an
// inverse transpose and without being normalized again, so a scaled bone changes their length.
void RefDirection(const Mat3x4& m, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.m[0][r] * in[0] + m.m[1][r] * in[1] + m.m[2][r] * in[2];
}

// Read as a float this is a NaN with a payload. Float arithmetic need not keep those bits, so the
// pattern shows whether copied words really stay untouched.
constexpr std::uint32_t kNaNPattern = 0x7FC01234U;

// Describes the vertex record a kernel expects: position, optional normal, a number of copied
// 32-bit words, then an optional four-component tangent. The weights and bone indices come in a
// separate stream.
struct SkinRow
{
    SkinKernel kernel;
    const char* name;
    int bones;
    bool normals;
    int words;
    bool tangents;
};

// The kernel's own name is turned into text as well, so a failure trace names the kernel that
// broke.
#define ROW(k, b, n, w, t) {k, #k, b, n, w, t}
// The flags must agree with the kernel in the same row. They set the record size, and with a wrong
// one the reference and the kernel would step through the buffer at different strides.
const SkinRow kSkinRows[] = {
    ROW(s_SkinVertices_VFP, 1, true, 2, false),
    ROW(s_SkinVertices_Copy4Ints_VFP, 1, true, 4, false),
    ROW(s_SkinVertices_NoNormals_VFP, 1, false, 2, false),
    ROW(s_SkinVertices_NoNormals_Copy4Ints_VFP, 1, false, 4, false),
    ROW(s_SkinVertices_Tangents_VFP, 1, true, 2, true),
    ROW(s_SkinVertices_Tangents_Copy4Ints_VFP, 1, true, 4, true),
    ROW(s_SkinVertices2Bones_VFP, 2, true, 2, false),
    ROW(s_SkinVertices2Bones_Copy4Ints_VFP, 2, true, 4, false),
    ROW(s_SkinVertices2Bones_NoNormals_VFP, 2, false, 2, false),
    ROW(s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP, 2, false, 4, false),
    ROW(s_SkinVertices2Bones_Tangents_VFP, 2, true, 2, true),
    ROW(s_SkinVertices2Bones_Tangents_Copy4Ints_VFP, 2, true, 4, true),
    ROW(s_SkinVertices4Bones_VFP, 4, true, 2, false),
    ROW(s_SkinVertices4Bones_Copy4Ints_VFP, 4, true, 4, false),
    ROW(s_SkinVertices4Bones_NoNormals_VFP, 4, false, 2, false),
    ROW(s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP, 4, false, 4, false),
    ROW(s_SkinVertices4Bones_Tangents_VFP, 4, true, 2, true),
    ROW(s_SkinVertices4Bones_Tangents_Copy4Ints_VFP, 4, true, 4, true),
};
#undef ROW

// With normals, two words and a tangent this is 3 + 3 + 2 + 4 = 12, or 48 bytes per vertex. Input
// and output records have the same size.
int RecordFloats(const SkinRow& row) { return 3 + (row.normals ? 3 : 0) + row.words + (row.tangents ? 4 : 0); }
// One bone needs a bare index; otherwise there is a weight and an index per bone, 2 + 2 = 4 or 4 +
// 4 = 8 words.
int InfluenceWords(int bones) { return bones == 1 ? 1 : (bones == 2 ? 4 : 8); }

// Builds records and influences, then skins them by the reference.
struct SkinFixture
{
    std::vector<Matrix4x4f> bones;
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> influences;
    std::vector<std::uint32_t> expected;

    // The order matters: matrices, records and influences have to exist before the expected output
    // is worked out from them.
    SkinFixture(const SkinRow& row, int count, std::mt19937& rng)
    {
        std::uniform_real_distribution<float> d(-2.0F, 2.0F);
        // Both ends are included, so the picked indices 0 to 4 match the five matrices built next.
        std::uniform_int_distribution<int> pick(0, 4);
        for (int i = 0; i < 5; ++i)
            bones.push_back(RandomMatrix(rng));
        const int rec = RecordFloats(row);
        source.resize(size_t(rec) * count);
        for (std::uint32_t& w : source)
        {
            float f = d(rng);
            std::memcpy(&w, &f, 4);
        }
        for (int v = 0; v < count; ++v)
            source[size_t(v) * rec + (row.normals ? 6 : 3)] = kNaNPattern; // first copied word
        const int iw = InfluenceWords(row.bones);
        influences.resize(size_t(iw) * count);
        for (int v = 0; v < count; ++v)
        {
            std::uint32_t* inf = &influences[size_t(v) * iw];
            const int weights = row.bones == 1 ? 0 : row.bones;
            for (int k = 0; k < weights; ++k)
            {
                // The weights are random and do not add up to 1, so a kernel that worked out its
                // last weight from the others would not match.
                float f = d(rng);
                std::memcpy(&inf[k], &f, 4);
            }
            for (int k = 0; k < row.bones; ++k)
                inf[weights + k] = std::uint32_t(pick(rng));
        }
        expected.resize(source.size());
        for (int v = 0; v < count; ++v)
        {
            const std::uint32_t* inf = &influences[size_t(v) * iw];
            // The bone matrices are blended first and the vertex is transformed once by the
            // result. Transforming by each bone and blending the points is equal on paper but
            // rounds differently.
            Mat3x4 m{};
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 3; ++r)
                {
                    auto w = [&](int k) {
                        float f;
                        std::memcpy(&f, &inf[k], 4);
                        return f;
                    };
                    // Indices follow the weights, so bone k of a two-bone vertex is in word 2 + k.
                    // A one-bone vertex has its index in word 0.
                    auto e = [&](int k) { return At(bones[inf[row.bones == 1 ? 0 : row.bones + k]], r, c); };
                    if (row.bones == 1)
                        m.m[c][r] = e(0);
                    else if (row.bones == 2)
                        m.m[c][r] = w(0) * e(0) + w(1) * e(1);
                    else
                        m.m[c][r] = w(0) * e(0) + w(1) * e(1) + w(2) * e(2) + w(3) * e(3);
                }
            const float* in = reinterpret_cast<const float*>(&source[size_t(v) * rec]);
            float* out = reinterpret_cast<float*>(&expected[size_t(v) * rec]);
            // Copying the whole record first carries over the copied words and the tangent's w;
            // the transformed parts are then written on top.
            std::memcpy(out, in, size_t(rec) * 4);
            RefPoint(m, in, out);
            int o = 3;
            if (row.normals)
            {
                RefDirection(m, in + 3, out + 3);
                o = 6;
            }
            // For a tangent record with two copied words o goes from 3 to 6 to 8, where the
            // tangent starts. Word 11, its w, keeps the value copied above.
            o += row.words;
            if (row.tangents)
                RefDirection(m, in + o, out + o);
        }
    }
};
} // namespace

TEST(VertexKernels, MatrixProductEqualsReferenceSeparateAndAliased)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i)
    {
        const Matrix4x4f a = RandomMatrix(rng), b = RandomMatrix(rng);
        const Matrix4x4f want = ReferenceProduct(a, b);
        Matrix4x4f separate;
        MultiplyMatrices4x4_VFP(&a, &b, &separate);
        EXPECT_TRUE(SameBits(&separate, &want, 64));
        // From here the output overlaps the left input, then the right one, then both. A kernel
        // that stored a column before reading all it needs from the inputs would fail in one of
        // these.
        Matrix4x4f intoA = a;
        MultiplyMatrices4x4_VFP(&intoA, &b, &intoA);
        EXPECT_TRUE(SameBits(&intoA, &want, 64));
        Matrix4x4f intoB = b;
        MultiplyMatrices4x4_VFP(&a, &intoB, &intoB);
        EXPECT_TRUE(SameBits(&intoB, &want, 64));
        Matrix4x4f square = a;
        MultiplyMatrices4x4_VFP(&square, &square, &square);
        // Worked out from a, because square has already been overwritten.
        const Matrix4x4f wantSquare = ReferenceProduct(a, a);
        EXPECT_TRUE(SameBits(&square, &wantSquare, 64));
        // The engine's own product and in-place multiply are this one.
        const Matrix4x4f viaOperator = a * b;
        EXPECT_TRUE(SameBits(&viaOperator, &want, 64));
        Matrix4x4f inPlace = a;
        inPlace *= b;
        EXPECT_TRUE(SameBits(&inPlace, &want, 64));
    }
}

TEST(VertexKernels, MatrixArrayProductAndEmptyCount)
{
    std::mt19937 rng(8);
    std::vector<Matrix4x4f> a, b;
    for (int i = 0; i < 3; ++i)
    {
        a.push_back(RandomMatrix(rng));
        b.push_back(RandomMatrix(rng));
    }
    // Products are taken pair by pair, out[i] = a[i] * b[i], and do not accumulate along the
    // array.
    std::vector<Matrix4x4f> out(3);
    MultiplyMatrixArray4x4_VFP(a.data(), b.data(), out.data(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const Matrix4x4f want = ReferenceProduct(a[i], b[i]);
        EXPECT_TRUE(SameBits(&out[i], &want, 64)) << i;
    }
    // A count of 0 touches nothing.
    MultiplyMatrixArray4x4_VFP(nullptr, nullptr, nullptr, 0);
}

TEST(VertexKernels, EverySkinKernelEqualsTheReferenceAndCopiesWordsBitForBit)
{
    std::mt19937 rng(11);
    for (const SkinRow& row : kSkinRows)
    {
        SCOPED_TRACE(row.name);
        const int count = 7;
        SkinFixture f(row, count, rng);
        // The buffer starts with a recognisable pattern, so a word the kernel skips shows up as a
        // difference.
        std::vector<std::uint32_t> out(f.source.size(), 0xDEADBEEFU);
        // There is no count argument: the kernel stops when the source pointer reaches the end
        // pointer, which must lie a whole number of records past the start.
        row.kernel(f.bones.data(), f.source.data(), f.source.data() + f.source.size(), f.influences.data(), out.data());
        EXPECT_TRUE(SameBits(out.data(), f.expected.data(), out.size() * 4));
        // Compared as integers, since a NaN compared as a float would not even equal itself.
        EXPECT_EQ(out[row.normals ? 6 : 3], kNaNPattern);

        // An empty range writes nothing and reads no influence.
        std::uint32_t untouched = 0xDEADBEEFU;
        // Start and end are the same, and the influence address is not a readable one. A kernel
        // that loads an influence before testing for the end would fault.
        row.kernel(f.bones.data(), f.source.data(), f.source.data(), reinterpret_cast<const void*>(std::uintptr_t(8)), &untouched);
        EXPECT_EQ(untouched, 0xDEADBEEFU);
    }
}

TEST(VertexKernels, OneBoneIgnoresWeightsAndFourEqualBonesWithWeightsSummingToTwoDouble)
{
    Matrix4x4f bone;
    bone.SetTRS(Vector3f(1, 2, 3), QuaternionNormalize(Quaternionf(0.1F, 0.7F, -0.2F, 0.6F)), Vector3f(1.5F, 0.5F, 2));
    const float src[12] = {0.5F, -1, 2, 0, 1, 0, 0.25F, 0.75F, 1, 0, 0, -1}; // Tangents layout, 48 bytes
    // A one-bone influence is just this index, with no weight beside it.
    std::int32_t one = 0;
    float single[12];
    s_SkinVertices_Tangents_VFP(&bone, src, src + 12, &one, single);

    struct
    {
        float w[4];
        std::int32_t i[4];
    } four = {{0.5F, 0.5F, 0.5F, 0.5F}, {0, 0, 0, 0}};
    float quad[12];
    // Four weights of 0.5 on the same bone blend to twice its matrix. Position, normal and tangent
    // direction double, while the copied words 6 and 7 and the tangent's w in word 11 must not.
    s_SkinVertices4Bones_Tangents_VFP(&bone, src, src + 12, &four, quad);
    for (int k : {0, 1, 2, 3, 4, 5, 8, 9, 10})
        EXPECT_EQ(quad[k], 2 * single[k]) << k;
    EXPECT_EQ(quad[6], src[6]);
    EXPECT_EQ(quad[7], src[7]);
    EXPECT_EQ(quad[11], src[11]);
}

namespace
{
struct StridedCase
{
    StridedTransformLayout layout;
    int n;
};

// Reference for one strided kernel: positions at the start of each source
// vertex, normals 12 bytes on, the copied words at copyOffset and the tangent
// at tangentOffset, all within a stride of 64 bytes.
std::vector<std::uint32_t> ReferenceStrided(const std::vector<std::uint32_t>& src, int count, const Matrix4x4f& mat, bool normals,
                                            bool tangents, int n, int copyWord, int tangentWord)
{
    Mat3x4 m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            m.m[c][r] = At(mat, r, c);
    std::vector<std::uint32_t> out;
    for (int v = 0; v < count; ++v)
    {
        // Sixteen words are the 64-byte source stride. The output has no such gaps; its records
        // are packed one after another.
        const std::uint32_t* in = &src[size_t(v) * 16];
        float p[3], nn[3], t[3];
        RefPoint(m, reinterpret_cast<const float*>(in), p);
        for (float f : p)
            out.push_back(std::bit_cast<std::uint32_t>(f));
        if (normals)
        {
            RefDirection(m, reinterpret_cast<const float*>(in + 3), nn);
            for (float f : nn)
                out.push_back(std::bit_cast<std::uint32_t>(f));
        }
        // Moved as integers, so a NaN pattern arrives with its bits intact.
        for (int k = 0; k < n; ++k)
            out.push_back(in[copyWord + k]);
        if (tangents)
        {
            RefDirection(m, reinterpret_cast<const float*>(in + tangentWord), t);
            for (float f : t)
                out.push_back(std::bit_cast<std::uint32_t>(f));
            // The w is copied and not transformed, because it is no part of the direction.
            out.push_back(in[tangentWord + 3]);
        }
    }
    return out;
}
} // namespace

TEST(VertexKernels, EveryStridedKernelEqualsTheReference)
{
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> d(-2.0F, 2.0F);
    const int count = 5;
    // Of the 16 words per vertex, 0 to 2 are the position, 3 to 5 the normal, 6 to 10 the words to
    // copy and 11 to 14 the tangent. Up to five copied words thus end right before the tangent.
    std::vector<std::uint32_t> src(size_t(count) * 16);
    for (std::uint32_t& w : src)
        w = std::bit_cast<std::uint32_t>(d(rng));
    for (int v = 0; v < count; ++v)
        src[size_t(v) * 16 + 6] = kNaNPattern;
    const Matrix4x4f mat = RandomMatrix(rng);
    for (int layout = 0; layout < 3; ++layout)
        for (int n = 0; n < 6; ++n)
        {
            SCOPED_TRACE(testing::Message() << "layout " << layout << " n " << n);
            const bool normals = layout != kStridedXYZ, tangents = layout == kStridedXYZNT;
            const StridedTransformKernelEntry& k = GetStridedTransformKernel(StridedTransformLayout(layout), n);
            const int copyWord = 6, tangentWord = 11;
            // With N = 0 the copy source is poisoned: reading it would fault.
            const void* copy = n == 0 ? reinterpret_cast<const void*>(std::uintptr_t(4)) : &src[copyWord];
            // The largest packed record is 3 + 3 + 5 + 4 = 15 words against 16 reserved, so there
            // is always a filled word behind the output for the overrun check.
            std::vector<std::uint32_t> out(size_t(count) * 16, 0xDEADBEEFU);
            if (tangents)
            {
                ASSERT_NE(k.tangents, nullptr);
                // The copy and tangent pointers address the first vertex and move on by the same
                // 64-byte stride as the positions.
                k.tangents(src.data(), src.data() + src.size(), copy, &mat, out.data(), 64, &src[tangentWord]);
            }
            else
            {
                ASSERT_NE(k.plain, nullptr);
                k.plain(src.data(), src.data() + src.size(), copy, &mat, out.data(), 64);
            }
            const std::vector<std::uint32_t> want = ReferenceStrided(src, count, mat, normals, tangents, n, copyWord, tangentWord);
            EXPECT_TRUE(SameBits(out.data(), want.data(), want.size() * 4));
            EXPECT_EQ(out[want.size()], 0xDEADBEEFU) << "wrote past the packed records";
        }
    // The table is ordered by layout then N: check it against the names.
    EXPECT_EQ(GetStridedTransformKernel(kStridedXYZ, 0).plain, &s_TransformVertices_Strided_XYZ_0_VFP);
    EXPECT_EQ(GetStridedTransformKernel(kStridedXYZN, 2).plain, &s_TransformVertices_Strided_XYZN_2_VFP);
    EXPECT_EQ(GetStridedTransformKernel(kStridedXYZNT, 5).tangents, &s_TransformVertices_Strided_XYZNT_5_VFP);
}
