/*
 * Pins down boxes stored as a centre and half extents: how they move under rotation and scale, how
 * they grow to take in points, and how they meet planes, spheres and other boxes. Expected values
 * are worked out by hand, with a tolerance in the transform tests and exact comparison in the
 * measuring ones. Touching counts as a hit for planes and frusta but as a miss for spheres and
 * boxes. A last table checks the index of the highest set bit.
 */
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/BitUtility.h"
#include "Runtime/Geometry/Intersection.h"

#include <gtest/gtest.h>

namespace
{
void ExpectVecNear(const Vector3f& a, const Vector3f& b, float eps = 1e-5F)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
const AABB kUnit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
} // namespace

TEST(AABBTransform, RotatedBoxGrowsAndEveryFormAgrees)
{
    Quaternionf q = AxisAngleToQuaternion(Vector3f(0, 1, 0), kPI / 4);
    AABB box(Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    const Vector3f pos(10, 20, 30);
    // A quarter-pi turn about y spreads the x and z half extents over both axes: 0.7071 * 1 +
    // 0.7071 * 1 = 1.4142 on each, while y keeps 1.
    const Vector3f expectedExtent(std::sqrt(2.0F), 1, std::sqrt(2.0F));
    const Vector3f expectedCenter = RotateVectorByQuat(q, Vector3f(1, 0, 0)) + pos;

    AABB byPR;
    TransformAABBByPositionRotation(box, pos, q, byPR);
    ExpectVecNear(byPR.m_Extent, expectedExtent);
    ExpectVecNear(byPR.m_Center, expectedCenter);

    Matrix4x4f m;
    m.SetTR(pos, q);
    AABB inPlace = box; // output may be the input
    TransformAABB(inPlace, m, inPlace);
    ExpectVecNear(inPlace.m_Extent, expectedExtent);
    ExpectVecNear(inPlace.m_Center, expectedCenter);

    Matrix3x3f r;
    QuaternionToMatrix3x3(q, r);
    AABB by3;
    TransformAABBByMatrix3x3(box, r, by3);
    // A 3x3 matrix carries no translation, so this centre lacks pos.
    ExpectVecNear(by3.m_Center, expectedCenter - pos);
    ExpectVecNear(by3.m_Extent, expectedExtent);

    AABB back;
    InverseTransformAABBByPositionRotation(byPR, pos, q, back);
    // Only the centre can survive the round trip: boxing the grown box once more needs 2 * 0.7071
    // * 1.4142 = 2 on x and z, not the original 1.
    ExpectVecNear(back.m_Center, box.m_Center);

    // Scale and negative scale: extents stay positive.
    m.SetTRS(pos, Quaternionf::identity(), Vector3f(-2, 3, 1));
    TransformAABB(box, m, inPlace);
    ExpectVecNear(inPlace.m_Extent, Vector3f(2, 3, 1));
    ExpectVecNear(inPlace.m_Center, Vector3f(8, 20, 30));
}

TEST(AABBMeasure, DistanceClosestPointAndEncapsulate)
{
    EXPECT_EQ(CalculateSqrDistance(Vector3f(0.5F, -0.9F, 1), kUnit), 0);
    EXPECT_EQ(CalculateSqrDistance(Vector3f(4, -5, 0), kUnit), 25); // 3 beyond one face, 4 beyond the adjacent one

    Vector3f closest;
    float sqr = -1;
    ClosestPointOnAABB(Vector3f(4, -5, 0.5F), kUnit, closest, sqr);
    EXPECT_EQ(sqr, 25);
    ExpectVecNear(closest, Vector3f(1, -1, 0.5F), 0);
    ClosestPointOnAABB(Vector3f(0.2F, 0.3F, 0.4F), kUnit, closest, sqr);
    EXPECT_EQ(sqr, 0);
    ExpectVecNear(closest, Vector3f(0.2F, 0.3F, 0.4F), 0);

    AABB box = kUnit;
    EncapsulatePoint(box, Vector3f(0.5F, 0.5F, 0.5F));
    EXPECT_EQ(box, kUnit);
    EncapsulatePoint(box, Vector3f(3, 0, 0));
    // x spanned -1 to 1 and now spans -1 to 3: centre 1, half extent 2.
    ExpectVecNear(box.m_Center, Vector3f(1, 0, 0), 0);
    ExpectVecNear(box.m_Extent, Vector3f(2, 1, 1), 0);

    BoundsMinMax mm;
    // A fresh BoundsMinMax contributes no point of its own, so the first point becomes both
    // minimum and maximum.
    mm.Encapsulate(Vector3f(1, 2, 3));
    ExpectVecNear(mm.m_Min, Vector3f(1, 2, 3), 0);
    ExpectVecNear(mm.m_Max, Vector3f(1, 2, 3), 0);
    mm.EncapsulateAABB(kUnit);
    // Minimum (-1, -1, -1) and maximum (1, 2, 3) give centre (0, 0.5, 1) and extent (1, 1.5, 2).
    EXPECT_EQ(mm.ToAABB(), AABB(Vector3f(0, 0.5F, 1), Vector3f(1, 1.5F, 2)));
}

TEST(AABBIntersect, PlanesAndFrustumTouchingCounts)
{
    // The unit box reaches x = 1; the plane x = k keeps the side x >= k.
    struct Case { Plane plane; bool expected; } cases[] = {
        {Plane(1, 0, 0, -1), true},      // touches the face x = 1
        {Plane(1, 0, 0, -1.001F), false},
        {Plane(-1, 0, 0, -1), true},     // touches the face x = -1
        {Plane(0, 1, 0, -0.5F), true},   // cuts the box
        {Plane(0, -1, 0, -1.5F), false}, // keeps y <= -1.5
        {Plane(Normalize(Vector3f(1, 1, 0)), -std::sqrt(2.0F)), true}, // touches the edge
    };
    // For the slanted plane the box reaches 0.7071 + 0.7071 = 1.4142 along the normal, equal to
    // the offset, so just the edge touches.
    for (auto& c : cases)
        EXPECT_EQ(IntersectAABBPlanes(kUnit, &c.plane, 1), c.expected) << c.plane.a << " " << c.plane.b << " " << c.plane.d;

    // A frustum: the cube [-5, 5] on every axis.
    Plane frustum[6] = {Plane(1, 0, 0, 5), Plane(-1, 0, 0, 5), Plane(0, 1, 0, 5), Plane(0, -1, 0, 5), Plane(0, 0, 1, 5), Plane(0, 0, -1, 5)};
    EXPECT_TRUE(IntersectAABBFrustum(kUnit, frustum));
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(0, 0, 6), Vector3f(1, 1, 1)), frustum));    // touching the far side
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(0, 0, 6.5F), Vector3f(1, 1, 1)), frustum));
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(-7, 0, 0), Vector3f(1, 1, 1)), frustum));
}

