/*
 * Turns stored or run-time fed sound data into kit sounds, and those into channels for playback.
 * Reading fills owned bytes, a pointer into a resource image or a range of a streaming file;
 * waking then runs LoadSound, which makes the first sound, reads its format and starts a pool for
 * software streams. CreateChannel later plays that sound, a free pool member or a newly made one.
 * The stream bit from GetMode links these steps: it decides whether bytes are kept and how a
 * channel is made. The PCM queue has its own lock, as producer and kit may use different threads.
 */
#include "Runtime/Audio/AudioClip.h"
#include <sys/stat.h>
#include <cstring>
#include <type_traits>
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
    const int kImportSetting = 16;
    // Bit in the WakeUp mode; when it is set, WakeUp leaves the loading to WakeUpOnLoadThread.
    const int kWakeUpOnLoadThread = 2;

    // Types the kit can keep compressed and decode per playback.
    bool CanStayCompressed(int type)
    {
        switch (type)
        {
        case 2: case 9: case 10: case 12: case 13: case 17: case 20: case 21: case 22: return true;
        default: return false;
        }
    }
}

IMPLEMENT_CLASS(AudioClip)
IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

AudioClip::AudioClip(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Format(0), m_Type(0), m_3D(true), m_UseHardware(false), m_Stream(0)
{
}

AudioClip::~AudioClip()
{
    // The sound goes first, because a download sound still reads from the stream released below.
    ReleaseSound();
    if (m_DownloadStream)
    {
        // The download may outlive this clip through other references, so its pointer back must be
        // cleared.
        m_DownloadStream->SetAudioClip(nullptr);
        m_DownloadStream->Release();
        m_DownloadStream = nullptr;
    }
}

void AudioClip::SetDownloadStream(WWW* download, bool realtimeStream, bool is3D, int type)
{
    m_3D = is3D;
    m_Type = type;
    // The new download is retained before the old one is released, so passing the same object
    // again cannot destroy it in between. Clearing the old link before setting the new one also
    // leaves that object naming this clip.
    if (download)
        download->Retain();
    if (m_DownloadStream)
    {
        m_DownloadStream->SetAudioClip(nullptr);
        m_DownloadStream->Release();
    }
    m_DownloadStream = download;
    m_IsFromDownload = download != nullptr;
    m_IsRealtimeStream = realtimeStream;
    if (download)
        download->SetAudioClip(this);
}

void AudioClip::QueuePCMData(const SInt16* samples, size_t count)
{
    std::lock_guard<std::recursive_mutex> lock(m_PCMMutex);
    for (size_t i = 0; i < count; ++i)
    {
        // Samples are stored low byte first whatever the host order: 0x1234 is queued as 0x34,
        // 0x12. The unsigned copy makes the shift well defined for negative samples, so -2 becomes
        // 0xFE, 0xFF.
        const UInt16 v = UInt16(samples[i]);
        m_PCMQueue.push_back(UInt8(v & 0xFF));
        m_PCMQueue.push_back(UInt8(v >> 8));
    }
}

size_t AudioClip::GetQueuedPCMBytes() const
{
    std::lock_guard<std::recursive_mutex> lock(m_PCMMutex);
    return m_PCMQueue.size();
}

int AudioClip::ReadPCM(void* buffer, unsigned bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_PCMMutex);
    if (m_PCMQueue.size() < bytes)
        return kAudioErrNotReady;
    std::memcpy(buffer, m_PCMQueue.data(), bytes);
    // Moves the remaining bytes to the front, so that data() again points at the oldest sample.
    m_PCMQueue.erase(m_PCMQueue.begin(), m_PCMQueue.begin() + bytes);
    return kAudioOK;
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.TransferWithTypeString(m_Format, "m_Format", "SInt32", kImportSetting);
    transfer.TransferWithTypeString(m_Type, "m_Type", "SInt32", kImportSetting);
    transfer.Transfer(m_3D, "m_3D", kImportSetting);
    transfer.Transfer(m_UseHardware, "m_UseHardware", kImportSetting);
    // Pads after the two bools; the order and padding here are the stored layout and must match
    // for reading and writing.
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", kImportSetting);

    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // Old data must go before either path below: Data() prefers m_ExternalData, so a stale
        // pointer would hide a newly read array.
        FreeData();
        m_StreamPath.clear();
        m_StreamOffset = m_StreamSize = 0;
        // A clip marked for streaming whose file has no streaming image falls through to the
        // ordinary resource image, or to the inline array.
        const bool streamed = m_Stream == kStreamFromDisc && transfer.HasResourceImage(kStreamingResourceImage);
        if (streamed || transfer.HasResourceImage(kResourceImage))
        {
            UInt32 size = 0, offset = 0;
            transfer.Transfer(size, "ri_size");
            transfer.Transfer(offset, "ri_offset");
            if (streamed)
            {
                transfer.SetActiveResourceImage(kStreamingResourceImage);
                ResourceImageReference ref;
                transfer.GetResourceImageReference(offset, size, ref);
                // The recorded range must lie inside the file, or the kit
                // would be sent reading past its end.
                struct stat st;
                // The sum is taken in 64 bits because it could wrap in 32: offset 0xFFFFFFF0 plus
                // size 0x20 would give 0x10 and pass. On failure the path stays empty, so there is
                // nothing to stream.
                if (ref.path.empty() || ::stat(ref.path.c_str(), &st) != 0 ||
                    uint64_t(offset) + uint64_t(size) > uint64_t(st.st_size))
                    ErrorStringObject("The streamed sound data of '" + std::string(GetName()) +
                                          "' lies outside its streaming file '" + ref.path + "'",
                                      this);
                else
                {
                    m_StreamPath = ref.path;
                    m_StreamOffset = offset;
                    m_StreamSize = size;
                }
            }
            else
            {
                transfer.SetActiveResourceImage(kResourceImage);
                if (const UInt8* bytes = transfer.GetResourceImageData(offset, size))
                {
                    // Borrowed, not copied: the bytes belong to the resource image, and FreeData
                    // only forgets the pointer.
                    m_ExternalData = bytes;
                    m_ExternalSize = size;
                }
            }
            transfer.Align();
            return;
        }
        // The array read refuses a size larger than the bytes left.
        transfer.Transfer(m_AudioData, "m_AudioData");
        transfer.Align();
        if (transfer.HasReadFailed())
        {
            ErrorStringObject("The sound data of '" + std::string(GetName()) + "' is truncated", this);
            m_AudioData.clear();
        }
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        // Always inline: a copy of the bytes wherever they live now.
        std::vector<UInt8> bytes(Data(), Data() + DataSize());
        transfer.Transfer(bytes, "m_AudioData");
        transfer.Align();
    }
    else
    {
        transfer.Transfer(m_AudioData, "m_AudioData");
        transfer.Align();
    }
}

