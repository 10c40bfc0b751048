/*
 * Turns spring, motor and limit settings, held in degrees, into a revolute joint description in
 * radians and keeps the kit joint in step with them. A setter stores its value and, on an active
 * component, calls Create, which fills a descriptor and loads it into the present joint or makes a
 * new one. Axis and anchor changes go through UpdateFrames instead, which replaces just the
 * frames.
 */
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"

#include <utility>

IMPLEMENT_CLASS_NS(Vexel, HingeJoint)
IMPLEMENT_OBJECT_SERIALIZE(Vexel::HingeJoint)

namespace
{
    // For example, 90 degrees gives 0.25 * 2 * pi, about 1.571.
    float Radians(float degrees) { return degrees / 360.0F * 2.0F * 3.1415927F; }
}

template<class TransferFunction>
void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring", 0x800);
    transfer.Transfer(damper, "damper", 0x800);
    transfer.Transfer(targetPosition, "targetPosition", 0x800);
}

template<class TransferFunction>
void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity", 0x800);
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin", 0x100);
}

template<class TransferFunction>
void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min", 0x800);
    transfer.Transfer(max, "max", 0x800);
    transfer.Transfer(minBounce, "minBounce", 0x800);
    transfer.Transfer(maxBounce, "maxBounce", 0x800);
}

namespace Vexel
{
    HingeJoint::HingeJoint(BaseAllocator* allocator, ObjectCreationMode mode)
        : Super(allocator, mode), m_UseSpring(false), m_UseMotor(false), m_UseLimits(false)
    {
    }

    template<class TransferFunction>
    void HingeJoint::Transfer(TransferFunction& transfer)
    {
        // Joint has no Transfer of its own, just a head and a tail, so the component's is called
        // directly and the hinge fields go between the two.
        Vexel::Component::Transfer(transfer);
        TransferJointHead(transfer);
        transfer.Transfer(m_UseSpring, "m_UseSpring");
        transfer.Align();
        transfer.Transfer(m_Spring, "m_Spring");
        transfer.Transfer(m_UseMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor");
        transfer.Transfer(m_UseLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(m_Limits, "m_Limits");
        TransferJointTail(transfer);
    }

    void HingeJoint::FillDescriptor(KitRevoluteJointDesc& desc) const
    {
        desc.motor.velTarget = Radians(m_Motor.targetVelocity);
        desc.motor.maxForce = m_Motor.force;
        desc.motor.freeSpin = m_Motor.freeSpin != 0;
        // With min 30 and max -30 the low end starts as 0.524 and the high end as -0.524; the swap
        // below then makes -0.524 the low end, with the bounce given for max.
        desc.limitLow = KitJointLimit{Radians(m_Limits.min), m_Limits.minBounce, m_Limits.minHardness};
        desc.limitHigh = KitJointLimit{Radians(m_Limits.max), m_Limits.maxBounce, m_Limits.maxHardness};
        // Ends given the wrong way round trade places whole.
        if (desc.limitLow.value > desc.limitHigh.value)
            std::swap(desc.limitLow, desc.limitHigh);
        desc.spring = KitSpringDesc{m_Spring.spring, m_Spring.damper, Radians(m_Spring.targetPosition)};
        // The flags are assigned, not added to, so a feature that was switched off loses the bit
        // that a saved descriptor still carries.
        desc.flags = (m_UseLimits ? uint32_t(kKitRevoluteLimitEnabled) : 0u) |
                     (m_UseMotor ? uint32_t(kKitRevoluteMotorEnabled) : 0u) |
                     (m_UseSpring ? uint32_t(kKitRevoluteSpringEnabled) : 0u);
    }

    void HingeJoint::Create()
    {
        KitRevoluteJointDesc desc;
        // A running joint keeps its frames (its rest pose) and other settings.
        if (m_Joint && m_Joint->GetState() == kKitJointSimulating)
            m_Joint->SaveToDesc(desc);
        // Must follow SaveToDesc, which would otherwise put the old settings back over the new
        // ones.
        FillDescriptor(desc);
        SetupDescriptor(desc, 0);
        // Tested only after SetupDescriptor, which releases the joint when one of its actors has
        // changed; the same descriptor then makes the new joint.
        if (m_Joint)
        {
            m_Joint->LoadFromDesc(desc);
            return;
        }
        PhysicsScene* scene = GetPhysicsScene();
        // Without a body of its own there is nothing to join.
        if (scene && desc.actors[0])
            m_Joint = scene->CreateRevoluteJoint(desc);
    }

    // Reads the whole descriptor back first, so the motor, limits and spring survive the reload.
    // Without a live joint nothing is lost: SetupDescriptor takes the frames from the stored axis
    // and anchor when it makes one.
    void HingeJoint::UpdateFrames(int mask)
    {
        if (!IsActive() || m_Joint == nullptr)
            return;
        KitRevoluteJointDesc desc;
        m_Joint->SaveToDesc(desc);
        CalculateLocalFrames(desc, mask);
        m_Joint->LoadFromDesc(desc);
    }

    void HingeJoint::SetAxis(const Vector3f& axis)
    {
        m_Axis = axis;
        UpdateFrames(1);
    }

    void HingeJoint::SetAnchor(const Vector3f& anchor)
    {
        m_Anchor = anchor;
        UpdateFrames(2);
    }

    void HingeJoint::SetSpring(const JointSpring& spring)
    {
        m_Spring = spring;
        if (IsActive())
            Create();
    }

    // Like the other setters here, this calls Create even when there is no kit joint, so one that
    // broke is made again. The break limit setters in Joint need a joint to be there.
    void HingeJoint::SetMotor(const JointMotor& motor)
    {
        m_Motor = motor;
        if (IsActive())
            Create();
    }

    void HingeJoint::SetLimits(const JointLimits& limits)
    {
        m_Limits = limits;
        if (IsActive())
            Create();
    }

    void HingeJoint::SetUseSpring(bool use)
    {
        m_UseSpring = use;
        if (IsActive())
            Create();
    }

    void HingeJoint::SetUseMotor(bool use)
    {
        m_UseMotor = use;
        if (IsActive())
            Create();
    }

    void HingeJoint::SetUseLimits(bool use)
    {
        m_UseLimits = use;
        if (IsActive())
            Create();
    }
}
