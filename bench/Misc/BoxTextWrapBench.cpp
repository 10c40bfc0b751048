// The message box program's wrap at doubling text lengths: ordinary words,
// one unbroken word (which once took 34 s at 20,000 characters, every
// prefix measured), and many short lines (each word's end was once looked
// for to the end of the whole text). Each family's cost per character must
// stay flat (PerElement.h): the wrap is linear in the text's length.
#include "PlatformDependent/Linux/MessageBoxProgram/TextWrap.h"
#include "bench/Support/PerElement.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <string>
#include <time.h>

namespace
{
// The thread's own CPU time: the wrap neither waits nor shares its work, and
// on a loaded machine the wall clock mostly measures the other programs.
double ThreadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A core font's fixed cell, as the box's text font has.
int CellWidth(char32_t)
{
    return 6;
}

std::u32string Repeated(const std::u32string& piece, size_t length)
{
    std::u32string text;
    while (text.size() < length)
        text += piece;
    text.resize(length);
    return text;
}

void Wrapping(benchmark::State& state, const char* family, const std::u32string& piece)
{
    const std::u32string text = Repeated(piece, size_t(state.range(0)));
    // The fastest of the iterations stands for the row: on a shared machine
    // the others carry what other programs did to the caches meanwhile.
    double fastest = 0.0;
    for (auto _ : state)
    {
        const double t0 = ThreadSeconds();
        benchmark::DoNotOptimize(WrapText(text, CellWidth, 460));
        const double t = ThreadSeconds() - t0;
        fastest = fastest == 0.0 ? t : std::min(fastest, t);
        state.SetIterationTime(t);
    }
    PerElement::Report(state, family, fastest * double(state.iterations()), double(text.size()));
}

void BM_WrapWords(benchmark::State& state)
{
    Wrapping(state, "words", U"progress ");
}

void BM_WrapOneUnbrokenWord(benchmark::State& state)
{
    Wrapping(state, "one unbroken word", U"W");
}

void BM_WrapManyLines(benchmark::State& state)
{
    Wrapping(state, "many lines", U"line\n");
}

void Rows(benchmark::internal::Benchmark* b)
{
    PerElement::Doubling(b, 256000);
}
}

BENCHMARK(BM_WrapWords)->UseManualTime()->Iterations(50)->Apply(Rows);
BENCHMARK(BM_WrapOneUnbrokenWord)->UseManualTime()->Iterations(50)->Apply(Rows);
BENCHMARK(BM_WrapManyLines)->UseManualTime()->Iterations(50)->Apply(Rows);

int main(int argc, char** argv)
{
    // The heap is kept between iterations: given back to the system after
    // each and faulted in again in the next, the larger rows measured the
    // page faults of a virtual machine (seven to fourteen times the cost
    // per character from 64k on), not the wrap.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return PerElement::Grew() ? 1 : 0;
}
