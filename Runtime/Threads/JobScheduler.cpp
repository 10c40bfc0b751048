#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/LogAssert.h"

#include <sched.h>
#include <unistd.h>

namespace
{
    JobScheduler* gJobScheduler = nullptr;
}

JobScheduler::JobScheduler(int workerCount, int groupCount, int firstProcessor)
    : m_Queue(nullptr)
    , m_GroupCount(groupCount)
    , m_WorkerCount(workerCount > 0 ? workerCount : 0)
    , m_Threads(nullptr)
{
    m_Groups = new JobGroup[m_GroupCount];
    if (m_WorkerCount > 0)
    {
        m_Threads = new Thread[m_WorkerCount];
        m_Queue = new ThreadSafeRingQueue(sizeof(JobInfo));
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            m_Threads[i].SetPriority(kNormalPriority);
            m_Threads[i].Run(WorkLoop, this, 0, firstProcessor < 0 ? -1 : firstProcessor + i, "a worker thread of the job scheduler");
        }
    }
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount > 0)
    {
        // One stop marker per worker (a record without a function); no group
        // counts change. A worker that never started takes none of them, so
        // the wait ends once no worker is left to empty the queue.
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            JobInfo stop = {nullptr, nullptr, nullptr, &m_Groups[0]};
            m_Queue->Push(&stop, false);
        }
        while (!m_Queue->IsEmpty() && AnyWorkerRunning())
            Thread::Sleep(0.001);
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Threads[i].WaitForExit(true);
        delete[] m_Threads;
        delete m_Queue;
    }
    delete[] m_Groups;
}

void* JobScheduler::WorkLoop(void* self)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(self);
    while (scheduler->ProcessJob(true))
    {
    }
    return nullptr;
}

bool JobScheduler::AnyWorkerRunning() const
{
    for (int i = 0; i < m_WorkerCount; ++i)
        if (m_Threads[i].IsRunning())
            return true;
    return false;
}

bool JobScheduler::ProcessJob(bool blocking)
{
    JobInfo job;
    if (!m_Queue->Pop(&job, blocking))
        return false;
    if (job.function == nullptr)
        return false;
    void* value = job.function(job.userData);
    if (job.result)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        *job.result = value;
    }
    if (job.group)
    {
        MutexAutoLock lock(job.group->lock);
        job.group->jobsDone.fetch_add(1, std::memory_order_release);
    }
    return true;
}

int JobScheduler::BeginGroup()
{
    for (int i = 0; i < m_GroupCount; ++i)
    {
        if (m_Groups[i].isFree)
        {
            m_Groups[i].jobsAdded = 0;
            m_Groups[i].jobsDone = 0;
            m_Groups[i].isFree = false;
            return i;
        }
    }
    LOG_AT_UNIT("JobScheduler: too many job groups", kError, "Runtime/Threads/JobScheduler", 205, 0);
    return -1;
}

bool JobScheduler::SubmitJob(int group, JobFunction function, void* userData, void** result)
{
    if (static_cast<unsigned>(group) >= static_cast<unsigned>(m_GroupCount))
    {
        LOG_AT_UNIT("Invalid job group ID", kError, "Runtime/Threads/JobScheduler", 166, 0);
        return false;
    }
    if (function == nullptr)
    {
        // A record without a function is what stops a worker: a caller's
        // missing function must not end one (nor hang the shutdown that
        // counts on every worker taking its own stop marker).
        ErrorString("JobScheduler: a job without a function was refused");
        return false;
    }
    if (m_Queue == nullptr)
    {
        // Without workers nothing would ever take the job off a queue.
        ErrorString("JobScheduler: no worker threads, the job was not queued");
        return false;
    }
    JobInfo job = {function, userData, result, &m_Groups[group]};
    {
        MutexAutoLock lock(m_Groups[group].lock);
        m_Groups[group].jobsAdded.fetch_add(1, std::memory_order_relaxed);
    }
    return m_Queue->Push(&job, false);
}

bool JobScheduler::SubmitJobOrRun(int group, JobFunction function, void* userData, void** result)
{
    if (m_WorkerCount > 0)
        return SubmitJob(group, function, userData, result);
    if (function == nullptr)
    {
        ErrorString("JobScheduler: a job without a function was refused");
        return false;
    }
    void* value = function(userData);
    if (result)
        *result = value;
    return true;
}

void JobScheduler::WaitForGroup(int group)
{
    if (static_cast<unsigned>(group) >= static_cast<unsigned>(m_GroupCount))
    {
        LOG_AT_UNIT("Invalid job group ID", kError, "Runtime/Threads/JobScheduler", 213, 0);
        return;
    }
    JobGroup& g = m_Groups[group];
    if (m_WorkerCount > 0)
    {
        // Help with whatever is queued (any group) instead of sleeping.
        while (ProcessJob(false))
        {
        }
        int added = g.jobsAdded.load(std::memory_order_acquire);
        while (g.jobsDone.load(std::memory_order_acquire) != added)
        {
        }
    }
    g.isFree = true;
}

int GetProcessorCount()
{
    // The processors this process may run on (taskset, a container's
    // cpuset), not all those online: workers beyond them only take turns.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
    {
        const int count = CPU_COUNT(&allowed);
        if (count > 0)
            return count;
    }
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

void CreateJobScheduler()
{
    if (gJobScheduler == nullptr)
        gJobScheduler = new JobScheduler(GetProcessorCount() - 1, 4, -1);
}

JobScheduler& GetJobScheduler()
{
    return *gJobScheduler;
}

JobScheduler* GetJobSchedulerPtr()
{
    return gJobScheduler;
}

void DestroyJobScheduler()
{
    delete gJobScheduler;
    gJobScheduler = nullptr;
}