void AudioClip::SetData(std::vector<UInt8> data, int type, int format, bool is3D, int stream, bool useHardware)
{
    // Also drops any borrowed image pointer, which Data() would otherwise return instead of the
    // new bytes.
    FreeData();
    m_AudioData = std::move(data);
    m_Type = type;
    m_Format = format;
    m_3D = is3D;
    m_Stream = stream;
    m_UseHardware = useHardware;
}

void AudioClip::SetStreamLocation(const std::string& path, UInt32 offset, UInt32 size)
{
    m_StreamPath = path;
    m_StreamOffset = offset;
    m_StreamSize = size;
}

void AudioClip::FreeData()
{
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity, which
    // GetRuntimeMemorySize counts.
    std::vector<UInt8>().swap(m_AudioData);
    m_ExternalData = nullptr;
    m_ExternalSize = 0;
}

unsigned AudioClip::GetMode() const
{
    // The source picks the rest: a stream path means streaming from file, and any mode but
    // kCompressedInMemory opens the bytes in memory. A compressed clip of type 13 stays
    // compressed, while one of type 14, not in CanStayCompressed, is streamed from memory and so
    // counts as streamed.
    unsigned mode = kAudioLoopNormal | kAudioSoftware | kAudioAccurateTime | kAudio3DCustomRolloff;
    mode |= m_3D ? kAudio3D : kAudio2D;
    if (!m_StreamPath.empty())
        mode |= kAudioCreateStream;
    else if (m_Stream != kCompressedInMemory)
        mode |= kAudioOpenMemory;
    else if (CanStayCompressed(m_Type))
        mode |= kAudioCreateCompressed | kAudioOpenMemory;
    else
        mode |= kAudioCreateStream | kAudioOpenMemory;
    return mode;
}

