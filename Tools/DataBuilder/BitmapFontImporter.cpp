/*
 * Produces the text description of a bitmap font for a TextAsset, in one of two ways. With a
 * "font" setting the font is baked and its metrics are written out as text; otherwise an existing
 * description is read, checked against the size of its PNG sheet, and stored unchanged if no error
 * was found. The check imitates the run-time reader step by step: it splits and trims lines as the
 * reader does, walks the sections in order, and looks keys up in order within a line. Its helpers
 * must therefore stay as strict and as lenient as that reader.
 */
#include "Tools/DataBuilder/BitmapFontImporter.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tools/DataBuilder/ContentImporter.h"
#include "Tools/DataBuilder/FontImporter.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
// Keys and values of one line: split at blanks and equals signs, a quoted
// value kept whole.
std::vector<std::string> Tokens(const std::string& line)
{
    // The line "char id=65 x=10" gives the tokens char, id, 65, x, 10: the keyword first, then
    // keys and values in turn.
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false;
    for (char c : line)
    {
        if (c == '"')
        {
            // The quote marks stay in the token, so face="My Font" gives one value with its
            // quotes, and a quoted number such as "12" is later refused as no number. A quote left
            // open runs to the end of the line.
            quoted = !quoted;
            current += c;
        }
        else if (!quoted && (c == ' ' || c == '=' || c == '\t' || c == '\r'))
        {
            // Separators in a row make no empty token. A key without a value is thus followed
            // directly by the next key, which is then taken as its value and fails to parse as a
            // number.
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
        }
        else
            current += c;
    }
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

// The run-time reader parses whole numbers as 32-bit integers and the glyph
// rectangles and offsets as 32-bit floats (finite only), each in the
// invariant culture: a sign, digits, a point and an exponent, nothing else.
// The checks below parse the same way, so that nothing the checker passes
// is refused, dropped or wrapped when the font is read.
bool ParseInt32(const std::string& text, long long& value)
{
    // The characters are checked by hand first because strtoll alone would also accept leading
    // white space and stop quietly at trailing text.
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    if (at == text.size())
        return false;
    for (size_t i = at; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    // strtoll sets errno only when it fails, so an older value must be cleared first. A number too
    // long for 64 bits is caught by errno; 3000000000 fits there and is caught by the 32-bit range
    // instead.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX;
}

bool ParseFloat32(const std::string& text, double& value)
{
    // The grammar is walked by hand because strtof would also take "inf", "nan" and hexadecimal
    // numbers. Digits are counted on both sides of the point together, so ".5" and "5." pass while
    // "." does not.
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at, ++digits;
    if (at < text.size() && text[at] == '.')
    {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at, ++digits;
    }
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E'))
    {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        size_t exponent = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at, ++exponent;
        if (exponent == 0)
            return false;
    }
    if (at != text.size())
        return false;
    // Rounded to a float as the reader stores it; one too large for a float
    // is refused by the reader (tiny ones become zero there too).
    const float f = std::strtof(text.c_str(), nullptr);
    // "1e39" becomes infinity as a float and is refused here; "1e-50" becomes 0 and passes.
    if (!std::isfinite(f))
        return false;
    value = double(f);
    return true;
}

// The values after keys, each key searched from the token after the
// previous one found, as the reader looks them up.
struct Keys
{
    std::vector<std::string> tokens;
    // Starts at 1 to skip the line's keyword, which is token 0.
    size_t next = 1;

    const std::string* Value(const char* key)
    {
        // The bound leaves room for a value after the key, so a key that ends the line counts as
        // missing.
        for (size_t i = next; i + 1 < tokens.size(); ++i)
        {
            if (tokens[i] != key)
                continue;
            // The search never goes back, so callers must ask for keys in the order the line has
            // them: after "y" is found, an "x" before it is no longer seen. A key that is not
            // found leaves the position as it was, which lets an optional key be tried without
            // harm.
            next = i + 2;
            return &tokens[i + 1];
        }
        return nullptr;
    }

    // False means either that the key is missing or that its value is no 32-bit whole number; the
    // callers report both with one message.
    bool Int(const char* key, long long& value)
    {
        const std::string* text = Value(key);
        return text != nullptr && ParseInt32(*text, value);
    }

    bool Float(const char* key, double& value)
    {
        const std::string* text = Value(key);
        return text != nullptr && ParseFloat32(*text, value);
    }
};

// The count after the first equals sign of a chars or kernings line (the
// reader takes the first token there, whatever the key).
bool SectionCount(const std::string& line, long long& count)
{
    // "chars count=95" gives 95. A count of 0 is accepted, a negative one is not.
    size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    std::vector<std::string> rest = Tokens(line.substr(eq + 1));
    return !rest.empty() && ParseInt32(rest[0], count) && count >= 0;
}

// White space as the run-time reader trims a line (the managed runtime's
// idea of it): besides space, tab and carriage return also line feed,
// vertical tab, form feed, next line, no-break space and the Unicode
// spaces and separators. A checker that skipped fewer would pass a line
// that the reader still reads as a section line.
bool IsReaderWhiteSpace(uint32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028
           || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point of the well-formed UTF-8 sequence at the byte offset, and
// its length; a malformed byte reads as no white space (the reader sees a
// replacement character there).
uint32_t CodePointAt(const std::string& text, size_t at, size_t& length)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    // Set before any check, so that each return for a malformed sequence moves the caller on by
    // exactly one byte and its loop always ends.
    length = 1;
    if (lead < 0x80)
        return lead;
    // The leads 0xC0, 0xC1 and those above 0xF4 never begin well-formed UTF-8 and give 0, as do
    // stray continuation bytes.
    const size_t count = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (count == 0 || at + count > text.size())
        return 0xFFFD;
    // The shift keeps just the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. The bytes C2 A0 give 2, then (2 << 6) | 0x20 = 0xA0, the no-break space.
    uint32_t c = lead & (0x7F >> count);
    for (size_t i = 1; i < count; ++i)
    {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by the sequence length: the smallest code point that needs that many bytes. E0 80 80
    // decodes to 0, below 0x800, and is refused as overlong; surrogates and values past 0x10FFFF
    // are refused too.
    static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[count] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0xFFFD;
    length = count;
    return c;
}

// The line without the white space the reader trims from both ends.
std::string ReaderTrimmed(const std::string& line)
{
    // FIRST equal to the line's size means that nothing but white space has been seen. LAST is the
    // end of the latest other character, so white space inside the line is kept: for C2 A0
    // followed by "info" and a carriage return, first is 2 and last is 6.
    size_t first = line.size(), last = 0;
    for (size_t at = 0; at < line.size();)
    {
        size_t length = 1;
        const uint32_t c = CodePointAt(line, at, length);
        if (!IsReaderWhiteSpace(c))
        {
            if (first == line.size())
                first = at;
            last = at + length;
        }
        at += length;
    }
    return first == line.size() ? std::string() : line.substr(first, last - first);
}

// Whether the reader takes the line as one of the keyword's: the trimmed
// line begins with it, followed by its end, a space or a tab.
bool StartsWithKeyword(const std::string& line, const char* keyword)
{
    const std::string trimmed = ReaderTrimmed(line);
    size_t length = std::char_traits<char>::length(keyword);
    // The character after the keyword decides between keywords that begin alike: "chars count=3"
    // is no "char" line, because an "s" follows. A line shorter than the keyword fails the
    // comparison itself.
    if (trimmed.compare(0, length, keyword) != 0)
        return false;
    return length == trimmed.size() || trimmed[length] == ' ' || trimmed[length] == '\t';
}

// Width and height from a PNG's header; false for anything else.
bool ReadPngSize(const std::string& path, int& width, int& height)
{
    std::ifstream in(path, std::ios::binary);
    // Enough for the 8-byte signature, the first chunk's length and type (4 bytes each) and the
    // width and height at offsets 16 and 20. A shorter file fails the read.
    unsigned char header[24];
    if (!in.read(reinterpret_cast<char*>(header), sizeof(header)))
        return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(header, signature, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    // PNG stores its numbers with the high byte first: 00 00 02 00 is 512.
    auto big = [&](int at) { return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) | (uint32_t(header[at + 2]) << 8) | header[at + 3]; };
    uint32_t w = big(16), h = big(20);
    // The upper bound also keeps both values well within an int for the casts below.
    if (w == 0 || h == 0 || w > 65536 || h > 65536)
        return false;
    width = int(w);
    height = int(h);
    return true;
}
} // namespace

std::string WriteBitmapFontDescription(const FontBake& bake, const std::string& face)
{
    // The keys are written in the order in which CheckBitmapFontDescription looks them up; since
    // that lookup only moves forward, a key moved here would be reported as missing there. The
    // quotes around the face keep a name with blanks in one token.
    std::ostringstream out;
    out << "info face=\"" << face << "\" size=" << bake.size << "\n";
    out << "common lineHeight=" << int(std::lround(bake.lineSpacing)) << " base=" << int(std::lround(bake.ascent)) << " scaleW=" << bake.width
        << " scaleH=" << bake.height << " pages=1\n";
    out << "chars count=" << bake.glyphs.size() << "\n";
    const float W = float(bake.width), H = float(bake.height);
    for (const FontBake::Glyph& g : bake.glyphs)
    {
        // The bake keeps UVs (rows bottom first); the description counts texels
        // from the sheet's top.
        const long x = std::lround(g.u * W), w = std::lround(g.uw * W), h = std::lround(g.vh * H);
        // On a sheet 256 high, v = 0.75 and vh = 0.125 put the glyph's top edge at 0.875 from the
        // bottom, so y = 0.125 * 256 = 32 from the top.
        const long y = std::lround((1.0F - (g.v + g.vh)) * H);
        // The vertical offset changes its sign along with the direction of the rows: a g.y of 12
        // is written as yoffset=-12.
        out << "char id=" << g.code << " x=" << x << " y=" << y << " width=" << w << " height=" << h << " xoffset=" << std::lround(g.x)
            << " yoffset=" << std::lround(-g.y) << " xadvance=" << std::lround(g.advance) << "\n";
    }
    // Collected before anything is written because their count comes first, and it must not
    // include the pairs dropped below: an amount of 0.4 rounds to 0 and would move nothing.
    std::vector<std::string> pairs;
    for (const auto& k : bake.kerning)
    {
        const long amount = std::lround(k.second);
        if (amount == 0)
            continue;
        pairs.push_back("kerning first=" + std::to_string(k.first.first) + " second=" + std::to_string(k.first.second) + " amount=" + std::to_string(amount));
    }
    out << "kernings count=" << pairs.size() << "\n";
    for (const std::string& p : pairs)
        out << p << "\n";
    return out.str();
}

// Goes on after an error where it can, so that one run lists as many faults as possible. Sections
// are looked for in the order info, common, chars, kernings, each from the line after the last one
// found.
bool CheckBitmapFontDescription(const std::string& text, int sheetWidth, int sheetHeight, const std::string& file, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    // INDEX counts from 0, the message from 1: index 2 is reported as "file:3: ...".
    auto error = [&](size_t index, const std::string& message) { errors.push_back(file + ":" + std::to_string(index + 1) + ": " + message); };
    // Lines as the reader splits them: at each newline, a last piece after
    // the final one included.
    std::vector<std::string> lines;
    // "a\n" gives the two lines "a" and "", and an empty text gives one empty line, so there is
    // always a line to report an error at.
    for (size_t from = 0;;)
    {
        size_t nl = text.find('\n', from);
        lines.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos)
            break;
        from = nl + 1;
    }
    // A missing section is reported at the last line.
    const size_t last = lines.empty() ? 0 : (ReaderTrimmed(lines.back()).empty() && lines.size() > 1 ? lines.size() - 2 : lines.size() - 1);
    const long kNone = -1;
    // The reader takes the first line of each section after the one before.
    auto find = [&](const char* keyword, size_t from) -> long {
        for (size_t i = from; i < lines.size(); ++i)
            if (StartsWithKeyword(lines[i], keyword))
                return long(i);
        return kNone;
    };
    // Marks the lines some section has claimed; whatever section line is left unmarked is reported
    // near the end.
    std::vector<bool> read(lines.size(), false);

    size_t from = 0;
    const long info = find("info", from);
    if (info == kNone)
        error(last, "there is no info line: the font has no pixel size and draws nothing");
    else
    {
        read[size_t(info)] = true;
        Keys keys{Tokens(lines[size_t(info)])};
        long long size = 0;
        double scale = 1.0;
        // One chain, so that an info line gets one error at most. The order of the tests is also
        // the order of the keys: face, then size, then the optional glyphScale, which counts as 1
        // when absent.
        if (keys.Value("face") == nullptr)
            error(size_t(info), "the info line has no \"face\"");
        else if (!keys.Int("size", size))
            error(size_t(info), "the info line has no whole number for \"size\"");
        else if (size == 0)
            error(size_t(info), "the info line gives the size 0: the font draws nothing");
        else if (const std::string* glyphScale = keys.Value("glyphScale"); glyphScale != nullptr && (!ParseFloat32(*glyphScale, scale) || scale == 0.0))
            error(size_t(info), "the info line's \"glyphScale\" is no number other than 0: " + *glyphScale);
        // Moved on only when the section was found, so a missing one does not keep the later ones
        // from being found.
        from = size_t(info) + 1;
    }

    const long common = find("common", from);
    if (common == kNone)
        error(last, "there is no common line");
    else
    {
        read[size_t(common)] = true;
        Keys keys{Tokens(lines[size_t(common)])};
        static const char* names[] = {"lineHeight", "base", "scaleW", "scaleH", "pages"};
        long long v[5];
        bool ok = true;
        for (int i = 0; i < 5 && ok; ++i)
        {
            if (!keys.Int(names[i], v[i]))
            {
                error(size_t(common), std::string("the common line has no whole number for \"") + names[i] + "\"");
                ok = false;
            }
        }
        // The values of V are all set only while OK holds, since the loop stops at the first key
        // that fails. The sheet must match the image exactly, as glyph rectangles are counted in
        // its texels.
        if (ok && (v[2] != sheetWidth || v[3] != sheetHeight))
            error(size_t(common), "the sheet is " + std::to_string(v[2]) + " x " + std::to_string(v[3]) + " but the image is " + std::to_string(sheetWidth) + " x "
                                      + std::to_string(sheetHeight));
        if (ok && v[4] != 1)
            error(size_t(common), "the font has " + std::to_string(v[4]) + " pages; one sheet is supported");
        from = size_t(common) + 1;
    }

    // One entry for each id from 0 to 65535; ids are checked against that range before they index
    // it.
    std::vector<bool> defined(65536, false);
    const long chars = find("chars", from);
    if (chars == kNone)
        error(last, "there is no chars line");
    else
    {
        read[size_t(chars)] = true;
        from = size_t(chars) + 1;
        long long count = 0;
        if (!SectionCount(lines[size_t(chars)], count))
            error(size_t(chars), "the chars line has no count");
        else
        {
            // FROM is at most the number of lines, because the chars line itself exists, so the
            // subtraction cannot wrap below zero.
            if (count > (long long)(lines.size() - from))
                error(size_t(chars), "the chars line announces " + std::to_string(count) + " characters but only " + std::to_string(lines.size() - from) + " lines follow");
            long long seen = 0;
            for (size_t i = from; i < lines.size(); ++i)
            {
                if (!StartsWithKeyword(lines[i], "char"))
                    continue;
                // Marked before the count is looked at, so that a surplus line is reported once,
                // as surplus, and not again as unread.
                read[i] = true;
                // With a count of 2, the third char line makes SEEN 3 and is reported; its
                // contents are not checked and its id is not noted as defined.
                if (++seen > count)
                {
                    error(i, "one char line more than the " + std::to_string(count) + " the chars line announces");
                    continue;
                }
                Keys keys{Tokens(lines[i])};
                long long id = 0, advance = 0;
                double r[6];
                static const char* rectNames[] = {"x", "y", "width", "height", "xoffset", "yoffset"};
                if (!keys.Int("id", id))
                {
                    error(i, "the char line has no whole number for \"id\"");
                    continue;
                }
                bool ok = true;
                for (int k = 0; k < 6 && ok; ++k)
                {
                    if (!keys.Float(rectNames[k], r[k]))
                    {
                        error(i, std::string("the char line has no number for \"") + rectNames[k] + "\"");
                        ok = false;
                    }
                }
                if (!ok)
                    continue;
                // A whole number is demanded here, while the six values before it may have
                // fractions.
                if (!keys.Int("xadvance", advance))
                {
                    error(i, "the char line has no whole number for \"xadvance\"");
                    continue;
                }
                if (id < 0 || id > 65535)
                {
                    error(i, "the character id " + std::to_string(id) + " lies outside 0-65535");
                    continue;
                }
                // A repeated character is reported, yet its rectangle is still checked below.
                if (defined[size_t(id)])
                    error(i, "the character " + std::to_string(id) + " is defined again");
                defined[size_t(id)] = true;
                // In doubles: two floats add without overflow.
                if (r[0] < 0.0 || r[1] < 0.0 || r[2] < 0.0 || r[3] < 0.0 || r[0] + r[2] > double(sheetWidth) || r[1] + r[3] > double(sheetHeight))
                {
                    // The stream writes a whole value as "10", where std::to_string would give
                    // "10.000000". The offsets r[4] and r[5] take no part in the test and may be
                    // negative: they do not say where the glyph lies on the sheet.
                    std::ostringstream rect;
                    rect << r[0] << ", " << r[1] << ", " << r[2] << " x " << r[3];
                    error(i, "the glyph of character " + std::to_string(id) + " (" + rect.str() + ") lies outside the " + std::to_string(sheetWidth) + " x "
                                 + std::to_string(sheetHeight) + " sheet");
                }
            }
        }
    }

    const long kernings = find("kernings", from);
    // Unlike the other three sections this one may be missing: a font without kerning is accepted.
    if (kernings != kNone)
    {
        read[size_t(kernings)] = true;
        long long count = 0;
        if (!SectionCount(lines[size_t(kernings)], count))
            error(size_t(kernings), "the kernings line has no count");
        else
        {
            long long seen = 0;
            for (size_t i = size_t(kernings) + 1; i < lines.size(); ++i)
            {
                if (!StartsWithKeyword(lines[i], "kerning"))
                    continue;
                read[i] = true;
                if (++seen > count)
                {
                    error(i, "one kerning line more than the " + std::to_string(count) + " the kernings line announces");
                    continue;
                }
                Keys keys{Tokens(lines[i])};
                static const char* names[] = {"first", "second", "amount"};
                long long v[3];
                bool ok = true;
                for (int k = 0; k < 3 && ok; ++k)
                {
                    // Stops at the first bad key, so the range test after the loop sees V only
                    // when all three values were read.
                    if (!keys.Int(names[k], v[k]))
                    {
                        error(i, std::string("the kerning line has no whole number for \"") + names[k] + "\"");
                        ok = false;
                    }
                }
                if (ok && (v[0] < 0 || v[0] > 65535 || v[1] < 0 || v[1] > 65535))
                    error(i, "the kerning pair " + std::to_string(v[0]) + ", " + std::to_string(v[1]) + " lies outside 0-65535");
            }
            // Too few pairs can be known only once every line has been looked at, so it is
            // reported at the last line, not at an entry.
            if (seen < count)
                error(last, "the kernings line announces " + std::to_string(count) + " pairs; " + std::to_string(seen) + " were found");
        }
    }

    // Section lines the reader never reaches: out of order or repeated.
    static const char* sections[] = {"info", "common", "chars", "char", "kernings", "kerning"};
    // For the lines common, info, chars: info is found at index 1, common is then sought from
    // index 2 and reported missing, and the common line at index 0 is reported here as out of
    // order.
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (read[i])
            continue;
        for (const char* keyword : sections)
        {
            if (StartsWithKeyword(lines[i], keyword))
            {
                error(i, std::string("this ") + keyword + " line is not read: it is repeated or out of order");
                break;
            }
        }
    }
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (!StartsWithKeyword(lines[i], "page"))
            continue;
        Keys keys{Tokens(lines[i])};
        long long id;
        // Page id 0 is the one sheet. A page line without a readable id is let through, as is a
        // description with no page line.
        if (keys.Int("id", id) && id != 0)
            error(i, "page " + std::to_string(id) + ": one sheet is supported");
    }
    // Compared with the number on entry, so errors the caller had already collected do not count
    // against this description.
    return errors.size() == before;
}

