/*
 * Pins down the random generator and the shape helpers built on it: exact values for the seeding
 * and first draws, limits for the rest.
 */
#include "Runtime/Math/Random.h"

#include <climits>
#include <gtest/gtest.h>

TEST(Rand, SeedingRuleAndFirstDraws)
{
    Rand r(1);
    EXPECT_EQ(1U, r.x);
    // Each state word is the one before it x 0x6C078965 + 1, modulo 2^32. Seed 1 gives 0x6C078966
    // here, and seed 0 gives y = 1 below.
    EXPECT_EQ(0x6C078966U, r.y);
    EXPECT_EQ(0x714ACB3FU, r.z);
    EXPECT_EQ(0xDBFFE6DCU, r.w);
    EXPECT_EQ(0xDBFFF5AAU, r.Get());
    EXPECT_EQ(0x8BE31B0AU, r.Get());
    EXPECT_EQ(0xACD72A7AU, r.Get());

    // Seed 0 does not leave the generator at zero.
    Rand zero(0);
    EXPECT_EQ(1U, zero.y);
    EXPECT_NE(0U, zero.z);
    EXPECT_NE(0U, zero.w);
    EXPECT_NE(0U, zero.Get());
}

TEST(Rand, FloatsAndRanges)
{
    // The all-ones fraction gives exactly 1: (1 - t) * b + t * a is then a.
    Rand r(7);
    for (int i = 0; i < 1000; ++i)
    {
        const float f = r.GetFloat();
        ASSERT_GE(f, 0.0F);
        ASSERT_LE(f, 1.0F);
    }
    Rand same(3);
    Rand copy = same;
    // Unlike the integer version below, a float range with equal ends still uses up a draw, which
    // shifts every later value.
    EXPECT_EQ(4.0F, RandRange(same, 4.0F, 4.0F));
    EXPECT_NE(copy.w, same.w); // still drew

    // Equal ends draw nothing.
    Rand a(5);
    const Rand before = a;
    EXPECT_EQ(5, RandRangeInt(a, 5, 5));
    EXPECT_EQ(before.w, a.w);
    EXPECT_EQ(before.x, a.x);

    for (int i = 0; i < 200; ++i)
    {
        // The first end is included and the second is not, in either direction: 7 to 2 gives 3..7,
        // and 2 to 7 gives 2..6.
        const int down = RandRangeInt(a, 7, 2);
        ASSERT_GE(down, 3);
        ASSERT_LE(down, 7);
        const int up = RandRangeInt(a, 2, 7);
        ASSERT_GE(up, 2);
        ASSERT_LT(up, 7);
        // The widest range neither overflows nor leaves it.
        const int wide = RandRangeInt(a, INT_MIN, INT_MAX);
        // The span from INT_MIN to INT_MAX is 2^32 - 1, which does not fit an int.
        ASSERT_LT(wide, INT_MAX);
        const int back = RandRangeInt(a, INT_MAX, INT_MIN);
        ASSERT_GT(back, INT_MIN);
    }
}

TEST(Rand, Shapes)
{
    Rand r(11);
    for (int i = 0; i < 500; ++i)
    {
        EXPECT_NEAR(1.0F, Magnitude(RandDirection(r)), 1e-5F);
        EXPECT_LE(Magnitude(RandInBall(r)), 1.0F + 1e-5F);
        // An inner range of 1 leaves only the surface.
        const Vector3f shell = RandInEllipsoidShell(r, Vector3f(1, 1, 1), 1.0F);
        EXPECT_NEAR(1.0F, Magnitude(shell), 1e-5F);
        const Vector3f box = RandInBox(r, Vector3f(1, 2, 3));
        EXPECT_LE(std::fabs(box.z), 3.0F);
        const Vector3f w = RandTriangleWeights(r);
        // Rounding may take the weight slightly below 0, hence the small allowance.
        EXPECT_GE(w.z, -1e-6F);
        EXPECT_NEAR(1.0F, w.x + w.y + w.z, 1e-6F);
    }
}
