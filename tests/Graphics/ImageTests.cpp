/*
 * Runs the image functions on tiny pixel buffers whose results can be worked out by hand. Most
 * tests wrap raw memory in an ImageReference (width, height, bytes per row, format, pointer), make
 * one call and compare the bytes written. Where a call must leave memory alone, the buffer is
 * filled beforehand with a marker value that has to survive. The PNG tests encode with the engine
 * and decode with libpng, so the two sides check each other. No state passes from one test to the
 * next.
 */
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/Color.h"
#include "tests/Support/LogCapture.h"
#include <gtest/gtest.h>
#include <png.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Decodes a PNG held in memory with libpng's simplified reader.
struct DecodedPNG
{
    int width = 0, height = 0, format = 0;
    std::vector<uint8_t> pixels; // top row first, as in the file
};

// Returns false when the header cannot be read or the pixels fail to decode; out may then be
// partly filled. Pixels come out as RGBA whatever the file holds, so the file's own kind is
// reported separately through fileColorType, which tells only whether alpha is present.
bool DecodePNG(const std::vector<uint8_t>& bytes, DecodedPNG& out, int& fileColorType)
{
    png_image image;
    // libpng's simplified reader requires a zeroed struct with the version set before the first
    // call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    // Must be read before the next line, which replaces the file's format with the one requested
    // for the output.
    fileColorType = (image.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    // PNG_IMAGE_SIZE depends on the requested format, so it is taken after that is set: width *
    // height * 4 bytes here.
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first. The null background and colormap
    // are not needed, since the output keeps alpha and has no palette.
    return png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
}
} // namespace

TEST(Image, ViewsOfEmptySizesOrUnknownFormatsHoldNoData)
{
    uint8_t bytes[64] = {};
    EXPECT_TRUE(ImageReference(2, 2, 8, kTexFormatRGBA32, bytes).IsValid());
    EXPECT_FALSE(ImageReference(0, 2, 8, kTexFormatRGBA32, bytes).IsValid());
    // Same size and memory as the valid view above; only the block-compressed format makes this
    // one invalid.
    EXPECT_FALSE(ImageReference(2, 2, 8, kTexFormatDXT1, bytes).IsValid());
    EXPECT_FALSE(ImageReference(2, 2, 8, 9, bytes).IsValid());
    // One zero side is enough to leave the image without data, even with a height of 5.
    Image empty(0, 5, kTexFormatRGBA32);
    EXPECT_FALSE(empty.IsValid());
    BlitImage(empty, ImageReference(2, 2, 8, kTexFormatRGBA32, bytes), kImageBlitCopy); // does nothing
}

