/*
 * Ties each engine object to one managed wrapper and converts between the two. The object model
 * reaches the managed runtime through the function table installed here. Going to managed code, an
 * object's existing wrapper is returned, or a new one is allocated and bound under the
 * object-creation lock. Going to native code, the wrapper's cached pointer is used first and its
 * instance ID second. Script components are the exception: they get no wrapper on demand.
 */
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Mutex.h"

#include <vector>

namespace
{
    // The binding handle is pinned and strong: the wrapper's address, which
    // the engine object keeps, stays valid under the moving collector, and a
    // bound wrapper is never collected.
    UInt32 CreatePinnedHandle(void* managedObject)
    {
        return mono_gchandle_new(static_cast<MonoObject*>(managedObject), true);
    }

    void* GetHandleTarget(UInt32 handle)
    {
        return mono_gchandle_get_target(handle);
    }

    void FreeHandle(UInt32 handle)
    {
        mono_gchandle_free(handle);
    }

    void ClearCachedNativeObject(void* managedObject)
    {
        GetScriptingWrapperFields(static_cast<MonoObject*>(managedObject)).cachedPtr = nullptr;
    }

    UInt32 CreateMovableHandle(void* managedObject)
    {
        return mono_gchandle_new(static_cast<MonoObject*>(managedObject), false);
    }

    bool IsYoung(void* managedObject)
    {
        return mono_gc_get_generation(static_cast<MonoObject*>(managedObject)) == 0;
    }

    void CollectYoung()
    {
        mono_gc_collect(0);
    }

    // The entries are matched to the struct's fields by position. The pinned and movable creators
    // have the same signature, so the compiler would not notice if they were swapped. The pinned
    // one fills the first two places.
    const ScriptingObjectBindings kBindings = {
        &CreatePinnedHandle,
        &CreatePinnedHandle,
        &GetHandleTarget,
        &FreeHandle,
        &ClearCachedNativeObject,
        &CreateMovableHandle,
        &IsYoung,
        &CollectYoung,
    };

    // Gives the object lock back on every way out of the scope, including the early return in
    // ConnectScriptingWrapper.
    struct ObjectLock
    {
        ObjectLock() { LockObjectCreation(); }
        ~ObjectLock() { UnlockObjectCreation(); }
    };
}

void InstallScriptingObjectBindings()
{
    SetScriptingObjectBindings(&kBindings);
}

void RemoveScriptingObjectBindings()
{
    SetScriptingObjectBindings(nullptr);
}

void UnbindAllScriptingWrappers()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(ClassID_Object, &objects);
    for (Object* object : objects)
    {
        if (object->GetCachedScriptingObject() != nullptr)
            object->SetCachedScriptingObject(nullptr);
    }
}

Object* DereferenceInstanceIDForScripting(int instanceID)
{
    return ResolveReferenceInstanceID(instanceID);
}

ScriptingObjectPtr InstantiateScriptingWrapperForClassID(int classID)
{
    MonoVTable* vtable = GetScriptingVTableForClassID(classID);
    if (vtable == nullptr)
        return nullptr;
    // Allocates without running a constructor. The wrapper names no engine object until
    // ConnectScriptingWrapper fills its fields.
    return mono_object_new_specific(vtable);
}

ScriptingObjectPtr ConnectScriptingWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    ObjectLock lock;
    // GetOrCreateScriptingObject looks for a wrapper without this lock, so two threads can each
    // allocate one for the same object. The second to arrive finds the first one's wrapper here
    // and returns it; its own stays unbound and is left to the collector. Callers must therefore
    // go on with the returned wrapper, not the one they passed in.
    if (void* existing = object->GetCachedScriptingObject())
        return static_cast<MonoObject*>(existing);
    ScriptingWrapperFields& fields = GetScriptingWrapperFields(wrapper);
    // Both fields are filled before the object is given the wrapper, so the object never holds a
    // half-filled one.
    fields.cachedPtr = object;
    fields.instanceID = object->GetInstanceID();
    object->SetCachedScriptingObject(wrapper);
    return wrapper;
}

ScriptingObjectPtr GetOrCreateScriptingObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (void* existing = object->GetCachedScriptingObject())
        return static_cast<MonoObject*>(existing);
    // Script components get their wrapper (the script instance) only when
    // their script instance is built.
    if (object->GetClassID() == ClassID_MonoBehaviour)
        return nullptr;
    MonoObject* wrapper = InstantiateScriptingWrapperForClassID(object->GetClassID());
    if (wrapper == nullptr)
        return nullptr;
    return ConnectScriptingWrapper(wrapper, object);
}

ScriptingObjectPtr GetOrCreateScriptingObjectForInstanceID(int instanceID)
{
    return GetOrCreateScriptingObject(DereferenceInstanceIDForScripting(instanceID));
}

ScriptingObjectPtr GetScriptingObjectForInstanceID(int instanceID, bool threadSafe)
{
    if (!threadSafe)
        return GetOrCreateScriptingObjectForInstanceID(instanceID);
    // ID 0 names no object and is answered before any lookup.
    if (instanceID == 0)
        return nullptr;
    // In memory (under the object lock), else the persistent manager's
    // thread-safe load.
    return GetOrCreateScriptingObject(ResolveInstanceIDAnyThread(instanceID));
}

Object* GetNativeObjectOfScriptingObject(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    ScriptingWrapperFields& fields = GetScriptingWrapperFields(wrapper);
    if (fields.cachedPtr != nullptr)
        return static_cast<Object*>(fields.cachedPtr);
    // The pointer is null when the wrapper was never bound or was unbound. The object found by ID
    // is returned without being cached in the wrapper, so the next call looks it up again.
    return DereferenceInstanceIDForScripting(fields.instanceID);
}

Object* ScriptingObjectToNativeOfClass(ScriptingObjectPtr wrapper, int classID)
{
    if (wrapper == nullptr)
        return nullptr;
    ScriptingWrapperFields& fields = GetScriptingWrapperFields(wrapper);
    if (fields.cachedPtr != nullptr)
        return static_cast<Object*>(fields.cachedPtr);
    Object* object = DereferenceInstanceIDForScripting(fields.instanceID);
    // An instance ID can resolve to an object of another class, which callers such as
    // ScriptingObjectToNative would then cast wrongly. A mismatch gives null.
    return (object && Object::IsDerivedFrom(object, classID)) ? object : nullptr;
}
