/*
 * Plays a clip on one main channel and any number of overlapping one-shots beside it. Play and
 * PlayOneShot take a channel from a clip, tag it with a pointer back to this source, route it
 * through the source's dry or wet group and push the stored properties; Play leaves the start to
 * the manager's schedule, while PlayOneShot unpauses at once. Update or FixedUpdate, whichever the
 * velocity mode selects, then refreshes the 3D values and drops channels that have ended. Channel
 * handles can go stale between calls, so the kit's result codes decide whether one is kept. Stop
 * undoes all of it, groups and list membership included.
 */
#include "Runtime/Audio/AudioSource.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
    // The curve replaced by one flat key at time 0.
    void SetConstant(AnimationCurve& curve, float value)
    {
        const Keyframe key(0.0F, value);
        curve.Assign(&key, &key + 1);
    }

    // Writing through the key reference goes past the curve's cache, which has to be dropped by
    // hand or evaluation could still answer with the old value.
    void SetKeyValue(AnimationCurve& curve, int index, float value)
    {
        curve.GetKey(index).value = value;
        curve.InvalidateCache();
    }

    // The curve at t clamped to its first and last key time; 0 without keys.
    float EvaluateClamped(AnimationCurve& curve, float t)
    {
        return curve.GetKeyCount() == 0 ? 0.0F : curve.EvaluateClamp(t);
    }

    const char* const kSourceUnit = "Runtime/Audio/AudioSource";
    const int kShownSetting = 0x800;
    const int kNotEditable = 2;
    // Marks channel user data that points to a one-shot record instead of a source. Both types are
    // aligned to more than one byte, so the lowest address bit is free to carry it.
    const uintptr_t kOneShotBit = 1;

    AudioKitSystem* Kit()
    {
        return GetAudioSystem();
    }

    void LogKitError(int code, const Object* object)
    {
        LOG_AT_UNIT(AudioKitErrorString(code), kError, kSourceUnit, __LINE__, LogObjectInstanceID(object));
    }

    // A record at 0x1000 is stored as 0x1001; GetAudioSourceFromChannel masks the bit off again
    // before it follows the pointer.
    void* OneShotUserData(OneShotChannel* oneShot)
    {
        return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(oneShot) | kOneShotBit);
    }
}

IMPLEMENT_CLASS(AudioBehaviour)
IMPLEMENT_CLASS_HAS_INIT(AudioSource)
IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

AudioSource* GetAudioSourceFromChannel(AudioChannel channel)
{
    AudioKitSystem* system = Kit();
    if (system == nullptr || channel == 0)
        return nullptr;
    void* data = nullptr;
    // Null user data is what ForgetMainChannel and FreeOneShot leave behind before they stop a
    // channel, so a channel given up resolves to no source.
    if (system->ChannelGetUserData(channel, &data) != kAudioOK || data == nullptr)
        return nullptr;
    uintptr_t bits = reinterpret_cast<uintptr_t>(data);
    if (bits & kOneShotBit)
        return reinterpret_cast<OneShotChannel*>(bits & ~kOneShotBit)->source;
    return static_cast<AudioSource*>(data);
}

// Only the channel and distance arrive here, so the source is recovered from the user data. A
// channel without a source gets a rolloff of 0.
float AudioRolloffCallback(AudioChannel channel, float distance)
{
    AudioSource* source = GetAudioSourceFromChannel(channel);
    return source ? source->ComputeRolloff(distance) : 0.0F;
}

void AudioSource::InitializeClass()
{
    // A component added to the game object during playback may be an effect, so the units are
    // attached again on this message. The receiver is cast to Object first and only then down to
    // the source, because a void pointer cannot be adjusted between base and derived class.
    MessageHandler::RegisterMessageCallback(ClassID_AudioSource, kOnDidAddComponent,
        [](void* receiver, int, MessageData&) { static_cast<AudioSource*>(static_cast<Object*>(receiver))->AttachEffectUnits(); },
        ClassID_Component);
}

