/*
 * Checks that batching changes the number of draw calls and not the picture. A test fills an array
 * of batch instances, draws it with RenderMultiple between BeginFrame and EndFrame, draws the same
 * geometry piece by piece in a second frame and compares the two images byte for byte. The suite
 * shares one headless device, while the objects and meshes of a test are collected in the fixture
 * and destroyed after it.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include "tests/Support/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <vector>

inline namespace mesh_batching_headless_tests
{
const int kSize = 64;

class MeshBatchingHeadlessTest : public ::testing::Test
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
    void TearDown() override
    {
        // Objects go before the meshes their filters refer to. The test framework builds a new
        // fixture for each test, so the lists need no clearing.
        for (Vexel::GameObject* go : objects)
            DestroyObjectImmediate(go);
        for (Mesh* m : meshes)
            DestroySingleObject(m);
    }

    // Clears to black and sets up a flat white pass: 16 pixels a unit over
    // x and y in [0, 4].
    void BeginFrame()
    {
        GfxDevice& device = *sDevice;
        // State is set up from scratch in each frame, so the second image does not depend on what
        // the first draw left behind.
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
        Matrix4x4f ortho;
        ortho.SetOrtho(0, 4, 0, 4, -1, 1);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        device.SetLighting(false, kColorMatDisabled);
        device.DisableFog();
        TextureStage stages[1];
        m_Combiners = device.CreateTextureCombiners(0, stages, nullptr, false, false);
        device.SetTextureCombiners(m_Combiners, nullptr);
        const float white[4] = {1, 1, 1, 1};
        device.SetColor(white);
        // Comes last so that the count starts after the setup. Tests read it before they call
        // EndFrame.
        device.GetStats().ResetFrame();
    }
    std::vector<uint8_t> EndFrame()
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(sDevice->ReadPixels(0, 0, kSize, kSize, pixels.data()));
        // Made by BeginFrame, so the two calls belong in pairs: a second BeginFrame without this
        // would overwrite the only pointer to the first combiners.
        sDevice->DeleteTextureCombiners(m_Combiners);
        return pixels;
    }
    MeshRenderer* Renderer(Mesh* mesh)
    {
        Vexel::GameObject* go = MakeObject("Object", {"Transform", "MeshFilter", "MeshRenderer"});
        // Handed to TearDown, so callers must not destroy the object themselves.
        objects.push_back(go);
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
        return go->QueryComponent<MeshRenderer>();
    }

    static GfxDevice* sDevice;
    TextureCombiners* m_Combiners = nullptr;
    std::vector<Vexel::GameObject*> objects;
    std::vector<Mesh*> meshes;
};
GfxDevice* MeshBatchingHeadlessTest::sDevice = nullptr;

// A small right triangle of a quarter unit, with normals and uvs.
Mesh* MakeTriangleMesh(float x, float y)
{
    // The mesh is not registered anywhere here: the caller has to add it to meshes for TearDown to
    // destroy it.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f v[] = {{x, y, 0}, {x + 0.25F, y, 0}, {x, y + 0.25F, 0}};
    const Vector3f n[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Vector2f uv[] = {{0, 0}, {1, 0}, {0, 1}};
    mesh->SetVertices(v, 3);
    mesh->SetNormals(n, 3);
    mesh->SetUv(uv, 3);
    const UInt32 t[] = {0, 1, 2};
    mesh->SetTriangles(t, 3, 0, false);
    return mesh;
}

int LitPixels(const std::vector<uint8_t>& p)
{
    int n = 0;
    // Four bytes a pixel, of which the first decides: 255 for the white triangles, 0 for the
    // cleared background.
    for (size_t i = 0; i < p.size(); i += 4)
        n += p[i] == 255 ? 1 : 0;
    return n;
}
} // namespace

TEST_F(MeshBatchingHeadlessTest, DynamicBatchingDrawsTheSamePixelsWithFewerCalls)
{
    ChannelAssigns channels;
    channels.Bind(kVertexChannelVertex, kVertexTargetPosition);
    channels.Bind(kVertexChannelNormal, kVertexTargetNormal);
    channels.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
    Mesh* mesh = MakeTriangleMesh(0, 0);
    meshes.push_back(mesh);
    std::vector<BatchInstance> batch;
    for (int i = 0; i < 12; ++i)
    {
        // A grid of four columns and three rows: i = 6 lands at (2.5, 1.5). No two triangles
        // overlap, so the order of drawing cannot change the image.
        BatchInstance b;
        // Whole and half units: the world positions are exact either way.
        b.worldMatrix.SetTRS(Vector3f(float(i % 4) + 0.5F, float(i / 4) + 0.5F, 0), Quaternionf::identity(), Vector3f(2, 2, 1));
        b.renderer = Renderer(mesh);
        b.subsetIndex = 0;
        b.transformType = 2; // uniform scale
        batch.push_back(b);
    }

    BuildSettings* settings = static_cast<BuildSettings*>(Object::CreateObjectFromClassID(ClassID_BuildSettings, 0, nullptr, kCreateLocked));
    // RenderMultiple is steered through the settings in the context, so the test installs its own
    // and puts the previous manager back before destroying them.
    Object* previous = GetManagerPtrFromContext(ManagerContext::kBuildSettings);
    SetManagerInContext(ManagerContext::kBuildSettings, settings);

    settings->enableDynamicBatching = true;
    BeginFrame();
    MeshRenderer::RenderMultiple(batch.data(), int(batch.size()), channels);
    const int batchedCalls = sDevice->GetStats().draw.calls;
    const std::vector<uint8_t> batched = EndFrame();

    // The same instances are drawn again with only this switch changed, so a difference between
    // the images comes from batching.
    settings->enableDynamicBatching = false;
    BeginFrame();
    MeshRenderer::RenderMultiple(batch.data(), int(batch.size()), channels);
    const int separateCalls = sDevice->GetStats().draw.calls;
    const std::vector<uint8_t> separate = EndFrame();

    SetManagerInContext(ManagerContext::kBuildSettings, previous);
    DestroySingleObject(settings);

    EXPECT_EQ(batchedCalls, 1);
    EXPECT_EQ(separateCalls, 12);
    // Guards against two images that are equal because both are empty. Scaled by 2, a triangle has
    // legs of half a unit, 8 pixels, and covers about 32, so 20 leaves room for the edges.
    EXPECT_GT(LitPixels(batched), 12 * 20);
    EXPECT_TRUE(batched == separate) << "the batched frame differs from the one drawn object by object";
}

TEST_F(MeshBatchingHeadlessTest, StaticBatchDrawsTheSamePixelsAsItsSubsetsOneByOne)
{
    Mesh* combined = CreateObjectFromCode<Mesh>();
    meshes.push_back(combined);
    std::vector<Vector3f> v;
    const int kParts = 6;
    for (int s = 0; s < kParts; ++s)
    {
        // The integer division starts a new row after three parts: s = 4 gives (1.5, 2.5).
        const float x = 0.5F + float(s % 3), y = 0.5F + float(s / 3) * 2;
        v.push_back(Vector3f(x, y, 0));
        v.push_back(Vector3f(x + 0.5F, y, 0));
        v.push_back(Vector3f(x, y + 0.75F, 0));
    }
    combined->SetVertices(v.data(), int(v.size()));
    combined->SetSubMeshCount(kParts);
    for (int s = 0; s < kParts; ++s)
    {
        // Each part has three vertices of its own, shared with no other part: part 2 uses 6, 7 and
        // 8.
        const UInt32 t[] = {UInt32(s * 3), UInt32(s * 3 + 1), UInt32(s * 3 + 2)};
        combined->SetTriangles(t, 3, s, false);
    }
    ChannelAssigns channels;
    channels.Bind(kVertexChannelVertex, kVertexTargetPosition);
    std::vector<BatchInstance> batch;
    for (int s = 0; s < kParts; ++s)
    {
        MeshRenderer* r = Renderer(combined);
        // One renderer for each submesh, all on the same combined mesh, which is what lets the six
        // be drawn with a single call.
        r->SetSubsetIndices({UInt32(s)});
        BatchInstance b;
        // The combined vertices are already in world space, so a matrix other than the identity
        // would move the parts a second time.
        b.worldMatrix = Matrix4x4f::identity;
        b.renderer = r;
        b.subsetIndex = s;
        b.transformType = 0;
        batch.push_back(b);
    }

    BeginFrame();
    MeshRenderer::RenderMultiple(batch.data(), kParts, channels);
    const int batchedCalls = sDevice->GetStats().draw.calls;
    const std::vector<uint8_t> batched = EndFrame();

    BeginFrame();
    // The reference image bypasses the renderers and draws the submeshes directly, under the
    // identity world matrix set by BeginFrame.
    for (int s = 0; s < kParts; ++s)
        DrawMeshSubMesh(channels, *combined, s);
    const std::vector<uint8_t> separate = EndFrame();

    EXPECT_EQ(batchedCalls, 1);
    // Legs of 8 and 12 pixels cover about 48 pixels a part, so this fails if parts are lost in
    // bulk or nothing is drawn.
    EXPECT_GT(LitPixels(batched), kParts * 20);
    EXPECT_TRUE(batched == separate);
}
