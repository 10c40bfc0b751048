#pragma once
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Mesh;
struct BatchInstance;

// Draws the mesh its game object's mesh filter points to, one material
// subset per call. Under non-uniform scale it draws a private copy with the
// scale baked in, rebuilt lazily on the next draw after a change.
class MeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(MeshRenderer, Renderer)
public:
    MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MeshRenderer() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void WakeUp(int mode) override;

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void GetLocalAABB(AABB& out) override;
    int GetStaticBatchKey() const override;

    // Draws a run of two or more mesh-renderer entries of one pass with as
    // few draw calls as it can: subsets of one statically combined mesh with
    // one concatenated index list, small meshes transformed to world space
    // into the device's dynamic buffer as one chunk, anything else one by
    // one. Each combined draw counts as one batch in the device statistics.
    static void RenderMultiple(const BatchInstance* instances, int count, const ChannelAssigns& channels);

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The scaled copy or the mesh; null without a mesh.
    Mesh* GetMeshUsedForRendering();
    // Null while the transform has no non-uniform scale (or before a draw).
    Mesh* GetScaledMeshCopy() const { return m_ScaledMesh ? m_ScaledMesh->mesh : nullptr; }

private:
    struct ScaledMesh
    {
        Matrix4x4f matrix;
        Mesh* mesh = nullptr;
    };

    void UpdateCachedMesh();
    void DestroyScaledMesh();

    IntrusiveListNode m_MeshNode;
    Mesh* m_CachedMesh;
    PPtr<Mesh> m_Mesh;
    ScaledMesh* m_ScaledMesh;
    bool m_ScaledMeshDirty;
    bool m_MeshChanged;
};
