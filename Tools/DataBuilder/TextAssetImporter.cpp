/*
 * Fills a TextAsset from one of four sources, chosen by the settings present: a text file first,
 * then a picture recipe, then pixel-font glyphs, and otherwise a bitmap-font description. Source
 * files are read whole and unchanged, and a branch that is taken decides the result without trying
 * the next.
 */
#include "Tools/DataBuilder/TextAssetImporter.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tools/DataBuilder/BitmapFontImporter.h"
#include "Tools/DataBuilder/ContentImporter.h"
#include "Tools/DataBuilder/PixelFont.h"
#include "Tools/DataBuilder/TextureRecipe.h"

#include <fstream>
#include <iterator>

namespace
{
bool ReadSource(ContentImportContext& context, const TextValue& name, std::string& text)
{
    std::ifstream in(context.SourcePath(name.text), std::ios::binary);
    if (!in)
    {
        context.Error(name, "cannot read \"" + name.text + "\"");
        return false;
    }
    text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return true;
}

// Returns null for a missing setting as well as for a wrong one; only the wrong one sets bad,
// which is never cleared here.
const TextValue* FileSetting(ContentImportContext& context, const char* key, bool& bad)
{
    const TextValue* v = context.Setting(key);
    if (v != nullptr && (v->kind != TextValue::kString || v->text.empty()))
    {
        context.Error(*v, std::string("\"") + key + "\" must name a file");
        bad = true;
        return nullptr;
    }
    return v;
}
} // namespace

bool ImportTextAsset(Object& object, ContentImportContext& context)
{
    TextAsset* asset = dynamic_vexel_cast<TextAsset>(&object);
    if (asset == nullptr)
        return false;
    bool bad = false;
    if (const TextValue* text = FileSetting(context, "text", bad))
    {
        std::string bytes;
        return ReadSource(context, *text, bytes) && asset->SetScript(bytes, false);
    }
    if (const TextValue* recipe = FileSetting(context, "recipe", bad))
    {
        std::string bytes;
        if (!ReadSource(context, *recipe, bytes))
            return false;
        RecipeImage image;
        std::vector<std::string> errors;
        // Zeros make RenderTextureRecipe use the size written in the recipe.
        int width = 0, height = 0;
        if (!context.SizeSetting(width, height))
            return false;
        if (!RenderTextureRecipe(bytes, recipe->text, image, errors, width, height))
        {
            for (const std::string& e : errors)
                context.Error(*recipe, e);
            return false;
        }
        std::vector<uint8_t> png;
        if (!EncodeRecipeImagePNG(image, png))
        {
            context.Error(*recipe, "the picture of \"" + recipe->text + "\" could not be encoded");
            return false;
        }
        // Building the string from a range keeps the zero bytes that a PNG contains.
        return asset->SetScript(std::string(png.begin(), png.end()), true);
    }
    if (context.GetSettings().Find("glyphs") != nullptr)
    {
        RecipeImage sheet;
        std::string description;
        return ImportPixelFontSheet(context, sheet, description) && asset->SetScript(description, false);
    }
    // A bad "text" or "recipe" must not be taken for a bitmap-font description.
    if (bad)
        return false;
    return ImportBitmapFontDescription(object, context);
}
