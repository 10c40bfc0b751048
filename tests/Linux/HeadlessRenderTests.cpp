#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "tests/GfxDevice/GLRecorder.h"
#include "tests/Support/HeadlessDevice.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const int kSize = 64;

struct Pixel
{
    int r, g, b, a;
};

// Real GL on the headless (EGL surfaceless + framebuffer object) context.
class HeadlessRenderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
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
        device->InvalidateState();
        device->SetViewport(0, 0, kSize, kSize);
    }

    std::vector<uint8_t> ReadAll()
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(device->ReadPixels(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    static Pixel At(const std::vector<uint8_t>& p, int x, int y)
    {
        const uint8_t* q = &p[(y * kSize + x) * 4];
        return Pixel{ q[0], q[1], q[2], q[3] };
    }

    int MakeSolidTexture(uint8_t r, uint8_t g, uint8_t b)
    {
        // Texture upload is not the device's here: make the GL texture
        // directly under an engine-allocated name.
        const int name = device->CreateTextureID() + 1000;
        const uint8_t texels[16] = { r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255 };
        GLESFunctions& gl = *gGLES;
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, name);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        device->InvalidateState(); // the binding above went around the cache
        device->SetViewport(0, 0, kSize, kSize);
        return name;
    }

    static GfxDevice* sDevice;
    GfxDevice* device = nullptr;
};

GfxDevice* HeadlessRenderTest::sDevice = nullptr;

#define EXPECT_PIXEL_NEAR(p, R, G, B, tol)           \
    do                                               \
    {                                                \
        EXPECT_NEAR((p).r, (R), (tol)) << "red";     \
        EXPECT_NEAR((p).g, (G), (tol)) << "green";   \
        EXPECT_NEAR((p).b, (B), (tol)) << "blue";    \
    } while (0)

const float kIdentity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
}

TEST_F(HeadlessRenderTest, CapabilitiesDetectedOnTheSoftwareRenderer)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    EXPECT_NE(caps.rendererString.find("llvmpipe"), std::string::npos) << caps.rendererString;
    EXPECT_NE(caps.driverVersionString.find("OpenGL ES-CM 1.1"), std::string::npos);
    EXPECT_EQ(caps.maxTexUnits, 8);
    EXPECT_TRUE(caps.hasAnisoFilter);
    EXPECT_GT(caps.maxAnisoLevel, 1);
    EXPECT_TRUE(caps.hasMipLevelBias);
    EXPECT_TRUE(caps.hasMipMaxLevel);
    EXPECT_EQ(caps.npotSupport, 2);
    // Listed, but a GL ES 1 context of this driver refuses to make array
    // objects: detection probes and reports them missing.
    EXPECT_FALSE(caps.hasVertexArrayObject);
    EXPECT_TRUE(caps.hasDepth24);
    EXPECT_FALSE(caps.isPowerVR);
    // DXT1 is listed, but this driver's GL ES 1 context refuses the format
    // on upload: detection probes it and reports it missing.
    EXPECT_FALSE(caps.supportsTextureFormat[10]);
    EXPECT_FALSE(caps.supportsTextureFormat[11]); // full S3TC is not offered
    EXPECT_TRUE(caps.supportsTextureFormat[34]);  // ETC1
    EXPECT_FALSE(caps.supportsTextureFormat[30]); // PVRTC
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[4]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[5]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[6]);
    EXPECT_GE(caps.maxTextureSize, 2048);
    // The probe left the screen target bound.
    GLint bound = -1;
    gGLES->glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EXPECT_EQ((unsigned)bound, GetScreenFramebuffer());
}

TEST_F(HeadlessRenderTest, ClearReadsBackExactly)
{
    const float color[4] = { 1.0F, 0.5F, 0.0F, 1.0F };
    device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0F, 0);
    std::vector<uint8_t> p = ReadAll();
    const Pixel c = At(p, 10, 50);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 128);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 255);
}

