/*
 * Owns the lifetime of one kit joint and works out the frames it is made from. Waking an active
 * component calls the derived Create; deactivation and destruction release the joint. Create
 * relies on SetupDescriptor, which brings both bodies' actors up to date, drops a joint whose
 * actors changed and takes new frames if needed. Frames are found in world space first and then
 * expressed in each body's space.
 */
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <cmath>

IMPLEMENT_CLASS_NS(Vexel, Joint)

namespace Vexel
{
    Joint::Joint(BaseAllocator* allocator, ObjectCreationMode mode)
        : Super(allocator, mode), m_Anchor(0.0F, 0.0F, 0.0F), m_Axis(1.0F, 0.0F, 0.0F),
          m_BreakForce(std::numeric_limits<float>::infinity()), m_BreakTorque(std::numeric_limits<float>::infinity())
    {
    }

    Joint::~Joint()
    {
        ReleaseKitJoint();
    }

    void Joint::WakeUp(int mode)
    {
        Super::WakeUp(mode);
        if (IsActive())
            Create();
        else
            ReleaseKitJoint();
    }

    // Several teardown paths end here one after another, so a call without a joint does nothing.
    void Joint::ReleaseKitJoint()
    {
        if (m_Joint == nullptr)
            return;
        PhysicsRevoluteJoint* joint = m_Joint;
        // Cleared before the release, so that nothing reached from it can find the dying joint
        // through this component.
        m_Joint = nullptr;
        joint->GetScene().ReleaseJoint(*joint);
    }

    void Joint::Deactivate(int mode)
    {
        Super::Deactivate(mode);
        ReleaseKitJoint();
    }

    void Joint::WillDestroyComponent()
    {
        Super::WillDestroyComponent();
        ReleaseKitJoint();
    }

    // A joint cannot tie a body to itself: such a reference is cleared, which leaves the joint
    // tied to the world.
    void Joint::CheckConsistency()
    {
        Super::CheckConsistency();
        Vexel::GameObject* go = GetGameObjectPtr();
        Rigidbody* connected = m_ConnectedBody;
        if (go && connected && connected == go->QueryComponent<Rigidbody>())
            m_ConnectedBody = PPtr<Rigidbody>();
    }

    void Joint::ResetToDefaults()
    {
        Super::ResetToDefaults();
        AABB bounds;
        Vexel::GameObject* go = GetGameObjectPtr();
        // The anchor goes to the height of the top of the local bounds: centre y 0.5 and extent y
        // 1 give (0, 1.5, 0). x and z stay 0 even if the bounds are off centre.
        if (go && CalculateLocalAABB(*go, bounds))
            m_Anchor = Vector3f(0.0F, bounds.m_Center.y + bounds.m_Extent.y, 0.0F);
        else
            m_Anchor = Vector3f(0.0F, 0.0F, 0.0F);
        m_Axis = Vector3f(1.0F, 0.0F, 0.0F);
    }

    Rigidbody* Joint::GetConnectedBody() const
    {
        return m_ConnectedBody;
    }

    void Joint::SetConnectedBody(Rigidbody* body)
    {
        m_ConnectedBody = body;
    }

    void Joint::SetBreakForce(float force)
    {
        m_BreakForce = force;
        if (IsActive() && m_Joint)
            Create();
    }

    void Joint::SetBreakTorque(float torque)
    {
        m_BreakTorque = torque;
        if (IsActive() && m_Joint)
            Create();
    }

    void Joint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
    {
        Transform& transform = *GetGameObject().QueryComponent<Transform>();
        anchor = transform.TransformPoint(m_Anchor);
        // An axis shorter than about 0.003 has no usable direction, so x stands in for it.
        Vector3f a = SqrMagnitude(m_Axis) < 1e-5F ? Vector3f(1.0F, 0.0F, 0.0F) : m_Axis;
        // The normal is perpendicular to the axis and to the line from anchor to origin: anchor
        // (0, 1, 0) with axis (1, 0, 0) gives (0, 0, 1). An anchor at the origin or on the axis
        // line gives a zero vector, and OrthoNormalVector then supplies a perpendicular.
        Vector3f n = Cross(-m_Anchor, a);
        const float length = Magnitude(a);
        a = length > 1e-5F ? a / length : Vector3f(1.0F, 0.0F, 0.0F);
        n -= a * Dot(n, a);
        const float normalLength = Magnitude(n);
        n = normalLength < 1e-5F ? OrthoNormalVector(a) : n / normalLength;
        // Directions get the rotation alone, which keeps them at unit length and at right angles.
        const Quaternionf rotation = transform.GetWorldRotation();
        axis = RotateVectorByQuat(rotation, a);
        normal = RotateVectorByQuat(rotation, n);
    }

