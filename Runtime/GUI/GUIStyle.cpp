/*
 * Draws and measures one styled GUI element: a background, then text and an image placed inside
 * the content insets. Draw and DrawWithTextSelection fix and snap the rectangle, pick a look, and
 * pass both to the background and content steps; the cursor and size queries use the same text
 * mesh lookup, so carets and measurements agree with the drawn text. Colours, the enabled flag,
 * the default font and the materials are shared by all styles in file-level variables. Output goes
 * through replaceable hooks, and code that narrows the shared clip rectangle puts it back
 * afterwards.
 */
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    ColorRGBAf gGUIColor(1, 1, 1, 1);
    ColorRGBAf gGUIBackgroundColor(1, 1, 1, 1);
    ColorRGBAf gGUIContentColor(1, 1, 1, 1);
    bool gGUIEnabled = true;
    // Fonts are held as instance IDs and resolved at each use, so no pointer is kept between
    // calls; 0 means none.
    int gGUIDefaultFont = 0;
    int gBuiltinFont = 0;
    Vexel::Material* gBlitMaterial = nullptr;
    Vexel::Material* gClipMaterial = nullptr;
    Vexel::Material* gClipTextMaterial = nullptr;
    FastPropertyName gColorProperty;
    FastPropertyName gMainTexProperty;

    const float kTabSize = 16.0F;

    // Halves round up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    float Snap(float v) { return std::floor(v + 0.5F); }

    Texture* ResolveTexture(int instanceID)
    {
        if (instanceID == 0)
            return nullptr;
        return PPtr<Texture2D>(instanceID);
    }

    Font* ResolveFont(int instanceID)
    {
        if (instanceID == 0)
            return nullptr;
        return PPtr<Font>(instanceID);
    }

    // Has to run before either property index is read; once both names are valid, further calls
    // change nothing.
    void EnsurePropertyNames()
    {
        if (!gColorProperty.IsValid())
            gColorProperty.Init("_Color");
        if (!gMainTexProperty.IsValid())
            gMainTexProperty.Init("_MainTex");
    }

    // Creates the material on first request and caches it in the caller's slot. A missing shader
    // leaves the slot null, so the next request looks it up again. The clip texture is initialised
    // along with the material, because the clip shaders' drawing depends on it being bound.
    Vexel::Material* MakeMaterial(Vexel::Material*& slot, const char* shaderName)
    {
        if (slot != nullptr)
            return slot;
        Shader* shader = static_cast<Shader*>(GetBuiltinShader(shaderName));
        if (shader == nullptr)
            return nullptr;
        slot = Vexel::Material::CreateMaterial(*shader, 13);
        InitGUIClipTexture();
        return slot;
    }

    // Halves alpha while the GUI is disabled: 0.8 becomes 0.4. The caller passes the finished
    // product of colours, so the fade applies once.
    ColorRGBAf Disabled(ColorRGBAf c)
    {
        if (!gGUIEnabled)
            c.a *= 0.5F;
        return c;
    }

    void DrawRectangle(const Rectf& r, Texture* texture, int left, int right, int top, int bottom, const ColorRGBAf& color)
    {
        // Snapping takes these to whole pixels through float-to-int
        // conversions: a non-finite edge (a thumb of an empty range) is not
        // drawn at all.
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height))
            return;
        // The material may be null here when its shader is missing; the hook receives it as it is,
        // and the default hook then draws nothing.
        GetGUIStyleDrawHooks().drawTexture(r, texture, left, right, top, bottom, ColorRGBA32(color), GetGUIClipMaterial());
    }

    void DrawGUITextureHook(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom, const ColorRGBA32& color,
                            Vexel::Material* material)
    {
        if (material == nullptr)
            return;
        DrawGUITexture(rect, texture, left, right, top, bottom, color, material);
    }

    // Draws a text mesh by placing it with the view matrix: the mesh is scaled from font texels to
    // GUI units and moved to its offset inside textRect. The clip text material is shared by all
    // fonts, so colour and texture are set again on each call.
    void DrawTextHook(const Rectf& textRect, TextMeshGenerator2& mesh, Font& font, const ColorRGBAf& color)
    {
        Vexel::Material* material = GetGUIClipTextMaterial();
        if (material == nullptr)
            return;
        EnsurePropertyNames();
        material->SetColor(gColorProperty.index, color);
        Texture* texture = font.m_Texture;
        // A font without a texture of its own borrows the main texture of its default material.
        if (texture == nullptr)
            if (Vexel::Material* fontMaterial = font.m_DefaultMaterial)
                texture = fontMaterial->GetTexture(gMainTexProperty.index);
        material->SetTexture(gMainTexProperty.index, texture);

        GfxDevice& device = GetGfxDevice();
        // Both matrices are copied out before the view is replaced, so that later GUI drawing gets
        // back the transforms it had.
        float view[16], world[16];
        std::memcpy(view, device.GetViewMatrix(), sizeof(view));
        std::memcpy(world, device.GetWorldMatrix(), sizeof(world));
        const Vector2f p = mesh.GetTextOffset(textRect);
        // With a cell texel scale of 2, s is 0.5, and a vertex at x = 10 lands at p.x + 5.
        const float s = 1.0F / font.GetCellTexelScale();
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 0) = s;
        m.Get(1, 1) = s;
        m.Get(0, 3) = p.x;
        m.Get(1, 3) = p.y;
        device.SetViewMatrix(m);
        const int passes = material->GetPassCount();
        for (int pass = 0; pass < passes; ++pass)
            if (const ChannelAssigns* channels = material->SetPass(pass))
                mesh.Render(*channels);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }

    // DrawRectangle and DrawContent call through this table, so replacing an entry redirects the
    // drawing of each style.
    GUIStyleDrawHooks gHooks = {&DrawGUITextureHook, &DrawTextHook};

    // Rectangles that don't overlap give a zero size, not a negative one: spans 0 to 10 and 15 to
    // 20 give x = 15 and width 10 - 15 = -5, raised to 0.
    Rectf Intersect(const Rectf& a, const Rectf& b)
    {
        const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
        const float w = std::min(a.x + a.width, b.x + b.width) - x;
        const float h = std::min(a.y + a.height, b.y + b.height) - y;
        return Rectf(x, y, w < 0.0F ? 0.0F : w, h < 0.0F ? 0.0F : h);
    }

    int ImageWidth(Texture* image) { return image ? image->GetDataWidth() : 0; }
    int ImageHeight(Texture* image) { return image ? image->GetDataHeight() : 0; }
} // namespace