// A lit, fogged mesh with two texture stages from a vertex buffer on the
// left, a vertex-coloured quad from the dynamic buffer on the right.
TEST_F(HeadlessRenderTest, MeshAndDynamicQuadWithLightingFogAndCombiners)
{
    const int tex0 = MakeSolidTexture(255, 128, 128);
    const int tex1 = MakeSolidTexture(0, 64, 0);

    // Mesh: the left half of the screen, facing the viewer.
    float positions[12] = { -1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0 };
    float normals[12] = { 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1 };
    float uvs[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
    uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    VertexBufferData data;
    data.channel[kVertexChannelVertex] = positions;
    data.channel[kVertexChannelNormal] = normals;
    data.channel[kVertexChannelTexCoord0] = uvs;
    data.vertexCount = 4;
    data.indices = indices;
    data.indexSize = 2;
    data.indexCount = 6;
    std::unique_ptr<VBO> vbo(device->CreateVBO());
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    ASSERT_FALSE(vbo->IsVertexBufferLost());

    ChannelAssigns meshChannels;
    meshChannels.Bind(kVertexChannelVertex, kVertexTargetPosition);
    meshChannels.Bind(kVertexChannelNormal, kVertexTargetNormal);
    meshChannels.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
    meshChannels.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0 + 1);

    // Stage 0: texture x lit colour; stage 1: texture + previous.
    TextureStage stages[2];
    stages[0].binding.Set(tex0, kTexDim2D, 0, true, nullptr, 0.0F);
    stages[0].colorCombiner = MakeCombinerWord(kCombModulate, kCombSrcTexture, kCombOpSrcColor, kCombSrcPrimaryColor, kCombOpSrcColor);
    stages[0].alphaCombiner = MakeCombinerWord(kCombReplace, kCombSrcPrimaryColor, kCombOpSrcAlpha, kCombSrcPrevious, kCombOpSrcAlpha);
    stages[1].binding.Set(tex1, kTexDim2D, 0, true, nullptr, 0.0F);
    stages[1].colorCombiner = MakeCombinerWord(kCombAdd, kCombSrcTexture, kCombOpSrcColor, kCombSrcPrevious, kCombOpSrcColor);
    stages[1].alphaCombiner = MakeCombinerWord(kCombReplace, kCombSrcPrevious, kCombOpSrcAlpha, kCombSrcPrevious, kCombOpSrcAlpha);
    TextureCombiners* twoStages = device->CreateTextureCombiners(2, stages, nullptr, false, false);
    TextureCombiners* noStages = device->CreateTextureCombiners(0, stages, nullptr, false, false);
    ASSERT_NE(twoStages, nullptr);
    ASSERT_NE(noStages, nullptr);

    GfxRasterState rasterDesc;
    rasterDesc.cullMode = kCullOff;
    const DeviceRasterState* raster = device->CreateRasterState(rasterDesc);
    const DeviceDepthState* depth = device->CreateDepthState(GfxDepthState());
    const DeviceBlendState* blend = device->CreateBlendState(GfxBlendState());

    // The eye looks down -z; the mesh sits half a unit in front of it.
    float world[16];
    std::memcpy(world, kIdentity, sizeof(world));
    world[14] = -0.5F;

    GfxVertexLight light = {};
    light.position[2] = -1.0F; // directional, travelling away from the viewer
    light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1.0F;
    light.spotAngle = -1.0F;
    const float black[4] = { 0, 0, 0, 0 };
    const float diffuse[4] = { 0.5F, 0.25F, 1.0F, 1.0F };
    GfxFogParams fog = { kFogLinear, { 0.0F, 1.0F, 0.0F, 1.0F }, 0.0F, 1.0F, 0.0F };

    auto renderFrame = [&]() {
        const float clearColor[4] = { 0, 0, 0, 1 };
        device->Clear(kGfxClearColor | kGfxClearDepth, clearColor, 1.0F, 0);
        device->SetRasterState(raster);
        device->SetDepthState(depth);
        device->SetBlendState(blend, 0.0F);
        device->DisableScissor();
        device->SetProjectionMatrix(kIdentity);
        device->SetViewMatrix(kIdentity);
        device->SetWorldMatrix(world);

        device->SetAmbient(black);
        device->SetLighting(true, kColorMatDisabled);
        device->SetMaterial(black, diffuse, black, black, 0.0F);
        device->SetLight(0, light);
        device->DisableLights(1);
        device->SetFog(fog);
        device->SetTextureCombiners(twoStages, nullptr);
        vbo->DrawVBO(meshChannels, 0, 6, false, 2, 0, 4, 0);

        // The quad: unlit, unfogged, untextured vertex colours.
        device->SetLighting(false, kColorMatDisabled);
        device->DisableFog();
        device->SetTextureCombiners(noStages, nullptr);
        device->SetWorldMatrix(kIdentity);
        DynamicVBO& dyn = device->GetDynamicVBO();
        void* vb = nullptr;
        void* ib = nullptr;
        const unsigned mask = kVertexChannelMaskVertex | kVertexChannelMaskColor;
        ASSERT_TRUE(dyn.GetChunk(mask, 4, 0, kDrawQuads, &vb, &ib));
        struct QuadVertex { float x, y, z; uint8_t c[4]; };
        static_assert(sizeof(QuadVertex) == 16, "stride of position + colour");
        QuadVertex* q = static_cast<QuadVertex*>(vb);
        const float corners[4][2] = { { 0, -1 }, { 1, -1 }, { 1, 1 }, { 0, 1 } };
        for (int i = 0; i < 4; ++i)
            q[i] = QuadVertex{ corners[i][0], corners[i][1], 0.0F, { 255, 0, 128, 255 } };
        dyn.ReleaseChunk(4, 0);
        ChannelAssigns quadChannels;
        quadChannels.Bind(kVertexChannelVertex, kVertexTargetPosition);
        quadChannels.Bind(kVertexChannelColor, kVertexTargetColor);
        dyn.DrawChunk(quadChannels, 2);
    };

    device->GetStats().ResetFrame();
    renderFrame();
    EXPECT_EQ(device->GetStats().draw.calls, 2);
    EXPECT_EQ(device->GetStats().draw.tris, 4);
    std::vector<uint8_t> first = ReadAll();

    // Lit: diffuse x (N.L = 1) = (0.5, 0.25, 1.0); stage 0 x (1, 0.502, 0.502)
    // = (0.5, 0.125, 0.502); stage 1 + (0, 0.251, 0) = (0.5, 0.376, 0.502);
    // linear fog at depth 0.5 of 0..1 mixes half with green: (0.25, 0.688, 0.251).
    EXPECT_PIXEL_NEAR(At(first, 16, 32), 64, 175, 64, 3);
    EXPECT_PIXEL_NEAR(At(first, 48, 32), 255, 0, 128, 0);

    // The same frame again renders the same bytes.
    renderFrame();
    EXPECT_EQ(ReadAll(), first);

    // A repeated identical state request reaches GL not at all.
    {
        GLRecorder recorder(true);
        device->SetRasterState(raster);
        device->SetDepthState(depth);
        device->SetBlendState(blend, 0.0F);
        device->SetAmbient(black);
        device->SetLighting(false, kColorMatDisabled);
        device->DisableFog();
        device->DisableLights(1);
        device->DisableScissor();
        EXPECT_TRUE(recorder.calls.empty()) << recorder.Joined();
    }

    device->DeleteTextureCombiners(twoStages);
    device->DeleteTextureCombiners(noStages);
    device->DeleteTexture(tex0);
    device->DeleteTexture(tex1);
}

