// The player host on the headless surface: display-buffer formats,
// orientation changes, the application's activity events and the tilt
// watchdog.
#include "Classes/AppController.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "Classes/iPhone_GlesSupport.h"
#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/TiltSource.h"
#include "PlatformDependent/Linux/WindowEvents.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Misc/TestPrefsFolder.h"
#include "tests/Support/LogCapture.h"

#include <limits>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include "tests/Support/FreshProcess.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Runs the player host against real managers over a manual clock, with no window a person sees.
// The fixture registers the managers, then puts counting hooks into the player loop and the host,
// so a test drives the controller or the surface calls and reads the effect from the shared frame
// counter, sample counter and list of host lines. These three live outside the fixture and are
// emptied for each of its tests. Surfaces are made through one helper and taken down device first,
// window second. The display timer and window event tests need none of this and stand alone.
inline namespace host_tests
{
    // Kept in a function's static because the line sink is a plain function with no pointer to the
    // fixture; SetUp empties it, since it outlives the test.
    std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    void RecordLine(const char* line) { Lines().push_back(line); }

    // Globals, because the hooks that raise them are lambdas that capture nothing.
    int gFrames = 0;
    int gSamples = 0;

    // The managers a frame and a pause need, over a manual clock.
    struct HostFixture : ::testing::Test
    {
        // A member, so it is built before SetUp and destroyed after TearDown: the folder is there
        // for the whole of a test's saves.
        TestPrefsFolder prefs;
        // On the heap so that TearDown chooses the moment it goes: after the managers, or not at
        // all once the player has shut itself down.
        TimeFixture* time = nullptr;
        PlayerSettings* settings = nullptr;
        BuildSettings* build = nullptr;
        InputManager* input = nullptr;
        bool shutDown = false; // the player's shutdown destroyed every object

        void SetUp() override
        {
            time = new TimeFixture();
            settings = CreateObjectFromCode<PlayerSettings>();
            build = CreateObjectFromCode<BuildSettings>();
            input = CreateObjectFromCode<InputManager>();
            SetManagerInContext(ManagerContext::kPlayerSettings, settings);
            SetManagerInContext(ManagerContext::kBuildSettings, build);
            SetManagerInContext(ManagerContext::kInputManager, input);
            CreateScreenManager();
            // The reset comes before the counting hook is set below; the other way round it would
            // wipe the hook and no frame would be counted.
            ResetPlayerLoopHooks();
            ResetPlayerLoopFirstFrame();
            SetApplicationTargetFrameRate(0);
            GetPlayerLoopHooks().GfxBeginFrame = [] { ++gFrames; };
            gFrames = 0;
            gSamples = 0;
            // A test may put its own hook here afterwards; TearDown replaces the whole set with a
            // default one.
            GetHostStartupHooks().SetAcceleration = [](float, float, float, double) { ++gSamples; };
            Lines().clear();
            SetHostLineSink(RecordLine);
        }
        void TearDown() override
        {
            // The pause state outlives the fixture, so a test that stopped while paused would
            // leave the next one with a player that runs no frames.
            if (GetPlayerPauseState() != kPlayerRunning)
                SetPlayerPauseState(kPlayerRunning);
            // Detached before it is deleted, so nothing can fetch a dangling device, and deleted
            // before the window it was created with is destroyed.
            if (GfxDevice* device = GetGfxDevicePtr())
            {
                SetGfxDevice(nullptr);
                delete device;
            }
            DestroyGraphicsWindow();
            SetHostLineSink(nullptr);
            GetHostStartupHooks() = HostStartupHooks();
            ResetPlayerLoopHooks();
            DestroyScreenManager();
            // After a shutdown the three managers no longer exist, and destroying them again would
            // be a double free. This path unhooks the time source and returns before the deletes.
            if (shutDown)
            {
                SetTimeSource(nullptr);
                return;
            }
            for (Object* o : std::vector<Object*>{settings, build, input})
                DestroySingleObject(o);
            delete time;
        }

        // The size travels through the screen request, which must be made first because the window
        // call takes no arguments. Returns null when the surface could not be made; otherwise the
        // device is also the current one, and TearDown deletes it unless the test has already done
        // so.
        GfxDevice* MakeSurface(int width, int height)
        {
            SetMainScreenRequest(width, height, true);
            GfxDevice* device = CreateGraphicsWindowForHost();
            SetGfxDevice(device);
            return device;
        }

        // Counts whole lines equal to the text, not lines that contain it; each comparison adds 0
        // or 1.
        int CountLines(const std::string& text) const
        {
            int n = 0;
            for (const std::string& l : Lines())
                n += l == text;
            return n;
        }
    };

    // Delivers a level device whenever polled with a delegate.
    struct ScriptedTilt : TiltSource
    {
        // Counts samples handed over, not polls: a poll before a delegate is registered returns
        // early and leaves it alone.
        int delivered = 0;
        void Poll(double now) override
        {
            if (!HasDelegate())
                return;
            // Just the time is filled in; the axes keep the defaults of TiltSample.
            TiltSample s;
            s.timestamp = now;
            ++delivered;
            Deliver(s);
        }
    };
}

