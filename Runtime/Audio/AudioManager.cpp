/*
 * Owns the kit's sound system and drives it from the player loop, which reaches the manager
 * through hooks for fixed step, frame and pause. WakeUp starts the system, or rebuilds it when the
 * speaker mode setting has changed, then sends volume and 3D settings. Sources, listeners and
 * reverb zones hang in intrusive lists that the loop walks; a source waits on a second node until
 * the next Update starts it. Closing releases what was made from the system before the system
 * itself. Sounds are created here for clips, downloads and PCM callbacks, and failures are kept as
 * the last error.
 */
#include "Runtime/Audio/AudioManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
    const char* const kManagerUnit = "Runtime/Audio/AudioManager";
    const char* const kCallbacksUnit = "Runtime/Audio/AudioManager.Callbacks";
    const int kShownSetting = 0x800;
    const int kMaxChannels = 100;
    const unsigned kStreamBufferBytes = 64000;
    const int kRawBytes = 4;

    // The kit calls this when its device list changes.
    int AudioSystemCallback(AudioKitSystem* system, int type, void*, void*)
    {
        // Other callback types need no action and are answered with OK.
        if (type != 0)
            return kAudioOK;
        int drivers = 0;
        int result = system->GetNumDrivers(&drivers);
        if (result != kAudioOK)
            return result;
        // With no device left there is nothing to switch to, and that is not an error.
        if (drivers == 0)
            return kAudioOK;
        // Driver 0 is chosen whatever was in use before, so output moves to the first device of
        // the new list.
        result = system->SetDriver(0);
        if (result != kAudioOK)
            LOG_AT_UNIT(std::string("Audio kit failed to initialize default device...(") + AudioKitErrorString(result) + ")",
                        kError, kCallbacksUnit, __LINE__, 0);
        return result;
    }

    // The loopback device mixes by the engine's clock: a run on a fixed step
    // mixes the same samples every time.
    double EngineAudioClock()
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetRealtimeSinceStartup() : 0.0;
    }

    // The hooks are plain function pointers without an object, so each stage looks the manager up
    // when it is called and does nothing if there is none.
    void StageFixedUpdate()
    {
        if (AudioManager* m = GetAudioManagerPtr())
            m->FixedUpdate();
    }
    void StageUpdate()
    {
        if (AudioManager* m = GetAudioManagerPtr())
            m->Update();
    }
    void StageSetPause(bool pause)
    {
        if (AudioManager* m = GetAudioManagerPtr())
            m->SetPause(pause);
    }

    // Calls f on a list of pointers gathered beforehand, so f may change the objects' state freely
    // but must not destroy one that is still to come. T has to be the class of classID or a base
    // of it, as the cast is unchecked.
    template<class T, class F>
    void ForEachObject(int classID, F f)
    {
        // The effect classes exist only when they were registered.
        if (!Object::IsClassRegistered(classID))
            return;
        std::vector<Object*> objects;
        Object::FindAllDerivedObjectPointers(classID, &objects);
        for (Object* o : objects)
            f(*static_cast<T*>(o));
    }
}

namespace
{
    std::vector<std::pair<SoundSystemClosingListener, void*>> gClosingListeners;
}

void AddSoundSystemClosingListener(SoundSystemClosingListener listener, void* data)
{
    // Taking out an equal pair first keeps a listener in the list once, so adding it twice still
    // gives one call per close. The pair is matched on both function and data, so one function can
    // serve several owners.
    RemoveSoundSystemClosingListener(listener, data);
    gClosingListeners.emplace_back(listener, data);
}

void RemoveSoundSystemClosingListener(SoundSystemClosingListener listener, void* data)
{
    gClosingListeners.erase(std::remove(gClosingListeners.begin(), gClosingListeners.end(), std::make_pair(listener, data)),
                            gClosingListeners.end());
}

IMPLEMENT_CLASS_HAS_INIT(AudioManager)
IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetManagerPtrFromContext(ManagerContext::kAudioManager));
}

AudioManager& GetAudioManager()
{
    // For callers that know the manager exists; there is no null check here, unlike in
    // GetAudioSystem.
    return *GetAudioManagerPtr();
}

AudioKitSystem* GetAudioSystem()
{
    AudioManager* m = GetAudioManagerPtr();
    return m ? m->GetSoundSystem() : nullptr;
}