// A strip cut at its batch limit still draws the triangles across the cut.
TEST_F(HeadlessRenderTest, ImmediateStripSplitKeepsTheBridgingTriangles)
{
    const float clearColor[4] = { 0, 0, 0, 1 };
    device->Clear(kGfxClearColor | kGfxClearDepth, clearColor, 1.0F, 0);
    GfxRasterState rasterDesc;
    rasterDesc.cullMode = kCullOff;
    GfxDepthState depthDesc;
    depthDesc.depthFunc = kFuncDisabled;
    device->SetRasterState(device->CreateRasterState(rasterDesc));
    device->SetDepthState(device->CreateDepthState(depthDesc));
    device->SetBlendState(device->CreateBlendState(GfxBlendState()), 0.0F);
    device->SetProjectionMatrix(kIdentity);
    device->SetViewMatrix(kIdentity);
    device->SetLighting(false, kColorMatDisabled);
    device->DisableFog();
    TextureStage unused;
    TextureCombiners* none = device->CreateTextureCombiners(0, &unused, nullptr, false, false);
    device->SetTextureCombiners(none, nullptr);

    // 150 columns of a horizontal band; columns 0..125 are the first batch
    // (252 vertices), and a wide gap lies between columns 125 and 126.
    device->ImmediateBegin(kPrimitiveTriangleStripDeprecated);
    device->ImmediateColor(1, 1, 1, 1);
    for (int k = 0; k < 150; ++k)
    {
        const float x = k <= 125 ? -1.0F + k * 0.005F : (k - 126) * 0.005F;
        device->ImmediateVertex(x, -0.25F, 0.0F);
        device->ImmediateVertex(x, 0.25F, 0.0F);
    }
    device->ImmediateEnd();
    device->DeleteTextureCombiners(none);

    std::vector<uint8_t> p = ReadAll();
    EXPECT_PIXEL_NEAR(At(p, 8, 32), 255, 255, 255, 0);  // first batch
    EXPECT_PIXEL_NEAR(At(p, 26, 32), 255, 255, 255, 0); // across the cut (x about -0.19)
    EXPECT_PIXEL_NEAR(At(p, 33, 32), 255, 255, 255, 0); // second batch
    EXPECT_PIXEL_NEAR(At(p, 26, 50), 0, 0, 0, 0);       // outside the band
}
