#pragma once
#include "Runtime/Dynamics/Collider.h"

// A box of m_Size around m_Center, both in the collider's local space.
class BoxCollider : public Collider
{
    REGISTER_DERIVED_CLASS(BoxCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(BoxCollider)
public:
    BoxCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void WakeUp(int mode) override;
    void ResetToDefaults() override;
    // Fits the collider to the local bounds of the object's renderer or mesh.
    void ResetFromContext() override;
    void CreateShape(Rigidbody* ignore) override;
    void ScaleChanged() override;
    void TransformChanged(int mask) override;
    PhysicsCCDSkeleton* CreateCCDSkeleton(float sizeFactor) override;

    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetSize(const Vector3f& size);
    void SetCenter(const Vector3f& center);
    // |size * lossy scale * 0.5| per axis: a negative scale axis still
    // gives a positive size.
    Vector3f GetScaledHalfExtents() const;

protected:
    KitPose GetWorldPose(Transform& transform) override;

private:
    // Solid and flat (one zero axis) boxes get a shape; collapsed ones
    // (two or three zero axes) quietly none; negative or non-finite sizes
    // are errors.
    enum Fit
    {
        kSolid,
        kFlat,
        kCollapsed,
        kIllegal
    };
    Fit GetFit() const;
    // Follows a new size or scale: resizes, drops or makes the shape.
    void ResizeShape(bool respreadMass);

    Vector3f m_Size;
    Vector3f m_Center;
};
