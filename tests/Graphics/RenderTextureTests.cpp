/*
 * Drives RenderTexture and the pool of temporary buffers on a real but windowless GL context. One
 * device serves the whole suite, so each test starts by invalidating its state and resetting the
 * camera hooks, and ends by returning to the screen, destroying its textures and emptying the
 * pool. Tests that look at pixels clear the current target with direct GL calls and read it back,
 * with SetActive choosing which target that is.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Utilities/LogCapture.h"
#include "tests/Support/HeadlessDevice.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

// Render textures and the temporary-buffer pool on the headless context's
// framebuffer objects.
inline namespace render_texture_tests
{
const int kScreen = 128;

class RenderTextureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterEngineClassesOnce();
        sDevice = StartHeadlessDevice(kScreen, kScreen);
        ASSERT_NE(sDevice, nullptr);
    }
    static void TearDownTestSuite()
    {
        // Pooled textures are dropped while the device they were made on still exists.
        GetRenderBufferManager().Cleanup();
        StopHeadlessDevice(sDevice);
    }
    void SetUp() override
    {
        // ClearTo changes the scissor test and clear colour directly in GL, behind the device's
        // back, so what the device remembers from the previous test may no longer hold.
        sDevice->InvalidateState();
        // Empty hooks remove any camera callbacks an earlier test installed.
        SetRenderTextureCameraHooks(RenderTextureCameraHooks());
    }
    void TearDown() override
    {
        // Comes first because releasing the active texture logs an error.
        RenderTexture::SetActive(nullptr);
        for (RenderTexture* rt : made)
            DestroySingleObject(rt);
        made.clear();
        GetRenderBufferManager().Cleanup();
    }
    // Sets the size before WakeUp, which adjusts it, and leaves the GL objects unbuilt until
    // Create or SetActive. The texture is recorded in made, so TearDown destroys it and tests must
    // not.
    RenderTexture* Make(int width, int height, bool pot = false)
    {
        RenderTexture* rt = CreateObjectFromCode<RenderTexture>();
        rt->ResetToDefaults();
        rt->SetIsPowerOfTwo(pot);
        rt->SetWidth(width);
        rt->SetHeight(height);
        rt->WakeUp(4);
        made.push_back(rt);
        return rt;
    }
    static void ClearTo(float r, float g, float b)
    {
        GLESFunctions& gl = *gGLES;
        // glClear respects the scissor rectangle, so it is switched off to cover the whole target.
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glClearColor(r, g, b, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
    }
    // Reads the target that is active at the time of the call. Row 0 is the bottom row, and pixels
    // are 4 bytes with no gaps between rows.
    static std::vector<uint8_t> Read(int width, int height)
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        gGLES->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static GfxDevice* sDevice;
    std::vector<RenderTexture*> made;
};

GfxDevice* RenderTextureTest::sDevice = nullptr;
} // namespace

TEST_F(RenderTextureTest, HeadlessContextRendersToTextures)
{
    EXPECT_TRUE(gGraphicsCaps.hasRenderToTexture);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[0]);
}

TEST_F(RenderTextureTest, WakeUpNormalisesSizes)
{
    // With the power-of-two flag each side moves to the nearest power: 300 is 44 from 256 but 212
    // from 512, and 384 is exactly midway, so it rises to 512. Without the flag, only sizes below
    // 1 are changed.
    struct Row
    {
        int width, height;
        bool pot;
        int wokeWidth, wokeHeight;
    } rows[] = {
        { 300, 200, true, 256, 256 }, // 300 is nearer 256; 200 nearer 256
        { 384, 100, true, 512, 128 }, // a tie goes up
        { 300, 200, false, 300, 200 },
        { 0, -3, false, 1, 1 },
    };
    for (const Row& row : rows)
    {
        RenderTexture* rt = Make(row.width, row.height, row.pot);
        EXPECT_EQ(row.wokeWidth, rt->GetWidth()) << row.width;
        EXPECT_EQ(row.wokeHeight, rt->GetHeight()) << row.height;
    }
    // Built by hand because Make would wake it before the cubemap settings could be applied.
    RenderTexture* cube = CreateObjectFromCode<RenderTexture>();
    made.push_back(cube);
    cube->SetWidth(64);
    cube->SetHeight(32);
    cube->SetIsCubemap(true);
    cube->SetMipMap(true);
    cube->SetColorFormat(kRTFormatDepth);
    cube->WakeUp(4);
    // The height of 32 gives way to the width, since cube faces are square.
    EXPECT_EQ(64, cube->GetHeight());
    EXPECT_FALSE(cube->GetMipMap());
    EXPECT_EQ(1, cube->GetWrapMode());
    EXPECT_EQ(kTexDimensionCube, cube->GetDimension());
}

TEST_F(RenderTextureTest, CreateRefusals)
{
    LogCapture log;
    struct Row
    {
        int width, height;
        bool pot, cube;
        int format;
        const char* message;
    } rows[] = {
        { 0, 64, false, false, 0, "width & height must be larger than 0" },
        { 64, 64, false, true, 0, "cube maps must be power of two and width must match height" },
        { 100000, 64, false, false, 0, "requested size is too large." },
        { 64, 64, false, false, kRTFormatDepth, "format unsupported." },
    };
    for (const Row& row : rows)
    {
        // WakeUp is left out on purpose: it would raise the zero width to 1, and Create would
        // never see the bad value.
        RenderTexture* rt = CreateObjectFromCode<RenderTexture>();
        made.push_back(rt);
        rt->SetIsPowerOfTwo(row.pot);
        rt->SetWidth(row.width);
        rt->SetHeight(row.height);
        rt->SetIsCubemap(row.cube);
        rt->SetColorFormat(row.format);
        log.Clear();
        EXPECT_FALSE(rt->Create()) << row.message;
        EXPECT_FALSE(rt->IsCreated());
        EXPECT_EQ(1u, log.CountContaining(row.message)) << row.message;
    }
    // A power-of-two texture given another size after wake-up.
    RenderTexture* rt = Make(64, 64, true);
    // Changing the width after WakeUp bypasses the rounding, so Create itself has to catch the
    // 100.
    rt->SetWidth(100);
    log.Clear();
    EXPECT_FALSE(rt->Create());
    EXPECT_EQ(1u, log.CountContaining("width or height is not a power of two"));

    // Too large with the power-of-two flag: halved until it fits.
    RenderTexture* big = Make(gGraphicsCaps.maxRenderTextureSize * 4, 64, true);
    // Both sides are halved together. Four times the maximum needs two halvings, which also take
    // the height from 64 to 16.
    EXPECT_TRUE(big->Create());
    EXPECT_EQ(gGraphicsCaps.maxRenderTextureSize, big->GetWidth());
    EXPECT_EQ(16, big->GetHeight());
}

TEST_F(RenderTextureTest, SettersAreRefusedWhileCreated)
{
    LogCapture log;
    RenderTexture* rt = Make(64, 32);
    ASSERT_TRUE(rt->Create());
    const int before = GetGfxDevice().GetStats().renderTextureBytes;
    EXPECT_GT(before, 0);
    // None of these may take effect while the texture is built. Width and height share one
    // message, hence the count of 2 below.
    rt->SetWidth(128);
    rt->SetHeight(128);
    rt->SetColorFormat(kRTFormatRGB565);
    rt->SetDepthFormat(0);
    rt->SetIsCubemap(true);
    EXPECT_EQ(2u, log.CountContaining("Resizing of render texture that is loaded not supported!"));
    EXPECT_EQ(1u, log.CountContaining("Changing format of render texture that is loaded not supported!"));
    EXPECT_EQ(1u, log.CountContaining("Setting depth of render texture that is loaded not supported!"));
    EXPECT_EQ(1u, log.CountContaining("Setting cubemap mode of render texture that is loaded not supported!"));
    EXPECT_EQ(64, rt->GetWidth());
    EXPECT_EQ(kRTFormatARGB32, rt->GetColorFormat());

    rt->Release();
    EXPECT_FALSE(rt->IsCreated());
    // Exactly zero, which also requires that no earlier test left a render texture alive.
    EXPECT_EQ(0, GetGfxDevice().GetStats().renderTextureBytes);
    rt->SetWidth(128);
    EXPECT_EQ(128, rt->GetWidth());
    // The texel size follows the new width at once, without another Create.
    EXPECT_FLOAT_EQ(1.0F / 128, rt->GetTexelSizeX());
}

TEST_F(RenderTextureTest, SetActiveSwitchesTargetsAndViewport)
{
    LogCapture log;
    RenderTexture* rt = Make(64, 32);
    EXPECT_TRUE(RenderTexture::SetActive(rt)); // built on first use
    EXPECT_TRUE(rt->IsCreated());
    EXPECT_EQ(rt, RenderTexture::GetActive());
    int viewport[4];
    GetGfxDevice().GetViewport(viewport);
    EXPECT_EQ(64, viewport[2]);
    EXPECT_EQ(32, viewport[3]);

    // A viewport unlike the texture's own, so that a reset by the next call would show. Activating
    // the texture that is already active returns false and leaves the viewport alone.
    GetGfxDevice().SetViewport(1, 2, 3, 4);
    EXPECT_FALSE(RenderTexture::SetActive(rt));
    GetGfxDevice().GetViewport(viewport);
    EXPECT_EQ(3, viewport[2]);

    // The screen gets the cameras' viewport back.
    RenderTextureCameraHooks hooks;
    // Returning true says that a viewport was supplied; its width of 30 is what the check below
    // looks for.
    hooks.getScreenViewport = [](int out[4]) {
        out[0] = 10; out[1] = 20; out[2] = 30; out[3] = 40;
        return true;
    };
    SetRenderTextureCameraHooks(hooks);
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    GetGfxDevice().GetViewport(viewport);
    EXPECT_EQ(30, viewport[2]);

    // Releasing the active texture reports and falls back to the screen.
    RenderTexture::SetActive(rt);
    rt->Release();
    EXPECT_EQ(1u, log.CountContaining("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}

TEST_F(RenderTextureTest, DrawnPixelsLandInTheTexture)
{
    RenderTexture* rt = Make(64, 64);
    ASSERT_TRUE(RenderTexture::SetActive(rt));
    ClearTo(0, 0, 1);
    RenderTexture::SetActive(nullptr);
    // Clears the screen to red while the texture holds blue. If SetActive had not really switched
    // targets, this would overwrite the blue and the check on red would fail.
    ClearTo(1, 0, 0);
    RenderTexture::SetActive(rt);
    std::vector<uint8_t> pixels = Read(64, 64);
    EXPECT_EQ(0, pixels[0]);
    EXPECT_EQ(255, pixels[2]);
}

TEST_F(RenderTextureTest, GrabPixelsClipsNegativeOrigins)
{
    RenderTexture* rt = Make(128, 16);
    ASSERT_TRUE(RenderTexture::SetActive(rt));
    ClearTo(0, 0, 1);
    RenderTexture::SetActive(nullptr);
    ClearTo(1, 0, 0);
    // x = -10, 100 wide: 90 pixels from x = 0 into the texture's first columns.
    rt->GrabPixels(-10, 0, 100, 8);
    RenderTexture::SetActive(rt);
    std::vector<uint8_t> pixels = Read(128, 16);
    auto red = [&](int x, int y) { return pixels[(size_t(y) * 128 + x) * 4] == 255; };
    EXPECT_TRUE(red(0, 0));
    EXPECT_TRUE(red(89, 7));
    EXPECT_FALSE(red(90, 0));
    EXPECT_FALSE(red(0, 8));
}

TEST_F(RenderTextureTest, TempBuffersAreReusedNamedAndCollected)
{
    LogCapture log;
    RenderBufferManager& pool = GetRenderBufferManager();
    // The pool lives as long as the process: emptied first, so that the
    // first buffer is made here. The numbering goes on across the process.
    pool.Cleanup();
    RenderTexture* a = pool.GetTempBuffer(128, 128, 0, 0, false, false);
    ASSERT_NE(nullptr, a);
    int first = 0;
    // The number is read from the name rather than assumed, because other tests may already have
    // used some.
    ASSERT_EQ(1, std::sscanf(a->GetName(), "TempBuffer %d", &first)) << a->GetName();
    EXPECT_EQ(4, a->GetHideFlags());
    pool.ReleaseTempBuffer(a);
    // A released buffer of the same description is handed out again as the same object.
    EXPECT_EQ(a, pool.GetTempBuffer(128, 128, 0, 0, false, false));
    RenderTexture* b = pool.GetTempBuffer(128, 64, 0, 0, false, false);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    // Only one number further on, so reusing the first buffer did not take a new one.
    EXPECT_EQ("TempBuffer " + std::to_string(first + 1), b->GetName());

    // Kept because the buffer is about to be destroyed; afterwards it can be looked up by id but
    // not through the pointer.
    const int id = b->GetInstanceID();
    pool.ReleaseTempBuffer(b);
    // The second release is refused with a message, since the buffer is no longer handed out.
    pool.ReleaseTempBuffer(b);
    EXPECT_EQ(1u, log.CountContaining("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    // A free buffer survives fifteen collections and is destroyed by the sixteenth.
    for (int i = 1; i <= 15; ++i)
        pool.GarbageCollectTempBuffers();
    EXPECT_NE(nullptr, FindObjectByInstanceID(id));
    pool.GarbageCollectTempBuffers();
    EXPECT_EQ(nullptr, FindObjectByInstanceID(id));
    // The first buffer is still handed out, so it is not counted as free.
    EXPECT_EQ(0, pool.GetFreeCount());
    pool.ReleaseTempBuffer(a);
}

TEST_F(RenderTextureTest, CameraSizedAndCubeRequests)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    // A size of -1 asks for the current camera's size, and SetUp has removed the hooks that would
    // supply it.
    EXPECT_EQ(nullptr, pool.GetTempBuffer(-1, -1, 0, 0, false, false)); // no current camera
    // A cube needs equal sides, so 64x32 gives no buffer.
    EXPECT_EQ(nullptr, pool.GetTempBuffer(64, 32, 0, 0, true, false));
    EXPECT_EQ(nullptr, pool.GetTempBuffer(-1, -1, 0, 0, true, false));
    RenderTextureCameraHooks hooks;
    hooks.getCurrentCameraPixelSize = [](float& w, float& h) {
        w = 159.6F;
        h = 480.4F;
        return true;
    };
    SetRenderTextureCameraHooks(hooks);
    RenderTexture* rt = pool.GetTempBuffer(-1, -1, 0, 0, false, false);
    ASSERT_NE(nullptr, rt);
    // Camera sizes are rounded to the nearest pixel, not cut off: 159.6 gives 160 and 480.4 gives
    // 480.
    EXPECT_EQ(160, rt->GetWidth());
    EXPECT_EQ(480, rt->GetHeight());
    pool.ReleaseTempBuffer(rt);
}
