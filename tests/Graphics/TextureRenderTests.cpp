/*
 * Runs textures and render surfaces on a real GL context and judges them by the pixels read back.
 * The fixture starts one headless device for the whole suite, and the tests reach GL both through
 * that device and directly through gGLES. Draw is the shared measuring step: it puts a texture
 * into the bound framebuffer and reads the result, so GPU-decoded blocks, uploaded pictures and a
 * cleared render target all take the same path. Direct GL calls bypass the device, so its state is
 * invalidated before and after the drawing.
 */
#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "tests/Support/RawTexturedQuad.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/HeadlessDevice.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <vector>

// Textures on the real (llvmpipe) GL of the headless context: the GPU's own
// ETC decoder is the oracle for ours (DXT: CompressedDecoderOracleTests, its
// GL ES 1 context refuses DXT), and uploaded textures are drawn and read back.
inline namespace texture_render_tests
{
const int kSize = 128;

class TextureRenderTest : public ::testing::Test
{
protected:
    // The device is kept in a static because GoogleTest builds a new fixture object for each test,
    // while the GL context has to last for the whole suite.
    static void SetUpTestSuite()
    {
        RegisterEngineClassesOnce();
        sDevice = StartHeadlessDevice(kSize, kSize);
        ASSERT_NE(sDevice, nullptr);
    }
    static void TearDownTestSuite()
    {
        StopHeadlessDevice(sDevice);
    }
    void SetUp() override
    {
        device = sDevice;
        // The previous test may have changed GL state directly, so what the device remembers of
        // that state can't be relied on.
        device->InvalidateState();
    }

    // Draws the texture over a width x height viewport, one texel per pixel
    // when the sizes match, and reads the pixels back (bottom row first).
    std::vector<uint8_t> Draw(int texture, int width, int height)
    {
        GLESFunctions& gl = *gGLES;
        device->InvalidateState();
        gl.glViewport(0, 0, width, height);
        // Clearing to zero with alpha 0 makes a pixel the quad misses differ from the opaque
        // texels expected here.
        gl.glClearColor(0, 0, 0, 0);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        gl.glMatrixMode(GL_TEXTURE);
        gl.glLoadIdentity();
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_ALPHA_TEST);
        gl.glDisable(GL_LIGHTING);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glEnable(GL_TEXTURE_2D);
        gl.glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        // GL's default minifying filter needs mip maps, and a texture holding just level 0 would
        // count as incomplete. Nearest filtering also returns texels unmixed, which the exact
        // comparisons rely on.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // GL_REPLACE takes the texel colour as it is, so the quad's vertex colour can't tint it.
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        DrawRawTexturedQuad(gl);
        // Four bytes per pixel keep rows a multiple of four long, so GL's default pack alignment
        // adds no padding and the size is exact.
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        device->InvalidateState();
        return pixels;
    }

    // The GPU's decoding of one compressed level, read back as RGBA.
    std::vector<uint8_t> GPUDecode(GLenum internal, const std::vector<uint8_t>& blocks, int width, int height)
    {
        GLESFunctions& gl = *gGLES;
        // GL keeps errors until they are read. Draining old ones first makes the check below speak
        // for this upload alone.
        while (gl.glGetError() != GL_NO_ERROR)
        {
        }
        GLuint name = 0;
        gl.glGenTextures(1, &name);
        gl.glBindTexture(GL_TEXTURE_2D, name);
        // GL refuses the upload if the byte count doesn't fit the size: 8x8 ETC1 is four blocks of
        // 8 bytes, so 32.
        gl.glCompressedTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, GLsizei(blocks.size()), blocks.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glGetError());
        std::vector<uint8_t> pixels = Draw(int(name), width, height);
        gl.glDeleteTextures(1, &name);
        return pixels;
    }

    static GfxDevice* sDevice;
    GfxDevice* device = nullptr;
};

GfxDevice* TextureRenderTest::sDevice = nullptr;

// Stores both words most significant byte first, the order ETC1 blocks use: 0x8A3C5F00 becomes 8A
// 3C 5F 00.
std::vector<uint8_t> BigEndianBlock(uint32_t high, uint32_t low)
{
    std::vector<uint8_t> b(8);
    for (int i = 0; i < 4; ++i)
    {
        b[i] = uint8_t(high >> (24 - 8 * i));
        b[4 + i] = uint8_t(low >> (24 - 8 * i));
    }
    return b;
}
} // namespace

TEST_F(TextureRenderTest, EtcDecoderMatchesTheGPU)
{
    if (!gGraphicsCaps.supportsTextureFormat[kTexFormatETC_RGB4])
        GTEST_SKIP() << "no ETC1 on this GL";
    // 8x8: four blocks, individual / differential (positive and negative
    // deltas) with and without flip, and a dark base with the -183 modifier.
    std::vector<uint8_t> blocks;
    // In the low byte of the first word, bits 7-5 and 4-2 pick the two modifier tables, bit 1
    // selects differential mode and bit 0 the flip. In the third block red is 0x64: base 12 in the
    // top five bits, delta -4 in the lower three, so the second half uses 8.
    for (auto b : { BigEndianBlock(0x8A3C5F00u | (2u << 5) | (5u << 2) | 0u, 0x9C3A51E7u),
                    BigEndianBlock(0x4A5B6C00u | (3u << 5) | (6u << 2) | 3u, 0x1234ABCDu),
                    BigEndianBlock(0x648D2E00u | (6u << 5) | (1u << 2) | 2u, 0xF0F00F0Fu),
                    BigEndianBlock(0x11111100u | (7u << 5) | (7u << 2) | 1u, 0xFFFF00FFu) })
        blocks.insert(blocks.end(), b.begin(), b.end());
    std::vector<uint8_t> ours(8 * 8 * 4);
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatETC_RGB4, 8, 8, blocks.data(), 8, 8, ours.data()));
    EXPECT_EQ(GPUDecode(GL_ETC1_RGB8_OES, blocks, 8, 8), ours);
}

