#include "Classes/PlayerProgram.h"
#include "Classes/NativePluginList.h"
#include "PlatformDependent/Plugins/PluginSupport.h"
#include "Classes/AppController.h"
#include "Classes/iPhone_GlesSupport.h"
#include "Classes/InputScript.h"
#include "Classes/MachineLimits.h"
#include "Runtime/Network/NetworkManager.h"
#include "Classes/PlayerInput.h"
#include "Classes/PlayerOutputs.h"
#include "Classes/PlayerSources.h"
#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/Http/HttpConnection.h"
#include "PlatformDependent/Linux/MessageBox.h"
#include "PlatformDependent/Linux/Prefs/UserDefaults.h"
#include "PlatformDependent/Linux/TiltSource.h"
#include "PlatformDependent/Linux/VideoPlayback.h"
#include "PlatformDependent/Linux/WindowEvents.h"
#include "PlatformDependent/Linux/XConnections.h"
#include "Runtime/ExportGenerated/ScriptRandom.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Utilities/DurableFile.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/LogTerminal.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <netdb.h>
#include <new>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sched.h>
#include <unistd.h>

namespace
{
    // Threads that must be able to run beside the main one before the
    // managed runtime starts: as many as a start runs at once. The engine's
    // workers, the GL driver's and the runtime's each run one a core the
    // process may use, beside five of their own (12 in all on two cores, 30
    // on eight). A count short of that let a limit just above it through,
    // to end later in four lines (the thread's, the loads', the limit's
    // without the player's name) instead of the one said here.
    int ThreadsAtStart()
    {
        cpu_set_t usable;
        CPU_ZERO(&usable);
        long cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : sysconf(_SC_NPROCESSORS_ONLN);
        if (cores < 1)
            cores = 1;
        return 5 + 3 * int(cores);
    }

    // The clock of a run that must repeat: it stands still within a frame
    // and moves on after each by the next frame's step (--fixed-step's, an
    // input script's recorded ones, or, for a recording in real time, the
    // time the frame really took, which the recording keeps), so everything
    // a script reads follows the steps alone.
    class FrameClock : public TimeSource
    {
    public:
        double Now() override { return m_Now; }
        // Frame-rate pacing waits on this clock; waiting moves nothing. A
        // session recorded in real time still waits, for its player.
        void Sleep(double seconds) override
        {
            if (m_RealWaits)
                Thread::Sleep(seconds);
        }
        void Advance(double step) { m_Now += step; }
        bool m_RealWaits = false;

    private:
        double m_Now = 0.0;
    };

    double SteadySeconds()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    struct PlayerOptions;
    struct PlayerSession;

    struct RunState
    {
        // The run's command line and what it opened, for an end that comes
        // from inside a call (the game's display lost).
        const PlayerOptions* options = nullptr;
        PlayerSession* session = nullptr;
        bool framesBegan = false;
        bool ending = false;
        // The run's one line for a lost display was said (a window another
        // program destroyed, then its connection killed as well, is one loss).
        bool lossSaid = false;
        int frameLimit = 0; // 0: no limit
        std::vector<double> frameTimes;
        // The part of each frame spent showing it (swap, put, or the wait for
        // the frame to finish).
        std::vector<double> presentTimes;
        std::string frameTimesPath;
        // --frame-report-from: the report also gives frames N to the last,
        // a section of a run (a race after its loads) timed on its own.
        int reportFrom = 0;
        FrameClock* clock = nullptr;
        double fixedStep = 0.0;
        // A recording in real time: when the last frame ended.
        double lastFrameEnd = 0.0;
        std::string screenshotPath;
        bool screenshotQueued = false;
        bool screenshotWritten = false;
        // Every output file; the log's stream while it is open.
        PlayerOutputs* outputs = nullptr;
        FILE* log = nullptr;
        // --screenshot-every: a picture of every N-th frame in a folder; the
        // first that cannot be stored ends the series (it is said once).
        int screenshotEvery = 0;
        std::string screenshotFolder;
        bool screenshotEveryLost = false;
        // The recording's stream.
        FILE* recording = nullptr;
        // Display ticks begun, the frame about to run: input scripts and
        // recordings name frames by it.
        int inputFrame = 0;
        InputScript* script = nullptr;
        ScriptedTiltSource* scriptedTilt = nullptr;
        InputRecorder* recorder = nullptr;
        // The window's focus calls, which a script's focus events make too.
        WindowEventSink focus;
    };
    RunState gRun;

    void PrintToLog(const char* line)
    {
        if (gRun.log)
        {
            fputs(line, gRun.log);
            fputc('\n', gRun.log);
        }
    }

    void PrintToConsoleAndLog(const char* line)
    {
        printf("%s\n", line);
        fflush(stdout);
        PrintToLog(line);
    }

    // Errors go to standard error, apart from the trace; the log file gets
    // them in their place among the other lines.
    void PrintErrorToConsoleAndLog(const std::string& line)
    {
        fprintf(stderr, "%s\n", line.c_str());
        fflush(stderr);
        PrintToLog(line.c_str());
    }

    // The pictures (--screenshot, the series, the scripts') go through the
    // one owner of the outputs.
    int WritePlayerPicture(const std::string& path, const void* data, size_t size)
    {
        return gRun.outputs->WritePicture(path, data, size);
    }

    // The screenshot service reads the window the host made.
    void SurfaceRect(float& x, float& y, float& width, float& height)
    {
        const GLSurface& surface = GetMainGLSurface();
        x = 0.0f;
        y = 0.0f;
        width = surface.width;
        height = surface.height;
    }
    const ScreenshotSource kSurfaceScreenshots = {SurfaceRect, nullptr};

    void CaptureAtPresent()
    {
        const bool ours = gRun.screenshotQueued;
        gRun.screenshotQueued = false;
        const bool written = CaptureScreenshotNow();
        if (ours)
            gRun.screenshotWritten = written;
        else if (!written && gRun.screenshotEvery > 0)
            // Said once by the screenshot service: no further picture is
            // asked for.
            gRun.screenshotEveryLost = true;
    }

    // --screenshot goes through the scripts' screenshot path: a request a
    // script made in the last frame is replaced by it.
    void TakePendingScreenshot()
    {
        if (gRun.screenshotPath.empty() || gRun.screenshotWritten)
            return;
        QueueScreenshotPath(gRun.screenshotPath);
        gRun.screenshotQueued = true;
        PresentSurface();
    }

