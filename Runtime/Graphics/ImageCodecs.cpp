#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

// The decoders leave their frames by long jump: only plain data lives in
// them, and every engine call that builds strings happens in a helper.

namespace
{
// Level 0 of image 0 of the texture in the wanted size and format, made so when needed.
bool PrepareTextureLevel(Texture2D& texture, int width, int height, int format, ImageReference* out)
{
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != format ||
        !texture.GetRawImageData())
    {
        if (!texture.InitTexture(width, height, format, texture.HasMipMap() ? kTextureInitMipMaps : 0, 1))
            return false;
    }
    return texture.GetImageReference(out, 0, 0);
}

// A file of a few kilobytes may claim a picture of a hundred million pixels;
// the texture for it would be allocated before the data proves to be short.
// A complete image never packs more pixels into its bytes than the format
// allows, so fewer bytes than that mean a cut-off file: refused before the
// texture is touched. Out of line: the caller's frame is left by long jump.
bool ImageDataTooShort(const char* format, uint64_t neededBytes, size_t size, unsigned width, unsigned height)
{
    if (neededBytes <= uint64_t(size))
        return false;
    char text[160];
    std::snprintf(text, sizeof(text), "%s data of %zu bytes is too short for an image of %u x %u", format, size, width, height);
    ErrorString(text);
    return true;
}

// ---------------------------------------------------------------------------
// PNG

struct PNGSource
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

void PNGRead(png_structp png, png_bytep out, png_size_t length)
{
    PNGSource* src = static_cast<PNGSource*>(png_get_io_ptr(png));
    const size_t left = src->size - src->position;
    const size_t n = length < left ? length : left;
    std::memcpy(out, src->data + src->position, n);
    if (n < length)
        std::memset(out + n, 0, length - n);
    src->position += n;
    if (n < length)
        png_error(png, "read past the end of the data");
}

void PNGError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PNGWarningIgnored(png_structp, png_const_charp)
{
}

bool DecodePNG(Texture2D& texture, const uint8_t* bytes, size_t size)
{
    PNGSource source = { bytes, size, 0 };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PNGError, &PNGWarningIgnored);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, &PNGRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // Deflate shrinks by at most 1032:1; the rows carry a filter byte each.
    const uint64_t rawBytes = uint64_t(height) * (uint64_t(png_get_rowbytes(png, info)) + 1);
    if (ImageDataTooShort("PNG", rawBytes / 1032, size, width, height))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    const bool hasTRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTRNS)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_swap_alpha(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTRNS)
        png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row size");

    ImageReference level;
    if (width > 10000 || height > 10000 || !PrepareTextureLevel(texture, int(width), int(height), kTexFormatARGB32, &level))
    {
        // The texture refused the size (and said so).
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, level.GetRowPtr(int(height - 1 - y)), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---------------------------------------------------------------------------
// JPEG

struct JPEGError
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

struct JPEGSource
{
    jpeg_source_mgr manager;
    JOCTET endOfImage[2];
};

void LogJPEGMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    WarningString(text);
}

void JPEGErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JPEGError*>(info->err)->jump, 1);
}

void JPEGSourceNothing(j_decompress_ptr)
{
}

boolean JPEGFill(j_decompress_ptr info)
{
    // The data ran out: warn and end the image so what was read still decodes.
    JPEGSource* src = reinterpret_cast<JPEGSource*>(info->src);
    info->err->msg_code = JWRN_JPEG_EOF;
    (*info->err->emit_message)(reinterpret_cast<j_common_ptr>(info), -1);
    src->endOfImage[0] = 0xFF;
    src->endOfImage[1] = JPEG_EOI;
    src->manager.next_input_byte = src->endOfImage;
    src->manager.bytes_in_buffer = 2;
    return TRUE;
}

void JPEGSkip(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = info->src;
    while (count > long(src->bytes_in_buffer))
    {
        count -= long(src->bytes_in_buffer);
        (*src->fill_input_buffer)(info);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void InstallMemorySource(j_decompress_ptr info, const uint8_t* data, size_t size)
{
    if (!info->src)
        info->src = static_cast<jpeg_source_mgr*>((*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JPEGSource)));
    jpeg_source_mgr* src = info->src;
    src->init_source = &JPEGSourceNothing;
    src->fill_input_buffer = &JPEGFill;
    src->skip_input_data = &JPEGSkip;
    src->resync_to_restart = &jpeg_resync_to_restart;
    src->term_source = &JPEGSourceNothing;
    src->next_input_byte = data;
    src->bytes_in_buffer = size;
}

bool DecodeJPEG(Texture2D& texture, const uint8_t* bytes, size_t size)
{
    jpeg_decompress_struct info;
    JPEGError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JPEGErrorExit;
    error.manager.output_message = &LogJPEGMessage;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    InstallMemorySource(&info, bytes, size);
    jpeg_read_header(&info, TRUE);
    // Every 8x8 block of a complete image costs at least one bit.
    const uint64_t blocks = ((uint64_t(info.image_width) + 7) / 8) * ((uint64_t(info.image_height) + 7) / 8);
    if (ImageDataTooShort("JPEG", blocks / 8, size, info.image_width, info.image_height))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Grey images are widened to RGB by the library: a per-pixel loop of ours
    // made a large grey image take seconds.
    if (info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);

    const uint64_t stride = uint64_t(info.output_width) * uint64_t(info.output_components);
    ImageReference level;
    if (stride == 0 || stride > 0x7fffffff || info.output_components != 3 ||
        !PrepareTextureLevel(texture, int(info.output_width), int(info.output_height), kTexFormatRGB24, &level))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, JDIMENSION(stride), 1);
    const int height = int(info.output_height), width = int(info.output_width);
    while (info.output_scanline < info.output_height)
    {
        const int k = int(info.output_scanline);
        if (jpeg_read_scanlines(&info, row, 1) != 1)
            break;
        uint8_t* dst = level.GetRowPtr(height - 1 - k);
        // This library delivers R, G, B in order: no reversal.
        std::memcpy(dst, row[0], size_t(width) * 3);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// 8x8 RGB24, bottom row first: a red question mark on white.
const char* const kPlaceholderRows[8] = {
    // top row last in memory, so listed here from the bottom up
    "...XX...",
    "........",
    "...XX...",
    "...XX...",
    "....XX..",
    ".....XX.",
    ".XX..XX.",
    "..XXXX..",
};
} // namespace

bool LoadPNGIntoTexture(Texture2D& texture, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size < 8 || png_sig_cmp(const_cast<png_bytep>(bytes), 0, 8) != 0)
        return false;
    return DecodePNG(texture, bytes, size);
}

bool LoadJPEGIntoTexture(Texture2D& texture, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Bytes that do not start a JPEG stream are not handed to the library,
    // which would only report them as not a JPEG.
    if (!bytes || size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    return DecodeJPEG(texture, bytes, size);
}

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const void* data, size_t size)
{
    if (!LoadJPEGIntoTexture(texture, data, size) && !LoadPNGIntoTexture(texture, data, size))
    {
        if (texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1))
        {
            uint8_t* p = texture.GetRawImageData();
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x, p += 3)
                {
                    const bool mark = kPlaceholderRows[y][x] == 'X';
                    p[0] = 255;
                    p[1] = p[2] = mark ? 0 : 255;
                }
        }
    }
    texture.UpdateImageData();
    return true;
}
