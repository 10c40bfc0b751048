// Draw submission of 200 small meshes (cubes: 24 vertices, 36 indices,
// position, normal and uv) on llvmpipe: dynamic batching through the engine
// against one raw glDrawElements per mesh with its own model-view matrix.
// Each iteration clears, draws everything and waits for the GPU.
#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tools/MeshImporter/MeshPrimitives.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace
{
// The scene lays the meshes out 20 to a row, so 200 of them fill ten rows.
const int kMeshes = 200;
const int kSize = 256;

struct Scene
{
    GfxDevice* device = nullptr;
    Mesh* cube = nullptr;
    std::vector<BatchInstance> instances;
    ChannelAssigns channels;

    Scene()
    {
        // The last argument 0 keeps a value already set in the environment. The variable has to be
        // in place before the context is created, because llvmpipe picks its vector width when it
        // starts up.
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        StartEngineForComponentTests();
        CreateHeadlessGLContext(kSize, kSize);
        device = CreateGfxDevice();
        SetGfxDevice(device);
        cube = CreateObjectFromCode<Mesh>();
        MakePrimitiveMesh(kPrimitiveCube, *cube);
        for (int i = 0; i < kMeshes; ++i)
        {
            Vexel::GameObject* go = MakeObject("Cube", {"Transform", "MeshFilter", "MeshRenderer"});
            go->QueryComponent<MeshFilter>()->SetSharedMesh(cube);
            BatchInstance b;
            // Column i % 20 and row i / 20 give the position: mesh 45 is in column 5 of row 2, at
            // x = -0.5 and y = -0.6.
            b.worldMatrix.SetTRS(Vector3f(float(i % 20) * 0.1F - 1.0F, float(i / 20) * 0.2F - 1.0F, 0), Quaternionf::identity(),
                                 Vector3f(0.05F, 0.05F, 0.05F));
            b.renderer = go->QueryComponent<MeshRenderer>();
            b.subsetIndex = 0;
            b.transformType = 0;
            instances.push_back(b);
        }
        channels.Bind(kVertexChannelVertex, kVertexTargetPosition);
        channels.Bind(kVertexChannelNormal, kVertexTargetNormal);
        channels.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
        device->SetViewport(0, 0, kSize, kSize);
    }
};

Scene& GetScene()
{
    // Built on the first call and then shared, so both benchmarks draw the same meshes on one
    // device and one GL context.
    static Scene scene;
    return scene;
}

void BM_DynamicBatching200Meshes(benchmark::State& state)
{
    Scene& s = GetScene();
    // The raw benchmark changes buffer bindings and client arrays through GL directly, behind the
    // device's back, so state the device remembers from earlier can't be relied on here.
    s.device->InvalidateState();
    const float black[4] = {0, 0, 0, 1};
    for (auto _ : state)
    {
        s.device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0F, 0);
        // Reset in each iteration, so the counter read after the loop holds the calls of the last
        // frame and not a sum over all frames.
        s.device->GetStats().ResetFrame();
        MeshRenderer::RenderMultiple(s.instances.data(), int(s.instances.size()), s.channels);
        glFinish();
    }
    state.counters["drawCalls"] = s.device->GetStats().draw.calls;
}
// Wall-clock time is used because llvmpipe rasterizes on its own threads, whose work the CPU time
// of this thread would not show.
BENCHMARK(BM_DynamicBatching200Meshes)->UseRealTime();

void BM_RawDrawElementsPerMesh(benchmark::State& state)
{
    Scene& s = GetScene();
    s.device->InvalidateState();
    const Mesh& m = *s.cube;
    const SubMesh& sm = m.GetSubMesh(0);
    const void* indices = m.GetIndexBuffer().data() + sm.firstByte;
    // With no buffer bound, GL reads the pointers below as addresses in client memory. With one
    // bound, it would take them as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m.GetVertices().data());
    glNormalPointer(GL_FLOAT, 0, m.GetNormals().data());
    glTexCoordPointer(2, GL_FLOAT, 0, m.GetUv().data());
    glMatrixMode(GL_MODELVIEW);
    for (auto _ : state)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const BatchInstance& b : s.instances)
        {
            // Loading replaces the whole model-view matrix, so nothing carries over from the mesh
            // before.
            glLoadMatrixf(b.worldMatrix.GetPtr());
            glDrawElements(GL_TRIANGLES, GLsizei(sm.indexCount), m.Uses16BitIndices() ? GL_UNSIGNED_SHORT : 0x1405 /* unsigned int */, indices);
        }
        glFinish();
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    state.counters["drawCalls"] = kMeshes;
}
BENCHMARK(BM_RawDrawElementsPerMesh)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
