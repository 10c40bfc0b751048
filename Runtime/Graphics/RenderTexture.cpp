/*
 * Builds, activates and releases the device surfaces behind a render texture. WakeUp brings the
 * loaded fields into a valid state and links the object into a shared list. Create turns the
 * fields into a colour and a depth surface, and SetActive calls it on demand before it switches
 * the device's targets. The size and format setters refuse to work while surfaces exist, so
 * Release has to come first. File-level state holds the active texture, the camera hooks and the
 * list that ReleaseAll walks.
 */
#include "Runtime/Graphics/RenderTexture.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS_HAS_INIT(RenderTexture)
IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

namespace
{
// Not owned. Release clears it, and the destructor calls Release, so it does not outlive its
// texture.
RenderTexture* gActive = nullptr;
RenderTextureCameraHooks gCameraHooks = {};

IntrusiveList& AllRenderTextures()
{
    static IntrusiveList list;
    return list;
}

// A power of two has a single bit set, which v & (v - 1) clears: 64 & 63 is 0, but 96 & 95 is 64.
bool IsPow2(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Doubles p until it reaches v: 100 gives 128, 64 stays 64, 0 or less gives 1. The cap keeps the
// shift from overflowing int.
int NextPow2(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// The nearer power of two; a tie goes up.
int NearestPow2(int v)
{
    // For 90 the candidates are 128 and 64; 26 is less than 38, so 64 wins. For 1, half is 0 and
    // is ruled out, so the result cannot be zero.
    const int p = NextPow2(v);
    const int half = p / 2;
    return (half > 0 && v - half < p - v) ? half : p;
}

void GarbageCollectRenderBuffers()
{
    GetRenderBufferManager().GarbageCollectTempBuffers();
}
} // namespace

void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks)
{
    gCameraHooks = hooks;
}

const RenderTextureCameraHooks& GetRenderTextureCameraHooks()
{
    return gCameraHooks;
}

// The second texture ID is reserved for a depth buffer that can be sampled, and is 0 when no
// device exists. The list node is linked only in WakeUp.
RenderTexture::RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode)
    : Texture(allocator, mode)
    , m_Width(256)
    , m_Height(256)
    , m_ColorFormat(kRTFormatARGB32)
    , m_DepthFormat(2)
    , m_IsPowerOfTwo(false)
    , m_IsCubemap(false)
    , m_MipMap(false)
    , m_DepthTexID(GetGfxDevicePtr() ? GetGfxDevice().CreateTextureID() : 0)
    , m_ColorSurface(nullptr)
    , m_DepthSurface(nullptr)
    , m_ColorSurfaceBytes(0)
    , m_DepthSurfaceBytes(0)
    , m_ListNode(this)
    , m_HasDepthTexture(false)
{
    m_TextureSettings.m_WrapMode = 1;
}

// Release clears gActive if it points here; unlinking the node then keeps ReleaseAll from reaching
// a dead object.
RenderTexture::~RenderTexture()
{
    Release();
    m_ListNode.RemoveFromList();
}

void RenderTexture::InitializeClass()
{
    GetPlayerLoopHooks().GarbageCollectRenderBuffers = &GarbageCollectRenderBuffers;
    LevelLoadingHooks& level = GetLevelLoadingHooks();
    level.ReleaseAllRenderTextures = &RenderTexture::ReleaseAll;
}

void RenderTexture::CleanupClass()
{
    GetRenderBufferManager().Cleanup();
}

// Repairs the loaded fields before anything is built from them. The order matters: sides are
// raised to at least 1, then rounded if powers of two are wanted, and only then does a cube map
// copy its width to its height.
void RenderTexture::WakeUp(int mode)
{
    Super::WakeUp(mode);
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    if (m_IsPowerOfTwo)
    {
        m_Width = NearestPow2(m_Width);
        m_Height = NearestPow2(m_Height);
    }
    const bool depth = IsDepthRenderTextureFormat(m_ColorFormat);
    if (depth)
        m_MipMap = false;
    if (m_IsCubemap)
        m_Height = m_Width;
    if ((!m_IsPowerOfTwo && m_TextureSettings.m_WrapMode == 0) || depth)
        m_TextureSettings.m_WrapMode = 1;
    // WakeUp can run again on the same object, so the node is linked only once.
    if (!m_ListNode.IsInList())
        AllRenderTextures().PushBack(m_ListNode);
    SetUVScale(1, 1);
    NotifyUVScaleChanged();
    RefreshTexelSize();
}

