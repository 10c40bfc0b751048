// The message box program's wrap at growing text lengths: ordinary words,
// and one unbroken word (which once took 34 s at 20,000 characters, every
// prefix measured). Each row's time per character stays flat: the wrap is
// linear in the text's length.
#include "PlatformDependent/Linux/MessageBoxProgram/TextWrap.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// A core font's fixed cell, as the box's 6x13 text font has.
int CellWidth(char32_t c)
{
    return c == U'\n' ? 0 : 6;
}

std::u32string Words(size_t length)
{
    const std::u32string word = U"progress ";
    std::u32string text;
    while (text.size() < length)
        text += word;
    text.resize(length);
    return text;
}

void BM_WrapWords(benchmark::State& state)
{
    const std::u32string text = Words(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(WrapText(text, CellWidth, 460));
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WrapWords)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

void BM_WrapOneUnbrokenWord(benchmark::State& state)
{
    const std::u32string text(size_t(state.range(0)), U'W');
    for (auto _ : state)
        benchmark::DoNotOptimize(WrapText(text, CellWidth, 460));
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WrapOneUnbrokenWord)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

// Many short lines, each its own line break.
void BM_WrapManyLines(benchmark::State& state)
{
    std::u32string text;
    while (text.size() < size_t(state.range(0)))
        text += U"line\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(WrapText(text, CellWidth, 460));
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WrapManyLines)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);
}

BENCHMARK_MAIN();
