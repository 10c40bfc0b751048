// CPU skinning of 10,000 vertices with 4 bones per vertex: the skin jobs on
// every worker of the job scheduler against a plain scalar loop on one
// thread. Compare the two times (or the vertices/s counters) for the ratio.
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/VertexKernels.h"
#include "Runtime/Threads/JobScheduler.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>

namespace
{
const int kVertices = 10000;
const int kBones = 24;
// Eight floats of 4 bytes: position at byte 0, normal at 12 and uv at 24. MakeJob and the scalar
// loop both depend on this layout.
const int kStride = 32; // position, normal, uv

struct SkinData
{
    std::vector<Matrix4x4f> bones, bindPoses;
    std::vector<BoneInfluence> influences;
    std::vector<unsigned char> source, destination;

    SkinData()
    {
        // The fixed seed gives the same bones, influences and vertices in each run, so times can
        // be compared between runs.
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-1.0F, 1.0F);
        std::uniform_int_distribution<int> pick(0, kBones - 1);
        for (int b = 0; b < kBones; ++b)
        {
            Matrix4x4f m;
            // The w of 1 keeps the quaternion's length at 1 or more before it is normalized, so
            // there is no division by zero.
            m.SetTRS(Vector3f(d(rng), d(rng), d(rng)), QuaternionNormalize(Quaternionf(d(rng), d(rng), d(rng), 1)), Vector3f(1, 1, 1));
            bones.push_back(m);
            // The bind pose is the bone matrix itself and not its inverse, so the product of the
            // two is in general not the identity and the vertices do move.
            bindPoses.push_back(m);
        }
        influences.resize(kVertices);
        for (BoneInfluence& bi : influences)
            for (int k = 0; k < 4; ++k)
            {
                // Four weights of 0.25 add up to 1, so the blended matrix keeps a last row of 0,
                // 0, 0, 1.
                bi.weight[k] = 0.25F;
                bi.boneIndex[k] = pick(rng);
            }
        source.resize(size_t(kVertices) * kStride);
        for (size_t i = 0; i < source.size(); i += 4)
        {
            const float f = d(rng);
            std::memcpy(&source[i], &f, 4);
        }
        destination.resize(source.size());
    }
};

SkinData& Data()
{
    static SkinData data;
    return data;
}

// Describes count vertices starting at first. Influences, source and destination are moved on to
// that vertex, while the bone arrays stay whole because the influences index all the bones. The
// job only points into s, which must outlive it and must not resize its vectors.
SkinJob MakeJob(SkinData& s, int first, int count)
{
    SkinJob job;
    job.root.SetIdentity();
    job.boneMatrices = s.bones.data();
    job.bindPoses = s.bindPoses.data();
    job.bonesPerVertex = 4;
    job.influences = s.influences.data() + first;
    job.boneCount = kBones;
    job.source = s.source.data() + size_t(first) * kStride;
    job.destination = s.destination.data() + size_t(first) * kStride;
    job.sourceStride = job.destinationStride = kStride;
    job.normalOffset = 12;
    job.copyOffset = 24;
    job.copySize = 8;
    job.hasNormals = true;
    job.destinationIsMapped = true;
    job.vertexCount = count;
    return job;
}

// Adapts RunSkinJob to the function pointer the scheduler takes; the job is passed as an untyped
// pointer and there is no result to hand back.
void* RunJob(void* job)
{
    RunSkinJob(*static_cast<SkinJob*>(job));
    return nullptr;
}

void BM_SkinAllWorkers(benchmark::State& state)
{
    SkinData& s = Data();
    // Static, because the benchmark library may call this function several times while it looks
    // for an iteration count, and the worker threads should be started only once.
    static JobScheduler scheduler(GetProcessorCount() - 1, 4, -1);
    const int parts = scheduler.GetWorkerCount() + 1;
    std::vector<SkinJob> jobs;
    for (int p = 0; p < parts; ++p)
    {
        // Neighbouring ranges share their boundary, so no vertex is skipped or done twice even
        // when the division leaves a remainder. Three parts give 0 to 3333, 3333 to 6666 and 6666
        // to 10000. Separate ranges also let the jobs write to one destination without locks.
        const int first = kVertices * p / parts, end = kVertices * (p + 1) / parts;
        jobs.push_back(MakeJob(s, first, end - first));
    }
    for (auto _ : state)
    {
        const int group = scheduler.BeginGroup();
        // The scheduler gets pointers into the vector, so it must not grow from here on.
        for (SkinJob& job : jobs)
            scheduler.SubmitJobOrRun(group, &RunJob, &job, nullptr);
        // The next iteration submits the same job records and writes the same destination, so this
        // group has to be finished first.
        scheduler.WaitForGroup(group);
        benchmark::DoNotOptimize(s.destination.data());
    }
    // kIsRate divides the total by the elapsed time, which is wall time here because of
    // UseRealTime.
    state.counters["vertices/s"] = benchmark::Counter(double(kVertices) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["jobs"] = parts;
}
BENCHMARK(BM_SkinAllWorkers)->UseRealTime();

// The same jobs' kernel path as one job on the calling thread.
void BM_SkinOneJobCallingThread(benchmark::State& state)
{
    SkinData& s = Data();
    SkinJob job = MakeJob(s, 0, kVertices);
    for (auto _ : state)
    {
        RunSkinJob(job);
        benchmark::DoNotOptimize(s.destination.data());
    }
    state.counters["vertices/s"] = benchmark::Counter(double(kVertices) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkinOneJobCallingThread)->UseRealTime();

// The reference: per vertex, blend the four final matrices and transform.
void BM_SkinScalarReferenceOneThread(benchmark::State& state)
{
    SkinData& s = Data();
    std::vector<Matrix4x4f> finals(kBones);
    for (auto _ : state)
    {
        for (int b = 0; b < kBones; ++b)
            finals[b] = s.bones[b] * s.bindPoses[b];
        for (int v = 0; v < kVertices; ++v)
        {
            const BoneInfluence& bi = s.influences[v];
            float m[16];
            for (int e = 0; e < 16; ++e)
                m[e] = bi.weight[0] * finals[bi.boneIndex[0]].m_Data[e] + bi.weight[1] * finals[bi.boneIndex[1]].m_Data[e] +
                       bi.weight[2] * finals[bi.boneIndex[2]].m_Data[e] + bi.weight[3] * finals[bi.boneIndex[3]].m_Data[e];
            const float* in = reinterpret_cast<const float*>(&s.source[size_t(v) * kStride]);
            float* out = reinterpret_cast<float*>(&s.destination[size_t(v) * kStride]);
            for (int r = 0; r < 3; ++r)
            {
                // The matrices are stored by column: elements 0, 4, 8 and 12 form the first row,
                // and 12 to 14 hold the translation. The position adds the translation; the normal
                // below is a direction and leaves it out.
                out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
                out[3 + r] = m[r] * in[3] + m[4 + r] * in[4] + m[8 + r] * in[5];
            }
            // Floats 6 and 7 are the uv, the same 8 bytes at offset 24 that the jobs copy
            // unchanged.
            out[6] = in[6];
            out[7] = in[7];
        }
        benchmark::DoNotOptimize(s.destination.data());
    }
    state.counters["vertices/s"] = benchmark::Counter(double(kVertices) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkinScalarReferenceOneThread)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
