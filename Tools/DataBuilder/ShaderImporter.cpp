/*
 * Loads a shader's text into a Shader object after a trial parse. The parse result serves only to
 * find errors and to supply a name; what the object keeps is the text itself. Nothing in the
 * object changes until the parse has succeeded.
 */
#include "Tools/DataBuilder/ShaderImporter.h"
#include "External/shading/ParserShader.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataBuilder/ContentImporter.h"

#include <memory>
#include <string>

bool ImportShader(Object& object, ContentImportContext& context)
{
    const TextValue* source = context.Setting("source");
    if (!source || source->kind != TextValue::kString)
    {
        context.Error("\"source\" must name the shader text");
        return false;
    }
    std::string text;
    if (!ReadStringFromFile(&text, context.SourcePath(source->text)))
    {
        context.Error(*source, "cannot read the shader text '" + source->text + "'");
        return false;
    }
    ShaderErrors errors;
    std::unique_ptr<Shading::ParserShader> parsed(
        ParseShaderText(text.data(), text.size(), kShaderRendererThisDevice, errors));
    bool ok = true;
    // Warnings do not stop the import. All errors are reported before giving up, each with its
    // line in the shader text.
    for (const ShaderErrors::ShaderError& e : errors.GetErrors())
    {
        if (e.isWarning)
            continue;
        context.Error(*source, source->text + ":" + std::to_string(e.line) + ": " + e.message);
        ok = false;
    }
    if (!parsed || !ok)
        return false;
    // The cast is unchecked, so the caller must pass a Shader.
    Shader& shader = static_cast<Shader&>(object);
    // The text only: the player compiles it when the shader wakes up.
    shader.TextAsset::SetScript(text, false);
    // A name the object already has wins over the one in the shader text.
    if (std::string(shader.GetName()).empty())
        shader.SetName(parsed->name.c_str());
    return true;
}
