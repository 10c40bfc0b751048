/*
 * Turns an image in memory or in a file into interleaved float samples, whatever its format. A
 * reader gives random access to the bytes; SniffAudioType walks their headers and names a type,
 * and CreateAudioDecoder takes that type with the reader and hands both to one opener. The openers
 * wrap libsndfile, mpg123, vorbisfile or libopenmpt, or convert raw PCM directly, and fill in
 * channels, frequency, frame count and bit depth. Small callback adapters let the first three
 * libraries pull their bytes through the reader, so the reader must live as long as the library
 * handle. Sniffing moves the reader, hence openers go back to byte 0 before they read.
 */
#include "Runtime/Audio/Kit/AudioKitDecoder.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>
#include <mpg123.h>
#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

namespace
{
// Same value as kAudioErrFormat in AudioKit.h; every failure to open a decoder is reported with
// it, whatever the cause.
const int kUnsupported = 25;

// Reads from bytes it does not own: the caller keeps them alive and unchanged for as long as the
// reader, or a decoder holding it, is in use.
class MemoryReader : public AudioKitReader
{
public:
    MemoryReader(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
    size_t Read(void* buffer, size_t bytes) override
    {
        // Cannot wrap, because Read and Seek both keep m_Position at or below m_Size.
        size_t left = m_Size - m_Position;
        size_t n = bytes < left ? bytes : left;
        if (n != 0)
            std::memcpy(buffer, m_Data + m_Position, n);
        m_Position += n;
        return n;
    }
    bool Seek(uint64_t position) override
    {
        // The end itself is a valid position; a read from there returns 0. A refused seek leaves
        // the position as it was.
        if (position > m_Size)
            return false;
        m_Position = static_cast<size_t>(position);
        return true;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// A window of m_Size bytes starting at m_Offset in a file, so a sound packed inside a larger file
// looks like an image of its own. Positions are relative to the window. The reader owns the FILE
// and closes it.
class FileReader : public AudioKitReader
{
public:
    FileReader(FILE* file, uint64_t offset, uint64_t size) : m_File(file), m_Offset(offset), m_Size(size) {}
    ~FileReader() override { std::fclose(m_File); }
    size_t Read(void* buffer, size_t bytes) override
    {
        uint64_t left = m_Size - m_Position;
        size_t n = bytes < left ? bytes : static_cast<size_t>(left);
        // Seek only records a position, so the file is moved here before each read. A failed file
        // seek returns 0 bytes, which callers cannot tell from the end of the image.
        if (n == 0 || fseeko(m_File, static_cast<off_t>(m_Offset + m_Position), SEEK_SET) != 0)
            return 0;
        size_t got = std::fread(buffer, 1, n, m_File);
        m_Position += got;
        return got;
    }
    bool Seek(uint64_t position) override
    {
        if (position > m_Size)
            return false;
        m_Position = position;
        return true;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }

private:
    FILE* m_File;
    uint64_t m_Offset;
    uint64_t m_Size;
    uint64_t m_Position = 0;
};

// The top byte is widened to unsigned first: shifted by 24 as an int, a value of 0x80 or more
// would reach the sign bit.
uint32_t LE32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t BE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// All or nothing for the result, but not for the buffer: a short read returns false and may still
// have filled the front of out.
bool ReadAt(AudioKitReader& reader, uint64_t position, void* out, size_t bytes)
{
    return reader.Seek(position) && reader.Read(out, bytes) == bytes;
}

// RIFF/WAVE: a format chunk with a plain sample coding, then a data chunk.
bool CheckWav(AudioKitReader& reader)
{
    uint64_t size = reader.Size();
    // Chunks begin after the 12 bytes of RIFF id, size and WAVE id. The chunk limit below bounds
    // the walk through an image made of tiny or empty chunks.
    uint64_t position = 12;
    bool haveFormat = false;
    for (int chunks = 0; chunks < 4096 && position + 8 <= size; ++chunks)
    {
        uint8_t header[8];
        if (!ReadAt(reader, position, header, 8))
            return false;
        uint32_t chunkSize = LE32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0)
        {
            uint8_t fmt[40] = {};
            if (chunkSize < 16 || position + 8 + chunkSize > size)
                return false;
            if (!ReadAt(reader, position + 8, fmt, chunkSize < 40 ? chunkSize : 40))
                return false;
            uint16_t tag = LE16(fmt);
            uint16_t channels = LE16(fmt + 2);
            uint32_t rate = LE32(fmt + 4);
            uint16_t bits = LE16(fmt + 14);
            // The extensible format keeps its real coding in the first two bytes of the sub-format
            // GUID, at byte 24 of the chunk, and needs the full 40 bytes to hold it.
            if (tag == 0xFFFE)
            {
                if (chunkSize < 40)
                    return false;
                tag = LE16(fmt + 24);
            }
            bool pcm = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            bool flt = tag == 3 && (bits == 32 || bits == 64);
            bool law = (tag == 6 || tag == 7) && bits == 8;
            // Up to eight channels pass here, although CreateAudioDecoder later accepts only one
            // or two. Such an image is still recognised as WAV and then fails to open.
            if (!(pcm || flt || law) || channels < 1 || channels > 8 || rate < 1 || rate > 384000)
                return false;
            haveFormat = true;
        }
        else if (std::memcmp(header, "data", 4) == 0)
            return haveFormat;
        // Chunks are padded to an even length: a chunk of 5 bytes advances by 8 + 5 + 1 = 14. The
        // sum is 64-bit, so a huge chunk size runs past the end and stops the loop instead of
        // wrapping round.
        position += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    return false;
}

// FORM/AIFF or AIFC: a common chunk with plain samples, then sound data.
bool CheckAiff(AudioKitReader& reader, bool compressed)
{
    uint64_t size = reader.Size();
    uint64_t position = 12;
    bool haveCommon = false;
    for (int chunks = 0; chunks < 4096 && position + 8 <= size; ++chunks)
    {
        uint8_t header[8];
        if (!ReadAt(reader, position, header, 8))
            return false;
        uint32_t chunkSize = BE32(header + 4);
        if (std::memcmp(header, "COMM", 4) == 0)
        {
            uint8_t comm[22] = {};
            // AIFC appends a four-byte compression type to the 18 bytes that plain AIFF has.
            size_t need = compressed ? 22 : 18;
            if (chunkSize < need || position + 8 + chunkSize > size || !ReadAt(reader, position + 8, comm, need))
                return false;
            uint16_t channels = BE16(comm);
            uint16_t bits = BE16(comm + 6);
            // The rate is an 80-bit extended float with an exponent bias of 16383; the mask drops
            // the sign. Only the exponent is checked, which admits rates from 1 to just under 2^20
            // Hz. 44100 lies between 2^15 and 2^16, so its exponent is 16383 + 15 = 16398.
            uint16_t exponent = BE16(comm + 8) & 0x7FFF;
            if (channels < 1 || channels > 8 || bits < 1 || bits > 32 || exponent < 16383 || exponent > 16383 + 19)
                return false;
            if (compressed)
            {
                const char* c = reinterpret_cast<const char*>(comm + 18);
                if (std::memcmp(c, "NONE", 4) != 0 && std::memcmp(c, "sowt", 4) != 0 &&
                    std::memcmp(c, "fl32", 4) != 0 && std::memcmp(c, "FL32", 4) != 0)
                    return false;
            }
            haveCommon = true;
        }
        else if (std::memcmp(header, "SSND", 4) == 0)
            return haveCommon && chunkSize >= 8;
        position += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    return false;
}

// Length in bytes of the MPEG audio frame whose header is h, or 0.
int MpegFrameLength(const uint8_t* h)
{
    // A frame starts with eleven set bits, the whole first byte and the top three bits of the
    // second.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    int version = (h[1] >> 3) & 3; // 0 v2.5, 2 v2, 3 v1
    int layer = (h[1] >> 1) & 3;   // 1 III, 2 II, 3 I
    int bitrateIndex = h[2] >> 4;
    int rateIndex = (h[2] >> 2) & 3;
    int padding = (h[2] >> 1) & 1;
    // Refuses the reserved version, layer and rate codes, the invalid bitrate 15, and bitrate 0
    // (free format), whose frame length cannot be computed from the header. Past this check the
    // table indices below are in range and no divisor is zero.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    // Kilobits per second by version, layer and index. The second block serves both version 2 and
    // version 2.5.
    static const int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kRates[3] = {44100, 48000, 32000};
    bool v1 = version == 3;
    int layerIndex = 3 - layer; // 0 I, 1 II, 2 III
    int bitrate = kBitrates[v1 ? 0 : 1][layerIndex][bitrateIndex] * 1000;
    // Version 2 halves the base rate and version 2.5 quarters it: 44100, 22050, 11025.
    int rate = kRates[rateIndex] >> (v1 ? 0 : (version == 2 ? 1 : 2));
    if (layerIndex == 0)
        return (12 * bitrate / rate + padding) * 4;
    // Bytes per frame are samples / 8 * bitrate / rate: 1152 samples give 144, and the 576 of
    // Layer III in the lower versions give 72. Header FF FB 90 00 is version 1 Layer III at 128
    // kbit/s and 44100 Hz: 144 * 128000 / 44100 = 417 bytes, or 418 with padding.
    int factor = (layerIndex == 2 && !v1) ? 72 : 144;
    return factor * bitrate / rate + padding;
}

// An optional ID3v2 tag, then a frame header followed by another one (or
// by the end of the image).
bool CheckMpeg(AudioKitReader& reader)
{
    uint64_t size = reader.Size();
    uint64_t position = 0;
    uint8_t h[10];
    // An image of 4 to 9 bytes fails the ten-byte read but can still hold a frame header, so only
    // a shorter one is refused along with the failed read.
    if (!ReadAt(reader, 0, h, 10) && size < 4)
        return false;
    if (size >= 10 && std::memcmp(h, "ID3", 3) == 0)
    {
        // Tag sizes use seven bits per byte; a set top bit means this is no valid tag.
        if ((h[6] | h[7] | h[8] | h[9]) & 0x80)
            return false;
        // Size bytes 00 00 02 01 give 2 * 128 + 1 = 257, so the first frame is looked for at 267,
        // or at 277 when the flag announces a ten-byte footer.
        uint32_t tag = (h[6] << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
        position = 10 + uint64_t(tag) + ((h[5] & 0x10) ? 10 : 0);
    }
    if (position + 4 > size || !ReadAt(reader, position, h, 4))
        return false;
    int length = MpegFrameLength(h);
    if (length <= 4)
        return false;
    // One sync pattern can occur by chance in other data, so a second valid header must sit
    // exactly where the first frame ends. With fewer than four bytes left there, it is enough that
    // the frame fits the image.
    uint64_t next = position + length;
    if (next + 4 > size)
        return next <= size;
    return ReadAt(reader, next, h, 4) && MpegFrameLength(h) > 4;
}

// The 27-byte page header is followed by a segment table of page[26] bytes, and the first packet
// comes after it. That packet must be the Vorbis identification header, so an Ogg image that
// starts with another codec is refused.
bool CheckOgg(AudioKitReader& reader)
{
    uint8_t page[27];
    if (!ReadAt(reader, 0, page, 27) || std::memcmp(page, "OggS", 4) != 0 || page[4] != 0 || page[26] == 0)
        return false;
    uint8_t packet[7];
    return ReadAt(reader, 27 + page[26], packet, 7) && std::memcmp(packet, "\x01vorbis", 7) == 0;
}

// Each format has its signature at a fixed offset. For MOD it follows the title, 31 sample
// records, two single bytes and the order table: 20 + 31 * 30 + 2 + 128 = 1080. A MOD with a tag
// not listed here is not recognised. Too short an image fails the read and moves on to the next
// test.
int SniffTracker(AudioKitReader& reader)
{
    uint8_t head[17] = {};
    if (ReadAt(reader, 0, head, 17) && std::memcmp(head, "Extended Module: ", 17) == 0)
        return kAudioTypeXM;
    if (ReadAt(reader, 0, head, 4) && std::memcmp(head, "IMPM", 4) == 0)
        return kAudioTypeIT;
    if (ReadAt(reader, 44, head, 4) && std::memcmp(head, "SCRM", 4) == 0)
        return kAudioTypeS3M;
    if (ReadAt(reader, 1080, head, 4))
    {
        static const char* kTags[] = {"M.K.", "M!K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN"};
        for (const char* tag : kTags)
            if (std::memcmp(head, tag, 4) == 0)
                return kAudioTypeMOD;
    }
    return kAudioTypeUnknown;
}

// ---- libsndfile over our reader ----
sf_count_t SfLength(void* user) { return static_cast<sf_count_t>(static_cast<AudioKitReader*>(user)->Size()); }
// Returns the new absolute position, or -1 with the reader unmoved when the target lies before the
// start or past the end. The mpg123 and vorbisfile adapters go through this function too.
sf_count_t SfSeek(sf_count_t offset, int whence, void* user)
{
    AudioKitReader* r = static_cast<AudioKitReader*>(user);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(r->Tell()) : int64_t(r->Size());
    int64_t target = base + offset;
    if (target < 0 || !r->Seek(static_cast<uint64_t>(target)))
        return -1;
    return target;
}
sf_count_t SfRead(void* ptr, sf_count_t count, void* user)
{
    return count <= 0 ? 0 : static_cast<sf_count_t>(static_cast<AudioKitReader*>(user)->Read(ptr, static_cast<size_t>(count)));
}
// The image is opened for reading only; the entry fills the callback table and reports nothing
// written.
sf_count_t SfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t SfTell(void* user) { return static_cast<sf_count_t>(static_cast<AudioKitReader*>(user)->Tell()); }

// libsndfile keeps a bare pointer to the reader. The destructor body closes the file before the
// members are destroyed, so the reader is still alive during the close. The mpg123 and Vorbis
// decoders rely on the same order.
class SndfileDecoder : public AudioKitDecoder
{
public:
    std::unique_ptr<AudioKitReader> reader;
    SNDFILE* file = nullptr;
    ~SndfileDecoder() override
    {
        if (file)
            sf_close(file);
    }
    size_t Read(float* out, size_t frameCount) override
    {
        // The readf form counts frames, not samples, so out needs room for frameCount * channels
        // floats.
        sf_count_t got = sf_readf_float(file, out, static_cast<sf_count_t>(frameCount));
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
    bool Seek(uint64_t frame) override { return sf_seek(file, static_cast<sf_count_t>(frame), SEEK_SET) >= 0; }
};

int OpenSndfile(std::unique_ptr<AudioKitReader> reader, int type, std::unique_ptr<AudioKitDecoder>& out)
{
    auto d = std::make_unique<SndfileDecoder>();
    d->reader = std::move(reader);
    d->reader->Seek(0);
    SF_VIRTUAL_IO io = {&SfLength, &SfSeek, &SfRead, &SfWrite, &SfTell};
    SF_INFO info = {};
    d->file = sf_open_virtual(&io, SFM_READ, &info, d->reader.get());
    if (d->file == nullptr || info.channels < 1 || info.samplerate < 1 || info.frames < 0)
        return kUnsupported;
    d->channels = info.channels;
    d->frequency = info.samplerate;
    d->frames = static_cast<uint64_t>(info.frames);
    // The bit depth only describes the source, as Read delivers floats in every case. Codings not
    // listed, 16-bit PCM among them, report 16.
    switch (info.format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: case SF_FORMAT_ULAW: case SF_FORMAT_ALAW: d->bits = 8; break;
    case SF_FORMAT_PCM_24: d->bits = 24; break;
    case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT: d->bits = 32; break;
    case SF_FORMAT_DOUBLE: d->bits = 64; break;
    default: d->bits = 16; break;
    }
    d->type = type;
    out = std::move(d);
    return 0;
}

// ---- mpg123 ----
ssize_t MpgRead(void* handle, void* buffer, size_t bytes)
{
    return static_cast<ssize_t>(static_cast<AudioKitReader*>(handle)->Read(buffer, bytes));
}
off_t MpgSeek(void* handle, off_t offset, int whence)
{
    // off_t and sf_count_t may differ in width, hence the casts around the shared seek.
    return static_cast<off_t>(SfSeek(offset, whence, handle));
}

class MpegDecoder : public AudioKitDecoder
{
public:
    std::unique_ptr<AudioKitReader> reader;
    mpg123_handle* handle = nullptr;
    ~MpegDecoder() override
    {
        if (handle)
        {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
    }
    // mpg123 counts bytes, so the request is converted to bytes and the total back to frames. It
    // may deliver less than asked, so the loop runs until the buffer is full or the stream ends.
    size_t Read(float* out, size_t frameCount) override
    {
        size_t want = frameCount * channels * sizeof(float);
        size_t total = 0;
        while (total < want)
        {
            size_t done = 0;
            int err = mpg123_read(handle, reinterpret_cast<unsigned char*>(out) + total, want - total, &done);
            // Added before the result code is looked at, so samples delivered together with an end
            // or a format notice are kept.
            total += done;
            if (err == MPG123_NEW_FORMAT)
            {
                long rate;
                int ch, enc;
                mpg123_getformat(handle, &rate, &ch, &enc);
                // A notice that repeats the opening format is harmless and decoding goes on. The
                // encoding needs no test because OpenMpeg allows only float.
                if (ch != channels || rate != frequency)
                    break; // a format change mid-image ends the sound
                continue;
            }
            if (err != MPG123_OK || done == 0)
                break;
        }
        return total / (channels * sizeof(float));
    }
    bool Seek(uint64_t frame) override { return mpg123_seek(handle, static_cast<off_t>(frame), SEEK_SET) >= 0; }
};

int OpenMpeg(std::unique_ptr<AudioKitReader> reader, bool exactLength, std::unique_ptr<AudioKitDecoder>& out)
{
    // The library is initialised once per process, even if several threads open their first sound
    // together.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    auto d = std::make_unique<MpegDecoder>();
    d->reader = std::move(reader);
    d->reader->Seek(0);
    int err = 0;
    d->handle = mpg123_new(nullptr, &err);
    if (d->handle == nullptr)
        return kUnsupported;
    mpg123_param(d->handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the default output formats, then allows only 32-bit float at each rate the library
    // knows. Read treats the output as floats, so any other encoding would be misread. This must
    // come before the stream is opened and its format fixed.
    mpg123_format_none(d->handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(d->handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    // The callbacks must be in place before the handle is opened. No cleanup callback is given
    // because the decoder owns the reader.
    if (mpg123_replace_reader_handle(d->handle, &MpgRead, &MpgSeek, nullptr) != MPG123_OK ||
        mpg123_open_handle(d->handle, d->reader.get()) != MPG123_OK)
        return kUnsupported;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(d->handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1)
        return kUnsupported;
    // Walks the whole image to count its frames, which costs time on long ones. Without it the
    // length may be an estimate, as for a variable bitrate without an info header. It has to run
    // before the length is asked for.
    if (exactLength)
        mpg123_scan(d->handle);
    off_t length = mpg123_length(d->handle);
    d->channels = channels;
    d->frequency = static_cast<int>(rate);
    d->bits = 16;
    // A failed length query is negative and becomes 0 frames.
    d->frames = length > 0 ? static_cast<uint64_t>(length) : 0;
    d->type = kAudioTypeMPEG;
    out = std::move(d);
    return 0;
}

// ---- vorbisfile ----
size_t OvRead(void* ptr, size_t size, size_t count, void* user)
{
    // Guards the division below; the library expects a count of items, not of bytes.
    if (size == 0)
        return 0;
    return static_cast<AudioKitReader*>(user)->Read(ptr, size * count) / size;
}
// vorbisfile wants 0 for success, not the position that SfSeek returns.
int OvSeek(void* user, ogg_int64_t offset, int whence) { return SfSeek(offset, whence, user) < 0 ? -1 : 0; }
long OvTell(void* user) { return static_cast<long>(static_cast<AudioKitReader*>(user)->Tell()); }

class VorbisDecoder : public AudioKitDecoder
{
public:
    std::unique_ptr<AudioKitReader> reader;
    OggVorbis_File file = {};
    // Set only once the open has succeeded, so that the destructor does not clear a file that
    // never opened.
    bool open = false;
    ~VorbisDecoder() override
    {
        if (open)
            ov_clear(&file);
    }
    size_t Read(float* out, size_t frameCount) override
    {
        size_t total = 0;
        while (total < frameCount)
        {
            float** pcm = nullptr;
            int section = 0;
            // One call often returns fewer frames than asked, hence the loop around it.
            long got = ov_read_float(&file, &pcm, static_cast<int>(frameCount - total), &section);
            // A gap in the data is reported once and decoding resumes behind it; other negative
            // codes and 0 end the read.
            if (got == OV_HOLE)
                continue;
            if (got <= 0)
                break;
            vorbis_info* info = ov_info(&file, -1);
            // A chained image can change its channel count between sections. Writing a wider one
            // would overrun out, so the sound ends there with the frames gathered so far.
            if (info == nullptr || info->channels != channels)
                break;
            // The library gives one array per channel, the mixer wants them interleaved. In stereo
            // with total 10, frame 2 of channel 1 goes to (10 + 2) * 2 + 1 = 25.
            for (long f = 0; f < got; ++f)
                for (int c = 0; c < channels; ++c)
                    out[(total + f) * channels + c] = pcm[c][f];
            total += static_cast<size_t>(got);
        }
        return total;
    }
    bool Seek(uint64_t frame) override { return ov_pcm_seek(&file, static_cast<ogg_int64_t>(frame)) == 0; }
};

int OpenVorbis(std::unique_ptr<AudioKitReader> reader, std::unique_ptr<AudioKitDecoder>& out)
{
    auto d = std::make_unique<VorbisDecoder>();
    d->reader = std::move(reader);
    d->reader->Seek(0);
    // No close callback, since the reader belongs to the decoder and goes with it.
    ov_callbacks callbacks = {&OvRead, &OvSeek, nullptr, &OvTell};
    if (ov_open_callbacks(d->reader.get(), &d->file, nullptr, 0, callbacks) != 0)
        return kUnsupported;
    d->open = true;
    vorbis_info* info = ov_info(&d->file, -1);
    if (info == nullptr || info->channels < 1 || info->rate < 1)
        return kUnsupported;
    d->channels = info->channels;
    d->frequency = static_cast<int>(info->rate);
    d->bits = 16;
    ogg_int64_t total = ov_pcm_total(&d->file, -1);
    d->frames = total > 0 ? static_cast<uint64_t>(total) : 0;
    d->type = kAudioTypeOggVorbis;
    out = std::move(d);
    return 0;
}

// ---- tracker modules ----
class TrackerDecoder : public AudioKitDecoder
{
public:
    openmpt_module* module = nullptr;
    ~TrackerDecoder() override
    {
        if (module)
            openmpt_module_destroy(module);
    }
    size_t Read(float* out, size_t frameCount) override
    {
        // This call writes two floats per frame, which is why OpenTracker fixes channels at 2.
        return openmpt_module_read_interleaved_float_stereo(module, frequency, frameCount, out);
    }
    bool Seek(uint64_t frame) override
    {
        // Frame 88200 at 44100 Hz becomes 2 seconds. The library's position is approximate, so
        // playback may resume near the frame and not exactly on it.
        openmpt_module_set_position_seconds(module, double(frame) / frequency);
        return true;
    }
};

// Borrows the reader only for this call. The library needs neither the reader nor the byte copy
// once the module exists, so both may go afterwards.
int OpenTracker(AudioKitReader& reader, int type, std::unique_ptr<AudioKitDecoder>& out)
{
    uint64_t size = reader.Size();
    // The whole image is copied into memory, so anything above 256 MiB is refused before the
    // allocation.
    if (size > (256u << 20))
        return kUnsupported;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!ReadAt(reader, 0, bytes.data(), bytes.size()))
        return kUnsupported;
    auto d = std::make_unique<TrackerDecoder>();
    int error = 0;
    d->module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), &openmpt_log_func_silent, nullptr,
                                                   &openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
    if (d->module == nullptr)
        return kUnsupported;
    d->channels = 2;
    d->frequency = 44100;
    d->bits = 16;
    double seconds = openmpt_module_get_duration_seconds(d->module);
    // A damaged module can claim any length; past a day it is not converted
    // (an infinite one would not fit the count) and reads as too long.
    const double kLongest = 86400.0;
    // A full day gives 86400 * 44100 = 3810240000 frames, which still fits 32 unsigned bits. A
    // duration that is not a number fails the comparison and gives 0.
    d->frames = seconds > 0.0 ? static_cast<uint64_t>(std::min(seconds, kLongest) * d->frequency) : 0;
    d->type = type;
    out = std::move(d);
    return 0;
}

// ---- raw PCM ----
class RawDecoder : public AudioKitDecoder
{
public:
    std::unique_ptr<AudioKitReader> reader;
    int bytesPerSample = 2;
    int format = 2;
    std::vector<uint8_t> scratch;
    size_t Read(float* out, size_t frameCount) override
    {
        size_t frameBytes = size_t(bytesPerSample) * channels;
        scratch.resize(frameCount * frameBytes);
        // The division drops an incomplete frame at the end of the image. OpenRaw guarantees at
        // least one channel, so frameBytes is never 0.
        size_t got = reader->Read(scratch.data(), scratch.size()) / frameBytes;
        const uint8_t* p = scratch.data();
        for (size_t i = 0; i < got * channels; ++i, p += bytesPerSample)
        {
            switch (format)
            {
            // 8-bit samples are signed here: 0x80 becomes -1 and 0x7F becomes 127 / 128.
            case 1: out[i] = (int8_t(p[0])) / 128.0F; break;
            // The three bytes go to the top of a 32-bit word so that their sign bit lands in its
            // sign bit: FF FF FF becomes -256, and -256 / 2^31 is the smallest negative step of 24
            // bits.
            case 3: out[i] = float(int32_t((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24)) / 2147483648.0); break;
            case 4: out[i] = float(int32_t(LE32(p)) / 2147483648.0); break;
            // Copied because p need not be aligned for a float. The value is passed on without
            // scaling or clamping.
            case 5: { float f; std::memcpy(&f, p, 4); out[i] = f; break; }
            default: out[i] = int16_t(LE16(p)) / 32768.0F; break;
            }
        }
        return got;
    }
    bool Seek(uint64_t frame) override { return reader->Seek(frame * bytesPerSample * channels); }
};

int OpenRaw(std::unique_ptr<AudioKitReader> reader, const AudioKitRawFormat& raw, std::unique_ptr<AudioKitDecoder>& out)
{
    // Bytes per sample, indexed by the raw format number. The range check below runs before the
    // lookup, so entry 0 is never used.
    static const int kBytes[6] = {0, 1, 2, 3, 4, 4};
    if (raw.format < 1 || raw.format > 5 || raw.channels < 1 || raw.channels > 8 || raw.frequency < 1 || raw.frequency > 384000)
        return kUnsupported;
    auto d = std::make_unique<RawDecoder>();
    d->format = raw.format;
    d->bytesPerSample = kBytes[raw.format];
    d->channels = raw.channels;
    d->frequency = raw.frequency;
    d->bits = raw.format == 5 ? 32 : d->bytesPerSample * 8;
    // Rounds down to whole frames: 1001 bytes of 16-bit stereo are 250 frames and one ignored
    // byte. The size has to be asked before the reader is moved into the decoder.
    d->frames = reader->Size() / (uint64_t(d->bytesPerSample) * raw.channels);
    d->type = kAudioTypeRaw;
    d->reader = std::move(reader);
    d->reader->Seek(0);
    out = std::move(d);
    return 0;
}
} // namespace

std::unique_ptr<AudioKitReader> CreateMemoryReader(const void* data, size_t size)
{
    return std::make_unique<MemoryReader>(data, size);
}

// Null when the file cannot be opened or the offset lies past its end. A size of 0, or one too
// large, means the rest of the file: with 1000 bytes and offset 200, sizes 0 and 900 both give
// 800, and 100 stays 100. An offset exactly at the end gives an empty reader, not null.
std::unique_ptr<AudioKitReader> CreateFileReader(const std::string& path, uint64_t offset, uint64_t size)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    if (fseeko(file, 0, SEEK_END) != 0)
    {
        std::fclose(file);
        return nullptr;
    }
    uint64_t fileSize = static_cast<uint64_t>(ftello(file));
    if (offset > fileSize)
    {
        std::fclose(file);
        return nullptr;
    }
    uint64_t left = fileSize - offset;
    return std::make_unique<FileReader>(file, offset, size == 0 || size > left ? left : size);
}

// Distinct container ids are tested first and settle the matter: a RIFF, FORM or Ogg image that
// fails its check is unknown and is not tried as anything else. MPEG comes last because its sync
// bits are the weakest evidence. The reader is left at an arbitrary position.
int SniffAudioType(AudioKitReader& reader)
{
    uint8_t head[12] = {};
    // Images under 12 bytes skip the container tests but still reach the tracker and MPEG ones.
    bool full = ReadAt(reader, 0, head, 12);
    if (full && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return CheckWav(reader) ? kAudioTypeWAV : kAudioTypeUnknown;
    if (full && std::memcmp(head, "FORM", 4) == 0 &&
        (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0))
        return CheckAiff(reader, head[11] == 'C') ? kAudioTypeAIFF : kAudioTypeUnknown;
    if (full && std::memcmp(head, "OggS", 4) == 0)
        return CheckOgg(reader) ? kAudioTypeOggVorbis : kAudioTypeUnknown;
    int tracker = SniffTracker(reader);
    if (tracker != kAudioTypeUnknown)
        return tracker;
    return CheckMpeg(reader) ? kAudioTypeMPEG : kAudioTypeUnknown;
}

// Takes the reader over whatever the outcome; on failure it is destroyed and out stays null. raw
// matters only for the raw type and exactLength only for MPEG.
int CreateAudioDecoder(int type, std::unique_ptr<AudioKitReader> reader, const AudioKitRawFormat& raw,
                       bool exactLength, std::unique_ptr<AudioKitDecoder>& out)
{
    out.reset();
    if (!reader)
        return kUnsupported;
    // Taken before the switch because the pointer is moved away there; the object itself stays at
    // the same address inside the decoder.
    AudioKitReader* source = reader.get();
    int result = kUnsupported;
    switch (type)
    {
    case kAudioTypeWAV:
    case kAudioTypeAIFF: result = OpenSndfile(std::move(reader), type, out); break;
    case kAudioTypeMPEG: result = OpenMpeg(std::move(reader), exactLength, out); break;
    case kAudioTypeOggVorbis: result = OpenVorbis(std::move(reader), out); break;
    case kAudioTypeMOD:
    case kAudioTypeXM:
    case kAudioTypeS3M:
    case kAudioTypeIT: result = OpenTracker(*reader, type, out); break;
    case kAudioTypeRaw: result = OpenRaw(std::move(reader), raw, out); break;
    default: break;
    }
    // The mixer takes mono and stereo.
    if (result == 0 && (out->channels < 1 || out->channels > 2 || out->frequency < 1 || out->frequency > 384000))
    {
        // Reached, for example, by a six-channel WAV, which libsndfile opens without complaint.
        // Resetting out closes the library handle and frees the reader with it.
        out.reset();
        result = kUnsupported;
    }
    // A tracker module is read whole when it opens.
    if (result == 0 && type != kAudioTypeMOD && type != kAudioTypeXM && type != kAudioTypeS3M && type != kAudioTypeIT)
        out->source = source;
    return result;
}
