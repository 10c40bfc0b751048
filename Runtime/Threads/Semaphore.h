#pragma once
#include <semaphore.h>

// Counting semaphore, count 0 at creation.
class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // count + 1, waking one waiter.
    void Signal();
    // Blocks until the count is positive, then count - 1.
    void WaitForSignal();

private:
    sem_t m_Semaphore;
};
