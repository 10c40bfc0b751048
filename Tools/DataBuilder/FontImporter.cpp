/*
 * Draws a fixed set of characters from an outline font with FreeType, packs them into one alpha
 * image and turns the result into either a Font or its Texture2D. Both importers go through
 * BakeFontFromSettings, which checks the settings, finds the file and calls BakeFont. Each
 * importer bakes for itself, so the rectangles in the font match the pixels in the texture only
 * when both objects name the same font and size. BakeFont gathers all glyph bitmaps first, since
 * the atlas height is known only after they have been placed.
 */
#include "Tools/DataBuilder/FontImporter.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tools/DataBuilder/ContentImporter.h"
#include "Tools/DataBuilder/TextureImporter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <filesystem>

#ifndef VEXEL_SYSTEM_FONT_DIR
#define VEXEL_SYSTEM_FONT_DIR ""
#endif

namespace
{
const int kAtlasWidth = 256;
// Empty pixels kept between neighbouring glyphs and along the atlas edges, so filtered sampling at
// a glyph's border does not pick up the next one.
const int kPadding = 1;

// Printable ASCII and the Latin-1 letters and signs.
std::vector<int> BakedCharacters()
{
    // Codes are added in ascending order, 95 from the first range and 96 from the second, and the
    // atlas and the glyph list keep that order.
    std::vector<int> codes;
    for (int c = 32; c <= 126; ++c)
        codes.push_back(c);
    for (int c = 160; c <= 255; ++c)
        codes.push_back(c);
    return codes;
}

// Gives 128 for 121 and 128 for 128; anything up to 1 gives 1.
int NextPowerOfTwoAtLeast(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// One drawn glyph, held until the atlas is laid out. left and top are the offsets in pixels from
// the pen position on the baseline to the bitmap's top-left corner, with top counted upwards.
struct Rendered
{
    int code;
    int left, top, width, height;
    float advance;
    std::vector<unsigned char> pixels; // top row first
    int x = 0, y = 0;                  // place in the atlas, from its top-left
};

// A TrueType or OpenType file lists its tables with their offsets and
// lengths: one that reaches past the end of the file was cut short, whatever
// the glyphs that still load. Empty when the file is whole (or no such file).
std::string CutShortTable(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Font files store numbers with the high byte first. The step through uint8_t keeps bytes of
    // 0x80 and above from being sign-extended.
    auto u32 = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) | (uint32_t(uint8_t(bytes[at + 2])) << 8) |
               uint32_t(uint8_t(bytes[at + 3]));
    };
    // Too short for a header, which includes a file that could not be opened: FT_New_Face is left
    // to report it.
    if (bytes.size() < 12)
        return std::string();
    const uint32_t version = u32(0);
    if (version != 0x00010000u && version != 0x4F54544Fu /* OTTO */ && version != 0x74727565u /* true */)
        return std::string();
    const size_t tables = (size_t(uint8_t(bytes[4])) << 8) | uint8_t(bytes[5]);
    // The header takes 12 bytes and each table record 16, so 10 tables need a directory of 172
    // bytes. This must hold before the loop reads the records.
    if (12 + tables * 16 > bytes.size())
        return "its table directory";
    for (size_t i = 0; i < tables; ++i)
    {
        const size_t record = 12 + i * 16;
        // Offset and length sit at bytes 8 and 12 of a record. The sum is made in 64 bits because
        // two large 32-bit values could wrap round and appear to fit.
        if (uint64_t(u32(record + 8)) + u32(record + 12) > bytes.size())
            return "table '" + bytes.substr(record, 4) + "'";
    }
    return std::string();
}

} // namespace

