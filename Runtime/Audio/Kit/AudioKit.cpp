/*
 * Plays sounds through the OpenAL library, on a real device or on a loopback device that renders
 * into memory. CreateSound decodes a sound whole into one library buffer or keeps a decoder for
 * it; PlaySound puts it on a free slot and returns a handle that later channel calls resolve back
 * to that slot. Update ends finished channels, refills streams, recomputes roll-off, effects and
 * gains, and renders loopback frames to keep pace with a clock. Init must succeed before sounds,
 * groups or effects can be made, and one recursive lock guards the state they share.
 */
#include "Runtime/Audio/Kit/AudioKit.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <AL/efx-presets.h>
#include <alsa/asoundlib.h>
#include <cstdlib>

namespace
{
// Each slot owns this many library buffers for streaming. Together they hold 4 x 4096 = 16384
// frames, about 0.37 seconds at 44100 Hz, which is how long a stream can go without a refill
// before it runs dry.
const int kStreamBuffers = 4;
// Effect sends per channel: the zone reverb and three effects.
const int kWantedSends = 4;
// The most frames one stream buffer takes. A decoder may give fewer, so the real count is kept
// with each queued buffer. CreateSound also decodes whole samples in blocks of this size.
const unsigned kStreamBufferFrames = 4096;
// Loopback rendering goes in blocks of at most this many frames, with the streams refilled before
// each one. It must stay well below what the stream buffers hold, or a stream would run dry in the
// middle of a block.
const int kMixBlock = 1024;
// A render clock that jumps further than this (a stall, a long load) mixes
// only this much; the rest is skipped.
const double kMaxRenderSeconds = 0.25;
// Counted in single samples over all channels: 67108864 floats, or 256 MB. For stereo that is
// 33554432 frames, about 12 minutes at 44100 Hz. The byte count also stays within the library's
// signed 32-bit size argument.
const size_t kMaxDecodedSamples = size_t(64) << 20;

// While set, this replaces the real device list: counts, names, speaker modes and their support
// come from it. It is a plain pointer that the kit does not delete, so it must outlive its use
// here.
AudioKitDriverProbe* g_Probe = nullptr;

// ALSA's complaints while the probe tries a device that is not there (a
// machine without a sound card gives a page of them) are the probe's
// answer, which the audio manager gives in one line of its own.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...)
{
}

// The mixing library prints its own errors (a device that did not open)
// to the terminal; the kit reports every failure through its results.
// Someone who sets ALSOFT_LOGLEVEL gets the library's log all the same.
void QuietMixingLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { setenv("ALSOFT_LOGLEVEL", "0", 0); });
}

// The library's output devices that actually open, found once per process.
std::vector<std::string>& OpenableDevices()
{
    // A driver index is a position in this list. The list is filled once and not refreshed, so an
    // index keeps naming the same device for the life of the process.
    static std::vector<std::string> devices;
    static std::once_flag once;
    std::call_once(once, [] {
        QuietMixingLibraryLog();
        snd_lib_error_set_handler(IgnoreAlsaMessage);
        const ALCchar* list = nullptr;
        if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
            list = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
        else
            list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
        // The library returns the names back to back, each ended by a zero, with an empty name
        // closing the list. Stepping by the length plus one lands on the next name or on that
        // final zero.
        for (const ALCchar* p = list; p && *p; p += std::strlen(p) + 1)
        {
            // A listed device may still refuse to open, so each is opened and closed again at
            // once; the ones that fail get no driver index.
            ALCdevice* device = alcOpenDevice(p);
            if (device == nullptr)
                continue;
            alcCloseDevice(device);
            devices.emplace_back(p);
        }
        // A device that fails later is the library's news again.
        snd_lib_error_set_handler(nullptr);
    });
    return devices;
}

// Gives the loopback layout for a speaker mode and the number of interleaved floats per frame that
// goes with it. The two must agree, since the count sizes the mix buffer and steps through it.
// Modes not named here are rendered in stereo.
ALCenum LoopbackChannels(int speakerMode, int* count)
{
    switch (speakerMode)
    {
    case kAudioSpeakerMono: *count = 1; return ALC_MONO_SOFT;
    case kAudioSpeakerQuad: *count = 4; return ALC_QUAD_SOFT;
    case kAudioSpeakerSurround:
    case kAudioSpeaker5Point1: *count = 6; return ALC_5POINT1_SOFT;
    case kAudioSpeaker7Point1: *count = 8; return ALC_7POINT1_SOFT;
    default: *count = 2; return ALC_STEREO_SOFT;
    }
}

// The engine's space is left-handed (z forward), the library's right-handed.
void ToAL(const Vector3f& v, ALfloat out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    // Negating one axis turns one handedness into the other. Positions, velocities and directions
    // must all pass through here, or a source would move or point the wrong way relative to the
    // listener.
    out[2] = -v.z;
}

// The bytes of a file the caller reaches through its callbacks, read
// forward once and kept: a download that is still arriving cannot seek, and
// a decoder that goes back to its header finds it here. A request past what
// has arrived answers nothing and waits, so a decoder never sees part of a
// sample; only at the file's (estimated) end are the last bytes short.
class CallbackReader : public AudioKitReader
{
public:
    // Takes over the handle that the open callback returned: the destructor closes it, so a reader
    // dropped on a failed load still gives the file back.
    CallbackReader(const AudioKitCreateInfo& info, void* handle, void* userData, unsigned size)
        : m_Read(info.fileRead), m_Close(info.fileClose), m_Handle(handle), m_UserData(userData), m_Size(size)
    {
    }
    ~CallbackReader() override
    {
        if (m_Close)
            m_Close(m_Handle, m_UserData);
    }
    // Returns either the full request, nothing while data is still to come, or the short rest at
    // the end. With 500 of 1000 bytes cached and the position at 490, a request for 20 returns 0
    // and sets the waiting flag; at position 990 of a complete file it returns 10. The position
    // moves only by what was returned, so a waiting caller can repeat the same request.
    size_t Read(void* buffer, size_t bytes) override
    {
        m_Waiting = false;
        Fill(m_Position + bytes);
        size_t n = bytes;
        if (m_Cache.size() < m_Position + bytes)
        {
            if (!m_Ended)
            {
                m_Waiting = true;
                return 0;
            }
            n = m_Cache.size() > m_Position ? size_t(m_Cache.size() - m_Position) : 0;
        }
        if (n != 0)
            std::memcpy(buffer, m_Cache.data() + m_Position, n);
        m_Position += n;
        return n;
    }
    // Seeking forward has to fetch the bytes in between, because the source is read in order. If
    // they have not arrived, the position stays where it was and Waiting tells the caller to try
    // later; a target past the size fails without waiting.
    bool Seek(uint64_t position) override
    {
        m_Waiting = false;
        if (position > m_Size)
            return false;
        Fill(position);
        if (position > m_Cache.size())
        {
            m_Waiting = !m_Ended;
            return false;
        }
        m_Position = position;
        return true;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }
    bool Waiting() const override { return m_Waiting; }

private:
    // Extends the cache up to the target, or as far as the callback gives data. The cache always
    // starts at byte 0 of the file, so its size is also the source's read position.
    void Fill(uint64_t target)
    {
        if (target > m_Size)
            target = m_Size;
        while (m_Cache.size() < target && !m_Failed)
        {
            // Requests are capped at 64 KB, so a far target is reached in several calls and a
            // short answer stops the loop early.
            unsigned want = unsigned(std::min<uint64_t>(target - m_Cache.size(), 65536));
            size_t at = m_Cache.size();
            m_Cache.resize(at + want);
            unsigned got = 0;
            int result = m_Read(m_Handle, m_Cache.data() + at, want, &got, m_UserData);
            got = std::min(got, want);
            // The cache was grown by the full request before the call; cutting it back to what
            // arrived keeps unwritten bytes from being taken for file data. The count is limited
            // first, in case the callback reports more than was asked for.
            m_Cache.resize(at + got);
            if (result == kAudioErrFileEOF || (result == kAudioOK && got < want))
            {
                // Short: the end, once the estimated size is reached; else
                // the rest has not arrived yet.
                m_Ended = m_Cache.size() >= m_Size;
                break;
            }
            if (result == kAudioErrNotReady)
                break;
            if (result != kAudioOK)
            {
                // A read error is final: no further reads are tried, and the bytes already cached
                // are treated as the whole file, so the decoder sees an end rather than waiting
                // for ever.
                m_Failed = m_Ended = true;
                break;
            }
        }
        if (m_Cache.size() >= m_Size)
            m_Ended = true;
    }

    AudioKitFileRead m_Read;
    AudioKitFileClose m_Close;
    void* m_Handle;
    void* m_UserData;
    uint64_t m_Size;
    std::vector<uint8_t> m_Cache;
    uint64_t m_Position = 0;
    // Tells a caller that the last empty read or failed seek was for lack of data, not for the end
    // of the file. Each Read and Seek clears it first.
    bool m_Waiting = false;
    bool m_Ended = false;
    bool m_Failed = false;
};

// A sound the caller's PCM callback feeds, a decode buffer at a time. It
// has no end: when the callback has nothing the stream waits for it.
class UserDecoder : public AudioKitDecoder
{
public:
    AudioKitSound* sound = nullptr;
    AudioKitPCMRead callback = nullptr;
    int format = 2;
    int bytesPerSample = 2;
    // How many frames one callback request covers at most. MakeUserDecoder sets it from the
    // caller's decode buffer size.
    size_t blockFrames = 1;
    std::vector<uint8_t> scratch;

    // Asks the callback for one block after another and converts each to floats. If the callback
    // fails, that block is dropped and the frames of the earlier blocks are returned, which may be
    // none.
    size_t Read(float* out, size_t frameCount) override
    {
        size_t total = 0;
        size_t frameBytes = size_t(bytesPerSample) * channels;
        while (total < frameCount)
        {
            // The last block is cut to what is still wanted, so the callback must fill the byte
            // count it is given and not assume a full decode buffer.
            size_t n = std::min(blockFrames, frameCount - total);
            scratch.resize(n * frameBytes);
            if (callback(sound, scratch.data(), unsigned(scratch.size())) != kAudioOK)
                break;
            const uint8_t* p = scratch.data();
            float* o = out + total * channels;
            for (size_t i = 0; i < n * channels; ++i, p += bytesPerSample)
            {
                // Signed integers are divided by their full range, giving values from -1 up to
                // just under 1. The 16-bit case joins the bytes low one first: 0x00 0x40 is 16384,
                // which becomes 0.5. Floats are copied with memcpy since the scratch bytes carry
                // no type.
                switch (format)
                {
                case 1: o[i] = int8_t(p[0]) / 128.0F; break;
                case 5: std::memcpy(&o[i], p, 4); break;
                default: o[i] = int16_t(uint16_t(p[0] | (p[1] << 8))) / 32768.0F; break;
                }
            }
            total += n;
        }
        return total;
    }
    // The callback cannot be sent to another place, so only a restart from frame 0 is accepted,
    // and that leaves the callback's own position as it is.
    bool Seek(uint64_t frame) override { return frame == 0; }
    // Always true, so FillStream takes an empty read as a pause in the supply and does not mark
    // the stream as done. Such a channel therefore plays until it is stopped or its sound is
    // released or played again.
    bool Waiting() const override { return true; }
};
} // namespace

// Passing null goes back to the real device list. Set it before choosing a driver or calling Init,
// since OpenDevice looks up the device name through it.
void AudioKitSetDriverProbe(AudioKitDriverProbe* probe)
{
    g_Probe = probe;
}

// The texts are string literals: the caller may keep the pointer and must not free it. A code
// without a text of its own gets the last one, so the result is not null.
const char* AudioKitErrorString(int code)
{
    switch (code)
    {
    case kAudioOK: return "No errors. ";
    case kAudioErrChannelAlloc: return "No free channel was left to play the sound on. ";
    case kAudioErrFileBad: return "The file is corrupt or truncated. ";
    case kAudioErrFileCouldNotSeek: return "The file could not be sought to the position asked for. ";
    case kAudioErrFileEOF: return "The end of the file was reached while reading. ";
    case kAudioErrFileNotFound: return "File not found. ";
    case kAudioErrFormat: return "Unsupported sound format. ";
    case kAudioErrInitialization: return "The sound system has not been initialised. ";
    case kAudioErrInitialized: return "The sound system is already initialised. ";
    case kAudioErrInvalidHandle: return "An invalid or stale channel handle was used. ";
    case kAudioErrInvalidParam: return "An invalid parameter was passed. ";
    case kAudioErrOutputInit: return "The output device could not be opened. ";
    case kAudioErrNotReady: return "The data is not ready yet. ";
    case kAudioErrUnsupported: return "The operation is not supported by the output. ";
    default: return "An unknown error occurred. ";
    }
}

// The state of one channel. Slots are made by Init and reused for one playback after another; the
// position in m_Slots plus one forms the low byte of the channel handle. Values set by the caller
// are kept here as well as in the library, so the getters can return them.
struct AudioKitSystem::Slot
{
    unsigned source = 0;
    unsigned streamBuffers[kStreamBuffers] = {};
    // Forms the upper 24 bits of the handle. FreeSlot raises it, so a handle from an earlier
    // playback no longer matches when the slot is used again.
    uint32_t generation = 1;
    bool active = false;
    AudioKitSound* sound = nullptr;
    void* userData = nullptr;
    bool paused = true;
    // Set at the first unpause and kept until the slot is played anew. It separates a channel that
    // has not begun yet from one that has run to its end.
    bool started = false;
    unsigned mode = 0;
    float volume = 1.0F, frequency = 0.0F, pan = 0.0F;
    bool mute = false;
    int priority = 128;
    float minDistance = 1.0F, maxDistance = 10000.0F, dopplerLevel = 1.0F;
    float coneInside = 360.0F, coneOutside = 360.0F, coneOutsideVolume = 1.0F;
    Vector3f position, velocity, coneOrientation = Vector3f(0.0F, 0.0F, 1.0F);
    float panLevel = 1.0F, spread = 0.0F;
    AudioKitChannelGroup* group = nullptr;
    float rolloff = 1.0F;
    // Placement is pushed to the library once before the next mix, not on
    // every setter; the gain only when it changed.
    bool placementDirty = true;
    // The gain last sent to the library. Computed gains are not below 0, so -1 matches none of
    // them and forces the next ApplyGain to send.
    float appliedGain = -1.0F;
    // The frame set by ChannelSetPosition on a whole-buffer sound. It is the answer to a position
    // query until the source starts, as the library reports no offset for a source in its initial
    // state.
    uint64_t pendingOffset = 0;
    // Streams.
    std::unique_ptr<AudioKitDecoder> decoder;
    // The buffers on the source, oldest first, each with the first frame and frame count it holds.
    // A buffer of an active stream is either here or in freeBuffers; ServiceStreams moves it
    // between the two, and losing one would shrink the stream's reserve.
    std::deque<QueuedBuffer> queue;
    std::vector<unsigned> freeBuffers;
    // The frame that the next decoded buffer starts at. It runs ahead of what is heard by
    // everything still in the queue, and goes back to 0 when a looping stream starts over.
    uint64_t decodePosition = 0;
    // The frame just after the last buffer taken off the source. ChannelGetPosition reports it
    // while the queue is empty.
    uint64_t endPosition = 0;
    // The decoder has reached its end and will not be asked again. Buffers still queued go on
    // playing, so this alone does not mean the channel has finished.
    bool decoderDone = false;
    std::vector<float> scratch;

