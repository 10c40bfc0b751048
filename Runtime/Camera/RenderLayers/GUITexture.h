#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Color.h"

class Texture;
class Shader;
namespace Shading
{
    class PropertySheet;
}
namespace Vexel
{
    class Material;
}

// A texture drawn as a screen rectangle, optionally as a nine-slice whose
// borders keep their pixel size. The transform's position is the centre and
// its x and y scale the size, both as fractions of the camera rectangle;
// the pixel inset is added to the edges.
class GUITexture : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUITexture, GUIElement)
    DECLARE_OBJECT_SERIALIZE(GUITexture)
public:
    GUITexture(BaseAllocator* allocator, ObjectCreationMode mode);
    ~GUITexture() override;
    static void InitializeClass();
    static void CleanupClass();

    void WakeUp(int mode) override;
    void ResetToDefaults() override;

    void RenderGUIElement(const Rectf& cameraPixelRect) override;
    Rectf GetScreenRect(const Rectf& cameraPixelRect) override;

    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom)
    {
        m_LeftBorder = left;
        m_RightBorder = right;
        m_TopBorder = top;
        m_BottomBorder = bottom;
    }

    // Null until the element has drawn or woken with a texture.
    Shading::PropertySheet* GetPropertySheet() const { return m_Sheet; }

private:
    void UpdateMaterialProperties();
    void DrawMesh(const Rectf& r);

    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color;
    Rectf m_PixelInset;
    int m_LeftBorder;
    int m_RightBorder;
    int m_TopBorder;
    int m_BottomBorder;

    Shading::PropertySheet* m_Sheet;
    int m_CachedWidth;
    int m_CachedHeight;
    int m_CachedMipSkip;
};

// Draws one textured rectangle in the current matrices, y growing downwards
// (y is the top edge); sourceRect in UV units. Without a material, the
// built-in GUI texture shader.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, const ColorRGBA32& color, Vexel::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder,
                    const ColorRGBA32& color, Vexel::Material* material = nullptr);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const ColorRGBA32& color, Vexel::Material* material = nullptr);

// The geometry both paths write: position, colour, first UV set (channel
// mask 13). Exposed for tests.
struct GUITextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
// Nine-slice with y growing upwards (GUI texture elements): 16 vertices, 54 indices.
void BuildGUITextureGeometry(GUITextureVertex* vertices, UInt16* indices, const Rectf& r, const Rectf& source, int left, int right, int top,
                             int bottom, int dataWidth, int dataHeight, const ColorRGBA32& color);
// y growing downwards; a single quad (4 vertices, 6 indices) when all
// borders are 0, else the nine-slice. Returns the triangle count.
int BuildDrawTextureGeometry(GUITextureVertex* vertices, UInt16* indices, const Rectf& r, const Rectf& source, int left, int right, int top,
                             int bottom, int dataWidth, int dataHeight, const ColorRGBA32& color, int& vertexCount, int& indexCount);

// The material of the built-in "Internal-GUITexture.shader"; null (said
// once) when the built-in resources lack it.
Vexel::Material* GetGUITextureMaterial();
