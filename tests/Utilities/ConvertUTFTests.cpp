/*
 * Checks UTF-8 to UTF-16 conversion at two levels. A table drives the whole-string converter
 * through valid, malformed and truncated input, comparing both the returned flag and the units
 * produced. A second test calls the pointer-based core directly, checking its result code and how
 * far it moved the source and target pointers.
 */
#include "Runtime/Utilities/ConvertUTF.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* name;
    std::string bytes;
    std::vector<UTF16> units;
    bool ok;
};

std::string Bytes(std::initializer_list<unsigned> b)
{
    std::string s;
    for (unsigned v : b)
        s.push_back((char)v);
    return s;
}

TEST(ConvertUTF, Utf8ToUtf16Table)
{
    // For the pair, F0 9F 98 80 is U+1F600; less 0x10000 that leaves 0xF600, whose top ten bits
    // give D83D and low ten DE00.
    const Case cases[] = {
        {"ascii", "abc", {0x61, 0x62, 0x63}, true},
        {"two bytes", Bytes({0xC3, 0xA9}), {0x00E9}, true},
        {"three bytes", Bytes({0xE2, 0x82, 0xAC}), {0x20AC}, true},
        {"surrogate pair", Bytes({0xF0, 0x9F, 0x98, 0x80}), {0xD83D, 0xDE00}, true},
        {"highest code point", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), {0xDBFF, 0xDFFF}, true},
        {"overlong", Bytes({0xC0, 0x80}), {}, false},
        {"lone continuation", Bytes({0x80}), {}, false},
        {"encoded surrogate", Bytes({0xED, 0xA0, 0x80}), {}, false},
        {"beyond last code point", Bytes({0xF4, 0x90, 0x80, 0x80}), {}, false},
        {"five-byte lead", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), {}, false},
        {"bad trailing byte", Bytes({0xC3, 0x41}), {}, false},
        {"illegal after good text", "ab" + Bytes({0x80}) + "cd", {}, false},
        {"cut-off tail dropped", "ab" + Bytes({0xE2, 0x82}), {0x61, 0x62}, true},
        {"empty", "", {}, true},
    };
    for (const Case& c : cases)
    {
        // The stale unit proves that the output is replaced, not appended to, and ends empty on
        // failure even after good leading text.
        std::vector<UTF16> out = {0x1234};
        EXPECT_EQ(ConvertUTF8ToUTF16String(c.bytes, out), c.ok) << c.name;
        EXPECT_EQ(out, c.units) << c.name;
    }
}

TEST(ConvertUTF, CoreReportsPositionsAndResults)
{
    // A target without room for a pair refuses it and leaves the source at its first byte.
    const std::string text = "a" + Bytes({0xF0, 0x9F, 0x98, 0x80});
    const UTF8* src = reinterpret_cast<const UTF8*>(text.data());
    UTF16 buffer[2];
    UTF16* dst = buffer;
    // The letter takes one of the two units, so the pair finds only one left.
    EXPECT_EQ(ConvertUTF8toUTF16Core(&src, src + text.size(), &dst, buffer + 2, strictConversion), targetExhausted);
    EXPECT_EQ(src, reinterpret_cast<const UTF8*>(text.data()) + 1);
    EXPECT_EQ(dst, buffer + 1);

    const std::string cut = "x" + Bytes({0xC3});
    src = reinterpret_cast<const UTF8*>(cut.data());
    dst = buffer;
    // C3 needs a second byte, so only the x is written, even in lenient mode.
    EXPECT_EQ(ConvertUTF8toUTF16Core(&src, src + cut.size(), &dst, buffer + 2, lenientConversion), sourceExhausted);
    EXPECT_EQ(dst - buffer, 1);
}
} // namespace
