#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Shaders/ShaderState.h"

class ShaderErrors;

namespace Shading
{
    // One "SetTexture" block of a pass. Combiner words: bits 24-31 scale,
    // 16-23 first operand, 8-15 operation, 0-7 second (or third) operand.
    struct TextureStage
    {
        int textureName;  // FastPropertyName ID of the texture property
        int matrixName;   // FastPropertyName ID, -1 = none
        uint32_t colorCombiner;
        uint32_t alphaCombiner;
        ColorVal constantColor;
        bool hasConstantColor;

        TextureStage()
            : textureName(-1), matrixName(-1), colorCombiner(0x01010000), alphaCombiner(0x01050004),
              constantColor(ColorVal::Constant(0, 0, 0, 0)), hasConstantColor(false)
        {
            constantColor.name = -1;
        }
    };

    struct ProgramVectorParam { std::string name; int index; int dimension; };
    struct ProgramMatrixParam { std::string name; int index; int rows; };
    struct TextureBinding { std::string name; int unit; int dimension; };
    struct ProgramConstantBuffer
    {
        std::string name;
        std::vector<ProgramMatrixParam> matrixParams;
        std::vector<ProgramVectorParam> vectorParams;
        int size;
    };
    struct ProgramBufferBinding { std::string name; int index; };

    // One "SubProgram" of a program block, kept when it is meant for the
    // renderer the text was parsed for.
    struct ParserSubProgram
    {
        std::string source;
        ParserBindChannels channels;
        ShaderKeywordSet keywordMask;
        std::vector<ProgramVectorParam> vectorParams;
        std::vector<ProgramMatrixParam> matrixParams;
        std::vector<TextureBinding> textureBindings;
        std::vector<ProgramConstantBuffer> constantBuffers;
        std::vector<ProgramBufferBinding> bufferBindings;

        ParserSubProgram();
        // Parameters that follow a constant buffer belong to the last one.
        void AddVectorParam(int index, int dimension, const std::string& name);
        void AddMatrixParam(int index, const std::string& name, int rows);
        void AddTextureBinding(int unit, const std::string& name, int dimension);
        void AddConstantBuffer(const std::string& name, int size);
        void AddBufferBinding(const std::string& name, int index);
        void SetKeywords(const std::vector<std::string>& names);
    };
    typedef std::vector<std::unique_ptr<ParserSubProgram>> ParserProgramList;

    enum { kProgramSlotCount = 3, kProgramSlotVertex = 1, kProgramSlotFragment = 2 };

    struct ParserBasePass
    {
        enum { kPass = 0, kUsePass = 1, kGrabPass = 2 };
        int type;
        explicit ParserBasePass(int t) : type(t) {}
        virtual ~ParserBasePass() {}
    };

    struct ParserPass : ParserBasePass
    {
        ShaderState state;
        std::vector<TextureStage> stages;
        std::unique_ptr<ParserProgramList> programs[kProgramSlotCount];
        ParserPass() : ParserBasePass(kPass) {}
    };

    struct ParserUsePass : ParserBasePass
    {
        std::string name; // "shader name/pass name", split when the shader is built
        ParserUsePass() : ParserBasePass(kUsePass) {}
    };

    struct ParserGrabPass : ParserBasePass
    {
        std::string name;        // upper-cased
        std::string textureName; // empty when none
        ShaderTagMap tags;
        ParserGrabPass() : ParserBasePass(kGrabPass) {}
    };

    struct ParserSubShader
    {
        std::vector<std::unique_ptr<ParserBasePass>> passes;
        ShaderTagMap tags;
        int lod;
        ParserSubShader() : lod(0) {}
    };

    struct ParserTexEnv
    {
        std::string matrixName;
        std::string defaultName;
        int dimension; // 5 = any
        int texGen;    // 0 = none
        ParserTexEnv() : dimension(5), texGen(0) {}
    };

    struct ParserProperty
    {
        enum { kColor = 0, kVector = 1, kFloat = 2, kRange = 3, kTexture = 4 };
        std::string name;
        std::string description;
        int type;
        float value[4];
        ParserTexEnv texEnv;
        ParserProperty() : type(kColor) { value[0] = value[1] = value[2] = value[3] = 0.0f; }
    };

    struct ParserShader
    {
        std::vector<ParserProperty> properties;
        std::vector<std::unique_ptr<ParserSubShader>> subShaders;
        std::string name;
        std::string fallback;
        std::vector<std::pair<std::string, std::string>> dependencies;
        bool fallbackOff;
        ParserShader() : fallbackOff(false) {}
    };
}

// Renderer numbers that select subprograms; this device is 7.
enum { kShaderRendererThisDevice = 7 };

// True when a subprogram whose platform text is `platform` is not meant for
// the renderer: a plain case-sensitive substring search for the renderer's
// name; renderer 5 skips every named platform; renderers without a name
// skip none.
bool SubProgramIsForOtherRenderer(int renderer, const char* platform);

// Scans and parses shader text. Returns the parse result (owned by the
// caller) or null when the text was rejected; problems go to `errors`.
// `shaderName`, when given, receives the shader's name even when the parse
// failed after reading it.
Shading::ParserShader* ParseShaderText(const char* text, size_t length, int renderer, ShaderErrors& errors,
                                       std::string* shaderName = nullptr);
