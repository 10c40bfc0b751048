/*
 * Implements a box-shaped collider, from stored size and centre to the physics shape. Every path
 * that makes or resizes a shape first classifies the scaled box with GetFit: solid and flat boxes
 * get a shape, collapsed ones silently get none, and illegal ones are reported. Size and scale
 * changes go through ResizeShape, while a new centre is passed on as a transform change.
 */
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <cmath>

IMPLEMENT_CLASS(BoxCollider)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

BoxCollider::BoxCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Size(1.0F, 1.0F, 1.0F), m_Center(0.0F, 0.0F, 0.0F)
{
}

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Size, "m_Size", 0x800);
    transfer.Transfer(m_Center, "m_Center");
}

void BoxCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Size = Vector3f(1.0F, 1.0F, 1.0F);
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void BoxCollider::ResetFromContext()
{
    AABB bounds;
    Vexel::GameObject* go = GetGameObjectPtr();
    if (go && CalculateLocalAABB(*go, bounds))
    {
        // Bounds store half sizes, so an extent of 0.5 gives a size of 1.
        m_Size = bounds.m_Extent * 2.0F;
        m_Center = bounds.m_Center;
    }
    else
    {
        m_Size = Vector3f(1.0F, 1.0F, 1.0F);
        m_Center = Vector3f(0.0F, 0.0F, 0.0F);
    }
}

// Abs drops the sign of mirrored scales: size (2, 1, 1) with scale (-3, 1, 1) gives (3, 0.5, 0.5).
Vector3f BoxCollider::GetScaledHalfExtents() const
{
    Transform* transform = GetTransform();
    const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1.0F, 1.0F, 1.0F);
    return Abs(Scale(m_Size, s) * 0.5F);
}

KitPose BoxCollider::GetWorldPose(Transform& transform)
{
    return KitPose(transform.TransformPoint(m_Center), transform.GetWorldRotation());
}

// The raw size is checked for its sign because the half extents have already lost it; the negated
// comparison also catches NaN. One zero extent is flat, as with size (1, 0, 1), and two or three
// are collapsed.
BoxCollider::Fit BoxCollider::GetFit() const
{
    const Vector3f h = GetScaledHalfExtents();
    if (!(m_Size.x >= 0.0F && m_Size.y >= 0.0F && m_Size.z >= 0.0F) || !std::isfinite(h.x) || !std::isfinite(h.y) ||
        !std::isfinite(h.z))
        return kIllegal;
    const int zeros = (h.x == 0.0F) + (h.y == 0.0F) + (h.z == 0.0F);
    return zeros == 0 ? kSolid : zeros == 1 ? kFlat : kCollapsed;
}

void BoxCollider::CreateShape(Rigidbody* ignore)
{
    Cleanup();
    const Fit fit = GetFit();
    // A box without area (hidden controls are sized all zero) has nothing
    // to hit: no shape, and nothing wrong to report.
    if (fit == kCollapsed)
        return;
    if (fit == kIllegal)
    {
        ReportIllegalParameters("a size below zero, or a size or scale that is not finite");
        return;
    }
    KitShapeDesc desc;
    desc.type = kKitBoxShape;
    desc.boxHalfExtents = GetScaledHalfExtents();
    FinalizeShape(desc, ignore);
}

// Resizes in place when a shape exists and the box still fits. Otherwise CreateShape removes a
// shape that no longer fits, or makes the missing one if the collider is active and enabled.
void BoxCollider::ResizeShape(bool respreadMass)
{
    const Fit fit = GetFit();
    if (m_Shape && (fit == kSolid || fit == kFlat))
    {
        m_Shape->SetBoxDimensions(GetScaledHalfExtents());
        if (respreadMass)
            RespreadBodyMass();
    }
    else if (m_Shape || (fit != kIllegal && IsActive() && GetEnabled()))
        CreateShape(nullptr);
}

void BoxCollider::ScaleChanged()
{
    // The transform change respreads the body's mass itself.
    ResizeShape(false);
}

void BoxCollider::TransformChanged(int mask)
{
    // A box scaled down to nothing has no shape to tell; scaled up again
    // it makes one.
    if (m_Shape == nullptr && (mask & kScaleChanged))
    {
        ResizeShape(false);
        return;
    }
    Super::TransformChanged(mask);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (size == m_Size)
        return;
    m_Size = size;
    ResizeShape(true);
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    TransformChanged(kColliderCenterChanged | 3);
}

void BoxCollider::WakeUp(int mode)
{
    // A shape that the loaded size no longer allows is dropped before anything tries to resize it.
    if (m_Shape && GetFit() != kSolid && GetFit() != kFlat)
        Cleanup();
    if (m_Shape)
    {
        m_Shape->SetBoxDimensions(GetScaledHalfExtents());
        TransformChanged(kColliderCenterChanged | 3);
    }
    Super::WakeUp(mode);
}

// Built in local space from the unscaled size. Corner indices are sums: 4 for negative x, 2 for
// positive y, 1 for positive z, so corner 6 is (-x, +y, -z). Two triangles per face give 12
// triangles and 36 indices.
PhysicsCCDSkeleton* BoxCollider::CreateCCDSkeleton(float sizeFactor)
{
    const Vector3f h = m_Size * (0.5F * sizeFactor);
    const Vector3f c = m_Center;
    const Vector3f points[8] = {
        c + Vector3f(h.x, -h.y, -h.z), c + Vector3f(h.x, -h.y, h.z), c + Vector3f(h.x, h.y, -h.z),
        c + Vector3f(h.x, h.y, h.z),   c + Vector3f(-h.x, -h.y, -h.z), c + Vector3f(-h.x, -h.y, h.z),
        c + Vector3f(-h.x, h.y, -h.z), c + Vector3f(-h.x, h.y, h.z)};
    const uint32_t triangles[36] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                    4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    return MakeCCDSkeleton(points, 8, triangles, 12);
}