void AudioSource::AttachEffectUnits()
{
    Vexel::GameObject* go = GetGameObjectPtr();
    // Before the first routing there is no wet group to attach to and the call does nothing;
    // AssignChannelGroups calls it again once the group exists. The leading colons pick the free
    // function of the same name.
    if (m_WetGroup && go && Kit())
        ::AttachEffectUnits(*go, *m_WetGroup, kSourceUnit);
}

AudioSource::AudioSource(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Node(this), m_ScheduleNode(this)
{
    AssignDefaults();
}

void AudioSource::AssignDefaults()
{
    m_AudioClip = PPtr<AudioClip>();
    m_PlayOnAwake = true;
    m_Volume = 1.0F;
    m_Pitch = 1.0F;
    m_Loop = false;
    m_Mute = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0F;
    m_MinDistance = 1.0F;
    m_MaxDistance = 500.0F;
    m_Pan = 0.0F;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = false;
    SetConstant(m_PanLevelCustomCurve, 1.0F);
    SetConstant(m_SpreadCustomCurve, 0.0F);
    m_ConeInsideAngle = 360.0F;
    m_ConeOutsideAngle = 360.0F;
    m_ConeOutsideVolume = 1.0F;
}

// Both list nodes are members, so they are unhooked here as the last step, before their memory
// goes.
AudioSource::~AudioSource()
{
    Stop();
    ReleaseChannels();
    m_Node.RemoveFromList();
    m_ScheduleNode.RemoveFromList();
}

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The strings are the serialized names and need not match the members: m_Pan is stored as
    // "Pan2D", for instance. Each run of bools is followed by an Align before wider values.
    transfer.Transfer(m_AudioClip, "m_audioClip", kNotEditable);
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kShownSetting);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    transfer.TransferWithTypeString(m_RolloffMode, "rolloffMode", "SInt32");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0F, 1.0F);
    m_Priority = std::clamp(m_Priority, 0, 255);
    m_Pitch = std::clamp(m_Pitch, -3.0F, 3.0F);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0F, 5.0F);
    // The minimum is settled first because the maximum is then raised to it: a stored pair of 5
    // and 3 becomes 5 and 5.
    m_MinDistance = std::max(m_MinDistance, 0.0F);
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    // UpdateChannel3D reads a single-key curve straight from its key, so that one value is kept
    // within 0 to 1 here; a pan level of 1.7 becomes 1. Curves with more keys are left as they
    // are.
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
        SetConstant(m_PanLevelCustomCurve, 1.0F);
    else if (m_PanLevelCustomCurve.GetKeyCount() == 1)
        SetKeyValue(m_PanLevelCustomCurve, 0, std::clamp(m_PanLevelCustomCurve.GetKey(0).value, 0.0F, 1.0F));
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
        SetConstant(m_SpreadCustomCurve, 1.0F);
    else if (m_SpreadCustomCurve.GetKeyCount() == 1)
        SetKeyValue(m_SpreadCustomCurve, 0, std::clamp(m_SpreadCustomCurve.GetKey(0).value, 0.0F, 1.0F));
}

void AudioSource::ResetToDefaults()
{
    Super::ResetToDefaults();
    AssignDefaults();
}

Vector3f AudioSource::GetWorldPosition() const
{
    Vexel::GameObject* go = const_cast<Vexel::GameObject*>(GetGameObjectPtr());
    Transform* t = go ? go->QueryComponent<Transform>() : nullptr;
    return t ? t->GetWorldPosition() : Vector3f(0.0F, 0.0F, 0.0F);
}

void AudioSource::WakeUp(int mode)
{
    Super::WakeUp(mode);
    ApplyProperties();
    // Velocity without a rigid body is taken from the change in position, so the starting point is
    // recorded here; otherwise the first update would measure from an outdated place.
    if (IsActive() && (mode & 13) != 0)
        m_LastPosition = GetWorldPosition();
}

void AudioSource::Deactivate(int mode)
{
    // Mode 1 returns before the base class and Stop are reached, so the channels play on through
    // it.
    if (mode == 1)
        return;
    Super::Deactivate(mode);
    Stop();
}

// ---- properties ----

