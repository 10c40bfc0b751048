#pragma once
#include <vector>
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"

class AudioClip;
class AudioSource;

// The common base of sources and listeners.
class AudioBehaviour : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(AudioBehaviour, Behaviour)
public:
    AudioBehaviour(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
};

// A clip played once on its own channel. The clip is named by its instance
// ID, not held: a clip destroyed meanwhile is never touched.
struct OneShotChannel
{
    AudioChannel channel = 0;
    SInt32 clip = 0;
    float volumeScale = 1.0F;
    AudioSource* source = nullptr;
};

// Plays its clip on one main channel and any number of clips once each on
// further channels, all following its volume, pitch, pan, priority, mute and
// 3D settings. 3D clips are placed at the game object and attenuated by
// distance through the roll-off callback.
class AudioSource : public AudioBehaviour
{
    REGISTER_DERIVED_CLASS(AudioSource, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE(AudioSource)
public:
    static void InitializeClass();
    static void CleanupClass() {}
    enum { kRolloffLogarithmic = 0, kRolloffLinear = 1, kRolloffCustom = 2 };

    AudioSource(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioSource() override;

    void WakeUp(int mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Deactivate(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;

    void Play();
    void Pause();
    void Stop();
    bool IsPlaying() const;
    void PlayOneShot(AudioClip& clip, float volumeScale);

    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetMute(bool mute);
    bool GetMute() const { return m_Mute; }
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    void SetDopplerLevel(float level);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetPan(float pan);
    float GetPan() const { return m_Pan; }
    void SetBypassEffects(bool bypass);
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetAudioClip(AudioClip* clip);
    PPtr<AudioClip> GetAudioClip() const { return m_AudioClip; }
    float GetTime() const;
    void SetTime(float seconds);

    AnimationCurve& GetRolloffCustomCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCustomCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCustomCurve() { return m_SpreadCustomCurve; }

    void ApplyProperties();
    bool AssignChannelGroups(AudioChannel channel);
    void UpdateChannels();
    bool UpdateChannel3D(AudioChannel channel);
    void ReleaseChannels();
    // The effect units on its game object run on its wet group.
    void AttachEffectUnits();
    // The roll-off factor at a distance from the listener.
    float ComputeRolloff(float distance);

    AudioChannel GetMainChannel() const { return m_Channel; }
    bool IsPausedFlag() const { return m_IsPaused; }
    UInt32 GetStartSample() const { return m_StartSample; }
    const std::vector<OneShotChannel*>& GetOneShots() const { return m_OneShots; }
    IntrusiveListNode& GetListNode() { return m_Node; }
    IntrusiveListNode& GetScheduleNode() { return m_ScheduleNode; }

private:
    static void PlayOnAwakeCallback(Object* target, void* userData);
    void AssignDefaults();
    void Resolve3DMode();
    void ForgetMainChannel(bool stop);
    void FreeOneShot(size_t index, bool stop);
    AudioClip* OneShotClip(const OneShotChannel& oneShot) const;
    Vector3f GetWorldPosition() const;

    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    int m_Priority;
    float m_DopplerLevel;
    float m_MinDistance;
    float m_MaxDistance;
    float m_Pan;
    int m_RolloffMode;
    bool m_BypassEffects;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;

    AudioChannel m_Channel = 0;
    std::vector<OneShotChannel*> m_OneShots;
    AudioKitChannelGroup* m_DryGroup = nullptr;
    AudioKitChannelGroup* m_WetGroup = nullptr;
    IntrusiveListNode m_Node;
    IntrusiveListNode m_ScheduleNode;
    bool m_IsPaused = true;
    int m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition;
    UInt32 m_StartSample = 0;
    float m_ConeInsideAngle = 360.0F;
    float m_ConeOutsideAngle = 360.0F;
    float m_ConeOutsideVolume = 1.0F;
};

// The source a channel plays for (a main channel's or a one-shot's), or null.
AudioSource* GetAudioSourceFromChannel(AudioChannel channel);
// Installed as the kit's 3D roll-off callback.
float AudioRolloffCallback(AudioChannel channel, float distance);
