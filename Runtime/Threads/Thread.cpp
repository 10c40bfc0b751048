#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Threads/StartRefusal.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>
#include <time.h>
#include <sys/resource.h>

namespace
{
    std::mutex gLimitLock;
    std::string gLimitReached;
    std::atomic<bool> gLimitSaidByTheProgram{false};
    // Set with gLimitReached: the player asks every frame, and a frame
    // need not take the lock to hear that nothing was refused.
    std::atomic<bool> gLimitHit{false};

    std::string WhyNoThread(int rc, bool* firstForTheLimit = nullptr)
    {
        return WhyCannotStart("a thread", rc, firstForTheLimit);
    }

    void* WaitForRelease(void* gate)
    {
        pthread_mutex_lock(static_cast<pthread_mutex_t*>(gate));
        pthread_mutex_unlock(static_cast<pthread_mutex_t*>(gate));
        return nullptr;
    }
}

// Why `what` did not start for `error`: a refusal for want of room under
// the limit on a user's processes and threads names the limit, which the
// player cannot work under and a person can raise.
std::string WhyCannotStart(const char* what, int error, bool* firstForTheLimit, StartRefusal refusal, bool* forTheLimitOut)
{
    bool forTheLimit = false;
    const std::string why = StartRefusalText(what, error, &forTheLimit);
    if (forTheLimitOut != nullptr)
        *forTheLimitOut = forTheLimit;
    if (!forTheLimit || refusal == kItFailsAlone)
        return why;
    std::lock_guard<std::mutex> lock(gLimitLock);
    if (firstForTheLimit != nullptr)
        *firstForTheLimit = gLimitReached.empty();
    if (gLimitReached.empty())
    {
        gLimitReached = why;
        gLimitHit = true;
    }
    return why;
}

bool StartThread(const char* what, std::function<void()> body, std::thread* joinable, StartRefusal refusal, std::string& why)
{
    try
    {
        std::thread started(std::move(body));
        if (joinable != nullptr)
            *joinable = std::move(started);
        else
            started.detach();
        return true;
    }
    catch (const std::system_error& refused)
    {
        // What the run needs is said as an engine thread's refusal is (the
        // limit once, and by the program when it says it); what fails alone
        // is said by its caller, in the feature's own line.
        bool first = true;
        why = WhyCannotStart(what, refused.code().value(), &first, refusal);
        if (refusal == kTheRunNeedsIt && first && !gLimitSaidByTheProgram)
            LogMessageWithLocation(why.c_str(), refused.code().value(), __FILE__, __LINE__, kError);
        return false;
    }
}

void SayTheProcessLimitInTheProgram()
{
    gLimitSaidByTheProgram = true;
}

bool IsTheProcessLimitSaidByTheProgram()
{
    return gLimitSaidByTheProgram;
}

bool CanStartThreads(int count, std::string& why)
{
    // Each runs until all are started: they count against the limit
    // together, as the runtime's do.
    pthread_mutex_t gate = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&gate);
    std::vector<pthread_t> started(size_t(std::max(count, 0)));
    int made = 0, rc = 0;
    for (; made < count; ++made)
    {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 64 * 1024);
        rc = pthread_create(&started[made], &attr, WaitForRelease, &gate);
        pthread_attr_destroy(&attr);
        if (rc != 0)
            break;
    }
    pthread_mutex_unlock(&gate);
    for (int i = 0; i < made; ++i)
        pthread_join(started[i], nullptr);
    pthread_mutex_destroy(&gate);
    if (rc == 0)
        return true;
    why = WhyNoThread(rc);
    return false;
}

std::string ThreadLimitReached()
{
    if (!gLimitHit)
        return std::string();
    std::lock_guard<std::mutex> lock(gLimitLock);
    return gLimitReached;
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

Thread::~Thread()
{
    if (IsRunning() || m_HasThread)
        LOG_AT_UNIT("***Thread was not cleaned up!***", kError, "Runtime/Threads/Thread", 312, 0);
}

void* Thread::RunThreadWrapper(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    void* result = thread->m_EntryPoint(thread->m_UserData);
    __atomic_store_n(&thread->m_Running, 0, __ATOMIC_RELEASE);
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    return result;
}

void Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int processor)
{
    m_UserData = userData;
    m_EntryPoint = entry;
    __atomic_store_n(&m_QuitSignaled, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&m_Running, 1, __ATOMIC_RELEASE);
    m_StartPriority = 0;

    pthread_attr_t attr;
    pthread_attr_t* attrPtr = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, stackSize);
        attrPtr = &attr;
    }
    int rc = pthread_create(&m_Thread, attrPtr, RunThreadWrapper, this);
    if (attrPtr)
        pthread_attr_destroy(attrPtr);
    if (rc != 0)
    {
        // Nothing runs: leave the object idle so that it is not joined.
        // The limit is said once: every later thread is refused alike.
        bool first = true;
        const std::string why = WhyNoThread(rc, &first);
        if (first && !gLimitSaidByTheProgram)
            LogMessageWithLocation(why.c_str(), rc, __FILE__, __LINE__, kError);
        __atomic_store_n(&m_Running, 0, __ATOMIC_RELEASE);
        return;
    }
    m_HasThread = true;

    int outputPolicy;
    sched_param param;
    rc = pthread_getschedparam(m_Thread, &outputPolicy, &param);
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
    m_Priority = priorityClass;
}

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
    if (asFloat < 0.0f)
        asFloat -= 0.99999994f;
    wholeSeconds = static_cast<long>(asFloat);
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
