#pragma once
// Rows that double N must cost the same per element at every N (linear
// work), or grow no faster than n log n allows: each row reports its cost
// per element and how many times that of the family's first row (the
// smallest N) it is. A row whose cost per element grew past the bound is
// marked as an error, and the program ends with status 1, so a change that
// brings back work growing as the square fails the benchmark run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace PerElement
{
    // From 1k to 32k elements n log n grows 1.5 times per element; four
    // times leaves room for the collector (more live objects make each of
    // its passes longer), the caches and a loaded machine, and is far below
    // the 16 and 32 times of a square.
    const double kLargestGrowth = 4.0;

    // The rows of a family: 1k, 2k, 4k, ... up to largest elements.
    inline void Doubling(benchmark::internal::Benchmark* b, int largest)
    {
        for (int n = 1000; n <= largest; n *= 2)
            b->Arg(n);
    }

    inline std::map<std::string, double>& Firsts()
    {
        static std::map<std::string, double> firsts;
        return firsts;
    }

    inline bool& Grew()
    {
        static bool grew = false;
        return grew;
    }

    // seconds: the timed work of all iterations; elements: per iteration.
    // A family whose work is linear but whose allocations the collector
    // cannot keep up with within one call may name a larger bound, with its
    // reason beside it.
    inline void Report(benchmark::State& state, const std::string& family, double seconds, double elements,
                       double largestGrowth = kLargestGrowth)
    {
        const double iterations = double(state.iterations());
        if (iterations <= 0 || elements <= 0)
            return;
        const double ns = seconds * 1e9 / (iterations * elements);
        state.counters["ns_per_element"] = ns;
        state.counters["elements"] = elements;
        std::map<std::string, double>::iterator first = Firsts().find(family);
        if (first == Firsts().end())
        {
            Firsts()[family] = ns;
            state.counters["growth"] = 1.0;
            return;
        }
        const double growth = first->second > 0 ? ns / first->second : 0.0;
        state.counters["growth"] = growth;
        if (growth > largestGrowth)
        {
            char text[160];
            snprintf(text, sizeof text, "%s: the cost per element grew %.1f times from the smallest N (at most %.1f)", family.c_str(), growth,
                     largestGrowth);
            state.SkipWithError(text);
            Grew() = true;
        }
    }
}
