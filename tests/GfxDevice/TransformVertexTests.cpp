/*
 * Checks TransformVerticesStrided, which reads channels through separate pointers sharing one
 * stride and writes them packed, with positions and directions transformed. A null pointer means
 * that the channel is absent and takes no room in the output. Results are compared with a direct
 * kernel call, with words packed by hand under the identity matrix, and with the matrix functions.
 * Vertices are mostly held as 32-bit words, so comparisons are of bits and not of float values.
 */
#include "Runtime/GfxDevice/TransformVertex.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexKernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Source vertices of a full layout: position, normal, colour, uv0, uv1,
// tangent = 3 + 3 + 1 + 2 + 2 + 4 = 15 words; offsets in words.
enum { kPos = 0, kNrm = 3, kCol = 6, kUv0 = 7, kUv1 = 9, kTan = 11, kFull = 15 };

// The fixed seed makes runs repeatable. Colour words are filled with float patterns too, which
// does no harm since colours are copied as plain words.
std::vector<std::uint32_t> MakeSource(int count, int strideWords, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(0.25F, 2.0F); // no -0: identity must hand back the same bits
    std::vector<std::uint32_t> src(size_t(count) * strideWords);
    for (std::uint32_t& w : src)
    {
        const float f = d(rng);
        std::memcpy(&w, &f, 4);
    }
    return src;
}

Matrix4x4f SomeMatrix()
{
    Matrix4x4f m;
    // Translation, rotation and uneven scale together expose a direction that is wrongly
    // translated or an axis mix-up. The quaternion's squares sum to 1.02, so it has to be
    // normalized first.
    m.SetTRS(Vector3f(1, -2, 3), QuaternionNormalize(Quaternionf(0.3F, -0.2F, 0.5F, 0.8F)), Vector3f(2, 0.5F, 3));
    return m;
}

// The offset is in words while strides are in bytes: word 3 lies 12 bytes in.
const void* At(const std::vector<std::uint32_t>& v, int word) { return v.data() + word; }
} // namespace

TEST(TransformVerticesStrided, ColourAndSecondUvWithoutFirstTakesTheGeneralLoopInChannelOrder)
{
    // Colour then uv1 lie side by side in this source, so the general loop
    // must give exactly what the 3-word kernel gives on the same bytes.
    const int stride = 6 * 4, count = 4; // position, colour, uv1
    std::vector<std::uint32_t> src = MakeSource(count, 6, 3);
    // Word 3 is the first vertex's colour. As a float a NaN never equals itself, so only a
    // comparison of words can show that it came through.
    src[3] = 0x7FC0BEEFU; // a NaN colour word survives
    const Matrix4x4f m = SomeMatrix();
    std::vector<std::uint32_t> general(count * 6), kernel(count * 6);
    TransformVerticesStrided(At(src, 0), nullptr, At(src, 3), nullptr, At(src, 4), nullptr, general.data(), m, count, stride);
    // The kernel takes the start and end of the source, then the address of the three words to
    // copy after each position; those are the colour and the two uv1 words.
    s_TransformVertices_Strided_XYZ_3_VFP(src.data(), src.data() + src.size(), At(src, 3), &m, kernel.data(), stride);
    EXPECT_EQ(general, kernel);
    EXPECT_EQ(general[3], 0x7FC0BEEFU);
}

TEST(TransformVerticesStrided, IdentityGivesThePackedInputForEveryKernelLayout)
{
    const int count = 3, stride = kFull * 4;
    const std::vector<std::uint32_t> src = MakeSource(count, kFull, 4);
    struct Case
    {
        bool nrm, col, uv0, uv1, tan;
    };
    // Packed sizes by row are 3, 8, 11, 12, 6, 13 and 7 words a vertex.
    const Case cases[] = {{false, false, false, false, false}, {true, false, true, false, false}, {true, true, true, true, false},
                          {true, false, true, false, true},    {false, true, true, false, false}, {true, true, false, true, true},
                          {false, false, false, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nrm << c.col << c.uv0 << c.uv1 << c.tan);
        std::vector<std::uint32_t> want;
        for (int v = 0; v < count; ++v)
        {
            const std::uint32_t* in = &src[size_t(v) * kFull];
            // Appends in channel order, which is the order the packed output must have.
            auto take = [&](int at, int n) { want.insert(want.end(), in + at, in + at + n); };
            take(kPos, 3);
            if (c.nrm) take(kNrm, 3);
            if (c.col) take(kCol, 1);
            if (c.uv0) take(kUv0, 2);
            if (c.uv1) take(kUv1, 2);
            if (c.tan) take(kTan, 4);
        }
        // One extra word behind the last vertex catches a kernel that writes too far. Positions
        // alone, for instance, fill 9 words and leave the tenth as the marker.
        std::vector<std::uint32_t> out(want.size() + 1, 0xDEADBEEFU);
        TransformVerticesStrided(At(src, kPos), c.nrm ? At(src, kNrm) : nullptr, c.col ? At(src, kCol) : nullptr,
                                 c.uv0 ? At(src, kUv0) : nullptr, c.uv1 ? At(src, kUv1) : nullptr, c.tan ? At(src, kTan) : nullptr,
                                 out.data(), Matrix4x4f::identity, count, stride);
        EXPECT_EQ(std::vector<std::uint32_t>(out.begin(), out.end() - 1), want);
        EXPECT_EQ(out.back(), 0xDEADBEEFU);
    }
}

TEST(TransformVerticesStrided, TangentsWithoutNormalsWritePositionWordsTangent)
{
    const int count = 2, stride = kFull * 4;
    const std::vector<std::uint32_t> src = MakeSource(count, kFull, 5);
    const Matrix4x4f m = SomeMatrix();
    // Nine words a vertex: 3 of position, 2 of uv0 and 4 of tangent, so the tangent starts at word
    // 5.
    std::vector<float> out(count * 9);
    TransformVerticesStrided(At(src, kPos), nullptr, nullptr, At(src, kUv0), nullptr, At(src, kTan), out.data(), m, count, stride);
    for (int v = 0; v < count; ++v)
    {
        const float* in = reinterpret_cast<const float*>(&src[size_t(v) * kFull]);
        const float* o = &out[size_t(v) * 9];
        const Vector3f p = m.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
        // The tangent is a direction, so translation must not affect it. Its fourth component is
        // copied unchanged.
        const Vector3f t = m.MultiplyVector3(Vector3f(in[kTan], in[kTan + 1], in[kTan + 2]));
        // Transformed values get a few units of rounding tolerance, as the kernel may order its
        // sums differently; copied words must match exactly.
        EXPECT_FLOAT_EQ(o[0], p.x);
        EXPECT_FLOAT_EQ(o[2], p.z);
        EXPECT_EQ(o[3], in[kUv0]);
        EXPECT_EQ(o[4], in[kUv0 + 1]);
        EXPECT_FLOAT_EQ(o[5], t.x);
        EXPECT_FLOAT_EQ(o[7], t.z);
        EXPECT_EQ(o[8], in[kTan + 3]);
    }
}

TEST(TransformVerticesStrided, NoVerticesWritesNothing)
{
    std::uint32_t out = 0xDEADBEEFU;
    const float src[3] = {1, 2, 3};
    // The output is a single word, so even one vertex written by mistake would change it.
    TransformVerticesStrided(src, nullptr, nullptr, nullptr, nullptr, nullptr, &out, Matrix4x4f::identity, 0, 12);
    EXPECT_EQ(out, 0xDEADBEEFU);
}
