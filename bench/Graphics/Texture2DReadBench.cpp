// A 2048x2048 RGBA32 texture (16 MiB of pixels) read through the persistent
// manager, against reading the same bytes with fread and copying them: the
// texture's read should reach at least half the raw bandwidth.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Support/EngineClasses.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Width and height in pixels. At four bytes per RGBA32 pixel one image is 2048 * 2048 * 4 =
// 16,777,216 bytes, the amount both benchmarks report per iteration.
const int kSide = 2048;

// The first call builds the file and later calls just return its path: a non-empty path is the
// mark that the work is done. It is set before the write, so a failed write is reported once and
// not tried again.
const std::string& TexturePath()
{
    static std::string path;
    if (path.empty())
    {
        RegisterEngineClassesOnce();
        InitPersistentManager(2);
        path = "/tmp/vexel_bench_texture_" + std::to_string(getpid()) + ".assets";
        Texture2D* t = CreateTexture2DObject(4);
        t->InitTexture(kSide, kSide, kTexFormatRGBA32, 0, 1);
        // The product is cut to its low eight bits: i = 9 gives 279, stored as 23. As 31 is odd,
        // the pattern runs through all 256 byte values before it repeats.
        for (int i = 0; i < t->GetCompleteImageSize(); ++i)
            t->GetRawImageData()[i] = uint8_t(i * 31);
        SerializedFileWriter writer;
        if (!writer.AddObject(1, *t) || !writer.WriteToFile(path))
            std::fprintf(stderr, "could not write %s\n", path.c_str());
        DestroySingleObject(t);
        // The path is no longer empty when this handler runs, so the call inside it returns the
        // name without building anything. The handler is registered after the static string was
        // constructed, so it runs before that string is destroyed.
        std::atexit([] { std::remove(TexturePath().c_str()); });
    }
    return path;
}

// Each iteration reads the object again from its file (the first iteration
// of the first run loads it).
void BM_Texture2DThroughPersistentManager(benchmark::State& state)
{
    const std::string& path = TexturePath();
    PersistentManager* pm = GetPersistentManager();
    const int32_t id = pm->InstanceIDForPathAndLocalID(path, 1);
    Texture2D* t = dynamic_vexel_cast<Texture2D>(PPtr<Object>(id).Dereference());
    if (!t || !t->GetRawImageData())
    {
        state.SkipWithError("texture did not load");
        return;
    }
    for (auto _ : state)
    {
        // The reload fills the same object, but its pixel pointer is fetched afresh afterwards
        // rather than kept from before the loop, so a buffer replaced by the reload does no harm.
        if (!pm->ReloadFromDisk(t) || !t->GetRawImageData())
        {
            state.SkipWithError("texture did not reload");
            break;
        }
        benchmark::DoNotOptimize(t->GetRawImageData()[kSide]);
    }
    // The cast comes first so that the whole product is computed in 64 bits; in 32-bit int it
    // would overflow from 128 iterations on.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_Texture2DThroughPersistentManager)->Unit(benchmark::kMillisecond);

void BM_FreadAndMemcpy(benchmark::State& state)
{
    const std::string& path = TexturePath();
    const size_t bytes = size_t(kSide) * kSide * 4;
    // The 4096 spare bytes leave room for what the file holds besides the pixels, so a single
    // fread can take in both.
    std::vector<uint8_t> buffer(bytes + 4096);
    for (auto _ : state)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        const size_t n = f ? std::fread(buffer.data(), 1, buffer.size(), f) : 0;
        if (f)
            std::fclose(f);
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(bytes));
        // The smaller count keeps the copy inside both the bytes read and the allocation. When the
        // file can't be opened, n is 0 and nothing is copied.
        std::memcpy(copy, buffer.data(), std::min(n, bytes));
        benchmark::DoNotOptimize(copy[kSide]);
        std::free(copy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_FreadAndMemcpy)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