AudioKitCreateInfo AudioClip::FillCreateInfo() const
{
    AudioKitCreateInfo info;
    info.size = 124;
    info.suggestedSoundType = m_Type;
    info.format = m_Format;
    // Frequency and channels come from the last sound made, through ReadFormat; they are 0 before
    // a first load.
    info.defaultFrequency = m_Frequency;
    info.channels = m_Channels;
    if (!m_StreamPath.empty())
    {
        // For a file stream, length and offset select this clip's range within a file that may
        // hold other data.
        info.length = m_StreamSize;
        info.fileOffset = m_StreamOffset;
    }
    else
        info.length = unsigned(DataSize());
    return info;
}

AudioKitSound* AudioClip::CreateStreamSound()
{
    // The sources are tried in a fixed order: download, PCM queue, streaming file, bytes in
    // memory. Plain memory sounds are made here too, as GetMode and not this method decides on
    // streaming.
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return nullptr;
    if (m_IsFromDownload && m_DownloadStream)
    {
        // Only a realtime stream starts before the download has ended.
        if (!m_IsRealtimeStream && m_DownloadStream->GetProgress() != 1.0F)
            return nullptr;
        return manager->CreateDownloadStream(m_DownloadStream, m_3D, m_Type, m_Format, m_Frequency, m_Channels);
    }
    if (m_IsPCMFed)
    {
        // Set before the stream is made, since the queue carries bare samples with no header to
        // tell their rate.
        m_Frequency = 22050;
        m_Channels = 1;
        return manager->CreatePCMStream(this, m_3D);
    }
    if (!m_StreamPath.empty())
        return manager->CreateSound(m_StreamPath.c_str(), FillCreateInfo(), GetMode(), m_UseHardware);
    if (DataSize() == 0)
        return nullptr;
    return manager->CreateSound(reinterpret_cast<const char*>(Data()), FillCreateInfo(), GetMode(), m_UseHardware);
}

AudioKitSound* AudioClip::CreateSound()
{
    AudioKitSound* sound = nullptr;
    if (!m_StreamPath.empty() || m_IsFromDownload || m_IsPCMFed)
        sound = CreateStreamSound();
    else if (DataSize() != 0)
    {
        // A sound streamed from memory keeps the clip's bytes, because CreateStreamSound needs
        // them again for every further pool instance.
        sound = CreateStreamSound();
        // Decoded and compressed sounds keep their own copy.
        if (!(GetMode() & kAudioCreateStream))
            FreeData();
    }
    m_Sound = sound;
    return sound;
}

bool AudioClip::LoadSound()
{
    // Empties the pool as well, so a repeated load starts from one instance.
    ReleaseSound();
    if (CreateSound() == nullptr)
    {
        m_LoadState = 3;
        return false;
    }
    m_LoadState = 0;
    const bool streamed = IsStreamed();
    // A realtime stream is made anew for each playback, and a fed clip has
    // one queue to play from: neither is pooled.
    if (streamed && !m_UseHardware && !m_IsRealtimeStream && !m_IsPCMFed)
        m_StreamInstances.emplace_back(m_Sound, 0);
    // Must come before the release below, as it reads from m_Sound.
    ReadFormat();
    // A hardware stream was opened only to learn its format; CreateHardwareStreamChannel makes a
    // fresh sound for each playback.
    if (streamed && m_UseHardware)
    {
        m_Sound->Release();
        m_Sound = nullptr;
    }
    return true;
}

void AudioClip::ReadFormat()
{
    // Type and format are read into locals and dropped, so the serialized m_Type and m_Format stay
    // as imported.
    int type = 0, format = 0;
    m_Sound->GetFormat(&type, &format, &m_Channels, &m_BitsPerSample);
    float frequency = 0.0F;
    m_Sound->GetDefaults(&frequency);
    m_Frequency = int(frequency);
}

void AudioClip::ReleaseSound()
{
    AudioKitSystem* system = GetAudioSystem();
    // With a pool, m_Sound is only an alias of one of its members; releasing both would release
    // that sound twice. Once the audio system is gone, the handles are just forgotten.
    if (m_StreamInstances.empty())
    {
        if (m_Sound && system)
            m_Sound->Release();
    }
    else
    {
        for (auto& instance : m_StreamInstances)
        {
            if (!system)
                continue;
            if (instance.second)
                system->ChannelStop(instance.second);
            instance.first->Release();
        }
        m_StreamInstances.clear();
    }
    m_Sound = nullptr;
}

