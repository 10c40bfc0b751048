// The player on a data folder whose script asks for a screenshot, prints the
// device's answers and every pause it hears: run headless as a program, the
// screenshot lands in the documents folder; in this process, movies pause
// and resume it.
#include "Classes/AppController.h"
#include "Classes/PlayerInput.h"
#include "Classes/iPhone_GlesSupport.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "PlatformDependent/Linux/Movie/MovieDecoder.h"
#include "PlatformDependent/Linux/Movie/MovieScreen.h"
#include "PlatformDependent/Linux/Movie/MovieThread.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Classes/HeldMovieModule.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Misc/TestPrefsFolder.h"
#include "tests/Support/ScratchFolder.h"
#include "tests/Support/LoopbackHttpServer.h"
#include "tests/Support/LoopbackTlsServer.h"
#include "tests/Support/FreshProcess.h"
#include "tests/Support/PngCompare.h"

#include <gtest/gtest.h>
#include <png.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

inline namespace player_device_tests
{
    namespace fs = std::filesystem;

    // A folder of the test's own, removed however the test ends.
    struct TempFolder : ScratchFolder
    {
        TempFolder()
            : ScratchFolder("player-device")
        {
            if (Path().empty())
                abort();
        }
    };

    std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Runs the player program with extra environment variables; its exit status.
    int RunPlayer(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
    {
        std::vector<std::string> env = environment;
        for (char** e = environ; *e; ++e)
        {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const std::string& mine : environment)
                replaced = replaced || mine.compare(0, name.size() + 1, name + "=") == 0;
            if (!replaced)
                env.push_back(entry);
        }
        std::vector<char*> argv = {const_cast<char*>(VEXEL_PLAYER)}, envp;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, VEXEL_PLAYER, nullptr, nullptr, argv.data(), envp.data()) != 0)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string DeviceLine(const std::string& log)
    {
        // The line that starts with "device: " ("no sound device: ..." is another).
        std::smatch match;
        std::regex line("(?:^|\n)(device: [^\n]*)");
        return std::regex_search(log, match, line) ? match.str(1) : std::string();
    }
}

TEST(PlayerDevice, AHeadlessRunWritesTheScriptsScreenshotToTheDocumentsFolder)
{
    const TempFolder folder;
    const std::string& home = folder.Path();
    const std::vector<std::string> environment = {
        "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache", "LANGUAGE=fr_CA:en", "HOME=" + home};
    ASSERT_EQ(0, RunPlayer({"--headless", "--data", VEXEL_DEVICE_DATA, "--frames", "4", "--fixed-step", "0.02",
                            "--size", "48x32", "--log", home + "/first.log"},
                           environment))
        << ReadFile(home + "/first.log");

    const std::string documents = home + "/data/vexel/Device Probe/Documents";
    const std::string first = DeviceLine(ReadFile(home + "/first.log"));
    EXPECT_TRUE(std::regex_search(first, std::regex("^device: id [0-9a-f]{40} language 14 generation 0 model named "
                                                    "reachability [012] copy copied documents (.*)$")))
        << first;
    EXPECT_NE(std::string::npos, first.find("documents " + documents)) << first;

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (documents + "/shot.png").c_str()));
    EXPECT_EQ(48u, image.width);
    EXPECT_EQ(32u, image.height);
    EXPECT_EQ(PNG_FORMAT_RGB, image.format);
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    // The camera's clear colour, orange, all over.
    EXPECT_NEAR(255, pixels[0], 2);
    EXPECT_NEAR(128, pixels[1], 2);
    EXPECT_NEAR(0, pixels[2], 2);

    // A second process of the same product on the same machine: the same identifier.
    ASSERT_EQ(0, RunPlayer({"--headless", "--data", VEXEL_DEVICE_DATA, "--frames", "2", "--size", "48x32", "--log",
                            home + "/second.log"},
                           environment));
    const std::string second = DeviceLine(ReadFile(home + "/second.log"));
    ASSERT_GT(first.size(), 51u);
    EXPECT_EQ(first.substr(0, 51), second.substr(0, 51));
}

inline namespace player_device_tests
{
    std::mutex gLock;
    std::vector<std::string> gLines;

    void Record(const std::string& message, const std::string&, LogType)
    {
        std::lock_guard<std::mutex> lock(gLock);
        gLines.push_back(message);
    }

    // Lines logged since the last call that start with one of the prefixes.
    std::vector<std::string> TakeLines(const std::vector<std::string>& prefixes = {"pause: ", "No video", "Could not start", "Broken",
                                                                                   "The movie"})
    {
        std::lock_guard<std::mutex> lock(gLock);
        std::vector<std::string> found;
        for (const std::string& line : gLines)
            for (const std::string& prefix : prefixes)
                if (line.compare(0, prefix.size(), prefix) == 0)
                    found.push_back(line);
        gLines.clear();
        return found;
    }

    const std::vector<std::string> kPauseAndResume = {"pause: True", "pause: False"};

    struct ScriptedBackend;

    // A player the test drives: its events come when the test sends them; a
    // stop is answered by a finish event at the next run-loop step, as a
    // real player's is.
    struct ScriptedMovie : MoviePlayer
    {
        ScriptedMovie(ScriptedBackend& backend, MoviePlayerEvents& events) : backend(backend), events(events) {}
        ~ScriptedMovie() override;
        void Play() override;
        void Pause() override {}
        void Stop() override { stopped = true; }
        void Update(double) override
        {
            if (stopped && !finishSent)
            {
                finishSent = true;
                events.MoviePlayBackDidFinish(std::string());
            }
        }
        ScriptedBackend& backend;
        MoviePlayerEvents& events;
        bool stopped = false;
        bool finishSent = false;
    };

    struct ScriptedBackend : MovieBackend
    {
        MoviePlayer* CreatePlayer(const MovieOptions& options, MoviePlayerEvents& events) override
        {
            created.push_back(options);
            if (failCreate)
                return nullptr;
            live = new ScriptedMovie(*this, events);
            return live;
        }
        std::vector<MovieOptions> created;
        ScriptedMovie* live = nullptr;
        int plays = 0;
        bool failCreate = false;
    };

    ScriptedMovie::~ScriptedMovie()
    {
        if (backend.live == this)
            backend.live = nullptr;
    }
    void ScriptedMovie::Play()
    {
        backend.plays++;
    }

    const ColorRGBAf kBlack(0.0f, 0.0f, 0.0f, 1.0f);

    // The player on the device data in this process, stepped by the host's
    // Repaint on a manual clock.
    class PlayerMovies : public ::testing::Test
    {
    public:
        // The managed runtime starts once per process and cannot start again
        // after its shutdown: the first run of the suite starts the player, a
        // repeated run (--gtest_repeat) finds it running, and it is shut down
        // once, when the program's tests are over.
        static void ShutDown()
        {
            if (s_Controller == nullptr)
                return;
            ShutdownPlayer();
            delete s_Controller;
            s_Controller = nullptr;
            SetTimeSource(nullptr);
            SetUserDefaultsFolder("");
            s_HomeFolder.reset();
            s_Home.clear();
        }

    protected:
        static void SetUpTestSuite()
        {
            SetLogCallback(&Record, true);
            if (s_Controller != nullptr)
                return;
            // The clock stays the time source while the player is up: a new
            // source starts its time from zero again.
            SetTimeSource(&s_Clock);
            // Held by a static: a case in a fresh process sets the suite up
            // again and ends with exit(), which removes it there too.
            s_HomeFolder = std::make_unique<TempFolder>();
            s_Home = s_HomeFolder->Path();
            SetUserDefaultsFolder(s_Home);
            setenv("XDG_DATA_HOME", (s_Home + "/data").c_str(), 1);
            setenv("XDG_CACHE_HOME", (s_Home + "/cache").c_str(), 1);
            s_Clock.now = 10.0;
            // Only Step moves time: a wait for the loading thread sleeps on
            // this clock, and how often it waits depends on the machine's load.
            s_Clock.frozen = true;
            // A local movie is then on screen from its first frame, as in a
            // fixed-step run.
            SetMovieOpensWaitedFor(true);
            SetMainScreenRequest(32, 32, true);
            ASSERT_TRUE(InitializeApplicationWithDataFolder(VEXEL_DEVICE_DATA, std::string(VEXEL_DEVICE_DATA) + "/.."));
            s_Controller = new AppController(nullptr);
            Step(0.02);
        }
        static void TearDownTestSuite()
        {
            SetLogCallback(nullptr, false);
        }
        void SetUp() override
        {
            SetMovieBackend(&m_Backend);
            // Every case starts well clear of the last movie's spacing.
            Step(2.0);
            TakeLines();
        }
        void TearDown() override
        {
            SetMovieBackend(nullptr);
            EXPECT_FALSE(MoviePlayerContext::IsPlaying());
            EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
        }
        // One display tick after the clock moved.
        static void Step(double seconds)
        {
            s_Clock.now += seconds;
            s_Controller->Repaint();
        }
        // Ticks of 0.05 s until the movie ends (60 at most): whether one showed it.
        static bool PlaysToItsEndOnScreen()
        {
            bool shown = false;
            for (int tick = 0; tick < 60 && MoviePlayerContext::IsPlaying(); ++tick)
            {
                Step(0.05);
                shown = shown || IsMovieOnScreen();
            }
            return shown;
        }
        static void Touch(uint64_t id, int phase)
        {
            GetPlayerInput().Finger(id, phase, 0.5f, 0.5f);
        }

        ScriptedBackend m_Backend;
        static ManualClock s_Clock;
        static AppController* s_Controller;
        static std::unique_ptr<TempFolder> s_HomeFolder;
        static std::string s_Home;
    };
    ManualClock PlayerMovies::s_Clock;
    AppController* PlayerMovies::s_Controller = nullptr;
    std::unique_ptr<TempFolder> PlayerMovies::s_HomeFolder;
    std::string PlayerMovies::s_Home;

    // Global environments are set up and torn down once, however often the
    // tests repeat.
    struct PlayerMoviesEnd : ::testing::Environment
    {
        void TearDown() override { PlayerMovies::ShutDown(); }
    };
    ::testing::Environment* const gPlayerMoviesEnd = ::testing::AddGlobalTestEnvironment(new PlayerMoviesEnd);
}

TEST_F(PlayerMovies, AMoviePausesThePlayerAndItsEndResumesIt)
{
    MoviePlayerContext movie;
    movie.InitAndPlay("file:///intro.mp4", ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 2, 1, false);
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(kPlayerPaused, GetPlayerPauseState());
    EXPECT_EQ(std::vector<std::string>{"pause: True"}, TakeLines());
    ASSERT_EQ(1u, m_Backend.created.size());
    EXPECT_EQ("file:///intro.mp4", m_Backend.created[0].url);
    EXPECT_EQ(0.5f, m_Backend.created[0].backgroundColor[1]);
    EXPECT_EQ(2, m_Backend.created[0].controlMode);
    EXPECT_EQ(1, m_Backend.created[0].scalingMode);

    m_Backend.live->events.MoviePreloadDidFinish(std::string());
    EXPECT_EQ(1, m_Backend.plays);
    Step(0.5); // paused: no frame, the movie goes on
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    m_Backend.live->events.MoviePlayBackDidFinish(std::string());
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
    EXPECT_EQ(std::vector<std::string>{"pause: False"}, TakeLines());
    EXPECT_EQ(nullptr, m_Backend.live);
}

TEST_F(PlayerMovies, AStartCloseToTheLastFinishWaitsUntilItIsSpaced)
{
    MoviePlayerContext first;
    first.InitAndPlay("a.mp4", kBlack, 0, 0, false);
    m_Backend.live->events.MoviePlayBackDidFinish(std::string()); // finished now

    // 0.2 s later: put off by 0.75 - 0.2 + 0.1 = 0.65 s.
    Step(0.2);
    MoviePlayerContext second;
    second.InitAndPlay("b.mp4", kBlack, 0, 0, false);
    EXPECT_EQ(kPlayerPaused, GetPlayerPauseState());
    EXPECT_EQ(1u, m_Backend.created.size());
    Step(0.64);
    EXPECT_EQ(1u, m_Backend.created.size());
    Step(0.02);
    ASSERT_EQ(2u, m_Backend.created.size());
    EXPECT_EQ("b.mp4", m_Backend.created[1].url);
    m_Backend.live->events.MoviePlayBackDidFinish(std::string());

    // 1 s later: at once.
    Step(1.0);
    MoviePlayerContext third;
    third.InitAndPlay("c.mp4", kBlack, 0, 0, false);
    EXPECT_EQ(3u, m_Backend.created.size());
    m_Backend.live->events.MoviePlayBackDidFinish(std::string());
    EXPECT_EQ((std::vector<std::string>{"pause: True", "pause: False", "pause: True", "pause: False", "pause: True",
                                        "pause: False"}),
              TakeLines());
}