// The setters store unchecked sizes; with a zero side the old texel size stays, which avoids a
// division by zero.
void RenderTexture::RefreshTexelSize()
{
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0F / float(m_Width), 1.0F / float(m_Height));
}

// Checks the fields against the hardware limits, then builds both surfaces. Old surfaces are
// destroyed before the size and format checks, so failing one of those leaves the texture without
// surfaces. One surface is enough for success.
bool RenderTexture::Create()
{
    if (!gGraphicsCaps.hasRenderToTexture || GetGfxDevicePtr() == nullptr)
        return false;
    DestroySurfaces();

    if (m_IsPowerOfTwo && (!IsPow2(m_Width) || !IsPow2(m_Height)))
    {
        ErrorStringObject("RenderTexture.Create failed: width or height is not a power of two", this);
        return false;
    }
    if (m_Width <= 0 || m_Height <= 0)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", this);
        return false;
    }
    if (m_IsCubemap && (!m_IsPowerOfTwo || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height", this);
        return false;
    }
    const int maxSize = gGraphicsCaps.maxRenderTextureSize;
    if (m_Width > maxSize || m_Height > maxSize)
    {
        if (!m_IsPowerOfTwo)
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", this);
            return false;
        }
        // The loop below never takes a side under 4, so a limit of 3 or less would keep it running
        // forever.
        if (maxSize <= 3)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", this);
            return false;
        }
        // Both sides are halved together: with a limit of 2048, 8192 x 16 becomes 4096 x 8 and
        // then 2048 x 4. The reduced size stays in the fields.
        while (m_Width > maxSize || m_Height > maxSize)
        {
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The range test must come first, since the format indexes the capability array.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRenderTextureFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", this);
        return false;
    }

    int colorTexID = m_TexID;
    int depthTexID = 0;
    m_HasDepthTexture = false;
    // Where the hardware can sample the depth or shadow map format directly, the texture's own ID
    // goes to the depth surface. Otherwise m_TexID stays with the colour surface, and a 2D texture
    // with a depth buffer may expose it through m_DepthTexID.
    const bool nativeDepth = (m_ColorFormat == kRTFormatDepth && gGraphicsCaps.hasNativeDepthTexture) ||
                             (m_ColorFormat == kRTFormatShadowMap && gGraphicsCaps.hasNativeShadowMap);
    if (nativeDepth)
    {
        colorTexID = 0;
        depthTexID = m_TexID;
    }
    else if (!m_IsCubemap && m_DepthFormat != 0 && gGraphicsCaps.hasDepthTextures)
    {
        depthTexID = m_DepthTexID;
        m_HasDepthTexture = true;
    }

    GfxDevice& device = GetGfxDevice();
    m_ColorSurface = device.CreateRenderColorSurface(colorTexID, m_Width, m_Height, m_IsPowerOfTwo, m_IsCubemap, m_MipMap, m_ColorFormat, m_ColorSurfaceBytes);
    m_DepthSurface = device.CreateRenderDepthSurface(depthTexID, m_Width, m_Height, m_DepthFormat, m_IsPowerOfTwo, m_DepthSurfaceBytes);
    if (IsCreated())
    {
        ApplySettings();
        // The size may have been halved above.
        RefreshTexelSize();
        return true;
    }
    ErrorStringObject("RenderTexture.Create failed", this);
    return false;
}

void RenderTexture::DestroySurfaces()
{
    if (!IsCreated())
        return;
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
    {
        // The device went first (shutdown): its surfaces went with it.
        m_ColorSurface = m_DepthSurface = nullptr;
    }
    else
    {
        device->DestroyRenderSurface(m_ColorSurface, m_ColorSurfaceBytes);
        device->DestroyRenderSurface(m_DepthSurface, m_DepthSurfaceBytes);
    }
    m_ColorSurfaceBytes = m_DepthSurfaceBytes = 0;
}

void RenderTexture::Release()
{
    if (gActive == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", this);
        gActive = nullptr;
    }
    DestroySurfaces();
}

void RenderTexture::SetWidth(int width)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", this);
        return;
    }
    m_Width = width;
    RefreshTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", this);
        return;
    }
    m_Height = height;
    RefreshTexelSize();
}

