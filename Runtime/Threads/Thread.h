#pragma once
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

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
    void Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int processor = -1);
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
    static void* RunThreadWrapper(void* self);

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

// Whether `count` more threads can run at once beside this process's (each
// started, then ended); when not, `why` says which limit stood in the way,
// naming it. Said before a runtime that aborts when it cannot start its own.
bool CanStartThreads(int count, std::string& why);
// What stopped a thread or a process from starting for a limit on processes
// and threads ("" while none was stopped so).
std::string ThreadLimitReached();
// What a refused start of a thread or a process costs.
enum StartRefusal
{
    // The run cannot go on without it: a refusal for the limit on
    // processes and threads is noted, and the player ends its run with the
    // one line that names the limit.
    kTheRunNeedsIt,
    // A feature that fails by itself, as it does for other causes (a movie
    // that is not played, a ping that gets no time): the game goes on.
    kItFailsAlone,
};
// Why `what` ("a thread", "the message box's process") did not start for
// `error` (pthread_create's, posix_spawn's, fork's, or a std::thread's
// system_error's), naming the limit on processes and threads when it was
// that. For what the run needs, the first such is what ThreadLimitReached
// says after. `firstForTheLimit`: set to whether it was the first;
// `forTheLimit`: to whether the limit refused it.
std::string WhyCannotStart(const char* what, int error, bool* firstForTheLimit = nullptr, StartRefusal refusal = kTheRunNeedsIt,
                           bool* forTheLimit = nullptr);
// The program says the limit itself, in its own one line, once a start
// failed for it (the player ends its run so): where the start failed it is
// only noted, not logged (the log's lines came before the player's).
void SayTheProcessLimitInTheProgram();
bool IsTheProcessLimitSaidByTheProgram();
