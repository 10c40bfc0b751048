/*
 * Runs managed enumerators as coroutines of a script component. Starting one creates a counted
 * record, links it to the component and takes the first step at once. Each step calls MoveNext,
 * then reads the current value and turns it into a pending resumption: a delayed call, a download
 * or operation callback, or a link to another coroutine. A resumption comes back through
 * CoroutineContinue into the next step. Each pending resumption owns one reference, so a step that
 * arranges nothing lets the record end when its caller's reference goes.
 */
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingReleaseQueue.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
    // Goes up in StartCoroutineRecord and down in FreeRecord, so a finished record that a managed
    // wrapper still holds is counted too.
    int gLiveRecords = 0;

    // Resumption flags: the update-time passes, not before the next frame.
    const int kNextFrameMode = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;

    // The first field after the object header: the engine pointer of
    // Coroutine, AsyncOperation and WWW, the seconds of WaitForSeconds.
    template<class T>
    T& FirstField(MonoObject* object)
    {
        // Nothing here checks the type, so the caller must know the object's class first. The
        // reference points into the managed object and should be used at once.
        return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize);
    }

    bool IsInstanceOf(MonoObject* object, MonoClass* klass)
    {
        // A null class matches nothing, which is how missing table entries are tolerated. The
        // object itself must not be null.
        return klass != nullptr && mono_class_is_subclass_of(mono_object_get_class(object), klass, false);
    }

    int OwnerContextID(const CoroutineRecord& record)
    {
        return record.owner ? GetInstanceIDOfScriptingObject(record.owner->GetInstance()) : 0;
    }

    void ScheduleResumption(CoroutineRecord& record, float delay, int mode)
    {
        // The reference belongs to the scheduled call, whose clean-up is ReleaseCoroutineRecord.
        // It is given back at once when there is no manager to hold the call.
        record.refCount++;
        DelayedCallManager* calls = GetDelayedCallManagerPtr();
        if (calls == nullptr)
        {
            ReleaseCoroutineRecord(&record);
            return;
        }
        // The owner's instance ID is the key by which the stop methods find this call again.
        calls->ScheduleCall(&CoroutineContinue, record.owner->GetInstanceID(), delay, &record, 0.0f, &ReleaseCoroutineRecord, mode);
    }

    void FreeRecord(CoroutineRecord* record)
    {
        gLiveRecords--;
        delete record;
    }

    // Both entries report a managed exception through the last argument, so the step must test it
    // before using the result.
    typedef MonoBoolean (*MoveNextThunk)(MonoObject*, MonoException**);
    typedef MonoObject* (*CurrentThunk)(MonoObject*, MonoException**);
}

ScriptingObjectPtr CoroutineRecord::GetEnumerator() const
{
    return enumeratorHandle ? mono_gchandle_get_target(enumeratorHandle) : nullptr;
}

int GetLiveCoroutineRecordCount()
{
    return gLiveRecords;
}

