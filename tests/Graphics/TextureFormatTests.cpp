#include "Runtime/Graphics/TextureFormat.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

TEST(TextureFormat, SizeRules)
{
    struct Case
    {
        int width, height, format, bytes;
    };
    const Case cases[] = {
        { 1, 1, kTexFormatPVRTC_RGB4, 32 },
        { 1, 1, kTexFormatPVRTC_RGBA4, 32 },
        { 1, 1, kTexFormatPVRTC_RGB2, 32 },
        { 1, 1, kTexFormatPVRTC_RGBA2, 32 },
        { 1, 1, kTexFormatETC_RGB4, 8 },
        { 6, 6, kTexFormatETC_RGB4, 18 }, // counts pixels, not whole blocks
        { 1, 1, kTexFormatDXT5, 16 },
        { 1, 1, kTexFormatDXT1, 8 },
        { 5, 5, kTexFormatDXT1, 32 },
        { 7, 5, kTexFormatRGB24, 105 },
        { 3, 3, 13, 32 },  // one 8x8 block at 4 bits
        { 9, 1, 16, 96 },  // three 4x4 blocks at 16 bits
        { 4, 4, 21, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, ComputeImageSize(c.width, c.height, c.format)) << c.width << "x" << c.height << " format " << c.format;
    EXPECT_EQ(349524, ComputeMipChainSize(256, 256, kTexFormatRGBA32));
    EXPECT_EQ(0, ComputeMipChainOffset(0, 16, kTexFormatRGBA32, 3));
    EXPECT_EQ(64 + 16 + 4, ComputeMipChainOffset(4, 4, kTexFormatRGBA32, 3));
}

TEST(TextureFormat, ValidityAndCompression)
{
    EXPECT_FALSE(IsValidTextureFormat(0));
    EXPECT_FALSE(IsValidTextureFormat(21));
    EXPECT_FALSE(IsValidTextureFormat(29));
    EXPECT_TRUE(IsValidTextureFormat(20));
    EXPECT_TRUE(IsValidTextureFormat(36));
    EXPECT_FALSE(IsValidTextureFormat(37));
    EXPECT_FALSE(IsCompressedTextureFormat(9));
    EXPECT_TRUE(IsCompressedTextureFormat(10));
    EXPECT_TRUE(IsCompressedTextureFormat(34));
    EXPECT_EQ(16, GetBytesFromTextureFormat(kTexFormatRGBAFloat));
    EXPECT_EQ(0, GetBytesFromTextureFormat(kTexFormatDXT1));
}

namespace
{
// An ETC1 block from its two words (big-endian in the block).
std::vector<uint8_t> EtcBlock(uint32_t high, uint32_t low)
{
    std::vector<uint8_t> b(8);
    for (int i = 0; i < 4; ++i)
    {
        b[i] = uint8_t(high >> (24 - 8 * i));
        b[4 + i] = uint8_t(low >> (24 - 8 * i));
    }
    return b;
}
} // namespace

TEST(TextureFormat, EtcClampsInsteadOfWrapping)
{
    // Individual mode, both base colours 0x1 (17), table 7, every pixel -183.
    const std::vector<uint8_t> block = EtcBlock(0x11111100u | (7u << 5) | (7u << 2), 0xFFFFFFFFu);
    uint8_t out[16 * 4];
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatETC_RGB4, 4, 4, block.data(), 4, 4, out));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(0, out[i * 4]);
        EXPECT_EQ(255, out[i * 4 + 3]);
    }
    // The same base with +183 saturates at 255.
    const std::vector<uint8_t> bright = EtcBlock(0xEEEEEE00u | (7u << 5) | (7u << 2), 0x0000FFFFu);
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatETC_RGB4, 4, 4, bright.data(), 4, 4, out));
    EXPECT_EQ(255, out[0]);
}

TEST(TextureFormat, EtcLevelsNotMultiplesOfFourReadOnlyTheirBytes)
{
    // 6x6 holds 18 bytes by the size rule, but covers four blocks: the
    // decoder must not read the 14 bytes past the level (heap-checked), and
    // blocks it cannot read whole decode from zero bytes.
    std::vector<uint8_t> level(18, 0);
    const std::vector<uint8_t> white = EtcBlock(0xFFFFFF00u, 0);
    std::memcpy(level.data(), white.data(), 8);
    std::vector<uint8_t> heapLevel(level); // exact size: ASan sees any overrun
    uint8_t out[8 * 8 * 4];
    std::memset(out, 0x55, sizeof(out));
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatETC_RGB4, 6, 6, heapLevel.data(), 8, 8, out));
    EXPECT_EQ(255, out[0]); // block 0 decodes as stored (white base)
    // Block (1, 1) lies wholly past the data: zero bytes (base black, +2).
    EXPECT_EQ(2, out[(5 * 8 + 5) * 4]);
}

namespace
{
// A PVRTC 4 bpp colour word with both colours opaque 5-bit (r, g, b).
uint32_t OpaqueColors(int ar, int ag, int ab, int br, int bg, int bb, bool punchThrough)
{
    const uint32_t a = 0x8000u | (uint32_t(ar) << 10) | (uint32_t(ag) << 5) | (uint32_t(ab >> 1) << 1);
    const uint32_t b = 0x8000u | (uint32_t(br) << 10) | (uint32_t(bg) << 5) | uint32_t(bb);
    return (b << 16) | a | (punchThrough ? 1u : 0u);
}

std::vector<uint8_t> PvrBlocks(const std::vector<std::pair<uint32_t, uint32_t>>& words)
{
    std::vector<uint8_t> out;
    for (auto [mod, color] : words)
        for (uint32_t w : { mod, color })
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(w >> (8 * i)));
    return out;
}
} // namespace

