/*
 * Converts, scales, pads and fills pixel memory, and encodes it as PNG. Uncompressed formats are
 * described by channel masks, so one Unpack and Pack pair, meeting in 8-bit RGBA, converts between
 * them. BlitImage validates both views and then chooses a plain copy, bilinear or nearest
 * sampling; Reformat, the mip chain and the PNG export are built on it. ImageReference is a view
 * with its own row stride that does not free its pixels, while Image allocates and frees its
 * buffer. Block-compressed data is moved by CopyBlocksWithPadding in whole block rows without
 * being decoded.
 */
#include "Runtime/Graphics/Image.h"
#include "Runtime/Geometry/BitUtility.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include <png.h>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Pixel formats: a pixel is a little-endian word of 1-4 bytes whose channels
// sit under the masks of this table.

namespace
{
// shift and bits are derived from mask: 0x07e0 gives shift 5 and 6 bits. A zero mask marks a
// channel the format lacks.
struct PixelFormat
{
    int bytes = 0;          // 0: no format the converter takes
    bool isFloat = false;
    uint32_t mask[4] = {};  // r, g, b, a
    int shift[4] = {};
    int bits[4] = {};
};

PixelFormat MakeFormat(int bytes, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    PixelFormat f;
    f.bytes = bytes;
    const uint32_t masks[4] = { r, g, b, a };
    for (int c = 0; c < 4; ++c)
    {
        f.mask[c] = masks[c];
        // __builtin_ctz is undefined for 0, so an absent channel keeps shift 0 and bits 0.
        if (masks[c])
        {
            f.shift[c] = __builtin_ctz(masks[c]);
            // The bit count equals the channel's width only because each mask is one unbroken run
            // of bits.
            f.bits[c] = __builtin_popcount(masks[c]);
        }
    }
    return f;
}

// Masks apply to the word as LoadWord builds it, first byte lowest. ARGB32 therefore has its alpha
// mask at 0xff, since alpha is the first byte in memory. A format not listed comes back with bytes
// 0, which makes BlitImage do nothing.
PixelFormat CreatePixelFormat(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return MakeFormat(1, 0, 0, 0, 0xff);
    case kTexFormatARGB4444: return MakeFormat(2, 0x0f00, 0x00f0, 0x000f, 0xf000);
    case kTexFormatRGB24:
    case kTexFormatRGB24Alt: return MakeFormat(3, 0xff, 0xff00, 0xff0000, 0);
    case kTexFormatRGBA32: return MakeFormat(4, 0xff, 0xff00, 0xff0000, 0xff000000u);
    case kTexFormatARGB32: return MakeFormat(4, 0xff00, 0xff0000, 0xff000000u, 0xff);
    case kTexFormatRGB565: return MakeFormat(2, 0xf800, 0x07e0, 0x001f, 0);
    case kTexFormatRGBAFloat:
    {
        PixelFormat f;
        f.bytes = 16;
        f.isFloat = true;
        return f;
    }
    default: return PixelFormat();
    }
}

