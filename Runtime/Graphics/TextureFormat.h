#pragma once
#include <cstdint>

// Texture format numbers as stored in files and passed to the device.
// Multi-byte pixels are little-endian words with the channel masks given.
enum TextureFormat
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2, // A 0xF000, R 0x0F00, G 0x00F0, B 0x000F
    kTexFormatRGB24 = 3,    // bytes R, G, B
    kTexFormatRGBA32 = 4,   // bytes R, G, B, A
    kTexFormatARGB32 = 5,   // bytes A, R, G, B
    kTexFormatRGBAFloat = 6,
    kTexFormatRGB565 = 7,   // R 0xF800, G 0x07E0, B 0x001F
    kTexFormatRGB24Alt = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
};

// Bytes per pixel of formats 1-9; 0 for every other number (compressed or invalid).
int GetBytesFromTextureFormat(int format);
int GetRowBytesFromWidthAndFormat(int width, int format);
bool IsValidTextureFormat(int format);     // 1-20 and 30-36
bool IsCompressedTextureFormat(int format); // 10-20 and 30-36
// Formats 13-20: the size rounded up to whole blocks.
void GetBlockFormatSize(int format, int width, int height, int& outWidth, int& outHeight);

// Bytes of one level by the format's size rule (PVRTC and ETC count a minimum
// number of pixels rather than whole blocks).
int ComputeImageSize(int width, int height, int format);
// Bytes of levels 0 .. levels-1 together; 0 when width or height is 0.
int ComputeMipChainOffset(int width, int height, int format, int levels);
// Bytes of a whole mip chain down to 1x1.
int ComputeMipChainSize(int width, int height, int format);
// 64-bit forms, for callers that must refuse sizes beyond 32 bits.
int64_t ComputeImageSize64(int width, int height, int format);
int64_t ComputeMipChainSize64(int width, int height, int format);

// Decodes one level of a compressed format into RGBA32 pixels (bytes R, G, B,
// A) whose rows are dstWidth pixels long. Decodes PVRTC (30-33), ETC (34) and
// DXT (10-12); any other format returns false and writes nothing. Pixels are
// written only inside dst's dstWidth x dstHeight (callers give at least the
// level's size; tiny PVRTC levels decode through an internal buffer of the
// format's minimum size). The decoder reads only the bytes the size rule gives
// the level: blocks past them decode as zero bytes.
bool DecodeCompressedImage(int format, int width, int height, const uint8_t* src, int dstWidth, int dstHeight, uint8_t* dst);
