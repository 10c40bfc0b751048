#pragma once
#include <string>
#include <vector>

class Object;
class ContentImportContext;
struct FontBake;

// The GUI kit's bitmap fonts: a TextAsset holding a bitmap-font description
// (info, common, chars, char, kernings and kerning lines) beside the texture
// sheet it describes. Either baked from an outline font, the same bake as the
// font atlas texture of the same settings:
//
//   {"class": "TextAsset", "id": 5, "import": {"font": "DejaVuSans.ttf", "size": 20}},
//   {"class": "Texture2D", "id": 6, "import": {"font": "DejaVuSans.ttf", "size": 20}},
//
// or a hand-made description with its sheet image, checked against the image:
//
//   {"class": "TextAsset", "id": 5, "import": {"description": "Fonts/Hand.fontdesc", "image": "Fonts/Hand.png"}},
//
// A material on the kit's sprite shader with the sheet as "_MainTex" draws it.
bool ImportBitmapFontDescription(Object& object, ContentImportContext& context);

// The description of a bake: y counted from the sheet's top, yoffset from
// the line's top downwards, kerning amounts rounded to whole pixels.
std::string WriteBitmapFontDescription(const FontBake& bake, const std::string& face);

// Checks a description against the sheet it belongs to: one page, the sheet
// size of the image, every glyph on the sheet, the keys readable. Each
// problem is one "file:line: message" entry; true when there is none.
bool CheckBitmapFontDescription(const std::string& text, int sheetWidth, int sheetHeight, const std::string& file,
                                std::vector<std::string>& errors);
