#pragma once
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Serialize/SerializeUtility.h"

// Angles are in degrees; bounces 0..1.
struct JointSpring
{
    float spring = 0.0F;
    float damper = 0.0F;
    float targetPosition = 0.0F; // the rest angle
    DECLARE_SERIALIZE_NO_PPTR(JointSpring)
};

struct JointMotor
{
    float targetVelocity = 0.0F; // degrees per second
    float force = 0.0F;
    int freeSpin = 0;
    DECLARE_SERIALIZE_NO_PPTR(JointMotor)
};

// The two hardness members are never stored and stay 0.
struct JointLimits
{
    float min = 0.0F;
    float minBounce = 0.0F;
    float minHardness = 0.0F;
    float max = 0.0F;
    float maxBounce = 0.0F;
    float maxHardness = 0.0F;
    DECLARE_SERIALIZE_NO_PPTR(JointLimits)
};

namespace Vexel
{
    // A kit revolute joint with an optional spring, motor and limits.
    class HingeJoint : public Joint
    {
        REGISTER_DERIVED_CLASS(HingeJoint, Joint)
        DECLARE_OBJECT_SERIALIZE(HingeJoint)
    public:
        HingeJoint(BaseAllocator* allocator, ObjectCreationMode mode);

        void SetAxis(const Vector3f& axis) override;
        void SetAnchor(const Vector3f& anchor) override;
        void Create() override;

        const JointSpring& GetSpring() const { return m_Spring; }
        const JointMotor& GetMotor() const { return m_Motor; }
        const JointLimits& GetLimits() const { return m_Limits; }
        void SetSpring(const JointSpring& spring);
        void SetMotor(const JointMotor& motor);
        void SetLimits(const JointLimits& limits);
        void SetUseSpring(bool use);
        void SetUseMotor(bool use);
        void SetUseLimits(bool use);

        // What the kit receives for these settings (actors and frames aside).
        void FillDescriptor(KitRevoluteJointDesc& desc) const;

    private:
        void UpdateFrames(int mask);

        bool m_UseSpring;
        JointSpring m_Spring;
        bool m_UseMotor;
        JointMotor m_Motor;
        bool m_UseLimits;
        JointLimits m_Limits;
    };
}
