#pragma once
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"

// One sound: the encoded file image the kit decodes, or where that image
// lies in the build's streaming resource file, and the import choices
// (2D or 3D; decode at load, keep compressed or stream; software or
// hardware decoding). Awake, it makes its kit sound and hands sources
// paused channels that play it. Streamed clips need one sound per
// simultaneous playback: they keep a pool.
//
// A clip can also be fed at run time: from a download, whose bytes the kit
// reads through file callbacks (a realtime stream starts before they have
// all arrived), or with 16-bit mono PCM at 22050 Hz that a producer queues.
class WWW;

class AudioClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AudioClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE(AudioClip)
public:
    enum { kDecompressOnLoad = 0, kCompressedInMemory = 1, kStreamFromDisc = 2 };

    AudioClip(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioClip() override;

    void WakeUp(int mode) override;
    void WakeUpOnLoadThread() override;
    int GetRuntimeMemorySize() const override;

    bool LoadSound();
    void ReleaseSound();
    void Reload();
    AudioChannel CreateChannel();
    float GetLength() const;

    int GetFrequency() const { return m_Frequency; }
    int GetChannels() const { return m_Channels; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    bool Is3D() const { return m_3D; }
    bool IsStreamed() const { return m_IsFromDownload || m_IsPCMFed || (GetMode() & kAudioCreateStream) != 0; }

    // Run-time fed clips. The clip holds a reference to the download and
    // the download names the clip; either ends when the clip goes.
    // The type as the kit numbers it (20 WAV, 13 MPEG, 16 raw PCM …).
    void SetDownloadStream(WWW* download, bool realtimeStream, bool is3D, int type);
    WWW* GetDownloadStream() const { return m_DownloadStream; }
    bool IsFromDownload() const { return m_IsFromDownload; }
    bool IsRealtimeStream() const { return m_IsRealtimeStream; }
    void SetPCMFed(bool is3D)
    {
        m_IsPCMFed = true;
        m_3D = is3D;
    }
    bool IsPCMFed() const { return m_IsPCMFed; }
    // 0 after a sound was made, 3 before and after a failed attempt.
    int GetLoadState() const { return m_LoadState; }
    // The producer's samples, played in the order queued; any thread.
    void QueuePCMData(const SInt16* samples, size_t count);
    size_t GetQueuedPCMBytes() const;
    // The kit's PCM callback takes exactly `bytes` from the front, or
    // nothing (kAudioErrNotReady) when fewer are queued.
    int ReadPCM(void* buffer, unsigned bytes);
    AudioKitSound* GetSound() const { return m_Sound; }
    size_t GetStreamInstanceCount() const { return m_StreamInstances.size(); }

    // The data as the importer or a test sets it; followed by WakeUp.
    void SetData(std::vector<UInt8> data, int type, int format, bool is3D, int stream, bool useHardware = false);
    void SetStreamLocation(const std::string& path, UInt32 offset, UInt32 size);
    const std::string& GetStreamPath() const { return m_StreamPath; }
    size_t GetAudioDataSize() const { return DataSize(); }
    int GetType() const { return m_Type; }
    int GetFormat() const { return m_Format; }
    int GetStreamMode() const { return m_Stream; }
    bool GetUseHardware() const { return m_UseHardware; }

    unsigned GetMode() const;
    AudioKitCreateInfo FillCreateInfo() const;

private:
    AudioKitSound* CreateSound();
    void ReadFormat();
    AudioChannel GetStreamInstanceChannel();
    AudioChannel CreateHardwareStreamChannel();
    AudioKitSound* CreateStreamSound();
    const UInt8* Data() const { return m_ExternalData ? m_ExternalData : m_AudioData.data(); }
    size_t DataSize() const { return m_ExternalData ? m_ExternalSize : m_AudioData.size(); }
    void FreeData();

    int m_Format;
    int m_Type;
    bool m_3D;
    bool m_UseHardware;
    int m_Stream;
    // Owned data, or (m_ExternalData) bytes inside a loaded resource image.
    std::vector<UInt8> m_AudioData;
    const UInt8* m_ExternalData = nullptr;
    size_t m_ExternalSize = 0;

    std::string m_StreamPath;
    UInt32 m_StreamOffset = 0;
    UInt32 m_StreamSize = 0;

    AudioKitSound* m_Sound = nullptr;
    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    std::vector<std::pair<AudioKitSound*, AudioChannel>> m_StreamInstances;

    WWW* m_DownloadStream = nullptr;
    bool m_IsFromDownload = false;
    bool m_IsRealtimeStream = false;
    bool m_IsPCMFed = false;
    int m_LoadState = 3;
    std::vector<UInt8> m_PCMQueue;
    mutable std::recursive_mutex m_PCMMutex;
};
