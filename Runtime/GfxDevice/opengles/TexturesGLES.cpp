/*
 * Picks a pixel format GL can take for a texture, brings the pixels into it and sends them to GL.
 * SelectUploadFormat chooses between the texture's own format and a substitute, and GLFormatFor
 * turns that choice into GL enums. Whole-texture uploads and rectangle updates both start from it,
 * so a rectangle arrives in the layout its texture already has. On the way, pixels are decoded,
 * swizzled, converted or passed through untouched, with a temporary buffer that lasts for the one
 * call.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <string>
#include <vector>

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

namespace
{
// A positive internalFormat can go to GL as it is. Zero or -1 calls for a substitute, named by
// fallback; a fallback of 0 makes SelectUploadFormat return RGBA32.
struct GLFormatRow
{
    int internalFormat, format, type, fallback;
};

// Indexed by texture format; rows not listed are zero.
GLFormatRow GLFormatFor(int format)
{
    switch (format)
    {
    case 1: return { GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0 };
    case 2: return { GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0 };
    case 3: return { GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 0 };
    case 4: return { GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0 };
    case 5: return { -1, -1, -1, 4 };
    case 6: return { 0, 0, 0, 4 };
    case 7: return { GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0 };
    case 8: return { -1, -1, -1, 3 };
    case 9: return { -1, -1, -1, 1 };
    // Compressed rows need no format or type, since glCompressedTexImage2D takes the internal
    // format and a byte size instead.
    case 10: return { GL_COMPRESSED_RGB_S3TC_DXT1_EXT, -1, -1, 0 };
    case 11: return { GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, -1, -1, 0 };
    case 12: return { GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, -1, -1, 0 };
    case 30: return { GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, -1, -1, 0 };
    case 31: return { GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, -1, -1, 0 };
    case 32: return { GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, -1, -1, 0 };
    case 33: return { GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, -1, -1, 0 };
    case 34: return { GL_ETC1_RGB8_OES, -1, -1, 0 };
    case 35:
    case 36: return { -1, -1, -1, 0 };
    default: return { 0, 0, 0, 0 };
    }
}

bool FormatSupported(int format)
{
    return format >= 0 && format < kTextureFormatCount && gGraphicsCaps.supportsTextureFormat[format];
}

// Source ARGB4444 words to GL's RGBA order.
void SwizzleARGB4444(const uint8_t* src, size_t pixels, std::vector<uint8_t>& out)
{
    out.resize(pixels * 2);
    for (size_t i = 0; i < pixels; ++i)
    {
        const uint16_t v = uint16_t(src[i * 2] | (src[i * 2 + 1] << 8));
        // Rotating left by four bits moves alpha from the top nibble to the bottom: bytes 34 12
        // give v = 0x1234 and w = 0x2341, stored as 41 23.
        const uint16_t w = uint16_t((v << 4) | (v >> 12));
        out[i * 2] = uint8_t(w);
        out[i * 2 + 1] = uint8_t(w >> 8);
    }
}

// Converts one rectangle of uncompressed pixels into the upload format.
void ConvertPixels(const uint8_t* src, int width, int height, int srcFormat, int dstFormat, std::vector<uint8_t>& out)
{
    const size_t pixels = size_t(width) * height;
    out.assign(pixels * GetBytesFromTextureFormat(dstFormat) + 4, 0);
    if (srcFormat == kTexFormatAlpha16 && dstFormat == kTexFormatAlpha8)
    {
        // The converter takes no 16-bit alpha: keep the high byte.
        for (size_t i = 0; i < pixels; ++i)
            out[i] = src[i * 2 + 1];
        return;
    }
    BlitImage(ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, dstFormat), dstFormat, out.data()),
              ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, srcFormat), srcFormat, const_cast<uint8_t*>(src)),
              kImageBlitCopy);
}
} // namespace

// Fills the bits below the highest set bit of v - 1, then adds one. Subtracting first keeps exact
// powers unchanged: 8 becomes 7 and returns to 8, while 5 becomes 4, fills to 7 and gives 8. Zero
// gives 0, as does a 32-bit value above 2^31, where the sum wraps.
int NextPowerOfTwo(unsigned v)
{
    if (v == 0)
        return 0;
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int(v + 1);
}

// compressed selects the GL upload call and decompress asks the caller to decode first; the two
// are never true together. A DXT5 texture the GPU lacks comes back as RGBA32 with decompress set.
int SelectUploadFormat(int format, bool& compressed, bool& decompress)
{
    compressed = IsCompressedTextureFormat(format);
    decompress = false;
    const GLFormatRow row = GLFormatFor(format);
    if (row.internalFormat > 0 && FormatSupported(format))
        return format;
    if (compressed)
    {
        compressed = false;
        decompress = true;
        if (format >= 30 && format <= 33)
            PrintConsoleMessage("WARNING: PVRTC texture format is not supported, decompressing texture\n");
        else if (format >= 10 && format <= 12)
            PrintConsoleMessage("WARNING: DXT texture format is not supported, decompressing texture\n");
        else if (format == 34)
            PrintConsoleMessage("WARNING: ETC texture format is not supported, decompressing texture\n");
        else if (format == 35 || format == 36)
            PrintConsoleMessage("WARNING: ATC texture format is not supported, decompressing texture\n");
    }
    // The compressed rows have no fallback, so they end as RGBA32, matching the four bytes per
    // pixel UploadTexture2D allocates for the decoder.
    return row.fallback ? row.fallback : kTexFormatRGBA32;
}

// Walks the mip chain in data, finest level first and packed without gaps, and uploads the levels
// that fit. Levels before skipMipLevels or larger than the GPU limit are stepped over but still
// advance src. Null data uploads nothing.
void GfxDevice::UploadTexture2D(int texture, int dimension, const uint8_t* data, int width, int height, int format, int mipCount, int uploadFlags, int skipMipLevels)
{
    if (dimension != 2)
    {
        ErrorString("Incorrect texture dimension! (dimension = " + std::to_string(dimension) + ")");
        return;
    }
    GLESFunctions& gl = *gGLES;
    bool compressed = false, decompress = false;
    const int uploadFormat = SelectUploadFormat(format, compressed, decompress);
    const GLFormatRow row = GLFormatFor(uploadFormat);
    SetTexture(0, texture, 2);
    // Rows are packed tightly. With GL's default alignment of 4, a three-pixel RGB row of 9 bytes
    // would be read as 12 and the image would shear.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    mipCount = std::max(mipCount, 1);
    // Clamped so that the smallest level stays a candidate: with 5 levels and 9 to skip, base is
    // 4.
    const int base = std::max(0, std::min(mipCount - 1, skipMipLevels));
    if (gGraphicsCaps.hasMipMaxLevel)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, mipCount - 1);
    const int maxSize = std::max(gGraphicsCaps.maxTextureSize, 1);
    // Ends as the highest mip number a texture of maxSize can have: 2048 gives 11, since 2 << 10
    // still fits and 2 << 11 does not.
    int last = 0;
    while ((2 << last) <= maxSize)
        ++last;

    std::vector<uint8_t> temp;
    const uint8_t* src = data;
    int w = width, h = height;
    // GL levels count from the first level that is uploaded: a texture whose
    // finest levels are too large must still have a level 0.
    int glLevel = 0;
    bool undecodableReported = false;
    for (int j = 0; j < mipCount; ++j)
    {
        // Measured in the source format, because this is the step to the next level in data, not
        // the size sent to GL.
        const int levelBytes = ComputeImageSize(w, h, format);
        if (j >= base && w <= maxSize && h <= maxSize && src)
        {
            const uint8_t* pixels = src;
            bool skip = false;
            if (decompress)
            {
                temp.assign(size_t(w) * h * 4, 0);
                if (!DecodeCompressedImage(format, w, h, src, w, h, temp.data()))
                {
                    if (!undecodableReported)
                        ErrorString("Texture format " + std::to_string(format) + " can not be decompressed: its levels are not uploaded");
                    undecodableReported = true;
                    skip = true;
                }
                else if (format == kTexFormatDXT3 || format == kTexFormatDXT5)
                {
                    // Our decoder already writes R, G, B, A; the byte reversal
                    // this step once did undid a decoder that wrote them reversed.
                    PrintConsoleMessage("swapping DXT channels\n");
                }
                pixels = temp.data();
            }
            else if (uploadFormat == format)
            {
                // GL_UNSIGNED_SHORT_4_4_4_4 wants alpha in the lowest nibble, so this format is
                // rearranged even though it is uploaded natively.
                if (format == kTexFormatARGB4444)
                {
                    SwizzleARGB4444(src, size_t(w) * h, temp);
                    pixels = temp.data();
                }
            }
            else
            {
                ConvertPixels(src, w, h, format, uploadFormat, temp);
                pixels = temp.data();
            }

            if (!skip && glLevel <= last)
            {
                if (row.internalFormat < 1)
                {
                    ErrorString("Format not supported: " + std::to_string(uploadFormat) + "!");
                    return;
                }
                if (compressed)
                    gl.glCompressedTexImage2D(GL_TEXTURE_2D, glLevel, row.internalFormat, w, h, 0, ComputeImageSize(w, h, uploadFormat), pixels);
                else
                    gl.glTexImage2D(GL_TEXTURE_2D, glLevel, row.internalFormat, w, h, 0, row.format, row.type, pixels);
            }
            if (!skip)
                ++glLevel;
        }
        src = src ? src + levelBytes : nullptr;
        // Sizes halve but stop at 1: 8x2, 4x1, 2x1, 1x1.
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
}

// Repeats the format choice of UploadTexture2D, because GL ES needs the rectangle's format to
// match the texture's. mipLevel goes to GL unchanged, so it counts GL levels, where 0 is the first
// level uploaded. data holds just the rectangle, with no padding between rows.
void GfxDevice::UploadTextureSubData2D(int texture, const uint8_t* data, int mipLevel, int x, int y, int width, int height, int format)
{
    GLESFunctions& gl = *gGLES;
    bool compressed = false, decompress = false;
    const int uploadFormat = SelectUploadFormat(format, compressed, decompress);
    const GLFormatRow row = GLFormatFor(uploadFormat);
    SetTexture(0, texture, 2);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (compressed || decompress || row.internalFormat < 1 || !data)
        return; // compressed rectangles are not updated in place
    std::vector<uint8_t> temp;
    const uint8_t* pixels = data;
    if (uploadFormat == format)
    {
        if (format == kTexFormatARGB4444)
        {
            SwizzleARGB4444(data, size_t(width) * height, temp);
            pixels = temp.data();
        }
    }
    else
    {
        ConvertPixels(data, width, height, format, uploadFormat, temp);
        pixels = temp.data();
    }
    gl.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.format, row.type, pixels);
}

// filter 0 is nearest, 1 is linear within one mip level and 2 also blends between levels; wrap 1
// clamps and other values repeat. GL stores these settings in the bound texture, hence the bind
// first.
void GfxDevice::SetTextureParams(int texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap)
{
    GLESFunctions& gl = *gGLES;
    SetTexture(0, texture, dimension);
    if (gGraphicsCaps.hasAnisoFilter)
        gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(std::min(anisoLevel, gGraphicsCaps.maxAnisoLevel)));
    const GLint wrapMode = wrap == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
    // A mipmap filter on a texture without mip levels would make it incomplete, so blending
    // between levels falls back to plain linear.
    if (filter == 2 && !hasMipMap)
    {
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        return;
    }
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
    GLint minFilter;
    if (hasMipMap)
        minFilter = filter == 0 ? GL_NEAREST_MIPMAP_NEAREST : (filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    else
        minFilter = filter == 0 ? GL_NEAREST : GL_LINEAR;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
}
