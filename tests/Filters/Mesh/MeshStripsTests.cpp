/*
 * Checks the conversion between triangle strips and lists, and the normals computed from a list.
 * Strips are read as sliding windows of three indices, where a window with a repeated index draws
 * nothing.
 */
#include "Runtime/Filters/Mesh/MeshStrips.h"

#include <gtest/gtest.h>

TEST(MeshStrips, CountingAndDestripifying)
{
    const uint16_t quad[4] = { 0, 1, 2, 3 };
    // Windows (1, 2, 2) and (2, 2, 3) are degenerate, which leaves 2 of the 4.
    const uint16_t joined[6] = { 0, 1, 2, 2, 3, 4 };
    EXPECT_EQ(CountStripTriangles16(quad, 4), 2);
    EXPECT_EQ(CountStripTriangles16(joined, 6), 2);
    EXPECT_EQ(CountStripTriangles16(quad, 2), 0);
    const int32_t wide[6] = { 0, 1, 2, 2, 3, 4 };
    EXPECT_EQ(CountStripTriangles32(wide, 6), 2);

    std::vector<uint32_t> out = { 9 };
    // Output is appended after the 9. The odd window (1, 2, 3) swaps its first two indices to keep
    // the winding.
    Destripify(quad, 4, out);
    EXPECT_EQ(out, (std::vector<uint32_t>{ 9, 0, 1, 2, 2, 1, 3 }));
    // Degenerate windows still count for the parity: window 3 (2, 3, 4) is
    // odd, window 4 (3, 4, 5) even.
    out.clear();
    const uint16_t stitched[7] = { 0, 1, 2, 2, 3, 4, 5 };
    Destripify(stitched, 7, out);
    EXPECT_EQ(out, (std::vector<uint32_t>{ 0, 1, 2, 3, 2, 4, 3, 4, 5 }));
}

TEST(MeshStrips, FailedStripifyLeavesTheOutputAlone)
{
    std::vector<uint32_t> out = { 1, 2, 3 };
    const uint32_t fan[9] = { 0, 1, 2, 1, 0, 3, 0, 1, 4 }; // three faces on edge 0-1
    EXPECT_FALSE(Stripify(fan, 9, out));
    EXPECT_EQ(out, (std::vector<uint32_t>{ 1, 2, 3 }));
    const uint32_t pair[6] = { 0, 1, 2, 2, 1, 3 };
    EXPECT_TRUE(Stripify(pair, 6, out));
    // Success replaces the old contents: appending would give 7.
    EXPECT_EQ(out.size(), 4u);
}

TEST(MeshStrips, NormalsWeighByAreaAndSkipUnusedVertices)
{
    // The cross products are (0, 0, 1) and (0, 3, 0); vertex 4 belongs to no triangle.
    const Vector3f p[5] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 3), Vector3f(9, 9, 9) };
    const uint32_t tris[6] = { 0, 1, 2, 0, 3, 1 };
    Vector3f n[5];
    CalculateNormals(p, tris, 5, 2, n);
    EXPECT_EQ(n[2], Vector3f(0, 0, 1));
    EXPECT_EQ(n[3], Vector3f(0, 1, 0));
    // Vertex 0: (0, 0, 1) + (0, 3, 0) normalised: the larger triangle weighs more.
    EXPECT_NEAR(n[0].y, 3.0F / std::sqrt(10.0F), 1e-6F);
    EXPECT_EQ(n[4], Vector3f(0, 0, 0));
    EXPECT_EQ(InvSqrt(4.0F), 0.5F);
    EXPECT_EQ(NormalizeFast(Vector3f(3, 0, 4)), Vector3f(0.6F, 0, 0.8F));
}