    // Effects: the dry path's filter and the filter of the effect sends.
    unsigned directFilter = 0, sendFilter = 0;
    // The effects version this slot was last routed for. Setting it to 0 marks the slot as out of
    // date, and the next ApplyAllEffects routes it again.
    uint64_t appliedEffects = 0;

    bool Looping() const { return (mode & kAudioLoopNormal) != 0; }
    bool Is3D() const { return (mode & kAudio3D) != 0; }
    bool Streamed() const { return decoder != nullptr || sound->m_Buffer == 0; }
};

// ---- groups ----
int AudioKitChannelGroup::SetVolume(float volume)
{
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    m_Volume = volume;
    // A channel's gain is the product along its whole chain of groups, so a change here can reach
    // channels in child groups too. Every active slot is recomputed, and ApplyGain sends just
    // those that changed.
    m_System->ApplyAllGains();
    return kAudioOK;
}

int AudioKitChannelGroup::GetVolume(float* volume) const
{
    if (volume == nullptr)
        return kAudioErrInvalidParam;
    *volume = m_Volume;
    return kAudioOK;
}

// Moves the child from its present parent to this group. Channels in the child then take on this
// group's volume and effects, which is why both are brought up to date.
int AudioKitChannelGroup::AddGroup(AudioKitChannelGroup* child)
{
    if (child == nullptr || child == this)
        return kAudioErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    // Walks from this group up to the root. If B is already a child of A, asking B to adopt A
    // finds A on the way up and is refused; a loop in the chain would make ApplyGain and
    // ApplyEffects run for ever.
    for (AudioKitChannelGroup* g = this; g; g = g->m_Parent)
        if (g == child)
            return kAudioErrInvalidParam; // a cycle
    child->m_Parent = this;
    m_System->InvalidateEffects();
    m_System->ApplyAllGains();
    return kAudioOK;
}

int AudioKitChannelGroup::Release()
{
    return m_System->ReleaseGroup(this);
}

// ---- sounds ----
int AudioKitSound::GetFormat(int* type, int* format, int* channels, int* bits) const
{
    if (type)
        *type = m_Type;
    if (format)
        *format = m_Format;
    if (channels)
        *channels = m_Channels;
    if (bits)
        *bits = m_Bits;
    return kAudioOK;
}

int AudioKitSound::GetDefaults(float* frequency) const
{
    if (frequency == nullptr)
        return kAudioErrInvalidParam;
    *frequency = float(m_Frequency);
    return kAudioOK;
}

// Milliseconds are computed in 64 bits before narrowing: 66150 frames at 44100 Hz give 1500. A
// sound of unknown frequency has length 0 in milliseconds.
int AudioKitSound::GetLength(unsigned* length, int unit) const
{
    if (length == nullptr)
        return kAudioErrInvalidParam;
    if (unit == kAudioTimePCM)
        *length = unsigned(m_Frames);
    else if (unit == kAudioTimeMS)
        *length = m_Frequency > 0 ? unsigned(m_Frames * 1000 / uint64_t(m_Frequency)) : 0;
    else
        return kAudioErrInvalidParam;
    return kAudioOK;
}

int AudioKitSound::GetMode(unsigned* mode) const
{
    if (mode == nullptr)
        return kAudioErrInvalidParam;
    *mode = m_Mode;
    return kAudioOK;
}

// Each pair, loop on or off and 2D or 3D, is replaced as a whole if the argument names either
// half, and left alone otherwise. PlaySound copies the mode to the slot, so channels already
// playing keep theirs.
int AudioKitSound::SetMode(unsigned mode)
{
    if (mode & (kAudioLoopOff | kAudioLoopNormal))
        m_Mode = (m_Mode & ~(kAudioLoopOff | kAudioLoopNormal)) | (mode & (kAudioLoopOff | kAudioLoopNormal));
    if (mode & (kAudio2D | kAudio3D))
        m_Mode = (m_Mode & ~(kAudio2D | kAudio3D)) | (mode & (kAudio2D | kAudio3D));
    return kAudioOK;
}

int AudioKitSound::SetUserData(void* data)
{
    m_UserData = data;
    return kAudioOK;
}

int AudioKitSound::GetUserData(void** data) const
{
    if (data == nullptr)
        return kAudioErrInvalidParam;
    *data = m_UserData;
    return kAudioOK;
}

// Ends the channels that play this sound and deletes the object, so the pointer is dead once this
// returns kAudioOK.
int AudioKitSound::Release()
{
    return m_System->ReleaseSound(this);
}

// ---- system ----
AudioKitSystem::AudioKitSystem() {}

int AudioKitSystem::Create(AudioKitSystem** system)
{
    if (system == nullptr)
        return kAudioErrInvalidParam;
    QuietMixingLibraryLog();
    *system = new AudioKitSystem();
    return kAudioOK;
}

AudioKitSystem::~AudioKitSystem()
{
    Close();
}

// The library has one current context for the whole process and its calls act on that one. Methods
// that touch sources, buffers or effects call this first, so another context made current in
// between does not receive their changes.
void AudioKitSystem::MakeCurrent()
{
    if (m_Context && alcGetCurrentContext() != m_Context)
        alcMakeContextCurrent(static_cast<ALCcontext*>(m_Context));
}

int AudioKitSystem::GetNumDrivers(int* count)
{
    if (count == nullptr)
        return kAudioErrInvalidParam;
    *count = g_Probe ? g_Probe->CountDrivers() : int(OpenableDevices().size());
    return kAudioOK;
}

int AudioKitSystem::GetDriver(int* driver)
{
    if (driver == nullptr)
        return kAudioErrInvalidParam;
    *driver = m_Driver;
    return kAudioOK;
}

int AudioKitSystem::SetDriver(int driver)
{
    int count = 0;
    GetNumDrivers(&count);
    // With no drivers at all, index 0 is still accepted, so a caller may select the default driver
    // on a machine without a sound card. OpenDevice then takes the loopback path.
    if (driver < 0 || (driver >= count && !(driver == 0 && count == 0)))
        return kAudioErrInvalidParam;
    m_Driver = driver;
    return kAudioOK;
}

int AudioKitSystem::GetDriverCaps(int driver, int* controlPanelSpeakerMode)
{
    int count = 0;
    GetNumDrivers(&count);
    if (controlPanelSpeakerMode == nullptr)
        return kAudioErrInvalidParam;
    // Without any device the no-sound output still has something to report, so whatever driver
    // number is asked for gets stereo here instead of a range error.
    if (count == 0 && m_Output == kAudioOutputNoSound)
    {
        *controlPanelSpeakerMode = kAudioSpeakerStereo;
        return kAudioOK;
    }
    if (driver < 0 || driver >= count)
        return kAudioErrInvalidParam;
    *controlPanelSpeakerMode = g_Probe ? g_Probe->ControlPanelSpeakerMode(driver) : kAudioSpeakerStereo;
    return kAudioOK;
}

// Must be called before Init, because OpenDevice reads the choice to decide between a real device
// and the loopback one. The speaker mode and the mixing buffer sizes are closed to changes after
// Init in the same way.
int AudioKitSystem::SetOutput(int output)
{
    if (m_Initialised)
        return kAudioErrInitialized;
    if (output != kAudioOutputAuto && output != kAudioOutputNoSound)
        return kAudioErrUnsupported;
    m_Output = output;
    return kAudioOK;
}

int AudioKitSystem::GetOutput(int* output) const
{
    if (output == nullptr)
        return kAudioErrInvalidParam;
    *output = m_Output;
    return kAudioOK;
}

int AudioKitSystem::SetSpeakerMode(int mode)
{
    if (m_Initialised)
        return kAudioErrInitialized;
    if (mode < kAudioSpeakerRaw || mode > kAudioSpeakerPrologic)
        return kAudioErrInvalidParam;
    if (g_Probe && !g_Probe->SpeakerModeSupported(mode))
        return kAudioErrUnsupported;
    m_SpeakerMode = mode;
    return kAudioOK;
}

int AudioKitSystem::GetSpeakerMode(int* mode) const
{
    if (mode == nullptr)
        return kAudioErrInvalidParam;
    *mode = m_SpeakerMode;
    return kAudioOK;
}

int AudioKitSystem::SetDSPBufferSize(unsigned length, int count)
{
    if (m_Initialised)
        return kAudioErrInitialized;
    if (length == 0 || length > 65536 || count < 1 || count > 16)
        return kAudioErrInvalidParam;
    m_DSPBufferLength = length;
    m_DSPBufferCount = count;
    return kAudioOK;
}

int AudioKitSystem::GetDSPBufferSize(unsigned* length, int* count) const
{
    if (length)
        *length = m_DSPBufferLength;
    if (count)
        *count = m_DSPBufferCount;
    return kAudioOK;
}

int AudioKitSystem::SetStreamBufferSize(unsigned size, int unit)
{
    if (size == 0 || (unit != 4 && unit != kAudioTimeMS && unit != kAudioTimePCM))
        return kAudioErrInvalidParam;
    m_StreamBufferSize = size;
    return kAudioOK;
}

// Opens the device, makes its context current and finds out what effects it supports. A missing
// device name, from the no-sound output or an empty driver list, selects the loopback device. On
// failure both handles are null again.
int AudioKitSystem::OpenDevice()
{
    int drivers = 0;
    GetNumDrivers(&drivers);
    const char* name = nullptr;
    if (m_Output != kAudioOutputNoSound && drivers > 0)
        name = g_Probe ? g_Probe->DeviceName(m_Driver) : OpenableDevices()[size_t(m_Driver)].c_str();
    m_Loopback = name == nullptr;
    if (!m_Loopback)
    {
        // A real device mixes on its own thread, in stereo, at its rate.
        m_Device = alcOpenDevice(name);
        if (m_Device == nullptr)
            return kAudioErrOutputInit;
        // The attribute list is pairs ended by a 0. The number of sends is a wish: the device may
        // grant fewer, so the real number is read back below.
        ALCint attributes[] = {ALC_HRTF_SOFT, ALC_FALSE, ALC_MAX_AUXILIARY_SENDS, kWantedSends, 0};
        m_Context = alcCreateContext(static_cast<ALCdevice*>(m_Device), attributes);
    }
    else
    {
        // The layout is fixed when the context is made, so the channel count stored here stays
        // valid until Close. The format is tested first because creating the context with an
        // unsupported one would fail.
        ALCenum channels = LoopbackChannels(m_SpeakerMode, &m_OutputChannels);
        m_Device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (m_Device == nullptr ||
            !alcIsRenderFormatSupportedSOFT(static_cast<ALCdevice*>(m_Device), m_OutputRate, channels, ALC_FLOAT_SOFT))
        {
            CloseDevice();
            return kAudioErrOutputInit;
        }
        ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, channels, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                               ALC_FREQUENCY, m_OutputRate, ALC_HRTF_SOFT, ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, ALC_MAX_AUXILIARY_SENDS, kWantedSends, 0};
        m_Context = alcCreateContext(static_cast<ALCdevice*>(m_Device), attributes);
    }
    if (m_Context == nullptr)
    {
        CloseDevice();
        return kAudioErrOutputInit;
    }
    alcMakeContextCurrent(static_cast<ALCcontext*>(m_Context));
    m_EffectsAvailable = alcIsExtensionPresent(static_cast<ALCdevice*>(m_Device), "ALC_EXT_EFX") == ALC_TRUE;
    m_Sends = 0;
    if (m_EffectsAvailable)
        alcGetIntegerv(static_cast<ALCdevice*>(m_Device), ALC_MAX_AUXILIARY_SENDS, 1, &m_Sends);
    // Even the zone reverb needs a send. A device that grants none is treated as having no
    // effects, and no filters, effects or effect slots are created for it.
    m_EffectsAvailable = m_EffectsAvailable && m_Sends > 0;
    // The library must not attenuate by distance itself: ApplyGain multiplies the roll-off in, and
    // a second attenuation would make distant sounds too quiet.
    alDistanceModel(AL_NONE);
    alDopplerFactor(m_DopplerScale);
    return kAudioOK;
}

// The context must not be current when it is destroyed, and must be gone before its device closes.
// Clearing both pointers lets this be called again, or after a half-finished OpenDevice.
void AudioKitSystem::CloseDevice()
{
    if (m_Context)
    {
        if (alcGetCurrentContext() == m_Context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(m_Context));
    }
    if (m_Device)
        alcCloseDevice(static_cast<ALCdevice*>(m_Device));
    m_Context = nullptr;
    m_Device = nullptr;
}

int AudioKitSystem::Init(int maxChannels, unsigned, const AudioKitDriverData* driverData)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Initialised)
        return kAudioErrInitialized;
    // A handle keeps the slot index plus one in its low byte, so 255 is the highest number that
    // fits.
    if (maxChannels < 1 || maxChannels > 255)
        return kAudioErrInvalidParam;
    if (driverData)
        m_DriverData = *driverData;
    int result = OpenDevice();
    if (result != kAudioOK)
        return result;
    m_Slots.clear();
    for (int i = 0; i < maxChannels; ++i)
    {
        auto slot = std::make_unique<Slot>();
        alGenSources(1, &slot->source);
        alGenBuffers(kStreamBuffers, slot->streamBuffers);
        if (alGetError() != AL_NO_ERROR)
        {
            // The half-made slot joins the list before Close, so the names it did get are deleted
            // with the others.
            m_Slots.push_back(std::move(slot));
            Close();
            return kAudioErrOutputInit;
        }
        // Roll-off factors above 1 inside the minimum distance must stay audible.
        alSourcef(slot->source, AL_MAX_GAIN, 64.0F);
        if (m_EffectsAvailable)
        {
            alGenFilters(1, &slot->directFilter);
            alGenFilters(1, &slot->sendFilter);
        }
        m_Slots.push_back(std::move(slot));
    }
    if (m_EffectsAvailable)
    {
        alGenEffects(1, &m_ZoneEffect);
        alEffecti(m_ZoneEffect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
        alGenAuxiliaryEffectSlots(1, &m_ZoneSlot);
        // The zone reverb starts silent. ApplyReverbs raises this gain when the listener is in
        // reach of an active zone.
        alAuxiliaryEffectSlotf(m_ZoneSlot, AL_EFFECTSLOT_GAIN, 0.0F);
        if (alGetError() != AL_NO_ERROR)
        {
            Close();
            return kAudioErrOutputInit;
        }
    }
    // An empty list equals no computed setting, so the first ApplyReverbs sends its result even if
    // that is silence. A leftover from an earlier Init could otherwise match, and the new effect
    // slot would stay unset.
    m_AppliedZone.clear();
    m_ReverbsDirty = true;
    ++m_EffectsVersion;
    // The root of the group tree. New groups and new channels hang from it, so its volume and
    // effects reach everything under it. It is listed in m_Groups like the others, and Close
    // deletes it from there.
    m_Master = new AudioKitChannelGroup();
    m_Master->m_System = this;
    m_Master->m_Name = "master";
    m_Groups.push_back(m_Master);
    m_Initialised = true;
    m_ClockStarted = false;
    m_FramesRendered = 0;
    return kAudioOK;
}

