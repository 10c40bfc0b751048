/*
 * Keeps the reference count and the single waiting continuation of an operation. The count is
 * guarded by a lock; the continuation fields are not, so they rely on their callers for ordering.
 */
#include "Runtime/Misc/AsyncOperation.h"

AsyncOperation::AsyncOperation()
    : m_ReferenceCount(1)
    , m_CoroutineCallback(nullptr)
    , m_CleanupCallback(nullptr)
    , m_UserData(nullptr)
{
}

AsyncOperation::~AsyncOperation()
{
}

void AsyncOperation::Retain()
{
    MutexAutoLock lock(m_CountLock);
    m_ReferenceCount++;
}

void AsyncOperation::Release()
{
    // Carried out of the locked scope because deleting destroys m_CountLock, which must be
    // unlocked by then.
    bool last;
    {
        MutexAutoLock lock(m_CountLock);
        last = --m_ReferenceCount == 0;
    }
    if (last)
        delete this;
}

int AsyncOperation::GetReferenceCount()
{
    MutexAutoLock lock(m_CountLock);
    return m_ReferenceCount;
}

// Replaces a stored continuation without cleaning it up, so an earlier one must be invoked or
// dropped first.
void AsyncOperation::SetCoroutineCallback(DelayedCall* callback, Object* behaviour, void* userData, CleanupUserData* cleanup)
{
    m_CoroutineCallback = callback;
    m_Behaviour = behaviour;
    m_UserData = userData;
    m_CleanupCallback = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    // Cleared first: the callback or the clean-up may reach this operation.
    DelayedCall* callback = m_CoroutineCallback;
    CleanupUserData* cleanup = m_CleanupCallback;
    void* userData = m_UserData;
    m_CoroutineCallback = nullptr;
    m_CleanupCallback = nullptr;
    m_UserData = nullptr;
    if (Object* behaviour = m_Behaviour.Dereference())
        callback(behaviour, userData);
    // Runs even when the behaviour is gone, since userData still has to be released.
    if (cleanup)
        cleanup(userData);
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    CleanupUserData* cleanup = m_CleanupCallback;
    void* userData = m_UserData;
    m_CoroutineCallback = nullptr;
    m_CleanupCallback = nullptr;
    m_UserData = nullptr;
    if (cleanup)
        cleanup(userData);
}