void ReleaseCoroutineRecord(void* userData)
{
    CoroutineRecord* record = static_cast<CoroutineRecord*>(userData);
    // Only the release that takes the count from 1 to 0 goes on to tear the record down.
    const int old = record->refCount--;
    if (old > 1)
        return;
    record->finished = true;
    // A waiter still linked here was not resumed, for example because this coroutine threw. Its
    // waiting reference is dropped without a step, which may end it as well. The links are cleared
    // first so that its own teardown does not reach back into this record.
    if (CoroutineRecord* waiter = record->waiter)
    {
        record->waiter = nullptr;
        waiter->waitingOn = nullptr;
        ReleaseCoroutineRecord(waiter);
    }
    // Unlinks from the coroutine waited for, which would otherwise step this record after it is
    // gone.
    if (CoroutineRecord* waitingOn = record->waitingOn)
    {
        waitingOn->waiter = nullptr;
        record->waitingOn = nullptr;
    }
    record->node.RemoveFromList();
    if (AsyncOperation* operation = record->asyncOperation)
    {
        record->asyncOperation = nullptr;
        // The operation's continuation is this record's: drop it without
        // running its clean-up, which would release the record again.
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    // The enumerator is let go even if a managed wrapper keeps the record; GetEnumerator returns
    // null from then on.
    if (record->enumeratorHandle)
    {
        mono_gchandle_free(record->enumeratorHandle);
        record->enumeratorHandle = 0;
    }
    // With the flag set, the record stays as a finished shell that the wrapper can still point to,
    // and ReleaseCoroutineFromManaged frees it.
    if (!record->referencedFromManaged)
        FreeRecord(record);
}

void ReleaseCoroutineFromManaged(CoroutineRecord* record)
{
    if (record == nullptr || !record->referencedFromManaged)
        return;
    // Still running: clearing the flag hands the deletion over to the last ReleaseCoroutineRecord.
    if (record->refCount > 0)
    {
        record->referencedFromManaged = false;
        return;
    }
    // The last counted release has already unlinked the node, so a linked one here breaks that
    // invariant.
    if (record->node.IsInList())
        ErrorString("coroutine->m_Node.is_attached()");
    FreeRecord(record);
}

void QueueCoroutineReleaseFromManaged(CoroutineRecord* record)
{
    // The count and flags are plain fields without locking, so the finalizer must not touch them
    // from its own thread.
    QueueMainThreadRelease([](void* data) { ReleaseCoroutineFromManaged(static_cast<CoroutineRecord*>(data)); }, record);
}

void CoroutineContinue(Object* object, void* userData)
{
    CoroutineRecord* record = static_cast<CoroutineRecord*>(userData);
    if (record->owner == nullptr || static_cast<Object*>(record->owner) != object)
    {
        // A stopped coroutine ends when its last reference goes.
        if (record->owner != nullptr)
            ErrorString("Coroutine continue failure");
        return;
    }
    // The wait on an operation is over: give back its reference.
    if (AsyncOperation* operation = record->asyncOperation)
    {
        // Cleared before the step, because the step may store a new operation in the same field.
        record->asyncOperation = nullptr;
        operation->Release();
    }
    StepCoroutine(*record);
}

void StepCoroutine(CoroutineRecord& record)
{
    // A queued release of this very record only clears its flag, since the caller's reference
    // keeps the count above zero.
    ProcessMainThreadReleases();

    // Keeps the record alive while script code runs, as MoveNext may stop this coroutine and so
    // drop the other references.
    record.refCount++;
    MonoObject* exception = nullptr;
    bool more = false;
    // Without an enumerator, more stays false and the coroutine counts as finished.
    if (MonoObject* enumerator = record.GetEnumerator())
    {
        if (record.moveNextEntry.thunk != nullptr)
        {
            MonoException* thrown = nullptr;
            more = reinterpret_cast<MoveNextThunk>(record.moveNextEntry.thunk)(enumerator, &thrown) != 0;
            exception = reinterpret_cast<MonoObject*>(thrown);
        }
        else
        {
            MonoObject* result = mono_runtime_invoke(record.moveNext, enumerator, nullptr, &exception);
            more = exception == nullptr && IsManagedBooleanTrue(result);
        }
    }
    // Read before the release, which may delete the record. A value of 1 means that only this step
    // still held it, so nothing below may touch it.
    const int noted = record.refCount;
    ReleaseCoroutineRecord(&record);
    if (noted == 1)
        return;

    if (exception != nullptr)
    {
        LogScriptingException(exception, OwnerContextID(record));
        return;
    }
    if (!more)
    {
        // The waiter continues within this same call, not in the next frame. Its waiting reference
        // keeps it valid during its step and is dropped afterwards; a stopped waiter has no owner
        // and is only released.
        if (CoroutineRecord* waiter = record.waiter)
        {
            record.waiter = nullptr;
            waiter->waitingOn = nullptr;
            if (waiter->owner != nullptr)
                StepCoroutine(*waiter);
            ReleaseCoroutineRecord(waiter);
        }
        return;
    }
    // MoveNext may have called StopAllCoroutines, which clears the owner that the scheduling below
    // needs.
    if (record.owner == nullptr)
        return;

    // Fetched again because the collector may have moved the object during MoveNext.
    MonoObject* enumerator = record.GetEnumerator();
    MonoObject* yielded = nullptr;
    if (record.currentEntry.thunk != nullptr)
    {
        MonoException* thrown = nullptr;
        yielded = reinterpret_cast<CurrentThunk>(record.currentEntry.thunk)(enumerator, &thrown);
        exception = reinterpret_cast<MonoObject*>(thrown);
    }
    else
        yielded = mono_runtime_invoke(record.current, enumerator, nullptr, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, OwnerContextID(record));
        return;
    }

    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Without a class table every type test fails, so any yielded object simply resumes in the
    // next frame.
    static const CommonScriptingClasses kNone = {};
    const CommonScriptingClasses& classes = common ? *common : kNone;
    if (yielded == nullptr)
    {
        ScheduleResumption(record, 0.0f, kNextFrameMode);
    }
    else if (IsInstanceOf(yielded, classes.waitForSeconds))
    {
        // A value of 2.5 in the object gives a delay of 2.5, with the next-frame flag still
        // applied.
        ScheduleResumption(record, FirstField<float>(yielded), kNextFrameMode);
    }
    else if (IsInstanceOf(yielded, classes.waitForFixedUpdate))
    {
        ScheduleResumption(record, 0.0f, DelayedCallManager::kRunFixedFrameRate);
    }
    else if (IsInstanceOf(yielded, classes.waitForEndOfFrame))
    {
        ScheduleResumption(record, 0.0f, DelayedCallManager::kEndOfFrame);
    }
    else if (IsInstanceOf(yielded, classes.coroutine) && FirstField<CoroutineRecord*>(yielded) != nullptr)
    {
        CoroutineRecord* other = FirstField<CoroutineRecord*>(yielded);
        // A finished coroutine cannot resume anyone, so this one moves on immediately through a
        // nested step.
        if (other->finished)
            StepCoroutine(record);
        else if (other->waiter != nullptr)
        {
            // No reference is taken here, so this wait arranges no resumption.
            LogStringWithLocation("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
                                  0, __FILE__, __LINE__, kLog, record.owner->GetInstanceID());
        }
        else
        {
            // The link and its reference go together: whoever clears the link must also drop the
            // reference, be it the other's normal end, its teardown or StopAllCoroutines.
            other->waiter = &record;
            record.waitingOn = other;
            record.refCount++;
        }
    }
    else if (IsInstanceOf(yielded, classes.www) && FirstField<WWW*>(yielded) != nullptr)
    {
        record.refCount++;
        WWW::CallWhenDone(FirstField<WWW*>(yielded), &CoroutineContinue, record.owner, &record, &ReleaseCoroutineRecord);
    }
    else if (IsInstanceOf(yielded, classes.asyncOperation) && FirstField<AsyncOperation*>(yielded) != nullptr)
    {
        AsyncOperation* operation = FirstField<AsyncOperation*>(yielded);
        if (operation->IsDone())
            ScheduleResumption(record, 0.0f, kNextFrameMode);
        else if (operation->HasCoroutineCallback())
        {
            // An operation has room for one callback. The second coroutine goes on in the next
            // frame without waiting for it.
            ErrorString("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.");
            ScheduleResumption(record, 0.0f, kNextFrameMode);
        }
        else
        {
            record.refCount++;
            operation->SetCoroutineCallback(&CoroutineContinue, record.owner, &record, &ReleaseCoroutineRecord);
            record.asyncOperation = operation;
            // Balanced by the Release in CoroutineContinue or, if the wait is cut short, in the
            // record's teardown.
            operation->Retain();
        }
    }
    else
    {
        // An unrecognised value behaves like a yielded null.
        ScheduleResumption(record, 0.0f, kNextFrameMode);
    }
}

