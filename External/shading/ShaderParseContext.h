#pragma once
// What one parse of a shader text holds: the scanner's line counter, the
// stack of state records, the result being built and the pieces of the block
// being read. One context per parse, so a shader compiled from inside another
// parse (a fallback, a UsePass) cannot disturb the outer one.
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "External/shading/ParserShader.h"
#include "Runtime/GfxDevice/ShaderErrors.h"

struct ShaderParseContext
{
    Shading::ParserShader* result = nullptr;
    ShaderErrors* errors = nullptr;
    int renderer = kShaderRendererThisDevice;
    std::string shaderName;
    int line = 1;
    int commentDepth = 0;

    std::vector<std::unique_ptr<ShaderState>> stateStack;
    std::unique_ptr<Shading::ParserProgramList> programs[Shading::kProgramSlotCount];
    bool skipSubProgram = false;

    // Block under construction.
    std::vector<std::unique_ptr<Shading::ParserBasePass>> passes;
    std::vector<Shading::TextureStage> stages;
    Shading::TextureStage stage;
    std::unique_ptr<Shading::ParserGrabPass> grab;
    std::map<ShaderTagID, ShaderTagID> tagBlock;
    ParserBindChannels bindBlock;
    std::unique_ptr<Shading::ParserProgramList> programList;
    std::unique_ptr<Shading::ParserSubProgram> subProgram;
    std::vector<std::string> keywords;
    Shading::ParserProperty property;

    ShaderState& Current() { return *stateStack.back(); }
    void PushState() { stateStack.push_back(std::unique_ptr<ShaderState>(new ShaderState(Current()))); }
    void PopState()
    {
        if (stateStack.size() > 1)
            stateStack.pop_back();
    }
    void ClearPrograms()
    {
        for (int i = 0; i < Shading::kProgramSlotCount; ++i)
            programs[i].reset();
    }
    void ReportError(const char* message)
    {
        errors->AddShaderError(std::string("Parse error: ") + message, line, false);
    }
    void MergeTagBlock(ShaderTagMap& target)
    {
        for (std::map<ShaderTagID, ShaderTagID>::const_iterator it = tagBlock.begin(); it != tagBlock.end(); ++it)
            target.insert(*it); // a tag already given keeps its value
        tagBlock.clear();
    }
};

// The generated scanner and parser.
typedef void* yyscan_t;
int ShaderParserRun(ShaderParseContext* context, yyscan_t scanner);
bool ShaderLexerScanText(ShaderParseContext* context, const char* text, size_t length, yyscan_t* scanner);
void ShaderLexerRelease(yyscan_t scanner);
