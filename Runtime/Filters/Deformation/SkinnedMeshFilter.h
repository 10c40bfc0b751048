#pragma once
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexKernels.h"
#include "Runtime/Utilities/IntrusiveList.h"

class JobScheduler;
class Mesh;
class Transform;
class VBO;
class SkinnedMeshRenderer;

// One skin of one renderer: prepared on the main thread, run on any thread
// (RunSkinJob touches only its own record, its destination and its bounds
// output), finished and released on the main thread.
struct SkinJob
{
    Matrix4x4f root;                     // world-to-local without scale of the renderer's transform
    Matrix4x4f* boneMatrices = nullptr;  // owned; identity for a bone that does not resolve
    const Matrix4x4f* bindPoses = nullptr;
    int bonesPerVertex = 0;
    const void* influences = nullptr;
    int boneCount = 0;
    const void* source = nullptr;
    void* destination = nullptr;
    int sourceStride = 0;
    int destinationStride = 0;
    int copyOffset = 0;
    int copySize = 0;
    int normalOffset = 0;
    int tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    bool destinationIsMapped = false;
    AABB* boundsOutput = nullptr;
    int vertexCount = 0;
    Matrix4x4f* finalMatrices = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;

    // Frees the bone matrices, and the destination when it is the job's own.
    void Release();
};

// Composes the final bone matrices (root * bone * bind pose) and skins the
// vertices, growing the bounds when the job has a bounds output.
void RunSkinJob(SkinJob& job);

// The kernel a job runs, or null when it takes the general loop (bounds
// wanted, or a layout no kernel's record matches).
SkinKernel GetSkinKernelForJob(const SkinJob& job);

// The per-frame pass: every renderer in the skin list is prepared, skinned on
// the job scheduler in one group, then finished in list order. Without a
// scheduler the jobs run on the calling thread.
void FrameSkinningPass();
void FrameSkinningPass(JobScheduler* scheduler);

// A renderer that draws its mesh deformed by a list of bone transforms. The
// deformation runs on the CPU into a vertex buffer of its own (drawn from
// client memory), once per frame for the renderers in the skin list, or on
// the spot when a draw needs channels the buffer lacks or the renderer
// became visible after the frame's pass.
class SkinnedMeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(SkinnedMeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(SkinnedMeshRenderer)
public:
    SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void WakeUp(int mode) override;
    void ResetToDefaults() override;
    void Deactivate(int mode) override;

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void GetWorldAABB(AABB& out) override;
    void GetLocalAABB(AABB& out) override;
    void UpdateTransformInfo(SceneSlot& slot, int flags) override;
    void UpdateSceneEntry() override;

    void SetSharedMesh(Mesh* mesh);
    Mesh* GetSharedMesh() const;
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void SetBones(const std::vector<PPtr<Transform>>& bones);
    const std::vector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    // m_Quality when set, else the current quality level's blend weights.
    int GetBonesPerVertex() const;
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool value) { m_UpdateWhenOffscreen = value; }
    const AABB& GetStoredAABB() const { return m_AABB; }
    void SetStoredAABB(const AABB& aabb) { m_AABB = aabb; }
    bool IsAABBDirty() const { return m_DirtyAABB; }
    void SetAABBDirty(bool dirty) { m_DirtyAABB = dirty; }

    void UpdateCachedMesh();
    void UpdateSkinListMembership(bool active);
    bool IsInSkinList() const { return m_SkinNode.IsInList(); }
    bool IsPendingVisible() const { return m_PendingVisible; }
    bool IsVisibleToCamera() const { return m_Visible; }

    // Skinning steps (main thread, except RunSkinJob).
    bool PrepareSkin(unsigned channels, SkinJob& job);
    void FinishSkin(SkinJob& job);
    void SkinImmediately(unsigned channels);

    // The buffer this renderer draws and the channels it holds.
    VBO* GetVBO() const { return m_VBO; }
    unsigned GetLayoutMask() const { return m_LayoutMask; }
    unsigned GetMissingMask() const { return m_MissingMask; }
    // Number of skins run since creation, by any path (tests and statistics).
    int GetSkinCount() const { return m_SkinCount; }

    // The program-wide list of renderers the per-frame pass skins.
    static IntrusiveList& GetSkinList();

private:
    void OnBecameVisible();
    void OnBecameInvisible();
    void ZeroBounds();

    int m_Quality;
    bool m_UpdateWhenOffscreen;
    PPtr<Mesh> m_Mesh;
    std::vector<PPtr<Transform>> m_Bones;
    AABB m_AABB;
    bool m_DirtyAABB;

    Mesh* m_CachedMesh;
    IntrusiveListNode m_MeshNode;
    IntrusiveListNode m_SkinNode;
    VBO* m_VBO;
    unsigned m_LayoutMask;
    unsigned m_MissingMask;
    unsigned char* m_SourceVertices;
    int m_SourceCapacity;
    int m_SourceStride;
    int m_SkinCount;
    bool m_Visible;
    bool m_PendingVisible;
    bool m_MeshChanged;
};
