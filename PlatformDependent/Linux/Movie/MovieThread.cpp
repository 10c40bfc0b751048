#include "PlatformDependent/Linux/Movie/MovieThread.h"
#include "Runtime/Threads/StartThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

namespace
{
    // The host of an http(s) URL: "http://user@host:port/path" gives
    // "host", "http://[::1]:80/" gives "::1".
    std::string HostOf(const std::string& url)
    {
        const size_t start = url.find("://");
        if (start == std::string::npos)
            return std::string();
        std::string authority = url.substr(start + 3, url.find_first_of("/?#", start + 3) - (start + 3));
        const size_t at = authority.rfind('@');
        if (at != std::string::npos)
            authority.erase(0, at + 1);
        if (!authority.empty() && authority[0] == '[')
            return authority.substr(1, authority.find(']') - 1);
        return authority.substr(0, authority.find(':'));
    }

    // One lookup of a name at a time, on a thread of its own, shared by
    // every opener that asks for it meanwhile: a name that never answers
    // keeps one thread and one socket however many movies are started and
    // given up against it. An opener waits for it only as long as it is
    // not given up.
    struct Lookup
    {
        std::mutex lock;
        std::condition_variable over;
        bool done = false;
        bool found = false;
        std::string reason;
    };
    std::mutex gLookupsLock;
    std::map<std::pair<MovieNameResolver, std::string>, std::shared_ptr<Lookup>> gLookups;

    std::shared_ptr<Lookup> StartLookup(MovieNameResolver resolve, const std::string& host, std::string& error, bool& noThread)
    {
        std::lock_guard<std::mutex> guard(gLookupsLock);
        const auto key = std::make_pair(resolve, host);
        auto found = gLookups.find(key);
        if (found != gLookups.end())
            return found->second;
        auto lookup = std::make_shared<Lookup>();
        // A movie that gets no thread is not played, as one that cannot be
        // opened: said, and the game goes on.
        const StartRefusal refused = StartThread("the thread that looks the movie's host up", [resolve, host, key, lookup] {
                std::string reason;
                const bool ok = resolve(host, reason);
                {
                    std::lock_guard<std::mutex> guard(gLookupsLock);
                    auto at = gLookups.find(key);
                    if (at != gLookups.end() && at->second == lookup)
                        gLookups.erase(at);
                }
                std::lock_guard<std::mutex> guard(lookup->lock);
                lookup->done = true;
                lookup->found = ok;
                lookup->reason = reason;
                lookup->over.notify_all();
            }, StartNeed::kItFailsAlone);
        if (refused)
        {
            error = refused.Text();
            noThread = true;
            return nullptr;
        }
        gLookups[key] = lookup;
        return lookup;
    }

    // False with the reason when the name is not found; false with an empty
    // reason when the opener was given up first.
    bool Resolve(MovieNameResolver resolve, const std::string& host, const std::atomic<bool>& abort, std::string& reason, bool& noThread)
    {
        std::shared_ptr<Lookup> lookup = StartLookup(resolve, host, reason, noThread);
        if (lookup == nullptr)
            return false;
        std::unique_lock<std::mutex> guard(lookup->lock);
        while (!lookup->done)
        {
            if (abort.load())
                return false;
            lookup->over.wait_for(guard, std::chrono::milliseconds(50));
        }
        reason = lookup->reason;
        return lookup->found;
    }
}

// Shared by the main thread's handle and the movie's thread, which holds it
// until it has closed the movie: whatever the handle's end, the movie's
// give-up question outlives every wait that asks it.
struct MovieThread::State
{
    // Asked at every wait of the opening and the network reading, and
    // between the pictures a step decodes: set, it ends them.
    std::atomic<bool> abort{false};
    // Told the network bytes received before each wait.
    std::atomic<int64_t> received{0};

    static int Interrupt(void* data) { return static_cast<State*>(data)->abort.load() ? 1 : 0; }
    static void Received(void* data, int64_t bytes) { static_cast<State*>(data)->received = bytes; }

    mutable std::mutex lock;
    mutable std::condition_variable openingOver;
    mutable std::condition_variable answered;
    std::condition_variable asked;
    // The opening's outcome, set once.
    bool done = false;
    bool opened = false;
    std::string error;
    int width = 0;
    int height = 0;
    bool hasAudio = false;
    double length = 0.0;
    // Asks from the main thread, answers from this one; the handle's end.
    uint64_t askNumber = 0;
    double askTime = 0.0;
    uint64_t answerNumber = 0;
    Answer answer;
    bool quit = false;
    // Set with `opened` and used by this thread alone, but for the sound
    // the main thread takes from it (MovieDecoder's sound calls lock)
    // until it gives the movie up; closed by this thread.
    std::unique_ptr<MovieDecoder> decoder;

    // The newest picture, copied out of the decoder (whose own is remade by
    // its next step) and swapped out by the main thread: the copy is the
    // only work done under this lock, and the main thread only tries it.
    std::mutex pictureLock;
    std::vector<uint8_t> ready;
    int readyNumber = 0;
    bool fresh = false;

    static void Run(std::shared_ptr<State> state, std::string location, bool network, MovieNameResolver resolve);
    void HandOver(const MovieDecoder& from);
    void Decode();
};

