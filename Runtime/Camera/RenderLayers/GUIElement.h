#pragma once
#include <set>
#include <unordered_map>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Math/Rect.h"

class Camera;

// A piece of screen-space GUI (text or a textured rectangle) drawn by every
// camera with a GUI layer whose culling mask holds the element's layer.
class GUIElement : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GUIElement, Behaviour)
    DECLARE_OBJECT_SERIALIZE(GUIElement)
public:
    GUIElement(BaseAllocator* allocator, ObjectCreationMode mode);

    // cameraPixelRect: the camera's pixel rectangle in the current target.
    virtual void RenderGUIElement(const Rectf& cameraPixelRect) = 0;
    // In pixels, relative to the lower-left corner of the camera rectangle.
    virtual Rectf GetScreenRect(const Rectf& cameraPixelRect) = 0;

    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;
};

// Ascending local z: smaller z is drawn first, under the others.
bool CompareGUIElementDepth(GUIElement* a, GUIElement* b);

// The elements every GUI layer draws, by instance ID. Changes wait until the
// next GUI layer pass and are replayed there in request order.
class GUIElementRegistry
{
public:
    static GUIElementRegistry& Get();

    void RequestAdd(int instanceID) { Request(instanceID, true); }
    void RequestRemove(int instanceID) { Request(instanceID, false); }
    void ApplyPendingChanges();

    const std::set<int>& GetElements() const { return m_Elements; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    // Tests: forget everything.
    void Clear();

private:
    struct Change
    {
        bool add;
        int instanceID;
    };
    void Request(int instanceID, bool add);

    std::set<int> m_Elements;
    std::vector<Change> m_Pending;
    // Where each ID's request sits in m_Pending. Only the last request for an
    // ID decides whether it is in the set after the replay, so a later one
    // overwrites the earlier instead of piling up while no camera draws GUI.
    std::unordered_map<int, size_t> m_PendingIndex;
};

// Sits on a camera's game object and makes that camera draw the GUI elements.
class GUILayer : public Behaviour
{
    REGISTER_DERIVED_CLASS(GUILayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE(GUILayer)
public:
    GUILayer(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    void RenderGUILayer();
};

// The camera's last step: draws the GUI when the camera's game object has an
// enabled GUI layer.
void RenderCameraGUILayer(Camera& camera);

// Pixel projection over (0, 0, width, height), near -1, far 100, with an
// identity view.
void LoadPixelMatrix(float width, float height);