// Builds the word byte by byte, which handles 3-byte pixels and unaligned addresses and does not
// depend on the host's byte order: 0x34, 0x12 becomes 0x1234.
inline uint32_t LoadWord(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

inline void StoreWord(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// To 8-bit R, G, B, A; a channel the format lacks reads as 255.
inline void Unpack(const PixelFormat& f, const uint8_t* p, uint8_t out[4])
{
    const uint32_t w = LoadWord(p, f.bytes);
    for (int c = 0; c < 4; ++c)
    {
        if (!f.mask[c])
        {
            out[c] = 255;
            continue;
        }
        uint32_t v = (w & f.mask[c]) >> f.shift[c];
        int n = f.bits[c];
        if (n >= 8)
            out[c] = uint8_t(v >> (n - 8));
        else
        {
            // Widen by repeating the bits, so full scale stays full scale.
            uint32_t r = 0;
            int have = 0;
            // The loop ends because a non-zero mask has at least one bit. For 5 bits, 22 becomes
            // 22 * 32 + 22 = 726 with 10 bits in hand, and dropping the 2 surplus bits gives 181.
            while (have < 8)
            {
                r = (r << n) | v;
                have += n;
            }
            out[c] = uint8_t(r >> (have - 8));
        }
    }
}

inline void Pack(const PixelFormat& f, const uint8_t in[4], uint8_t* p)
{
    uint32_t w = 0;
    for (int c = 0; c < 4; ++c)
    {
        if (!f.mask[c])
            continue;
        const int n = f.bits[c];
        // Narrowing drops the low bits without rounding. A value widened by Unpack thus returns to
        // what it was: 181 >> 3 is 22 again. Channels the format lacks are lost.
        const uint32_t v = n >= 8 ? uint32_t(in[c]) << (n - 8) : uint32_t(in[c]) >> (8 - n);
        w |= (v << f.shift[c]) & f.mask[c];
    }
    StoreWord(p, f.bytes, w);
}

bool ValidFormatForView(int format)
{
    return format >= 1 && format <= 8;
}
} // namespace

// ---------------------------------------------------------------------------
// Views and images

ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // The pointer is taken only for a usable size and format, while the other fields keep what was
    // passed. Code that touches pixels has to check IsValid first.
    if (width >= 1 && height >= 1 && ValidFormatForView(format))
        m_Image = static_cast<uint8_t*>(data);
}

bool ImageReference::DiffersFrom(int width, int height, int format) const
{
    return m_Width != width || m_Height != height || m_Format != format;
}

Image::Image(int width, int height, int format)
{
    Allocate(width, height, format);
}

Image::~Image()
{
    std::free(m_Image);
}

// Overwrites m_Image without freeing it, so a caller that already owns a buffer must keep the old
// pointer and free it, as Reformat does.
void Image::Allocate(int width, int height, int format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = GetRowBytesFromWidthAndFormat(width, format);
    m_Image = nullptr;
    // Reserves one pixel more than the rows need. The memory is not cleared, so its content is
    // undefined until something is written to it.
    if (width >= 1 && height >= 1 && ValidFormatForView(format))
        m_Image = static_cast<uint8_t*>(std::malloc(size_t(GetBytesFromTextureFormat(format)) + size_t(m_RowBytes) * height));
}

void Image::Reformat(const ImageReference& src, int width, int height, int format, int mode)
{
    // src may be this image itself: keep its view before the fields change.
    const ImageReference source = src;
    uint8_t* old = m_Image;
    Allocate(width, height, format);
    BlitImage(*this, source, mode);
    // Freed only after the blit, because source may point into this very buffer.
    std::free(old);
}

void Image::ReformatIfDifferent(const ImageReference& src, int width, int height, int format, int mode)
{
    // Compares this image, not src, with the requested layout. On a match nothing happens, and the
    // pixels of src are not copied in either.
    if (DiffersFrom(width, height, format))
        Reformat(src, width, height, format, mode);
}

// ---------------------------------------------------------------------------
// Conversion

static void BlitCopy(const ImageReference& dst, const ImageReference& src, const PixelFormat& df, const PixelFormat& sf)
{
    // Never scales: only the rectangle common to both images, starting at the first pixel, is
    // written. The rest of a larger destination keeps its content.
    const int w = std::min(dst.GetWidth(), src.GetWidth());
    const int h = std::min(dst.GetHeight(), src.GetHeight());
    // Formats with different numbers but equal masks, such as RGB24 and RGB24Alt, also take the
    // byte copy.
    if (dst.GetFormat() == src.GetFormat() || (df.bytes == sf.bytes && std::memcmp(df.mask, sf.mask, sizeof(df.mask)) == 0))
    {
        // Goes row by row since the two strides may differ; memmove allows source and destination
        // rows to overlap.
        for (int y = 0; y < h; ++y)
            std::memmove(dst.GetRowPtr(y), src.GetRowPtr(y), size_t(w) * df.bytes);
        return;
    }
    uint8_t rgba[4];
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* s = src.GetRowPtr(y);
        uint8_t* d = dst.GetRowPtr(y);
        for (int x = 0; x < w; ++x, s += sf.bytes, d += df.bytes)
        {
            Unpack(sf, s, rgba);
            Pack(df, rgba, d);
        }
    }
}

