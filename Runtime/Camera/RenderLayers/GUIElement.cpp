/*
 * Keeps track of the GUI elements in use and draws them for a camera that has a GUI layer.
 * Elements only queue their instance IDs in the shared registry; the set itself changes when
 * RenderGUILayer applies the queue, just before it resolves the IDs, sorts the objects by depth
 * and draws those the camera's culling mask admits. The camera code gets here through the hook
 * that InitializeClass installs and CleanupClass removes.
 */
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

GUIElement::GUIElement(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

void GUIElement::RegisterWithUpdateManagers()
{
    GUIElementRegistry::Get().RequestAdd(GetInstanceID());
}

void GUIElement::UnregisterFromUpdateManagers()
{
    GUIElementRegistry::Get().RequestRemove(GetInstanceID());
}

template<class TransferFunction>
void GUIElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Uses the local z, not the world z. An element without a game object or transform counts as z 0.
bool CompareGUIElementDepth(GUIElement* a, GUIElement* b)
{
    Vexel::GameObject* ga = a->GetGameObjectPtr();
    Vexel::GameObject* gb = b->GetGameObjectPtr();
    Transform* ta = ga ? ga->QueryComponent<Transform>() : nullptr;
    Transform* tb = gb ? gb->QueryComponent<Transform>() : nullptr;
    float za = ta ? ta->GetLocalPosition().z : 0.0F;
    float zb = tb ? tb->GetLocalPosition().z : 0.0F;
    return za < zb;
}

GUIElementRegistry& GUIElementRegistry::Get()
{
    static GUIElementRegistry registry;
    return registry;
}

void GUIElementRegistry::Request(int instanceID, bool add)
{
    auto found = m_PendingIndex.find(instanceID);
    if (found != m_PendingIndex.end())
    {
        // The entry keeps its place and only its direction changes: an add and then a remove of ID
        // 7 leave one entry, a remove.
        m_Pending[found->second].add = add;
        return;
    }
    // Taken before the push, when the size equals the index the new entry will get.
    m_PendingIndex[instanceID] = m_Pending.size();
    m_Pending.push_back(Change{add, instanceID});
}

void GUIElementRegistry::ApplyPendingChanges()
{
    // Adding an ID already in the set or removing one that is not there changes nothing, so
    // repeated requests do no harm.
    for (const Change& change : m_Pending)
    {
        if (change.add)
            m_Elements.insert(change.instanceID);
        else
            m_Elements.erase(change.instanceID);
    }
    // Both must be emptied together, or the index would point at entries that are gone.
    m_Pending.clear();
    m_PendingIndex.clear();
}

void GUIElementRegistry::Clear()
{
    m_Elements.clear();
    m_Pending.clear();
    m_PendingIndex.clear();
}

GUILayer::GUILayer(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

void GUILayer::InitializeClass()
{
    SetCameraGUILayerHook(&RenderCameraGUILayer);
}

void GUILayer::CleanupClass()
{
    SetCameraGUILayerHook(nullptr);
}

void GUILayer::RenderGUILayer()
{
    GUIElementRegistry& registry = GUIElementRegistry::Get();
    // Applied before the empty test, so elements registered since the last pass are drawn in this
    // one.
    registry.ApplyPendingChanges();
    if (registry.GetElements().empty())
        return;
    std::vector<GUIElement*> elements;
    elements.reserve(registry.GetElements().size());
    for (int id : registry.GetElements())
    {
        Object* object = FindObjectByInstanceID(id);
        if (object == nullptr)
            object = ResolveReferenceInstanceID(id);
        // An ID that does not yield a GUI element is skipped for this pass but stays in the set.
        if (GUIElement* element = dynamic_vexel_cast<GUIElement>(object))
            elements.push_back(element);
    }
    std::sort(elements.begin(), elements.end(), &CompareGUIElementDepth);

    Vexel::GameObject* gameObject = GetGameObjectPtr();
    Camera* camera = gameObject ? gameObject->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return;
    const UInt32 cullingMask = camera->GetCullingMask();
    const Rectf pixelRect = camera->GetPixelRect();
    for (GUIElement* element : elements)
    {
        Vexel::GameObject* owner = element->GetGameObjectPtr();
        UInt32 layer = owner ? owner->GetLayer() : 0;
        // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
        // Layer 5 tests mask bit 0x20.
        if (layer < 32 && (cullingMask & (1u << layer)) != 0)
            element->RenderGUIElement(pixelRect);
    }
}

template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void RenderCameraGUILayer(Camera& camera)
{
    Vexel::GameObject* gameObject = camera.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    GUILayer* layer = gameObject->QueryComponent<GUILayer>();
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUILayer();
}

// Replaces the device's projection and view without saving them; a caller that needs the old ones
// must save them first.
void LoadPixelMatrix(float width, float height)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection;
    projection.SetOrtho(0.0F, width, 0.0F, height, -1.0F, 100.0F);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}

IMPLEMENT_CLASS(GUIElement)
IMPLEMENT_OBJECT_SERIALIZE(GUIElement)
IMPLEMENT_CLASS_HAS_INIT(GUILayer)
IMPLEMENT_OBJECT_SERIALIZE(GUILayer)
