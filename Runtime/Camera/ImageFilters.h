#pragma once
#include <vector>

class RenderTexture;
class Texture;
namespace Vexel
{
class Material;
}

// One full-screen step of a camera: reads a texture, writes the next (null:
// the screen). Compared as a whole.
struct ImageFilter
{
    void* userData;
    void (*render)(void* userData, RenderTexture* source, RenderTexture* destination);
    int (*order)(void* userData);

    bool operator==(const ImageFilter& o) const { return userData == o.userData && render == o.render && order == o.order; }
};

// A camera's image filters: with any, the camera renders into a temporary
// texture that the filters pass along in order, the last one writing the
// camera's real target. Two temporary textures at most, whatever the count.
class ImageFilters
{
public:
    ImageFilters() : m_SourceTexture(nullptr) {}
    ~ImageFilters();

    // After the last filter of an order not above the new one's.
    void AddImageFilter(const ImageFilter& filter);
    // Every entry equal to it.
    void RemoveImageFilter(const ImageFilter& filter);
    const std::vector<ImageFilter>& GetFilters() const { return m_Filters; }
    bool HasFilters() const { return !m_Filters.empty(); }

    // Before the camera renders: the texture it renders into when it has
    // filters (or force). Without render textures of any size the error is
    // logged once and the camera renders straight to its target.
    void Prepare(bool force);
    // After the camera's scene: the filters in order, the last into
    // finalTarget (null: the screen); force without filters copies.
    void DoRender(RenderTexture* finalTarget, bool force);
    RenderTexture* GetSourceTexture() const { return m_SourceTexture; }

    // A full-target quad with the material's pass (-1: every pass) from the
    // source into the destination (null: the screen).
    static void Blit(Texture* source, RenderTexture* destination, Vexel::Material& material, int pass);
    // Blit with the built-in copy material; nothing without its shader.
    static void BlitCopy(Texture* source, RenderTexture* destination);
    static void DrawFullQuad(bool flipped);
    // The camera's pixel size, from the render buffer manager's pool.
    static RenderTexture* GetTempRenderTexture(bool withDepth);
    // The warnings said once (missing render textures, a missing copy
    // shader) are given again (tests).
    static void ResetWarning();

private:
    std::vector<ImageFilter> m_Filters;
    RenderTexture* m_SourceTexture;
};