void AudioSource::SetVolume(float volume)
{
    // One-shots follow the source's volume through their own scale: a volume of 0.5 and a scale of
    // 0.5 play at 0.25.
    m_Volume = std::clamp(volume, 0.0F, 1.0F);
    AudioKitSystem* kit = Kit();
    if (kit == nullptr)
        return;
    if (m_Channel)
        kit->ChannelSetVolume(m_Channel, m_Volume);
    for (OneShotChannel* o : m_OneShots)
        kit->ChannelSetVolume(o->channel, m_Volume * o->volumeScale);
}

// The kit takes a frequency, so pitch is multiplied by the clip's rate: 1.5 on a 44100 Hz clip
// gives 66150. For a PCM-fed clip a negative pitch is raised to 0, as fed data cannot be played
// backwards.
void AudioSource::SetPitch(float pitch)
{
    m_Pitch = pitch;
    AudioClip* clip = m_AudioClip;
    if (clip && clip->IsPCMFed())
        m_Pitch = std::clamp(m_Pitch, 0.0F, 3.0F);
    AudioKitSystem* kit = Kit();
    if (kit == nullptr)
        return;
    if (clip && m_Channel)
        kit->ChannelSetFrequency(m_Channel, m_Pitch * float(clip->GetFrequency()));
    // A one-shot may play a different clip from the source's, so its own rate is used; one whose
    // clip no longer exists is skipped.
    for (OneShotChannel* o : m_OneShots)
        if (AudioClip* own = OneShotClip(*o))
            kit->ChannelSetFrequency(o->channel, m_Pitch * float(own->GetFrequency()));
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    AudioKitSystem* kit = Kit();
    if (kit == nullptr)
        return;
    if (m_Channel)
        kit->ChannelSetMode(m_Channel, m_Loop ? kAudioLoopNormal : kAudioLoopOff);
    // One-shots are kept from looping whatever the source's setting, so that they come to an end
    // and can be freed.
    for (OneShotChannel* o : m_OneShots)
        kit->ChannelSetMode(o->channel, kAudioLoopOff);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    AudioKitSystem* kit = Kit();
    if (kit == nullptr)
        return;
    if (m_Channel)
    {
        kit->ChannelSetMute(m_Channel, m_Mute);
        // The flag is read back so that the member, and the one-shots below, carry what the kit
        // holds.
        kit->ChannelGetMute(m_Channel, &m_Mute);
    }
    for (OneShotChannel* o : m_OneShots)
        kit->ChannelSetMute(o->channel, m_Mute);
}

// When the kit accepts the value, the member takes what it reads back; with no channel, or after a
// refusal, the value is clamped here instead. The one-shots receive the resulting member, not the
// argument. SetDopplerLevel and SetPan work the same way.
void AudioSource::SetPriority(int priority)
{
    AudioKitSystem* kit = Kit();
    if (kit && m_Channel && kit->ChannelSetPriority(m_Channel, priority) == kAudioOK)
        kit->ChannelGetPriority(m_Channel, &m_Priority);
    else
        m_Priority = std::clamp(priority, 0, 255);
    if (kit)
        for (OneShotChannel* o : m_OneShots)
            kit->ChannelSetPriority(o->channel, m_Priority);
}

void AudioSource::SetDopplerLevel(float level)
{
    AudioKitSystem* kit = Kit();
    if (kit && m_Channel && kit->ChannelSet3DDopplerLevel(m_Channel, level) == kAudioOK)
        kit->ChannelGet3DDopplerLevel(m_Channel, &m_DopplerLevel);
    else
        m_DopplerLevel = std::clamp(level, 0.0F, 5.0F);
    if (kit)
        for (OneShotChannel* o : m_OneShots)
            kit->ChannelSet3DDopplerLevel(o->channel, m_DopplerLevel);
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(distance, 0.0F);
    AudioKitSystem* kit = Kit();
    if (kit == nullptr)
        return;
    if (m_Channel && kit->ChannelSet3DMinMaxDistance(m_Channel, m_MinDistance, m_MaxDistance) == kAudioOK)
        kit->ChannelGet3DMinMaxDistance(m_Channel, &m_MinDistance, &m_MaxDistance);
    for (OneShotChannel* o : m_OneShots)
        kit->ChannelSet3DMinMaxDistance(o->channel, m_MinDistance, m_MaxDistance);
}

