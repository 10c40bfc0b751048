#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/IntrusiveList.h"

// Pushes the rigid body of its game object with four constant vectors in
// every fixed step while it is enabled.
class ConstantForce : public Behaviour
{
    REGISTER_DERIVED_CLASS(ConstantForce, Behaviour)
    DECLARE_OBJECT_SERIALIZE(ConstantForce)
public:
    ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode);
    ~ConstantForce() override;

    void ResetToDefaults() override;
    void FixedUpdate() override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;

    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;

private:
    IntrusiveListNode m_FixedUpdateNode;
};
