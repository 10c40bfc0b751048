/*
 * Turns shader text into the run-time shader object in two stages, parsing and then building.
 * CompileShader gets a parse tree from ParseShaderText, and BuildIntShader walks it, making a
 * SubShader from each parsed one and a Pass from its ordinary and grab blocks, while a UsePass
 * takes passes from another shader found by name. Problems met on the way are recorded in one
 * shared ShaderErrors, but once building has started only an empty subshader list makes the
 * compile fail.
 */
#include "External/shading/ShaderBuild.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Shaders/PropertySheet.h"

using namespace Shading;

namespace
{
    // No program list is ever usable on this fixed-function device: each
    // variant goes to the program cache (which reports what it makes of the
    // text) and the pass is marked as needing a program it cannot have.
    void BuildProgramList(const ParserProgramList& list, CompiledShaderState& state, ShaderErrors& errors)
    {
        // The result of CreateGpuProgram is not kept: the call matters for what it records in
        // errors. Sources that do not pass the IsUnknownGpuProgramText test are passed over.
        for (const std::unique_ptr<ParserSubProgram>& sub : list)
            if (IsUnknownGpuProgramText(sub->source))
                CreateGpuProgram(sub->source, errors);
        // Set even when the list is empty, so a non-null list marks the pass whichever subprograms
        // the parser kept in it.
        state.programFailed = 1;
    }

    // The loop stops at the smaller of the two target counts, so neither array is overrun if they
    // differ. RecomputeDirectFlag comes last, once the sources and both masks are in place.
    ChannelAssigns ChannelsFromParsed(const ParserBindChannels& parsed)
    {
        ChannelAssigns channels;
        for (int t = 0; t < kShaderVertexTargetCount && t < kChannelAssignTargetCount; ++t)
            channels.sourceForTarget[t] = parsed.sourceForTarget[t];
        channels.targetMask = parsed.targetMask;
        channels.sourceMask = parsed.sourceMask;
        channels.RecomputeDirectFlag();
        return channels;
    }
}

Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors)
{
    Pass* pass = new Pass(Pass::kOrdinary);
    pass->GetState().InitFromShaderState(parsed.state);
    pass->GetChannels() = ChannelsFromParsed(parsed.state.channels);
    pass->GetTags() = parsed.state.tags;
    pass->SetName(parsed.state.name);
    // A null slot holds no program list. When all the slots are null, BuildProgramList is not
    // reached and programFailed stays as it was.
    for (int i = 0; i < kProgramSlotCount; ++i)
        if (parsed.programs[i])
            BuildProgramList(*parsed.programs[i], pass->GetState(), errors);
    for (const Shading::TextureStage& p : parsed.stages)
    {
        ::TextureStage stage;
        stage.texturePropertyName = p.textureName;
        stage.matrixName = p.matrixName;
        stage.colorCombiner = p.colorCombiner;
        stage.alphaCombiner = p.alphaCombiner;
        // Without a constant colour the stage keeps the defaults it was constructed with. With
        // one, the property ID and the four literal values are both carried over.
        if (p.hasConstantColor)
        {
            stage.hasConstantColor = true;
            stage.constantColorProperty = p.constantColor.name;
            stage.constantColor[0] = p.constantColor.x.val;
            stage.constantColor[1] = p.constantColor.y.val;
            stage.constantColor[2] = p.constantColor.z.val;
            stage.constantColor[3] = p.constantColor.w.val;
        }
        pass->GetStages().push_back(stage);
    }
    return pass;
}

Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(Pass::kGrab);
    pass->SetName(parsed.name);
    pass->GetTags() = parsed.tags;
    // With no texture name the pass keeps the grab texture name it was constructed with, so the
    // empty string is not turned into a property ID.
    if (!parsed.textureName.empty())
        pass->SetGrabTextureName(FastPropertyName(parsed.textureName.c_str()).index);
    return pass;
}

