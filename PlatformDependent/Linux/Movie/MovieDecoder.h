#pragma once
// The player's movie decoder: one movie, decoded on the caller's thread by
// the movie module (libvexel_movie.so, which alone links FFmpeg's libraries)
// loaded on the first open. Pictures are RGBA at the movie's own size, sound
// 16-bit stereo at kMovieAudioRate placed by its timestamps. The caller
// names the time to show; the decoder reads as far as that time needs and no
// further, so the same times give the same pictures every run. A network
// movie is read on a thread of the module's own: no call waits for it.
#include "PlatformDependent/Linux/Movie/MovieModule.h"

#include <cstddef>
#include <cstdint>
#include <string>

class MovieDecoder
{
public:
    MovieDecoder() = default;
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // A path (relative ones from the process's current folder), a file://
    // URL or an http(s) URL. Opening reads as far as the first picture:
    // false, with the reason, when there is none to show or the movie module
    // cannot be loaded. Every wait while opening and reading asks
    // `interrupt` (when given) whether to give up: non-zero ends it (and
    // the rest of a DecodeUntil, which asks it between pictures); a network
    // movie first tells `received` (when given) the bytes received so far.
    // Both are called on the thread that waits or decodes, never once the
    // decoder is gone. Any thread may open; the decoder is then used by one
    // thread at a time, but for its sound.
    bool Open(const std::string& location, std::string& error, int (*interrupt)(void*) = nullptr,
              void (*received)(void*, int64_t) = nullptr, void* interruptData = nullptr);
    // The same from bytes in memory, which must outlive the decoder.
    bool OpenMemory(const uint8_t* data, size_t size, std::string& error);

    int Width() const;
    int Height() const;
    bool HasAudio() const;
    // The length the file declares, in seconds; 0 when it declares none.
    double Length() const;

    // Makes current the last picture due at `time` seconds from the movie's
    // first picture (the first picture before that). False while a network
    // movie's data for that time has not come: the caller's clock should
    // then hold.
    bool DecodeUntil(double time);
    // The current picture: Width x Height RGBA, top row first; null before
    // a movie is open.
    const uint8_t* Picture() const;
    // Counts the pictures made current so far: a change means a new one.
    int PictureNumber() const;
    // Every picture was shown and `time` is past the last one's duration.
    bool Ended(double time) const;
    // Pictures and sound packets the decoder refused (damage) so far.
    int DamagedPackets() const;

    // Sound decoded so far and not yet taken, in frames of two samples; any
    // thread may take it.
    size_t TakeAudio(int16_t* out, size_t frames);
    size_t QueuedAudioFrames() const;
    // The whole file was read: no more sound comes.
    bool SoundEnded() const;
    // Seconds of sound decoded since the start.
    double SoundLength() const;
    // Why a network movie's input ended before its end (the connection
    // lost, the answer cut short); empty when it ended whole. Known once all
    // that came was decoded.
    std::string ReadError() const;

private:
    bool Opened(VexelMovie* movie, const char* reason, std::string& error);

    const VexelMovieModuleTable* m_Module = nullptr;
    VexelMovie* m_Movie = nullptr;
};

// The module the decoders opened from now on use in place of
// libvexel_movie.so: a double that tests drive. Null restores the module.
void SetMovieModule(const VexelMovieModuleTable* module);