GUIStyleDrawHooks& GetGUIStyleDrawHooks() { return gHooks; }
void ResetGUIStyleDrawHooks() { gHooks = GUIStyleDrawHooks{&DrawGUITextureHook, &DrawTextHook}; }

void SetGUIColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor)
{
    gGUIColor = color;
    gGUIBackgroundColor = backgroundColor;
    gGUIContentColor = contentColor;
}
const ColorRGBAf& GetGUIColor() { return gGUIColor; }
const ColorRGBAf& GetGUIBackgroundColor() { return gGUIBackgroundColor; }
const ColorRGBAf& GetGUIContentColor() { return gGUIContentColor; }
void SetGUIEnabled(bool enabled) { gGUIEnabled = enabled; }
bool GetGUIEnabled() { return gGUIEnabled; }

// Null selects the built-in font; if that can't be found either, the ID becomes 0 and GetFont goes
// on to its own fallback.
void SetGUIDefaultFont(Font* font)
{
    if (font != nullptr)
    {
        gGUIDefaultFont = font->GetInstanceID();
        return;
    }
    Object* builtin = GetBuiltinFont("Arial.ttf");
    gGUIDefaultFont = builtin ? builtin->GetInstanceID() : 0;
}
int GetGUIDefaultFontID() { return gGUIDefaultFont; }

