#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Scripting/ScriptingUtility.h"

// Managed wrappers of engine objects. A wrapper names its engine object by
// instance ID and caches its native pointer; the engine object holds a pinned
// handle to its one wrapper. Destroying the object clears the wrapper's
// pointer, and the wrapper then resolves to null.

// Installs the managed runtime's handle operations into the object model
// (part of the runtime's start-up), and removes them at its shutdown.
void InstallScriptingObjectBindings();
void RemoveScriptingObjectBindings();

// Every engine object lets go of its wrapper (the wrapper's pointer is
// cleared, the handle freed).
void UnbindAllScriptingWrappers();

ScriptingObjectPtr GetOrCreateScriptingObject(Object* object);
// A new unbound wrapper of the managed class for the class ID; null when the
// class table has none.
ScriptingObjectPtr InstantiateScriptingWrapperForClassID(int classID);
// Binds the wrapper to the object, unless the object already has one, which
// is then returned instead.
ScriptingObjectPtr ConnectScriptingWrapper(ScriptingObjectPtr wrapper, Object* object);
ScriptingObjectPtr GetOrCreateScriptingObjectForInstanceID(int instanceID);
ScriptingObjectPtr GetScriptingObjectForInstanceID(int instanceID, bool threadSafe);

// The engine object of a wrapper: the cached pointer, else the instance ID
// dereferenced (loading it when needed); null for null or destroyed objects.
Object* GetNativeObjectOfScriptingObject(ScriptingObjectPtr wrapper);
// The same with a class test for the instance-ID path (a cached pointer is
// trusted as it is).
Object* ScriptingObjectToNativeOfClass(ScriptingObjectPtr wrapper, int classID);

// The cached pointer is read in place: every internal call on an engine
// object starts here.
template<class T>
inline T* ScriptingObjectToNative(ScriptingObjectPtr wrapper)
{
    if (wrapper != nullptr)
    {
        if (void* cached = GetScriptingWrapperFields(wrapper).cachedPtr)
            return static_cast<T*>(static_cast<Object*>(cached));
    }
    return static_cast<T*>(ScriptingObjectToNativeOfClass(wrapper, T::GetClassIDStatic()));
}

// Instance ID to object for the bindings.
Object* DereferenceInstanceIDForScripting(int instanceID);
