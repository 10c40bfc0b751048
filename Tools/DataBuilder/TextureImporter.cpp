/*
 * Builds a Texture2D from an image file, a picture recipe or a pixel font's sheet. The settings
 * are checked before the pixels are read, so one run can report several bad ones. The picture goes
 * first into a temporary texture, then is blitted into the target, which already has its final
 * format and mip layout; mip levels, sampling settings and the readable flag follow. Every way out
 * after the temporary is made also destroys it.
 */
#include "Tools/DataBuilder/TextureImporter.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tools/DataBuilder/ContentImporter.h"
#include "Tools/DataBuilder/PixelFont.h"
#include "Tools/DataBuilder/TextureRecipe.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Appends the file to out in pieces of 64 KB. After a read error the bytes read so far stay in
// out, so the result must be checked.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    // fread returns 0 at the end and on an error alike; ferror tells them apart and has to be
    // asked before the file is closed.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// A string setting among names, or its index as a number; -1 when neither.
int NamedSetting(const TextValue& value, const std::vector<std::string>& names, const std::vector<int>& numbers)
{
    // The two lists run in parallel: the name at index i stands for numbers[i].
    if (value.kind == TextValue::kString)
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (value.text == names[i])
                return numbers[i];
        return -1;
    }
    // A number counts only if it is in the list: for "format", 7 is accepted and 6 is not.
    if (value.kind == TextValue::kUnsigned)
        for (int n : numbers)
            if (uint64_t(n) == value.unsignedInteger)
                return n;
    return -1;
}

// Clears ok on a wrong kind but never sets it, so one flag can gather the outcome of several
// calls.
bool BoolSetting(ContentImportContext& context, const char* name, bool fallback, bool& ok)
{
    const TextValue* v = context.Setting(name);
    if (!v)
        return fallback;
    if (v->kind != TextValue::kBool)
    {
        context.Error(*v, std::string("\"") + name + "\" must be true or false");
        ok = false;
        return fallback;
    }
    return v->boolean;
}
} // namespace

