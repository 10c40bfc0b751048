// Built-in generated textures, on a recording device.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/GfxDevice/GLRecorder.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"
#include <gtest/gtest.h>
#include <memory>

inline namespace generated_textures_tests
{
// Gives each test its own device, with GL calls recorded and log messages captured. The
// capabilities and the current device are globals, so both are put back afterwards and later tests
// do not inherit them.
class GeneratedTexturesTest : public ::testing::Test
{
protected:
    GLRecorder gl;
    LogCapture log;
    std::unique_ptr<GfxDevice> device;
    void SetUp() override
    {
        RegisterEngineClassesOnce();
        // Starting from default capabilities leaves volume textures and cube maps off, which the
        // tests below depend on.
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.maxTexUnits = 2;
        gGraphicsCaps.maxTextureSize = 2048;
        device.reset(new GfxDevice());
        SetGfxDevice(device.get());
    }
    void TearDown() override
    {
        // The order matters: the textures go while the device is still current, and the global
        // pointer is cleared before the device it points to is destroyed.
        CleanupBuiltinTextures();
        SetGfxDevice(nullptr);
        device.reset();
        gGraphicsCaps = GraphicsCaps();
    }
};
} // namespace

TEST_F(GeneratedTexturesTest, BuiltinsHoldTheirPixelsAndBindings)
{
    BuildBuiltinTextures();
    Texture2D* white = GetWhiteTexture();
    ASSERT_NE(nullptr, white);
    EXPECT_EQ(13, white->GetHideFlags());
    EXPECT_EQ(255, white->GetRawImageData()[0]);
    EXPECT_TRUE(white->IsUploaded());

    Texture2D* attenuation = GetAttenuationTexture();
    ASSERT_NE(nullptr, attenuation);
    const uint8_t* a = attenuation->GetRawImageData();
    // The texture is 64 pixels wide and indexed as row * 64 + column. Three corners are 0 and the
    // pixel at row 32, column 32 is full.
    EXPECT_EQ(0, a[0]);
    EXPECT_EQ(0, a[63]);
    EXPECT_EQ(0, a[63 * 64 + 63]);
    EXPECT_EQ(255, a[32 * 64 + 32]);
    EXPECT_EQ(1, attenuation->GetWrapMode());

    Texture2D* light = GetLightAttenuationTexture();
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(kTexFormatAlpha8, light->GetTextureFormat());
    EXPECT_EQ(255, light->GetRawImageData()[0]);
    EXPECT_EQ(0, light->GetRawImageData()[1023]);

    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    int index = -1;
    // Asserted because index would otherwise stay -1 and read before the start of texEnvs.
    ASSERT_TRUE(FindBuiltinTextureParam("white", &index));
    EXPECT_EQ(white->GetTextureID(), values.texEnvs[index].textureID);
    ASSERT_TRUE(FindBuiltinTextureParam("vexel_LightmapInd", &index));
    EXPECT_EQ(GetBlackTextureID(), values.texEnvs[index].textureID);

    EXPECT_NE(0, GetBuiltinTextureForDimension(2));
    // Dimensions 2 and 5 share one texture, while a dimension without a suitable texture yields 0.
    EXPECT_EQ(GetBuiltinTextureForDimension(2), GetBuiltinTextureForDimension(5));
    EXPECT_EQ(0, GetBuiltinTextureForDimension(3)); // this device has no volume textures
    EXPECT_EQ(0, GetBuiltinTextureForDimension(4)); // nor cube maps
    EXPECT_EQ(0, GetBuiltinTextureForDimension(1));

    // Built once.
    const size_t calls = gl.calls.size();
    BuildBuiltinTextures();
    // A second build would add to the recorded GL calls, so an equal count shows that nothing was
    // created again.
    EXPECT_EQ(calls, gl.calls.size());
    EXPECT_EQ(0u, log.Count());
}

TEST_F(GeneratedTexturesTest, CubemapSizeRules)
{
    Cubemap* cube = static_cast<Cubemap*>(Object::CreateObjectFromClassID(ClassID_Cubemap, 0, nullptr, kCreateLocked));
    // Each refusal trips a single rule: 64x32 is not square, while 48x48 is square but not a power
    // of two.
    EXPECT_FALSE(cube->InitTexture(64, 32, kTexFormatRGBA32));
    EXPECT_EQ(1, log.CountOf("Cubemap faces must be square"));
    EXPECT_FALSE(cube->InitTexture(48, 48, kTexFormatRGBA32));
    EXPECT_EQ(1, log.CountOf("Texture has non-power of two size"));
    // The two refusals leave the object usable, so the same cubemap can now be initialised with a
    // valid size.
    EXPECT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, 0, 1));
    EXPECT_EQ(6, cube->GetImageCount());
    EXPECT_EQ(4, cube->GetDimension());
    cube->UploadTexture(false); // no cube textures here: nothing happens
    EXPECT_FALSE(cube->IsUploaded());
    DestroySingleObject(cube);
}