Vexel::Material* GetGUIBlitMaterial() { return MakeMaterial(gBlitMaterial, "Internal-GUITextureBlit.shader"); }
Vexel::Material* GetGUIClipMaterial() { return MakeMaterial(gClipMaterial, "Internal-GUITextureClip.shader"); }
Vexel::Material* GetGUIClipTextMaterial() { return MakeMaterial(gClipTextMaterial, "Internal-GUITextureClipText.shader"); }

// Restores the start values. The materials are only forgotten, not destroyed here; the getters
// build new ones on the next request.
void CleanupGUIStyleState()
{
    gGUIColor = gGUIBackgroundColor = gGUIContentColor = ColorRGBAf(1, 1, 1, 1);
    gGUIEnabled = true;
    gGUIDefaultFont = 0;
    gBuiltinFont = 0;
    gBlitMaterial = gClipMaterial = gClipTextMaterial = nullptr;
    ResetGUIStyleDrawHooks();
}

// Tries the style's own font, then the GUI default, then the built-in font. The built-in's ID is
// cached, but a failed load caches 0, so each later call tries again and logs again. Callers must
// handle null.
Font* GUIStyle::GetFont()
{
    if (Font* own = ResolveFont(font))
        return own;
    if (Font* guiDefault = ResolveFont(gGUIDefaultFont))
        return guiDefault;
    if (Font* cached = ResolveFont(gBuiltinFont))
        return cached;
    Font* builtin = dynamic_vexel_cast<Font>(GetBuiltinFont("Arial.ttf"));
    gBuiltinFont = builtin ? builtin->GetInstanceID() : 0;
    if (builtin == nullptr)
        LogString("Couldn't load default font or font material!");
    return builtin;
}

float GUIStyle::GetLineHeight()
{
    Font* f = GetFont();
    return f ? f->GetLineSpacing(fontSize) : 0.0F;
}

// Insets larger than the rectangle give a negative width or height; nothing is clamped here, so
// callers have to cope with it.
Rectf GUIStyle::GetContentRect(const Rectf& r) const
{
    return Rectf(r.x + contentInset.left, r.y + contentInset.top, r.width - contentInset.left - contentInset.right,
                 r.height - contentInset.top - contentInset.bottom);
}

// Returns the mesh shared by drawing, measuring and cursor queries, or null without a font or for
// wrapped text in the image-only placement (2). The rectangle matters only when wrapping;
// otherwise a wrap width of 0 is passed.
TextMeshGenerator2* GUIStyle::GetTextMesh(const Rectf& r, const UTF16String& text, Texture* image)
{
    Font* f = GetFont();
    if (f == nullptr)
        return nullptr;
    if (!wrapWords)
        return &TextMeshGenerator2::Get(text, &f->GetTextMeshFont(), alignment, 0.0F, kTabSize, fontSize, fontStyle);
    if (imagePlacement == 2)
        return nullptr;
    const Rectf c = GetContentRect(r);
    float wrapWidth = c.width;
    const int iw = ImageWidth(image), ih = ImageHeight(image);
    if (imagePlacement == 0 && image != nullptr && iw > 0)
    {
        // An image beside the text takes its share of the line first. For a 100 x 20 content area
        // and a 40 x 40 image, the factor is min(2.5, 0.5) = 0.5, so the image takes 20 and the
        // text wraps at 80.
        const float factor = std::clamp(std::min(wrapWidth / float(iw), c.height / float(ih)), 0.0F, 1.0F);
        wrapWidth -= Snap(float(iw) * factor);
    }
    const bool own = ResolveFont(font) != nullptr;
    return &TextMeshGenerator2::Get(text, &f->GetTextMeshFont(), alignment, wrapWidth, kTabSize, own ? fontSize : 0, own ? fontStyle : 0);
}

