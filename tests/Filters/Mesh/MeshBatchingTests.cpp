/*
 * Checks how mesh draws are merged, from the stitching of strip indices to the choice between one
 * combined draw and separate ones in MeshRenderer::RenderMultiple. The fixture installs a graphics
 * device, builds renderers around small generated meshes and destroys both after each test. Draw
 * resets the device's frame statistics, submits the instances and returns draw calls and batches
 * as a pair. Further counters are then read from the same device and describe the last Draw only.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/GfxDevice/GLRecorder.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline namespace mesh_batching_tests
{
// A mesh of `vertices` vertices (position, normal, uv) drawn as triangles
// over consecutive vertices, or as one strip of `indices` indices.
Mesh* MakeMesh(int vertices, bool strip = false, int indices = -1)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    std::vector<Vector3f> v(vertices), n(vertices, Vector3f(0, 0, 1));
    std::vector<Vector2f> uv(vertices);
    for (int i = 0; i < vertices; ++i)
    {
        v[i] = Vector3f(float(i % 7), float(i / 7), 0);
        uv[i] = Vector2f(float(i) / vertices, 0.5F);
    }
    mesh->SetVertices(v.data(), vertices);
    mesh->SetNormals(n.data(), vertices);
    mesh->SetUv(uv.data(), vertices);
    // Integer division drops the remainder for a list, so 301 vertices give 300 indices, a
    // multiple of three.
    if (indices < 0)
        indices = strip ? vertices : vertices / 3 * 3;
    std::vector<UInt32> idx(indices);
    for (int i = 0; i < indices; ++i)
        idx[i] = UInt32(i % vertices);
    // With 301 vertices the 300 indices would stop at vertex 299; the patched last index reaches
    // vertex 300.
    if (!strip && indices >= 3)
        idx[indices - 1] = UInt32(vertices - 1); // the submesh spans every vertex
    mesh->SetTriangles(idx.data(), indices, 0, strip);
    return mesh;
}

// The number of bound channels matters to the limit: 300 vertices still merge with these three,
// while the position-only test below merges meshes of 900.
ChannelAssigns PositionNormalUv()
{
    ChannelAssigns c;
    c.Bind(kVertexChannelVertex, kVertexTargetPosition);
    c.Bind(kVertexChannelNormal, kVertexTargetNormal);
    c.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
    return c;
}

struct MeshBatchingTest : ::testing::Test
{
    GLRecorder gl;
    std::unique_ptr<GfxDevice> device;
    std::vector<Vexel::GameObject*> objects;
    std::vector<Mesh*> meshes;

    void SetUp() override
    {
        StartEngineForComponentTests();
        // The caps are global, so they are rebuilt for each test, and before the device is
        // constructed.
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.maxTexUnits = 2;
        device.reset(new GfxDevice());
        SetGfxDevice(device.get());
    }
    void TearDown() override
    {
        // Objects go before the meshes their filters refer to, and both go while the device is
        // still installed.
        for (Vexel::GameObject* go : objects)
            DestroyObjectImmediate(go);
        for (Mesh* m : meshes)
            DestroySingleObject(m);
        SetGfxDevice(nullptr);
        device.reset();
    }
    // Makes a new object on each call, so several renderers can share one mesh. Only the object is
    // queued for destruction; the mesh has to be passed to Keep by the test.
    MeshRenderer* Renderer(Mesh* mesh)
    {
        Vexel::GameObject* go = MakeObject("Object", {"Transform", "MeshFilter", "MeshRenderer"});
        objects.push_back(go);
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
        return go->QueryComponent<MeshRenderer>();
    }
    Mesh* Keep(Mesh* m)
    {
        meshes.push_back(m);
        return m;
    }
    BatchInstance Instance(MeshRenderer* r, float x, int type = 0, int subset = 0)
    {
        BatchInstance b;
        b.worldMatrix.SetTranslate(Vector3f(x, 0, 0));
        b.renderer = r;
        b.subsetIndex = subset;
        b.transformType = type;
        return b;
    }
    // Draw calls and batches of one RenderMultiple call.
    std::pair<int, int> Draw(const std::vector<BatchInstance>& batch, const ChannelAssigns& channels)
    {
        // Without the reset, a test that draws twice would see the sum of both draws.
        device->GetStats().ResetFrame();
        MeshRenderer::RenderMultiple(batch.data(), int(batch.size()), channels);
        return {device->GetStats().draw.calls, device->GetStats().draw.batches};
    }
};
} // namespace

TEST_F(MeshBatchingTest, StripsOfFiveAndFourStitchToTwelveIndices)
{
    Mesh* a = Keep(MakeMesh(5, true));
    Mesh* b = Keep(MakeMesh(4, true));
    std::uint16_t out[16] = {};
    // The call returns how many indices it added, stitches included: 5 here, then 7. The second
    // argument is the count already in the buffer and the last one is added to each index.
    int n = AppendSubMeshIndices(out, 0, *a, a->GetSubMesh(0), 0);
    n += AppendSubMeshIndices(out, n, *b, b->GetSubMesh(0), 10);
    ASSERT_EQ(n, 12);
    // The first strip ends after five indices, an odd count, so three stitches (4, 4, 10) follow.
    // The second strip then starts at position 8, an even one, and keeps its winding.
    const std::uint16_t want[12] = {0, 1, 2, 3, 4, 4, 4, 10, 10, 11, 12, 13};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], want[i]) << i;
}

TEST_F(MeshBatchingTest, ChannelVertexLimitDecidesDynamicBatching)
{
    const ChannelAssigns channels = PositionNormalUv();
    MeshRenderer* small = Renderer(Keep(MakeMesh(300)));
    MeshRenderer* small2 = Renderer(Keep(MakeMesh(300)));
    MeshRenderer* big = Renderer(Keep(MakeMesh(301)));
    MeshRenderer* big2 = Renderer(Keep(MakeMesh(301)));
    // One call and one batch mean the two meshes were merged; two calls and no batch, as for 301
    // vertices below, mean each was drawn alone.
    EXPECT_EQ(Draw({Instance(small, 0), Instance(small2, 10)}, channels), std::make_pair(1, 1));
    EXPECT_EQ(device->GetStats().draw.batchedCalls, 2);
    EXPECT_EQ(device->GetStats().draw.batchedVerts, 600);
    EXPECT_EQ(Draw({Instance(big, 0), Instance(big2, 10)}, channels), std::make_pair(2, 0));
}

TEST_F(MeshBatchingTest, TransformTypeChangeSplitsTheRun)
{
    const ChannelAssigns channels = PositionNormalUv();
    MeshRenderer* r[3] = {Renderer(Keep(MakeMesh(30))), Renderer(Keep(MakeMesh(30))), Renderer(Keep(MakeMesh(30)))};
    // Types 0, 8, 8 leave the first instance alone and merge the other two, hence two calls but
    // one batch.
    EXPECT_EQ(Draw({Instance(r[0], 0, 0), Instance(r[1], 5, 8), Instance(r[2], 10, 8)}, channels), std::make_pair(2, 1));
    EXPECT_EQ(device->GetStats().draw.batchedCalls, 2);
}

TEST_F(MeshBatchingTest, BuildFlagOffMeansNoDynamicRuns)
{
    const ChannelAssigns channels = PositionNormalUv();
    MeshRenderer* a = Renderer(Keep(MakeMesh(30)));
    MeshRenderer* b = Renderer(Keep(MakeMesh(30)));
    BuildSettings* settings = static_cast<BuildSettings*>(Object::CreateObjectFromClassID(ClassID_BuildSettings, 0, nullptr, kCreateLocked));
    Object* previous = GetManagerPtrFromContext(ManagerContext::kBuildSettings);
    SetManagerInContext(ManagerContext::kBuildSettings, settings);
    settings->enableDynamicBatching = false;
    // The same two renderers are drawn with the flag off and then on, so the flag alone accounts
    // for the change.
    EXPECT_EQ(Draw({Instance(a, 0), Instance(b, 5)}, channels), std::make_pair(2, 0));
    settings->enableDynamicBatching = true;
    EXPECT_EQ(Draw({Instance(a, 0), Instance(b, 5)}, channels), std::make_pair(1, 1));
    // The context must let go of the settings before they are destroyed. The checks above use
    // EXPECT, so a failure still reaches this restore.
    SetManagerInContext(ManagerContext::kBuildSettings, previous);
    DestroySingleObject(settings);
}

TEST_F(MeshBatchingTest, DynamicRunsStopBeforeSixteenBitIndicesOverflow)
{
    // 900 vertices each under a position-only pass, three indices each: the
    // index cap never bites, the 65535-vertex cap does after 72 meshes.
    ChannelAssigns position;
    position.Bind(kVertexChannelVertex, kVertexTargetPosition);
    Mesh* mesh = Keep(MakeMesh(900, false, 3));
    // The arithmetic below rests on this range, which the indices 0, 1 and 899 produce.
    ASSERT_EQ(mesh->GetSubMesh(0).vertexCount, 900U);
    std::vector<BatchInstance> batch;
    for (int i = 0; i < 80; ++i)
        batch.push_back(Instance(Renderer(mesh), float(i)));
    // 72 meshes give 64800 vertices and a 73rd would make 65700. The remaining 8 form a second run
    // that is a batch too, hence two of each.
    EXPECT_EQ(Draw(batch, position), std::make_pair(2, 2));
    EXPECT_EQ(device->GetStats().draw.batchedCalls, 80);
    EXPECT_EQ(device->GetStats().draw.verts, 80 * 900);
}

TEST_F(MeshBatchingTest, StaticallyBatchedSubsetsDrawOnceWithTheirOwnBuffer)
{
    // One combined mesh of three submeshes, each renderer drawing one.
    Mesh* combined = Keep(CreateObjectFromCode<Mesh>());
    std::vector<Vector3f> v;
    for (int i = 0; i < 9; ++i)
        v.push_back(Vector3f(float(i), float(i % 2), 0));
    combined->SetVertices(v.data(), 9);
    combined->SetSubMeshCount(3);
    for (int s = 0; s < 3; ++s)
    {
        const UInt32 t[] = {UInt32(s * 3), UInt32(s * 3 + 1), UInt32(s * 3 + 2)};
        combined->SetTriangles(t, 3, s, false);
    }
    ChannelAssigns position;
    position.Bind(kVertexChannelVertex, kVertexTargetPosition);
    std::vector<BatchInstance> batch;
    for (int s = 0; s < 3; ++s)
    {
        MeshRenderer* r = Renderer(combined);
        r->SetSubsetIndices({UInt32(s)});
        // Choosing a subset ties the renderer to the combined mesh: its key is the mesh's instance
        // ID, so all three renderers share one key.
        ASSERT_EQ(r->GetStaticBatchKey(), combined->GetInstanceID());
        batch.push_back(Instance(r, 0, 0, s));
    }
    EXPECT_EQ(Draw(batch, position), std::make_pair(1, 1));
    EXPECT_EQ(device->GetStats().draw.batchedTris, 3);
    // The subsets lie next to each other in the index buffer, so three times three indices go out
    // as a single call of nine.
    EXPECT_EQ(gl.Count("glDrawElements(4,9,"), 1U);
}