static void BlitNearest(const ImageReference& dst, const ImageReference& src, const PixelFormat& df, const PixelFormat& sf)
{
    const int dw = dst.GetWidth(), dh = dst.GetHeight(), sw = src.GetWidth(), sh = src.GetHeight();
    const bool same = dst.GetFormat() == src.GetFormat();
    uint8_t rgba[4];
    for (int y = 0; y < dh; ++y)
    {
        // Rounds down, so 2 source rows stretched to 4 are read as 0, 0, 1, 1, and 4 shrunk to 2
        // as 0, 2. As y < dh the result stays below sh, and the 64-bit product cannot overflow.
        const uint8_t* srow = src.GetRowPtr(int(int64_t(y) * sh / dh));
        uint8_t* d = dst.GetRowPtr(y);
        for (int x = 0; x < dw; ++x, d += df.bytes)
        {
            const uint8_t* s = srow + size_t(int64_t(x) * sw / dw) * sf.bytes;
            if (same)
                std::memcpy(d, s, df.bytes);
            else
            {
                Unpack(sf, s, rgba);
                Pack(df, rgba, d);
            }
        }
    }
}

// Source coordinate of destination pixel centres, in 16.16 fixed point, clamped to the source.
static void BilinearTaps(int dstSize, int srcSize, std::vector<int>& index, std::vector<int>& frac)
{
    index.resize(dstSize);
    frac.resize(dstSize);
    for (int i = 0; i < dstSize; ++i)
    {
        // This is (i + 0.5) * srcSize / dstSize - 0.5 in fixed point. Shrinking 4 to 2 gives 0.5
        // and 2.5, so each result averages one pair of texels. Stretching 2 to 4 gives -0.25 for
        // the first pixel and 1.25 for the last, which are clamped to 0 and 1.
        int64_t pos = ((int64_t(i) * 2 + 1) * srcSize * 65536) / (int64_t(dstSize) * 2) - 32768;
        if (pos < 0)
            pos = 0;
        const int64_t maxPos = int64_t(srcSize - 1) * 65536;
        if (pos > maxPos)
            pos = maxPos;
        index[i] = int(pos >> 16);
        frac[i] = int(pos & 0xffff);
    }
}

static void BlitBilinear(const ImageReference& dst, const ImageReference& src, const PixelFormat& f)
{
    const int dw = dst.GetWidth(), dh = dst.GetHeight(), sw = src.GetWidth(), sh = src.GetHeight();
    std::vector<int> xi, xf, yi, yf;
    BilinearTaps(dw, sw, xi, xf);
    BilinearTaps(dh, sh, yi, yf);
    uint8_t p00[4], p10[4], p01[4], p11[4], out[4];
    for (int y = 0; y < dh; ++y)
    {
        // On the last row the second tap falls back to the same row, so no read goes past the
        // image. x1 does the same for columns.
        const int y0 = yi[y], y1 = std::min(y0 + 1, sh - 1);
        const uint32_t fy = uint32_t(yf[y]) >> 8; // 8-bit weights keep the sums in 32 bits
        const uint8_t* r0 = src.GetRowPtr(y0);
        const uint8_t* r1 = src.GetRowPtr(y1);
        uint8_t* d = dst.GetRowPtr(y);
        for (int x = 0; x < dw; ++x, d += f.bytes)
        {
            const int x0 = xi[x], x1 = std::min(x0 + 1, sw - 1);
            const uint32_t fx = uint32_t(xf[x]) >> 8;
            Unpack(f, r0 + size_t(x0) * f.bytes, p00);
            Unpack(f, r0 + size_t(x1) * f.bytes, p10);
            Unpack(f, r1 + size_t(x0) * f.bytes, p01);
            Unpack(f, r1 + size_t(x1) * f.bytes, p11);
            for (int c = 0; c < 4; ++c)
            {
                const uint32_t top = p00[c] * (256 - fx) + p10[c] * fx;
                const uint32_t bottom = p01[c] * (256 - fx) + p11[c] * fx;
                // The four weights add up to 65536, hence the shift by 16, and 32768 rounds to
                // nearest. The largest sum, 255 * 65536 + 32768, fits in 32 bits. With both
                // fractions at 128, texels 0, 0 above 255, 255 give 128.
                out[c] = uint8_t((top * (256 - fy) + bottom * fy + 32768) >> 16);
            }
            Pack(f, out, d);
        }
    }
}

