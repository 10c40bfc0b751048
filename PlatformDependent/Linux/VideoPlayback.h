#pragma once
// A full-screen video player: one movie at a time over the game, with
// preload, finish and exit-from-full-screen events. Events arrive on the main
// thread, from Update, never from inside a call that made or controls the
// player.
#include <string>

struct MovieOptions
{
    std::string url;
    float backgroundColor[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // r, g, b, a
    int controlMode = 0;
    int scalingMode = 0;
    // Shown by a view controller of its own (with its own controls) instead
    // of being driven directly.
    bool presented = false;
};

class MoviePlayerEvents
{
public:
    virtual ~MoviePlayerEvents() {}
    // The movie is ready to play; a non-empty error says it never will be.
    virtual void MoviePreloadDidFinish(const std::string& error) = 0;
    // Played to its end, stopped, or failed (with the error).
    virtual void MoviePlayBackDidFinish(const std::string& error) = 0;
    // The viewer left full screen (the presented player's Done button).
    virtual void MovieDidExitFullscreen() = 0;
};

// One movie. Deleting it ends its events.
class MoviePlayer
{
public:
    virtual ~MoviePlayer() {}
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // A finish event follows.
    virtual void Stop() = 0;
    // Delivers what happened since the last call.
    virtual void Update(double now) = 0;
};

class MovieBackend
{
public:
    virtual ~MovieBackend() {}
    // Null when no player can be made for the options.
    virtual MoviePlayer* CreatePlayer(const MovieOptions& options, MoviePlayerEvents& events) = 0;
};

// The platform's player: FFmpeg's libraries decode the movie, its pictures
// are drawn over the game (PlatformDependent/Linux/Movie/MovieScreen.h) and
// its sound plays through the audio kit, in step with the pictures. A
// relative name is taken from the data folder. A movie that cannot be opened
// or has no picture that decodes fails to preload with the reason; a
// presented one finishes with it. Every movie is opened and decoded on a
// thread of its own, which nothing on the main thread waits for: each frame
// shows the newest picture decoded for the engine's clock, so a movie too
// big to decode at its rate drops pictures, never the game's frames; a
// movie whose name, server or file gives nothing within the time-out (on
// the engine's clock: a pipe nobody writes never opens), a stop or the
// player's end end the movie at once, and its thread finishes alone. While
// a network movie plays it is read on a thread of its own too: when its
// data falls short the movie waits (its clock holds) without holding up a
// frame; any movie ends with an error once it has waited the time-out
// without a byte coming. A movie whose data ends early (a connection lost,
// a file cut while it plays, data short of the length its container
// declares) plays what came, then ends with an error saying so.
MovieBackend& GetPlatformMovieBackend();

const double kMovieNetworkTimeout = 10.0;
// Seconds, for every movie (the name is older than local movies' waits);
// 0 or less restores kMovieNetworkTimeout.
void SetMovieNetworkTimeout(double seconds);

// A run that must repeat (a fixed-step clock) waits at a local movie's first
// frame for its opening, and at each of its frames for the decoding of the
// frame's time, a second at most each, so it starts on the same frame and
// shows the same pictures every run. Network movies are never waited for.
void SetMovieOpensWaitedFor(bool wait);

// Looks up a network movie's host name before it is opened, on the opening's
// thread: false with the reason when the name is not found. It may take as
// long as it likes: the movie never waits for it. Null restores the
// system's resolver.
typedef bool (*MovieNameResolver)(const std::string& host, std::string& error);
void SetMovieNameResolver(MovieNameResolver resolver);
