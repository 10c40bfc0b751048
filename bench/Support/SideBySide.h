#pragma once
// Runs the engine path and the raw path over the same work in every
// iteration, back to back, so both see the same machine load; reports each
// per item and their ratio. The iteration time is that of the engine path.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

template<class Engine, class Raw>
void RunSideBySide(benchmark::State& state, int64_t itemsPerIteration, Engine&& engine, Raw&& raw)
{
    typedef std::chrono::steady_clock Clock;
    double engineSeconds = 0.0, rawSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        engine();
        const Clock::time_point t1 = Clock::now();
        raw();
        const Clock::time_point t2 = Clock::now();
        const double e = std::chrono::duration<double>(t1 - t0).count();
        engineSeconds += e;
        rawSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(e);
    }
    const double items = double(state.iterations()) * double(itemsPerIteration);
    if (items > 0)
    {
        state.counters["engine_ns"] = engineSeconds * 1e9 / items;
        state.counters["raw_ns"] = rawSeconds * 1e9 / items;
    }
    state.counters["ratio"] = rawSeconds > 0.0 ? engineSeconds / rawSeconds : 0.0;
    state.SetItemsProcessed(int64_t(items));
}