void AudioManager::InitializeClass()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.AudioFixedUpdate = &StageFixedUpdate;
    hooks.AudioUpdate = &StageUpdate;
    hooks.AudioSetPause = &StageSetPause;
}

void AudioManager::CleanupClass()
{
}

AudioManager::AudioManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
{
    AssignDefaultSettings();
}

// Shared by the constructor and ResetToDefaults. The values reach the kit only when WakeUp or a
// start of the sound system sends them. A buffer size of 0 means that ConfigureSoundOutput leaves
// the kit's own size alone.
void AudioManager::AssignDefaultSettings()
{
    m_Volume = 1.0F;
    m_SpeedOfSound = 347.0F;
    m_DopplerFactor = 1.0F;
    m_DefaultSpeakerMode = kAudioSpeakerStereo;
    m_RolloffScale = 1.0F;
    m_DSPBufferSize = 0;
}

AudioManager::~AudioManager()
{
    if (m_SoundSystem)
    {
        // Channels, effects, groups and sounds have to go while the system still exists; Close
        // alone keeps the system object, so Release follows here.
        CloseSoundSystem();
        m_SoundSystem->Release();
        m_SoundSystem = nullptr;
    }
    // The nodes belong to objects that may outlive the manager, so the lists let go of them here.
    m_Sources.Clear();
    m_PausedSources.Clear();
    m_Listeners.Clear();
    m_ScheduledSources.Clear();
    m_ReverbZones.Clear();
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    // The quoted names identify the fields in stored data, so they keep their mixed spelling; a
    // renamed one would no longer match data written earlier.
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kShownSetting);
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.TransferWithTypeString(m_DefaultSpeakerMode, "Default Speaker Mode", "SInt32");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
}

void AudioManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    AssignDefaultSettings();
}

// Code and text change under one lock, so a reader on another thread never meets a half-written
// string. The two getters lock separately, so a new error can still arrive between calls to them.
void AudioManager::StoreError(int code)
{
    std::lock_guard<std::mutex> lock(m_ErrorLock);
    m_LastErrorCode = code;
    m_LastErrorText = AudioKitErrorString(code);
}

std::string AudioManager::GetLastErrorText() const
{
    std::lock_guard<std::mutex> lock(m_ErrorLock);
    return m_LastErrorText;
}

int AudioManager::GetLastErrorCode() const
{
    std::lock_guard<std::mutex> lock(m_ErrorLock);
    return m_LastErrorCode;
}

// Returns true on success, so start-up steps can be chained as "if not reported fine, stop". A
// failure is both stored and logged; the sound creation methods further down store theirs without
// logging.
bool AudioManager::Report(int code, const char* prefix, bool warning)
{
    if (code == kAudioOK)
        return true;
    StoreError(code);
    LOG_AT_UNIT(std::string(prefix) + AudioKitErrorString(code), warning ? kScriptingWarning : kError, kManagerUnit,
                __LINE__, 0);
    return false;
}

// Runs the start-up steps in order and stops at the first failure. m_SoundSystem can then be set
// while the channel groups are still null, so users of a group test it on its own.
bool AudioManager::InitializeSoundSystem()
{
    // After CloseSoundSystem the system object is still there and is configured again rather than
    // created anew.
    if (m_SoundSystem == nullptr)
    {
        int result = AudioKitSystem::Create(&m_SoundSystem);
        if (!Report(result, "Audio kit failed to initialize ... "))
            return false;
    }
    if (!ConfigureSoundOutput())
        return false;
    m_SoundSystem->SetRenderClock(&EngineAudioClock);
    if (!Report(m_SoundSystem->SetStreamBufferSize(kStreamBufferBytes, kRawBytes), "Audio kit failed to initialize ... "))
        return false;
    if (!Report(m_SoundSystem->SetCallback(&AudioSystemCallback), "Audio kit failed to setup system callbacks ... "))
        return false;
    if (!Report(m_SoundSystem->Set3DRolloffCallback(&AudioRolloffCallback), "Audio kit failed to setup channel callbacks ... "))
        return false;
    if (!Report(m_SoundSystem->GetMasterChannelGroup(&m_MasterGroup), "Audio kit failed to setup channel groups ... "))
        return false;
    if (!Report(m_SoundSystem->CreateChannelGroup(nullptr, &m_SecondaryGroup), "Audio kit failed to setup channel groups ... "))
        return false;
    m_SecondaryGroup->SetVolume(1.0F);
    // Records the mode asked for, not the one ConfigureSoundOutput may have lowered it to. WakeUp
    // compares this with the setting, so on a device with fewer speakers it would otherwise reload
    // the system on each wake.
    m_SpeakerModeInUse = m_DefaultSpeakerMode;
    return true;
}

