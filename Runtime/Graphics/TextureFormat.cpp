/*
 * Works out how many bytes a texture level or mip chain takes in each format, and turns DXT, ETC
 * and PVRTC levels into 4-byte RGBA pixels. Sizes are calculated in 64 bits, and the int versions
 * only narrow the result. DecodeCompressedImage is the entry to the decoders: DXT and ETC go block
 * by block through FetchBlock, a block decoder and StoreBlock, while PVRTC is decoded as a whole
 * level, because its pixels depend on neighbouring blocks. The decoders use the size functions to
 * know where the source data ends. Nothing here keeps state between calls.
 */
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Geometry/BitUtility.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Indexed by format number. Entry 0 is a placeholder, so that formats 1 to 9 need no offset.
const int kBytesPerPixel[10] = { 0, 1, 2, 3, 4, 4, 16, 2, 3, 2 };

// Block footprint in pixels and storage density, used to round a level up to whole blocks.
struct BlockFormat
{
    int width, height, bitsPerPixel;
};
// Formats 13-20.
const BlockFormat kBlockFormats[8] = {
    { 8, 8, 4 }, { 8, 4, 8 }, { 8, 4, 8 }, { 4, 4, 16 }, { 4, 4, 16 }, { 4, 4, 16 }, { 4, 4, 32 }, { 8, 8, 4 },
};
} // namespace

// Returns 0 for anything outside 1 to 9, block-compressed formats included, so a caller must not
// divide by the result unchecked.
int GetBytesFromTextureFormat(int format)
{
    return format >= 1 && format <= 9 ? kBytesPerPixel[format] : 0;
}

// Meaningful for uncompressed formats only; the others give 0 because they have no bytes per
// pixel.
int GetRowBytesFromWidthAndFormat(int width, int format)
{
    return width * GetBytesFromTextureFormat(format);
}

bool IsValidTextureFormat(int format)
{
    return (format >= 1 && format <= 20) || (format >= 30 && format <= 36);
}

bool IsCompressedTextureFormat(int format)
{
    return (format >= 10 && format <= 20) || (format >= 30 && format <= 36);
}

// Rounds both sides up to whole blocks for formats 13 to 20 and hands back other sizes unchanged.
// With 8x8 blocks, 10x10 becomes 16x16, since (10 + 7) / 8 * 8 = 16.
void GetBlockFormatSize(int format, int width, int height, int& outWidth, int& outHeight)
{
    outWidth = width;
    outHeight = height;
    if (format < 13 || format > 20)
        return;
    const BlockFormat& b = kBlockFormats[format - 13];
    outWidth = (width + b.width - 1) / b.width * b.width;
    outHeight = (height + b.height - 1) / b.height * b.height;
}

int64_t ComputeImageSize64(int width, int height, int format)
{
    // Widened before any multiplication, so that large sides cannot overflow an int.
    const int64_t w = width, h = height;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
        // Partial blocks count as whole ones: a 5x5 level has 2 x 2 blocks, so 32 bytes at 8 bytes
        // a block.
        return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
        return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // A PVRTC level never takes less than a minimum footprint, so the small mips all cost the
        // same: 4x4 at 4 bits counts as 8x8, which is 32 bytes.
        return (std::max<int64_t>(w, 8) * std::max<int64_t>(h, 8) * 4 + 7) / 8;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return (std::max<int64_t>(w, 16) * std::max<int64_t>(h, 8) * 2 + 7) / 8;
    case kTexFormatETC_RGB4:
        return (std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) * 4 + 7) / 8;
    default:
        break;
    }
    if (format >= 13 && format <= 20)
    {
        int bw = 0, bh = 0;
        GetBlockFormatSize(format, width, height, bw, bh);
        return int64_t(bw) * bh * kBlockFormats[format - 13].bitsPerPixel / 8;
    }
    // A format that no branch above handles has 0 bytes per pixel, so its size comes out as 0.
    return w * GetBytesFromTextureFormat(format) * h;
}

// Narrows without a check, so the result is only meaningful when the size fits an int; use the
// 64-bit version to test for that.
int ComputeImageSize(int width, int height, int format)
{
    return int(ComputeImageSize64(width, height, format));
}

