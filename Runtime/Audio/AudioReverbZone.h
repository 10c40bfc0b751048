#pragma once
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/IntrusiveList.h"

// A reverb placed at its game object: heard in full within the minimum
// distance of the listener, fading out to the maximum. Its settings are one
// of the kit's standard presets (0..26) or, above them, its own fourteen
// values over the "off" preset.
class AudioReverbZone : public Behaviour
{
    REGISTER_DERIVED_CLASS(AudioReverbZone, Behaviour)
    DECLARE_OBJECT_SERIALIZE(AudioReverbZone)
public:
    AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    void Update() override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;

    void Activate();
    void UpdateProperties();
    void ReleaseReverb();
    AudioKitReverbProperties GetPresetBlock() const;

    AudioKitReverb* GetReverb() const { return m_KitReverb; }
    IntrusiveListNode& GetListNode() { return m_Node; }

    void SetMinDistance(float d) { m_MinDistance = d; }
    void SetMaxDistance(float d) { m_MaxDistance = d; }
    void SetReverbPreset(int preset) { m_ReverbPreset = preset; }
    int GetReverbPreset() const { return m_ReverbPreset; }
    // The user values, in the preset block's order of the fourteen.
    void SetRoom(int mB) { m_Room = mB; }
    void SetDecayTime(float seconds) { m_DecayTime = seconds; }
    void SetReverb(int mB) { m_Reverb = mB; }

private:
    float m_MinDistance;
    float m_MaxDistance;
    int m_ReverbPreset;
    int m_Room;
    int m_RoomHF;
    int m_RoomLF;
    float m_DecayTime;
    float m_DecayHFRatio;
    int m_Reflections;
    float m_ReflectionsDelay;
    int m_Reverb;
    float m_ReverbDelay;
    float m_HFReference;
    float m_LFReference;
    float m_RoomRolloffFactor;
    float m_Diffusion;
    float m_Density;

    AudioKitReverb* m_KitReverb = nullptr;
    IntrusiveListNode m_Node;
};
