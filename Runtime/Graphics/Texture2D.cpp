/*
 * Keeps the pixels of a 2D texture in memory and turns them into device textures. Pixels arrive
 * through Transfer or through InitTexture and SetPixels, and UploadTexture sends them on, directly
 * for power-of-two sizes and as a scaled and a padded copy for others. Textures loaded on another
 * thread wait in a queue guarded by a mutex until UploadLoadedTextureQueue uploads them. A texture
 * that is not readable loses its pixels after the upload, so later operations have to expect
 * m_TexData to be null.
 */
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

IMPLEMENT_CLASS_HAS_INIT(Texture2D)
IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

namespace
{
const int kMaxTextureSide = 10000;
// Batches with more bytes than this are uploaded with the queue mutex held.
const int kLockedUploadBytes = 524288;

Mutex& LoadedQueueMutex()
{
    static Mutex mutex;
    return mutex;
}

// Holds plain pointers without owning them. Take LoadedQueueMutex before touching it.
std::vector<Texture2D*>& LoadedQueue()
{
    static std::vector<Texture2D*> queue;
    return queue;
}

Texture2D::QueuedUploadObserver sQueuedUploadObserver = nullptr;

bool IsPow2(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Zero or less gives 0 here, so code that divides by the result has to test it first.
int NextPow2(int v)
{
    return v <= 0 ? 0 : NextPowerOfTwo(unsigned(v));
}

// The bytes of one image (level 0, or the whole chain), or -1 when the
// layout is not one a texture can hold.
int64_t ImageBytesFor(int width, int height, int format, bool mipMap)
{
    // Sides and format are checked before the size is computed, and the result is 64-bit so that
    // callers can multiply it by an image count and still detect overflow.
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide || !IsValidTextureFormat(format))
        return -1;
    return mipMap ? ComputeMipChainSize64(width, height, format) : ComputeImageSize64(width, height, format);
}
} // namespace

// Reserves a second device texture ID for the unscaled copy of textures whose size is not a power
// of two. Without a device it comes from a counter that starts in another range than the one for
// m_TexID, so the two do not collide.
Texture2D::Texture2D(BaseAllocator* allocator, ObjectCreationMode mode)
    : Texture(allocator, mode)
    , m_TexData(nullptr)
    , m_Width(0), m_Height(0)
    , m_TextureFormat(kTexFormatARGB32)
    , m_CompleteImageSize(0)
    , m_UnscaledTexID(0)
    , m_ImageCount(0)
    , m_TextureDimension(0)
    , m_GLWidth(0), m_GLHeight(0)
    , m_MipMap(false)
    , m_PowerOfTwo(true)
    , m_IsUploaded(false)
    , m_IsUnscaledUploaded(false)
    , m_IsReadable(true)
    , m_ReadAllowed(true)
    , m_IsUnreloadable(false)
{
    GfxDevice* device = GetGfxDevicePtr();
    static std::atomic<int> sOffDeviceIDs{ 0x50000000 };
    m_UnscaledTexID = device ? device->CreateTextureID() : ++sOffDeviceIDs;
}

// Leaves the queue before the pixels are freed, so the uploading thread cannot pick up a
// half-destroyed texture from it.
Texture2D::~Texture2D()
{
    RemoveFromLoadedQueue();
    DeleteTextureAndData();
}

void Texture2D::CleanupClass()
{
    MutexAutoLock lock(LoadedQueueMutex());
    LoadedQueue().clear();
}

void Texture2D::RemoveFromLoadedQueue()
{
    // A texture destroyed before the main thread uploaded it must not stay
    // in the queue as a dangling pointer.
    MutexAutoLock lock(LoadedQueueMutex());
    std::vector<Texture2D*>& queue = LoadedQueue();
    queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
}

void Texture2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_LightmapFormat = 0;
    m_TextureSettings.Reset();
}

