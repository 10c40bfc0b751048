#pragma once
#include <cstdint>

// The material system's property sheet; the device only passes it through.
class ShaderPropertySheet;

// What a stage samples, resolved for one stage and one property sheet.
struct TextureBinding
{
    int textureName;
    uint8_t dimensionAndTexGen; // low 4 bits: dimension, high 4 bits: texgen mode
    bool identityMatrix;
    float matrix[16];
    float mipBias;

    int GetDimension() const { return dimensionAndTexGen & 15; }
    int GetTexGen() const { return dimensionAndTexGen >> 4; }
    void Set(int name, int dimension, int texGen, bool identity, const float* m, float bias);
};

// One texture stage of a pass. The combiner words pack sources, operands,
// function and scale of the GL_COMBINE environment (see CombinerGLES).
struct TextureStage
{
    int texturePropertyName;
    int matrixName;          // property whose matrix the stage reads, -1 none
    int texGen;              // -1: the property's own mode
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    float constantColor[4];
    int constantColorProperty; // -1: constantColor holds the value
    bool hasConstantColor;
    // A stage bound straight to a texture (used when no property sheet
    // resolves the binding).
    TextureBinding binding;

    TextureStage();
};

// A pass's stage list turned into device state. Points at the pass's stages;
// the pass outlives it.
struct TextureCombiners
{
    int count;
    const TextureStage* stages;
    // What the pass said of its colour input (lighting, a bound vertex
    // colour or colour material) and of separate specular. The combiners of
    // this device draw the same either way; the set keeps them for devices
    // whose stage set-up depends on them.
    bool hasVertexColorOrLighting;
    bool usesSeparateSpecular;
};

// How the device reaches the material system for a stage: the texture
// dimension and binding it resolves from a property sheet, the stage's
// texgen override and its constant colour. The default serves stages bound
// straight to a texture (their `binding`) and constant values.
class TextureStageResolver
{
public:
    virtual ~TextureStageResolver() {}
    virtual int GetStageTextureDimension(const TextureStage& stage, const ShaderPropertySheet* props);
    virtual void SetStageTexGen(ShaderPropertySheet* props, const TextureStage& stage, int texGen);
    virtual void ResolveStageBinding(const TextureStage& stage, const ShaderPropertySheet* props, TextureBinding& out);
    virtual void EvaluateConstantColor(const TextureStage& stage, const ShaderPropertySheet* props, float out[4]);
};

TextureStageResolver& GetTextureStageResolver();
void SetTextureStageResolver(TextureStageResolver* resolver); // null restores the default

// Combiner word fields.
enum
{
    kCombinerSourceMask = 3,
    kCombinerOperandShift = 2,
    kCombinerFuncShift = 8,
    kCombinerLerpBit = 1u << 15,
    kCombinerArg0Shift = 16,
    kCombinerScaleShift = 24
};

enum CombinerSource { kCombSrcPrevious = 0, kCombSrcTexture = 1, kCombSrcConstant = 2, kCombSrcPrimaryColor = 3 };
enum CombinerOperand { kCombOpSrcColor = 0, kCombOpSrcAlpha = 1, kCombOpOneMinusSrcColor = 2, kCombOpOneMinusSrcAlpha = 3 };
enum CombinerFunc { kCombReplace = 0, kCombModulate, kCombAdd, kCombAddSigned, kCombSubtract, kCombLerp, kCombDot3, kCombDot3RGBA };

// Builds a combiner word: func(arg0, arg1) x scale.
inline uint32_t MakeCombinerWord(int func, int src0, int op0, int src1, int op1, int scale = 1)
{
    return uint32_t(src1 & 3) | (uint32_t(op1 & 63) << 2) | (uint32_t(func & 127) << 8)
        | (uint32_t(src0 & 3) << 16) | (uint32_t(op0 & 63) << 18) | (uint32_t(scale & 255) << 24);
}

// Builds an interpolating word: lerp(arg0, arg1) by arg2.
inline uint32_t MakeLerpCombinerWord(int src0, int op0, int src1, int op1, int src2, int op2, int scale = 1)
{
    return uint32_t(src1 & 3) | (uint32_t(op1 & 63) << 2) | (uint32_t(src2 & 3) << 8) | (uint32_t(op2 & 7) << 10)
        | kCombinerLerpBit | (uint32_t(src0 & 3) << 16) | (uint32_t(op0 & 63) << 18) | (uint32_t(scale & 255) << 24);
}