// Takes everything down in the order of use: channels, sounds, effect units, zones, groups, then
// the library objects and the device. It works after an Init that failed halfway, and does nothing
// when neither a context nor an initialised system exists. Pointers to sounds, groups, effect
// units and zones are dead afterwards.
int AudioKitSystem::Close()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Context == nullptr && !m_Initialised)
        return kAudioOK;
    MakeCurrent();
    for (auto& slot : m_Slots)
        if (slot->active)
            FreeSlot(*slot);
    // Each release takes its entry off the list, which ends the loop. The channels had to go
    // first, since the library refuses to delete a buffer that is still on a source.
    while (!m_Sounds.empty())
        ReleaseSound(m_Sounds.back());
    // Effect units go before the groups, because removing a unit edits the list of the group it
    // sits in.
    while (!m_DSPs.empty())
        ReleaseDSP(m_DSPs.back());
    while (!m_Reverbs.empty())
        ReleaseReverb(m_Reverbs.back());
    for (AudioKitChannelGroup* group : m_Groups)
        delete group;
    m_Groups.clear();
    m_Master = nullptr;
    // Nothing may send to an effect slot that is deleted.
    for (auto& slot : m_Slots)
        if (m_EffectsAvailable)
        {
            alSourcei(slot->source, AL_DIRECT_FILTER, AL_FILTER_NULL);
            for (int i = 0; i < m_Sends; ++i)
                alSource3i(slot->source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, i, AL_FILTER_NULL);
        }
    if (m_ZoneSlot)
        alDeleteAuxiliaryEffectSlots(1, &m_ZoneSlot);
    if (m_ZoneEffect)
        alDeleteEffects(1, &m_ZoneEffect);
    m_ZoneSlot = m_ZoneEffect = 0;
    for (auto& slot : m_Slots)
    {
        alDeleteSources(1, &slot->source);
        alDeleteBuffers(kStreamBuffers, slot->streamBuffers);
        if (slot->directFilter)
            alDeleteFilters(1, &slot->directFilter);
        if (slot->sendFilter)
            alDeleteFilters(1, &slot->sendFilter);
    }
    m_Slots.clear();
    m_PendingStarts.clear();
    m_DSPLockDepth = 0;
    CloseDevice();
    m_Initialised = false;
    return kAudioOK;
}

// Deletes the system itself; the destructor runs Close. The pointer must not be used afterwards.
int AudioKitSystem::Release()
{
    delete this;
    return kAudioOK;
}

int AudioKitSystem::SetCallback(AudioKitSystemCallback callback)
{
    m_Callback = callback;
    return kAudioOK;
}

// For the platform code to call when devices come or go. The result is the callback's own, or
// success when none is installed.
int AudioKitSystem::NotifyDeviceListChanged()
{
    return m_Callback ? m_Callback(this, 0, nullptr, nullptr) : kAudioOK;
}

// The callback is asked in Apply3DRolloff for each active 3D channel whose mode has custom
// roll-off. It runs with the lock held; the lock is recursive, so it may call channel methods from
// the same thread.
int AudioKitSystem::Set3DRolloffCallback(AudioKitRolloffCallback callback)
{
    m_Rolloff = callback;
    return kAudioOK;
}

int AudioKitSystem::GetMasterChannelGroup(AudioKitChannelGroup** group)
{
    if (group == nullptr)
        return kAudioErrInvalidParam;
    if (!m_Initialised)
        return kAudioErrInitialization;
    *group = m_Master;
    return kAudioOK;
}

// The new group starts directly under the master group. It belongs to the system: release it
// through the group, or Close deletes it.
int AudioKitSystem::CreateChannelGroup(const char* name, AudioKitChannelGroup** group)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (group == nullptr)
        return kAudioErrInvalidParam;
    if (!m_Initialised)
        return kAudioErrInitialization;
    AudioKitChannelGroup* g = new AudioKitChannelGroup();
    g->m_System = this;
    g->m_Name = name ? name : "";
    g->m_Parent = m_Master;
    m_Groups.push_back(g);
    *group = g;
    return kAudioOK;
}

// Nothing is left pointing at the deleted group: its effect units are detached but live on, and
// its child groups and channels move to the master. When the master itself is released they are
// left with no group at all. A pointer not in the list is refused, which also covers releasing
// twice.
int AudioKitSystem::ReleaseGroup(AudioKitChannelGroup* group)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = std::find(m_Groups.begin(), m_Groups.end(), group);
    if (it == m_Groups.end())
        return kAudioErrInvalidParam;
    m_Groups.erase(it);
    for (AudioKitDSP* dsp : group->m_DSPs)
        dsp->m_Group = nullptr;
    InvalidateEffects();
    for (AudioKitChannelGroup* g : m_Groups)
        if (g->m_Parent == group)
            g->m_Parent = group == m_Master ? nullptr : m_Master;
    for (auto& slot : m_Slots)
        if (slot->active && slot->group == group)
            slot->group = group == m_Master ? nullptr : m_Master;
    if (group == m_Master)
        m_Master = nullptr;
    delete group;
    ApplyAllGains();
    return kAudioOK;
}

int AudioKitSystem::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_DopplerScale = dopplerScale;
    m_DistanceFactor = distanceFactor;
    m_RolloffScale = rolloffScale;
    if (m_Context)
    {
        MakeCurrent();
        // The library takes no negative Doppler factor, so it is sent as 0 while Get3DSettings
        // still returns the value that was set.
        alDopplerFactor(std::max(0.0F, dopplerScale));
    }
    return kAudioOK;
}

int AudioKitSystem::Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const
{
    if (dopplerScale)
        *dopplerScale = m_DopplerScale;
    if (distanceFactor)
        *distanceFactor = m_DistanceFactor;
    if (rolloffScale)
        *rolloffScale = m_RolloffScale;
    return kAudioOK;
}

// Null arguments leave the stored value unchanged; forward and up are taken only together. Just
// listener 0 exists.
int AudioKitSystem::Set3DListenerAttributes(int listener, const Vector3f* position, const Vector3f* velocity,
                                            const Vector3f* forward, const Vector3f* up)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (listener != 0)
        return kAudioErrInvalidParam;
    if (!m_Initialised)
        return kAudioErrInitialization;
    MakeCurrent();
    ALfloat v[6];
    if (position)
    {
        // Zone weights depend on the listener's distance, so they need computing again when it has
        // moved. A listener set to the same place each frame costs nothing there.
        if (!(m_ListenerPosition == *position))
            m_ReverbsDirty = true;
        m_ListenerPosition = *position;
        ToAL(*position, v);
        alListenerfv(AL_POSITION, v);
    }
    if (velocity)
    {
        m_ListenerVelocity = *velocity;
        ToAL(*velocity, v);
        alListenerfv(AL_VELOCITY, v);
    }
    if (forward && up)
    {
        m_ListenerForward = *forward;
        m_ListenerUp = *up;
        // The library wants both vectors in one array of six, forward first and up from the fourth
        // element.
        ToAL(*forward, v);
        ToAL(*up, v + 3);
        alListenerfv(AL_ORIENTATION, v);
    }
    return kAudioOK;
}

int AudioKitSystem::Get3DListenerAttributes(int listener, Vector3f* position, Vector3f* velocity, Vector3f* forward,
                                            Vector3f* up) const
{
    if (listener != 0)
        return kAudioErrInvalidParam;
    if (position)
        *position = m_ListenerPosition;
    if (velocity)
        *velocity = m_ListenerVelocity;
    if (forward)
        *forward = m_ListenerForward;
    if (up)
        *up = m_ListenerUp;
    return kAudioOK;
}

// Builds a sound from memory, from the caller's file callbacks, from a file, or from a PCM
// callback. The mode picks how it is kept: a stream and a compressed sound keep a decoder and
// leave m_Buffer at 0, which PlaySound tests; anything else is decoded whole here. A failed load
// leaves the output null, and the local owner frees what was built so far.
int AudioKitSystem::CreateSound(const char* nameOrData, unsigned mode, AudioKitCreateInfo* info, AudioKitSound** out)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (out == nullptr)
        return kAudioErrInvalidParam;
    *out = nullptr;
    if (!m_Initialised)
        return kAudioErrInitialization;
    AudioKitCreateInfo none;
    const AudioKitCreateInfo& ci = info ? *info : none;
    if (mode & kAudioOpenUser)
        return CreateUserSound(mode, ci, out);
    if (nameOrData == nullptr)
        return kAudioErrInvalidParam;
    int suggested = ci.suggestedSoundType;
    // No hardware decoder and no console formats here.
    if (suggested == kAudioTypeHardware || suggested == kAudioTypeGCADPCM || suggested == kAudioTypeXMA)
        return kAudioErrFormat;

    auto sound = std::make_unique<AudioKitSound>();
    sound->m_System = this;
    sound->m_Mode = mode;
    sound->m_Info = ci;
    sound->m_UserData = ci.userData;
    // The caller's format, channels and frequency matter for data without a header;
    // CreateAudioDecoder receives them here and again in PlaySound when the sound is reopened.
    sound->m_Raw.format = ci.format;
    sound->m_Raw.channels = ci.channels;
    sound->m_Raw.frequency = ci.defaultFrequency;
    bool stream = (mode & kAudioCreateStream) != 0;
    // Streaming wins when both flags are set. A stream has a single playback at a time, while a
    // compressed sound gets a decoder for each playback over the same image.
    bool compressed = !stream && (mode & kAudioCreateCompressed) != 0;
    bool memory = (mode & kAudioOpenMemory) != 0;

    std::unique_ptr<AudioKitReader> reader;
    if (memory)
    {
        if (ci.length == 0)
            return kAudioErrInvalidParam;
        if (compressed)
        {
            // The image is a copy owned by the sound, so the caller's memory is not needed once
            // this returns. It must not be resized later, as readers point straight into it.
            sound->m_Image.assign(reinterpret_cast<const uint8_t*>(nameOrData),
                                  reinterpret_cast<const uint8_t*>(nameOrData) + ci.length);
            reader = CreateMemoryReader(sound->m_Image.data(), sound->m_Image.size());
        }
        else
        {
            // Here the caller's memory is used in place. For a stream it must stay valid until the
            // sound is released, because the decoder goes on reading from it and PlaySound may
            // open it again.
            sound->m_Memory = reinterpret_cast<const uint8_t*>(nameOrData);
            sound->m_MemorySize = ci.length;
            reader = CreateMemoryReader(nameOrData, ci.length);
        }
    }
    else if (ci.fileOpen && ci.fileRead)
    {
        // Only the pointer is kept. PlaySound passes it to the open callback again for the second
        // and later playbacks of a stream, so what it points to must last as long as the sound.
        sound->m_OpenName = nameOrData;
        int result = OpenCallbackReader(nameOrData, ci, reader);
        if (result != kAudioOK)
            return result;
        if (compressed)
            return kAudioErrUnsupported;
    }
    else
    {
        sound->m_Path = nameOrData;
        sound->m_FileOffset = ci.fileOffset;
        sound->m_FileLength = ci.length;
        reader = CreateFileReader(sound->m_Path, ci.fileOffset, ci.length);
        if (!reader)
            return kAudioErrFileNotFound;
        if (compressed)
        {
            // The whole file is read up front, still encoded. A short read means the file did not
            // deliver the size it reported, and the load fails.
            sound->m_Image.resize(size_t(reader->Size()));
            if (reader->Read(sound->m_Image.data(), sound->m_Image.size()) != sound->m_Image.size())
                return kAudioErrFileBad;
            reader = CreateMemoryReader(sound->m_Image.data(), sound->m_Image.size());
        }
    }

    // Data is taken as raw when the mode or the suggested type says so; otherwise the type is
    // found from the content. Other suggested types are not relied on.
    int type = kAudioTypeRaw;
    if (!(mode & kAudioOpenRaw) && suggested != kAudioTypeRaw)
        type = SniffAudioType(*reader);
    // An unknown type may only mean that too little has arrived to tell. Then the answer is not
    // ready, and the caller can create the sound again later.
    if (type == kAudioTypeUnknown)
        return reader->Waiting() ? kAudioErrNotReady : kAudioErrFormat;
    std::unique_ptr<AudioKitDecoder> decoder;
    int result = CreateAudioDecoder(type, std::move(reader), sound->m_Raw, (mode & kAudioAccurateTime) != 0, decoder);
    if (result != kAudioOK)
        return result;
    sound->m_Type = decoder->type;
    sound->m_Channels = decoder->channels;
    sound->m_Bits = decoder->bits;
    sound->m_Frequency = decoder->frequency;
    // The format code follows the decoder's bit depth: 8 gives 1, 24 gives 3, 32 gives 4, and any
    // other depth counts as 16-bit with 2.
    sound->m_Format = decoder->bits == 8 ? 1 : decoder->bits == 24 ? 3 : decoder->bits == 32 ? 4 : 2;
    sound->m_Frames = decoder->frames;
    MakeCurrent();
    if (stream || compressed)
    {
        sound->m_Streamed = stream;
        // This decoder has already read the header, so the first playback takes it over. Later
        // playbacks find it gone and open the data anew.
        sound->m_FirstDecoder = std::move(decoder);
    }
    else
    {
        // A sample: decode it whole now. A length the decoder knows already
        // is held to the cap before any work (a few hundred bytes of tracker
        // module can play for hours) and sizes the buffer once, with a
        // second to spare for a decoder that renders a tail past it.
        std::vector<float> samples;
        if (decoder->frames > 0)
        {
            if (decoder->frames > kMaxDecodedSamples / size_t(sound->m_Channels))
                return kAudioErrFileBad;
            samples.reserve(std::min((size_t(decoder->frames) + size_t(sound->m_Frequency)) * sound->m_Channels, kMaxDecodedSamples));
        }
        // One block is reused for every read. The decoder fills it from the start each time, and
        // just the frames it returned are appended.
        std::vector<float> block(size_t(kStreamBufferFrames) * sound->m_Channels);
        for (;;)
        {
            size_t got = decoder->Read(block.data(), kStreamBufferFrames);
            // An empty read while waiting is missing data, not the end. Without this test a sound
            // still arriving would be cut off at that point and pass as complete.
            if (got == 0 && decoder->Waiting())
                return kAudioErrNotReady;
            if (got == 0)
                break;
            samples.insert(samples.end(), block.begin(), block.begin() + got * sound->m_Channels);
            // The length may have been unknown or too low, so the cap is tested again as samples
            // arrive. A decoder that does not stop is ended here.
            if (samples.size() > kMaxDecodedSamples)
                return kAudioErrFileBad;
        }
        // The number of frames really decoded replaces the decoder's estimate, so GetLength and
        // the range test in ChannelSetPosition match the buffer.
        sound->m_Frames = samples.size() / sound->m_Channels;
        alGenBuffers(1, &sound->m_Buffer);
        alBufferData(sound->m_Buffer, sound->m_Channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32,
                     samples.data(), ALsizei(samples.size() * sizeof(float)), sound->m_Frequency);
        if (alGetError() != AL_NO_ERROR)
        {
            alDeleteBuffers(1, &sound->m_Buffer);
            return kAudioErrFormat;
        }
    }
    *out = sound.release();
    m_Sounds.push_back(*out);
    return kAudioOK;
}