TEST_F(TextureRenderTest, NonPowerOfTwoTextureDrawsScaledAndPixelExact)
{
    Texture2D* t = CreateTexture2DObject(4);
    ASSERT_TRUE(t->InitTexture(100, 60, kTexFormatRGBA32, 0, 1));
    uint8_t* p = t->GetRawImageData();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x, p += 4)
        {
            // Four flat quadrants, and a unique value per pixel in blue.
            p[0] = x < 50 ? 200 : 40;
            p[1] = y < 30 ? 180 : 20;
            // Blue changes by 2 per column and by 1 per row, modulo 256, so a copy that is off by
            // one column or row fails the comparison below.
            p[2] = uint8_t(x * 2 + y);
            p[3] = 255;
        }
    t->GetSettings().m_FilterMode = 0;
    t->UploadTexture(false);
    ASSERT_TRUE(t->IsUnscaledUploaded());

    // The padded texture holds the picture pixel for pixel in its corner.
    const std::vector<uint8_t> padded = Draw(t->GetUnscaledTextureID(), 128, 64);
    const uint8_t* src = t->GetRawImageData();
    // The strides differ: a row is 128 pixels in the padded texture but 100 in the source.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(0, std::memcmp(&padded[(size_t(y) * 128 + x) * 4], &src[(size_t(y) * 100 + x) * 4], 4)) << x << "," << y;
    // Edges repeat.
    EXPECT_EQ(0, std::memcmp(&padded[(size_t(10) * 128 + 127) * 4], &src[(size_t(10) * 100 + 99) * 4], 4));

    // The scaled texture covers the whole power-of-two texture: quadrant
    // centres keep their colours.
    const std::vector<uint8_t> scaled = Draw(t->GetTextureID(), 128, 64);
    // Pixel (32, 16) of 128x64 falls near (25, 15) of 100x60, and (96, 48) near (75, 45). Both are
    // far from the quadrant borders, so filtering during scaling can't mix in a neighbour's
    // colour.
    EXPECT_EQ(200, scaled[(size_t(16) * 128 + 32) * 4]);
    EXPECT_EQ(180, scaled[(size_t(16) * 128 + 32) * 4 + 1]);
    EXPECT_EQ(40, scaled[(size_t(48) * 128 + 96) * 4]);
    EXPECT_EQ(20, scaled[(size_t(48) * 128 + 96) * 4 + 1]);
    DestroySingleObject(t);
}

TEST_F(TextureRenderTest, RenderSurfaceClearsAndReadsBack)
{
    int colorBytes = 0, depthBytes = 0;
    const int colorTex = device->CreateTextureID() + 5000;
    RenderSurface* color = device->CreateRenderColorSurface(colorTex, 32, 32, true, false, false, 0, colorBytes);
    RenderSurface* depth = device->CreateRenderDepthSurface(0, 32, 32, 1, true, depthBytes);
    ASSERT_NE(nullptr, color);
    ASSERT_NE(nullptr, depth);
    // The completeness query below looks at the bound framebuffer, so the targets have to be set
    // first.
    ASSERT_TRUE(device->SetRenderTargets(color, depth, 0));
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE_OES), gGLES->glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES));
    device->SetViewport(0, 0, 32, 32);
    const float green[4] = { 0.0F, 1.0F, 0.0F, 1.0F };
    device->Clear(kGfxClearColor | kGfxClearDepth, green, 1.0F, 0);
    std::vector<uint8_t> pixels(32 * 32 * 4);
    ASSERT_TRUE(device->ReadPixels(0, 0, 32, 32, pixels.data()));
    EXPECT_EQ((std::vector<uint8_t>{ 0, 255, 0, 255 }), std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4));
    // Checking the last pixel as well as the first shows that the clear and the read reached both
    // ends of the surface.
    EXPECT_EQ((std::vector<uint8_t>{ 0, 255, 0, 255 }), std::vector<uint8_t>(pixels.end() - 4, pixels.end()));

    // Null surfaces bring back the screen framebuffer. This has to come before Draw, since
    // sampling a texture that is attached to the bound framebuffer is undefined in GL.
    ASSERT_TRUE(device->SetRenderTargets(nullptr, nullptr, 0));
    EXPECT_EQ(GLint(GetScreenFramebuffer()), [] { GLint fb = -1; gGLES->glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &fb); return fb; }());
    // The colour texture now samples as green.
    const std::vector<uint8_t> drawn = Draw(colorTex, 32, 32);
    EXPECT_EQ(255, drawn[1]);
    device->DestroyRenderSurface(color, colorBytes);
    device->DestroyRenderSurface(depth, depthBytes);
}
