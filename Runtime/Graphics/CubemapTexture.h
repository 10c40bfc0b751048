#pragma once
#include "Runtime/Graphics/Texture2D.h"

// Six square power-of-two faces (+X, -X, +Y, -Y, +Z, -Z) as the images of a
// Texture2D. This device has no cube textures: they are never uploaded.
class Cubemap : public Texture2D
{
    REGISTER_DERIVED_CLASS(Cubemap, Texture2D)
public:
    Cubemap(BaseAllocator* allocator, ObjectCreationMode mode);

    int GetDimension() const override { return kTexDimensionCube; }
    // Refuses sides that are not powers of two or not square; always six images.
    bool InitTexture(int width, int height, int format, int flags = 0, int imageCount = 6) override;
    void UploadTexture(bool recreate) override;
};
