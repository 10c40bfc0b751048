#pragma once
#include "Runtime/Dynamics/Collider.h"

// A capsule along its local axis m_Direction (0 X, 1 Y, 2 Z) around
// m_Center. The X and Z scale set the radius and the Y scale the height,
// whatever the direction.
class CapsuleCollider : public Collider
{
    REGISTER_DERIVED_CLASS(CapsuleCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(CapsuleCollider)
public:
    CapsuleCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void WakeUp(int mode) override;
    void ResetToDefaults() override;
    // Fits the collider to the local bounds of the object's renderer or mesh.
    void ResetFromContext() override;
    void CreateShape(Rigidbody* ignore) override;
    void ScaleChanged() override;
    PhysicsCCDSkeleton* CreateCCDSkeleton(float sizeFactor) override;
    AABB GetBounds() override;

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    int GetDirection() const { return m_Direction; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetDirection(int direction);
    void SetCenter(const Vector3f& center);
    float GetScaledRadius() const;
    // The cylinder between the two cap centres, at least 1e-5.
    float GetScaledHeight() const;

protected:
    KitPose GetWorldPose(Transform& transform) override;

private:
    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};

// The rotation that lays the kit's Y capsule along the given axis.
Quaternionf GetCapsuleDirectionRotation(int direction);
