#pragma once
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSafeRingQueue.h"

#include <atomic>

// Short jobs on worker threads. A batch: BeginGroup, SubmitJobOrRun per job,
// then WaitForGroup on the same thread, which helps with queued jobs while it
// waits. Without workers (one processor) jobs run at once on the caller.
class JobScheduler
{
public:
    typedef void* (*JobFunction)(void* userData);

    JobScheduler(int workerCount, int groupCount, int firstProcessor);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // A free group's index, or -1 (with an error) when all are in use.
    int BeginGroup();
    // A job without a function is refused with an error.
    bool SubmitJob(int group, JobFunction function, void* userData, void** result);
    bool SubmitJobOrRun(int group, JobFunction function, void* userData, void** result);
    void WaitForGroup(int group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }

private:
    struct JobGroup
    {
        Mutex lock;
        std::atomic<int> jobsAdded{0};
        std::atomic<int> jobsDone{0};
        bool isFree = true;
    };
    struct JobInfo
    {
        JobFunction function;
        void* userData;
        void** result;
        JobGroup* group;
    };

    bool ProcessJob(bool blocking);
    bool AnyWorkerRunning() const;
    static void* WorkLoop(void* self);

    ThreadSafeRingQueue* m_Queue;
    JobGroup* m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    Thread* m_Threads;
};

// The process-wide scheduler: one worker fewer than the processors.
void CreateJobScheduler();
JobScheduler& GetJobScheduler();
// Null until CreateJobScheduler.
JobScheduler* GetJobSchedulerPtr();
void DestroyJobScheduler();
// Number of processors the scheduler sizes itself by.
int GetProcessorCount();
