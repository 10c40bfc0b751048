/*
 * Pauses the player, shows a movie through a player object made by the backend, and resumes the
 * game afterwards. InitAndPlay sets the shared playing flag and starts the movie or leaves the
 * start to RunLoopStep; the end of playback, a tap, a failed start and destruction all lead to
 * Finish and EndMovie, which clear the flag and note the time. Contexts register themselves in a
 * global list, and RunMovieRunLoop has to be called regularly to step them. Cancel views form a
 * stack whose topmost view takes the tap.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "PlatformDependent/Linux/DeviceQueries.h"
#include "PlatformDependent/Linux/Movie/MovieScreen.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{
    // Starts closer than this to the last finish are put off.
    const float kMovieSpacing = 0.75f;
    const float kMovieSpacingMargin = 0.1f;
    const float kCancelTapDelay = 0.5f;

    bool gIsPlaying = false;
    double gLastFinishTime = 0.0;

    MovieBackend* gBackend = nullptr;
    void (*gSetForceAutorotation)(bool) = nullptr;

    std::vector<MoviePlayerContext*> gContexts;
    // The window's cancel views, the topmost last.
    std::vector<CancelMovieView*> gWindowViews;
    // Touches that began on a cancel view.
    std::set<uint64_t> gViewTouches;

    MovieBackend& Backend()
    {
        return gBackend ? *gBackend : GetPlatformMovieBackend();
    }
}

CancelMovieView::CancelMovieView(MoviePlayerContext* context, float startTime)
    : moviePlayerContext(context), movieStartTime(startTime)
{
}

CancelMovieView::~CancelMovieView()
{
    RemoveFromSuperview();
}

void CancelMovieView::AddToWindow()
{
    if (!m_InWindow)
        gWindowViews.push_back(this);
    m_InWindow = true;
}

void CancelMovieView::RemoveFromSuperview()
{
    gWindowViews.erase(std::remove(gWindowViews.begin(), gWindowViews.end(), this), gWindowViews.end());
    m_InWindow = false;
}

void CancelMovieView::TouchesEnded(double now)
{
    // A tap within half a second of the view going up is ignored and the view stays, so a tap
    // meant for the game does not end the movie at once.
    if (now - double(movieStartTime) < double(kCancelTapDelay))
        return;
    RemoveFromSuperview();
    // Stopping may delete this view: nothing of it is used afterwards.
    if (MoviePlayerContext* context = moviePlayerContext)
        context->Stop();
}

bool DeliverTouchToCancelMovieView(uint64_t touchID, int phase, double now)
{
    if (phase == 0)
    {
        // The beginning decides for the whole touch. One that began with a view up is swallowed to
        // its end, even if the view goes meanwhile, so the game never gets an end without a
        // beginning; one that began earlier stays with the game.
        if (gWindowViews.empty())
            return false;
        gViewTouches.insert(touchID);
        return true;
    }
    if (gViewTouches.count(touchID) == 0)
        return false;
    if (phase == 3 || phase == 4)
    {
        // Forgotten before the tap is acted on. A cancelled touch (phase 4) is dropped without
        // stopping the movie.
        gViewTouches.erase(touchID);
        if (phase == 3 && !gWindowViews.empty())
            gWindowViews.back()->TouchesEnded(now);
    }
    return true;
}

bool DeliverTouchToMovie(uint64_t touchID, int phase, float x, float y, double now)
{
    // The movie screen is asked first; a touch it takes does not reach the cancel view.
    return DeliverTouchToMovieScreen(touchID, phase, x, y) || DeliverTouchToCancelMovieView(touchID, phase, now);
}

MoviePlayerContext::MoviePlayerContext()
{
    gContexts.push_back(this);
}

MoviePlayerContext::~MoviePlayerContext()
{
    // Named with its class because a virtual call in a destructor does not reach a derived class
    // anyway. A derived destructor that has already finished leaves the movie inactive, and this
    // is skipped.
    if (m_Active)
        MoviePlayerContext::Finish();
    gContexts.erase(std::remove(gContexts.begin(), gContexts.end(), this), gContexts.end());
}

bool MoviePlayerContext::IsPlaying()
{
    return gIsPlaying;
}

MovieOptions MoviePlayerContext::OptionsFor(const std::string& url, bool presented) const
{
    MovieOptions options;
    options.url = url;
    for (int i = 0; i < 4; ++i)
        options.backgroundColor[i] = backgroundColor[i];
    options.controlMode = movieControlMode;
    options.scalingMode = scalingMode;
    options.presented = presented;
    return options;
}

void MoviePlayerContext::InitAndPlay(const std::string& url, const ColorRGBAf& color, int controlMode, int scaling,
                                     bool cancel)
{
    gIsPlaying = true;
    m_Active = true;
    SetPlayerPauseState(kPlayerPaused);

    moviePlayer.reset();
    backgroundColor = color;
    movieControlMode = controlMode;
    scalingMode = scaling;
    cancelOnTouch = cancel;

    const double now = GetTimeSinceStartup();
    // With the last finish at 10.0, a start at 10.25 is 0.25 later, so it is put off to 10.25 +
    // 0.5 + 0.1 = 10.85. The last finish is 0 at first, so a start while the clock reads under
    // 0.75 is put off too.
    const float sinceLastFinish = float(double(float(now)) - gLastFinishTime);
    if (sinceLastFinish < kMovieSpacing)
    {
        m_StartPending = true;
        m_StartTime = now + double(kMovieSpacing - sinceLastFinish + kMovieSpacingMargin);
        m_PendingURL = url;
    }
    else
        ActuallyStartTheMovie(url);
}

void MoviePlayerContext::ActuallyStartTheMovie(const std::string& url)
{
    // The options come from the fields InitAndPlay saved, because a delayed start happens long
    // after its arguments are gone.
    moviePlayer.reset(Backend().CreatePlayer(OptionsFor(url, false), *this));
    if (!moviePlayer)
    {
        FailStart(url);
        return;
    }
    // The view goes up with the player, not at its preload: a network movie
    // may wait long for its server, and a tap must be able to give that up.
    AddCancelView();
}

void MoviePlayerContext::AddCancelView()
{
    // Called both at the start and after the preload; the second call finds the view up and keeps
    // it, with its original start time.
    if (!cancelOnTouch || auxView)
        return;
    auxView = std::make_unique<CancelMovieView>(this, float(GetTimeSinceStartup()));
    auxView->AddToWindow();
}

void MoviePlayerContext::MoviePreloadDidFinish(const std::string& error)
{
    // A preload event that comes after the movie was finished has no player left to start.
    if (!moviePlayer)
        return;
    if (!error.empty())
    {
        LOG_AT_UNIT(error, kError, "PlatformDependent/iPhonePlayer/iPhoneVideo", 219, 0);
        Finish();
        return;
    }
    moviePlayer->Play();
    AddCancelView();
}

void MoviePlayerContext::MoviePlayBackDidFinish(const std::string& error)
{
    if (!error.empty())
        ErrorString(error);
    Finish();
}

void MoviePlayerContext::Stop()
{
    if (moviePlayer)
        moviePlayer->Stop(); // its finish event ends the movie
    else
        Finish(); // still waiting to start: nothing would ever finish it
}

void MoviePlayerContext::Finish()
{
    // A repeated finish must do nothing: it would unpause the player again and move the last
    // finish time.
    if (!m_Active)
        return;
    // Otherwise RunLoopStep would still start a movie that was stopped while waiting.
    m_StartPending = false;
    // The cancel view goes with its movie; left up, it would take the next
    // tap meant for the game.
    auxView.reset();
    if (moviePlayer)
    {
        moviePlayer->Stop();
        moviePlayer.reset();
    }
    EndMovie();
}

void MoviePlayerContext::EndMovie()
{
    // The time is noted for both kinds of context, so a plain movie also keeps its distance from a
    // presented one.
    m_Active = false;
    SetPlayerPauseState(kPlayerRunning);
    gLastFinishTime = GetTimeSinceStartup();
    gIsPlaying = false;
}

void MoviePlayerContext::FailStart(const std::string& url)
{
    ErrorString("Could not start the movie " + url);
    Finish();
}

void MoviePlayerContext::RunLoopStep(double now)
{
    if (m_StartPending && now >= m_StartTime)
    {
        m_StartPending = false;
        ActuallyStartTheMovie(m_PendingURL);
    }
    if (moviePlayer)
        moviePlayer->Update(now);
}

MoviePlayerContext_OS_3_2::~MoviePlayerContext_OS_3_2()
{
    // Has to happen here: once the base destructor runs, this class's part is gone and only the
    // base Finish could be called.
    if (m_Active)
        MoviePlayerContext_OS_3_2::Finish();
}

void MoviePlayerContext_OS_3_2::InitAndPlay(const std::string& url, const ColorRGBAf& color, int controlMode,
                                            int scaling, bool cancel)
{
    gIsPlaying = true;
    m_Active = true;
    SetPlayerPauseState(kPlayerPaused);
    movieController = false;
    moviePlayer.reset();
    auxView.reset();
    backgroundColor = color;
    movieControlMode = controlMode;
    scalingMode = scaling;
    cancelOnTouch = cancel;
    // No spacing is kept here: the movie starts at once, even right after another has finished.
    ActuallyStartTheMovie(url);
}

void MoviePlayerContext_OS_3_2::ActuallyStartTheMovie(const std::string& url)
{
    moviePlayer.reset(Backend().CreatePlayer(OptionsFor(url, true), *this));
    if (!moviePlayer)
    {
        FailStart(url);
        return;
    }
    movieController = true;
    moviePlayer->Play();
    AddCancelView();
    if (gSetForceAutorotation)
        gSetForceAutorotation(true);
}

void MoviePlayerContext_OS_3_2::Finish()
{
    if (!m_Active)
        return;
    auxView.reset();
    if (moviePlayer)
    {
        moviePlayer->Pause();
        moviePlayer->Stop();
        moviePlayer.reset();
    }
    movieController = false;
    EndMovie();
}

bool MPMoviePlayerViewControllerAutorotate::ShouldAutorotateToInterfaceOrientation(int interfaceOrientation)
{
    static const int kBits[] = {kAutorotateToPortrait, kAutorotateToPortraitUpsideDown, kAutorotateToLandscapeLeft,
                                kAutorotateToLandscapeRight};
    // Numbers outside 1 to 4 count as portrait, which keeps the table index in range; 3, for
    // example, reads entry 2, landscape left.
    const int number = interfaceOrientation >= 1 && interfaceOrientation <= 4 ? interfaceOrientation : kPortrait;
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return true;
    // With automatic rotation the allowed set decides; otherwise only the requested orientation is
    // accepted.
    if (screen->GetRequestedOrientation() == kAutoRotation)
        return screen->IsOrientationAllowed(kBits[number - 1]);
    return number == screen->GetRequestedOrientation();
}

void RunMovieRunLoop(double now)
{
    // A step may create or delete contexts, so a copy is walked. Deleted ones are found missing
    // from the live list and skipped; new ones wait for the next call.
    const std::vector<MoviePlayerContext*> contexts = gContexts;
    for (MoviePlayerContext* context : contexts)
        if (std::find(gContexts.begin(), gContexts.end(), context) != gContexts.end())
            context->RunLoopStep(now);
}

void SetMovieBackend(MovieBackend* backend)
{
    gBackend = backend;
}

void SetMovieForceAutorotationHook(void (*setForceAutorotation)(bool force))
{
    gSetForceAutorotation = setForceAutorotation;
}

void Vibrate()
{
    RumbleOpenGameControllers();
}
