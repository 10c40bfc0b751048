#pragma once
// A movie's own thread: it opens the movie (a network movie's host name
// looked up first), then decodes it as far as the main thread asks and
// hands over the newest picture. The main thread never waits for it: it
// asks for a time, takes the newest answer and picture there are, and gives
// the movie up at once, the thread left to finish its step and close the
// movie alone. Only a run that must repeat waits, a bounded time, for an
// opening or an answer.
#include "PlatformDependent/Linux/Movie/MovieDecoder.h"
#include "PlatformDependent/Linux/VideoPlayback.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MovieThread
{
public:
    // Opens `location` on a thread of its own; a network movie's host is
    // first looked up by `resolve`, one lookup per name at a time shared by
    // every movie that waits for it.
    MovieThread(const std::string& location, bool network, MovieNameResolver resolve);
    // Gives the movie up: any wait of its opening or reading ends, and the
    // thread closes the movie once its current step is done.
    ~MovieThread();
    MovieThread(const MovieThread&) = delete;
    MovieThread& operator=(const MovieThread&) = delete;

    // Ends the waits of the opening and the network reading and the
    // decoding under way: the movie is being ended.
    void GiveUp();
    // Bytes received (or read from a file) so far.
    int64_t Received() const;

    // The opening is over, either way.
    bool OpeningDone() const;
    // Waits for the opening at most `seconds`.
    void WaitForOpening(double seconds) const;
    // Once the opening is over: whether the movie opened, else why not.
    bool Opened(std::string& error) const;
    // Once opened.
    int Width() const;
    int Height() const;
    bool HasAudio() const;
    double Length() const;

    // Asks for the pictures and sound due at `time` seconds of the movie; a
    // newer ask replaces one the thread has not begun.
    void Ask(double time);
    // Waits at most `seconds` for the answer to the last ask.
    void WaitForAnswer(double seconds) const;
    struct Answer
    {
        double time = 0.0;
        // False while a network movie's data for `time` has not come.
        bool reached = true;
        bool ended = false;
        bool soundEnded = false;
        double soundLength = 0.0;
        std::string readError;
        // The ask answered: a new number means the thread moved on.
        uint64_t number = 0;
    };
    // The thread answered the last ask: it is not stuck in a step.
    bool Answered() const;
    // The newest answer (before any, the opening's: time 0 reached).
    Answer LatestAnswer() const;
    // Swaps the newest picture, if it is newer than the last taken, into
    // `picture` (Width x Height RGBA), with its number; false when there is
    // none newer, or when the thread is handing one over just now and
    // `mayWait` is false. Whatever `picture` held is reused for a later one.
    bool TakePicture(std::vector<uint8_t>& picture, int& number, bool mayWait);

    // The decoded sound (MovieDecoder's), for the audio kit's stream: only
    // once opened.
    size_t TakeAudio(int16_t* out, size_t frames);
    size_t QueuedAudioFrames() const;
    bool SoundEnded() const;

private:
    struct State;
    std::shared_ptr<State> m_State;
};

// Name lookups under way, each shared by the movies that wait for it; a
// lookup is under way from its start until its answer has been handed out.
size_t MovieNameLookupsUnderWay();