// Sums the sizes of the first levels mips, which is also the byte offset of mip number levels. An
// empty image gives 0.
static int64_t MipChainOffset64(int width, int height, int format, int levels)
{
    if (width == 0 || height == 0)
        return 0;
    int64_t total = 0;
    for (int n = 0; n < levels; ++n)
    {
        // Each side halves, rounding down, and stops at 1, so 8x2 goes on as 4x1, 2x1, 1x1.
        // Shifting an int by 32 or more is undefined, hence the test on n.
        const int w = n > 31 ? 1 : std::max(1, width >> n);
        const int h = n > 31 ? 1 : std::max(1, height >> n);
        total += ComputeImageSize64(w, h, format);
    }
    return total;
}

int ComputeMipChainOffset(int width, int height, int format, int levels)
{
    return int(MipChainOffset64(width, height, format, levels));
}

// The longer side sets the count: 10x3 has its highest bit at index 3, so 4 levels (10, 5, 2, 1).
// The inner 1 keeps the argument above zero for an empty image.
static int MipCount(int width, int height)
{
    return 1 + HighestBitIndex(uint32_t(std::max(std::max(width, height), 1)));
}

int64_t ComputeMipChainSize64(int width, int height, int format)
{
    return MipChainOffset64(width, height, format, MipCount(width, height));
}

int ComputeMipChainSize(int width, int height, int format)
{
    return int(ComputeMipChainSize64(width, height, format));
}

// ---------------------------------------------------------------------------
// Block helpers

