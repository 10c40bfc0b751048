/*
 * Keeps one reverb of the sound kit matched to a component and the place of its game object.
 * Registering joins the audio manager's zone list and creates the kit object; Update then pushes
 * position, distances and the property block over again, so the setters only store a value that is
 * heard at the next push. While there is no kit object a push does nothing. Unregistering and
 * destruction both leave the list and release the kit object.
 */
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(AudioReverbZone)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

namespace
{
    const char* const kZoneUnit = "Runtime/Audio/AudioReverbZone";
}

AudioReverbZone::AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Node(this)
{
    // The generic room, as the user values start.
    m_MinDistance = 10.0F;
    m_MaxDistance = 15.0F;
    m_ReverbPreset = 1;
    m_Room = -1000;
    m_RoomHF = -100;
    m_RoomLF = 0;
    m_DecayTime = 1.49F;
    m_DecayHFRatio = 0.83F;
    m_Reflections = -2602;
    m_ReflectionsDelay = 0.007F;
    m_Reverb = 200;
    m_ReverbDelay = 0.011F;
    m_HFReference = 5000.0F;
    m_LFReference = 250.0F;
    m_RoomRolloffFactor = 0.0F;
    m_Diffusion = 100.0F;
    m_Density = 100.0F;
}

AudioReverbZone::~AudioReverbZone()
{
    // The node is a member of this object, so it has to leave the manager's list before the memory
    // goes.
    m_Node.RemoveFromList();
    ReleaseReverb();
}

template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
}

// Presets from 0 up to the count come from the kit's table unchanged. Any other number, a negative
// one included, selects the user's values: -1 gives the same block as a preset past the end.
AudioKitReverbProperties AudioReverbZone::GetPresetBlock() const
{
    AudioKitReverbProperties p;
    if (m_ReverbPreset >= 0 && m_ReverbPreset < kAudioReverbPresetCount)
    {
        AudioKitReverbPreset(m_ReverbPreset, &p);
        return p;
    }
    // The user's own: the off preset with the fourteen replaced.
    AudioKitReverbPreset(0, &p);
    p.room = m_Room;
    p.roomHF = m_RoomHF;
    p.roomLF = m_RoomLF;
    p.decayTime = m_DecayTime;
    p.decayHFRatio = m_DecayHFRatio;
    p.reflections = m_Reflections;
    p.reflectionsDelay = m_ReflectionsDelay;
    p.reverb = m_Reverb;
    p.reverbDelay = m_ReverbDelay;
    p.hfReference = m_HFReference;
    p.lfReference = m_LFReference;
    p.roomRolloffFactor = m_RoomRolloffFactor;
    p.diffusion = m_Diffusion;
    p.density = m_Density;
    return p;
}

// May be called repeatedly: an existing kit reverb is kept and only switched on and refreshed.
// After a failed creation the pointer stays null, so a later call tries again.
void AudioReverbZone::Activate()
{
    AudioKitSystem* kit = GetAudioSystem();
    if (kit == nullptr)
        return;
    if (m_KitReverb == nullptr)
    {
        const int result = kit->CreateReverb(&m_KitReverb);
        if (result != kAudioOK)
        {
            // Null is how the other methods recognise that there is no reverb, so a failed call
            // must not leave anything else here.
            m_KitReverb = nullptr;
            LOG_AT_UNIT(AudioKitErrorString(result), kError, kZoneUnit, __LINE__, LogObjectInstanceID(this));
        }
    }
    if (m_KitReverb)
        m_KitReverb->SetActive(true);
    UpdateProperties();
}

void AudioReverbZone::UpdateProperties()
{
    if (m_KitReverb == nullptr)
        return;
    Vexel::GameObject* go = GetGameObjectPtr();
    Transform* t = go ? go->QueryComponent<Transform>() : nullptr;
    // Without a game object or transform the zone sits at the world origin.
    const Vector3f position = t ? t->GetWorldPosition() : Vector3f(0.0F, 0.0F, 0.0F);
    m_KitReverb->Set3DAttributes(&position, m_MinDistance, m_MaxDistance);
    const AudioKitReverbProperties block = GetPresetBlock();
    m_KitReverb->SetProperties(&block);
}

void AudioReverbZone::ReleaseReverb()
{
    // Release goes through the kit only while a system exists; otherwise the handle is just
    // dropped.
    if (m_KitReverb && GetAudioSystem())
        m_KitReverb->Release();
    m_KitReverb = nullptr;
}

void AudioReverbZone::Update()
{
    UpdateProperties();
}

void AudioReverbZone::RegisterWithUpdateManagers()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddReverbZone(*this);
    // Runs even when there is no manager, since Activate makes its own check for a system.
    Activate();
}

void AudioReverbZone::UnregisterFromUpdateManagers()
{
    m_Node.RemoveFromList();
    ReleaseReverb();
}
