/*
 * Wraps a POSIX thread with a running flag, a quit flag and a priority class, and can probe
 * beforehand whether a number of threads will start. Run hands RunEntry to StartThread, RunEntry
 * calls the entry function and then lowers the running flag, and WaitForExit joins. The quit flag
 * is a request that the entry function has to poll for itself. m_HasThread says that a join is
 * still owed and outlasts m_Running: a thread that has finished must still be joined before its
 * object is destroyed or run again.
 */
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <condition_variable>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>
#include <time.h>

// Starts the threads one by one, holds them at a gate and stops at the first refusal; those that
// did start are then let go and joined, so none outlives the call or the gate on its stack. A
// count of zero or less starts nothing and gives an empty value.
StartRefusal CanStartThreads(int count)
{
    // Each runs until all are started: they count against the limits
    // together, as the runtime's do.
    struct Gate
    {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
    } gate;
    std::vector<pthread_t> started;
    StartRefusal refused;
    for (int i = 0; i < count && !refused; ++i)
    {
        pthread_t thread;
        refused = StartThread("the threads the engine and its scripts start with", [&gate] {
            std::unique_lock<std::mutex> lock(gate.lock);
            // The predicate lets a thread that gets here only after notify_all pass straight
            // through.
            gate.opened.wait(lock, [&gate] { return gate.open; });
        }, StartNeed::kTheRunNeedsIt, &thread);
        if (!refused)
            started.push_back(thread);
    }
    {
        // The gate is opened after a refusal too, or the joins below would wait for ever.
        std::lock_guard<std::mutex> lock(gate.lock);
        gate.open = true;
    }
    gate.opened.notify_all();
    for (pthread_t thread : started)
        pthread_join(thread, nullptr);
    return refused;
}

ThreadID Thread::ms_MainThreadID = pthread_self();

Thread::Thread()
    : m_Thread()
    , m_HasThread(false)
    , m_StartPriority(0)
    , m_Processor(-1)
    , m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(0)
    , m_QuitSignaled(0)
    , m_Priority(kNormalPriority)
{
}

// Only logs: it neither stops nor joins the thread, so WaitForExit must come first, even when the
// entry function has already returned.
Thread::~Thread()
{
    if (IsRunning() || m_HasThread)
        LOG_AT_UNIT("***Thread was not cleaned up!***", kError, "Runtime/Threads/Thread", 312, 0);
}

void Thread::RunEntry()
{
    m_EntryPoint(m_UserData);
    // Pairs with the acquire load in IsRunning: whoever reads 0 here also sees what the entry
    // function wrote.
    __atomic_store_n(&m_Running, 0, __ATOMIC_RELEASE);
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

void Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int processor, const char* what)
{
    // What the new thread reads is set before StartThread, as RunEntry may begin before that call
    // returns. A quit request raised before Run is dropped here.
    m_UserData = userData;
    m_EntryPoint = entry;
    __atomic_store_n(&m_QuitSignaled, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&m_Running, 1, __ATOMIC_RELEASE);
    m_StartPriority = 0;

    if (StartThread(what, [this] { RunEntry(); }, StartNeed::kTheRunNeedsIt, &m_Thread, stackSize))
    {
        // Nothing runs: leave the object idle so that it is not joined.
        __atomic_store_n(&m_Running, 0, __ATOMIC_RELEASE);
        return;
    }
    m_HasThread = true;

    // The priority the thread really got becomes the base for PriorityForClass; if it cannot be
    // read, the base stays 0.
    int outputPolicy;
    sched_param param;
    const int rc = pthread_getschedparam(m_Thread, &outputPolicy, &param);
    if (rc != 0)
        LogMessageWithLocation("pthread_getschedparam(m_Thread, &outputPolicy, &param)", rc, "Runtime/Threads/Thread", 347, kError);
    else
        m_StartPriority = param.sched_priority;
    m_Processor = processor;

    if (m_Priority != kNormalPriority)
    {
        // SetPriority applies only a change; force it.
        int wanted = m_Priority;
        m_Priority = kNormalPriority;
        SetPriority(wanted);
    }
}

