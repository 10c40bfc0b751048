/*
 * Wraps an unnamed POSIX semaphore; failures are logged through ReportFailure and not returned to
 * the caller.
 */
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cstdio>

namespace
{
    void ReportFailure(const char* verb, int error, int line)
    {
        char text[128];
        snprintf(text, sizeof(text), "Failed to %s a semaphore (errno:%d)\n", verb, error);
        LogMessageWithLocation(text, 0, "Runtime/Threads/Semaphore", line, kError);
    }
}

Semaphore::Semaphore()
{
    // The first 0 shares the semaphore between this process's threads only.
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        ReportFailure("open", errno, 98);
}

Semaphore::~Semaphore()
{
    if (sem_destroy(&m_Semaphore) != 0)
        ReportFailure("close", errno, 108);
}

void Semaphore::WaitForSignal()
{
    // A signal handler interrupting the wait is not a failure: wait again.
    while (sem_wait(&m_Semaphore) != 0)
    {
        if (errno != EINTR)
        {
            // Other errors end the wait without a signal having been taken, and the caller gets no
            // sign of it.
            ReportFailure("wait on", errno, 118);
            return;
        }
    }
}

void Semaphore::Signal()
{
    if (sem_post(&m_Semaphore) != 0)
        ReportFailure("post to", errno, 128);
}
