/*
 * Keeps renderers in step with the scene and supplies their materials, transforms and bounds.
 * Changes of visibility, activation, transform or layer either act on the scene at once or leave
 * work for a pending list, which ProcessSceneUpdateQueue empties by calling UpdateSceneEntry on
 * each renderer. Entering the scene always goes through that list, while leaving it is immediate.
 * ShouldBeInScene is the single test for whether a renderer belongs there. Statically batched
 * renderers, recognised by their non-empty subset indices, take their transform from the batch
 * root or from one shared identity transform.
 */
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/BaseClasses/InstanceIDMapChanges.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

using Vexel::GameObject;

namespace
{
// Renderers whose scene entry must be refreshed before the next frame is drawn.
IntrusiveList& PendingSceneUpdates()
{
    static IntrusiveList list;
    return list;
}

// Created on first need and shared by the batched renderers that have no root.
Transform* gStaticBatchIdentityTransform = nullptr;

// Supported-message bit of a game object with a script handling "OnWillRenderObject".
const UInt32 kSupportsOnWillRenderObject = 16;
}

// ---------------------------------------------------------------------------
// BaseRenderer

BaseRenderer::BaseRenderer(RendererType type)
    : m_LightmapTilingOffset(1, 1, 0, 0)
    , m_RendererType(type)
    , m_LightmapIndex(kNoLightmap)
    , m_CastShadows(true)
    , m_ReceiveShadows(true)
{
}

// Only unlinks the node. For a Renderer the scene removal has already happened, since the derived
// destructor runs first.
BaseRenderer::~BaseRenderer()
{
    m_SceneNode.link.RemoveFromList();
}

void BaseRenderer::RemoveFromScene()
{
    if (!m_SceneNode.link.IsInList())
        return;
    // Taken while the node is still in the scene; a renderer that had no slot leaves without
    // sending the invisible message.
    const bool wasVisible = m_SceneNode.slot != nullptr;
    GetScene().RemoveRenderer(m_SceneNode);
    if (wasVisible)
        RendererBecameInvisible();
}

// ---------------------------------------------------------------------------
// Renderer

Renderer::Renderer(BaseAllocator* allocator, ObjectCreationMode mode, RendererType type)
    : Vexel::Component(allocator, mode)
    , BaseRenderer(type)
    , m_PendingUpdateNode(this)
    , m_ResolvedMaterialsStamp(0)
    , m_OwningAnimation(nullptr)
    , m_BoundsDirty(false)
    , m_LayerDirty(false)
    , m_Enabled(true)
    , m_IsVisible(true)
{
}

Renderer::~Renderer()
{
    if (m_OwningAnimation)
        m_OwningAnimation->RendererDestroyed(*this);
    // The pending list must not keep the node of a freed renderer, because ProcessSceneUpdateQueue
    // calls through it.
    m_PendingUpdateNode.RemoveFromList();
    // Leaves the scene without a word: a renderer freed at the end of a walk
    // may go after its object or the components beside it, and a message
    // would walk them.
    if (m_SceneNode.link.IsInList())
        GetScene().RemoveRenderer(m_SceneNode);
}

void Renderer::ResetToDefaults()
{
    SetMaterialCount(1);
}

// A renderer belongs in the scene when both flags are set and it has a game object that is active
// in the world.
bool Renderer::ShouldBeInScene() const
{
    if (!m_Enabled || !m_IsVisible)
        return false;
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActiveInWorld();
}

void Renderer::SetVisible(bool visible)
{
    m_IsVisible = visible;
    const bool belongs = ShouldBeInScene();
    // Nothing to change, and the pending list is left alone. Showing and then hiding a renderer
    // before the list is processed leaves it queued, which does no harm because UpdateSceneEntry
    // tests ShouldBeInScene again.
    if (belongs == IsInScene())
        return;
    if (belongs)
    {
        SetSceneUpdateQueued(true);
        return;
    }
    RemoveFromScene();
    SetSceneUpdateQueued(false);
    // RemoveFromScene tells the animation only if the renderer had a slot; this call also covers
    // one that was in the scene but not visible.
    if (m_OwningAnimation)
        m_OwningAnimation->CheckRendererVisibleState();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passing the unchanged flag makes SetVisible weigh the new enabled state and enter or leave
    // the scene accordingly.
    SetVisible(m_IsVisible);
}

void Renderer::WakeUp(int mode)
{
    Vexel::Component::WakeUp(mode);
    if ((mode & 1) == 0)
        SetVisible(m_IsVisible);
    const GameObject* go = GetGameObjectPtr();
    // Queues a disabled or hidden renderer too if its object is active; UpdateSceneEntry then
    // decides. For an inactive object it cancels an update queued before.
    SetSceneUpdateQueued(go != nullptr && go->IsActiveInWorld());
}