bool ImportTexture(Object& object, ContentImportContext& context)
{
    Texture2D* texture = dynamic_vexel_cast<Texture2D>(&object);
    if (!texture)
    {
        context.Error("the texture importer makes Texture2D objects only");
        return false;
    }
    const TextValue* source = context.Setting("source");
    // "source" wins over "recipe", and both win over "glyphs". From here on source points to the
    // setting that names the file, while a non-null recipe means the picture is drawn and not
    // decoded.
    const TextValue* recipe = source ? nullptr : context.Setting("recipe");
    if (recipe != nullptr)
        source = recipe;
    const bool glyphs = source == nullptr && context.GetSettings().Find("glyphs") != nullptr;
    if (glyphs)
        source = recipe = context.GetSettings().Find("glyphs");
    if (!source || source->kind != TextValue::kString || source->text.empty())
    {
        context.Error("\"source\" must name the image file (or \"recipe\" a picture recipe)");
        return false;
    }
    bool ok = true;
    // -1 means not given; the decoded picture's own format then takes its place.
    int format = -1;
    if (const TextValue* v = context.Setting("format"))
    {
        format = NamedSetting(*v, { "Alpha8", "ARGB4444", "RGB24", "RGBA32", "ARGB32", "RGB565" }, { 1, 2, 3, 4, 5, 7 });
        if (format < 0)
        {
            context.Error(*v, "\"format\" must be one of RGBA32, ARGB32, RGB24, RGB565, ARGB4444, Alpha8");
            ok = false;
        }
    }
    // A pixel font's sheet keeps its pixels sharp and its edges clear.
    int filter = glyphs ? 0 : 1, wrap = glyphs ? 1 : 0, aniso = 1;
    if (const TextValue* v = context.Setting("filter"))
    {
        filter = NamedSetting(*v, { "point", "bilinear", "trilinear" }, { 0, 1, 2 });
        if (filter < 0)
        {
            context.Error(*v, "\"filter\" must be point, bilinear or trilinear");
            ok = false;
        }
    }
    if (const TextValue* v = context.Setting("wrap"))
    {
        wrap = NamedSetting(*v, { "repeat", "clamp" }, { 0, 1 });
        if (wrap < 0)
        {
            context.Error(*v, "\"wrap\" must be repeat or clamp");
            ok = false;
        }
    }
    if (const TextValue* v = context.Setting("aniso"))
    {
        if (v->kind != TextValue::kUnsigned || v->unsignedInteger > 16)
        {
            context.Error(*v, "\"aniso\" must be a whole number from 0 to 16");
            ok = false;
        }
        else
            aniso = int(v->unsignedInteger);
    }
    const bool mipMaps = BoolSetting(context, "mipmaps", false, ok);
    const bool readable = BoolSetting(context, "readable", true, ok);
    if (!ok)
        return false;

    std::vector<uint8_t> bytes;
    const std::string path = glyphs ? context.ResolvePath(source->text) : context.SourcePath(source->text);
    // For a glyph sheet this only shows that the file can be read; the bytes are not used again,
    // as ImportPixelFontSheet supplies the picture.
    if (!ReadWholeFile(path, bytes))
    {
        context.Error(*source, std::string("cannot read the ") + (recipe ? "recipe" : "image file") + " \"" + source->text + "\"");
        return false;
    }
    // Decode into a plain texture first: the imported one is then made in
    // its final format and mip layout.
    Texture2D* decoded = static_cast<Texture2D*>(Object::CreateObjectFromClassID(ClassID_Texture2D, 0, nullptr, kCreateLocked));
    bool read = false;
    if (recipe && decoded)
    {
        RecipeImage image;
        std::vector<std::string> errors;
        std::string description;
        if (glyphs && !ImportPixelFontSheet(context, image, description))
        {
            DestroySingleObject(decoded);
            return false;
        }
        // Left at 0, these make RenderTextureRecipe use the recipe's own size.
        int width = 0, height = 0;
        if (!glyphs && !context.SizeSetting(width, height))
        {
            DestroySingleObject(decoded);
            return false;
        }
        if (!glyphs && !RenderTextureRecipe(std::string(bytes.begin(), bytes.end()), source->text, image, errors, width, height))
        {
            DestroySingleObject(decoded);
            for (const std::string& e : errors)
                context.Error(*source, e);
            return false;
        }
        read = decoded->InitTexture(image.width, image.height, kTexFormatRGBA32, 0, 1);
        ImageReference target;
        if (read && decoded->GetImageReference(&target, 0, 0))
        {
            // The recipe counts rows from the top; a texture from the bottom.
            const size_t row = size_t(image.width) * 4;
            // In a picture 4 rows high, recipe row 0 goes to texture row 3.
            for (int y = 0; y < image.height; ++y)
                std::memcpy(target.GetRowPtr(image.height - 1 - y), image.rgba.data() + size_t(y) * row, row);
        }
    }
    else
        read = decoded && (LoadPNGIntoTexture(*decoded, bytes.data(), bytes.size()) || LoadJPEGIntoTexture(*decoded, bytes.data(), bytes.size()));
    ImageReference decodedLevel;
    // read is true only when decoded exists, so the order of the tests guards the dereference.
    if (!read || !decoded->GetImageReference(&decodedLevel, 0, 0))
    {
        if (decoded)
            DestroySingleObject(decoded);
        context.Error(*source, "\"" + source->text + "\" is not a PNG or JPEG image this importer can read");
        return false;
    }
    if (format < 0)
        format = decoded->GetTextureFormat();
    const int width = decoded->GetDataWidth(), height = decoded->GetDataHeight();
    if (!texture->InitTexture(width, height, format, mipMaps ? kTextureInitMipMaps : 0, 1))
    {
        DestroySingleObject(decoded);
        context.Error(*source, "the image's size or format cannot make a texture");
        return false;
    }
    ImageReference level;
    texture->GetImageReference(&level, 0, 0);
    BlitImage(level, decodedLevel, kImageBlitCopy);
    // decodedLevel refers to this texture's pixels, so it may go only after the blit.
    DestroySingleObject(decoded);
    // Has to follow the blit, because the smaller levels are made from level 0.
    texture->RebuildMipMap();
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_FilterMode = filter;
    settings.m_WrapMode = wrap;
    settings.m_Aniso = aniso;
    texture->SetIsReadable(readable);
    return true;
}
