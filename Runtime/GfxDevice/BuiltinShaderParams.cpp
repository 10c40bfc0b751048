/*
 * Maps the names of engine-supplied shader values to slot indices and resets the storage behind
 * those slots. A name's position in its table is its index, so table order must agree with the
 * header's enums; aliases sit past the last real slot. The Find functions scan a table and fold
 * vector and matrix aliases onto the slot they stand for, so a result can index
 * BuiltinShaderParamValues directly. Matrix bindings use the position differently: it picks the
 * record that receives the caller's parameter index and size.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include <cstring>

// Inserting or moving a name shifts the indices after it, which the enum and the ranges in
// VectorAliasTarget rely on. Fewer names than the declared count would leave null entries at the
// end for FindName to hand to strcmp.
static const char* const kVectorNames[kShaderVecNameCount] = {
    "vexel_LightColor0", "vexel_LightColor1", "vexel_LightColor2", "vexel_LightColor3",
    "vexel_LightPosition0", "vexel_LightPosition1", "vexel_LightPosition2", "vexel_LightPosition3",
    "glstate_light0_spotDirection", "glstate_light1_spotDirection", "glstate_light2_spotDirection", "glstate_light3_spotDirection",
    "vexel_LightAtten0", "vexel_LightAtten1", "vexel_LightAtten2", "vexel_LightAtten3",
    "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos",
    "_ProjectionParams", "_ScreenParams", "_ZBufferParams", "_LightPositionRange",
    "vexel_Ambient", "vexel_LightmapFade",
    "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3",
    "_LightShadowData", "vexel_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    "vexel_ShadowSplitSpheres0", "vexel_ShadowSplitSpheres1", "vexel_ShadowSplitSpheres2", "vexel_ShadowSplitSpheres3",
    "vexel_ShadowSplitSqRadii", "vexel_ShadowFadeCenterAndType", "vexel_Scale",
    "vexel_SHAr", "vexel_SHAg", "vexel_SHAb", "vexel_SHBr", "vexel_SHBg", "vexel_SHBb", "vexel_SHC",
    "_Time", "_SinTime", "_CosTime", "_PiTime",
    "vexel_4LightPosX0", "vexel_4LightPosY0", "vexel_4LightPosZ0", "vexel_4LightAtten0",
    "vexel_LightmapST", "vexel_FogStart", "vexel_FogEnd", "vexel_FogDensity", "vexel_FogColor",
    "white_TexelSize", "black_TexelSize", "red_TexelSize", "gray_TexelSize", "grey_TexelSize",
    "grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize", "bump_TexelSize", "lightmap_TexelSize",
    "vexel_Lightmap_TexelSize", "vexel_LightmapInd_TexelSize",
    "_LightTextureB0_TexelSize", "_GUIClipTexture_TexelSize",
    // Aliases of the light vectors, by the names of the GL state.
    "glstate_light0_diffuse", "glstate_light1_diffuse", "glstate_light2_diffuse", "glstate_light3_diffuse",
    "glstate_light0_position", "glstate_light1_position", "glstate_light2_position", "glstate_light3_position",
    "glstate_light0_attenuation", "glstate_light1_attenuation", "glstate_light2_attenuation", "glstate_light3_attenuation",
};

// Each alias keeps its place within its group of four: glstate_light2_position is entry 80, giving
// 80 - 78 + 4 = 6, the slot of vexel_LightPosition2. Indices below 74 come back unchanged.
static int VectorAliasTarget(int index)
{
    if (index >= 74 && index < 78)
        return index - 74;       // diffuse -> light colour
    if (index >= 78 && index < 82)
        return index - 78 + 4;   // position -> light position
    if (index >= 82 && index < 86)
        return index - 82 + 12;  // attenuation -> light attenuation
    return index;
}

static const char* const kMatrixNames[kShaderMatNameCount] = {
    "_WorldToCamera", "_CameraToWorld", "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3",
    "vexel_LightmapMatrix", "_Projector", "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0",
    "vexel_World2Shadow", "vexel_World2Shadow0", "vexel_World2Shadow1", "vexel_World2Shadow2", "vexel_World2Shadow3",
};

// Indexed by the distance past the 12 real matrices. Entries 12 and 13, vexel_World2Shadow and
// vexel_World2Shadow0, both land on slot 2, while vexel_World2Shadow3 at 16 lands on slot 5.
static const int kMatrixAliasTargets[5] = { 2, 2, 3, 4, 5 };

// The gray and grey spellings have separate slots here, with no alias folding between them.
static const char* const kTextureNames[kShaderTexEnvCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "lightmap", "vexel_Lightmap", "vexel_LightmapInd",
};

static const char* const kMatrixBindingNames[kShaderInstanceMatCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "glstate_matrix_projection", "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
    "glstate_matrix_texture0", "glstate_matrix_texture1", "glstate_matrix_texture2", "glstate_matrix_texture3",
    "glstate_matrix_texture4", "glstate_matrix_texture5", "glstate_matrix_texture6", "glstate_matrix_texture7",
};

// Exact, case-sensitive scan that answers the first match. A null name gives -1 like an unknown
// one, because strcmp must not receive null.
static int FindName(const char* const* names, int count, const char* name)
{
    if (!name)
        return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(names[i], name) == 0)
            return i;
    return -1;
}

// When the name is unknown, outIndex keeps its old value, so test the result before using it.
bool FindBuiltinVectorParam(const char* name, int* outIndex)
{
    int i = FindName(kVectorNames, kShaderVecNameCount, name);
    if (i < 0)
        return false;
    if (outIndex)
        *outIndex = VectorAliasTarget(i);
    return true;
}

bool FindBuiltinMatrixParam(const char* name, int* outIndex)
{
    int i = FindName(kMatrixNames, kShaderMatNameCount, name);
    if (i < 0)
        return false;
    if (outIndex)
        *outIndex = i >= kShaderMatCount ? kMatrixAliasTargets[i - kShaderMatCount] : i;
    return true;
}

bool FindBuiltinTextureParam(const char* name, int* outIndex)
{
    int i = FindName(kTextureNames, kShaderTexEnvCount, name);
    if (i < 0)
        return false;
    if (outIndex)
        *outIndex = i;
    return true;
}

// Takes raw table positions, aliases included: 78 answers glstate_light0_position, although
// looking that name up yields 4.
const char* GetBuiltinVectorParamName(int index)
{
    return index >= 0 && index < kShaderVecNameCount ? kVectorNames[index] : nullptr;
}

const char* GetBuiltinMatrixParamName(int index)
{
    return index >= 0 && index < kShaderMatNameCount ? kMatrixNames[index] : nullptr;
}

const char* GetBuiltinTextureParamName(int index)
{
    return index >= 0 && index < kShaderTexEnvCount ? kTextureNames[index] : nullptr;
}

const char* GetBuiltinMatrixBindingName(int index)
{
    return index >= 0 && index < kShaderInstanceMatCount ? kMatrixBindingNames[index] : nullptr;
}

BuiltinMatrixBindings::BuiltinMatrixBindings()
{
    for (int i = 0; i < kShaderInstanceMatCount; ++i)
    {
        bindings[i].paramIndex = -1;
        bindings[i].rows = 0;
        bindings[i].cols = 0;
    }
}

// An unknown name changes no record, and a repeated name overwrites the earlier binding. The
// values are narrowed on storing, so paramIndex must fit 16 signed bits and rows and cols 8
// unsigned bits.
bool SetBuiltinMatrixBinding(BuiltinMatrixBindings& b, const char* name, int paramIndex, int rows, int cols)
{
    int i = FindName(kMatrixBindingNames, kShaderInstanceMatCount, name);
    if (i < 0)
        return false;
    b.bindings[i].paramIndex = (int16_t)paramIndex;
    b.bindings[i].rows = (uint8_t)rows;
    b.bindings[i].cols = (uint8_t)cols;
    return true;
}

void BuiltinTexEnv::Reset()
{
    textureID = 0;
    scaleOffset[0] = 1.0F;
    scaleOffset[1] = 1.0F;
    scaleOffset[2] = 0.0F;
    scaleOffset[3] = 0.0F;
    // In a 4x4 matrix the diagonal elements are 0, 5, 10 and 15, the multiples of 5, so this
    // writes the identity.
    for (int i = 0; i < 16; ++i)
        matrix[i] = (i % 5 == 0) ? 1.0F : 0.0F;
}

void BuiltinShaderParamValues::Reset()
{
    // Clearing must come first, since the light loop then sets only x, leaving each position as
    // (1, 0, 0, 0). Matrix parameters start as all zeros, not identity.
    std::memset(vectors, 0, sizeof(vectors));
    std::memset(matrices, 0, sizeof(matrices));
    // Unused light slots must not sit at the origin.
    for (int i = 0; i < 4; ++i)
        vectors[kShaderVecLightPosition0 + i][0] = 1.0F;
    for (int i = 0; i < kShaderTexEnvCount; ++i)
        texEnvs[i].Reset();
}

// Copies 16 floats, so m must point to that many. The index must be a resolved slot, 0 to 11, as
// alias positions have no storage.
void BuiltinShaderParamValues::SetMatrixParam(int index, const float* m)
{
    std::memcpy(matrices[index], m, sizeof(matrices[index]));
}
