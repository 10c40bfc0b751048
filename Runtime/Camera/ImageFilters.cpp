/*
 * Runs a camera's image filters over its rendered picture and provides the full-target blits for
 * it. Filters sit in a list sorted by their order value. Prepare takes a temporary texture before
 * the scene is drawn, and DoRender afterwards passes the picture from filter to filter and gives
 * the textures back, so the two calls belong together in each frame. Both do nothing useful
 * without support for textures of any size, which Prepare reports. Blit draws a quad with a
 * material; BlitCopy does so with a shared material made on demand.
 */
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
    // Both flags are shared by all ImageFilters objects, so a message is not repeated for each
    // camera.
    bool gImageFilterWarningGiven = false;
    bool gBlitCopyMissingLogged = false;
    // By instance ID: the material is gone if anything destroyed it.
    SInt32 gBlitCopyMaterialID = 0;

    int MainTexProperty()
    {
        static const int id = FastPropertyName("_MainTex").index;
        return id;
    }

    // Makes the material again if it was destroyed. While the shader is missing, each call looks
    // for it anew but only the first logs, and callers get null.
    Vexel::Material* GetBlitCopyMaterial()
    {
        if (Vexel::Material* material = dynamic_vexel_cast<Vexel::Material>(FindObjectByInstanceID(gBlitCopyMaterialID)))
            return material;
        Shader* shader = static_cast<Shader*>(GetBuiltinShader("Internal-BlitCopy.shader"));
        if (shader == nullptr)
        {
            if (!gBlitCopyMissingLogged)
                ErrorString("The built-in shader \"Internal-BlitCopy.shader\" is missing: image copies draw nothing");
            gBlitCopyMissingLogged = true;
            return nullptr;
        }
        Vexel::Material* material = Vexel::Material::CreateMaterial(*shader, 13);
        gBlitCopyMaterialID = material->GetInstanceID();
        return material;
    }
}

ImageFilters::~ImageFilters()
{
    // Still set only if a Prepare was not followed by DoRender.
    if (m_SourceTexture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(m_SourceTexture);
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    const int order = filter.order(filter.userData);
    // Searching from the back puts a new filter behind those of equal order: adding 10 to 0, 10,
    // 10, 20 stops at index 2 and inserts at 3. If no entry has an equal or lower order, it goes
    // to the front. The list is not sorted again if a filter's order changes later.
    for (size_t i = m_Filters.size(); i-- > 0;)
    {
        if (m_Filters[i].order(m_Filters[i].userData) <= order)
        {
            m_Filters.insert(m_Filters.begin() + (i + 1), filter);
            return;
        }
    }
    m_Filters.insert(m_Filters.begin(), filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    // Going backwards, an erase shifts only entries already checked.
    for (size_t i = m_Filters.size(); i-- > 0;)
        if (m_Filters[i] == filter)
            m_Filters.erase(m_Filters.begin() + i);
}

void ImageFilters::ResetWarning()
{
    gImageFilterWarningGiven = false;
    gBlitCopyMissingLogged = false;
}

RenderTexture* ImageFilters::GetTempRenderTexture(bool withDepth)
{
    return GetRenderBufferManager().GetTempBuffer(-1, -1, withDepth ? 2 : 0, 0, false, false);
}

void ImageFilters::Prepare(bool force)
{
    if (m_Filters.empty() && !force)
        return;
    if (gGraphicsCaps.npotSupport != 0)
    {
        // A second Prepare before DoRender keeps the texture already taken.
        if (m_SourceTexture == nullptr)
            m_SourceTexture = GetTempRenderTexture(true);
        return;
    }
    if (!gImageFilterWarningGiven)
        LOG_AT("can't use image filters (npot-RT are not supported or RT are disabled completely)", kError, 0);
    gImageFilterWarningGiven = true;
}

void ImageFilters::DoRender(RenderTexture* finalTarget, bool force)
{
    // Prepare took no texture in this case, so there is nothing to pass on or release.
    if (gGraphicsCaps.npotSupport == 0)
        return;
    RenderTexture* source = m_SourceTexture;
    RenderTexture* spare = nullptr;
    // A filter may remove filters (a script disabling itself): walk a copy.
    const std::vector<ImageFilter> filters = m_Filters;
    const size_t n = filters.size();
    for (size_t i = 0; i < n; ++i)
    {
        // With three filters and textures A and B, the passes go A to B, B to A, then A to the
        // final target. The second texture is taken only when there is more than one filter.
        RenderTexture* destination = finalTarget;
        if (i + 1 < n)
        {
            if (spare == nullptr)
                spare = GetTempRenderTexture(false);
            destination = spare;
        }
        filters[i].render(filters[i].userData, source, destination);
        // What was just written becomes the next input, and the old input is free to be
        // overwritten.
        std::swap(source, spare);
    }
    if (force && n == 0)
        BlitCopy(source, finalTarget);
    RenderBufferManager& buffers = GetRenderBufferManager();
    // The swaps leave the textures in either variable: after a single filter source is null and
    // spare holds the camera's texture. Hence both are tested.
    if (source != nullptr)
        buffers.ReleaseTempBuffer(source);
    if (spare != nullptr)
        buffers.ReleaseTempBuffer(spare);
    // Stops the destructor from releasing the texture again and makes the next Prepare take a new
    // one.
    m_SourceTexture = nullptr;
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination, Vexel::Material& material, int pass)
{
    // Happens before the pass is checked, so the destination becomes active even when the pass is
    // rejected.
    RenderTexture::SetActive(destination);
    bool flipped = false;
    if (source != nullptr)
    {
        if (material.HasProperty(MainTexProperty()))
            material.SetTexture(MainTexProperty(), source);
        // A negative texel height marks a texture whose rows run the other way; the quad then
        // swaps its v coordinates.
        flipped = source->GetTexelSizeY() < 0.0F;
    }
    const int passCount = material.GetPassCount();
    if (pass < -1 || pass >= passCount)
    {
        LOG_AT("Invalid pass number for Graphics.Blit", kError, 0);
        return;
    }
    SavedDeviceMatrices saved;
    saved.Save();
    LoadUnitSquareOrtho(-1.0F, 100.0F, false);
    // With three passes, -1 gives the range 0 to 3 and 2 gives 2 to 3, the end being excluded.
    const int first = pass == -1 ? 0 : pass;
    const int last = pass == -1 ? passCount : pass + 1;
    for (int i = first; i < last; ++i)
    {
        material.SetPass(i);
        DrawFullQuad(flipped);
    }
    saved.Restore();
}

void ImageFilters::BlitCopy(Texture* source, RenderTexture* destination)
{
    if (Vexel::Material* material = GetBlitCopyMaterial())
        Blit(source, destination, *material, -1);
}

// The corners span the unit square, so the caller must have set up a matching projection, as Blit
// does.
void ImageFilters::DrawFullQuad(bool flipped)
{
    GfxDevice& device = GetGfxDevice();
    const float a = flipped ? 1.0F : 0.0F;
    const float b = flipped ? 0.0F : 1.0F;
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1, 1, 1, 1);
    device.ImmediateTexCoordAll(0, a);
    device.ImmediateVertex(0, 0, 0.1F);
    device.ImmediateTexCoordAll(0, b);
    device.ImmediateVertex(0, 1, 0.1F);
    device.ImmediateTexCoordAll(1, b);
    device.ImmediateVertex(1, 1, 0.1F);
    device.ImmediateTexCoordAll(1, a);
    device.ImmediateVertex(1, 0, 0.1F);
    device.ImmediateEnd();
}
