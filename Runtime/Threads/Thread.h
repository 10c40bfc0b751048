#pragma once
#include <pthread.h>

typedef pthread_t ThreadID;

// Thread identity (and, later, the worker thread object itself).
class Thread
{
public:
    static ThreadID GetCurrentThreadID() { return pthread_self(); }
    static bool EqualsCurrentThreadID(ThreadID id) { return pthread_equal(id, pthread_self()) != 0; }
    static bool CurrentThreadIsMainThread() { return EqualsCurrentThreadID(ms_MainThreadID); }

    // Engine initialisation stores the main thread here. Static initialisation
    // runs on the main thread, so it is right before that too.
    static ThreadID ms_MainThreadID;
};
