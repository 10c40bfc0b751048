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
class AudioKitDSP;
class AudioKitReverb;

// DSP effects a channel group can run. Each drives the mixing library's
// effect or filter of the same kind: low- and high-pass filter the dry
// signal of the group's channels (a shelf at the library's reference
// frequency, set from the cutoff), echo, chorus, distortion and reverb are
// effect sends beside it. Several effects on one path therefore act side
// by side rather than one after another.
enum AudioKitDSPType
{
    kAudioDSPLowPass = 1,
    kAudioDSPHighPass = 2,
    kAudioDSPEcho = 3,
    kAudioDSPChorus = 4,
    kAudioDSPDistortion = 5,
    kAudioDSPReverb = 6,
};

// Parameters by index. Levels in millibels where named so, mixes 0..1.
enum AudioKitDSPParameter
{
    kAudioLowPassCutoff = 0,       // Hz, 10..22000 (5000)
    kAudioLowPassResonance = 1,    // 1..10 (1); kept, no effect
    kAudioHighPassCutoff = 0,      // Hz, 10..22000 (5000)
    kAudioHighPassResonance = 1,   // 1..10 (1); kept, no effect
    kAudioEchoDelay = 0,           // ms, 10..5000 (500); the library's echo reaches 207 ms
    kAudioEchoDecayRatio = 1,      // 0..1 (0.5)
    kAudioEchoDryMix = 2,          // 0..1 (1)
    kAudioEchoWetMix = 3,          // 0..1 (1)
    kAudioChorusDryMix = 0,        // 0..1 (0.5)
    kAudioChorusWetMix1 = 1,       // 0..1 (0.5): the one tap the library has
    kAudioChorusWetMix2 = 2,       // kept, no effect
    kAudioChorusWetMix3 = 3,       // kept, no effect
    kAudioChorusDelay = 4,         // ms, 0.1..100 (40); the library's reaches 16 ms
    kAudioChorusRate = 5,          // Hz, 0..20 (0.8); the library's reaches 10 Hz
    kAudioChorusDepth = 6,         // 0..1 (0.03)
    kAudioChorusFeedback = 7,      // 0..1 (0)
    kAudioDistortionLevel = 0,     // 0..1 (0.5)
    kAudioReverbDryLevel = 0,      // mB, -10000..0 (0)
    kAudioReverbRoom = 1,          // mB (-10000)
    kAudioReverbRoomHF = 2,        // mB (0)
    kAudioReverbRoomRolloff = 3,   // 0..10 (0)
    kAudioReverbDecayTime = 4,     // s, 0.1..20 (1)
    kAudioReverbDecayHFRatio = 5,  // 0.1..2 (0.5)
    kAudioReverbReflections = 6,   // mB (-10000)
    kAudioReverbReflectionsDelay = 7, // s (0.02)
    kAudioReverbLevel = 8,         // mB (0)
    kAudioReverbDelay = 9,         // s (0.04)
    kAudioReverbDiffusion = 10,    // % (100)
    kAudioReverbDensity = 11,      // % (100)
    kAudioReverbHFReference = 12,  // Hz (5000)
    kAudioReverbRoomLF = 13,       // mB (0)
    kAudioReverbLFReference = 14,  // Hz (250)
};
const int kAudioDSPMaxParameters = 15;

// A reverb's properties in the kit's layout (levels in millibels).
struct AudioKitReverbProperties
{
    int instance;
    int environment;
    float environmentSize;
    float environmentDiffusion;
    int room;
    int roomHF;
    int roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int reflections;
    float reflectionsDelay;
    float reflectionsPan[3];
    int reverb;
    float reverbDelay;
    float reverbPan[3];
    float echoTime;
    float echoDepth;
    float modulationTime;
    float modulationDepth;
    float airAbsorptionHF;
    float hfReference;
    float lfReference;
    float roomRolloffFactor;
    float diffusion;
    float density;
    unsigned flags;
};
static_assert(sizeof(AudioKitReverbProperties) == 124, "the kit's reverb property block is 124 bytes");

// The kit's standard reverb presets, 0..26: off, generic, padded cell,
// room, bathroom, living room, stone room, auditorium, concert hall, cave,
// arena, hangar, carpeted hallway, hallway, stone corridor, alley, forest,
// city, mountains, quarry, plain, parking lot, sewer pipe, underwater,
// drugged, dizzy, psychotic. False for another index.
const int kAudioReverbPresetCount = 27;
bool AudioKitReverbPreset(int index, AudioKitReverbProperties* properties);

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
    // Appends a DSP that is in no group (Remove it from its group first).
    int AddDSP(AudioKitDSP* dsp);
    int GetNumDSPs(int* count) const;
    int GetDSP(int index, AudioKitDSP** dsp) const;
    int Release();
    const std::string& GetName() const { return m_Name; }