// Tests the resolved texture, not the ID, so an ID that resolves to nothing counts as having no
// background.
bool GUIStyle::HasBackground(int look) const
{
    return ResolveTexture(looks[look].background) != nullptr;
}

// Picks the look by rising priority: hover, keyboard focus, then active. A look is chosen only if
// it has a background, as its text colour is used along with it; kNormal is the last resort and
// may have none.
int GUIStyle::SelectLook(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    const int hover = on ? kOnHover : kHover;
    const int active = on ? kOnActive : kActive;
    const int focused = on ? kOnFocused : kFocused;
    int candidate = -1;
    if (isHover && HasBackground(hover))
        candidate = hover;
    if (hasKeyboardFocus)
    {
        if (HasBackground(focused))
            candidate = focused;
        else if (HasBackground(hover))
            candidate = hover;
    }
    // Active also needs hover, so a pressed control loses its active look while the pointer is off
    // it.
    if (isActive && isHover && HasBackground(active))
        candidate = active;
    if (!gGUIEnabled)
        candidate = kNormal;
    if (!on)
        return candidate != -1 && HasBackground(candidate) ? candidate : kNormal;
    // For a control that is on, kOnNormal stands in for a missing candidate and for the disabled
    // state; without a background for it, the result is kNormal.
    if (candidate == -1 || !HasBackground(candidate) || !gGUIEnabled)
        candidate = kOnNormal;
    return HasBackground(candidate) ? candidate : kNormal;
}

// A preset of 0 means the dimension isn't fixed, and the caller's value stays.
Rectf GUIStyle::ApplyPresetSize(const Rectf& rect) const
{
    Rectf r = rect;
    if (presetWidth != 0.0F)
        r.width = presetWidth;
    if (presetHeight != 0.0F)
        r.height = presetHeight;
    return r;
}

// Overflow widens the drawn area beyond the layout rectangle: with x = 10, width 50, left 4 and
// right 6, the background starts at 6 and is 60 wide. Borders go to the texture call as its slice
// sizes.
void GUIStyle::DrawBackground(const Rectf& r, int look)
{
    Texture* background = ResolveTexture(looks[look].background);
    if (background == nullptr)
        return;
    const ColorRGBAf color = Disabled(gGUIColor * gGUIBackgroundColor);
    DrawRectangle(Rectf(r.x - overflow.left, r.y - overflow.top, r.width + overflow.left + overflow.right, r.height + overflow.top + overflow.bottom),
                  background, border.left, border.right, border.top, border.bottom, color);
}

