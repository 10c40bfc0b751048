#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

// The player's window back end, run on SDL's offscreen video driver so it
// needs no display.
TEST(WindowContextTest, OpensAGLES1WindowAndPresents)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!CreateWindowGLContext(32, 32, "test"))
    {
        // CI always has the driver (it needs no display): there, a window
        // that cannot be made is a failure, not a reason to skip.
        if (std::getenv("CI") != nullptr)
            FAIL() << "SDL's offscreen driver could not make a GL ES 1.1 window";
        GTEST_SKIP() << "no GL ES 1.1 window context on this machine";
    }
    EXPECT_EQ(GetGLContextKind(), kGLContextWindow);
    EXPECT_EQ(GetGLContextWidth(), 32);
    GfxDevice* device = CreateGfxDevice();
    SetGfxDevice(device);
    device->SetViewport(0, 0, 32, 32);
    const float color[4] = { 0.0F, 1.0F, 0.0F, 1.0F };
    device->Clear(kGfxClearColor, color, 1.0F, 0);
    std::vector<uint8_t> pixels(4);
    device->ReadPixels(16, 16, 1, 1, pixels.data());
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[0], 0);
    device->PresentFrame();
    EXPECT_EQ(SwapWindowBuffers(), kSwapPresented);
    // A window whose context is not current cannot present: the host is
    // told, rather than the frame quietly dropped.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    ASSERT_EQ(SDL_GL_MakeCurrent(window, nullptr), 0);
    EXPECT_EQ(SwapWindowBuffers(), kSwapRefused);
    ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0);
    EXPECT_EQ(SwapWindowBuffers(), kSwapPresented);
    SetGfxDevice(nullptr);
    delete device;
    DestroyGLContext();
    EXPECT_EQ(GetGLContextKind(), kGLContextNone);
    EXPECT_EQ(SwapWindowBuffers(), kSwapNoWindow);
}

TEST(WindowContextTest, GraphicsWindowFallsBackToHeadless)
{
    setenv("VEXEL_HEADLESS", "1", 1);
    SetGraphicsWindowRequest(16, 8, false);
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(GetGLContextKind(), kGLContextHeadless);
    EXPECT_EQ(GetGLContextWidth(), 16);
    EXPECT_EQ(GetGLContextHeight(), 8);
    EXPECT_NE(GetScreenFramebuffer(), 0u);
    GfxDevice* device = GetGfxDevicePtr();
    ASSERT_NE(device, nullptr);
    device->PresentFrame(); // headless: the frame stays for read-back
    SetGfxDevice(nullptr);
    delete device;
    DestroyGLContext();
    unsetenv("VEXEL_HEADLESS");
}

TEST(WindowContextTest, InvalidHeadlessSizeIsRefused)
{
    EXPECT_FALSE(CreateHeadlessGLContext(0, 10));
    EXPECT_EQ(GetGLContextKind(), kGLContextNone);
}