TEST_F(PlayerMovies, ATapCancelsOnlyFromHalfASecondOnAndTheViewGoesWithTheMovie)
{
    for (int presented = 0; presented < 2; ++presented)
    {
        SCOPED_TRACE(presented ? "presented" : "driven");
        std::unique_ptr<MoviePlayerContext> movie(presented ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext());
        movie->InitAndPlay("tap.mp4", kBlack, 0, 0, true);
        ASSERT_NE(nullptr, m_Backend.live);
        m_Backend.live->events.MoviePreloadDidFinish(std::string()); // the presented kind ignores it
        const size_t touchesBefore = GetPlayerInput().LiveTouchCount();

        Step(0.3);
        Touch(1, 0);
        Touch(1, 3);
        Step(0.0);
        EXPECT_TRUE(MoviePlayerContext::IsPlaying()) << "a tap at 0.3 s does nothing";
        EXPECT_EQ(touchesBefore, GetPlayerInput().LiveTouchCount()) << "the view took the tap, not the game";

        Step(0.3);
        Touch(2, 0);
        Touch(2, 3);
        Step(0.0); // the driven player's finish event comes with the next step
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
        EXPECT_EQ(kPauseAndResume, TakeLines());

        // The next touch is the game's again.
        Touch(3, 0);
        EXPECT_EQ(touchesBefore + 1, GetPlayerInput().LiveTouchCount());
        Touch(3, 3);
    }
}

TEST_F(PlayerMovies, AMovieThatEndsByItselfTakesItsCancelViewAlong)
{
    MoviePlayerContext movie;
    movie.InitAndPlay("short.mp4", kBlack, 0, 0, true);
    m_Backend.live->events.MoviePreloadDidFinish(std::string());
    m_Backend.live->events.MoviePlayBackDidFinish(std::string());
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());

    const size_t touchesBefore = GetPlayerInput().LiveTouchCount();
    Touch(7, 0);
    EXPECT_EQ(touchesBefore + 1, GetPlayerInput().LiveTouchCount()) << "a leftover cancel view ate the tap";
    Touch(7, 3);
    EXPECT_EQ(kPauseAndResume, TakeLines());
}

inline namespace player_device_tests
{
    std::string gLoggedAt;
    LogPreprocessCallback gPreviousPreprocess = nullptr;
    void RecordLocation(const std::string& message, std::string& callbackTrace, std::string& consoleTrace, int errorNumber, std::string& file,
                        int& line, int mode, int objectInstanceID)
    {
        if (message.compare(0, 6, "Broken") == 0 || message.compare(0, 9, "The movie") == 0)
            gLoggedAt = file + ":" + std::to_string(line);
        if (gPreviousPreprocess)
            gPreviousPreprocess(message, callbackTrace, consoleTrace, errorNumber, file, line, mode, objectInstanceID);
    }
}

TEST_F(PlayerMovies, APreloadErrorIsLoggedAndResumes)
{
    MoviePlayerContext movie;
    movie.InitAndPlay("broken.mp4", kBlack, 0, 0, true);
    // The error is logged from the movie layer's own place.
    gPreviousPreprocess = GetLogPreprocessCallback();
    SetLogPreprocessCallback(&RecordLocation);
    m_Backend.live->events.MoviePreloadDidFinish("Broken movie: the file could not be read");
    SetLogPreprocessCallback(gPreviousPreprocess);
    EXPECT_EQ("PlatformDependent/iPhonePlayer/iPhoneVideo:219", gLoggedAt);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ((std::vector<std::string>{"pause: True", "Broken movie: the file could not be read", "pause: False"}),
              TakeLines());
    EXPECT_EQ(0, m_Backend.plays);
}

TEST_F(PlayerMovies, AStartThatCannotMakeItsPlayerEndsAtOnce)
{
    m_Backend.failCreate = true;
    MoviePlayerContext_OS_3_2 presented;
    presented.InitAndPlay("nothing.mp4", kBlack, 0, 0, true);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ((std::vector<std::string>{"pause: True", "Could not start the movie nothing.mp4", "pause: False"}),
              TakeLines());

    // The driven kind, after its spacing delay.
    MoviePlayerContext driven;
    driven.InitAndPlay("nothing.mp4", kBlack, 0, 0, false);
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    Step(1.0);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ((std::vector<std::string>{"pause: True", "Could not start the movie nothing.mp4", "pause: False"}),
              TakeLines());
}

TEST_F(PlayerMovies, ContextsGoneOrStoppedBeforeTheirStartStillResume)
{
    {
        MoviePlayerContext first;
        first.InitAndPlay("a.mp4", kBlack, 0, 0, false);
        m_Backend.live->events.MoviePlayBackDidFinish(std::string());
    }
    {
        MoviePlayerContext waiting; // within the spacing: waits
        waiting.InitAndPlay("b.mp4", kBlack, 0, 0, false);
        EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    }
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    MoviePlayerContext stopped;
    stopped.InitAndPlay("c.mp4", kBlack, 0, 0, false);
    stopped.Stop();
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    Step(1.0);
    EXPECT_EQ(1u, m_Backend.created.size()) << "a stopped start never makes its player";
    EXPECT_EQ((std::vector<std::string>{"pause: True", "pause: False", "pause: True", "pause: False", "pause: True",
                                        "pause: False"}),
              TakeLines());
}

TEST_F(PlayerMovies, ThePresentedMovieTurnsByTheScreensOrientationRules)
{
    ScreenManager& screen = GetScreenManager();
    const int requested = screen.GetRequestedOrientation();
    const int allowed = screen.GetAllowedOrientations();

    screen.SetRequestedOrientation(kAutoRotation);
    screen.SetOrientationAllowed(kAutorotateToPortrait | kAutorotateToPortraitUpsideDown, false);
    screen.SetOrientationAllowed(kAutorotateToLandscapeLeft | kAutorotateToLandscapeRight, true);
    for (int orientation = 1; orientation <= 4; ++orientation)
        EXPECT_EQ(orientation >= 3, MPMoviePlayerViewControllerAutorotate::ShouldAutorotateToInterfaceOrientation(orientation))
            << orientation;
    EXPECT_FALSE(MPMoviePlayerViewControllerAutorotate::ShouldAutorotateToInterfaceOrientation(9)) << "counts as portrait";

    screen.SetRequestedOrientation(kLandscapeLeft);
    for (int orientation = 1; orientation <= 4; ++orientation)
        EXPECT_EQ(orientation == kLandscapeLeft, MPMoviePlayerViewControllerAutorotate::ShouldAutorotateToInterfaceOrientation(orientation))
            << orientation;

    screen.SetRequestedOrientation(requested);
    screen.SetOrientationAllowed(0xF, false);
    screen.SetOrientationAllowed(allowed, true);
}

TEST_F(PlayerMovies, AScreenshotAskedForWhilePausedWaitsForAPresentedFrame)
{
    ScreenshotHooks hooks;
    hooks.IsScreenshotPending = IsScreenshotPending;
    hooks.CaptureScreenshotNow = [] { CaptureScreenshotNow(); };
    SetScreenshotHooks(hooks);
    const fs::path shot = fs::path(s_Home) / "data/vexel/Device Probe/Documents/paused.png";
    fs::remove(shot); // a repeated run finds the last run's picture

    MoviePlayerContext movie;
    movie.InitAndPlay("long.mp4", kBlack, 0, 0, false);
    QueueScreenshot("paused.png");
    for (int tick = 0; tick < 3; ++tick)
        Step(0.02);
    EXPECT_TRUE(IsScreenshotPending());
    EXPECT_FALSE(fs::exists(shot));

    m_Backend.live->events.MoviePlayBackDidFinish(std::string());
    Step(0.02);
    Step(0.02);
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_EQ(kPauseAndResume, TakeLines());
    SetScreenshotHooks(ScreenshotHooks());
}

inline namespace player_device_tests
{
    // A port nothing listens on: taken from the system, then let go.
    int DeadLoopbackPort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            abort();
        close(fd);
        return ntohs(address.sin_port);
    }

    // Display ticks of the player until done() holds, for at most a minute:
    // the web view's first page starts its X server and its web process.
    bool TickUntil(const std::function<bool()>& done, AppController& controller)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            controller.Repaint();
            WaitForWebPage([] { return false; }, 0.005);
        }
        return true;
    }
}

TEST_F(PlayerMovies, TheWebViewShowsALoopbackPageHeadlessAndTheErrorPageForADeadAddress)
{
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestResponse response;
        response.headers = {{"Content-Type", "text/html"}};
        response.body = "<html><head><title>Loopback page</title></head><body><p>Served on loopback</p></body></html>";
        return response;
    });
    WebViewController web;
    SetPlayerPauseState(kPlayerPaused); // as the code that shows it does
    const int framesBefore = GetTimeManager().GetFrameCount();
    web.Load(server.Url("/help"));
    ASSERT_NE(nullptr, web.GetView()) << "no web view could be made";
    EXPECT_TRUE(web.IsShown());
    EXPECT_TRUE(web.GetView()->IsHeadless());
    // The frame (0, 16, 320, 432) of a 320 x 480 screen on the 32 x 32 window.
    EXPECT_FLOAT_EQ(0.0f, web.GetView()->GetPageFrame().x);
    EXPECT_FLOAT_EQ(16.0f * 32.0f / 480.0f, web.GetView()->GetPageFrame().y);
    EXPECT_FLOAT_EQ(32.0f, web.GetView()->GetPageFrame().width);
    EXPECT_FLOAT_EQ(432.0f * 32.0f / 480.0f, web.GetView()->GetPageFrame().height);
    ASSERT_TRUE(TickUntil([&] { return web.GetView()->GetTitle() == "Loopback page" && !web.GetView()->IsLoading(); }, *s_Controller))
        << "title \"" << web.GetView()->GetTitle() << "\" at " << web.GetView()->GetURI();
    std::string text;
    ASSERT_TRUE(web.GetView()->GetPageText(text, 30.0));
    EXPECT_EQ("Served on loopback", text);
    EXPECT_EQ("", web.GetShownPage()) << "no error page for a page that loaded";

    // Nothing listens: the error page shows the failure's description.
    const std::string dead = "http://127.0.0.1:" + std::to_string(DeadLoopbackPort()) + "/gone";
    web.Load(dead);
    ASSERT_TRUE(TickUntil([&] { return !web.GetShownPage().empty() && !web.GetView()->IsLoading(); }, *s_Controller));
    const std::string prefix = "<html><center><font size=+5 color='red'>An error occurred:<br>";
    ASSERT_EQ(0u, web.GetShownPage().find(prefix)) << web.GetShownPage();
    const std::string suffix = "</font></center></html>";
    ASSERT_EQ(web.GetShownPage().size() - suffix.size(), web.GetShownPage().rfind(suffix));
    const std::string description = web.GetShownPage().substr(prefix.size(), web.GetShownPage().size() - prefix.size() - suffix.size());
    EXPECT_EQ("Could not connect to 127.0.0.1: Connection refused", description);
    std::string shown;
    EXPECT_TRUE(TickUntil([&] { return web.GetView()->GetPageText(shown, 5.0) && shown == "An error occurred:\n" + description; },
                          *s_Controller))
        << "the view shows \"" << shown << "\", not the error page";
    EXPECT_EQ(dead, web.GetView()->GetURI()) << "in place of the page that failed";

    // The game ran no frame while paused; the Close button resumes it.
    EXPECT_EQ(framesBefore, GetTimeManager().GetFrameCount());
    web.GetView()->PressClose();
    EXPECT_FALSE(web.IsShown());
    EXPECT_FALSE(web.GetView()->IsShown());
    EXPECT_EQ(kPauseAndResume, TakeLines());
}

