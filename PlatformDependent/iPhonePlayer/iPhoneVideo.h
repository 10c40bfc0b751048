#pragma once
// Full-screen movies over the game. A context plays one movie from a URL:
// it pauses the player while the movie runs (scripts get
// "OnApplicationPause" true) and resumes it when the movie ends, however it
// ends. Two kinds: MoviePlayerContext drives its player directly and keeps
// starts at least 0.75 s after the last movie finished;
// MoviePlayerContext_OS_3_2 presents the player full screen with its own
// controls, turning with the game's orientation rules. With cancelOnTouch a
// tap from 0.5 s after the movie's player was made cancels it, while it
// still waits for its server as well as while it plays.
#include "PlatformDependent/Linux/VideoPlayback.h"
#include "Runtime/Math/Color.h"

#include <cstdint>
#include <memory>
#include <string>

class MoviePlayerContext;

// A clear view over the whole window that catches the cancelling tap. While
// it is up, touches that begin go to it and not to the game.
class CancelMovieView
{
public:
    CancelMovieView(MoviePlayerContext* context, float startTime);
    ~CancelMovieView();
    void AddToWindow();
    void RemoveFromSuperview();
    bool IsInWindow() const { return m_InWindow; }
    // Ignored until 0.5 s after the start time; then the view goes and the
    // context is stopped.
    void TouchesEnded(double now);

    MoviePlayerContext* moviePlayerContext; // not owned
    float movieStartTime;

private:
    bool m_InWindow = false;
};

// The window's touches (phase 0 began, 1 moved, 3 ended, 4 cancelled): true
// when the touch belongs to a cancel view, which then receives its end; a
// touch that began on the game stays the game's.
bool DeliverTouchToCancelMovieView(uint64_t touchID, int phase, double now);
// The window's touches at x, y (pixels from the top left): the playing
// movie's own controls (its stop mark) take theirs first, then the cancel
// views; true when the touch is not the game's.
bool DeliverTouchToMovie(uint64_t touchID, int phase, float x, float y, double now);

class MoviePlayerContext : public MoviePlayerEvents
{
public:
    MoviePlayerContext();
    // Finishes a movie still held, so the player never stays paused.
    ~MoviePlayerContext() override;
    MoviePlayerContext(const MoviePlayerContext&) = delete;
    MoviePlayerContext& operator=(const MoviePlayerContext&) = delete;

    // initAndPlay:backgroundColor:movieControlMode:scalingMode:cancelOnTouch:
    virtual void InitAndPlay(const std::string& url, const ColorRGBAf& color, int controlMode, int scalingMode,
                             bool cancelOnTouch);
    // Ends the movie early.
    virtual void Stop();
    // True from a start until its movie finished.
    static bool IsPlaying();

    void MoviePreloadDidFinish(const std::string& error) override;
    void MoviePlayBackDidFinish(const std::string& error) override;
    void MovieDidExitFullscreen() override {}

    // Delayed starts due by now and the player's events; the host's run loop
    // calls it every display tick, paused or not.
    void RunLoopStep(double now);

protected:
    virtual void ActuallyStartTheMovie(const std::string& url);
    virtual void Finish();
    // Resume, finish time, playing flag: the end every finish shares.
    void EndMovie();
    // A start that could not make its player ends at once instead of leaving
    // the game paused for a finish that never comes.
    void FailStart(const std::string& url);
    MovieOptions OptionsFor(const std::string& url, bool presented) const;
    // With cancelOnTouch, the view that takes the cancelling tap (once).
    void AddCancelView();

    std::unique_ptr<MoviePlayer> moviePlayer;
    int movieControlMode = 0;
    ColorRGBAf backgroundColor;
    int scalingMode = 0;
    bool cancelOnTouch = false;
    std::unique_ptr<CancelMovieView> auxView;
    // Between the start and its finish.
    bool m_Active = false;
    // The spacing delay: the URL waits here until m_StartTime.
    bool m_StartPending = false;
    double m_StartTime = 0.0;
    std::string m_PendingURL;
};

class MoviePlayerContext_OS_3_2 : public MoviePlayerContext
{
public:
    ~MoviePlayerContext_OS_3_2() override;
    void InitAndPlay(const std::string& url, const ColorRGBAf& color, int controlMode, int scalingMode,
                     bool cancelOnTouch) override;
    void Stop() override { Finish(); }
    // The presented player reports its end only by finishing or leaving full
    // screen.
    void MoviePreloadDidFinish(const std::string&) override {}
    void MovieDidExitFullscreen() override { Finish(); }

protected:
    void ActuallyStartTheMovie(const std::string& url) override;
    void Finish() override;

    bool movieController = false; // the player's view is presented
};

// The presented player's orientation rule, with the system's interface
// orientations 1 to 4 (other values count as portrait): under auto-rotation
// the allowed orientations, otherwise only the requested one.
class MPMoviePlayerViewControllerAutorotate
{
public:
    static bool ShouldAutorotateToInterfaceOrientation(int interfaceOrientation);
};

// Runs every context's RunLoopStep.
void RunMovieRunLoop(double now);

// The host's part: where players come from (null: the platform's) and the
// host's force-autorotation switch.
void SetMovieBackend(MovieBackend* backend);
void SetMovieForceAutorotationHook(void (*setForceAutorotation)(bool force));

// One short vibration: a rumble of an open game controller, else nothing.
void Vibrate();
