/*
 * Turns a radius, a height, a direction and a centre into a capsule shape of the physics kit and
 * keeps it matched to them. CreateShape describes the scaled capsule and hands it to the base
 * class, which attaches it to a body or to a static actor. The kit's capsule stands along Y, so
 * the direction enters through the pose, not the size. Setters store the value first and then
 * update a live shape in place; without a shape the stored value waits for the next CreateShape.
 */
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS(CapsuleCollider)
IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

Quaternionf GetCapsuleDirectionRotation(int direction)
{
    // Case 0 turns Y onto the X line and case 2 onto the Z line. Anything else gets a half turn
    // about X, which only swaps the two ends of a symmetric capsule, so direction 1 and
    // out-of-range values both stay on Y.
    const float halfPi = 1.57079633F;
    switch (direction)
    {
        case 0: return AxisAngleToQuaternion(Vector3f::zAxis, halfPi);
        case 2: return AxisAngleToQuaternion(Vector3f::xAxis, halfPi);
        default: return AxisAngleToQuaternion(Vector3f::xAxis, 2.0F * halfPi);
    }
}

CapsuleCollider::CapsuleCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Radius(0.5F), m_Height(1.0F), m_Direction(1), m_Center(0.0F, 0.0F, 0.0F)
{
}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Height, "m_Height", 0x800);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

void CapsuleCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Radius = 0.5F;
    m_Height = 1.0F;
    m_Direction = 1;
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void CapsuleCollider::ResetFromContext()
{
    AABB bounds;
    Vexel::GameObject* go = GetGameObjectPtr();
    if (go && CalculateLocalAABB(*go, bounds))
    {
        // Extents of (0.5, 1, 0.25) give radius 0.5 and height 2. The height is read along Y and
        // m_Direction is not touched.
        m_Radius = std::max(bounds.m_Extent.x, bounds.m_Extent.z);
        m_Height = 2.0F * bounds.m_Extent.y;
        m_Center = bounds.m_Center;
    }
    else
    {
        m_Radius = 0.5F;
        m_Height = 1.0F;
        m_Center = Vector3f(0.0F, 0.0F, 0.0F);
    }
}

float CapsuleCollider::GetScaledRadius() const
{
    Transform* transform = GetTransform();
    const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1.0F, 1.0F, 1.0F);
    // The floor of 1e-5 keeps a zero radius or scale valid, since FinalizeShape refuses a capsule
    // whose radius is not above zero. A NaN passes through std::max and is refused there.
    return std::max(std::fabs(m_Radius * std::max(std::fabs(s.x), std::fabs(s.z))), 1e-5F);
}

float CapsuleCollider::GetScaledHeight() const
{
    Transform* transform = GetTransform();
    const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1.0F, 1.0F, 1.0F);
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    // m_Height counts both caps, while the kit wants only the part between them. Radius 0.5,
    // height 2 and scale (2, 3, 1) give 6 - 2 * 1 = 4. The default capsule gives 1 - 1 = 0, raised
    // to 1e-5, which is practically a sphere.
    return std::max(std::max(1e-5F, std::fabs(m_Height * s.y)) - 2.0F * r, 1e-5F);
}

KitPose CapsuleCollider::GetWorldPose(Transform& transform)
{
    // The direction rotation is applied first, in local space, then the transform's; swapping the
    // factors would tilt the capsule about world axes.
    return KitPose(transform.TransformPoint(m_Center), transform.GetWorldRotation() * GetCapsuleDirectionRotation(m_Direction));
}

void CapsuleCollider::CreateShape(Rigidbody* ignore)
{
    // FinalizeShape overwrites m_Shape, so the old shape has to be released first.
    Cleanup();
    KitShapeDesc desc;
    desc.type = kKitCapsuleShape;
    desc.radius = GetScaledRadius();
    desc.height = GetScaledHeight();
    FinalizeShape(desc, ignore);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetScaledRadius());
    // The height must follow every radius change too, because the caps are subtracted from it.
    m_Shape->SetHeight(GetScaledHeight());
}

void CapsuleCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    RespreadBodyMass();
}

void CapsuleCollider::SetHeight(float height)
{
    if (height == m_Height)
        return;
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    RespreadBodyMass();
}

void CapsuleCollider::SetDirection(int direction)
{
    if (direction == m_Direction)
        return;
    m_Direction = direction;
    // The pose is rewritten for any mask; this bit also makes a body on the same object spread its
    // mass again.
    TransformChanged(kColliderCenterChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    TransformChanged(kColliderCenterChanged | 3);
}

void CapsuleCollider::WakeUp(int mode)
{
    if (m_Shape)
    {
        // An existing shape takes the current fields before the base class decides whether to keep
        // or drop it.
        ScaleChanged();
        TransformChanged(kColliderCenterChanged | 3);
    }
    Super::WakeUp(mode);
}

AABB CapsuleCollider::GetBounds()
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const KitPose pose = m_Shape->GetGlobalPose();
    // The shape's pose already holds the direction rotation, so its Y axis is the capsule's axis.
    // Upright at the origin with scaled height 1 and radius 0.5, the cap centres are at y = -0.5
    // and 0.5 and the box spans -1 to 1 in y.
    const Vector3f axis = RotateVectorByQuat(pose.rotation, Vector3f(0.0F, GetScaledHeight() * 0.5F, 0.0F));
    const float r = GetScaledRadius();
    const Vector3f a = pose.position + axis;
    const Vector3f b = pose.position - axis;
    const Vector3f mn = Min(a, b) - Vector3f(r, r, r);
    const Vector3f mx = Max(a, b) + Vector3f(r, r, r);
    return AABB((mn + mx) * 0.5F, (mx - mn) * 0.5F);
}

PhysicsCCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float sizeFactor)
{
    const float a = m_Radius * sizeFactor;
    const float b = m_Height * 0.5F * sizeFactor;
    // Point 0 is the lower pole, 1 to 4 the lower ring, 5 to 8 the upper ring and 9 the upper
    // pole. Radius 0.5, height 2 and factor 0.5 give a = 0.25 and b = 0.5, with the poles at y =
    // -0.75 and 0.75.
    Vector3f points[10] = {Vector3f(0, -a - b, 0), Vector3f(-a, -b, 0), Vector3f(0, -b, -a), Vector3f(a, -b, 0),
                           Vector3f(0, -b, a),     Vector3f(-a, b, 0),  Vector3f(0, b, -a),  Vector3f(a, b, 0),
                           Vector3f(0, b, a),      Vector3f(0, a + b, 0)};
    const Quaternionf rotation = GetCapsuleDirectionRotation(m_Direction);
    for (Vector3f& p : points)
        p = RotateVectorByQuat(rotation, p) + m_Center;
    // Four triangles close the lower end, eight form the sides and four close the upper end: 16
    // triangles, 48 indices into the point order above.
    const uint32_t triangles[48] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                    3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};
    return MakeCCDSkeleton(points, 10, triangles, 16);
}
