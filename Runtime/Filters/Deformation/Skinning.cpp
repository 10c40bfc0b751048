/*
 * Turns prepared skin jobs into deformed vertices and, on request, a bounding box.
 * FrameSkinningPass prepares the listed renderers, submits their jobs as one group, waits, and
 * only then finishes and releases them. RunSkinJob composes the final matrices in scratch memory
 * and hands them to a kernel from the table, or to SkinGeneral when bounds are wanted or the
 * layout fits no kernel. Workers hold pointers into the shared job vector, so it must not change
 * between submission and the end of the wait.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Math/VertexKernelBlend.h"
#include "Runtime/Math/VertexKernels.h"
#include "Runtime/Threads/JobScheduler.h"

// A mapped destination belongs to the vertex buffer and is given back by FinishSkin, so only the
// job's own block is freed. Both pointers end up null, which makes a second call harmless.
void SkinJob::Release()
{
    std::free(boneMatrices);
    boneMatrices = nullptr;
    if (!destinationIsMapped)
        std::free(destination);
    destination = nullptr;
}

namespace
{
using namespace vertex_kernels;

// Matrices are indexed column first, with the translation in column 3. A translation of (5, 0, 0)
// turns the point (1, 2, 3) into (6, 2, 3) but leaves a direction unchanged.
inline void Transform3(const Affine& m, const std::uint8_t* in, std::uint8_t* out, bool point, float* result)
{
    const float x = LoadF(in), y = LoadF(in + 4), z = LoadF(in + 8);
    for (int r = 0; r < 3; ++r)
    {
        float v = m.m[0][r] * x + m.m[1][r] * y + m.m[2][r] * z;
        if (point)
            v = v + m.m[3][r];
        result[r] = v;
    }
    std::memcpy(out, result, 12);
}

template<int Bones>
void SkinGeneral(const SkinJob& job, const Matrix4x4f* finals)
{
    // Bytes to step per vertex: 4 for a single bone, otherwise 8 per bone. This must agree with
    // the records the job's influences point to, or later vertices read the wrong bones.
    constexpr int kInfluenceSize = Bones == 1 ? 4 : (Bones == 2 ? 16 : 32);
    const std::uint8_t* src = static_cast<const std::uint8_t*>(job.source);
    std::uint8_t* dst = static_cast<std::uint8_t*>(job.destination);
    const std::uint8_t* inf = static_cast<const std::uint8_t*>(job.influences);
    // Starting from inverted infinities lets the first vertex set both limits without a special
    // case.
    const float inf32 = std::numeric_limits<float>::infinity();
    float lo[3] = {inf32, inf32, inf32};
    float hi[3] = {-inf32, -inf32, -inf32};
    for (int v = 0; v < job.vertexCount; ++v)
    {
        Affine m;
        BlendBones<Bones>(finals, inf, m);
        float p[3], scratch[3];
        Transform3(m, src, dst, true, p);
        if (job.boundsOutput)
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        if (job.hasNormals)
            Transform3(m, src + job.normalOffset, dst + job.normalOffset, false, scratch);
        if (job.copySize > 0)
            std::memcpy(dst + job.copyOffset, src + job.copyOffset, size_t(job.copySize));
        // The first three floats turn with the bones like a normal; the fourth is copied
        // unchanged.
        if (job.hasNormals && job.hasTangents)
        {
            Transform3(m, src + job.tangentOffset, dst + job.tangentOffset, false, scratch);
            std::memcpy(dst + job.tangentOffset + 12, src + job.tangentOffset + 12, 4);
        }
        src += job.sourceStride;
        dst += job.destinationStride;
        inf += kInfluenceSize;
    }
    if (job.boundsOutput)
    {
        // Without vertices the limits are still infinite and their sum would be NaN, so a zero box
        // is written instead.
        if (job.vertexCount == 0)
        {
            *job.boundsOutput = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
            return;
        }
        // Limits of -1 and 3 on an axis give centre 1 and extent 2, the extent being half the
        // size.
        const Vector3f mn(lo[0], lo[1], lo[2]), mx(hi[0], hi[1], hi[2]);
        job.boundsOutput->SetCenterAndExtent((mn + mx) * 0.5F, (mx - mn) * 0.5F);
    }
}

// Rows: 1, 2, 4 bones. Columns: with normals (copy 8, copy 8 + tangent,
// copy 16, copy 16 + tangent), without normals (copy 8, copy 16).
const SkinKernel kSkinKernels[3][6] = {
    {s_SkinVertices_VFP, s_SkinVertices_Tangents_VFP, s_SkinVertices_Copy4Ints_VFP, s_SkinVertices_Tangents_Copy4Ints_VFP,
     s_SkinVertices_NoNormals_VFP, s_SkinVertices_NoNormals_Copy4Ints_VFP},
    {s_SkinVertices2Bones_VFP, s_SkinVertices2Bones_Tangents_VFP, s_SkinVertices2Bones_Copy4Ints_VFP,
     s_SkinVertices2Bones_Tangents_Copy4Ints_VFP, s_SkinVertices2Bones_NoNormals_VFP, s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP},
    {s_SkinVertices4Bones_VFP, s_SkinVertices4Bones_Tangents_VFP, s_SkinVertices4Bones_Copy4Ints_VFP,
     s_SkinVertices4Bones_Tangents_Copy4Ints_VFP, s_SkinVertices4Bones_NoNormals_VFP, s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP},
};

SkinKernel ChooseKernel(const SkinJob& job)
{
    // The kernels take no bounds argument, so a job that wants a box has to use the general loop.
    if (job.boundsOutput != nullptr)
        return nullptr;
    // Any count other than 1 or 2 lands in the four-bone row, so callers must have checked the
    // count first, as GetSkinKernelForJob does.
    const int row = job.bonesPerVertex == 1 ? 0 : (job.bonesPerVertex == 2 ? 1 : 2);
    if (job.hasNormals)
    {
        // For example, two bones with normals, tangents and 16 copied bytes select row 1, column
        // 3.
        if (job.copySize == 8)
            return kSkinKernels[row][job.hasTangents ? 1 : 0];
        if (job.copySize == 16)
            return kSkinKernels[row][job.hasTangents ? 3 : 2];
        return nullptr;
    }
    if (job.hasTangents)
        return nullptr;
    if (job.copySize == 8)
        return kSkinKernels[row][4];
    if (job.copySize == 16)
        return kSkinKernels[row][5];
    return nullptr;
}

void* RunSkinJobThunk(void* userData)
{
    RunSkinJob(*static_cast<SkinJob*>(userData));
    return nullptr;
}

std::vector<SkinJob>& FrameJobs()
{
    // Kept between frames so that clearing it retains the capacity. The vector is shared by all
    // calls, so two passes must not overlap.
    static std::vector<SkinJob> jobs = [] {
        std::vector<SkinJob> v;
        v.reserve(8);
        return v;
    }();
    return jobs;
}
} // namespace

SkinKernel GetSkinKernelForJob(const SkinJob& job)
{
    if (job.bonesPerVertex != 1 && job.bonesPerVertex != 2 && job.bonesPerVertex != 4)
        return nullptr;
    return ChooseKernel(job);
}

void RunSkinJob(SkinJob& job)
{
    if (job.bonesPerVertex != 1 && job.bonesPerVertex != 2 && job.bonesPerVertex != 4)
        return;
    // A job without vertices still goes on when bounds are wanted, because SkinGeneral must
    // replace the old box with a zero one.
    if (job.vertexCount <= 0 && job.boundsOutput == nullptr)
        return;

    // Working storage aligned to 32 bytes, on the stack up to 30 bones.
    const size_t bytes = size_t(job.boneCount) * sizeof(Matrix4x4f) + 31;
    alignas(32) unsigned char stackStorage[2000];
    void* heap = nullptr;
    unsigned char* raw = stackStorage;
    // At 64 bytes per matrix, 30 bones need 1920 + 31 = 1951 bytes and fit the stack; 31 bones
    // need 2015 and go to the heap.
    if (bytes >= sizeof(stackStorage))
    {
        heap = std::malloc(bytes);
        if (heap == nullptr)
            return;
        raw = static_cast<unsigned char*>(heap);
    }
    // Rounds up to a multiple of 32: an address ending in 0x08 moves to 0x20. The 31 spare bytes
    // counted above cover the shift.
    Matrix4x4f* finals = reinterpret_cast<Matrix4x4f*>((reinterpret_cast<std::uintptr_t>(raw) + 31) & ~std::uintptr_t(31));
    job.finalMatrices = finals;
    // Each result is root * bone * bind pose, which takes a vertex from its bind position to the
    // renderer's scale-free space.
    if (job.bindPoses)
        MultiplyMatrixArrayWithBase4x4(&job.root, job.boneMatrices, job.bindPoses, finals, job.boneCount);
    else
        for (int i = 0; i < job.boneCount; ++i)
            MultiplyMatrices4x4_VFP(&job.root, &job.boneMatrices[i], &finals[i]);

    if (SkinKernel kernel = GetSkinKernelForJob(job))
    {
        const std::uint8_t* src = static_cast<const std::uint8_t*>(job.source);
        const int matrixBytes = std::min(job.boneCount * 64, 4096);
        for (int i = 0; i < matrixBytes; i += 32)
            __builtin_prefetch(reinterpret_cast<const std::uint8_t*>(finals) + i);
        // Starts at the second vertex and stops after 512 bytes. Stride 32 with 10 vertices gives
        // 288 bytes, or 9 prefetches; a single vertex gives none.
        const int sourceBytes = std::min(job.sourceStride * (job.vertexCount - 1), 512);
        for (int i = 0; i < sourceBytes; i += 32)
            __builtin_prefetch(src + job.sourceStride + i);
        // The second source pointer marks the end of the vertices. Widening the stride before the
        // multiplication keeps a large mesh from overflowing int.
        kernel(finals, src, src + std::ptrdiff_t(job.sourceStride) * job.vertexCount, job.influences, job.destination);
    }
    else if (job.bonesPerVertex == 1)
        SkinGeneral<1>(job, finals);
    else if (job.bonesPerVertex == 2)
        SkinGeneral<2>(job, finals);
    else
        SkinGeneral<4>(job, finals);

    // The matrices live in this call's scratch memory, so the pointer must not outlive it.
    job.finalMatrices = nullptr;
    std::free(heap);
}

void FrameSkinningPass(JobScheduler* scheduler)
{
    IntrusiveList& list = SkinnedMeshRenderer::GetSkinList();
    if (list.empty())
        return;
    std::vector<SkinJob>& jobs = FrameJobs();
    jobs.clear();
    for (IntrusiveListNode* node = list.front(); node != nullptr && node != list.end();)
    {
        // Preparing may take the renderer out of the list.
        IntrusiveListNode* next = node->GetNext();
        SkinnedMeshRenderer* renderer = node->GetData<SkinnedMeshRenderer>();
        SkinJob job;
        // Passing the renderer's own layout asks for no new channels. One that has never had a
        // layout passes 0 and gets a bounds-only job.
        if (renderer->PrepareSkin(renderer->GetLayoutMask(), job))
            jobs.push_back(job);
        node = next;
    }

    const int group = scheduler ? scheduler->BeginGroup() : -1;
    // Submission starts only after the vector is complete, since growing it would move records
    // whose addresses workers already hold.
    for (SkinJob& job : jobs)
    {
        // A job the scheduler did not take runs here, as does every job when there is no group.
        if (group < 0 || !scheduler->SubmitJobOrRun(group, &RunSkinJobThunk, &job, nullptr))
            RunSkinJob(job);
    }
    // FinishSkin unmaps the destinations and reads the bounds, so all workers must be done first.
    if (group >= 0)
        scheduler->WaitForGroup(group);

    for (SkinJob& job : jobs)
    {
        job.renderer->FinishSkin(job);
        job.Release();
    }
}

void FrameSkinningPass()
{
    FrameSkinningPass(GetJobSchedulerPtr());
}
