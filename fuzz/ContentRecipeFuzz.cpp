// The data builder's recipe and grid readers from untrusted bytes. The first
// byte picks the reader, the rest is its text.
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
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> errors;
    switch (data[0] % 4)
    {
    case 0:
    {
        PatternGrid grid;
        ParsePatternGrid(text, 1 + data[0] / 4 % 80, 1 + data[0] / 64, "fuzz.txt", grid, errors);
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
        PixelFont font;
        if (ParsePixelFont(text, "fuzz.txt", font, errors))
        {
            RecipeImage sheet;
            std::string description;
            BuildPixelFontSheet(font, 1 + data[0] / 4 % 3, "Fuzz", sheet, description);
        }
        break;
    }
    }
    return 0;
}
