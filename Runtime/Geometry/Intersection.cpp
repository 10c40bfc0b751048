/*
 * Tests boxes against planes, spheres and other boxes. The plane test is conservative: a box
 * outside a frustum near its corner can still pass, as no single plane rejects it.
 */
#include "Runtime/Geometry/Intersection.h"

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int planeCount)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int i = 0; i < planeCount; ++i)
    {
        const Plane& p = planes[i];
        float distance = p.a * c.x + p.b * c.y + p.c * c.z + p.d;
        // The box's reach along the normal, so distance plus radius belongs to the corner furthest
        // in front.
        float radius = Abs(p.a) * e.x + Abs(p.b) * e.y + Abs(p.c) * e.z;
        if (distance + radius < 0.0F)
            return false;
    }
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane* frustum)
{
    return IntersectAABBPlanes(box, frustum, 6);
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return CalculateSqrDistance(sphere.m_Center, box) < Sqr(sphere.m_Radius);
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(Abs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}
