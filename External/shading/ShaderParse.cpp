/*
 * Runs one parse of a shader text and fills the records of its subprograms. ParseShaderText sets
 * up a fresh context, gives the text to the scanner and the scanner to the parser, and hands out
 * the result only when the parser's status is 0. The parameter methods depend on call order,
 * because a constant buffer, once added, takes the vector and matrix parameters that come after
 * it.
 */
#include "External/shading/ParserShader.h"
#include "External/shading/ShaderParseContext.h"

#include <cstring>

namespace Shading
{
    ParserSubProgram::ParserSubProgram() : keywordMask(0)
    {
        vectorParams.reserve(8);
        matrixParams.reserve(4);
        textureBindings.reserve(4);
    }

    // After the calls vector A, constant buffer B, vector C, A is in the subprogram's own list and
    // C is in B's.
    void ParserSubProgram::AddVectorParam(int index, int dimension, const std::string& name)
    {
        ProgramVectorParam p = { name, index, dimension };
        if (constantBuffers.empty())
            vectorParams.push_back(p);
        else
            constantBuffers.back().vectorParams.push_back(p);
    }

    void ParserSubProgram::AddMatrixParam(int index, const std::string& name, int rows)
    {
        ProgramMatrixParam p = { name, index, rows };
        if (constantBuffers.empty())
            matrixParams.push_back(p);
        else
            constantBuffers.back().matrixParams.push_back(p);
    }

    // Unlike parameters, texture bindings stay with the subprogram even after a constant buffer
    // has been added.
    void ParserSubProgram::AddTextureBinding(int unit, const std::string& name, int dimension)
    {
        TextureBinding b = { name, unit, dimension };
        textureBindings.push_back(b);
    }

    void ParserSubProgram::AddConstantBuffer(const std::string& name, int size)
    {
        ProgramConstantBuffer b;
        b.name = name;
        b.size = size;
        constantBuffers.push_back(b);
    }

    void ParserSubProgram::AddBufferBinding(const std::string& name, int index)
    {
        ProgramBufferBinding b = { name, index };
        bufferBindings.push_back(b);
    }

    void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
    {
        keywordMask = 0;
        for (const std::string& name : names)
        {
            int index = ShaderKeywords::GetIndex(name);
            // Index 3 sets bit 0x8. From 32 up the shift would exceed the width of 1u, so such a
            // keyword leaves no trace in the mask.
            if (index < 32)
                keywordMask |= 1u << index;
        }
    }
}

bool SubProgramIsForOtherRenderer(int renderer, const char* platform)
{
    const char* name = nullptr;
    switch (renderer)
    {
    case 0: name = "opengl"; break;
    case 1: name = "d3d9"; break;
    case 2: name = "d3d11"; break;
    case 3: name = "ps3"; break;
    case 6: name = "xbox360"; break;
    case 8: name = "gles "; break;       // the blank keeps "glesdesktop " apart
    case 9: name = "molehill"; break;
    case 10: name = "glesdesktop "; break;
    case 5: return true;
    default: return false;
    }
    // A null platform counts as empty text, which contains no name, so a renderer that has a name
    // skips it.
    return strstr(platform ? platform : "", name) == nullptr;
}

Shading::ParserShader* ParseShaderText(const char* text, size_t length, int renderer, ShaderErrors& errors,
                                       std::string* shaderName)
{
    ShaderParseContext context;
    context.renderer = renderer;
    context.errors = &errors;
    // Current() reads the top of the stack, so one state must be there before parsing starts;
    // PopState does not remove this last one.
    context.stateStack.push_back(std::unique_ptr<ShaderState>(new ShaderState));
    context.stateStack.back()->SetRootDefaults();
    std::unique_ptr<Shading::ParserShader> result(new Shading::ParserShader);
    context.result = result.get();

    yyscan_t scanner = nullptr;
    // Starts non-zero so that a scanner that could not be set up counts as a failed parse.
    int status = 2;
    if (ShaderLexerScanText(&context, text ? text : "", text ? length : 0, &scanner))
    {
        status = ShaderParserRun(&context, scanner);
        ShaderLexerRelease(scanner);
    }
    if (shaderName)
        *shaderName = context.shaderName;
    // Whatever an aborted parse left on the stack or half built goes with
    // the context.
    if (status != 0)
        return nullptr;
    return result.release();
}