void AudioSource::SetMaxDistance(float distance)
{
    // The maximum cannot fall below the minimum: with a minimum of 10, asking for 4 stores 10.
    m_MaxDistance = std::max(distance, m_MinDistance);
    AudioKitSystem* kit = Kit();
    if (kit == nullptr)
        return;
    if (m_Channel && kit->ChannelSet3DMinMaxDistance(m_Channel, m_MinDistance, m_MaxDistance) == kAudioOK)
        kit->ChannelGet3DMinMaxDistance(m_Channel, &m_MinDistance, &m_MaxDistance);
    for (OneShotChannel* o : m_OneShots)
        kit->ChannelSet3DMinMaxDistance(o->channel, m_MinDistance, m_MaxDistance);
}

void AudioSource::SetPan(float pan)
{
    AudioKitSystem* kit = Kit();
    if (kit && m_Channel && kit->ChannelSetPan(m_Channel, pan) == kAudioOK)
        kit->ChannelGetPan(m_Channel, &m_Pan);
    else
        m_Pan = std::clamp(pan, -1.0F, 1.0F);
    if (kit)
        for (OneShotChannel* o : m_OneShots)
            kit->ChannelSetPan(o->channel, m_Pan);
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    if (Kit() == nullptr)
        return;
    // Changing the bypass means moving live channels to the other group. A channel that cannot be
    // routed is given up, so the main channel may be 0 after this call.
    if (m_Channel && !AssignChannelGroups(m_Channel))
        ForgetMainChannel(true);
    // FreeOneShot erases the entry at i and the next one moves into its place, so the index
    // advances only when the entry is kept.
    for (size_t i = 0; i < m_OneShots.size();)
    {
        if (AssignChannelGroups(m_OneShots[i]->channel))
            ++i;
        else
            FreeOneShot(i, true);
    }
}

