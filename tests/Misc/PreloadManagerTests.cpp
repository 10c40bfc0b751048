#include "Runtime/Misc/PreloadManager.h"
#include "tests/Support/LogCapture.h"
#include "Runtime/Threads/StartThread.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

inline namespace preload_manager_tests
{
typedef std::vector<std::string> Strings;

std::mutex gOrderLock;
Strings gOrder;

void Record(const std::string& what)
{
    std::lock_guard<std::mutex> lock(gOrderLock);
    gOrder.push_back(what);
}

Strings Order()
{
    std::lock_guard<std::mutex> lock(gOrderLock);
    return gOrder;
}

// Records its loading-thread step; a blocking one holds the thread until
// released, so that others queue behind it.
class TestOperation : public PreloadManagerOperation
{
public:
    TestOperation(std::string name, int priority, bool mustComplete = false, bool block = false)
        : m_Name(std::move(name)), m_MustComplete(mustComplete), m_Block(block)
    {
        SetPriority(priority);
    }
    void Perform() override
    {
        started = true;
        while (m_Block && !released)
            Thread::Sleep(0.001);
        Record(m_Name);
        SetProgress(1.0F);
        SetDone();
    }
    bool MustCompleteNextFrame() override { return m_MustComplete; }

    std::atomic<bool> started{false};
    std::atomic<bool> released{false};

private:
    std::string m_Name;
    bool m_MustComplete;
    bool m_Block;
};

struct Preloading : ::testing::Test
{
    PreloadManager* manager = nullptr;
    void SetUp() override
    {
        gOrder.clear();
        manager = new PreloadManager();
    }
    void TearDown() override { delete manager; }

    // Starts the thread on a blocking operation and waits until it runs it.
    TestOperation* Block()
    {
        TestOperation* blocker = new TestOperation("blocker", 0, false, true);
        manager->QueueOperation(blocker);
        manager->StepPreloading();
        while (!blocker->started)
            Thread::Sleep(0.001);
        return blocker;
    }
};

int gResumed = 0;
int gCleaned = 0;
void Resume(Object*, void*) { ++gResumed; }
void Clean(void*) { ++gCleaned; }
} // namespace

TEST_F(Preloading, HigherPrioritiesRunFirstAndEqualOnesInQueueOrder)
{
    TestOperation* blocker = Block();
    TestOperation* low = new TestOperation("0", 0);
    TestOperation* first = new TestOperation("5a", 5);
    TestOperation* second = new TestOperation("5b", 5);
    for (TestOperation* operation : {low, first, second})
        manager->QueueOperation(operation);
    EXPECT_TRUE(manager->HasPendingOperations());
    blocker->released = true;
    manager->WaitForAllOperations();
    EXPECT_EQ((Strings{"blocker", "5a", "5b", "0"}), Order());
    EXPECT_FALSE(manager->HasPendingOperations());
    // The manager lets go of finished operations in the next step.
    manager->StepPreloading();
    for (TestOperation* operation : {blocker, low, first, second})
    {
        EXPECT_TRUE(operation->IsDone());
        // Only the creator's reference is left.
        EXPECT_EQ(1, operation->GetReferenceCount());
        operation->Release();
    }
}

