#pragma once
#include <cstdint>

class Texture2D;
class Cubemap;

// The textures the engine builds from pixel functions at start-up: constant
// colours, the normal-map neutral, ramps and attenuation lookups. They fill
// the device's built-in texture properties and serve as defaults.
typedef void (*TexturePixelFunction)(Texture2D* texture, uint8_t* pixel, int x, int y, int width, int height);
typedef void (*CubemapPixelFunction)(uint8_t* pixel, float dirX, float dirY, float dirZ);

// Builds everything once; later calls return at once. Cube and volume
// defaults are built only where the device has such textures.
void BuildBuiltinTextures();
// Forgets (and destroys) what BuildBuiltinTextures made, so it can run again.
void CleanupBuiltinTextures();

// Pixels in memory order (rows from the first in memory, each left to right).
Texture2D* CreateGeneratedTexture2D(int width, int height, int format, TexturePixelFunction pixel, bool mipMap);
Cubemap* CreateGeneratedCubemap(int size, int format, CubemapPixelFunction pixel);

Texture2D* GetWhiteTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetLightAttenuationTexture();
int GetBlackTextureID();
// The default texture ID for a dimension: 2 and 5 the 16x16 grey texture,
// 3 and 4 the volume and cube defaults (0 where not built), 0 otherwise.
int GetBuiltinTextureForDimension(int dimension);
// 1 / (1 + 25 t), faded linearly to 0 between t = 0.64000005 and 1 (0 beyond).
float ComputeLightAttenuation(float t);
