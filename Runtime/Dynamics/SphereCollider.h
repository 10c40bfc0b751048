#pragma once
#include "Runtime/Dynamics/Collider.h"

// A sphere of m_Radius around m_Center; the largest scale axis scales it.
class SphereCollider : public Collider
{
    REGISTER_DERIVED_CLASS(SphereCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(SphereCollider)
public:
    SphereCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void WakeUp(int mode) override;
    void ResetToDefaults() override;
    // Fits the collider to the local bounds of the object's renderer or mesh.
    void ResetFromContext() override;
    void CreateShape(Rigidbody* ignore) override;
    void ScaleChanged() override;
    PhysicsCCDSkeleton* CreateCCDSkeleton(float sizeFactor) override;
    AABB GetBounds() override;

    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    void SetCenter(const Vector3f& center);
    // Never below 1e-5, so a zero scale gives a tiny sphere.
    float GetScaledRadius() const;

protected:
    KitPose GetWorldPose(Transform& transform) override;

private:
    float m_Radius;
    Vector3f m_Center;
};
