#pragma once
#include <cstdint>
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"

class ColorRGBAf;
class ImageReference;

// Flags of Texture2D::InitTexture.
enum
{
    kTextureInitMipMaps = 1,
    kTextureInitKeepDeviceTextures = 4,
};

// The texture that carries its own pixels: m_ImageCount images back to back,
// each m_CompleteImageSize bytes (level 0 and, with m_MipMap, its chain down
// to 1x1), rows bottom to top. Non-power-of-two images go to the device twice:
// resampled to the next power of two (m_TexID) and padded into one
// (m_UnscaledTexID, for pixel-exact drawing).
class Texture2D : public Texture
{
    REGISTER_DERIVED_CLASS(Texture2D, Texture)
    DECLARE_OBJECT_SERIALIZE(Texture2D)
public:
    Texture2D(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Texture2D() override;

    static void InitializeClass() {}
    static void CleanupClass();

    void WakeUp(int mode) override;
    void WakeUpOnLoadThread() override;
    void ResetToDefaults() override;
    int GetRuntimeMemorySize() const override { return int(sizeof(*this)); }

    int GetDimension() const override { return m_TextureDimension == 1 ? kTexDimension2D : m_TextureDimension; }
    bool ExtractImage(ImageReference& dst, int imageIndex = 0) const override;
    int GetUnscaledTextureID() const override { return m_IsUnscaledUploaded ? m_UnscaledTexID : m_TexID; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    void ApplySettings() override;
    void ReloadToGfxDevice() override;

    // Refuses sizes outside 0..10000, invalid formats and totals beyond 32
    // bits (false, nothing changed). Flags: kTextureInitMipMaps,
    // kTextureInitKeepDeviceTextures. The pixels are left undefined.
    virtual bool InitTexture(int width, int height, int format, int flags = 0, int imageCount = 1);
    virtual void UploadTexture(bool recreate);
    void UpdateImageData();
    void UpdateImageDataDontTouchMipmap();
    void RebuildMipMap();

    bool GetImageReference(ImageReference* out, int imageIndex = 0, int mipLevel = 0) const;
    bool ExtractImageInternal(ImageReference& dst, bool scale, int imageIndex) const;
    bool CheckReadable() const;
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors, int mipLevel = 0, int imageIndex = 0);
    // Scripts' Apply: needs a readable texture (else a script error).
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void DeleteTextureAndData();

    int GetMipMapCount() const;
    int GetTextureFormat() const { return m_TextureFormat; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    uint8_t* GetRawImageData() { return m_TexData; }
    const uint8_t* GetRawImageData() const { return m_TexData; }
    bool IsUploaded() const { return m_IsUploaded; }
    bool IsUnscaledUploaded() const { return m_IsUnscaledUploaded; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }

    // Uploads the textures the loading thread queued (main thread). A batch
    // above 524288 bytes keeps the queue locked while it uploads, so the
    // loading thread cannot add more until it is on the device.
    static void UploadLoadedTextureQueue();
    // Tests: called before each upload of a queued texture, with whether the
    // queue lock is held at that moment.
    typedef void (*QueuedUploadObserver)(Texture2D* texture, bool queueLocked);
    static void SetQueuedUploadObserver(QueuedUploadObserver observer);

protected:
    uint8_t* m_TexData;
    int m_Width, m_Height;
    int m_TextureFormat;
    int m_CompleteImageSize;
    int m_UnscaledTexID;
    int m_ImageCount;
    int m_TextureDimension;
    int m_GLWidth, m_GLHeight;
    bool m_MipMap;
    bool m_PowerOfTwo;
    bool m_IsUploaded;
    bool m_IsUnscaledUploaded;
    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_IsUnreloadable;

private:
    void UploadImageSet(int textureID, const uint8_t* data, int width, int height, int format, bool create);
    void RemoveFromLoadedQueue();
};

// The engine's own textures (built-in, downloaded): registered, reset to
// defaults and woken with the given mode (4: nothing uploads before there is data).
Texture2D* CreateTexture2DObject(int wakeMode);