bool ImportBitmapFontDescription(Object& object, ContentImportContext& context)
{
    TextAsset* asset = dynamic_vexel_cast<TextAsset>(&object);
    if (asset == nullptr)
        return false;
    // A "font" setting decides for the baked form; "description" and "image" are then not looked
    // at.
    if (context.GetSettings().Find("font") != nullptr)
    {
        FontBake bake;
        if (!BakeFontFromSettings(context, bake))
            return false;
        std::string face = context.GetSettings().Find("font")->text;
        // The folder is cut off before the extension, so that a dot in a folder's name is not
        // mistaken for it: "Fonts.v2/Title.ttf" gives "Title".
        size_t slash = face.find_last_of('/');
        if (slash != std::string::npos)
            face = face.substr(slash + 1);
        size_t dot = face.find_last_of('.');
        if (dot != std::string::npos)
            face = face.substr(0, dot);
        return asset->SetScript(WriteBitmapFontDescription(bake, face), false);
    }
    const TextValue* description = context.Setting("description");
    const TextValue* image = context.Setting("image");
    if (description == nullptr || description->kind != TextValue::kString || image == nullptr || image->kind != TextValue::kString)
    {
        context.Error("a bitmap font takes \"font\" and \"size\", or \"description\" and \"image\"");
        return false;
    }
    std::ifstream in(context.SourcePath(description->text), std::ios::binary);
    if (!in)
    {
        context.Error(*description, description->text + ": cannot be read");
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int width = 0, height = 0;
    // Only the image's header is read: its size is all that the check needs from it.
    if (!ReadPngSize(context.SourcePath(image->text), width, height))
    {
        context.Error(*image, image->text + ": not a readable PNG image");
        return false;
    }
    std::vector<std::string> errors;
    if (!CheckBitmapFontDescription(text, width, height, description->text, errors))
    {
        for (const std::string& e : errors)
            context.Error(*description, e);
        return false;
    }
    // Stored exactly as read. Carriage returns stay in, which the check allows for by trimming
    // them and splitting at them.
    return asset->SetScript(text, false);
}
