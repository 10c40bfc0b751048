/*
 * Keeps the cameras as instance IDs in two depth-ordered lists, one for those with a target
 * texture and one for the rest, and walks a list to cull and render each enabled camera.
 * Registrations made during a walk go to pending lists, which are applied once it ends. The
 * manager also tracks the current camera and viewport, and holds the renderables and the
 * OnRenderObject entries used while a camera draws.
 */
#include "Runtime/Camera/RenderManager.h"
#include <algorithm>
#include "Runtime/BaseClasses/ManagerContext.h"

namespace
{
void Erase(RenderManager::CameraList& list, int id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// IDs are resolved at each use rather than keeping pointers, so a camera that no longer exists
// shows up as null.
Camera* ResolveCamera(int id)
{
    return dynamic_vexel_cast<Camera>(ResolveReferenceInstanceID(id));
}
} // namespace

RenderManager::RenderManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
    , m_CurrentCamera(nullptr)
    , m_RenderingCameras(false)
    , m_WindowRect(0, 0, 128, 128)
    , m_TargetRect(0, 0, 128, 128)
{
    m_CurrentViewport = PixelRect{ 0, 0, 128, 128 };
}

RenderManager::~RenderManager() = default;

void RenderManager::AddCamera(Camera* camera)
{
    const int id = camera ? camera->GetInstanceID() : 0;
    if (m_RenderingCameras)
    {
        // The latest request wins: adding cancels a removal still waiting, and RemoveCamera
        // cancels a waiting addition. An ID is thus not in both pending lists.
        Erase(m_PendingRemovals, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    // Taking the ID out of both lists first prevents duplicates and lets a second call re-sort a
    // camera whose depth or target has changed.
    Erase(m_PendingAdditions, id);
    Erase(m_PendingRemovals, id);
    Erase(m_OnscreenCameras, id);
    Erase(m_OffscreenCameras, id);
    if (camera == nullptr)
        return;
    CameraList& list = camera->GetResolvedTargetTexture() ? m_OffscreenCameras : m_OnscreenCameras;
    // Stops before the first camera of greater depth, so equal depths keep their order of adding:
    // a new depth 1 among 0, 1, 1, 2 goes in at index 3. IDs that no longer resolve are stepped
    // over.
    CameraList::iterator at = list.begin();
    for (; at != list.end(); ++at)
    {
        Camera* other = ResolveCamera(*at);
        if (other != nullptr && other->GetDepth() > camera->GetDepth())
            break;
    }
    list.insert(at, id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const int id = camera ? camera->GetInstanceID() : 0;
    Erase(m_PendingAdditions, id);
    Erase(m_PendingRemovals, id);
    if (m_RenderingCameras)
        m_PendingRemovals.push_back(id);
    else
    {
        Erase(m_OnscreenCameras, id);
        Erase(m_OffscreenCameras, id);
    }
    if (camera != nullptr && camera == m_CurrentCamera)
        m_CurrentCamera = m_OnscreenCameras.empty() ? nullptr : ResolveCamera(m_OnscreenCameras.front());
}

void RenderManager::RenderCameras(CameraList& list)
{
    // A camera's callbacks (its own, and those of the renderers it sees) may
    // destroy any camera, this one included, or its object: none is freed
    // before the walk is over, and one destroyed is drawn no further.
    ObjectWalkScope scope;
    m_RenderingCameras = true;
    // Additions wait until the walk is over, so the list does not change under it.
    for (size_t i = 0; i < list.size(); ++i)
    {
        Camera* camera = ResolveCamera(list[i]);
        m_CurrentCamera = camera;
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        camera->Cull();
        // Tested again because culling can run callbacks that disable or destroy the camera.
        if (camera->GetEnabled() && !camera->IsDestroyPending())
            camera->Render(kRenderFlagSetTarget);
    }
    m_RenderingCameras = false;
    // Freed when the walk ends.
    if (m_CurrentCamera != nullptr && m_CurrentCamera->IsDestroyPending())
        m_CurrentCamera = nullptr;
}

void RenderManager::RenderOnscreenCameras()
{
    RenderCameras(m_OnscreenCameras);
    ProcessPendingCameras();
}

void RenderManager::RenderOffscreenCameras()
{
    // Rendering to textures must not change the viewport seen by later code, so it is put back
    // after the walk.
    const PixelRect saved = m_CurrentViewport;
    RenderCameras(m_OffscreenCameras);
    m_CurrentViewport = saved;
    ProcessPendingCameras();
}

void RenderManager::ProcessPendingCameras()
{
    CameraList removals;
    // The swap is needed because RemoveCamera and AddCamera erase from the pending lists, which
    // would invalidate a loop running over them. The walk flag is already off here, so both calls
    // change the real lists directly.
    removals.swap(m_PendingRemovals);
    for (int id : removals)
    {
        if (Camera* camera = ResolveCamera(id))
            RemoveCamera(camera);
        else
        {
            // With no object left to pass to RemoveCamera, the ID is erased by hand.
            Erase(m_OnscreenCameras, id);
            Erase(m_OffscreenCameras, id);
        }
    }
    CameraList additions;
    additions.swap(m_PendingAdditions);
    for (int id : additions)
        if (Camera* camera = ResolveCamera(id))
            AddCamera(camera);
    PruneDeadCameras();
}

// A camera destroyed without unregistering leaves its ID behind; nothing
// renders now, so the lists can be cleaned.
void RenderManager::PruneDeadCameras()
{
    for (CameraList* list : { &m_OnscreenCameras, &m_OffscreenCameras })
        list->erase(std::remove_if(list->begin(), list->end(), [](int id) { return FindObjectByInstanceID(id) == nullptr; }),
                    list->end());
}

void RenderManager::SetWindowRect(const Rectf& window, const Rectf* target)
{
    m_WindowRect = window;
    // Without a separate target, the window serves as both. Aspects are recomputed after both
    // rectangles are stored, and only for on-screen cameras.
    m_TargetRect = target ? *target : window;
    for (int id : m_OnscreenCameras)
        if (Camera* camera = ResolveCamera(id))
            camera->RecomputeAspect();
}

namespace
{
    RenderManager::RenderObjectCallback gRenderObjectCallback = nullptr;
}

void RenderManager::SetRenderObjectCallback(RenderObjectCallback callback)
{
    gRenderObjectCallback = callback;
}

void RenderManager::AddOnRenderObject(IntrusiveListNode& node)
{
    m_OnRenderObjects.PushBack(node);
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    if (gRenderObjectCallback == nullptr || m_OnRenderObjects.empty())
        return;
    // A callback may take any entry out of the list, its own or another's:
    // the entries still to call wait in a list of their own.
    IntrusiveList pending;
    pending.Swap(m_OnRenderObjects);
    while (IntrusiveListNode* node = pending.front())
    {
        // The node goes back into the member list before its callback runs, so a callback that
        // unlinks itself stays unlinked. Entries added during the calls land in the member list
        // too and wait for the next invocation.
        m_OnRenderObjects.PushBack(*node);
        gRenderObjectCallback(node->GetOwner());
    }
}

void RenderManager::AddRenderable(int queue, Renderable* renderable)
{
    // The upper bound as hint places the entry after those of the same queue, so equal queues keep
    // their order of adding.
    m_Renderables.insert(m_Renderables.upper_bound(queue), std::make_pair(queue, renderable));
}

void RenderManager::RemoveRenderable(Renderable* renderable)
{
    // Removes each entry of this renderable, whatever its queue; erase returns the next iterator,
    // since the erased one is no longer valid.
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}

RenderManager* GetRenderManagerPtr()
{
    return static_cast<RenderManager*>(GetManagerPtrFromContext(ManagerContext::kRenderManager));
}

RenderManager& GetRenderManager()
{
    // Requires the manager to exist; code that may run earlier must use the pointer version and
    // test it.
    return *GetRenderManagerPtr();
}

IMPLEMENT_CLASS(RenderManager)
