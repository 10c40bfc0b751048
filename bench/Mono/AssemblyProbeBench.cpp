// What the probe costs a start of the player with an assembly no record
// vouches for: cold, the runtime started in a process of its own reads the
// game's assembly whole; warm, the verdict comes from the cache home by the
// bytes' hash. A recorded folder pays neither (the gate does not ask).
#include "Runtime/Mono/AssemblyProbe.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
    std::string ReadWhole(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    struct CacheHome
    {
        std::string folder;
        CacheHome()
        {
            char name[] = "/tmp/vexel-probe-bench-XXXXXX";
            folder = mkdtemp(name) ? name : "";
            setenv("XDG_CACHE_HOME", folder.c_str(), 1);
            setenv("VEXEL_ASSEMBLY_PROBE", VEXEL_ASSEMBLY_PROBE_PROGRAM, 1);
        }
        ~CacheHome() { std::filesystem::remove_all(folder); }
        void Empty() { std::filesystem::remove_all(AssemblyVerdictFolder()); }
    };

    const std::string kGame = std::string(VEXEL_MANAGED_DIR) + "/Assembly-Game.dll";

    void BM_ProbeColdCache(benchmark::State& state)
    {
        CacheHome home;
        const std::string bytes = ReadWhole(kGame);
        for (auto _ : state)
        {
            state.PauseTiming();
            home.Empty();
            state.ResumeTiming();
            std::string reason;
            if (ProbeAssemblyRemembered(kGame, bytes, reason) != AssemblyProbeVerdict::kIntact)
                state.SkipWithError(reason.c_str());
        }
    }
    BENCHMARK(BM_ProbeColdCache)->Unit(benchmark::kMillisecond)->Iterations(3);

    void BM_ProbeWarmCache(benchmark::State& state)
    {
        CacheHome home;
        const std::string bytes = ReadWhole(kGame);
        std::string reason;
        ProbeAssemblyRemembered(kGame, bytes, reason);
        for (auto _ : state)
            if (ProbeAssemblyRemembered(kGame, bytes, reason) != AssemblyProbeVerdict::kIntact)
                state.SkipWithError(reason.c_str());
    }
    BENCHMARK(BM_ProbeWarmCache)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