void Renderer::Deactivate(int mode)
{
    Vexel::Component::Deactivate(mode);
    RemoveFromScene();
    SetSceneUpdateQueued(false);
}

// Guarded in both directions, so repeated calls are harmless and a renderer is in the list at most
// once.
void Renderer::SetSceneUpdateQueued(bool queued)
{
    if (queued && !m_PendingUpdateNode.IsInList())
        PendingSceneUpdates().PushBack(m_PendingUpdateNode);
    else if (!queued && m_PendingUpdateNode.IsInList())
        m_PendingUpdateNode.RemoveFromList();
}

void Renderer::ProcessSceneUpdateQueue()
{
    IntrusiveList& list = PendingSceneUpdates();
    while (IntrusiveListNode* node = list.front())
    {
        // Unlinked before the update, so a renderer can be queued again from within it. The loop
        // runs until the list is empty, so anything queued meanwhile is handled in the same pass.
        node->RemoveFromList();
        node->GetData<Renderer>()->UpdateSceneEntry();
    }
}

int Renderer::GetSceneUpdateQueueLength()
{
    IntrusiveList& list = PendingSceneUpdates();
    int count = 0;
    for (IntrusiveListNode* n = list.front(); n != nullptr && n != list.end(); n = n->GetNext())
        ++count;
    return count;
}

void Renderer::UpdateSceneEntry()
{
    Vexel::Scene& scene = GetScene();
    if (!ShouldBeInScene())
        RemoveFromScene();
    else if (IsInScene())
    {
        if (m_BoundsDirty)
            scene.UpdateRendererBounds(m_SceneNode);
        if (m_LayerDirty)
            scene.UpdateRendererLayer(m_SceneNode);
    }
    else
        scene.AddRenderer(*this);
    // Cleared on each path: a renderer outside the scene comes back through AddRenderer, not
    // through the two partial updates.
    m_BoundsDirty = false;
    m_LayerDirty = false;
}

// Updates the scene directly when the renderer is in it and belongs there. Otherwise the flag
// keeps the change for UpdateSceneEntry, for example when the object has turned inactive but the
// renderer has not been removed yet.
void Renderer::OnTransformChangedMessage()
{
    if (ShouldBeInScene() && IsInScene())
    {
        GetScene().UpdateRendererBounds(m_SceneNode);
        m_BoundsDirty = false;
    }
    else
        m_BoundsDirty = true;
}

void Renderer::OnLayersChangedMessage()
{
    if (ShouldBeInScene() && IsInScene())
    {
        GetScene().UpdateRendererLayer(m_SceneNode);
        m_LayerDirty = false;
    }
    else
        m_LayerDirty = true;
}

void Renderer::InitializeClass()
{
    // The receiver is cast to Object first and then to Renderer. Renderer has several base
    // classes, so going straight from the untyped pointer could yield a wrong address.
    MessageHandler::RegisterMessageCallback(ClassID_Renderer, kOnTransformChanged,
        [](void* receiver, int, MessageData&) { static_cast<Renderer*>(static_cast<Object*>(receiver))->OnTransformChangedMessage(); },
        kMessageParamInt);
    MessageHandler::RegisterMessageCallback(ClassID_Renderer, kOnLayersChanged,
        [](void* receiver, int, MessageData&) { static_cast<Renderer*>(static_cast<Object*>(receiver))->OnLayersChangedMessage(); },
        0);
}

// Materials

void Renderer::SetMaterialCount(int count)
{
    if (count < 0)
        count = 0;
    if (int(m_Materials.size()) == count)
        return;
    m_Materials.resize(size_t(count));
    // An empty index list means that each material draws the subset of its own number, so it stays
    // empty. A filled list follows the material count, and new entries get their own position:
    // growing from 2 to 4 adds the values 2 and 3.
    if (!m_SubsetIndices.empty() && m_SubsetIndices.size() != m_Materials.size())
    {
        const size_t old = m_SubsetIndices.size();
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = old; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = UInt32(i);
    }
}

void Renderer::SetMaterial(PPtr<Vexel::Material> material, int index)
{
    // An index outside the list is ignored; only SetMaterialCount or a transfer changes the number
    // of slots.
    if (index < 0 || index >= int(m_Materials.size()))
        return;
    m_Materials[size_t(index)] = material;
}

PPtr<Vexel::Material> Renderer::GetMaterial(int index) const
{
    if (index < 0 || index >= int(m_Materials.size()))
        return PPtr<Vexel::Material>();
    return m_Materials[size_t(index)];
}