namespace
{
// Copies the 4x4 block at (bx, by) into dst, clipped to dst's size.
void StoreBlock(const uint8_t block[16][4], int bx, int by, int dstWidth, int dstHeight, uint8_t* dst)
{
    for (int j = 0; j < 4; ++j)
    {
        const int y = by * 4 + j;
        if (y >= dstHeight)
            break;
        for (int i = 0; i < 4; ++i)
        {
            const int x = bx * 4 + i;
            if (x >= dstWidth)
                break;
            // dst is tightly packed at 4 bytes a pixel. The index is widened to size_t before
            // multiplying, so big images do not overflow int.
            std::memcpy(dst + (size_t(y) * dstWidth + x) * 4, block[j * 4 + i], 4);
        }
    }
}

// A block of blockBytes at index from a level of levelBytes; bytes past the
// level read as zero.
void FetchBlock(const uint8_t* src, int64_t levelBytes, int64_t index, int blockBytes, uint8_t* out)
{
    // Cleared first, so a block that is cut short or lies wholly past the end still has defined
    // bytes.
    std::memset(out, 0, blockBytes);
    const int64_t at = index * blockBytes;
    if (at >= levelBytes)
        return;
    // Copies only what the level still holds. An ETC level of 5x5 counts (5 * 5 * 4 + 7) / 8 = 13
    // bytes while the decoder walks four blocks, so the second block gets 5 bytes and the last two
    // stay zero.
    std::memcpy(out, src + at, size_t(std::min<int64_t>(blockBytes, levelBytes - at)));
}

// ---------------------------------------------------------------------------
// ETC1

const int kEtcModifiers[8][2] = {
    { 2, 8 }, { 5, 17 }, { 9, 29 }, { 13, 42 }, { 18, 60 }, { 24, 80 }, { 33, 106 }, { 47, 183 },
};

inline uint8_t Clamp255(int v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Splits the block into two halves, each with its own base colour and modifier row, then shifts
// each pixel's base by one of four modifiers. All three channels move by the same amount, and
// alpha is always 255.
void DecodeETC1Block(const uint8_t* b, uint8_t out[16][4])
{
    const bool diff = (b[3] & 2) != 0;
    const bool flip = (b[3] & 1) != 0;
    const int table[2] = { b[3] >> 5, (b[3] >> 2) & 7 };
    int base[2][3];
    if (diff)
    {
        for (int c = 0; c < 3; ++c)
        {
            // Differential mode: a 5-bit base plus a signed 3-bit step for the second half. Byte
            // 0x87 gives v = 16 and d = 7 - 8 = -1, so v2 = 15; repeating the top bits widens
            // these to 132 and 123.
            const int v = b[c] >> 3;
            int d = b[c] & 7;
            if (d >= 4)
                d -= 8;
            const int v2 = (v + d) & 31;
            base[0][c] = (v << 3) | (v >> 2);
            base[1][c] = (v2 << 3) | (v2 >> 2);
        }
    }
    else
    {
        for (int c = 0; c < 3; ++c)
        {
            // Individual mode: each half has its own 4-bit value, and times 17 maps 0..15 exactly
            // onto 0..255.
            base[0][c] = (b[c] >> 4) * 17;
            base[1][c] = (b[c] & 15) * 17;
        }
    }
    // The two selector bits of a pixel lie in separate 16-bit planes, both stored high byte first.
    const uint32_t msb = (uint32_t(b[4]) << 8) | b[5];
    const uint32_t lsb = (uint32_t(b[6]) << 8) | b[7];
    for (int x = 0; x < 4; ++x)
    {
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y; // pixel indices run down the columns
            // With flip set the halves lie above each other, otherwise side by side.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int sel = int(((msb >> i) & 1) << 1 | ((lsb >> i) & 1));
            const int* m = kEtcModifiers[table[sub]];
            // The high selector bit is the sign and the low one picks the larger modifier.
            const int mod = sel == 0 ? m[0] : sel == 1 ? m[1] : sel == 2 ? -m[0] : -m[1];
            uint8_t* p = out[y * 4 + x];
            p[0] = Clamp255(base[sub][0] + mod);
            p[1] = Clamp255(base[sub][1] + mod);
            p[2] = Clamp255(base[sub][2] + mod);
            p[3] = 255;
        }
    }
}

// ---------------------------------------------------------------------------
// DXT

void Expand565(uint16_t c, int out[3])
{
    // The top bits are repeated in the freed low bits, so full intensity reaches 255 rather than
    // 248 (252 for green).
    out[0] = ((c >> 8) & 0xf8) | ((c >> 13) & 0x7);
    out[1] = ((c >> 3) & 0xfc) | ((c >> 9) & 0x3);
    out[2] = ((c << 3) & 0xf8) | ((c >> 2) & 0x7);
}

// Interpolation between two endpoints with an 8-bit weight (k/n of 255,
// rounded down) and a flooring shift: the driver's own arithmetic, which the
// decoded pixels must match to the byte.
inline int Lerp8(int a, int b, int weight)
{
    // The floor makes direction matter: from 0 to 255 with weight 85 gives 21675 >> 8 = 84, but
    // from 255 to 0 with weight 170 gives 255 - 170 = 85. Swapping the endpoints or rounding would
    // therefore change decoded bytes.
    return a + (((b - a) * weight) >> 8);
}

// The colour part of every DXT block: DXT1 alone has the three-colour mode.
void DecodeDXTColors(const uint8_t* b, bool allowThreeColor, uint8_t out[16][4])
{
    const uint16_t c0 = uint16_t(b[0] | (b[1] << 8));
    const uint16_t c1 = uint16_t(b[2] | (b[3] << 8));
    int col[4][3];
    Expand565(c0, col[0]);
    Expand565(c1, col[1]);
    // The order of the endpoints picks the mode, but only for DXT1. In three-colour mode code 2 is
    // the midpoint and code 3 is black, still with alpha 255.
    const bool four = !allowThreeColor || c0 > c1;
    for (int c = 0; c < 3; ++c)
    {
        if (four)
        {
            col[2][c] = Lerp8(col[0][c], col[1][c], 85);
            col[3][c] = Lerp8(col[0][c], col[1][c], 170);
        }
        else
        {
            col[2][c] = (col[0][c] + col[1][c] + 1) >> 1;
            col[3][c] = 0;
        }
    }
    // Two bits per pixel, row by row, starting at the lowest bit.
    const uint32_t bits = uint32_t(b[4]) | (uint32_t(b[5]) << 8) | (uint32_t(b[6]) << 16) | (uint32_t(b[7]) << 24);
    for (int i = 0; i < 16; ++i)
    {
        const int code = (bits >> (2 * i)) & 3;
        out[i][0] = uint8_t(col[code][0]);
        out[i][1] = uint8_t(col[code][1]);
        out[i][2] = uint8_t(col[code][2]);
        out[i][3] = 255;
    }
}

// Overwrites only the alpha: 4 bits per pixel, low nibble first, widened by 17 so that 15 becomes
// 255.
void DecodeDXT3Alpha(const uint8_t* b, uint8_t out[16][4])
{
    for (int i = 0; i < 16; ++i)
    {
        const int v = (b[i / 2] >> ((i & 1) * 4)) & 15;
        out[i][3] = uint8_t(v * 17);
    }
}

// Builds an eight-entry alpha table from two endpoints and looks up 3 bits per pixel. Only the
// alpha bytes are written.
void DecodeDXT5Alpha(const uint8_t* b, uint8_t out[16][4])
{
    const int a0 = b[0], a1 = b[1];
    int a[8];
    a[0] = a0;
    a[1] = a1;
    if (a0 > a1)
    {
        // Six steps between the endpoints, with weights 36, 72, 109, 145, 182 and 218.
        for (int i = 1; i < 7; ++i)
            a[i + 1] = Lerp8(a0, a1, i * 255 / 7);
    }
    else
    {
        // Equal or ascending endpoints get four steps only, which leaves room for exact 0 and 255.
        for (int i = 1; i < 5; ++i)
            a[i + 1] = Lerp8(a0, a1, i * 255 / 5);
        a[6] = 0;
        a[7] = 255;
    }
    // The 48 index bits are gathered into one integer because a 3-bit index can straddle two
    // bytes.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(b[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i][3] = uint8_t(a[(bits >> (3 * i)) & 7]);
}

// width and height describe the source level and set the block grid; dstWidth and dstHeight only
// set the row stride and the clipping. Whole blocks are stored, so a 5x5 level in an 8x8 target
// also writes the padding pixels.
void DecodeBlockImage(int format, int width, int height, const uint8_t* src, int dstWidth, int dstHeight, uint8_t* dst)
{
    const int blockBytes = (format == kTexFormatDXT1 || format == kTexFormatETC_RGB4) ? 8 : 16;
    const int64_t levelBytes = ComputeImageSize64(width, height, format);
    const int bw = (width + 3) / 4, bh = (height + 3) / 4;
    uint8_t block[16];
    uint8_t pixels[16][4];
    for (int by = 0; by < bh; ++by)
    {
        for (int bx = 0; bx < bw; ++bx)
        {
            FetchBlock(src, levelBytes, int64_t(by) * bw + bx, blockBytes, block);
            switch (format)
            {
            case kTexFormatETC_RGB4:
                DecodeETC1Block(block, pixels);
                break;
            case kTexFormatDXT1:
                DecodeDXTColors(block, true, pixels);
                break;
            case kTexFormatDXT3:
                // Colours sit in the second 8 bytes and must be decoded first: DecodeDXTColors
                // sets every alpha to 255, which the alpha pass then replaces.
                DecodeDXTColors(block + 8, false, pixels);
                DecodeDXT3Alpha(block, pixels);
                break;
            default:
                DecodeDXTColors(block + 8, false, pixels);
                DecodeDXT5Alpha(block, pixels);
                break;
            }
            StoreBlock(pixels, bx, by, dstWidth, dstHeight, dst);
        }
    }
}

// ---------------------------------------------------------------------------
// PVRTC (version 1)

struct ColorI
{
    int r, g, b, a;
};

// Colour A: the low half of the colour word (bit 0 is the mode flag).
ColorI PvrColorA(uint32_t w)
{
    ColorI c;
    // Bit 15 marks an opaque colour. Blue has just 4 bits here, because the mode flag takes bit 0,
    // so its top bit is repeated to make five.
    if (w & 0x8000)
    {
        c.r = (w & 0x7c00) >> 10;
        c.g = (w & 0x3e0) >> 5;
        c.b = (w & 0x1e) | ((w & 0x1e) >> 4);
        c.a = 0xf;
    }
    else
    {
        c.r = ((w & 0xf00) >> 7) | ((w & 0xf00) >> 11);
        c.g = ((w & 0xf0) >> 3) | ((w & 0xf0) >> 7);
        c.b = ((w & 0xe) << 1) | ((w & 0xe) >> 2);
        // The 3-bit alpha lands in bits 1 to 3, so it takes even values up to 14 and only opaque
        // colours reach 15.
        c.a = (w & 0x7000) >> 11;
    }
    return c;
}

// Colour B, the high half of the word. It shares its bits with no flag, so blue has its full 5
// bits when opaque and 4 otherwise.
ColorI PvrColorB(uint32_t w)
{
    ColorI c;
    if (w & 0x80000000u)
    {
        c.r = (w & 0x7c000000) >> 26;
        c.g = (w & 0x3e00000) >> 21;
        c.b = (w & 0x1f0000) >> 16;
        c.a = 0xf;
    }
    else
    {
        c.r = ((w & 0xf000000) >> 23) | ((w & 0xf000000) >> 27);
        c.g = ((w & 0xf00000) >> 19) | ((w & 0xf00000) >> 23);
        c.b = ((w & 0xf0000) >> 15) | ((w & 0xf0000) >> 19);
        c.a = (w & 0x70000000) >> 27;
    }
    return c;
}

// Turns block coordinates into the storage index by interleaving their bits, y in the even places
// and x in the odd ones. For power-of-two sizes, what is left of the longer side goes on top: in a
// 4x2 grid, x = 3, y = 1 gives 3 from the interleaved bits plus 4, so 7.
uint32_t TwiddleUV(uint32_t xSize, uint32_t ySize, uint32_t x, uint32_t y)
{
    uint32_t minimum = xSize, rest = y;
    if (ySize < xSize)
    {
        minimum = ySize;
        rest = x;
    }
    uint32_t twiddled = 0, src = 1, dst = 1;
    int shift = 0;
    while (src < minimum)
    {
        if (y & src)
            twiddled |= dst;
        if (x & src)
            twiddled |= dst << 1;
        src <<= 1;
        dst <<= 2;
        ++shift;
    }
    return twiddled | ((rest >> shift) << (2 * shift));
}

// A view of one level's blocks; it does not own src.
struct PvrLevel
{
    const uint8_t* src;
    int64_t bytes;
    int blocksX, blocksY;
    int blockWidth; // 4 or 8