// Works in order: measure the text, shrink the image to the room left, anchor the combined block,
// then draw under a clip if the block is too large. The caller passes an already snapped
// rectangle.
void GUIStyle::DrawContent(const Rectf& r, const UTF16String& text, Texture* image, int look)
{
    const Rectf c = GetContentRect(r);
    TextMeshGenerator2* mesh = nullptr;
    float tw = 0, th = 0;
    if (imagePlacement != 2 && text.length > 0)
    {
        mesh = GetTextMesh(r, text, image);
        if (mesh)
        {
            tw = mesh->GetRect().width;
            th = mesh->GetRect().height;
        }
    }
    float iw = 0, ih = 0;
    if (image != nullptr && imagePlacement != 3)
    {
        iw = float(ImageWidth(image));
        ih = float(ImageHeight(image));
    }
    // One factor for both sides keeps the image's proportions, apart from rounding to whole
    // pixels.
    auto fit = [&](float f) {
        iw = Snap(iw * f);
        ih = Snap(ih * f);
    };
    float W = 0, H = 0;
    switch (imagePlacement)
    {
    case 0:
        // Text keeps its size and the image gives way. With a 100 x 20 area, text 60 wide and an
        // 80 x 40 image, the factor is min(40 / 80, 20 / 40) = 0.5, giving 40 x 20. Text wider
        // than the area brings the factor to 0, and the image isn't drawn. The limit of 1 prevents
        // enlarging.
        if (iw > 0)
            fit(std::clamp(std::min((c.width - tw) / iw, c.height / ih), 0.0F, 1.0F));
        W = iw + tw;
        H = std::max(ih, th);
        break;
    case 1:
        // Stacked placement: here the text's height is what reduces the room for the image.
        if (iw > 0)
            fit(std::clamp(std::min(c.width / iw, (c.height - th) / ih), 0.0F, 1.0F));
        W = std::max(iw, tw);
        H = ih + th;
        break;
    case 2:
        if (iw > 0)
            fit(std::min(std::min(c.width / iw, c.height / ih), 1.0F));
        W = iw;
        H = ih;
        break;
    case 3:
        W = tw;
        H = th;
        break;
    default:
        break;
    }
    // The alignment is a 3 x 3 grid counted by rows: 5 gives column 2 and row 1, so fx = 1 and fy
    // = 0.5, the middle of the right edge. Values outside 0 to 8 fall back to the top left.
    const int anchor = alignment >= 0 && alignment <= 8 ? alignment : 0;
    const float fx = (anchor % 3) * 0.5F, fy = (anchor / 3) * 0.5F;
    // When the block is wider than the area, the difference is negative: centred content overhangs
    // both sides, and right-aligned content overhangs the left.
    const float ox = Snap(c.x + (c.width - W) * fx + contentShift.x);
    const float oy = Snap(c.y + (c.height - H) * fy + contentShift.y);

    const ColorRGBAf textColor = Disabled(looks[look].textColor * gGUIColor * gGUIContentColor);
    const ColorRGBAf imageColor = Disabled(gGUIColor * gGUIContentColor);
    Rectf imageRect(0, 0, 0, 0), textRect(0, 0, 0, 0);
    switch (imagePlacement)
    {
    case 0:
        imageRect = Rectf(ox, oy + (H - ih) * 0.5F, iw, ih);
        // The text starts one pixel after the image; W doesn't count that pixel.
        textRect = image != nullptr ? Rectf(ox + iw + 1, oy + (H - th) * 0.5F, tw, th) : Rectf(ox, oy + (H - th) * 0.5F, tw, th);
        break;
    case 1:
        imageRect = Rectf(Snap(ox + (W - iw) * 0.5F), oy, iw, ih);
        textRect = Rectf(Snap(ox + (W - tw) * 0.5F), oy + ih, tw, th);
        break;
    case 2:
        imageRect = Rectf(Snap(ox + (W - iw) * 0.5F), oy, iw, ih);
        break;
    case 3:
        textRect = Rectf(ox, oy, tw, th);
        break;
    default:
        break;
    }

    Rectf kept;
    bool clipped = false;
    // The clip changes only when the block exceeds the content area. Intersecting with the current
    // rectangle keeps the content inside the enclosing area too.
    if (clipContent != 0 && (W > c.width || H > c.height))
    {
        kept = GetGUIClipRect();
        SetGUIClipRect(Intersect(Rectf(c.x + contentShift.x + clipShift.x, c.y + contentShift.y + clipShift.y, c.width, c.height), kept));
        clipped = true;
    }
    if (textRect.width > 0 && mesh != nullptr)
        if (Font* f = GetFont())
            if (std::isfinite(textRect.x) && std::isfinite(textRect.y))
                gHooks.drawText(textRect, *mesh, *f, textColor);
    if (imageRect.width > 0 && image != nullptr)
        DrawRectangle(imageRect, image, 0, 0, 0, 0, imageColor);
    // The clip rectangle is shared, so without this, controls drawn later would stay confined to
    // this one's content area.
    if (clipped)
        SetGUIClipRect(kept);
}

