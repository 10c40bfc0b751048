// The game's own paths against the engine calls they come down to, measured
// inside the real player on a small level (bench/Game/Level): a world chunk's
// BuildMeshes against the same arrays written straight and set once through
// the mesh setters (aim: within 2x); the vehicle's frame step against one
// Move, one ray cast and the pivot writes (aim: within 1.5x); a grid-row
// crossing (FillWindow and PruneWindow: five takes, five releases with their
// restores) against ten raw Transform position sets (aim: within 3x); the
// grid world's whole terrain built cell by cell with one upload per layer
// against the same arrays written straight and uploaded once (aim: within
// 1.5x; the bytes allocated per cell are reported beside it); the race
// screen's frame update against its texts, field of view, material float
// and the other engine calls it makes (aim: within 2x); a menu list screen's
// Build of ten entries against ten bare copies of its entry prefab (aim:
// within 2x); the statistics screen's refresh on show (fourteen rows, a
// name and a total each, by message) against sixteen raw text sets (aim:
// within 1.5x). The chunk
// level's start-up is reported in milliseconds per chunk. The player runs
// once; each pair is reported side by side with its ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace
{
    std::map<std::string, std::pair<double, double>> gPairs;
    double gStartupMsPerChunk = -1;
    double gTerrainBytesPerCell = -1;

    bool RunPlayer()
    {
        std::string command = std::string("cd \"") + VEXEL_GAME_BENCH_SCRATCH + "\" && \"" + VEXEL_PLAYER + "\" --headless --fixed-step 0.016666667 --frames 4 --data \""
            + VEXEL_GAME_BENCH_DATA + "\" 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return false;
        char line[4096];
        while (fgets(line, sizeof line, pipe) != nullptr)
        {
            std::istringstream in(line);
            std::string tag, name;
            in >> tag;
            if (tag == "game-bench")
            {
                double game = 0, baseline = 0;
                if (in >> name >> game >> baseline)
                    gPairs[name] = std::make_pair(game, baseline);
            }
            else if (tag == "game-bench-startup")
            {
                std::string chunks, count, unit;
                in >> chunks >> count >> unit >> gStartupMsPerChunk;
            }
            else if (tag == "game-bench-terrain-alloc")
            {
                std::string unit;
                in >> unit >> gTerrainBytesPerCell;
            }
        }
        return pclose(pipe) == 0 && gPairs.size() == 7;
    }

    void Register(const std::string& name, double ns, double ratio)
    {
        const double bytesPerCell = name == "BM_GameTerrainBuild" ? gTerrainBytesPerCell : -1;
        benchmark::RegisterBenchmark(name.c_str(), [ns, ratio, bytesPerCell](benchmark::State& state) {
            for (auto _ : state)
                state.SetIterationTime(ns * 1e-9);
            if (ratio > 0)
                state.counters["ratio"] = ratio;
            if (bytesPerCell >= 0)
                state.counters["bytes_per_cell"] = bytesPerCell;
        })->UseManualTime()->Iterations(1);
    }
}

int main(int argc, char** argv)
{
    if (!RunPlayer())
    {
        fprintf(stderr, "bench_Game: the bench level did not report its seven measurements\n");
        return 1;
    }
    for (const auto& pair : gPairs)
    {
        const double ratio = pair.second.first / pair.second.second;
        Register("BM_Game" + pair.first, pair.second.first, ratio);
        Register("BM_Raw" + pair.first, pair.second.second, 0);
    }
    if (gStartupMsPerChunk >= 0)
        Register("BM_GameChunkLevelStartupPerChunk", gStartupMsPerChunk * 1e6, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
