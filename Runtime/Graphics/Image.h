#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Graphics/TextureFormat.h"

class ColorRGBAf;

// Blit modes of BlitImage.
enum ImageBlitMode
{
    kImageBlitCopy = 0,     // the overlapping corner, converted, not scaled
    kImageBlitNearest = 1,  // scaled to the destination by nearest pixel
    kImageBlitBilinear = 2, // scaled bilinearly when both formats match, else nearest
};

// A view of pixels owned elsewhere; rows run bottom to top (the first row in
// memory is the bottom of the picture). A view of an empty size or of a format
// outside 1-8 holds no data, and every operation on it does nothing.
class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, int format, void* data);

    int GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int row) const { return m_Image + size_t(m_RowBytes) * row; }
    bool IsValid() const { return m_Image != nullptr; }

    bool DiffersFrom(int width, int height, int format) const;

protected:
    int m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

// An image that owns its pixels (one pixel of slack after the last row).
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Replaces the pixels with src converted (and scaled by mode) to the new size and format.
    void Reformat(const ImageReference& src, int width, int height, int format, int mode);
    void ReformatIfDifferent(const ImageReference& src, int width, int height, int format, int mode);

private:
    void Allocate(int width, int height, int format);
};

// Converts (and, by mode, scales) src into dst. Float pixels are refused.
void BlitImage(const ImageReference& dst, const ImageReference& src, int mode);

// A sub-rectangle of src, cut at its edges.
ImageReference ClipImage(const ImageReference& src, int x, int y, int width, int height);

// 1 + the highest set bit of the largest side.
int CalculateMipMapCount3D(int width, int height, int depth);

// Rebuilds levels 1.. of a mip chain (levels packed after level 0) from level
// 0 by successive bilinear halving. Uncompressed formats only.
void CreateMipMaps(uint8_t* data, int width, int height, int depth, int format);

// Fills everything right of usedWidth with each row's last used pixel and
// every row from usedHeight up with a copy of row usedHeight-1.
void PadImageEdges(const ImageReference& image, int usedWidth, int usedHeight);

// Copies compressed data block row by block row into a larger level; with
// zeroFill the rest of each block row and every block row below is zeroed.
void CopyBlocksWithPadding(int format, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight, bool zeroFill);

// Writes a rectangle of float colours (clamped, x255 + 0.5 truncated) into an
// ARGB32, RGBA32, RGB24 or Alpha8 image. False, with a logged reason, for any
// other format, an empty block, too few colours or a rectangle outside the image.
bool SetImagePixels(uint8_t* data, int width, int height, int format, int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors);

// PNG encoding of a screenshot or image: RGB24 and RGB565 become 8-bit RGB,
// anything else RGBA; the last row in memory is the first row of the file.
bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<uint8_t>& buffer);
bool WriteImageToPNGFile(const ImageReference& image, const std::string& path);
