// A big movie against the game's frame rate: a 3 s movie played by the
// platform's player (opened and decoded on the movie's own thread) on a
// 60 Hz clock of real time, each frame's movie update timed on the main
// thread; side by side, the same movie's decoder driven on the calling
// thread at the same times, as the player drove it when it decoded in the
// frame. Reported for each: the worst and the 99th percentile of a frame's
// movie work, the pictures shown and how long the movie took to play. The
// bound: no frame's movie work on the player's side takes a frame (1/60 s);
// a run past it is reported as an error.
#include "PlatformDependent/Linux/Movie/MovieDecoder.h"
#include "PlatformDependent/Linux/Movie/MovieScreen.h"
#include "PlatformDependent/Linux/VideoPlayback.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    typedef std::chrono::steady_clock Clock;
    const double kFrame = 1.0 / 60.0;
    const double kLongestRun = 30.0;

    double Since(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    struct Run
    {
        std::vector<double> steps; // seconds of movie work, by frame
        int pictures = 0;
        double played = 0.0; // seconds from the start to the movie's end
        std::string error;

        double Worst() const { return steps.empty() ? 0.0 : *std::max_element(steps.begin(), steps.end()); }
        double Percentile99() const
        {
            if (steps.empty())
                return 0.0;
            std::vector<double> sorted = steps;
            std::sort(sorted.begin(), sorted.end());
            return sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
        }
    };

    // Frames at 60 a second of real time: `step` is timed at each.
    template <class Step>
    void Frames(Run& run, Step&& step)
    {
        const Clock::time_point start = Clock::now();
        for (int frame = 0; Since(start) < kLongestRun; ++frame)
        {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame * kFrame)));
            const Clock::time_point before = Clock::now();
            const bool more = step(Since(start));
            run.steps.push_back(Since(before));
            if (!more)
            {
                run.played = Since(start);
                return;
            }
        }
        run.error = "the movie did not end";
    }

    struct Events : MoviePlayerEvents
    {
        bool finished = false;
        std::string error;
        void MoviePreloadDidFinish(const std::string& e) override
        {
            if (!e.empty())
                MoviePlayBackDidFinish(e);
        }
        void MoviePlayBackDidFinish(const std::string& e) override
        {
            finished = true;
            error = e;
        }
        void MovieDidExitFullscreen() override { finished = true; }
    };

    // The platform's player, presented (it plays once opened).
    Run PlayOnItsThread(const std::string& path)
    {
        Run run;
        Events events;
        MovieOptions options;
        options.url = path;
        options.presented = true;
        options.controlMode = 0;
        std::unique_ptr<MoviePlayer> player(GetPlatformMovieBackend().CreatePlayer(options, events));
        // The pictures the screen was handed, counted by their numbers.
        int lastNumber = 0;
        Frames(run, [&](double now) {
            player->Update(now);
            if (const MovieScreenContent* content = ShownMovieScreenContent())
                if (content->pictureNumber != lastNumber)
                {
                    lastNumber = content->pictureNumber;
                    ++run.pictures;
                }
            return !events.finished;
        });
        if (!events.error.empty())
            run.error = events.error;
        return run;
    }

    // The decoder on the calling thread, at each frame's time.
    Run PlayOnTheCallersThread(const std::string& path)
    {
        Run run;
        MovieDecoder decoder;
        if (!decoder.Open(path, run.error))
            return run;
        int lastNumber = 0;
        Frames(run, [&](double now) {
            decoder.DecodeUntil(now);
            if (decoder.PictureNumber() != lastNumber)
            {
                lastNumber = decoder.PictureNumber();
                ++run.pictures;
            }
            return !decoder.Ended(now);
        });
        return run;
    }

    void BM_BigMovieFrames(benchmark::State& state, const char* file)
    {
        const std::string path = std::string(VEXEL_BIG_MOVIES) + "/" + file;
        Run thread, caller;
        for (auto _ : state)
        {
            thread = PlayOnItsThread(path);
            caller = PlayOnTheCallersThread(path);
        }
        if (!thread.error.empty() || !caller.error.empty())
        {
            state.SkipWithError((thread.error + " " + caller.error).c_str());
            return;
        }
        state.counters["worst_ms"] = thread.Worst() * 1000.0;
        state.counters["p99_ms"] = thread.Percentile99() * 1000.0;
        state.counters["pictures"] = thread.pictures;
        state.counters["played_s"] = thread.played;
        state.counters["caller_worst_ms"] = caller.Worst() * 1000.0;
        state.counters["caller_p99_ms"] = caller.Percentile99() * 1000.0;
        state.counters["caller_pictures"] = caller.pictures;
        state.counters["caller_played_s"] = caller.played;
        state.counters["ratio"] = caller.Worst() > 0.0 ? thread.Worst() / caller.Worst() : 0.0;
        if (thread.Worst() > kFrame)
            state.SkipWithError("a frame's movie work took longer than a frame");
    }
}

BENCHMARK_CAPTURE(BM_BigMovieFrames, 4096x4096, "bars-4096x4096.mkv")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigMovieFrames, 3840x2160, "bars-3840x2160.mkv")->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