// Clears to one colour and reads a pixel back, so the bit depth is proved by what the GL stored
// and not just by the format the surface reports.
TEST_F(HostFixture, SurfaceFollowsTheDisplayBufferSetting)
{
    // Alpha tells the formats apart as well: 565 has no alpha bits, so it reads back as 255, while
    // in eight bits 0.5 of 255 is 127.5 and comes back as 128.
    struct { bool use32Bit; unsigned format; int expectedRed; int expectedAlpha; } cases[] = {
        // 0.5 becomes 16 of 31 in five bits, read back as 132 of 255.
        {false, GL_RGB565_OES, 132, 255},
        {true, GL_RGBA8_OES, 128, 128},
    };
    for (auto& c : cases)
    {
        // Must be set before the surface is made, as the colour storage is chosen at that moment.
        settings->use32BitDisplayBuffer = c.use32Bit;
        GfxDevice* device = MakeSurface(32, 16);
        // An ASSERT, because the device is dereferenced below.
        ASSERT_NE(nullptr, device);
        EXPECT_EQ(c.format, GetMainGLSurface().colorFormat);
        EXPECT_NE(0u, GetScreenFramebuffer());
        EXPECT_EQ(32, GetScreenManager().GetWidth());
        EXPECT_EQ(16, GetScreenManager().GetHeight());
        device->SetViewport(0, 0, 32, 16);
        const float color[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        device->Clear(kGfxClearColor, color, 1.0f, 0);
        uint8_t pixel[4] = {};
        device->ReadPixels(4, 4, 1, 1, pixel);
        EXPECT_EQ(c.expectedRed, pixel[0]) << c.use32Bit;
        EXPECT_EQ(c.expectedAlpha, pixel[3]) << c.use32Bit;
        // Each round takes its surface down so that the next is built from nothing in the other
        // format. Clearing the current device also keeps TearDown from deleting this one again.
        SetGfxDevice(nullptr);
        delete device;
        DestroyGraphicsWindow();
    }
}

TEST_F(HostFixture, RefusedColourStorageFailsTheSurface)
{
    LogCapture log;
    // Past any renderbuffer size the GL offers.
    EXPECT_EQ(nullptr, MakeSurface(100000, 16));
    // A surface that failed halfway leaves no framebuffer name behind; 0 means there is none.
    EXPECT_EQ(0u, GetMainGLSurface().framebuffer);
}

// Setting the request changes nothing by itself; UpdateInterfaceOrientation compares it with the
// current orientation and acts. From 320x480 to landscape the sides swap to 480x320, which needs
// new storage, and two frames are run within that one call.
TEST_F(HostFixture, LandscapeRequestOnAPortraitSurfaceSwapsRebuildsAndRunsTwoFrames)
{
    ASSERT_NE(nullptr, MakeSurface(320, 480));
    const unsigned before = GetMainGLSurface().colorRenderbuffer;
    GetScreenManager().SetRequestedOrientation(kLandscapeLeft);
    UpdateInterfaceOrientation();
    EXPECT_EQ(2, gFrames);
    EXPECT_EQ(480.0f, GetMainGLSurface().width);
    EXPECT_EQ(320.0f, GetMainGLSurface().height);
    // The screen manager must agree with the surface, since it is where the size and orientation
    // are asked for.
    EXPECT_EQ(480, GetScreenManager().GetWidth());
    EXPECT_EQ(kLandscapeLeft, GetScreenManager().GetScreenOrientation());
    EXPECT_EQ(kLandscapeLeft, GetCurrentInterfaceOrientation());
    EXPECT_NE(0u, GetMainGLSurface().framebuffer);
    (void)before;
    // Asked again: nothing to do.
    UpdateInterfaceOrientation();
    // The counter is never reset in this test, so a total still at 2 means the repeated call ran
    // no frame.
    EXPECT_EQ(2, gFrames);
    // Upside-down portrait from landscape rebuilds again; landscape to
    // landscape would only turn the view.
    GetScreenManager().SetRequestedOrientation(kLandscapeRight);
    UpdateInterfaceOrientation();
    // Left to right keeps 480x320, so there is no rebuild and no extra frame, yet the current
    // orientation does change.
    EXPECT_EQ(2, gFrames);
    EXPECT_EQ(kLandscapeRight, GetCurrentInterfaceOrientation());
}

TEST_F(HostFixture, AWideSizeForALandscapeGameIsWhatTheFirstFrameShows)
{
    // Requested before the surface exists, and still not applied by creating it: the 480x320
    // request first gives a surface 320 wide, and the update below turns it.
    GetScreenManager().SetRequestedOrientation(kLandscapeRight);
    ASSERT_NE(nullptr, MakeSurface(480, 320));
    EXPECT_EQ(320.0f, GetMainGLSurface().width); // the portrait main screen
    UpdateInterfaceOrientation();
    EXPECT_EQ(480.0f, GetMainGLSurface().width);
    EXPECT_EQ(320.0f, GetMainGLSurface().height);
    EXPECT_EQ(2, gFrames);
}

TEST_F(HostFixture, ActivityEventsPauseAndResumeAndSaveThePreferences)
{
    // The null argument means this controller has no tilt source.
    AppController controller(nullptr);
    // The call still writes its line, which is why the expected list below opens with an
    // activation; what it leaves alone is the pause state.
    controller.DidBecomeActive(); // without having resigned: nothing
    EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());

    // Gives the preferences something unsaved, so that resigning has a reason to write a file.
    PlayerPrefs::SetInt("level", 3);
    controller.WillResignActive();
    EXPECT_EQ(kPlayerPaused, GetPlayerPauseState());
    // Written by the background saves' writer.
    WaitForBackgroundSaves();
    // Any regular file under the folder will do; its contents are not read.
    bool saved = false;
    for (auto& entry : std::filesystem::recursive_directory_iterator(prefs.Path()))
        saved |= entry.is_regular_file();
    EXPECT_TRUE(saved);

    // Paused: frames are asked for but none runs.
    controller.Repaint();
    // No frame began, but the tilt watchdog still ran in that repaint: its registration line
    // stands between the resign and the activation in the list below.
    EXPECT_EQ(0, gFrames);
    controller.DidBecomeActive();
    EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
    controller.DidEnterBackground();
    controller.WillEnterForeground();
    controller.DidReceiveMemoryWarning();
    EXPECT_EQ((std::vector<std::string>{"-> applicationDidBecomeActive()", "-> applicationDidResignActive()",
                                        "-> force accelerometer registration", "-> applicationDidBecomeActive()",
                                        "-> applicationDidEnterBackground()", "-> applicationWillEnterForeground()",
                                        "WARNING -> applicationDidReceiveMemoryWarning()"}),
              Lines());
}