TEST(AABBIntersect, SpheresAndBoxesTouchingDoesNot)
{
    EXPECT_FALSE(IntersectAABBSphere(kUnit, Sphere(Vector3f(3, 0, 0), 2)));
    EXPECT_TRUE(IntersectAABBSphere(kUnit, Sphere(Vector3f(3, 0, 0), 2.001F)));
    EXPECT_TRUE(IntersectAABBSphere(kUnit, Sphere(Vector3f(0, 0, 0), 0.1F)));
    // Outside by 3 and by 4, so 5 away, although the 3 and the 4 are each within the radius.
    EXPECT_FALSE(IntersectAABBSphere(kUnit, Sphere(Vector3f(4, 5, 0), 4.99F)));

    for (int axis = 0; axis < 3; ++axis)
    {
        Vector3f c(0, 0, 0);
        // The other two axes overlap fully, so this one alone decides: 2 - 1 = 1 is mere contact
        // and a miss, while -1.99 leaves an overlap of 0.01.
        c[axis] = 2;
        EXPECT_FALSE(IntersectAABBAABB(kUnit, AABB(c, Vector3f(1, 1, 1))));
        c[axis] = -1.99F;
        EXPECT_TRUE(IntersectAABBAABB(kUnit, AABB(c, Vector3f(1, 1, 1))));
    }
    EXPECT_TRUE(IntersectAABBAABB(kUnit, AABB(Vector3f(0.1F, 0, 0), Vector3f(0.1F, 0.1F, 0.1F)))); // contained
}

TEST(BitUtility, HighestBitIndexTable)
{
    // Zero has no set bit and gives -1. Pairs such as 256 and 511 are the two ends of a range that
    // shares one index.
    struct Case { uint32_t x; int expected; } cases[] = {
        {0, -1}, {1, 0}, {2, 1}, {3, 1}, {8, 3}, {15, 3}, {16, 4}, {256, 8}, {511, 8},
        {0x10000, 16}, {0x1ffff, 16}, {0x80000000u, 31}, {0xffffffffu, 31},
    };
    for (auto& c : cases)
        EXPECT_EQ(HighestBitIndex(c.x), c.expected) << c.x;
}
