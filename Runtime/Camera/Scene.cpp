/*
 * Keeps the list of drawable renderers and decides for each camera which of them are visible. A
 * cull tests layer, frustum and, where the camera's cell is known, occlusion data, then gives each
 * surviving node a slot stamped with the caller's stamp; the frame's reset later takes back slots
 * whose stamp is old. Nodes sit in one of two lists: static for those the occlusion data names,
 * dynamic for the others. Because callbacks to renderers and animations may change the scene,
 * loops move nodes before handling them, and slots still in use are retired instead of freed.
 */
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <string>

namespace
{
// Built on first call and shared by all slots; each block is exactly one SceneSlot in size.
MemoryPool& SlotPool()
{
    static MemoryPool pool(true, "SceneSlot", int(sizeof(SceneSlot)), 64 * 1024);
    return pool;
}

// Constructs the slot in raw pool memory, so it must be given back through DeleteSlot, not with
// delete. Null when the pool returns no block.
SceneSlot* NewSlot()
{
    void* p = SlotPool().Allocate();
    return p ? new (p) SceneSlot() : nullptr;
}

void DeleteSlot(SceneSlot* slot)
{
    slot->~SceneSlot();
    SlotPool().Deallocate(slot);
}
} // namespace

namespace Vexel
{
Scene::Scene()
{
    // The scene lives in a function's static, and so does the slot pool:
    // made first, the pool is destroyed after the scene.
    SlotPool();
}

Scene::~Scene()
{
    // Reached from the process's exit handlers, where a renderer still in
    // the scene (an exit that skipped the shutdown) must hear nothing: the
    // engine around it is half torn down. Only the slots are given back.
    for (IntrusiveList* list : { &m_StaticList, &m_DynamicList })
        for (IntrusiveListNode* n = list->front(); n != nullptr && n != list->end(); n = n->GetNext())
        {
            SceneNode& node = *n->GetData<SceneNode>();
            if (node.slot != nullptr)
            {
                DeleteSlot(node.slot);
                node.slot = nullptr;
            }
        }
    m_DynamicList.Clear();
    m_StaticList.Clear();
    for (SceneSlot* slot : m_RetiredSlots)
        DeleteSlot(slot);
    m_RetiredSlots.clear();
}

// Clearing the node is what makes IsLive answer false. The memory goes at once only when no
// rendering scope is open and no newly visible renderer is waiting to be told; otherwise it is
// queued, since a result list may still point at it.
void Scene::RetireSlot(SceneSlot* slot)
{
    slot->node = nullptr;
    if (GetRenderingScope() == 0 && m_BecameVisible.empty())
        DeleteSlot(slot);
    else
        m_RetiredSlots.push_back(slot);
}

// Does nothing inside a rendering scope, leaving the queue for a later call.
void Scene::FreeRetiredSlots()
{
    if (GetRenderingScope() != 0)
        return;
    for (SceneSlot* slot : m_RetiredSlots)
        DeleteSlot(slot);
    m_RetiredSlots.clear();
}

// New renderers start in the dynamic list, even ones the occlusion data names: only a table
// rebuild moves them to the static list. The slot pointer is overwritten, so the node must not
// hold a slot on entry.
void Scene::AddRenderer(BaseRenderer& renderer)
{
    SceneNode& node = renderer.GetSceneNode();
    renderer.GetWorldAABB(node.worldAABB);
    node.slot = nullptr;
    node.renderer = &renderer;
    node.layer = renderer.GetLayer();
    m_DynamicList.PushBack(node.link);
}

// The world box is renewed now because culling reads it straight from the node. The slot's matrix
// and local box are only marked stale, and ClaimSlot refreshes them when the renderer is next
// seen.
void Scene::UpdateRendererBounds(SceneNode& node)
{
    node.renderer->GetWorldAABB(node.worldAABB);
    if (node.slot != nullptr)
        node.slot->flags |= kSceneSlotTransformChanged | kSceneSlotBoundsChanged;
}

void Scene::UpdateRendererLayer(SceneNode& node)
{
    node.layer = node.renderer->GetLayer();
}

void Scene::RemoveRenderer(SceneNode& node)
{
    if (node.slot != nullptr)
    {
        node.slot->flags |= kSceneSlotRemoving;
        ReleaseSlot(node);
    }
    node.link.RemoveFromList();
    // The table entry is cleared, not erased, because the indices of the other nodes must keep
    // matching the object order of the occlusion data.
    if (node.pvsIndex >= 0 && size_t(node.pvsIndex) < m_PVSNodes.size())
        m_PVSNodes[size_t(node.pvsIndex)] = nullptr;
    node.pvsIndex = -1;
}

// Tells the renderer at once, unlike Cull, which waits until its walk is over. The slot is read
// from the node again afterwards because the callback may have released it.
SceneSlot* Scene::EnsureSlot(SceneNode& node, int stamp)
{
    bool fresh = false;
    ClaimSlot(node, stamp, fresh);
    if (fresh)
    {
        ObjectWalkScope scope;
        node.renderer->RendererBecameVisible();
    }
    return node.slot;
}

// Stamps the node's slot, making one if needed, and reports through fresh that the renderer still
// has to be told. It never calls the visibility callback itself, so a walk can claim many slots
// first. Stamps keep their low 16 bits: 70000 is stored as 4464, and ResetVisibility cuts its
// stamp the same way before comparing.
SceneSlot& Scene::ClaimSlot(SceneNode& node, int stamp, bool& fresh)
{
    fresh = node.slot == nullptr;
    if (fresh)
    {
        node.slot = NewSlot();
        node.slot->node = &node;
        // A new slot has no transform data yet, so both parts are requested regardless of its
        // flags, which start at zero.
        node.renderer->UpdateTransformInfo(*node.slot, kSceneSlotTransformChanged | kSceneSlotBoundsChanged);
        node.slot->visibilityStamp = int16_t(stamp & 0xFFFF);
        return *node.slot;
    }
    SceneSlot& slot = *node.slot;
    slot.visibilityStamp = int16_t(stamp & 0xFFFF);
    if (slot.flags & (kSceneSlotTransformChanged | kSceneSlotBoundsChanged))
    {
        node.renderer->UpdateTransformInfo(slot, slot.flags & (kSceneSlotTransformChanged | kSceneSlotBoundsChanged));
        slot.flags &= ~(kSceneSlotTransformChanged | kSceneSlotBoundsChanged);
    }
    return slot;
}

// Plain frustum and layer cull. With occlusion off the zero position is never looked up, and the
// willRender list is dropped.
void Scene::Cull(const Plane planes[6], uint32_t cullingMask, int stamp, std::vector<SceneSlot*>& out)
{
    std::vector<SceneSlot*> willRender;
    Cull(Vector3f(0, 0, 0), planes, cullingMask, nullptr, false, stamp, out, willRender);
}

void Scene::CullNode(SceneNode& node, const Plane planes[6], uint32_t cullingMask, const float* layerFar, int cell,
                     int stamp, std::vector<SceneSlot*>& out, std::vector<SceneSlot*>& willRender)
{
    // Masking keeps the shift below within 32 bits: layer 5 tests bit 32 of the mask, and layer 33
    // would wrap to layer 1.
    const int layer = node.layer & 31;
    if ((cullingMask & (1u << layer)) == 0)
        return;
    Plane local[6];
    const Plane* tested = planes;
    // planes[5] is the far plane. A layer with its own distance gets a copy in which only that
    // plane's d differs, leaving the caller's planes intact for the next node.
    if (layerFar != nullptr && layerFar[layer] != planes[5].d)
    {
        std::copy(planes, planes + 6, local);
        local[5].d = layerFar[layer];
        tested = local;
    }
    if (!IntersectAABBFrustum(node.worldAABB, tested))
        return;
    // Reached with a real cell only for dynamic renderers. Static ones are passed -1, as the
    // matrix has already chosen them or no cell is known.
    if (cell != -1 && m_PVS.IsLoaded())
    {
        if (!m_PVS.IsAABBVisible(cell, node.worldAABB.GetMin(), node.worldAABB.GetMax()))
            return;
    }
    bool fresh = false;
    SceneSlot* slot = &ClaimSlot(node, stamp, fresh);
    if (fresh)
        m_BecameVisible.push_back(slot);
    if (slot->wantsOnWillRenderObject)
        willRender.push_back(slot);
    out.push_back(slot);
}

void Scene::Cull(const Vector3f& position, const Plane planes[6], uint32_t cullingMask, const float layerFarDistances[32],
                 bool useOcclusion, int stamp, std::vector<SceneSlot*>& out, std::vector<SceneSlot*>& willRender)
{
    // Scripts reached from the walk (an animation catching up, a renderer
    // told it became visible) may destroy, deactivate or add renderers and
    // objects: nothing the walk or its results hold is freed under them.
    ObjectWalkScope scope;
    // Must come before the lists are walked, because the rebuild moves nodes from the dynamic list
    // to the static one.
    if (m_PVSTableDirty)
    {
        m_PVSTableDirty = false;
        RebuildPVSObjectTable();
    }
    const int cell = useOcclusion ? m_PVS.FindCell(position) : -1;
    // Runs before any renderer is tested, so bounds changed by an animation catching up are the
    // ones the walk below sees.
    CullAnimations(planes, cullingMask, layerFarDistances, cell);
    // Static renderers: with a known cell, the ones its row of the matrix names.
    if (cell != -1)
    {
        std::vector<int> visible;
        m_PVS.GetVisibleObjects(cell, visible);
        for (int index : visible)
            if (index >= 0 && size_t(index) < m_PVSNodes.size() && m_PVSNodes[size_t(index)] != nullptr)
                CullNode(*m_PVSNodes[size_t(index)], planes, cullingMask, layerFarDistances, -1, stamp, out, willRender);
    }
    else
    {
        for (IntrusiveListNode* n = m_StaticList.front(); n != nullptr && n != m_StaticList.end(); n = n->GetNext())
            CullNode(*n->GetData<SceneNode>(), planes, cullingMask, layerFarDistances, -1, stamp, out, willRender);
    }
    for (IntrusiveListNode* n = m_DynamicList.front(); n != nullptr && n != m_DynamicList.end(); n = n->GetNext())
        CullNode(*n->GetData<SceneNode>(), planes, cullingMask, layerFarDistances, cell, stamp, out, willRender);
    if (m_BecameVisible.empty())
        return;
    // Told after the walk, in the walk's order; the slots they were given
    // stay readable until the frame's reset, so one whose renderer an
    // earlier callback removed is simply passed over.
    std::vector<SceneSlot*> told;
    // The swap empties m_BecameVisible, which until now made RetireSlot keep slots. The rendering
    // scope opened next takes over that duty, so a renderer removed by a callback leaves a
    // readable slot with a cleared node.
    told.swap(m_BecameVisible);
    SetRenderingScope(true);
    for (SceneSlot* slot : told)
        if (IsLive(slot))
            slot->node->renderer->RendererBecameVisible();
    SetRenderingScope(false);
    // Slots whose node was cleared by the callbacks are dropped from both lists, so callers
    // receive live entries in their original order.
    out.erase(std::remove_if(out.begin(), out.end(), [](SceneSlot* slot) { return !IsLive(slot); }), out.end());
    willRender.erase(std::remove_if(willRender.begin(), willRender.end(), [](SceneSlot* slot) { return !IsLive(slot); }),
                     willRender.end());
}

// Returns every static renderer to the dynamic list and forgets its index. Pushing a node unlinks
// it from its old list, which is what ends the loop.
void Scene::ResetPVS()
{
    m_PVS.Clear();
    while (IntrusiveListNode* n = m_StaticList.front())
    {
        n->GetData<SceneNode>()->pvsIndex = -1;
        m_DynamicList.PushBack(*n);
    }
    m_PVSNodes.clear();
    m_PVSTableDirty = false;
}

// Old data is always dropped first, so empty data simply turns occlusion off. The node table is
// not built here but by the next Cull, so renderers that join the scene in between are still
// found.
void Scene::SetOcclusionData(const std::vector<uint8_t>& data, const std::vector<int>& objectInstanceIDs)
{
    ResetPVS();
    m_PVSObjects = objectInstanceIDs;
    if (data.empty())
        return;
    std::string error;
    if (m_PVS.Decode(data.data(), data.size(), error) == PVSRuntimeData::kMalformed)
        ErrorString("Occlusion data is damaged (" + error + "); culling without it");
    m_PVSTableDirty = true;
}

// Entry i of the table belongs to entry i of the ID list. Entries stay null for objects that are
// not found, are not renderers, are not in the scene or were already placed: IDs 7, 9, 7 give two
// nodes and a null.
void Scene::RebuildPVSObjectTable()
{
    m_PVSNodes.assign(m_PVSObjects.size(), nullptr);
    for (size_t i = 0; i < m_PVSObjects.size(); ++i)
    {
        Renderer* renderer = dynamic_cast<Renderer*>(FindObjectByInstanceID(m_PVSObjects[i]));
        if (renderer == nullptr)
            continue;
        SceneNode& node = renderer->GetSceneNode();
        if (!node.link.IsInList() || node.pvsIndex != -1)
            continue;
        m_StaticList.PushBack(node.link);
        node.pvsIndex = int(i);
        m_PVSNodes[i] = &node;
    }
}

void Scene::AddBoundsCulledAnimation(SceneAnimationRecord& record, SceneAnimationRecord::Owner* animation)
{
    record.visibleThisFrame = false;
    record.animation = animation;
    m_AnimationList.PushBack(record.link);
}

void Scene::CullAnimations(const Plane planes[6], uint32_t cullingMask, const float* layerFar, int cell)
{
    // A record seen here makes its animation catch up at once, which runs
    // event functions that may remove records: each node is moved back
    // before it is handled.
    IntrusiveList pending;
    pending.Append(m_AnimationList);
    while (IntrusiveListNode* n = pending.front())
    {
        m_AnimationList.PushBack(*n);
        SceneAnimationRecord& record = *n->GetData<SceneAnimationRecord>();
        // An animation already seen by an earlier camera this frame is skipped, so it is told only
        // once.
        if (record.visibleThisFrame || record.animation == nullptr)
            continue;
        const int layer = int(record.animation->GetCullingLayer() & 31);
        if ((cullingMask & (1u << layer)) == 0)
            continue;
        Plane local[6];
        const Plane* tested = planes;
        if (layerFar != nullptr && layerFar[layer] != planes[5].d)
        {
            std::copy(planes, planes + 6, local);
            local[5].d = layerFar[layer];
            tested = local;
        }
        AABB box;
        record.animation->GetWorldCullingAABB(box);
        if (!IntersectAABBFrustum(box, tested))
            continue;
        if (cell != -1 && m_PVS.IsLoaded() && !m_PVS.IsAABBVisible(cell, box.GetMin(), box.GetMax()))
            continue;
        // Set before the call, and the record is not touched after it, since the callback may
        // remove it.
        record.visibleThisFrame = true;
        record.animation->SetVisibleBounds(true);
    }
}

// The stamp must be the one given to the culls of the frame just finished: slots carrying it are
// kept, and the others are released.
void Scene::ResetVisibility(int stamp)
{
    // Nothing culled last frame is walked any more.
    FreeRetiredSlots();
    // Invisibility callbacks may destroy any renderer or object.
    ObjectWalkScope scope;
    const int16_t current = int16_t(stamp & 0xFFFF);
    for (IntrusiveList* list : { &m_StaticList, &m_DynamicList })
    {
        // Nodes go to a local list and return one by one. A callback can then unlink any node
        // without breaking the loop, and a renderer added meanwhile to this list is not visited.
        IntrusiveList pending;
        while (IntrusiveListNode* n = list->front())
            pending.PushBack(*n);
        while (IntrusiveListNode* n = pending.front())
        {
            list->PushBack(*n);
            SceneNode& node = *n->GetData<SceneNode>();
            if (node.slot != nullptr && node.slot->visibilityStamp != current)
                ReleaseSlot(node);
        }
    }
    IntrusiveList pending;
    pending.Append(m_AnimationList);
    while (IntrusiveListNode* n = pending.front())
    {
        m_AnimationList.PushBack(*n);
        SceneAnimationRecord& record = *n->GetData<SceneAnimationRecord>();
        const bool seen = record.visibleThisFrame;
        // Cleared for the next frame's cameras before the owner is called.
        record.visibleThisFrame = false;
        if (!seen && record.animation != nullptr)
            record.animation->SetVisibleBounds(false);
    }
}

// The flag is read before RetireSlot, which may free the slot. The node lets go of the slot before
// the callback, so a renderer that removes itself there does not release it twice.
void Scene::ReleaseSlot(SceneNode& node)
{
    SceneSlot* slot = node.slot;
    if (slot == nullptr)
        return;
    node.slot = nullptr;
    const bool removing = (slot->flags & kSceneSlotRemoving) != 0;
    RetireSlot(slot);
    if (!removing)
        node.renderer->RendererBecameInvisible();
}

void Scene::ReleaseAllSlots()
{
    ObjectWalkScope scope;
    for (IntrusiveList* list : { &m_StaticList, &m_DynamicList })
    {
        // A renderer may leave the scene from its invisibility callback.
        IntrusiveList pending;
        while (IntrusiveListNode* n = list->front())
            pending.PushBack(*n);
        while (IntrusiveListNode* n = pending.front())
        {
            list->PushBack(*n);
            SceneNode& node = *n->GetData<SceneNode>();
            if (node.slot != nullptr)
                ReleaseSlot(node);
        }
    }
    // Frees slots queued by the loop, unless a rendering scope is still open.
    FreeRetiredSlots();
}

// Counts by walking both lists, so the cost grows with the scene.
int Scene::GetRendererCount() const
{
    int count = 0;
    for (const IntrusiveList* list : { &m_StaticList, &m_DynamicList })
        for (IntrusiveListNode* n = list->front(); n != nullptr && n != list->end(); n = n->GetNext())
            ++count;
    return count;
}
} // namespace Vexel

Vexel::Scene& GetScene()
{
    static Vexel::Scene scene;
    return scene;
}