// Chooses output, speaker mode and buffer size first and calls Init last. A failed speaker mode is
// only a warning and start-up goes on; the other failures end it.
bool AudioManager::ConfigureSoundOutput()
{
    int drivers = 0;
    m_SoundSystem->GetNumDrivers(&drivers);
    // Without a device the kit gets its silent output, so the rest of the start-up and the game's
    // audio calls run the same way.
    if (drivers == 0 &&
        !Report(m_SoundSystem->SetOutput(kAudioOutputNoSound), "Audio kit failed to initialize nosound device... "))
        return false;
    // Said once a process, in place of what the sound libraries would print
    // about the device they did not find.
    static bool silenceSaid = false;
    if (drivers == 0 && !silenceSaid)
    {
        silenceSaid = true;
        PrintConsoleMessage("no sound device: the game runs silent\n");
    }
    int driver = 0;
    int result = m_SoundSystem->GetDriver(&driver);
    if (result == kAudioOK)
        result = m_SoundSystem->GetDriverCaps(driver, &m_DriverSpeakerMode);
    if (!Report(result, "Audio kit failed to get driver capabilities ... "))
        return false;

    // The setting is lowered to the driver's mode when that has the smaller value. Prologic is
    // exempt and is passed on as set, whatever the driver reports.
    m_SpeakerModeInUse = m_DefaultSpeakerMode;
    if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != kAudioSpeakerPrologic)
        m_SpeakerModeInUse = m_DriverSpeakerMode;
    Report(m_SoundSystem->SetSpeakerMode(m_SpeakerModeInUse), "Audio kit failed to set speaker mode ... ", true);

    // Stored by the kit for a handheld's audio session; nothing here reads it.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool overrideMusic = settings && settings->overrideIPodMusic;
    AudioKitDriverData data;
    data.category = overrideMusic ? 2 : 1;
    data.forceSpeaker = 0;
    data.mixWithOthers = overrideMusic ? 0 : 1;

    if (m_DSPBufferSize != 0 &&
        !Report(m_SoundSystem->SetDSPBufferSize(unsigned(m_DSPBufferSize), 4), "Audio kit failed to set DSP Buffer size ... "))
        return false;
    return Report(m_SoundSystem->Init(kMaxChannels, 0, &data), "Audio kit failed to initialize ... ");
}

void AudioManager::WakeUp(int mode)
{
    Super::WakeUp(mode);
    // Only the manager of the context owns the sound system (a global
    // manager wakes while it is read, before the context holds it); another
    // copy being read or written stays silent.
    if (GetAudioManagerPtr() != nullptr && GetAudioManagerPtr() != this)
        return;
    // Only a missing system is started here. The result is not looked at: what matters below is
    // whether a system object exists.
    if (m_SoundSystem == nullptr)
    {
        InitializeSoundSystem();
        if (m_SoundSystem == nullptr)
            return;
    }
    if (m_SpeakerModeInUse != m_DefaultSpeakerMode)
    {
        ReloadSoundSystem();
        if (m_SoundSystem == nullptr)
            return;
    }
    // Sent on every wake, so a changed volume, Doppler factor or rolloff scale takes effect
    // without a reload. The group is null when start-up stopped early.
    if (m_MasterGroup)
        m_MasterGroup->SetVolume(m_Volume);
    m_SoundSystem->Set3DSettings(m_DopplerFactor, 1.0F, m_RolloffScale);
}

