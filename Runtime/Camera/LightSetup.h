#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Light;
class LightmapSettings;

// What the render loop sets up per object before its pass: the vertex lights,
// the lightmap with its keywords, the world matrix with its normal scaling and
// winding, and the pass options of the quality level.

// Sends the first min(count, maxLights) lights to the device and turns the rest off.
void SetupVertexLights(int count, Light* const* lights);
// Binds the object's lightmap textures and switches the lightmap keywords;
// false (and "LIGHTMAP_OFF") when the index names no lightmap. Null settings
// count as no lightmaps.
bool SetupObjectLightmap(const LightmapSettings* settings, UInt8 lightmapIndex, const Vector4f& tilingOffset, bool setTextureMatrix);
// World matrix, then normalization from the flags' scale bits (2 rescale,
// 4 normalize) and winding from bit 8 (odd negative scale).
void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType);
// The pass options the current quality level enables (bit 0: soft vegetation).
UInt8 GetSoftVegetationOption();

// The lightmap keywords, registered at start-up.
int GetLightmapOnKeyword();
int GetLightmapOffKeyword();
int GetVertexLightOnKeyword();
