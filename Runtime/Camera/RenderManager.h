#pragma once
#include <map>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/IntrusiveList.h"

// Something the render loop interleaves with the renderers by render queue.
class Renderable
{
public:
    virtual ~Renderable() {}
    virtual void RenderRenderable() = 0;
};

// The cameras to draw, in depth order, and the window they map into.
class RenderManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(RenderManager, GlobalGameManager)
public:
    typedef std::vector<int> CameraList;

    RenderManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~RenderManager() override;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void RenderOffscreenCameras();
    void RenderOnscreenCameras();

    void SetWindowRect(const Rectf& window, const Rectf* target = nullptr);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    const Rectf& GetTargetRect() const { return m_TargetRect; }

    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    const PixelRect& GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const PixelRect& r) { m_CurrentViewport = r; }

    const CameraList& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }

    // Script components with OnRenderObject; each camera calls them after
    // its scene. How a node's owner is called is installed by the
    // scripting layer.
    typedef void (*RenderObjectCallback)(void* owner);
    static void SetRenderObjectCallback(RenderObjectCallback callback);
    void AddOnRenderObject(IntrusiveListNode& node);
    void InvokeOnRenderObjectCallbacks();

    void AddRenderable(int queue, Renderable* renderable);
    void RemoveRenderable(Renderable* renderable);
    const std::multimap<int, Renderable*>& GetRenderables() const { return m_Renderables; }

private:
    void RenderCameras(CameraList& list);
    void ProcessPendingCameras();
    void PruneDeadCameras();

    Camera* m_CurrentCamera;
    CameraList m_OnscreenCameras;
    CameraList m_OffscreenCameras;
    CameraList m_PendingAdditions;
    CameraList m_PendingRemovals;
    bool m_RenderingCameras;
    Rectf m_WindowRect;
    Rectf m_TargetRect;
    PixelRect m_CurrentViewport;
    std::multimap<int, Renderable*> m_Renderables;
    IntrusiveList m_OnRenderObjects;
};

// The manager of the manager context; null before the global managers exist.
RenderManager* GetRenderManagerPtr();
RenderManager& GetRenderManager();
