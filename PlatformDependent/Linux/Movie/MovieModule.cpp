// The movie module's entry: the table over MovieFileDecoder.
#include "PlatformDependent/Linux/Movie/MovieFileDecoder.h"

#include <cstring>
#include <new>

// Wraps one MovieFileDecoder in an opaque handle and exposes it through a table of plain
// functions. Both ways of opening go through OpenWith, which either hands the caller a ready movie
// or frees it and passes on the reason as text. The caller owns the handle until it passes it to
// the table's close entry; the other entries forward to the decoder and do not check the handle
// for null.
struct VexelMovie
{
    MovieFileDecoder decoder;
};

namespace
{
    // Cuts the message to fit and terminates it: with errorSize 8, "out of memory" arrives as "out
    // of " and the terminator. A size of 0 must return early, since errorSize - 1 would wrap
    // around.
    void CopyError(const std::string& message, char* error, size_t errorSize)
    {
        if (error == nullptr || errorSize == 0)
            return;
        const size_t length = std::min(message.size(), errorSize - 1);
        memcpy(error, message.data(), length);
        error[length] = '\0';
    }

    template <typename OpenFunction>
    VexelMovie* OpenWith(OpenFunction open, char* error, size_t errorSize, int* startError = nullptr)
    {
        if (startError != nullptr)
            *startError = 0;
        VexelMovie* movie = new (std::nothrow) VexelMovie();
        if (movie == nullptr)
        {
            CopyError("out of memory", error, errorSize);
            return nullptr;
        }
        std::string reason;
        if (!open(movie->decoder, reason))
        {
            CopyError(reason, error, errorSize);
            // The code lives in the decoder, so it is read before the delete.
            if (startError != nullptr)
                *startError = movie->decoder.StartError();
            delete movie;
            return nullptr;
        }
        return movie;
    }

    // Entries match the table's fields by position. Several neighbours share a signature, such as
    // width and height, so swapping them would still compile. The lambdas capture nothing, which
    // lets them convert to plain function pointers.
    const VexelMovieModuleTable kTable = {
        kMovieModuleVersion,
        [](const char* location, int (*interrupt)(void*), void (*received)(void*, int64_t), void* interruptData, char* error,
           size_t errorSize, int* startError) {
            return OpenWith(
                [&](MovieFileDecoder& d, std::string& e) {
                    // A std::string cannot be built from null, so a null location becomes an empty
                    // one.
                    return d.Open(location ? location : "", e, interrupt, received, interruptData);
                },
                error, errorSize, startError);
        },
        [](const uint8_t* data, size_t size, char* error, size_t errorSize) {
            return OpenWith([&](MovieFileDecoder& d, std::string& e) { return d.OpenMemory(data, size, e); }, error, errorSize);
        },
        [](VexelMovie* movie) { delete movie; },
        [](const VexelMovie* movie) { return movie->decoder.Width(); },
        [](const VexelMovie* movie) { return movie->decoder.Height(); },
        [](const VexelMovie* movie) { return int(movie->decoder.HasAudio()); },
        [](const VexelMovie* movie) { return movie->decoder.Length(); },
        [](VexelMovie* movie, double time) { return int(movie->decoder.DecodeUntil(time)); },
        [](const VexelMovie* movie) { return movie->decoder.Picture().data(); },
        [](const VexelMovie* movie) { return movie->decoder.PictureNumber(); },
        [](const VexelMovie* movie, double time) { return int(movie->decoder.Ended(time)); },
        [](const VexelMovie* movie) { return movie->decoder.DamagedPackets(); },
        [](VexelMovie* movie, int16_t* out, size_t frames) { return movie->decoder.TakeAudio(out, frames); },
        [](const VexelMovie* movie) { return movie->decoder.QueuedAudioFrames(); },
        [](const VexelMovie* movie) { return int(movie->decoder.SoundEnded()); },
        [](const VexelMovie* movie) { return movie->decoder.SoundLength(); },
        [](const VexelMovie* movie) { return movie->decoder.ReadError().c_str(); },
    };
}

// C linkage keeps the exported name equal to VEXEL_MOVIE_MODULE_ENTRY, which the player looks up.
// The table is static: the caller must not free it, and it lasts only while the library stays
// loaded.
extern "C" __attribute__((visibility("default"))) const VexelMovieModuleTable* VexelMovieModule()
{
    return &kTable;
}
