#pragma once
#include "Tools/DataBuilder/TextureRecipe.h"

#include <string>
#include <vector>

// A pixel font drawn as glyph grids in a text file, built into the GUI kit's
// bitmap font (a sheet texture and its description) at a whole scale:
//
//   // comment
//   height 9        rows of every glyph
//   baseline 7      rows from the top down to the baseline
//   spacing 1       empty columns after each glyph
//   linegap 2       empty rows between lines
//
//   glyph A         the character itself, or "space"
//   .###.
//   #...#
//   ...             exactly `height` rows, '#' ink and '.' paper, every row
//                   as wide as the glyph's first; a blank line ends it
//
// Every printable ASCII character (32-126) must be drawn once.

struct PixelFont
{
    int height = 0, baseline = 0, spacing = 1, lineGap = 0;
    struct Glyph
    {
        int code = 0, width = 0;
        std::vector<unsigned char> ink; // height rows of width, top first
    };
    std::vector<Glyph> glyphs; // by character code
};

// Each problem is one "file:line: message" entry (naming the glyph); true
// when there is none.
bool ParsePixelFont(const std::string& text, const std::string& file, PixelFont& out, std::vector<std::string>& errors);

// The sheet (white ink, clear paper; top row first) and its bitmap-font
// description, each glyph scaled up `scale` times with a clear gutter.
void BuildPixelFontSheet(const PixelFont& font, int scale, const std::string& face, RecipeImage& sheet, std::string& description);

class ContentImportContext;
// The sheet and description an "import" object names with "glyphs" (the
// file), "scale" (1-8) and an optional "face" (default: the file's name);
// false with the problem reported.
bool ImportPixelFontSheet(ContentImportContext& context, RecipeImage& sheet, std::string& description);
