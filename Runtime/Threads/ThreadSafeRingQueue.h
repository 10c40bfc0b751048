#pragma once
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

#include <atomic>
#include <cstdint>

// A circular buffer of fixed-size elements shared between threads. Pushers
// serialise on the write lock, poppers on the read lock, and growth holds
// both. One slot always stays empty, so read == write means empty.
class ThreadSafeRingQueue
{
public:
    // maxCount 0: growable, starting at 32 elements. Otherwise holds exactly
    // maxCount elements.
    ThreadSafeRingQueue(int elementSize, int maxCount = 0);
    ~ThreadSafeRingQueue();
    ThreadSafeRingQueue(const ThreadSafeRingQueue&) = delete;
    ThreadSafeRingQueue& operator=(const ThreadSafeRingQueue&) = delete;

    bool Push(const void* element, bool blocking);
    bool Pop(void* outElement, bool blocking);
    int Count();
    bool IsEmpty() const { return m_ReadIndex.load(std::memory_order_acquire) == m_WriteIndex.load(std::memory_order_acquire); }

    int GetCapacity() const { return m_Capacity; }
    bool IsGrowable() const { return m_Growable; }

private:
    bool Grow();

    Mutex m_WriteLock;
    Mutex m_ReadLock;
    Semaphore m_ItemsSemaphore;
    Semaphore m_SpaceSemaphore;
    std::atomic<int> m_WaitingReaders;
    std::atomic<int> m_WaitingWriters;
    std::atomic<int> m_ReadIndex;
    std::atomic<int> m_WriteIndex;
    int m_Capacity;
    int m_ElementSize;
    bool m_Growable;
    uint8_t* m_Buffer;
};
