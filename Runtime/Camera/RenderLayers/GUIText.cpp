/*
 * Draws a text element over the camera's rectangle and computes the screen rectangle it covers.
 * Both paths choose a font and material through GetFontAndMaterial and fill a TextMeshLayout with
 * the same settings; drawing then turns the layout into quads in the dynamic vertex buffer, while
 * GetScreenRect only asks for its bounds. Pixel-correct text is placed on whole pixels, other text
 * in a 0 to 1 space that scales with the rectangle. A change to the placement in one path needs
 * the same change in the other. The built-in fallback font is looked up once and shared by all
 * text elements.
 */
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const unsigned kTextChannels = (1u << 0) | (1u << 3);
Font* gGUITextDefaultFont = nullptr;

// Null without a game object or transform; callers then place the text at the origin with scale 1.
Transform* TransformOf(GUIElement& element)
{
    Vexel::GameObject* go = element.GetGameObjectPtr();
    return go ? go->QueryComponent<Transform>() : nullptr;
}
} // namespace

GUIText::GUIText(BaseAllocator* allocator, ObjectCreationMode mode)
    : GUIElement(allocator, mode), m_Anchor(0), m_Alignment(0), m_PixelOffset(0, 0), m_LineSpacing(1.0F), m_TabSize(4.0F), m_FontSize(0),
      m_FontStyle(0), m_PixelCorrect(true)
{
}

void GUIText::CleanupClass()
{
    // Dropped so that a later use looks the font up again instead of keeping a stale pointer.
    gGUITextDefaultFont = nullptr;
}

void GUIText::ResetToDefaults()
{
    GUIElement::ResetToDefaults();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0, 0);
    m_LineSpacing = 1.0F;
    m_TabSize = 4.0F;
    m_PixelCorrect = true;
}

// Fills the gaps in order: the element's own material, then its font's default material, then the
// built-in font and its material. A font of its own that has no material is thus drawn with the
// built-in font's material. The results go to the caller only; m_Font and m_Material stay as set.
void GUIText::GetFontAndMaterial(Font*& font, Vexel::Material*& material)
{
    font = m_Font;
    material = m_Material;
    if (font != nullptr && material == nullptr)
        material = font->m_DefaultMaterial;
    if (font != nullptr && material != nullptr)
        return;
    if (gGUITextDefaultFont == nullptr)
    {
        gGUITextDefaultFont = dynamic_vexel_cast<Font>(GetBuiltinFont("Arial.ttf"));
        if (gGUITextDefaultFont == nullptr)
        {
            LogString("Couldn't load default font!");
            // Both results are cleared, even a font the element has itself, so callers never get
            // half a pair from this path.
            font = nullptr;
            material = nullptr;
            return;
        }
        if (static_cast<Vexel::Material*>(gGUITextDefaultFont->m_DefaultMaterial) == nullptr)
        {
            LogString("Couldn't load default font material!");
            font = nullptr;
            material = nullptr;
            return;
        }
    }
    if (font == nullptr)
        font = gGUITextDefaultFont;
    if (material == nullptr)
        material = gGUITextDefaultFont->m_DefaultMaterial;
}

// Needs no material, so unlike GetFontAndMaterial it returns the element's own font even when no
// material can be found.
Font* GUIText::GetFont()
{
    if (Font* font = m_Font)
        return font;
    if (gGUITextDefaultFont == nullptr)
        gGUITextDefaultFont = dynamic_vexel_cast<Font>(GetBuiltinFont("Arial.ttf"));
    return gGUITextDefaultFont;
}

Vexel::Material* GUIText::GetMaterial()
{
    Font* font;
    Vexel::Material* material;
    GetFontAndMaterial(font, material);
    return material;
}

void GUIText::SetMaterial(Vexel::Material* material)
{
    m_Material = material;
}

void GUIText::SetFont(Font* font)
{
    m_Font = font;
}

void GUIText::FillTextMeshLayout(TextMeshLayout& layout, Font* font) const
{
    layout.SetFont(font);
    layout.SetText(m_Text);
    // Also bounds the buffers RenderGUIElement asks for, which grow by four vertices and six
    // indices per code unit.
    if (layout.text.size() > size_t(kMaxCodeUnits))
        layout.text.resize(kMaxCodeUnits);
    layout.offsetZ = 0.0F;
    layout.alignment = m_Alignment;
    layout.anchor = m_Anchor;
    // Read back from the layout, so the values below come from the font it will really use.
    Font* used = layout.GetFont();
    layout.characterSize = !m_PixelCorrect && used != nullptr && !used->IsGridFont() ? 0.1F : 1.0F;
    layout.lineSpacing = m_LineSpacing;
    // The tab size counts font units: 4 tabs units of width 8 give 32. Without a font the width is
    // 0.
    layout.tabWidth = m_TabSize * (used ? used->GetTabUnitWidth() : 0.0F);
    layout.pixelCorrect = m_PixelCorrect;
    layout.fontSize = m_FontSize;
    layout.fontStyle = m_FontStyle;
}

