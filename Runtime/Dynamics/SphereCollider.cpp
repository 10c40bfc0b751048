/*
 * Keeps a sphere physics shape in step with a radius and a centre held in the object's local
 * space. The serialized fields are the source: CreateShape builds the shape from them, and later
 * radius or scale changes reach an existing shape through GetScaledRadius, while a moved centre
 * goes through TransformChanged. The setters store a new value even without a shape, so one
 * created later picks it up.
 */
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS(SphereCollider)
IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

SphereCollider::SphereCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Radius(0.5F), m_Center(0.0F, 0.0F, 0.0F)
{
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Center, "m_Center");
}

void SphereCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Radius = 0.5F;
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void SphereCollider::ResetFromContext()
{
    AABB bounds;
    Vexel::GameObject* go = GetGameObjectPtr();
    if (go && CalculateLocalAABB(*go, bounds))
    {
        // Takes the largest half-extent, so extents (1, 2, 0.5) give radius 2. That box's corners
        // lie about 2.29 from the centre and stay outside the sphere.
        m_Radius = std::max(bounds.m_Extent.x, std::max(bounds.m_Extent.y, bounds.m_Extent.z));
        m_Center = bounds.m_Center;
    }
    else
    {
        m_Radius = 0.5F;
        m_Center = Vector3f(0.0F, 0.0F, 0.0F);
    }
}

float SphereCollider::GetScaledRadius() const
{
    Transform* transform = GetTransform();
    const Vector3f s = transform ? Abs(transform->GetWorldScaleLossy()) : Vector3f(1.0F, 1.0F, 1.0F);
    // Radius 0.5 under scale (-3, 1, 2) gives 0.5 * 3 = 1.5. The outer fabs covers a negative
    // m_Radius, which SetRadius stores unchanged.
    return std::max(std::fabs(m_Radius * std::max(s.x, std::max(s.y, s.z))), 1e-5F);
}

KitPose SphereCollider::GetWorldPose(Transform& transform)
{
    return KitPose(transform.TransformPoint(m_Center), transform.GetWorldRotation());
}

void SphereCollider::CreateShape(Rigidbody* ignore)
{
    Cleanup();
    KitShapeDesc desc;
    desc.type = kKitSphereShape;
    // The description carries the world-space radius but no centre; GetWorldPose is what applies
    // m_Center.
    desc.radius = GetScaledRadius();
    FinalizeShape(desc, ignore);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape)
        m_Shape->SetRadius(GetScaledRadius());
}

void SphereCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetScaledRadius());
    RespreadBodyMass();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    TransformChanged(kColliderCenterChanged | 3);
}

void SphereCollider::WakeUp(int mode)
{
    if (m_Shape)
    {
        // Transfer and the reset methods write m_Radius without touching the shape, so an existing
        // shape may still have the old radius here.
        m_Shape->SetRadius(GetScaledRadius());
        TransformChanged(kColliderCenterChanged | 3);
    }
    Super::WakeUp(mode);
}

AABB SphereCollider::GetBounds()
{
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return AABB();
    const float r = GetScaledRadius();
    // A sphere's box does not depend on rotation, so the half-size is r on all three axes.
    return AABB(transform->TransformPoint(m_Center), Vector3f(r, r, r));
}

PhysicsCCDSkeleton* SphereCollider::CreateCCDSkeleton(float sizeFactor)
{
    // Uses the unscaled m_Radius, unlike the shape, because m_Center and these points are in local
    // space.
    const float r = m_Radius * sizeFactor;
    const Vector3f c = m_Center;
    const Vector3f points[6] = {c + Vector3f(0, -r, 0), c + Vector3f(-r, 0, 0), c + Vector3f(0, 0, -r),
                                c + Vector3f(r, 0, 0),  c + Vector3f(0, 0, r),  c + Vector3f(0, r, 0)};
    // An octahedron: point 0 is the bottom, 5 the top and 1 to 4 the ring between. Four triangles
    // fan around 0 and four around 5, all wound so that (b - a) x (c - a) points outwards for a
    // positive r; keep that winding when reordering points.
    const uint32_t triangles[24] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    return MakeCCDSkeleton(points, 6, triangles, 8);
}