private:
    friend class AudioKitSystem;
    friend class AudioKitDSP;
    AudioKitSystem* m_System = nullptr;
    std::string m_Name;
    float m_Volume = 1.0F;
    AudioKitChannelGroup* m_Parent = nullptr;
    std::vector<AudioKitDSP*> m_DSPs;
};

class AudioKitDSP
{
public:
    int GetType(int* type) const;
    int SetParameter(int index, float value);
    int GetParameter(int index, float* value) const;
    int SetBypass(bool bypass);
    int GetBypass(bool* bypass) const;
    // Takes it out of its group; success when it was in none.
    int Remove();
    int GetGroup(AudioKitChannelGroup** group) const;
    int Release();

private:
    friend class AudioKitSystem;
    friend class AudioKitChannelGroup;
    AudioKitSystem* m_System = nullptr;
    int m_Type = 0;
    float m_Parameters[kAudioDSPMaxParameters] = {};
    bool m_Bypass = false;
    AudioKitChannelGroup* m_Group = nullptr;
    unsigned m_Effect = 0, m_EffectSlot = 0; // the library's objects of a send effect
    bool m_Dirty = true;
};

// A reverb placed in the world: full strength within its minimum distance
// of the listener, fading out towards its maximum. Where zones overlap the
// library's one zone reverb takes their properties weighted by strength.
class AudioKitReverb
{
public:
    int Set3DAttributes(const Vector3f* position, float minDistance, float maxDistance);
    int Get3DAttributes(Vector3f* position, float* minDistance, float* maxDistance) const;
    int SetProperties(const AudioKitReverbProperties* properties);
    int GetProperties(AudioKitReverbProperties* properties) const;
    int SetActive(bool active);
    int GetActive(bool* active) const;
    int Release();

private:
    friend class AudioKitSystem;
    AudioKitSystem* m_System = nullptr;
    Vector3f m_Position;
    float m_MinDistance = 0.0F, m_MaxDistance = 0.0F;
    AudioKitReverbProperties m_Properties = {};
    bool m_Active = false;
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
    int CreateDSPByType(int type, AudioKitDSP** dsp);
    int CreateReverb(AudioKitReverb** reverb);
    // Whether effects reach the output (the library's effect extension).
    bool HasEffects() const { return m_EffectsAvailable; }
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
    int ReleaseDSP(AudioKitDSP* dsp);
    int ReleaseReverb(AudioKitReverb* reverb);
    void ApplyAllGains();
    // Routing or effect settings changed: every channel's effects are set
    // again before the next mix.
    void InvalidateEffects() { ++m_EffectsVersion; }
    void InvalidateReverbs() { m_ReverbsDirty = true; }
    std::recursive_mutex& GetLock() { return m_Lock; }
    // Fault injection for tests: every later channel-to-group assignment fails
    // as a lost group would, so callers' recovery can be checked.
    void SetRefuseChannelGroups(bool refuse) { m_RefuseChannelGroups = refuse; }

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
    void ApplyEffects(Slot& slot);
    void ApplyDSP(AudioKitDSP& dsp);
    void ApplyReverbs();
    void ApplyAllEffects();
    int OpenCallbackReader(const char* name, const AudioKitCreateInfo& info, std::unique_ptr<AudioKitReader>& reader);
    int CreateUserSound(unsigned mode, const AudioKitCreateInfo& info, AudioKitSound** out);
    std::unique_ptr<AudioKitDecoder> MakeUserDecoder(AudioKitSound* sound);
    void MakeCurrent();

    std::recursive_mutex m_Lock;
    std::vector<std::unique_ptr<Slot>> m_Slots;
    std::vector<AudioKitSound*> m_Sounds;
    std::vector<AudioKitChannelGroup*> m_Groups;
    std::vector<AudioKitDSP*> m_DSPs;
    std::vector<AudioKitReverb*> m_Reverbs;
    bool m_EffectsAvailable = false;
    int m_Sends = 0;
    unsigned m_ZoneEffect = 0, m_ZoneSlot = 0;
    uint64_t m_EffectsVersion = 1;
    bool m_ReverbsDirty = true;
    std::vector<float> m_AppliedZone; // what the zone reverb was last set to
    AudioKitChannelGroup* m_Master = nullptr;
    void* m_Device = nullptr;
    void* m_Context = nullptr;
    bool m_Initialised = false;
    bool m_Loopback = false;
    bool m_RefuseChannelGroups = false;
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