// Closes and restarts the system, then gives clips, reverb zones and effect units their kit
// objects back. The restart must come first, since they are made from the new system and its new
// master group.
void AudioManager::ReloadSoundSystem()
{
    CloseSoundSystem();
    InitializeSoundSystem();
    ForEachObject<AudioClip>(ClassID_AudioClip, [](AudioClip& clip) { clip.Reload(); });
    for (IntrusiveListNode* node = m_ReverbZones.front(); node && node != m_ReverbZones.end(); node = node->GetNext())
        node->GetData<AudioReverbZone>()->Activate();
    for (IntrusiveListNode* node = m_Listeners.front(); node && node != m_Listeners.end(); node = node->GetNext())
        node->GetData<AudioListener>()->AttachEffectUnits();
}

// Releases from the outside in: outside listeners, playing channels, effect DSPs and reverbs, the
// groups they ran in, the clips' sounds, and the system last. The group pointers are cleared so
// that nothing reaches a released group before the next start. m_SoundSystem itself stays set for
// a restart.
void AudioManager::CloseSoundSystem()
{
    if (m_SoundSystem == nullptr)
        return;
    // A listener removes itself as it drops its sound.
    const auto listeners = gClosingListeners;
    // The loop walks a copy because callbacks change the list. Looking each entry up again skips
    // one that an earlier callback has removed, whose data may be gone by now.
    for (const auto& listener : listeners)
        if (std::find(gClosingListeners.begin(), gClosingListeners.end(), listener) != gClosingListeners.end())
            listener.first(m_SoundSystem, listener.second);
    ForEachObject<AudioSource>(ClassID_AudioSource, [](AudioSource& source) { source.ReleaseChannels(); });
    // Every unit's DSP goes with the system: the listeners' units, and any
    // whose source or listener has gone, which would keep a dead DSP.
    ForEachObject<AudioFilter>(ClassID_AudioFilter, [](AudioFilter& unit) { unit.ReleaseDSP(); });
    ForEachObject<AudioReverbZone>(ClassID_AudioReverbZone, [](AudioReverbZone& zone) { zone.ReleaseReverb(); });
    if (m_SecondaryGroup)
        m_SecondaryGroup->Release();
    m_SecondaryGroup = nullptr;
    if (m_MasterGroup)
        m_MasterGroup->Release();
    m_MasterGroup = nullptr;
    ForEachObject<AudioClip>(ClassID_AudioClip, [](AudioClip& clip) { clip.ReleaseSound(); });
    m_SoundSystem->Close();
}

void AudioManager::Update()
{
    if (m_SoundSystem == nullptr)
        return;
    // The lock is held over the whole loop, so the sources scheduled since the last frame start
    // together and not spread over several mixes.
    m_SoundSystem->LockDSP();
    for (IntrusiveListNode* node = m_ScheduledSources.front(); node && node != m_ScheduledSources.end();)
    {
        IntrusiveListNode* next = node->GetNext();
        AudioSource& source = *node->GetData<AudioSource>();
        // The source's own flag decides, so one that was paused while it waited stays silent.
        m_SoundSystem->ChannelSetPaused(source.GetMainChannel(), source.IsPausedFlag());
        // The loop walks the schedule nodes, and this is the source's other node, so the walk is
        // not disturbed. Being in m_Sources now, the source is also updated in this same frame.
        m_Sources.PushBack(source.GetListNode());
        node = next;
    }
    m_SoundSystem->UnlockDSP();
    m_ScheduledSources.Clear();

    // A component may stop or remove itself during its update: take the next
    // node first.
    for (IntrusiveListNode* node = m_Listeners.front(); node && node != m_Listeners.end();)
    {
        IntrusiveListNode* next = node->GetNext();
        node->GetData<AudioListener>()->Update();
        node = next;
    }
    // Sources come after the listeners because they measure their distance from one, and its
    // position should be this frame's.
    for (IntrusiveListNode* node = m_Sources.front(); node && node != m_Sources.end();)
    {
        IntrusiveListNode* next = node->GetNext();
        node->GetData<AudioSource>()->Update();
        node = next;
    }
    for (IntrusiveListNode* node = m_ReverbZones.front(); node && node != m_ReverbZones.end();)
    {
        IntrusiveListNode* next = node->GetNext();
        node->GetData<AudioReverbZone>()->Update();
        node = next;
    }
    // Last, so the kit works with the positions and settings the components have just sent.
    m_SoundSystem->Update();
}