    // After each frame every clock moves on by the next frame's step; a
    // recording keeps it.
    void AdvanceClock()
    {
        if (!gRun.clock)
            return;
        double step = gRun.fixedStep;
        if (step <= 0.0 && gRun.script && gRun.script->HasSteps())
            step = gRun.script->StepAfterFrame(gRun.inputFrame);
        else if (step <= 0.0)
        {
            const double now = SteadySeconds();
            step = now - gRun.lastFrameEnd;
            gRun.lastFrameEnd = now;
        }
        gRun.clock->Advance(step);
        if (gRun.recorder)
            gRun.recorder->Step(gRun.inputFrame + 1, step);
    }

    void OnFrameDone(double seconds)
    {
        gRun.frameTimes.push_back(seconds);
        gRun.presentTimes.push_back(TakePresentSeconds());
        const int frame = int(gRun.frameTimes.size());
        const bool last = gRun.frameLimit > 0 && frame == gRun.frameLimit;
        if (gRun.screenshotEvery > 0 && frame % gRun.screenshotEvery == 0 && !gRun.screenshotEveryLost)
        {
            char name[32];
            snprintf(name, sizeof name, "/frame%05d.png", frame);
            // Taken when the next frame presents this one; the last frame
            // has no next one.
            QueueScreenshotPath(gRun.screenshotFolder + name);
            if (last)
                PresentSurface();
        }
        if (last)
        {
            // The last frame is presented now, not by a next frame.
            TakePendingScreenshot();
            // The scripts' own quit path: the host shuts down after this frame.
            if (InputManager* input = GetInputManagerPtr())
                input->QuitApplication();
        }
        AdvanceClock();
    }

    void PrintFrameTimes(const char* what, std::vector<double> times)
    {
        if (times.empty())
            return;
        double sum = 0.0;
        for (double t : times)
            sum += t;
        std::sort(times.begin(), times.end());
        const size_t index = size_t(std::ceil(0.99 * double(times.size()))) - 1;
        char line[200];
        snprintf(line, sizeof(line), "%s: %zu, frame time (input, loop, present): mean %.4f ms, 99th percentile %.4f ms", what,
                 times.size(), 1000.0 * sum / double(times.size()), 1000.0 * times[index]);
        PrintToConsoleAndLog(line);
    }

    void PrintFrameReport()
    {
        PrintFrameTimes("frames", gRun.frameTimes);
        if (gRun.reportFrom > 0 && size_t(gRun.reportFrom) <= gRun.frameTimes.size())
        {
            const std::string what = "frames from " + std::to_string(gRun.reportFrom);
            PrintFrameTimes(what.c_str(), std::vector<double>(gRun.frameTimes.begin() + (gRun.reportFrom - 1), gRun.frameTimes.end()));
        }
    }

    // --frame-times: one line a frame, its number, its time and its
    // present's, in milliseconds, for a run's sections to be timed apart.
    // "" or the line that says why it could not be written.
    std::string WriteFrameTimes(PlayerOutputs& outputs)
    {
        std::string text = "# frame, frame time (input, loop, present) ms, present ms\n";
        char line[96];
        for (size_t i = 0; i < gRun.frameTimes.size(); ++i)
        {
            snprintf(line, sizeof line, "%zu %.4f %.4f\n", i + 1, 1000.0 * gRun.frameTimes[i], 1000.0 * gRun.presentTimes[i]);
            text += line;
        }
        return outputs.WriteFrameTimes(text);
    }

    std::string ExecutableFolder()
    {
        std::error_code error;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            return ".";
        return exe.parent_path().string();
    }

    std::string Absolute(const std::string& path)
    {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(path, error);
        return error ? path : absolute.lexically_normal().string();
    }

    // The window's focus and a script's alike: a recording keeps it where
    // the game was told of it.
    void OnResign(void* user)
    {
        if (gRun.recorder)
            gRun.recorder->Focus(false);
        static_cast<AppController*>(user)->WillResignActive();
    }
    void OnActive(void* user)
    {
        if (gRun.recorder)
            gRun.recorder->Focus(true);
        static_cast<AppController*>(user)->DidBecomeActive();
    }
    void OnBackground(void* user) { static_cast<AppController*>(user)->DidEnterBackground(); }
    void OnForeground(void* user) { static_cast<AppController*>(user)->WillEnterForeground(); }
    void OnTerminate(void* user)
    {
        // A window close can come as more than one event.
        if (static_cast<AppController*>(user)->HasQuit())
            return;
        if (gRun.recorder)
            gRun.recorder->Quit();
        // Closing the window ends the run: its last frame is the screenshot.
        TakePendingScreenshot();
        static_cast<AppController*>(user)->WillTerminate();
    }

    void ScaleScriptToWindow()
    {
        int width = 0, height = 0;
        GetMainScreenSize(width, height);
        if (width <= 0 || height <= 0)
            return;
        if (gRun.recorder)
            gRun.recorder->Size(width, height);
        int recordedWidth = 0, recordedHeight = 0;
        if (!gRun.script || !gRun.script->GetSize(recordedWidth, recordedHeight) ||
            (recordedWidth == width && recordedHeight == height))
            return;
        gRun.script->SetPositionScale(float(width) / float(recordedWidth), float(height) / float(recordedHeight));
        PrintConsoleMessage("Input script: recorded in a %dx%d window, replayed in one of %dx%d: its positions are scaled to it\n",
                            recordedWidth, recordedHeight, width, height);
    }

    // Before each display tick's frame, where the window's events arrive.
    bool FeedInputBeforeFrame()
    {
        const int frame = ++gRun.inputFrame;
        // Start-up went through: the recording replaces the file it names.
        if (frame == 1 && gRun.recording)
            gRun.outputs->CommitRecording();
        // The window has opened, at its size or shrunk to fit the screen:
        // positions are in its points, recorded and replayed alike.
        if (frame == 1)
            ScaleScriptToWindow();
        bool quit = false;
        // A script replayed while recording is recorded as the window's
        // input is, so the recording replays the run it was made in.
        if (gRun.script)
            quit = gRun.script->FeedFrame(frame, gRun.recorder ? static_cast<HostInputSink&>(*gRun.recorder) : GetPlayerInput(),
                                          *gRun.scriptedTilt, &gRun.focus);
        if (gRun.recorder)
        {
            if (quit)
                gRun.recorder->Quit();
            gRun.recorder->BeginFrame(frame);
        }
        if (quit)
            TakePendingScreenshot();
        return quit;
    }

