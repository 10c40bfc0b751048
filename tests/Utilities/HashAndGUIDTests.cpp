/*
 * Checks the SHA-1 digest of known inputs and of one text fed in three pieces, then the text form
 * of a GUID and that two created ones differ.
 */
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/SHA1.h"

#include <gtest/gtest.h>
#include <string>

TEST(SHA1, StandardVectors)
{
    struct { std::string input; const char* digest; } cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.digest, ComputeSHA1Hex(c.input.data(), c.input.size())) << c.input.size();
}

TEST(SHA1, FeedingInPiecesMatchesOneGo)
{
    std::string text(200, 'z');
    SHA1Context ctx;
    SHA1Init(ctx);
    // 63 bytes stop one short of the 64-byte SHA-1 block, the next single byte fills it, and the
    // last 136 cover two whole blocks plus 8 bytes left for SHA1Final.
    SHA1Update(ctx, text.data(), 63);
    SHA1Update(ctx, text.data() + 63, 1);
    SHA1Update(ctx, text.data() + 64, 136);
    uint8_t digest[20];
    SHA1Final(ctx, digest);
    char hex[41];
    for (int i = 0; i < 20; ++i)
        snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(ComputeSHA1Hex(text.data(), text.size()), std::string(hex, 40));
}

TEST(GUID, TextFormTakesNibblesLeastSignificantFirst)
{
    EXPECT_EQ("1" + std::string(31, '0'), GUIDToString(GUID(1, 0, 0, 0)));
    // Each word prints its lowest hex digit first: 0x12345678 gives 87654321, and 0x09ABCDEF ends
    // in its leading zero as fedcba90.
    EXPECT_EQ("87654321" + std::string(16, '0') + "fedcba90", GUIDToString(GUID(0x12345678, 0, 0, 0x09ABCDEF)));
    GUID a, b;
    CreateGUID(a);
    CreateGUID(b);
    EXPECT_TRUE(a.IsValid());
    EXPECT_NE(a, b);
}
