/*
 * Connects script behaviours to rendering: installation hands out callbacks that receive a
 * behaviour as an untyped pointer and cast it back before calling it.
 */
#include "Runtime/ExportGenerated/RenderingScripting.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
    void RenderObject(void* owner)
    {
        // The cast checks nothing, so owner must have started out as a MonoBehaviour pointer.
        static_cast<MonoBehaviour*>(owner)->RenderObject();
    }

    void RenderImage(void* userData, RenderTexture* source, RenderTexture* destination)
    {
        static_cast<MonoBehaviour*>(userData)->RenderImageFilter(source, destination);
    }

    int ComponentOrder(void* userData)
    {
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(userData);
        Vexel::GameObject* go = behaviour.GetGameObjectPtr();
        // A behaviour without a game object gets order 0, the same value as a component at index
        // 0.
        return go ? go->GetComponentIndex(&behaviour) : 0;
    }

    ImageFilter FilterOf(MonoBehaviour& behaviour)
    {
        return ImageFilter{&behaviour, &RenderImage, &ComponentOrder};
    }
}

void InstallRenderingScripting()
{
    RenderManager::SetRenderObjectCallback(&RenderObject);
    // Works on a copy: three services are replaced and the whole set is stored again at the end,
    // so the other services keep their current values.
    MonoBehaviourServices services = GetMonoBehaviourServices();
    services.addToRenderObjectList = [](IntrusiveListNode& node) {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->AddOnRenderObject(node);
    };
    services.addImageFilter = [](Object& camera, MonoBehaviour& behaviour, int) {
        static_cast<Camera&>(camera).GetImageFilters().AddImageFilter(FilterOf(behaviour));
    };
    services.removeImageFilter = [](Object& camera, MonoBehaviour& behaviour) {
        static_cast<Camera&>(camera).GetImageFilters().RemoveImageFilter(FilterOf(behaviour));
    };
    SetMonoBehaviourServices(services);
}
