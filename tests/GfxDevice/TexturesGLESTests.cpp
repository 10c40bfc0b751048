/*
 * Checks how texture uploads, sampler settings, render surfaces and capability detection turn into
 * GL calls. The GL table points at a recorder, and tests search its call text; the upload tests
 * swap in CaptureTexImage2D, which also keeps the pixel bytes, since the call text holds none.
 * Both fixtures run DeviceTest::SetUp first and then narrow gGraphicsCaps, so each test starts
 * from a device that supports little and switches on what it needs. The captured uploads sit in
 * one static list that outlives a test, so it has to be emptied before its size means anything.
 */
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "tests/GfxDevice/DeviceFixture.h"
#include <cstring>

inline namespace textures_gles_tests
{
// Pixel data handed to glTexImage2D, kept beside the recorded call text.
struct UploadCapture
{
    int level, width, height;
    GLenum format, type;
    std::vector<uint8_t> pixels;
};
// Function-level storage, because the capture below is a plain function pointer with no object to
// write to. Indices into it count uploads since the last clear().
std::vector<UploadCapture>& Uploads()
{
    static std::vector<UploadCapture> uploads;
    return uploads;
}

// A type other than GL_UNSIGNED_BYTE is taken to be a packed 16-bit word such as 4_4_4_4, hence 2
// whatever the format. With bytes, a format that is neither RGBA nor RGB counts as one channel.
size_t BytesPerPixel(GLenum format, GLenum type)
{
    if (type != GL_UNSIGNED_BYTE)
        return 2;
    return format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 1;
}

// Takes the place of the recorder's own glTexImage2D entry, so it must write the call text itself
// or gl.Has and gl.Count would miss these uploads. The data pointer is left out of the text, as
// its value differs from run to run.
void CaptureTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format, GLenum type, const void* data)
{
    GLRecorder::current->calls.push_back(C("glTexImage2D", target, level, internal, w, h, border, format, type));
    UploadCapture c{ level, w, h, format, type, {} };
    // GL allows null data, which allocates a level without filling it; such a level is still
    // listed, with empty pixels.
    if (data)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // Assumes tightly packed rows, which matches an unpack alignment of 1: a 3 x 1 RGB level
        // is read as 9 bytes, not padded to 12. The cast comes first so that the product is
        // computed in size_t.
        c.pixels.assign(p, p + size_t(w) * h * BytesPerPixel(format, type));
    }
    Uploads().push_back(c);
}

class TextureUploadTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first so that the table entry and the capabilities set below have
        // the last word.
        DeviceTest::SetUp();
        Uploads().clear();
        gl.table.glTexImage2D = &CaptureTexImage2D;
        gGraphicsCaps.maxTextureSize = 2048;
        // Clearing the whole array first means a compressed format counts as unsupported, and so
        // takes the decoding path, unless a test enables it.
        for (bool& s : gGraphicsCaps.supportsTextureFormat)
            s = false;
        for (int f : { 1, 2, 3, 4, 7 })
            gGraphicsCaps.supportsTextureFormat[f] = true;
        gGraphicsCaps.hasMipMaxLevel = false;
        gGraphicsCaps.hasAnisoFilter = false;
    }
};
} // namespace

TEST_F(TextureUploadTest, SelectUploadFormatTable)
{
    struct Case
    {
        int format, upload;
        bool compressed, decompress;
    };
    // Columns are the source format, the format to upload, and the compressed and decompress
    // flags. Unsupported plain formats fall back to a supported one, as 5 goes to 4 and 9 to 1,
    // while those from 10 up become 4 and ask for decoding. The compressed flag is false
    // throughout because SetUp enables no compressed format.
    const Case cases[] = {
        { 1, 1, false, false }, { 2, 2, false, false }, { 3, 3, false, false }, { 4, 4, false, false },
        { 5, 4, false, false }, { 6, 4, false, false }, { 7, 7, false, false }, { 8, 3, false, false },
        { 9, 1, false, false }, { 10, 4, false, true }, { 12, 4, false, true }, { 13, 4, false, true },
        { 30, 4, false, true }, { 34, 4, false, true }, { 36, 4, false, true },
    };
    for (const Case& c : cases)
    {
        // Starting from true means that an expected false passes only if the function really
        // writes the flag.
        bool compressed = true, decompress = true;
        EXPECT_EQ(c.upload, SelectUploadFormat(c.format, compressed, decompress)) << c.format;
        EXPECT_EQ(c.compressed, compressed) << c.format;
        EXPECT_EQ(c.decompress, decompress) << c.format;
    }
    // Once format 10 is supported it goes through unchanged, and the two flags swap roles. They
    // start out opposite to the expected values.
    gGraphicsCaps.supportsTextureFormat[10] = true;
    bool compressed = false, decompress = true;
    EXPECT_EQ(10, SelectUploadFormat(10, compressed, decompress));
    EXPECT_TRUE(compressed);
    EXPECT_FALSE(decompress);
}