// Moves the description first and the pixels last, because a read needs size, format and image
// count to check the pixel block. When reading, fields that are not stored, such as the
// power-of-two size, are worked out at the end.
template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Width);
    TRANSFER(m_Height);
    TRANSFER(m_CompleteImageSize);
    TRANSFER(m_TextureFormat);
    TRANSFER(m_MipMap);
    TRANSFER(m_IsReadable);
    TRANSFER(m_ReadAllowed);
    transfer.Align();
    TRANSFER(m_ImageCount);
    TRANSFER(m_TextureDimension);
    TRANSFER(m_TextureSettings);
    TRANSFER(m_LightmapFormat);

    // Readable content may leave the bytes out (an importer filled them): a
    // size the transfer did not touch keeps the pixels the object has.
    const unsigned int kSizeNotGiven = 0xFFFFFFFFu;
    unsigned int size = m_TexData ? unsigned(m_CompleteImageSize) * unsigned(std::max(m_ImageCount, 0)) : 0;
    // The marker lets the code below tell a record without pixel data from one that gives a size
    // of 0.
    if constexpr (TransferFunction::IsReading())
        size = kSizeNotGiven;
    transfer.TransferTypelessData(size, "image data");
    if constexpr (TransferFunction::IsReading())
    {
        const bool bytesGiven = size != kSizeNotGiven;
        if (!bytesGiven)
            size = m_TexData ? unsigned(m_CompleteImageSize) * unsigned(std::max(m_ImageCount, 0)) : 0;
        else
            DeleteTextureAndData();
        // The stored sizes are checked as InitTexture checks them: a damaged
        // record must not leave a data block that uploads read past.
        const int64_t imageBytes = ImageBytesFor(m_Width, m_Height, m_TextureFormat, m_MipMap);
        const bool consistent = imageBytes >= 0 && m_ImageCount >= 0 && imageBytes == m_CompleteImageSize &&
                                int64_t(size) == imageBytes * m_ImageCount;
        // A size of 0 with an image size of 0 is accepted whatever the width and height. That is
        // the state UploadTexture leaves in a texture that is not readable.
        if (!consistent && !(size == 0 && m_CompleteImageSize == 0))
        {
            ErrorStringObject(std::string("Texture '") + GetName() + "' has image data that does not match its size and format; its pixels are dropped", this);
            if (bytesGiven)
                transfer.TransferTypelessDataBytes(size, nullptr);
            else
                DeleteTextureAndData();
            // With the pixels gone, the description is brought back into range so that the
            // computations below work on valid sides and a valid format.
            m_CompleteImageSize = 0;
            m_Width = std::clamp(m_Width, 0, kMaxTextureSide);
            m_Height = std::clamp(m_Height, 0, kMaxTextureSide);
            if (!IsValidTextureFormat(m_TextureFormat))
                m_TextureFormat = kTexFormatARGB32;
        }
        else if (bytesGiven && size > 0)
        {
            // Allocates the same extra bytes behind the pixels as InitTexture does.
            m_TexData = static_cast<uint8_t*>(std::malloc(size_t(size) + size_t(GetBytesFromTextureFormat(m_TextureFormat))));
            transfer.TransferTypelessDataBytes(size, m_TexData);
        }
        // A 100 x 60 texture gets a device size of 128 x 64 and a texel size of 1/128 by 1/64. A
        // zero side gives 0, for which the texel size falls back to 1.
        m_GLWidth = NextPow2(m_Width);
        m_GLHeight = NextPow2(m_Height);
        SetTexelSize(m_GLWidth ? 1.0F / float(m_GLWidth) : 1.0F, m_GLHeight ? 1.0F / float(m_GLHeight) : 1.0F);
        m_PowerOfTwo = IsPow2(m_Width) && IsPow2(m_Height);
    }
    else
        transfer.TransferTypelessDataBytes(size, m_TexData);
}

// Modes 0 and 4 return quietly when there are no pixels, which UploadTexture would report as an
// error. With bit 2 set, a texture that is already on the device is not uploaded again.
void Texture2D::WakeUp(int mode)
{
    Super::WakeUp(mode);
    if ((mode == 0 || mode == 4) && !m_TexData)
        return;
    if ((mode & 2) && m_IsUploaded)
        return;
    UploadTexture(false);
}

// Only queues the texture; the device is not touched on this thread. The sleep comes after the
// unlock, so another thread can take the mutex in the meantime.
void Texture2D::WakeUpOnLoadThread()
{
    LoadedQueueMutex().Lock();
    LoadedQueue().push_back(this);
    LoadedQueueMutex().Unlock();
    Thread::Sleep(0.001);
}

void Texture2D::SetQueuedUploadObserver(QueuedUploadObserver observer)
{
    sQueuedUploadObserver = observer;
}