    // The caller must have set desc.actors, since actors[1] decides whether the second frame is
    // relative to the connected body or to the world.
    void Joint::CalculateLocalFrames(KitRevoluteJointDesc& desc, int mask)
    {
        Vector3f anchor, axis, normal;
        CalculateWorldFrame(anchor, axis, normal);
        Vector3f ownPosition;
        Quaternionf ownRotation;
        GetGameObject().QueryComponent<Transform>()->GetWorldPositionAndRotation(ownPosition, ownRotation);
        const Quaternionf ownInverse = Conjugate(ownRotation);
        // The other frame is the connected body's only when the joint binds
        // it; otherwise the world's.
        Rigidbody* connected = m_ConnectedBody;
        Transform* other = connected && desc.actors[1] ? connected->GetGameObject().QueryComponent<Transform>() : nullptr;
        Vector3f otherPosition;
        Quaternionf otherRotation = Quaternionf::identity();
        if (other)
            other->GetWorldPositionAndRotation(otherPosition, otherRotation);
        const Quaternionf otherInverse = Conjugate(otherRotation);
        if (mask & 2)
        {
            // With the own transform unrotated at (2, 0, 0) and the world anchor at (2, 1, 0), the
            // own anchor is (0, 1, 0); tied to the world, the other stays (2, 1, 0).
            desc.localAnchor[0] = RotateVectorByQuat(ownInverse, anchor - ownPosition);
            desc.localAnchor[1] = other ? RotateVectorByQuat(otherInverse, anchor - otherPosition) : anchor;
        }
        if (mask & 1)
        {
            desc.localAxis[0] = RotateVectorByQuat(ownInverse, axis);
            desc.localNormal[0] = RotateVectorByQuat(ownInverse, normal);
            desc.localAxis[1] = other ? RotateVectorByQuat(otherInverse, axis) : axis;
            desc.localNormal[1] = other ? RotateVectorByQuat(otherInverse, normal) : normal;
        }
    }

    void Joint::SetupDescriptor(KitRevoluteJointDesc& desc, int slot)
    {
        const float largest = std::numeric_limits<float>::max();
        // Infinity, the default that means unbreakable, is passed on as the largest finite float.
        desc.maxForce = m_BreakForce == std::numeric_limits<float>::infinity() ? largest : m_BreakForce;
        desc.maxTorque = m_BreakTorque == std::numeric_limits<float>::infinity() ? largest : m_BreakTorque;
        desc.userData = static_cast<Object*>(this);
        PhysicsActor* own = nullptr;
        if (Rigidbody* body = GetGameObject().QueryComponent<Rigidbody>())
        {
            // The actor is read only after Create has had the chance to make it, and its pose is
            // synced because the frames are taken from the transforms.
            body->Create(true);
            body->SyncActorPoseFromTransform();
            own = body->GetActor();
        }
        PhysicsActor* other = nullptr;
        Rigidbody* connected = m_ConnectedBody;
        // A connected body that is inactive or has no game object counts as none, so the joint
        // ties to the world.
        if (connected && connected->GetGameObjectPtr() && connected->GetGameObject().IsActiveInWorld())
        {
            connected->Create(true);
            connected->SyncActorPoseFromTransform();
            other = connected->GetActor();
        }
        // A new connected body takes effect here. The release also clears m_Joint, which makes the
        // test below take new frames.
        if (desc.actors[slot] != own || desc.actors[1 - slot] != other)
            ReleaseKitJoint();
        desc.actors[slot] = own;
        desc.actors[1 - slot] = other;
        // A joint that is only being updated keeps its frames, so a changed motor or limit does
        // not move the rest pose; a remade one takes the poses of this moment.
        if (!m_DidSetupAxes || m_Joint == nullptr)
        {
            CalculateLocalFrames(desc, 3);
            m_DidSetupAxes = true;
        }
    }
}
