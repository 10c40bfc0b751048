// The data builder's recipe and grid readers from untrusted bytes. The first
// byte picks the reader; a grid takes its rows and columns from the next two
// bytes and a font sheet its scale from the next one, each drawn on its own
// so that every shape the game uses (80 by 9, 12 by 3) is reached; the rest
// is the reader's text.
#include "Tools/DataBuilder/PatternGrids.h"
#include "Tools/DataBuilder/PixelFont.h"
#include "Tools/DataBuilder/SoundRecipe.h"
#include "Tools/DataBuilder/TextureRecipe.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzTarget(false);
    if (size < 1)
        return 0;
    // The text after the first `skip` bytes (empty when there are no more).
    auto textAfter = [&](size_t skip) {
        return skip < size ? std::string(reinterpret_cast<const char*>(data + skip), size - skip) : std::string();
    };
    const std::string text = textAfter(1);
    std::vector<std::string> errors;
    switch (data[0] % 4)
    {
    case 0:
    {
        if (size < 3)
            return 0;
        PatternGrid grid;
        ParsePatternGrid(textAfter(3), 1 + data[1] % 128, 1 + data[2] % 16, "fuzz.txt", grid, errors);
        break;
    }
    case 1:
    {
        RecipeImage image;
        if (RenderTextureRecipe(text, "fuzz.json", image, errors))
        {
            std::vector<uint8_t> png;
            EncodeRecipeImagePNG(image, png);
        }
        break;
    }
    case 2:
    {
        SoundSamples sound;
        if (SynthesizeSoundRecipe(text, "fuzz.json", sound, errors))
            WriteWaveFile(sound);
        break;
    }
    default:
    {
        if (size < 2)
            return 0;
        PixelFont font;
        if (ParsePixelFont(textAfter(2), "fuzz.txt", font, errors))
        {
            RecipeImage sheet;
            std::string description;
            BuildPixelFontSheet(font, 1 + data[1] % 3, "Fuzz", sheet, description);
        }
        break;
    }
    }
    return 0;
}
