// Image files from untrusted bytes through both decoders; the same bytes
// also as one level of a compressed texture whose size is not a power of
// two, decoded and copied into its padded upload level as a texture upload
// does (the first three bytes pick the format, the width and the height).
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
int PowerOfTwoAtLeast(int v)
{
    int p = 1;
    while (p < v)
        p *= 2;
    return p;
}

// Each buffer holds exactly its level, so a copy that steps past either end
// is caught by the sanitizer.
void CompressedLevel(const uint8_t* data, size_t size)
{
    static const int kFormats[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 30, 31, 32, 33, 34, 35, 36};
    if (size < 3)
        return;
    const int format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const int sw = 1 + data[1] % 64, sh = 1 + data[2] % 64;
    const int dw = PowerOfTwoAtLeast(sw), dh = PowerOfTwoAtLeast(sh);
    const int srcBytes = ComputeImageSize(sw, sh, format), dstBytes = ComputeImageSize(dw, dh, format);
    if (srcBytes <= 0 || dstBytes <= 0)
        return;
    std::vector<uint8_t> src(size_t(srcBytes), 0);
    std::memcpy(src.data(), data + 3, std::min(size - 3, src.size()));
    std::vector<uint8_t> dst(static_cast<size_t>(dstBytes));
    const int rw = (sw + 3) & ~3, rh = (sh + 3) & ~3;
    std::vector<uint8_t> decoded(size_t(rw) * rh * 4);
    DecodeCompressedImage(format, sw, sh, src.data(), rw, rh, decoded.data());
    CopyBlocksWithPadding(format, src.data(), sw, sh, dst.data(), dw, dh, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzTarget(true);
    Texture2D* texture = CreateTexture2DObject(4);
    LoadPNGIntoTexture(*texture, data, size);
    LoadJPEGIntoTexture(*texture, data, size);
    DestroySingleObject(texture);
    CompressedLevel(data, size);
    return 0;
}
