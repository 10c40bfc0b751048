#pragma once
#include <string>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Vector2.h"

class Font;
class TextMeshLayout;
namespace Vexel
{
    class Material;
}

// A string drawn in screen space. The transform's x and y are viewport
// fractions; pixel-correct text draws the font's glyphs at their own pixel
// size, otherwise the transform's scale sizes them in viewport units.
class GUIText : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUIText, GUIElement)
    DECLARE_OBJECT_SERIALIZE(GUIText)
public:
    // Longer texts are cut here: four vertices per code unit must stay
    // addressable by 16-bit indices.
    enum { kMaxCodeUnits = 16383 };

    GUIText(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass() {}
    static void CleanupClass();

    void ResetToDefaults() override;
    void RenderGUIElement(const Rectf& cameraPixelRect) override;
    Rectf GetScreenRect(const Rectf& cameraPixelRect) override;

    // Both null when neither the element nor the default font gives them.
    void GetFontAndMaterial(Font*& font, Vexel::Material*& material);
    Font* GetFont();
    Vexel::Material* GetMaterial();
    // The element's own material, without the font's.
    PPtr<Vexel::Material> GetOwnMaterial() const { return m_Material; }
    void SetMaterial(Vexel::Material* material);
    void SetFont(Font* font);

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    void SetAnchor(int anchor) { m_Anchor = SInt16(anchor); }
    int GetAnchor() const { return m_Anchor; }
    void SetAlignment(int alignment) { m_Alignment = SInt16(alignment); }
    int GetAlignment() const { return m_Alignment; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }

    void FillTextMeshLayout(TextMeshLayout& layout, Font* font) const;

private:
    std::string m_Text;
    SInt16 m_Anchor;
    SInt16 m_Alignment;
    Vector2f m_PixelOffset;
    float m_LineSpacing;
    float m_TabSize;
    PPtr<Font> m_Font;
    PPtr<Vexel::Material> m_Material;
    int m_FontSize;
    int m_FontStyle;
    bool m_PixelCorrect;
};
