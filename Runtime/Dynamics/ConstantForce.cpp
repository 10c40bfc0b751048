/*
 * Applies four stored vectors to the rigid body on the same game object, two through the plain
 * calls and two through the relative ones. Registration links this object's list node into the
 * fixed behaviour manager and unregistration unlinks it. The body is looked up again in each step,
 * so one added or removed later needs no notice here.
 */
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/SerializeUtility.h"

IMPLEMENT_CLASS(ConstantForce)
IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

ConstantForce::ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_FixedUpdateNode(this)
{
}

ConstantForce::~ConstantForce()
{
    // The node is part of this object, so it must leave the list before its memory goes.
    m_FixedUpdateNode.RemoveFromList();
}

template<class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

void ConstantForce::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0.0F, 0.0F, 0.0F);
}

void ConstantForce::FixedUpdate()
{
    Vexel::GameObject* go = GetGameObjectPtr();
    Rigidbody* body = go ? go->QueryComponent<Rigidbody>() : nullptr;
    if (body == nullptr)
        return;
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}

void ConstantForce::RegisterWithUpdateManagers()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1);
}

void ConstantForce::UnregisterFromUpdateManagers()
{
    m_FixedUpdateNode.RemoveFromList();
}