// Opens the caller's file and wraps the handle in a reader, which closes it when destroyed. If the
// open fails there is no handle to close and the reader stays empty.
int AudioKitSystem::OpenCallbackReader(const char* name, const AudioKitCreateInfo& info,
                                       std::unique_ptr<AudioKitReader>& reader)
{
    unsigned size = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    int result = info.fileOpen(name, 0, &size, &handle, &userData);
    if (result != kAudioOK)
        return result;
    reader = std::make_unique<CallbackReader>(info, handle, userData, size);
    return kAudioOK;
}

int AudioKitSystem::CreateUserSound(unsigned mode, const AudioKitCreateInfo& ci, AudioKitSound** out)
{
    // Bytes per sample by format number; a 0 marks a format the PCM callback cannot deliver. The
    // range test on the format comes before the lookup and keeps the index inside the table.
    static const int kBytes[6] = {0, 1, 2, 0, 0, 4};
    if (ci.pcmReadCallback == nullptr || ci.channels < 1 || ci.channels > 2 || ci.defaultFrequency < 1 ||
        ci.defaultFrequency > 384000 || ci.format < 1 || ci.format > 5 || kBytes[ci.format] == 0)
        return kAudioErrInvalidParam;
    auto sound = std::make_unique<AudioKitSound>();
    sound->m_System = this;
    // A callback feeds one listener in order, so the sound is a stream even if the caller did not
    // ask for one.
    sound->m_Mode = mode | kAudioCreateStream;
    sound->m_Info = ci;
    sound->m_UserData = ci.userData;
    sound->m_Type = kAudioTypeRaw;
    sound->m_Format = ci.format;
    sound->m_Channels = ci.channels;
    sound->m_Bits = ci.format == 5 ? 32 : kBytes[ci.format] * 8;
    sound->m_Frequency = ci.defaultFrequency;
    // The length is given in bytes: 176400 bytes of 16-bit stereo are 176400 / 4 = 44100 frames. A
    // length of 0 gives 0 frames, which ChannelSetPosition takes as unknown. The stream itself
    // does not stop at this length.
    sound->m_Frames = ci.length / unsigned(kBytes[ci.format] * ci.channels);
    sound->m_Streamed = true;
    sound->m_UserFed = true;
    sound->m_FirstDecoder = MakeUserDecoder(sound.get());
    *out = sound.release();
    m_Sounds.push_back(*out);
    return kAudioOK;
}

std::unique_ptr<AudioKitDecoder> AudioKitSystem::MakeUserDecoder(AudioKitSound* sound)
{
    auto d = std::make_unique<UserDecoder>();
    d->sound = sound;
    d->callback = sound->m_Info.pcmReadCallback;
    d->format = sound->m_Format;
    // Formats 1 and 2 have as many bytes per sample as their number; 5, the float format, is the
    // exception. CreateUserSound has turned the others away.
    d->bytesPerSample = sound->m_Format == 5 ? 4 : sound->m_Format;
    d->channels = sound->m_Channels;
    d->frequency = sound->m_Frequency;
    d->bits = sound->m_Bits;
    d->type = kAudioTypeRaw;
    size_t frameBytes = size_t(d->bytesPerSample) * d->channels;
    // The buffer size is in bytes, 4096 when the caller gave none: for 16-bit stereo that is 1024
    // frames per request. At least one frame is kept, as a block of 0 frames would make the read
    // loop spin without progress.
    d->blockFrames = std::max<size_t>(1, (sound->m_Info.decodeBufferSize ? sound->m_Info.decodeBufferSize : 4096) / frameBytes);
    return d;
}

// Channels are freed before the buffer and the sound. The library would refuse to delete a buffer
// still in use, and a slot's decoder may be reading the image that the sound owns.
int AudioKitSystem::ReleaseSound(AudioKitSound* sound)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = std::find(m_Sounds.begin(), m_Sounds.end(), sound);
    if (it == m_Sounds.end())
        return kAudioErrInvalidParam;
    MakeCurrent();
    for (auto& slot : m_Slots)
        if (slot->active && slot->sound == sound)
            FreeSlot(*slot);
    m_Sounds.erase(it);
    if (sound->m_Buffer)
        alDeleteBuffers(1, &sound->m_Buffer);
    delete sound;
    return kAudioOK;
}

// Ends a playback and makes the slot free for the next. Pending starts are dropped too, or
// UnlockDSP would start a source that has since been emptied or given to another sound. Filters
// and effect sends stay as they were until the slot is routed again.
void AudioKitSystem::FreeSlot(Slot& slot)
{
    alSourceStop(slot.source);
    alSourcei(slot.source, AL_BUFFER, 0);
    m_PendingStarts.erase(std::remove(m_PendingStarts.begin(), m_PendingStarts.end(), slot.source), m_PendingStarts.end());
    slot.active = false;
    // Handles have 24 bits for the generation. It goes from 0xFFFFFF round to 1, passing over 0,
    // so an old handle fits again only after the slot has been through all those values.
    slot.generation = (slot.generation + 1) & 0xFFFFFF;
    if (slot.generation == 0)
        slot.generation = 1;
    slot.sound = nullptr;
    slot.userData = nullptr;
    slot.group = nullptr;
    slot.decoder.reset();
    slot.queue.clear();
    slot.freeBuffers.clear();
}

// Tells whether a channel has played to its end. A paused or unstarted one has not, nor has one
// whose start waits for UnlockDSP, since its source is not in the stopped state.
bool AudioKitSystem::SlotFinished(Slot& slot)
{
    if (!slot.started || slot.paused)
        return false;
    ALint state = 0;
    alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED)
        return false;
    if (!slot.Streamed())
        return true;
    // A stopped stream may just have run dry. It is finished when the decoder is done and the
    // library has played every queued buffer; otherwise ServiceStreams refills and restarts it.
    ALint processed = 0;
    alGetSourcei(slot.source, AL_BUFFERS_PROCESSED, &processed);
    return slot.decoderDone && size_t(processed) >= slot.queue.size();
}

// Turns a handle into its slot, or null with an error code: an invalid parameter for handle 0, an
// invalid handle for one that is stale. A channel that has ended is freed on the way, so callers
// learn of the end through this error.
AudioKitSystem::Slot* AudioKitSystem::Resolve(AudioChannel c, int* result)
{
    *result = kAudioOK;
    if (c == 0)
    {
        *result = kAudioErrInvalidParam;
        return nullptr;
    }
    // The low byte is the index plus one and the rest the generation: handle 0x503 means slot
    // index 2, generation 5. A low byte of 0 wraps to a huge index and fails the range test.
    size_t index = (c & 0xFF) - 1;
    if (index >= m_Slots.size() || !m_Slots[index]->active || m_Slots[index]->generation != (c >> 8))
    {
        *result = kAudioErrInvalidHandle;
        return nullptr;
    }
    Slot& slot = *m_Slots[index];
    MakeCurrent();
    if (SlotFinished(slot))
    {
        FreeSlot(slot);
        *result = kAudioErrInvalidHandle;
        return nullptr;
    }
    return &slot;
}

// Decodes the next part of a stream into one buffer and reports which frames it holds. False means
// the buffer was not filled and stays free, either because data is still on its way or because the
// stream is done.
bool AudioKitSystem::FillStream(Slot& slot, unsigned buffer, uint64_t* start, unsigned* frames)
{
    int channels = slot.sound->m_Channels;
    slot.scratch.resize(size_t(kStreamBufferFrames) * channels);
    size_t got = slot.decoder->Read(slot.scratch.data(), kStreamBufferFrames);
    if (got == 0 && slot.decoder->Waiting())
        return false; // tried again at the next refill
    // At the end a looping stream goes back to frame 0 and reads on, so the next buffer follows
    // without a gap. The test on decodePosition stops a sound with no frames at all from seeking
    // to its start again and again.
    if (got == 0 && slot.Looping() && slot.decodePosition > 0 && slot.decoder->Seek(0))
    {
        slot.decodePosition = 0;
        got = slot.decoder->Read(slot.scratch.data(), kStreamBufferFrames);
    }
    if (got == 0)
    {
        slot.decoderDone = true;
        return false;
    }
    *start = slot.decodePosition;
    *frames = unsigned(got);
    slot.decodePosition += got;
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32, slot.scratch.data(),
                 ALsizei(got * channels * sizeof(float)), slot.sound->m_Frequency);
    return true;
}

// Keeps the streams supplied: played buffers come off the source, get filled again and go back to
// the end of the queue. It must run more often than the queue lasts. Update, MixBlocks and the
// start or seek of a stream call it.
void AudioKitSystem::ServiceStreams()
{
    for (auto& sp : m_Slots)
    {
        Slot& slot = *sp;
        if (!slot.active || !slot.decoder)
            continue;
        ALint processed = 0;
        alGetSourcei(slot.source, AL_BUFFERS_PROCESSED, &processed);
        // The library frees buffers in the order they were queued, so the front of the queue is
        // the one that has been played. Its end is recorded before it goes, to keep a position for
        // an empty queue.
        for (ALint i = 0; i < processed && !slot.queue.empty(); ++i)
        {
            QueuedBuffer done = slot.queue.front();
            alSourceUnqueueBuffers(slot.source, 1, &done.buffer);
            slot.queue.pop_front();
            slot.endPosition = done.start + done.frames;
            slot.freeBuffers.push_back(done.buffer);
        }
        while (!slot.decoderDone && !slot.freeBuffers.empty())
        {
            // The buffer is taken from the free list only after it was filled. If FillStream gives
            // nothing, it stays there for the next call.
            QueuedBuffer q{slot.freeBuffers.back(), 0, 0};
            if (!FillStream(slot, q.buffer, &q.start, &q.frames))
                break;
            slot.freeBuffers.pop_back();
            alSourceQueueBuffers(slot.source, 1, &q.buffer);
            slot.queue.push_back(q);
        }
        // A source that used up its queue stops by itself and does not resume when buffers are
        // added. The played buffers are already off, so playing again begins with the new data.
        // Paused and unstarted channels are left alone.
        if (slot.started && !slot.paused && !slot.queue.empty())
        {
            ALint state = 0;
            alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) // ran dry before the refill
                alSourcePlay(slot.source);
        }
    }
}

// Multiplies the channel's volume, each group volume up to the root and, for 3D channels with
// custom roll-off, the distance factor. Volume 0.5 in a group at 0.8 with roll-off 0.25 gives 0.1.
// Muting counts as volume 0 and leaves the stored volume for later.
void AudioKitSystem::ApplyGain(Slot& slot)
{
    float gain = slot.mute ? 0.0F : slot.volume;
    for (AudioKitChannelGroup* g = slot.group; g; g = g->m_Parent)
        gain *= g->m_Volume;
    if (slot.Is3D() && (slot.mode & kAudio3DCustomRolloff))
        gain *= slot.rolloff;
    // The library rejects negative gains, and group or channel volumes are stored as given, so the
    // product is held at 0 or above.
    gain = std::max(0.0F, gain);
    if (gain != slot.appliedGain)
    {
        alSourcef(slot.source, AL_GAIN, gain);
        slot.appliedGain = gain;
    }
}

void AudioKitSystem::ApplyAllGains()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    MakeCurrent();
    for (auto& slot : m_Slots)
        if (slot->active)
            ApplyGain(*slot);
}

