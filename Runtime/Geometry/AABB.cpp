/*
 * Moves boxes between coordinate spaces, grows them to take in a point and measures their distance
 * to points. The transforms map the centre as a point and build the new half size from absolute
 * matrix entries, which gives the tightest axis-aligned box around the turned one. Turning a box
 * and then turning it back therefore usually leaves it larger.
 */
#include "Runtime/Geometry/AABB.h"

namespace
{
// abs(R) * extent, row by row: a box's extent through a linear map costs one
// product with the absolute-value matrix.
Vector3f AbsRotatedExtent(const Matrix3x3f& r, const Vector3f& e)
{
    Vector3f out;
    for (int i = 0; i < 3; ++i)
        out[i] = Abs(r.Get(i, 0) * e.x) + Abs(r.Get(i, 1) * e.y) + Abs(r.Get(i, 2) * e.z);
    return out;
}
} // namespace

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    // The rotation part read in place: a 3x3 copy made first was read back
    // before its stores had landed (every renderer's bounds update runs this).
    const Vector3f& e = box.m_Extent;
    // Held apart until the loop ends, because out may be the input box and each row reads all
    // three components of e.
    Vector3f extent;
    for (int i = 0; i < 3; ++i)
        extent[i] = Abs(m.Get(i, 0) * e.x) + Abs(m.Get(i, 1) * e.y) + Abs(m.Get(i, 2) * e.z);
    out.m_Center = m.MultiplyPoint3(box.m_Center);
    out.m_Extent = extent;
}

void TransformAABBByMatrix3x3(const AABB& box, const Matrix3x3f& m, AABB& out)
{
    Vector3f extent = AbsRotatedExtent(m, box.m_Extent);
    out.m_Center = m.MultiplyPoint3(box.m_Center);
    out.m_Extent = extent;
}

void TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    Vector3f extent = AbsRotatedExtent(r, box.m_Extent);
    out.m_Center = r.MultiplyPoint3(box.m_Center) + position;
    out.m_Extent = extent;
}

void InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    // The conjugate undoes a unit rotation; the position is subtracted before turning, the reverse
    // of the forward order.
    QuaternionToMatrix3x3(Conjugate(rotation), r);
    Vector3f extent = AbsRotatedExtent(r, box.m_Extent);
    out.m_Center = r.MultiplyPoint3(box.m_Center - position);
    out.m_Extent = extent;
}

void EncapsulatePoint(AABB& box, const Vector3f& point)
{
    // In corner form, centre 0 and extent 1 with a point at 3 span -1 to 3, so centre 1 and extent
    // 2.
    BoundsMinMax minMax(box.GetMin(), box.GetMax());
    minMax.Encapsulate(point);
    box = minMax.ToAABB();
}

float CalculateSqrDistance(const Vector3f& point, const AABB& box)
{
    Vector3f v = point - box.m_Center;
    float sqrDistance = 0.0F;
    for (int i = 0; i < 3; ++i)
    {
        // Each axis adds only its overshoot: extent 1 and offset -3 give (-3 + 1) squared, 4.
        if (v[i] < -box.m_Extent[i])
            sqrDistance += Sqr(v[i] + box.m_Extent[i]);
        else if (v[i] > box.m_Extent[i])
            sqrDistance += Sqr(v[i] - box.m_Extent[i]);
    }
    return sqrDistance;
}

void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    Vector3f v = point - box.m_Center;
    float sqrDistance = 0.0F;
    for (int i = 0; i < 3; ++i)
    {
        if (v[i] < -box.m_Extent[i])
        {
            sqrDistance += Sqr(v[i] + box.m_Extent[i]);
            v[i] = -box.m_Extent[i];
        }
        else if (v[i] > box.m_Extent[i])
        {
            sqrDistance += Sqr(v[i] - box.m_Extent[i]);
            v[i] = box.m_Extent[i];
        }
    }
    // Inside, the caller's point is handed back unchanged, as centre plus offset could differ from
    // it by rounding.
    if (sqrDistance == 0.0F)
    {
        outPoint = point;
        outSqrDistance = 0.0F;
    }
    else
    {
        outPoint = box.m_Center + v;
        outSqrDistance = sqrDistance;
    }
}
