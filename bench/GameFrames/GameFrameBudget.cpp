// The game's frame budget: the scripted demo (tests/Game/demo.input) in the
// real player from the game's own data folder at 320 x 480 on two cores
// (taskset, LP_NUM_THREADS=2), on fresh preferences. The cores are the
// first two the benchmark may run on (run it under taskset -c A,B to choose
// them) or --cores=A,B.
//
// Headless, the player reports the mean and 99th-percentile frame time of
// the frames it ran, so the race is measured as the run up to the crash
// (start-up, menu, the tutorial, the race level's load, countdown and race;
// frame 1380) beside the run that stops on the menu before the tap (frame
// 250), side by side with their ratio; the race section alone (the race
// level's first frame shown, 1148, to the crash) is reported beside the
// whole run, as a ratio to it: the loads and menus no longer hide what a
// race frame costs.
//
// The demo is also run in a window on an Xvfb of its own (started on the
// same two cores, as tests/Support/start_xvfb.sh starts one), through the
// results screen, and its frames are timed by section (menus: start-up to
// the race level's first frame; race: to the results; results: to MENU),
// each with its mean, its 99th percentile and the mean time its present
// took (the swap, or the put into the window; headless, the wait for the
// frame to finish): headless, in the window as it is shown (frames put
// through shared memory) and in a window on a display without shared-memory
// images (the GL window's own swap, what every window did before), with the
// ratios window / headless and shared memory / own swap. --runs=N repeats
// the three runs N times and pools their frames. The budget is 33 ms a
// frame; aim: 99th percentile within it.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    std::string gCores;

    struct Times
    {
        double mean = -1;
        double p99 = -1;
        // Frames from the section's first on (--frame-report-from).
        double sectionMean = -1;
        double sectionP99 = -1;
    };

    const int kRaceSectionFrom = 1148;
    // The windowed demo's sections, by frame: the race level shows its first
    // frame at 1148, the results screen takes over after the crash by 1401,
    // MENU is clicked at 1853.
    const int kResultsFrom = 1401;
    const int kSectionFrames = 1856;

    std::string Quoted(const std::string& text)
    {
        return "'" + text + "'";
    }

    std::string PlayerEnvironment(const std::string& home)
    {
        return "rm -rf " + Quoted(home) + " && mkdir -p " + Quoted(home) + " && XDG_DATA_HOME=" + Quoted(home) + " LP_NUM_THREADS=2 ";
    }

    Times RunDemo(int frames, int sectionFrom = 0)
    {
        Times t;
        const std::string home = std::string(VEXEL_FRAME_SCRATCH) + "/home" + std::to_string(frames);
        const std::string command = PlayerEnvironment(home) + "taskset -c " + gCores + " \"" + VEXEL_PLAYER + "\" --data \"" +
                                    VEXEL_GAME_DATA + "\" --headless --size 320x480 --fixed-step 0.016666667 --frames " +
                                    std::to_string(frames) + " --input-script \"" + VEXEL_DEMO_INPUT + "\"" +
                                    (sectionFrom > 0 ? " --frame-report-from " + std::to_string(sectionFrom) : std::string()) + " 2>&1";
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

    enum Mode
    {
        kHeadless,
        kWindowShared,
        kWindowOwnSwap,
        kModeCount
    };
    const char* const kModeNames[kModeCount] = {"Headless", "Window", "WindowOwnSwap"};

    enum Section
    {
        kMenus,
        kRace,
        kResults,
        kSectionCount
    };
    const char* const kSectionNames[kSectionCount] = {"Menus", "Race", "Results"};

    Section SectionOf(int frame)
    {
        return frame < kRaceSectionFrom ? kMenus : frame < kResultsFrom ? kRace : kResults;
    }

    struct Frames
    {
        std::vector<double> times;
        std::vector<double> presents;
    };

    // One run of the demo to the results screen's MENU, each frame's time
    // and its present's added to its section's.
    bool RunSections(Mode mode, Frames (&sections)[kSectionCount])
    {
        const std::string scratch = std::string(VEXEL_FRAME_SCRATCH) + "/" + kModeNames[mode];
        const std::string times = scratch + "/frames.txt";
        std::string player = "\"" + std::string(VEXEL_PLAYER) + "\" --data \"" + VEXEL_GAME_DATA +
                             "\" --size 320x480 --fixed-step 0.016666667 --frames " + std::to_string(kSectionFrames) +
                             " --input-script \"" + VEXEL_DEMO_INPUT + "\" --frame-times " + Quoted(times);
        std::string command;
        if (mode == kHeadless)
            command = PlayerEnvironment(scratch + "/home") + "taskset -c " + gCores + " " + player + " --headless >" +
                      Quoted(scratch + "/player.out") + " 2>&1";
        else
        {
            // The display and the player share the two cores, as they would
            // share a small machine's.
            const std::string script = scratch + "/run.sh";
            FILE* file = fopen(script.c_str(), "w");
            if (file == nullptr && system(("mkdir -p " + Quoted(scratch)).c_str()) == 0)
                file = fopen(script.c_str(), "w");
            if (file == nullptr)
                return false;
            fprintf(file, "fail() { echo \"bench_GameFrameBudget: $*\" >&2; exit 1; }\n. \"%s\"\nstart_xvfb %s%s\n%sSDL_VIDEODRIVER=x11 %s >%s 2>&1\nstatus=$?\nkill $xvfb_pid\nexit $status\n",
                    VEXEL_START_XVFB, Quoted(scratch).c_str(), mode == kWindowOwnSwap ? " -extension MIT-SHM" : "",
                    PlayerEnvironment(scratch + "/home").c_str(), player.c_str(), Quoted(scratch + "/player.out").c_str());
            fclose(file);
            command = "taskset -c " + gCores + " bash " + Quoted(script);
        }
        command = "mkdir -p " + Quoted(scratch) + " && " + command;
        if (system(command.c_str()) != 0)
        {
            fprintf(stderr, "bench_GameFrameBudget: the %s run failed (%s/player.out)\n", kModeNames[mode], scratch.c_str());
            return false;
        }
        FILE* file = fopen(times.c_str(), "r");
        if (file == nullptr)
            return false;
        char line[256];
        int frames = 0;
        while (fgets(line, sizeof line, file) != nullptr)
        {
            int frame = 0;
            double ms = 0, present = 0;
            if (sscanf(line, "%d %lf %lf", &frame, &ms, &present) != 3)
                continue;
            sections[SectionOf(frame)].times.push_back(ms);
            sections[SectionOf(frame)].presents.push_back(present);
            ++frames;
        }
        fclose(file);
        return frames == kSectionFrames;
    }

    double Mean(const std::vector<double>& values)
    {
        double sum = 0;
        for (double v : values)
            sum += v;
        return values.empty() ? 0 : sum / double(values.size());
    }

    // As the player's report takes it.
    double P99(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[size_t(std::ceil(0.99 * double(values.size()))) - 1];
    }

    double OverBudget(const std::vector<double>& values)
    {
        size_t over = 0;
        for (double v : values)
            over += v > 1000.0 / 30.0;
        return values.empty() ? 0 : 100.0 * double(over) / double(values.size());
    }

    void Register(const std::string& name, double ms, double ratio, const char* ratioName = "ratio", double budget = 33,
                  double overPercent = -1, double ratio2 = 0, const char* ratio2Name = nullptr)
    {
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            for (auto _ : state)
                state.SetIterationTime(ms * 1e-3);
            if (budget > 0)
                state.counters["budget_ms"] = budget;
            if (ratio > 0)
                state.counters[ratioName] = ratio;
            if (ratio2 > 0)
                state.counters[ratio2Name] = ratio2;
            if (overPercent >= 0)
                state.counters["over_budget_%"] = overPercent;
        })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }

    // The first two processors this process may run on.
    std::string CoresFromAffinity()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0)
            return std::string();
        std::string cores;
        int found = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu)
            if (CPU_ISSET(cpu, &set))
            {
                cores += (found++ ? "," : "") + std::to_string(cpu);
            }
        return cores;
    }
}

