/*
 * Decodes UTF-8 into UTF-16 one sequence at a time: the lead byte gives the length, the bytes are
 * checked before any is consumed, then they are summed, freed of their marker bits and written as
 * one unit or a surrogate pair. The wrappers run this core leniently and turn its result into a
 * flag and a unit count. One unit of room per input byte is enough, since no sequence gives more
 * units than it has bytes.
 */
#include "Runtime/Utilities/ConvertUTF.h"

namespace
{
// Trailing-byte count by lead byte. 0x80-0xBF count as 0 so that a stray
// continuation byte is judged (and refused) as a one-byte sequence.
int TrailingBytes(UTF8 lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// What the marker bits of an (n + 1)-byte sequence add when accumulated, in 32 bits.
const uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                      0x03C82080u, 0xFA082080u, 0x82082080u};

const uint32_t kReplacementChar = 0xFFFD;
const uint32_t kMaxBMP = 0xFFFF;
const uint32_t kMaxLegalUTF32 = 0x10FFFF;
const uint32_t kSurrogateHighStart = 0xD800;
const uint32_t kSurrogateLowStart = 0xDC00;
const uint32_t kSurrogateLowEnd = 0xDFFF;

// All `length` bytes must be readable, which the caller checks first. The limits on the second
// byte refuse overlong forms (E0, F0), surrogates (ED) and values above 0x10FFFF (F4).
bool IsLegalUTF8(const UTF8* source, int length)
{
    if (length > 4)
        return false;
    for (int i = 1; i < length; ++i)
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    const UTF8 lead = source[0];
    if (length > 1)
    {
        const UTF8 first = source[1];
        if (lead == 0xE0 && first < 0xA0)
            return false;
        if (lead == 0xED && first > 0x9F)
            return false;
        if (lead == 0xF0 && first < 0x90)
            return false;
        if (lead == 0xF4 && first > 0x8F)
            return false;
    }
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    return lead <= 0xF4;
}
} // namespace

ConversionResult ConvertUTF8toUTF16Core(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                        UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd)
    {
        const int extra = TrailingBytes(*source);
        // `extra` leaves out the lead byte, so equality is already one byte short: E2 with 2 bytes
        // left has `extra` 2 and stops here.
        if (extra >= sourceEnd - source)
        {
            result = sourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, extra + 1))
        {
            result = sourceIllegal;
            break;
        }
        uint32_t ch = 0;
        for (int i = 0; i <= extra; ++i)
        {
            ch += *source++;
            if (i < extra)
                ch <<= 6;
        }
        // For C3 A9 the sum is 0x30C0 + 0xA9 = 0x3169, and less 0x3080 that leaves 0xE9.
        ch -= kOffsetsFromUTF8[extra];

        if (ch <= kMaxBMP)
        {
            if (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd)
            {
                if (flags == strictConversion)
                {
                    source -= extra + 1;
                    result = sourceIllegal;
                    break;
                }
                *target++ = (UTF16)kReplacementChar;
            }
            else
                *target++ = (UTF16)ch;
        }
        else if (ch > kMaxLegalUTF32)
        {
            if (flags == strictConversion)
            {
                source -= extra + 1;
                result = sourceIllegal;
                break;
            }
            *target++ = (UTF16)kReplacementChar;
        }
        else
        {
            // A pair needs two free units. When they are missing, the source steps back so that
            // the sequence stays unconsumed.
            if (target + 1 >= targetEnd)
            {
                source -= extra + 1;
                result = targetExhausted;
                break;
            }
            // 0x1F600 becomes 0xF600, whose upper bits 0x3D give 0xD83D and lower bits 0x200 give
            // 0xDE00.
            ch -= 0x10000;
            *target++ = (UTF16)((ch >> 10) + kSurrogateHighStart);
            *target++ = (UTF16)((ch & 0x3FF) + kSurrogateLowStart);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool ConvertUTF8toUTF16(const char* source, int byteCount, UTF16* target, int& unitCount)
{
    unitCount = 0;
    if (byteCount <= 0)
        return true;
    const UTF8* src = reinterpret_cast<const UTF8*>(source);
    UTF16* dst = target;
    const ConversionResult result = ConvertUTF8toUTF16Core(&src, src + byteCount, &dst, target + byteCount,
                                                           lenientConversion);
    if (result == sourceIllegal)
        return false;
    unitCount = (int)(dst - target);
    return true;
}

bool ConvertUTF8ToUTF16String(const std::string& source, std::vector<UTF16>& out)
{
    // Sized for the worst case, plain ASCII; the second resize cuts it to the units written.
    out.resize(source.size());
    int units = 0;
    const bool ok = ConvertUTF8toUTF16(source.data(), (int)source.size(), out.data(), units);
    out.resize(units);
    return ok;
}
