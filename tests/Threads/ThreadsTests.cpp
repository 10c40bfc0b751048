#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Threads/ThreadSafeRingQueue.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/UnderProcessLimit.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <functional>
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
// a child as an ordinary user: root is not held to the limit. Where it was
// refused it is only recorded, once: the player says it.
TEST(Thread, ALimitOnThreadsIsNamed)
{
    EXPECT_FALSE(CanStartThreads(8)) << CanStartThreads(8).Text();
    EXPECT_FALSE(RefusalTheRunNeeded());
    EXPECT_EQ(0, CheckUnderAProcessLimitOfOne([] {
        LogCapture log;
        Thread t;
        t.Run([](void*) -> void* { return nullptr; }, nullptr, 0, -1, "the first thread");
        if (t.IsRunning() || RefusalTheRunNeeded().Text().find("cannot start the first thread: the limit on a user's processes and "
                                                                 "threads (RLIMIT_NPROC, ulimit -u) is 1,") != 0)
            return 5;
        Thread again;
        again.Run([](void*) -> void* { return nullptr; }, nullptr);
        // The first is kept, and nothing is said where it was refused.
        if (RefusalTheRunNeeded().what != "the first thread" || !log.Get().empty())
            return 6;
        const StartRefusal said = CanStartThreads(4);
        if (said.Text().find("(RLIMIT_NPROC, ulimit -u) is 1,") == std::string::npos)
            return 4;
        return 0;
    })) << "4: the probe, 5: a thread's start, 6: what was recorded or said";
}

// A std::thread whose start is refused threw, and uncaught that aborted the
// program with a crash report. Through StartThread the refusal is returned,
// naming the limit: what the run needs is recorded for the run's end, what
// fails alone is left to its caller and recorded nowhere; neither is logged.
TEST(Thread, ARefusedThreadIsReturnedAndRecordedAsItsNeedSays)
{
    pthread_t joined;
    ASSERT_FALSE(StartThread("a thread", [] {}, StartNeed::kTheRunNeedsIt, &joined));
    pthread_join(joined, nullptr);
    EXPECT_EQ(0, CheckUnderAProcessLimitOfOne([] {
        LogCapture log;
        bool ran = false;
        const StartRefusal alone = StartThread("the feature's thread", [&ran] { ran = true; }, StartNeed::kItFailsAlone);
        if (!alone || ran)
            return 1;
        if (alone.Text().find("cannot start the feature's thread: the limit on a user's processes and threads (RLIMIT_NPROC, ulimit -u) is 1,") != 0)
            return 2;
        if (RefusalTheRunNeeded() || !log.Get().empty())
            return 3;
        pthread_t kept;
        const StartRefusal needed = StartThread("the run's thread", [] {}, StartNeed::kTheRunNeedsIt, &kept);
        if (!needed)
            return 4;
        if (RefusalTheRunNeeded().Text() != needed.Text() || needed.Text().find("(RLIMIT_NPROC, ulimit -u) is 1,") == std::string::npos)
            return 5;
        StartThread("the run's other thread", [] {}, StartNeed::kTheRunNeedsIt);
        if (RefusalTheRunNeeded().what != "the run's thread" || !log.Get().empty())
            return 6;
        return 0;
    })) << "1: started, 2: what was said alone, 3: recorded or logged alone, 4: started, 5: not recorded, 6: not the first, or logged";
}

namespace
{
    // In a child: `setUp` (0 when it held), then the refusal of a start of
    // `what`, as the starters return it, to the parent through a pipe.
    std::string RefusalInAChild(const std::function<int()>& setUp, const std::function<StartRefusal()>& start)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return "no pipe";
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
            close(pipeFds[0]);
            const int failed = setUp();
            const std::string said = failed != 0 ? "set-up failed: " + std::to_string(failed) : start().Text();
            if (write(pipeFds[1], said.data(), said.size()) < 0)
                _exit(2);
            _exit(0);
        }
        close(pipeFds[1]);
        std::string said;
        char buffer[512];
        ssize_t got;
        while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, size_t(got));
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
        return said;
    }

    // The limit set while root may still raise it, then the user taken.
    int AsAnOrdinaryUser(rlim_t processLimit)
    {
        const rlimit wanted = {processLimit, processLimit};
        if (setrlimit(RLIMIT_NPROC, &wanted) != 0)
            return 2;
        return geteuid() == 0 && (setgid(54351) != 0 || setuid(54351) != 0) ? 1 : 0;
    }

    // Room for no more than a mebibyte beyond what the process maps.
    int UnderAnAddressSpaceLimit()
    {
        FILE* status = fopen("/proc/self/status", "r");
        if (status == nullptr)
            return 3;
        char line[256];
        unsigned long long kilobytes = 0;
        while (fgets(line, sizeof line, status) != nullptr)
            if (strncmp(line, "VmSize:", 7) == 0)
                kilobytes = strtoull(line + 7, nullptr, 10);
        fclose(status);
        const rlimit wanted = {rlim_t(kilobytes * 1024 + 1024 * 1024), rlim_t(kilobytes * 1024 + 1024 * 1024)};
        return kilobytes == 0 || setrlimit(RLIMIT_AS, &wanted) != 0 ? 4 : 0;
    }

    // A user namespace of its own, this process's user mapped to its root
    // (`unshare -r`, a rootless container): root inside, its user outside.
    int InAUserNamespaceOfItsOwn()
    {
        const uid_t outside = geteuid();
        // A process that left root is not dumpable: its /proc files stay
        // root's, and its map could not be written.
        prctl(PR_SET_DUMPABLE, 1);
        if (unshare(CLONE_NEWUSER) != 0)
            return 5;
        FILE* map = fopen("/proc/self/uid_map", "w");
        if (map == nullptr)
            return 6;
        const bool written = fprintf(map, "0 %u 1\n", unsigned(outside)) > 0;
        return fclose(map) == 0 && written && getuid() == 0 ? 0 : 7;
    }

    StartRefusal StartAThread(size_t stackSize = 0)
    {
        pthread_t thread;
        const StartRefusal refused = StartThread("the thread", [] {}, StartNeed::kItFailsAlone, &thread, stackSize);
        if (!refused)
            pthread_join(thread, nullptr);
        return refused;
    }
}

