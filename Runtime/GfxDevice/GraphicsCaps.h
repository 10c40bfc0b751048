#pragma once
#include <string>

enum { kTextureFormatCount = 37, kRenderTextureFormatCount = 8 };

// What the GPU offers. Filled once by capability detection before the device
// is built; the constructor holds portable defaults.
struct GraphicsCaps
{
    std::string rendererString;
    std::string vendorString;
    std::string driverVersionString;

    int shaderCapsLevel;
    int maxLights;
    int maxAnisoLevel;
    int maxGpuProgramTextures;
    int maxTexUnits;
    int maxTextureSize;
    int maxRenderTextureSize;

    bool hasAnisoFilter;
    bool hasMipLevelBias;
    bool hasMipMaxLevel;
    bool hasFixedFunction;
    bool hasMultiSample;
    bool hasBlendSquare;
    bool hasSeparateAlphaBlend;
    bool hasRenderTextureMipMaps;

    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];

    bool hasCubeTexture;
    bool has3DTexture;
    int npotSupport;
    bool hasRenderToTexture;
    bool hasNativeDepthTexture;
    bool hasDepthTextures;
    bool hasNativeShadowMap;
    bool hasRGBMLightmaps;
    bool needsColorSwizzle;
    bool hasVertexArrayObject;
    bool hasDepth24;
    bool isPowerVR;
    bool noDynamicBatchingWithTangents;

    GraphicsCaps();
};

extern GraphicsCaps gGraphicsCaps;

// True only when name occurs in GL_EXTENSIONS as a whole space-delimited word.
// The extension string is read once and cached.
bool QueryGLExtension(const char* name);
// Forgets the cached extension string (a new context, or a test's injected one).
void ResetGLExtensionCache();