// ---------------------------------------------------------------------------
// Script component side

CoroutineRecord* MonoBehaviour::StartCoroutineRecord(ScriptingObjectPtr enumerator, ScriptingMethodPtr method, ScriptingMethodPtr moveNext,
                                                     ScriptingMethodPtr current)
{
    ProcessMainThreadReleases();
    CoroutineRecord* record = new CoroutineRecord();
    gLiveRecords++;
    // The handle keeps the enumerator alive but does not pin it.
    record->enumeratorHandle = mono_gchandle_new(enumerator, false);
    record->method = method;
    record->moveNext = moveNext;
    record->current = current;
    // The direct call assumes no parameters and a bool result on a class that is not an open
    // generic. Other shapes leave the thunk null and go through mono_runtime_invoke.
    if (mono_signature_get_param_count(mono_method_signature(moveNext)) == 0)
    {
        MonoType* returnType = mono_signature_get_return_type(mono_method_signature(moveNext));
        if (returnType && mono_type_get_type(returnType) == MONO_TYPE_BOOLEAN && !IsGenericClassDefinition(mono_method_get_class(moveNext)))
            record->moveNextEntry.thunk = GetUnmanagedThunkKeepingFrames(moveNext);
    }
    record->currentEntry = GetDirectEntryForMethod(current);
    // CurrentThunk reads the result as an object pointer, so an entry returning anything else is
    // discarded in favour of the invoke path, which boxes values.
    if (!record->currentEntry.returnsObject)
        record->currentEntry = MonoScript::DirectEntry();
    record->owner = this;
    record->refCount = 1;
    m_ActiveCoroutines.PushBack(record->node);

    StepCoroutine(*record);
    // The start call holds 1. If the first step yields null, the count goes to 2 for the step,
    // back to 1, then to 2 for the scheduled call. A count of 1 here thus means nothing is
    // pending, and the caller gets null.
    if (record->refCount <= 1)
    {
        ReleaseCoroutineRecord(record);
        return nullptr;
    }
    ReleaseCoroutineRecord(record);
    return record;
}