// With a range of 1 to 99 and a start priority of 50, the below-normal class gives 1 + 49 / 2 =
// 25, the high class 99 and the low class 1. On Linux the default policy's range is 0 to 0, where
// the classes no longer differ. A value outside the enum, such as 3, gets the minimum.
int Thread::PriorityForClass(int priorityClass, int startPriority, int minPriority, int maxPriority)
{
    switch (priorityClass)
    {
        case kLowPriority: return minPriority;
        case kBelowNormalPriority: return minPriority + (startPriority - minPriority) / 2;
        case kNormalPriority: return startPriority;
        case kHighPriority: return maxPriority;
        default: return minPriority;
    }
}

void Thread::SetPriority(int priorityClass)
{
    if (IsRunning() && m_HasThread && priorityClass != m_Priority)
    {
        int policy;
        sched_param param;
        int rc = pthread_getschedparam(m_Thread, &policy, &param);
        if (rc != 0)
        {
            // Without the thread's policy there is nothing sound to set.
            LogMessageWithLocation("pthread_getschedparam(m_Thread, &policy, &param)", rc, "Runtime/Threads/Thread", 75, kError);
        }
        else
        {
            param.sched_priority = PriorityForClass(priorityClass, m_StartPriority,
                                                    sched_get_priority_min(policy), sched_get_priority_max(policy));
            rc = pthread_setschedparam(m_Thread, policy, &param);
            if (rc != 0)
                LogMessageWithLocation("pthread_setschedparam(m_Thread, policy, &param)", rc, "Runtime/Threads/Thread", 108, kError);
        }
    }
    // GetPriority therefore gives the class last asked for, which is not the one in force if the
    // system turned the change down.
    m_Priority = priorityClass;
}

// With signalQuit false this blocks until the entry function returns of its own accord. A second
// call finds m_HasThread false and skips the join, which matters because joining the same thread
// twice is undefined.
void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        __atomic_store_n(&m_QuitSignaled, 1, __ATOMIC_RELEASE);
    if (m_HasThread)
    {
        int rc = pthread_join(m_Thread, nullptr);
        if (rc != 0)
        {
            char text[64];
            snprintf(text, sizeof(text), "Error joining threads: %d", rc);
            LOG_AT_UNIT(text, kError, "Runtime/Threads/Thread", 367, 0);
        }
        m_HasThread = false;
        m_Thread = pthread_t();
    }
    if (IsRunning())
        LOG_AT_UNIT("Thread shouldn't be running anymore", kError, "Runtime/Threads/Thread", 373, 0);
    __atomic_store_n(&m_Running, 0, __ATOMIC_RELEASE);
}

bool Thread::SleepDuration(double seconds, long& wholeSeconds, long& nanoseconds)
{
    float asFloat = static_cast<float>(seconds);
    // Pushes a negative value down before the cast cuts it towards zero: -0.5 becomes about -1.5
    // and then -1, so the final test finds nothing to wait for.
    if (asFloat < 0.0f)
        asFloat -= 0.99999994f;
    wholeSeconds = static_cast<long>(asFloat);
    // Cut to whole microseconds: 1.5 gives 1 second and 500000000 nanoseconds, while 0.0000005
    // gives zero for both and so no wait.
    long micro = static_cast<long>((seconds - wholeSeconds) * 1000000.0);
    nanoseconds = micro * 1000;
    // Single-precision rounding may push the whole seconds past the value
    // (1.99999999 -> 2): the remainder is then negative, which the kernel
    // refuses, and a negative duration asks for no wait at all.
    if (nanoseconds < 0)
        nanoseconds = 0;
    if (nanoseconds > 999999999)
        nanoseconds = 999999999;
    return wholeSeconds >= 0 && (wholeSeconds > 0 || nanoseconds > 0);
}

void Thread::Sleep(double seconds)
{
    long whole, nano;
    if (!SleepDuration(seconds, whole, nano))
        return;
    timespec request{static_cast<time_t>(whole), nano};
    nanosleep(&request, nullptr);
}