TEST(MovieDecoding, TheTestMovieGivesItsPicturesByTimeAndItsToneResampled)
{
    MovieDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(VEXEL_TEST_MOVIE, error)) << error;
    EXPECT_EQ(64, decoder.Width());
    EXPECT_EQ(48, decoder.Height());
    EXPECT_NEAR(1.5, decoder.Length(), 0.05);
    ASSERT_TRUE(decoder.HasAudio());
    EXPECT_EQ(1, decoder.PictureNumber()) << "opening shows the first picture";

    // The white square sits at x 0-15 for the first half second, then 16-31.
    auto pixel = [&](int x, int y, int c) { return int(decoder.Picture()[size_t(y * 64 + x) * 4 + c]); };
    EXPECT_GT(pixel(8, 24, 1), 240);
    decoder.DecodeUntil(0.49);
    EXPECT_EQ(12, decoder.PictureNumber()) << "pictures 0 to 11 are due by 0.49 s";
    EXPECT_GT(pixel(8, 24, 1), 240);
    decoder.DecodeUntil(0.75);
    EXPECT_EQ(19, decoder.PictureNumber());
    EXPECT_LT(pixel(8, 24, 1), 80) << "the red bar is back where the square was";
    EXPECT_GT(pixel(24, 24, 1), 240);
    EXPECT_FALSE(decoder.Ended(0.75));

    // 22050 samples a second in the file, 44100 stereo out: a 440 Hz tone
    // crosses zero 880 times a second.
    std::vector<int16_t> sound(44100 * 2);
    const size_t frames = decoder.TakeAudio(sound.data(), 22050);
    ASSERT_EQ(22050u, frames) << "half a second of sound is decoded by 0.75 s";
    int crossings = 0;
    for (size_t i = 1; i < frames; ++i)
        crossings += (sound[2 * i] >= 0) != (sound[2 * i - 2] >= 0);
    EXPECT_NEAR(440, crossings, 4);
    EXPECT_EQ(sound[1000], sound[1001]) << "mono sound goes to both channels";

    decoder.DecodeUntil(10.0);
    EXPECT_EQ(36, decoder.PictureNumber());
    EXPECT_FALSE(decoder.Ended(1.45));
    EXPECT_TRUE(decoder.Ended(1.5));
    EXPECT_EQ(0, decoder.DamagedPackets());
}

TEST(MovieDecoding, ScalingModesAndControlModesPlaceThePictureAndPickTheOverlay)
{
    struct Case
    {
        int mode;
        float x, y, width, height;
    };
    // A 64 x 48 movie on a 32 x 32 screen.
    const Case cases[] = {{kMovieScalingNone, -16.0f, -8.0f, 64.0f, 48.0f},
                          {kMovieScalingAspectFit, 0.0f, 4.0f, 32.0f, 24.0f},
                          {kMovieScalingAspectFill, -16.0f / 3.0f, 0.0f, 128.0f / 3.0f, 32.0f},
                          {kMovieScalingFill, 0.0f, 0.0f, 32.0f, 32.0f},
                          {7, 0.0f, 4.0f, 32.0f, 24.0f}};
    for (const Case& c : cases)
    {
        const MovieRect rect = MoviePictureRect(c.mode, 64, 48, 32, 32);
        EXPECT_FLOAT_EQ(c.x, rect.x) << c.mode;
        EXPECT_FLOAT_EQ(c.y, rect.y) << c.mode;
        EXPECT_FLOAT_EQ(c.width, rect.width) << c.mode;
        EXPECT_FLOAT_EQ(c.height, rect.height) << c.mode;
    }
    EXPECT_EQ(0.0f, MoviePictureRect(kMovieScalingFill, 0, 48, 32, 32).width) << "an empty movie covers nothing";

    // A driven player's modes (full, volume only, hidden), a presented
    // player's styles (none, embedded, full screen).
    EXPECT_EQ(kMovieControlsFull, MovieControlsFor(0, false));
    EXPECT_EQ(kMovieControlsMinimal, MovieControlsFor(1, false));
    EXPECT_EQ(kMovieControlsNone, MovieControlsFor(2, false));
    EXPECT_EQ(kMovieControlsNone, MovieControlsFor(0, true));
    EXPECT_EQ(kMovieControlsMinimal, MovieControlsFor(1, true));
    EXPECT_EQ(kMovieControlsFull, MovieControlsFor(2, true));
}

inline namespace player_device_tests
{
    // The surface as the display would show it, top row first.
    std::vector<uint8_t> ReadSurface(int& width, int& height)
    {
        const GLSurface& surface = GetMainGLSurface();
        width = int(surface.width);
        height = int(surface.height);
        std::vector<uint8_t> rows(size_t(width) * height * 4), flipped(rows.size());
        gGLES->glBindFramebufferOES(GL_FRAMEBUFFER_OES, surface.framebuffer);
        gGLES->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < height; ++y)
            std::copy(rows.begin() + size_t(height - 1 - y) * width * 4, rows.begin() + size_t(height - y) * width * 4,
                      flipped.begin() + size_t(y) * width * 4);
        return flipped;
    }

    std::string WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
    {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = unsigned(width);
        image.height = unsigned(height);
        image.format = PNG_FORMAT_RGBA;
        png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr);
        return path;
    }

    int gMovieFramesObserved = 0;
}

TEST_F(PlayerMovies, TheProjectsMoviePlaysOverThePausedGameAndTheGameResumesAfter)
{
    SetMovieBackend(nullptr);
    SetPlayerFrameObserver([](double) { ++gMovieFramesObserved; });
    gMovieFramesObserved = 0;
    const int gameFrames = GetTimeManager().GetFrameCount();
    MoviePlayerContext movie;
    // Sky blue around the picture, fitted whole, no controls.
    movie.InitAndPlay(VEXEL_TEST_MOVIE, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 2, kMovieScalingAspectFit, true);
    Step(0.02); // loads: the first picture is up
    EXPECT_TRUE(IsMovieOnScreen());
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    // The movie's clock is the engine's: 0.8 s on, picture 19 (0.75 s) shows.
    for (int tick = 0; tick < 16; ++tick)
        Step(0.05);
    EXPECT_EQ(gameFrames, GetTimeManager().GetFrameCount()) << "the game stands still under the movie";
    EXPECT_EQ(17, gMovieFramesObserved) << "each movie frame is a display frame the host counts";

    int width = 0, height = 0;
    const std::vector<uint8_t> shown = ReadSurface(width, height);
    const std::string actual = WritePng(s_Home + "/movie.png", shown, width, height);
    if (const char* update = getenv("VEXEL_WRITE_MOVIE_GOLDEN"))
        WritePng(update, shown, width, height);
    EXPECT_EQ("", png_compare::ComparePictures(actual, VEXEL_MOVIE_GOLDEN, s_Home + "/movie-difference.png"))
        << "the picture is " << actual;

    // A tap cancels only after half a second: this one plays on to the end.
    for (int tick = 0; tick < 40 && MoviePlayerContext::IsPlaying(); ++tick)
        Step(0.05);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_FALSE(IsMovieOnScreen());
    EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
    EXPECT_EQ(kPauseAndResume, TakeLines());
    const int framesAtTheEnd = GetTimeManager().GetFrameCount();
    Step(0.05);
    EXPECT_EQ(framesAtTheEnd + 1, GetTimeManager().GetFrameCount()) << "the game runs again";
    const std::vector<uint8_t> game = ReadSurface(width, height);
    EXPECT_NEAR(255, game[0], 2) << "the camera's orange, not the movie";
    EXPECT_NEAR(128, game[1], 2);
    SetPlayerFrameObserver(nullptr);
}

namespace
{
    // The picture number each slice went up from: of the picture being
    // filled, and of the last made whole (the one in front).
    std::vector<int> gFillingSlices, gShownSlices;
    void NoteSlice(int pictureNumber, bool whole)
    {
        gFillingSlices.push_back(pictureNumber);
        if (whole)
            gShownSlices.swap(gFillingSlices), gFillingSlices.clear();
    }
}

// A picture larger than a frame's upload budget goes up in slices, no frame
// over the budget, and is drawn only once whole (the background until then).
TEST_F(PlayerMovies, APictureLargerThanTheBudgetGoesUpOverSeveralFrames)
{
    gFillingSlices.clear();
    gShownSlices.clear();
    SetMovieSliceObserver(NoteSlice);
    SetMovieBackend(nullptr);
    const size_t picture = 64 * 48 * 4, budget = 64 * 4 * 10; // ten rows of the test movie
    SetMovieUploadBudget(budget);
    MoviePlayerContext movie;
    movie.InitAndPlay(VEXEL_TEST_MOVIE, kBlack, 2, kMovieScalingFill, true);
    size_t uploaded = 0, largest = 0;
    int framesToTheFirst = 0;
    for (int frame = 0; frame < 12 && !MovieScreenShowsPicture(); ++frame)
    {
        Step(0.02);
        uploaded += MovieScreenUploadedLastDraw();
        largest = std::max(largest, MovieScreenUploadedLastDraw());
        ++framesToTheFirst;
    }
    EXPECT_TRUE(MovieScreenShowsPicture());
    EXPECT_EQ(picture, uploaded) << "the first picture, once";
    EXPECT_EQ(budget, largest);
    EXPECT_EQ(5, framesToTheFirst) << "48 rows, ten a frame";
    // Later pictures keep to the budget too, and each shown picture is one
    // decoded picture whole, though newer ones came while it went up.
    int shown = 0, overtaken = 0;
    for (int tick = 0; tick < 60 && MoviePlayerContext::IsPlaying(); ++tick)
    {
        const int newestBefore = ShownMovieScreenContent() ? ShownMovieScreenContent()->pictureNumber : -1;
        const std::vector<int> before = gShownSlices;
        Step(0.05);
        EXPECT_LE(MovieScreenUploadedLastDraw(), budget);
        const std::vector<int>& sources = gShownSlices;
        if (sources.empty() || sources == before)
            continue;
        ++shown;
        EXPECT_EQ(5u, sources.size());
        EXPECT_EQ(size_t(std::count(sources.begin(), sources.end(), sources.front())), sources.size())
            << "a shown picture made of pictures " << ::testing::PrintToString(sources);
        if (newestBefore > sources.front())
            ++overtaken;
    }
    EXPECT_GT(shown, 3);
    EXPECT_GT(overtaken, 0) << "no newer picture came during a fill: the check saw nothing";
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_FALSE(MovieScreenShowsPicture());
    SetMovieUploadBudget(0);
    SetMovieSliceObserver(nullptr);
    TakeLines();
}

TEST_F(PlayerMovies, ATapCancelsThePlayingMovie)
{
    SetMovieBackend(nullptr);
    MoviePlayerContext_OS_3_2 movie;
    movie.InitAndPlay(VEXEL_TEST_MOVIE, kBlack, 2, kMovieScalingFill, true);
    Step(0.02);
    EXPECT_TRUE(IsMovieOnScreen());
    Step(0.6);
    Touch(4, 0);
    Touch(4, 3);
    Step(0.02);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_FALSE(IsMovieOnScreen());
    EXPECT_EQ(kPauseAndResume, TakeLines());
}

TEST_F(PlayerMovies, ADamagedOrMissingMovieIsRefusedWithItsErrorAndTheGameResumes)
{
    SetMovieBackend(nullptr);
    std::ifstream in(VEXEL_TEST_MOVIE, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 4000u);
    std::string garbage(4096, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 2654435761u) >> 13);
    std::string scrambled = whole; // the header whole, every packet after it damaged
    for (size_t i = 600; i < scrambled.size(); i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5A);
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* error; // the start of the error logged; null: plays what it can and ends
    };
    const Case cases[] = {{"truncated.mkv", whole.substr(0, 300), "The movie "},
                          {"garbage.mkv", garbage, "The movie "},
                          {"missing.mkv", std::string(), "The movie "},
                          {"scrambled.mkv", scrambled, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = s_Home + "/" + c.name;
        if (!c.bytes.empty())
            std::ofstream(path, std::ios::binary) << c.bytes;
        gLoggedAt.clear();
        gPreviousPreprocess = GetLogPreprocessCallback();
        SetLogPreprocessCallback(&RecordLocation);
        MoviePlayerContext movie;
        movie.InitAndPlay(path, kBlack, 0, 0, false);
        for (int tick = 0; tick < 60 && MoviePlayerContext::IsPlaying(); ++tick)
            Step(0.05);
        SetLogPreprocessCallback(gPreviousPreprocess);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
        const std::vector<std::string> lines = TakeLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ("pause: True", lines.front());
        EXPECT_EQ("pause: False", lines.back());
        if (c.error)
        {
            ASSERT_EQ(3u, lines.size());
            EXPECT_EQ(0u, lines[1].find(std::string(c.error) + path)) << lines[1];
            EXPECT_EQ("PlatformDependent/iPhonePlayer/iPhoneVideo:219", gLoggedAt);
        }
        Step(2.0);
    }

    // The presented kind hears no preload: its finish carries the error.
    MoviePlayerContext_OS_3_2 presented;
    presented.InitAndPlay(s_Home + "/missing.mkv", kBlack, 0, 0, false);
    Step(0.02);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ((std::vector<std::string>{"pause: True", "The movie " + s_Home + "/missing.mkv could not be opened: No such file or directory",
                                        "pause: False"}),
              TakeLines());
}