CoroutineRecord* MonoBehaviour::CreateCoroutine(ScriptingObjectPtr returned, ScriptingMethodPtr method)
{
    if (returned == nullptr || method == nullptr)
        return nullptr;
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
    MonoClass* returnClass = returnType ? mono_class_from_mono_type(returnType) : nullptr;
    // Judged by the declared return type, so a method declared to return object, or the generic
    // IEnumerator, starts no coroutine even if its result could be stepped.
    if (returnClass == nullptr || strcmp(mono_class_get_name(returnClass), "IEnumerator") != 0
        || strcmp(mono_class_get_namespace(returnClass), "System.Collections") != 0)
        return nullptr;
    MonoClass* klass = mono_object_get_class(returned);
    ScriptingMethodPtr moveNext = FindMethodByName(klass, "MoveNext", false);
    // An explicit interface implementation carries the interface name before get_Current, hence
    // the search by suffix.
    ScriptingMethodPtr current = FindInstanceMethodBySuffix(klass, "get_Current");
    if (moveNext == nullptr || current == nullptr)
    {
        LogStringWithLocation(std::string("Coroutine '") + mono_method_get_name(method) + "' couldn't be started!", 0, __FILE__, __LINE__, kLog,
                              GetInstanceID());
        return nullptr;
    }
    return StartCoroutineRecord(returned, method, moveNext, current);
}

ScriptingObjectPtr MonoBehaviour::WrapCoroutine(CoroutineRecord* record)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (record == nullptr || common == nullptr || common->coroutine == nullptr)
        return nullptr;
    // From here on the record outlives its last counted reference until the wrapper lets go of it.
    record->referencedFromManaged = true;
    MonoObject* wrapper = mono_object_new(mono_domain_get(), common->coroutine);
    FirstField<CoroutineRecord*>(wrapper) = record;
    return wrapper;
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    if (name == nullptr)
        name = "";
    if (!IsActive())
    {
        ErrorString(std::string("Coroutine '") + name + "' couldn't be started because the the game object '" + GetName() + "' is inactive!");
        return nullptr;
    }
    ScriptingMethodPtr method = FindMethod(name);
    if (method == nullptr)
    {
        ErrorString(std::string("Coroutine '") + name + "' couldn't be started!");
        return nullptr;
    }
    return WrapCoroutine(InvokeMethodOrCoroutineChecked(method, argument));
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator)
{
    if (!IsActive())
    {
        ErrorString(std::string("Coroutine couldn't be started because the the game object '") + GetName() + "' is inactive!");
        return nullptr;
    }
    // A null enumerator takes the same error path as an object lacking either method.
    MonoClass* klass = enumerator ? mono_object_get_class(enumerator) : nullptr;
    ScriptingMethodPtr moveNext = klass ? FindMethodByName(klass, "MoveNext", false) : nullptr;
    ScriptingMethodPtr current = klass ? FindInstanceMethodBySuffix(klass, "get_Current") : nullptr;
    if (moveNext == nullptr || current == nullptr)
    {
        LogStringWithLocation("Coroutine couldn't be started!", 0, __FILE__, __LINE__, kLog, GetInstanceID());
        return nullptr;
    }
    // With no method recorded, MatchCoroutineMethodName rejects this coroutine, so it cannot be
    // stopped by name.
    return WrapCoroutine(StartCoroutineRecord(enumerator, nullptr, moveNext, current));
}

namespace
{
    int MatchCoroutineMethodName(void* userData, void* name)
    {
        CoroutineRecord* record = static_cast<CoroutineRecord*>(userData);
        return record->method != nullptr && strcmp(mono_method_get_name(record->method), static_cast<const char*>(name)) == 0;
    }
}

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr || name == nullptr)
        return;
    // Selects pending delayed calls of this component that resume a coroutine, then compares the
    // name of the method that started it.
    calls->CancelCalls(GetInstanceID(), &CoroutineContinue, &MatchCoroutineMethodName, const_cast<char*>(name));
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.empty())
        return;
    // The clean-ups of the cancelled resumptions release their records.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallsWithCallback(GetInstanceID(), &CoroutineContinue, WWW::GetCallWhenDoneCallback());
    // What remains is waiting on a coroutine or an operation, or is in the middle of a step. The
    // front is read afresh each time, because a release may unlink other records too.
    while (IntrusiveListNode* node = m_ActiveCoroutines.front())
    {
        CoroutineRecord* record = node->GetData<CoroutineRecord>();
        node->RemoveFromList();
        // Marks the record as stopped: a step in progress arranges no further resumption, and a
        // late CoroutineContinue returns early.
        record->owner = nullptr;
        // No delayed call stands for this wait, so its reference has to be dropped by hand.
        if (CoroutineRecord* waitingOn = record->waitingOn)
        {
            waitingOn->waiter = nullptr;
            record->waitingOn = nullptr;
            ReleaseCoroutineRecord(record);
        }
        else if (record->asyncOperation != nullptr)
            ReleaseCoroutineRecord(record);
    }
}
