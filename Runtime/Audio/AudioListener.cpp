/*
 * Turns the listener's Transform into the position, velocity and facing that the kit hears from.
 * While registered, the listener hangs in the manager's list, and the manager calls Update and
 * FixedUpdate on it; the velocity mode, settled on the first of these calls and kept, lets just
 * one of the two reach UpdateListener. m_LastPosition carries over between those calls as the base
 * for the velocity. Effect units join the master group on registering and again when a component
 * is added.
 */
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

IMPLEMENT_CLASS_HAS_INIT(AudioListener)
IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

namespace
{
    // A length of 0.00001 or less gives zero instead of a division by it; (0, 0, 2) gives (0, 0,
    // 1).
    Vector3f NormalizeOrZero(const Vector3f& v)
    {
        const float length = Magnitude(v);
        return length > 0.00001F ? v / length : Vector3f(0.0F, 0.0F, 0.0F);
    }
}

AudioListener::AudioListener(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Node(this)
{
}

AudioListener::~AudioListener()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
    // Unlinks the node even when there is no manager to do it.
    m_Node.RemoveFromList();
}

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

Vector3f AudioListener::GetWorldPosition() const
{
    Vexel::GameObject* go = const_cast<Vexel::GameObject*>(GetGameObjectPtr());
    Transform* t = go ? go->QueryComponent<Transform>() : nullptr;
    return t ? t->GetWorldPosition() : Vector3f(0.0F, 0.0F, 0.0F);
}

void AudioListener::InitializeClass()
{
    // A component added later may be an effect unit, so the units are attached afresh each time.
    MessageHandler::RegisterMessageCallback(ClassID_AudioListener, kOnDidAddComponent,
        [](void* receiver, int, MessageData&) { static_cast<AudioListener*>(static_cast<Object*>(receiver))->AttachEffectUnits(); },
        ClassID_Component);
}

void AudioListener::AttachEffectUnits()
{
    AudioManager* manager = GetAudioManagerPtr();
    Vexel::GameObject* go = GetGameObjectPtr();
    // The leading :: is needed, because the member of the same name hides the free function.
    if (manager && manager->GetMasterGroup() && go)
        ::AttachEffectUnits(*go, *manager->GetMasterGroup(), "Runtime/Audio/AudioListener");
}

void AudioListener::RegisterWithUpdateManagers()
{
    // The first velocity is measured from here, not from the origin.
    m_LastPosition = GetWorldPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(*this);
    AttachEffectUnits();
}

void AudioListener::UnregisterFromUpdateManagers()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
    m_Node.RemoveFromList();
}

void AudioListener::Update()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        UpdateListener();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        UpdateListener();
}

void AudioListener::UpdateListener()
{
    Vexel::GameObject* go = GetGameObjectPtr();
    Transform* t = go ? go->QueryComponent<Transform>() : nullptr;
    if (t == nullptr)
        return;
    const Vector3f position = t->GetWorldPosition();
    TimeManager* time = GetTimeManagerPtr();
    // A move of 0.5 units with an inverse step of 50 gives 25 units a second; without a time
    // manager the velocity is zero.
    const Vector3f velocity = (position - m_LastPosition) * (time ? time->GetInvDeltaTime() : 0.0F);
    const Vector3f forward = NormalizeOrZero(t->TransformDirection(Vector3f(0.0F, 0.0F, 1.0F)));
    const Vector3f up = NormalizeOrZero(t->TransformDirection(Vector3f(0.0F, 1.0F, 0.0F)));
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->Set3DListenerAttributes(position, velocity, forward, up);
    // Stored last, since the velocity above needs the earlier position.
    m_LastPosition = position;
}