// Sends position, velocity and cone to the library. A 3D channel with a pan level above 0 is
// placed in the world; any other is tied to the listener and placed by its pan.
void AudioKitSystem::ApplyPlacement(Slot& slot)
{
    slot.placementDirty = false;
    ALfloat v[3];
    // The pan level is not blended: a channel is either positioned or flat.
    if (slot.Is3D() && slot.panLevel > 0.0F)
    {
        alSourcei(slot.source, AL_SOURCE_RELATIVE, AL_FALSE);
        ToAL(slot.position, v);
        alSourcefv(slot.source, AL_POSITION, v);
        ToAL(slot.velocity * slot.dopplerLevel, v);
        alSourcefv(slot.source, AL_VELOCITY, v);
    }
    else
    {
        // The flat channel sits on a circle of radius 1 in front of the listener: pan 0 is
        // straight ahead, and pan 0.6 gives x = 0.6 and z = -0.8. The clamp keeps the square root
        // from getting a negative number.
        float pan = std::clamp(slot.pan, -1.0F, 1.0F);
        alSourcei(slot.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(slot.source, AL_POSITION, pan, 0.0F, -std::sqrt(1.0F - pan * pan));
        alSource3f(slot.source, AL_VELOCITY, 0.0F, 0.0F, 0.0F);
    }
    alSourcef(slot.source, AL_CONE_INNER_ANGLE, slot.coneInside);
    alSourcef(slot.source, AL_CONE_OUTER_ANGLE, slot.coneOutside);
    alSourcef(slot.source, AL_CONE_OUTER_GAIN, slot.coneOutsideVolume);
    ToAL(slot.coneOrientation, v);
    alSourcefv(slot.source, AL_DIRECTION, v);
}

// Finds a free slot, gets a decoder if the sound has no buffer, resets the slot and returns its
// handle. Steps that can fail come before the slot is marked active, so an error leaves it free.
// The channel is set up paused, and the returned handle is valid until the playback ends or is
// stopped.
int AudioKitSystem::PlaySound(AudioKitSound* sound, bool paused, AudioChannel* channel)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (channel == nullptr || sound == nullptr)
        return kAudioErrInvalidParam;
    *channel = 0;
    if (!m_Initialised)
        return kAudioErrInitialization;
    MakeCurrent();
    // A stream has one read position: a new playback ends the one before.
    if (sound->m_Streamed)
        for (auto& slot : m_Slots)
            if (slot->active && slot->sound == sound)
                FreeSlot(*slot);
    Slot* slot = nullptr;
    size_t index = 0;
    for (; index < m_Slots.size(); ++index)
    {
        int ignored;
        // Looking a channel up frees it if it has ended, so a slot whose sound just finished can
        // be reused without waiting for the next Update.
        if (m_Slots[index]->active)
            Resolve(((m_Slots[index]->generation) << 8) | AudioChannel(index + 1), &ignored); // reap if ended
        if (!m_Slots[index]->active)
        {
            slot = m_Slots[index].get();
            break;
        }
    }
    // No playing channel is ended to make room; when all slots are taken the caller gets this
    // error.
    if (slot == nullptr)
        return kAudioErrChannelAlloc;

    std::unique_ptr<AudioKitDecoder> decoder;
    if (sound->m_Buffer == 0)
    {
        // The decoder from CreateSound serves the first playback. After that a PCM sound gets a
        // new decoder around its callback, and any other is reopened from wherever it came: the
        // owned image, the caller's memory, the callbacks or the file.
        if (sound->m_FirstDecoder)
            decoder = std::move(sound->m_FirstDecoder);
        else if (sound->m_UserFed)
            decoder = MakeUserDecoder(sound);
        else
        {
            std::unique_ptr<AudioKitReader> reader;
            if (!sound->m_Image.empty())
                reader = CreateMemoryReader(sound->m_Image.data(), sound->m_Image.size());
            else if (sound->m_Memory)
                reader = CreateMemoryReader(sound->m_Memory, sound->m_MemorySize);
            else if (sound->m_OpenName)
            {
                int result = OpenCallbackReader(sound->m_OpenName, sound->m_Info, reader);
                if (result != kAudioOK)
                    return result;
            }
            else
                reader = CreateFileReader(sound->m_Path, sound->m_FileOffset, sound->m_FileLength);
            if (!reader)
                return kAudioErrFileNotFound;
            int result = CreateAudioDecoder(sound->m_Type, std::move(reader), sound->m_Raw,
                                            (sound->m_Mode & kAudioAccurateTime) != 0, decoder);
            if (result != kAudioOK)
                return result;
        }
    }

    // Every setting is reset, because the slot still holds those of its last playback. The mode is
    // a copy, so later changes to the sound do not reach this channel.
    slot->active = true;
    slot->sound = sound;
    slot->userData = nullptr;
    slot->paused = true;
    slot->started = false;
    slot->mode = sound->m_Mode;
    slot->volume = 1.0F;
    slot->frequency = float(sound->m_Frequency);
    slot->pan = 0.0F;
    slot->mute = false;
    slot->priority = 128;
    slot->minDistance = 1.0F;
    slot->maxDistance = 10000.0F;
    slot->dopplerLevel = 1.0F;
    slot->coneInside = slot->coneOutside = 360.0F;
    slot->coneOutsideVolume = 1.0F;
    slot->position = slot->velocity = Vector3f(0.0F, 0.0F, 0.0F);
    slot->coneOrientation = Vector3f(0.0F, 0.0F, 1.0F);
    slot->panLevel = 1.0F;
    slot->spread = 0.0F;
    slot->group = m_Master;
    slot->appliedEffects = 0;
    slot->rolloff = 1.0F;
    slot->pendingOffset = 0;
    slot->decodePosition = 0;
    slot->endPosition = 0;
    slot->decoderDone = false;
    slot->queue.clear();
    // A new playback starts with all stream buffers free. FreeSlot has detached them from the
    // source, so none is still queued.
    slot->freeBuffers.assign(slot->streamBuffers, slot->streamBuffers + kStreamBuffers);
    slot->decoder = std::move(decoder);

    // Rewinding puts the source in its initial state, even if it last ended as stopped.
    // ChannelGetPosition depends on that state to report a position set before the start.
    alSourceRewind(slot->source);
    alSourcei(slot->source, AL_BUFFER, 0);
    alSourcef(slot->source, AL_PITCH, 1.0F);
    if (slot->decoder)
    {
        alSourcei(slot->source, AL_LOOPING, AL_FALSE);
        // Fills the stream buffers now, so there is something to hear as soon as the channel is
        // unpaused. The slot must already be active and own its decoder, or it would be passed
        // over.
        ServiceStreams();
    }
    else
    {
        alSourcei(slot->source, AL_BUFFER, ALint(sound->m_Buffer));
        // Whole buffers are looped by the library. Streams must have this off: the source would
        // repeat its queue, while their looping is done in FillStream.
        alSourcei(slot->source, AL_LOOPING, slot->Looping() ? AL_TRUE : AL_FALSE);
    }
    slot->appliedGain = -1.0F;
    ApplyPlacement(*slot);
    ApplyGain(*slot);
    *channel = (slot->generation << 8) | AudioChannel(index + 1);
    // Starting goes through the normal unpause, so a sound played between LockDSP and UnlockDSP
    // waits and starts together with the others.
    if (!paused)
        ChannelSetPaused(*channel, false);
    return kAudioOK;
}

// Holds the system lock until the matching UnlockDSP on the same thread. Channels unpaused in
// between are collected, so several can start at the same moment. Calls may be nested.
int AudioKitSystem::LockDSP()
{
    m_Lock.lock();
    ++m_DSPLockDepth;
    return kAudioOK;
}

int AudioKitSystem::UnlockDSP()
{
    if (m_DSPLockDepth == 0)
        return kAudioErrInvalidParam;
    // The starts wait for the outermost unlock: with two locks held, the first unlock brings the
    // depth to 1 and starts nothing.
    if (--m_DSPLockDepth == 0 && !m_PendingStarts.empty())
    {
        MakeCurrent();
        // One call: the library starts them all in the same mixer block.
        alSourcePlayv(ALsizei(m_PendingStarts.size()), m_PendingStarts.data());
        m_PendingStarts.clear();
    }
    m_Lock.unlock();
    return kAudioOK;
}

// Refreshes the distance factor that ApplyGain uses, so it has to run before the gains are
// applied. It uses the stored positions of channel and listener, and without a callback the factor
// is 1.
void AudioKitSystem::Apply3DRolloff()
{
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        Slot& slot = *m_Slots[i];
        if (!slot.active || !slot.Is3D() || !(slot.mode & kAudio3DCustomRolloff))
            continue;
        float distance = Magnitude(slot.position - m_ListenerPosition);
        AudioChannel handle = (slot.generation << 8) | AudioChannel(i + 1);
        slot.rolloff = m_Rolloff ? m_Rolloff(handle, distance) : 1.0F;
    }
}

// The regular tick. Ended channels are freed before the streams are refilled, and roll-off comes
// before the gains that use it. With a loopback device and a clock it then renders the frames that
// have become due.
int AudioKitSystem::Update()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Initialised)
        return kAudioErrInitialization;
    MakeCurrent();
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i]->active && SlotFinished(*m_Slots[i]))
            FreeSlot(*m_Slots[i]);
    ServiceStreams();
    Apply3DRolloff();
    ApplyAllEffects();
    for (auto& slot : m_Slots)
        if (slot->active)
        {
            if (slot->placementDirty)
                slot->placementDirty = true;
            ApplyGain(*slot);
        }
    if (m_Loopback && m_Clock)
    {
        double now = m_Clock();
        if (!m_ClockStarted)
        {
            m_ClockStart = now;
            m_ClockStarted = true;
        }
        // Frames due are counted from the start of the clock and not from the last call, so
        // rounding does not add up. At 48000 Hz, 0.1 seconds in with 4000 frames rendered, 4800
        // are due and 800 get mixed.
        double target = std::floor((now - m_ClockStart) * m_OutputRate);
        double behind = target - double(m_FramesRendered);
        if (behind > kMaxRenderSeconds * m_OutputRate)
        {
            // After a long stall the count jumps ahead so that a quarter of a second is left to
            // mix. At 48000 Hz, one second behind from zero sets it to 36000 and mixes 12000,
            // bringing the total back to 48000.
            m_FramesRendered = uint64_t(target) - uint64_t(kMaxRenderSeconds * m_OutputRate);
            behind = kMaxRenderSeconds * m_OutputRate;
        }
        if (behind > 0)
        {
            m_MixScratch.resize(size_t(kMixBlock) * m_OutputChannels);
            int left = int(behind);
            while (left > 0)
            {
                int n = std::min(left, kMixBlock);
                MixBlocks(m_MixScratch.data(), n);
                left -= n;
            }
        }
    }
    return kAudioOK;
}

// Renders interleaved frames from the loopback device; the buffer must hold frames times
// m_OutputChannels floats. Changed placements and effects are sent once at the start, so setters
// called several times before a mix cost one transfer.
int AudioKitSystem::MixBlocks(float* out, int frames)
{
    for (auto& slot : m_Slots)
        if (slot->active && slot->placementDirty)
            ApplyPlacement(*slot);
    ApplyAllEffects();
    for (int done = 0; done < frames;)
    {
        int n = std::min(frames - done, kMixBlock);
        // Refilled before each block rather than once per call, because a long request can play
        // more than the stream buffers hold.
        ServiceStreams();
        alcRenderSamplesSOFT(static_cast<ALCdevice*>(m_Device), out + size_t(done) * m_OutputChannels, n);
        if (m_Capture)
            m_Capture(out + size_t(done) * m_OutputChannels, n, m_OutputChannels);
        done += n;
    }
    m_FramesRendered += uint64_t(frames);
    return kAudioOK;
}

void AudioKitSystem::SetRenderClock(std::function<double()> clock)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Clock = std::move(clock);
    m_ClockStarted = false;
}

// Lets the caller pull the mix itself. A real device renders on its own and cannot be pulled, so
// that case is refused. The frames count towards the total that Update compares with its clock.
int AudioKitSystem::RenderLoopback(float* out, int frames)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Initialised)
        return kAudioErrInitialization;
    if (!m_Loopback || out == nullptr || frames < 0)
        return kAudioErrUnsupported;
    MakeCurrent();
    return MixBlocks(out, frames);
}

void AudioKitSystem::SetOutputCapture(std::function<void(const float*, int, int)> capture)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Capture = std::move(capture);
}

// ---- channels ----
#define RESOLVE_CHANNEL                                  \
    std::lock_guard<std::recursive_mutex> lock(m_Lock); \
    int result;                                          \
    Slot* slot = Resolve(c, &result);                    \
    if (slot == nullptr)                                 \
        return result;

// Like the other channel methods, this takes the lock and resolves the handle first, and returns
// the lookup's error if the channel has ended or been replaced.
int AudioKitSystem::ChannelSetUserData(AudioChannel c, void* data)
{
    RESOLVE_CHANNEL
    slot->userData = data;
    return kAudioOK;
}

int AudioKitSystem::ChannelGetUserData(AudioChannel c, void** data)
{
    // Cleared before the lookup, so a caller that ignores the error of a stale handle reads null
    // and not an old pointer.
    if (data)
        *data = nullptr;
    RESOLVE_CHANNEL
    if (data == nullptr)
        return kAudioErrInvalidParam;
    *data = slot->userData;
    return kAudioOK;
}

// True for any channel that still exists, paused ones included. A channel that has ended fails in
// the lookup, and the caller gets false together with the error.
int AudioKitSystem::ChannelIsPlaying(AudioChannel c, bool* playing)
{
    if (playing)
        *playing = false;
    RESOLVE_CHANNEL
    if (playing == nullptr)
        return kAudioErrInvalidParam;
    *playing = true;
    return kAudioOK;
}

int AudioKitSystem::ChannelGetPaused(AudioChannel c, bool* paused)
{
    RESOLVE_CHANNEL
    if (paused == nullptr)
        return kAudioErrInvalidParam;
    *paused = slot->paused;
    return kAudioOK;
}

// Starts, resumes or pauses a channel; asking for the state it is in does nothing. Inside LockDSP
// a start is only noted, to be carried out by the last UnlockDSP.
int AudioKitSystem::ChannelSetPaused(AudioChannel c, bool paused)
{
    RESOLVE_CHANNEL
    if (paused == slot->paused)
        return kAudioOK;
    slot->paused = paused;
    if (paused)
    {
        // The channel may have been unpaused earlier under the same LockDSP. Its noted start must
        // go, or the unlock would play a paused channel.
        m_PendingStarts.erase(std::remove(m_PendingStarts.begin(), m_PendingStarts.end(), slot->source),
                              m_PendingStarts.end());
        alSourcePause(slot->source);
        return kAudioOK;
    }
    slot->started = true;
    if (m_DSPLockDepth > 0)
        m_PendingStarts.push_back(slot->source);
    else
        alSourcePlay(slot->source);
    return kAudioOK;
}

int AudioKitSystem::ChannelStop(AudioChannel c)
{
    RESOLVE_CHANNEL
    FreeSlot(*slot);
    return kAudioOK;
}

int AudioKitSystem::ChannelSetMode(AudioChannel c, unsigned mode)
{
    RESOLVE_CHANNEL
    if (mode & (kAudioLoopOff | kAudioLoopNormal))
        slot->mode = (slot->mode & ~(kAudioLoopOff | kAudioLoopNormal)) | (mode & (kAudioLoopNormal | kAudioLoopOff));
    // When both loop flags are given, off wins; for 2D and 3D given together, 3D wins below.
    if ((mode & kAudioLoopNormal) && (mode & kAudioLoopOff))
        slot->mode &= ~kAudioLoopNormal;
    if (mode & (kAudio2D | kAudio3D))
        slot->mode = (slot->mode & ~(kAudio2D | kAudio3D)) | ((mode & kAudio3D) ? kAudio3D : kAudio2D);
    // Streams loop in FillStream, which reads the mode at the end of the data, so a change takes
    // effect for them without telling the library.
    if (!slot->decoder)
        alSourcei(slot->source, AL_LOOPING, slot->Looping() ? AL_TRUE : AL_FALSE);
    slot->placementDirty = true;
    // Switching between 2D and 3D decides whether the roll-off counts, so the gain may change with
    // the mode.
    ApplyGain(*slot);
    return kAudioOK;
}

int AudioKitSystem::ChannelGetMode(AudioChannel c, unsigned* mode)
{
    RESOLVE_CHANNEL
    if (mode == nullptr)
        return kAudioErrInvalidParam;
    *mode = slot->mode;
    return kAudioOK;
}

