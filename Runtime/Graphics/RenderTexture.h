#pragma once
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/IntrusiveList.h"

struct RenderSurface;

// Render-texture colour formats.
enum RenderTextureFormat
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7, // the format of the current render target
};

// A texture the engine renders into: a colour and a depth surface built on
// the device on first use. Size, formats and cube mode can only change while
// the surfaces do not exist.
class RenderTexture : public Texture
{
    REGISTER_DERIVED_CLASS(RenderTexture, Texture)
    DECLARE_OBJECT_SERIALIZE(RenderTexture)
public:
    RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode);
    ~RenderTexture() override;

    static void InitializeClass();
    static void CleanupClass();

    void WakeUp(int mode) override;
    int GetRuntimeMemorySize() const override { return int(sizeof(*this)); }

    int GetDimension() const override { return m_IsCubemap ? kTexDimensionCube : kTexDimension2D; }
    bool ExtractImage(ImageReference&, int = 0) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    void ApplySettings() override;
    void ReloadToGfxDevice() override {}

    bool Create();
    void Release();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetWidth(int width);
    void SetHeight(int height);
    int GetColorFormat() const { return m_ColorFormat; }
    void SetColorFormat(int format);
    int GetDepthFormat() const { return m_DepthFormat; }
    void SetDepthFormat(int format);
    bool GetIsCubemap() const { return m_IsCubemap; }
    void SetIsCubemap(bool cube);
    bool GetIsPowerOfTwo() const { return m_IsPowerOfTwo; }
    void SetIsPowerOfTwo(bool pot);
    bool GetMipMap() const { return m_MipMap; }
    void SetMipMap(bool mip) { m_MipMap = mip; }

    RenderSurface* GetColorSurface() const { return m_ColorSurface; }
    RenderSurface* GetDepthSurface() const { return m_DepthSurface; }

    // Copies a rectangle of the current render target into the texture.
    void GrabPixels(int x, int y, int width, int height);

    // Null renders to the screen. Flags bit 0 leaves the viewport alone.
    // False when the targets did not change.
    static bool SetActive(RenderTexture* texture, int face = 0, int flags = 0);
    static RenderTexture* GetActive();
    // The screen becomes the target, then every render texture in memory
    // loses its surfaces.
    static void ReleaseAll();

private:
    void RefreshTexelSize();
    void DestroySurfaces();

    int m_Width;
    int m_Height;
    int m_ColorFormat;
    int m_DepthFormat;
    bool m_IsPowerOfTwo;
    bool m_IsCubemap;
    bool m_MipMap;
    int m_DepthTexID;
    RenderSurface* m_ColorSurface;
    RenderSurface* m_DepthSurface;
    int m_ColorSurfaceBytes;
    int m_DepthSurfaceBytes;
    IntrusiveListNode m_ListNode;
    bool m_HasDepthTexture;
};

// What render textures need of the cameras, installed by the rendering
// subsystem: the viewport to restore when the screen becomes the target, and
// the pixel size of the current camera for camera-sized temporary buffers.
struct RenderTextureCameraHooks
{
    bool (*getScreenViewport)(int out[4]);          // false: keep the device's viewport
    bool (*getCurrentCameraPixelSize)(float& width, float& height); // false: no current camera
};
void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks);
const RenderTextureCameraHooks& GetRenderTextureCameraHooks();

