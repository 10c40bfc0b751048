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
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false;
    for (char c : line)
    {
        if (c == '"')
        {
            quoted = !quoted;
            current += c;
        }
        else if (!quoted && (c == ' ' || c == '=' || c == '\t' || c == '\r'))
        {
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

// The whole number after key, searched from the token after the previous key.
struct Keys
{
    std::vector<std::string> tokens;
    size_t next = 1;

    bool Int(const char* key, long long& value)
    {
        for (size_t i = next; i + 1 < tokens.size(); ++i)
        {
            if (tokens[i] != key)
                continue;
            next = i + 2;
            const std::string& text = tokens[i + 1];
            char* end = nullptr;
            errno = 0;
            value = std::strtoll(text.c_str(), &end, 10);
            return end != text.c_str() && *end == '\0' && errno == 0;
        }
        return false;
    }
};

bool StartsWithKeyword(const std::string& line, const char* keyword)
{
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos)
        return false;
    size_t length = std::char_traits<char>::length(keyword);
    if (line.compare(start, length, keyword) != 0)
        return false;
    return start + length == line.size() || line[start + length] == ' ' || line[start + length] == '\t' || line[start + length] == '\r';
}

// Width and height from a PNG's header; false for anything else.
bool ReadPngSize(const std::string& path, int& width, int& height)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24];
    if (!in.read(reinterpret_cast<char*>(header), sizeof(header)))
        return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(header, signature, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    auto big = [&](int at) { return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) | (uint32_t(header[at + 2]) << 8) | header[at + 3]; };
    uint32_t w = big(16), h = big(20);
    if (w == 0 || h == 0 || w > 65536 || h > 65536)
        return false;
    width = int(w);
    height = int(h);
    return true;
}
} // namespace

std::string WriteBitmapFontDescription(const FontBake& bake, const std::string& face)
{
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
        const long y = std::lround((1.0F - (g.v + g.vh)) * H);
        out << "char id=" << g.code << " x=" << x << " y=" << y << " width=" << w << " height=" << h << " xoffset=" << std::lround(g.x)
            << " yoffset=" << std::lround(-g.y) << " xadvance=" << std::lround(g.advance) << "\n";
    }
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

bool CheckBitmapFontDescription(const std::string& text, int sheetWidth, int sheetHeight, const std::string& file, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    auto error = [&](int line, const std::string& message) { errors.push_back(file + ":" + std::to_string(line) + ": " + message); };
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool sawCommon = false, sawChars = false;
    while (std::getline(in, line))
    {
        ++number;
        Keys keys{Tokens(line)};
        long long v[8];
        if (StartsWithKeyword(line, "common"))
        {
            sawCommon = true;
            static const char* names[] = {"lineHeight", "base", "scaleW", "scaleH", "pages"};
            bool ok = true;
            for (int i = 0; i < 5 && ok; ++i)
            {
                if (!keys.Int(names[i], v[i]))
                {
                    error(number, std::string("the common line has no whole number for \"") + names[i] + "\"");
                    ok = false;
                }
            }
            if (!ok)
                continue;
            if (v[2] != sheetWidth || v[3] != sheetHeight)
                error(number, "the sheet is " + std::to_string(v[2]) + " x " + std::to_string(v[3]) + " but the image is " + std::to_string(sheetWidth) + " x "
                                  + std::to_string(sheetHeight));
            if (v[4] != 1)
                error(number, "the font has " + std::to_string(v[4]) + " pages; one sheet is supported");
        }
        else if (StartsWithKeyword(line, "chars"))
        {
            sawChars = true;
            long long count;
            if (!keys.Int("count", count) || count < 0)
                error(number, "the chars line has no count");
        }
        else if (StartsWithKeyword(line, "char"))
        {
            static const char* names[] = {"id", "x", "y", "width", "height", "xoffset", "yoffset", "xadvance"};
            bool ok = true;
            for (int i = 0; i < 8 && ok; ++i)
            {
                if (!keys.Int(names[i], v[i]))
                {
                    error(number, std::string("the char line has no whole number for \"") + names[i] + "\"");
                    ok = false;
                }
            }
            if (!ok)
                continue;
            if (v[0] < 0 || v[0] > 65535)
                error(number, "the character id " + std::to_string(v[0]) + " lies outside 0-65535");
            if (v[1] < 0 || v[2] < 0 || v[3] < 0 || v[4] < 0 || v[1] + v[3] > sheetWidth || v[2] + v[4] > sheetHeight)
                error(number, "the glyph of character " + std::to_string(v[0]) + " (" + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ", "
                                  + std::to_string(v[3]) + " x " + std::to_string(v[4]) + ") lies outside the " + std::to_string(sheetWidth) + " x "
                                  + std::to_string(sheetHeight) + " sheet");
        }
        else if (StartsWithKeyword(line, "page"))
        {
            long long id;
            if (keys.Int("id", id) && id != 0)
                error(number, "page " + std::to_string(id) + ": one sheet is supported");
        }
    }
    if (!sawCommon)
        error(number, "there is no common line");
    if (!sawChars)
        error(number, "there is no chars line");
    return errors.size() == before;
}

bool ImportBitmapFontDescription(Object& object, ContentImportContext& context)
{
    TextAsset* asset = dynamic_vexel_cast<TextAsset>(&object);
    if (asset == nullptr)
        return false;
    if (context.GetSettings().Find("font") != nullptr)
    {
        FontBake bake;
        if (!BakeFontFromSettings(context, bake))
            return false;
        std::string face = context.GetSettings().Find("font")->text;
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
    return asset->SetScript(text, false);
}
