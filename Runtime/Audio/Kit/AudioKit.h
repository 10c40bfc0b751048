#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Audio/Kit/AudioKitDecoder.h"
#include "Runtime/Math/Vector3.h"

// The audio kit: a system, its sounds, channels and channel groups. The
// engine's audio code talks only to these classes; they are the one place
// that knows the mixing library underneath. Every call returns a result
// code (0 success) that AudioKitErrorString turns into text.
//
// Without an output driver the system opens a loopback device: nothing is
// heard, and the mix advances only when the system renders it, either by
// its render clock in Update or by RenderLoopback. So a run driven by a
// fixed clock mixes the same samples every time.

enum AudioKitResult
{
    kAudioOK = 0,
    kAudioErrChannelAlloc = 4,
    kAudioErrFileBad = 18,
    kAudioErrFileCouldNotSeek = 20,
    kAudioErrFileEOF = 22,
    kAudioErrFileNotFound = 23,
    kAudioErrFormat = 25,
    kAudioErrInitialization = 29,
    kAudioErrInitialized = 30,
    kAudioErrInvalidHandle = 36,
    kAudioErrInvalidParam = 37,
    kAudioErrOutputInit = 51,
    kAudioErrNotReady = 56,
    kAudioErrUnsupported = 60,
};

// The kit's text for a code; every text ends in a blank.
const char* AudioKitErrorString(int code);

enum AudioKitMode : unsigned
{
    kAudioLoopOff = 1u << 0,
    kAudioLoopNormal = 1u << 1,
    kAudio2D = 1u << 3,
    kAudio3D = 1u << 4,
    kAudioSoftware = 1u << 6,
    kAudioCreateStream = 1u << 7,
    kAudioCreateCompressed = 1u << 9,
    kAudioOpenUser = 1u << 10,
    kAudioOpenMemory = 1u << 11,
    kAudioOpenRaw = 1u << 12,
    kAudioAccurateTime = 1u << 15,
    kAudioIgnoreTags = 1u << 25,
    kAudio3DCustomRolloff = 1u << 26,
};

enum AudioKitTimeUnit
{
    kAudioTimeMS = 1,
    kAudioTimePCM = 2,
};

enum AudioKitOutput
{
    kAudioOutputAuto = 0,
    kAudioOutputNoSound = 2,
};

enum AudioKitSpeakerMode
{
    kAudioSpeakerRaw = 0,
    kAudioSpeakerMono = 1,
    kAudioSpeakerStereo = 2,
    kAudioSpeakerQuad = 3,
    kAudioSpeakerSurround = 4,
    kAudioSpeaker5Point1 = 5,
    kAudioSpeaker7Point1 = 6,
    kAudioSpeakerPrologic = 7,
};

class AudioKitSystem;
class AudioKitSound;
class AudioKitChannelGroup;

// A channel: slot and generation. A handle whose sound has ended (or whose
// slot was taken again) answers kAudioErrInvalidHandle. 0 is no channel.
typedef uint32_t AudioChannel;