// EAGAIN has several causes, and only one is the limit on a user's
// processes and threads: every refusal was said to be that limit (as root,
// whom it does not bind; with a stack that cannot be mapped; under an
// address-space limit), and a person was told to raise a limit nowhere near
// reached. Injected through the starters' seam, and real.
TEST(StartRefusal, EachRefusalIsSaidForItsTrueReason)
{
    const std::string kLimitOf1 = "cannot start the thread: the limit on a user's processes and threads (RLIMIT_NPROC, ulimit -u) is 1, and "
                                  "the user's processes and threads have reached it";
    const std::string kNoRoom = std::string("cannot start the thread: ") + strerror(EAGAIN);
    const auto injected = [](int error) {
        return [error] {
            RefuseStartsForTests(error);
            return StartAThread();
        };
    };
    const auto asRoot = [](rlim_t processLimit) {
        return [processLimit] {
            const rlimit wanted = {processLimit, processLimit};
            return geteuid() == 0 && setrlimit(RLIMIT_NPROC, &wanted) == 0 ? 0 : 1;
        };
    };
    struct Case
    {
        const char* name;
        std::function<int()> setUp;
        std::function<StartRefusal()> start;
        std::string said;
    } cases[] = {
        {"EAGAIN as root, whom the limit does not bind", asRoot(1), injected(EAGAIN), kNoRoom},
        {"EAGAIN as a user far from its limit", [] { return AsAnOrdinaryUser(10000); }, injected(EAGAIN), kNoRoom},
        {"EAGAIN as a user at its limit", [] { return AsAnOrdinaryUser(1); }, injected(EAGAIN), kLimitOf1},
        // Root inside, the ordinary user outside: the kernel holds it to the
        // limit (it was taken for root, and the limit never named).
        {"EAGAIN as a user at its limit, root of a user namespace of its own",
         [] { return AsAnOrdinaryUser(1) != 0 ? 1 : InAUserNamespaceOfItsOwn(); }, injected(EAGAIN), kLimitOf1},
        {"EAGAIN as root, root of a user namespace of its own too", [asRoot] { return asRoot(1)() != 0 ? 1 : InAUserNamespaceOfItsOwn(); },
         injected(EAGAIN), kNoRoom},
        {"the limit reached, really", [] { return AsAnOrdinaryUser(1); }, [] { return StartAThread(); }, kLimitOf1},
        {"a stack that cannot be mapped, as root", asRoot(1), [] { return StartAThread(size_t(1) << 47); }, kNoRoom},
        {"a stack that cannot be mapped, as a user", [] { return AsAnOrdinaryUser(10000); }, [] { return StartAThread(size_t(1) << 47); },
         kNoRoom},
        // A size of its own: a stack the process had cached is had without
        // a mapping.
        {"an address-space limit", UnderAnAddressSpaceLimit, [] { return StartAThread(size_t(16) << 20); }, kNoRoom},
        {"a program that is not there", [] { return 0; },
         [] {
             pid_t pid = 0;
             char* argv[] = {const_cast<char*>("vexel-no-such-program"), nullptr};
             return StartProcess("the program", "/nonexistent/vexel-no-such-program", argv, nullptr, nullptr, pid, StartNeed::kItFailsAlone);
         },
         std::string("cannot start the program: ") + strerror(ENOENT)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.said, RefusalInAChild(c.setUp, c.start)) << c.name;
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
