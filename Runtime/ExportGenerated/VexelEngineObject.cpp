// Internal calls of VexelEngine.Object and VexelEngine.ScriptableObject.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectOperations.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

ScriptingBool Object_CUSTOM_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    // A null reference and a destroyed object are both dead; two live
    // wrappers are equal when they stand for the same engine object.
    const bool lhsDead = GetNativeObjectOfScriptingObject(lhs) == nullptr;
    const bool rhsDead = GetNativeObjectOfScriptingObject(rhs) == nullptr;
    if (lhsDead || rhsDead)
        return lhsDead && rhsDead;
    return GetInstanceIDOfScriptingObject(lhs) == GetInstanceIDOfScriptingObject(rhs);
}

MonoObject* Object_CUSTOM_Internal_CloneSingle(MonoObject* data)
{
    Object* original = GetNativeObjectOfScriptingObject(data);
    if (original == nullptr)
        RaiseNullException();
    const ScriptingEngineObjectOperations& operations = GetScriptingEngineObjectOperations();
    if (operations.cloneObject == nullptr)
    {
        ErrorString("Instantiate: objects cannot be cloned, no clone operation is installed");
        return nullptr;
    }
    return GetOrCreateScriptingObject(operations.cloneObject(*original));
}

void Object_CUSTOM_DestroyImmediate(MonoObject* obj, ScriptingBool allowDestroyingAssets)
{
    // The flag has no effect: assets are never destroyed from here.
    const ScriptingEngineObjectOperations& operations = GetScriptingEngineObjectOperations();
    if (operations.destroyObjectImmediate == nullptr)
    {
        ErrorString("DestroyImmediate: no immediate destruction is installed");
        return;
    }
    operations.destroyObjectImmediate(GetNativeObjectOfScriptingObject(obj));
}

void Object_CUSTOM_DontDestroyOnLoad(MonoObject* target)
{
    Object* object = GetNativeObjectOfScriptingObject(target);
    if (object == nullptr)
        return;
    const ScriptingEngineObjectOperations& operations = GetScriptingEngineObjectOperations();
    if (operations.dontDestroyOnLoad == nullptr)
    {
        ErrorString("DontDestroyOnLoad: level loading keeps no objects, no operation is installed");
        return;
    }
    operations.dontDestroyOnLoad(*object);
}

void Object_CUSTOM_Destroy(MonoObject* obj, float t)
{
    DestroyObjectFromScripting(GetInstanceIDOfScriptingObject(obj), t);
}

MonoArray* Object_CUSTOM_FindObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, 1);
}

MonoString* Object_Get_Custom_PropName(MonoObject* self)
{
    Object* object = GetNativeObjectOfScriptingObject(self);
    if (object == nullptr)
        RaiseNullException();
    return CreateScriptingString(object->GetName());
}

void Object_Set_Custom_PropName(MonoObject* self, MonoString* value)
{
    Object* object = GetNativeObjectOfScriptingObject(self);
    if (object == nullptr)
        RaiseNullException();
    object->SetName(MonoStringToStdString(value).c_str());
}

MonoString* Object_CUSTOM_ToString(MonoObject* self)
{
    Object* object = GetNativeObjectOfScriptingObject(self);
    if (object == nullptr)
        return CreateScriptingString("null");
    // A script component's wrapper is its script instance, whose class is
    // the script's class.
    std::string type = object->GetClassID() == ClassID_MonoBehaviour
        ? GetScriptingClassName(GetScriptingObjectClass(self))
        : std::string("VexelEngine.") + object->GetClassName();
    std::string text = std::string(object->GetName()) + " (" + type + ")";
    return CreateScriptingStringFromStdString(text);
}

void ScriptableObject_CUSTOM_ctor(MonoObject* self)
{
    // The engine made and bound instances it creates before their
    // constructor runs; "new" in a script gets a script-backed object here.
    CreateScriptableObjectForManagedInstance(self);
}