// From here on each early return has to release what was opened so far, the face before the
// library.
bool BakeFont(const std::string& path, int pixelSize, FontBake& out, std::string& error)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        error = "the font library cannot start";
        return false;
    }
    if (const std::string cut = CutShortTable(path); !cut.empty())
    {
        FT_Done_FreeType(library);
        error = "the font file is damaged or cut short: " + cut + " reaches past its end";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
    {
        FT_Done_FreeType(library);
        error = "cannot read the font file";
        return false;
    }
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0)
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        error = "the font cannot be drawn at " + std::to_string(pixelSize) + " pixels";
        return false;
    }
    // FreeType gives these metrics in 1/64 pixel, so an ascender of 1216 is 19 pixels.
    const float ascent = std::round(float(face->size->metrics.ascender) / 64.0F);
    // Earlier failures leave the caller's bake as it was. From this point it is overwritten, so
    // its contents mean nothing if the function then returns false.
    out = FontBake();
    out.size = pixelSize;
    out.ascent = ascent;
    out.lineSpacing = std::round(float(face->size->metrics.height) / 64.0F);

    std::vector<Rendered> rendered;
    // A damaged or cut-off file still opens: its glyphs then fail to load or
    // load empty, and a font of blank glyphs would be baked without a word.
    int unreadable = 0, visible = 0, inked = 0, firstUnreadable = -1;
    for (int code : BakedCharacters())
    {
        // Index 0 means the font has no glyph for the character. Such characters are left out and
        // do not count as damage; space is tried regardless.
        if (FT_Get_Char_Index(face, FT_ULong(code)) == 0 && code != 32)
            continue;
        if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER) != 0)
        {
            if (unreadable++ == 0)
                firstUnreadable = code;
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        // Space (32) and the no-break space (160) are blank by nature, so they say nothing about
        // whether the outlines were readable.
        if (code > 32 && code != 160)
        {
            ++visible;
            if (slot->bitmap.width > 0 && slot->bitmap.rows > 0)
                ++inked;
        }
        Rendered r;
        r.code = code;
        r.left = slot->bitmap_left;
        r.top = slot->bitmap_top;
        r.width = int(slot->bitmap.width);
        r.height = int(slot->bitmap.rows);
        r.advance = std::round(float(slot->advance.x) / 64.0F);
        r.pixels.resize(size_t(r.width) * size_t(r.height));
        // Rows in the FreeType bitmap lie pitch bytes apart, which can be more than the width, so
        // they are copied one by one into a tightly packed buffer. The copy is needed because the
        // next FT_Load_Char reuses the slot.
        for (int row = 0; row < r.height; ++row)
            std::memcpy(&r.pixels[size_t(row) * size_t(r.width)], slot->bitmap.buffer + row * slot->bitmap.pitch, size_t(r.width));
        rendered.push_back(std::move(r));
    }

    // Checked after the loop so that the message can give the full count. One unreadable glyph is
    // enough to fail, while single empty glyphs are accepted as long as some visible character has
    // pixels.
    if (unreadable > 0 || (visible > 0 && inked == 0))
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        error = unreadable > 0 ? "the font file is damaged or cut short: " + std::to_string(unreadable) + " glyphs cannot be read (the first for character " +
                                     std::to_string(firstUnreadable) + ")"
                               : std::string("the font file is damaged or cut short: every glyph is empty");
        return false;
    }

    // Shelves from the top-left, in character order.
    int x = kPadding, y = kPadding, shelf = 0;
    for (Rendered& r : rendered)
    {
        // At x = 250 a glyph 10 wide would need 250 + 10 + 1 = 261 columns, more than 256, so it
        // opens a new shelf below the tallest glyph of the current one.
        if (x + r.width + kPadding > kAtlasWidth)
        {
            x = kPadding;
            y += shelf + kPadding;
            shelf = 0;
        }
        r.x = x;
        r.y = y;
        x += r.width + kPadding;
        shelf = std::max(shelf, r.height);
    }
    out.width = kAtlasWidth;
    // The last shelf has not been added to y yet: y = 100 with a shelf of 20 needs 121 rows and
    // gives a height of 128.
    out.height = NextPowerOfTwoAtLeast(y + shelf + kPadding);
    out.alpha.assign(size_t(out.width) * size_t(out.height), 0);
    const float W = float(out.width), H = float(out.height);
    for (const Rendered& r : rendered)
    {
        for (int row = 0; row < r.height; ++row)
        {
            // Stored bottom row first.
            const int destRow = out.height - 1 - (r.y + row);
            std::memcpy(&out.alpha[size_t(destRow) * size_t(out.width) + size_t(r.x)], &r.pixels[size_t(row) * size_t(r.width)], size_t(r.width));
        }
        FontBake::Glyph g;
        g.code = r.code;
        g.u = float(r.x) / W;
        g.uw = float(r.width) / W;
        // v is the glyph's lower edge measured from the bottom, in line with the flipped rows. In
        // an atlas 128 high, a glyph at y = 1 with height 20 has its last row stored at 107, and v
        // = 1 - 21/128 = 107/128.
        g.v = 1.0F - float(r.y + r.height) / H;
        g.vh = float(r.height) / H;
        // The pen sits at the top of the line: glyphs hang down from it.
        g.x = float(r.left);
        // With top 15 and ascent 19 the glyph starts at -4, and a height of 20 is stored as -20,
        // so it reaches down to -24.
        g.y = float(r.top) - ascent;
        g.w = float(r.width);
        g.h = -float(r.height);
        g.advance = r.advance;
        out.glyphs.push_back(g);
    }

    if (FT_HAS_KERNING(face))
    {
        // Every ordered pair of baked glyphs is asked for, up to 191 x 191, and only non-zero
        // distances are stored. They are not rounded: -32 becomes -0.5 pixel.
        for (const Rendered& a : rendered)
        {
            FT_UInt left = FT_Get_Char_Index(face, FT_ULong(a.code));
            for (const Rendered& b : rendered)
            {
                FT_Vector delta;
                FT_UInt right = FT_Get_Char_Index(face, FT_ULong(b.code));
                if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) == 0 && delta.x != 0)
                    out.kerning.push_back({{(unsigned short)a.code, (unsigned short)b.code}, float(delta.x) / 64.0F});
            }
        }
        // The engine searches pairs in its own order; a table sorted any other
        // way would miss pairs.
        std::stable_sort(out.kerning.begin(), out.kerning.end(),
                         [](const auto& p, const auto& q) { return KerningPairLess(p.first, q.first); });
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

