#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Kit/PhysicsKit.h"
#include "Runtime/Math/Vector3.h"

#include <limits>

class Rigidbody;

namespace Vexel
{
    // Ties the rigid body of its game object to a second body, or to the
    // world, through one kit joint, which breaks when the kit finds a force
    // or torque above the limits. The local frames are taken once, from the
    // poses when the joint is first made (its rest pose), and kept.
    class Joint : public Vexel::Component
    {
        REGISTER_DERIVED_ABSTRACT_CLASS(Joint, Vexel::Component)
    public:
        Joint(BaseAllocator* allocator, ObjectCreationMode mode);
        ~Joint() override;

        void WakeUp(int mode) override;
        void CheckConsistency() override;
        void ResetToDefaults() override;
        void Deactivate(int mode) override;
        void WillDestroyComponent() override;

        virtual void SetAxis(const Vector3f& axis) = 0;
        virtual void SetAnchor(const Vector3f& anchor) = 0;
        // The anchor, axis and normal in world space, from the own transform.
        virtual void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
        // Makes the kit joint, or brings it up to date.
        virtual void Create() = 0;

        void ReleaseKitJoint();
        // The kit released the joint itself (it broke).
        void ForgetKitJoint() { m_Joint = nullptr; }
        PhysicsRevoluteJoint* GetKitJoint() const { return m_Joint; }

        const Vector3f& GetAxis() const { return m_Axis; }
        const Vector3f& GetAnchor() const { return m_Anchor; }
        Rigidbody* GetConnectedBody() const;
        void SetConnectedBody(Rigidbody* body);
        float GetBreakForce() const { return m_BreakForce; }
        float GetBreakTorque() const { return m_BreakTorque; }
        void SetBreakForce(float force);
        void SetBreakTorque(float torque);

    protected:
        // The own body goes into actor slot s, the connected one (or the
        // world) into the other.
        void SetupDescriptor(KitRevoluteJointDesc& desc, int slot);
        // mask: 1 axes, 2 anchor.
        void CalculateLocalFrames(KitRevoluteJointDesc& desc, int mask);

        template<class TransferFunction>
        void TransferJointHead(TransferFunction& transfer)
        {
            transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 0x800);
            transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
            transfer.Transfer(m_Axis, "m_Axis", 0x800);
        }
        template<class TransferFunction>
        void TransferJointTail(TransferFunction& transfer)
        {
            transfer.Transfer(m_BreakForce, "m_BreakForce");
            transfer.Transfer(m_BreakTorque, "m_BreakTorque");
        }

        PPtr<Rigidbody> m_ConnectedBody;
        Vector3f m_Anchor;
        Vector3f m_Axis;
        float m_BreakForce;
        float m_BreakTorque;
        PhysicsRevoluteJoint* m_Joint = nullptr;
        bool m_DidSetupAxes = false;
    };
}
