#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Threads/ThreadSafeRingQueue.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/UnderProcessLimit.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <vector>

TEST(ThreadSafeRingQueue, FixedQueueHoldsItsMaximum)
{
    ThreadSafeRingQueue q(sizeof(int), 4);
    EXPECT_FALSE(q.IsGrowable());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(q.Push(&i, false));
    int extra = 99;
    EXPECT_FALSE(q.Push(&extra, false));
    EXPECT_EQ(4, q.Count());
    int out;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(q.Pop(&out, false));
        EXPECT_EQ(i, out);
    }
    EXPECT_FALSE(q.Pop(&out, false));
}

TEST(ThreadSafeRingQueue, GrowthKeepsOrder)
{
    // popped: how many elements are taken out before the fill, which puts
    // the write index below the read index when the queue grows.
    for (int popped : {0, 1, 10, 31})
    {
        ThreadSafeRingQueue q(sizeof(int));
        EXPECT_EQ(33, q.GetCapacity());
        int next = 0, expect = 0, out;
        for (int i = 0; i < popped; ++i)
            q.Push(&next, false), ++next;
        for (int i = 0; i < popped; ++i)
            q.Pop(&out, false), ++expect;
        for (int i = 0; i < 32; ++i, ++next)
            ASSERT_TRUE(q.Push(&next, false));
        EXPECT_EQ(33, q.GetCapacity()) << popped;
        EXPECT_EQ(32, q.Count());
        ASSERT_TRUE(q.Push(&next, false)); // the 33rd doubles the buffer
        ++next;
        EXPECT_EQ(66, q.GetCapacity()) << popped;
        EXPECT_EQ(33, q.Count());
        for (int i = 0; i < 20; ++i)
            q.Push(&next, false), ++next;
        while (q.Pop(&out, false))
            EXPECT_EQ(expect++, out) << "popped before growth: " << popped;
        EXPECT_EQ(next, expect);
    }
}

TEST(ThreadSafeRingQueue, BlockingProducerAndConsumer)
{
    ThreadSafeRingQueue q(sizeof(int), 2);
    const int kCount = 2000;
    Thread producer;
    producer.Run([](void* p) -> void* {
        for (int i = 0; i < kCount; ++i)
            static_cast<ThreadSafeRingQueue*>(p)->Push(&i, true);
        return nullptr;
    }, &q);
    int out;
    for (int i = 0; i < kCount; ++i)
    {
        ASSERT_TRUE(q.Pop(&out, true));
        ASSERT_EQ(i, out);
    }
    producer.WaitForExit(true);
    EXPECT_FALSE(producer.IsRunning());
}

TEST(Thread, PriorityClassTable)
{
    struct { int cls, start, min, max, expected; } cases[] = {
        {0, 31, 15, 47, 15}, {1, 31, 15, 47, 23}, {2, 31, 15, 47, 31}, {4, 31, 15, 47, 47},
        {3, 31, 15, 47, 15}, {1, 0, -5, 5, -3},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.expected, Thread::PriorityForClass(c.cls, c.start, c.min, c.max)) << c.cls;
}

TEST(Thread, SleepDurationTable)
{
    struct { double seconds; long whole, nano; bool waits; } cases[] = {
        {0.25, 0, 250000000, true}, {1.5, 1, 500000000, true}, {0.0, 0, 0, false},
        {-0.5, -1, 500000000, false}, {1.99999999, 2, 0, true}, {0.0000004, 0, 0, false},
    };
    for (auto& c : cases)
    {
        long whole = 7, nano = 7;
        EXPECT_EQ(c.waits, Thread::SleepDuration(c.seconds, whole, nano)) << c.seconds;
        EXPECT_EQ(c.whole, whole) << c.seconds;
        EXPECT_EQ(c.nano, nano) << c.seconds;
    }
}

TEST(Thread, RunQuitAndJoin)
{
    LogCapture log;
    {
        Thread idle;
        idle.WaitForExit(true); // never started: nothing to say
    }
    Thread t;
    t.SetPriority(kLowPriority); // stored before Run, applied at start
    t.Run([](void* p) -> void* {
        Thread* self = static_cast<Thread*>(p);
        while (!self->IsQuitSignaled())
            Thread::Sleep(0.0005);
        return nullptr;
    }, &t, 0x80000);
    EXPECT_TRUE(t.IsRunning());
    EXPECT_EQ(kLowPriority, t.GetPriority());
    t.WaitForExit(true);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(log.Get().empty());
}

