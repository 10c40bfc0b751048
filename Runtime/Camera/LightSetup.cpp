/*
 * Puts per-object lighting state on the device before a draw: vertex lights, lightmap textures and
 * keywords, and the world matrix. Keyword indices and texture slots are looked up by name once, on
 * first use, and then reused. The state persists on the device, so each call also switches off or
 * overwrites what the previous object left.
 */
#include "Runtime/Camera/LightSetup.h"
#include <algorithm>
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
struct LightingKeywords
{
    int vertexLightOn = ShaderKeywords::GetIndex("VERTEXLIGHT_ON");
    int lightmapOff = ShaderKeywords::GetIndex("LIGHTMAP_OFF");
    int lightmapOn = ShaderKeywords::GetIndex("LIGHTMAP_ON");
};

// Built on the first call, not at program start, so the lookups do not depend on static
// initialisation order.
const LightingKeywords& Keywords()
{
    static const LightingKeywords keywords;
    return keywords;
}

// Stays -1 when the lookup sets nothing, and callers then skip the texture.
int BuiltinTextureSlot(const char* name)
{
    int index = -1;
    FindBuiltinTextureParam(name, &index);
    return index;
}
} // namespace

int GetLightmapOnKeyword() { return Keywords().lightmapOn; }
int GetLightmapOffKeyword() { return Keywords().lightmapOff; }
int GetVertexLightOnKeyword() { return Keywords().vertexLightOn; }

// Expects the lights most important first, as those beyond the device limit are dropped. With a
// count of 0 or less none is sent and DisableLights gets 0.
void SetupVertexLights(int count, Light* const* lights)
{
    const int n = std::max(0, std::min(count, gGraphicsCaps.maxLights));
    for (int i = 0; i < n; ++i)
        lights[i]->SetupVertexLight(i);
    GetGfxDevice().DisableLights(n);
}

// Texture id 0 means the object has no lightmap. Both keywords are set on either path, so the two
// are never on together.
bool SetupObjectLightmap(const LightmapSettings* settings, UInt8 lightmapIndex, const Vector4f& tilingOffset, bool setTextureMatrix)
{
    const LightmapSettings::TextureIDPair ids = settings ? settings->GetLightmapDataForIndex(lightmapIndex) : LightmapSettings::TextureIDPair(0, 0);
    if (ids.first == 0)
    {
        ShaderKeywords::Enable(Keywords().lightmapOff);
        ShaderKeywords::Disable(Keywords().lightmapOn);
        return false;
    }
    ShaderKeywords::Enable(Keywords().lightmapOn);
    ShaderKeywords::Disable(Keywords().lightmapOff);
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    static const int lightmapSlot = BuiltinTextureSlot("vexel_Lightmap");
    static const int indirectSlot = BuiltinTextureSlot("vexel_LightmapInd");
    if (lightmapSlot >= 0)
        values.texEnvs[lightmapSlot].textureID = ids.first;
    // Black stands in for an absent second texture, so the previous object's does not stay bound.
    if (indirectSlot >= 0)
        values.texEnvs[indirectSlot].textureID = ids.second != 0 ? ids.second : GetBlackTextureID();
    values.SetVectorParam(kShaderVecLightmapST, tilingOffset.x, tilingOffset.y, tilingOffset.z, tilingOffset.w);
    if (setTextureMatrix)
    {
        // Scale goes on the diagonal and offset in the last column: scale 0.5 and offset 0.25 map
        // 1 to 0.75.
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 0) = tilingOffset.x;
        m.Get(1, 1) = tilingOffset.y;
        m.Get(0, 3) = tilingOffset.z;
        m.Get(1, 3) = tilingOffset.w;
        values.SetMatrixParam(kShaderMatLightmapMatrix, m.GetPtr());
    }
    return true;
}

void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(matrix);
    // Type 10 passes 2 as normalization and true for the front face.
    device.SetNormalizationAndFrontFace(transformType & 6, (transformType & 8) != 0);
}

// 0 as well when there are no quality settings.
UInt8 GetSoftVegetationOption()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetCurrent().softVegetation ? 1 : 0;
}
