#pragma once
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/IntrusiveList.h"

class MonoBehaviour;
class AsyncOperation;
class Object;

// One running coroutine: a managed enumerator that its script component
// steps, resuming it through the delayed-call manager, a download, an
// asynchronous operation or the end of another coroutine. Every pending
// resumption, every running step and the start call hold a reference; the
// record ends when the last goes. Main thread only.
struct CoroutineRecord
{
    // Re-read through the handle at each use: the collector moves objects.
    unsigned int enumeratorHandle = 0;
    ScriptingMethodPtr method = nullptr;
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    MonoScript::DirectEntry moveNextEntry;
    MonoScript::DirectEntry currentEntry;
    MonoBehaviour* owner = nullptr;
    int refCount = 0;
    bool referencedFromManaged = false;
    bool finished = false;
    CoroutineRecord* waiter = nullptr;
    CoroutineRecord* waitingOn = nullptr;
    AsyncOperation* asyncOperation = nullptr;
    IntrusiveListNode node;

    CoroutineRecord() : node(this) {}
    ScriptingObjectPtr GetEnumerator() const;
};

// Runs one step: MoveNext, then what the yielded value asks for.
void StepCoroutine(CoroutineRecord& record);
// Resumption callback of delayed calls, downloads and operations.
void CoroutineContinue(Object* object, void* record);
// Clean-up of every resumption: drops one reference.
void ReleaseCoroutineRecord(void* record);
// The managed Coroutine lets go of its record (main thread).
void ReleaseCoroutineFromManaged(CoroutineRecord* record);
// The same from the managed finalizer: queued for the main thread.
void QueueCoroutineReleaseFromManaged(CoroutineRecord* record);

// Live records (tests, leak checks).
int GetLiveCoroutineRecordCount();
