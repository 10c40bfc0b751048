// The player draws the showcase level headless; its frame-120 picture must
// equal the reviewed golden image byte for byte.
#include <png.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::vector<char> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ReadRGB(const fs::path& path, png_image& image, std::vector<png_byte>& pixels)
{
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

// Differences as brightened absolute values; white marks a size mismatch.
void WriteDifference(const fs::path& actual, const fs::path& golden, const fs::path& out)
{
    png_image a, g;
    std::vector<png_byte> pa, pg;
    if (!ReadRGB(actual, a, pa) || !ReadRGB(golden, g, pg))
        return;
    png_image d = a;
    d.opaque = nullptr;
    std::vector<png_byte> diff(pa.size(), 255);
    if (a.width == g.width && a.height == g.height)
        for (size_t i = 0; i < pa.size(); ++i)
        {
            const int v = std::abs(int(pa[i]) - int(pg[i])) * 8;
            diff[i] = png_byte(v > 255 ? 255 : v);
        }
    png_image_write_to_file(&d, out.c_str(), 0, diff.data(), 0, nullptr);
}
} // namespace

TEST(ShowcaseGolden, Frame120MatchesTheGoldenImage)
{
    const fs::path out = fs::path(VEXEL_TEST_OUTPUT_DIR);
    fs::create_directories(out);
    const fs::path actual = out / "showcase_actual.png";
    const fs::path difference = out / "showcase_difference.png";
    fs::remove(actual);
    fs::remove(difference);

    const std::string command = std::string("cd \"") + out.string() + "\" && LP_NATIVE_VECTOR_WIDTH=128 \"" + VEXEL_PLAYER +
                                "\" --headless --data \"" + VEXEL_DATA_DIR +
                                "\" --fixed-step 0.016666667 --frames 120 --size 480x320 --screenshot \"" + actual.string() +
                                "\" > player_output.txt 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << "see " << (out / "player_output.txt");
    ASSERT_TRUE(fs::exists(actual));

    const std::vector<char> got = ReadBytes(actual);
    const std::vector<char> want = ReadBytes(VEXEL_SHOWCASE_GOLDEN);
    ASSERT_FALSE(want.empty()) << "no golden image at " << VEXEL_SHOWCASE_GOLDEN;
    if (got != want)
    {
        WriteDifference(actual, VEXEL_SHOWCASE_GOLDEN, difference);
        FAIL() << "the showcase frame differs from " << VEXEL_SHOWCASE_GOLDEN << ": see " << actual << " and " << difference;
    }
    fs::remove(actual);
}
