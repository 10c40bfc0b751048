#pragma once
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
    bool IsStreamed() const { return (GetMode() & kAudioCreateStream) != 0; }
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
};
