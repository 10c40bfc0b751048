#pragma once
// FFmpeg's side of the movie module (libvexel_movie.so, MovieModule.h): one
// movie file decoded on the caller's thread: pictures as RGBA at the movie's
// own size, sound as 16-bit stereo at kMovieAudioRate, placed by its
// timestamps on the pictures' clock. The caller names the time to show; the
// decoder reads as far as that time needs and no further, so the same times
// give the same pictures every run. A network movie is read and demuxed on a
// thread of its own into a bounded buffer once its first picture is shown,
// so the caller never waits for the network: a time whose data has not come
// yet is not reached.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVIOContext;
struct SwsContext;
struct SwrContext;
struct MovieNetworkInput;

#include "PlatformDependent/Linux/Movie/MovieModule.h"

// The certificate authorities a network movie's server is checked against;
// empty restores the system's. For tests that trust a server of their own.
void SetMovieCertificateAuthorities(const std::string& file);

class MovieFileDecoder
{
public:
    MovieFileDecoder();
    ~MovieFileDecoder();
    MovieFileDecoder(const MovieFileDecoder&) = delete;
    MovieFileDecoder& operator=(const MovieFileDecoder&) = delete;

    // A path (relative ones from the process's current folder: the player
    // resolves them against its data folder first), a file:// URL or an
    // http(s) URL. Opening reads as far as the first picture: false, with the
    // reason, when there is none to show. While opening and reading, every
    // wait for data (a network's, or a pipe's nobody writes) asks
    // `interrupt` (when given) whether to give up: non-zero ends it, and the
    // read fails; DecodeUntil asks it too, between pictures, and gives up the
    // rest of its step. Before it asks, `received` (when given) is told the
    // bytes received so far. Neither is called once the decoder is closed.
    // A server's certificate is checked against the system's authorities.
    bool Open(const std::string& location, std::string& error, int (*interrupt)(void*) = nullptr,
              void (*received)(void*, int64_t) = nullptr, void* interruptData = nullptr);
    // The same from bytes in memory, which must outlive the decoder.
    bool OpenMemory(const uint8_t* data, size_t size, std::string& error);
    // The system's code when an opening failed because a thread it needed
    // was refused (0 otherwise): its error is then what it was starting. The
    // decoder links none of the engine; the player reads the refusal.
    int StartError() const { return m_StartError; }

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    bool HasAudio() const { return m_Audio != nullptr; }
    // The length the file declares, in seconds; 0 when it declares none.
    double Length() const { return m_Length; }

    // Makes current the last picture due at `time` seconds from the movie's
    // first picture (the first picture before that). True when the movie
    // had what that time needs (its pictures, and for a movie with sound
    // enough sound after it); false while a network movie's data is still
    // on its way: the caller's clock should hold.
    bool DecodeUntil(double time);
    // The current picture: Width x Height RGBA, top row first.
    const std::vector<uint8_t>& Picture() const { return m_Picture; }
    // Counts the pictures made current so far: a change means a new one.
    int PictureNumber() const { return m_PictureNumber; }
    // Every picture was shown and `time` is past the last one's duration.
    bool Ended(double time) const;
    // Pictures and sound packets the decoder refused (damage) so far.
    int DamagedPackets() const { return m_Damaged; }
    // Pictures turned into RGBA so far: only those shown, never the ones a
    // late call passed over.
    int ConvertedPictures() const { return m_Converted; }
    // Pictures passed over without being decoded, to catch up with a clock
    // the decoding could not keep up with.
    int SkippedPictures() const { return m_Skipped; }
    // Why a movie's input ended before its end: the connection lost, a
    // file cut while it played, data that stops short of the length its
    // container declares, a read that failed; empty when it ended whole or
    // was given up. Known once the decoder has taken all that came.
    const std::string& ReadError() const { return m_ReadError; }

