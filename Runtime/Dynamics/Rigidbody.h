#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/IntrusiveList.h"

class PhysicsActor;

enum RigidbodyInterpolation
{
    kNoInterpolation = 0,
    kInterpolate = 1,
    kExtrapolate = 2,
};

// Makes its game object a simulated body. It owns one kit actor, which its
// colliders (and those of descendants without a body of their own) fill with
// shapes, keeps the actor in step with its fields and its transform, and
// offers forces, velocities, teleports and kinematic moves.
class Rigidbody : public Vexel::Component
{
    REGISTER_DERIVED_CLASS(Rigidbody, Vexel::Component)
    DECLARE_OBJECT_SERIALIZE(Rigidbody)
public:
    Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Rigidbody() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void WakeUp(int mode) override;
    void ResetToDefaults() override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(int mode) override;
    void WillDestroyComponent() override;
    // The OnTransformChanged handler.
    void TransformChanged(int mask);

    // Forces (none on kinematic bodies).
    void AddForce(const Vector3f& force, int mode);
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode);

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    Vector3f GetVelocity() const;
    Vector3f GetAngularVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    void SetAngularVelocity(const Vector3f& velocity);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);

    float GetMass() const;
    void SetMass(float mass);
    void SetDrag(float drag);
    void SetAngularDrag(float drag);
    void SetUseGravity(bool use);
    void SetIsKinematic(bool kinematic);
    void SetConstraints(int constraints);
    void SetCollisionDetectionMode(int mode);
    void SetInterpolation(int interpolation);
    bool IsKinematic() const;
    bool IsSleeping() const;
    Vector3f GetWorldCenterOfMass() const;

    float GetMassField() const { return m_Mass; }
    float GetDrag() const { return m_Drag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    bool GetUseGravity() const { return m_UseGravity; }
    bool GetIsKinematicField() const { return m_IsKinematic; }
    int GetInterpolation() const { return m_Interpolate; }
    int GetConstraints() const { return m_Constraints; }
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }

    void Create(bool active);
    void ReleaseActor(bool rebuildColliders);
    void UpdateMassFromShapes();
    void SyncActorPoseFromTransform();

    PhysicsActor* GetActor() const { return m_Actor; }
    bool IsSimulated() const { return m_InSimulatedScene; }
    bool IsMovedByTransform() const { return m_MovedByTransform; }
    void ClearMovedByTransform() { m_MovedByTransform = false; }
    RigidbodyInterpolationInfo* GetInterpolationInfo() const { return m_InterpolationInfo; }
    IntrusiveListNode& GetWriteBackNode() { return m_WriteBackNode; }

    // Closest point of the body's shapes' boxes to a point, and its squared
    // distance; the centre of mass without shapes.
    void ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& squaredDistance) const;

private:
    void UpdateInterpolationNode();
    void ApplyFields();
    void SetActorPose(const Vector3f* position, const Quaternionf* rotation);
    bool IsKinematicActor() const;

    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_UseGravity;
    bool m_IsKinematic;
    UInt8 m_Interpolate;
    int m_Constraints;
    int m_CollisionDetection;

    PhysicsActor* m_Actor = nullptr;
    bool m_InSimulatedScene = false;
    int m_AppliedCollisionDetection = 0;
    bool m_MovedByTransform = false;
    IntrusiveListNode m_WriteBackNode;
    RigidbodyInterpolationInfo* m_InterpolationInfo = nullptr;
};

// Sent to each collider of a hierarchy when its shape must be made again
// (a body appeared above it or changed its collision-detection mode). Until
// the collider classes arrive, nothing answers it.
void RebuildCollidersOfActor(PhysicsActor& actor);