TEST_F(TextureUploadTest, ARGB4444WordsReachGLInRGBAOrder)
{
    const uint8_t pixel[2] = { 0x23, 0xF1 }; // 0xF123
    device->UploadTexture2D(5, 2, pixel, 1, 1, kTexFormatARGB4444, 1, 0, 0);
    ASSERT_EQ(1u, Uploads().size());
    EXPECT_EQ(GLenum(GL_UNSIGNED_SHORT_4_4_4_4), Uploads()[0].type);
    // The source word is A=F, R=1, G=2, B=3. GL wants alpha in the lowest four bits, so 0xF123
    // becomes 0x123F, whose low byte 0x3F comes first in memory.
    EXPECT_EQ(0x3F, Uploads()[0].pixels[0]);
    EXPECT_EQ(0x12, Uploads()[0].pixels[1]);
    EXPECT_TRUE(gl.Has(C("glPixelStorei", GL_UNPACK_ALIGNMENT, 1)));
    EXPECT_TRUE(gl.Has(C("glBindTexture", GL_TEXTURE_2D, 5)));
}

TEST_F(TextureUploadTest, ARGB32ConvertsToRGBAAndRGB24StaysRGB)
{
    // Bytes are in memory order A, R, G, B, so the alpha of 40 moves from the front to the end.
    const uint8_t argb[4] = { 40, 10, 20, 30 };
    device->UploadTexture2D(5, 2, argb, 1, 1, kTexFormatARGB32, 1, 0, 0);
    ASSERT_EQ(1u, Uploads().size());
    EXPECT_EQ((std::vector<uint8_t>{ 10, 20, 30, 40 }), Uploads()[0].pixels);
    const uint8_t rgb[3] = { 1, 2, 3 };
    device->UploadTexture2D(6, 2, rgb, 1, 1, kTexFormatRGB24, 1, 0, 0);
    EXPECT_TRUE(gl.Has(C("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE)));
}

TEST_F(TextureUploadTest, MasterLimitSkipsTopLevelsAndRenumbers)
{
    // The chain has five levels, 16, 8, 4, 2 and 1 pixels wide. A master limit of 1 drops the
    // widest, and the remaining four must be numbered from 0, since GL treats level 0 as the base.
    std::vector<uint8_t> data(size_t(ComputeMipChainSize(16, 16, kTexFormatRGBA32)), 7);
    device->UploadTexture2D(5, 2, data.data(), 16, 16, kTexFormatRGBA32, 5, 0, 1);
    ASSERT_EQ(4u, Uploads().size());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(i, Uploads()[i].level);
        EXPECT_EQ(8 >> i, Uploads()[i].width);
    }
    // A limit above the chain keeps the last level.
    Uploads().clear();
    device->UploadTexture2D(5, 2, data.data(), 16, 16, kTexFormatRGBA32, 5, 0, 9);
    ASSERT_EQ(1u, Uploads().size());
    EXPECT_EQ(1, Uploads()[0].width);
}

TEST_F(TextureUploadTest, LevelsAboveTheMaximumSizeAreSkippedAndTheRestStartAtLevelZero)
{
    gGraphicsCaps.maxTextureSize = 1024;
    // The offset of level 3 equals the size of levels 0 to 2, so this is storage for the 2048,
    // 1024 and 512 levels that the upload names. With a maximum of 1024 the first is skipped and
    // two remain.
    std::vector<uint8_t> data(size_t(ComputeMipChainOffset(2048, 2048, kTexFormatAlpha8, 3)), 1);
    device->UploadTexture2D(5, 2, data.data(), 2048, 2048, kTexFormatAlpha8, 3, 0, 0);
    ASSERT_EQ(2u, Uploads().size());
    EXPECT_EQ(0, Uploads()[0].level);
    EXPECT_EQ(1024, Uploads()[0].width);
    EXPECT_EQ(1, Uploads()[1].level);
}

TEST_F(TextureUploadTest, WrongDimensionUploadsNothing)
{
    uint8_t pixel[4] = {};
    // The second argument is the dimension, 2 in the other upload tests. A 3 has to be reported
    // and must not be uploaded as if it were 2D.
    device->UploadTexture2D(5, 3, pixel, 1, 1, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_TRUE(Uploads().empty());
    EXPECT_TRUE(log.Contains("Incorrect texture dimension! (dimension = 3)"));
}

TEST_F(TextureUploadTest, CompressedLevelsWithoutTheirExtensionAreDecoded)
{
    // DXT5 of a pure red block with alpha 255: the upload gets RGBA32 red,
    // not an undefined buffer.
    uint8_t dxt5[16] = { 255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0 };
    // The first eight bytes are the alpha half: both end points are 255 and the zero indices pick
    // the first. The colour half holds 0xF800 twice, low byte first, which is full red in 5-6-5,
    // so all sixteen pixels decode to 255, 0, 0, 255.
    device->UploadTexture2D(5, 2, dxt5, 4, 4, kTexFormatDXT5, 1, 0, 0);
    ASSERT_EQ(1u, Uploads().size());
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ((std::vector<uint8_t>{ 255, 0, 0, 255 }), std::vector<uint8_t>(Uploads()[0].pixels.begin() + i * 4, Uploads()[0].pixels.begin() + i * 4 + 4));

    // A 1x1 level of a 4x4 ETC texture decodes from its 8 bytes.
    Uploads().clear();
    // The levels are 4x4, 2x2 and 1x1. ETC stores whole 4x4 blocks, so the smallest levels still
    // take 8 bytes and decode to more pixels than they keep.
    std::vector<uint8_t> etc(size_t(ComputeMipChainSize(4, 4, kTexFormatETC_RGB4)), 0);
    device->UploadTexture2D(6, 2, etc.data(), 4, 4, kTexFormatETC_RGB4, 3, 0, 0);
    EXPECT_EQ(3u, Uploads().size());

    // A format no decoder takes uploads nothing, with one error.
    Uploads().clear();
    // Cleared so that the count below covers this upload alone. Four levels are passed but one
    // error is expected, so the failure is reported per texture and not per level.
    log.Clear();
    std::vector<uint8_t> tiled(size_t(ComputeMipChainSize(8, 8, 13)), 0);
    device->UploadTexture2D(7, 2, tiled.data(), 8, 8, 13, 4, 0, 0);
    EXPECT_TRUE(Uploads().empty());
    EXPECT_EQ(1u, log.Count());
}

TEST_F(TextureUploadTest, SupportedCompressedFormatsGoStraightToGL)
{
    gGraphicsCaps.supportsTextureFormat[34] = true;
    std::vector<uint8_t> etc(8, 0);
    device->UploadTexture2D(5, 2, etc.data(), 4, 4, kTexFormatETC_RGB4, 1, 0, 0);
    EXPECT_TRUE(Uploads().empty());
    // The text spells out GL_TEXTURE_2D as 3553 and the ETC1 format as 36196. It stops after the
    // size of 8, one 4x4 block, so the data pointer that follows is not compared.
    EXPECT_EQ(1u, gl.Count("glCompressedTexImage2D(3553,0,36196,4,4,0,8,"));
}

TEST_F(TextureUploadTest, SubRectanglesUploadInTheUploadFormat)
{
    const uint8_t argb[8] = { 40, 10, 20, 30, 80, 50, 60, 70 };
    // After the data come level 1, offset 3,4 and size 2 x 1; the same five numbers must reach GL
    // in that order.
    device->UploadTextureSubData2D(5, argb, 1, 3, 4, 2, 1, kTexFormatARGB32);
    // The first 40 characters end just after the type, 5121, and drop the closing bracket. This
    // way the text still matches a recorded call that goes on with further arguments.
    EXPECT_EQ(1u, gl.Count(C("glTexSubImage2D", GL_TEXTURE_2D, 1, 3, 4, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE).substr(0, 40)));
    EXPECT_TRUE(gl.Has(C("glBindTexture", GL_TEXTURE_2D, 5)));
    gl.Clear();
    // Compressed rectangles are not updated in place.
    const uint8_t dxt[8] = {};
    device->UploadTextureSubData2D(5, dxt, 0, 0, 0, 4, 4, kTexFormatDXT1);
    EXPECT_EQ(0u, gl.Count("glTexSubImage2D"));
}

TEST_F(TextureUploadTest, SetTextureParamsFilters)
{
    gGraphicsCaps.hasAnisoFilter = true;
    gGraphicsCaps.maxAnisoLevel = 4;
    // Filter 2 with mip maps means trilinear, wrap 1 means clamp to edge, and the requested
    // anisotropy of 9 is cut to the device maximum of 4.
    device->SetTextureParams(5, 2, 2, 1, 9, true);
    EXPECT_TRUE(gl.Has(C("glTexParameterf", GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4.0F)));
    EXPECT_TRUE(gl.Has(C("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE)));
    EXPECT_TRUE(gl.Has(C("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR)));
    gl.Clear();
    // Without mip maps the same filter must fall back to GL_LINEAR: a mipmapping filter would make
    // GL treat a texture that lacks its smaller levels as incomplete.
    device->SetTextureParams(5, 2, 2, 0, 1, false);
    EXPECT_TRUE(gl.Has(C("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)));
    EXPECT_TRUE(gl.Has(C("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT)));
    gl.Clear();
    device->SetTextureParams(5, 2, 0, 0, 1, true);
    EXPECT_TRUE(gl.Has(C("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST)));
    EXPECT_TRUE(gl.Has(C("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST)));
}

// ---------------------------------------------------------------------------
// Render surfaces

inline namespace textures_gles_tests
{
class RenderSurfaceTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        gGraphicsCaps.hasRenderToTexture = true;
        // No support for sizes that are not powers of two, and no 24-bit depth. Surface tests
        // depend on both, and raise hasDepth24 themselves where they need it.
        gGraphicsCaps.npotSupport = 0;
        gGraphicsCaps.hasDepth24 = false;
        for (bool& s : gGraphicsCaps.supportsRenderTextureFormat)
            s = false;
        // Format 0 is a colour format of 4 bytes a pixel; format 1 is used below as a target
        // without colour.
        gGraphicsCaps.supportsRenderTextureFormat[0] = true;
        gGraphicsCaps.supportsRenderTextureFormat[1] = true;
    }
};
} // namespace

TEST_F(RenderSurfaceTest, SurfacesAreRefusedOrSizedAsTheDeviceAllows)
{
    // Starts at -1 so that the 0 expected after a refusal shows that the call wrote it.
    int bytes = -1;
    EXPECT_EQ(nullptr, device->CreateRenderColorSurface(10, 100, 100, false, false, false, 0, bytes));
    EXPECT_EQ(0, bytes);
    EXPECT_EQ(nullptr, device->CreateRenderColorSurface(10, 64, 64, true, true, false, 0, bytes));
    // Format 4 is not among the two that SetUp enables.
    EXPECT_EQ(nullptr, device->CreateRenderColorSurface(10, 64, 64, true, false, false, 4, bytes));

    RenderSurface* color = device->CreateRenderColorSurface(10, 64, 32, true, false, true, 0, bytes);
    ASSERT_NE(nullptr, color);
    EXPECT_EQ(64 * 32 * 4, bytes); // no mip maps on this device
    EXPECT_FALSE(color->mipMap);
    int depthBytes = 0;
    RenderSurface* depth = device->CreateRenderDepthSurface(0, 64, 32, 2, true, depthBytes);
    ASSERT_NE(nullptr, depth);
    EXPECT_EQ(64 * 32 * 2, depthBytes);
    EXPECT_TRUE(gl.Has(C("glRenderbufferStorageOES", GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 64, 32)));
    // The total covers both surfaces: 8192 bytes of colour at 4 a pixel plus 4096 of 16-bit depth
    // make 12288.
    EXPECT_EQ(64 * 32 * 6, device->GetStats().renderTextureBytes);

    // The caller's pointer is set to null through the argument, and the running total must drop by
    // both sizes to reach 0 again.
    device->DestroyRenderSurface(color, bytes);
    device->DestroyRenderSurface(depth, depthBytes);
    EXPECT_EQ(nullptr, color);
    EXPECT_EQ(0, device->GetStats().renderTextureBytes);

    gGraphicsCaps.hasDepth24 = true;
    RenderSurface* depth24 = device->CreateRenderDepthSurface(0, 64, 32, 2, true, depthBytes);
    // A 24-bit depth pixel is counted as 4 bytes, so the same surface now takes 8192 instead of
    // 4096.
    EXPECT_EQ(64 * 32 * 4, depthBytes);
    device->DestroyRenderSurface(depth24, depthBytes);
}

TEST_F(RenderSurfaceTest, SwitchingTargets)
{
    int bytes = 0, depthBytes = 0;
    RenderSurface* color = device->CreateRenderColorSurface(10, 64, 64, true, false, false, 0, bytes);
    RenderSurface* depth = device->CreateRenderDepthSurface(0, 64, 64, 1, true, depthBytes);
    // Compared as a difference, so target changes made earlier do not matter.
    const int before = device->GetStats().stateChanges[GfxDeviceStats::kStatRenderTargets];
    EXPECT_TRUE(device->SetRenderTargets(color, depth, 0));
    // Setting the targets already in place returns false and adds nothing to the count.
    EXPECT_FALSE(device->SetRenderTargets(color, depth, 0));
    EXPECT_EQ(before + 1, device->GetStats().stateChanges[GfxDeviceStats::kStatRenderTargets]);
    EXPECT_EQ(color, device->GetActiveRenderColorSurface());
    EXPECT_EQ(0, device->GetCurrentTargetFormat());
    EXPECT_TRUE(gl.Has(C("glFramebufferTexture2DOES", GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 10, 0)));

    // Destroying the active surface returns to the screen, with a warning.
    device->DestroyRenderSurface(color, bytes);
    EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(nullptr, device->GetActiveRenderColorSurface());
    device->DestroyRenderSurface(depth, depthBytes);
}

TEST_F(RenderSurfaceTest, ColourWritesComeBackAfterADepthOnlyTarget)
{
    int bytes = 0, depthBytes = 0;
    RenderSurface* depthOnly = device->CreateRenderColorSurface(10, 64, 64, true, false, false, 1, bytes);
    RenderSurface* depth = device->CreateRenderDepthSurface(0, 64, 64, 1, true, depthBytes);
    GfxBlendState desc;
    const DeviceBlendState* state = device->CreateBlendState(desc);
    device->SetRenderTargets(depthOnly, depth, 0);
    EXPECT_FALSE(device->CurrentTargetHasColor());
    // The default blend state writes all channels, but the device has to force the mask to zero
    // while the target has no colour.
    device->SetBlendState(state, 0.0F);
    EXPECT_TRUE(gl.Has(C("glColorMask", 0, 0, 0, 0)));
    device->SetRenderTargets(nullptr, nullptr, 0);
    // Cleared after the switch, so the full mask has to come from the next SetBlendState. That
    // call passes the same state as before; if the device skipped it as unchanged, colour writes
    // would stay off on the screen.
    gl.Clear();
    device->SetBlendState(state, 0.0F);
    EXPECT_TRUE(gl.Has(C("glColorMask", 1, 1, 1, 1)));
    device->DestroyRenderSurface(depthOnly, bytes);
    device->DestroyRenderSurface(depth, depthBytes);
}

TEST(NextPowerOfTwoTest, Values)
{
    // Zero stays zero, and an exact power is returned as it is rather than doubled.
    EXPECT_EQ(0, NextPowerOfTwo(0));
    EXPECT_EQ(1, NextPowerOfTwo(1));
    EXPECT_EQ(128, NextPowerOfTwo(100));
    EXPECT_EQ(256, NextPowerOfTwo(256));
}

inline namespace textures_gles_tests
{
// Plays the part of GL's error flag: RefuseS3TC sets it and PendingError hands it out once.
GLenum gPendingError = GL_NO_ERROR;
void RefuseS3TC(GLenum, GLint, GLenum internal, GLsizei, GLsizei, GLint, GLsizei, const void*)
{
    if (internal >= 0x83F0 && internal <= 0x83F3)
        gPendingError = GL_INVALID_ENUM;
}
// Reading resets the flag, as glGetError does. Without that, the error from a DXT attempt would
// also be blamed on the ETC format tried later.
GLenum PendingError()
{
    const GLenum e = gPendingError;
    gPendingError = GL_NO_ERROR;
    return e;
}
} // namespace

TEST(GraphicsCapsTest, ListedCompressedFormatsThatTheContextRefusesAreNotUsed)
{
    GLRecorder gl;
    // Both families are listed, so the extension string alone would enable all three formats
    // checked below. The DXT ones can be ruled out only by trying an upload and reading the error.
    gl.strings[GL_EXTENSIONS] = "GL_EXT_texture_compression_s3tc GL_OES_compressed_ETC1_RGB8_texture";
    gl.table.glCompressedTexImage2D = &RefuseS3TC;
    gl.table.glGetError = &PendingError;
    GraphicsCaps caps;
    DetectGraphicsCaps(caps);
    EXPECT_FALSE(caps.supportsTextureFormat[10]);
    EXPECT_FALSE(caps.supportsTextureFormat[12]);
    EXPECT_TRUE(caps.supportsTextureFormat[34]);
    // Keeps the extension list read from this local recorder from being reused by later tests.
    ResetGLExtensionCache();
}