// Pushes the stored values by passing each member to its own setter, which also writes back
// clamped or kit-read results. The bypass step reroutes and can drop the main channel or free
// one-shots, so callers must check both again afterwards.
void AudioSource::ApplyProperties()
{
    AudioKitSystem* kit = Kit();
    if (kit)
    {
        if (m_Channel)
            kit->ChannelSet3DConeSettings(m_Channel, m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
        for (OneShotChannel* o : m_OneShots)
            kit->ChannelSet3DConeSettings(o->channel, m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    }
    SetPriority(m_Priority);
    SetDopplerLevel(m_DopplerLevel);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan);
    SetPitch(m_Pitch);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetBypassEffects(m_BypassEffects);
    AudioClip* clip = m_AudioClip;
    // The channel is tested again because the routing just above may have forgotten it.
    if (kit && clip && m_Channel)
        kit->ChannelSetMode(m_Channel, clip->Is3D() ? kAudio3D : kAudio2D);
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Compared by instance ID, with null as 0, so assigning the same clip again does not interrupt
    // it. A real change stops the one-shots too.
    if (m_AudioClip.GetInstanceID() == (clip ? clip->GetInstanceID() : 0))
        return;
    Stop();
    m_AudioClip = clip;
}

// A live channel reports its position in milliseconds, 1500 giving 1.5 seconds. Without one the
// answer is the start position for the next Play: sample 22050 at 44100 Hz is 0.5 seconds. A
// missing clip or a rate of zero gives 0, which also avoids the division.
float AudioSource::GetTime() const
{
    AudioKitSystem* kit = Kit();
    if (kit && m_Channel)
    {
        unsigned ms = 0;
        kit->ChannelGetPosition(m_Channel, &ms, kAudioTimeMS);
        return float(ms) / 1000.0F;
    }
    AudioClip* clip = m_AudioClip;
    if (clip == nullptr || clip->GetFrequency() <= 0)
        return 0.0F;
    return float(m_StartSample) / float(clip->GetFrequency());
}

void AudioSource::SetTime(float seconds)
{
    // A negative or non-finite time would not convert to a position.
    const double t = std::isfinite(seconds) ? std::max(0.0, double(seconds)) : 0.0;
    AudioKitSystem* kit = Kit();
    if (kit && m_Channel)
    {
        // Converting a double beyond the unsigned range is undefined, so the value is capped at
        // the largest 32-bit number first.
        kit->ChannelSetPosition(m_Channel, unsigned(std::min(t * 1000.0, 4294967295.0)), kAudioTimeMS);
        return;
    }
    AudioClip* clip = m_AudioClip;
    // With no channel the time is kept as a sample index for Play to seek to: 2 seconds at 44100
    // Hz is 88200.
    m_StartSample = clip ? UInt32(std::min(double(clip->GetFrequency()) * t, 4294967295.0)) : 0;
}

// ---- channels ----

AudioClip* AudioSource::OneShotClip(const OneShotChannel& oneShot) const
{
    // The record holds an instance ID and not a pointer, so a destroyed clip is found as null
    // instead of being reached through a dangling address.
    return dynamic_vexel_cast<AudioClip>(FindObjectByInstanceID(oneShot.clip));
}

void AudioSource::ForgetMainChannel(bool stop)
{
    // Without the stop flag only the handle is dropped and the channel itself is left untouched.
    AudioKitSystem* kit = Kit();
    if (kit && m_Channel && stop)
    {
        // A channel left running here would play on with nobody to stop it.
        kit->ChannelSetUserData(m_Channel, nullptr);
        kit->ChannelStop(m_Channel);
    }
    m_Channel = 0;
}

void AudioSource::FreeOneShot(size_t index, bool stop)
{
    // The channel's user data points at this record, so it is cleared before the delete; a
    // callback arriving later would otherwise follow a freed pointer. Erasing shifts the later
    // entries down by one, which callers looping by index must allow for.
    OneShotChannel* o = m_OneShots[index];
    AudioKitSystem* kit = Kit();
    if (kit && o->channel && stop)
    {
        kit->ChannelSetUserData(o->channel, nullptr);
        kit->ChannelStop(o->channel);
    }
    delete o;
    m_OneShots.erase(m_OneShots.begin() + std::ptrdiff_t(index));
}

// Returns false when the caller should give the channel up. Channel 0 counts as success and merely
// prepares the groups, so callers have to test for a missing channel themselves.
bool AudioSource::AssignChannelGroups(AudioChannel channel)
{
    AudioKitSystem* kit = Kit();
    AudioManager* manager = GetAudioManagerPtr();
    if (kit == nullptr || manager == nullptr)
        return false;
    int result;
    // The groups are made on demand because Stop releases them; after every Stop the next routing
    // builds a new pair.
    if (m_DryGroup == nullptr && (result = kit->CreateChannelGroup("Dry Group", &m_DryGroup)) != kAudioOK)
        LogKitError(result, this);
    if (m_WetGroup == nullptr && (result = kit->CreateChannelGroup("Wet Group", &m_WetGroup)) != kAudioOK)
        LogKitError(result, this);
    AttachEffectUnits();
    if (channel == 0)
        return true;
    if (AudioKitChannelGroup* master = manager->GetMasterGroup())
    {
        if (m_DryGroup && (result = master->AddGroup(m_DryGroup)) != kAudioOK)
            LogKitError(result, this);
        if (m_WetGroup && (result = master->AddGroup(m_WetGroup)) != kAudioOK)
            LogKitError(result, this);
    }
    // Effect units are attached to the wet group only, so bypassing them is just a matter of
    // sending the channel to the dry one.
    result = kit->ChannelSetChannelGroup(channel, m_BypassEffects ? m_DryGroup : m_WetGroup);
    if (result != kAudioOK)
    {
        // A channel whose sound has ended since the last audio update (or
        // that a newer playback of its stream took over) is stale: nothing
        // failed, the caller forgets it. A wake-up in a level switch routes
        // the channels of a sound that outlives its level, which may just
        // have ended.
        if (result != kAudioErrInvalidHandle)
            LogKitError(result, this);
        return false;
    }
    return true;
}

void AudioSource::Play()
{
    AudioKitSystem* kit = Kit();
    AudioManager* manager = GetAudioManagerPtr();
    if (kit == nullptr || manager == nullptr)
        return;
    // Paused one-shots resume even when the source has no clip of its own to play.
    for (OneShotChannel* o : m_OneShots)
        kit->ChannelSetPaused(o->channel, false);
    AudioClip* clip = m_AudioClip;
    if (clip == nullptr)
        return;
    bool paused = false;
    // A paused main channel continues where it was, without a new channel or a seek. m_IsPaused
    // stays set on this path, which makes IsPlaying ask the kit for the real state.
    if (m_Channel && kit->ChannelGetPaused(m_Channel, &paused) == kAudioOK && paused)
    {
        ApplyProperties();
        kit->ChannelSetPaused(m_Channel, false);
        manager->AddSource(*this);
        return;
    }
    // Starting afresh also ends the one-shots still sounding and releases the groups, which the
    // routing below creates again.
    Stop();
    // A fed clip makes its sound only once there is something to play.
    if ((clip->IsFromDownload() || clip->IsPCMFed()) && clip->GetLoadState() != 0 && !clip->LoadSound())
        return;
    m_Channel = clip->CreateChannel();
    // Tagged before routing and the 3D update, so that a rolloff callback can already find its
    // source.
    if (m_Channel)
        kit->ChannelSetUserData(m_Channel, this);
    // A clip that gave no channel passes this test, because 0 is accepted there; it is caught by
    // the check that follows.
    if (!AssignChannelGroups(m_Channel))
    {
        ForgetMainChannel(true);
        return;
    }
    if (m_Channel == 0)
        return;
    ApplyProperties();
    UpdateChannel3D(m_Channel);
    // Begins at the sample that SetTime stored while nothing was playing.
    kit->ChannelSetPosition(m_Channel, m_StartSample, kAudioTimePCM);
    // The start is left to the manager, which releases the waiting sources together, so sounds
    // requested in the same frame begin in step.
    manager->ScheduleSourceStart(*this);
    m_IsPaused = false;
}

void AudioSource::Pause()
{
    m_IsPaused = true;
    AudioKitSystem* kit = Kit();
    if (kit == nullptr)
        return;
    if (m_Channel)
        kit->ChannelSetPaused(m_Channel, true);
    for (OneShotChannel* o : m_OneShots)
        kit->ChannelSetPaused(o->channel, true);
}

// Speaks for the main channel alone; one-shots do not count. A handle the kit cannot read is
// reported as not playing.
bool AudioSource::IsPlaying() const
{
    AudioKitSystem* kit = Kit();
    if (kit == nullptr || m_Channel == 0)
        return false;
    bool paused = false;
    if (kit->ChannelGetPaused(m_Channel, &paused) != kAudioOK)
        return false;
    // After Play the source counts as playing although its channel may still be waiting for the
    // manager's scheduled start. Only once Pause has been called is the kit's own state consulted.
    if (!m_IsPaused)
        return true;
    bool playing = false;
    kit->ChannelIsPlaying(m_Channel, &playing);
    return playing && !paused;
}

// Ends the channels first, then releases the groups they were routed to, then leaves the manager's
// lists. Every handle is cleared on the way, so a second call finds nothing left to stop.
void AudioSource::Stop()
{
    AudioKitSystem* kit = Kit();
    if (kit && m_Channel)
        kit->ChannelStop(m_Channel);
    m_Channel = 0;
    // Freeing from the back means that no remaining entry has to be moved.
    while (!m_OneShots.empty())
        FreeOneShot(m_OneShots.size() - 1, true);
    if (kit)
    {
        if (m_WetGroup)
            m_WetGroup->Release();
        if (m_DryGroup)
            m_DryGroup->Release();
    }
    m_WetGroup = nullptr;
    m_DryGroup = nullptr;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UnscheduleSource(*this);
    else
    {
        // With no manager to do it, the source unhooks its own nodes.
        m_Node.RemoveFromList();
        m_ScheduleNode.RemoveFromList();
    }
}

void AudioSource::ReleaseChannels()
{
    Stop();
    // Stop released both groups; the effect units' DSPs go too.
    if (Vexel::GameObject* go = GetGameObjectPtr())
        ReleaseEffectUnits(*go);
}

// The clip need not be the source's own, and earlier one-shots keep sounding beside the new one.
// The record is kept only if it ends up with a routed channel.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioKitSystem* kit = Kit();
    AudioManager* manager = GetAudioManagerPtr();
    if (kit == nullptr || manager == nullptr)
        return;
    OneShotChannel* o = new OneShotChannel();
    o->channel = clip.CreateChannel();
    // A channel that could not be routed is stopped here because nothing else refers to it yet;
    // clearing it sends both kinds of failure to the same cleanup below.
    if (!AssignChannelGroups(o->channel) && o->channel)
    {
        kit->ChannelStop(o->channel);
        o->channel = 0;
    }
    if (o->channel == 0)
    {
        delete o;
        return;
    }
    kit->ChannelSetUserData(o->channel, OneShotUserData(o));
    o->clip = clip.GetInstanceID();
    o->volumeScale = volumeScale;
    o->source = this;
    const Vector3f position = GetWorldPosition();
    // Only the position is given; a velocity comes with the next 3D update.
    kit->ChannelSet3DAttributes(o->channel, &position, nullptr);
    // Appended before ApplyProperties so that the setters reach it, its volume scale included.
    // Being the last entry, it can afterwards be recognised by comparing pointers with the back of
    // the list, without touching a record that may have been freed.
    m_OneShots.push_back(o);
    ApplyProperties();
    // Routing during ApplyProperties may have dropped it.
    if (!m_OneShots.empty() && m_OneShots.back() == o)
        kit->ChannelSetPaused(o->channel, false);
    manager->AddSource(*this);
}

