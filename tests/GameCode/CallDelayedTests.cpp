#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{
    std::vector<std::string>& Ran()
    {
        static std::vector<std::string> ran;
        return ran;
    }
    std::vector<std::string>& CleanedUp()
    {
        static std::vector<std::string> cleaned;
        return cleaned;
    }

    // User data is a label; the call records it.
    void Record(Object*, void* userData) { Ran().push_back(static_cast<const char*>(userData)); }
    void Cleanup(void* userData) { CleanedUp().push_back(static_cast<const char*>(userData)); }

    struct DelayedCallFixture : TimeFixture
    {
        DelayedCallManager* calls;
        Object* target;

        DelayedCallFixture()
        {
            Ran().clear();
            CleanedUp().clear();
            calls = static_cast<DelayedCallManager*>(
                Object::CreateObjectFromClassID(ClassID_DelayedCallManager, 0, nullptr, kCreateLocked));
            SetManagerInContext(ManagerContext::kDelayedCallManager, calls);
            target = Object::CreateObjectFromClassID(ClassID_GameObject, 0, nullptr, kCreateLocked);
            SkipStartFrames();
            Frame(1.0 / 3.0); // time well past 0
        }
        ~DelayedCallFixture()
        {
            DestroySingleObject(calls);
            if (target)
                DestroySingleObject(target);
        }
        void Schedule(const char* label, float delay, int mode, float repeat = 0.0f, bool cleanup = false)
        {
            calls->ScheduleCall(&Record, target->GetInstanceID(), delay, const_cast<char*>(label), repeat,
                                cleanup ? &Cleanup : nullptr, mode);
        }
        std::vector<std::string> Pass(int mask)
        {
            Ran().clear();
            calls->Update(mask);
            return Ran();
        }
    };

    typedef std::vector<std::string> Names;
}

TEST(DelayedCallManager, DueCallsRunByMaskInTimeThenSchedulingOrder)
{
    DelayedCallFixture f;
    f.Schedule("later", 0.1f, 3);
    f.Schedule("now-a", 0.0f, 3);  // delay 0: due at once
    f.Schedule("now-b", 0.0f, 3);  // tie: after now-a
    f.Schedule("end", 0.0f, 32);
    f.Schedule("coroutine", 0.0f, 10);
    f.Schedule("early", -5.0f, 3);

    EXPECT_EQ((Names{"end"}), f.Pass(32));
    EXPECT_EQ((Names{"early", "now-a", "now-b"}), f.Pass(1)); // flags 10 wait for the next frame
    f.Frame(0.05);
    EXPECT_EQ((Names{"coroutine"}), f.Pass(2));
    EXPECT_EQ(1u, f.calls->GetQueuedCallCount());
    f.Frame(0.06);
    EXPECT_EQ((Names{"later"}), f.Pass(2));
    EXPECT_EQ(0u, f.calls->GetQueuedCallCount());
}

TEST(DelayedCallManager, CallScheduledDuringAPassWaitsForTheNext)
{
    DelayedCallFixture f;
    f.calls->ScheduleCall([](Object* target, void*) {
        Ran().push_back("outer");
        GetDelayedCallManager().ScheduleCall(&Record, target->GetInstanceID(), 0.0f, const_cast<char*>("inner"));
    }, f.target->GetInstanceID());
    EXPECT_EQ((Names{"outer"}), f.Pass(2));
    EXPECT_EQ((Names{"inner"}), f.Pass(2));
}

TEST(DelayedCallManager, NextFrameFlagHoldsACallBackOneFrame)
{
    DelayedCallFixture f;
    f.Schedule("wait", 0.0f, 10);
    EXPECT_TRUE(f.Pass(2).empty());
    EXPECT_TRUE(f.Pass(2).empty());
    f.Frame(0.02);
    EXPECT_EQ((Names{"wait"}), f.Pass(2));
}

TEST(DelayedCallManager, RepeatingCallCatchesUpOnePeriodPerPass)
{
    DelayedCallFixture f;
    // 0.35 s behind the clock after a stall.
    f.Schedule("tick", -0.35f, 3, 0.1f);
    std::vector<size_t> perPass;
    for (int i = 0; i < 6; ++i)
        perPass.push_back(f.Pass(2).size());
    EXPECT_EQ((std::vector<size_t>{1, 1, 1, 1, 0, 0}), perPass);
    EXPECT_EQ(1u, f.calls->GetQueuedCallCount());
}

TEST(DelayedCallManager, RepeatLandingAfterTheNextRecordRunsAgainInThePass)
{
    DelayedCallFixture f;
    f.Schedule("tick", -0.35f, 3, 0.1f);
    f.Schedule("other", -0.3f, 3);
    // tick moves to -0.25, behind "other": both are visited, tick again.
    EXPECT_EQ((Names{"tick", "other", "tick"}), f.Pass(2));
}

