#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Geometry/Intersection.h"

namespace Vexel
{
Scene::~Scene()
{
    ReleaseAllSlots();
    m_DynamicList.Clear();
    m_StaticList.Clear();
}

void Scene::AddRenderer(BaseRenderer& renderer)
{
    SceneNode& node = renderer.GetSceneNode();
    renderer.GetWorldAABB(node.worldAABB);
    node.slot = nullptr;
    node.renderer = &renderer;
    node.layer = renderer.GetLayer();
    m_DynamicList.PushBack(node.link);
}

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
}

SceneSlot& Scene::EnsureSlot(SceneNode& node, int stamp)
{
    if (node.slot == nullptr)
    {
        node.slot = new SceneSlot();
        node.slot->node = &node;
        node.renderer->UpdateTransformInfo(*node.slot, kSceneSlotTransformChanged | kSceneSlotBoundsChanged);
        node.slot->visibilityStamp = int16_t(stamp & 0xFFFF);
        node.renderer->RendererBecameVisible();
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

void Scene::Cull(const Plane planes[6], uint32_t cullingMask, int stamp, std::vector<SceneSlot*>& out)
{
    for (IntrusiveList* list : { &m_StaticList, &m_DynamicList })
        for (IntrusiveListNode* n = list->front(); n != nullptr && n != list->end(); n = n->GetNext())
        {
            SceneNode& node = *n->GetData<SceneNode>();
            if ((cullingMask & (1u << (node.layer & 31))) == 0)
                continue;
            if (!IntersectAABBFrustum(node.worldAABB, planes))
                continue;
            // A renderer's visibility callback may not take it out of the
            // scene here: removals wait for the update queue.
            out.push_back(&EnsureSlot(node, stamp));
        }
}

void Scene::ResetVisibility(int stamp)
{
    const int16_t current = int16_t(stamp & 0xFFFF);
    for (IntrusiveList* list : { &m_StaticList, &m_DynamicList })
    {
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
}

void Scene::ReleaseSlot(SceneNode& node)
{
    SceneSlot* slot = node.slot;
    if (slot == nullptr)
        return;
    node.slot = nullptr;
    const bool removing = (slot->flags & kSceneSlotRemoving) != 0;
    delete slot;
    if (!removing)
        node.renderer->RendererBecameInvisible();
}

void Scene::ReleaseAllSlots()
{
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
}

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