void MovieThread::State::Run(std::shared_ptr<State> state, std::string location, bool network, MovieNameResolver resolve)
{
    auto decoder = std::make_unique<MovieDecoder>();
    std::string error;
    bool opened = false;
    const std::string host = network ? HostOf(location) : std::string();
    std::string reason;
    bool noThread = false;
    if (!host.empty() && resolve && !Resolve(resolve, host, state->abort, reason, noThread))
    {
        if (!state->abort.load())
            error = noThread
                        ? "The movie " + location + " cannot be played: " + reason
                        : "The movie " + location + " could not be opened: the name " + host + " was not found (" + reason + ")";
    }
    else if (!state->abort.load())
        opened = decoder->Open(location, error, &State::Interrupt, &State::Received, state.get());
    if (opened)
        state->HandOver(*decoder);
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->done = true;
        state->opened = opened;
        state->error = error;
        if (opened)
        {
            state->width = decoder->Width();
            state->height = decoder->Height();
            state->hasAudio = decoder->HasAudio();
            state->length = decoder->Length();
            state->decoder = std::move(decoder);
        }
        state->openingOver.notify_all();
    }
    if (opened)
        state->Decode();
    // Given up: the movie is closed here, never on the main thread.
    std::unique_ptr<MovieDecoder> closing;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        closing = std::move(state->decoder);
    }
}

void MovieThread::State::HandOver(const MovieDecoder& from)
{
    const uint8_t* picture = from.Picture();
    if (picture == nullptr)
        return;
    const size_t size = size_t(from.Width()) * size_t(from.Height()) * 4;
    std::lock_guard<std::mutex> guard(pictureLock);
    ready.assign(picture, picture + size);
    readyNumber = from.PictureNumber();
    fresh = true;
}

void MovieThread::State::Decode()
{
    MovieDecoder& movie = *decoder;
    int handed = movie.PictureNumber();
    for (;;)
    {
        Answer next;
        uint64_t number = 0;
        {
            std::unique_lock<std::mutex> guard(lock);
            asked.wait(guard, [this] { return quit || askNumber != answerNumber; });
            if (quit)
                return;
            next.time = askTime;
            number = askNumber;
        }
        // Only the newest ask is decoded: the pictures of those it replaced
        // are passed over.
        next.reached = movie.DecodeUntil(next.time);
        if (movie.PictureNumber() != handed)
        {
            handed = movie.PictureNumber();
            HandOver(movie);
        }
        next.ended = movie.Ended(next.time);
        next.soundEnded = movie.SoundEnded();
        next.soundLength = movie.SoundLength();
        next.readError = movie.ReadError();
        next.number = number;
        std::lock_guard<std::mutex> guard(lock);
        answer = std::move(next);
        answerNumber = number;
        answered.notify_all();
    }
}

size_t MovieNameLookupsUnderWay()
{
    std::lock_guard<std::mutex> guard(gLookupsLock);
    return gLookups.size();
}

MovieThread::MovieThread(const std::string& location, bool network, MovieNameResolver resolve)
    : m_State(std::make_shared<State>())
{
    std::shared_ptr<State> state = m_State;
    if (const StartRefusal refused = StartThread("the thread that opens the movie",
                                                 [state, location, network, resolve] { State::Run(state, location, network, resolve); },
                                                 StartNeed::kItFailsAlone))
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        m_State->error = "The movie " + location + " cannot be played: " + refused.Text();
        m_State->done = true;
    }
}

MovieThread::~MovieThread()
{
    m_State->abort = true;
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        m_State->quit = true;
    }
    m_State->asked.notify_all();
}

void MovieThread::GiveUp()
{
    m_State->abort = true;
}

int64_t MovieThread::Received() const
{
    return m_State->received.load();
}

bool MovieThread::OpeningDone() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->done;
}

void MovieThread::WaitForOpening(double seconds) const
{
    std::unique_lock<std::mutex> guard(m_State->lock);
    m_State->openingOver.wait_for(guard, std::chrono::duration<double>(seconds), [this] { return m_State->done; });
}

bool MovieThread::Opened(std::string& error) const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    error = m_State->error;
    return m_State->done && m_State->opened;
}

int MovieThread::Width() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->width;
}

int MovieThread::Height() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->height;
}

bool MovieThread::HasAudio() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->hasAudio;
}

double MovieThread::Length() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->length;
}

void MovieThread::Ask(double time)
{
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        m_State->askTime = time;
        ++m_State->askNumber;
    }
    m_State->asked.notify_all();
}

void MovieThread::WaitForAnswer(double seconds) const
{
    std::unique_lock<std::mutex> guard(m_State->lock);
    m_State->answered.wait_for(guard, std::chrono::duration<double>(seconds),
                               [this] { return m_State->answerNumber == m_State->askNumber; });
}

bool MovieThread::Answered() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->answerNumber == m_State->askNumber;
}

MovieThread::Answer MovieThread::LatestAnswer() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->answer;
}

bool MovieThread::TakePicture(std::vector<uint8_t>& picture, int& number, bool mayWait)
{
    std::unique_lock<std::mutex> guard(m_State->pictureLock, std::defer_lock);
    if (mayWait)
        guard.lock();
    else if (!guard.try_lock())
        return false;
    if (!m_State->fresh)
        return false;
    picture.swap(m_State->ready);
    number = m_State->readyNumber;
    m_State->fresh = false;
    return true;
}

size_t MovieThread::TakeAudio(int16_t* out, size_t frames)
{
    return m_State->decoder ? m_State->decoder->TakeAudio(out, frames) : 0;
}

size_t MovieThread::QueuedAudioFrames() const
{
    return m_State->decoder ? m_State->decoder->QueuedAudioFrames() : 0;
}

bool MovieThread::SoundEnded() const
{
    return !m_State->decoder || m_State->decoder->SoundEnded();
}