void GUIText::RenderGUIElement(const Rectf& cameraPixelRect)
{
    if (m_Text.empty())
        return;
    Font* font = nullptr;
    Vexel::Material* material = nullptr;
    GetFontAndMaterial(font, material);
    if (font == nullptr || material == nullptr)
        return;
    Shader* shader = material->GetShader();
    Shading::IntShader* shaderObject = shader ? shader->GetShaderObject() : nullptr;
    // The drawing below takes subshader 0 without a further test, so an empty list must stop here.
    if (shaderObject == nullptr || shaderObject->GetSubShaders().empty())
        return;
    TextMeshLayout layout;
    FillTextMeshLayout(layout, font);
    const int units = int(layout.text.size());
    if (units == 0)
        return;

    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vb = nullptr;
    void* ib = nullptr;
    // Reserves room for one quad per code unit, the most the layout should need; the release then
    // passes the counts actually written.
    if (!vbo.GetChunk(kTextChannels, 4 * units, 6 * units, 0, &vb, &ib))
        return;
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    layout.GenerateQuads(static_cast<TextVertex*>(vb), static_cast<UInt16*>(ib), vertexCount, indexCount, bounds);
    vbo.ReleaseChunk(vertexCount, indexCount);

    SavedDeviceMatrices saved;
    // Saved before either branch replaces the projection and view. No return lies between here and
    // the restore, so later drawing gets its matrices back.
    saved.Save();
    GfxDevice& device = GetGfxDevice();
    Transform* transform = TransformOf(*this);
    const Vector3f position = transform ? transform->GetWorldPosition() : Vector3f(0, 0, 0);
    Matrix4x4f modelView;
    if (!m_PixelCorrect)
    {
        Matrix4x4f projection;
        projection.SetOrtho(0.0F, 1.0F, 0.0F, 1.0F, -1.0F, 100.0F);
        device.SetProjectionMatrix(projection);
        // The position is already a fraction of the camera rectangle, so the pixel offset is
        // divided by its size: 64 pixels in a width of 640 move the text by 0.1.
        const Vector3f p(position.x + m_PixelOffset.x / cameraPixelRect.width, position.y + m_PixelOffset.y / cameraPixelRect.height, 0.0F);
        const Vector3f lossy = transform ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
        const Vector3f s(lossy.x * 0.05F, lossy.y * 0.05F, 1.0F);
        modelView.SetTranslate(p);
        modelView.Scale(s);
    }
    else
    {
        LoadPixelMatrix(cameraPixelRect.width, cameraPixelRect.height);
        const float ps = font->GetCellTexelScale();
        // Adding 0.5 before the floor rounds to the nearest whole pixel: position 0.25 in a width
        // of 802 gives 200.5 and lands on 201. Fractional origins would put glyph texels between
        // pixels and blur them.
        const float x = std::floor(m_PixelOffset.x + position.x * cameraPixelRect.width + 0.5F);
        const float y = std::floor(m_PixelOffset.y + position.y * cameraPixelRect.height + 0.5F);
        modelView.SetTranslate(Vector3f(x, y, 0.0F));
        modelView.Scale(Vector3f(1.0F / ps, 1.0F / ps, 1.0F));
    }
    // The text's placement goes into the view matrix, over the identity LoadPixelMatrix has set,
    // so this must come after that call.
    device.SetViewMatrix(modelView);
    Shading::SubShader& subShader = *shaderObject->GetSubShaders()[0];
    for (int pass = 0; pass < subShader.GetPassCount(); ++pass)
    {
        // A pass that yields no channels is skipped. The draw counts triangles, so a quad's 6
        // indices make 2.
        if (const ChannelAssigns* channels = material->SetPassWithShader(pass, shader, 0))
            vbo.DrawChunk(*channels, indexCount / 3);
    }
    saved.Restore();
}

Rectf GUIText::GetScreenRect(const Rectf& cameraPixelRect)
{
    if (m_Text.empty())
        return Rectf();
    Font* font = nullptr;
    Vexel::Material* material = nullptr;
    GetFontAndMaterial(font, material);
    if (font == nullptr)
        return Rectf();
    TextMeshLayout layout;
    FillTextMeshLayout(layout, font);
    AABB bounds;
    layout.GetBounds(bounds);
    const Vector3f c = bounds.m_Center, e = bounds.m_Extent;
    RenderManager* manager = GetRenderManagerPtr();
    // Without a render manager the camera rectangle supplies the size.
    const Rectf window = manager ? manager->GetWindowRect() : cameraPixelRect;
    const float W = window.width, H = window.height;
    Transform* transform = TransformOf(*this);
    const Vector3f P = transform ? transform->GetWorldPosition() : Vector3f(0, 0, 0);
    if (!m_PixelCorrect)
    {
        const Vector3f lossy = transform ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
        const float sx = lossy.x * 0.05F, sy = lossy.y * 0.05F;
        const float cx = m_PixelOffset.x / cameraPixelRect.width + P.x + c.x * sx;
        const float cy = m_PixelOffset.y / cameraPixelRect.height + P.y + c.y * sy;
        const float ex = e.x * sx, ey = e.y * sy;
        // Center minus half extent gives the corner, and twice the half extent the size: cx 0.5
        // and ex 0.1 in a width of 800 give x 320 and width 160.
        return Rectf((cx - ex) * W, (cy - ey) * H, 2.0F * ex * W, 2.0F * ey * H);
    }
    const float k = 1.0F / font->GetCellTexelScale();
    // Only the origin is rounded, as in drawing; the scaled bounds are added afterwards and may
    // leave a fractional edge.
    const float cx = c.x * k + std::floor(m_PixelOffset.x + W * P.x + 0.5F);
    const float cy = c.y * k + std::floor(m_PixelOffset.y + H * P.y + 0.5F);
    const float ex = e.x * k, ey = e.y * k;
    return Rectf(cx - ex, cy - ey, 2.0F * ex, 2.0F * ey);
}

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", 0x800);
    transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
    transfer.Transfer(m_Alignment, "m_Alignment", 0x800);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    // Font and material are transferred as set, null included; the built-in fallback is not
    // written, since it is chosen anew at each use.
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
}

IMPLEMENT_CLASS_HAS_INIT(GUIText)
IMPLEMENT_OBJECT_SERIALIZE(GUIText)
