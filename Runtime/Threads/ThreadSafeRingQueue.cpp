/*
 * Passes fixed-size elements between threads by copying their bytes into and out of a ring. Push
 * moves only the write index and Pop only the read index, so the two sides can work at once under
 * separate locks. A semaphore wake is only a hint, and both loops check the indices again after
 * it.
 */
#include "Runtime/Threads/ThreadSafeRingQueue.h"

#include <cstdlib>
#include <cstring>

// The extra slot is the one that stays empty: a maxCount of 4 allocates 5 slots, and a growable
// queue starts with 33 for its 32 elements.
ThreadSafeRingQueue::ThreadSafeRingQueue(int elementSize, int maxCount)
    : m_WaitingReaders(0)
    , m_WaitingWriters(0)
    , m_ReadIndex(0)
    , m_WriteIndex(0)
    , m_Capacity(maxCount > 0 ? maxCount + 1 : 33)
    , m_ElementSize(elementSize)
    , m_Growable(maxCount <= 0)
{
    m_Buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(m_Capacity) * m_ElementSize));
}

ThreadSafeRingQueue::~ThreadSafeRingQueue()
{
    std::free(m_Buffer);
}

// Called by Push with the write lock held; the read lock keeps poppers off the buffer while it
// moves. With capacity 4, read 3 and write 2, slots 0 and 1 are copied to 4 and 5 and write
// becomes 6, so the elements lie in order at 3, 4 and 5.
bool ThreadSafeRingQueue::Grow()
{
    MutexAutoLock readLock(m_ReadLock);
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(m_Buffer, static_cast<size_t>(m_Capacity) * 2 * m_ElementSize));
    if (grown == nullptr)
        return false;
    m_Buffer = grown;
    int write = m_WriteIndex.load(std::memory_order_relaxed);
    if (write < m_ReadIndex.load(std::memory_order_relaxed))
    {
        // Unwrap: the slots before the write index follow the old end.
        std::memcpy(m_Buffer + static_cast<size_t>(m_Capacity) * m_ElementSize, m_Buffer, static_cast<size_t>(write) * m_ElementSize);
        m_WriteIndex.store(write + m_Capacity, std::memory_order_release);
    }
    // Doubled last, since the unwrapping needs the old capacity.
    m_Capacity *= 2;
    return true;
}

bool ThreadSafeRingQueue::Push(const void* element, bool blocking)
{
    MutexAutoLock writeLock(m_WriteLock);
    for (;;)
    {
        int write = m_WriteIndex.load(std::memory_order_relaxed);
        int next = write + 1 == m_Capacity ? 0 : write + 1;
        if (next != m_ReadIndex.load(std::memory_order_acquire))
        {
            std::memcpy(m_Buffer + static_cast<size_t>(write) * m_ElementSize, element, m_ElementSize);
            // Published after the copy, so that a popper that sees the new index also sees the
            // element's bytes.
            m_WriteIndex.store(next, std::memory_order_release);
            m_ItemsSemaphore.Signal();
            if (m_WaitingWriters.load() > 0)
                m_SpaceSemaphore.Signal();
            return true;
        }
        if (m_Growable)
        {
            if (!Grow())
                return false;
            continue;
        }
        if (!blocking)
            return false;
        ++m_WaitingWriters;
        // Released for the wait so that other pushers and Count can go on; one of them may take
        // the freed slot first, hence the loop.
        m_WriteLock.Unlock();
        m_SpaceSemaphore.WaitForSignal();
        m_WriteLock.Lock();
        --m_WaitingWriters;
    }
}

bool ThreadSafeRingQueue::Pop(void* outElement, bool blocking)
{
    if (!blocking && IsEmpty())
        return false;

    MutexAutoLock readLock(m_ReadLock);
    while (IsEmpty())
    {
        if (!blocking)
            return false;
        ++m_WaitingReaders;
        m_ReadLock.Unlock();
        m_ItemsSemaphore.WaitForSignal();
        m_ReadLock.Lock();
        --m_WaitingReaders;
    }
    int read = m_ReadIndex.load(std::memory_order_relaxed);
    std::memcpy(outElement, m_Buffer + static_cast<size_t>(read) * m_ElementSize, m_ElementSize);
    // Moved on only after the copy, or a pusher could overwrite the slot while it is being read.
    m_ReadIndex.store(read + 1 == m_Capacity ? 0 : read + 1, std::memory_order_release);
    // Only a queue of fixed size has pushers that wait for space; signalling
    // a growable queue's space semaphore would only pile up its count until
    // the kernel refuses to post.
    if (!m_Growable)
        m_SpaceSemaphore.Signal();
    // Passes the wake on to another waiting reader, which goes back to waiting if nothing is left.
    if (m_WaitingReaders.load() > 0)
        m_ItemsSemaphore.Signal();
    return true;
}

// The write lock keeps the write index and capacity still, but pops can go on meanwhile. With
// capacity 5, read 3 and write 1, the count is 1 - 3 + 5 = 3.
int ThreadSafeRingQueue::Count()
{
    MutexAutoLock writeLock(m_WriteLock);
    int read = m_ReadIndex.load(std::memory_order_acquire);
    int write = m_WriteIndex.load(std::memory_order_acquire);
    return write < read ? write - read + m_Capacity : write - read;
}
