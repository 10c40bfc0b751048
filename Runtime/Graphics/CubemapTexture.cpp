/*
 * Cube map built on Texture2D with the image count fixed at six. InitTexture checks the sides
 * before handing over to the base class, and UploadTexture passes the faces to the device in one
 * call, sized by a single side.
 */
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Cubemap)

Cubemap::Cubemap(BaseAllocator* allocator, ObjectCreationMode mode)
    : Texture2D(allocator, mode)
{
}

static bool IsPow2(int v)
{
    // v & (v - 1) clears the lowest set bit: 8 & 7 is 0, but 6 & 5 is 4.
    return v > 0 && (v & (v - 1)) == 0;
}

bool Cubemap::InitTexture(int width, int height, int format, int flags, int imageCount)
{
    if (!IsPow2(width) || !IsPow2(height))
    {
        ErrorStringObject("Texture has non-power of two size", this);
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", this);
        return false;
    }
    // imageCount is ignored: the base class is asked for 6 images whatever the caller passed.
    if (!Texture2D::InitTexture(width, width, format, flags, 6))
        return false;
    m_TextureDimension = kTexDimensionCube;
    return true;
}

void Cubemap::UploadTexture(bool recreate)
{
    if (!gGraphicsCaps.hasCubeTexture || !GetGfxDevicePtr())
        return;
    if (m_GLWidth != m_GLHeight || m_ImageCount != 6)
        ErrorStringObject("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", this);
    const int mipCount = m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
    GetGfxDevice().UploadTextureCube(m_TexID, m_TexData, m_CompleteImageSize, m_GLWidth, m_TextureFormat, mipCount, recreate ? 1 : 0);
    m_TextureSettings.m_WrapMode = 1;
    Texture::ApplySettings();
    m_IsUploaded = true;
}
