/*
 * Checks texture objects against a recording GL table, so no real context is needed and results
 * are read from the recorded calls, the log and the pixel memory. The fixture installs its own
 * bind, upload, query and delete functions, which keep track of which names hold an image. Most
 * tests make a filled texture, upload it, and look at the calls made after the last gl.Clear().
 * Capabilities, the device and the texture limits are global, so they are set before a test and
 * put back after it. Later tests cover the stored form, the queue filled by a loading thread, and
 * image extraction.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "tests/GfxDevice/GLRecorder.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/TransferTestUtility.h"
#include "tests/Support/LogCapture.h"
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <thread>

inline namespace texture_tests
{
// Texture names the recording GL has "made": glIsTexture answers from it.
std::set<GLuint>& MadeTextures()
{
    static std::set<GLuint> names;
    return names;
}
// The name from the latest bind, whatever its target. glTexImage2D carries no name, so
// TrackTexImage credits the upload to this one.
GLuint gBoundTexture = 0;

// This stands in the table in place of the recorder's own entry, so it has to add the call to the
// record itself.
void TrackBind(GLenum target, GLuint name)
{
    GLRecorder::current->calls.push_back(C("glBindTexture", target, name));
    gBoundTexture = name;
}
// A name counts as made from its first image upload; binding alone isn't enough for
// TrackIsTexture. The data pointer is left out of the record, so call comparisons say nothing
// about pixel contents.
void TrackTexImage(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format, GLenum type, const void*)
{
    GLRecorder::current->calls.push_back(C("glTexImage2D", target, level, internal, w, h, border, format, type));
    MadeTextures().insert(gBoundTexture);
}
GLboolean TrackIsTexture(GLuint name)
{
    return MadeTextures().count(name) ? GL_TRUE : GL_FALSE;
}
// Writes one record per name with a count of 1, so a test can look for a single name even when
// several are deleted together.
void TrackDelete(GLsizei n, const GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i)
    {
        GLRecorder::current->calls.push_back(C("glDeleteTextures", 1, names[i]));
        MadeTextures().erase(names[i]);
    }
}

class TextureTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the recorder declared here outlives the device
    // declared below it.
    GLRecorder gl;
    LogCapture log;
    std::unique_ptr<GfxDevice> device;

    void SetUp() override
    {
        RegisterEngineClassesOnce();
        MadeTextures().clear();
        gl.table.glBindTexture = &TrackBind;
        gl.table.glTexImage2D = &TrackTexImage;
        gl.table.glIsTexture = &TrackIsTexture;
        gl.table.glDeleteTextures = &TrackDelete;
        // Starts from default capabilities and sets just what these tests use. With a maximum size
        // of 2048, no texture uploaded here has to be shrunk to fit.
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.maxTexUnits = 2;
        gGraphicsCaps.maxTextureSize = 2048;
        gGraphicsCaps.hasAnisoFilter = true;
        gGraphicsCaps.maxAnisoLevel = 16;
        device.reset(new GfxDevice());
        SetGfxDevice(device.get());
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetAnisotropicFilteringMode(1);
        // Drops the calls made during set-up, so counts start at zero.
        gl.Clear();
    }
    void TearDown() override
    {
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetAnisotropicFilteringMode(1);
        // The global pointer is cleared before the device is deleted, so it doesn't dangle in
        // between.
        SetGfxDevice(nullptr);
        device.reset();
        gGraphicsCaps = GraphicsCaps();
    }

    // Makes a texture whose whole image memory, mip levels included, is 0x40, a value later tests
    // calculate with. The caller destroys it with DestroySingleObject. EXPECT_TRUE is used because
    // ASSERT macros can't stand in a function that returns a value.
    static Texture2D* Make(int width, int height, int format = kTexFormatRGBA32, int flags = 0)
    {
        Texture2D* t = CreateTexture2DObject(4);
        EXPECT_TRUE(t->InitTexture(width, height, format, flags, 1));
        std::memset(t->GetRawImageData(), 0x40, size_t(t->GetCompleteImageSize()));
        return t;
    }
    // Replays the record to find the uploads to one texture: the name after the first comma of
    // each bind applies to the uploads that follow it. An upload is missed if its bind came before
    // the last gl.Clear(), because the replay starts with name 0.
    std::vector<std::string> UploadsTo(int name) const
    {
        std::vector<std::string> out;
        GLuint bound = 0;
        for (const std::string& c : gl.calls)
        {
            if (c.rfind("glBindTexture(", 0) == 0)
                bound = GLuint(std::stoul(c.substr(c.find(',') + 1)));
            else if (c.rfind("glTexImage2D(", 0) == 0 && bound == GLuint(name))
                out.push_back(c);
        }
        return out;
    }
};
} // namespace

TEST_F(TextureTest, InitTextureRanges)
{
    Texture2D* t = CreateTexture2DObject(4);
    EXPECT_TRUE(t->InitTexture(10000, 1, kTexFormatAlpha8));
    EXPECT_FALSE(t->InitTexture(10001, 1, kTexFormatAlpha8));
    EXPECT_EQ(1, log.CountOf("Texture has out of range widht / height"));
    EXPECT_EQ(10000, t->GetDataWidth()); // unchanged by the refusal
    EXPECT_FALSE(t->InitTexture(4, 4, 21));
    EXPECT_EQ(1, log.CountOf("TextureFormat is invalid!"));
    // One such image takes 10000 * 10000 * 16 = 1,600,000,000 bytes, which still fits a signed
    // 32-bit int. Two take 3,200,000,000, which doesn't.
    EXPECT_FALSE(t->InitTexture(10000, 10000, kTexFormatRGBAFloat, 0, 2)); // beyond 32 bits
    EXPECT_TRUE(t->InitTexture(256, 256, kTexFormatRGBA32, kTextureInitMipMaps));
    // The nine levels from 256x256 down to 1x1 hold 87381 pixels of 4 bytes.
    EXPECT_EQ(349524, t->GetCompleteImageSize());
    EXPECT_EQ(9, t->GetMipMapCount());
    DestroySingleObject(t);
}

TEST_F(TextureTest, PowerOfTwoUploadsOnce)
{
    Texture2D* t = Make(64, 64);
    t->UploadTexture(false);
    EXPECT_EQ(1u, gl.Count("glTexImage2D("));
    // A power-of-two size needs no padded copy, so both getters return the same GL name and one
    // upload serves both.
    EXPECT_EQ(t->GetTextureID(), t->GetUnscaledTextureID());
    EXPECT_FLOAT_EQ(1.0F / 64, t->GetTexelSizeX());
    DestroySingleObject(t);
}

TEST_F(TextureTest, NonPowerOfTwoUploadsScaledAndPadded)
{
    Texture2D* t = Make(100, 60);
    t->UploadTexture(false);
    // 100 and 60 round up to 128 and 64. The scaled picture and the padded one get separate GL
    // names, with one upload each.
    EXPECT_EQ(std::vector<std::string>{ C("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA, 128, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE) }, UploadsTo(t->GetTextureID()));
    EXPECT_NE(t->GetTextureID(), t->GetUnscaledTextureID());
    EXPECT_EQ(1u, UploadsTo(t->GetUnscaledTextureID()).size());
    EXPECT_EQ(128, t->GetGLWidth());
    DestroySingleObject(t);
}

TEST_F(TextureTest, CompressedNonPowerOfTwoLevelsUploadInsideTheirBuffers)
{
    // A 12x12 PVRTC or ETC texture with mip maps: its padded unscaled copy
    // once ran past its buffers (the sanitizer run shows it).
    for (int format : { kTexFormatPVRTC_RGB4, kTexFormatPVRTC_RGBA2, kTexFormatETC_RGB4, kTexFormatDXT5 })
    {
        // The levels below 12x12 are 6x6, 3x3 and 1x1. None of these is a whole number of 4x4
        // blocks, which is where block copies can leave their buffers.
        Texture2D* t = Make(12, 12, format, kTextureInitMipMaps);
        t->UploadTexture(false);
        EXPECT_TRUE(t->IsUploaded()) << format;
        EXPECT_EQ(16, t->GetGLWidth()) << format;
        DestroySingleObject(t);
    }
}

TEST_F(TextureTest, MasterTextureLimitStartsAtTheSecondLevel)
{
    Texture2D* t = Make(256, 256, kTexFormatRGBA32, kTextureInitMipMaps);
    t->UploadTexture(false);
    gl.Clear();
    Texture::SetMasterTextureLimit(1, true); // reloads every texture in memory
    const std::vector<std::string> uploads = UploadsTo(t->GetTextureID());
    // 256x256 has nine levels. Leaving out the first gives eight uploads, and the 128x128 level
    // becomes GL level 0.
    ASSERT_EQ(8u, uploads.size());
    EXPECT_EQ(C("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE), uploads[0]);
    DestroySingleObject(t);
}

TEST_F(TextureTest, NonReadableTexturesDropTheirPixelsAfterUpload)
{
    Texture2D* t = Make(4, 4);
    t->SetIsReadable(false);
    t->UploadTexture(false);
    EXPECT_EQ(nullptr, t->GetRawImageData());
    EXPECT_EQ(0, t->GetCompleteImageSize());
    const ColorRGBAf red(1, 0, 0, 1);
    // With the pixel memory gone, the write has to be turned away with a message instead of
    // reaching a null pointer.
    t->SetPixels(0, 0, 1, 1, 1, &red);
    EXPECT_EQ(1u, log.CountContaining("is not readable, the texture memory can not be accessed from scripts."));
    DestroySingleObject(t);
}

TEST_F(TextureTest, SetPixelsAndApply)
{
    Texture2D* t = Make(4, 4, kTexFormatARGB32, kTextureInitMipMaps);
    const ColorRGBAf colors[4] = { { 1, 0, 0, 1 }, { 1, 0, 0, 1 }, { 1, 0, 0, 1 }, { 1, 0, 0, 1 } };
    t->SetPixels(0, 0, 1, 1, 1, colors);
    // ARGB32 stores alpha first, so byte 1 of a pixel is red.
    EXPECT_EQ(255, t->GetRawImageData()[1]);
    // A 4x4 texture has levels 0 to 2, so 3 is the first invalid one.
    t->SetPixels(0, 0, 1, 1, 1, colors, 3);
    EXPECT_EQ(1, log.CountOf("Invalid mip level"));
    t->Apply(true, false);
    EXPECT_TRUE(t->IsUploaded());
    EXPECT_EQ(3u, UploadsTo(t->GetTextureID()).size());
    // Mip level 1's first pixel averages red with the 0x40 fill.
    EXPECT_EQ(112, t->GetRawImageData()[16 * 4 + 1]);
    // The second argument gives up the readable copy after the upload, so the Apply that follows
    // is refused and logged.
    t->Apply(false, true);
    EXPECT_FALSE(t->GetIsReadable());
    EXPECT_TRUE(t->IsUnreloadable());
    t->Apply(false, false);
    EXPECT_EQ(1u, log.CountContaining("is not readable"));
    DestroySingleObject(t);
}

TEST_F(TextureTest, ApplyOnCompressedTextureKeepsItsMipMaps)
{
    Texture2D* t = Make(8, 8, kTexFormatDXT1, kTextureInitMipMaps);
    t->Apply(true, false);
    // Apply(true, ...) asks for a mip map rebuild, but for a compressed format it has to be passed
    // over without this message and still upload the stored levels.
    EXPECT_EQ(0, log.CountOf("Rebuilding mipmaps of compressed textures is not supported"));
    EXPECT_TRUE(t->IsUploaded());
    DestroySingleObject(t);
}

TEST_F(TextureTest, AnisotropyUnderTheUserLimits)
{
    struct Case
    {
        int mode, filter, aniso, expected;
    };
    // In these cases mode 0, filter 0 or a level of 0 gives 1. Mode 1 uses the texture's own
    // level, with 20 cut to 16. Mode 2 raises a low level, 2 to 9, but leaves 12 as it is.
    const Case cases[] = {
        { 1, 1, 0, 1 }, { 1, 0, 8, 1 }, { 2, 0, 8, 1 }, { 2, 1, 2, 9 }, { 1, 1, 20, 16 }, { 1, 1, 4, 4 }, { 0, 2, 8, 1 }, { 2, 1, 12, 12 },
    };
    for (const Case& c : cases)
    {
        Texture::SetAnisotropicFilteringMode(c.mode);
        GLTextureSettings s;
        s.m_FilterMode = c.filter;
        s.m_Aniso = c.aniso;
        EXPECT_EQ(c.expected, s.GetEffectiveAniso()) << c.mode << " " << c.filter << " " << c.aniso;
    }
}

TEST_F(TextureTest, ChangingTheAnisotropicModeReappliesEveryTexture)
{
    Texture2D* t = Make(4, 4);
    t->GetSettings().m_Aniso = 2;
    t->UploadTexture(false);
    gl.Clear();
    Texture::SetAnisotropicFilteringMode(2);
    // The texture's own level of 2 becomes 9 in mode 2, and it is sent to GL without a new upload
    // being asked for. Setting the same mode again makes no calls.
    EXPECT_TRUE(gl.Has(C("glTexParameterf", GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 9.0F)));
    gl.Clear();
    Texture::SetAnisotropicFilteringMode(2);
    EXPECT_TRUE(gl.calls.empty());
    DestroySingleObject(t);
}

TEST_F(TextureTest, UserAnisoLimitsOutsideTheRangeAreReportedAndStored)
{
    TextureSettings::SetAnisoLimits(0, 17);
    EXPECT_EQ(1, log.CountOf("gUserMinAniso < 1"));
    EXPECT_EQ(1, log.CountOf("gUserMaxAniso > 16"));
    EXPECT_EQ(0, TextureSettings::GetUserMinAniso());
    // The limits are static and TearDown doesn't reset them, so without this line later tests
    // would run with 0 and 17.
    TextureSettings::SetAnisoLimits(1, 16);
}

TEST_F(TextureTest, SameFilterTwiceMakesNoGLCall)
{
    Texture2D* t = Make(4, 4);
    t->UploadTexture(false);
    gl.Clear();
    // Filter 1 and wrap 0 are already in force on the new texture, so neither setter has anything
    // to send.
    t->SetFilterMode(1);
    t->SetWrapMode(0);
    EXPECT_TRUE(gl.calls.empty());
    t->SetFilterMode(0);
    EXPECT_TRUE(gl.Has(C("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST)));
    DestroySingleObject(t);
}

inline namespace texture_tests
{
// Records what a texture tells its environments. The -1 start values differ from those sent in the
// test, so a missing notification shows. The node holds the base class pointer, through which the
// texture makes its calls.
struct FakeEnvironment : TextureEnvironmentUser
{
    IntrusiveListNode node{ static_cast<TextureEnvironmentUser*>(this) };
    float bias = -1, scaleX = -1, scaleY = -1;
    void SetTextureMipBias(float b) override { bias = b; }
    void SetTextureUVScale(float x, float y) override
    {
        scaleX = x;
        scaleY = y;
    }
};
} // namespace

TEST_F(TextureTest, EnvironmentsHearOfBiasAndScaleUntilTheTextureDies)
{
    Texture2D* t = Make(4, 4);
    FakeEnvironment a, b;
    t->GetTexEnvUsers().PushBack(a.node);
    t->GetTexEnvUsers().PushBack(b.node);
    // Writing the setting tells nobody; the environments hear of it from the Notify call.
    t->GetSettings().m_MipBias = 0.5F;
    t->NotifyMipBiasChanged();
    EXPECT_EQ(0.5F, a.bias);
    EXPECT_EQ(0.5F, b.bias);
    t->SetUVScale(0.25F, 0.5F);
    t->NotifyUVScaleChanged();
    EXPECT_EQ(0.25F, b.scaleX);
    // The nodes live inside a and b on the stack, and the list merely links them. The dying
    // texture has to unlink them, or they would point into freed memory.
    DestroySingleObject(t);
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_FALSE(b.node.IsInList());
}

TEST_F(TextureTest, StoredFilterAndWrapAreClampedOnLoad)
{
    Texture2D* t = Make(4, 4);
    t->GetSettings().m_FilterMode = 5;
    t->GetSettings().m_WrapMode = -1;
    // Values outside the range move to its nearest end: filter 5 becomes 2 and wrap -1 becomes 0.
    t->CheckConsistency();
    EXPECT_EQ(2, t->GetFilterMode());
    EXPECT_EQ(0, t->GetWrapMode());
    DestroySingleObject(t);
}

// ---------------------------------------------------------------------------
// Stored form

TEST_F(TextureTest, TransferRoundTripAndStoredDimensionOne)
{
    Texture2D* t = Make(8, 4, kTexFormatRGB24, kTextureInitMipMaps);
    t->SetName("bricks");
    // As 7 is odd, the pattern takes 256 different values before it repeats, so shifted data fails
    // the comparison.
    for (int i = 0; i < t->GetCompleteImageSize(); ++i)
        t->GetRawImageData()[i] = uint8_t(i * 7);
    TransferTest::Bytes bytes = TransferTest::WriteObject(*t);
    // name (4 + 6 + pad 2) + 4 ints + 3 bools + pad + 2 ints + settings + lightmap + size + data padded
    const int dataSize = t->GetCompleteImageSize();
    EXPECT_EQ(size_t(12 + 16 + 4 + 8 + 16 + 4 + 4 + ((dataSize + 3) & ~3)), bytes.size());

    // Dimension is the 11th field: patch it to 1, as old files store it.
    const size_t dimensionAt = 12 + 16 + 4 + 4;
    // The field is a little-endian int holding a small value, so changing its lowest byte changes
    // the whole number. The texture read back still has to report dimension 2.
    bytes[dimensionAt] = 1;
    Texture2D* read = CreateTexture2DObject(4);
    ASSERT_TRUE(TransferTest::ReadObject(bytes, *read));
    EXPECT_EQ(8, read->GetDataWidth());
    EXPECT_EQ(0, std::memcmp(t->GetRawImageData(), read->GetRawImageData(), size_t(dataSize)));
    read->UploadTexture(false);
    EXPECT_EQ(2, read->GetDimension());
    DestroySingleObject(read);
    DestroySingleObject(t);
}

TEST_F(TextureTest, DamagedStoredSizesKeepNoData)
{
    Texture2D* t = Make(8, 8, kTexFormatRGBA32);
    const TransferTest::Bytes good = TransferTest::WriteObject(*t);
    struct Damage
    {
        size_t offset;
        int32_t value;
    };
    const size_t base = 4 + 0; // empty name: length only
    // Offsets count from the end of the empty name. The good data is 8 * 8 * 4 = 256 bytes: width
    // 16 or two images would need 512, and RGB24 just 192.
    const Damage damages[] = {
        { base + 0, 16 },      // width says 16, data holds 8x8
        { base + 8, 100 },     // complete image size
        { base + 12, 21 },     // invalid format
        { base + 12, 3 },      // RGB24: the data is too large for it
        { base + 20, 2 },      // two images, one image of data
        { base + 0, -4 },      // negative width
    };
    for (const Damage& d : damages)
    {
        log.Clear();
        // Each case starts from a fresh copy, so just one field is wrong at a time.
        TransferTest::Bytes bytes = good;
        std::memcpy(&bytes[d.offset], &d.value, 4);
        Texture2D* read = CreateTexture2DObject(4);
        TransferTest::ReadObject(bytes, *read);
        EXPECT_EQ(nullptr, read->GetRawImageData()) << d.offset << "=" << d.value;
        EXPECT_EQ(1u, log.CountContaining("does not match its size and format")) << d.offset << "=" << d.value;
        read->UploadTexture(false); // nothing to read past
        DestroySingleObject(read);
    }
    DestroySingleObject(t);
}

// ---------------------------------------------------------------------------
// Loaded-texture queue

inline namespace texture_tests
{
// The observer is a plain function pointer and can't capture anything, so what it sees goes into
// this static list.
std::vector<std::pair<Texture2D*, bool>>& ObservedUploads()
{
    static std::vector<std::pair<Texture2D*, bool>> seen;
    return seen;
}
void Observe(Texture2D* t, bool locked)
{
    ObservedUploads().push_back({ t, locked });
}
} // namespace

TEST_F(TextureTest, LargeQueuedBatchesUploadUnderTheLock)
{
    Texture2D::SetQueuedUploadObserver(&Observe);
    struct Batch
    {
        int first, second;
        bool locked;
    };
    // Alpha8 textures whose complete sizes are the batch's byte counts.
    for (const Batch& b : { Batch{ 300000, 300000, true }, Batch{ 200000, 300000, false } })
    {
        ObservedUploads().clear();
        Texture2D* a = Make(b.first / 1000, 1000, kTexFormatAlpha8);
        Texture2D* c = Make(b.second / 1000, 1000, kTexFormatAlpha8);
        std::thread loader([&] {
            a->WakeUpOnLoadThread();
            c->WakeUpOnLoadThread();
        });
        // Joining first makes sure both textures are queued before the upload. They were queued
        // one after the other by a single thread, so a has to come out first.
        loader.join();
        Texture2D::UploadLoadedTextureQueue();
        ASSERT_EQ(2u, ObservedUploads().size());
        EXPECT_EQ(a, ObservedUploads()[0].first);
        EXPECT_EQ(b.locked, ObservedUploads()[0].second) << b.first << "+" << b.second;
        EXPECT_TRUE(a->IsUploaded());
        DestroySingleObject(a);
        DestroySingleObject(c);
    }
    // The observer is static too and would go on being called in later tests.
    Texture2D::SetQueuedUploadObserver(nullptr);
}

TEST_F(TextureTest, ATextureDestroyedWhileQueuedLeavesTheQueue)
{
    Texture2D* t = Make(4, 4);
    t->WakeUpOnLoadThread();
    // Destroying the texture has to take it off the queue, or the upload below would follow a
    // pointer to freed memory.
    DestroySingleObject(t);
    Texture2D::UploadLoadedTextureQueue(); // must not touch the dead texture
}

TEST_F(TextureTest, ExtractImageScalesAndDecodes)
{
    Texture2D* t = Make(8, 8, kTexFormatRGBA32, kTextureInitMipMaps);
    uint8_t out[4 * 4 * 4];
    // The target is half the source size, with rows of 4 * 4 = 16 bytes. As all source bytes are
    // 0x40, the expected value doesn't depend on the scaling method.
    ImageReference dst(4, 4, 16, kTexFormatRGBA32, out);
    EXPECT_TRUE(t->ExtractImage(dst));
    EXPECT_EQ(0x40, out[0]);
    DestroySingleObject(t);

    // A texture that was not initialised has no image, so extraction returns false and logs.
    Texture2D* none = CreateTexture2DObject(4);
    EXPECT_FALSE(none->ExtractImage(dst));
    EXPECT_EQ(1, log.CountOf("Texture is not accessible."));
    DestroySingleObject(none);
}
