/*
 * Draws textures as screen-space rectangles in two ways. GUITexture elements compute their
 * rectangle from the transform and pixel inset, build a nine-slice with y growing upwards and
 * apply the built-in shader with a property sheet of their own. The DrawGUITexture functions take
 * a rectangle with y growing downwards and draw through a material, the built-in one unless the
 * caller passes another. Both paths share the lazily created material, the vertex layout and the
 * index pattern, and InitializeClass must run first because it sets up the _MainTex name that both
 * look up.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Bits 0, 2 and 3 give 1 + 4 + 8 = 13. The mask has to describe GUITextureVertex exactly, because
// both draw paths cast the raw chunk memory to that struct.
const unsigned kGUITextureChannels = (1u << 0) | (1u << 2) | (1u << 3);
FastPropertyName gMainTex;
Vexel::Material* gGUITextureMaterial = nullptr;
Shader* gGUITextureShader = nullptr;
bool gReportedMissingShader = false;

// A power of two shares no bit with its predecessor: 64 & 63 is 0, while 96 & 95 is 64. Zero and
// negative sizes count as not a power of two.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
// Rounds to the nearest whole pixel with halves going up, so 2.5 becomes 3 and -0.5 becomes 0.
// Because of floor, negative coordinates round in the same direction as positive ones.
float Snap(float v) { return std::floor(v + 0.5F); }

// Creates the shared material on first use and returns true from then on. After a failed lookup
// the next call tries again, but the error is logged only once until CleanupClass resets the flag.
bool LoadGUITextureShader()
{
    if (gGUITextureMaterial != nullptr)
        return true;
    Shader* shader = dynamic_vexel_cast<Shader>(GetBuiltinShader("Internal-GUITexture.shader"));
    if (shader == nullptr)
    {
        // Without it nothing can be drawn; saying so every frame helps nobody.
        if (!gReportedMissingShader)
        {
            gReportedMissingShader = true;
            ErrorString("The built-in shader Internal-GUITexture.shader is missing: GUI textures are not drawn");
        }
        return false;
    }
    gGUITextureMaterial = Vexel::Material::CreateMaterial(*shader, 13);
    gGUITextureShader = gGUITextureMaterial ? gGUITextureMaterial->GetShader() : nullptr;
    return gGUITextureMaterial != nullptr;
}

// _MainTex of the sheet, scaled for a texture stored in a larger power-of-two
// GL texture. Returns false when the sheet has no scale-offset vector for it.
bool ApplyNonPowerOfTwoScale(Shading::PropertySheet& sheet, Texture& texture, int dataWidth, int dataHeight, Shading::TextureProperty*& out)
{
    sheet.SetTexture(gMainTex.index, &texture);
    const Shading::TextureProperty* property = sheet.FindTextureProperty(gMainTex.index);
    if (property == nullptr || property->scaleOffsetValue == nullptr)
        return false;
    // From here on a false result still hands the property to the caller, which then writes its
    // own plain scale. When out stays null there is no vector to write to.
    out = const_cast<Shading::TextureProperty*>(property);
    if (texture.GetDimension() != kTexDimension2D || (IsPowerOfTwo(dataWidth) && IsPowerOfTwo(dataHeight)))
        return false;
    // Texture sizes are compared at the mip level in use. A 100 pixel wide image stored in a 128
    // wide GL texture gives 100/128 = 0.78125, and with a limit of 1 the shifted sizes 50/64 give
    // the same. Textures without mipmaps ignore the limit, and a GL size shifted down to 0 falls
    // back to a scale of 1.
    const int m = texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    const int glWidth = texture.GetGLWidth() >> m, glHeight = texture.GetGLHeight() >> m;
    const float sx = glWidth > 0 ? float(texture.GetDataWidth() >> m) / float(glWidth) : 1.0F;
    const float sy = glHeight > 0 ? float(texture.GetDataHeight() >> m) / float(glHeight) : 1.0F;
    const float scaleX = sx * texture.GetUVScaleX(), scaleY = sy * texture.GetUVScaleY();
    // The texture environment keeps its own copy of the scale, so it has to be updated together
    // with the vector below.
    if (out->texEnv)
        out->texEnv->SetRawTexture(texture.GetUnscaledTextureID(), scaleX, scaleY);
    *out->scaleOffsetValue = Vector4f(scaleX, scaleY, 0.0F, 0.0F);
    return true;
}

// Writes the texture into a material's sheet for an immediate draw. It passes the texture's
// current size instead of a cached one, and falls back to the texture's UV scale where no storage
// correction applies.
void SetGUITextureProperty(Shading::PropertySheet& sheet, Texture& texture)
{
    Shading::TextureProperty* property = nullptr;
    if (!ApplyNonPowerOfTwoScale(sheet, texture, texture.GetDataWidth(), texture.GetDataHeight(), property) && property != nullptr)
        *property->scaleOffsetValue = Vector4f(texture.GetUVScaleX(), texture.GetUVScaleY(), 0.0F, 0.0F);
}

// Covers the nine cells of a 4 by 4 vertex grid with two triangles each, 54 indices in all. The
// first cell gives 0, 4, 1, 1, 4, 5 and the last, with i = 10, gives 10, 14, 11, 11, 14, 15. This
// relies on vertices being stored row by row, as WriteNineSlice does.
void WriteIndices(UInt16* indices)
{
    int k = 0;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            const UInt16 i = UInt16(4 * r + c);
            const UInt16 cell[6] = {i, UInt16(i + 4), UInt16(i + 1), UInt16(i + 1), UInt16(i + 4), UInt16(i + 5)};
            for (UInt16 v : cell)
                indices[k++] = v;
        }
    }
}

void WriteNineSlice(GUITextureVertex* vertices, const float xs[4], const float us[4], const float ys[4], const float vs[4],
                    const ColorRGBA32& color)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            GUITextureVertex& v = vertices[row * 4 + column];
            v.x = xs[column];
            v.y = ys[row];
            v.z = 0.0F;
            v.color = color;
            v.u = us[column];
            v.v = vs[row];
        }
    }
}

// Outer edges are snapped and the inner ones offset by whole border pixels, so borders keep their
// size whatever the rectangle's width. With x 10, width 100, borders of 8 and a 64 pixel texture,
// xs is 10, 18, 102, 110 and us is 0, 0.125, 0.875, 1 for a full source.
void Columns(const Rectf& r, const Rectf& source, int left, int right, int dataWidth, float xs[4], float us[4])
{
    xs[0] = Snap(r.x);
    xs[3] = Snap(r.x + r.width);
    xs[1] = xs[0] + float(left);
    xs[2] = xs[3] - float(right);
    us[0] = source.x;
    us[3] = source.x + source.width;
    us[1] = us[0] + float(left) / float(dataWidth);
    us[2] = us[3] - float(right) / float(dataWidth);
}
} // namespace

// Row 0 is the bottom edge at r.y and pairs with the lowest v, so the bottom border is added to it
// and the top border is taken from row 3. The caller must provide room for 16 vertices and 54
// indices, even when all borders are 0.
void BuildGUITextureGeometry(GUITextureVertex* vertices, UInt16* indices, const Rectf& r, const Rectf& source, int left, int right, int top,
                             int bottom, int dataWidth, int dataHeight, const ColorRGBA32& color)
{
    float xs[4], us[4], ys[4], vs[4];
    Columns(r, source, left, right, dataWidth, xs, us);
    ys[0] = Snap(r.y);
    ys[3] = Snap(r.y + r.height);
    ys[1] = ys[0] + float(bottom);
    ys[2] = ys[3] - float(top);
    vs[0] = source.y;
    vs[3] = source.y + source.height;
    vs[1] = vs[0] + float(bottom) / float(dataHeight);
    vs[2] = vs[3] - float(top) / float(dataHeight);
    WriteNineSlice(vertices, xs, us, ys, vs, color);
    WriteIndices(indices);
}

int BuildDrawTextureGeometry(GUITextureVertex* vertices, UInt16* indices, const Rectf& r, const Rectf& source, int left, int right, int top,
                             int bottom, int dataWidth, int dataHeight, const ColorRGBA32& color, int& vertexCount, int& indexCount)
{
    float xs[4], us[4], ys[4], vs[4];
    Columns(r, source, left, right, dataWidth, xs, us);
    // With y growing downwards the bottom edge has the larger y. Rows still run from bottom to top
    // so that v rises with the row: y 20, height 50 and borders of 5 give ys 70, 65, 25, 20.
    const float lower = Snap(r.y + r.height), upper = Snap(r.y);
    vs[0] = source.y;
    vs[3] = source.y + source.height;
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        const float qx[4] = {xs[0], xs[3], xs[0], xs[3]};
        const float qy[4] = {lower, lower, upper, upper};
        const float qu[4] = {us[0], us[3], us[0], us[3]};
        const float qv[4] = {vs[0], vs[0], vs[3], vs[3]};
        for (int i = 0; i < 4; ++i)
        {
            GUITextureVertex& v = vertices[i];
            v.x = qx[i];
            v.y = qy[i];
            v.z = 0.0F;
            v.color = color;
            v.u = qu[i];
            v.v = qv[i];
        }
        // Same corner order as one cell of WriteIndices, with a row stride of 2 instead of 4, so
        // the quad and the nine-slice wind the same way.
        const UInt16 quad[6] = {0, 2, 1, 1, 2, 3};
        for (int i = 0; i < 6; ++i)
            indices[i] = quad[i];
        vertexCount = 4;
        indexCount = 6;
        return 2;
    }
    ys[0] = lower;
    ys[1] = lower - float(bottom);
    ys[2] = upper + float(top);
    ys[3] = upper;
    vs[1] = vs[0] + float(bottom) / float(dataHeight);
    vs[2] = vs[3] - float(top) / float(dataHeight);
    WriteNineSlice(vertices, xs, us, ys, vs, color);
    WriteIndices(indices);
    vertexCount = 16;
    indexCount = 54;
    return 18;
}

Vexel::Material* GetGUITextureMaterial()
{
    LoadGUITextureShader();
    return gGUITextureMaterial;
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, const ColorRGBA32& color, Vexel::Material* material)
{
    // A caller's material can draw without the built-in shader, so a failed load only ends the
    // call when there is no material to use instead.
    if (!LoadGUITextureShader() && material == nullptr)
        return;
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    // Must agree with the test for the single quad in BuildDrawTextureGeometry: the chunk is sized
    // here, before that function decides how many vertices it writes.
    const bool bordered = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    void* vb = nullptr;
    void* ib = nullptr;
    if (!vbo.GetChunk(kGUITextureChannels, bordered ? 16 : 4, bordered ? 54 : 6, 0, &vb, &ib))
        return;
    int vertexCount = 0, indexCount = 0;
    const int triangles = BuildDrawTextureGeometry(static_cast<GUITextureVertex*>(vb), static_cast<UInt16*>(ib), screenRect, sourceRect, leftBorder,
                                                   rightBorder, topBorder, bottomBorder, texture->GetDataWidth(), texture->GetDataHeight(), color,
                                                   vertexCount, indexCount);
    // The chunk is filled and handed back before any pass draws it, and each pass then reuses the
    // same geometry.
    vbo.ReleaseChunk(vertexCount, indexCount);
    if (material == nullptr)
        material = gGUITextureMaterial;
    // This changes the sheet of the material itself, so the texture stays set on it after the
    // call, including on a material the caller supplied.
    SetGUITextureProperty(material->GetProperties(), *texture);
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        if (const ChannelAssigns* channels = material->SetPass(pass))
            vbo.DrawChunk(*channels, triangles);
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder,
                    const ColorRGBA32& color, Vexel::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const ColorRGBA32& color, Vexel::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}

// The cached size starts at 0 so that the first render of a texture with a real size sees a
// mismatch and builds the sheet for it.
GUITexture::GUITexture(BaseAllocator* allocator, ObjectCreationMode mode)
    : GUIElement(allocator, mode), m_Color(0.5F, 0.5F, 0.5F, 0.5F), m_LeftBorder(0), m_RightBorder(0), m_TopBorder(0), m_BottomBorder(0),
      m_Sheet(nullptr), m_CachedWidth(0), m_CachedHeight(0), m_CachedMipSkip(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture()
{
    delete m_Sheet;
}

void GUITexture::InitializeClass()
{
    gMainTex.Init("_MainTex");
}

void GUITexture::CleanupClass()
{
    // Forgetting the pointers makes the next LoadGUITextureShader look the shader up and create
    // the material again.
    gGUITextureMaterial = nullptr;
    gGUITextureShader = nullptr;
    gReportedMissingShader = false;
}

void GUITexture::ResetToDefaults()
{
    GUIElement::ResetToDefaults();
    m_Color = ColorRGBAf(0.5F, 0.5F, 0.5F, 0.5F);
    m_PixelInset = Rectf(0, 0, 0, 0);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::WakeUp(int mode)
{
    GUIElement::WakeUp(mode);
    // On a freshly loaded element the cached size is still 0, so this sheet is provisional:
    // RenderGUIElement compares the real size and rebuilds it.
    UpdateMaterialProperties();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture;
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    UpdateMaterialProperties();
}

// The cached values must be stored before UpdateMaterialProperties, which reads them to choose the
// scale. A null texture leaves the existing sheet in place, and RenderGUIElement then returns
// before using it.
void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    if (texture)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipSkip = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    }
    else
        m_CachedMipSkip = Texture::GetMasterTextureLimit();
    UpdateMaterialProperties();
}

void GUITexture::UpdateMaterialProperties()
{
    if (!LoadGUITextureShader())
        return;
    Texture* texture = m_Texture;
    if (texture == nullptr || gGUITextureShader == nullptr)
        return;
    // The element owns its sheet and replaces it as a whole, so a pointer obtained from
    // GetPropertySheet lasts only until the next rebuild. The early returns above keep the old
    // sheet.
    delete m_Sheet;
    m_Sheet = gGUITextureShader->CreateDefaultPropertiesCopy();
    if (m_Sheet == nullptr)
        return;
    Shading::TextureProperty* property = nullptr;
    if (!ApplyNonPowerOfTwoScale(*m_Sheet, *texture, m_CachedWidth, m_CachedHeight, property) && property != nullptr)
        *property->scaleOffsetValue = Vector4f(1.0F, 1.0F, 0.0F, 0.0F);
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraPixelRect)
{
    Vexel::GameObject* go = GetGameObjectPtr();
    Transform* transform = go ? go->QueryComponent<Transform>() : nullptr;
    const Vector3f p = transform ? transform->GetWorldPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    const float W = cameraPixelRect.width, H = cameraPixelRect.height;
    const Rectf& inset = m_PixelInset;
    Rectf r;
    r.x = inset.x + (p.x - 0.5F * s.x) * W;
    r.width = inset.x + inset.width + (p.x + 0.5F * s.x) * W - r.x;
    r.y = inset.y + (p.y - 0.5F * s.y) * H;
    r.height = inset.y + inset.height + (p.y + 0.5F * s.y) * H - r.y;
    return r;
}

void GUITexture::RenderGUIElement(const Rectf& cameraPixelRect)
{
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    const int mipSkip = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    // The size of a texture or the global mip limit can change without SetTexture being called,
    // and either one alters the UV scale held in the sheet.
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight || mipSkip != m_CachedMipSkip)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipSkip = mipSkip;
        UpdateMaterialProperties();
    }
    if (!LoadGUITextureShader() || m_Sheet == nullptr)
        return;
    // The pixel matrix replaces the device's current matrices, so they are saved here and put back
    // for whatever is drawn next.
    SavedDeviceMatrices saved;
    saved.Save();
    LoadPixelMatrix(cameraPixelRect.width, cameraPixelRect.height);
    DrawMesh(GetScreenRect(cameraPixelRect));
    saved.Restore();
}

// Applies the passes of the first subshader directly with m_Sheet, leaving the shared material's
// properties untouched. It writes the full nine-slice each time; with borders of 0 the edge cells
// simply have no area. The 18 triangles are nine cells of two.
void GUITexture::DrawMesh(const Rectf& r)
{
    Texture* texture = m_Texture;
    Shading::IntShader* shader = gGUITextureShader ? gGUITextureShader->GetShaderObject() : nullptr;
    if (texture == nullptr || shader == nullptr || shader->GetSubShaders().empty())
        return;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vb = nullptr;
    void* ib = nullptr;
    if (!vbo.GetChunk(kGUITextureChannels, 16, 54, 0, &vb, &ib))
        return;
    BuildGUITextureGeometry(static_cast<GUITextureVertex*>(vb), static_cast<UInt16*>(ib), r, Rectf(0, 0, 1, 1), m_LeftBorder, m_RightBorder,
                            m_TopBorder, m_BottomBorder, texture->GetDataWidth(), texture->GetDataHeight(),
                            ColorRGBA32::FromColorRGBAf(m_Color));
    vbo.ReleaseChunk(16, 54);
    Shading::SubShader& subShader = *shader->GetSubShaders()[0];
    for (int pass = 0; pass < subShader.GetPassCount(); ++pass)
    {
        if (const ChannelAssigns* channels = subShader.GetPass(pass)->ApplyPass(m_Sheet))
            vbo.DrawChunk(*channels, 18);
    }
}

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    // The sheet and the cached sizes are not transferred, since WakeUp and the first render derive
    // them from the texture.
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

IMPLEMENT_CLASS_HAS_INIT(GUITexture)
IMPLEMENT_OBJECT_SERIALIZE(GUITexture)