TEST(TextureFormat, PvrtcEightByEightReadsATwoByTwoGrid)
{
    // Four equal blocks: colour A red, colour B blue; modulation 0 everywhere
    // gives pure A, 3 (all bits set) gives pure B.
    const uint32_t color = OpaqueColors(31, 0, 0, 0, 0, 31, false);
    const std::vector<uint8_t> a = PvrBlocks({ { 0, color }, { 0, color }, { 0, color }, { 0, color } });
    const std::vector<uint8_t> b = PvrBlocks({ { ~0u, color }, { ~0u, color }, { ~0u, color }, { ~0u, color } });
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatPVRTC_RGB4, 8, 8, a.data(), 8, 8, out.data()));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ((std::vector<uint8_t>{ 255, 0, 0, 255 }), std::vector<uint8_t>(out.begin() + i * 4, out.begin() + i * 4 + 4)) << i;
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatPVRTC_RGB4, 8, 8, b.data(), 8, 8, out.data()));
    EXPECT_EQ((std::vector<uint8_t>{ 0, 0, 255, 255 }), std::vector<uint8_t>(out.begin(), out.begin() + 4));
    // A 2x2 level still decodes from the 2x2 block grid (32 bytes).
    uint8_t small[2 * 2 * 4];
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatPVRTC_RGB4, 2, 2, a.data(), 2, 2, small));
    EXPECT_EQ(255, small[0]);
    EXPECT_EQ(0, small[2]);
}

TEST(TextureFormat, PvrtcPunchThroughValueTwoIsTransparent)
{
    // Modulation value 2 in every pixel of punch-through blocks: weight 4
    // (half way) and alpha 0.
    const uint32_t color = OpaqueColors(31, 0, 0, 0, 0, 31, true);
    const uint32_t twos = 0xAAAAAAAAu;
    const std::vector<uint8_t> blocks = PvrBlocks({ { twos, color }, { twos, color }, { twos, color }, { twos, color } });
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatPVRTC_RGBA4, 8, 8, blocks.data(), 8, 8, out.data()));
    EXPECT_EQ(0, out[3]);
    EXPECT_EQ(127, out[0]);
    EXPECT_EQ(127, out[2]);
    // Standard blocks with value 2 weigh 5/8 and stay opaque.
    const uint32_t standard = OpaqueColors(31, 0, 0, 0, 0, 31, false);
    const std::vector<uint8_t> plain = PvrBlocks({ { twos, standard }, { twos, standard }, { twos, standard }, { twos, standard } });
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatPVRTC_RGBA4, 8, 8, plain.data(), 8, 8, out.data()));
    EXPECT_EQ(255, out[3]);
    EXPECT_EQ((255 * 8 + 5 * (0 - 255)) >> 3, out[0]);
}

TEST(TextureFormat, UndecodableFormatsWriteNothing)
{
    uint8_t src[32] = {}, dst[64];
    std::memset(dst, 0x5A, sizeof(dst));
    EXPECT_FALSE(DecodeCompressedImage(kTexFormatATC_RGB4, 4, 4, src, 4, 4, dst));
    EXPECT_FALSE(DecodeCompressedImage(13, 4, 4, src, 4, 4, dst));
    EXPECT_FALSE(DecodeCompressedImage(kTexFormatRGBA32, 4, 4, src, 4, 4, dst));
    EXPECT_EQ(0x5A, dst[0]);
}

TEST(TextureFormat, DxtDecodesColoursAndAlpha)
{
    // DXT1: c0 = red, c1 = blue, codes 0,1,2,3 across the first row.
    const uint8_t dxt1[8] = { 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0 };
    uint8_t out[16 * 4];
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatDXT1, 4, 4, dxt1, 4, 4, out));
    EXPECT_EQ((std::vector<uint8_t>{ 255, 0, 0, 255 }), std::vector<uint8_t>(out, out + 4));
    EXPECT_EQ((std::vector<uint8_t>{ 0, 0, 255, 255 }), std::vector<uint8_t>(out + 4, out + 8));
    EXPECT_EQ((std::vector<uint8_t>{ 170, 0, 84, 255 }), std::vector<uint8_t>(out + 8, out + 12)); // the driver's 85/256 step
    // DXT5: alpha endpoints 255 and 0, first pixel index 1 (= 0), the rest 0 (= 255).
    uint8_t dxt5[16] = { 255, 0, 1, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0 };
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatDXT5, 4, 4, dxt5, 4, 4, out));
    EXPECT_EQ((std::vector<uint8_t>{ 255, 0, 0, 0 }), std::vector<uint8_t>(out, out + 4));
    EXPECT_EQ(255, out[7]);
    // DXT3: explicit 4-bit alpha.
    uint8_t dxt3[16] = { 0x0F, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0 };
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatDXT3, 4, 4, dxt3, 4, 4, out));
    EXPECT_EQ(255, out[3]);
    EXPECT_EQ(0, out[7]);
}