TEST_F(Preloading, AMustCompleteOperationMakesOneUpdateFinishTheQueue)
{
    TestOperation* blocker = Block();
    TestOperation* background = new TestOperation("background", 0);
    TestOperation* urgent = new TestOperation("urgent", 0, true);
    manager->QueueOperation(background);
    manager->QueueOperation(urgent);
    blocker->released = true;
    manager->UpdatePreloading();
    EXPECT_FALSE(manager->HasPendingOperations());
    EXPECT_EQ((Strings{"blocker", "background", "urgent"}), Order());
    for (TestOperation* operation : {blocker, background, urgent})
    {
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
}

TEST_F(Preloading, ALevelIsDoneOnlyAfterItsMainThreadStep)
{
    static float progressInSwitch = -1.0F;
    static bool doneInSwitch = true;
    static PreloadLevelOperation* current = nullptr;
    PreloadManagerServices saved = GetPreloadManagerServices();
    GetPreloadManagerServices().LevelSwitch = [](int index, const std::string& path, const std::vector<SInt32>&) {
        progressInSwitch = current->GetProgress();
        doneInSwitch = current->IsDone();
        Record(path + ":" + std::to_string(index));
    };
    current = manager->LoadLevelAsync("level3", "sharedassets3.assets", 3, PreloadLevelOperation::kLoadLevel, false);
    EXPECT_EQ(0.0F, current->GetProgress());
    EXPECT_EQ(2, current->GetReferenceCount());
    manager->WaitForAllOperations();
    EXPECT_EQ(0.9F, progressInSwitch);
    EXPECT_FALSE(doneInSwitch);
    EXPECT_EQ(1.0F, current->GetProgress());
    EXPECT_TRUE(current->IsDone());
    EXPECT_EQ((Strings{"level3:3"}), Order());
    current->Release();
    GetPreloadManagerServices() = saved;
}

TEST_F(Preloading, StoppingDropsQueuedCoroutinesWithoutResumingThem)
{
    gResumed = gCleaned = 0;
    // No thread runs: the operation is still queued when the manager stops.
    RefuseStartsForTests(EAGAIN);
    TestOperation* queued = new TestOperation("queued", 0);
    queued->SetCoroutineCallback(&Resume, nullptr, nullptr, &Clean);
    manager->QueueOperation(queued);
    manager->StepPreloading();
    manager->StopLoadingThread();
    EXPECT_EQ(0, gResumed);
    EXPECT_EQ(1, gCleaned);
    EXPECT_FALSE(manager->HasPendingOperations());
    EXPECT_FALSE(queued->IsDone());
    EXPECT_EQ(1, queued->GetReferenceCount());
    queued->Release();
    RefuseStartsForTests(0);
}

TEST_F(Preloading, IntegrationSliceFollowsTheThreadPriority)
{
    struct Row
    {
        int priorityClass;
        float seconds;
    } rows[] = {{0, 0.002F}, {1, 0.004F}, {2, 0.010F}, {4, 0.050F}, {3, 0.004F}, {-1, 0.004F}};
    for (const Row& row : rows)
        EXPECT_EQ(row.seconds, PreloadManager::GetIntegrationBudget(row.priorityClass)) << row.priorityClass;

    // Starting the thread sets the class to below normal; scripts may raise it.
    EXPECT_EQ(2, manager->GetThreadPriority());
    TestOperation* operation = new TestOperation("one", 0);
    manager->QueueOperation(operation);
    manager->StepPreloading();
    EXPECT_EQ(1, manager->GetThreadPriority());
    manager->SetThreadPriority(4);
    EXPECT_EQ(4, manager->GetThreadPriority());
    manager->WaitForAllOperations();
    operation->Release();
}

// The refusal is the run's: recorded for the player's one line, naming the
// loading thread, and said nowhere else.
TEST_F(Preloading, ALoadingThreadThatCannotStartEndsTheWait)
{
    RefuseStartsForTests(EAGAIN);
    TestOperation* operation = new TestOperation("never", 0, true);
    manager->QueueOperation(operation);
    LogCapture log;
    manager->UpdatePreloading();
    EXPECT_EQ(std::string("cannot start the loading thread: ") + strerror(EAGAIN), RefusalTheRunNeeded().Text());
    EXPECT_TRUE(log.Get().empty());
    EXPECT_TRUE(manager->WasLoadingThreadRefused());
    RefuseStartsForTests(0);
    EXPECT_TRUE(manager->HasPendingOperations());
    EXPECT_FALSE(operation->IsDone());
    manager->StopLoadingThread();
    EXPECT_FALSE(manager->HasPendingOperations());
    operation->Release();
}

TEST_F(Preloading, FramesThatWaitForLoadingFinishWhatNeedsNoOtherFrame)
{
    // A slow read on the loading thread, then a level with its main-thread
    // step: a fixed-step frame waits for both, so one step ends them however
    // long the reads take. The step after that has nothing left.
    static PreloadLevelOperation* level = nullptr;
    PreloadManagerServices saved = GetPreloadManagerServices();
    GetPreloadManagerServices().LevelSwitch = [](int index, const std::string& path, const std::vector<SInt32>&) {
        Record(path + ":" + std::to_string(index));
    };
    manager->SetFramesWaitForLoading(true);
    TestOperation* slow = new TestOperation("slow", 1, false, true);
    manager->QueueOperation(slow);
    level = manager->LoadLevelAsync("level2", "sharedassets2.assets", 2, PreloadLevelOperation::kLoadLevel, false);
    std::thread release([&] {
        while (!slow->started)
            Thread::Sleep(0.001);
        Thread::Sleep(0.05);
        slow->released = true;
    });
    manager->UpdatePreloading();
    release.join();
    EXPECT_TRUE(slow->IsDone());
    EXPECT_TRUE(level->IsDone());
    EXPECT_EQ((Strings{"slow", "level2:2"}), Order());
    EXPECT_FALSE(manager->HasPendingOperations());
    // Both were let go of in that same step.
    EXPECT_EQ(1, slow->GetReferenceCount());
    EXPECT_EQ(1, level->GetReferenceCount());
    // The idle thread sleeps until work comes, and wakes for it at once.
    TestOperation* later = new TestOperation("later", 0);
    manager->QueueOperation(later);
    manager->UpdatePreloading();
    EXPECT_TRUE(later->IsDone());
    EXPECT_EQ(1, later->GetReferenceCount());
    for (PreloadManagerOperation* operation : std::vector<PreloadManagerOperation*>{slow, level, later})
        operation->Release();
    GetPreloadManagerServices() = saved;
}

namespace
{
std::atomic<bool> gEndAsked{false};
bool EndAsked()
{
    return gEndAsked.load();
}
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

// A loading thread stuck where nothing stops it (the managed runtime's
// allocator spinning on an address space without room) held the player's
// wait for its first level, and a signal did not end it. Every wait for the
// thread ends once the end is asked and the thread's grace is over, not
// before: a frame's under a fixed step, a load that must complete, the
// stop at shutdown. The thread is then left.
TEST_F(Preloading, AnEndAskedEndsEveryWaitForAStuckLoadingThreadAfterItsGrace)
{
    const double kGrace = 0.2;
    gEndAsked = false;
    manager->SetEndAsked(EndAsked, kGrace);
    TestOperation* stuck = Block();
    manager->SetFramesWaitForLoading(true);
    TestOperation* urgent = new TestOperation("urgent", 0, true);
    manager->QueueOperation(urgent);
    const auto start = std::chrono::steady_clock::now();
    std::thread ask([] {
        Thread::Sleep(0.3);
        gEndAsked = true;
    });
    manager->UpdatePreloading();
    const double waited = SecondsSince(start);
    ask.join();
    EXPECT_GE(waited, 0.3 + kGrace - 0.05) << "the wait ended before the end was asked and the grace was over";
    EXPECT_LT(waited, 0.3 + kGrace + 5.0);
    EXPECT_TRUE(manager->WasLoadingThreadLeft());
    EXPECT_FALSE(urgent->IsDone());
    // The waits after it end at once, the shutdown's stop too.
    const auto again = std::chrono::steady_clock::now();
    manager->WaitForAllOperations();
    EXPECT_FALSE(manager->StopLoadingThread());
    EXPECT_LT(SecondsSince(again), 1.0);
    EXPECT_TRUE(manager->IsLoadingThreadRunning());
    // Released, and no end asked any more: the thread finishes and stops.
    stuck->released = true;
    manager->SetEndAsked(nullptr, 0.0);
    EXPECT_TRUE(manager->StopLoadingThread());
    EXPECT_FALSE(manager->WasLoadingThreadLeft());
    stuck->Release();
    urgent->Release();
}
