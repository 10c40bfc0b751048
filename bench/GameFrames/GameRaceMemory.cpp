// Memory over many races: the game from its own data folder, headless on
// fresh preferences, plays the input tests/Game/make_retry_input.py writes
// (the demo, a second race, races steered into a wall and retried, a last
// race; 20 races in all, each left through RETRY). At every level load the
// player prints the objects loaded once the unused ones went; the process's
// resident memory is read right then, while the player is still in that
// load. The load of race N + 1 is the level after N races: after 3 races
// and after 20 are reported, with the loaded objects (a dozen apart by the
// way the race before was left, results or pause screen) and the ratio of
// the two resident sizes (aim: within 5%, 1.05). Every load's objects and
// size go to standard error.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace
{
    // Races in all: the demo's, the second, the retried ones and the last.
    const int kRaces = 20;
    // Loads before the first race: start-up, the loader, the menu.
    const int kLoadsBeforeRaces = 3;

    struct Load
    {
        int objects = 0;
        double residentMB = 0;
    };

    double ResidentMB(pid_t pid)
    {
        const std::string path = "/proc/" + std::to_string(pid) + "/status";
        FILE* file = fopen(path.c_str(), "r");
        if (file == nullptr)
            return -1;
        char line[256];
        double kb = -1;
        while (fgets(line, sizeof line, file) != nullptr)
            if (sscanf(line, "VmRSS: %lf kB", &kb) == 1)
                break;
        fclose(file);
        return kb < 0 ? -1 : kb / 1024.0;
    }

    void Register(const std::string& name, double meanFrameMs, const Load& load, double ratio)
    {
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            for (auto _ : state)
                state.SetIterationTime(meanFrameMs * 1e-3);
            state.counters["rss_MB"] = load.residentMB;
            state.counters["loaded_objects"] = load.objects;
            if (ratio > 0)
            {
                state.counters["rss_ratio"] = ratio;
                state.counters["rss_limit"] = 1.05;
            }
        })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
}

int main(int argc, char** argv)
{
    const std::string scratch = std::string(VEXEL_MEMORY_SCRATCH) + "/races";
    const std::string input = scratch + "/retry.input";
    const std::string make = "rm -rf '" + scratch + "' && mkdir -p '" + scratch + "/home' && '" + VEXEL_PYTHON + "' '" +
                             VEXEL_MAKE_RETRY_INPUT + "' '" + VEXEL_DEMO_INPUT + "' " + std::to_string(kRaces - 3) + " > '" + input + "'";
    if (system(make.c_str()) != 0)
    {
        fprintf(stderr, "bench_GameRaceMemory: the input script could not be made\n");
        return 1;
    }
    // The script's last line: "# frames N".
    int frames = 0;
    if (FILE* file = fopen(input.c_str(), "r"))
    {
        char line[256];
        while (fgets(line, sizeof line, file) != nullptr)
            sscanf(line, "# frames %d", &frames);
        fclose(file);
    }
    if (frames <= 0)
    {
        fprintf(stderr, "bench_GameRaceMemory: the input script names no frame count\n");
        return 1;
    }

    int out[2];
    if (pipe(out) != 0)
        return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string home = scratch + "/home";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("LP_NUM_THREADS", "2", 1);
    const std::string frameCount = std::to_string(frames);
    std::vector<const char*> args = {VEXEL_PLAYER, "--data", VEXEL_GAME_DATA, "--headless", "--size", "320x480", "--fixed-step",
                                     "0.016666667", "--frames", frameCount.c_str(), "--input-script", input.c_str(),
                                     // The load counts are log detail, which the terminal leaves out.
                                     "--log", "/dev/stdout", nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, VEXEL_PLAYER, &actions, nullptr, const_cast<char* const*>(args.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0)
    {
        fprintf(stderr, "bench_GameRaceMemory: the player could not start\n");
        return 1;
    }
    FILE* lines = fdopen(out[0], "r");
    std::vector<Load> loads;
    double meanFrameMs = 0;
    std::string errors;
    char line[4096];
    while (fgets(line, sizeof line, lines) != nullptr)
    {
        // The player prints this line and flushes it in the load itself,
        // so the memory read now is the load's.
        if (const char* at = std::strstr(line, "Loaded Objects now: "))
        {
            Load load;
            load.objects = atoi(at + std::strlen("Loaded Objects now: "));
            load.residentMB = ResidentMB(pid);
            loads.push_back(load);
        }
        size_t n = 0;
        double p99 = 0;
        sscanf(line, "frames: %zu, frame time (input, loop, present): mean %lf ms, 99th percentile %lf ms", &n, &meanFrameMs, &p99);
        if (std::strncmp(line, "log: ", 5) == 0)
            errors = line;
    }
    fclose(lines);
    int status = 0;
    waitpid(pid, &status, 0);
    const size_t after3 = kLoadsBeforeRaces + 3, after20 = kLoadsBeforeRaces + kRaces;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || loads.size() <= after20)
    {
        fprintf(stderr, "bench_GameRaceMemory: the player ended with status %d after %zu level loads (%zu wanted)\n", status, loads.size(),
                after20 + 1);
        return 1;
    }
    if (errors != "log: 0 errors, 0 exceptions\n")
        fprintf(stderr, "bench_GameRaceMemory: the run logged %s", errors.c_str());
    std::string each;
    for (const Load& load : loads)
        each += " " + std::to_string(load.objects) + "/" + std::to_string(int(load.residentMB + 0.5));
    fprintf(stderr, "bench_GameRaceMemory: objects/MB at each load:%s\n", each.c_str());

    // loads[k] is the (k + 1)-th load: the race after 3 races is the 7th.
    Register("BM_RaceMemoryAfter3Races", meanFrameMs, loads[after3], 0);
    Register("BM_RaceMemoryAfter20Races", meanFrameMs, loads[after20], loads[after20].residentMB / loads[after3].residentMB);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
