/*
 * Backs the script-facing calls that make, destroy and look up engine objects. Creation goes
 * through a table of function pointers that other subsystems install. Destruction checks that the
 * world is playing and that the object still resolves, then passes the instance ID and delay on. A
 * search turns a managed type into an engine class ID, collects instance IDs and turns these back
 * into managed wrappers. An unknown tag is raised as a managed exception, while a bad type or a
 * missing subsystem is logged.
 */
#include "Runtime/Scripting/ScriptingObjectOperations.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    ScriptingEngineObjectOperations gEngineOperations = {nullptr, nullptr, nullptr, nullptr};
}

void SetScriptingEngineObjectOperations(const ScriptingEngineObjectOperations& operations)
{
    // The whole table is replaced. To install one operation beside others, read the current table,
    // change that pointer and pass the result back, or the other pointers are lost.
    gEngineOperations = operations;
}

const ScriptingEngineObjectOperations& GetScriptingEngineObjectOperations()
{
    return gEngineOperations;
}

Vexel::GameObject* CreateGameObjectForScripting(ScriptingStringPtr name)
{
    if (gEngineOperations.createGameObjectWithTransform == nullptr)
    {
        ErrorString("A game object cannot be made for a script: no creation is installed");
        return nullptr;
    }
    return gEngineOperations.createGameObjectWithTransform(name ? MonoStringToStdString(name) : std::string("New Game Object"));
}

void DestroyObjectFromScripting(int instanceID, float delay)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    // An ID that no longer resolves is ignored without an error, so a second Destroy of an object
    // already gone stays silent.
    if (DereferenceInstanceIDForScripting(instanceID) == nullptr)
        return;
    if (GetDelayedCallManagerPtr() == nullptr)
    {
        ErrorString("Destroy needs the delayed-call manager, which does not exist");
        return;
    }
    DestroyObjectStoppingBehaviours(instanceID, delay);
}

int TagToIndexOrThrow(ScriptingStringPtr tagName)
{
    // Carries the name out of the inner scope, where the std::string is released before the raise.
    // snprintf cuts a longer name to fit and still terminates it.
    char name[kMaxScriptingExceptionMessage];
    {
        std::string text = MonoStringToStdString(tagName);
        int tag = StringToTag(text);
        if (tag != -1)
            return tag;
        snprintf(name, sizeof(name), "%s", text.c_str());
    }
    // Nothing with a destructor is alive when the exception unwinds.
    RaiseVexelException("Tag: %s is not defined!", name);
}

namespace
{
    // The engine class of a managed type: the first class up its bases, in
    // namespace VexelEngine, whose name is a registered class name.
    int EngineClassIDOfManagedClass(MonoClass* klass)
    {
        // A script class Enemy derived from MonoBehaviour fails the namespace test, so the walk
        // goes on to its base and looks up "MonoBehaviour". The same test keeps a script's own
        // class that happens to share an engine class's name from being taken for it.
        for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
        {
            if (strcmp(mono_class_get_namespace(current), "VexelEngine") != 0)
                continue;
            const char* name = mono_class_get_name(current);
            // Script-defined assets are script components to the engine.
            if (strcmp(name, "ScriptableObject") == 0)
                name = "MonoBehaviour";
            int classID = Object::StringToClassID(name);
            if (classID != -1)
                return classID;
        }
        return -1;
    }

    bool IsInScene(Object* object)
    {
        if (object->IsPersistent())
            return false;
        if (Vexel::GameObject* gameObject = dynamic_vexel_cast<Vexel::GameObject>(object))
            return gameObject->IsActiveInWorld();
        if (Vexel::Component* component = dynamic_vexel_cast<Vexel::Component>(object))
        {
            Vexel::GameObject* gameObject = component->GetGameObjectPtr();
            return gameObject != nullptr && gameObject->IsActiveInWorld();
        }
        return true;
    }
}

ScriptingArrayPtr FindAllObjectsOfType(MonoReflectionType* type, int mode)
{
    MonoClass* klass = GetClassOfSystemType(type);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const int classID = EngineClassIDOfManagedClass(klass);
    if (classID == -1)
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from VexelEngine.Object. Type is ") + mono_class_get_name(klass) + ".");
        return nullptr;
    }

    std::vector<SInt32> ids;
    Object::FindAllDerivedObjects(classID, &ids);
    std::sort(ids.begin(), ids.end());
    // The collector does not scan this vector's memory. The pointers in it stay valid because a
    // bound wrapper is held by a pinned handle.
    std::vector<MonoObject*> found;
    found.reserve(ids.size());
    for (SInt32 id : ids)
    {
        Object* object = DereferenceInstanceIDForScripting(id);
        if (object == nullptr)
            continue;
        // Objects with flag 4 pass only in mode 2. For the rest, mode 1 alone adds the scene test,
        // so mode 0 also returns inactive and persistent objects.
        if (object->GetHideFlags() & 4)
        {
            if (mode != 2)
                continue;
        }
        else if (mode == 1 && !IsInScene(object))
            continue;
        // Null for a script component whose instance is not built yet. It is left out, so the
        // array gets no null entries.
        MonoObject* wrapper = GetOrCreateScriptingObject(object);
        if (wrapper == nullptr)
            continue;
        // Script components share one engine class ID, so a search for Enemy also turns up
        // behaviours of other script classes. The wrapper's managed class settles which ones
        // belong.
        if (object->GetClassID() == ClassID_MonoBehaviour && !ScriptingClassIsSubclassOf(mono_object_get_class(wrapper), klass)
            && mono_object_get_class(wrapper) != klass)
            continue;
        found.push_back(wrapper);
    }

    MonoArray* array = mono_array_new(mono_domain_get(), klass, found.size());
    for (size_t i = 0; i < found.size(); i++)
        mono_array_setref(array, i, found[i]);
    return array;
}

bool IsEngineClassNotScript(ScriptingClassPtr klass)
{
    if (klass == nullptr || mono_class_get_image(klass) != GetEngineScriptingImage())
        return false;
    // Without the common class table no script behaviour can be told apart, and a class of the
    // engine image then gives true.
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* monoBehaviour = common ? common->monoBehaviour : nullptr;
    if (monoBehaviour && (klass == monoBehaviour || mono_class_is_subclass_of(klass, monoBehaviour, false)))
        return false;
    return true;
}

ScriptingObjectPtr GetOrCreateHandleTarget(unsigned int* slot, ScriptingClassPtr klass)
{
    if (*slot != 0)
    {
        if (MonoObject* target = mono_gchandle_get_target(*slot))
            return target;
        mono_gchandle_free(*slot);
        *slot = 0;
    }
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    *slot = mono_gchandle_new(object, true);
    *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize) = slot;
    return object;
}