int AudioKitSystem::ChannelSetVolume(AudioChannel c, float volume)
{
    RESOLVE_CHANNEL
    slot->volume = volume;
    ApplyGain(*slot);
    return kAudioOK;
}

int AudioKitSystem::ChannelGetVolume(AudioChannel c, float* volume)
{
    RESOLVE_CHANNEL
    if (volume == nullptr)
        return kAudioErrInvalidParam;
    *volume = slot->volume;
    return kAudioOK;
}

int AudioKitSystem::ChannelSetFrequency(AudioChannel c, float frequency)
{
    RESOLVE_CHANNEL
    slot->frequency = frequency;
    // The library cannot play backwards: a negative frequency plays forwards
    // at its magnitude, and reads back as set.
    float rate = slot->sound->m_Frequency > 0 ? std::fabs(frequency) / float(slot->sound->m_Frequency) : 1.0F;
    // The pitch is the wanted rate over the sound's own: 22050 on a 44100 Hz sound gives 0.5, half
    // the speed and an octave lower. The limit keeps extreme ratios finite.
    alSourcef(slot->source, AL_PITCH, std::min(rate, 1000.0F));
    return kAudioOK;
}

int AudioKitSystem::ChannelGetFrequency(AudioChannel c, float* frequency)
{
    RESOLVE_CHANNEL
    if (frequency == nullptr)
        return kAudioErrInvalidParam;
    *frequency = slot->frequency;
    return kAudioOK;
}

int AudioKitSystem::ChannelSetPan(AudioChannel c, float pan)
{
    RESOLVE_CHANNEL
    slot->pan = std::clamp(pan, -1.0F, 1.0F);
    slot->placementDirty = true;
    return kAudioOK;
}

int AudioKitSystem::ChannelGetPan(AudioChannel c, float* pan)
{
    RESOLVE_CHANNEL
    if (pan == nullptr)
        return kAudioErrInvalidParam;
    *pan = slot->pan;
    return kAudioOK;
}

int AudioKitSystem::ChannelSetMute(AudioChannel c, bool mute)
{
    RESOLVE_CHANNEL
    slot->mute = mute;
    ApplyGain(*slot);
    return kAudioOK;
}

int AudioKitSystem::ChannelGetMute(AudioChannel c, bool* mute)
{
    RESOLVE_CHANNEL
    if (mute == nullptr)
        return kAudioErrInvalidParam;
    *mute = slot->mute;
    return kAudioOK;
}

int AudioKitSystem::ChannelSetPriority(AudioChannel c, int priority)
{
    RESOLVE_CHANNEL
    slot->priority = std::clamp(priority, 0, 256);
    return kAudioOK;
}

int AudioKitSystem::ChannelGetPriority(AudioChannel c, int* priority)
{
    RESOLVE_CHANNEL
    if (priority == nullptr)
        return kAudioErrInvalidParam;
    *priority = slot->priority;
    return kAudioOK;
}

// The maximum is raised to the minimum if it lies below: 10 and 5 are stored as 10 and 10. Nothing
// is sent to the library, whose own distance model is off.
int AudioKitSystem::ChannelSet3DMinMaxDistance(AudioChannel c, float minDistance, float maxDistance)
{
    RESOLVE_CHANNEL
    slot->minDistance = std::max(0.0F, minDistance);
    slot->maxDistance = std::max(slot->minDistance, maxDistance);
    return kAudioOK;
}

int AudioKitSystem::ChannelGet3DMinMaxDistance(AudioChannel c, float* minDistance, float* maxDistance)
{
    RESOLVE_CHANNEL
    if (minDistance)
        *minDistance = slot->minDistance;
    if (maxDistance)
        *maxDistance = slot->maxDistance;
    return kAudioOK;
}

int AudioKitSystem::ChannelSet3DDopplerLevel(AudioChannel c, float level)
{
    RESOLVE_CHANNEL
    slot->dopplerLevel = std::clamp(level, 0.0F, 5.0F);
    slot->placementDirty = true;
    return kAudioOK;
}

int AudioKitSystem::ChannelGet3DDopplerLevel(AudioChannel c, float* level)
{
    RESOLVE_CHANNEL
    if (level == nullptr)
        return kAudioErrInvalidParam;
    *level = slot->dopplerLevel;
    return kAudioOK;
}

int AudioKitSystem::ChannelSet3DConeSettings(AudioChannel c, float insideAngle, float outsideAngle, float outsideVolume)
{
    RESOLVE_CHANNEL
    slot->coneInside = std::clamp(insideAngle, 0.0F, 360.0F);
    // The outer angle is at least the inner one: inside 90 and outside 60 are stored as 90 and 90.
    slot->coneOutside = std::clamp(outsideAngle, slot->coneInside, 360.0F);
    slot->coneOutsideVolume = std::clamp(outsideVolume, 0.0F, 1.0F);
    slot->placementDirty = true;
    return kAudioOK;
}

int AudioKitSystem::ChannelGet3DConeSettings(AudioChannel c, float* insideAngle, float* outsideAngle, float* outsideVolume)
{
    RESOLVE_CHANNEL
    if (insideAngle)
        *insideAngle = slot->coneInside;
    if (outsideAngle)
        *outsideAngle = slot->coneOutside;
    if (outsideVolume)
        *outsideVolume = slot->coneOutsideVolume;
    return kAudioOK;
}

int AudioKitSystem::ChannelSet3DConeOrientation(AudioChannel c, const Vector3f& orientation)
{
    RESOLVE_CHANNEL
    slot->coneOrientation = orientation;
    slot->placementDirty = true;
    return kAudioOK;
}

// Either pointer may be null to keep the present value. The velocity affects the Doppler shift
// only and does not move the channel.
int AudioKitSystem::ChannelSet3DAttributes(AudioChannel c, const Vector3f* position, const Vector3f* velocity)
{
    RESOLVE_CHANNEL
    if (position)
        slot->position = *position;
    if (velocity)
        slot->velocity = *velocity;
    slot->placementDirty = true;
    return kAudioOK;
}

int AudioKitSystem::ChannelGet3DAttributes(AudioChannel c, Vector3f* position, Vector3f* velocity)
{
    RESOLVE_CHANNEL
    if (position)
        *position = slot->position;
    if (velocity)
        *velocity = slot->velocity;
    return kAudioOK;
}

int AudioKitSystem::ChannelSet3DPanLevel(AudioChannel c, float level)
{
    RESOLVE_CHANNEL
    slot->panLevel = std::clamp(level, 0.0F, 1.0F);
    slot->placementDirty = true;
    return kAudioOK;
}

int AudioKitSystem::ChannelGet3DPanLevel(AudioChannel c, float* level)
{
    RESOLVE_CHANNEL
    if (level == nullptr)
        return kAudioErrInvalidParam;
    *level = slot->panLevel;
    return kAudioOK;
}

int AudioKitSystem::ChannelSet3DSpread(AudioChannel c, float degrees)
{
    RESOLVE_CHANNEL
    // Kept for reading back; the library has no spread.
    slot->spread = std::clamp(degrees, 0.0F, 360.0F);
    return kAudioOK;
}

int AudioKitSystem::ChannelGet3DSpread(AudioChannel c, float* degrees)
{
    RESOLVE_CHANNEL
    if (degrees == nullptr)
        return kAudioErrInvalidParam;
    *degrees = slot->spread;
    return kAudioOK;
}

// Moves the channel to another group and updates its gain at once; the effects follow at the next
// update or mix. The search in the list turns away groups that were released or belong to another
// system.
int AudioKitSystem::ChannelSetChannelGroup(AudioChannel c, AudioKitChannelGroup* group)
{
    RESOLVE_CHANNEL
    if (m_RefuseChannelGroups || group == nullptr || std::find(m_Groups.begin(), m_Groups.end(), group) == m_Groups.end())
        return kAudioErrInvalidParam;
    slot->group = group;
    slot->appliedEffects = 0;
    ApplyGain(*slot);
    return kAudioOK;
}

int AudioKitSystem::ChannelGetChannelGroup(AudioChannel c, AudioKitChannelGroup** group)
{
    RESOLVE_CHANNEL
    if (group == nullptr)
        return kAudioErrInvalidParam;
    *group = slot->group;
    return kAudioOK;
}

int AudioKitSystem::ChannelGetCurrentSound(AudioChannel c, AudioKitSound** sound)
{
    RESOLVE_CHANNEL
    if (sound == nullptr)
        return kAudioErrInvalidParam;
    *sound = slot->sound;
    return kAudioOK;
}

// Jumps to a frame or a time: 1500 ms at 44100 Hz is frame 66150. A place at or past the end is
// refused when the length is known. Whole buffers just move their offset, while a stream has to
// drop what it queued and decode from the new place.
int AudioKitSystem::ChannelSetPosition(AudioChannel c, unsigned position, int unit)
{
    RESOLVE_CHANNEL
    uint64_t frame = position;
    if (unit == kAudioTimeMS)
        frame = uint64_t(position) * uint64_t(slot->sound->m_Frequency) / 1000;
    else if (unit != kAudioTimePCM)
        return kAudioErrInvalidParam;
    if (slot->sound->m_Frames != 0 && frame >= slot->sound->m_Frames)
        return kAudioErrInvalidParam;
    // Read before the stream is rewound, because rewinding loses it, and it decides whether the
    // source must be started again.
    ALint state = 0;
    alGetSourcei(slot->source, AL_SOURCE_STATE, &state);
    if (!slot->decoder)
    {
        alSourcei(slot->source, AL_SAMPLE_OFFSET, ALint(frame));
        slot->pendingOffset = frame;
        return kAudioOK;
    }
    // A stream: read again from the new place.
    if (!slot->decoder->Seek(frame))
        return kAudioErrFileCouldNotSeek;
    // The queued buffers hold sound from the old place. Rewinding and detaching takes them all off
    // the source, so the whole set can be declared free and refilled.
    alSourceRewind(slot->source);
    alSourcei(slot->source, AL_BUFFER, 0);
    slot->queue.clear();
    slot->freeBuffers.assign(slot->streamBuffers, slot->streamBuffers + kStreamBuffers);
    slot->decodePosition = frame;
    slot->endPosition = frame;
    slot->decoderDone = false;
    ServiceStreams();
    if (state == AL_PLAYING || state == AL_PAUSED)
    {
        // The refilled source needs a new start. A paused one is played and paused again at once,
        // which puts it in the paused state at the new place, ready to resume.
        alSourcePlay(slot->source);
        if (state == AL_PAUSED)
            alSourcePause(slot->source);
    }
    return kAudioOK;
}

// Gives the place being heard, not the place decoded so far. A whole buffer reports the library's
// offset; a stream is looked up in its queue.
int AudioKitSystem::ChannelGetPosition(AudioChannel c, unsigned* position, int unit)
{
    RESOLVE_CHANNEL
    if (position == nullptr || (unit != kAudioTimeMS && unit != kAudioTimePCM))
        return kAudioErrInvalidParam;
    ALint state = 0, offset = 0;
    alGetSourcei(slot->source, AL_SOURCE_STATE, &state);
    alGetSourcei(slot->source, AL_SAMPLE_OFFSET, &offset);
    uint64_t frame = 0;
    if (!slot->decoder)
        frame = state == AL_INITIAL ? slot->pendingOffset : uint64_t(offset);
    else if (slot->queue.empty())
        frame = slot->endPosition;
    else
    {
        // The offset counts from the head of the queue, processed buffers included.
        uint64_t left = uint64_t(offset);
        // Used if the offset lies beyond everything queued: the position is then the end of the
        // last buffer.
        frame = slot->queue.back().start + slot->queue.back().frames;
        // Each buffer knows its first frame, so this stays right across a loop, where a buffer
        // starting at 0 follows the last of the sound. With buffers starting at 8192 and 12288,
        // 4096 frames each, an offset of 5000 leaves 904 in the second: frame 13192.
        for (const QueuedBuffer& q : slot->queue)
        {
            if (left < q.frames)
            {
                frame = q.start + left;
                break;
            }
            left -= q.frames;
        }
    }
    if (unit == kAudioTimeMS)
        frame = slot->sound->m_Frequency > 0 ? frame * 1000 / uint64_t(slot->sound->m_Frequency) : 0;
    *position = unsigned(frame);
    return kAudioOK;
}

