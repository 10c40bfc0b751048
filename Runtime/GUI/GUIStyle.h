#pragma once
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>

class Font;
class Texture;
class Texture2D;
namespace Vexel { class Material; }

// Four integer margins, in pixels.
struct EdgeOffsets
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

// One visual state of a style.
struct GUIStyleLook
{
    int32_t background = 0; // instance ID of a Texture2D; 0 none
    ColorRGBAf textColor = ColorRGBAf(0, 0, 0, 1);
};

// The native side of a script's GUI style: what it measures and draws with.
// The managed style copies its settings in; every drawing call runs inside a
// GUI pass, on a repaint, with the projection the clip stack set.
class GUIStyle
{
public:
    enum Look
    {
        kNormal, kHover, kActive, kFocused, kOnNormal, kOnHover, kOnActive, kOnFocused, kLookCount
    };

    GUIStyleLook looks[kLookCount];
    EdgeOffsets border;       // fixed edges of the nine-slice background
    EdgeOffsets outerMargin;  // used by the managed layout only
    EdgeOffsets contentInset; // content area inside the rectangle
    EdgeOffsets overflow;     // how far the background reaches outside it
    int32_t font = 0;         // instance ID; 0 the GUI default font
    int32_t alignment = 0;    // 0-8, upper left to lower right
    bool wrapWords = false;
    int32_t clipContent = 0;
    int32_t imagePlacement = 0; // 0 image left, 1 image above, 2 image only, 3 text only
    Vector2f contentShift;
    Vector2f clipShift;
    float presetWidth = 0, presetHeight = 0;
    int32_t fontSize = 0, fontStyle = 0;

    void Draw(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void DrawWithTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover, bool isActive, bool on,
                               bool hasKeyboardFocus, bool drawAsComposition, int first, int last, const ColorRGBAf& cursorColor,
                               const ColorRGBAf& selectionColor);
    void DrawCursor(const Rectf& rect, const UTF16String& text, Texture* image, int index, const ColorRGBAf& cursorColor);

    Vector2f CalcSize(const UTF16String& text, Texture* image);
    float CalcHeight(const UTF16String& text, Texture* image, float width);
    void CalcMinMaxWidth(const UTF16String& text, Texture* image, float& minWidth, float& maxWidth);
    float GetLineHeight();
    Vector2f GetCursorPixelPosition(const Rectf& rect, const UTF16String& text, Texture* image, int index);
    int GetCursorStringIndex(const Rectf& rect, const UTF16String& text, Texture* image, const Vector2f& point);

    Font* GetFont();
    int SelectLook(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    Rectf ApplyPresetSize(const Rectf& rect) const;
    // Null when there is no text to lay out (image-only wrapping) or no font.
    TextMeshGenerator2* GetTextMesh(const Rectf& rect, const UTF16String& text, Texture* image);
    Rectf GetContentRect(const Rectf& rect) const;

private:
    bool HasBackground(int look) const;
    void DrawBackground(const Rectf& rect, int look);
    void DrawContent(const Rectf& rect, const UTF16String& text, Texture* image, int look);
    void DrawSelectionAndCursor(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last, const ColorRGBAf& cursorColor,
                                const ColorRGBAf& selectionColor);
    void DrawCompositionUnderline(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last, int look);
    bool BeginContentClip(const Rectf& rect, Rectf& kept);
};

// The GUI's tints, enabled flag and default font: kept across passes until
// scripts change them.
void SetGUIColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor);
const ColorRGBAf& GetGUIColor();
const ColorRGBAf& GetGUIBackgroundColor();
const ColorRGBAf& GetGUIContentColor();
void SetGUIEnabled(bool enabled);
bool GetGUIEnabled();
// Null stands for the built-in font.
void SetGUIDefaultFont(Font* font);
int GetGUIDefaultFontID();

// Made once on first use from the built-in GUI shaders; each also makes the
// clip texture. Null while the shader cannot be loaded.
Vexel::Material* GetGUIBlitMaterial();
Vexel::Material* GetGUIClipMaterial();
Vexel::Material* GetGUIClipTextMaterial();

// Where the styles' rectangles and texts go. The defaults draw through the
// GUI texture path and the text-mesh cache; tests record instead.
struct GUIStyleDrawHooks
{
    void (*drawTexture)(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom, const ColorRGBA32& color,
                        Vexel::Material* material);
    void (*drawText)(const Rectf& textRect, TextMeshGenerator2& mesh, Font& font, const ColorRGBAf& color);
};
GUIStyleDrawHooks& GetGUIStyleDrawHooks();
void ResetGUIStyleDrawHooks();

// Forgets the materials, the cached font and the GUI state above (tests that
// start the engine again).
void CleanupGUIStyleState();