// Takes the whole queue in one swap, so textures queued later wait for the next call. A small
// batch gives the mutex back before uploading, and loading goes on alongside. A large one keeps
// it, and WakeUpOnLoadThread waits until the uploads are done.
void Texture2D::UploadLoadedTextureQueue()
{
    Mutex& mutex = LoadedQueueMutex();
    mutex.Lock();
    std::vector<Texture2D*> batch;
    batch.swap(LoadedQueue());
    int64_t total = 0;
    for (Texture2D* t : batch)
        total += t->m_CompleteImageSize;
    // One 512 x 512 image with 4 bytes per pixel is 1048576 bytes and keeps the lock; a single 256
    // x 256 one is 262144 bytes and does not.
    const bool holdLock = total > kLockedUploadBytes;
    if (!holdLock)
        mutex.Unlock();
    for (Texture2D* t : batch)
    {
        // Textures without pixels are skipped, since UploadTexture would report an error for them.
        if (!t->m_TexData)
            continue;
        if (sQueuedUploadObserver)
            sQueuedUploadObserver(t, holdLock);
        t->UploadTexture(false);
    }
    if (holdLock)
        mutex.Unlock();
}

int Texture2D::GetMipMapCount() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

// Sets up the description and a new pixel block. The arguments are checked before anything is
// changed, so a call that returns false leaves the old texture intact. The new block is not
// cleared: the caller has to fill it before uploading.
bool Texture2D::InitTexture(int width, int height, int format, int flags, int imageCount)
{
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    {
        ErrorStringObject("Texture has out of range widht / height", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", this);
        return false;
    }
    const bool mipMap = (flags & kTextureInitMipMaps) != 0;
    const int64_t imageBytes = ImageBytesFor(width, height, format, mipMap);
    // Computed in 64 bits: six images of 10000 x 10000 at 4 bytes per pixel need 2400000000 bytes,
    // more than INT32_MAX, and are refused instead of wrapping around.
    const int64_t total = imageBytes * int64_t(imageCount) + GetBytesFromTextureFormat(format);
    if (imageCount < 0 || total > INT32_MAX)
        return false;

    // Frees only the pixels in memory. The upload flags stay set, so the next UploadTexture
    // updates the existing device texture instead of creating it.
    if (flags & kTextureInitKeepDeviceTextures)
    {
        std::free(m_TexData);
        m_TexData = nullptr;
    }
    else
        DeleteTextureAndData();

    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_MipMap = mipMap;
    m_ImageCount = imageCount;
    m_TextureDimension = kTexDimension2D;
    m_CompleteImageSize = int(imageBytes);
    m_TexData = static_cast<uint8_t*>(std::malloc(size_t(total)));
    m_PowerOfTwo = IsPow2(width) && IsPow2(height);
    m_GLWidth = NextPow2(width);
    m_GLHeight = NextPow2(height);
    SetTexelSize(m_GLWidth ? 1.0F / float(m_GLWidth) : 1.0F, m_GLHeight ? 1.0F / float(m_GLHeight) : 1.0F);
    return true;
}

// Frees the pixels and the device textures but keeps both texture IDs, which the next upload uses
// again. Sizes and format are not touched. The flags are cleared even without a device, so the
// next upload asks for creation.
void Texture2D::DeleteTextureAndData()
{
    std::free(m_TexData);
    m_TexData = nullptr;
    GfxDevice* device = GetGfxDevicePtr();
    if (m_IsUploaded && device)
        device->DeleteTexture(m_TexID);
    if (m_IsUnscaledUploaded && device)
        device->DeleteTexture(m_UnscaledTexID);
    m_IsUploaded = false;
    m_IsUnscaledUploaded = false;
}

void Texture2D::UploadImageSet(int textureID, const uint8_t* data, int width, int height, int format, bool create)
{
    // Counted from the size passed in and not from m_Width and m_Height, because the scaled and
    // padded copies are larger than the source.
    const int mipCount = m_MipMap ? CalculateMipMapCount3D(width, height, 1) : 1;
    GetGfxDevice().UploadTexture2D(textureID, GetDimension(), data, width, height, format, mipCount, create ? 1 : 0, GetMasterTextureLimit());
    m_TextureSettings.Apply(textureID, GetDimension(), m_MipMap);
}

// Sends the first image to the device. A power-of-two texture goes up as it is. Any other size is
// built twice at the next power of two: stretched to fill it for m_TexID, and at its original size
// with padded edges for drawing pixel for pixel. Without a device it returns before the pixels
// could be freed, so a later call can still upload them.
void Texture2D::UploadTexture(bool recreate)
{
    if (!m_TexData)
    {
        ErrorStringObject("No Texture memory available to upload", this);
        return;
    }
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDimension2D;
    if (!GetGfxDevicePtr())
        return;

    if (m_PowerOfTwo)
    {
        SetTexelSize(1.0F / float(m_Width), 1.0F / float(m_Height));
        UploadImageSet(m_TexID, m_TexData, m_Width, m_Height, m_TextureFormat, recreate || !m_IsUploaded);
        m_IsUploaded = true;
    }
    else
    {
        const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
        // Stretching needs single pixels, so compressed sources are decoded to RGBA32 for the
        // scaled copy. The padded copy keeps the compressed format.
        const int scaledFormat = compressed ? kTexFormatRGBA32 : m_TextureFormat;
        const int glMips = m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
        const int srcMips = GetMipMapCount();
        // The offset of the level after the last one is the size of the whole chain.
        const size_t scaledSize = size_t(ComputeMipChainOffset(m_GLWidth, m_GLHeight, scaledFormat, glMips));
        const size_t paddedSize = size_t(ComputeMipChainOffset(m_GLWidth, m_GLHeight, m_TextureFormat, glMips));
        // Zeroed, so nothing undefined reaches the device where a level cannot be filled.
        std::vector<uint8_t> scaled(scaledSize + GetBytesFromTextureFormat(scaledFormat), 0);
        std::vector<uint8_t> padded(paddedSize + GetBytesFromTextureFormat(m_TextureFormat), 0);
        std::vector<uint8_t> decoded;
        for (int level = 0; level < glMips; ++level)
        {
            // The larger chain can be longer than the source's: 100 x 60 reaches 1 x 1 after 6
            // halvings, 128 x 64 after 7. The smallest source level then fills the remaining ones.
            const int srcLevel = std::min(level, srcMips - 1);
            const int sw = std::max(1, m_Width >> srcLevel), sh = std::max(1, m_Height >> srcLevel);
            const int dw = std::max(1, m_GLWidth >> level), dh = std::max(1, m_GLHeight >> level);
            const uint8_t* src = m_TexData + ComputeMipChainOffset(m_Width, m_Height, m_TextureFormat, srcLevel);
            uint8_t* scaledLevel = scaled.data() + ComputeMipChainOffset(m_GLWidth, m_GLHeight, scaledFormat, level);
            uint8_t* paddedLevel = padded.data() + ComputeMipChainOffset(m_GLWidth, m_GLHeight, m_TextureFormat, level);
            const ImageReference scaledView(dw, dh, GetRowBytesFromWidthAndFormat(dw, scaledFormat), scaledFormat, scaledLevel);
            if (compressed)
            {
                // Decoding works on whole 4 x 4 blocks, so the sides are rounded up: 50 becomes
                // 52. The blit then reads only the real sw x sh pixels, with the rounded width as
                // row length.
                const int rw = (sw + 3) & ~3, rh = (sh + 3) & ~3;
                decoded.assign(size_t(rw) * rh * 4, 0);
                if (DecodeCompressedImage(m_TextureFormat, sw, sh, src, rw, rh, decoded.data()))
                    BlitImage(scaledView, ImageReference(sw, sh, rw * 4, kTexFormatRGBA32, decoded.data()), kImageBlitBilinear);
                CopyBlocksWithPadding(m_TextureFormat, src, sw, sh, paddedLevel, dw, dh, true);
            }
            else
            {
                const int rowBytes = GetRowBytesFromWidthAndFormat(sw, m_TextureFormat);
                const ImageReference srcView(sw, sh, rowBytes, m_TextureFormat, const_cast<uint8_t*>(src));
                BlitImage(scaledView, srcView, kImageBlitBilinear);
                const ImageReference paddedView(dw, dh, GetRowBytesFromWidthAndFormat(dw, m_TextureFormat), m_TextureFormat, paddedLevel);
                BlitImage(paddedView, srcView, kImageBlitCopy);
                // The copy fills only the top-level rectangle of sw x sh pixels; this takes care
                // of the area beyond it.
                PadImageEdges(paddedView, sw, sh);
            }
        }
        UploadImageSet(m_TexID, scaled.data(), m_GLWidth, m_GLHeight, scaledFormat, recreate || !m_IsUploaded);
        m_IsUploaded = true;
        // Has to be read before the next line sets the flag, or the first upload would not create
        // the texture.
        const bool createUnscaled = recreate || !m_IsUnscaledUploaded;
        m_IsUnscaledUploaded = true;
        UploadImageSet(GetUnscaledTextureID(), padded.data(), m_GLWidth, m_GLHeight, m_TextureFormat, createUnscaled);
    }

    // From here on the device holds the only copy. The image size goes to 0 with the pixels, so
    // Transfer sees an empty texture instead of a mismatch.
    if (!m_IsReadable)
    {
        std::free(m_TexData);
        m_TexData = nullptr;
        m_CompleteImageSize = 0;
    }
}

// A texture that is not a power of two has two device textures, and both need the settings.
void Texture2D::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap);
    if (m_IsUnscaledUploaded)
        m_TextureSettings.Apply(GetUnscaledTextureID(), GetDimension(), m_MipMap);
    NotifyMipBiasChanged();
}

