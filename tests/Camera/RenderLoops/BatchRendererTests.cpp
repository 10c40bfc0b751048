/*
 * Checks when BatchRenderer issues draws for the mesh renderers added to it: entries wait for
 * Flush, a changed pass flushes the earlier ones, and an entry that generates texture coordinates
 * draws at once. Renderers share one triangle mesh, and the tests read the outcome from the
 * device's counters of draw calls and batches. A draw of a single entry counts as a call but not
 * as a batch.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/GfxDevice/GLRecorder.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline namespace batch_renderer_tests
{
struct BatchRendererTest : ::testing::Test
{
    GLRecorder gl;
    std::unique_ptr<GfxDevice> device;
    std::vector<Vexel::GameObject*> objects;
    Mesh* mesh = nullptr;
    // Both hold the same binding; they are separate objects so that tests can pass different
    // addresses for different passes.
    ChannelAssigns plain, other;

    void SetUp() override
    {
        StartEngineForComponentTests();
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.maxTexUnits = 2;
        device.reset(new GfxDevice());
        SetGfxDevice(device.get());
        mesh = CreateObjectFromCode<Mesh>();
        const Vector3f v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(v, 3);
        const UInt32 t[] = {0, 1, 2};
        mesh->SetTriangles(t, 3, 0, false);
        plain.Bind(kVertexChannelVertex, kVertexTargetPosition);
        other.Bind(kVertexChannelVertex, kVertexTargetPosition);
    }
    void TearDown() override
    {
        // The objects go before the mesh they share, and the device is unregistered before it is
        // freed.
        for (Vexel::GameObject* go : objects)
            DestroyObjectImmediate(go);
        DestroySingleObject(mesh);
        SetGfxDevice(nullptr);
        device.reset();
    }
    MeshRenderer* Renderer()
    {
        Vexel::GameObject* go = MakeObject("Object", {"Transform", "MeshFilter", "MeshRenderer"});
        objects.push_back(go);
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
        return go->QueryComponent<MeshRenderer>();
    }
    Matrix4x4f At(float x)
    {
        Matrix4x4f m;
        m.SetTranslate(Vector3f(x, 0, 0));
        return m;
    }
    int Calls() const { return device->GetStats().draw.calls; }
    int Batches() const { return device->GetStats().draw.batches; }
};
} // namespace

TEST_F(BatchRendererTest, MeshRenderersWaitForTheFlushAndDrawAsOneBatch)
{
    BatchRenderer batch;
    MeshRenderer* a = Renderer();
    MeshRenderer* b = Renderer();
    batch.Add(a, 0, &plain, At(0), 0);
    batch.Add(b, 0, &plain, At(2), 0);
    EXPECT_EQ(Calls(), 0);
    batch.Flush();
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(Batches(), 1);
    batch.Flush(); // empty: nothing
    EXPECT_EQ(Calls(), 1);
}

TEST_F(BatchRendererTest, SingleEntryDrawsThroughItsOwnRenderAtItsMatrix)
{
    BatchRenderer batch;
    batch.Add(Renderer(), 0, &plain, At(5), 0);
    gl.Clear();
    batch.Flush();
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(Batches(), 0);
    EXPECT_EQ(gl.Count("glDrawElements"), 1U);
    // Element 12 is the x translation of a column-major matrix, so the entry's own matrix reached
    // the device.
    EXPECT_EQ(device->GetWorldMatrix()[12], 5.0F);
}

TEST_F(BatchRendererTest, ChangedPassFlushesAndTextureGenerationDrawsAtOnce)
{
    BatchRenderer batch;
    MeshRenderer* r[3] = {Renderer(), Renderer(), Renderer()};
    batch.Add(r[0], 0, &plain, At(0), 0);
    // The middle object's pass generates texture coordinates from normals.
    device->SetTexture(0, 1, 2);
    device->SetTextureTransform(0, 2, kTexGenSphereMap, true, nullptr);
    batch.Add(r[1], 0, &other, At(2), 0);
    EXPECT_EQ(Calls(), 2) << "the first object flushed alone, the middle one drawn at once";
    device->SetTextureTransform(0, 2, kTexGenDisabled, true, nullptr);
    // Generation is off again, but the middle object has already been drawn, so this entry cannot
    // join the first one. Each of the three is drawn alone: 3 calls, 0 batches.
    batch.Add(r[2], 0, &plain, At(4), 0);
    batch.Flush();
    EXPECT_EQ(Calls(), 3);
    EXPECT_EQ(Batches(), 0) << "first and last are in different batches";
}
