/*
 * Turns triangle lists into one strip and checks that the strip draws the same triangles with the
 * same facing, whatever order the stripifier picks. Both sides are reduced to multisets of rotated
 * keys, so a lost, repeated or flipped face shows up as a difference. Further cases cover 16-bit
 * input, an edge shared by too many faces, and the index radix sort.
 */
#include "Runtime/Geometry/TriangleStripifier.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace
{
// Returns an empty vector when either Init or Compute fails; ok reports Init alone. The indices
// are copied out before the local stripifier is destroyed.
std::vector<uint32_t> StripOf(const std::vector<uint32_t>& triangles, bool* ok = nullptr)
{
    TriangleStripifier stripifier;
    const bool init = stripifier.Init(uint32_t(triangles.size() / 3), triangles.data(), nullptr);
    if (ok)
        *ok = init;
    StripResult result;
    if (!init || !stripifier.Compute(result))
        return {};
    EXPECT_EQ(result.stripCount, 1u);
    return std::vector<uint32_t>(result.indices, result.indices + result.lengths[0]);
}

// A triangle as its rotation starting with the smallest index: the same
// facing gives the same key.
std::array<uint32_t, 3> Key(uint32_t a, uint32_t b, uint32_t c)
{
    // Rotation keeps the cyclic order: (2, 0, 1) becomes (0, 1, 2), but the flipped (0, 2, 1)
    // stays as it is and compares unequal.
    while (a > b || a > c)
    {
        const uint32_t t = a;
        a = b;
        b = c;
        c = t;
    }
    return { a, b, c };
}

std::multiset<std::array<uint32_t, 3>> FacesOfStrip(const std::vector<uint32_t>& s)
{
    std::multiset<std::array<uint32_t, 3>> faces;
    for (size_t i = 0; i + 2 < s.size(); ++i)
    {
        // Triangles with a repeated vertex cover no area. They are skipped, yet i still advances
        // over them, because the facing alternates with the position in the whole strip.
        if (s[i] == s[i + 1] || s[i + 1] == s[i + 2] || s[i] == s[i + 2])
            continue;
        faces.insert(i & 1 ? Key(s[i + 1], s[i], s[i + 2]) : Key(s[i], s[i + 1], s[i + 2]));
    }
    return faces;
}

std::multiset<std::array<uint32_t, 3>> FacesOfList(const std::vector<uint32_t>& t)
{
    std::multiset<std::array<uint32_t, 3>> faces;
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        faces.insert(Key(t[i], t[i + 1], t[i + 2]));
    return faces;
}
} // namespace

TEST(TriangleStripifier, SmallCasesKeepTheirFacing)
{
    // One triangle: the second and third vertices are swapped after the
    // strip was entered with odd parity.
    EXPECT_EQ(StripOf({ 0, 1, 2 }), (std::vector<uint32_t>{ 2, 0, 1 }));
    // Two triangles sharing an edge: four vertices.
    const std::vector<uint32_t> pair = { 0, 1, 2, 2, 1, 3 };
    const std::vector<uint32_t> strip = StripOf(pair);
    EXPECT_EQ(strip.size(), 4u);
    EXPECT_EQ(FacesOfStrip(strip), FacesOfList(pair));
}

TEST(TriangleStripifier, SeparateStripsAreJoinedWithDegenerates)
{
    const std::vector<uint32_t> apart = { 0, 1, 2, 3, 4, 5 };
    const std::vector<uint32_t> strip = StripOf(apart);
    // 3 vertices, the two joining ones, one more for the odd length, 3 more.
    ASSERT_EQ(strip.size(), 9u);
    // With 3 + 2 + 1 = 6 vertices before it, the second triangle starts at an even position, where
    // the facing is not flipped.
    EXPECT_EQ(strip[3], strip[2]);
    EXPECT_EQ(strip[4], strip[5]);
    EXPECT_EQ(FacesOfStrip(strip), FacesOfList(apart));
}

TEST(TriangleStripifier, GridDrawsEveryFaceOnceWithItsFacing)
{
    // A 5 x 4 grid of quads, each split in two.
    std::vector<uint32_t> grid;
    const uint32_t w = 6;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 5; ++x)
        {
            // At x = 1, y = 1 the corners are 7, 8, 13 and 14, giving 7 8 14 and 7 14 13: the
            // halves share the diagonal 7-14 and face the same way.
            const uint32_t a = y * w + x, b = a + 1, c = a + w, d = c + 1;
            grid.insert(grid.end(), { a, b, d, a, d, c });
        }
    const std::vector<uint32_t> strip = StripOf(grid);
    EXPECT_EQ(FacesOfStrip(strip), FacesOfList(grid));

    // The same indices in 16 bits give the same strip.
    std::vector<uint16_t> narrow(grid.begin(), grid.end());
    TriangleStripifier stripifier;
    ASSERT_TRUE(stripifier.Init(uint32_t(narrow.size() / 3), nullptr, narrow.data()));
    StripResult result;
    ASSERT_TRUE(stripifier.Compute(result));
    EXPECT_EQ(std::vector<uint32_t>(result.indices, result.indices + result.lengths[0]), strip);
}

TEST(TriangleStripifier, AnEdgeWithThreeFacesFails)
{
    bool ok = true;
    // Edge 0-1 belongs to all three triangles, which Init refuses.
    EXPECT_TRUE(StripOf({ 0, 1, 2, 1, 0, 3, 0, 1, 4 }, &ok).empty());
    EXPECT_FALSE(ok);
    TriangleStripifier stripifier;
    StripResult result;
    EXPECT_FALSE(stripifier.Compute(result)) << "nothing to compute without faces linked";
}

TEST(IndexRadixSort, StableAscendingWithNegativeKeysFirst)
{
    IndexRadixSort sorter;
    const uint32_t keys[6] = { 5, uint32_t(-2), 300, 5, 0, uint32_t(-70000) };
    const uint32_t* ranks = sorter.Sort(keys, 6, true);
    // The result lists positions, not keys. Keys are ordered as signed values, so -70000 at
    // position 5 comes first, and the two 5s at 0 and 3 keep their order.
    EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + 6), (std::vector<uint32_t>{ 5, 1, 4, 0, 3, 2 }));
}