    void Words(int bx, int by, uint32_t& modulation, uint32_t& color) const
    {
        uint8_t b[8];
        FetchBlock(src, bytes, TwiddleUV(uint32_t(blocksX), uint32_t(blocksY), uint32_t(bx), uint32_t(by)), 8, b);
        modulation = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        color = uint32_t(b[4]) | (uint32_t(b[5]) << 8) | (uint32_t(b[6]) << 16) | (uint32_t(b[7]) << 24);
    }
};

// Works in two passes: the first unpacks the endpoints and modulation values of all blocks, the
// second blends them per pixel. The second needs the first complete, since a pixel reads
// neighbouring blocks with wraparound. out must hold fullW * fullH * 4 bytes.
void DecodePVRTC(const uint8_t* src, int width, int height, bool twoBit, int format, uint8_t* out)
{
    // width and height here are the padded size (at least 16x8 or 8x8).
    const int bw = twoBit ? 8 : 4;
    PvrLevel level{ src, ComputeImageSize64(width, height, format), std::max(width / bw, 2), std::max(height / 4, 2), bw };
    const int fullW = level.blocksX * bw, fullH = level.blocksY * 4;

    // Per pixel: the stored 2-bit value and the mode of its block
    // (0 direct, 1 both neighbours, 2 horizontal, 3 vertical; 4 bpp: 0 or punch-through 1).
    std::vector<uint8_t> values(size_t(fullW) * fullH), modes(size_t(fullW) * fullH);
    std::vector<ColorI> colorA(size_t(level.blocksX) * level.blocksY), colorB(colorA.size());
    for (int by = 0; by < level.blocksY; ++by)
    {
        for (int bx = 0; bx < level.blocksX; ++bx)
        {
            uint32_t bits = 0, color = 0;
            level.Words(bx, by, bits, color);
            colorA[size_t(by) * level.blocksX + bx] = PvrColorA(color);
            colorB[size_t(by) * level.blocksX + bx] = PvrColorB(color);
            int mode = int(color & 1);
            if (twoBit && mode)
            {
                // Bits 0 and 20 are the low bits of two stored values, borrowed as flags: bit 0
                // selects one-direction filtering and bit 20 its axis. Each is then refilled from
                // the bit above it, so those two values can only be 0 or 3. This must happen
                // before the values are unpacked.
                if (bits & 1)
                {
                    mode = (bits & (1u << 20)) ? 3 : 2;
                    if (bits & (1u << 21))
                        bits |= 1u << 20;
                    else
                        bits &= ~(1u << 20);
                }
                if (bits & 2)
                    bits |= 1;
                else
                    bits &= ~1u;
            }
            for (int y = 0; y < 4; ++y)
            {
                for (int x = 0; x < bw; ++x)
                {
                    const size_t at = size_t(by * 4 + y) * fullW + bx * bw + x;
                    modes[at] = uint8_t(mode);
                    if (!twoBit)
                    {
                        values[at] = uint8_t(bits & 3);
                        bits >>= 2;
                    }
                    else if (mode == 0)
                    {
                        // One bit per pixel, spread to 0 or 3 so that it shares the weight table
                        // and selects a pure endpoint.
                        values[at] = (bits & 1) ? 3 : 0;
                        bits >>= 1;
                    }
                    else if (((x ^ y) & 1) == 0)
                    {
                        // Only every other pixel is stored, in a checkerboard: 16 values of 2 bits
                        // fill the 32-bit word. The gaps are interpolated in the second pass.
                        values[at] = uint8_t(bits & 3);
                        bits >>= 2;
                    }
                }
            }
        }
    }

    static const int kWeights[4] = { 0, 3, 5, 8 };
    // Wraps around the edges, so x = -1 reads the last column. Adding the size once is enough for
    // the single-pixel steps used below.
    auto valueAt = [&](int x, int y) {
        x = (x + fullW) % fullW;
        y = (y + fullH) % fullH;
        return int(values[size_t(y) * fullW + x]);
    };
    for (int y = 0; y < fullH; ++y)
    {
        for (int x = 0; x < fullW; ++x)
        {
            // Endpoint colours belong to block centres, so the position is shifted by half a block
            // before looking for the four surrounding blocks.
            const int sx = x - bw / 2, sy = y - 2;
            // Division rounds towards zero, so negatives are biased to get a floor: with bw = 4, x
            // = 0 gives sx = -2, block (-2 - 3) / 4 = -1 and fx = 2.
            const int pxBlock = (sx < 0 ? sx - bw + 1 : sx) / bw, pyBlock = (sy < 0 ? sy - 3 : sy) / 4;
            const int fx = sx - pxBlock * bw, fy = sy - pyBlock * 4;
            const int x0 = (pxBlock + level.blocksX) % level.blocksX, x1 = (pxBlock + 1) % level.blocksX;
            const int y0 = (pyBlock + level.blocksY) % level.blocksY, y1 = (pyBlock + 1) % level.blocksY;
            // Bilinear weights that add up to bw * 4, so 16 for 4 bpp and 32 for 2 bpp; the shifts
            // below undo this scale.
            const int wP = (bw - fx) * (4 - fy), wQ = fx * (4 - fy), wR = (bw - fx) * fy, wS = fx * fy;
            auto blend = [&](const std::vector<ColorI>& c, int ColorI::*ch) {
                return c[size_t(y0) * level.blocksX + x0].*ch * wP + c[size_t(y0) * level.blocksX + x1].*ch * wQ +
                       c[size_t(y1) * level.blocksX + x0].*ch * wR + c[size_t(y1) * level.blocksX + x1].*ch * wS;
            };
            // Scale the 5-bit colours and 4-bit alphas to 8 bits.
            const int rgbShift = twoBit ? 2 : 1, alphaShift = twoBit ? 1 : 0;
            // For 4 bpp, a full 5-bit channel blends to 31 * 16 = 496, and (496 >> 6) + (496 >> 1)
            // = 7 + 248 = 255.
            auto toRGB = [&](int v) { return (v >> (rgbShift + 5)) + (v >> rgbShift); };
            auto toAlpha = [&](int v) { return (v >> (alphaShift + 4)) + (v >> alphaShift); };
            const ColorI a = { toRGB(blend(colorA, &ColorI::r)), toRGB(blend(colorA, &ColorI::g)), toRGB(blend(colorA, &ColorI::b)), toAlpha(blend(colorA, &ColorI::a)) };
            const ColorI b = { toRGB(blend(colorB, &ColorI::r)), toRGB(blend(colorB, &ColorI::g)), toRGB(blend(colorB, &ColorI::b)), toAlpha(blend(colorB, &ColorI::a)) };

            // weight is in eighths, from colour A at 0 to colour B at 8. For an unstored 2 bpp
            // pixel it is averaged from neighbours, which lie on the stored half of the
            // checkerboard.
            const int mode = modes[size_t(y) * fullW + x];
            int weight = 0;
            bool punch = false;
            if (!twoBit)
            {
                const int v = valueAt(x, y);
                if (mode)
                {
                    // Punch-through blocks offer 0, half and full; value 2 is also half, but makes
                    // the pixel fully transparent.
                    weight = v == 0 ? 0 : v == 3 ? 8 : 4;
                    punch = v == 2;
                }
                else
                    weight = kWeights[v];
            }
            else if (mode == 0 || ((x ^ y) & 1) == 0)
                weight = kWeights[valueAt(x, y)];
            else if (mode == 1)
                weight = (kWeights[valueAt(x, y - 1)] + kWeights[valueAt(x, y + 1)] + kWeights[valueAt(x - 1, y)] + kWeights[valueAt(x + 1, y)] + 2) / 4;
            else if (mode == 2)
                weight = (kWeights[valueAt(x - 1, y)] + kWeights[valueAt(x + 1, y)] + 1) / 2;
            else
                weight = (kWeights[valueAt(x, y - 1)] + kWeights[valueAt(x, y + 1)] + 1) / 2;

            uint8_t* p = out + (size_t(y) * fullW + x) * 4;
            p[0] = uint8_t((a.r * 8 + weight * (b.r - a.r)) >> 3);
            p[1] = uint8_t((a.g * 8 + weight * (b.g - a.g)) >> 3);
            p[2] = uint8_t((a.b * 8 + weight * (b.b - a.b)) >> 3);
            p[3] = punch ? 0 : uint8_t((a.a * 8 + weight * (b.a - a.a)) >> 3);
        }
    }
}
} // namespace