void GUIStyle::Draw(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Rectf r = ApplyPresetSize(rect);
    // Tested after the presets, so an infinite width does no harm where a preset replaces it.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height))
        return;
    // Edges are rounded rather than the size, so neighbours that share an edge still meet: x = 0.4
    // and width 10.2 give edges 0 and 11, and a neighbour starting at 10.6 also starts at 11.
    const float left = Snap(r.x), top = Snap(r.y), right = Snap(r.x + r.width), bottom = Snap(r.y + r.height);
    r = Rectf(left, top, right - left, bottom - top);
    const int look = SelectLook(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(r, look);
    DrawContent(r, text, image, look);
}

// The selection or cursor goes between background and content, so the text is drawn over the
// highlight. Without keyboard focus neither is shown.
void GUIStyle::DrawWithTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover, bool isActive, bool on,
                                     bool hasKeyboardFocus, bool drawAsComposition, int first, int last, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor)
{
    Rectf r = ApplyPresetSize(rect);
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height))
        return;
    r = Rectf(Snap(r.x), Snap(r.y), Snap(r.width), Snap(r.height));
    const int look = SelectLook(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(r, look);
    if (hasKeyboardFocus)
    {
        if (drawAsComposition)
        {
            DrawCompositionUnderline(r, text, image, first, last, look);
            // The composed range is marked by its underline, so the selection collapses to a plain
            // cursor at its end.
            first = last;
        }
        DrawSelectionAndCursor(r, text, image, first, last, cursorColor, selectionColor);
    }
    DrawContent(r, text, image, look);
}

// The result includes both contentShift and clipShift; the drawing methods subtract clipShift
// again before using it. Without a mesh it is (0, 0).
Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& r, const UTF16String& text, Texture* image, int index)
{
    TextMeshGenerator2* mesh = GetTextMesh(r, text, image);
    if (mesh == nullptr)
        return Vector2f(0, 0);
    const Vector2f p = mesh->GetCursorPosition(GetContentRect(r), index);
    return Vector2f(p.x + contentShift.x + clipShift.x, p.y + contentShift.y + clipShift.y);
}

// Reverses GetCursorPixelPosition: both shifts are taken off the point before the mesh is asked
// for the nearest index. Without a mesh the answer is 0.
int GUIStyle::GetCursorStringIndex(const Rectf& r, const UTF16String& text, Texture* image, const Vector2f& point)
{
    TextMeshGenerator2* mesh = GetTextMesh(r, text, image);
    if (mesh == nullptr)
        return 0;
    return mesh->GetCursorIndexAtPosition(GetContentRect(r),
                                          Vector2f(point.x - contentShift.x - clipShift.x, point.y - contentShift.y - clipShift.y));
}

// Writes kept only when it returns true; the caller must then hand kept back to SetGUIClipRect
// once it has drawn.
bool GUIStyle::BeginContentClip(const Rectf& r, Rectf& kept)
{
    if (clipContent == 0)
        return false;
    kept = GetGUIClipRect();
    Rectf c = Intersect(GetContentRect(r), kept);
    c.x += contentShift.x + clipShift.x;
    c.y += contentShift.y + clipShift.y;
    SetGUIClipRect(c);
    return true;
}