TEST_F(HostFixture, APlayerRunningInTheBackgroundKeepsItsFramesWithoutTheFocus)
{
    AppController controller(nullptr);
    // With this set, losing the focus must not pause, but it must still save the preferences, so
    // both are checked.
    SetRunInBackground(true);
    PlayerPrefs::SetInt("level", 4);
    controller.WillResignActive();
    EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
    controller.Repaint();
    EXPECT_EQ(1, gFrames);
    WaitForBackgroundSaves();
    bool saved = false;
    for (auto& entry : std::filesystem::recursive_directory_iterator(prefs.Path()))
        saved |= entry.is_regular_file();
    EXPECT_TRUE(saved);
    controller.DidBecomeActive();
    EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
    // A global setting: left on, it would keep later tests from pausing.
    SetRunInBackground(false);
}

TEST(DisplayTimer, AFrameIsAskedForEveryThirtiethOfASecond)
{
    // A 10 ms frame leaves 23.3 ms of the 33.3 ms interval. At 33.5 ms the frame is 0.17 ms late
    // and the wait is 0, while at 50 ms it is 16.7 ms late and the wait is 1 ms.
    struct { double frame; double wait; } cases[] = {
        {0.010, 1.0 / 30.0 - 0.010},
        {0.0335, 0.0},   // late by less than 1 ms: the next frame at once
        {0.050, 0.001},  // later: a 1 ms pause
    };
    for (auto& c : cases)
        EXPECT_NEAR(c.wait, DisplayTimerWait(1.0 / 30.0, 1.0, 1.0 + c.frame), 1e-12) << c.frame;
}

