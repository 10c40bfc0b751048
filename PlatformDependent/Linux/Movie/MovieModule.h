#pragma once
// The narrow interface between the player and its movie module
// (libvexel_movie.so), which alone links FFmpeg's libraries: plain C types
// only, so the two sides share no C++ objects, allocators or exceptions.
// The player looks up kMovieModuleEntry and calls it for the table.
#include <stddef.h>
#include <stdint.h>

const int kMovieAudioRate = 44100;
const int kMovieAudioChannels = 2;

#define VEXEL_MOVIE_MODULE_FILE "libvexel_movie.so"
#define VEXEL_MOVIE_MODULE_ENTRY "VexelMovieModule"
// Raised whenever the table changes: a stale module is refused by it.
const int kMovieModuleVersion = 5;

extern "C" {
typedef struct VexelMovie VexelMovie;

struct VexelMovieModuleTable
{
    int version;
    // Null, with the reason written to error (at most errorSize bytes,
    // terminated), when the movie has no picture to show. When a thread
    // it needed was refused, startError (when not null) is set to the
    // system's code and error is what was being started (0 otherwise). Every wait while
    // opening and reading asks interrupt (when not null) with interruptData
    // whether to give up: non-zero ends the wait and fails the read (and
    // decodeUntil, which asks it between pictures, gives up its step).
    // Before it asks, a network movie tells received (when not null) the
    // bytes received so far. Neither is called once the movie is closed.
    VexelMovie* (*open)(const char* location, int (*interrupt)(void*), void (*received)(void*, int64_t), void* interruptData,
                        char* error, size_t errorSize, int* startError);
    // The bytes must outlive the movie.
    VexelMovie* (*openMemory)(const uint8_t* data, size_t size, char* error, size_t errorSize);
    void (*close)(VexelMovie* movie);
    int (*width)(const VexelMovie* movie);
    int (*height)(const VexelMovie* movie);
    int (*hasAudio)(const VexelMovie* movie);
    double (*length)(const VexelMovie* movie);
    // Non-zero when the movie had what `time` needs; 0 while a network
    // movie's data for it is still on its way (the caller's clock holds).
    int (*decodeUntil)(VexelMovie* movie, double time);
    // Width x Height RGBA, top row first; valid until the next decodeUntil.
    const uint8_t* (*picture)(const VexelMovie* movie);
    int (*pictureNumber)(const VexelMovie* movie);
    int (*ended)(const VexelMovie* movie, double time);
    int (*damagedPackets)(const VexelMovie* movie);
    // Any thread.
    size_t (*takeAudio)(VexelMovie* movie, int16_t* out, size_t frames);
    size_t (*queuedAudioFrames)(const VexelMovie* movie);
    // Non-zero once the whole file was read: no more sound comes.
    int (*soundEnded)(const VexelMovie* movie);
    // Seconds of sound decoded since the start.
    double (*soundLength)(const VexelMovie* movie);
    // Why a network movie's input ended before its end; "" when it ended
    // whole. Valid until the movie is closed.
    const char* (*readError)(const VexelMovie* movie);
};

typedef const VexelMovieModuleTable* (*VexelMovieModuleEntry)(void);
}
