#pragma once
#include <pthread.h>

// The engine's one lock type. Always recursive: the owning thread may lock
// again, and each Lock needs its Unlock.
class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();
    // Tries the lock: true only when another thread holds it.
    bool IsLocked();

private:
    pthread_mutex_t m_Mutex;
};

class MutexAutoLock
{
public:
    explicit MutexAutoLock(Mutex& m) : m_Mutex(m) { m_Mutex.Lock(); }
    ~MutexAutoLock() { m_Mutex.Unlock(); }
    MutexAutoLock(const MutexAutoLock&) = delete;
    MutexAutoLock& operator=(const MutexAutoLock&) = delete;

private:
    Mutex& m_Mutex;
};