inline namespace player_device_tests
{
    // The centre pixel of the screen is white: the beeps movie marks each
    // beep with white pictures.
    bool ScreenIsWhite()
    {
        int width = 0, height = 0;
        const std::vector<uint8_t> shown = ReadSurface(width, height);
        const uint8_t* p = &shown[(size_t(height / 2) * width + width / 2) * 4];
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
}

TEST_F(PlayerMovies, TheMixCarriesEachBeepWithItsPictureWithoutGapsAndToTheEndOfTheSound)
{
    SetMovieBackend(nullptr);
    AudioKitSystem* kit = GetAudioSystem();
    ASSERT_NE(nullptr, kit);
    const double rate = kit->GetOutputRate();
    // Beeps at 0.5 1.5 2.5 3.5 s of the file, each with white pictures from
    // 0.48 s (the picture it starts in); the movie's clock starts at its
    // first picture. Times below are on the movie's clock.
    struct Case
    {
        const char* file;
        double firstWhite;           // the first white picture
        double soundFrom, soundTo;   // where the mix carries sound
        double gapAt, gapLength;     // the silence the file has (none: 0)
        std::vector<int> heard;      // the beeps the file has sound for
    };
    const Case cases[] = {
        {"beeps.mkv", 0.48, 0.0, 4.0, 0.0, 0.0, {0, 1, 2, 3}},
        {"beeps-late.mkv", 0.48, 0.3, 4.0, 0.0, 0.0, {0, 1, 2, 3}},  // silence before its sound
        {"beeps-hole.mkv", 0.48, 0.0, 4.0, 1.8, 0.4, {0, 1, 2, 3}},  // silence in its hole
        {"beeps-early.mkv", 0.28, 0.0, 3.8, 0.0, 0.0, {0, 1, 2, 3}}, // the sound before the first picture dropped
        // Gaps longer than the half second the decoder reads ahead.
        {"beeps-late=0.6.mkv", 0.48, 0.6, 4.0, 0.0, 0.0, {1, 2, 3}},
        {"beeps-late=1.0.mkv", 0.48, 1.0, 4.0, 0.0, 0.0, {1, 2, 3}},
        {"beeps-late=2.0.mkv", 0.48, 2.0, 4.0, 0.0, 0.0, {2, 3}},
        {"beeps-hole=1.6-2.4.mkv", 0.48, 0.0, 4.0, 1.6, 0.8, {0, 1, 2, 3}},
        {"beeps-hole=1.6-2.9.mkv", 0.48, 0.0, 4.0, 1.6, 1.3, {0, 1, 3}},
        {"beeps-hole=1.4-3.4.mkv", 0.48, 0.0, 4.0, 1.4, 2.0, {0, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // What the kit mixed (its first channel), and after each display tick
        // the engine time and how much of the mix was rendered by then: the mix
        // is rendered up to the tick's time.
        std::vector<float> mix;
        kit->SetOutputCapture([&mix](const float* samples, int frames, int channels) {
            for (int i = 0; i < frames; ++i)
                mix.push_back(samples[size_t(i) * channels]);
        });
        struct Tick
        {
            double now;
            size_t mixed;
            bool white;
        };
        std::vector<Tick> ticks;
        {
            MoviePlayerContext movie;
            movie.InitAndPlay(std::string(VEXEL_MOVIES_FOLDER) + "/" + c.file, kBlack, 2, kMovieScalingFill, false);
            for (int tick = 0; tick < 400 && MoviePlayerContext::IsPlaying(); ++tick)
            {
                Step(0.02);
                ticks.push_back({s_Clock.now, mix.size(), IsMovieOnScreen() && ScreenIsWhite()});
            }
            for (int tick = 0; tick < 10; ++tick) // whatever the movie left behind would sound now
            {
                Step(0.02);
                ticks.push_back({s_Clock.now, mix.size(), false});
            }
        }
        kit->SetOutputCapture(nullptr);
        EXPECT_EQ(kPauseAndResume, TakeLines());
        ASSERT_FALSE(mix.empty());
        auto timeOf = [&](size_t frame) {
            for (const Tick& t : ticks)
                if (t.mixed > frame)
                    return t.now - double(t.mixed - frame) / rate;
            return ticks.back().now;
        };

        // The pictures: when each white run begins.
        std::vector<double> pictures;
        for (size_t i = 0; i < ticks.size(); ++i)
            if (ticks[i].white && (i == 0 || !ticks[i - 1].white))
                pictures.push_back(ticks[i].now);
        ASSERT_EQ(4u, pictures.size());
        // The movie's time 0 on the engine clock, to a tick.
        const double start = pictures[0] - c.firstWhite;

        // The sound: the hum is a sixth of a beep's loudness.
        float peak = 0.0f;
        for (float v : mix)
            peak = std::max(peak, std::fabs(v));
        ASSERT_GT(peak, 0.1f) << "no sound was mixed";
        std::vector<double> beeps;
        for (size_t i = 0; i < mix.size(); ++i)
            if (std::fabs(mix[i]) > 0.5f * peak && (beeps.empty() || timeOf(i) > beeps.back() + 0.3))
                beeps.push_back(timeOf(i));
        size_t first = 0, last = 0;
        for (size_t i = 0; i < mix.size(); ++i)
            if (std::fabs(mix[i]) > 0.05f * peak)
            {
                first = first == 0 ? i : first;
                last = i;
            }
        // A gap: a run of silence longer than the hum's own near-zero stretches.
        double longestGap = 0.0, gapAt = 0.0;
        for (size_t i = first, quiet = 0; i <= last; ++i)
        {
            quiet = std::fabs(mix[i]) < 0.01f * peak ? quiet + 1 : 0;
            if (double(quiet) / rate > longestGap)
            {
                longestGap = double(quiet) / rate;
                gapAt = timeOf(i) - start - longestGap;
            }
        }

        printf("[ figures  ] %s: white pictures shown at", c.file);
        for (double p : pictures)
            printf(" %.3f", p - start);
        printf("; beeps in the mix at");
        for (double b : beeps)
            printf(" %.3f", b - start);
        printf(" (off by");
        for (size_t i = 0; i < std::min(beeps.size(), c.heard.size()); ++i)
            printf(" %+.3f", beeps[i] - pictures[size_t(c.heard[i])]);
        printf("); sound from %.3f to %.3f s; longest gap %.3f s at %.3f s\n", timeOf(first) - start, timeOf(last) - start,
               longestGap, gapAt);

        ASSERT_EQ(c.heard.size(), beeps.size());
        for (size_t i = 0; i < c.heard.size(); ++i)
            EXPECT_NEAR(pictures[size_t(c.heard[i])], beeps[i], 0.04)
                << "beep " << c.heard[i] << ": heard within one picture (40 ms) of its picture";
        EXPECT_NEAR(c.soundFrom, timeOf(first) - start, 0.04) << "where the sound starts";
        EXPECT_NEAR(c.soundTo, timeOf(last) - start, 0.04) << "the sound plays to its end";
        if (c.gapLength > 0.0)
        {
            EXPECT_NEAR(c.gapLength, longestGap, 0.04) << "the hole is kept as silence";
            EXPECT_NEAR(c.gapAt, gapAt, 0.04);
        }
        else
            EXPECT_LT(longestGap, 0.003) << "no gap that the file does not have";
        Step(2.0);
    }
}

TEST_F(PlayerMovies, ARelativeNameIsTakenFromTheDataFolder)
{
    SetMovieBackend(nullptr);
    const fs::path copy = fs::path(GetCurrentDirectory()) / "relative-intro.mkv";
    fs::copy_file(VEXEL_TEST_MOVIE, copy, fs::copy_options::overwrite_existing);
    for (bool presented : {false, true})
    {
        SCOPED_TRACE(presented ? "presented" : "driven");
        std::unique_ptr<MoviePlayerContext> movie(presented ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext());
        movie->InitAndPlay("relative-intro.mkv", kBlack, 2, 0, false);
        EXPECT_TRUE(PlaysToItsEndOnScreen());
        EXPECT_EQ(kPauseAndResume, TakeLines());
        Step(2.0);
    }
    fs::remove(copy);
}

TEST_F(PlayerMovies, PressingTheFullControlsStopMarkEndsTheMovie)
{
    SetMovieBackend(nullptr);
    struct Case
    {
        bool presented;
        int controlMode; // full controls for the kind
    };
    for (const Case c : {Case{false, 0}, Case{true, 2}})
    {
        SCOPED_TRACE(c.presented ? "presented" : "driven");
        std::unique_ptr<MoviePlayerContext> movie(c.presented ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext());
        movie->InitAndPlay(VEXEL_TEST_MOVIE, kBlack, c.controlMode, kMovieScalingFill, false);
        Step(0.02);
        Step(0.02);
        ASSERT_TRUE(IsMovieOnScreen());
        // A touch off the mark stays the game's and the movie plays on.
        GetPlayerInput().Finger(11, 0, 16.0f, 16.0f);
        GetPlayerInput().Finger(11, 3, 16.0f, 16.0f);
        Step(0.05);
        EXPECT_TRUE(MoviePlayerContext::IsPlaying());
        // The stop mark: the square at the left end of the bar along the
        // bottom (4 pixels high on a 32-pixel screen).
        GetPlayerInput().Finger(12, 0, 2.0f, 30.0f);
        GetPlayerInput().Finger(12, 3, 2.0f, 30.0f);
        Step(0.02);
        Step(0.02);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying()) << "the stop mark did not stop the movie";
        EXPECT_FALSE(IsMovieOnScreen());
        EXPECT_EQ(kPauseAndResume, TakeLines());
        Step(2.0);
    }
}

namespace
{
    // A loopback port that takes connections (the system accepts them into
    // the backlog) and never answers; closed by the end of the test or, so a
    // player stuck in it cannot hang the suite, after `seconds`.
    struct SilentListener
    {
        explicit SilentListener(double seconds)
        {
            int port = 0;
            fd = BindLoopbackSocket(port);
            if (fd < 0 || listen(fd, 8) != 0)
                abort();
            url = "http://127.0.0.1:" + std::to_string(port) + "/never.mkv";
            watchdog = std::thread([this, seconds] {
                std::unique_lock<std::mutex> lock(mutex);
                done.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return ended; });
                shutdown(fd, SHUT_RDWR);
                close(fd);
            });
        }
        ~SilentListener()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ended = true;
            }
            done.notify_all();
            watchdog.join();
        }
        int fd = -1;
        std::string url;
        std::mutex mutex;
        std::condition_variable done;
        bool ended = false;
        std::thread watchdog;
    };

    double Seconds(std::chrono::steady_clock::time_point since)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }
}