    // Why a host name does not resolve, in the resolver's words; empty when
    // it does (the network layer would only say that it failed).
    std::string ResolveHostProblem(const std::string& host)
    {
        addrinfo hints = {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        const int error = getaddrinfo(host.c_str(), nullptr, &hints, &found);
        if (found != nullptr)
            freeaddrinfo(found);
        if (error == 0)
            return std::string();
        return "the name " + host + " does not resolve (" + gai_strerror(error) + ")";
    }

    // An interrupt, a termination request or a hang-up (the terminal the
    // game was started from closed) ends the run as closing the window
    // does, at the next frame (start-up's loading finishes first).
    volatile sig_atomic_t gInterrupted = 0;
    void OnInterrupt(int)
    {
        gInterrupted = 1;
        // A box on show holds the loop until it ends.
        EndMessageBoxForSignal();
        // So does a display server that does not answer.
        EndXServerWaitsForSignal();
    }

    // What a display lost, or one that failed while a signal came, does to
    // the run: the X layer finds it (XConnections), and this decides what
    // is said and the run's status from the run's stage. Before the game's
    // window is made the start failed ("the player cannot go on"); once it
    // is, the game shuts down. A signal that came first had asked for the
    // end: status 0, said as a stop while the display server was waited on
    // before the window, nothing more after it. Said once: a window another
    // program destroyed, then its connection killed as well, is one loss.
    int SayDisplayLost(const std::string& why)
    {
        const bool windowMade = GetContextWindow() != nullptr;
        const int status = gInterrupted ? 0 : 1;
        if (gRun.lossSaid)
            return status;
        gRun.lossSaid = true;
        if (!gInterrupted)
            PrintErrorToConsoleAndLog("vexel-player: the window is gone (" + why + "): " +
                                      (windowMade ? "the game shuts down" : "the player cannot go on"));
        else if (!windowMade)
            PrintErrorToConsoleAndLog("vexel-player: stopped by a signal while waiting for the display server (" + why + ").");
        return status;
    }

    // The engine's file offsets are ints.
    const size_t kLargestDataFile = 0x7fffffff;

    // What the command line asked for, read and checked.
    struct PlayerOptions
    {
        std::string dataFolder;
        bool headless = false;
        int frames = 0;
        int reportFrom = 0;
        double fixedStep = 0.0;
        std::string screenshot;
        std::string size;
        std::string logPath;
        std::string inputScriptPath;
        std::string recordPath;
        std::string frameTimesPath;
        std::vector<std::string> screenshotEvery;
        int netServer = -1;
        std::string netConnect;
        // --net-connect taken apart.
        std::string netHost;
        int netPort = 0;
        // --size; 0 x 0 asks the data's player settings.
        int width = 0;
        int height = 0;

        bool Networked() const { return netServer >= 0 || !netHost.empty(); }
    };

    // What a run holds from its outputs to its end; the members are torn
    // down in the reverse order, the controller (and the engine) first.
    struct PlayerSession
    {
        InputScript script;
        PlayerOutputs outputs;
        FrameClock clock;
        SilentTiltSource silent;
        KeyboardTiltSource keyboard;
        ScriptedTiltSource scriptedTilt;
        std::optional<InputRecorder> recorder;
        std::optional<RecordingTiltSource> recordedTilt;
        std::optional<AppController> controller;
        uint32_t seed = 0;
    };

    // A stage either lets the run go on or ends it with a status.
    using StageResult = std::optional<int>;
    constexpr StageResult kGoOn = std::nullopt;

    // The run the X layer's end finds (EndOnDisplayLost) while it is under
    // way, from its outputs to its end.
    struct RunInProgress
    {
        RunInProgress(PlayerOptions& o, PlayerSession& s)
        {
            gRun.options = &o;
            gRun.session = &s;
            gRun.framesBegan = false;
            gRun.ending = false;
            gRun.lossSaid = false;
        }
        ~RunInProgress()
        {
            gRun.options = nullptr;
            gRun.session = nullptr;
        }
        RunInProgress(const RunInProgress&) = delete;
        RunInProgress& operator=(const RunInProgress&) = delete;
    };

    CLI::Validator CountAbove0(const char* what)
    {
        // Plain messages for the numbers: the library's own range check
        // prints the largest double in full.
        return CLI::Validator(
            [what](std::string& value) {
                char rest = 0;
                int n = 0;
                return sscanf(value.c_str(), "%d%c", &n, &rest) == 1 && n > 0
                           ? std::string()
                           : std::string("takes a ") + what + " above 0 (got \"" + value + "\")";
            },
            "N");
    }

    // The command line, checked in full before anything starts.
    StageResult ReadOptions(int argc, char** argv, PlayerOptions& o)
    {
        CLI::App app("Runs the game from a data folder.", "vexel-player");
        app.add_option("--data", o.dataFolder, "data folder (default: Data beside the program)");
        app.add_flag("--headless", o.headless, "render offscreen, without a display");
        app.add_option("--frames", o.frames, "quit cleanly after N frames and print the frame times")->check(CountAbove0("frame count"));
        app.add_option("--frame-report-from", o.reportFrom, "with --frames: also report the frame times from frame N on")
            ->check(CountAbove0("frame number"));
        app.add_option("--frame-times", o.frameTimesPath, "with --frames: write each frame's time and its present's to FILE");
        app.add_option("--fixed-step", o.fixedStep, "advance the game clock by exactly SECONDS each frame")
            ->check(CLI::Validator(
                [](std::string& value) {
                    char rest = 0;
                    double s = 0.0;
                    return sscanf(value.c_str(), "%lf%c", &s, &rest) == 1 && std::isfinite(s) && s > 0.0
                               ? std::string()
                               : "takes a number of seconds above 0 (got \"" + value + "\")";
                },
                "SECONDS"));
        app.set_version_flag("--version", "vexel-player " VEXEL_PLAYER_VERSION);
        app.add_option("--screenshot", o.screenshot, "write the last frame to FILE.png");
        app.add_option("--size", o.size, "window size in points, WxH (default: the data's player settings)");
        app.add_option("--log", o.logPath, "copy everything printed to FILE");
        app.add_option("--input-script", o.inputScriptPath, "feed the input events of FILE, each before the frame it names");
        app.add_option("--record-input", o.recordPath, "write the window's input to FILE in the input-script form");
        app.add_option("--screenshot-every", o.screenshotEvery, "write every N-th frame to DIR/frameNNNNN.png")
            ->expected(2)
            ->type_name("N DIR");
        app.add_option("--net-server", o.netServer, "serve the loaded level to other players on 127.0.0.1:PORT (0: a free port, printed)")
            ->check(CLI::Range(0, 65535));
        app.add_option("--net-connect", o.netConnect, "join the game served at HOST:PORT")->type_name("HOST:PORT");
        // The library reads "-headless" as a short help flag followed by
        // more letters and prints the help with status 0: the help is a long
        // flag of the library's, and "-h" is recognised below as what the
        // parser left over, so a long name typed with one dash is a typo
        // like any other, and a value that starts with a dash is a value.
        app.set_help_flag("--help", "Print this help message and exit (also -h)");
        try
        {
            app.parse(argc, argv);
        }
        catch (const CLI::ExtrasError& error)
        {
            for (const std::string& extra : app.remaining())
            {
                if (extra == "-h")
                {
                    fputs(app.help().c_str(), stdout);
                    return 0;
                }
                if (extra.size() > 2 && extra[0] == '-' && extra[1] != '-' && app.get_option_no_throw("-" + extra) != nullptr)
                {
                    fprintf(stderr, "vexel-player: unknown option %s (the options take two dashes: -%s)\n", extra.c_str(),
                            extra.c_str());
                    return 2;
                }
            }
            app.exit(error);
            return 2;
        }
        catch (const CLI::ParseError& error)
        {
            const int code = app.exit(error);
            return code == 0 ? 0 : 2;
        }

        // Before anything is started, so that a signal during loading still
        // ends the run through the shutdown (SDL keeps the handlers it finds).
        for (const int sig : {SIGINT, SIGTERM, SIGHUP})
            signal(sig, OnInterrupt);

        if (!o.netConnect.empty())
        {
            const size_t colon = o.netConnect.rfind(':');
            char rest = 0;
            if (colon == std::string::npos || colon == 0 ||
                sscanf(o.netConnect.c_str() + colon + 1, "%d%c", &o.netPort, &rest) != 1 || o.netPort <= 0 || o.netPort > 65535)
            {
                fprintf(stderr, "vexel-player: --net-connect takes HOST:PORT, for example 127.0.0.1:25000 (got \"%s\")\n",
                        o.netConnect.c_str());
                return 2;
            }
            o.netHost = o.netConnect.substr(0, colon);
        }
        if (o.netServer >= 0 && !o.netConnect.empty())
        {
            fprintf(stderr, "vexel-player: --net-server and --net-connect cannot be used together\n");
            return 2;
        }

        char extra = 0;
        if (!o.size.empty() && (sscanf(o.size.c_str(), "%dx%d%c", &o.width, &o.height, &extra) != 2 || o.width <= 0 ||
                                o.height <= 0 || o.width > 16384 || o.height > 16384))
        {
            fprintf(stderr, "vexel-player: --size takes WxH in points, for example 480x320 (got \"%s\")\n", o.size.c_str());
            return 2;
        }
        if (!o.screenshotEvery.empty())
        {
            char rest = 0;
            if (sscanf(o.screenshotEvery[0].c_str(), "%d%c", &gRun.screenshotEvery, &rest) != 1 || gRun.screenshotEvery <= 0)
            {
                fprintf(stderr, "vexel-player: --screenshot-every takes a frame count above 0 and a folder (got \"%s\")\n",
                        o.screenshotEvery[0].c_str());
                return 2;
            }
        }
        return kGoOn;
    }

    // A window needs a display server that answers; without one the run
    // ends here, saying how to run headless.
    StageResult FindDisplay(const PlayerOptions& o)
    {
        if (o.headless)
            return kGoOn;
        const char* kRunHeadless = "Run it headless instead, for example: vexel-player --headless --frames 120 --screenshot out.png\n";
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        {
            fprintf(stderr, "vexel-player: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n%s",
                    kRunHeadless);
            return 1;
        }
        // A display that names no server would leave the game running in no
        // window at all.
        std::string noDisplay;
        if (!FindWindowDisplay(noDisplay))
        {
            // A signal while the server kept silent ends the wait and the
            // run, as a signal during start-up does.
            if (gInterrupted)
                return SayDisplayLost(noDisplay);
            fprintf(stderr, "vexel-player: %s.\n%s", noDisplay.c_str(), kRunHeadless);
            return 1;
        }
        return kGoOn;
    }

    // One player at a time on the stored data: two would each save their
    // own progress over the other's. A second start is refused before it
    // touches anything (its outputs included); a data home that cannot be
    // made or locked is left to the saves, which say what fails.
    StageResult ClaimStoredData()
    {
        const std::string home = FolderOfPath(GetUserDefaultsFolder("player"));
        if (ClaimUserDataFolder(home) != EWOULDBLOCK)
            return kGoOn;
        fprintf(stderr, "vexel-player: another vexel-player is running on the same saved progress (%s); quit it first, "
                        "or give this one a data home of its own (XDG_DATA_HOME)\n", home.c_str());
        return 1;
    }

    // The input script and every output, checked before anything is
    // changed; then the log is put in place and the recording begun (in
    // memory until start-up has gone through).
    StageResult OpenOutputs(PlayerOptions& o, PlayerSession& s)
    {
        // A script that does not parse stops start-up: nothing would replay
        // as written.
        if (!o.inputScriptPath.empty())
        {
            std::string error;
            bool interrupted = false;
            if (!s.script.Load(o.inputScriptPath, error, &gInterrupted, &interrupted))
            {
                // A signal while a pipe kept silent ends the run as one
                // during start-up does.
                if (interrupted)
                {
                    fprintf(stderr, "vexel-player: stopped by a signal while reading the input script %s\n", o.inputScriptPath.c_str());
                    return 0;
                }
                fprintf(stderr, "vexel-player: input script %s\n", error.c_str());
                return 1;
            }
            gRun.script = &s.script;
            // The positions are in the window the session was recorded in:
            // the replay opens at that size, and at a size of another
            // shape they would land on other things, a game other than the
            // one recorded.
            int width = 0, height = 0;
            if (s.script.GetSize(width, height))
            {
                if (o.size.empty())
                {
                    o.width = width;
                    o.height = height;
                }
                else if (!IsSameWindowShape(width, height, o.width, o.height))
                {
                    fprintf(stderr,
                            "vexel-player: the input script %s was recorded in a %dx%d window, and --size %dx%d is another shape: "
                            "its positions would land elsewhere; replay it without --size, or at a size of the same shape\n",
                            o.inputScriptPath.c_str(), width, height, o.width, o.height);
                    return 2;
                }
            }
        }
        // Start-up makes the data folder the current directory: paths given
        // relative to where the program was started are fixed first.
        o.dataFolder = Absolute(o.dataFolder.empty() ? ExecutableFolder() + "/Data" : o.dataFolder);
        // The engine reads the data folder's files whole and blocking: one
        // that is a pipe, a device or too large would hold or exhaust it.
        // Refused before any output is touched.
        if (const std::string refused = CheckDataFolderSources(o.dataFolder, kLargestDataFile); !refused.empty())
        {
            fprintf(stderr, "%s\n", refused.c_str());
            return 1;
        }
        PlayerOutputRequest request;
        request.paths[kRecordingOutput] = o.recordPath;
        request.paths[kScreenshotOutput] = o.screenshot;
        request.paths[kFrameTimesOutput] = o.frameTimesPath;
        request.paths[kLogOutput] = o.logPath;
        if (!o.screenshotEvery.empty())
            request.paths[kScreenshotSeriesOutput] = o.screenshotEvery[1];
        request.inputScript = o.inputScriptPath;
        // Every product's stored data: the data's product name is known only
        // once it is loaded.
        request.storedFolders = {FolderOfPath(GetUserDefaultsFolder("player")), FolderOfPath(GetUserCachesFolder("player"))};
        const std::string refused = s.outputs.Open(request);
        if (!refused.empty())
        {
            fprintf(stderr, "%s\n", refused.c_str());
            return 2;
        }
        gRun.outputs = &s.outputs;
        SetScreenshotFileWriter(WritePlayerPicture);
        gRun.screenshotPath = s.outputs.GetPath(kScreenshotOutput);
        gRun.screenshotFolder = s.outputs.GetPath(kScreenshotSeriesOutput);
        gRun.frameTimesPath = s.outputs.GetPath(kFrameTimesOutput);
        gRun.log = s.outputs.GetLogStream();
        if ((gRun.recording = s.outputs.GetRecordingStream()) != nullptr)
        {
            const char* header = "# input recorded by vexel-player; replay with --input-script\n";
            fputs(header, gRun.recording);
        }
        // The trace stays on standard output; what went wrong goes to
        // standard error. The terminal gets what a player reads (messages,
        // without where in the code they come from, and no start-up
        // detail); --log gets everything as it was printed, in full, the
        // host's lines among it.
        SetLogErrorStream(stderr);
        SetLogTerminalBrief(true, gRun.log);
        SetHostLineSink(PrintToLog);
        return kGoOn;
    }

    // The log is closed last, once nothing more can be written to it; a log
    // that lost lines makes the run fail like any other lost output.
    int CloseLog(const PlayerOptions& o, PlayerSession& s, int status)
    {
        (void)o;
        SetScreenshotFileWriter(nullptr);
        gRun.outputs = nullptr;
        if (gRun.log == nullptr)
            return status;
        SetLogTerminalBrief(true, nullptr);
        SetLogErrorStream(stderr);
        gRun.log = nullptr;
        const std::string lost = s.outputs.CloseLog();
        if (!lost.empty())
        {
            fprintf(stderr, "%s\n", lost.c_str());
            return status != 0 ? status : 1;
        }
        return status;
    }

    // The clocks, the scripts' seed, the frame and screenshot hooks, and
    // the input the engine reads: the window's, a script's, and a recording
    // of either.
    void SetUpClockAndRecording(const PlayerOptions& o, PlayerSession& s)
    {
        gRun.frameLimit = o.frames;
        gRun.reportFrom = o.reportFrom;
        // A run repeats when its clock moves by given steps: --fixed-step's,
        // else an input script's recorded ones; a recording in real time
        // measures each frame's and keeps it.
        const bool scriptSteps = o.fixedStep <= 0.0 && gRun.script && gRun.script->HasSteps();
        const bool recordedSteps = o.fixedStep <= 0.0 && !scriptSteps && !o.recordPath.empty();
        if (o.fixedStep > 0.0 || scriptSteps || recordedSteps)
        {
            gRun.clock = &s.clock;
            gRun.fixedStep = o.fixedStep;
            s.clock.m_RealWaits = recordedSteps;
            gRun.lastFrameEnd = SteadySeconds();
            SetTimeSource(&s.clock);
            // Background loads then end on the same frame every run.
            GetPreloadManager().SetFramesWaitForLoading(true);
            SetMovieOpensWaitedFor(true);
        }
        // The scripts' generator is seeded from the clock at start, as it is
        // from the calendar without a fixed step: the same numbers each run.
        // A script's recorded seed replays the numbers of the run it
        // recorded.
        s.seed = gRun.clock && !recordedSteps ? uint32_t(GetTimeSinceStartup()) : uint32_t(time(nullptr));
        if (gRun.script && gRun.script->HasSeed())
            s.seed = gRun.script->GetSeed();
        if (o.fixedStep > 0.0 || gRun.recording || (gRun.script && gRun.script->HasSeed()))
            GetScriptRandom().SetSeed(s.seed);
        SetPlayerFrameObserver(OnFrameDone);
        ScreenshotHooks shots;
        shots.IsScreenshotPending = IsScreenshotPending;
        shots.CaptureScreenshotNow = CaptureAtPresent;
        SetScreenshotHooks(shots);
        SetScreenshotSource(&kSurfaceScreenshots);
        SetMainScreenRequest(o.width, o.height, o.headless);
        SetPointerSpace(float(o.width), float(o.height));

        // A script is the device: its tilt samples replace the keyboard's.
        gRun.scriptedTilt = &s.scriptedTilt;
        TiltSource* tilt = o.headless ? static_cast<TiltSource*>(&s.silent) : static_cast<TiltSource*>(&s.keyboard);
        if (gRun.script)
            tilt = &s.scriptedTilt;
        s.recorder.emplace(gRun.recording, GetPlayerInput());
        s.recordedTilt.emplace(*tilt, *s.recorder);
        if (gRun.recording)
        {
            gRun.recorder = &*s.recorder;
            tilt = &*s.recordedTilt;
            s.recorder->Seed(s.seed);
        }
        GetHostStartupHooks().FeedInputBeforeFrame = FeedInputBeforeFrame;
        // Native screens of the plug-ins pause the player as the host does.
        SetPluginPauseFunction(SetPlayerPaused);
        RegisterNativePluginFunctions();
        s.controller.emplace(tilt);
        gRun.focus.WillResignActive = OnResign;
        gRun.focus.DidBecomeActive = OnActive;
        gRun.focus.user = &*s.controller;
    }

    // The run's one line for the first start it needed that was refused (a
    // thread or a process, at any moment): true once said, and the run ends.
    bool SaidARefusedStart()
    {
        const StartRefusal refused = RefusalTheRunNeeded();
        if (refused)
            PrintErrorToConsoleAndLog("vexel-player: " + refused.Text() + "; the player cannot go on");
        return bool(refused);
    }

    // Serving or joining a networked game; a connection request is
    // answered later, while frames run (`connecting` says so).
    StageResult StartNetwork(const PlayerOptions& o, bool& connecting)
    {
        connecting = false;
        NetworkManager* network = GetNetworkManagerPtr();
        if (network == nullptr)
        {
            PrintErrorToConsoleAndLog("vexel-player: the data folder has no network manager in its mainData");
            return 1;
        }
        // Other players go on while this window is without the focus: a
        // paused run would answer none of them and be dropped.
        SetRunInBackground(true);
        if (o.netServer >= 0)
        {
            if (!network->StartServer(UInt16(o.netServer), 32))
            {
                PrintErrorToConsoleAndLog("vexel-player: cannot serve on 127.0.0.1:" + std::to_string(o.netServer));
                return 1;
            }
            PrintToConsoleAndLog(("vexel-player: serving on 127.0.0.1:" + std::to_string(network->GetOwnPort())).c_str());
            return kGoOn;
        }
        if (const std::string unresolved = ResolveHostProblem(o.netHost); !unresolved.empty())
        {
            PrintErrorToConsoleAndLog("vexel-player: cannot connect to " + o.netConnect + ": " + unresolved);
            return 1;
        }
        if (network->ConnectToServer(o.netHost, UInt16(o.netPort), "") != 0)
        {
            PrintErrorToConsoleAndLog("vexel-player: cannot connect to " + o.netConnect);
            return 1;
        }
        connecting = true;
        return kGoOn;
    }

    // The managed runtime aborts with a crash report (or waits for ever)
    // when it cannot start its own threads: a limit or a stack size that
    // leaves too few is said first, with how many a start runs at once
    // here. A thread or a process started later (the engine's, a message
    // box's) may be refused all the same: where it was refused it is only
    // recorded, and the run ends with the one line.
    StageResult CheckThreadsAtStart()
    {
        const int threads = ThreadsAtStart();
        CanStartThreads(threads);
        const StartRefusal refused = RefusalTheRunNeeded();
        if (!refused)
            return kGoOn;
        std::string line = "vexel-player: " + refused.Text();
        if (refused.processLimit != 0)
            line += " (a start here needs " + std::to_string(threads + 1) + " of them at once, the main thread included)";
        PrintErrorToConsoleAndLog(line + "; the player cannot go on");
        return 1;
    }

    // ---- The machine's limits ---------------------------------------------
    //
    // Under a limit of the machine (open files, a file's size, the data
    // segment, the address space) what the managed runtime, the GL driver
    // and the engine need was met by whichever call failed first, in a
    // thread that could not say so: the runtime's crash report, an abort
    // from the audio kit, the GL driver's loader blaming a missing file, a
    // level called damaged, SIGXFSZ. The start is decided from the limits
    // and what a start is measured to need instead, and an allocation
    // refused all the same ends the run with the same words.

    machine_limits::StartShape ShapeOf(const PlayerOptions& o)
    {
        machine_limits::StartShape shape;
        shape.headless = o.headless;
        shape.width = o.width;
        shape.height = o.height;
        shape.dataFolder = o.dataFolder;
        shape.threads = ThreadsAtStart();
        shape.screenshots = !o.screenshot.empty() || !o.screenshotEvery.empty();
        return shape;
    }

    StageResult SayUnmet(const std::vector<machine_limits::Reading>& readings)
    {
        const std::string unmet = machine_limits::FirstUnmet(readings);
        if (unmet.empty())
            return kGoOn;
        PrintErrorToConsoleAndLog("vexel-player: cannot start the engine and its scripts: " + unmet + "; the player cannot go on");
        return 1;
    }

    // Open files and a file's size, before the display is looked for: the
    // display's connection and the GL driver take descriptors.
    StageResult CheckFilesAtStart(const PlayerOptions& o)
    {
        return SayUnmet(machine_limits::Read(ShapeOf(o), false));
    }

    [[noreturn]] void EndOnAllocationRefused();

    // The memory, last before the engine starts: what is mapped then is
    // part of the need.
    StageResult CheckMemoryAtStart(const PlayerOptions& o)
    {
        const std::vector<machine_limits::Reading> readings = machine_limits::Read(ShapeOf(o), true);
        if (const StageResult end = SayUnmet(readings))
            return end;
        machine_limits::KeepForRefusal(readings);
        return kGoOn;
    }

    // The first thread to end the run this way goes on to end it; another
    // that comes to the same end waits for that end, and the same thread
    // coming back to it (a second refusal while the line is said) ends at once.
    void ClaimTheEnd(std::atomic<bool>& ending, bool& endingHere)
    {
        if (endingHere)
            _exit(1);
        endingHere = true;
        if (ending.exchange(true))
            for (;;)
                pause();
    }

    // An allocation refused under the limit after all, on any thread (the
    // loading thread's audio kit, the engine's own): the run cannot go on
    // with a part of itself missing, and a thread of the engine's cannot
    // say so. The spare makes room for the line; the process ends where
    // the refusal was, as it does for a lost display, and a second refusal
    // (another thread's, or one while the line is said) waits for it.
    [[noreturn]] void EndOnAllocationRefused()
    {
        static std::atomic<bool> ending{false};
        thread_local bool endingHere = false;
        ClaimTheEnd(ending, endingHere);
        machine_limits::ReleaseSpare();
        PrintErrorToConsoleAndLog("vexel-player: an allocation was refused: " + machine_limits::RefusedAllocationWords() +
                                  "; the player cannot go on");
        if (gRun.log)
            fflush(gRun.log);
        fflush(stdout);
        fflush(stderr);
        _exit(1);
    }

    // ---- A signal while the loading thread works -------------------------

    // What a signal leaves the loading thread to finish before the run ends
    // without it: a first level loads well within it on an idle machine,
    // even sanitized (a sanitized player on a busy one can take longer).
    constexpr double kLoadingGraceSeconds = 5.0;

    bool EndWasAsked()
    {
        return gInterrupted != 0;
    }

    // After a signal: whether the loading thread was left working (it had
    // its grace to finish, or to stop as the shutdown stops it), so that
    // the engine cannot be shut down under it. Said once.
    bool LoadingThreadWasLeft()
    {
        PreloadManager* preload = GetPreloadManagerPtr();
        if (preload == nullptr || !gInterrupted)
            return false;
        if (!preload->WasLoadingThreadLeft() && preload->HasPendingOperations())
            preload->StopLoadingThread();
        if (!preload->WasLoadingThreadLeft())
            return false;
        static bool said = false;
        if (!said)
            PrintErrorToConsoleAndLog("vexel-player: stopped by a signal while loading; the loading thread did not finish within " +
                                      std::to_string(int(kLoadingGraceSeconds)) + " s and is left to the process's end");
        said = true;
        return true;
    }

    // The engine's start up to its first level, then the network for a
    // networked run: the run goes on to its frames, or ends before them
    // with a status.
    StageResult Launch(const PlayerOptions& o, PlayerSession& s, bool& connecting)
    {
        connecting = false;
        AppController& controller = *s.controller;
        const std::string bundleFolder = std::filesystem::path(o.dataFolder).parent_path().string();
        const bool launched = controller.DidFinishLaunching(o.dataFolder, bundleFolder);
        // A window not made because its display went before the connection
        // was (silent through the open, or gone) is said as the display's,
        // in the one line; a signal that cut the wait ends the run as one
        // during the search does. Only the window's own start said it,
        // without the player's name.
        std::string lostAtStart;
        const bool displayLostAtStart = !launched && !o.headless && WindowWasLost(lostAtStart);
        const StageResult lost = displayLostAtStart ? StageResult(SayDisplayLost(lostAtStart)) : kGoOn;
        // The window's events go through the recorder once start-up
        // installed the player's input.
        if (gRun.recording)
            SetHostInputSink(gRun.recorder);
        if (lost)
            return lost;
        if (SaidARefusedStart())
            return 1;
        // A start-up that ended in a quit runs no frame but ends cleanly.
        if (controller.HasQuit())
            return kGoOn;
        // A signal during the first level's load that the loading thread
        // did not answer: a clean end too, without the engine's shutdown.
        if (!launched && LoadingThreadWasLeft())
            return 0;
        if (!launched)
            return 1;
        if (o.Networked())
            return StartNetwork(o, connecting);
        return kGoOn;
    }

    // The frames, one display tick each, until a quit; 0, or 1 when the
    // window was lost or a connection was refused.
    int RunFrames(const PlayerOptions& o, AppController& controller, bool connecting)
    {
        WindowEventSink events;
        events.WillResignActive = OnResign;
        events.DidBecomeActive = OnActive;
        events.DidEnterBackground = OnBackground;
        events.WillEnterForeground = OnForeground;
        events.WillTerminate = OnTerminate;
        events.user = &controller;
        const double kFrameInterval = 1.0 / 30.0;
        while (!controller.HasQuit())
        {
            const auto start = std::chrono::steady_clock::now();
            if (gInterrupted)
            {
                // The shutdown stops the loading thread: one that does
                // not stop is left with the engine.
                if (LoadingThreadWasLeft())
                    break;
                OnTerminate(&controller);
                break;
            }
            std::string lost;
            if (!o.headless && WindowWasLost(lost))
            {
                const int status = SayDisplayLost(lost);
                OnTerminate(&controller);
                return status;
            }
            // A thread or process the game needed did not start (a box no
            // one saw was answered as if closed): the run does not go on
            // without it.
            if (SaidARefusedStart())
            {
                OnTerminate(&controller);
                return 1;
            }
            if (connecting)
            {
                NetworkManager* network = GetNetworkManagerPtr();
                if (network == nullptr || network->IsClient())
                    connecting = false;
                else if (!network->GetConnectFailure().empty())
                {
                    PrintErrorToConsoleAndLog("vexel-player: cannot connect to " + o.netConnect + ": " + network->GetConnectFailure());
                    return 1;
                }
            }
            if (!o.headless)
                PumpWindowEvents(events);
            // Downloads take their events here, on the main thread, before
            // the frame in which scripts see them.
            PumpHttpConnections();
            if (controller.HasQuit() || !controller.Repaint())
                break;
            // Other players run in real time: a networked run keeps to the
            // frame interval even headless (the fixed step's, when given).
            if (!o.headless || o.Networked())
            {
                const double interval = o.headless && o.fixedStep > 0.0 ? o.fixedStep : kFrameInterval;
                const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const double wait = DisplayTimerWait(interval, 0.0, elapsed);
                if (wait > 0.0)
                    Thread::Sleep(wait);
            }
        }
        return 0;
    }

    enum class EngineAtEnd
    {
        kShutDown,
        // Left as it stands, the process ending right after: only what it
        // holds for the disk is written.
        kLeft
    };

    // The one way out, whatever ended the run: the shutdown, the reports,
    // and every output closed and checked. `ran` says the frames began.
    int EndRun(const PlayerOptions& o, PlayerSession& s, int status, bool ran, EngineAtEnd engine = EngineAtEnd::kShutDown)
    {
        gRun.ending = true;
        AppController& controller = *s.controller;
        // A game that ended before its last frame after a level it asked
        // for could not be had, with no level switched to since, had nowhere
        // to go (on its first level: it never showed its first screen): a
        // failed run, whose line named the level's file.
        const bool endedByItself = ran && !gInterrupted && (gRun.frameLimit == 0 || int(gRun.frameTimes.size()) < gRun.frameLimit);
        if (status == 0 && endedByItself && LevelRefusedSinceLastSwitch())
            status = 1;
        if (engine == EngineAtEnd::kShutDown)
            controller.Shutdown();
        else
        {
            KeepSavesWithoutShutdown();
            // A lifecycle line, --log detail as the others are.
            PrintToLog("-> saves written; the engine is left to the process's end");
        }
        if (ran && o.frames > 0)
            PrintFrameReport();
        // Each output that could not be written is said once, with its file
        // and the system's reason, and fails the run.
        bool outputsLost = false;
        if (ran && !gRun.frameTimesPath.empty())
        {
            // A run that never got to its frames leaves the file as it was.
            const std::string lost = WriteFrameTimes(s.outputs);
            if (!lost.empty())
            {
                outputsLost = true;
                PrintErrorToConsoleAndLog(lost);
            }
        }
        if (ran && gRun.script && gRun.script->RemainingCount() > 0)
        {
            char line[200];
            snprintf(line, sizeof line,
                     "vexel-player: input script: %zu events from frame %d on came after the last frame (%d) and were not fed",
                     gRun.script->RemainingCount(), gRun.script->FirstRemainingFrame(), gRun.inputFrame);
            PrintToConsoleAndLog(line);
        }
        if (gRun.recording)
        {
            // Its file untouched unless start-up went through.
            const std::string lost = s.outputs.CloseRecording(s.recorder->GetWriteError());
            gRun.recording = nullptr;
            if (!lost.empty())
            {
                outputsLost = true;
                PrintErrorToConsoleAndLog(lost);
            }
        }
        if (ran && gRun.screenshotEveryLost)
            outputsLost = true;
        gRun.recorder = nullptr;
        gRun.script = nullptr;
        gRun.focus = WindowEventSink();
        GetHostStartupHooks().FeedInputBeforeFrame = nullptr;
        if (engine == EngineAtEnd::kShutDown)
        {
            controller.Dealloc();
            ShutdownHttpConnections();
        }
        SetTimeSource(nullptr);
        if (status != 0)
            return CloseLog(o, s, status);
        // Last, once everything that could log has shut down: what a test
        // run checks against the errors it expected.
        if (o.frames > 0)
        {
            char line[96];
            snprintf(line, sizeof line, "log: %d errors, %d exceptions", GetLogCount(kLogTypeError) + GetLogCount(kLogTypeAssert),
                     GetLogCount(kLogTypeException));
            PrintToConsoleAndLog(line);
        }
        if (!gRun.screenshotPath.empty() && !gRun.screenshotWritten)
            return CloseLog(o, s, 1);
        return CloseLog(o, s, outputsLost ? 1 : 0);
    }
}

namespace
{
    // The X layer's end for a lost connection of the game's (its server
    // killed or silent, or the connection killed by another program), run
    // on the stack of the call that noticed it: SDL's video start, the GL
    // driver making the window, SDL's event pump, a frame's present or a
    // request a script's call made. That call is never returned into: each
    // goes on from replies that never came (the GL driver crashed; a null
    // modifier map read on a focus change crashed the player). What is said
    // and the status are the run's stage's (SayDisplayLost). Before the
    // window is made there is nothing of the game's to keep but the log;
    // once it is, what the shutdown would keep is kept: the preferences,
    // every background save, the outputs. The engine is left to the
    // process's end, and with it the scripts' quit message.
    [[noreturn]] void EndOnDisplayLost(const char* why)
    {
        static std::atomic<bool> ending{false};
        thread_local bool endingHere = false;
        ClaimTheEnd(ending, endingHere);
        const bool windowMade = GetContextWindow() != nullptr;
        int status = SayDisplayLost(why);
        if (windowMade && (gRun.ending || gRun.options == nullptr || gRun.session == nullptr))
            // The shutdown was under way: its saves are finished, its
            // outputs left as far as it got.
            KeepSavesWithoutShutdown();
        else if (windowMade)
            status = EndRun(*gRun.options, *gRun.session, status, gRun.framesBegan, EngineAtEnd::kLeft);
        if (gRun.log)
            fflush(gRun.log);
        fflush(stdout);
        fflush(stderr);
        _exit(status);
    }
}

int RunPlayerProgram(int argc, char** argv)
{
    machine_limits::PrepareAtProgramStart(EndOnAllocationRefused);
    PlayerOptions options;
    if (const StageResult end = ReadOptions(argc, argv, options))
        return *end;
    if (const StageResult end = CheckFilesAtStart(options))
        return *end;
    // From the search for a display on, a lost connection of the game's
    // ends the run where it is noticed.
    SetXLossEnd(EndOnDisplayLost);
    if (const StageResult end = FindDisplay(options))
        return *end;
    if (const StageResult end = ClaimStoredData())
        return *end;
    PlayerSession session;
    if (const StageResult end = OpenOutputs(options, session))
        return *end;
    const RunInProgress inProgress(options, session);
    if (const StageResult end = CheckMemoryAtStart(options))
        return CloseLog(options, session, *end);
    if (const StageResult end = CheckThreadsAtStart())
        return CloseLog(options, session, *end);
    SetUpClockAndRecording(options, session);
    // A signal ends the waits for the loading thread too.
    GetPreloadManager().SetEndAsked(EndWasAsked, kLoadingGraceSeconds);
    // From here every way out, an error or not, goes through the one
    // shutdown at the end: returning with the engine's threads still
    // running tears down what they use under them.
    bool connecting = false;
    const StageResult end = Launch(options, session, connecting);
    gRun.framesBegan = !end;
    const int status = end ? *end : RunFrames(options, *session.controller, connecting);
    if (!LoadingThreadWasLeft())
        return EndRun(options, session, status, !end);
    // Not returned from: the process's exit would tear down what the
    // loading thread still uses.
    const int left = EndRun(options, session, status, !end, EngineAtEnd::kLeft);
    fflush(stdout);
    fflush(stderr);
    _exit(left);
}
