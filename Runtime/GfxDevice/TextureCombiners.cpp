/*
 * Gives texture stages their unbound defaults and supplies the resolver that turns a stage into a
 * binding and a constant colour. One static pointer selects the active resolver. The built-in one
 * ignores the property sheet and reads the stage's own values.
 */
#include "Runtime/GfxDevice/TextureCombiners.h"
#include <cstring>

void TextureBinding::Set(int name, int dimension, int texGen, bool identity, const float* m, float bias)
{
    textureName = name;
    // Dimension 2 with texgen 1 packs to 2 | 16 = 18. Higher bits of either value are dropped.
    dimensionAndTexGen = uint8_t((dimension & 15) | ((texGen & 15) << 4));
    identityMatrix = identity;
    // Without a matrix, elements 0, 5, 10 and 15 become 1, which is the identity.
    for (int i = 0; i < 16; ++i)
        matrix[i] = m ? m[i] : ((i % 5 == 0) ? 1.0F : 0.0F);
    mipBias = bias;
}

TextureStage::TextureStage()
{
    texturePropertyName = -1;
    matrixName = -1;
    texGen = -1;
    colorCombiner = 0;
    alphaCombiner = 0;
    std::memset(constantColor, 0, sizeof(constantColor));
    constantColorProperty = -1;
    hasConstantColor = false;
    binding.Set(0, 2, 0, true, nullptr, 0.0F);
}

int TextureStageResolver::GetStageTextureDimension(const TextureStage& stage, const ShaderPropertySheet*)
{
    return stage.binding.GetDimension();
}

void TextureStageResolver::SetStageTexGen(ShaderPropertySheet*, const TextureStage&, int)
{
    // Without a sheet the override is applied in ResolveStageBinding.
}

void TextureStageResolver::ResolveStageBinding(const TextureStage& stage, const ShaderPropertySheet*, TextureBinding& out)
{
    out = stage.binding;
    // Only the high four bits are replaced, so the dimension survives the override.
    if (stage.texGen != -1)
        out.dimensionAndTexGen = uint8_t((out.dimensionAndTexGen & 15) | ((stage.texGen & 15) << 4));
}

void TextureStageResolver::EvaluateConstantColor(const TextureStage& stage, const ShaderPropertySheet*, float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = stage.constantColor[i];
}

static TextureStageResolver sDefaultResolver;
static TextureStageResolver* sResolver = &sDefaultResolver;

TextureStageResolver& GetTextureStageResolver()
{
    return *sResolver;
}

void SetTextureStageResolver(TextureStageResolver* resolver)
{
    // The resolver is not owned and must outlive its use here.
    sResolver = resolver ? resolver : &sDefaultResolver;
}
