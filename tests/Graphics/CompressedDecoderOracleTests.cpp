// The software decoders against the GPU driver's own: a desktop GL context of
// the same software renderer takes compressed levels the GL ES 1 context
// refuses and hands them back decoded (glGetTexImage).
#define GL_GLEXT_PROTOTYPES 1
#include "Runtime/Graphics/TextureFormat.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

inline namespace compressed_decoder_oracle_tests
{
// One display and one context serve the whole suite. When any step of creating them fails,
// sContext stays EGL_NO_CONTEXT and the tests are skipped instead of failing, so machines without
// such a driver still pass.
class CompressedOracleTest : public ::testing::Test
{
protected:
    static EGLDisplay sDisplay;
    static EGLContext sContext;

    static void SetUpTestSuite()
    {
        // Set before the first EGL call, so that a driver loaded later finds it in the
        // environment. The final 0 keeps a value that is already there.
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return;
        // The surfaceless platform needs no window system, so the suite can run on a machine
        // without a display.
        sDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (sDisplay == EGL_NO_DISPLAY || !eglInitialize(sDisplay, &major, &minor))
            return;
        // EGL creates OpenGL ES contexts unless told otherwise, so the desktop API has to be bound
        // before eglCreateContext.
        eglBindAPI(EGL_OPENGL_API);
        // No config and no surface are given, because textures are only uploaded and read back and
        // nothing is drawn.
        sContext = eglCreateContext(sDisplay, (EGLConfig)nullptr, EGL_NO_CONTEXT, nullptr);
        // A context that cannot be made current is no use to the GL calls below. It is destroyed
        // and the field reset, so that SetUp skips the tests.
        if (sContext != EGL_NO_CONTEXT && !eglMakeCurrent(sDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, sContext))
        {
            eglDestroyContext(sDisplay, sContext);
            sContext = EGL_NO_CONTEXT;
        }
    }
    static void TearDownTestSuite()
    {
        if (sDisplay != EGL_NO_DISPLAY)
        {
            // The context is released first, since EGL puts off destroying a context for as long
            // as it is current.
            eglMakeCurrent(sDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (sContext != EGL_NO_CONTEXT)
                eglDestroyContext(sDisplay, sContext);
            eglTerminate(sDisplay);
        }
    }
    void SetUp() override
    {
        if (sContext == EGL_NO_CONTEXT)
            GTEST_SKIP() << "no desktop GL context";
    }

public:
    // The driver's decoding of one level, or an empty vector when it refuses the format.
    static std::vector<uint8_t> DriverDecode(GLenum internal, const std::vector<uint8_t>& blocks, int width, int height)
    {
        // Drains errors left by earlier calls, so that the check after the read-back speaks for
        // this decode alone.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, GLsizei(blocks.size()), blocks.data());
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        // Rows come back without padding, which matches the width * 4 stride that Compare uses to
        // index pixels.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // One check covers both the upload and the read-back. Errors stay recorded until they are
        // queried, so a refused format is still seen here.
        if (glGetError() != GL_NO_ERROR)
            pixels.clear();
        glDeleteTextures(1, &name);
        return pixels;
    }
};

void Compare(int format, GLenum internal, const std::vector<uint8_t>& blocks, int width, int height);

// Compare is a free function, so it can use the public DriverDecode but not the protected display
// and context.
typedef CompressedOracleTest CompressedOracleTestAccess;
EGLDisplay CompressedOracleTest::sDisplay = EGL_NO_DISPLAY;
EGLContext CompressedOracleTest::sContext = EGL_NO_CONTEXT;

// Takes the driver's pixels as the reference and needs the suite's context to be current. A failed
// assertion returns from this function only, so the calling test goes on to its next case.
void Compare(int format, GLenum internal, const std::vector<uint8_t>& blocks, int width, int height)
{
    const std::vector<uint8_t> driver = CompressedOracleTestAccess::DriverDecode(internal, blocks, width, height);
    if (driver.empty())
    {
        ADD_FAILURE() << "the driver refused format " << format;
        return;
    }
    std::vector<uint8_t> ours(size_t(width) * height * 4);
    ASSERT_TRUE(DecodeCompressedImage(format, width, height, blocks.data(), width, height, ours.data()));
    // At most four differing pixels are reported, as a broken decoder could otherwise print 4096
    // failures for a 64x64 level. Index 13 in an 8 pixel wide image is reported as 5,1.
    int shown = 0;
    for (int i = 0; i < width * height && shown < 4; ++i)
        if (std::memcmp(&driver[i * 4], &ours[i * 4], 4))
        {
            ++shown;
            ADD_FAILURE() << "format " << format << " pixel " << i % width << "," << i / width << " driver " << int(driver[i * 4]) << " " << int(driver[i * 4 + 1])
                          << " " << int(driver[i * 4 + 2]) << " " << int(driver[i * 4 + 3]) << " ours " << int(ours[i * 4]) << " " << int(ours[i * 4 + 1]) << " "
                          << int(ours[i * 4 + 2]) << " " << int(ours[i * 4 + 3]);
        }
}

// Colour halves: four-colour and three-colour blocks with every code.
const uint8_t kColorBlocks[4][8] = {
    { 0x3C, 0xE7, 0x82, 0x21, 0x1B, 0xE4, 0x93, 0x6C },
    { 0x82, 0x21, 0x3C, 0xE7, 0xFF, 0x55, 0xAA, 0x1E },
    { 0x1F, 0xF8, 0xE0, 0x07, 0x27, 0x72, 0xD8, 0x8D },
    { 0x00, 0x00, 0xFF, 0xFF, 0xE4, 0xE4, 0x1B, 0x1B },
};
} // namespace

TEST_F(CompressedOracleTest, DxtDecodersMatchTheDriver)
{
    struct Case
    {
        int format;
        GLenum internal;
    };
    // DXT1 is uploaded in its RGB form, where the last code of a three-colour block is opaque
    // black rather than transparent. In DXT3 and DXT5 the colour half is read as four-colour
    // whichever endpoint is larger.
    for (const Case& c : { Case{ kTexFormatDXT1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT }, Case{ kTexFormatDXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT },
                           Case{ kTexFormatDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT } })
    {
        // An 8x8 level: four blocks; DXT3/5 put an alpha half before each colour half.
        // Then a 64x64 level of random blocks.
        std::vector<uint8_t> blocks;
        for (int b = 0; b < 4; ++b)
        {
            // The cast keeps the low byte of each sum: block 3, byte 7 gives 124 + 371 = 495,
            // stored as 239.
            if (c.format == kTexFormatDXT3)
                for (int i = 0; i < 8; ++i)
                    blocks.push_back(uint8_t(0x1F * (b + 1) + i * 0x35));
            else if (c.format == kTexFormatDXT5)
            {
                // Both alpha modes (a0 > a1 and a0 <= a1) and every index.
                blocks.push_back(b % 2 ? 40 : 230);
                // Even blocks get the endpoints 230 and 17, which selects the ramp of eight
                // values. Odd blocks get 40 and 200, which selects six values plus fixed 0 and
                // 255.
                blocks.push_back(b % 2 ? 200 : 17);
                // Six bytes hold sixteen 3-bit indices and complete the 8-byte alpha half.
                for (int i = 0; i < 6; ++i)
                    blocks.push_back(uint8_t(0x88 + b * 0x11 + i * 0x3B));
            }
            blocks.insert(blocks.end(), kColorBlocks[b], kColorBlocks[b] + 8);
        }
        Compare(c.format, c.internal, blocks, 8, 8);
        std::vector<uint8_t> random(size_t(ComputeImageSize(64, 64, c.format)));
        // The seed is fixed for each format, so a failure repeats with the same blocks.
        uint32_t seed = 12345u + uint32_t(c.format);
        for (uint8_t& byte : random)
        {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat after short
            // periods.
            byte = uint8_t(seed >> 24);
        }
        Compare(c.format, c.internal, random, 64, 64);
    }
}