void AudioSource::UpdateChannels()
{
    AudioKitSystem* kit = Kit();
    if (kit == nullptr)
        return;
    // One-shots that have finished, lost their clip or gone stale are freed in place, and the
    // index then stays put for the entry that moves up.
    for (size_t i = 0; i < m_OneShots.size();)
    {
        OneShotChannel& o = *m_OneShots[i];
        bool playing = true;
        int result = kit->ChannelIsPlaying(o.channel, &playing);
        if (result != kAudioOK)
            playing = true; // unreadable counts as playing; the 3D update finds it stale
        // A record whose clip is gone is dropped; its sounds went with it.
        if (playing && OneShotClip(o) != nullptr && UpdateChannel3D(o.channel))
            ++i;
        else
            FreeOneShot(i, true);
    }
    if (m_Channel)
    {
        bool paused = false;
        // An invalid handle means that the sound has ended, so it is simply forgotten. A paused
        // channel is kept but gets no 3D update.
        int result = kit->ChannelGetPaused(m_Channel, &paused);
        if (result == kAudioErrInvalidHandle)
            m_Channel = 0;
        else if (!paused)
            UpdateChannel3D(m_Channel);
    }
}

bool AudioSource::UpdateChannel3D(AudioChannel channel)
{
    AudioKitSystem* kit = Kit();
    if (kit == nullptr || channel == 0)
        return false;
    bool playing = false;
    // Only an invalid handle makes this fail; a channel that is valid but not playing is still
    // updated.
    if (kit->ChannelIsPlaying(channel, &playing) == kAudioErrInvalidHandle)
        return false;
    const Vector3f position = GetWorldPosition();
    Vector3f velocity;
    Vexel::GameObject* go = GetGameObjectPtr();
    // A rigid body knows its own velocity. Otherwise it is the distance moved times the inverse
    // time step: 0.5 units at 50 steps per second gives 25 units per second.
    if (Rigidbody* body = go ? go->QueryComponent<Rigidbody>() : nullptr)
        velocity = body->GetVelocity();
    else
    {
        TimeManager* time = GetTimeManagerPtr();
        velocity = (position - m_LastPosition) * (time ? time->GetInvDeltaTime() : 0.0F);
    }
    kit->ChannelSet3DConeOrientation(channel, Vector3f(0.0F, 0.0F, 1.0F));
    kit->ChannelSet3DAttributes(channel, &position, &velocity);
    // Everything below depends on the distance to the listener, so without one the pan level,
    // spread and cutoff keep their last values.
    if (AudioListener* listener = GetAudioManager().GetListener())
    {
        const float distance = Magnitude(position - listener->GetLastPosition());
        // A low-pass unit with a distance curve sets its cutoff from it.
        if (AudioLowPassFilter* lowPass = go && Object::IsClassRegistered(ClassID_AudioLowPassFilter)
                                              ? go->QueryComponent<AudioLowPassFilter>()
                                              : nullptr)
        {
            AnimationCurve& curve = lowPass->GetLevelCurve();
            if (curve.GetKeyCount() > 1)
            {
                // The curve runs from open to closed: 0 gives 22000 Hz, 0.5 gives 11005 and 1
                // gives 10. With one key or none, the cutoff is not driven by distance.
                lowPass->SetCutoffFrequency(22000.0F - 21990.0F * EvaluateClamped(curve, distance));
                lowPass->Update();
            }
        }
        const float panLevel = m_PanLevelCustomCurve.GetKeyCount() == 1 ? m_PanLevelCustomCurve.GetKey(0).value
                                                                         : EvaluateClamped(m_PanLevelCustomCurve, distance);
        kit->ChannelSet3DPanLevel(channel, panLevel);
        if (!m_AudioClip.IsNull())
        {
            const float spread = m_SpreadCustomCurve.GetKeyCount() == 1 ? m_SpreadCustomCurve.GetKey(0).value
                                                                        : EvaluateClamped(m_SpreadCustomCurve, distance);
            // The curve holds a fraction of a full circle, so 0.25 spreads the sound over 90
            // degrees.
            kit->ChannelSet3DSpread(channel, 360.0F * spread);
        }
    }
    m_LastPosition = position;
    return true;
}