void AudioClip::Reload()
{
    // Decoded clips freed their bytes in CreateSound, so these must be read again before a new
    // sound can be made.
    if (DataSize() == 0 && GetPersistentManager() && IsPersistent())
        GetPersistentManager()->ReloadFromDisk(this);
    LoadSound();
}

AudioChannel AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return 0;
    AudioChannel channel = 0;
    if (m_IsFromDownload && m_IsRealtimeStream)
    {
        // Played from the start of what has arrived, on a new sound.
        if (m_Sound)
            m_Sound->Release();
        m_Sound = CreateStreamSound();
        channel = m_Sound ? manager->PlaySound(m_Sound, true) : 0;
    }
    else if (!IsStreamed() || m_IsPCMFed)
        channel = m_Sound ? manager->PlaySound(m_Sound, true) : 0;
    else if (!m_UseHardware)
        channel = GetStreamInstanceChannel();
    else
        channel = CreateHardwareStreamChannel();
    // Channels start paused, which lets the 2D or 3D mode be set before anything is heard.
    if (channel)
        manager->GetSoundSystem()->ChannelSetMode(channel, m_3D ? kAudio3D : kAudio2D);
    return channel;
}

AudioChannel AudioClip::GetStreamInstanceChannel()
{
    AudioManager& manager = GetAudioManager();
    AudioKitSystem* system = manager.GetSoundSystem();
    for (auto& instance : m_StreamInstances)
    {
        m_Sound = instance.first;
        if (instance.second)
        {
            // Both start false, so an instance whose query leaves them untouched counts as free. A
            // paused one is busy: its source may yet resume it.
            bool playing = false, paused = false;
            system->ChannelIsPlaying(instance.second, &playing);
            system->ChannelGetPaused(instance.second, &paused);
            if (playing || paused)
                continue;
            // The source that last used this instance is stopped before the instance gets another
            // channel.
            if (AudioSource* source = GetAudioSourceFromChannel(instance.second))
                source->Stop();
        }
        // A failure here is not the manager's last error.
        AudioChannel channel = 0;
        system->PlaySound(instance.first, true, &channel);
        // Stored even when 0, which marks the instance as unused while the loop tries the next.
        instance.second = channel;
        if (channel)
            return channel;
    }
    // All instances are busy or failed, so the pool grows by one: three overlapping playbacks end
    // with three sounds.
    m_Sound = CreateStreamSound();
    if (m_Sound == nullptr)
        return 0;
    AudioChannel channel = manager.PlaySound(m_Sound, true);
    if (channel)
        m_StreamInstances.emplace_back(m_Sound, channel);
    else
    {
        // Not pooled: it would leak with nothing to release it.
        m_Sound->Release();
        // Points m_Sound back at a pooled sound, so that it never names the released one.
        m_Sound = m_StreamInstances.empty() ? nullptr : m_StreamInstances.back().first;
    }
    return channel;
}

AudioChannel AudioClip::CreateHardwareStreamChannel()
{
    if (m_Sound)
        m_Sound->Release();
    m_Sound = CreateStreamSound();
    return m_Sound ? GetAudioManager().PlaySound(m_Sound, true) : 0;
}

float AudioClip::GetLength() const
{
    // A fed clip has no fixed length and reports 0, as does one without a sound.
    if (m_Sound == nullptr || m_IsPCMFed)
        return 0.0F;
    unsigned ms = 0;
    m_Sound->GetLength(&ms, kAudioTimeMS);
    return float(ms) / 1000.0F;
}

int AudioClip::GetRuntimeMemorySize() const
{
    if (m_Stream != kCompressedInMemory)
        return 0;
    return int(m_ExternalData ? m_ExternalSize : m_AudioData.capacity());
}

void AudioClip::WakeUpOnLoadThread()
{
    LoadSound();
}

void AudioClip::WakeUp(int mode)
{
    Super::WakeUp(mode);
    if (!(mode & kWakeUpOnLoadThread))
        LoadSound();
}
