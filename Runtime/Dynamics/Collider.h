#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Kit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Ray.h"

class Rigidbody;
class Transform;

// Gives its game object one kit shape: on the actor of the nearest active
// rigid body on its game object or above it, or alone in a static actor.
// Keeps the shape's size, pose, layer and trigger state in step with its
// fields and its transform.
class Collider : public Vexel::Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Collider, Vexel::Component)
    DECLARE_OBJECT_SERIALIZE(Collider)
public:
    Collider(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Collider() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void WakeUp(int mode) override;
    void ResetToDefaults() override;
    void Deactivate(int mode) override;
    void WillDestroyComponent() override;
    void SupportedMessagesDidChange(int mask) override;

    virtual void SetEnabled(bool enabled);
    virtual AABB GetBounds();
    // Makes the shape (cleaning up an old one first); the body to ignore
    // may be null.
    virtual void CreateShape(Rigidbody* ignore) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void RecreateShape() { CreateShape(nullptr); }
    // The collider's pose relative to the body's transform; false (logged)
    // when it is not finite.
    virtual bool GetRelativeToBodyMatrix(Transform& own, Transform& body, KitPose& pose);
    virtual void TransformChanged(int mask);
    virtual void SetGlobalPoseFromTransform();
    // The closed mesh that stands for the shape in continuous collision
    // detection, from the unscaled sizes times `sizeFactor`; made in the SDK,
    // released with the shape. None in the base.
    virtual PhysicsCCDSkeleton* CreateCCDSkeleton(float sizeFactor) { return nullptr; }

    bool GetEnabled() const { return m_Enabled; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    void SetMaterial(const PPtr<Object>& material);
    Rigidbody* GetRigidbody() const;
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit);
    Rigidbody* FindAttachedRigidbody(Rigidbody* ignore);
    void RebuildShapeIgnoring(Rigidbody* body);
    PhysicsShape* CreateShapeIfNeeded();
    PhysicsShape* GetShape() const { return m_Shape; }
    void LayersChanged();

protected:
    // The collider's world pose: its centre and axes (the base: the
    // transform's position and rotation).
    virtual KitPose GetWorldPose(Transform& transform);
    // Adds flags, user data and group and makes the shape.
    void FinalizeShape(KitShapeDesc& desc, Rigidbody* ignore);
    // Says what is wrong (fault) and that the collider is left out of physics.
    void ReportIllegalParameters(const char* fault);
    // The body respreads its mass after a shape changed size or place.
    void RespreadBodyMass();
    Transform* GetTransform() const;
    // A CCD skeleton in the SDK from 12-byte points and index triples.
    static PhysicsCCDSkeleton* MakeCCDSkeleton(const Vector3f* points, int pointCount, const uint32_t* triangles,
                                               int triangleCount);

    PPtr<Object> m_Material;
    bool m_IsTrigger;
    bool m_Enabled;
    PhysicsShape* m_Shape = nullptr;
};

// Mask bit of a TransformChanged that comes from a new centre or direction.
const int kColliderCenterChanged = int(0x80000000u);