void AudioManager::FixedUpdate()
{
    if (m_SoundSystem == nullptr)
        return;
    // Reverb zones have no fixed step. As in Update, the next node is taken before the call, since
    // the component may leave the list during it.
    for (IntrusiveListNode* node = m_Listeners.front(); node && node != m_Listeners.end();)
    {
        IntrusiveListNode* next = node->GetNext();
        node->GetData<AudioListener>()->FixedUpdate();
        node = next;
    }
    for (IntrusiveListNode* node = m_Sources.front(); node && node != m_Sources.end();)
    {
        IntrusiveListNode* next = node->GetNext();
        node->GetData<AudioSource>()->FixedUpdate();
        node = next;
    }
}

void AudioManager::SetPause(bool pause)
{
    if (pause)
    {
        for (IntrusiveListNode* node = m_Sources.front(); node && node != m_Sources.end();)
        {
            IntrusiveListNode* next = node->GetNext();
            AudioSource& source = *node->GetData<AudioSource>();
            // Only sources that are playing move to m_PausedSources. One the game had paused
            // itself stays where it is, so the resume below does not start it.
            if (source.IsPlaying())
            {
                source.Pause();
                m_PausedSources.PushBack(source.GetListNode());
            }
            node = next;
        }
    }
    else
    {
        // Play moves each source back to m_Sources.
        while (IntrusiveListNode* node = m_PausedSources.front())
        {
            AudioSource& source = *node->GetData<AudioSource>();
            source.Play();
            // When Play has not moved the node, it is still at the front and the loop would never
            // end, so it is moved by hand.
            if (node->IsInList() && m_PausedSources.front() == node)
                m_Sources.PushBack(*node);
        }
    }
}

void AudioManager::AddSource(AudioSource& source)
{
    m_Sources.PushBack(source.GetListNode());
}

// Takes the source out of the playing or paused list, so it gets no updates while it waits. The
// next Update sets its channel's pause state and puts it into m_Sources.
void AudioManager::ScheduleSourceStart(AudioSource& source)
{
    source.GetListNode().RemoveFromList();
    m_ScheduledSources.PushBack(source.GetScheduleNode());
}

// Clears both nodes, so it serves for a source in any state: waiting, playing or paused.
void AudioManager::UnscheduleSource(AudioSource& source)
{
    source.GetListNode().RemoveFromList();
    source.GetScheduleNode().RemoveFromList();
}

void AudioManager::AddReverbZone(AudioReverbZone& zone)
{
    m_ReverbZones.PushBack(zone.GetListNode());
}

void AudioManager::AddListener(AudioListener& listener)
{
    // Added at the back, where GetListener looks. The newest listener therefore takes over, and
    // when it is removed the one before it is at the back again.
    m_Listeners.PushBack(listener.GetListNode());
}

void AudioManager::RemoveListener(AudioListener& listener)
{
    listener.GetListNode().RemoveFromList();
}

AudioListener* AudioManager::GetListener() const
{
    IntrusiveListNode* node = m_Listeners.back();
    return node ? node->GetData<AudioListener>() : nullptr;
}

