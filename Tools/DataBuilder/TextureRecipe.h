#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A picture made from a readable JSON recipe: the same bytes on every build.
//
//   {"width": 64, "height": 64,
//    "palette": {"g": "#3a7d2c", "sky": "#8ec8f0ff"},
//    "layers": [
//      {"op": "fill", "color": "sky"},
//      {"op": "gradient", "from": "#ffffff40", "to": "#00000000", "direction": "down", "rect": [0, 0, 64, 32]},
//      {"op": "noise", "seed": 7, "cell": 8, "octaves": 3, "from": "#00000000", "to": "#00000060"},
//      {"op": "rect", "rect": [4, 4, 56, 20], "color": "g", "radius": 4, "outline": 2},
//      {"op": "circle", "center": [32, 44], "radius": 10, "color": "#ffcc00"},
//      {"op": "line", "from": [0, 63], "to": [63, 0], "width": 2, "color": "#000000"},
//      {"op": "polygon", "points": [[0, 0], [8, 0], [4, 8]], "color": "g"},
//      {"op": "pixels", "at": [2, 2], "scale": 2, "rows": ["g.g", ".g."]},
//      {"op": "group", "offset": [16, 0], "repeat": [3, 1], "step": [16, 0], "clip": [0, 0, 8, 8], "layers": [...]}
//    ]}
//
// Coordinates are pixels from the top-left corner, y downwards; fractions
// are allowed (shapes are covered at 4 x 4 samples a pixel). A colour is
// "#rrggbb", "#rrggbbaa" or a palette name; in pixel rows every character is
// a one-letter palette name, and '.' or ' ' (unless named) leave the pixel.
// Layers draw in order, "over" what is below unless "blend" says "multiply"
// or "add". fill, gradient and noise cover their "rect" (default: all of the
// picture or of the group's clip). A gradient runs "down", "right" or
// "radial" (from the rect's centre to its corners). Noise is value noise on
// a lattice of "cell" pixels, halved each octave, repeating across its rect
// when the rect's sides are whole numbers of cells (so tiles join up).
// A group moves its layers by "offset" (and by "step" for every "repeat").

struct RecipeImage
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // 8-bit R, G, B, A; top row first
};

// Each problem is one "file:line: field: message" entry; true when none.
// With a width and height (above 0) the picture has that size and the
// recipe's design is scaled evenly to cover it, centred: one backdrop
// recipe serves screens of several sizes and shapes.
bool RenderTextureRecipe(const std::string& text, const std::string& file, RecipeImage& out, std::vector<std::string>& errors, int width = 0,
                         int height = 0);

// The picture's PNG bytes (libpng), top row first as a PNG has them.
bool EncodeRecipeImagePNG(const RecipeImage& image, std::vector<uint8_t>& bytes);
