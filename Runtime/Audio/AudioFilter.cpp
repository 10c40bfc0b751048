/*
 * Gives each filter component a kit DSP unit and keeps the unit in step with the component's
 * fields. AttachEffectUnits walks a game object, has each filter create its unit on first need and
 * adds it to a channel group; ReleaseEffectUnits drops the units again. The base class handles the
 * unit's lifetime and bypass, while each concrete filter supplies its type, its stored fields and
 * an ApplyParameters that pushes them. The fields are the lasting state, so a unit can be thrown
 * away and rebuilt from them.
 */
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

// The base gets only a class entry; the concrete filters also get serialization, as each defines
// its own Transfer below.
IMPLEMENT_CLASS(AudioFilter)
IMPLEMENT_CLASS(AudioLowPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)
IMPLEMENT_CLASS(AudioHighPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)
IMPLEMENT_CLASS(AudioEchoFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)
IMPLEMENT_CLASS(AudioChorusFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)
IMPLEMENT_CLASS(AudioDistortionFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)
IMPLEMENT_CLASS(AudioReverbFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

void RegisterClass_AudioReverbZone();

// The base AudioFilter is registered ahead of the filters built on it. A new filter needs a line
// here as well as its macros above.
void RegisterAudioEffectClasses()
{
    RegisterClass_AudioReverbZone();
    RegisterClass_AudioFilter();
    RegisterClass_AudioLowPassFilter();
    RegisterClass_AudioHighPassFilter();
    RegisterClass_AudioEchoFilter();
    RegisterClass_AudioChorusFilter();
    RegisterClass_AudioDistortionFilter();
    RegisterClass_AudioReverbFilter();
}

AudioFilter::~AudioFilter()
{
    ReleaseDSP();
}

// Returns the existing unit or makes one. Without an audio system, or when the kit refuses, it
// returns null and leaves m_DSP null, so a later call tries again.
AudioKitDSP* AudioFilter::GetOrCreateDSP()
{
    if (m_DSP)
        return m_DSP;
    AudioKitSystem* kit = GetAudioSystem();
    if (kit == nullptr)
        return nullptr;
    if (kit->CreateDSPByType(GetDSPType(), &m_DSP) != kAudioOK)
    {
        m_DSP = nullptr;
        return nullptr;
    }
    // A filter disabled before its unit existed had nothing to bypass, so that state is applied
    // now.
    if (!GetEnabled())
        m_DSP->SetBypass(true);
    // A new unit knows nothing of the component's fields until they are pushed once.
    ApplyParameters(*m_DSP);
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    // If the audio system is already gone, the unit is not touched and only the pointer is
    // dropped.
    if (m_DSP && GetAudioSystem())
        m_DSP->Release();
    // Null makes the next GetOrCreateDSP build a new unit instead of using the released one.
    m_DSP = nullptr;
}

void AudioFilter::Update()
{
    // Fields changed since the last update reach the unit here. Without a unit nothing is lost, as
    // GetOrCreateDSP applies the current values.
    if (m_DSP)
        ApplyParameters(*m_DSP);
}

void AudioFilter::WakeUp(int mode)
{
    Super::WakeUp(mode);
    // Loading may have replaced the fields under a live unit, so they are pushed again.
    if (m_DSP)
        ApplyParameters(*m_DSP);
}

void AudioFilter::RegisterWithUpdateManagers()
{
    // Enabling and disabling only switch the bypass. The unit stays in its group, so its place
    // among the other effects is kept.
    if (m_DSP)
        m_DSP->SetBypass(false);
}

void AudioFilter::UnregisterFromUpdateManagers()
{
    if (m_DSP)
        m_DSP->SetBypass(true);
}

// Units are added in component order, so the order of the filters on the object sets the order of
// the AddDSP calls. Disabled filters are attached too, but bypassed.
void AttachEffectUnits(Vexel::GameObject& go, AudioKitChannelGroup& group, const char* unit)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(go.GetComponentClassIDAtIndex(i), ClassID_AudioFilter))
            continue;
        AudioFilter& filter = static_cast<AudioFilter&>(go.GetComponentAtIndex(i));
        AudioKitDSP* dsp = filter.GetOrCreateDSP();
        if (dsp == nullptr)
            continue;
        // The unit may still sit in a group from an earlier call, so it is taken out before being
        // added. This lets the function run again for a new group.
        int result = dsp->Remove();
        if (result == kAudioOK)
            result = group.AddDSP(dsp);
        // A failure is logged against the filter concerned, and the loop goes on with the
        // remaining filters.
        if (result != kAudioOK)
            LOG_AT_UNIT(AudioKitErrorString(result), kError, unit, __LINE__, LogObjectInstanceID(&filter));
    }
}