Vexel::Material* Renderer::GetMaterialPointer(int index) const
{
    if (index < 0 || index >= int(m_Materials.size()))
        return nullptr;
    const uint32_t changes = GetInstanceIDMapChangeCount();
    // Pointers are kept only while the instance ID map is unchanged, as any change to it may mean
    // that a material was created or destroyed. A new number of slots also discards them all.
    if (m_ResolvedMaterialsStamp != changes || m_ResolvedMaterials.size() != m_Materials.size())
    {
        m_ResolvedMaterials.assign(m_Materials.size(), ResolvedMaterial{0, nullptr});
        m_ResolvedMaterialsStamp = changes;
    }
    ResolvedMaterial& resolved = m_ResolvedMaterials[size_t(index)];
    const int id = m_Materials[size_t(index)].GetInstanceID();
    // SetMaterial and Transfer do not touch the kept pointers; comparing the IDs is what notices
    // that a slot now refers to another material.
    if (resolved.material != nullptr && resolved.instanceID == id)
        return resolved.material;
    // Null is not kept: a missing material, or one of another class (which
    // logs), is looked up again on every call, as it always was. A lookup
    // that loads the material changes the map, and the next call starts over.
    Vexel::Material* material = m_Materials[size_t(index)].Dereference();
    resolved.instanceID = id;
    resolved.material = material;
    return material;
}

int Renderer::GetSubsetIndex(int index) const
{
    // Without a list, or for an index beyond it, the index itself is the answer.
    if (m_SubsetIndices.empty())
        return index;
    if (index < 0 || index >= int(m_SubsetIndices.size()))
        return index;
    return int(m_SubsetIndices[size_t(index)]);
}

// Accepts -1 for no lightmap and 0 to 255 as an index. Any other value, such as 256, logs an error
// and also ends as no lightmap rather than being cut down to a byte.
void Renderer::SetLightmapIndex(int index)
{
    if (index == -1)
        m_LightmapIndex = kNoLightmap;
    else if (index >= 0 && index <= 255)
        m_LightmapIndex = UInt8(index);
    else
    {
        m_LightmapIndex = kNoLightmap;
        ErrorString("Lightmap index must be less than 256");
    }
}

// Transforms and bounds

Transform& Renderer::GetTransformForRendering()
{
    // Subset indices mark a statically batched renderer, which is placed by its batch root and not
    // by its own transform. Outside a batch the renderer must be attached to a game object that
    // has a Transform.
    if (!m_SubsetIndices.empty())
    {
        if (Transform* root = m_StaticBatchRoot)
            return *root;
        if (gStaticBatchIdentityTransform == nullptr)
            CreateStaticBatchIdentityTransform();
        return *gStaticBatchIdentityTransform;
    }
    return *GetGameObject().QueryComponent<Transform>();
}

void Renderer::GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    GetTransformForRendering().GetWorldPositionAndRotation(position, rotation);
}

void Renderer::GetWorldMatrices(Matrix4x4f& world, Matrix4x4f& inversePositionRotation)
{
    Transform& t = GetTransformForRendering();
    t.GetLocalToWorldMatrix(world);
    Vector3f position;
    Quaternionf rotation;
    t.GetWorldPositionAndRotation(position, rotation);
    // Scale is left out of this inverse. For an unrotated object at (3, 0, 0) with scale 2, the
    // world point (5, 0, 0) becomes (2, 0, 0), not (1, 0, 0).
    inversePositionRotation.SetTRInverse(position, rotation);
}

void Renderer::GetWorldMatrix(Matrix4x4f& out)
{
    GetTransformForRendering().GetLocalToWorldMatrix(out);
}

void Renderer::GetWorldAABB(AABB& out)
{
    AABB local;
    GetLocalAABB(local);
    Matrix4x4f world;
    GetTransformForRendering().GetLocalToWorldMatrix(world);
    TransformAABB(local, world, out);
}

// Refreshes the parts of the scene slot that the flags ask for; the message marker is refreshed on
// every call.
void Renderer::UpdateTransformInfo(SceneSlot& slot, int flags)
{
    GameObject* go = GetGameObjectPtr();
    slot.wantsOnWillRenderObject = (go != nullptr && (go->GetSupportedMessages() & kSupportsOnWillRenderObject)) ? 1 : 0;
    Transform& t = GetTransformForRendering();
    if (flags & kUpdateTransformMatrix)
    {
        float uniformScale = 1.0F;
        const int type = t.GetWorldMatrixAndUniformScale(slot.worldMatrix, uniformScale);
        slot.transformType = SInt16(type);
        slot.inverseScale = 1.0F / uniformScale;
    }
    if (flags & kUpdateTransformBounds)
    {
        GetLocalAABB(slot.localAABB);
        Matrix4x4f scale;
        // Non-uniform scale is worked into the stored box, so its users must not apply it again. A
        // matrix that doubles x turns extents of (1, 1, 1) into (2, 1, 1).
        if (t.GetNonUniformScaleMatrix(scale) & kNonUniformScale)
            TransformAABB(slot.localAABB, scale, slot.localAABB);
    }
}

