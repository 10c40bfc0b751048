/*
 * Passes a decoder's calls on to the movie module through a table of function pointers. The first
 * open fetches that table, either the one put in place by SetMovieModule or the loaded module's
 * own, and the decoder keeps it for life. Both ways of opening end in Opened, which takes over the
 * movie handle. Until an open has succeeded, the queries answer with neutral values and never
 * touch the table.
 */
#include "PlatformDependent/Linux/Movie/MovieDecoder.h"
#include "PlatformDependent/Linux/PlatformModule.h"
#include "Runtime/Threads/StartRefusal.h"

#include <atomic>

namespace
{
    std::atomic<const VexelMovieModuleTable*> gModuleInPlace{nullptr};

    // Null means `error` holds the reason. A table put in place wins and skips both the loading
    // and the version check.
    const VexelMovieModuleTable* LoadMovieModule(std::string& error)
    {
        if (const VexelMovieModuleTable* module = gModuleInPlace.load())
            return module;
        void* entry = LoadPlatformModule(VEXEL_MOVIE_MODULE_FILE, VEXEL_MOVIE_MODULE_ENTRY, error);
        if (entry == nullptr)
            return nullptr;
        const VexelMovieModuleTable* table = reinterpret_cast<VexelMovieModuleEntry>(entry)();
        // The version is compared before any function in the table is called, since a table of
        // another version may be laid out differently.
        if (table == nullptr || table->version != kMovieModuleVersion)
        {
            error = std::string("the module ") + VEXEL_MOVIE_MODULE_FILE + " is of another version than the player";
            return nullptr;
        }
        return table;
    }
    const size_t kErrorSize = 1024;
}

MovieDecoder::~MovieDecoder()
{
    if (m_Movie)
        m_Module->close(m_Movie);
}

// Takes ownership of `movie`. On failure the movie opened before, if there is one, stays open and
// current.
bool MovieDecoder::Opened(VexelMovie* movie, const char* reason, std::string& error)
{
    if (movie == nullptr)
    {
        error = reason;
        return false;
    }
    // The old handle can be closed through the current table because m_Module never changes once
    // set.
    if (m_Movie)
        m_Module->close(m_Movie);
    m_Movie = movie;
    return true;
}

bool MovieDecoder::Open(const std::string& location, std::string& error, int (*interrupt)(void*),
                        void (*received)(void*, int64_t), void* interruptData)
{
    m_Module = m_Module ? m_Module : LoadMovieModule(error);
    if (m_Module == nullptr)
    {
        // The loader's reason is read into the new text before `error` is overwritten.
        error = "The movie " + location + " cannot be played: " + error;
        return false;
    }
    char reason[kErrorSize] = "";
    int startError = 0;
    VexelMovie* movie = m_Module->open(location.c_str(), interrupt, received, interruptData, reason, sizeof reason, &startError);
    // Not played, as a movie that cannot be opened, and the game goes on.
    if (movie == nullptr && startError != 0)
    {
        // A non-zero startError marks a refused start, so `reason` is passed to ReadStartRefusal
        // with the code instead of being shown as it is.
        error = "The movie " + location + " cannot be played: " + ReadStartRefusal(reason, startError).Text();
        return false;
    }
    return Opened(movie, reason, error);
}

bool MovieDecoder::OpenMemory(const uint8_t* data, size_t size, std::string& error)
{
    m_Module = m_Module ? m_Module : LoadMovieModule(error);
    if (m_Module == nullptr)
    {
        error = "The movie cannot be played: " + error;
        return false;
    }
    char reason[kErrorSize] = "";
    return Opened(m_Module->openMemory(data, size, reason, sizeof reason), reason, error);
}

int MovieDecoder::Width() const
{
    return m_Movie ? m_Module->width(m_Movie) : 0;
}

int MovieDecoder::Height() const
{
    return m_Movie ? m_Module->height(m_Movie) : 0;
}

bool MovieDecoder::HasAudio() const
{
    return m_Movie && m_Module->hasAudio(m_Movie) != 0;
}

double MovieDecoder::Length() const
{
    return m_Movie ? m_Module->length(m_Movie) : 0.0;
}

bool MovieDecoder::DecodeUntil(double time)
{
    // With no movie there is nothing to wait for: true keeps the caller's clock running.
    return !m_Movie || m_Module->decodeUntil(m_Movie, time) != 0;
}

const uint8_t* MovieDecoder::Picture() const
{
    return m_Movie ? m_Module->picture(m_Movie) : nullptr;
}

int MovieDecoder::PictureNumber() const
{
    return m_Movie ? m_Module->pictureNumber(m_Movie) : 0;
}

bool MovieDecoder::Ended(double time) const
{
    // No movie counts as ended, so a caller waiting for the end is not held up.
    return !m_Movie || m_Module->ended(m_Movie, time) != 0;
}

int MovieDecoder::DamagedPackets() const
{
    return m_Movie ? m_Module->damagedPackets(m_Movie) : 0;
}

size_t MovieDecoder::TakeAudio(int16_t* out, size_t frames)
{
    return m_Movie ? m_Module->takeAudio(m_Movie, out, frames) : 0;
}

size_t MovieDecoder::QueuedAudioFrames() const
{
    return m_Movie ? m_Module->queuedAudioFrames(m_Movie) : 0;
}

bool MovieDecoder::SoundEnded() const
{
    return !m_Movie || m_Module->soundEnded(m_Movie) != 0;
}

double MovieDecoder::SoundLength() const
{
    return m_Movie ? m_Module->soundLength(m_Movie) : 0.0;
}

std::string MovieDecoder::ReadError() const
{
    const char* error = m_Movie ? m_Module->readError(m_Movie) : nullptr;
    // A std::string must not be built from a null pointer, so null becomes empty text.
    return error ? error : "";
}

void SetMovieModule(const VexelMovieModuleTable* module)
{
    // Decoders that already hold a table keep it, so `module` must outlive those that took it.
    gModuleInPlace = module;
}