// The components and their settings remain; the next AttachEffectUnits creates new units from
// them.
void ReleaseEffectUnits(Vexel::GameObject& go)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (Object::IsDerivedFromClassID(go.GetComponentClassIDAtIndex(i), ClassID_AudioFilter))
            static_cast<AudioFilter&>(go.GetComponentAtIndex(i)).ReleaseDSP();
}

// ---- low-pass ----
AudioLowPassFilter::AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_CutoffFrequency(5000.0F), m_Resonance(1.0F)
{
}

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    // The stored name differs from the member's. Saved data is matched by this string, so renaming
    // the member must not change it.
    transfer.Transfer(m_Resonance, "m_LowpassResonanceQ");
    transfer.Transfer(m_LevelCurve, "lowpassLevelCustomCurve");
}

void AudioLowPassFilter::ApplyParameters(AudioKitDSP& dsp)
{
    // Both values are passed on as stored, with no scaling or clamping.
    dsp.SetParameter(kAudioLowPassCutoff, m_CutoffFrequency);
    dsp.SetParameter(kAudioLowPassResonance, m_Resonance);
}

// ---- high-pass ----
AudioHighPassFilter::AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_CutoffFrequency(5000.0F), m_Resonance(1.0F)
{
}

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    // Stored under its own name, unlike the low-pass resonance, although the cutoff shares one
    // name in both filters.
    transfer.Transfer(m_Resonance, "m_HighpassResonanceQ");
}

void AudioHighPassFilter::ApplyParameters(AudioKitDSP& dsp)
{
    dsp.SetParameter(kAudioHighPassCutoff, m_CutoffFrequency);
    dsp.SetParameter(kAudioHighPassResonance, m_Resonance);
}

// ---- echo ----
AudioEchoFilter::AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Delay(500.0F), m_DecayRatio(0.5F), m_WetMix(1.0F), m_DryMix(1.0F)
{
}

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

void AudioEchoFilter::ApplyParameters(AudioKitDSP& dsp)
{
    // With the constructor's defaults the unit receives 500, 0.5, 1 and 1.
    dsp.SetParameter(kAudioEchoDelay, m_Delay);
    dsp.SetParameter(kAudioEchoDecayRatio, m_DecayRatio);
    dsp.SetParameter(kAudioEchoWetMix, m_WetMix);
    dsp.SetParameter(kAudioEchoDryMix, m_DryMix);
}

// ---- chorus ----
AudioChorusFilter::AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_DryMix(0.5F), m_WetMix1(0.5F), m_WetMix2(0.5F), m_WetMix3(0.5F), m_Delay(40.0F),
      m_Rate(0.8F), m_Depth(0.03F), m_Feedback(0.0F)
{
}

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
    // The stored name has a capital B that the member lacks; it must stay so for existing data to
    // be found.
    transfer.Transfer(m_Feedback, "m_FeedBack");
}

