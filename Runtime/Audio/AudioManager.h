#pragma once
#include <mutex>
#include <string>
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/IntrusiveList.h"

class AudioSource;
class AudioListener;
class AudioClip;
class AudioReverbZone;
class WWW;
namespace Vexel { class GameObject; }

// The project's audio settings and the one sound system: set up from the
// settings when the manager wakes, it starts the sources that were asked to
// play since the last frame under one DSP lock, updates listeners and
// sources each frame and fixed step, and pauses what plays with the player.
// Without a system object every operation returns at once.
class AudioManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AudioManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(AudioManager)
public:
    AudioManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioManager() override;

    // Installs the player-loop stages.
    static void InitializeClass();
    static void CleanupClass();

    void WakeUp(int mode) override;
    void ResetToDefaults() override;

    bool InitializeSoundSystem();
    bool ConfigureSoundOutput();
    void CloseSoundSystem();
    void ReloadSoundSystem();

    void Update();
    void FixedUpdate();
    void SetPause(bool pause);

    void AddSource(AudioSource& source);
    void ScheduleSourceStart(AudioSource& source);
    void UnscheduleSource(AudioSource& source);
    void AddReverbZone(AudioReverbZone& zone);
    const IntrusiveList& GetReverbZones() const { return m_ReverbZones; }
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    AudioListener* GetListener() const;
    void Set3DListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                                 const Vector3f& up);
    static int GetVelocityUpdateMode(Vexel::GameObject& go);

    AudioKitSound* CreateSound(const char* nameOrData, AudioKitCreateInfo info, unsigned mode, bool useHardware);
    AudioChannel PlaySound(AudioKitSound* sound, bool paused);
    // A looping stream read from a download through the file callbacks
    // below; null (the error stored) when the kit refuses it.
    AudioKitSound* CreateDownloadStream(WWW* download, bool is3D, int type, int format, int frequency, int channels);
    // A looping stream of the clip's queued 16-bit mono PCM at 22050 Hz.
    AudioKitSound* CreatePCMStream(AudioClip* clip, bool is3D);

    AudioKitSystem* GetSoundSystem() const { return m_SoundSystem; }
    AudioKitChannelGroup* GetMasterGroup() const { return m_MasterGroup; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetVolume() const { return m_Volume; }
    int GetDefaultSpeakerMode() const { return m_DefaultSpeakerMode; }
    int GetSpeakerModeInUse() const { return m_SpeakerModeInUse; }
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }

    // Stored by every failed kit call the manager makes; the loading thread
    // makes sounds too, so both go under one lock.
    std::string GetLastErrorText() const;
    int GetLastErrorCode() const;
    void StoreError(int code);

    // Settings as the data reader sets them; followed by WakeUp like a read.
    void SetVolume(float volume) { m_Volume = volume; }
    void SetDopplerFactor(float factor) { m_DopplerFactor = factor; }
    void SetDefaultSpeakerMode(int mode) { m_DefaultSpeakerMode = mode; }
    void SetRolloffScale(float scale) { m_RolloffScale = scale; }
    void SetDSPBufferSize(int size) { m_DSPBufferSize = size; }

    // The lists, read by tests.
    const IntrusiveList& GetSources() const { return m_Sources; }
    const IntrusiveList& GetPausedSources() const { return m_PausedSources; }
    const IntrusiveList& GetScheduledSources() const { return m_ScheduledSources; }

private:
    bool Report(int code, const char* prefix, bool warning = false);
    void AssignDefaultSettings();

    float m_Volume;
    float m_SpeedOfSound;
    float m_DopplerFactor;
    int m_DefaultSpeakerMode;
    float m_RolloffScale;
    int m_DSPBufferSize;

    IntrusiveList m_Sources;
    IntrusiveList m_PausedSources;
    IntrusiveList m_Listeners;
    IntrusiveList m_ScheduledSources;
    IntrusiveList m_ReverbZones;
    AudioKitSystem* m_SoundSystem = nullptr;
    AudioKitChannelGroup* m_MasterGroup = nullptr;
    AudioKitChannelGroup* m_SecondaryGroup = nullptr;
    int m_SpeakerModeInUse = kAudioSpeakerStereo;
    int m_DriverSpeakerMode = kAudioSpeakerStereo;
    mutable std::mutex m_ErrorLock;
    std::string m_LastErrorText;
    int m_LastErrorCode = 0;
};

// The file callbacks of download streams: the name opened is the download.
struct DownloadFileRecord
{
    UInt32 zero = 0;
    WWW* download = nullptr;
    UInt32 position = 0;
    UInt32 size = 0; // estimated from the bytes received and the progress
};
int AudioDownloadOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
int AudioDownloadClose(void* handle, void* userData);
int AudioDownloadRead(void* handle, void* buffer, unsigned bytes, unsigned* bytesRead, void* userData);
int AudioDownloadSeek(void* handle, unsigned position, void* userData);
// The PCM callback of fed clips.
int AudioClipPCMRead(AudioKitSound* sound, void* data, unsigned bytes);

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();
// The kit system of the manager in the context, or null.
AudioKitSystem* GetAudioSystem();

// Sounds made outside the engine's objects (a movie's) are freed with every
// other sound when the system closes (at shutdown, or when a new speaker
// mode reloads it): their owner is told first, while the system still holds
// them, so that it drops its handles instead of releasing them later.
typedef void (*SoundSystemClosingListener)(AudioKitSystem* system, void* data);
void AddSoundSystemClosingListener(SoundSystemClosingListener listener, void* data);
void RemoveSoundSystemClosingListener(SoundSystemClosingListener listener, void* data);