// Uploads again from memory if the pixels are there, otherwise from disk. Textures that Apply made
// unreadable are left alone, since their changed pixels exist only on the device.
void Texture2D::ReloadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    if (m_TexData || m_IsReadable)
    {
        GfxDevice* device = GetGfxDevicePtr();
        if (device && m_IsUploaded)
            device->DeleteTexture(m_TexID);
        if (device && m_IsUnscaledUploaded)
            device->DeleteTexture(m_UnscaledTexID);
        // Cleared before the upload, so that both textures count as new.
        m_IsUploaded = m_IsUnscaledUploaded = false;
        if (m_TexData)
            UploadTexture(true);
        return;
    }
    // Reading from disk overwrites the settings, so changes made at run time are saved here and
    // put back afterwards.
    const GLTextureSettings saved = m_TextureSettings;
    if (PersistentManager* pm = GetPersistentManager())
        pm->ReloadFromDisk(this);
    m_TextureSettings = saved;
    Texture::ApplySettings();
}

void Texture2D::UpdateImageData()
{
    // The mip levels must be rebuilt first, because the upload sends the chain as it is in memory.
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture(false);
}

void Texture2D::RebuildMipMap()
{
    if (!m_TexData || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    // Images lie one after another, m_CompleteImageSize bytes apart, and each gets its smaller
    // levels from its own top level.
    for (int i = 0; i < m_ImageCount; ++i)
        CreateMipMaps(m_TexData + size_t(m_CompleteImageSize) * i, m_Width, m_Height, 1, m_TextureFormat);
}

// Gives a view into m_TexData, not a copy, so it is valid only until the pixels are freed or
// replaced. Compressed formats are refused because they have no rows of single pixels. On failure
// out is not written.
bool Texture2D::GetImageReference(ImageReference* out, int imageIndex, int mipLevel) const
{
    if (!m_TexData || IsCompressedTextureFormat(m_TextureFormat) || imageIndex < 0 || imageIndex >= m_ImageCount ||
        mipLevel < 0 || mipLevel >= GetMipMapCount())
        return false;
    const int w = std::max(1, m_Width >> mipLevel), h = std::max(1, m_Height >> mipLevel);
    uint8_t* data = m_TexData + size_t(m_CompleteImageSize) * imageIndex + ComputeMipChainOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    *out = ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, m_TextureFormat), m_TextureFormat, data);
    return true;
}

