// A compressed web container decompressed into memory through a web stream
// (128 KB chunks, 256 KB decompression steps, 100 KB blocks), against the
// LZMA decoder alone decoding the same stream into one buffer; reported per
// decompressed byte.
#include "Runtime/Misc/CompressedFileStream.h"
#include "Runtime/Misc/VexelWebStream.h"
#include "bench/Support/SideBySide.h"
#include "tests/Misc/WebContainerWriter.h"

#include <benchmark/benchmark.h>
#include <lzma/LzmaDec.h>

#include <cstdlib>

namespace
{
    // The decoder hands back its allocator pointer as the first argument; malloc needs no state,
    // so it is ignored here and in Free.
    void* Alloc(void*, size_t size) { return malloc(size); }
    void Free(void*, void* address) { free(address); }
    ISzAlloc gAlloc = {&Alloc, &Free};

    // Text-like data that compresses about as game data does.
    Bytes GameLikeData(size_t size)
    {
        Bytes noise = NoiseBytes(size, 7);
        Bytes data(size);
        // The mask keeps four bits of noise, giving the 16 letters 'a' to 'p': a noise byte of
        // 0x3C becomes 12, then 'm'. With at most four bits of information in eight, the data can
        // shrink but not vanish.
        for (size_t i = 0; i < size; ++i)
            data[i] = uint8_t('a' + (noise[i] & 0x0F));
        return data;
    }

    void BM_WebStreamDecompress(benchmark::State& state)
    {
        const size_t size = size_t(state.range(0));
        const Bytes data = BuildDecompressedData({{"data", GameLikeData(size)}});
        const Bytes container = BuildWebContainer(data);
        const Bytes lzma = LzmaCompress(data);
        Bytes out(data.size());
        // Shared by both sides and never set back to true, so one failure in any run is still seen
        // after the timing.
        bool ok = true;

        RunSideBySide(
            state, int64_t(data.size()),
            [&] {
                VexelWebStream* stream = new VexelWebStream(nullptr, 0);
                stream->AddRef();
                stream->FeedDownloadedData(container.data(), int(container.size()), true);
                // The loop ends on success and on failure alike, so the line after it checks both
                // IsDone and GetError.
                while (stream->DecompressionStep() == VexelWebStream::kStepAgain)
                {
                }
                ok = ok && stream->IsDone() && stream->GetError() == nullptr;
                stream->Release();
            },
            [&] {
                CLzmaDec decoder;
                LzmaDec_Construct(&decoder);
                LzmaDec_Allocate(&decoder, lzma.data(), LZMA_PROPS_SIZE, &gAlloc);
                LzmaDec_Init(&decoder);
                // The decoder overwrites both sizes with the amounts produced and consumed, so
                // they are set again for every run.
                SizeT outSize = out.size();
                // An LZMA file header takes 13 bytes, five of properties and eight for the
                // unpacked size. The properties went to LzmaDec_Allocate; the raw decoder must
                // start behind the header, so pointer and length both move by 13.
                SizeT inSize = lzma.size() - 13;
                ELzmaStatus status;
                ok = ok && LzmaDec_DecodeToBuf(&decoder, out.data(), &outSize, lzma.data() + 13, &inSize, LZMA_FINISH_END, &status) == SZ_OK;
                LzmaDec_Free(&decoder, &gAlloc);
            });
        if (!ok)
            state.SkipWithError("decompression failed");
    }
    BENCHMARK(BM_WebStreamDecompress)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK_MAIN();