void AudioChorusFilter::ApplyParameters(AudioKitDSP& dsp)
{
    dsp.SetParameter(kAudioChorusDryMix, m_DryMix);
    // The three wet mixes are independent values, each with its own kit parameter.
    dsp.SetParameter(kAudioChorusWetMix1, m_WetMix1);
    dsp.SetParameter(kAudioChorusWetMix2, m_WetMix2);
    dsp.SetParameter(kAudioChorusWetMix3, m_WetMix3);
    dsp.SetParameter(kAudioChorusDelay, m_Delay);
    dsp.SetParameter(kAudioChorusRate, m_Rate);
    dsp.SetParameter(kAudioChorusDepth, m_Depth);
    dsp.SetParameter(kAudioChorusFeedback, m_Feedback);
}

// ---- distortion ----
AudioDistortionFilter::AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_DistortionLevel(0.5F)
{
}

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

void AudioDistortionFilter::ApplyParameters(AudioKitDSP& dsp)
{
    dsp.SetParameter(kAudioDistortionLevel, m_DistortionLevel);
}

// ---- reverb ----
AudioReverbFilter::AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_ReverbPreset(27), m_DryLevel(0.0F), m_Room(-1000.0F), m_RoomHF(-100.0F),
      m_RoomLF(0.0F), m_RoomRolloff(0.0F), m_DecayTime(1.49F), m_DecayHFRatio(0.83F), m_ReflectionsLevel(-2602.0F),
      m_ReflectionsDelay(0.007F), m_ReverbLevel(200.0F), m_ReverbDelay(0.011F), m_Diffusion(100.0F),
      m_Density(100.0F), m_HFReference(5000.0F), m_LFReference(250.0F)
{
}

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The preset number is stored along with all the custom levels, even those a standard preset
    // overrides, so they survive a change of preset and back.
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_LFReference, "m_LFReference");
}

void AudioReverbFilter::ApplyParameters(AudioKitDSP& dsp)
{
    AudioKitReverbProperties preset;
    // Tells whether the number names a standard preset. Only then is the struct read; otherwise
    // each value comes from the component's own field.
    const bool standard = AudioKitReverbPreset(m_ReverbPreset, &preset);
    // The dry level is always the component's own, whichever preset is chosen.
    dsp.SetParameter(kAudioReverbDryLevel, m_DryLevel);
    // With a standard preset the unit gets preset.room, while m_Room keeps its value, -1000 by
    // default, for when no preset applies. The same choice is made for each parameter below.
    dsp.SetParameter(kAudioReverbRoom, standard ? float(preset.room) : m_Room);
    dsp.SetParameter(kAudioReverbRoomHF, standard ? float(preset.roomHF) : m_RoomHF);
    dsp.SetParameter(kAudioReverbRoomLF, standard ? float(preset.roomLF) : m_RoomLF);
    dsp.SetParameter(kAudioReverbRoomRolloff, standard ? preset.roomRolloffFactor : m_RoomRolloff);
    dsp.SetParameter(kAudioReverbDecayTime, standard ? preset.decayTime : m_DecayTime);
    dsp.SetParameter(kAudioReverbDecayHFRatio, standard ? preset.decayHFRatio : m_DecayHFRatio);
    // The names differ between the two sources: preset.reflections stands against
    // m_ReflectionsLevel here, and preset.reverb against m_ReverbLevel below.
    dsp.SetParameter(kAudioReverbReflections, standard ? float(preset.reflections) : m_ReflectionsLevel);
    dsp.SetParameter(kAudioReverbReflectionsDelay, standard ? preset.reflectionsDelay : m_ReflectionsDelay);
    dsp.SetParameter(kAudioReverbLevel, standard ? float(preset.reverb) : m_ReverbLevel);
    dsp.SetParameter(kAudioReverbDelay, standard ? preset.reverbDelay : m_ReverbDelay);
    dsp.SetParameter(kAudioReverbDiffusion, standard ? preset.diffusion : m_Diffusion);
    dsp.SetParameter(kAudioReverbDensity, standard ? preset.density : m_Density);
    dsp.SetParameter(kAudioReverbHFReference, standard ? preset.hfReference : m_HFReference);
    dsp.SetParameter(kAudioReverbLFReference, standard ? preset.lfReference : m_LFReference);
}