void BlitImage(const ImageReference& dst, const ImageReference& src, int mode)
{
    if (!dst.IsValid() || !src.IsValid())
        return;
    const PixelFormat df = CreatePixelFormat(dst.GetFormat());
    const PixelFormat sf = CreatePixelFormat(src.GetFormat());
    // Refused even when both sides share the float format, since that format has no masks to work
    // with. The destination is left untouched.
    if (df.isFloat || sf.isFloat)
    {
        ErrorString("Float blitting is not supported in the standalone player");
        return;
    }
    if (!df.bytes || !sf.bytes)
        return;
    // Equal sizes take the copy path in any mode. Bilinear works on a single format, so a scaling
    // blit that also converts falls through to nearest sampling.
    if (mode == kImageBlitCopy || (dst.GetWidth() == src.GetWidth() && dst.GetHeight() == src.GetHeight()))
        BlitCopy(dst, src, df, sf);
    else if (mode == kImageBlitBilinear && dst.GetFormat() == src.GetFormat())
        BlitBilinear(dst, src, df);
    else
        BlitNearest(dst, src, df, sf);
}

// Returns a view into the memory of src, with the same stride, so it must not outlive those
// pixels. Position is clamped first and size second: on a 10-pixel-wide image, x = 8 with width 5
// leaves width 2, while x = -3 moves to 0 and keeps width 5. A rectangle entirely outside ends up
// with a zero side, and the constructor then takes no data.
ImageReference ClipImage(const ImageReference& src, int x, int y, int width, int height)
{
    x = std::clamp(x, 0, std::max(src.GetWidth(), 0));
    y = std::clamp(y, 0, std::max(src.GetHeight(), 0));
    width = std::max(0, std::min(width, src.GetWidth() - x));
    height = std::max(0, std::min(height, src.GetHeight() - y));
    uint8_t* data = src.GetImageData();
    if (data)
        data += size_t(x) * GetBytesFromTextureFormat(src.GetFormat()) + size_t(y) * src.GetRowBytes();
    return ImageReference(width, height, src.GetRowBytes(), src.GetFormat(), data);
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    // The longest side decides: 64x16 halves through 64, 32, 16, 8, 4, 2, 1, which is 7 levels. A
    // depth below 1 counts as 1.
    const int largest = std::max(std::max(width, height), std::max(depth, 1));
    return 1 + HighestBitIndex(uint32_t(largest));
}

// Expects level 0 at data and writes the smaller levels right behind it, so the buffer must have
// room for the whole chain. A 4x4 RGBA32 image needs 64 + 16 + 4 = 84 bytes.
void CreateMipMaps(uint8_t* data, int width, int height, int depth, int format)
{
    const int bpp = GetBytesFromTextureFormat(format);
    if (!data || !bpp || width < 1 || height < 1)
        return;
    const int count = CalculateMipMapCount3D(width, height, depth);
    uint8_t* level = data;
    int w = width, h = height;
    // One pass fewer than there are levels, because level 0 is already present.
    for (int n = 0; n < count - 1; ++n)
    {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        uint8_t* next = level + size_t(w) * h * bpp;
        // Each level is filtered from the one just made, not from level 0. The strides are exactly
        // width * bpp, so the levels must be stored without row padding.
        BlitImage(ImageReference(nw, nh, nw * bpp, format, next), ImageReference(w, h, w * bpp, format, level), kImageBlitBilinear);
        level = next;
        w = nw;
        h = nh;
    }
}