void AudioManager::Set3DListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                                           const Vector3f& up)
{
    if (m_SoundSystem == nullptr)
        return;
    // Every listener writes to the same slot 0. The manager walks its list from the front, so
    // within one pass the values of the listener added last are the ones that stay.
    m_SoundSystem->Set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

// Returns 1 when the object or any parent above it has a Rigidbody, so the caller measures
// velocity in the fixed step, and 2 for the frame update. 0 is never returned; callers use it for
// "not decided yet".
int AudioManager::GetVelocityUpdateMode(Vexel::GameObject& go)
{
    if (go.QueryComponentByClassID(ClassID_Rigidbody))
        return 1;
    Transform* transform = go.QueryComponent<Transform>();
    for (Transform* t = transform ? transform->GetParent() : nullptr; t; t = t->GetParent())
        if (t->GetGameObject().QueryComponentByClassID(ClassID_Rigidbody))
            return 1;
    return 2;
}

// Returns null without a system or on failure, with the reason in the last error. info is taken by
// value, so the changes made to it here do not reach the caller.
AudioKitSound* AudioManager::CreateSound(const char* nameOrData, AudioKitCreateInfo info, unsigned mode, bool useHardware)
{
    if (m_SoundSystem == nullptr)
        return nullptr;
    // The flag outlives the call: the kit reads it while it creates.
    bool softwareFlag = !useHardware;
    if (mode & kAudioCreateStream)
    {
        if (info.suggestedSoundType == 13)
            info.suggestedSoundType = 24;
        info.codecData = &softwareFlag;
    }
    AudioKitSound* sound = nullptr;
    int result = m_SoundSystem->CreateSound(nameOrData, mode, &info, &sound);
    // A format error gets one second try with type 13, whatever type was suggested before; the
    // other errors are final at once.
    if (result == kAudioErrFormat)
    {
        info.suggestedSoundType = 13;
        result = m_SoundSystem->CreateSound(nameOrData, mode, &info, &sound);
    }
    if (result != kAudioOK)
    {
        StoreError(result);
        return nullptr;
    }
    // Looping is switched off whatever mode was asked for, so a caller that wants it has to turn
    // it on afterwards.
    sound->SetMode(kAudioLoopOff);
    return sound;
}

// Channel 0 stands for "no channel": it is returned without a system and when the kit refuses.
AudioChannel AudioManager::PlaySound(AudioKitSound* sound, bool paused)
{
    if (m_SoundSystem == nullptr)
        return 0;
    AudioChannel channel = 0;
    int result = m_SoundSystem->PlaySound(sound, paused, &channel);
    if (result != kAudioOK)
    {
        StoreError(result);
        return 0;
    }
    return channel;
}

int AudioDownloadOpen(const char* name, int, unsigned* fileSize, void** handle, void** userData)
{
    // The name is no string but the WWW pointer that CreateDownloadStream passed in its place.
    WWW* download = reinterpret_cast<WWW*>(const_cast<char*>(name));
    if (download == nullptr || fileSize == nullptr || handle == nullptr || userData == nullptr)
        return kAudioErrInvalidParam;
    download->LockPartialData();
    const int received = download->GetPartialSize();
    // Opening needs at least one byte; until then the kit is told that the file is not ready.
    if (received <= 0)
    {
        download->UnlockPartialData();
        return kAudioErrNotReady;
    }
    // The total is estimated from the share received. A download that
    // cannot tell its progress (no length announced) would divide by zero:
    // its size is taken as unknown, the largest the record holds.
    const float progress = download->GetProgress();
    // With 30000 bytes received at progress 0.25 the estimate is 120000. At progress 0 the
    // estimate is 0, which fails the test below and leaves the size unknown.
    const double estimate = progress > 0.0F ? double(received) / double(progress) : 0.0;
    UInt32 size = 0xFFFFFFFFu;
    // The upper bound keeps the conversion to UInt32 in range. Rounding could put the estimate
    // below what has already arrived, so the received count is the minimum.
    if (std::isfinite(estimate) && estimate > 0.0 && estimate < 4294967295.0)
        size = std::max(UInt32(received), UInt32(estimate));
    // The record holds the read position and size for this one opening; AudioDownloadClose deletes
    // it. The download itself is not owned.
    DownloadFileRecord* record = new DownloadFileRecord();
    record->download = download;
    record->size = size;
    *fileSize = size;
    *handle = download;
    *userData = record;
    download->UnlockPartialData();
    return kAudioOK;
}

int AudioDownloadClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return kAudioErrInvalidParam;
    delete static_cast<DownloadFileRecord*>(userData);
    return kAudioOK;
}

int AudioDownloadRead(void* handle, void* buffer, unsigned bytes, unsigned* bytesRead, void* userData)
{
    DownloadFileRecord* record = static_cast<DownloadFileRecord*>(userData);
    if (handle == nullptr || record == nullptr || bytesRead == nullptr || (buffer == nullptr && bytes != 0))
        return kAudioErrInvalidParam;
    WWW* download = static_cast<WWW*>(handle);
    *bytesRead = 0;
    download->LockPartialData();
    const UInt32 arrived = UInt32(std::max(0, download->GetPartialSize()));
    // A seek may have gone past the data received so far. Checking this first also keeps the
    // unsigned subtraction below from wrapping.
    if (arrived < record->position)
    {
        download->UnlockPartialData();
        return kAudioErrNotReady;
    }
    // With 1000 bytes arrived, position 800 and 512 asked for, 200 are copied, the position
    // becomes 1000 and the result is end of file.
    const unsigned n = std::min(bytes, unsigned(arrived - record->position));
    if (n != 0)
        std::memcpy(buffer, download->GetPartialData() + record->position, n);
    record->position += n;
    *bytesRead = n;
    download->UnlockPartialData();
    return n < bytes ? kAudioErrFileEOF : kAudioOK;
}

