// A script setting vertices, uv, colours and triangles of a 1,000-vertex mesh
// against the same Mesh setters called from C++. The script should stay
// within 1.5 times the native calls.
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "bench/Support/BenchScriptRuntime.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    const int kVertexCount = 1000;
    // One call into the runtime covers 16 rounds of setters, which spreads the cost of entering
    // the script. The native loop does 16 rounds as well, so items per second compare directly.
    const int kSetsPerCall = 16;
    MonoMethod* gSet = nullptr;

    // Runs before the benchmarks and returns false if the class or one of its methods is missing,
    // so gSet is not null once it succeeds. Methods are looked up by name and parameter count.
    bool StartRuntime()
    {
        if (!StartBenchScriptRuntime())
            return false;
        MonoClass* klass = FindClassInLoadedAssemblies("VexelBench", "MeshChannels");
        MonoMethod* prepare = klass ? mono_class_get_method_from_name(klass, "Prepare", 1) : nullptr;
        gSet = klass ? mono_class_get_method_from_name(klass, "Set", 2) : nullptr;
        if (prepare == nullptr || gSet == nullptr)
            return false;
        int count = kVertexCount;
        void* arguments[1] = {&count};
        // Prepare receives the vertex count here, ahead of the first Set and outside the timed
        // loops.
        mono_runtime_invoke(prepare, nullptr, arguments, nullptr);
        return true;
    }

    void BM_ScriptMeshSetters(benchmark::State& state)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        mesh->ResetToDefaults();
        // Mono takes an object argument as the object pointer itself but a value type as the
        // address of its value, hence the mesh object in slot 0 and &times in slot 1. The variable
        // must outlive the loop that passes its address.
        void* arguments[2] = {GetOrCreateScriptingObject(mesh), nullptr};
        int times = kSetsPerCall;
        arguments[1] = &times;
        for (auto _ : state)
            mono_runtime_invoke(gSet, nullptr, arguments, nullptr);
        state.SetItemsProcessed(state.iterations() * kSetsPerCall);
        DestroySingleObject(mesh);
    }

    void BM_NativeMeshSetters(benchmark::State& state)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        mesh->ResetToDefaults();
        std::vector<Vector3f> vertices(kVertexCount);
        std::vector<Vector2f> uv(kVertexCount);
        std::vector<ColorRGBAf> colors(kVertexCount);
        std::vector<UInt32> triangles;
        for (int i = 0; i < kVertexCount; i++)
        {
            vertices[i] = Vector3f(float(i), i * 0.5F, 1.0F);
            uv[i] = Vector2f(i * 0.001F, 0.5F);
            colors[i] = ColorRGBAf(0.5F, 0.25F, 1.0F, 1.0F);
        }
        // A fan around vertex 0: t = 0 gives 0, 1, 2 and the last, t = 997, gives 0, 998, 999, the
        // highest valid index. That makes 998 triangles and 2,994 indices.
        for (int t = 0; t < kVertexCount - 2; t++)
        {
            triangles.push_back(0);
            triangles.push_back(UInt32(t + 1));
            triangles.push_back(UInt32(t + 2));
        }
        for (auto _ : state)
        {
            for (int i = 0; i < kSetsPerCall; i++)
            {
                // Vertices are set first and triangles last, so the indices refer to vertices the
                // mesh already has.
                mesh->SetVertices(vertices.data(), kVertexCount);
                mesh->SetUv(uv.data(), kVertexCount);
                mesh->SetColors(colors.data(), kVertexCount);
                mesh->SetSubMeshCount(1);
                mesh->SetTriangles(triangles.data(), int(triangles.size()), 0, false);
            }
        }
        // An item is one full round of setters, not one vertex or one setter call.
        state.SetItemsProcessed(state.iterations() * kSetsPerCall);
        DestroySingleObject(mesh);
    }
}

BENCHMARK(BM_ScriptMeshSetters);
BENCHMARK(BM_NativeMeshSetters);

int main(int argc, char** argv)
{
    return RunScriptBenchmarks(argc, argv, "bench_MeshSetters", &StartRuntime);
}