bool Texture2D::ExtractImage(ImageReference& dst, int imageIndex) const
{
    return ExtractImageInternal(dst, true, imageIndex);
}

// The exponent of the next power of two: 100 gives 7, 64 gives 6, and 1 or less gives 0.
static int Log2OfNextPow2(int v)
{
    int n = 0;
    while ((1 << n) < v && n < 30)
        ++n;
    return n;
}

// Picks the mip level nearest to the target size, decodes it if it is compressed, and then either
// stretches it over dst or copies it unscaled and pads the rest.
bool Texture2D::ExtractImageInternal(ImageReference& dst, bool scale, int imageIndex) const
{
    if (!m_TexData)
    {
        ErrorStringObject("Texture is not accessible.", this);
        return false;
    }
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
        return false;
    // The smaller difference of the two sides decides, so neither side loses more detail than
    // needed: 256 x 256 into 64 x 32 gives 2 and 3, and level 2 with 64 x 64 is used. A larger
    // target gives level 0.
    const int chosen = std::max(0, std::min(Log2OfNextPow2(m_Width) - Log2OfNextPow2(dst.GetWidth()), Log2OfNextPow2(m_Height) - Log2OfNextPow2(dst.GetHeight())));
    const int level = std::min(GetMipMapCount() - 1, chosen);
    const int w = std::max(1, m_Width >> level), h = std::max(1, m_Height >> level);
    const uint8_t* src = m_TexData + size_t(m_CompleteImageSize) * imageIndex + ComputeMipChainOffset(m_Width, m_Height, m_TextureFormat, level);

    std::vector<uint8_t> decoded;
    ImageReference source;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        const int rw = (w + 3) & ~3, rh = (h + 3) & ~3;
        decoded.assign(size_t(rw) * rh * 4, 0);
        if (!DecodeCompressedImage(m_TextureFormat, w, h, src, rw, rh, decoded.data()))
            return false;
        // Cuts off the pixels added by rounding up to whole blocks, so they do not bleed into the
        // result.
        source = ClipImage(ImageReference(rw, rh, rw * 4, kTexFormatRGBA32, decoded.data()), 0, 0, w, h);
    }
    else
        source = ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, m_TextureFormat), m_TextureFormat, const_cast<uint8_t*>(src));

    if (scale)
        BlitImage(dst, source, kImageBlitBilinear);
    else
    {
        BlitImage(dst, source, kImageBlitCopy);
        PadImageEdges(dst, std::min(w, dst.GetWidth()), std::min(h, dst.GetHeight()));
    }
    return true;
}