// The default format is resolved to a concrete one here, so the texture does not follow later
// changes of the current target.
void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Changing format of render texture that is loaded not supported!", this);
        return;
    }
    if (format == kRTFormatDefault)
        format = GetGfxDevicePtr() ? GetGfxDevice().GetCurrentTargetFormat() : kRTFormatARGB32;
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting depth of render texture that is loaded not supported!", this);
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetIsCubemap(bool cube)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting cubemap mode of render texture that is loaded not supported!", this);
        return;
    }
    m_IsCubemap = cube;
}

// Unlike the other setters this one rebuilds a live texture. Create checks sizes but does not
// round them, so a live 100 x 60 texture switched to power of two ends up without surfaces and
// with an error.
void RenderTexture::SetIsPowerOfTwo(bool pot)
{
    if (pot == m_IsPowerOfTwo)
        return;
    m_IsPowerOfTwo = pot;
    if (IsCreated())
    {
        Release();
        Create();
    }
}

void RenderTexture::ApplySettings()
{
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_HasDepthTexture)
        m_TextureSettings.m_Aniso = 0;
    if (GetGfxDevicePtr() != nullptr)
    {
        m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap);
        if (m_HasDepthTexture)
            m_TextureSettings.Apply(m_DepthTexID, GetDimension(), m_MipMap);
    }
    NotifyMipBiasChanged();
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (m_ColorSurface == nullptr && m_DepthSurface != nullptr)
        return;
    if (!IsCreated())
        Create();
    if (m_ColorSurface == nullptr)
        return;
    // A negative origin is cut off with the part of the rectangle it covers: x = -10 and width 100
    // become x = 0 and width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(m_Width, width);
    height = std::min(m_Height, height);
    if (width <= 0 || height <= 0)
        return;
    GetGfxDevice().GrabIntoRenderSurface(m_ColorSurface, m_DepthSurface, x, y, width, height);
}

// A texture whose surfaces cannot be made falls back to the screen.
bool RenderTexture::SetActive(RenderTexture* texture, int face, int flags)
{
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (devicePtr == nullptr)
        return false;
    GfxDevice& device = *devicePtr;
    if (texture != nullptr && !texture->IsCreated())
        texture->Create();
    if (texture != nullptr && !texture->IsCreated())
        texture = nullptr;
    if (!gGraphicsCaps.hasRenderToTexture)
        texture = nullptr;

    RenderSurface* color = texture ? texture->m_ColorSurface : nullptr;
    RenderSurface* depth = texture ? texture->m_DepthSurface : nullptr;
    RenderSurface* oldColor = device.GetActiveRenderColorSurface();
    RenderSurface* oldDepth = device.GetActiveRenderDepthSurface();
    // Set even when both surfaces are unchanged, because the cube map face may differ; gActive and
    // the viewport are then left alone.
    device.SetRenderTargets(color, depth, face);
    if (color == oldColor && depth == oldDepth)
        return false;

    gActive = texture;
    if ((flags & 1) == 0)
    {
        if (texture != nullptr)
            device.SetViewport(0, 0, texture->m_Width, texture->m_Height);
        else
        {
            int viewport[4];
            if (gCameraHooks.getScreenViewport && gCameraHooks.getScreenViewport(viewport))
                device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
    }
    device.AfterRenderTargetChange();
    return true;
}

RenderTexture* RenderTexture::GetActive()
{
    return gActive;
}

// Switching to the screen first is meant for the active texture, which Release would report as an
// error. Release does not unlink nodes, so the walk can continue from the same node.
void RenderTexture::ReleaseAll()
{
    SetActive(nullptr, -1, 0);
    IntrusiveList& list = AllRenderTextures();
    for (IntrusiveListNode* n = list.front(); n != nullptr && n != list.end(); n = n->GetNext())
        n->GetData<RenderTexture>()->Release();
}

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Width);
    TRANSFER(m_Height);
    TRANSFER(m_DepthFormat);
    TRANSFER(m_ColorFormat);
    TRANSFER(m_IsPowerOfTwo);
    TRANSFER(m_IsCubemap);
    TRANSFER(m_MipMap);
    transfer.Align();
    TRANSFER(m_TextureSettings);
}