// ---- effects ----
namespace
{
// Hundredths of a decibel to a linear gain: -2000 gives 0.1 and 0 gives 1. From -10000 down it is
// true silence, not a tiny gain.
float FromMillibels(float mB)
{
    return mB <= -10000.0F ? 0.0F : std::pow(10.0F, mB / 2000.0F);
}

// The reverse of FromMillibels: 0.5 gives about -602. Very small gains and zero are caught first,
// since the logarithm of 0 has no finite value.
float ToMillibels(float gain)
{
    return gain <= 0.00001F ? -10000.0F : std::max(-10000.0F, 2000.0F * std::log10(gain));
}

// Turns one of the library's reverb presets into the kit's properties: gains become millibels,
// diffusion and density percentages. The environment is the preset index less one, so the off
// preset gets -1.
AudioKitReverbProperties FromLibraryPreset(const EFXEAXREVERBPROPERTIES& e, int index)
{
    AudioKitReverbProperties p = {};
    p.instance = 0;
    p.environment = index - 1;
    p.environmentSize = 7.5F;
    p.environmentDiffusion = e.flDiffusion;
    p.room = int(std::lround(ToMillibels(e.flGain)));
    p.roomHF = int(std::lround(ToMillibels(e.flGainHF)));
    p.roomLF = int(std::lround(ToMillibels(e.flGainLF)));
    p.decayTime = e.flDecayTime;
    p.decayHFRatio = e.flDecayHFRatio;
    p.decayLFRatio = e.flDecayLFRatio;
    p.reflections = int(std::lround(ToMillibels(e.flReflectionsGain)));
    p.reflectionsDelay = e.flReflectionsDelay;
    p.reverb = int(std::lround(ToMillibels(e.flLateReverbGain)));
    p.reverbDelay = e.flLateReverbDelay;
    for (int i = 0; i < 3; ++i)
    {
        p.reflectionsPan[i] = e.flReflectionsPan[i];
        p.reverbPan[i] = e.flLateReverbPan[i];
    }
    p.echoTime = e.flEchoTime;
    p.echoDepth = e.flEchoDepth;
    p.modulationTime = e.flModulationTime;
    p.modulationDepth = e.flModulationDepth;
    p.airAbsorptionHF = ToMillibels(e.flAirAbsorptionGainHF);
    p.hfReference = e.flHFReference;
    p.lfReference = e.flLFReference;
    p.roomRolloffFactor = e.flRoomRolloffFactor;
    p.diffusion = e.flDiffusion * 100.0F;
    p.density = e.flDensity * 100.0F;
    p.flags = e.iDecayHFLimit ? 0x20u : 0u;
    return p;
}

// The library's reverb parameters, in its units and ranges, in the order
// they are set.
struct LibraryReverb
{
    float v[21];
};

// Converts the kit's properties to library units, undoing the scaling of FromLibraryPreset. Each
// value is clamped to the library's range, as a parameter outside it would be rejected and the old
// value kept. The order must match the parameter table in SetLibraryReverb.
LibraryReverb ToLibrary(const AudioKitReverbProperties& p)
{
    LibraryReverb r;
    r.v[0] = std::clamp(p.density / 100.0F, 0.0F, 1.0F);
    r.v[1] = std::clamp(p.diffusion / 100.0F, 0.0F, 1.0F);
    r.v[2] = std::clamp(FromMillibels(float(p.room)), 0.0F, 1.0F);
    r.v[3] = std::clamp(FromMillibels(float(p.roomHF)), 0.0F, 1.0F);
    r.v[4] = std::clamp(FromMillibels(float(p.roomLF)), 0.0F, 1.0F);
    r.v[5] = std::clamp(p.decayTime, 0.1F, 20.0F);
    r.v[6] = std::clamp(p.decayHFRatio, 0.1F, 2.0F);
    r.v[7] = std::clamp(p.decayLFRatio, 0.1F, 2.0F);
    r.v[8] = std::clamp(FromMillibels(float(p.reflections)), 0.0F, 3.16F);
    r.v[9] = std::clamp(p.reflectionsDelay, 0.0F, 0.3F);
    r.v[10] = std::clamp(FromMillibels(float(p.reverb)), 0.0F, 10.0F);
    r.v[11] = std::clamp(p.reverbDelay, 0.0F, 0.1F);
    r.v[12] = std::clamp(p.echoTime, 0.075F, 0.25F);
    r.v[13] = std::clamp(p.echoDepth, 0.0F, 1.0F);
    r.v[14] = std::clamp(p.modulationTime, 0.04F, 4.0F);
    r.v[15] = std::clamp(p.modulationDepth, 0.0F, 1.0F);
    r.v[16] = std::clamp(FromMillibels(p.airAbsorptionHF), 0.892F, 1.0F);
    r.v[17] = std::clamp(p.hfReference, 1000.0F, 20000.0F);
    r.v[18] = std::clamp(p.lfReference, 20.0F, 1000.0F);
    r.v[19] = std::clamp(p.roomRolloffFactor, 0.0F, 10.0F);
    r.v[20] = (p.flags & 0x20u) ? 1.0F : 0.0F;
    return r;
}

// Sets the 20 float parameters by table and the one on-off parameter apart. It changes the effect
// object only; the caller must attach it to its effect slot again for the change to be heard.
void SetLibraryReverb(unsigned effect, const LibraryReverb& r)
{
    static const ALenum kParams[20] = {
        AL_EAXREVERB_DENSITY, AL_EAXREVERB_DIFFUSION, AL_EAXREVERB_GAIN, AL_EAXREVERB_GAINHF,
        AL_EAXREVERB_GAINLF, AL_EAXREVERB_DECAY_TIME, AL_EAXREVERB_DECAY_HFRATIO, AL_EAXREVERB_DECAY_LFRATIO,
        AL_EAXREVERB_REFLECTIONS_GAIN, AL_EAXREVERB_REFLECTIONS_DELAY, AL_EAXREVERB_LATE_REVERB_GAIN,
        AL_EAXREVERB_LATE_REVERB_DELAY, AL_EAXREVERB_ECHO_TIME, AL_EAXREVERB_ECHO_DEPTH,
        AL_EAXREVERB_MODULATION_TIME, AL_EAXREVERB_MODULATION_DEPTH, AL_EAXREVERB_AIR_ABSORPTION_GAINHF,
        AL_EAXREVERB_HFREFERENCE, AL_EAXREVERB_LFREFERENCE, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR};
    for (int i = 0; i < 20; ++i)
        alEffectf(effect, kParams[i], r.v[i]);
    alEffecti(effect, AL_EAXREVERB_DECAY_HFLIMIT, r.v[20] != 0.0F ? AL_TRUE : AL_FALSE);
}

// The shelf gain at the library's filter reference (5 kHz high, 250 Hz
// low) of a second-order filter with this cutoff.
float LowPassShelf(float cutoff)
{
    // A cutoff of 5000 gives a ratio of 1 and a gain of 0.71; 2500 gives a ratio of 2 and a gain
    // of 0.24. The lower limit also keeps the division below from meeting 0.
    float c = std::clamp(cutoff, 10.0F, 22000.0F);
    float r = 5000.0F / c;
    return 1.0F / std::sqrt(1.0F + r * r * r * r);
}

// The mirror of LowPassShelf around 250 Hz: raising the cutoff lowers the gain. A cutoff of 500
// gives a ratio of 2 and a gain of 0.24, and one of 10 leaves the low end practically untouched.
float HighPassShelf(float cutoff)
{
    float c = std::clamp(cutoff, 10.0F, 22000.0F);
    float r = c / 250.0F;
    return 1.0F / std::sqrt(1.0F + r * r * r * r);
}

void DefaultParameters(int type, float* p)
{
    switch (type)
    {
    case kAudioDSPLowPass:
    case kAudioDSPHighPass: p[0] = 5000.0F; p[1] = 1.0F; break;
    case kAudioDSPEcho: p[0] = 500.0F; p[1] = 0.5F; p[2] = 1.0F; p[3] = 1.0F; break;
    case kAudioDSPChorus:
        p[0] = 0.5F; p[1] = p[2] = p[3] = 0.5F; p[4] = 40.0F; p[5] = 0.8F; p[6] = 0.03F; p[7] = 0.0F;
        break;
    case kAudioDSPDistortion: p[0] = 0.5F; break;
    case kAudioDSPReverb:
    {
        const float values[kAudioDSPMaxParameters] = {0.0F, -10000.0F, 0.0F, 0.0F, 1.0F, 0.5F, -10000.0F, 0.02F,
                                                      0.0F, 0.04F, 100.0F, 100.0F, 5000.0F, 0.0F, 250.0F};
        std::copy(values, values + kAudioDSPMaxParameters, p);
        break;
    }
    default: break;
    }
}

// How many parameters a type has, which bounds the index in SetParameter and GetParameter. A count
// of 0 marks an unknown type, and CreateDSPByType refuses it for that reason.
int ParameterCount(int type)
{
    switch (type)
    {
    case kAudioDSPLowPass:
    case kAudioDSPHighPass: return 2;
    case kAudioDSPEcho: return 4;
    case kAudioDSPChorus: return 8;
    case kAudioDSPDistortion: return 1;
    case kAudioDSPReverb: return kAudioDSPMaxParameters;
    default: return 0;
    }
}

// These types need an effect slot and take up a send on each channel. The two pass filters do not:
// ApplyEffects works them into the channel's own filters.
bool IsSendEffect(int type)
{
    return type == kAudioDSPEcho || type == kAudioDSPChorus || type == kAudioDSPDistortion || type == kAudioDSPReverb;
}
} // namespace

// Fills in a preset by number. Index 0 means off and has no table entry, so index n is found at n
// - 1. An invalid index or a null pointer returns false and writes nothing.
bool AudioKitReverbPreset(int index, AudioKitReverbProperties* properties)
{
    static const EFXEAXREVERBPROPERTIES kPresets[kAudioReverbPresetCount - 1] = {
        EFX_REVERB_PRESET_GENERIC, EFX_REVERB_PRESET_PADDEDCELL, EFX_REVERB_PRESET_ROOM,
        EFX_REVERB_PRESET_BATHROOM, EFX_REVERB_PRESET_LIVINGROOM, EFX_REVERB_PRESET_STONEROOM,
        EFX_REVERB_PRESET_AUDITORIUM, EFX_REVERB_PRESET_CONCERTHALL, EFX_REVERB_PRESET_CAVE,
        EFX_REVERB_PRESET_ARENA, EFX_REVERB_PRESET_HANGAR, EFX_REVERB_PRESET_CARPETEDHALLWAY,
        EFX_REVERB_PRESET_HALLWAY, EFX_REVERB_PRESET_STONECORRIDOR, EFX_REVERB_PRESET_ALLEY,
        EFX_REVERB_PRESET_FOREST, EFX_REVERB_PRESET_CITY, EFX_REVERB_PRESET_MOUNTAINS,
        EFX_REVERB_PRESET_QUARRY, EFX_REVERB_PRESET_PLAIN, EFX_REVERB_PRESET_PARKINGLOT,
        EFX_REVERB_PRESET_SEWERPIPE, EFX_REVERB_PRESET_UNDERWATER, EFX_REVERB_PRESET_DRUGGED,
        EFX_REVERB_PRESET_DIZZY, EFX_REVERB_PRESET_PSYCHOTIC};
    if (properties == nullptr || index < 0 || index >= kAudioReverbPresetCount)
        return false;
    if (index == 0)
    {
        // Off: the generic room with every level at silence.
        *properties = FromLibraryPreset(kPresets[0], 0);
        properties->room = properties->roomHF = properties->reflections = properties->reverb = -10000;
        properties->roomLF = 0;
        return true;
    }
    *properties = FromLibraryPreset(kPresets[index - 1], index);
    return true;
}

// A unit can sit in one group at a time and must be removed before it is added elsewhere. The
// order of adding matters: channels have few sends, and ApplyEffects hands them out from the front
// of the list.
int AudioKitChannelGroup::AddDSP(AudioKitDSP* dsp)
{
    if (dsp == nullptr || dsp->m_System != m_System)
        return kAudioErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    if (dsp->m_Group != nullptr)
        return kAudioErrInvalidParam;
    m_DSPs.push_back(dsp);
    dsp->m_Group = this;
    m_System->InvalidateEffects();
    return kAudioOK;
}

int AudioKitChannelGroup::GetNumDSPs(int* count) const
{
    if (count == nullptr)
        return kAudioErrInvalidParam;
    *count = int(m_DSPs.size());
    return kAudioOK;
}

int AudioKitChannelGroup::GetDSP(int index, AudioKitDSP** dsp) const
{
    if (dsp == nullptr || index < 0 || size_t(index) >= m_DSPs.size())
        return kAudioErrInvalidParam;
    *dsp = m_DSPs[size_t(index)];
    return kAudioOK;
}

int AudioKitDSP::GetType(int* type) const
{
    if (type == nullptr)
        return kAudioErrInvalidParam;
    *type = m_Type;
    return kAudioOK;
}

int AudioKitDSP::SetParameter(int index, float value)
{
    // Values that are not finite are turned away here, since clamping would let a NaN through to
    // the library.
    if (index < 0 || index >= ParameterCount(m_Type) || !std::isfinite(value))
        return kAudioErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    // An unchanged value ends here, so setting parameters every frame does not make all channels
    // route their effects again.
    if (m_Parameters[index] == value)
        return kAudioOK;
    m_Parameters[index] = value;
    // Marks the unit's library effect for ApplyDSP. The call after it marks the channels, and both
    // are needed because a parameter may act on either side.
    m_Dirty = true;
    // The dry path of the filters and of the mixes is set per channel.
    m_System->InvalidateEffects();
    return kAudioOK;
}

int AudioKitDSP::GetParameter(int index, float* value) const
{
    if (value == nullptr || index < 0 || index >= ParameterCount(m_Type))
        return kAudioErrInvalidParam;
    *value = m_Parameters[index];
    return kAudioOK;
}

// Bypassing takes the unit out of the channels' routing and leaves its library effect as it is, so
// switching back needs no parameters sent again.
int AudioKitDSP::SetBypass(bool bypass)
{
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    if (m_Bypass != bypass)
    {
        m_Bypass = bypass;
        m_System->InvalidateEffects();
    }
    return kAudioOK;
}

int AudioKitDSP::GetBypass(bool* bypass) const
{
    if (bypass == nullptr)
        return kAudioErrInvalidParam;
    *bypass = m_Bypass;
    return kAudioOK;
}

// Takes the unit out of its group but keeps it alive for adding elsewhere; without a group it does
// nothing.
int AudioKitDSP::Remove()
{
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    if (m_Group)
    {
        auto& list = m_Group->m_DSPs;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        m_Group = nullptr;
        m_System->InvalidateEffects();
    }
    return kAudioOK;
}

int AudioKitDSP::GetGroup(AudioKitChannelGroup** group) const
{
    if (group == nullptr)
        return kAudioErrInvalidParam;
    *group = m_Group;
    return kAudioOK;
}

int AudioKitDSP::Release()
{
    return m_System->ReleaseDSP(this);
}

// Moves the zone and sets where it begins and ceases to be heard. The maximum is held at or above
// the minimum, which the weighting in ApplyReverbs counts on. A null position keeps the old one.
int AudioKitReverb::Set3DAttributes(const Vector3f* position, float minDistance, float maxDistance)
{
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    if (position)
        m_Position = *position;
    m_MinDistance = std::max(0.0F, minDistance);
    m_MaxDistance = std::max(m_MinDistance, maxDistance);
    m_System->InvalidateReverbs();
    return kAudioOK;
}

int AudioKitReverb::Get3DAttributes(Vector3f* position, float* minDistance, float* maxDistance) const
{
    if (position)
        *position = m_Position;
    if (minDistance)
        *minDistance = m_MinDistance;
    if (maxDistance)
        *maxDistance = m_MaxDistance;
    return kAudioOK;
}

int AudioKitReverb::SetProperties(const AudioKitReverbProperties* properties)
{
    if (properties == nullptr)
        return kAudioErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    m_Properties = *properties;
    m_System->InvalidateReverbs();
    return kAudioOK;
}

int AudioKitReverb::GetProperties(AudioKitReverbProperties* properties) const
{
    if (properties == nullptr)
        return kAudioErrInvalidParam;
    *properties = m_Properties;
    return kAudioOK;
}

int AudioKitReverb::SetActive(bool active)
{
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    m_Active = active;
    m_System->InvalidateReverbs();
    return kAudioOK;
}

int AudioKitReverb::GetActive(bool* active) const
{
    if (active == nullptr)
        return kAudioErrInvalidParam;
    *active = m_Active;
    return kAudioOK;
}

int AudioKitReverb::Release()
{
    return m_System->ReleaseReverb(this);
}

