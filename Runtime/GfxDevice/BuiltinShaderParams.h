#pragma once
#include <cstdint>

// Engine-supplied shader values, named in shader text and property names.
enum
{
    kShaderVecCount = 74,       // non-alias vector parameters
    kShaderVecNameCount = 86,   // including the aliases 74..85
    kShaderMatCount = 12,       // non-alias matrix parameters
    kShaderMatNameCount = 17,   // including the aliases 12..16
    kShaderTexEnvCount = 11,
    kShaderInstanceMatCount = 15 // state matrices a program can bind
};

enum BuiltinShaderVectorParam
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 4,
    kShaderVecLightSpotDirection0 = 8,
    kShaderVecLightAtten0 = 12,
    kShaderVecLightModelAmbient = 16,
    kShaderVecWorldSpaceLightPos0 = 17,
    kShaderVecLightColor0Forward = 18,
    kShaderVecWorldSpaceCameraPos = 19,
    kShaderVecProjectionParams = 20,
    kShaderVecScreenParams = 21,
    kShaderVecZBufferParams = 22,
    kShaderVecLightPositionRange = 23,
    kShaderVecVexelAmbient = 24,
    kShaderVecLightmapFade = 25,
    kShaderVecTime = 48,
    kShaderVecSinTime = 49,
    kShaderVecCosTime = 50,
    kShaderVecPiTime = 51,
    kShaderVecLightmapST = 56,
    kShaderVecFogStart = 57,
    kShaderVecFogEnd = 58,
    kShaderVecFogDensity = 59,
    kShaderVecFogColor = 60,
    kShaderVecWhiteTexelSize = 61,
    kShaderVecGUIClipTexelSize = 73
};

enum BuiltinShaderMatrixParam
{
    kShaderMatWorldToCamera = 0,
    kShaderMatCameraToWorld = 1,
    kShaderMatWorld2Shadow = 2,
    kShaderMatLightmapMatrix = 6,
    kShaderMatProjector = 7,
    kShaderMatProjectorDistance = 8,
    kShaderMatProjectorClip = 9,
    kShaderMatGUIClipTextureMatrix = 10,
    kShaderMatLightMatrix0 = 11
};

enum BuiltinShaderInstanceMatrix
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV = 1,
    kShaderInstanceMatM = 2,
    kShaderInstanceMatP = 3,
    kShaderInstanceMatInvM = 4,
    kShaderInstanceMatTransMV = 5,
    kShaderInstanceMatInvTransMV = 6,
    kShaderInstanceMatTexture0 = 7
};

// Name lookups: an alias answers the index it stands for. outIndex may be null.
bool FindBuiltinVectorParam(const char* name, int* outIndex);
bool FindBuiltinMatrixParam(const char* name, int* outIndex);
bool FindBuiltinTextureParam(const char* name, int* outIndex);
const char* GetBuiltinVectorParamName(int index);   // 0..85, null outside
const char* GetBuiltinMatrixParamName(int index);   // 0..16
const char* GetBuiltinTextureParamName(int index);  // 0..10
const char* GetBuiltinMatrixBindingName(int index); // 0..14

struct BuiltinMatrixBinding
{
    int16_t paramIndex; // -1 when unbound
    uint8_t rows;
    uint8_t cols;
};

struct BuiltinMatrixBindings
{
    BuiltinMatrixBinding bindings[kShaderInstanceMatCount];
    BuiltinMatrixBindings();
};

// Stores (paramIndex, rows, cols) at the binding's position when name is one
// of the bindable state matrices.
bool SetBuiltinMatrixBinding(BuiltinMatrixBindings& bindings, const char* name, int paramIndex, int rows, int cols);

// The texture-environment record of a built-in texture. What it holds beyond
// this is the material system's; it only needs a defined reset.
struct BuiltinTexEnv
{
    int textureID;
    float scaleOffset[4];
    float matrix[16];
    void Reset();
};

struct BuiltinShaderParamValues
{
    float vectors[kShaderVecCount][4];
    float matrices[kShaderMatCount][16];
    BuiltinTexEnv texEnvs[kShaderTexEnvCount];

    BuiltinShaderParamValues() { Reset(); }
    void Reset();

    const float* GetVectorParam(int index) const { return vectors[index]; }
    void SetVectorParam(int index, float x, float y, float z, float w)
    {
        vectors[index][0] = x; vectors[index][1] = y; vectors[index][2] = z; vectors[index][3] = w;
    }
    const float* GetMatrixParam(int index) const { return matrices[index]; }
    void SetMatrixParam(int index, const float* m);
};