TEST_F(PlayerMovies, AServerThatNeverAnswersCannotHangThePlayer)
{
    SetMovieBackend(nullptr);
    enum Ending
    {
        kTimeOut,
        kStop,
        kCancelTap,
        kQuit
    };
    struct Case
    {
        const char* name;
        Ending ending;
        bool presented;
    };
    const Case cases[] = {{"time-out, driven", kTimeOut, false},
                          {"time-out, presented", kTimeOut, true},
                          {"stop", kStop, false},
                          {"cancel tap, presented", kCancelTap, true},
                          {"cancel tap, driven", kCancelTap, false},
                          {"quit", kQuit, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SilentListener server(8.0);
        std::unique_ptr<MoviePlayerContext> movie(c.presented ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext());
        movie->InitAndPlay(server.url, kBlack, 0, 0, c.ending == kCancelTap);
        // Frames go on while the server says nothing: no tick waits for it.
        const auto began = std::chrono::steady_clock::now();
        for (int tick = 0; tick < 10; ++tick)
        {
            const auto before = std::chrono::steady_clock::now();
            Step(0.5);
            ASSERT_LT(Seconds(before), 1.0) << "a display tick waited for the server";
        }
        EXPECT_TRUE(MoviePlayerContext::IsPlaying()) << "4.5 s: still waiting";
        if (c.ending == kTimeOut)
            Step(5.6); // 10 s since the start on the engine's clock
        else if (c.ending == kStop)
            movie->Stop();
        else if (c.ending == kCancelTap)
        {
            Touch(21, 0);
            Touch(21, 3);
        }
        else
        {
            const auto before = std::chrono::steady_clock::now();
            movie.reset();
            EXPECT_LT(Seconds(before), 1.0) << "quitting waited for the server";
        }
        // The network thread sees the give-up within FFmpeg's poll.
        while (MoviePlayerContext::IsPlaying() && Seconds(began) < 7.0)
        {
            Step(0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
        EXPECT_LT(Seconds(began), 7.0);
        std::vector<std::string> expected = kPauseAndResume;
        if (c.ending == kTimeOut)
            expected.insert(expected.begin() + 1, "The movie " + server.url + " could not be opened: no answer within 10 s");
        EXPECT_EQ(expected, TakeLines());
        movie.reset();
        Step(2.0);
    }
}

inline namespace player_device_tests
{
    // Display ticks whose engine time follows the real clock, as a server's
    // pieces and stalls do. Measured: how long the movie's step of each tick
    // (the run loop's, where a movie reads) kept the main thread; and the
    // whole tick, whose drawing and web page pumping are not the movie's.
    struct RealTimeTicks
    {
        // `speed`: engine seconds per real second (data from a loopback
        // server or a file keeps up with far more than 1).
        explicit RealTimeTicks(ManualClock& clock, AppController& controller, double speed = 1.0)
            : clock(clock), controller(controller), last(std::chrono::steady_clock::now()), speed(speed)
        {
        }
        void Tick()
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto before = std::chrono::steady_clock::now();
            const double step = std::chrono::duration<double>(before - last).count() * speed;
            last = before;
            clock.now += step;
            engineTime += step;
            RunMovieRunLoop(GetTimeSinceStartup());
            longestStep = std::max(longestStep, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
            controller.Repaint();
            longestTick = std::max(longestTick, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
            shown = shown || IsMovieOnScreen();
        }
        ManualClock& clock;
        AppController& controller;
        std::chrono::steady_clock::time_point last;
        double speed = 1.0;
        double engineTime = 0.0, longestStep = 0.0, longestTick = 0.0;
        bool shown = false;
    };
    // A few milliseconds; the bound is generous for a loaded machine and a
    // sanitizer build, and still far below a wait for a stalled server (the
    // time-out) or for a slow one's next pieces.
    const double kLongestMovieStep = 0.25;
    // An ending (a quit, a stop) whose alternative is waiting out a stalled
    // server's time-out (10 s): bounded well below that, and far above what
    // a machine loaded many times over makes of a few milliseconds (a quit
    // of a sanitizer build took 0.85 s there).
    const double kLongestEnding = 2.0;
}

TEST_F(PlayerMovies, ASlowOrStallingServerNeverHoldsUpAFrame)
{
    SetMovieBackend(nullptr);
    std::ifstream in(VEXEL_TEST_MOVIE, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 60000u);
    // The headers end where the first cluster of pictures and sound begins.
    const size_t firstCluster = whole.find("\x1F\x43\xB6\x75");
    ASSERT_NE(std::string::npos, firstCluster);
    // The movie is 1.5 s: the slow server sends it at about half its rate.
    const size_t halfRatePiece = size_t(double(whole.size()) / 1.5 / 2.0 / 10.0);
    struct Case
    {
        const char* name;
        double timeout;   // seconds; 0: the player's own (10 s)
        size_t pieceSize; // every 0.1 s; 0: at once
        int holdAfter;    // then nothing; -1: the whole file
        const char* ending; // after "The movie URL "; null: plays to its end
        bool shown;
    };
    const Case cases[] = {
        {"slow", 0.0, halfRatePiece, -1, nullptr, true},
        {"stalls after the start", 1.0, 0, 40000, "stopped: no data came within 1 s", true},
        {"stalls before the first picture", 1.0, 0, int(firstCluster) + 4, "could not be opened: no data came within 1 s", false},
    };
    {
        // The first movie a process shows loads the movie module and sets up
        // its drawing (half a second here), network or not: not measured.
        MoviePlayerContext warmUp;
        warmUp.InitAndPlay(VEXEL_TEST_MOVIE, kBlack, 2, 0, false);
        Step(0.02);
        Step(0.02);
        warmUp.Stop();
        Step(0.02);
        TakeLines();
        Step(2.0);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetMovieNetworkTimeout(c.timeout);
        LoopbackHttpServer server([&](const HttpTestRequest&) {
            HttpTestResponse response;
            response.headers = {{"Content-Type", "application/octet-stream"}};
            response.body = whole;
            response.holdAfter = c.holdAfter;
            response.pieceSize = c.pieceSize;
            response.pieceInterval = 0.1;
            return response;
        });
        const std::string url = server.Url("/served.mkv");
        MoviePlayerContext movie;
        movie.InitAndPlay(url, kBlack, 2, 0, false);
        RealTimeTicks ticks(s_Clock, *s_Controller);
        while (MoviePlayerContext::IsPlaying() && ticks.engineTime < 30.0)
            ticks.Tick();
        server.Resume();
        printf("[ figures  ] %s: ended after %.2f s; longest movie step %.1f ms, longest display tick %.1f ms\n", c.name,
               ticks.engineTime, ticks.longestStep * 1000.0, ticks.longestTick * 1000.0);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(c.shown, ticks.shown);
        EXPECT_LT(ticks.longestStep, kLongestMovieStep) << "a display tick waited for the network";
        std::vector<std::string> expected = kPauseAndResume;
        if (c.ending)
            expected.insert(expected.begin() + 1, "The movie " + url + " " + c.ending);
        EXPECT_EQ(expected, TakeLines());
        if (!c.ending)
        {
            EXPECT_GT(ticks.engineTime, 2.0) << "the movie waited for its data rather than skip it";
        }
        Step(2.0);
    }
    SetMovieNetworkTimeout(0.0);
}

// Servers that keep sending, without a length, bytes that are not the movie:
// data coming is no sign of a movie, and each ends with one line, the game
// resumed. Valid data behind garbage is no movie either.
TEST_F(PlayerMovies, AServerThatKeepsSendingWhatIsNotTheMovieEndsItWithOneLine)
{
    SetMovieBackend(nullptr);
    std::ifstream in(VEXEL_TEST_MOVIE, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 60000u);
    struct Case
    {
        const char* name;
        std::string body;
        size_t pieceSize; // every pieceInterval
        double pieceInterval;
        int endlessByte;    // after the body, without end; -1: none
        const char* ending; // the start of what follows "The movie URL "
        bool shown;
    };
    const Case cases[] = {
        {"the start, then zeros without end", whole.substr(0, 40000), 16384, 0.01, 0,
         "stopped: the data that came for 1 s held nothing to play", true},
        {"slow garbage", std::string(), 512, 0.1, 0x5a, "could not be opened: the data that came within 1 s held no picture", false},
        // Refused as a damaged file is.
        {"valid data after garbage", std::string(4096, '\x5a') + whole, 0, 0.0, -1, "could not be opened: ", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetMovieNetworkTimeout(1.0);
        LoopbackHttpServer server([&](const HttpTestRequest&) {
            HttpTestResponse response;
            response.headers = {{"Content-Type", "application/octet-stream"}};
            response.body = c.body;
            response.sendLength = false;
            response.pieceSize = c.pieceSize;
            response.pieceInterval = c.pieceInterval;
            response.endlessByte = c.endlessByte;
            return response;
        });
        ASSERT_NE(0, server.Port()) << "no loopback port of its own";
        const std::string url = server.Url("/not-a-movie.mkv");
        MoviePlayerContext movie;
        movie.InitAndPlay(url, kBlack, 2, 0, false);
        RealTimeTicks ticks(s_Clock, *s_Controller);
        while (MoviePlayerContext::IsPlaying() && ticks.engineTime < 30.0)
            ticks.Tick();
        printf("[ figures  ] %s: ended after %.2f s\n", c.name, ticks.engineTime);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying()) << "still playing after 30 s";
        EXPECT_FALSE(server.Requests().empty()) << "the movie never reached the server";
        EXPECT_EQ(c.shown, ticks.shown);
        const std::vector<std::string> lines = TakeLines();
        ASSERT_EQ(3u, lines.size()) << ::testing::PrintToString(lines);
        EXPECT_EQ(kPauseAndResume.front(), lines.front());
        EXPECT_EQ(0u, lines[1].find("The movie " + url + " " + c.ending)) << lines[1];
        EXPECT_EQ(kPauseAndResume.back(), lines.back());
        Step(2.0);
    }
    SetMovieNetworkTimeout(0.0);
}

TEST_F(PlayerMovies, AStopACancelTapOrQuittingEndsAMovieWaitingForAStalledServerAtTheNextFrame)
{
    SetMovieBackend(nullptr);
    std::ifstream in(VEXEL_TEST_MOVIE, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 60000u);
    enum Ending
    {
        kStop,
        kCancelTap,
        kQuit
    };
    struct Case
    {
        const char* name;
        Ending ending;
        bool presented;
    };
    const Case cases[] = {{"stop", kStop, false},
                          {"cancel tap, driven", kCancelTap, false},
                          {"cancel tap, presented", kCancelTap, true},
                          {"quit", kQuit, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first 40000 bytes (the first second or so of 1.5 s), then nothing.
        LoopbackHttpServer server([&whole](const HttpTestRequest&) {
            HttpTestResponse response;
            response.headers = {{"Content-Type", "application/octet-stream"}};
            response.body = whole;
            response.holdAfter = 40000;
            return response;
        });
        std::unique_ptr<MoviePlayerContext> movie(c.presented ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext());
        movie->InitAndPlay(server.Url("/stalls.mkv"), kBlack, 2, 0, c.ending == kCancelTap);
        // Past what came: the movie waits, well within its 10 s time-out.
        RealTimeTicks ticks(s_Clock, *s_Controller);
        while (MoviePlayerContext::IsPlaying() && ticks.engineTime < 2.5)
            ticks.Tick();
        EXPECT_TRUE(ticks.shown);
        ASSERT_TRUE(MoviePlayerContext::IsPlaying()) << "the movie ended by itself";
        if (c.ending == kStop)
            movie->Stop();
        else if (c.ending == kCancelTap)
        {
            Touch(31, 0);
            Touch(31, 3);
        }
        else
        {
            const auto before = std::chrono::steady_clock::now();
            movie.reset();
            EXPECT_LT(Seconds(before), kLongestEnding) << "quitting waited for the server";
        }
        ticks.Tick();
        printf("[ figures  ] %s while waiting: longest movie step %.1f ms\n", c.name, ticks.longestStep * 1000.0);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying()) << "still playing a frame later";
        EXPECT_LT(ticks.longestStep, kLongestMovieStep) << "a display tick waited for the network";
        EXPECT_EQ(kPauseAndResume, TakeLines());
        movie.reset();
        server.Resume();
        Step(2.0);
    }
}

inline namespace player_device_tests
{
    // A name resolver that never answers until the test lets it: the movie
    // must not wait for it. Each release lets every lookup then waiting end.
    struct SilentResolver
    {
        static bool Resolve(const std::string& host, std::string& error)
        {
            if (host == "127.0.0.1")
                return true;
            std::unique_lock<std::mutex> lock(s_Lock);
            const int generation = s_Generation;
            ++s_Waiting;
            s_Changed.notify_all();
            s_Changed.wait(lock, [generation] { return s_Generation != generation; });
            --s_Waiting;
            error = "no answer";
            return false;
        }
        // Lets the lookups waiting go, and waits until their answers are
        // out: a movie started later looks its name up anew rather than
        // share a lookup that is about to answer.
        static void Release()
        {
            {
                std::lock_guard<std::mutex> lock(s_Lock);
                ++s_Generation;
                s_Changed.notify_all();
            }
            for (int i = 0; i < 500 && MovieNameLookupsUnderWay() > 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        static bool SomeoneWaits()
        {
            std::lock_guard<std::mutex> lock(s_Lock);
            return s_Waiting > 0;
        }
        static std::mutex s_Lock;
        static std::condition_variable s_Changed;
        static int s_Generation;
        static int s_Waiting;
    };
    std::mutex SilentResolver::s_Lock;
    std::condition_variable SilentResolver::s_Changed;
    int SilentResolver::s_Generation = 0;
    int SilentResolver::s_Waiting = 0;

    bool NameNotFound(const std::string&, std::string& error)
    {
        error = "Name or service not known";
        return false;
    }

    std::string ReadWhole(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
}

// Every way a movie can end, at every phase of a network movie's life, for
// both kinds: the movie ends at the frame of its ending, and neither that
// frame nor quitting waits for the name, the server or the network.
TEST_F(PlayerMovies, EveryEndingAtEveryPhaseOfANetworkMovieEndsItAtOnce)
{
    SetMovieBackend(nullptr);
    const std::string whole = ReadWhole(VEXEL_TEST_MOVIE);
    ASSERT_GT(whole.size(), 60000u);
    const size_t firstCluster = whole.find("\x1F\x43\xB6\x75");
    ASSERT_NE(std::string::npos, firstCluster);
    enum Phase
    {
        kResolving,  // the name lookup never answers
        kConnecting, // the server takes the connection and never answers
        kOpening,    // the server stops before the first picture
        kPlaying     // the server stops after a second of the movie
    };
    enum Ending
    {
        kStop,
        kTap,
        kQuit,
        kTimeOut
    };
    const char* phaseNames[] = {"resolving", "connecting", "opening", "playing"};
    const char* endingNames[] = {"stop", "tap", "quit", "time-out"};
    // What a time-out says at each phase, after "The movie URL ".
    const char* timeOutSays[] = {"could not be opened: no answer within 1 s", "could not be opened: no answer within 1 s",
                                 "could not be opened: no data came within 1 s", "stopped: no data came within 1 s"};
    SetMovieNameResolver(&SilentResolver::Resolve);
    for (Phase phase : {kResolving, kConnecting, kOpening, kPlaying})
        for (Ending ending : {kStop, kTap, kQuit, kTimeOut})
            for (bool presented : {false, true})
            {
                SCOPED_TRACE(std::string(phaseNames[phase]) + ", " + endingNames[ending] + (presented ? ", presented" : ", driven"));
                SetMovieNetworkTimeout(ending == kTimeOut ? 1.0 : 0.0);
                std::unique_ptr<SilentListener> silent;
                std::unique_ptr<LoopbackHttpServer> server;
                std::string url;
                if (phase == kResolving)
                    url = "http://movies.example.test:8080/m.mkv";
                else if (phase == kConnecting)
                {
                    silent = std::make_unique<SilentListener>(20.0);
                    url = silent->url;
                }
                else
                {
                    const int hold = phase == kOpening ? int(firstCluster) + 4 : 40000;
                    server = std::make_unique<LoopbackHttpServer>([&whole, hold](const HttpTestRequest&) {
                        HttpTestResponse response;
                        response.headers = {{"Content-Type", "application/octet-stream"}};
                        response.body = whole;
                        response.holdAfter = hold;
                        return response;
                    });
                    url = server->Url("/m.mkv");
                }
                std::unique_ptr<MoviePlayerContext> movie(presented ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext());
                movie->InitAndPlay(url, kBlack, 2, 0, ending == kTap);
                // Into the phase, on an engine clock that moves 0.6 s (a tap
                // cancels from 0.5 s on; a time-out comes at 1 s of silence).
                bool shown = false;
                auto inPhase = [&] {
                    if (phase == kResolving)
                        return SilentResolver::SomeoneWaits();
                    if (phase == kConnecting)
                        return true;
                    return server->IsHolding() && (phase == kOpening || shown);
                };
                const auto began = std::chrono::steady_clock::now();
                for (int tick = 0; tick < 60 || (!inPhase() && Seconds(began) < 10.0); ++tick)
                {
                    Step(tick < 60 ? 0.01 : 0.0);
                    shown = shown || IsMovieOnScreen();
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                ASSERT_TRUE(inPhase());
                EXPECT_EQ(phase == kPlaying, shown);
                ASSERT_TRUE(MoviePlayerContext::IsPlaying()) << "the movie ended by itself";
                // The longest the ending, or any frame after it, kept the main thread.
                double took = 0.0;
                auto timed = [&took](const std::function<void()>& what) {
                    const auto before = std::chrono::steady_clock::now();
                    what();
                    took = std::max(took, Seconds(before));
                };
                if (ending == kStop)
                    timed([&] { movie->Stop(); });
                else if (ending == kTap)
                {
                    Touch(41, 0);
                    Touch(41, 3);
                }
                else if (ending == kQuit)
                    timed([&] { movie.reset(); });
                if (ending == kTimeOut)
                {
                    // Only time without a byte counts: bytes still on their
                    // way in when the server stopped (a loaded machine) put
                    // the time-out off, so the clock moves on by tenths.
                    for (int tick = 0; tick < 40 && MoviePlayerContext::IsPlaying(); ++tick)
                    {
                        timed([] { Step(0.1); });
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    }
                }
                else
                {
                    timed([] { Step(0.02); });
                    timed([] { Step(0.02); });
                }
                EXPECT_FALSE(MoviePlayerContext::IsPlaying()) << "still playing after its ending";
                EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
                EXPECT_LT(took, kLongestMovieStep) << "the ending waited for the name, the server or the network";
                std::vector<std::string> expected = kPauseAndResume;
                if (ending == kTimeOut)
                    expected.insert(expected.begin() + 1, "The movie " + url + " " + timeOutSays[phase]);
                EXPECT_EQ(expected, TakeLines());
                movie.reset();
                SilentResolver::Release();
                if (server)
                    server->Resume();
                Step(2.0);
            }
    SetMovieNameResolver(nullptr);
    SetMovieNetworkTimeout(0.0);
}

// A movie whose data is cut short, a name that is not found and redirects
// that loop each end with their own reason, not as a movie that finished.
TEST_F(PlayerMovies, ACutConnectionAnUnknownNameAndALoopOfRedirectsSaySo)
{
    SetMovieBackend(nullptr);
    const std::string whole = ReadWhole(VEXEL_TEST_MOVIE);
    ASSERT_GT(whole.size(), 60000u);
    const int half = int(whole.size() / 2);
    struct Case
    {
        const char* name;
        int cutAfter;
        bool reset;
        bool redirect;
        bool unknownName;
        bool shown;
        std::string says; // after "The movie URL "; a regular expression
    };
    const Case cases[] = {
        {"closed halfway", half, false, false, false, true,
         "stopped: the connection was lost after [0-9]+ of " + std::to_string(whole.size()) + " bytes"},
        {"reset halfway", half, true, false, false, true,
         "stopped: the connection was lost after [0-9]+ of " + std::to_string(whole.size()) + " bytes"},
        {"redirects that loop", -1, false, true, false, false, "could not be opened: too many redirects"},
        {"a name not found", -1, false, false, true, false,
         "could not be opened: the name movies.example.test was not found \\(Name or service not known\\)"},
    };
    for (bool presented : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (presented ? ", presented" : ", driven"));
            LoopbackHttpServer server([&whole, &c](const HttpTestRequest& request) {
                HttpTestResponse response;
                if (c.redirect)
                {
                    response.status = 302;
                    response.headers = {{"Location", request.target == "/a.mkv" ? "/b.mkv" : "/a.mkv"}};
                    return response;
                }
                response.headers = {{"Content-Type", "application/octet-stream"}};
                response.body = whole;
                response.cutAfter = c.cutAfter;
                response.resetAtCut = c.reset;
                return response;
            });
            SetMovieNameResolver(c.unknownName ? &NameNotFound : nullptr);
            const std::string url = c.unknownName ? "http://movies.example.test:8080/m.mkv" : server.Url("/a.mkv");
            std::unique_ptr<MoviePlayerContext> movie(presented ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext());
            movie->InitAndPlay(url, kBlack, 2, 0, false);
            RealTimeTicks ticks(s_Clock, *s_Controller);
            while (MoviePlayerContext::IsPlaying() && ticks.engineTime < 10.0)
                ticks.Tick();
            EXPECT_FALSE(MoviePlayerContext::IsPlaying());
            EXPECT_EQ(c.shown, ticks.shown);
            if (c.shown)
            {
                EXPECT_GT(ticks.engineTime, 0.4) << "what came was played";
            }
            const std::vector<std::string> lines = TakeLines();
            ASSERT_EQ(3u, lines.size()) << (lines.size() > 1 ? lines[1] : std::string());
            EXPECT_EQ(kPauseAndResume[0], lines[0]);
            EXPECT_TRUE(std::regex_match(lines[1], std::regex("The movie " + std::regex_replace(url, std::regex("[.?]"), "\\$&") +
                                                              " " + c.says)))
                << lines[1];
            EXPECT_EQ(kPauseAndResume[1], lines[2]);
            movie.reset();
            Step(2.0);
        }
    SetMovieNameResolver(nullptr);
}

inline namespace player_device_tests
{
    // How a movie's data can end before the movie does, and when.
    enum class DataEnding
    {
        kShort,       // the data stops, whole, short of the length the container declares
        kCut,         // the connection is lost, or the file is cut while it plays
        kSilent,      // the data stops coming (a server or a pipe's writer goes quiet)
        kCertificate, // the server's certificate is not trusted
        kNeverOpens   // a server that never answers, a pipe nobody writes
    };
    enum class DataPhase
    {
        kOpening,    // before the first picture
        kFirstFrame, // a second in, just past what an opening reads
        kMidPlay,    // half way
        kNearTheEnd  // nine tenths of the way
    };
    const char* const kDataEndingNames[] = {"short", "cut", "silent", "certificate", "never-opens"};
    const char* const kDataPhaseNames[] = {"opening", "first-frame", "mid-play", "near-the-end"};

    struct MovieEndingCase
    {
        DataEnding ending;
        DataPhase phase;
        bool network;
        bool presented;
        std::string Name() const
        {
            return std::string(network ? "network " : "local ") + kDataEndingNames[int(ending)] + " " +
                   kDataPhaseNames[int(phase)] + (presented ? " presented" : " driven");
        }
    };

    // Every ending at every phase it has, local and network, for both kinds
    // of context: a certificate is refused and a movie never opens only
    // while opening, and only a network movie has a certificate.
    std::vector<MovieEndingCase> AllMovieEndingCases()
    {
        std::vector<MovieEndingCase> cases;
        for (DataEnding ending : {DataEnding::kShort, DataEnding::kCut, DataEnding::kSilent, DataEnding::kCertificate,
                                  DataEnding::kNeverOpens})
            for (DataPhase phase : {DataPhase::kOpening, DataPhase::kFirstFrame, DataPhase::kMidPlay, DataPhase::kNearTheEnd})
                for (bool network : {false, true})
                    for (bool presented : {false, true})
                    {
                        const bool onlyOpening = ending == DataEnding::kCertificate || ending == DataEnding::kNeverOpens;
                        if ((onlyOpening && phase != DataPhase::kOpening) || (ending == DataEnding::kCertificate && !network))
                            continue;
                        cases.push_back({ending, phase, network, presented});
                    }
        return cases;
    }

    // The cases a run takes: all of them with VEXEL_MOVIE_SWEEP=all, the one
    // named by VEXEL_MOVIE_SWEEP="local cut mid-play driven", else a sample
    // of `sample` drawn by VEXEL_MOVIE_SWEEP_SEED (1 when unset).
    std::vector<MovieEndingCase> MovieEndingCasesToRun(size_t sample, unsigned& seed)
    {
        std::vector<MovieEndingCase> all = AllMovieEndingCases();
        const char* which = getenv("VEXEL_MOVIE_SWEEP");
        const char* seedText = getenv("VEXEL_MOVIE_SWEEP_SEED");
        seed = seedText ? unsigned(strtoul(seedText, nullptr, 10)) : 1u;
        if (which && std::string(which) == "all")
            return all;
        if (which && *which)
        {
            std::vector<MovieEndingCase> named;
            for (const MovieEndingCase& c : all)
                if (c.Name() == which)
                    named.push_back(c);
            return named;
        }
        std::mt19937 random(seed);
        std::shuffle(all.begin(), all.end(), random);
        all.resize(std::min(sample, all.size()));
        return all;
    }

    // Threads of this process that carry the program's own name, as the
    // movie's threads do (the managed runtime's and the audio library's,
    // started when they like, are named otherwise).
    size_t CountUnnamedThreads()
    {
        const std::string own = ReadFile("/proc/self/comm");
        size_t count = 0;
        std::error_code error;
        for (auto it = fs::directory_iterator("/proc/self/task", error); !error && it != fs::directory_iterator(); it.increment(error))
            if (ReadFile(it->path().string() + "/comm") == own)
                ++count;
        return count;
    }

    size_t CountEntries(const char* folder)
    {
        size_t count = 0;
        std::error_code error;
        for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
            ++count;
        return count;
    }

    // A writer of a pipe: it sends `bytes` as the reader takes them, then
    // keeps the pipe open and quiet until it is stopped; with `write` false
    // it never even opens the pipe.
    struct QuietPipeWriter
    {
        QuietPipeWriter(const std::string& path, std::string bytes, bool write) : path(path), bytes(std::move(bytes))
        {
            if (mkfifo(path.c_str(), 0600) != 0)
                abort();
            if (write)
                thread = std::thread([this] { Run(); });
        }
        ~QuietPipeWriter()
        {
            stop = true;
            if (thread.joinable())
                thread.join();
            fs::remove(path);
        }
        void Run()
        {
            int fd = -1;
            while (!stop && (fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            size_t sent = 0;
            while (!stop && fd >= 0 && sent < bytes.size())
            {
                const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
                if (n > 0)
                    sent += size_t(n);
                else
                {
                    pollfd p = {fd, POLLOUT, 0};
                    poll(&p, 1, 10);
                }
            }
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (fd >= 0)
                close(fd);
        }
        std::string path;
        std::string bytes;
        std::atomic<bool> stop{false};
        std::thread thread;
    };
}

// Every way a movie's data can end early (short of its declared length,
// cut, gone quiet, refused for its certificate, never opened) at every phase
// of its play, local and network: each ends by itself with the line that
// says why, no frame waits for it, and it leaves no thread or open file
// behind. The suite runs a seeded sample; VEXEL_MOVIE_SWEEP=all runs the
// whole sweep, VEXEL_MOVIE_SWEEP="<a case's name>" one case, and
// VEXEL_MOVIE_SWEEP_SEED another sample.
TEST_F(PlayerMovies, EveryDataEndingAtEveryPhaseLocalAndNetworkSaysWhy)
{
    SetMovieBackend(nullptr);
    SetMovieOpensWaitedFor(false);
    // Six seconds of the engine's clock, which runs three times as fast as
    // the real one: two seconds of a loaded machine's (or a sanitizer
    // build's) time to open.
    SetMovieNetworkTimeout(6.0);
    const std::string whole = ReadWhole(VEXEL_SWEEP_MOVIE);
    ASSERT_GT(whole.size(), 100000u);
    const size_t firstCluster = whole.find("\x1F\x43\xB6\x75");
    ASSERT_NE(std::string::npos, firstCluster);
    // Where each phase's data ends: the headers whole and no picture; then
    // by time (the movie's bytes run about evenly through its 6 s): a second
    // in (the opening of a stream reads that far before its first picture
    // is shown), half way, nine tenths of the way.
    const size_t offsets[] = {firstCluster + 4, whole.size() / 6, whole.size() / 2, whole.size() * 9 / 10};
    const std::string declares = "6.0";
    unsigned seed = 0;
    const std::vector<MovieEndingCase> cases = MovieEndingCasesToRun(3, seed);
    printf("[ sweep    ] %zu of %zu cases (VEXEL_MOVIE_SWEEP_SEED=%u)\n", cases.size(), AllMovieEndingCases().size(), seed);
    ASSERT_FALSE(cases.empty()) << "no case named " << getenv("VEXEL_MOVIE_SWEEP");
    {
        // The first movie a process shows loads the movie module: not a
        // wait for data.
        MoviePlayerContext warmUp;
        warmUp.InitAndPlay(VEXEL_TEST_MOVIE, kBlack, 2, 0, false);
        for (int tick = 0; tick < 2000 && !IsMovieOnScreen(); ++tick)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Step(0.0);
        }
        Step(0.02); // its first drawing
        warmUp.Stop();
        Step(0.02);
        Step(2.0);
    }
    // One case; its fatal failures end only it.
    auto run = [&](const MovieEndingCase& c) {
        TakeLines();
        const size_t offset = offsets[int(c.phase)];
        const std::string path = s_Home + "/sweep.mkv";
        std::unique_ptr<LoopbackHttpServer> server;
        std::unique_ptr<LoopbackTlsServer> tls;
        std::unique_ptr<SilentListener> silent;
        std::unique_ptr<QuietPipeWriter> pipe;
        std::string url;
        if (c.network)
        {
            if (c.ending == DataEnding::kCertificate)
            {
                tls = std::make_unique<LoopbackTlsServer>(whole);
                url = tls->Url("/m.mkv");
            }
            else if (c.ending == DataEnding::kNeverOpens)
            {
                silent = std::make_unique<SilentListener>(20.0);
                url = silent->url;
            }
            else
            {
                server = std::make_unique<LoopbackHttpServer>([&whole, &c, offset](const HttpTestRequest&) {
                    HttpTestResponse response;
                    response.headers = {{"Content-Type", "application/octet-stream"}};
                    // Short: the server announces and sends only the part.
                    response.body = c.ending == DataEnding::kShort ? whole.substr(0, offset) : whole;
                    if (c.ending == DataEnding::kCut)
                        response.cutAfter = int(offset);
                    if (c.ending == DataEnding::kSilent)
                        response.holdAfter = int(offset);
                    return response;
                });
                url = server->Url("/m.mkv");
            }
        }
        else
        {
            url = path;
            if (c.ending == DataEnding::kSilent || c.ending == DataEnding::kNeverOpens)
                pipe = std::make_unique<QuietPipeWriter>(path, whole.substr(0, offset), c.ending == DataEnding::kSilent);
            else
                std::ofstream(path, std::ios::binary | std::ios::trunc) << (c.ending == DataEnding::kShort ? whole.substr(0, offset) : whole);
        }
        const size_t threads = CountUnnamedThreads(), files = CountEntries("/proc/self/fd");

        std::unique_ptr<MoviePlayerContext> movie(c.presented ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext());
        movie->InitAndPlay(url, kBlack, 2, 0, false);
        RealTimeTicks ticks(s_Clock, *s_Controller, 3.0);
        bool cut = false;
        while (MoviePlayerContext::IsPlaying() && ticks.engineTime < 30.0)
        {
            ticks.Tick();
            // A local file is cut while it plays: to nothing at the opening.
            if (!c.network && c.ending == DataEnding::kCut && !cut && ticks.shown)
            {
                cut = true;
                ASSERT_EQ(0, truncate(path.c_str(), off_t(c.phase == DataPhase::kOpening ? 0 : offset)));
            }
        }
        EXPECT_FALSE(MoviePlayerContext::IsPlaying()) << "still playing after " << ticks.engineTime << " s";
        const bool opens = c.phase != DataPhase::kOpening || (!c.network && c.ending == DataEnding::kCut);
        EXPECT_EQ(opens, ticks.shown);
        EXPECT_LT(ticks.longestStep, kLongestMovieStep) << "a frame waited for the movie's data";

        std::string says; // after "The movie URL "; a regular expression
        const std::string how = opens ? "stopped: " : "could not be opened: ";
        switch (c.ending)
        {
        case DataEnding::kShort:
            says = how + "its data ends at [0-9]+\\.[0-9] s of the " + declares + " s it declares";
            break;
        case DataEnding::kCut:
            says = c.network ? how + "the connection was lost after [0-9]+ of " + std::to_string(whole.size()) + " bytes"
                             : how + "the file was cut to " + std::to_string(c.phase == DataPhase::kOpening ? 0 : offset) +
                                   " of its " + std::to_string(whole.size()) + " bytes while it played";
            break;
        case DataEnding::kSilent:
            says = how + "no data came within 6 s";
            break;
        case DataEnding::kCertificate:
            says = how + "the server's certificate was refused \\(.+\\)";
            break;
        case DataEnding::kNeverOpens:
            says = how + (c.network ? "no answer within 6 s" : "no data came within 6 s");
            break;
        }
        const std::vector<std::string> lines = TakeLines();
        ASSERT_EQ(3u, lines.size()) << (lines.size() > 1 ? lines[1] : std::string("(no line)"));
        EXPECT_TRUE(std::regex_match(lines[1], std::regex("The movie " + std::regex_replace(url, std::regex("[.?]"), "\\$&") + " " + says)))
            << lines[1] << "\n  expected: " << says;
        if (tls)
        {
            EXPECT_EQ(0, tls->Requests()) << "the movie asked a server it does not trust";
        }
        movie.reset();
        // The test's own ends first: a held answer, a pipe's writer.
        if (server)
            server->Resume();
        pipe.reset();

        // The movie's threads end and close what they opened.
        const auto ended = std::chrono::steady_clock::now();
        while ((CountUnnamedThreads() > threads || CountEntries("/proc/self/fd") > files) && Seconds(ended) < 5.0)
        {
            Step(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_LE(CountUnnamedThreads(), threads) << "a thread was left behind";
        EXPECT_LE(CountEntries("/proc/self/fd"), files) << "a file was left open";
    };
    int failed = 0;
    for (const MovieEndingCase& c : cases)
    {
        SCOPED_TRACE(c.Name() + " (replay: VEXEL_MOVIE_SWEEP=\"" + c.Name() + "\")");
        const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        run(c);
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before)
        {
            ++failed;
            printf("[ sweep    ] FAILED: %s\n", c.Name().c_str());
        }
        // Whatever the case left behind.
        fs::remove(s_Home + "/sweep.mkv");
        Step(2.0);
    }
    printf("[ sweep    ] %d of %zu cases failed\n", failed, cases.size());
    SetMovieNetworkTimeout(0.0);
    SetMovieOpensWaitedFor(true);
}

// A local movie opens off the main thread too: a file that never opens (a
// pipe nobody writes) holds up no frame, and a stop ends the movie at once.
TEST_F(PlayerMovies, ALocalMovieThatNeverOpensHoldsUpNoFrame)
{
    SetMovieBackend(nullptr);
    SetMovieOpensWaitedFor(false);
    const std::string pipe = s_Home + "/never-written.mkv";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    for (bool presented : {false, true})
    {
        SCOPED_TRACE(presented ? "presented" : "driven");
        std::unique_ptr<MoviePlayerContext> movie(presented ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext());
        movie->InitAndPlay(pipe, kBlack, 2, 0, false);
        RealTimeTicks ticks(s_Clock, *s_Controller);
        for (int tick = 0; tick < 20; ++tick)
            ticks.Tick();
        EXPECT_TRUE(MoviePlayerContext::IsPlaying());
        EXPECT_FALSE(ticks.shown);
        movie->Stop();
        ticks.Tick();
        ticks.Tick();
        EXPECT_FALSE(MoviePlayerContext::IsPlaying()) << "the stop waited for the file";
        EXPECT_LT(ticks.longestStep, kLongestMovieStep) << "a frame waited for the file";
        EXPECT_EQ(kPauseAndResume, TakeLines());
        movie.reset();
        // The opening, left to itself, ends when the pipe does.
        const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
        Step(2.0);
    }
    fs::remove(pipe);
    SetMovieOpensWaitedFor(true);
}

inline namespace player_device_tests
{
    // The number of the held decoder's picture on screen, from its green
    // (the surface keeps six bits of it).
    int ScreenNumber()
    {
        int width = 0, height = 0;
        const std::vector<uint8_t> shown = ReadSurface(width, height);
        return int(std::lround(shown[(size_t(height / 2) * width + width / 2) * 4 + 1] / 7.0));
    }
}

// A movie is decoded on a thread of its own: a frame takes the newest
// picture that is ready, so decoding that cannot keep up (here: held up by
// the test) drops pictures and never a frame; and a stop, a tap or quitting
// ends the movie at the next frame, its decoding left to finish alone.
TEST_F(PlayerMovies, AMoviesDecodingRunsOnAThreadOfItsOwnThatNoFrameOrEndingWaitsFor)
{
    SetMovieBackend(nullptr);
    SetMovieOpensWaitedFor(false);
    // Its decoding does not even hear the movie given up.
    HeldMovieModule::InPlace held(false);
    enum Ending
    {
        kStop,
        kTap,
        kQuit
    };
    const char* endingNames[] = {"stop", "tap", "quit"};
    for (Ending ending : {kStop, kTap, kQuit})
        for (bool presented : {false, true})
        {
            SCOPED_TRACE(std::string(endingNames[ending]) + (presented ? ", presented" : ", driven"));
            const int opened = HeldMovieModule::Get(HeldMovieModule::s_Opened);
            std::unique_ptr<MoviePlayerContext> movie(presented ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext());
            movie->InitAndPlay(s_Home + "/held.mkv", kBlack, 2, kMovieScalingFill, ending == kTap);
            for (int tick = 0; tick < 100 && !IsMovieOnScreen(); ++tick)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                Step(0.0);
            }
            ASSERT_TRUE(IsMovieOnScreen());
            Step(0.0); // drawn by the frame after the one that put it up
            EXPECT_EQ(1, ScreenNumber()) << "the first picture";

            // Held up, the decoding lets ten frames by: each ends, and none decodes.
            HeldMovieModule::Hold(true);
            for (int tick = 0; tick < 10; ++tick)
                Step(0.06);
            EXPECT_EQ(0, HeldMovieModule::Get(HeldMovieModule::s_MainThreadCalls)) << "the main thread decoded";
            EXPECT_TRUE(HeldMovieModule::Await([] { return HeldMovieModule::s_Inside > 0; })) << "no decoding is under way";
            const int calls = HeldMovieModule::Get(HeldMovieModule::s_Calls);
            // Let go, it goes on to the newest time asked, passing over the
            // pictures of the frames it missed: the picture due 0.6 s on is
            // the next one shown.
            HeldMovieModule::Hold(false);
            for (int tick = 0; tick < 100 && ScreenNumber() < HeldMovieModule::NumberAt(0.6); ++tick)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                Step(0.0);
            }
            EXPECT_EQ(HeldMovieModule::NumberAt(0.6), ScreenNumber());
            const std::vector<double> asked = HeldMovieModule::Get(HeldMovieModule::s_Asked);
            ASSERT_GE(calls, 1);
            for (size_t i = size_t(calls); i < asked.size(); ++i)
                EXPECT_FALSE(asked[i] > asked[size_t(calls) - 1] + 1e-6 && asked[i] < 0.6 - 1e-6)
                    << "the picture of a missed frame, at " << asked[i] << " s, was decoded";

            // The ending, while a decoding is held up: the movie ends at the
            // next frame, and its thread closes it once let go.
            HeldMovieModule::Hold(true);
            Step(0.02);
            ASSERT_TRUE(HeldMovieModule::Await([] { return HeldMovieModule::s_Inside > 0; }));
            if (ending == kStop)
                movie->Stop();
            else if (ending == kTap)
            {
                Touch(51, 0);
                Touch(51, 3);
            }
            else
                movie.reset();
            Step(0.02);
            Step(0.02);
            EXPECT_FALSE(MoviePlayerContext::IsPlaying());
            EXPECT_FALSE(IsMovieOnScreen());
            EXPECT_EQ(kPauseAndResume, TakeLines());
            EXPECT_EQ(opened, HeldMovieModule::Get(HeldMovieModule::s_Closed)) << "the movie was closed while its decoding was held";
            HeldMovieModule::Hold(false);
            EXPECT_TRUE(HeldMovieModule::Await([opened] { return HeldMovieModule::s_Closed == opened + 1; }));
            EXPECT_EQ(0, HeldMovieModule::Get(HeldMovieModule::s_MainThreadCalls)) << "the main thread decoded";
            EXPECT_EQ(0, HeldMovieModule::Get(HeldMovieModule::s_ClosedOnMain)) << "the main thread closed the movie";
            movie.reset();
            Step(2.0);
        }
    SetMovieOpensWaitedFor(true);
}

TEST_F(PlayerMovies, AMovieThatNeedsToSeekOnAServerThatCannotSaysSo)
{
    SetMovieBackend(nullptr);
    std::ifstream in(VEXEL_INDEX_LAST_MOVIE, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 1000u);
    for (bool ranges : {true, false})
    {
        SCOPED_TRACE(ranges ? "the server sends parts" : "the server sends only the whole file");
        // A server that ignores "Range" and always sends the whole file, and
        // one that sends the part asked for.
        LoopbackHttpServer server([&whole, ranges](const HttpTestRequest& request) {
            HttpTestResponse response;
            response.headers = {{"Content-Type", "application/octet-stream"}};
            long long from = 0;
            if (ranges && sscanf(request.Header("Range").c_str(), "bytes=%lld-", &from) == 1 && from >= 0 &&
                from < (long long)whole.size())
            {
                response.status = 206;
                response.headers.push_back({"Accept-Ranges", "bytes"});
                response.headers.push_back({"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                                std::to_string(whole.size() - 1) + "/" + std::to_string(whole.size())});
                response.body = whole.substr(size_t(from));
            }
            else
            {
                if (ranges)
                    response.headers.push_back({"Accept-Ranges", "bytes"});
                response.body = whole;
            }
            return response;
        });
        const std::string url = server.Url("/index-last.mp4");
        MoviePlayerContext movie;
        movie.InitAndPlay(url, kBlack, 2, 0, false);
        bool shown = false;
        const auto began = std::chrono::steady_clock::now();
        while (MoviePlayerContext::IsPlaying() && Seconds(began) < 30.0)
        {
            Step(0.05);
            shown = shown || IsMovieOnScreen();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        if (ranges)
        {
            EXPECT_TRUE(shown);
            EXPECT_EQ(kPauseAndResume, TakeLines());
        }
        else
        {
            EXPECT_FALSE(shown);
            EXPECT_EQ((std::vector<std::string>{"pause: True",
                                                "The movie " + url +
                                                    " cannot be played: the server cannot seek in it (it sends no parts of files), "
                                                    "and this movie must be read out of order, as when its index is at its end",
                                                "pause: False"}),
                      TakeLines());
        }
        Step(2.0);
    }
}

namespace
{
    // The player's modules looked for in an empty folder while it lives.
    struct ModulesMissing
    {
        ModulesMissing() { setenv("VEXEL_PLAYER_MODULES", folder.c_str(), 1); }
        ~ModulesMissing() { unsetenv("VEXEL_PLAYER_MODULES"); }
        const TempFolder owner;
        const std::string folder = owner.Path();
    };
}

TEST_F(PlayerMovies, WithoutItsModuleAMovieIsRefusedAndAPageGoesToTheSystemBrowserWithTheLoadersError)
{
    SetMovieBackend(nullptr);
    {
        ModulesMissing missing;
        gLoggedAt.clear();
        gPreviousPreprocess = GetLogPreprocessCallback();
        SetLogPreprocessCallback(&RecordLocation);
        MoviePlayerContext movie;
        movie.InitAndPlay(VEXEL_TEST_MOVIE, kBlack, 0, 0, false);
        for (int tick = 0; tick < 60 && MoviePlayerContext::IsPlaying(); ++tick)
            Step(0.05);
        SetLogPreprocessCallback(gPreviousPreprocess);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_FALSE(IsMovieOnScreen());
        EXPECT_EQ(kPlayerRunning, GetPlayerPauseState());
        EXPECT_EQ((std::vector<std::string>{"pause: True",
                                            "The movie " VEXEL_TEST_MOVIE " cannot be played: the module libvexel_movie.so could not be loaded: " +
                                                missing.folder + "/libvexel_movie.so: cannot open shared object file: No such file or directory",
                                            "pause: False"}),
                  TakeLines());
        EXPECT_EQ("PlatformDependent/iPhonePlayer/iPhoneVideo:219", gLoggedAt);

        // The page goes where it went before there was a web view.
        WebViewController web;
        web.Load("http://127.0.0.1:9/help");
        EXPECT_EQ(nullptr, web.GetView());
        EXPECT_EQ((std::vector<std::string>{"The web view cannot be shown (the module libvexel_webview.so could not be loaded: " +
                                                missing.folder +
                                                "/libvexel_webview.so: cannot open shared object file: No such file or directory): "
                                                "http://127.0.0.1:9/help goes to the system browser",
                                            "OpenURL: no desktop to open http://127.0.0.1:9/help in (headless)"}),
                  TakeLines({"The web view", "OpenURL"}));
        Step(1.0);
    }

    // Found again, the module plays the next movie.
    MoviePlayerContext movie;
    movie.InitAndPlay(VEXEL_TEST_MOVIE, kBlack, 0, 0, false);
    EXPECT_TRUE(PlaysToItsEndOnScreen());
    EXPECT_EQ(kPauseAndResume, TakeLines());
}

inline namespace player_device_tests
{
    // What the dynamic loader maps for a program or module, as ldd lists it.
    std::string LinkedLibraries(const std::string& file)
    {
        std::string listed;
        if (FILE* pipe = popen(("ldd '" + file + "' 2>&1").c_str(), "r"))
        {
            char buffer[4096];
            size_t got = 0;
            while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                listed.append(buffer, got);
            pclose(pipe);
        }
        return listed;
    }
}

TEST(PlayerDevice, ThePlayerStartsWithoutTheMovieAndWebLibrariesThatOnlyItsModulesLink)
{
    const std::string player = LinkedLibraries(VEXEL_PLAYER);
    ASSERT_NE(std::string::npos, player.find("libc.so")) << player;
    const std::string folder = fs::path(VEXEL_PLAYER).parent_path().string();
    const std::string movie = LinkedLibraries(folder + "/libvexel_movie.so");
    const std::string web = LinkedLibraries(folder + "/libvexel_webview.so");
    for (const char* library : {"libavformat.so", "libavcodec.so", "libswscale.so", "libswresample.so"})
    {
        EXPECT_EQ(std::string::npos, player.find(library)) << library;
        EXPECT_NE(std::string::npos, movie.find(library)) << library;
    }
    for (const char* library : {"libwebkit2gtk-4.1.so", "libgtk-3.so", "libjavascriptcoregtk-4.1.so"})
    {
        EXPECT_EQ(std::string::npos, player.find(library)) << library;
        EXPECT_NE(std::string::npos, web.find(library)) << library;
    }
}

// A movie whose sound still plays when the player shuts down, its context
// deleted afterwards (as native code that owns it does at exit): the audio
// system's close drops the movie's sound while it still holds it, and the
// context's end neither releases a freed sound nor waits. In a fresh
// process: the player shuts down once per process.
TEST(PlayerMovieShutdown, AMovieWhoseSoundStillPlaysAtShutdownEndsCleanlyWhenItsContextGoes)
{
    EXPECT_IN_FRESH_PROCESS({
        ManualClock clock;
        SetTimeSource(&clock);
        TestPrefsFolder prefs;
        const TempFolder folder;
        const std::string& home = folder.Path();
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        clock.now = 10.0;
        clock.frozen = true;
        SetMovieOpensWaitedFor(true);
        SetMainScreenRequest(32, 32, true);
        EXPECT_TRUE(InitializeApplicationWithDataFolder(VEXEL_DEVICE_DATA, std::string(VEXEL_DEVICE_DATA) + "/.."));
        AppController* controller = new AppController(nullptr);
        for (bool presented : {false, true})
        {
            std::unique_ptr<MoviePlayerContext> movie(presented ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext());
            movie->InitAndPlay(VEXEL_BEEPS_MOVIE, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0, 0, false);
            for (int tick = 0; tick < 20; ++tick)
            {
                clock.now += 0.05;
                controller->Repaint();
            }
            EXPECT_TRUE(MoviePlayerContext::IsPlaying());
            if (!presented)
            {
                // The first is ended while the player runs: its sound was heard.
                EXPECT_NE(nullptr, GetAudioSystem());
                movie.reset();
                clock.now += 2.0;
                controller->Repaint();
                continue;
            }
            ShutdownPlayer();
            movie.reset();
        }
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        delete controller;
        SetTimeSource(nullptr);
    });
}
