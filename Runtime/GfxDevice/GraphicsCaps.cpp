/*
 * Defines the global capability record and gives it modest starting values: small texture limits
 * and most optional features off. Code that reads the record before detection has filled it sees
 * these values.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

GraphicsCaps gGraphicsCaps;

GraphicsCaps::GraphicsCaps()
{
    shaderCapsLevel = 5;
    maxLights = 8;
    maxAnisoLevel = 1;
    maxGpuProgramTextures = 1;
    maxTexUnits = 1;
    maxTextureSize = 256;
    maxRenderTextureSize = 128;

    hasAnisoFilter = false;
    hasMipLevelBias = false;
    hasMipMaxLevel = false;
    hasFixedFunction = true;
    hasMultiSample = false;
    hasBlendSquare = false;
    hasSeparateAlphaBlend = false;
    hasRenderTextureMipMaps = false;

    // Formats 0 to 12 start as supported and 13 to 36 as unsupported.
    for (int i = 0; i < kTextureFormatCount; ++i)
        supportsTextureFormat[i] = i <= 12;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        supportsRenderTextureFormat[i] = false;
    // Must follow the loop, which clears every entry including this one.
    supportsRenderTextureFormat[7] = true;

    hasCubeTexture = false;
    has3DTexture = false;
    npotSupport = 0;
    hasRenderToTexture = false;
    hasNativeDepthTexture = false;
    hasDepthTextures = false;
    hasNativeShadowMap = false;
    hasRGBMLightmaps = true;
    needsColorSwizzle = false;
    hasVertexArrayObject = false;
    hasDepth24 = false;
    isPowerVR = false;
    noDynamicBatchingWithTangents = false;
}