// The bake both importers of a pair read: one per (file, size) and process.
bool BakeFontFromSettings(ContentImportContext& context, FontBake& bake)
{
    const TextValue* font = context.Setting("font");
    const TextValue* size = context.Setting("size");
    if (!font || font->kind != TextValue::kString || font->text.empty())
    {
        context.Error("\"font\" must name an outline font file");
        return false;
    }
    if (!size || size->kind != TextValue::kUnsigned || size->unsignedInteger < 4 || size->unsignedInteger > 128)
    {
        context.Error(size ? *size : context.GetSettings(), "\"size\" must be a pixel size from 4 to 128");
        return false;
    }
    std::string path = context.ResolvePath(font->text);
    std::error_code ec;
    // The system folder is tried only for a bare file name that the content folder does not hold:
    // "DejaVuSans.ttf" may come from there, "Fonts/DejaVuSans.ttf" may not.
    if (!std::filesystem::exists(path, ec) && std::string(VEXEL_SYSTEM_FONT_DIR).size() > 0 && font->text.find('/') == std::string::npos)
        path = std::string(VEXEL_SYSTEM_FONT_DIR) + "/" + font->text;
    context.SourcePath(path);
    std::string error;
    if (!BakeFont(path, int(size->unsignedInteger), bake, error))
    {
        context.Error(*font, font->text + ": " + error);
        return false;
    }
    return true;
}

// Replaces the font's glyph and kerning lists instead of adding to them, and keeps the sorted
// order of the pairs, which the engine's search depends on.
bool FontBake::Fill(Font& font) const
{
    font.m_GridFont = false;
    font.m_AsciiStartOffset = 0;
    font.m_ConvertCase = 0;
    font.m_Kerning = 1.0F;
    font.m_LineSpacing = lineSpacing;
    font.m_FontSize = size;
    font.m_Ascent = ascent;
    font.m_CharacterRects.clear();
    for (const Glyph& g : glyphs)
    {
        CharacterInfo info;
        info.index = UInt32(g.code);
        info.uv = Rectf(g.u, g.v, g.uw, g.vh);
        info.vert = Rectf(g.x, g.y, g.w, g.h);
        info.width = g.advance;
        font.m_CharacterRects.push_back(info);
    }
    font.m_KerningValues.pairs.clear();
    for (const auto& k : kerning)
        font.m_KerningValues.pairs.push_back({KerningPair(k.first.first, k.first.second), k.second});
    return true;
}

bool ImportFont(Object& object, ContentImportContext& context)
{
    Font* font = dynamic_vexel_cast<Font>(&object);
    if (font == nullptr)
        return false;
    FontBake bake;
    if (!BakeFontFromSettings(context, bake))
        return false;
    return bake.Fill(*font);
}

bool ImportTextureOrFontAtlas(Object& object, ContentImportContext& context)
{
    // The "font" key alone decides the route; without it the object and its settings pass to the
    // image importer unchanged.
    if (context.GetSettings().Find("font") == nullptr)
        return ImportTexture(object, context);
    Texture2D* texture = dynamic_vexel_cast<Texture2D>(&object);
    if (texture == nullptr)
        return false;
    FontBake bake;
    if (!BakeFontFromSettings(context, bake))
        return false;
    if (!texture->InitTexture(bake.width, bake.height, 1, 0, 1))
    {
        context.Error("the font atlas cannot make a texture");
        return false;
    }
    // InitTexture has to come first, as it sets up the storage written here. The copy needs one
    // byte per pixel and no gaps between rows, and the bake already has its rows bottom first.
    std::memcpy(texture->GetRawImageData(), bake.alpha.data(), bake.alpha.size());
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_FilterMode = 1;
    settings.m_WrapMode = 1;
    return true;
}