TEST(DelayedCallManager, NegativeRepeatRunsInEveryPass)
{
    DelayedCallFixture f;
    f.Schedule("poll", 0.0f, 10, -1.0f);
    f.Frame(0.02);
    EXPECT_EQ((Names{"poll"}), f.Pass(2));
    EXPECT_TRUE(f.Pass(2).empty()); // flag 8: once per frame
    f.Frame(0.02);
    EXPECT_EQ((Names{"poll"}), f.Pass(2));
}

TEST(DelayedCallManager, TimeThatIsNotANumberIsNeverDueAndHoldsNothingBack)
{
    DelayedCallFixture f;
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    f.Schedule("never", nan, 3);
    f.Schedule("tick", 0.0f, 3, nan); // runs once; its next time is not a number
    f.Schedule("now", -0.5f, 3);
    EXPECT_EQ((Names{"tick", "now"}), f.Pass(2));
    f.Frame(0.1);
    EXPECT_TRUE(f.Pass(2).empty());
    f.Schedule("later", 0.0f, 3);
    EXPECT_EQ((Names{"later"}), f.Pass(2));
    EXPECT_EQ(2, log.CountOf("Delayed call time is not a number; the call will never run."));
    EXPECT_EQ(2u, f.calls->GetQueuedCallCount());
}

TEST(DelayedCallManager, CancellingTheNextRecordFromACallbackIsSafe)
{
    DelayedCallFixture f;
    f.calls->ScheduleCall([](Object* target, void*) {
        Ran().push_back("first");
        GetDelayedCallManager().CancelCallsWithCallback(target->GetInstanceID(), &Record);
    }, f.target->GetInstanceID(), -2.0f);
    f.Schedule("second", -1.0f, 3, 0.0f, true);
    f.Schedule("third", -1.0f, 3, 0.0f, true);
    f.calls->ScheduleCall([](Object*, void*) { Ran().push_back("fourth"); }, f.target->GetInstanceID(), -0.5f);

    EXPECT_EQ((Names{"first", "fourth"}), f.Pass(2));
    EXPECT_EQ((Names{"second", "third"}), CleanedUp());
    EXPECT_EQ(0u, f.calls->GetQueuedCallCount());
}

TEST(DelayedCallManager, ACleanupThatCancelsOrClearsCallsDuringACancelIsSafe)
{
    // A clean-up that releases its user data may cancel further calls of the
    // same target (or clear the queue) while a cancel is removing records.
    static SInt32 targetID;
    DelayedCallFixture f;
    targetID = f.target->GetInstanceID();
    DelayedCallManager::CleanupUserData* cancelling = [](void* userData) {
        CleanedUp().push_back(static_cast<const char*>(userData));
        GetDelayedCallManager().CancelAllCallsForObject(targetID);
    };
    for (const char* label : {"a", "b", "c"})
        f.calls->ScheduleCall(&Record, targetID, 1.0f, const_cast<char*>(label), 0.0f, cancelling);
    f.calls->CancelAllCallsForObject(targetID);
    EXPECT_EQ((Names{"a", "b", "c"}), CleanedUp());
    EXPECT_EQ(0u, f.calls->GetQueuedCallCount());

    CleanedUp().clear();
    DelayedCallManager::CleanupUserData* clearing = [](void* userData) {
        CleanedUp().push_back(static_cast<const char*>(userData));
        GetDelayedCallManager().ClearAll();
    };
    f.calls->ScheduleCall(&Record, targetID, 1.0f, const_cast<char*>("d"), 0.0f, clearing);
    f.calls->ScheduleCall(&Record, targetID, 2.0f, const_cast<char*>("e"), 0.0f, &Cleanup);
    f.calls->CancelCallsWithCallback(targetID, &Record);
    EXPECT_EQ((Names{"d", "e"}), CleanedUp());
    EXPECT_EQ(0u, f.calls->GetQueuedCallCount());
}

TEST(DelayedCallManager, DeadTargetIsDroppedWithItsCleanup)
{
    DelayedCallFixture f;
    f.Schedule("orphan", 0.5f, 3, 0.0f, true);
    DestroySingleObject(f.target);
    f.target = nullptr;
    EXPECT_TRUE(f.Pass(2).empty()); // not due yet: stays
    EXPECT_EQ(1u, f.calls->GetQueuedCallCount());
    f.Frame(0.3);
    f.Frame(0.3);
    EXPECT_TRUE(f.Pass(2).empty());
    EXPECT_EQ((Names{"orphan"}), CleanedUp());
    EXPECT_EQ(0u, f.calls->GetQueuedCallCount());
}

