#pragma once
// Compares two PNG pictures by their decoded pixels (an encoder or zlib
// update changes the bytes of a file, not its picture). On a mismatch a
// difference picture is written: brightened absolute differences, white
// everywhere when the sizes differ.
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace png_compare
{
inline bool ReadRGBA(const std::string& path, png_image& image, std::vector<png_byte>& pixels)
{
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

// Empty when the pictures are equal; otherwise what differs.
inline std::string ComparePictures(const std::string& actual, const std::string& golden, const std::string& difference)
{
    png_image a, g;
    std::vector<png_byte> pa, pg;
    if (!ReadRGBA(golden, g, pg))
        return "cannot read the golden picture " + golden;
    if (!ReadRGBA(actual, a, pa))
        return "cannot read the picture " + actual;
    std::vector<png_byte> diff(pa.size(), 255);
    size_t differing = 0;
    const bool sameSize = a.width == g.width && a.height == g.height;
    if (sameSize)
        for (size_t i = 0; i < pa.size(); i += 4)
        {
            bool differs = false;
            for (size_t c = 0; c < 4; ++c)
            {
                const int d = std::abs(int(pa[i + c]) - int(pg[i + c]));
                differs |= d != 0;
                diff[i + c] = c == 3 ? 255 : png_byte(d * 8 > 255 ? 255 : d * 8);
            }
            differing += differs;
        }
    if (sameSize && differing == 0)
        return std::string();
    png_image d = a;
    d.opaque = nullptr;
    d.format = PNG_FORMAT_RGBA;
    png_image_write_to_file(&d, difference.c_str(), 0, diff.data(), 0, nullptr);
    if (!sameSize)
        return "the picture is " + std::to_string(a.width) + "x" + std::to_string(a.height) + ", the golden " +
               std::to_string(g.width) + "x" + std::to_string(g.height);
    return std::to_string(differing) + " of " + std::to_string(pa.size() / 4) + " pixels differ";
}
} // namespace png_compare