int Renderer::GetLayer()
{
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr ? int(go->GetLayer()) : 0;
}

// The animation hears of it before the object's message goes out; RendererBecameInvisible uses the
// reverse order. Without a game object no message is sent, but the animation is still told.
void Renderer::RendererBecameVisible()
{
    if (m_OwningAnimation)
        m_OwningAnimation->RendererBecameVisible(*this);
    if (GetGameObjectPtr() != nullptr)
        SendMessage(kOnBecameVisible);
}

void Renderer::RendererBecameInvisible()
{
    if (GetGameObjectPtr() != nullptr)
        SendMessage(kOnBecameInvisible);
    if (m_OwningAnimation)
        m_OwningAnimation->CheckRendererVisibleState();
}

// Stored form

namespace
{
// A material reference as stored: the list is transferred through these so
// that its stored type does not depend on the material class being compiled in.
struct StoredMaterialReference
{
    SInt32 instanceID = 0;
    static const char* GetTypeString() { return "PPtr<Material>"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr int GetMinimumSerializedSize() { return 8; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID, &instanceID); }
};
}

// Runs for both reading and writing, and the order of the calls is the stored layout, so moving a
// line changes the format.
template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeString(m_Enabled, "m_Enabled", "UInt8", 0);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex");
    transfer.Align();
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset");
    // The references pass through a temporary list in both directions. Writing puts the same IDs
    // back, while reading may change their number, hence the resize before they are copied. No
    // material is loaded here.
    std::vector<StoredMaterialReference> materials(m_Materials.size());
    for (size_t i = 0; i < m_Materials.size(); ++i)
        materials[i].instanceID = m_Materials[i].GetInstanceID();
    transfer.Transfer(materials, "m_Materials");
    m_Materials.resize(materials.size());
    for (size_t i = 0; i < materials.size(); ++i)
        m_Materials[i].SetInstanceID(materials[i].instanceID);
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices");
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot");
}

IMPLEMENT_CLASS_HAS_INIT(Renderer)
IMPLEMENT_OBJECT_SERIALIZE(Renderer)

// ---------------------------------------------------------------------------

void CreateStaticBatchIdentityTransform()
{
    if (gStaticBatchIdentityTransform != nullptr)
        return;
    gStaticBatchIdentityTransform = CreateObjectFromCode<Transform>();
    gStaticBatchIdentityTransform->SetHideFlags(13);
}

void DestroyStaticBatchIdentityTransform()
{
    if (gStaticBatchIdentityTransform == nullptr)
        return;
    DestroySingleObject(gStaticBatchIdentityTransform);
    // Reset so that the next batched renderer without a root creates a new transform instead of
    // using the destroyed one.
    gStaticBatchIdentityTransform = nullptr;
}

// Prefers the renderer's own box, but only if it is enabled, visible and active. Otherwise the
// mesh of a MeshFilter supplies the bounds, so a hidden object can still have a box. With neither,
// the result is false and a zero box at the origin.
bool CalculateLocalAABB(GameObject& gameObject, AABB& out)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer != nullptr && renderer->GetEnabled() && renderer->GetVisible() && gameObject.IsActiveInWorld())
    {
        renderer->GetLocalAABB(out);
        return true;
    }
    if (MeshFilter* filter = gameObject.QueryComponent<MeshFilter>())
        if (Mesh* mesh = filter->GetSharedMesh())
        {
            out = mesh->GetBounds();
            return true;
        }
    out = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return false;
}

bool CalculateWorldAABB(GameObject& gameObject, AABB& out)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer != nullptr && renderer->GetEnabled() && renderer->GetVisible() && gameObject.IsActiveInWorld())
    {
        renderer->GetWorldAABB(out);
        return true;
    }
    if (MeshFilter* filter = gameObject.QueryComponent<MeshFilter>())
        if (Mesh* mesh = filter->GetSharedMesh())
            if (Transform* t = gameObject.QueryComponent<Transform>())
            {
                // Uses the object's own Transform, unlike the renderer's path above, which follows
                // the batch root for static batches. An object without a Transform falls through
                // to the zero box.
                TransformAABB(mesh->GetBounds(), t->GetLocalToWorldMatrix(), out);
                return true;
            }
    out = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return false;
}