// Under a limit on a user's processes and threads that leaves too few, the
// refusal names the limit (the player said the C++ call's text and blamed
// its first level; the managed runtime aborted under the smallest). Run in
// a child as an ordinary user: root is not held to the limit.
TEST(Thread, ALimitOnThreadsIsNamed)
{
    std::string why;
    EXPECT_TRUE(CanStartThreads(8, why)) << why;
    EXPECT_EQ("", ThreadLimitReached());
    const pid_t child = fork();
    if (child == 0)
    {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        const rlimit one = {1, 1};
        if (setrlimit(RLIMIT_NPROC, &one) != 0)
            _exit(3);
        LogCapture log;
        Thread t;
        t.Run([](void*) -> void* { return nullptr; }, nullptr);
        if (t.IsRunning() || ThreadLimitReached().find("RLIMIT_NPROC") == std::string::npos)
            _exit(5);
        Thread again;
        again.Run([](void*) -> void* { return nullptr; }, nullptr);
        // Said once, not once a thread.
        if (log.Get().size() != 1 || log.Get()[0].find("RLIMIT_NPROC") == std::string::npos)
            _exit(6);
        std::string said;
        if (CanStartThreads(4, said) || said.find("(RLIMIT_NPROC, ulimit -u) is 1,") == std::string::npos)
            _exit(4);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "2: no ordinary user, 3: no limit set, 4: the probe, 5: a thread's start, 6: what was said";
}

// A std::thread whose start is refused threw, and uncaught that aborted the
// program with a crash report. Through StartThread the refusal is said,
// naming the limit: what the run needs is noted for the run's end and
// logged once, what fails alone is left to its caller and noted nowhere.
TEST(Thread, ARefusedStdThreadIsSaidAndNotedAsItsCostSays)
{
    std::string why;
    std::thread joined;
    ASSERT_TRUE(StartThread("a thread", [] {}, &joined, kTheRunNeedsIt, why)) << why;
    joined.join();
    EXPECT_EQ(0, CheckUnderAProcessLimitOfOne([] {
        LogCapture log;
        std::string alone;
        bool ran = false;
        if (StartThread("the feature's thread", [&ran] { ran = true; }, nullptr, kItFailsAlone, alone) || ran)
            return 1;
        if (alone.find("cannot start the feature's thread: the limit on a user's processes and threads (RLIMIT_NPROC, ulimit -u) is 1,") != 0)
            return 2;
        if (!ThreadLimitReached().empty() || !log.Get().empty())
            return 3;
        std::string needed;
        std::thread kept;
        if (StartThread("the run's thread", [] {}, &kept, kTheRunNeedsIt, needed) || kept.joinable())
            return 4;
        if (ThreadLimitReached() != needed || needed.find("(RLIMIT_NPROC, ulimit -u) is 1,") == std::string::npos)
            return 5;
        std::string again;
        StartThread("the run's thread", [] {}, nullptr, kTheRunNeedsIt, again);
        if (log.Get().size() != 1 || log.Get()[0].find("RLIMIT_NPROC") == std::string::npos)
            return 6;
        return 0;
    })) << "1: started, 2: what was said alone, 3: noted or logged alone, 4: started, 5: not noted, 6: not logged once";
}

namespace
{
    void* Square(void* p)
    {
        intptr_t v = reinterpret_cast<intptr_t>(p);
        return reinterpret_cast<void*>(v * v);
    }

    std::atomic<int> gRunOnWorker{0};
    ThreadID gAddingThread;
    void* CountThread(void*)
    {
        if (!Thread::EqualsCurrentThreadID(gAddingThread))
            ++gRunOnWorker;
        return nullptr;
    }
}

TEST(JobScheduler, GroupsRunEveryJobAndStoreResults)
{
    for (int workers : {0, 3})
    {
        JobScheduler scheduler(workers, 4, -1);
        const int kJobs = 200;
        std::vector<void*> results(kJobs, nullptr);
        int group = scheduler.BeginGroup();
        ASSERT_EQ(0, group);
        for (intptr_t i = 0; i < kJobs; ++i)
            ASSERT_TRUE(scheduler.SubmitJobOrRun(group, Square, reinterpret_cast<void*>(i), &results[i]));
        scheduler.WaitForGroup(group);
        for (intptr_t i = 0; i < kJobs; ++i)
            EXPECT_EQ(i * i, reinterpret_cast<intptr_t>(results[i])) << workers;
        EXPECT_EQ(0, scheduler.BeginGroup()); // the group is free again
    }
}

TEST(JobScheduler, JobsRunOnWorkersOrOnTheAddingThread)
{
    gAddingThread = Thread::GetCurrentThreadID();
    {
        JobScheduler none(0, 4, -1);
        gRunOnWorker = 0;
        int g = none.BeginGroup();
        for (int i = 0; i < 10; ++i)
            none.SubmitJobOrRun(g, CountThread, nullptr, nullptr);
        none.WaitForGroup(g);
        EXPECT_EQ(0, gRunOnWorker.load());
    }
    {
        JobScheduler two(2, 4, -1);
        gRunOnWorker = 0;
        int g = two.BeginGroup();
        // Submitted without waiting: only the workers can take them.
        for (int i = 0; i < 10; ++i)
            two.SubmitJob(g, CountThread, nullptr, nullptr);
        while (gRunOnWorker.load() < 10)
            Thread::Sleep(0.0001);
        two.WaitForGroup(g);
        EXPECT_EQ(10, gRunOnWorker.load());
    }
}

TEST(JobScheduler, FifthGroupIsRefused)
{
    for (int workers : {0, 2})
    {
        LogCapture log;
        JobScheduler scheduler(workers, 4, -1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(i, scheduler.BeginGroup());
        EXPECT_EQ(-1, scheduler.BeginGroup());
        EXPECT_EQ(1, log.CountOf("JobScheduler: too many job groups"));

        void* result = nullptr;
        bool submitted = scheduler.SubmitJobOrRun(-1, Square, reinterpret_cast<void*>(intptr_t(5)), &result);
        scheduler.WaitForGroup(-1);
        if (workers == 0)
        {
            // Without workers the job still runs at once.
            EXPECT_TRUE(submitted);
            EXPECT_EQ(25, reinterpret_cast<intptr_t>(result));
        }
        else
        {
            EXPECT_FALSE(submitted);
            EXPECT_EQ(nullptr, result);
        }
        EXPECT_EQ(workers == 0 ? 1 : 2, log.CountOf("Invalid job group ID"));
        if (workers == 0)
        {
            // Nothing would ever take a queued job off: refused, not lost in silence.
            EXPECT_FALSE(scheduler.SubmitJob(0, Square, nullptr, nullptr));
            EXPECT_EQ(1, log.CountOf("JobScheduler: no worker threads, the job was not queued"));
        }
        for (int i = 0; i < 4; ++i)
            scheduler.WaitForGroup(i);
    }
}

TEST(JobScheduler, AJobWithoutAFunctionIsRefusedAndEndsNoWorker)
{
    gAddingThread = Thread::GetCurrentThreadID();
    for (int workers : {0, 1})
    {
        LogCapture log;
        JobScheduler scheduler(workers, 4, -1);
        int g = scheduler.BeginGroup();
        void* result = reinterpret_cast<void*>(intptr_t(7));
        EXPECT_FALSE(scheduler.SubmitJobOrRun(g, nullptr, nullptr, &result));
        EXPECT_EQ(7, reinterpret_cast<intptr_t>(result));
        if (workers > 0)
        {
            EXPECT_FALSE(scheduler.SubmitJob(g, nullptr, nullptr, nullptr));
            // The one worker is still there to take a real job.
            gRunOnWorker = 0;
            ASSERT_TRUE(scheduler.SubmitJob(g, CountThread, nullptr, nullptr));
            while (gRunOnWorker.load() < 1)
                Thread::Sleep(0.0001);
        }
        scheduler.WaitForGroup(g);
        EXPECT_EQ(workers > 0 ? 2 : 1, log.CountOf("JobScheduler: a job without a function was refused"));
    }
}

// Under taskset (a narrower CPU affinity) only the allowed processors count.
TEST(JobScheduler, ProcessorCountFollowsTheAffinity)
{
    cpu_set_t saved;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(saved), &saved));
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(one), &one));
    const int narrowed = GetProcessorCount();
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(saved), &saved));
    EXPECT_EQ(1, narrowed);
    EXPECT_EQ(CPU_COUNT(&saved), GetProcessorCount());
}

TEST(JobScheduler, ProcessWideSchedulerHasOneWorkerFewerThanProcessors)
{
    CreateJobScheduler();
    EXPECT_EQ(GetProcessorCount() - 1, GetJobScheduler().GetWorkerCount());
    EXPECT_EQ(4, GetJobScheduler().GetGroupCount());
    DestroyJobScheduler();
}

namespace
{
    struct StepClock : TimeSource
    {
        double now = 100.0;
        double slept = 0.0;
        double Now() override { return now; }
        void Sleep(double s) override { slept += s; now += s; }
    };
}

TEST(TimeSinceStartup, CountsFromFirstCallOnTheInstalledSource)
{
    StepClock clock;
    SetTimeSource(&clock);
    EXPECT_EQ(0.0, GetTimeSinceStartup());
    clock.now += 1.25;
    EXPECT_EQ(1.25, GetTimeSinceStartup());
    SleepOnTimeSource(0.5);
    EXPECT_EQ(0.5, clock.slept);
    EXPECT_EQ(1.75, GetTimeSinceStartup());
    SetTimeSource(nullptr);
    double a = GetTimeSinceStartup();
    double b = GetTimeSinceStartup();
    EXPECT_LT(a, 0.1);
    EXPECT_LE(a, b);
}
