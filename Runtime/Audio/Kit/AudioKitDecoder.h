#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Encoded sound images and the decoders that turn them into float frames.
// The bytes are untrusted: every image is sniffed here first and only a
// container whose structure checks out is handed to a codec library.

// Random-access bytes an image is read from: a memory block, a region of a
// file, or the caller's file callbacks.
class AudioKitReader
{
public:
    virtual ~AudioKitReader() {}
    // Bytes copied; fewer than asked at the end.
    virtual size_t Read(void* buffer, size_t bytes) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0;
    // True when the last read came up short because the bytes have not
    // arrived yet (not because the image ended).
    virtual bool Waiting() const { return false; }
};

// A view of memory the caller keeps alive.
std::unique_ptr<AudioKitReader> CreateMemoryReader(const void* data, size_t size);
// A region of a file; size 0 reads to the end. Null when the file cannot be opened.
std::unique_ptr<AudioKitReader> CreateFileReader(const std::string& path, uint64_t offset, uint64_t size);

// Raw PCM description (sound type 16 or the raw mode bit).
struct AudioKitRawFormat
{
    int format = 2;     // 1 8-bit, 2 16-bit, 3 24-bit, 4 32-bit, 5 float
    int channels = 1;
    int frequency = 44100;
};

class AudioKitDecoder
{
public:
    virtual ~AudioKitDecoder() {}
    int channels = 0;
    int frequency = 0;
    int bits = 0;
    uint64_t frames = 0; // total length; 0 when unknown
    int type = 0;        // the sound type decoded

    // Interleaved float frames; fewer than asked only at the end (or when
    // the bytes have not arrived yet).
    virtual size_t Read(float* out, size_t frameCount) = 0;
    virtual bool Seek(uint64_t frame) = 0;
    // A short read is a wait for more bytes, not the end of the sound.
    virtual bool Waiting() const { return source != nullptr && source->Waiting(); }
    // The bytes the decoder reads, when it reads them as it goes.
    AudioKitReader* source = nullptr;
};

// Sound types by number.
enum AudioKitSoundType
{
    kAudioTypeUnknown = 0,
    kAudioTypeAIFF = 2,
    kAudioTypeGCADPCM = 9,
    kAudioTypeIT = 10,
    kAudioTypeMOD = 12,
    kAudioTypeMPEG = 13,
    kAudioTypeOggVorbis = 14,
    kAudioTypeRaw = 16,
    kAudioTypeS3M = 17,
    kAudioTypeWAV = 20,
    kAudioTypeXM = 21,
    kAudioTypeXMA = 22,
    kAudioTypeHardware = 24,
};

// The container type the first bytes announce, after a structural check
// of the whole image where the container has one; kAudioTypeUnknown when
// the bytes are none of ours or malformed.
int SniffAudioType(AudioKitReader& reader);

// Result codes as in AudioKit.h (0 success, 25 unsupported format).
int CreateAudioDecoder(int type, std::unique_ptr<AudioKitReader> reader, const AudioKitRawFormat& raw,
                       bool exactLength, std::unique_ptr<AudioKitDecoder>& out);