// One source pixel in each format, converted to RGBA32 and ARGB32.
TEST(Image, ConverterFollowsTheChannelMaskTable)
{
    struct Case
    {
        int format;
        std::vector<uint8_t> pixel;
        uint8_t rgba[4];
    };
    // Pixels are listed as bytes in memory, so 16-bit formats appear low byte first. In 0xF123 the
    // nibbles are A=F, R=1, G=2, B=3, and each is repeated to fill a byte: 1 becomes 0x11. In
    // 0xF81F the five red and five blue bits are full, giving 255, 0, 255. Formats without alpha
    // read as 255, and Alpha8 reads as white with its alpha.
    const Case cases[] = {
        { kTexFormatAlpha8, { 0x80 }, { 255, 255, 255, 0x80 } },
        { kTexFormatARGB4444, { 0x23, 0xF1 }, { 0x11, 0x22, 0x33, 0xFF } }, // word 0xF123
        { kTexFormatRGB24, { 10, 20, 30 }, { 10, 20, 30, 255 } },
        { kTexFormatRGB24Alt, { 10, 20, 30 }, { 10, 20, 30, 255 } },
        { kTexFormatRGBA32, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { kTexFormatARGB32, { 4, 1, 2, 3 }, { 1, 2, 3, 4 } },
        { kTexFormatRGB565, { 0x1F, 0xF8 }, { 255, 0, 255, 255 } }, // word 0xF81F
        { kTexFormatRGB565, { 0xE0, 0x07 }, { 0, 255, 0, 255 } },
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> src = c.pixel;
        // The views declare a 4-byte row while a pixel may have only one byte, so the buffer is
        // padded to keep that row inside it.
        src.resize(16);
        uint8_t rgba[4] = {}, argb[4] = {};
        BlitImage(ImageReference(1, 1, 4, kTexFormatRGBA32, rgba), ImageReference(1, 1, 4, c.format, src.data()), kImageBlitCopy);
        EXPECT_EQ(0, std::memcmp(rgba, c.rgba, 4)) << "format " << c.format << " got " << int(rgba[0]) << "," << int(rgba[1]) << "," << int(rgba[2]) << "," << int(rgba[3]);
        BlitImage(ImageReference(1, 1, 4, kTexFormatARGB32, argb), ImageReference(1, 1, 4, c.format, src.data()), kImageBlitCopy);
        // ARGB32 is the same colour with the alpha byte moved to the front.
        const uint8_t expectArgb[4] = { c.rgba[3], c.rgba[0], c.rgba[1], c.rgba[2] };
        EXPECT_EQ(0, std::memcmp(argb, expectArgb, 4)) << "format " << c.format;
        // And back: a pixel converted to RGBA32 and back to its format is unchanged.
        std::vector<uint8_t> back(16, 0);
        BlitImage(ImageReference(1, 1, 4, c.format, back.data()), ImageReference(1, 1, 4, kTexFormatRGBA32, rgba), kImageBlitCopy);
        // Drops the spare bytes so that only the pixel itself is compared.
        back.resize(c.pixel.size());
        EXPECT_EQ(c.pixel, back) << "format " << c.format;
    }
}

TEST(Image, FloatPixelsAreRefused)
{
    LogCapture log;
    // All ones, so a conversion that went ahead would leave 255 in dst; the zero checked below
    // shows that nothing was written.
    float src[4] = { 1, 1, 1, 1 };
    uint8_t dst[4] = {};
    BlitImage(ImageReference(1, 1, 4, kTexFormatRGBA32, dst), ImageReference(1, 1, 16, kTexFormatRGBAFloat, src), kImageBlitCopy);
    EXPECT_EQ(1, log.CountOf("Float blitting is not supported in the standalone player"));
    EXPECT_EQ(0, dst[0]);
}

TEST(Image, ScalingModes)
{
    // 2x1 source: black and white, scaled to 4x1.
    uint8_t src[8] = { 0, 0, 0, 255, 255, 255, 255, 255 };
    uint8_t nearest[16] = {}, bilinear[16] = {};
    // Each source pixel covers two destination pixels, so the step from black to white falls
    // between bytes 4 and 8.
    BlitImage(ImageReference(4, 1, 16, kTexFormatRGBA32, nearest), ImageReference(2, 1, 8, kTexFormatRGBA32, src), kImageBlitNearest);
    EXPECT_EQ(0, nearest[4]);
    EXPECT_EQ(255, nearest[8]);
    // The expected values follow from sampling at pixel centres. Destination pixel 1 lies at (1 +
    // 0.5) * 2 / 4 - 0.5 = 0.25 of the way, and 0.25 * 255 = 63.75 rounds to 64; pixel 2 lies at
    // 0.75, giving 191. The outer two fall beyond the source centres and are clamped to 0 and 255.
    BlitImage(ImageReference(4, 1, 16, kTexFormatRGBA32, bilinear), ImageReference(2, 1, 8, kTexFormatRGBA32, src), kImageBlitBilinear);
    EXPECT_EQ(0, bilinear[0]);
    EXPECT_EQ(64, bilinear[4]);   // a quarter of the way
    EXPECT_EQ(191, bilinear[8]);
    EXPECT_EQ(255, bilinear[12]);
    // Copy mode converts the overlap only.
    uint8_t copy[16];
    // 7 occurs nowhere in the source, so the third pixel, outside the 2-pixel overlap, shows
    // whether it was touched.
    std::memset(copy, 7, sizeof(copy));
    BlitImage(ImageReference(4, 1, 16, kTexFormatRGBA32, copy), ImageReference(2, 1, 8, kTexFormatRGBA32, src), kImageBlitCopy);
    EXPECT_EQ(255, copy[4]);
    EXPECT_EQ(7, copy[8]);
}

TEST(Image, MipMapsHalveByAveraging)
{
    const int size = 4;
    // Levels are stored back to back: 16, 4 and 1 pixels of 4 bytes, 84 bytes in all.
    std::vector<uint8_t> data(size_t(CalculateMipMapCount3D(4, 4, 1)) * 0 + (16 + 4 + 1) * 4, 0);
    EXPECT_EQ(3, CalculateMipMapCount3D(4, 4, 1));
    // The longer side decides: 256 halves eight times to reach 1, which makes nine levels, while
    // the side of 3 stops at 1 early.
    EXPECT_EQ(9, CalculateMipMapCount3D(256, 3, 1));
    // A checkerboard in the red channel. Each 2x2 group holds two 100s and two 200s, so every
    // smaller level must average to 150.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            data[(y * size + x) * 4] = uint8_t((x + y) % 2 ? 200 : 100);
    CreateMipMaps(data.data(), 4, 4, 1, kTexFormatRGBA32);
    EXPECT_EQ(150, data[16 * 4]);          // level 1, first pixel
    EXPECT_EQ(150, data[(16 + 4) * 4]);    // level 2
}

TEST(Image, PadImageEdgesRepeatsTheLastColumnAndRow)
{
    Image image(128, 64, kTexFormatRGBA32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
        {
            // Red stores the column and green the row, so after padding each pixel tells which
            // source pixel it was copied from.
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 9;
            p[3] = 255;
        }
    PadImageEdges(image, 100, 60);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const uint8_t* p = image.GetRowPtr(y) + x * 4;
            // Only columns 0 to 99 and rows 0 to 59 count as content. The corner (127, 63) must
            // read (99, 59), so padding has to work in both directions together.
            ASSERT_EQ(std::min(x, 99), p[0]) << x << "," << y;
            ASSERT_EQ(std::min(y, 59), p[1]) << x << "," << y;
        }
}

TEST(Image, ClipImageCutsAtTheEdges)
{
    Image image(10, 8, kTexFormatRGB24);
    // From (8, 6) only 2 columns and 2 rows remain in a 10x8 image, so the 5x5 request shrinks to
    // 2x2.
    ImageReference clip = ClipImage(image, 8, 6, 5, 5);
    EXPECT_EQ(2, clip.GetWidth());
    EXPECT_EQ(2, clip.GetHeight());
    // The clip is a view into the image's own memory, not a copy. A row is 10 * 3 = 30 bytes, so
    // it starts 24 + 180 = 204 bytes in.
    EXPECT_EQ(image.GetImageData() + 8 * 3 + 6 * 30, clip.GetImageData());
    EXPECT_FALSE(ClipImage(image, 20, 0, 5, 5).IsValid());
}

TEST(Image, CopyBlocksWithPaddingZeroesTheRest)
{
    // 8x4 DXT1 (two blocks, one block row) into 16x8 (four by two blocks).
    std::vector<uint8_t> src(16, 0xAB), dst(64, 0xCD);
    CopyBlocksWithPadding(kTexFormatDXT1, src.data(), 8, 4, dst.data(), 16, 8, true);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(i < 16 ? 0xAB : 0, dst[i]) << i;
}

TEST(Image, CopyBlocksWithPaddingStaysInsideBothLevels)
{
    // Levels of sizes whose stored length is not whole 16-byte 4x4 blocks:
    // every copy must stay inside the source and the padded level.
    struct Case
    {
        int format, sw, sh, dw, dh;
    };
    const Case cases[] = {
        { kTexFormatPVRTC_RGB4, 12, 12, 16, 16 }, { kTexFormatPVRTC_RGBA4, 6, 6, 8, 8 },
        { kTexFormatPVRTC_RGB2, 12, 12, 16, 16 }, { kTexFormatPVRTC_RGBA2, 3, 5, 4, 8 },
        { kTexFormatETC_RGB4, 6, 6, 8, 8 },       { kTexFormatETC_RGB4, 12, 10, 16, 16 },
        { kTexFormatDXT1, 6, 6, 8, 8 },           { kTexFormatDXT5, 12, 12, 16, 16 },
        { kTexFormatATC_RGBA8, 5, 3, 8, 4 },      { 19, 12, 12, 16, 16 },
    };
    const size_t kGuard = 64;
    for (const Case& c : cases)
    {
        const size_t srcSize = size_t(ComputeImageSize64(c.sw, c.sh, c.format));
        const size_t dstSize = size_t(ComputeImageSize64(c.dw, c.dh, c.format));
        // Three markers tell the bytes apart: 0xAB is source data, 0xCD is destination not yet
        // written, and 0x11 lies past the end of the source.
        std::vector<uint8_t> src(srcSize + kGuard, 0xAB), dst(dstSize + kGuard, 0xCD);
        std::fill(src.begin() + srcSize, src.end(), 0x11); // beyond the level: must not reach dst
        CopyBlocksWithPadding(c.format, src.data(), c.sw, c.sh, dst.data(), c.dw, c.dh, true);
        for (size_t i = dstSize; i < dst.size(); ++i)
            ASSERT_EQ(0xCD, dst[i]) << "format " << c.format << " " << c.sw << "x" << c.sh << ": wrote past the padded level at " << i;
        // Copied data and padding are both accepted here; only the marker from beyond the source
        // fails.
        for (size_t i = 0; i < dstSize; ++i)
            ASSERT_NE(0x11, dst[i]) << "format " << c.format << " " << c.sw << "x" << c.sh << ": read past the source at " << i;
        // Without this, a call that copied nothing would pass both loops.
        EXPECT_EQ(0xAB, dst[0]) << c.format;
    }
}

TEST(Image, SetImagePixelsClampsAndRefuses)
{
    LogCapture log;
    uint8_t argb[2 * 2 * 4] = {};
    const ColorRGBAf colors[4] = { { 1.7F, -0.2F, 0.5F, 1.0F }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } };
    // Channels are clamped to 0..1 and then scaled: 1.7 gives 255, -0.2 gives 0, and 0.5 * 255 =
    // 127.5 rounds up to 128.
    ASSERT_TRUE(SetImagePixels(argb, 2, 2, kTexFormatARGB32, 0, 0, 1, 1, 1, colors));
    EXPECT_EQ(255, argb[0]); // A
    EXPECT_EQ(255, argb[1]); // R 1.7
    EXPECT_EQ(0, argb[2]);   // G -0.2
    EXPECT_EQ(128, argb[3]); // B 0.5
    uint8_t rgb[4 * 3] = {};
    ASSERT_TRUE(SetImagePixels(rgb, 2, 2, kTexFormatRGB24, 1, 1, 1, 1, 1, colors));
    // Pixel (1, 1) of a 2-wide RGB24 image is the fourth pixel, so its red is byte 3 * 3 = 9.
    EXPECT_EQ(255, rgb[9]);

    struct Refusal
    {
        int format, x, y, w, h, count;
        const char* message;
    };
    // The image is 2x2. The 100000 row asks for 10,000,000,000 pixels, more than a 32-bit int
    // holds, and also leaves the image; it expects the array message, so the count is checked
    // before the bounds. In the last row x + w = 3 passes the right edge.
    const Refusal refusals[] = {
        { kTexFormatRGB565, 0, 0, 1, 1, 4, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8" },
        { kTexFormatDXT1, 0, 0, 1, 1, 4, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8" },
        { kTexFormatARGB32, 0, 0, 0, 1, 4, "Width and height must be positive" },
        { kTexFormatARGB32, 0, 0, 2, 2, 3, "Array size must be at least width*height" },
        { kTexFormatARGB32, 0, 0, 100000, 100000, 4, "Array size must be at least width*height" },
        { kTexFormatARGB32, -1, 0, 1, 1, 4, "Texture rectangle is out of bounds" },
        { kTexFormatARGB32, 1, 1, 2, 1, 4, "Texture rectangle is out of bounds" },
    };
    for (const Refusal& r : refusals)
    {
        log.Clear();
        // A refused call must leave the whole image as it was, not merely return false.
        uint8_t before[sizeof(argb)];
        std::memcpy(before, argb, sizeof(argb));
        EXPECT_FALSE(SetImagePixels(argb, 2, 2, r.format, r.x, r.y, r.w, r.h, r.count, colors)) << r.message;
        EXPECT_EQ(1, log.CountOf(r.message)) << r.message;
        EXPECT_EQ(0, std::memcmp(before, argb, sizeof(argb)));
    }
}

TEST(Image, PNGScreenshotOfRGB565IsEightBitRGBTopRowFirst)
{
    // 2x2 RGB565: bottom row (first in memory) red, top row blue.
    const uint16_t pixels[4] = { 0xF800, 0xF800, 0x001F, 0x001F };
    std::vector<uint8_t> png;
    ASSERT_TRUE(ConvertImageToPNGBuffer(ImageReference(2, 2, 4, kTexFormatRGB565, (void*)pixels), png));
    DecodedPNG decoded;
    int colorType = -1;
    ASSERT_TRUE(DecodePNG(png, decoded, colorType));
    EXPECT_EQ(PNG_COLOR_TYPE_RGB, colorType);
    EXPECT_EQ(2, decoded.width);
    // The depth follows the 8-byte signature, the chunk's length and type (4 + 4), and the width
    // and height (4 + 4), which puts it at offset 24.
    EXPECT_EQ(png[24], 8); // IHDR bit depth
    // First file row = last memory row (blue).
    EXPECT_EQ((std::vector<uint8_t>{ 0, 0, 255, 255 }), std::vector<uint8_t>(decoded.pixels.begin(), decoded.pixels.begin() + 4));
    // Decoded rows are 2 * 4 = 8 bytes, so the second file row starts at 8.
    EXPECT_EQ((std::vector<uint8_t>{ 255, 0, 0, 255 }), std::vector<uint8_t>(decoded.pixels.begin() + 8, decoded.pixels.begin() + 12));
}

TEST(Image, PNGOfARGB32IsRGBAAndWritesToAFile)
{
    const uint8_t argb[4] = { 100, 1, 2, 3 };
    const std::string path = ::testing::TempDir() + "vexel_image_test.png";
    ASSERT_TRUE(WriteImageToPNGFile(ImageReference(1, 1, 4, kTexFormatARGB32, (void*)argb), path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::vector<uint8_t> bytes(4096);
    // Shrinks the buffer to the number of bytes actually read, so the decoder sees exactly the
    // file.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    std::remove(path.c_str());
    DecodedPNG decoded;
    int colorType = -1;
    ASSERT_TRUE(DecodePNG(bytes, decoded, colorType));
    EXPECT_EQ(PNG_COLOR_TYPE_RGBA, colorType);
    // Alpha moves from first to last, and the colours are not multiplied by it.
    EXPECT_EQ((std::vector<uint8_t>{ 1, 2, 3, 100 }), decoded.pixels);
    EXPECT_FALSE(WriteImageToPNGFile(ImageReference(1, 1, 4, kTexFormatARGB32, (void*)argb), "/nonexistent-dir/x.png"));
    // The path was writable a moment ago, so the empty image is what makes this fail.
    EXPECT_FALSE(WriteImageToPNGFile(ImageReference(), path));
}