// Returns false and leaves dst untouched for null pointers, an empty source size or a format
// without a decoder here, such as the ATC ones. dst has 4 bytes per pixel and rows of dstWidth
// pixels without padding.
bool DecodeCompressedImage(int format, int width, int height, const uint8_t* src, int dstWidth, int dstHeight, uint8_t* dst)
{
    if (!src || !dst || width <= 0 || height <= 0)
        return false;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatETC_RGB4:
        DecodeBlockImage(format, width, height, src, dstWidth, dstHeight, dst);
        return true;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
    {
        // Relies on the 2 bpp formats being numbered below the 4 bpp ones.
        const bool twoBit = format <= kTexFormatPVRTC_RGBA2;
        const int bw = twoBit ? 8 : 4;
        // Must match the size DecodePVRTC derives for itself, as it fills that whole area. A 4x4
        // level at 4 bpp decodes to 8x8, hence the temporary buffer.
        const int fullW = std::max(width / bw, 2) * bw, fullH = std::max(height / 4, 2) * 4;
        std::vector<uint8_t> full(size_t(fullW) * fullH * 4);
        DecodePVRTC(src, width, height, twoBit, format, full.data());
        // Copies only the area common to the level, the target and the decoded blocks, so neither
        // buffer is overrun; target pixels outside it keep their contents.
        const int w = std::min(std::min(width, dstWidth), fullW), h = std::min(std::min(height, dstHeight), fullH);
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + size_t(y) * dstWidth * 4, full.data() + size_t(y) * fullW * 4, size_t(w) * 4);
        return true;
    }
    default:
        return false;
    }
}