float AudioSource::ComputeRolloff(float distance)
{
    switch (m_RolloffMode)
    {
    case kRolloffLinear:
    {
        const float range = m_MaxDistance - m_MinDistance;
        // With distances of 10 and 110, a listener at 60 gets (110 - 60) / 100 = 0.5. Equal
        // distances leave no range to divide by and give full volume.
        return range > 0.0F ? (m_MaxDistance - distance) / range : 1.0F;
    }
    case kRolloffCustom:
        return EvaluateClamped(m_RolloffCustomCurve, distance);
    case kRolloffLogarithmic:
    {
        AudioManager* manager = GetAudioManagerPtr();
        const float scale = manager ? manager->GetRolloffScale() : 1.0F;
        float d = distance;
        // The scale stretches only the part beyond the minimum distance. With a minimum of 2, a
        // scale of 3 and a distance of 4, d becomes 2 + 3 * 2 = 8 and the result 0.25, where a
        // scale of 1 would give 0.5.
        if (d > m_MinDistance && scale != 1.0F)
            d = m_MinDistance + scale * (d - m_MinDistance);
        // Keeps the division defined when the listener stands exactly at the source.
        d = std::max(d, 0.000001F);
        return m_MinDistance / d;
    }
    default:
        return 1.0F;
    }
}

void AudioSource::Update()
{
    // 0 means not yet determined; the manager's answer is then kept. Mode 2 updates the channels
    // here and mode 1 in FixedUpdate, so the two never both do it for the same mode.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        UpdateChannels();
}

void AudioSource::RegisterWithUpdateManagers()
{
    // Playing is not started here but handed to a delayed call, which refers to the source by
    // instance ID.
    if (!m_PlayOnAwake || !IsWorldPlaying())
        return;
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->ScheduleCall(&AudioSource::PlayOnAwakeCallback, GetInstanceID(), -10.0F, nullptr, 0.0F, nullptr,
                            DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kRunStartupFrame);
}

void AudioSource::PlayOnAwakeCallback(Object* target, void*)
{
    AudioSource* source = static_cast<AudioSource*>(target);
    // The state may have changed between scheduling and the call, so every condition is tested
    // again; a source already started by other code is not restarted.
    if (IsWorldPlaying() && !source->IsPlaying() && source->IsActive() && source->GetEnabled() && source->m_PlayOnAwake)
        source->Play();
}

void AudioSource::UnregisterFromUpdateManagers()
{
    // Leaving the update managers would end the 3D updates and the clearing of finished one-shots,
    // so everything is stopped, not left running.
    Stop();
}
