#pragma once
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "Runtime/Threads/StartRefusal.h"

typedef pthread_t ThreadID;

enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

// A worker thread of the engine, and the identity of the main thread.
class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 keeps the platform default. processor is recorded only.
    // The run needs an engine thread: a refused start leaves the object idle,
    // and is recorded for the player's line. `what` names it there.
    void Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int processor = -1, const char* what = "a thread");
    // Optionally raises the quit flag, then joins.
    void WaitForExit(bool signalQuit = true);
    // Raises the quit flag without waiting: a thread that needs its caller's
    // help to finish (a hand-off) can be stopped without a deadlock.
    void SignalQuit() { __atomic_store_n(&m_QuitSignaled, 1, __ATOMIC_RELEASE); }
    // Stored in every case, applied when the thread runs (at once, or by Run).
    void SetPriority(int priorityClass);
    int GetPriority() const { return m_Priority; }

    bool IsQuitSignaled() const { return __atomic_load_n(&m_QuitSignaled, __ATOMIC_ACQUIRE) != 0; }
    bool IsRunning() const { return __atomic_load_n(&m_Running, __ATOMIC_ACQUIRE) != 0; }

    static void Sleep(double seconds);

    // The scheduling priority that a priority class maps to, given the
    // priority the thread started with and the policy's range.
    static int PriorityForClass(int priorityClass, int startPriority, int minPriority, int maxPriority);
    // What Sleep asks the kernel for; false when there is nothing to wait.
    static bool SleepDuration(double seconds, long& wholeSeconds, long& nanoseconds);

    static ThreadID GetCurrentThreadID() { return pthread_self(); }
    static bool EqualsCurrentThreadID(ThreadID id) { return pthread_equal(id, pthread_self()) != 0; }
    static bool CurrentThreadIsMainThread() { return EqualsCurrentThreadID(ms_MainThreadID); }

    // Engine initialisation stores the main thread here. Static initialisation
    // runs on the main thread, so it is right before that too.
    static ThreadID ms_MainThreadID;

private:
    void RunEntry();

    pthread_t m_Thread;
    bool m_HasThread;
    int m_StartPriority;
    int m_Processor;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    volatile uint8_t m_Running;
    volatile uint8_t m_QuitSignaled;
    int m_Priority;
};

// Whether `count` more threads, each with the default stack, can run at
// once beside this process's (each started, then ended): a refusal, or an
// empty value. Asked before a runtime that aborts (or waits for ever) when it
// cannot start its own: the refusal is the run's, recorded as every refusal
// of a start the run needs is.
StartRefusal CanStartThreads(int count);