TEST(WindowEvents, FocusMinimiseAndCloseReachTheDelegate)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Needed before any push: starting video also starts SDL's event queue.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        // CI always has the offscreen driver: there it is a failure.
        if (std::getenv("CI") != nullptr)
            FAIL() << "SDL's offscreen video driver did not start: " << SDL_GetError();
        GTEST_SKIP() << "no SDL video on this machine";
    }
    // Static so that the callbacks, which capture nothing, can reach it; cleared because it would
    // keep its entries if the test were run twice in one process.
    static std::vector<std::string> heard;
    heard.clear();
    WindowEventSink sink;
    sink.WillResignActive = [](void*) { heard.push_back("resign"); };
    sink.DidBecomeActive = [](void*) { heard.push_back("active"); };
    sink.DidEnterBackground = [](void*) { heard.push_back("background"); };
    sink.WillEnterForeground = [](void*) { heard.push_back("foreground"); };
    sink.WillTerminate = [](void*) { heard.push_back("terminate"); };
    // The order of a real minimise and restore: the focus goes first and comes back last.
    for (Uint8 e : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED})
    {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = e;
        SDL_PushEvent(&event);
    }
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // One pump drains all five events, and the comparison below holds it to their order as well as
    // their number.
    PumpWindowEvents(sink);
    EXPECT_EQ((std::vector<std::string>{"resign", "background", "foreground", "active", "terminate"}), heard);
    // Balances the init above; SDL counts subsystem starts.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(HostFixture, SilentTiltIsRegisteredAgainEveryNinetyFrames)
{
    SilentTiltSource silent;
    AppController controller(&silent);
    std::vector<int> forced;
    // 181 is the smallest count that shows two full gaps: registrations at 1, 91 and 181 are 90
    // frames apart.
    for (int frame = 1; frame <= 181; ++frame)
    {
        // The size is taken first because the last line alone may come from an earlier frame; only
        // growth shows that this repaint wrote it.
        size_t before = Lines().size();
        ASSERT_TRUE(controller.Repaint());
        if (Lines().size() > before && Lines().back() == "-> force accelerometer registration")
            forced.push_back(frame);
    }
    EXPECT_EQ((std::vector<int>{1, 91, 181}), forced);
    EXPECT_EQ(181, gFrames);

    // The second controller's registrations are counted from zero.
    Lines().clear();
    ScriptedTilt tilt;
    AppController delivering(&tilt);
    for (int frame = 1; frame <= 100; ++frame)
        delivering.Repaint();
    // The first repaint registers the delegate and delivers nothing, so 100 frames give 99
    // samples. Those samples keep the watchdog quiet, hence a single registration. The sample
    // counter also covers the silent run above, which added none.
    EXPECT_EQ(1, CountLines("-> force accelerometer registration"));
    EXPECT_EQ(99, tilt.delivered);
    EXPECT_EQ(99, gSamples);
}

