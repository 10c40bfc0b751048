/*
 * Runs the JPEG and PNG loaders over pictures built in memory and checks the texture's size,
 * format and raw bytes. The helpers produce valid or cut-off streams, and some tests damage those
 * bytes further before loading them. Texture memory is stored bottom row first, so expected
 * offsets are upside down compared with the picture that was encoded. Where a message matters, it
 * is counted in the captured log. The tests destroy each texture they create.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"
#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <cstring>
#include <vector>
#include <jpeglib.h>

// Fixtures are encoded here with the libraries themselves (no device: the
// decoders fill the texture's memory; uploads need none).
inline namespace image_codecs_tests
{
std::vector<uint8_t> EncodeJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager comes first because jpeg_create_compress can already report through it. It
    // must also outlive info, which keeps the pointer.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // Starting from null and 0 makes the library allocate the buffer itself, which is why it is
    // released with free below.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set before this call. The quality
    // comes after it, or the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own. For a
    // grey picture 16 pixels wide, row 3 starts at byte 48.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[size_t(info.next_scanline) * width * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // out and size are final only after jpeg_finish_compress, and the bytes have to be copied
    // before the buffer is freed.
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    free(out);
    return bytes;
}

// Write callback for libpng, which may call it many times for one picture. The io pointer is the
// vector given to png_set_write_fn, so that vector must live until writing ends.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A 2x2 palette PNG: entry 0 transparent, entry 1 opaque green. Top row: 0 1.
std::vector<uint8_t> PalettePNGWithTransparency()
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &AppendBytes, nullptr);
    png_set_IHDR(png, info, 2, 2, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = { { 255, 0, 0 }, { 0, 255, 0 } };
    png_set_PLTE(png, info, palette, 2);
    // One alpha value is enough for two entries: palette entries beyond the end of this list count
    // as opaque.
    png_byte alpha[1] = { 0 };
    png_set_tRNS(png, info, alpha, 1, nullptr);
    // Writes the chunks that come before the pixels, so the palette and its transparency must be
    // set by now.
    png_write_info(png, info);
    png_byte rows[2][2] = { { 0, 1 }, { 1, 1 } };
    png_write_row(png, rows[0]);
    png_write_row(png, rows[1]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The start of a PNG of width x height: its header and the first blank rows.
std::vector<uint8_t> PNGFirstRowOnly(int width, int height)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &AppendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The library holds compressed rows back until its buffer fills.
    const size_t header = out.size();
    std::vector<png_byte> row(size_t(width) * 3);
    // Stops at the first row that makes the output grow, so the stream holds a little image data
    // and no end chunk. At 10000 x 10000 it stands for 300,000,000 bytes of pixels.
    for (int y = 0; y < height && out.size() == header; ++y)
        png_write_row(png, row.data());
    png_destroy_write_struct(&png, &info);
    return out;
}

class ImageCodecsTest : public ::testing::Test
{
protected:
    LogCapture log;
    void SetUp() override { RegisterEngineClassesOnce(); }
};
} // namespace

TEST_F(ImageCodecsTest, GreyJPEGBecomesRGBWithEqualChannels)
{
    // Row 4 starts at index 64, so the first four rows are dark and the last four light.
    std::vector<uint8_t> grey(16 * 8);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i < 64 ? 30 : 220); // top half dark
    const std::vector<uint8_t> jpeg = EncodeJPEG(16, 8, 1, grey);
    Texture2D* t = CreateTexture2DObject(4);
    ASSERT_TRUE(LoadJPEGIntoTexture(*t, jpeg.data(), jpeg.size()));
    EXPECT_EQ(kTexFormatRGB24, t->GetTextureFormat());
    EXPECT_EQ(16, t->GetDataWidth());
    const uint8_t* p = t->GetRawImageData();
    for (int i = 0; i < 16 * 8; ++i)
    {
        ASSERT_EQ(p[i * 3], p[i * 3 + 1]);
        ASSERT_EQ(p[i * 3], p[i * 3 + 2]);
    }
    // Bottom-up: the first row in memory is the file's last (light) row.
    EXPECT_NEAR(220, p[0], 3);
    // Memory row 7 starts at byte 7 * 16 * 3 = 336 and is the picture's dark first row. The
    // tolerance is there because JPEG is lossy even at quality 100.
    EXPECT_NEAR(30, p[7 * 16 * 3], 3);
    DestroySingleObject(t);
}

TEST_F(ImageCodecsTest, ColourJPEGKeepsRGBOrder)
{
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3)
    {
        rgb[i] = 250;
        rgb[i + 1] = 10;
        rgb[i + 2] = 10;
    }
    const std::vector<uint8_t> jpeg = EncodeJPEG(8, 8, 3, rgb);
    Texture2D* t = CreateTexture2DObject(4);
    ASSERT_TRUE(LoadJPEGIntoTexture(*t, jpeg.data(), jpeg.size()));
    // With red and blue swapped, the first byte would be near 10 instead of 250.
    EXPECT_NEAR(250, t->GetRawImageData()[0], 4);
    EXPECT_NEAR(10, t->GetRawImageData()[2], 4);
    DestroySingleObject(t);
}

TEST_F(ImageCodecsTest, TruncatedJPEGStillDecodesAndWarns)
{
    std::vector<uint8_t> rgb(64 * 64 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t((i * 37) ^ (i >> 5));
    std::vector<uint8_t> jpeg = EncodeJPEG(64, 64, 3, rgb);
    // Cut in the middle of the scan data, after the start-of-scan marker.
    size_t scan = 0;
    // The last match wins. Inside compressed data a 0xFF byte is followed by 0x00 or a restart
    // code, so pixel data cannot imitate this marker, and a chance match in the earlier tables is
    // overwritten.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i;
    ASSERT_GT(scan, 0u);
    // Keeps half of what follows the marker: with the marker at 600 in 5600 bytes, 3100 remain.
    jpeg.resize(scan + (jpeg.size() - scan) / 2);
    Texture2D* t = CreateTexture2DObject(4);
    // The JPEG library treats missing data as a warning and finishes the picture, so the load
    // succeeds at full size.
    EXPECT_TRUE(LoadJPEGIntoTexture(*t, jpeg.data(), jpeg.size()));
    EXPECT_EQ(64, t->GetDataWidth());
    EXPECT_EQ(1u, log.CountContaining("Premature end of JPEG file"));
    DestroySingleObject(t);
}

TEST_F(ImageCodecsTest, UndecodableBytesGiveTheQuestionMark)
{
    const uint8_t junk[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    const uint8_t fakeJpeg[7] = { 0xFF, 0xD8, 0xFF, 0, 0, 0, 0 };
    struct Case
    {
        const void* data;
        size_t size;
    };
    // Covers no data at all, junk of two lengths, and bytes that begin like a JPEG but contain no
    // picture.
    for (const Case& c : { Case{ nullptr, 0 }, Case{ junk, 7 }, Case{ junk, 16 }, Case{ fakeJpeg, 7 } })
    {
        Texture2D* t = CreateTexture2DObject(4);
        // Loading reports success even for these inputs, because the texture receives a substitute
        // picture.
        EXPECT_TRUE(LoadMemoryBufferIntoTexture(*t, c.data, c.size));
        // Asserted because the offsets below assume 8 pixels of 3 bytes, which is 24 bytes a row.
        ASSERT_EQ(8, t->GetDataWidth());
        EXPECT_EQ(kTexFormatRGB24, t->GetTextureFormat());
        const uint8_t* p = t->GetRawImageData();
        // Bottom row: white, red dot in the middle; top-left corner white.
        EXPECT_EQ((std::vector<uint8_t>{ 255, 255, 255 }), std::vector<uint8_t>(p, p + 3));
        EXPECT_EQ((std::vector<uint8_t>{ 255, 0, 0 }), std::vector<uint8_t>(p + 3 * 3, p + 3 * 3 + 3));
        // This is the green byte of the first pixel in memory row 7. It is 255 for white and would
        // be 0 for the red of the mark.
        EXPECT_EQ(255, p[7 * 24 + 1]);
        DestroySingleObject(t);
    }
}

TEST_F(ImageCodecsTest, PalettePNGWithTransparencyGivesAlphaZero)
{
    const std::vector<uint8_t> png = PalettePNGWithTransparency();
    Texture2D* t = CreateTexture2DObject(4);
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*t, png.data(), png.size()));
    EXPECT_EQ(kTexFormatARGB32, t->GetTextureFormat());
    const uint8_t* p = t->GetRawImageData();
    // Memory row 1 is the file's top row: transparent entry, then green.
    EXPECT_EQ(0, p[8 + 0]);
    // Alpha comes first in each pixel and a row takes 8 bytes, so byte 8 is the alpha of the
    // transparent entry and bytes 12 to 15 are the opaque green pixel.
    EXPECT_EQ((std::vector<uint8_t>{ 255, 0, 255, 0 }), std::vector<uint8_t>(p + 12, p + 16));
    EXPECT_EQ(255, p[0]);
    DestroySingleObject(t);
}

TEST_F(ImageCodecsTest, PNGRoundTripOfAScreenshot)
{
    // Our own encoder's output decodes to the same pixels (ARGB32).
    const uint8_t argb[2 * 2 * 4] = { 255, 1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0, 10, 11, 12 };
    std::vector<uint8_t> png;
    // The row stride is 2 pixels * 4 bytes = 8. The cast only drops const to suit the parameter
    // type.
    ASSERT_TRUE(ConvertImageToPNGBuffer(ImageReference(2, 2, 8, kTexFormatARGB32, (void*)argb), png));
    Texture2D* t = CreateTexture2DObject(4);
    ASSERT_TRUE(LoadPNGIntoTexture(*t, png.data(), png.size()));
    // The pixels include alpha 128 and alpha 0, so colours must come back unchanged even where
    // they are fully transparent. Row order has to survive the trip too.
    EXPECT_EQ(0, std::memcmp(argb, t->GetRawImageData(), sizeof(argb)));
    // A truncated PNG is refused.
    Texture2D* u = CreateTexture2DObject(4);
    // Unlike a JPEG cut short, which still loads with a warning, half a PNG makes the load fail.
    EXPECT_FALSE(LoadPNGIntoTexture(*u, png.data(), png.size() / 2));
    DestroySingleObject(u);
    DestroySingleObject(t);
}

TEST_F(ImageCodecsTest, AFewBytesClaimingAHugePictureAreRefusedBeforeTheTextureChanges)
{
    // A small real JPEG whose frame header is made to claim 10000 x 10000.
    std::vector<uint8_t> jpeg = EncodeJPEG(8, 8, 1, std::vector<uint8_t>(64, 128));
    size_t frame = 0;
    // Stops at the first baseline frame marker. The bound of i + 8 keeps the size fields patched
    // below, which end at frame + 8, inside the vector.
    for (size_t i = 0; i + 8 < jpeg.size() && !frame; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            frame = i;
    ASSERT_GT(frame, 0u);
    // After the marker come two length bytes and one precision byte, so height sits at offset 5
    // and width at offset 7. Both are stored high byte first: 10000 is 0x2710, written as 0x27 and
    // 0x10.
    for (size_t at : { frame + 5, frame + 7 })
    {
        jpeg[at] = 10000 >> 8;
        jpeg[at + 1] = 10000 & 0xFF;
    }
    const std::vector<uint8_t> png = PNGFirstRowOnly(10000, 10000);
    struct Case
    {
        const char* name;
        // Refers to the vectors above without copying them, so they must outlive the loop.
        const std::vector<uint8_t>& bytes;
        bool (*load)(Texture2D&, const void*, size_t);
        const char* message;
    };
    for (const Case& c : { Case{ "JPEG", jpeg, &LoadJPEGIntoTexture, "JPEG data of" },
                           Case{ "PNG", png, &LoadPNGIntoTexture, "PNG data of" } })
    {
        SCOPED_TRACE(c.name);
        // Both cases log the same "is too short" text, so without clearing, the second would count
        // 2.
        log.Clear();
        Texture2D* t = CreateTexture2DObject(4);
        // The small picture acts as a witness: if a loader resized the texture before refusing the
        // data, the width checked at the end would no longer be 2.
        ASSERT_TRUE(t->InitTexture(2, 2, kTexFormatRGB24, 0, 1));
        EXPECT_FALSE(c.load(*t, c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(1u, log.CountContaining(c.message));
        EXPECT_EQ(1u, log.CountContaining("is too short for an image of 10000 x 10000"));
        EXPECT_EQ(2, t->GetDataWidth());
        DestroySingleObject(t);
    }
}