// Returns a new subshader owned by the caller, or null when a well-formed UsePass adds no pass.
// Entries are handled in parsed order, so a UsePass is expanded where it stands. IDs already put
// in usedShaders stay there even when null is returned.
SubShader* BuildSubShader(const ParserSubShader& parsed, std::vector<int>& usedShaders, ShaderErrors& errors)
{
    SubShader* sub = new SubShader();
    for (const std::unique_ptr<ParserBasePass>& base : parsed.passes)
    {
        if (base->type == ParserBasePass::kPass)
            sub->AddPass(BuildPass(static_cast<const ParserPass&>(*base), errors));
        else if (base->type == ParserBasePass::kGrabPass)
            sub->AddPass(BuildGrabPass(static_cast<const ParserGrabPass&>(*base)));
        else if (base->type == ParserBasePass::kUsePass)
        {
            const std::string& name = static_cast<const ParserUsePass&>(*base).name;
            // The last slash is the separator because a shader name may contain slashes itself:
            // "A/B/BASE" gives shader "A/B" and pass "BASE".
            const size_t slash = name.rfind('/');
            // With no slash, or only a leading one as in "/BASE", there is no shader name to look
            // up. Such an entry is reported and skipped, and the rest of the subshader is still
            // built.
            if (slash == std::string::npos || slash == 0)
            {
                errors.AddShaderError("UsePass: unable to separate shader/passname part in '" + name + "'", -1, false);
                continue;
            }
            // Any length of shader name is kept whole: a cut name would find
            // another shader or none.
            const std::string shaderName = name.substr(0, slash);
            const std::string passName = name.substr(slash + 1);
            // Comparing the count before and after treats three cases alike: the shader was not
            // found, it has no subshaders, or no pass was added for that name.
            const int before = sub->GetPassCount();
            FoundShader found = FindShaderByName(shaderName);
            if (found.shader)
            {
                if (found.instanceID != 0)
                    usedShaders.push_back(found.instanceID);
                // Only the first subshader of the found shader is searched for the pass.
                if (!found.shader->GetSubShaders().empty())
                    sub->AddPassesNamed(*found.shader->GetSubShaders()[0], passName);
            }
            if (sub->GetPassCount() == before)
            {
                delete sub;
                return nullptr;
            }
        }
    }
    sub->GetTags() = parsed.tags;
    sub->SetLOD(parsed.lod);
    return sub;
}

IntShader* BuildIntShader(const ParserShader& parsed, ShaderErrors& errors)
{
    IntShader* shader = new IntShader();
    shader->SetName(parsed.name);
    // An empty fallback passes the first test, so a nameless shader without a fallback is not
    // reported as falling back to itself. On a real match the fallback name is left unset and the
    // build goes on.
    if (parsed.fallback.empty() || parsed.fallback != parsed.name)
        shader->SetFallbackName(parsed.fallback);
    else
        errors.AddShaderError("can't fallback to the same shader name '" + parsed.name + "'", 0, true);
    shader->GetDependencies() = parsed.dependencies;

    PropertySheet* defaults = shader->GetDefaultProperties();
    for (const ParserProperty& p : parsed.properties)
    {
        const int id = FastPropertyName(p.name.c_str()).index;
        switch (p.type)
        {
        case ParserProperty::kColor:
        case ParserProperty::kVector:
            defaults->SetVector(id, Vector4f(p.value[0], p.value[1], p.value[2], p.value[3]));
            break;
        case ParserProperty::kFloat:
        // A float or range uses value[0] alone; the other three elements are ignored.
        case ParserProperty::kRange:
            defaults->SetFloat(id, p.value[0]);
            break;
        case ParserProperty::kTexture:
            // A repeated texture property replaces the earlier environment.
            defaults->SetTexEnv(id, new TexEnv(p.texEnv.matrixName, p.texEnv.defaultName, p.texEnv.dimension,
                                               p.texEnv.texGen));
            break;
        default:
            break;
        }
    }
    // A subshader that comes back null is dropped, and the remaining ones keep their order.
    for (const std::unique_ptr<ParserSubShader>& parsedSub : parsed.subShaders)
        if (SubShader* sub = BuildSubShader(*parsedSub, shader->GetUsedShaders(), errors))
            shader->GetSubShaders().push_back(sub);
    // Both resolve steps wait until the fallback name, the dependencies and the shader's own
    // subshaders have been filled in.
    shader->ResolveFallback();
    shader->ResolveDependencies();
    return shader;
}

IntShader* CompileShader(const char* text, size_t length, ParserShader*& parsed, ShaderErrors& errors,
                         std::string* shaderName)
{
    // Errors left from an earlier compile would make the HasErrors test below reject this text
    // too.
    errors.Clear();
    const int renderer = GetGfxDevicePtr() ? GetGfxDevice().GetRenderer() : kShaderRendererThisDevice;
    parsed = ParseShaderText(text, length, renderer, errors, shaderName);
    // A parse can return a tree and still have recorded errors, so both are tested. The tree stays
    // in parsed for the caller.
    if (!parsed || errors.HasErrors())
        return nullptr;
    IntShader* shader = BuildIntShader(*parsed, errors);
    if (!shader->GetSubShaders().empty())
        return shader;
    if (!parsed->fallbackOff)
        errors.AddShaderError("No subshaders can run on this graphics card", -1, true);
    delete shader;
    return nullptr;
}