TEST(DelayedCallManager, CancelFunctionsAndClearAll)
{
    DelayedCallFixture f;
    Object* other = Object::CreateObjectFromClassID(ClassID_GameObject, 0, nullptr, kCreateLocked);
    f.Schedule("a", 1.0f, 3, 0.0f, true);
    f.Schedule("b", 1.0f, 3, 0.0f, true);
    f.calls->ScheduleCall(&Record, other->GetInstanceID(), 1.0f, const_cast<char*>("c"), 0.0f, &Cleanup);

    // By match function: only "b" of the target.
    f.calls->CancelCalls(f.target->GetInstanceID(), &Record,
                         [](void* user, void* match) { return int(std::string(static_cast<char*>(user)) == static_cast<char*>(match)); },
                         const_cast<char*>("b"));
    EXPECT_EQ((Names{"b"}), CleanedUp());
    f.calls->CancelAllCallsForObject(other->GetInstanceID());
    EXPECT_EQ((Names{"b", "c"}), CleanedUp());
    f.calls->ClearAll();
    EXPECT_EQ((Names{"b", "c", "a"}), CleanedUp());
    EXPECT_EQ(0u, f.calls->GetQueuedCallCount());
    DestroySingleObject(other);
}

TEST(DelayedCallManager, DestroyObjectDelayed)
{
    DelayedCallFixture f;
    SInt32 id = f.target->GetInstanceID();
    DestroyObjectDelayed(f.target, 0.1f);
    f.calls->Update(2);
    EXPECT_NE(nullptr, FindObjectByInstanceID(id));
    f.Frame(0.2);
    f.calls->Update(1); // flags 3: a fixed step may run it
    EXPECT_EQ(nullptr, FindObjectByInstanceID(id));
    f.target = nullptr;

    DestroyObjectDelayed(nullptr); // no target: dropped at its first pass
    f.calls->Update(2);
    EXPECT_EQ(0u, f.calls->GetQueuedCallCount());
}

namespace
{
    // The pass written plainly over a list: due records run in time order,
    // and a repeating record moves to its new time after any records of an
    // equal time, where the pass meets it again if it lands past the next
    // position.
    struct ModelRecord
    {
        float time;
        float repeatRate;
        const char* label;
    };

    std::vector<std::string> ModelPass(std::vector<ModelRecord>& queue, float now)
    {
        std::vector<std::string> ran;
        size_t i = 0;
        while (i < queue.size() && queue[i].time <= now)
        {
            ModelRecord record = queue[i];
            queue.erase(queue.begin() + i);
            // The next position is the record that followed: now at i.
            if (record.repeatRate != 0.0f)
            {
                record.time = record.time + record.repeatRate;
                size_t at = 0;
                while (at < queue.size() && !(record.time < queue[at].time))
                    ++at;
                queue.insert(queue.begin() + at, record);
                if (at <= i)
                    ++i; // landed before the next position: not met again
            }
            ran.push_back(record.label);
        }
        return ran;
    }
}

TEST(DelayedCallManager, RepeatingCallsRunInTheOrderOfAPlainListModel)
{
    // Times on an eighth-second grid, so ties happen: a repeat landing on a
    // record of the same time goes after it. Repeats stay in place, move
    // forward past others, or move back (negative rates).
    static const char* const kLabels[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    const float delays[] = {-0.5f, -0.375f, -0.25f, -0.125f, -0.0625f, 0.125f};
    const float rates[] = {0.0f, 0.125f, 0.25f, -0.125f, 0.0625f, 0.5f};
    unsigned seed = 12345;
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 20; ++round)
    {
        DelayedCallFixture f;
        std::vector<ModelRecord> model;
        const double start = f.time->GetCurTime();
        for (const char* label : kLabels)
        {
            const float delay = delays[next(6)];
            const float rate = rates[next(6)];
            f.Schedule(label, delay, 3, rate);
            ModelRecord record = {static_cast<float>(static_cast<double>(delay) + start), rate, label};
            size_t at = 0;
            while (at < model.size() && !(record.time < model[at].time))
                ++at;
            model.insert(model.begin() + at, record);
        }
        for (int pass = 0; pass < 6; ++pass)
        {
            const std::vector<std::string> expected = ModelPass(model, static_cast<float>(f.time->GetCurTime()));
            EXPECT_EQ(expected, f.Pass(2)) << "round " << round << " pass " << pass;
            f.Frame(0.0625);
        }
        EXPECT_EQ(model.size(), f.calls->GetQueuedCallCount()) << "round " << round;
    }
}
