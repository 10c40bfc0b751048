// World values of a 40-deep chain of transforms (each on a game object, with
// rotations and offsets), read after the root moved, against plain 4x4
// products over the same local values (one SetTR and one product per node,
// root first). Each iteration moves the root in both paths; the engine path
// pays for its change notification too. Both paths run alternately in the
// same iterations; the counters give nanoseconds per chain and the ratio.
// - WorldPositionOfEveryNode: GetWorldPosition of every node, root first.
// - LocalToWorldLeafFirst: GetLocalToWorldMatrix of every node, leaf first.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/Support/EngineClasses.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace
{
const int kDepth = 40;

struct Chain
{
    std::vector<Transform*> nodes; // root first
    std::vector<Vector3f> positions;
    std::vector<Quaternionf> rotations;
    std::vector<Matrix4x4f> world;

    Chain()
    {
        RegisterEngineClassesOnce();
        for (int i = 0; i < kDepth; ++i)
        {
            Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
            go->ResetToDefaults();
            Transform* t = CreateObjectFromCode<Transform>();
            t->ResetToDefaults();
            go->AddComponentInternal(t);
            positions.push_back(Vector3f(0.25F, 1.0F, float(i % 3)));
            rotations.push_back(AxisAngleToQuaternion(Normalize(Vector3f(1.0F, float(i % 5), 0.5F)), 0.1F * float(i % 7)));
            t->SetLocalPosition(positions.back());
            t->SetLocalRotation(rotations.back());
            if (!nodes.empty())
                t->SetParent(nodes.back(), false);
            nodes.push_back(t);
        }
        world.resize(kDepth);
    }

    static Chain& Get()
    {
        static Chain chain;
        return chain;
    }
};

typedef std::chrono::steady_clock Clock;

double Nanoseconds(Clock::time_point from, Clock::time_point to)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count());
}

__attribute__((noipa)) void RawWorldMatrices(Chain& chain, float rootX)
{
    chain.positions[0].x = rootX;
    Matrix4x4f local;
    chain.world[0].SetTR(chain.positions[0], chain.rotations[0]);
    for (int i = 1; i < kDepth; ++i)
    {
        local.SetTR(chain.positions[size_t(i)], chain.rotations[size_t(i)]);
        MultiplyMatrices4x4(&chain.world[size_t(i - 1)], &local, &chain.world[size_t(i)]);
    }
    benchmark::DoNotOptimize(chain.world.data());
}

__attribute__((noipa)) void EngineWorldPositions(Chain& chain, float rootX, Vector3f* out)
{
    chain.nodes[0]->SetLocalPosition(Vector3f(rootX, 1.0F, 0.0F));
    for (int i = 0; i < kDepth; ++i)
        out[i] = chain.nodes[size_t(i)]->GetWorldPosition();
    benchmark::DoNotOptimize(out);
}

__attribute__((noipa)) void EngineLocalToWorldLeafFirst(Chain& chain, float rootX, Matrix4x4f* out)
{
    chain.nodes[0]->SetLocalPosition(Vector3f(rootX, 1.0F, 0.0F));
    for (int i = kDepth - 1; i >= 0; --i)
        chain.nodes[size_t(i)]->GetLocalToWorldMatrix(out[i]);
    benchmark::DoNotOptimize(out);
}

template<class Engine>
void Compare(benchmark::State& state, Engine engine)
{
    Chain& chain = Chain::Get();
    double engineNs = 0, rawNs = 0;
    float x = 0;
    for (auto _ : state)
    {
        x += 1.0F;
        if (x > 1000.0F)
            x = 0;
        Clock::time_point t0 = Clock::now();
        engine(chain, x);
        Clock::time_point t1 = Clock::now();
        RawWorldMatrices(chain, x);
        Clock::time_point t2 = Clock::now();
        engineNs += Nanoseconds(t0, t1);
        rawNs += Nanoseconds(t1, t2);
    }
    const double iterations = double(state.iterations());
    state.counters["engine_ns"] = engineNs / iterations;
    state.counters["raw_ns"] = rawNs / iterations;
    state.counters["ratio"] = engineNs / rawNs;
}

void BM_WorldPositionOfEveryNode(benchmark::State& state)
{
    std::vector<Vector3f> out(kDepth);
    Compare(state, [&](Chain& chain, float x) { EngineWorldPositions(chain, x, out.data()); });
}

void BM_LocalToWorldLeafFirst(benchmark::State& state)
{
    std::vector<Matrix4x4f> out(kDepth);
    Compare(state, [&](Chain& chain, float x) { EngineLocalToWorldLeafFirst(chain, x, out.data()); });
}
} // namespace

BENCHMARK(BM_WorldPositionOfEveryNode);
BENCHMARK(BM_LocalToWorldLeafFirst);
BENCHMARK_MAIN();
