#pragma once

// A colour or depth buffer a render texture draws into, created and owned
// through the device (CreateRenderColorSurface / CreateRenderDepthSurface)
// and referenced by the render texture.
struct RenderSurface
{
    unsigned textureID = 0;    // the GL texture rendered into; 0 with a render buffer instead
    int width = 0;
    int height = 0;
    bool isPowerOfTwo = false;
    bool isColor = false;
    unsigned renderBuffer = 0; // GL render buffer name; 0 for none
    // Colour surfaces: render-texture colour format (0 32-bit, 4 RGB565,
    // 5 ARGB4444, 6 ARGB1555, 1 and 3 depth-only); depth surfaces: 0 none,
    // 1 16-bit, 2 24-bit.
    int format = 0;
    bool isCube = false;
    bool mipMap = false;
};

// Render-texture colour formats that hold no colour (the surface is depth only).
inline bool IsDepthRenderTextureFormat(int format)
{
    return format == 1 || format == 3;
}