int AudioDownloadSeek(void* handle, unsigned position, void* userData)
{
    DownloadFileRecord* record = static_cast<DownloadFileRecord*>(userData);
    if (handle == nullptr || record == nullptr)
        return kAudioErrInvalidParam;
    WWW* download = static_cast<WWW*>(handle);
    AudioClip* clip = download->GetAudioClip();
    // A position equal to the size is accepted. With an unknown size any position passes, and
    // AudioDownloadRead answers "not ready" until the data gets there.
    if ((clip && clip->IsRealtimeStream()) || position > record->size)
        return kAudioErrFileCouldNotSeek;
    record->position = position;
    return kAudioOK;
}

int AudioClipPCMRead(AudioKitSound* sound, void* data, unsigned bytes)
{
    void* user = nullptr;
    if (sound == nullptr || sound->GetUserData(&user) != kAudioOK || user == nullptr)
        return kAudioErrInvalidParam;
    return static_cast<AudioClip*>(user)->ReadPCM(data, bytes);
}

AudioKitSound* AudioManager::CreateDownloadStream(WWW* download, bool is3D, int type, int format, int frequency, int channels)
{
    if (m_SoundSystem == nullptr || download == nullptr)
        return nullptr;
    unsigned mode = (is3D ? kAudio3D : kAudio2D) | kAudioSoftware | kAudioCreateStream | kAudioLoopNormal |
                    kAudio3DCustomRolloff;
    // The two flags exclude each other: type 13 gets accurate time, the other types ignore tags.
    // Type 16 is also opened raw, so format, frequency and channels below have to describe its
    // data.
    mode |= type == 13 ? kAudioAccurateTime : kAudioIgnoreTags;
    if (type == 16)
        mode |= kAudioOpenRaw;
    AudioKitCreateInfo info;
    info.size = 124;
    info.decodeBufferSize = 16384;
    info.format = format;
    info.defaultFrequency = frequency;
    info.channels = channels;
    info.suggestedSoundType = type;
    info.userData = download;
    info.fileOpen = &AudioDownloadOpen;
    info.fileClose = &AudioDownloadClose;
    info.fileRead = &AudioDownloadRead;
    info.fileSeek = &AudioDownloadSeek;
    AudioKitSound* sound = nullptr;
    // The download goes in as the name, and AudioDownloadOpen casts it back. The callbacks keep
    // using this bare pointer, so the download has to outlive the sound.
    int result = m_SoundSystem->CreateSound(reinterpret_cast<const char*>(download), mode, &info, &sound);
    if (result != kAudioOK)
    {
        StoreError(result);
        return nullptr;
    }
    sound->SetUserData(download);
    return sound;
}

// Makes a stream with no file behind it: the name is null and the samples come from
// AudioClipPCMRead.
AudioKitSound* AudioManager::CreatePCMStream(AudioClip* clip, bool is3D)
{
    if (m_SoundSystem == nullptr || clip == nullptr)
        return nullptr;
    unsigned mode = kAudioOpenUser | kAudioCreateStream | kAudioSoftware | kAudioLoopNormal | kAudioIgnoreTags |
                    kAudio3DCustomRolloff | (is3D ? kAudio3D : kAudio2D);
    AudioKitCreateInfo info;
    info.size = 124;
    info.length = 0;
    info.channels = 1;
    info.defaultFrequency = 22050;
    info.format = 2;
    info.decodeBufferSize = 4096;
    info.pcmReadCallback = &AudioClipPCMRead;
    info.userData = clip;
    AudioKitSound* sound = nullptr;
    int result = m_SoundSystem->CreateSound(nullptr, mode, &info, &sound);
    if (result != kAudioOK)
    {
        StoreError(result);
        return nullptr;
    }
    // AudioClipPCMRead finds its clip through this pointer, so the clip has to live as long as the
    // stream does.
    sound->SetUserData(clip);
    return sound;
}
