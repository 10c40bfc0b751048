/*
 * Deforms a mesh on the CPU by its bone transforms and draws the result from a vertex buffer owned
 * by the renderer. PrepareSkin gathers matrices, undeformed source vertices and a destination into
 * a SkinJob, RunSkinJob does the arithmetic, and FinishSkin unmaps the buffer and converts the
 * bounds. That order is required, with Release last. Render and GetLocalAABB run the whole chain
 * at once when the buffer or the box is stale, while renderers in the shared skin list get it from
 * the frame pass. Visibility and mesh messages mostly set flags that the next preparation
 * consumes.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"

#include <cstdlib>
#include <cstring>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

using Vexel::GameObject;

namespace
{
// Supported-message bit of a game object with a script that handles
// "OnWillRenderObject".
const UInt32 kSupportsOnWillRenderObject = 16;

// Casts through Object first because the void pointer is taken to hold an Object address; a direct
// cast to the derived type would skip any base-class offset.
SkinnedMeshRenderer& Self(void* receiver)
{
    return *static_cast<SkinnedMeshRenderer*>(static_cast<Object*>(receiver));
}

const AABB kZeroAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// The device's buffer drops tangents, so a skinned layout never holds them:
// source copy and destination keep the same stride.
const unsigned kSkinnableChannels = ~unsigned(kVertexChannelMaskTangent);

// Largest and smallest bone index the kernels would read for this many bones
// per vertex (every slot is read, whatever its weight).
void BoneIndexRange(const Mesh& mesh, int bonesPerVertex, int& lowest, int& highest)
{
    // An empty range of 0 to -1 lets a mesh without influences pass the caller's check. The low
    // end moves only for negative indices: indices 3 and 7 give 0 and 7, which is enough to test
    // both limits.
    lowest = 0;
    highest = -1;
    const MeshArray<BoneInfluence>& skin = mesh.GetBoneWeights();
    for (size_t v = 0; v < skin.size(); ++v)
        for (int k = 0; k < bonesPerVertex; ++k)
        {
            const int index = skin[v].boneIndex[k];
            if (index < lowest)
                lowest = index;
            if (index > highest)
                highest = index;
        }
}
} // namespace

IntrusiveList& SkinnedMeshRenderer::GetSkinList()
{
    // Built on first use, so the list exists before the first renderer tries to join it.
    static IntrusiveList list;
    return list;
}

SkinnedMeshRenderer::SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(allocator, mode, kRendererSkinnedMesh)
    , m_Quality(0)
    , m_UpdateWhenOffscreen(false)
    , m_AABB(kZeroAABB)
    , m_DirtyAABB(true)
    , m_CachedMesh(nullptr)
    , m_MeshNode(static_cast<Object*>(this))
    , m_SkinNode(this)
    , m_VBO(nullptr)
    , m_LayoutMask(0)
    , m_MissingMask(0)
    , m_SourceVertices(nullptr)
    , m_SourceCapacity(0)
    , m_SourceStride(0)
    , m_SkinCount(0)
    , m_Visible(false)
    , m_PendingVisible(false)
    , m_MeshChanged(false)
{
    // Without a device m_VBO stays null: Render then returns before drawing, and PrepareSkin
    // refuses any layout that has channels to write.
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        m_VBO = device->CreateVBO();
        // Before anything is uploaded: switching later would leave a GL
        // buffer bound while the draw hands client addresses.
        if (m_VBO)
            m_VBO->SetClientMemoryOnly(1);
    }
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    if (m_VBO)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    std::free(m_SourceVertices);
    m_SourceVertices = nullptr;
    // Both nodes live inside this object, so they must leave their lists before its memory goes
    // away.
    m_SkinNode.RemoveFromList();
    m_MeshNode.RemoveFromList();
}

void SkinnedMeshRenderer::InitializeClass()
{
    MessageHandler::RegisterMessageCallback(ClassID_SkinnedMeshRenderer, kOnBecameVisible,
        [](void* receiver, int, MessageData&) { Self(receiver).OnBecameVisible(); }, 0);
    MessageHandler::RegisterMessageCallback(ClassID_SkinnedMeshRenderer, kOnBecameInvisible,
        [](void* receiver, int, MessageData&) { Self(receiver).OnBecameInvisible(); }, 0);
    MessageHandler::RegisterMessageCallback(ClassID_SkinnedMeshRenderer, kOnDidModifyMeshDelete,
        [](void* receiver, int, MessageData&) {
            SkinnedMeshRenderer& self = Self(receiver);
            // The raw pointer would dangle once the mesh is gone, and the node is linked into that
            // mesh's own user list. m_Mesh keeps its reference, so UpdateCachedMesh can resolve it
            // afresh.
            self.m_CachedMesh = nullptr;
            self.m_MeshNode.RemoveFromList();
        },
        0);
    // Only marks the change. The upload waits for the next PrepareSkin that has a layout, so
    // several edits between two skins cost one upload.
    MessageHandler::RegisterMessageCallback(ClassID_SkinnedMeshRenderer, kOnDidModifyMesh,
        [](void* receiver, int, MessageData&) { Self(receiver).m_MeshChanged = true; }, 0);
    // The type of the hook selects the overload without parameters, which looks up the scheduler
    // itself.
    GetPlayerLoopHooks().UpdateAllSkinnedMeshes = &FrameSkinningPass;
}

void SkinnedMeshRenderer::OnBecameVisible()
{
    m_Visible = true;
    // With offscreen updating on, membership does not depend on visibility, so there is nothing to
    // change.
    if (m_UpdateWhenOffscreen)
        return;
    UpdateSkinListMembership(IsActive());
    // This frame's pass may already have run without this renderer.
    m_PendingVisible = true;
}

void SkinnedMeshRenderer::OnBecameInvisible()
{
    m_Visible = false;
    if (m_UpdateWhenOffscreen)
        return;
    // A renderer whose bounds are still dirty stays listed even though it is hidden, until a
    // successful preparation clears that flag.
    UpdateSkinListMembership(IsActive());
}

void SkinnedMeshRenderer::WakeUp(int mode)
{
    Renderer::WakeUp(mode);
    // Comes before the membership update because it may skin at once and clear m_DirtyAABB, which
    // membership depends on.
    UpdateCachedMesh();
    UpdateSkinListMembership(IsActive());
}

void SkinnedMeshRenderer::ResetToDefaults()
{
    Renderer::ResetToDefaults();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = kZeroAABB;
}

void SkinnedMeshRenderer::Deactivate(int mode)
{
    Renderer::Deactivate(mode);
    // Passes false outright instead of asking IsActive(), so the node leaves the list whatever the
    // object reports while it is being deactivated.
    UpdateSkinListMembership(false);
}

void SkinnedMeshRenderer::UpdateSceneEntry()
{
    UpdateSkinListMembership(m_Enabled);
    Renderer::UpdateSceneEntry();
}

void SkinnedMeshRenderer::UpdateSkinListMembership(bool active)
{
    // Dirty bounds count as a reason to skin, so a hidden renderer gets one pass to compute its
    // box and then drops out. The IsInList tests below keep a node from being linked twice and let
    // a listed renderer keep its place.
    const bool wanted = active && m_Enabled && (m_UpdateWhenOffscreen || m_Visible || m_DirtyAABB);
    if (wanted && !m_SkinNode.IsInList())
        GetSkinList().PushBack(m_SkinNode);
    else if (!wanted && m_SkinNode.IsInList())
        m_SkinNode.RemoveFromList();
}

void SkinnedMeshRenderer::SetSharedMesh(Mesh* mesh)
{
    // A null mesh is stored as instance ID 0. The cached pointer and the user list follow in
    // UpdateCachedMesh.
    m_Mesh.SetInstanceID(mesh ? mesh->GetInstanceID() : 0);
    UpdateCachedMesh();
}

Mesh* SkinnedMeshRenderer::GetSharedMesh() const
{
    PPtr<Mesh> mesh = m_Mesh;
    return mesh;
}

void SkinnedMeshRenderer::SetBones(const std::vector<PPtr<Transform>>& bones)
{
    m_Bones = bones;
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // Zero means that no count is set on the renderer. The result is not checked here; PrepareSkin
    // rejects anything but 1, 2 or 4.
    if (m_Quality != 0)
        return m_Quality;
    if (QualitySettings* quality = GetQualitySettingsPtr())
        return quality->GetCurrent().blendWeights;
    return QualitySetting().blendWeights;
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    // An unchanged mesh keeps its node and its uploaded data; edits to the same mesh arrive
    // through the message that sets m_MeshChanged.
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_MeshChanged = true;
    // The node must leave the old mesh's user list before it joins the new one's, and it must also
    // leave when there is no new mesh.
    m_MeshNode.RemoveFromList();
    if (mesh == nullptr)
        return;
    mesh->GetObjectUsers().PushBack(m_MeshNode);
    // Objects made at run time get their bounds at once; loaded ones keep
    // the stored bounds until their first skin.
    if (!IsPersistent())
    {
        // The returned box is thrown away; the call matters because it skins when the bounds are
        // dirty and so fills m_AABB.
        AABB ignored;
        GetLocalAABB(ignored);
    }
}

void SkinnedMeshRenderer::ZeroBounds()
{
    m_AABB = kZeroAABB;
}

void SkinnedMeshRenderer::GetLocalAABB(AABB& out)
{
    // The flag is cleared only by a preparation that succeeds. After a failure the box is zero and
    // still dirty, so the next query tries again.
    if (m_DirtyAABB)
    {
        unsigned channels = kVertexChannelMaskVertex | kVertexChannelMaskTexCoord0;
        // Drops channels the mesh does not have, so that a bounds query does not add them to the
        // layout.
        if (m_CachedMesh)
            channels &= m_CachedMesh->GetAvailableChannels();
        SkinImmediately(channels);
    }
    out = m_AABB;
}

void SkinnedMeshRenderer::GetWorldAABB(AABB& out)
{
    AABB local;
    GetLocalAABB(local);
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go ? go->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
    {
        out = local;
        return;
    }
    // FinishSkin has already divided the scale out of the box, so the full matrix, scale included,
    // is the right one here.
    TransformAABB(local, transform->GetLocalToWorldMatrix(), out);
}

void SkinnedMeshRenderer::UpdateTransformInfo(SceneSlot& slot, int flags)
{
    GameObject* go = GetGameObjectPtr();
    slot.wantsOnWillRenderObject = (go != nullptr && (go->GetSupportedMessages() & kSupportsOnWillRenderObject)) ? 1 : 0;
    if (flags & kUpdateTransformMatrix)
    {
        // The skin is made in the transform's space without scale.
        const int scaleClass = GetTransformForRendering().GetWorldTRMatrixAndScaleClass(slot.worldMatrix);
        // The matrix itself carries no scale, so only the negative bit is kept from the scale
        // class; the non-uniform bit below depends on the bone count alone.
        int type = scaleClass & kNegativeScale;
        // Blended normals are not unit length: the non-uniform bit makes the
        // device renormalise them.
        if (GetBonesPerVertex() != 1)
            type |= kNonUniformScale;
        slot.transformType = SInt16(type);
    }
    // Copies the stored box as it is. Unlike GetLocalAABB, this does not start a skin.
    if (flags & kUpdateTransformBounds)
        slot.localAABB = m_AABB;
}

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    if (mesh->GetBoneWeights().empty())
    {
        LOG_AT_UNIT("SkinnedMeshRenderer requires a mesh with skinning information.", kError, "Runtime/Filters/Deformation/SkinnedMeshFilter", 692, 0);
        return;
    }
    const unsigned passMask = channels.sourceMask & kSkinnableChannels;
    // The first test asks whether the pass needs a channel the buffer lacks: with layout 5 and
    // pass 9 the union is 13, which differs from 5, so the mesh is skinned again.
    if ((m_LayoutMask | passMask) != m_LayoutMask || m_PendingVisible || m_MeshChanged)
        SkinImmediately(passMask);
    if (m_VBO == nullptr)
        return;
    // Tangents never enter the layout, so a pass that asks for them must be told they are
    // unavailable in addition to what the mesh itself lacks.
    const unsigned unavailable = m_MissingMask | (channels.sourceMask & kVertexChannelMaskTangent);
    DrawVBOSubMesh(*m_VBO, *mesh, channels, subsetIndex, unavailable, int(m_LayoutMask & ~m_MissingMask));
}

// Returns true only with a complete job, which the caller must then run, finish and release. Every
// false return leaves the bounds at zero and the job without memory or a mapping, so nothing needs
// cleaning up.
bool SkinnedMeshRenderer::PrepareSkin(unsigned channels, SkinJob& job)
{
    job = SkinJob();
    // Cleared even if the preparation then fails, so this flag alone does not make each later draw
    // try again.
    m_PendingVisible = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetBoneWeights().empty())
    {
        ZeroBounds();
        return false;
    }

    // The layout only grows: holding 1 and being asked for 2 gives 3. Passes with different needs
    // therefore settle on one buffer instead of rebuilding it in turn.
    const unsigned layout = (channels | m_LayoutMask) & kSkinnableChannels;
    // With an empty layout nothing is uploaded and m_MeshChanged stays set, so the change is
    // picked up once a channel is asked for.
    if (layout != 0 && (m_MeshChanged || layout != m_LayoutMask || (m_VBO && m_VBO->IsVertexBufferLost())))
    {
        m_MeshChanged = false;
        m_LayoutMask = layout;
        unsigned missing = 0;
        if (m_VBO)
            mesh->UploadToVBO(layout, missing, *m_VBO);
        // Skinning overwrites the positions and normals in the buffer, so the undeformed vertices
        // are kept in a separate interleaved copy that each skin reads from.
        VertexBufferData data;
        mesh->GetVertexBufferData(data, layout, missing);
        m_MissingMask = missing;
        const int size = data.GetTotalSize();
        // The block is replaced only when too small, and its old contents need no saving because
        // the copy below rewrites them. If the allocation fails, capacity and stride become 0 and
        // the null pointer is caught before mapping.
        if (size > m_SourceCapacity)
        {
            std::free(m_SourceVertices);
            m_SourceVertices = static_cast<unsigned char*>(std::malloc(size_t(size)));
            m_SourceCapacity = m_SourceVertices ? size : 0;
        }
        m_SourceStride = m_SourceVertices ? CopyVertexStreamsInterleaved(data, m_SourceVertices) : 0;
    }

    const int boneCount = int(m_Bones.size());
    Matrix4x4f* bones = boneCount > 0 ? static_cast<Matrix4x4f*>(std::malloc(sizeof(Matrix4x4f) * size_t(boneCount))) : nullptr;
    bool anyResolved = false;
    for (int i = 0; i < boneCount; ++i)
    {
        Transform* bone = m_Bones[i];
        if (bone)
        {
            bone->CopyLocalToWorldMatrix(bones[i]);
            anyResolved = true;
        }
        else
            bones[i] = Matrix4x4f::identity;
    }
    // One resolved bone is enough to go on, with identity standing in for the others. With no
    // bones at all the pointer is null, which free accepts.
    if (!anyResolved)
    {
        std::free(bones);
        ZeroBounds();
        return false;
    }

    const int bonesPerVertex = GetBonesPerVertex();
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go ? go->QueryComponent<Transform>() : nullptr;
    // Brings bones from world space into the transform's space without scale, matching the
    // scale-free matrix UpdateTransformInfo gives the scene slot.
    job.root = transform ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
    job.boneMatrices = bones;
    job.bindPoses = mesh->GetBindposes().empty() ? nullptr : mesh->GetBindposes().data();
    job.bonesPerVertex = bonesPerVertex;
    job.boneCount = boneCount;

    // Resetting the job along with the free keeps the caller from seeing the freed bone pointer.
    auto fail = [&]() {
        std::free(bones);
        job = SkinJob();
        ZeroBounds();
        return false;
    };
    // At least one bone resolved, so boneCount is above zero here and an empty bind pose array
    // always fails this test.
    if (boneCount != int(mesh->GetBindposes().size()))
    {
        LOG_AT_UNIT("Number of bind poses doesn't match number of bones in skinned mesh.", kError, "Runtime/Filters/Deformation/SkinnedMeshFilter", 257,
                    GetInstanceID());
        return fail();
    }
    // Only these have kernels and influence records; anything else would
    // skin nothing and leave infinite bounds behind.
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
    {
        ErrorStringObject("Bones per vertex must be 1, 2 or 4.", static_cast<Object*>(this));
        return fail();
    }
    // The kernels index the bone matrices unchecked.
    int lowest = 0, highest = -1;
    BoneIndexRange(*mesh, bonesPerVertex, lowest, highest);
    if (lowest < 0 || highest >= boneCount)
    {
        ErrorStringObject("Bone index in skinned mesh is out of range of its bones.", static_cast<Object*>(this));
        return fail();
    }

    const unsigned writable = m_LayoutMask & ~m_MissingMask;
    const int vertexCount = mesh->GetVertexCount();
    if (writable != 0)
    {
        VertexStreamData streams;
        // Mapping comes last in the condition, so when an earlier test fails there is no mapping
        // to undo.
        if (m_VBO == nullptr || m_SourceVertices == nullptr || !m_VBO->MapVertexStreams(streams))
            return fail();
        // The buffer must hold this very layout (a mesh without indices
        // uploads nothing): writing into anything else runs past its end.
        if (streams.channel[kVertexChannelVertex] == nullptr || m_VBO->GetStride() != m_SourceStride ||
            m_VBO->GetVertexDataSize() < vertexCount * m_SourceStride)
        {
            m_VBO->UnmapVertexStreams();
            return fail();
        }
        job.destinationIsMapped = true;
        job.source = m_SourceVertices;
        job.sourceStride = job.destinationStride = m_SourceStride;
        job.destination = streams.channel[kVertexChannelVertex];
        job.vertexCount = vertexCount;
        // Channels are packed in index order, so each offset is the sum of the sizes before it.
        // Position, normal and 8 more bytes, in that order, give normalOffset 12, copyOffset 24
        // and copySize 32 - 24 = 8.
        int offset = 0, normalOffset = 0, tangentOffset = 0;
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            // Recorded before the channel's own size is added and even when normals are absent,
            // because copyOffset then starts at this same place.
            if (c == kVertexChannelNormal)
                normalOffset = offset;
            if (c == kVertexChannelTangent)
                tangentOffset = offset;
            if (writable & (1u << c))
                offset += VertexChannelSize(c);
        }
        job.hasNormals = (writable & kVertexChannelMaskNormal) != 0;
        job.hasTangents = (writable & kVertexChannelMaskTangent) != 0;
        job.normalOffset = normalOffset;
        job.tangentOffset = tangentOffset;
        job.copyOffset = job.hasNormals ? normalOffset + 12 : normalOffset;
        // The copied block is whatever follows the normals, less a trailing 16-byte tangent. The
        // layout mask excludes tangents, so nothing is deducted for jobs built here.
        job.copySize = offset - job.copyOffset - (job.hasTangents ? 16 : 0);
    }
    else
    {
        // Never drawn: only the bounds matter, from the positions alone.
        job.destinationIsMapped = false;
        job.source = mesh->GetVertices().data();
        job.sourceStride = job.destinationStride = 12;
        // The extra byte keeps the request above zero for a mesh without vertices, so a null
        // result always means failure. Release frees this block because the job is marked as not
        // mapped.
        job.destination = std::malloc(size_t(vertexCount) * 12 + 1);
        job.vertexCount = vertexCount;
        if (job.destination == nullptr)
            return fail();
    }

    // Fetched after the bone count is validated, as the record format depends on that count.
    job.influences = mesh->GetSkinInfluence(bonesPerVertex);
    if (m_DirtyAABB || m_UpdateWhenOffscreen)
    {
        // The job writes straight into the member, possibly on another thread, so m_AABB must not
        // be read until the job has run.
        job.boundsOutput = &m_AABB;
        m_DirtyAABB = false;
        // With the dirty flag gone a hidden renderer may no longer qualify, so this can unlink the
        // node while the frame pass is walking the list.
        UpdateSkinListMembership(IsActive());
    }
    job.renderer = this;
    return true;
}

void SkinnedMeshRenderer::FinishSkin(SkinJob& job)
{
    if (job.destinationIsMapped && m_VBO && m_VBO->IsMapped())
        m_VBO->UnmapVertexStreams();
    ++m_SkinCount;
    // Without a bounds output m_AABB was not touched and is already in local space; converting it
    // again would apply the scale twice.
    if (job.boundsOutput == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    if (Transform* transform = go ? go->QueryComponent<Transform>() : nullptr)
    {
        // The box is in the root's space without scale: bring it into the
        // renderer's local space. A zero scale has no inverse; the box is
        // then empty rather than made of NaNs.
        Matrix4x4f worldToLocal;
        if (InvertMatrix4x4Full(transform->GetLocalToWorldMatrix(), worldToLocal))
        {
            const Matrix4x4f noScale = transform->GetLocalToWorldMatrixNoScale();
            Matrix4x4f conversion;
            // Goes from the scale-free space to world and back through the full inverse, which
            // leaves only the scale divided out: at scale 2 an extent of 2 becomes 1.
            MultiplyMatrices4x4_VFP(&worldToLocal, &noScale, &conversion);
            TransformAABB(m_AABB, conversion, m_AABB);
        }
        else
            ZeroBounds();
    }
    // Outside a scene there is no node to update, so the change is remembered in m_BoundsDirty
    // instead.
    if (IsInScene())
    {
        GetScene().UpdateRendererBounds(m_SceneNode);
        m_BoundsDirty = false;
    }
    else
        m_BoundsDirty = true;
}

void SkinnedMeshRenderer::SkinImmediately(unsigned channels)
{
    SkinJob job;
    if (!PrepareSkin(channels, job))
        return;
    RunSkinJob(job);
    FinishSkin(job);
    job.Release();
}

// Stores only the settings, references and bounds. The cached mesh and list membership are rebuilt
// in WakeUp, and the buffer contents by the next skin. The dirty flag is stored with the box, so a
// loaded renderer knows whether its bounds can be used as they are.
template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", 0x800);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 0x800);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Transfer(m_AABB, "m_AABB", 1);
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
}

IMPLEMENT_CLASS_HAS_INIT(SkinnedMeshRenderer)
IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)