// The first argument of the file callbacks is the handle the open callback gave.
typedef int (*AudioKitFileOpen)(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
typedef int (*AudioKitFileClose)(void* handle, void* userData);
typedef int (*AudioKitFileRead)(void* handle, void* buffer, unsigned bytes, unsigned* bytesRead, void* userData);
typedef int (*AudioKitFileSeek)(void* handle, unsigned position, void* userData);
typedef int (*AudioKitPCMRead)(AudioKitSound* sound, void* data, unsigned bytes);

struct AudioKitCreateInfo
{
    int size = 0;
    unsigned length = 0;          // bytes of the image (or of raw PCM)
    unsigned fileOffset = 0;
    int channels = 0;
    int defaultFrequency = 0;
    int format = 0;               // raw sample format: 1 8-bit, 2 16-bit, 3 24-bit, 4 32-bit, 5 float
    unsigned decodeBufferSize = 0;
    AudioKitPCMRead pcmReadCallback = nullptr;
    void* userData = nullptr;
    int suggestedSoundType = 0;
    AudioKitFileOpen fileOpen = nullptr;
    AudioKitFileClose fileClose = nullptr;
    AudioKitFileRead fileRead = nullptr;
    AudioKitFileSeek fileSeek = nullptr;
    void* codecData = nullptr;
};

// What the engine hands the kit at initialisation on a handheld; stored.
struct AudioKitDriverData
{
    unsigned category = 0;
    unsigned char forceSpeaker = 0;
    unsigned char mixWithOthers = 0;
};

typedef int (*AudioKitSystemCallback)(AudioKitSystem* system, int type, void* data1, void* data2);
typedef float (*AudioKitRolloffCallback)(AudioChannel channel, float distance);

// Output drivers as the system sees them. The default probe counts the
// library's devices that open; tests install their own.
class AudioKitDriverProbe
{
public:
    virtual ~AudioKitDriverProbe() {}
    virtual int CountDrivers() = 0;
    virtual int ControlPanelSpeakerMode(int driver) = 0;
    virtual bool SpeakerModeSupported(int mode) = 0;
    // Null: the probe's drivers render on the loopback device.
    virtual const char* DeviceName(int driver) = 0;
};
void AudioKitSetDriverProbe(AudioKitDriverProbe* probe);

class AudioKitChannelGroup
{
public:
    int SetVolume(float volume);
    int GetVolume(float* volume) const;
    int AddGroup(AudioKitChannelGroup* child);
    int Release();
    const std::string& GetName() const { return m_Name; }

private:
    friend class AudioKitSystem;
    AudioKitSystem* m_System = nullptr;
    std::string m_Name;
    float m_Volume = 1.0F;
    AudioKitChannelGroup* m_Parent = nullptr;
};

class AudioKitSound
{
public:
    int GetFormat(int* type, int* format, int* channels, int* bits) const;
    int GetDefaults(float* frequency) const;
    int GetLength(unsigned* length, int unit) const;
    int GetMode(unsigned* mode) const;
    int SetMode(unsigned mode);
    int SetUserData(void* data);
    int GetUserData(void** data) const;
    // Ends every channel that plays the sound.
    int Release();

private:
    friend class AudioKitSystem;
    AudioKitSystem* m_System = nullptr;
    unsigned m_Mode = 0;
    int m_Type = 0;
    int m_Format = 0;
    int m_Channels = 0;
    int m_Bits = 0;
    int m_Frequency = 0;
    uint64_t m_Frames = 0;
    void* m_UserData = nullptr;
    unsigned m_Buffer = 0; // the decoded samples of a sample sound
    bool m_Streamed = false;
    // Where the image of a streamed or compressed sound lies.
    std::vector<uint8_t> m_Image;  // the kit's own copy (compressed sounds)
    const uint8_t* m_Memory = nullptr;
    size_t m_MemorySize = 0;
    std::string m_Path;
    const char* m_OpenName = nullptr; // what the file callbacks open
    bool m_UserFed = false;
    uint64_t m_FileOffset = 0;
    uint64_t m_FileLength = 0;
    AudioKitCreateInfo m_Info;
    AudioKitRawFormat m_Raw;
    std::unique_ptr<AudioKitDecoder> m_FirstDecoder; // opened at creation, used by the first playback
};

class AudioKitSystem
{
public:
    static int Create(AudioKitSystem** system);
    ~AudioKitSystem();

    int GetNumDrivers(int* count);
    int GetDriver(int* driver);
    int SetDriver(int driver);
    int GetDriverCaps(int driver, int* controlPanelSpeakerMode);
    int SetOutput(int output);
    int GetOutput(int* output) const;
    int SetSpeakerMode(int mode);
    int GetSpeakerMode(int* mode) const;
    int SetDSPBufferSize(unsigned length, int count);
    int GetDSPBufferSize(unsigned* length, int* count) const;
    int SetStreamBufferSize(unsigned size, int unit);
    int Init(int maxChannels, unsigned flags, const AudioKitDriverData* driverData);
    int Close();
    int Release();
    int SetCallback(AudioKitSystemCallback callback);
    int Set3DRolloffCallback(AudioKitRolloffCallback callback);
    int GetMasterChannelGroup(AudioKitChannelGroup** group);
    int CreateChannelGroup(const char* name, AudioKitChannelGroup** group);
    int Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    int Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const;
    int Set3DListenerAttributes(int listener, const Vector3f* position, const Vector3f* velocity,
                                const Vector3f* forward, const Vector3f* up);
    int Get3DListenerAttributes(int listener, Vector3f* position, Vector3f* velocity, Vector3f* forward, Vector3f* up) const;
    // nameOrData: a path, the image's address with kAudioOpenMemory, or
    // what the info's file callbacks open (handed to their open as is).
    // With kAudioOpenUser the info's PCM callback feeds the sound instead:
    // it never ends, and while the callback has nothing it waits.
    int CreateSound(const char* nameOrData, unsigned mode, AudioKitCreateInfo* info, AudioKitSound** sound);
    int PlaySound(AudioKitSound* sound, bool paused, AudioChannel* channel);
    // Channels unpaused while the lock is held start together at the unlock.
    int LockDSP();
    int UnlockDSP();
    int Update();
    // Called when the output device list changes.
    int NotifyDeviceListChanged();

    // Channels.
    int ChannelSetUserData(AudioChannel c, void* data);
    int ChannelGetUserData(AudioChannel c, void** data);
    int ChannelIsPlaying(AudioChannel c, bool* playing);
    int ChannelGetPaused(AudioChannel c, bool* paused);
    int ChannelSetPaused(AudioChannel c, bool paused);
    int ChannelStop(AudioChannel c);
    int ChannelSetMode(AudioChannel c, unsigned mode);
    int ChannelGetMode(AudioChannel c, unsigned* mode);
    int ChannelSetVolume(AudioChannel c, float volume);
    int ChannelGetVolume(AudioChannel c, float* volume);
    int ChannelSetFrequency(AudioChannel c, float frequency);
    int ChannelGetFrequency(AudioChannel c, float* frequency);
    int ChannelSetPan(AudioChannel c, float pan);
    int ChannelGetPan(AudioChannel c, float* pan);
    int ChannelSetMute(AudioChannel c, bool mute);
    int ChannelGetMute(AudioChannel c, bool* mute);
    int ChannelSetPriority(AudioChannel c, int priority);
    int ChannelGetPriority(AudioChannel c, int* priority);
    int ChannelSet3DMinMaxDistance(AudioChannel c, float minDistance, float maxDistance);
    int ChannelGet3DMinMaxDistance(AudioChannel c, float* minDistance, float* maxDistance);
    int ChannelSet3DDopplerLevel(AudioChannel c, float level);
    int ChannelGet3DDopplerLevel(AudioChannel c, float* level);
    int ChannelSet3DConeSettings(AudioChannel c, float insideAngle, float outsideAngle, float outsideVolume);
    int ChannelGet3DConeSettings(AudioChannel c, float* insideAngle, float* outsideAngle, float* outsideVolume);
    int ChannelSet3DConeOrientation(AudioChannel c, const Vector3f& orientation);
    int ChannelSet3DAttributes(AudioChannel c, const Vector3f* position, const Vector3f* velocity);
    int ChannelGet3DAttributes(AudioChannel c, Vector3f* position, Vector3f* velocity);
    int ChannelSet3DPanLevel(AudioChannel c, float level);
    int ChannelGet3DPanLevel(AudioChannel c, float* level);
    int ChannelSet3DSpread(AudioChannel c, float degrees);
    int ChannelGet3DSpread(AudioChannel c, float* degrees);
    int ChannelSetChannelGroup(AudioChannel c, AudioKitChannelGroup* group);
    int ChannelGetChannelGroup(AudioChannel c, AudioKitChannelGroup** group);
    int ChannelSetPosition(AudioChannel c, unsigned position, int unit);
    int ChannelGetPosition(AudioChannel c, unsigned* position, int unit);
    int ChannelGetCurrentSound(AudioChannel c, AudioKitSound** sound);

    // The loopback device. The render clock (seconds) drives Update's mix;
    // without one Update mixes nothing and only RenderLoopback advances.
    void SetRenderClock(std::function<double()> clock);
    int RenderLoopback(float* out, int frames);
    // Sees every block the loopback device mixes.
    void SetOutputCapture(std::function<void(const float* samples, int frames, int channels)> capture);
    bool IsLoopback() const { return m_Loopback; }
    int GetOutputRate() const { return m_OutputRate; }
    int GetOutputChannels() const { return m_OutputChannels; }
    const AudioKitDriverData& GetDriverData() const { return m_DriverData; }

    // Internal: used by sounds and groups.
    int ReleaseSound(AudioKitSound* sound);
    int ReleaseGroup(AudioKitChannelGroup* group);
    void ApplyAllGains();
    std::recursive_mutex& GetLock() { return m_Lock; }

private:
    struct QueuedBuffer
    {
        unsigned buffer;
        uint64_t start;
        unsigned frames;
    };
    struct Slot;

    AudioKitSystem();
    Slot* Resolve(AudioChannel c, int* result);
    void FreeSlot(Slot& slot);
    bool SlotFinished(Slot& slot);
    void ApplyGain(Slot& slot);
    void ApplyPlacement(Slot& slot);
    bool FillStream(Slot& slot, unsigned buffer, uint64_t* start, unsigned* frames);
    void ServiceStreams();
    void Apply3DRolloff();
    int MixBlocks(float* out, int frames);
    int OpenDevice();
    void CloseDevice();
    int OpenCallbackReader(const char* name, const AudioKitCreateInfo& info, std::unique_ptr<AudioKitReader>& reader);
    int CreateUserSound(unsigned mode, const AudioKitCreateInfo& info, AudioKitSound** out);
    std::unique_ptr<AudioKitDecoder> MakeUserDecoder(AudioKitSound* sound);
    void MakeCurrent();

    std::recursive_mutex m_Lock;
    std::vector<std::unique_ptr<Slot>> m_Slots;
    std::vector<AudioKitSound*> m_Sounds;
    std::vector<AudioKitChannelGroup*> m_Groups;
    AudioKitChannelGroup* m_Master = nullptr;
    void* m_Device = nullptr;
    void* m_Context = nullptr;
    bool m_Initialised = false;
    bool m_Loopback = false;
    int m_Output = kAudioOutputAuto;
    int m_Driver = 0;
    int m_SpeakerMode = kAudioSpeakerStereo;
    unsigned m_DSPBufferLength = 1024;
    int m_DSPBufferCount = 4;
    unsigned m_StreamBufferSize = 16384;
    int m_OutputRate = 44100;
    int m_OutputChannels = 2;
    AudioKitDriverData m_DriverData;
    AudioKitSystemCallback m_Callback = nullptr;
    AudioKitRolloffCallback m_Rolloff = nullptr;
    float m_DopplerScale = 1.0F, m_DistanceFactor = 1.0F, m_RolloffScale = 1.0F;
    Vector3f m_ListenerPosition, m_ListenerVelocity, m_ListenerForward, m_ListenerUp;
    int m_DSPLockDepth = 0;
    std::vector<unsigned> m_PendingStarts;
    std::function<double()> m_Clock;
    double m_ClockStart = 0.0;
    bool m_ClockStarted = false;
    uint64_t m_FramesRendered = 0;
    std::function<void(const float*, int, int)> m_Capture;
    std::vector<float> m_MixScratch;
};
