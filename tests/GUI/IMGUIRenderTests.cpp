// The immediate-mode GUI drawn for real on the headless GL with the built-in
// resources the build made: the clip stack cuts style drawing to its area,
// and a button and two text fields match a reviewed golden image.
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/GUI/IMGUITestSupport.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include "tests/Support/HeadlessDevice.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

inline namespace imgui_render_tests
{
const int kWidth = 320, kHeight = 240;

struct Pixel
{
    int r, g, b, a;
};

// Shares one headless device and one set of built-in resources between the tests. A test clears
// the picture, draws styles inside a clip stack and reads the pixels back.
class IMGUIRenderTest : public ::testing::Test
{
protected:
    // Built-in resources stay uploaded to the first context: one serves the
    // whole program.
    static void SetUpTestSuite()
    {
        // The suite setup can run again when the tests are repeated in one process; the existing
        // device is then kept.
        if (sDevice != nullptr)
            return;
        StartEngineForComponentTests();
        sDevice = StartHeadlessDevice(kWidth, kHeight);
        ASSERT_NE(sDevice, nullptr);
        Shading::InitShading();
        BuildBuiltinTextures();
        InitPersistentManager();
        // The remap must be in place before the resources are initialized, so that the built-in
        // path leads to the data directory's file.
        GetPersistentManager()->SetPathRemap(kBuiltinResourcesPath, VEXEL_DATA_DIR "/vexel default resources");
        GetBuiltinResourceManager().InitializeResources();
        if (GetScreenManagerPtr() == nullptr)
            CreateScreenManager();
        GetScreenManager().SetScreenSize(kWidth, kHeight);
        CreateGUIClipStack();
    }
    void TearDown() override
    {
        // Destroys what Keep collected. Clearing the list afterwards leaves no pointers to
        // destroyed objects behind.
        for (Object* o : made)
            DestroySingleObject(o);
        made.clear();
    }
    void Clear(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1};
        sDevice->SetViewport(0, 0, kWidth, kHeight);
        sDevice->Clear(7, color, 1.0F, 0);
    }
    // Rows top first, as the GUI counts them.
    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> raw(kWidth * kHeight * 4), rows(raw.size());
        EXPECT_TRUE(sDevice->ReadPixels(0, 0, kWidth, kHeight, raw.data()));
        // The device returns the bottom row first, so the rows are copied in reverse: GUI row 0
        // comes from raw row 239.
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&rows[size_t(y) * kWidth * 4], &raw[size_t(kHeight - 1 - y) * kWidth * 4], kWidth * 4);
        return rows;
    }
    static Pixel At(const std::vector<uint8_t>& p, int x, int y)
    {
        // Four bytes a pixel, rows first: x = 10, y = 45 starts at byte (45 x 320 + 10) x 4 =
        // 57640.
        const uint8_t* q = &p[(size_t(y) * kWidth + x) * 4];
        return Pixel{q[0], q[1], q[2], q[3]};
    }
    // Hands back its argument, so a texture can be registered for destruction in the same
    // expression that uses it.
    template<class T>
    T* Keep(T* o)
    {
        made.push_back(o);
        return o;
    }

    static GfxDevice* sDevice;
    std::vector<Object*> made;
};
GfxDevice* IMGUIRenderTest::sDevice = nullptr;

// Makes a square texture with a frame of the given width round a plain middle. With size 16 and
// border 4, pixels 0..3 and 12..15 are edge and 4..11 inside, on both axes. The caller has to
// destroy the texture, here by way of Keep.
Texture2D* MakeFrameTexture(int size, int border, const ColorRGBAf& edge, const ColorRGBAf& inside)
{
    Texture2D* texture = MakeTestTexture(size, size);
    std::vector<ColorRGBAf> colors;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const bool isEdge = x < border || y < border || x >= size - border || y >= size - border;
            colors.push_back(isEdge ? edge : inside);
        }
    texture->SetPixels(0, 0, size, size, size * size, colors.data());
    texture->Apply(false, false);
    return texture;
}

void WritePNG(const fs::path& path, const std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGBA;
    png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr);
}

// Returns false when the file cannot be read or is not 320 x 240. The header is read first,
// because the buffer size depends on the picture's size and the chosen format. On false, rgba may
// already have been resized or filled.
bool ReadPNG(const fs::path& path, std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0 && image.width == kWidth && image.height == kHeight;
}
} // namespace

