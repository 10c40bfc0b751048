#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Utilities/IntrusiveList.h"

class ImageReference;

// Texture dimension numbers (Texture::GetDimension).
enum { kTexDimension2D = 2, kTexDimension3D = 3, kTexDimensionCube = 4, kTexDimensionAny = 5 };

// What a texture environment (the shader library's binding of a texture to a
// material property) takes from the texture it binds. The environment owns a
// node whose owner is this interface and links it into the texture's
// m_TexEnvUsers when it starts to reference the texture.
class TextureEnvironmentUser
{
public:
    virtual void SetTextureMipBias(float bias) = 0;
    virtual void SetTextureUVScale(float scaleX, float scaleY) = 0;

protected:
    ~TextureEnvironmentUser() = default;
};

// The abstract base of every texture asset: the device texture ID, the
// sampling settings, texel size and UV scale, and the list of texture
// environments that bind it. Also holds the process-wide texture quality
// state (master texture limit, anisotropic filtering mode).
class Texture : public NamedObject
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Texture, NamedObject)
public:
    Texture(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Texture() override;

    static void InitializeClass();
    static void CleanupClass();

    void CheckConsistency() override;
    void ResetToDefaults() override;
    bool IgnoreReferencesInAssetCollection() override { return true; }

    // The operations below that every concrete texture overrides have trivial
    // bodies here so that classes still standing in for their real
    // implementation can derive from Texture.
    virtual int GetDimension() const { return kTexDimension2D; }
    // Writes the top level of one image into dst, converted and scaled to dst.
    virtual bool ExtractImage(ImageReference& dst, int imageIndex = 0) const { return false; }
    // The device texture to bind when the image must be drawn pixel for pixel.
    virtual int GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const { return 0; }
    virtual int GetDataHeight() const { return 0; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const { return false; }
    virtual void ApplySettings();
    // Recreates the device texture after a global change (master texture limit).
    virtual void ReloadToGfxDevice() {}

    int GetTextureID() const { return m_TexID; }

    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }

    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    void SetTexelSize(float x, float y) { m_TexelSizeX = x; m_TexelSizeY = y; }
    void SetUVScale(float x, float y) { m_UVScaleX = x; m_UVScaleY = y; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    void SetLightmapFormat(int format) { m_LightmapFormat = format; }

    // Texture environments link their nodes here (owner: TextureEnvironmentUser).
    IntrusiveList& GetTexEnvUsers() { return m_TexEnvUsers; }
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();

    // 0 disabled, 1 per texture, 2 forced; re-applies every texture's settings on a change.
    static void SetAnisotropicFilteringMode(int mode);
    static int GetAnisotropicFilteringMode();
    // Top mip levels skipped on upload; with reload every texture uploads again.
    static void SetMasterTextureLimit(int limit, bool reloadTextures = true);
    static int GetMasterTextureLimit();

protected:
    GLTextureSettings m_TextureSettings;
    int m_TexID;
    int m_LightmapFormat;
    float m_UVScaleX, m_UVScaleY;
    float m_TexelSizeX, m_TexelSizeY;
    IntrusiveList m_TexEnvUsers;
};
