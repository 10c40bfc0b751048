/*
 * Bends a two-bone bar by 90 degrees at its joint, draws it on a headless device and checks single
 * pixels of the image read back. The device is shared by the whole suite: it is started once, held
 * in a static pointer and stopped at the end. The test sets up a flat white pass over a black
 * clear, so a covered pixel can be told by its red byte alone.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Filters/Deformation/SkinningTestSupport.h"
#include "tests/Support/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

inline namespace skinned_mesh_headless_tests
{
const int kSize = 64;

class SkinnedMeshHeadlessTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartEngineForComponentTests();
        sDevice = StartHeadlessDevice(kSize, kSize);
        ASSERT_NE(sDevice, nullptr);
    }
    static void TearDownTestSuite()
    {
        StopHeadlessDevice(sDevice);
    }
    static GfxDevice* sDevice;
};
GfxDevice* SkinnedMeshHeadlessTest::sDevice = nullptr;

// World x in [-1, 3] and y in [-1.5, 2.5] onto the 64 x 64 target: 16 pixels a unit.
Matrix4x4f Ortho()
{
    Matrix4x4f m;
    m.SetOrtho(-1, 3, -1.5F, 2.5F, -1, 1);
    return m;
}
} // namespace

TEST_F(SkinnedMeshHeadlessTest, TwoBoneBarBentAtItsJointDrawsTheBentShape)
{
    TwoBoneBar bar;
    // Half the angle, as a quaternion wants it: 90 * pi / 360 is pi / 4, so sine and cosine are
    // both about 0.7071.
    const float h = 90.0F * 3.14159265358979F / 360.0F;
    bar.Bone(1).SetLocalRotation(Quaternionf(0, 0, std::sin(h), std::cos(h)));

    GfxDevice& device = *sDevice;
    device.InvalidateState();
    device.SetViewport(0, 0, kSize, kSize);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearColor | kGfxClearDepth, black, 1.0F, 0);
    GfxRasterState raster;
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetDepthState(device.CreateDepthState(GfxDepthState()));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0F);
    device.DisableScissor();
    device.SetProjectionMatrix(Ortho());
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.SetLighting(false, kColorMatDisabled);
    device.DisableFog();
    TextureStage stages[1];
    TextureCombiners* none = device.CreateTextureCombiners(0, stages, nullptr, false, false);
    device.SetTextureCombiners(none, nullptr);
    const float white[4] = {1, 1, 1, 1};
    device.SetColor(white);

    ChannelAssigns channels;
    channels.Bind(kVertexChannelVertex, kVertexTargetPosition);
    // Zeroed just before the draw, so the counts below belong to the bar alone: its 12 indices
    // make the 4 triangles.
    device.GetStats().ResetFrame();
    bar.renderer->RendererBecameVisible();
    bar.renderer->Render(0, channels);
    EXPECT_EQ(device.GetStats().draw.calls, 1);
    EXPECT_EQ(device.GetStats().draw.tris, 4);

    std::vector<uint8_t> pixels(kSize * kSize * 4);
    ASSERT_TRUE(device.ReadPixels(0, 0, kSize, kSize, pixels.data()));
    auto lit = [&](float x, float y) {
        // Applies the mapping of Ortho() by hand: (1.8, 0) gives px = int(2.8 * 16) = 44 and py =
        // 24. Row 0 is the bottom of the view, y = -1.5.
        const int px = int((x + 1) * 16), py = int((y + 1.5F) * 16);
        return pixels[(py * kSize + px) * 4] == 255;
    };
    // The left half stays where it was; the right half turned up about x = 1.
    EXPECT_TRUE(lit(0.3F, 0));
    EXPECT_TRUE(lit(0.3F, -0.3F));
    EXPECT_TRUE(lit(1.0F, 0.6F));
    EXPECT_TRUE(lit(1.0F, 0.95F));
    EXPECT_FALSE(lit(1.8F, 0)) << "where the straight bar would be";
    EXPECT_FALSE(lit(1.6F, -0.3F));
    EXPECT_FALSE(lit(0.2F, 0.8F));
    EXPECT_FALSE(lit(-0.3F, 0));
    EXPECT_FALSE(lit(1.0F, 1.3F));
    device.DeleteTextureCombiners(none);
}
