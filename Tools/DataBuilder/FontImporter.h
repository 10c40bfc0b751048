#pragma once
#include <string>
#include <vector>

class Object;
class ContentImportContext;
class Font;
class Texture2D;

// Fonts baked from outline font files with FreeType: the glyphs of the
// printable ASCII and Latin-1 characters at one pixel size, packed into an
// Alpha8 texture (rows bottom first), with their rectangles, advances, the
// line spacing and the kerning pairs in the order the engine searches them.
//
// A font and its texture are two content objects that name the same bake:
//
//   {"class": "Texture2D", "id": 3, "import": {"font": "DejaVuSans.ttf", "size": 20}},
//   {"class": "Font", "id": 2, "import": {"font": "DejaVuSans.ttf", "size": 20},
//    "m_Texture": {"ref": 3}, "m_DefaultMaterial": {"ref": 4}}
//
// "font" is looked for in the content folder, then in the system's font
// folder the build found.
bool ImportFont(Object& object, ContentImportContext& context);
// The Texture2D importer: a font atlas with "font", else an image.
bool ImportTextureOrFontAtlas(Object& object, ContentImportContext& context);

struct FontBake
{
    int width = 0, height = 0;
    std::vector<unsigned char> alpha; // rows bottom first
    // Filled into the font: glyph list, line spacing, size, ascent, kerning.
    bool Fill(Font& font) const;
    struct Glyph
    {
        int code;
        float u, v, uw, vh;
        float x, y, w, h;
        float advance;
    };
    std::vector<Glyph> glyphs;
    std::vector<std::pair<std::pair<unsigned short, unsigned short>, float>> kerning;
    float lineSpacing = 0, ascent = 0;
    int size = 0;
};
// The bake an "import" object names with "font" and "size" (each importer of
// a set that shares one bake reads it again); false with the error reported.
bool BakeFontFromSettings(ContentImportContext& context, FontBake& bake);
// False with a message when the file cannot be read or the size is unusable.
bool BakeFont(const std::string& path, int pixelSize, FontBake& out, std::string& error);
