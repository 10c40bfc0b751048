// The game's saves against a slow disk: the scripted demo
// (tests/Game/demo.input) headless in the real player on fresh preferences,
// to the results screen and back to the menu, once as it is and once with
// every fsync slowed by 100 ms (tests/Support/fsync_shim.c, as a loaded disk
// slows one), side by side. The race adds progress with every orb (the
// achievements, the game service's store), the race's end saves the
// preferences and the scores: a save that waited for the disk in the frame
// would make that frame 100 ms longer.
//
// Reported for the race (its first frame shown to the crash) and the results
// (the crash to MENU): of each frame the part before its present (input and
// the loop, where the scripts save; the present's wait for the software
// rasteriser is left out, as it varies with the machine's load), the worst
// and the 99th percentile of each run, and the slowed run's worst over the
// plain run's. The bound: no frame of the slowed run takes longer than the
// plain run's worst of its section by more than half the slowing (50 ms); a
// run past it is reported as an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    const int kRaceFrom = 1148;
    const int kResultsFrom = 1401;
    const int kFrames = 1856;
    const double kSlowingMs = 100.0;

    std::string Quoted(const std::string& text)
    {
        return "'" + text + "'";
    }

    // Each frame's time before its present (ms), by frame number from 1;
    // empty when the run failed.
    std::vector<double> RunDemo(bool slowDisk)
    {
        const std::string scratch = std::string(VEXEL_SAVE_SCRATCH) + (slowDisk ? "/slow" : "/plain");
        const std::string times = scratch + "/frames.txt";
        std::string command = "rm -rf " + Quoted(scratch) + " && mkdir -p " + Quoted(scratch + "/home") + " && ";
        if (slowDisk)
            command += "LD_PRELOAD=" + Quoted(VEXEL_FSYNC_SHIM) + " VEXEL_FSYNC_DELAY_MS=" + std::to_string(int(kSlowingMs)) + " ";
        command += "XDG_DATA_HOME=" + Quoted(scratch + "/home") + " XDG_CACHE_HOME=" + Quoted(scratch + "/cache") + " \"" +
                   VEXEL_PLAYER + "\" --data \"" + VEXEL_GAME_DATA + "\" --headless --size 320x480 --fixed-step 0.016666667 --frames " +
                   std::to_string(kFrames) + " --input-script \"" + VEXEL_DEMO_INPUT + "\" --frame-times " + Quoted(times) +
                   " >" + Quoted(scratch + "/player.out") + " 2>&1";
        std::vector<double> frames;
        if (system(command.c_str()) != 0)
            return frames;
        FILE* file = fopen(times.c_str(), "r");
        if (file == nullptr)
            return frames;
        char line[256];
        while (fgets(line, sizeof line, file) != nullptr)
        {
            int frame = 0;
            double ms = 0, present = 0;
            if (sscanf(line, "%d %lf %lf", &frame, &ms, &present) == 3)
                frames.push_back(ms - present);
        }
        fclose(file);
        return frames;
    }

    std::vector<double> Section(const std::vector<double>& frames, int from, int to)
    {
        if (int(frames.size()) < to - 1)
            return std::vector<double>();
        return std::vector<double>(frames.begin() + (from - 1), frames.begin() + (to - 1));
    }

    double Worst(const std::vector<double>& times)
    {
        return times.empty() ? -1 : *std::max_element(times.begin(), times.end());
    }

    double P99(std::vector<double> times)
    {
        if (times.empty())
            return -1;
        std::sort(times.begin(), times.end());
        return times[size_t(0.99 * double(times.size() - 1))];
    }

    void Register(const std::string& name, double plain, double slow, double plainP99, double slowP99)
    {
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            for (auto _ : state)
                state.SetIterationTime(slow * 1e-3);
            state.counters["plain_worst_ms"] = plain;
            state.counters["slow_disk_worst_ms"] = slow;
            state.counters["plain_p99_ms"] = plainP99;
            state.counters["slow_disk_p99_ms"] = slowP99;
            state.counters["slow_over_plain"] = plain > 0 ? slow / plain : 0;
            if (plain < 0 || slow < 0)
                state.SkipWithError("a run failed (see its player.out)");
            else if (slow > plain + kSlowingMs / 2)
                state.SkipWithError("a frame waited for the slowed disk");
        })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
}

int main(int argc, char** argv)
{
    const std::vector<double> plain = RunDemo(false);
    const std::vector<double> slow = RunDemo(true);
    const struct
    {
        const char* name;
        int from, to;
    } sections[] = {{"BM_RaceWorstFrameLoop", kRaceFrom, kResultsFrom}, {"BM_ResultsWorstFrameLoop", kResultsFrom, kFrames}};
    for (const auto& s : sections)
    {
        const std::vector<double> a = Section(plain, s.from, s.to), b = Section(slow, s.from, s.to);
        Register(s.name, Worst(a), Worst(b), P99(a), P99(b));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
