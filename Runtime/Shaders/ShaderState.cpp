#include "Runtime/Shaders/ShaderState.h"

void ShaderState::SetRootDefaults()
{
    name.clear();
    zTest = kCompareLEqual;
    alphaTest = kCompareOff;
    alphaTestValue = FloatVal::Constant(0.0f);
    shininess = FloatVal::Constant(0.0f);
    culling = kCullBack;
    zWrite = true;
    lighting = false;
    alphaToMask = false;
    srcBlend = kBlendOne;
    destBlend = kBlendZero;
    srcBlendAlpha = kBlendOne;
    destBlendAlpha = kBlendZero;
    colorMask = 15;
    color = matDiffuse = matAmbient = matSpecular = matEmission = ColorVal::Constant(0, 0, 0, 1);
    separateSpecular = false;
    // Fog follows the render settings through the device's built-in vectors
    // unless the text sets values of its own.
    static const FastPropertyName kFogStart("vexel_FogStart");
    static const FastPropertyName kFogEnd("vexel_FogEnd");
    static const FastPropertyName kFogDensity("vexel_FogDensity");
    static const FastPropertyName kFogColor("vexel_FogColor");
    fogStart = FloatVal::Property(0.0f, kFogStart.index);
    fogEnd = FloatVal::Property(0.0f, kFogEnd.index);
    fogDensity = FloatVal::Property(0.0f, kFogDensity.index);
    fogColor = ColorVal::Constant(0, 0, 0, 0);
    fogColor.name = kFogColor.index;
    fogMode = -1;
    offsetFactor = 0.0f;
    offsetUnits = 0.0f;
    colorMaterial = 0;
    channels = ParserBindChannels();
    tags.clear();
    lod = 0;
}
