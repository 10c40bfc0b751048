#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Threads/Mutex.h"

// A reference-counted handle on one piece of background work. Scripts hold
// it through the managed AsyncOperation and a coroutine may wait on it: the
// operation then keeps the coroutine's continuation until it completes.
class AsyncOperation
{
public:
    typedef void DelayedCall(Object* behaviour, void* userData);
    typedef void CleanupUserData(void* userData);

    // The creator holds the first reference.
    AsyncOperation();
    virtual ~AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}

    // Safe from any thread; the last release deletes the operation.
    void Retain();
    void Release();
    int GetReferenceCount();

    // Stores the continuation of one waiting coroutine; the behaviour is kept
    // by instance ID so that its destruction is noticed.
    void SetCoroutineCallback(DelayedCall* callback, Object* behaviour, void* userData, CleanupUserData* cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    // Main thread, on completion: calls the continuation when its behaviour
    // still exists, then the clean-up in every case.
    void InvokeCoroutine();
    // Drops the continuation: clean-up only.
    void CleanupCoroutine();

private:
    int m_ReferenceCount;
    Mutex m_CountLock;
    DelayedCall* m_CoroutineCallback;
    CleanupUserData* m_CleanupCallback;
    void* m_UserData;
    PPtr<Object> m_Behaviour;
};
