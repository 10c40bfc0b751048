// Internal calls of VexelEngine.MonoBehaviour, Coroutine, AsyncOperation and
// AssetBundleCreateRequest.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Misc/AssetBundleCreateOperation.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingReleaseQueue.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <string>

namespace
{
    // Resolves the script component behind a wrapper or raises. The calls below do this before
    // they build a temporary string, since a raise would skip that string's destructor.
    MonoBehaviour* ThisBehaviour(MonoObject* self)
    {
        MonoBehaviour* behaviour = ScriptingObjectToNative<MonoBehaviour>(self);
        if (behaviour == nullptr)
            RaiseNullException();
        return behaviour;
    }

    // The engine pointer in the first field of a handle object.
    void*& HandlePointer(MonoObject* self)
    {
        // The first field begins right after the object header. A reference is returned, not a
        // copy, so the finalizers can clear the field through it. There is no null check: self
        // must be a real object whose first field is the engine pointer.
        return *reinterpret_cast<void**>(reinterpret_cast<char*>(self) + kScriptingObjectHeaderSize);
    }

    // Checked before any temporary exists: raising skips destructors.
    void CheckInvokeArguments(MonoString* methodName, float repeatRate)
    {
        if (methodName == nullptr)
            RaiseNullException();
        // Exactly 0 is allowed and means no repetition, as Invoke uses it. Negative and tiny rates
        // raise, and so does NaN, because both comparisons are false for it: 0.5 passes, 0.000001
        // does not.
        if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
            RaiseVexelException("Invoke repeat rate has to be larger than 0.00001F)");
    }
}

void MonoBehaviour_CUSTOM_ctor(MonoObject*)
{
}

void MonoBehaviour_CUSTOM_Invoke(MonoObject* self, MonoString* methodName, float time)
{
    MonoBehaviour* behaviour = ThisBehaviour(self);
    // Passes a rate of 0, which is accepted, so the name is the only thing tested here.
    CheckInvokeArguments(methodName, 0.0f);
    // The temporary string lives until the end of this statement, so the pointer is valid for the
    // length of the call and no longer.
    ScheduleInvoke(behaviour, MonoStringToStdString(methodName).c_str(), time, 0.0f);
}

void MonoBehaviour_CUSTOM_InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate)
{
    MonoBehaviour* behaviour = ThisBehaviour(self);
    CheckInvokeArguments(methodName, repeatRate);
    ScheduleInvoke(behaviour, MonoStringToStdString(methodName).c_str(), time, repeatRate);
}

void MonoBehaviour_CUSTOM_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    MonoBehaviour* behaviour = ThisBehaviour(self);
    // A null name cancels nothing and is no error here, unlike in Invoke, which raises.
    if (methodName == nullptr)
        return;
    CancelInvokeByName(behaviour, MonoStringToStdString(methodName).c_str());
}

MonoObject* MonoBehaviour_CUSTOM_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    MonoBehaviour* behaviour = ThisBehaviour(self);
    ScriptingStringToTemporaryUTF8 name(methodName);
    return behaviour->StartCoroutineByName(name.c_str(), value);
}

MonoObject* MonoBehaviour_CUSTOM_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    // Tested before the component is resolved, so a null routine is the error reported even when
    // the component is gone as well.
    if (routine == nullptr)
        RaiseNullReferenceFormatted("%s", "");
    MonoBehaviour* behaviour = ThisBehaviour(self);
    return behaviour->StartCoroutineFromEnumerator(routine);
}

void MonoBehaviour_CUSTOM_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    MonoBehaviour* behaviour = ThisBehaviour(self);
    behaviour->StopCoroutineByName(MonoStringToStdString(methodName).c_str());
}

// The two finalizers run on the runtime's finalizer thread: the records and
// operations they release are the main thread's, which releases them.
void Coroutine_CUSTOM_ReleaseCoroutine(MonoObject* self)
{
    // A reference to the field itself, so that the assignment below changes the managed object.
    void*& record = HandlePointer(self);
    if (record != nullptr)
        QueueCoroutineReleaseFromManaged(static_cast<CoroutineRecord*>(record));
    // Clearing the field means a second call finds null and can't queue the same record twice.
    record = nullptr;
}

void AsyncOperation_CUSTOM_InternalDestroy(MonoObject* self)
{
    void*& operation = HandlePointer(self);
    // The release is queued rather than done here, so the operation may outlive this wrapper until
    // the main thread gets to it. The field is cleared afterwards for the same reason as in the
    // coroutine finalizer.
    if (operation != nullptr)
        QueueMainThreadRelease([](void* data) { static_cast<AsyncOperation*>(data)->Release(); }, operation);
    operation = nullptr;
}

MonoObject* AssetBundleCreateRequest_Get_Custom_PropAssetBundle(MonoObject* self)
{
    // HandlePointer reads straight from the object's memory, so null has to be caught first.
    if (self == nullptr)
        RaiseNullException();
    AsyncOperation* operation = static_cast<AsyncOperation*>(HandlePointer(self));
    // The handle may hold another kind of operation or none; dynamic_cast gives null for both, and
    // the script then gets null instead of an exception.
    AssetBundleCreateOperation* creation = dynamic_cast<AssetBundleCreateOperation*>(operation);
    if (creation == nullptr)
        return nullptr;
    return GetOrCreateScriptingObject(creation->GetAssetBundle().Dereference());
}
