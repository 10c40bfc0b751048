/*
 * Keeps a renderer's resolved mesh pointer in step with its mesh reference and picks the geometry
 * a draw uses. The message callbacks rebuild no geometry themselves: they mark state, and the
 * scaled copy is made later, when GetMeshUsedForRendering is next asked. UpdateCachedMesh links
 * the renderer into the mesh's user list, and whatever changes the cached pointer must move or
 * remove that link with it.
 */
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include <cmath>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
MeshRenderer& Self(void* receiver)
{
    return *static_cast<MeshRenderer*>(static_cast<Object*>(receiver));
}

// Compares element by element with an absolute tolerance, so scales of 2 and 2.000001 count as
// equal and rounding noise does not force a new copy.
bool MatricesClose(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.GetPtr()[i] - b.GetPtr()[i]) > 0.00001F)
            return false;
    return true;
}
} // namespace

MeshRenderer::MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(allocator, mode, kRendererMesh)
    , m_MeshNode(static_cast<Object*>(this))
    , m_CachedMesh(nullptr)
    , m_ScaledMesh(nullptr)
    , m_ScaledMeshDirty(true)
    , m_MeshChanged(false)
{
}

MeshRenderer::~MeshRenderer()
{
    DestroyScaledMesh();
    m_MeshNode.RemoveFromList();
}

void MeshRenderer::InitializeClass()
{
    MessageHandler::RegisterMessageCallback(ClassID_MeshRenderer, kOnTransformChanged,
        [](void* receiver, int, MessageData& data) {
            MeshRenderer& self = Self(receiver);
            self.OnTransformChangedMessage();
            // Moving or rotating leaves the baked scale valid, so only a scale change asks for a
            // new check.
            if (data.GetInt() & kScaleChanged)
                self.m_ScaledMeshDirty = true;
        },
        kMessageParamInt);
    MessageHandler::RegisterMessageCallback(ClassID_MeshRenderer, kOnDidModifyMeshBounds,
        [](void* receiver, int, MessageData&) { Self(receiver).OnTransformChangedMessage(); }, 0);
    MessageHandler::RegisterMessageCallback(ClassID_MeshRenderer, kOnDidModifyMeshDelete,
        [](void* receiver, int, MessageData&) {
            MeshRenderer& self = Self(receiver);
            // The mesh is going away: a pointer kept here would dangle. With it null,
            // GetMeshUsedForRendering returns null before it looks at the scaled copy.
            self.m_CachedMesh = nullptr;
            self.m_MeshNode.RemoveFromList();
        },
        0);
    MessageHandler::RegisterMessageCallback(ClassID_MeshRenderer, kOnDidModifyMesh,
        [](void* receiver, int, MessageData&) {
            MeshRenderer& self = Self(receiver);
            // Both flags are needed. The dirty flag makes the next draw check the copy, and this
            // one makes it rebuild even though the scale matrix still matches.
            self.m_MeshChanged = true;
            self.m_ScaledMeshDirty = true;
        },
        0);
}

void MeshRenderer::WakeUp(int mode)
{
    Renderer::WakeUp(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    // Resolves the reference to a pointer, which is null when the mesh cannot be found.
    Mesh* mesh = m_Mesh;
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_ScaledMeshDirty = true;
    m_MeshChanged = true;
    // The node can sit in one list at a time, so it leaves the old mesh's list before joining the
    // new one.
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->GetObjectUsers().PushBack(m_MeshNode);
}

void MeshRenderer::DestroyScaledMesh()
{
    if (m_ScaledMesh == nullptr)
        return;
    if (m_ScaledMesh->mesh != nullptr)
        DestroySingleObject(m_ScaledMesh->mesh);
    delete m_ScaledMesh;
    m_ScaledMesh = nullptr;
}

Mesh* MeshRenderer::GetMeshUsedForRendering()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    // With nothing marked since the last check the earlier choice stands: the copy if there is
    // one, otherwise the shared mesh.
    if (!m_ScaledMeshDirty || IsStaticBatched())
        return m_ScaledMesh ? m_ScaledMesh->mesh : m_CachedMesh;

    m_ScaledMeshDirty = false;
    Matrix4x4f scale;
    const int type = GetTransformForRendering().GetNonUniformScaleMatrix(scale);
    if ((type & kNonUniformScale) == 0)
    {
        // Without non-uniform scale no copy is needed; dropping it here makes later clean calls
        // fall through to the shared mesh.
        DestroyScaledMesh();
        m_MeshChanged = false;
        return m_CachedMesh;
    }
    if (m_ScaledMesh != nullptr && MatricesClose(m_ScaledMesh->matrix, scale) && !m_MeshChanged)
        return m_ScaledMesh->mesh;
    // The copy is created once and refilled by later rebuilds, so its mesh object stays the same
    // while the scale remains non-uniform.
    if (m_ScaledMesh == nullptr)
    {
        m_ScaledMesh = new ScaledMesh();
        m_ScaledMesh->mesh = CreateObjectFromCode<Mesh>();
        m_ScaledMesh->mesh->WakeUp(0);
        m_ScaledMesh->mesh->SetHideFlags(13);
    }
    m_MeshChanged = false;
    m_ScaledMesh->matrix = scale;
    m_CachedMesh->CopyTransformed(scale, *m_ScaledMesh->mesh);
    return m_ScaledMesh->mesh;
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (Mesh* mesh = GetMeshUsedForRendering())
        DrawMeshSubMesh(channels, *mesh, subsetIndex);
}

void MeshRenderer::GetLocalAABB(AABB& out)
{
    if (m_CachedMesh == nullptr)
    {
        out = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    if (!IsStaticBatched())
    {
        out = m_CachedMesh->GetBounds();
        return;
    }
    // Subsets come from the stored renderer and may not match the combined
    // mesh: those past its submeshes are left out.
    const int submeshCount = m_CachedMesh->GetSubMeshCount();
    BoundsMinMax bounds;
    bool any = false;
    const int materialCount = GetMaterialCount() > 0 ? GetMaterialCount() : 1;
    for (int i = 0; i < materialCount; ++i)
    {
        // With three submeshes and subsets 0 and 5, only submesh 0 adds to the bounds. If no
        // subset is valid, the result is a zero box at the origin.
        const int subset = GetSubsetIndex(i);
        if (subset < 0 || subset >= submeshCount)
            continue;
        bounds.EncapsulateAABB(m_CachedMesh->GetSubMesh(subset).localAABB);
        any = true;
    }
    out = any ? bounds.ToAABB() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

int MeshRenderer::GetStaticBatchKey() const
{
    // Renderers that share one combined mesh return the same key; 0 means there is no static batch
    // to join.
    return (IsStaticBatched() && m_CachedMesh != nullptr) ? m_CachedMesh->GetInstanceID() : 0;
}

IMPLEMENT_CLASS_HAS_INIT(MeshRenderer)