void GUIStyle::DrawSelectionAndCursor(const Rectf& r, const UTF16String& text, Texture* image, int first, int last, const ColorRGBAf& cursorColor,
                                      const ColorRGBAf& selectionColor)
{
    if (!gGUIEnabled)
        return;
    const float lh = GetLineHeight();
    const Rectf c = GetContentRect(r);
    Rectf kept;
    const bool clipped = BeginContentClip(r, kept);
    Texture* white = GetWhiteTexture();
    // An empty range is a cursor, one pixel wide and one line high.
    if (first == last)
    {
        Vector2f p = GetCursorPixelPosition(r, text, image, first);
        p.x -= clipShift.x;
        p.y -= clipShift.y;
        // At the end of text that fills the control, the cursor would fall just past the right
        // edge: with x = 0 and width 100, a position of 100 moves to 99.
        if (first == text.length && p.x >= r.x + r.width)
            p.x -= 1;
        DrawRectangle(Rectf(p.x, p.y, 1, lh), white, 0, 0, 0, 0, cursorColor * gGUIColor);
    }
    else
    {
        const ColorRGBAf color = selectionColor * gGUIColor;
        // A selection may run backwards, with first after last, so the ends are put in order
        // before drawing.
        Vector2f a = GetCursorPixelPosition(r, text, image, std::min(first, last));
        Vector2f b = GetCursorPixelPosition(r, text, image, std::max(first, last));
        a.x -= clipShift.x;
        a.y -= clipShift.y;
        b.x -= clipShift.x;
        b.y -= clipShift.y;
        if (a.y == b.y)
            DrawRectangle(Rectf(a.x, a.y, b.x - a.x + 1, lh), white, 0, 0, 0, 0, color);
        else
        {
            // A selection over several lines takes up to three bars: the rest of the first line, a
            // block of whole lines, and the start of the last. With a line height of 16, a.y = 0
            // and b.y = 48, the block starts at 16 and is 32 high; for adjacent lines its height
            // is 0.
            DrawRectangle(Rectf(a.x, a.y, c.x + c.width - a.x, lh), white, 0, 0, 0, 0, color);
            DrawRectangle(Rectf(c.x, a.y + lh, c.width, b.y - a.y - lh), white, 0, 0, 0, 0, color);
            if (b.x != c.x)
                DrawRectangle(Rectf(c.x, b.y, b.x - c.x + 1, lh), white, 0, 0, 0, 0, color);
        }
    }
    if (clipped)
        SetGUIClipRect(kept);
}

void GUIStyle::DrawCompositionUnderline(const Rectf& r, const UTF16String& text, Texture* image, int first, int last, int look)
{
    if (!gGUIEnabled)
        return;
    const float lh = GetLineHeight();
    // Each line steps down by the line height: without one the walk would
    // never reach the last line.
    if (!(lh > 0.0F))
        return;
    const Rectf c = GetContentRect(r);
    Rectf kept;
    const bool clipped = BeginContentClip(r, kept);
    Texture* white = GetWhiteTexture();
    const ColorRGBAf color = looks[look].textColor * gGUIColor * gGUIContentColor;
    // The thickness is 3% of the line height but at least one pixel: 16 gives 1, 50 gives 1.5.
    const float t = std::max(lh * 0.03F, 1.0F);
    Vector2f a = GetCursorPixelPosition(r, text, image, std::min(first, last));
    Vector2f b = GetCursorPixelPosition(r, text, image, std::max(first, last));
    a.x -= clipShift.x;
    a.y -= clipShift.y;
    b.x -= clipShift.x;
    b.y -= clipShift.y;
    float x = a.x, y = a.y;
    const float step = std::ceil(lh);
    // Underlines each line before the last up to the right edge of the content; later lines start
    // at its left edge. The 0.01 tolerance keeps rounding from adding a line when y has in effect
    // reached b.y.
    while (y < b.y - 0.01F)
    {
        DrawRectangle(Rectf(x, y + lh * 0.95F - t, c.x + c.width - x + 1, t), white, 0, 0, 0, 0, color);
        y += step;
        x = c.x;
    }
    DrawRectangle(Rectf(x, y + lh * 0.95F - t, b.x - x + 1, t), white, 0, 0, 0, 0, color);
    if (clipped)
        SetGUIClipRect(kept);
}

// Draws just the cursor, with no content clip of its own, so the clip rectangle in force applies.
void GUIStyle::DrawCursor(const Rectf& r, const UTF16String& text, Texture* image, int index, const ColorRGBAf& cursorColor)
{
    if (!gGUIEnabled)
        return;
    Vector2f p = GetCursorPixelPosition(r, text, image, index);
    p.x -= clipShift.x;
    p.y -= clipShift.y;
    DrawRectangle(Rectf(p.x, p.y, 1, GetLineHeight()), GetWhiteTexture(), 0, 0, 0, 0, cursorColor * gGUIColor);
}