// Repeats the last used column and row over the unused remainder. With 3 of 4 columns used, column
// 3 becomes a copy of column 2.
void PadImageEdges(const ImageReference& image, int usedWidth, int usedHeight)
{
    const int bpp = GetBytesFromTextureFormat(image.GetFormat());
    if (!image.IsValid() || usedWidth < 1 || usedHeight < 1 || !bpp)
        return;
    usedWidth = std::min(usedWidth, image.GetWidth());
    usedHeight = std::min(usedHeight, image.GetHeight());
    const int width = image.GetWidth();
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* last = row + size_t(usedWidth - 1) * bpp;
        for (int x = usedWidth; x < width; ++x)
            std::memcpy(row + size_t(x) * bpp, last, bpp);
    }
    // Must follow the column pass: this row is then filled across its full width, so the unused
    // corner gets the last used texel as well.
    const uint8_t* lastRow = image.GetRowPtr(usedHeight - 1);
    for (int y = usedHeight; y < image.GetHeight(); ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, size_t(width) * bpp);
}

// Copies the compressed blocks both sizes have in common. Putting an 8x8 DXT1 image into 16x16
// copies 16 bytes into each of the first two 32-byte block rows; the other bytes become 0 with
// zeroFill and otherwise keep their old content.
void CopyBlocksWithPadding(int format, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight, bool zeroFill)
{
    if (!src || !dst || srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1)
        return;
    // Each format's own block: the 2-bit PVRTC formats pack 8x4 texels in 8
    // bytes, the 4-bit ones 4x4 in 8; the larger block formats by their table.
    int blockW = 4, blockH = 4, blockBytes = 16;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
    case kTexFormatATC_RGB4:
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        blockBytes = 8;
        break;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        blockW = 8;
        blockBytes = 8;
        break;
    default:
        if (format >= 13 && format <= 20)
        {
            GetBlockFormatSize(format, 1, 1, blockW, blockH);
            // The stored size of an image of exactly one block is the block's byte count.
            blockBytes = int(ComputeImageSize64(blockW, blockH, format));
        }
        break;
    }
    // Both buffers hold exactly their level's stored size, which for some
    // formats is neither whole blocks nor the block rows' sum: never step
    // past either end.
    const size_t srcSize = size_t(std::max<int64_t>(0, ComputeImageSize64(srcWidth, srcHeight, format)));
    const size_t dstSize = size_t(std::max<int64_t>(0, ComputeImageSize64(dstWidth, dstHeight, format)));
    // Partial blocks count as whole ones: a height of 5 with 4-texel blocks makes 2 block rows.
    const int srcRows = (srcHeight + blockH - 1) / blockH, dstRows = (dstHeight + blockH - 1) / blockH;
    const size_t srcRowBytes = size_t((srcWidth + blockW - 1) / blockW) * blockBytes;
    const size_t dstRowBytes = size_t((dstWidth + blockW - 1) / blockW) * blockBytes;
    for (int r = 0; r < dstRows; ++r)
    {
        const size_t dstAt = size_t(r) * dstRowBytes;
        if (dstAt >= dstSize)
            break;
        // The last row is cut short when the level's stored size ends inside it.
        const size_t dstRow = std::min(dstRowBytes, dstSize - dstAt);
        uint8_t* d = dst + dstAt;
        size_t copied = 0;
        const size_t srcAt = size_t(r) * srcRowBytes;
        if (r < srcRows && srcAt < srcSize)
        {
            // The smallest of three limits: the source row, what remains of the source, and the
            // room in the destination row. A narrower destination drops the blocks on the right.
            copied = std::min({ srcRowBytes, srcSize - srcAt, dstRow });
            std::memcpy(d, src + srcAt, copied);
        }
        if (zeroFill)
            std::memset(d + copied, 0, dstRow - copied);
    }
}

