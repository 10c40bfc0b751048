#pragma once
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// Axis-aligned box as centre and half size per axis (never negative).
class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() {}
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent) { m_Center = center; m_Extent = extent; }
    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
inline void AABB::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Extent, "m_Extent");
}

// Box as minimum and maximum corner. The empty box has +infinity as minimum
// and -infinity as maximum, so the first point encapsulated becomes the box.
class BoundsMinMax
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    BoundsMinMax() : m_Min(Vector3f::infinityVec), m_Max(-Vector3f::infinityVec) {}
    BoundsMinMax(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}

    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }
    void EncapsulateAABB(const AABB& box)
    {
        Encapsulate(box.GetMin());
        Encapsulate(box.GetMax());
    }
    AABB ToAABB() const { return AABB((m_Max + m_Min) * 0.5F, (m_Max - m_Min) * 0.5F); }
};

// Each writes into out, which may be the input box.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);
void TransformAABBByMatrix3x3(const AABB& box, const Matrix3x3f& m, AABB& out);
void TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
void InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);

void EncapsulatePoint(AABB& box, const Vector3f& point);
// 0 for a point inside or on the box.
float CalculateSqrDistance(const Vector3f& point, const AABB& box);
// The point itself (and 0) when it lies inside the box.
void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance);