// Returns the size that holds the content at its natural size, image unscaled. Two presets answer
// at once, without needing a font.
Vector2f GUIStyle::CalcSize(const UTF16String& text, Texture* image)
{
    if (presetWidth != 0.0F && presetHeight != 0.0F)
        return Vector2f(presetWidth, presetHeight);
    float tw = 0, th = 0, iw = 0, ih = 0;
    if (text.length > 0 && imagePlacement != 2)
        if (TextMeshGenerator2* mesh = GetTextMesh(Rectf(0, 0, 0, 0), text, image))
        {
            tw = mesh->GetRect().width;
            th = mesh->GetRect().height;
        }
    if (image != nullptr && imagePlacement != 3)
    {
        iw = float(ImageWidth(image));
        ih = float(ImageHeight(image));
    }
    float w = 0, h = 0;
    switch (imagePlacement)
    {
    case 0: w = tw + iw; h = std::max(th, ih); break;
    case 1: w = std::max(tw, iw); h = th + ih; break;
    case 2: w = iw; h = ih; break;
    case 3: w = tw; h = th; break;
    default: break;
    }
    // Empty content still gets one line of height, so an empty text control doesn't collapse to
    // its insets.
    if (image == nullptr && text.length == 0 && imagePlacement != 2)
        h = GetLineHeight();
    // Insets are added to measured sizes only; a preset is already the full outer size.
    return Vector2f(presetWidth != 0.0F ? presetWidth : float(contentInset.left + contentInset.right) + w,
                    presetHeight != 0.0F ? presetHeight : float(contentInset.top + contentInset.bottom) + h);
}

float GUIStyle::CalcHeight(const UTF16String& text, Texture* image, float width)
{
    if (presetHeight != 0.0F)
        return presetHeight;
    float th = 0;
    if (TextMeshGenerator2* mesh = GetTextMesh(Rectf(0, 0, width, 1000), text, image))
        th = mesh->GetRect().height;
    const float ih = image != nullptr ? float(ImageHeight(image)) : 0.0F;
    float h = 0;
    switch (imagePlacement)
    {
    case 0: h = std::max(th, ih); break;
    case 1: h = th + ih; break;
    case 2: h = ih; break;
    case 3: h = th; break;
    default: break;
    }
    return float(contentInset.top) + h + float(contentInset.bottom);
}

// Gives a layout the range of widths it may choose from. With wrapped text 200 wide, a 20 wide
// image beside it and insets of 4 + 4, the minimum is 32 + 20 + 8 = 60 and the maximum 200 + 20 +
// 8 = 228.
void GUIStyle::CalcMinMaxWidth(const UTF16String& text, Texture* image, float& minWidth, float& maxWidth)
{
    if (presetWidth != 0.0F)
    {
        minWidth = maxWidth = presetWidth;
        return;
    }
    float tw = 0;
    if (Font* f = GetFont())
    {
        const bool own = ResolveFont(font) != nullptr;
        // Asks for the mesh directly with a wrap width of 0, since GetTextMesh would break the
        // lines of a wrapping style and hide the full width.
        tw = TextMeshGenerator2::Get(text, &f->GetTextMeshFont(), alignment, 0.0F, kTabSize, own ? fontSize : 0, own ? fontStyle : 0)
                 .GetRect()
                 .width;
    }
    maxWidth = tw;
    // Wrapping text may shrink to 32, or to its own width if that is less; other text can't go
    // below its full width.
    minWidth = wrapWords ? std::min(tw, 32.0F) : tw;
    if (image != nullptr)
    {
        const float iw = float(ImageWidth(image));
        switch (imagePlacement)
        {
        case 0: minWidth += iw; maxWidth += iw; break;
        case 1: minWidth = std::max(minWidth, iw); maxWidth = std::max(maxWidth, iw); break;
        case 2: minWidth = maxWidth = iw; break;
        default: break;
        }
    }
    const float insets = float(contentInset.left + contentInset.right);
    minWidth += insets;
    maxWidth += insets;
}