// Every check comes before the first write, so a false result means that data was not changed.
bool SetImagePixels(uint8_t* data, int width, int height, int format, int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors)
{
    if (format != kTexFormatARGB32 && format != kTexFormatRGBA32 && format != kTexFormatRGB24 && format != kTexFormatAlpha8)
    {
        ErrorString("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8");
        return false;
    }
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Computed in 64 bits, since 65536 * 65536 would wrap to 0 in 32 bits and pass the size test.
    const int64_t needed = int64_t(blockWidth) * blockHeight;
    if (needed > INT32_MAX || colorCount < needed || !colors)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height || !data)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    const int bpp = GetBytesFromTextureFormat(format);
    auto toByte = [](float v) {
        v = v < 0.0F ? 0.0F : (v > 1.0F ? 1.0F : v);
        // Adding 0.5 rounds to nearest: 0.5 becomes 128 and 1.0 stays 255.
        return uint8_t(v * 255.0F + 0.5F);
    };
    // NaN fails both comparisons above: it stores as 0 like a negative value.
    auto safe = [&](float v) { return v == v ? toByte(v) : uint8_t(0); };
    // Colours are read in sequence, blockWidth for each row, with no gap between rows; surplus
    // entries are ignored.
    const ColorRGBAf* c = colors;
    for (int row = 0; row < blockHeight; ++row)
    {
        // Takes the image rows to be exactly width * bpp bytes long; there is no stride parameter.
        uint8_t* p = data + (size_t(y + row) * width + x) * bpp;
        for (int col = 0; col < blockWidth; ++col, ++c, p += bpp)
        {
            switch (format)
            {
            case kTexFormatARGB32:
                p[0] = safe(c->a); p[1] = safe(c->r); p[2] = safe(c->g); p[3] = safe(c->b);
                break;
            case kTexFormatRGBA32:
                p[0] = safe(c->r); p[1] = safe(c->g); p[2] = safe(c->b); p[3] = safe(c->a);
                break;
            case kTexFormatRGB24:
                p[0] = safe(c->r); p[1] = safe(c->g); p[2] = safe(c->b);
                break;
            // Only Alpha8 gets here, as the format test at the top has turned away the others.
            // Red, green and blue are ignored.
            default:
                p[0] = safe(c->a);
                break;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// PNG encoding

namespace
{
// libpng hands over the encoded stream in pieces, and each one is appended to the vector
// registered as the I/O pointer.
void PNGWriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Has to exist although it does nothing: given a null flush function, libpng may use its stdio
// one, which would treat the vector as a FILE.
void PNGFlushNothing(png_structp)
{
}

// Only plain data lives in this frame: libpng leaves it by long jump.
bool EncodePNGRows(const uint8_t* pixels, int width, int height, int rowBytes, int colorType, std::vector<uint8_t>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error inside libpng returns here a second time with a non-zero value. This must precede
    // the writing calls, and png and info must already be set so that both can be released.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, &PNGWriteToVector, &PNGFlushNothing);
    // Level 1 favours speed over a small result.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Stored bottom-up, written top-down.
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(pixels + size_t(y) * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

// Appends to buffer and keeps what it already holds. After a failure during encoding, part of a
// PNG may have been added.
bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<uint8_t>& buffer)
{
    if (!image.IsValid())
        return false;
    // RGB24 and RGB565 are written without alpha; other formats go through RGBA32. An Alpha8 image
    // therefore comes out white with its values in the alpha channel.
    const bool rgb = image.GetFormat() == kTexFormatRGB24 || image.GetFormat() == kTexFormatRGB565;
    const int format = rgb ? kTexFormatRGB24 : kTexFormatRGBA32;
    Image converted(image.GetWidth(), image.GetHeight(), format);
    BlitImage(converted, image, kImageBlitCopy);
    buffer.reserve(buffer.size() + 4096);
    if (!EncodePNGRows(converted.GetImageData(), converted.GetWidth(), converted.GetHeight(), converted.GetRowBytes(),
                       rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, &buffer))
        return false;
    return !buffer.empty();
}

bool WriteImageToPNGFile(const ImageReference& image, const std::string& path)
{
    std::vector<uint8_t> buffer;
    if (!ConvertImageToPNGBuffer(image, buffer))
        return false;
    // Opened only once encoding has succeeded, so a failed conversion leaves an existing file as
    // it was.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(buffer.data(), 1, buffer.size(), file) == buffer.size();
    // Closes the file even after a short write. fclose flushes buffered data, so its result is
    // needed to know that the bytes were accepted.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