// Creates an effect unit that is in no group yet and so is not heard. Without effect support the
// unit is still made and keeps its parameters, but has no library objects behind it.
int AudioKitSystem::CreateDSPByType(int type, AudioKitDSP** dsp)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (dsp == nullptr)
        return kAudioErrInvalidParam;
    *dsp = nullptr;
    if (!m_Initialised)
        return kAudioErrInitialization;
    if (ParameterCount(type) == 0)
        return kAudioErrUnsupported;
    auto d = std::make_unique<AudioKitDSP>();
    d->m_System = this;
    d->m_Type = type;
    DefaultParameters(type, d->m_Parameters);
    if (m_EffectsAvailable && IsSendEffect(type))
    {
        MakeCurrent();
        // Drops any earlier error, so the test after the next calls speaks of these alone. Running
        // out of effect slots is a normal failure there, and what was created is deleted again.
        alGetError();
        alGenEffects(1, &d->m_Effect);
        // Indexed by the unit's type, so the order has to follow the type numbers. The zeros stand
        // for types that do not reach this line.
        static const ALint kTypes[] = {0, 0, 0, AL_EFFECT_ECHO, AL_EFFECT_CHORUS, AL_EFFECT_DISTORTION, AL_EFFECT_EAXREVERB};
        alEffecti(d->m_Effect, AL_EFFECT_TYPE, kTypes[type]);
        alGenAuxiliaryEffectSlots(1, &d->m_EffectSlot);
        if (alGetError() != AL_NO_ERROR)
        {
            if (d->m_EffectSlot)
                alDeleteAuxiliaryEffectSlots(1, &d->m_EffectSlot);
            if (d->m_Effect)
                alDeleteEffects(1, &d->m_Effect);
            return kAudioErrUnsupported;
        }
    }
    *dsp = d.release();
    m_DSPs.push_back(*dsp);
    return kAudioOK;
}

int AudioKitSystem::ReleaseDSP(AudioKitDSP* dsp)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = std::find(m_DSPs.begin(), m_DSPs.end(), dsp);
    if (it == m_DSPs.end())
        return kAudioErrInvalidParam;
    // Taking the unit out of its group first is what makes the loop below route the channels
    // without it.
    dsp->Remove();
    m_DSPs.erase(it);
    if (dsp->m_EffectSlot)
    {
        // No channel may still send to the slot when it goes.
        MakeCurrent();
        // Covers inactive slots as well: FreeSlot leaves the sends in place, so a free source may
        // still be tied to this effect slot, and the library does not delete one in use.
        for (auto& slot : m_Slots)
            ApplyEffects(*slot);
        alDeleteAuxiliaryEffectSlots(1, &dsp->m_EffectSlot);
        alDeleteEffects(1, &dsp->m_Effect);
    }
    delete dsp;
    return kAudioOK;
}

int AudioKitSystem::CreateReverb(AudioKitReverb** reverb)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (reverb == nullptr)
        return kAudioErrInvalidParam;
    *reverb = nullptr;
    if (!m_Initialised)
        return kAudioErrInitialization;
    AudioKitReverb* r = new AudioKitReverb();
    r->m_System = this;
    // A new zone starts with the off preset, so it adds no audible reverb before its properties
    // are set.
    AudioKitReverbPreset(0, &r->m_Properties);
    m_Reverbs.push_back(r);
    *reverb = r;
    return kAudioOK;
}

int AudioKitSystem::ReleaseReverb(AudioKitReverb* reverb)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = std::find(m_Reverbs.begin(), m_Reverbs.end(), reverb);
    if (it == m_Reverbs.end())
        return kAudioErrInvalidParam;
    m_Reverbs.erase(it);
    delete reverb;
    m_ReverbsDirty = true;
    return kAudioOK;
}

// Carries a unit's parameters to its library effect, converted and clamped. The wet level becomes
// the gain of the effect slot; the dry level belongs to each channel and is handled in
// ApplyEffects.
void AudioKitSystem::ApplyDSP(AudioKitDSP& dsp)
{
    dsp.m_Dirty = false;
    if (dsp.m_Effect == 0)
        return;
    const float* p = dsp.m_Parameters;
    float wet = 1.0F;
    switch (dsp.m_Type)
    {
    case kAudioDSPEcho:
        // The kit counts delays in milliseconds and the library in seconds, so 100 becomes 0.1.
        // Longer delays than the library allows are held at its maximum.
        alEffectf(dsp.m_Effect, AL_ECHO_DELAY, std::clamp(p[kAudioEchoDelay] / 1000.0F, 0.0F, AL_ECHO_MAX_DELAY));
        alEffectf(dsp.m_Effect, AL_ECHO_LRDELAY, 0.0F);
        alEffectf(dsp.m_Effect, AL_ECHO_DAMPING, 0.0F);
        alEffectf(dsp.m_Effect, AL_ECHO_FEEDBACK, std::clamp(p[kAudioEchoDecayRatio], 0.0F, 1.0F));
        alEffectf(dsp.m_Effect, AL_ECHO_SPREAD, 0.0F);
        wet = p[kAudioEchoWetMix];
        break;
    case kAudioDSPChorus:
        alEffectf(dsp.m_Effect, AL_CHORUS_DELAY, std::clamp(p[kAudioChorusDelay] / 1000.0F, 0.0F, AL_CHORUS_MAX_DELAY));
        alEffectf(dsp.m_Effect, AL_CHORUS_RATE, std::clamp(p[kAudioChorusRate], 0.0F, 10.0F));
        alEffectf(dsp.m_Effect, AL_CHORUS_DEPTH, std::clamp(p[kAudioChorusDepth], 0.0F, 1.0F));
        alEffectf(dsp.m_Effect, AL_CHORUS_FEEDBACK, std::clamp(p[kAudioChorusFeedback], -1.0F, 1.0F));
        wet = p[kAudioChorusWetMix1];
        break;
    case kAudioDSPDistortion:
        alEffectf(dsp.m_Effect, AL_DISTORTION_EDGE, std::clamp(p[kAudioDistortionLevel], 0.0F, 1.0F));
        alEffectf(dsp.m_Effect, AL_DISTORTION_GAIN, 1.0F);
        break;
    case kAudioDSPReverb:
    {
        AudioKitReverbProperties r;
        // Starts from the generic preset because the unit has no parameters for some fields, such
        // as echo and modulation; those keep the preset's values.
        AudioKitReverbPreset(1, &r);
        r.room = int(p[kAudioReverbRoom]);
        r.roomHF = int(p[kAudioReverbRoomHF]);
        r.roomLF = int(p[kAudioReverbRoomLF]);
        r.roomRolloffFactor = p[kAudioReverbRoomRolloff];
        r.decayTime = p[kAudioReverbDecayTime];
        r.decayHFRatio = p[kAudioReverbDecayHFRatio];
        r.reflections = int(p[kAudioReverbReflections]);
        r.reflectionsDelay = p[kAudioReverbReflectionsDelay];
        r.reverb = int(p[kAudioReverbLevel]);
        r.reverbDelay = p[kAudioReverbDelay];
        r.diffusion = p[kAudioReverbDiffusion];
        r.density = p[kAudioReverbDensity];
        r.hfReference = p[kAudioReverbHFReference];
        r.lfReference = p[kAudioReverbLFReference];
        SetLibraryReverb(dsp.m_Effect, ToLibrary(r));
        break;
    }
    default: break;
    }
    // The slot takes a copy of the effect: attach it again after changes.
    alAuxiliaryEffectSloti(dsp.m_EffectSlot, AL_EFFECTSLOT_EFFECT, ALint(dsp.m_Effect));
    alAuxiliaryEffectSlotf(dsp.m_EffectSlot, AL_EFFECTSLOT_GAIN, std::clamp(wet, 0.0F, 1.0F));
}

// Works out one channel's filters and sends from the units on its group and every group above. Dry
// levels and shelf gains multiply: an echo with dry 0.5 and a reverb with dry 0.8 leave 0.4 of the
// direct sound. An inactive slot has no group here, so its sends are all cleared.
void AudioKitSystem::ApplyEffects(Slot& slot)
{
    // Recorded before the early return, so without effect support the slot is not looked at again
    // for this version.
    slot.appliedEffects = m_EffectsVersion;
    if (!m_EffectsAvailable)
        return;
    float dry = 1.0F, gainHF = 1.0F, gainLF = 1.0F;
    unsigned sends[kWantedSends] = {};
    int sendCount = 0;
    for (AudioKitChannelGroup* g = slot.active ? slot.group : nullptr; g; g = g->m_Parent)
        for (AudioKitDSP* dsp : g->m_DSPs)
        {
            if (dsp->m_Bypass)
                continue;
            const float* p = dsp->m_Parameters;
            switch (dsp->m_Type)
            {
            case kAudioDSPLowPass: gainHF *= LowPassShelf(p[kAudioLowPassCutoff]); break;
            case kAudioDSPHighPass: gainLF *= HighPassShelf(p[kAudioHighPassCutoff]); break;
            case kAudioDSPEcho: dry *= std::clamp(p[kAudioEchoDryMix], 0.0F, 1.0F); break;
            case kAudioDSPChorus: dry *= std::clamp(p[kAudioChorusDryMix], 0.0F, 1.0F); break;
            case kAudioDSPReverb: dry *= std::clamp(FromMillibels(p[kAudioReverbDryLevel]), 0.0F, 1.0F); break;
            default: break;
            }
            // The first send is the zone reverb's; effects past the last are not heard.
            if (dsp->m_EffectSlot && sendCount + 1 < std::min(m_Sends, kWantedSends))
                sends[sendCount++] = dsp->m_EffectSlot;
        }
    // Picks the filter kind that covers the shelves in use: band-pass for both, high-pass for the
    // low one, low-pass otherwise. With no filtering unit the low-pass has a high gain of 1 and
    // acts as a plain volume.
    auto setFilter = [&](unsigned filter, float gain) {
        if (gainHF < 1.0F && gainLF < 1.0F)
        {
            alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_BANDPASS);
            alFilterf(filter, AL_BANDPASS_GAIN, gain);
            alFilterf(filter, AL_BANDPASS_GAINHF, gainHF);
            alFilterf(filter, AL_BANDPASS_GAINLF, gainLF);
        }
        else if (gainLF < 1.0F)
        {
            alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_HIGHPASS);
            alFilterf(filter, AL_HIGHPASS_GAIN, gain);
            alFilterf(filter, AL_HIGHPASS_GAINLF, gainLF);
        }
        else
        {
            alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            alFilterf(filter, AL_LOWPASS_GAIN, gain);
            alFilterf(filter, AL_LOWPASS_GAINHF, gainHF);
        }
    };
    // The source takes copies of the filters when they are set.
    setFilter(slot.directFilter, dry);
    // The sends get the same tone filtering but full gain: the dry level must quieten the direct
    // sound without taking away what feeds the echo or reverb.
    setFilter(slot.sendFilter, 1.0F);
    alSourcei(slot.source, AL_DIRECT_FILTER, ALint(slot.directFilter));
    int sendSlots = std::min(m_Sends, kWantedSends);
    // Every send is written, unused ones with null, so that routes from an earlier group or
    // removed unit do not linger. Send 0 is the zone reverb, and effect i - 1 goes to send i.
    for (int i = 0; i < sendSlots; ++i)
    {
        unsigned target = i == 0 ? (slot.active ? m_ZoneSlot : 0) : sends[i - 1];
        alSource3i(slot.source, AL_AUXILIARY_SEND_FILTER, target ? ALint(target) : AL_EFFECTSLOT_NULL, i,
                   target ? ALint(slot.sendFilter) : AL_FILTER_NULL);
    }
}

// Blends the active zones around the listener into the one shared zone reverb. The settings are
// mixed in library units, after conversion, so levels average as linear gains and not as
// millibels.
void AudioKitSystem::ApplyReverbs()
{
    m_ReverbsDirty = false;
    if (!m_EffectsAvailable || m_ZoneSlot == 0)
        return;
    if (m_Reverbs.empty() && !m_AppliedZone.empty() && m_AppliedZone.back() == 0.0F)
        return; // silent already: the listener moving among no zones changes nothing
    // Each active zone weighs 1 inside its minimum distance of the
    // listener, falling to 0 at its maximum; the zone reverb takes their
    // settings weighted so, at the strength of their sum.
    double total = 0.0;
    double blended[21] = {};
    for (AudioKitReverb* r : m_Reverbs)
    {
        if (!r->m_Active)
            continue;
        float d = Magnitude(r->m_Position - m_ListenerPosition);
        // With a minimum of 10 and a maximum of 30, a listener at distance 20 gives (30 - 20) / 20
        // = 0.5. The division is reached only strictly between the two, so equal distances cannot
        // divide by zero.
        float w = d <= r->m_MinDistance ? 1.0F
                  : d >= r->m_MaxDistance ? 0.0F
                                          : (r->m_MaxDistance - d) / (r->m_MaxDistance - r->m_MinDistance);
        if (w <= 0.0F)
            continue;
        LibraryReverb lib = ToLibrary(r->m_Properties);
        for (int i = 0; i < 21; ++i)
            blended[i] += double(w) * lib.v[i];
        total += w;
    }
    // The first 21 entries are the blended settings and the last is the strength. Zones weighing
    // 0.5 and 0.25 mix their settings two to one and play at 0.75; a sum above 1 is held at 1.
    std::vector<float> wanted(22, 0.0F);
    wanted[21] = float(std::min(1.0, total));
    if (total > 0.0)
        for (int i = 0; i < 21; ++i)
            wanted[size_t(i)] = float(blended[i] / total);
    // Nothing changed, for instance while the listener moves within a zone's minimum distance, so
    // the library is spared the upload.
    if (wanted == m_AppliedZone)
        return;
    m_AppliedZone = wanted;
    if (total > 0.0)
    {
        LibraryReverb lib;
        std::copy(wanted.begin(), wanted.begin() + 21, lib.v);
        // The on-off setting was averaged like the others; it is turned back into a yes or no by
        // which side has at least half the weight.
        lib.v[20] = lib.v[20] >= 0.5F ? 1.0F : 0.0F;
        SetLibraryReverb(m_ZoneEffect, lib);
        alAuxiliaryEffectSloti(m_ZoneSlot, AL_EFFECTSLOT_EFFECT, ALint(m_ZoneEffect));
    }
    // When no zone is in reach only this gain goes to 0. The effect keeps its last settings, which
    // are then not heard.
    alAuxiliaryEffectSlotf(m_ZoneSlot, AL_EFFECTSLOT_GAIN, wanted[21]);
}

// Sends whatever changed since the last call, from the zone reverb to the units and then the
// channels. It costs little when nothing is marked, so both Update and each mix call it.
void AudioKitSystem::ApplyAllEffects()
{
    if (!m_EffectsAvailable)
        return;
    if (m_ReverbsDirty)
        ApplyReverbs();
    for (AudioKitDSP* dsp : m_DSPs)
        if (dsp->m_Dirty)
            ApplyDSP(*dsp);
    // Channels are compared by version rather than marked one by one: a single change to a group
    // or unit makes every slot out of date, and each is routed again once.
    for (auto& slot : m_Slots)
        if (slot->active && slot->appliedEffects != m_EffectsVersion)
            ApplyEffects(*slot);
}
