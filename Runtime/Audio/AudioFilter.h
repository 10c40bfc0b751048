#pragma once
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/BaseClasses/Behaviour.h"

// An effect unit: one kit DSP effect of its kind, made on first use. On a
// source's game object it runs on the source's wet group, on a listener's
// game object on the master group (the source or listener puts it there).
// Disabled, the DSP is bypassed.
class AudioFilter : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(AudioFilter, Behaviour)
public:
    AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    ~AudioFilter() override;

    // The unit's DSP, made when missing (null without a sound system).
    AudioKitDSP* GetOrCreateDSP();
    AudioKitDSP* GetDSP() const { return m_DSP; }
    void ReleaseDSP();

    virtual int GetDSPType() const = 0;
    // Sends the unit's settings to its DSP.
    virtual void ApplyParameters(AudioKitDSP& dsp) = 0;

    void Update() override;
    void WakeUp(int mode) override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;

protected:
    AudioKitDSP* m_DSP = nullptr;
};

// Puts every effect unit on the game object, in component order, into the
// group (taken out of wherever it was first). Kit failures are logged with
// the given source location and the loop goes on.
void AttachEffectUnits(Vexel::GameObject& go, AudioKitChannelGroup& group, const char* unit);
// Releases the DSP of every effect unit on the game object.
void ReleaseEffectUnits(Vexel::GameObject& go);

class AudioLowPassFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioLowPassFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioLowPassFilter)
public:
    AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    int GetDSPType() const override { return kAudioDSPLowPass; }
    void ApplyParameters(AudioKitDSP& dsp) override;

    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float hz) { m_CutoffFrequency = hz; }
    float GetResonance() const { return m_Resonance; }
    void SetResonance(float q) { m_Resonance = q; }
    // The cutoff by listener distance: 22000 Hz at 0, 10 Hz at 1.
    AnimationCurve& GetLevelCurve() { return m_LevelCurve; }

private:
    float m_CutoffFrequency;
    float m_Resonance;
    AnimationCurve m_LevelCurve;
};

class AudioHighPassFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioHighPassFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioHighPassFilter)
public:
    AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    int GetDSPType() const override { return kAudioDSPHighPass; }
    void ApplyParameters(AudioKitDSP& dsp) override;

    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float hz) { m_CutoffFrequency = hz; }

private:
    float m_CutoffFrequency;
    float m_Resonance;
};

class AudioEchoFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioEchoFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioEchoFilter)
public:
    AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    int GetDSPType() const override { return kAudioDSPEcho; }
    void ApplyParameters(AudioKitDSP& dsp) override;

    void SetDelay(float ms) { m_Delay = ms; }
    void SetDecayRatio(float ratio) { m_DecayRatio = ratio; }
    void SetWetMix(float mix) { m_WetMix = mix; }
    void SetDryMix(float mix) { m_DryMix = mix; }

private:
    float m_Delay;
    float m_DecayRatio;
    float m_WetMix;
    float m_DryMix;
};

class AudioChorusFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioChorusFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioChorusFilter)
public:
    AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    int GetDSPType() const override { return kAudioDSPChorus; }
    void ApplyParameters(AudioKitDSP& dsp) override;

private:
    float m_DryMix;
    float m_WetMix1, m_WetMix2, m_WetMix3;
    float m_Delay;
    float m_Rate;
    float m_Depth;
    float m_Feedback;
};

class AudioDistortionFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioDistortionFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioDistortionFilter)
public:
    AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    int GetDSPType() const override { return kAudioDSPDistortion; }
    void ApplyParameters(AudioKitDSP& dsp) override;

    void SetDistortionLevel(float level) { m_DistortionLevel = level; }

private:
    float m_DistortionLevel;
};

// A reverb on the path: one of the standard presets (0..26), or above
// them the unit's own settings.
class AudioReverbFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioReverbFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioReverbFilter)
public:
    AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    int GetDSPType() const override { return kAudioDSPReverb; }
    void ApplyParameters(AudioKitDSP& dsp) override;

    void SetReverbPreset(int preset) { m_ReverbPreset = preset; }
    void SetDryLevel(float mB) { m_DryLevel = mB; }

private:
    int m_ReverbPreset;
    float m_DryLevel;
    float m_Room, m_RoomHF, m_RoomLF, m_RoomRolloff;
    float m_DecayTime, m_DecayHFRatio;
    float m_ReflectionsLevel, m_ReflectionsDelay;
    float m_ReverbLevel, m_ReverbDelay;
    float m_Diffusion, m_Density;
    float m_HFReference, m_LFReference;
};

// The reverb zone and the effect units are classes of their own that the
// standard start-up does not register; a program that uses them calls this
// after RegisterAllClasses, before the classes are initialised.
void RegisterAudioEffectClasses();
