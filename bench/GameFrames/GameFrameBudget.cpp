// The game's frame budget: the scripted demo (tests/Game/demo.input) in the
// real player from the game's own data folder, headless at 320 x 480 on two
// cores (taskset -c 0,1, LP_NUM_THREADS=2), on fresh preferences. The player
// reports the mean and 99th-percentile frame time of the frames it ran, so
// the race is measured as the run up to the crash (start-up, menu, the
// tutorial, the race level's load, countdown and race; frame 1380) beside
// the run that stops on the menu before the tap (frame 250), side by side
// with their ratio; the race section alone (the race level's first frame
// shown, 1148, to the crash) is reported beside the whole run, as a ratio
// to it: the loads and menus no longer hide what a race frame costs. The
// budget is 33 ms a frame; aim: 99th percentile within it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
    struct Times
    {
        double mean = -1;
        double p99 = -1;
        // Frames from the section's first on (--frame-report-from).
        double sectionMean = -1;
        double sectionP99 = -1;
    };

    const int kRaceSectionFrom = 1148;

    Times RunDemo(int frames, int sectionFrom = 0)
    {
        Times t;
        const std::string home = std::string(VEXEL_FRAME_SCRATCH) + "/home" + std::to_string(frames);
        const std::string command = "rm -rf \"" + home + "\" && mkdir -p \"" + home + "\" && XDG_DATA_HOME=\"" + home
            + "\" LP_NUM_THREADS=2 taskset -c 0,1 \"" + VEXEL_PLAYER + "\" --data \"" + VEXEL_GAME_DATA
            + "\" --headless --size 320x480 --fixed-step 0.016666667 --frames " + std::to_string(frames)
            + " --input-script \"" + VEXEL_DEMO_INPUT + "\""
            + (sectionFrom > 0 ? " --frame-report-from " + std::to_string(sectionFrom) : std::string()) + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return t;
        char line[4096];
        while (fgets(line, sizeof line, pipe) != nullptr)
        {
            size_t n = 0;
            double mean = 0, p99 = 0;
            int from = 0;
            if (sscanf(line, "frames: %zu, frame time (input, loop, present): mean %lf ms, 99th percentile %lf ms", &n, &mean, &p99) == 3)
            {
                t.mean = mean;
                t.p99 = p99;
            }
            else if (sscanf(line, "frames from %d: %zu, frame time (input, loop, present): mean %lf ms, 99th percentile %lf ms", &from, &n,
                            &mean, &p99) == 4)
            {
                t.sectionMean = mean;
                t.sectionP99 = p99;
            }
        }
        if (pclose(pipe) != 0)
            t.mean = t.p99 = -1;
        return t;
    }

    void Register(const char* name, double ms, double ratio)
    {
        benchmark::RegisterBenchmark(name, [ms, ratio](benchmark::State& state) {
            for (auto _ : state)
                state.SetIterationTime(ms * 1e-3);
            state.counters["budget_ms"] = 33;
            if (ratio > 0)
                state.counters["ratio"] = ratio;
        })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
}

int main(int argc, char** argv)
{
    const Times race = RunDemo(1380, kRaceSectionFrom);
    const Times menu = RunDemo(250);
    if (race.mean < 0 || menu.mean < 0 || race.sectionMean < 0)
    {
        fprintf(stderr, "bench_GameFrameBudget: the player did not report its frame times\n");
        return 1;
    }
    Register("BM_DemoToCrashMeanFrame", race.mean, race.mean / menu.mean);
    Register("BM_DemoMenuMeanFrame", menu.mean, 0);
    Register("BM_DemoToCrashP99Frame", race.p99, race.p99 / menu.p99);
    Register("BM_DemoMenuP99Frame", menu.p99, 0);
    Register("BM_DemoRaceSectionMeanFrame", race.sectionMean, race.sectionMean / race.mean);
    Register("BM_DemoRaceSectionP99Frame", race.sectionP99, race.sectionP99 / race.p99);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