TEST_F(IMGUIRenderTest, TheClipStackCutsAStyleToItsArea)
{
    Clear(0, 0, 1);
    GUIStyle style;
    style.looks[0].background = Keep(MakeTestTexture(4, 4, ColorRGBAf(1, 0, 0, 1)))->GetInstanceID();
    GUIInputEvent event;
    event.type = GUIInputEvent::kRepaint;
    GUIClip::Begin(event, event.type);
    // The area covers pixels 10..109 across and 20..69 down. Begin and Push must be matched by Pop
    // and End in reverse order.
    GUIClip::Push(event, event.type, Rectf(10, 20, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    // The style's rectangle is larger than the area on every side, so any edge seen in the picture
    // comes from the clipping.
    style.Draw(Rectf(-20, -20, 200, 200), UTF16String(), nullptr, false, false, false, false);
    GUIClip::Pop(event, event.type);
    GUIClip::End(event.type);
    const std::vector<uint8_t> pixels = Read();
    auto isRed = [](Pixel p) { return p.r == 255 && p.g == 0 && p.b == 0; };
    auto isBlue = [](Pixel p) { return p.r == 0 && p.g == 0 && p.b == 255; };
    // The outermost pixels still inside the area: the middle of each side and two opposite
    // corners.
    for (auto [x, y] : {std::pair{10, 45}, std::pair{109, 45}, std::pair{60, 20}, std::pair{60, 69}, std::pair{10, 20}, std::pair{109, 69}})
    {
        Pixel p = At(pixels, x, y);
        EXPECT_TRUE(isRed(p)) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
    }
    // The same places moved one pixel outwards, where the blue background must be untouched.
    // Together the two lists fix each edge to the exact pixel.
    for (auto [x, y] : {std::pair{9, 45}, std::pair{110, 45}, std::pair{60, 19}, std::pair{60, 70}, std::pair{9, 19}, std::pair{110, 70}})
    {
        Pixel p = At(pixels, x, y);
        EXPECT_TRUE(isBlue(p)) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
    }
}

TEST_F(IMGUIRenderTest, ButtonAndTextFieldsMatchTheGoldenImage)
{
    Clear(0.2F, 0.25F, 0.3F);
    GUIStyle button;
    button.looks[0].background = Keep(MakeFrameTexture(16, 4, ColorRGBAf(0.1F, 0.1F, 0.15F, 1), ColorRGBAf(0.75F, 0.78F, 0.82F, 1)))->GetInstanceID();
    button.looks[0].textColor = ColorRGBAf(0.05F, 0.05F, 0.1F, 1);
    // One pixel more than the texture's dark frame of 4, so the whole frame falls within the
    // border.
    button.border = EdgeOffsets{5, 5, 5, 5};
    button.contentInset = EdgeOffsets{6, 6, 3, 3};
    button.alignment = 4;

    GUIStyle field;
    field.looks[0].background = Keep(MakeFrameTexture(8, 1, ColorRGBAf(0.3F, 0.3F, 0.3F, 1), ColorRGBAf(1, 1, 1, 1)))->GetInstanceID();
    field.looks[0].textColor = ColorRGBAf(0, 0, 0, 1);
    field.border = EdgeOffsets{2, 2, 2, 2};
    field.contentInset = EdgeOffsets{4, 4, 2, 2};
    field.alignment = 3;
    // The second text is longer than its field and must be cut off at the field's edge.
    field.clipContent = 1;

    const TestText label("Button"), first("Hello field"), second("A longer text that overflows the field");
    const ColorRGBAf cursor(0, 0, 0, 1), selection(0.55F, 0.7F, 1, 1);
    GUIInputEvent event;
    event.type = GUIInputEvent::kRepaint;
    GUIClip::Begin(event, event.type);
    button.Draw(Rectf(20, 20, 140, 44), label.View(), nullptr, false, false, false, false);
    // The text offsets 2 and 7 select "llo f" in the first field. The second field has equal
    // offsets, 6 and 6, so it shows a cursor without a selection.
    field.DrawWithTextSelection(Rectf(20, 90, 220, 30), first.View(), nullptr, false, false, false, true, false, 2, 7, cursor, selection);
    field.DrawWithTextSelection(Rectf(20, 140, 160, 30), second.View(), nullptr, false, false, false, true, false, 6, 6, cursor, selection);
    GUIClip::End(event.type);
    const std::vector<uint8_t> pixels = Read();

    const fs::path out = fs::path(VEXEL_TEST_OUTPUT_DIR);
    fs::create_directories(out);
    const fs::path actual = out / "imgui_actual.png";
    std::vector<uint8_t> golden;
    // The streamed part is evaluated only when the assertion fails. The comma expression then
    // writes this run's picture and yields its path for the message, so there is a picture to look
    // at even without a golden image.
    ASSERT_TRUE(ReadPNG(VEXEL_IMGUI_GOLDEN, golden)) << "no golden image at " << VEXEL_IMGUI_GOLDEN << "; this run's picture: "
                                                     << (WritePNG(actual, pixels), actual);
    // The comparison is exact, with no tolerance. ReadPNG has already checked the dimensions, so
    // both buffers have the same length and the loop below can index them together.
    if (golden != pixels)
    {
        WritePNG(actual, pixels);
        std::vector<uint8_t> difference(pixels.size(), 255);
        // Differences are enlarged eightfold to make faint ones visible: 3 becomes 24, and 32 or
        // more ends at 255. Every fourth byte is alpha and is kept at 255, since equal alphas
        // would otherwise make the picture transparent.
        for (size_t i = 0; i < pixels.size(); ++i)
            difference[i] = (i % 4 == 3) ? 255 : uint8_t(std::min(255, std::abs(int(pixels[i]) - int(golden[i])) * 8));
        WritePNG(out / "imgui_difference.png", difference);
        FAIL() << "the GUI picture differs from " << VEXEL_IMGUI_GOLDEN << ": see " << actual << " and " << (out / "imgui_difference.png");
    }
}