// Tests the pixels and not m_IsReadable, so a texture that is not readable still passes until its
// upload frees them. The flag only selects the message.
bool Texture2D::CheckReadable() const
{
    if (m_TexData)
        return true;
    if (m_IsReadable)
        ErrorStringObject(std::string("Texture '") + GetName() + "' has no data", this);
    else
        ErrorStringObject(std::string("Texture '") + GetName() + "' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture Import Settings.", this);
    return false;
}

// Writes into memory only; the device sees the change after Apply. An empty block returns before
// the readability check and so reports nothing.
void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors, int mipLevel, int imageIndex)
{
    if (blockWidth == 0 || blockHeight == 0)
        return;
    if (!CheckReadable())
        return;
    if (mipLevel < 0 || mipLevel >= GetMipMapCount())
    {
        ErrorStringObject("Invalid mip level", this);
        return;
    }
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
        return;
    const int w = std::max(1, m_Width >> mipLevel), h = std::max(1, m_Height >> mipLevel);
    // Skips the images before this one, then the larger mip levels within it.
    uint8_t* data = m_TexData + size_t(m_CompleteImageSize) * imageIndex + ComputeMipChainOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    SetImagePixels(data, w, h, m_TextureFormat, x, y, blockWidth, blockHeight, colorCount, colors);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (!m_IsReadable)
    {
        LOG_AT(std::string("Texture '") + GetName() + "' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture Import Settings.",
               kScriptingError, GetInstanceID());
        return;
    }
    if (makeNoLongerReadable)
    {
        // Set before the upload, because UploadTexture frees the pixels at its end when the flag
        // is false.
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    // Compressed textures skip the rebuild, which RebuildMipMap would refuse with an error, and
    // upload the levels they have.
    if (updateMipmaps && !IsCompressedTextureFormat(m_TextureFormat))
        UpdateImageData();
    else
        UpdateImageDataDontTouchMipmap();
}

// Returns null if the object cannot be created. The new texture has no pixels, so wake modes other
// than 0 and 4 end in UploadTexture's error message; call InitTexture on the result to give it a
// size.
Texture2D* CreateTexture2DObject(int wakeMode)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateObjectFromClassID(ClassID_Texture2D, 0, nullptr, kCreateLocked));
    if (!texture)
        return nullptr;
    texture->ResetToDefaults();
    texture->WakeUp(wakeMode);
    return texture;
}