int main(int argc, char** argv)
{
    // Our own options go before Google Benchmark sees the rest.
    int runs = 1;
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--cores=", 8) == 0)
            gCores = argv[i] + 8;
        else if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, atoi(argv[i] + 7));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (gCores.empty())
        gCores = CoresFromAffinity();
    if (gCores.empty() || gCores.find_first_not_of("0123456789,-") != std::string::npos)
    {
        fprintf(stderr, "bench_GameFrameBudget: no cores to run on (--cores=A,B takes processor numbers)\n");
        return 1;
    }
    fprintf(stderr, "bench_GameFrameBudget: the player runs on cores %s, %d run(s) of each windowed section run\n", gCores.c_str(), runs);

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

    // The three kinds of run in turn, so that a change in the machine's load
    // falls on all of them alike.
    Frames sections[kModeCount][kSectionCount];
    for (int run = 0; run < runs; ++run)
        for (int mode = 0; mode < kModeCount; ++mode)
            if (!RunSections(Mode(mode), sections[mode]))
                return 1;
    for (int s = 0; s < kSectionCount; ++s)
    {
        double mean[kModeCount], p99[kModeCount], present[kModeCount];
        for (int m = 0; m < kModeCount; ++m)
        {
            mean[m] = Mean(sections[m][s].times);
            p99[m] = P99(sections[m][s].times);
            present[m] = Mean(sections[m][s].presents);
        }
        for (int m = 0; m < kModeCount; ++m)
        {
            const std::string name = std::string("BM_") + kModeNames[m] + kSectionNames[s];
            // Beside the headless run: the window / headless ratio; the
            // shared-memory window also / the own swap's.
            const double toHeadless[3] = {0, 1, 1};
            const bool shared = m == kWindowShared;
            Register(name + "MeanFrame", mean[m], toHeadless[m] * mean[m] / mean[kHeadless], "to_headless", 33, -1,
                     shared ? mean[m] / mean[kWindowOwnSwap] : 0, "to_own_swap");
            Register(name + "P99Frame", p99[m], toHeadless[m] * p99[m] / p99[kHeadless], "to_headless", 33,
                     OverBudget(sections[m][s].times), shared ? p99[m] / p99[kWindowOwnSwap] : 0, "to_own_swap");
            Register(name + "Present", present[m], toHeadless[m] * present[m] / present[kHeadless], "to_headless", 0, -1,
                     shared ? present[m] / present[kWindowOwnSwap] : 0, "to_own_swap");
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