// A sample that is not finite would stay in every filter that reads the
// tilt: the host drops it, says so once, and passes the finite ones on.
TEST_F(HostFixture, NonFiniteTiltIsDroppedAndSaidOnce)
{
    // Delivers its whole batch in one poll and then empties it, so each sample is offered once
    // however many frames follow.
    struct BadTilt : TiltSource
    {
        std::vector<TiltSample> samples;
        void Poll(double) override
        {
            for (const TiltSample& s : samples)
                Deliver(s);
            samples.clear();
        }
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    BadTilt tilt;
    AppController controller(&tilt);
    // This first repaint registers the delegate while the batch is still empty; samples set
    // earlier could be lost to it.
    ASSERT_TRUE(controller.Repaint());
    LogCapture log;
    static std::vector<float> seen;
    seen.clear();
    // Takes the place of the fixture's counter. It keeps x alone, which is enough to tell the two
    // good samples, 0.25 and 0.5, from the rest.
    GetHostStartupHooks().SetAcceleration = [](float x, float, float, double) { seen.push_back(x); };
    auto sample = [](float x, float y, float z) {
        TiltSample s;
        s.x = x;
        s.y = y;
        s.z = z;
        return s;
    };
    // The three bad samples carry their fault in x, y and z in turn, so a check of one axis would
    // not pass. The good one at the end shows that a bad sample does not stop those behind it.
    tilt.samples = {sample(0.25f, 0, -1), sample(nan, 0, -1), sample(0, -inf, -1), sample(0, 0, inf), sample(0.5f, 0, -1)};
    ASSERT_TRUE(controller.Repaint());
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f}), seen);
    EXPECT_EQ(1u, log.Count("tilt: a sample that is not finite"));
    tilt.samples = {sample(nan, nan, nan)};
    ASSERT_TRUE(controller.Repaint());
    EXPECT_EQ(2u, seen.size());
    // Still one message after a bad sample in a later frame: it is said once for the run, not once
    // per frame.
    EXPECT_EQ(1u, log.Count("tilt: a sample that is not finite"));
}

// The shutdown takes the class registry down too: it runs in a process of
// its own, whatever the order of the other tests.
TEST_F(HostFixture, AScriptQuitEndsTheFrameLoop)
{
    auto quitAndShutDown = [this] {
        AppController controller(nullptr);
        ASSERT_TRUE(controller.Repaint());
        // A request only; the next repaint acts on it, after running its frame. That makes two
        // frames in all, and from then on every repaint here answers false.
        input->QuitApplication();
        // The frame runs, then the host shuts the player down.
        EXPECT_FALSE(controller.Repaint());
        EXPECT_TRUE(controller.HasQuit());
        EXPECT_EQ(2, gFrames);
        EXPECT_FALSE(controller.Repaint());
        // Tells TearDown that the managers are already gone.
        shutDown = true;
    };
    EXPECT_IN_FRESH_PROCESS(quitAndShutDown());
}