    // Sound decoded so far and not yet taken, in frames of two samples; any
    // thread may take it. Decoding keeps the sound kAudioLead seconds ahead
    // of the pictures asked for, so a player never waits for it.
    size_t TakeAudio(int16_t* out, size_t frames);
    size_t QueuedAudioFrames() const;
    // The whole file was read: no more sound will come.
    bool SoundEnded() const;
    // The seconds of sound decoded since the start.
    double SoundLength() const;

private:
    bool Start(const std::string& name, std::string& error);
    // A local file through a reader of our own, whose waits ask the
    // give-up question (FFmpeg's own blocks in open and read).
    bool OpenFile(const std::string& path, std::string& error);
    // Why the input ended before the movie's end, judged where it ended:
    // `read` is the demuxer's last result. Empty when it ended whole.
    std::string EndReason(int read);
    // The movie's data stops short of the length its container declares.
    std::string ShortOfDeclaredLength() const;
    // The error of an opening that failed: why its input ran out when it
    // did (cut, lost, short), else `fallback`.
    std::string OpeningError(const std::string& name, const std::string& fallback);
    void NoteDeclaredLength();
    // Hands a network movie's input to its reading thread.
    bool StartReading(std::string& error);
    // The error for a network movie whose server cannot seek, where the
    // movie would otherwise be taken for damaged; false for other inputs.
    bool CannotSeek(const std::string& name, std::string& error) const;
    bool DecodeNextPicture();
    // False when a network movie has no packet ready yet (nothing was read).
    bool ReadPacket();
    void EndOfInput();
    void SendVideo(AVPacket* packet);
    // The oldest picture packet read ahead while the sound was filled.
    void SendQueuedVideo();
    void ReadAhead(double time);
    // Null flushes the decoder and the resampler at the input's end.
    void DecodeAudio(AVPacket* packet);
    // `time`: the stream's time of the converted block's first sample; NaN
    // when it has none (it follows the block before).
    void QueueConvertedAudio(double time);
    // Gives out what the resampler holds, after the sound before it.
    void DrainResampler();
    void PlaceAudio(const int16_t* samples, size_t frames, double time);
    // Makes the decoded next picture current without converting it.
    void TakeNext();
    void ConvertShown();
    // Far behind the clock: passes over the pictures before the last key
    // picture due by `time`, so the work of one call stays bounded.
    void CatchUp(double time);
    void Close();

    AVFormatContext* m_Format = nullptr;
    AVIOContext* m_IO = nullptr;
    AVCodecContext* m_Video = nullptr;
    AVCodecContext* m_Audio = nullptr;
    int m_VideoStream = -1;
    int m_AudioStream = -1;
    SwsContext* m_Scale = nullptr;
    SwrContext* m_Resample = nullptr;
    AVFrame* m_Next = nullptr;
    // The current picture, decoded and not yet converted.
    AVFrame* m_Shown = nullptr;
    bool m_ShownPending = false;
    int m_Converted = 0;
    int m_Skipped = 0;
    std::string m_ReadError;
    AVFrame* m_AudioFrame = nullptr;
    AVFrame* m_AudioOut = nullptr;
    AVPacket* m_Packet = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    double m_TimeBase = 0.0;
    double m_AudioTimeBase = 0.0;
    // Where the sound fed to the resampler ends, in the stream's seconds.
    double m_AudioInputEnd = 0.0;
    bool m_HaveAudioInputEnd = false;
    // Input went into the resampler since it was last drained.
    bool m_ResamplerHolds = false;
    double m_FrameDuration = 0.04;
    double m_Length = 0.0;
    // The length and start the container states; 0 when it states none.
    double m_DeclaredLength = 0.0;
    double m_DeclaredStart = 0.0;
    bool m_HaveOrigin = false;
    double m_Origin = 0.0;
    bool m_HaveNext = false;
    double m_NextTime = 0.0;
    double m_PictureTime = 0.0;
    int m_PictureNumber = 0;
    bool m_InputEnded = false;
    bool m_VideoFlushed = false;
    bool m_VideoEnded = false;
    // Video packets read ahead for the sound, oldest first.
    std::deque<AVPacket*> m_VideoPackets;
    // The latest time of a packet read, from the first picture.
    double m_ReadTime = 0.0;
    // Where the packets read so far end, in the streams' own seconds.
    double m_ReachedEnd = 0.0;
    bool m_Reached = false;
    int m_Damaged = 0;
    bool m_Network = false;
    std::vector<uint8_t> m_Picture;

    // A network movie's reading side, shared with its thread, which outlives
    // the decoder when closing finds it in a wait and frees the input itself.
    std::shared_ptr<MovieNetworkInput> m_Input;
    bool m_Reading = false;
    int m_StartError = 0;
    // The last DecodeUntil ran out of network data.
    bool m_Short = false;
    // The caller's give-up question.
    int (*m_GiveUp)(void*) = nullptr;
    void* m_GiveUpData = nullptr;

    // Sound converted before the first picture fixed the clock's origin.
    struct EarlySound
    {
        double time;
        std::vector<int16_t> samples;
    };
    std::vector<EarlySound> m_EarlySound;
    size_t m_EarlySoundFrames = 0;

    // A local file's reader.
    int m_File = -1;
    bool m_FileIsPipe = false;
    int64_t m_FileSize = -1;
    int64_t m_FileBytesRead = 0;
    bool m_FileEnded = false;
    void (*m_Received)(void*, int64_t) = nullptr;
    friend int MovieFileRead(void* opaque, uint8_t* buffer, int size);
    friend int64_t MovieFileSeek(void* opaque, int64_t offset, int whence);

    // In memory.
    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Position = 0;
    friend int MovieMemoryRead(void* opaque, uint8_t* buffer, int size);
    friend int64_t MovieMemorySeek(void* opaque, int64_t offset, int whence);

    mutable std::mutex m_AudioLock;
    std::deque<int16_t> m_AudioQueue;
    // Frames placed on the clock since its origin, silence included: where
    // the next block goes unless its timestamp says otherwise.
    size_t m_AudioFramesDecoded = 0;
    bool m_SoundEnded = false;
};
