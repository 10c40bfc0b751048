/*
 * Exercises the delayed-call queue: callbacks run once their time has come, in time order,
 * filtered by a mask, and can repeat, be cancelled or lose their target. The first tests each pin
 * one rule with a handful of labelled calls, whose callbacks and clean-ups write to shared static
 * lists that the fixture empties. The later ones drive the manager and a plain list through the
 * same operations and compare order and queue size. Callbacks are bare function pointers, so
 * whatever they need beyond their arguments sits in statics, and these must be set before a call
 * or clean-up can run.
 */
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // A static list, because the callbacks cannot capture a local one. Pass empties it before each
    // update, so a test sees just the calls of that pass.
    std::vector<std::string>& Ran()
    {
        static std::vector<std::string> ran;
        return ran;
    }
    // Unlike the list of calls, this one is not emptied by Pass. Expectations on it name every
    // clean-up since the fixture was built or the test last cleared it.
    std::vector<std::string>& CleanedUp()
    {
        static std::vector<std::string> cleaned;
        return cleaned;
    }

    // User data is a label; the call records it.
    void Record(Object*, void* userData) { Ran().push_back(static_cast<const char*>(userData)); }
    void Cleanup(void* userData) { CleanedUp().push_back(static_cast<const char*>(userData)); }

    // Tests create this as a local variable, so a loop can build a fresh queue and clock per
    // round, and the destructor tears them down at the end of the scope.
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
            // Callbacks in these tests reach the queue through GetDelayedCallManager() and not
            // through the fixture, so the manager has to be registered before a pass runs.
            SetManagerInContext(ManagerContext::kDelayedCallManager, calls);
            target = Object::CreateObjectFromClassID(ClassID_GameObject, 0, nullptr, kCreateLocked);
            SkipStartFrames();
            Frame(1.0 / 3.0); // time well past 0
        }
        ~DelayedCallFixture()
        {
            DestroySingleObject(calls);
            // A test that kills the target itself sets the pointer to null, which keeps the object
            // from being destroyed twice.
            if (target)
                DestroySingleObject(target);
        }
        // The label travels as a raw pointer, so it must outlive the queued call; string literals
        // do. The order of arguments differs from ScheduleCall: the mode comes before the repeat
        // here.
        void Schedule(const char* label, float delay, int mode, float repeat = 0.0f, bool cleanup = false)
        {
            calls->ScheduleCall(&Record, target->GetInstanceID(), delay, const_cast<char*>(label), repeat,
                                cleanup ? &Cleanup : nullptr, mode);
        }
        // Returns a copy, so a result stays valid after the next pass has emptied the shared list.
        // Clean-ups of the pass have to be read from CleanedUp.
        std::vector<std::string> Pass(int mask)
        {
            Ran().clear();
            calls->Update(mask);
            return Ran();
        }
    };

    typedef std::vector<std::string> Names;
}

// Modes are bit sets: 3 is 1 + 2, 10 is 8 + 2, and 32 stands alone. Pass(32) therefore takes just
// "end", while Pass(1) takes the calls of mode 3 that are due and leaves "coroutine", which lacks
// bit 1.
TEST(DelayedCallManager, DueCallsRunByMaskInTimeThenSchedulingOrder)
{
    DelayedCallFixture f;
    f.Schedule("later", 0.1f, 3);
    f.Schedule("now-a", 0.0f, 3);  // delay 0: due at once
    f.Schedule("now-b", 0.0f, 3);  // tie: after now-a
    f.Schedule("end", 0.0f, 32);
    f.Schedule("coroutine", 0.0f, 10);
    // Scheduled last yet first to run, because its time lies five seconds back. Time decides the
    // order, and scheduling order only settles ties.
    f.Schedule("early", -5.0f, 3);

    EXPECT_EQ((Names{"end"}), f.Pass(32));
    EXPECT_EQ((Names{"early", "now-a", "now-b"}), f.Pass(1)); // flags 10 wait for the next frame
    // "later" is due 0.1 s after the start. At 0.05 s it stays queued, and the next frame brings
    // the clock to 0.11 s, past its time.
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
    // The lambda captures nothing, so it converts to a function pointer; the target arrives as an
    // argument. The inner call is due at once, yet it must not join the running pass, or a
    // callback that reschedules itself without delay would keep the pass going forever.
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
    // Two passes in one frame show that it is the change of frame that releases the call, and not
    // the number of passes.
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
    // No frame passes between these updates, so the clock stands still. The due times relative to
    // it are -0.35, -0.25, -0.15 and -0.05, giving four runs; the fifth, +0.05, lies ahead, so the
    // last two passes run nothing and the call remains queued.
    std::vector<size_t> perPass;
    for (int i = 0; i < 6; ++i)
        perPass.push_back(f.Pass(2).size());
    EXPECT_EQ((std::vector<size_t>{1, 1, 1, 1, 0, 0}), perPass);
    EXPECT_EQ(1u, f.calls->GetQueuedCallCount());
}

TEST(DelayedCallManager, RepeatLandingAfterTheNextRecordRunsAgainInThePass)
{
    DelayedCallFixture f;
    // The second run moves tick to -0.15, which is still overdue, but no record follows it now. It
    // therefore lands before the pass's next position and waits for another pass, so tick does not
    // appear a third time.
    f.Schedule("tick", -0.35f, 3, 0.1f);
    f.Schedule("other", -0.3f, 3);
    // tick moves to -0.25, behind "other": both are visited, tick again.
    EXPECT_EQ((Names{"tick", "other", "tick"}), f.Pass(2));
}

TEST(DelayedCallManager, NegativeRepeatRunsInEveryPass)
{
    DelayedCallFixture f;
    // Each run moves the time one second further back, so the call stays due. Flag 8 is then the
    // only thing that limits it to one run per frame.
    f.Schedule("poll", 0.0f, 10, -1.0f);
    f.Frame(0.02);
    EXPECT_EQ((Names{"poll"}), f.Pass(2));
    EXPECT_TRUE(f.Pass(2).empty()); // flag 8: once per frame
    f.Frame(0.02);
    EXPECT_EQ((Names{"poll"}), f.Pass(2));
}

// Comparisons with a NaN are false, so such a record has no place in a time order and could stop a
// pass that ends at the first record not due. The calls with ordinary times must run regardless.
TEST(DelayedCallManager, TimeThatIsNotANumberIsNeverDueAndHoldsNothingBack)
{
    DelayedCallFixture f;
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    f.Schedule("never", nan, 3);
    f.Schedule("tick", 0.0f, 3, nan); // runs once; its next time is not a number
    f.Schedule("now", -0.5f, 3);
    // "tick" comes before "now" although its delay is 0 and the other's is -0.5: a delay of 0
    // counts as one second before the clock, as ModelQueue::Schedule also has it.
    EXPECT_EQ((Names{"tick", "now"}), f.Pass(2));
    f.Frame(0.1);
    EXPECT_TRUE(f.Pass(2).empty());
    f.Schedule("later", 0.0f, 3);
    EXPECT_EQ((Names{"later"}), f.Pass(2));
    // One message comes from scheduling "never", the other from working out the next time of
    // "tick". Both records stay in the queue, hence the count of 2 below.
    EXPECT_EQ(2, log.CountOf("Delayed call time is not a number; the call will never run."));
    EXPECT_EQ(2u, f.calls->GetQueuedCallCount());
}

TEST(DelayedCallManager, CancellingTheNextRecordFromACallbackIsSafe)
{
    DelayedCallFixture f;
    // Runs first, at -2, and cancels the very record the pass would visit next, along with the one
    // after it. The pass has to go on from what is left. This lambda and "fourth" are different
    // callbacks from Record, so the cancel leaves them alone.
    f.calls->ScheduleCall([](Object* target, void*) {
        Ran().push_back("first");
        GetDelayedCallManager().CancelCallsWithCallback(target->GetInstanceID(), &Record);
    }, f.target->GetInstanceID(), -2.0f);
    f.Schedule("second", -1.0f, 3, 0.0f, true);
    f.Schedule("third", -1.0f, 3, 0.0f, true);
    f.calls->ScheduleCall([](Object*, void*) { Ran().push_back("fourth"); }, f.target->GetInstanceID(), -0.5f);

    EXPECT_EQ((Names{"first", "fourth"}), f.Pass(2));
    // Cancelled calls do not run, but their user data still gets its clean-up, in queue order.
    EXPECT_EQ((Names{"second", "third"}), CleanedUp());
    EXPECT_EQ(0u, f.calls->GetQueuedCallCount());
}

TEST(DelayedCallManager, ACleanupThatCancelsOrClearsCallsDuringACancelIsSafe)
{
    // A clean-up that releases its user data may cancel further calls of the
    // same target (or clear the queue) while a cancel is removing records.
    static SInt32 targetID;
    DelayedCallFixture f;
    // The clean-up lambdas must stay free of captures to convert to function pointers, so the ID
    // reaches them through a static.
    targetID = f.target->GetInstanceID();
    DelayedCallManager::CleanupUserData* cancelling = [](void* userData) {
        CleanedUp().push_back(static_cast<const char*>(userData));
        GetDelayedCallManager().CancelAllCallsForObject(targetID);
    };
    for (const char* label : {"a", "b", "c"})
        f.calls->ScheduleCall(&Record, targetID, 1.0f, const_cast<char*>(label), 0.0f, cancelling);
    // Removing "a" runs its clean-up, which cancels again while the outer cancel is still at work.
    // A record still queued during its own clean-up would be found by the nested cancel and listed
    // twice; the expected list has each label once.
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
    // The clean-up of "d" clears the queue, so "e" is cleaned up inside that nested call. When
    // control returns, the outer cancel must cope with a queue that is already empty.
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
    // The death of a target is acted on when the call falls due, at 0.5 s, and not before. The two
    // frames below bring the clock to 0.6 s, where the call is dropped: the callback is skipped
    // but the clean-up runs.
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
    // The three ways of removing calls are tried on one queue, from narrow to broad. The match
    // function gets the call's user data first and the caller's match data second, and a nonzero
    // result selects the call. It compares text, since two equal literals need not share an
    // address.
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
    // Taken while the object lives, because the pointer cannot be used for the check once the
    // object is gone.
    SInt32 id = f.target->GetInstanceID();
    DestroyObjectDelayed(f.target, 0.1f);
    f.calls->Update(2);
    EXPECT_NE(nullptr, FindObjectByInstanceID(id));
    f.Frame(0.2);
    f.calls->Update(1); // flags 3: a fixed step may run it
    EXPECT_EQ(nullptr, FindObjectByInstanceID(id));
    // The delayed call has already destroyed the target, so the fixture must not do it again.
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
        // Absolute time, held as a float so that the model rounds, and therefore ties, in the same
        // way as the times it is compared with.
        float time;
        float repeatRate;
        const char* label;
    };

    // The queue must be sorted by time, since the loop stops at the first record not yet due. Take
    // a at -0.5 and b at -0.375 with now at 0. With a rate of 0.25, a moves to -0.25, behind b,
    // and the pass runs a, b, a. With a rate of 0.0625 it moves to -0.4375, still ahead of b, and
    // the pass runs a, b.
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
                // Skips records of an equal time as well, so the moved record goes behind them.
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
    // Zero is left out because this model simply adds the delay to the clock, whereas a delay of 0
    // gets special treatment.
    const float delays[] = {-0.5f, -0.375f, -0.25f, -0.125f, -0.0625f, 0.125f};
    const float rates[] = {0.0f, 0.125f, 0.25f, -0.125f, 0.0625f, 0.5f};
    unsigned seed = 12345;
    // A fixed seed makes each run draw the same values. Unsigned overflow wraps by definition, and
    // the upper bits are used because the low bits of such a generator repeat after short cycles.
    // The seed carries on from round to round, so the rounds differ.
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
            // Added as doubles and narrowed once. Adding in float could round differently, and a
            // last-bit difference would turn a tie into an order.
            ModelRecord record = {static_cast<float>(static_cast<double>(delay) + start), rate, label};
            size_t at = 0;
            while (at < model.size() && !(record.time < model[at].time))
                ++at;
            model.insert(model.begin() + at, record);
        }
        for (int pass = 0; pass < 6; ++pass)
        {
            // Both passes see the same clock, because the frame advances only after they have been
            // compared.
            const std::vector<std::string> expected = ModelPass(model, static_cast<float>(f.time->GetCurTime()));
            EXPECT_EQ(expected, f.Pass(2)) << "round " << round << " pass " << pass;
            f.Frame(0.0625);
        }
        // One-shot calls leave the queue as they run and repeating ones stay, so equal sizes show
        // that neither side lost or kept a record wrongly.
        EXPECT_EQ(model.size(), f.calls->GetQueuedCallCount()) << "round " << round;
    }
}

namespace
{
    // Seeded sequences of schedules, cancels, passes and target deaths over a
    // few targets, run on the manager and on a plain list written the simple
    // way (every cancel walks the whole list); the calls and clean-ups must
    // come in the same order and leave the same queue. Times are on an
    // eighth-second grid, so many calls share a due time across targets.
    // Calls and clean-ups act on the queue themselves: cancel (their own
    // target's calls among them), schedule, clear.
    enum ActKind { kActNone, kActCancelAll, kActCancelWithA, kActCancelMatch, kActSchedule, kActClear, kActKindCount };

    // Which fields count depends on the kind, but RandomAct fills them all.
    struct Act
    {
        ActKind kind;
        int slot;     // target slot acted on
        int matchMod; // kActCancelMatch: records whose id % 3 equals this
        int spawn;    // kActSchedule: the record it schedules
    };

    // A pointer to one of these is the user data of a queued call. One record may be queued
    // several times at once, and its log lines then carry the same id.
    struct SweepRecord
    {
        int id;
        int slot;
        // Both callbacks do the same work; having two gives the cancels by callback something to
        // tell apart.
        bool callbackB;
        float delay;
        float rate;
        bool cleanup;
        Act onCall;
        Act onCleanup;
    };

    // What the queue is told to do, by the manager or by the model.
    struct Queue
    {
        virtual ~Queue() {}
        virtual void Schedule(const SweepRecord& record) = 0;
        virtual void CancelAll(int slot) = 0;
        virtual void CancelWithA(int slot) = 0;
        virtual void CancelMatch(int slot, int mod) = 0;
        virtual void Clear() = 0;
    };

    // Shared by both sides of a comparison, which take turns: the log is emptied and the queue
    // pointer switched before each one runs.
    struct SweepWorld
    {
        std::vector<SweepRecord> records;
        SInt32 slotIDs[4] = {};
        std::vector<std::string> log; // "call 12", "clean 7"
        long calls = 0, cleanups = 0;
        Queue* queue = nullptr;       // the side being run
    };

    // Returns a reference to the pointer so that a sequence can set it and reset it. Callbacks and
    // clean-ups depend on it being set.
    SweepWorld*& World()
    {
        static SweepWorld* world = nullptr;
        return world;
    }

    // Acts on the queue of the side being run, so what a callback does lands in the queue that
    // called it. This can recurse: a cancel runs a clean-up, which may cancel again. The recursion
    // ends because each cancel takes its record out first and clean-ups never schedule.
    void Perform(const Act& act)
    {
        SweepWorld& w = *World();
        switch (act.kind)
        {
            case kActNone: break;
            case kActCancelAll: w.queue->CancelAll(act.slot); break;
            case kActCancelWithA: w.queue->CancelWithA(act.slot); break;
            case kActCancelMatch: w.queue->CancelMatch(act.slot, act.matchMod); break;
            case kActSchedule: w.queue->Schedule(w.records[act.spawn]); break;
            case kActClear: w.queue->Clear(); break;
            default: break;
        }
    }

    void Called(void* userData)
    {
        const SweepRecord& r = *static_cast<const SweepRecord*>(userData);
        // Logged before the act is performed, so clean-ups that the act sets off appear after the
        // call that caused them.
        World()->log.push_back("call " + std::to_string(r.id));
        ++World()->calls;
        Perform(r.onCall);
    }
    void SweepCallA(Object*, void* userData) { Called(userData); }
    void SweepCallB(Object*, void* userData) { Called(userData); }
    void SweepCleanup(void* userData)
    {
        const SweepRecord& r = *static_cast<const SweepRecord*>(userData);
        World()->log.push_back("clean " + std::to_string(r.id));
        ++World()->cleanups;
        Perform(r.onCleanup);
    }
    int MatchMod(void* userData, void* matchData)
    {
        return static_cast<const SweepRecord*>(userData)->id % 3 == *static_cast<int*>(matchData);
    }

    struct ManagerQueue : Queue
    {
        DelayedCallManager* calls;
        explicit ManagerQueue(DelayedCallManager* c) : calls(c) {}
        void Schedule(const SweepRecord& r) override
        {
            // Mode 3 contains bit 2, which the sweep's passes use, and lacks the next-frame flag,
            // which the model does not imitate.
            calls->ScheduleCall(r.callbackB ? &SweepCallB : &SweepCallA, World()->slotIDs[r.slot], r.delay,
                                const_cast<SweepRecord*>(&r), r.rate, r.cleanup ? &SweepCleanup : nullptr, 3);
        }
        void CancelAll(int slot) override { calls->CancelAllCallsForObject(World()->slotIDs[slot]); }
        void CancelWithA(int slot) override { calls->CancelCallsWithCallback(World()->slotIDs[slot], &SweepCallA); }
        void CancelMatch(int slot, int mod) override
        {
            // The address of a parameter is enough here, since the match data is needed only while
            // the cancel runs. Nested cancels have their own copy.
            calls->CancelCalls(World()->slotIDs[slot], &SweepCallB, &MatchMod, &mod);
        }
        void Clear() override { calls->ClearAll(); }
    };

    // The queue as a list in run order, every operation a walk of it.
    struct ModelQueue : Queue
    {
        struct Entry
        {
            const SweepRecord* record;
            // The target's ID at the time of scheduling. A slot gets a new ID when its object is
            // replaced, and queued entries keep the old one.
            SInt32 object;
            float time;
            // Number of the pass that was current when the entry was made; it lets Pass recognise
            // entries added while it runs.
            int stamp;
        };
        std::vector<Entry> list;
        std::vector<SInt32> dead;
        const TimeManager* time;
        int stamp = 0;
        // Insert and RemoveAt keep this on the same record when entries shift around it. Outside a
        // pass they may change it without effect, because Pass sets it anew for each record it
        // visits.
        size_t next = 0; // the pass's next position while a pass runs

        explicit ModelQueue(const TimeManager* t) : time(t) {}

        void Insert(const Entry& e)
        {
            // Finds the place after any equal times. In a list with times 1, 2, 2, 3, a new 2 goes
            // to index 3. If next was 3, it becomes 4 and the pass skips the newcomer; if next was
            // 1, the pass will still come to it.
            size_t at = 0;
            while (at < list.size() && !(e.time < list[at].time))
                ++at;
            list.insert(list.begin() + at, e);
            // Before the pass's next record: not met again in this pass.
            if (at <= next)
                ++next;
        }
        void RemoveAt(size_t at)
        {
            list.erase(list.begin() + at);
            // If the next record itself is removed, its follower slides into that index, so next
            // already points at the right one and must not move.
            if (at < next)
                --next;
        }
        void Schedule(const SweepRecord& r) override
        {
            const float delay = r.delay;
            // A delay of 0 becomes -1, placing the call ahead of one scheduled with -0.5 at the
            // same moment. The sum is made in double and then narrowed, which keeps ties the same
            // on both sides.
            const float t = static_cast<float>((delay == 0.0f ? -1.0 : static_cast<double>(delay)) + time->GetCurTime());
            Insert(Entry{&r, World()->slotIDs[r.slot], t, stamp});
        }
        // Starts again from the head after each removal, because the clean-up may have changed the
        // list and made an index stale. Every round takes out one entry and clean-ups add none, so
        // the loop ends.
        template<class Match>
        void Cancel(Match match)
        {
            for (;;)
            {
                size_t at = 0;
                while (at < list.size() && !match(list[at]))
                    ++at;
                if (at == list.size())
                    return;
                // Points into the world's records and so survives the removal of the entry.
                const SweepRecord* r = list[at].record;
                // The entry goes before its clean-up runs; otherwise a nested cancel would find it
                // and clean it up a second time.
                RemoveAt(at);
                if (r->cleanup)
                    SweepCleanup(const_cast<SweepRecord*>(r));
            }
        }
        void CancelAll(int slot) override
        {
            const SInt32 id = World()->slotIDs[slot];
            Cancel([&](const Entry& e) { return e.object == id; });
        }
        void CancelWithA(int slot) override
        {
            const SInt32 id = World()->slotIDs[slot];
            Cancel([&](const Entry& e) { return e.object == id && !e.record->callbackB; });
        }
        void CancelMatch(int slot, int mod) override
        {
            const SInt32 id = World()->slotIDs[slot];
            Cancel([&](const Entry& e) { return e.object == id && e.record->callbackB && e.record->id % 3 == mod; });
        }
        void Clear() override
        {
            // The entries are moved aside first, so clean-ups that cancel or clear find an empty
            // list and cannot disturb the loop. With next at 0, a pass in progress also sees that
            // nothing is left.
            std::vector<Entry> taken;
            taken.swap(list);
            next = 0;
            for (const Entry& e : taken)
                if (e.record->cleanup)
                    SweepCleanup(const_cast<SweepRecord*>(e.record));
        }
        // IDs stay in this list for the whole sequence, so the model relies on replacement objects
        // getting IDs that no dead one had.
        bool Dead(SInt32 id) const { return std::find(dead.begin(), dead.end(), id) != dead.end(); }
        void Pass()
        {
            const float now = static_cast<float>(time->GetCurTime());
            // Raised before the walk, so entries made since the last pass count as old and can
            // run. Entries scheduled from now on carry the new number and are skipped until the
            // following pass.
            ++stamp;
            size_t i = 0;
            while (i < list.size() && list[i].time <= now)
            {
                next = i + 1;
                if (list[i].stamp != stamp)
                {
                    // A copy, because removal and callbacks can move or destroy the entry in the
                    // list.
                    Entry e = list[i];
                    if (Dead(e.object))
                    {
                        RemoveAt(i);
                        if (e.record->cleanup)
                            SweepCleanup(const_cast<SweepRecord*>(e.record));
                    }
                    else if (e.record->rate != 0.0f)
                    {
                        // The repeat is back in the queue before its callback runs, so the
                        // callback can cancel its own next run. The copy keeps its old stamp,
                        // which lets the pass run it again if it lands past the next position. Its
                        // clean-up waits for a cancel, a clear or the target's death.
                        RemoveAt(i);
                        e.time = e.time + e.record->rate;
                        Insert(e);
                        Called(const_cast<SweepRecord*>(e.record));
                    }
                    else
                    {
                        // Taken out before the call, so a callback that cancels its own target's
                        // calls cannot reach it. The clean-up then runs once, after the call.
                        RemoveAt(i);
                        Called(const_cast<SweepRecord*>(e.record));
                        if (e.record->cleanup)
                            SweepCleanup(const_cast<SweepRecord*>(e.record));
                    }
                }
                // Continues from next and not from i + 1, since callbacks and clean-ups may have
                // inserted or removed entries on either side.
                i = next;
            }
            next = 0;
        }
    };

    // The state is all there is to a sequence's randomness, so one seed reproduces it. Results run
    // from 0 to n - 1, and n must not be 0.
    struct SweepRandom
    {
        unsigned state;
        unsigned operator()(unsigned n)
        {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % n;
        }
    };

    Act RandomAct(SweepRandom& next, int records, bool forCleanup)
    {
        // A braced list is evaluated from left to right, so the draws come in a fixed order. All
        // are made whatever the kind turns out to be; changing their number would shift every
        // later value and make known seeds mean something else.
        Act act{kActNone, int(next(4)), int(next(3)), int(next(unsigned(records)))};
        // Of 20 outcomes, ten do nothing and one clears the queue. Rolls 17 and 18 schedule, but
        // for a clean-up they cancel instead: a cancel whose clean-ups added new calls might never
        // run out of work.
        const unsigned roll = next(20);
        if (roll < 10)
            act.kind = kActNone;
        else if (roll < 13)
            act.kind = kActCancelAll;
        else if (roll < 15)
            act.kind = kActCancelWithA;
        else if (roll < 17)
            act.kind = kActCancelMatch;
        else if (roll < 19)
            act.kind = forCleanup ? kActCancelAll : kActSchedule;
        else
            act.kind = kActClear;
        return act;
    }

    // One sequence: the records it may schedule, then steps. Returns what
    // differed, empty when the manager and the model agree throughout.
    struct SweepTotals
    {
        long calls = 0, cleanups = 0;
    };

    std::string RunSweepSequence(unsigned seed, int steps, SweepTotals& totals)
    {
        // Zero is included here because ModelQueue handles its special meaning. In the rates below
        // it appears twice, making about a third of the records one-shots.
        static const float kDelays[] = {-0.5f, -0.25f, -0.125f, 0.0f, 0.125f, 0.25f};
        static const float kRates[] = {0.0f, 0.0f, 0.125f, 0.25f, -0.125f, 0.0625f};
        SweepRandom next{seed};
        SweepWorld world;
        World() = &world;
        const int recordCount = 24;
        for (int id = 0; id < recordCount; ++id)
        {
            SweepRecord r;
            r.id = id;
            r.slot = int(next(4));
            r.callbackB = next(2) != 0;
            r.delay = kDelays[next(6)];
            r.rate = kRates[next(6)];
            r.cleanup = next(3) != 0;
            r.onCall = RandomAct(next, recordCount, false);
            // A repeat that schedules would grow the queue every pass.
            if (r.rate != 0.0f && r.onCall.kind == kActSchedule)
                r.onCall.kind = kActCancelAll;
            r.onCleanup = RandomAct(next, recordCount, true);
            // Queued calls hold pointers into this vector, so it has to be complete before the
            // first one is scheduled; growing it later could move the records.
            world.records.push_back(r);
        }

        DelayedCallFixture f;
        std::vector<Object*> objects;
        for (int s = 0; s < 4; ++s)
        {
            objects.push_back(Object::CreateObjectFromClassID(ClassID_GameObject, 0, nullptr, kCreateLocked));
            world.slotIDs[s] = objects.back()->GetInstanceID();
        }
        ManagerQueue manager(f.calls);
        ModelQueue model(f.time);
        std::string failure;
        for (int step = 0; step < steps && failure.empty(); ++step)
        {
            // All four values are drawn in every step, even where the step uses only some of them,
            // so the draws stay in line from step to step.
            const unsigned roll = next(20);
            const int record = int(next(unsigned(recordCount)));
            const int slot = int(next(4));
            const int mod = int(next(3));
            std::string what;
            // Runs one action on the manager and then on the model, with the shared log emptied
            // and the queue pointer switched in between. The pointer must be set first because
            // nested acts follow it. A difference in the logs fills in the failure text, which
            // ends the sequence.
            auto both = [&](auto&& action) {
                std::vector<std::string> logs[2];
                Queue* sides[2] = {&manager, &model};
                for (int side = 0; side < 2; ++side)
                {
                    world.log.clear();
                    world.queue = sides[side];
                    action(side);
                    logs[side] = world.log;
                }
                if (logs[0] != logs[1])
                {
                    std::ostringstream text;
                    text << what << " ran";
                    for (const std::string& l : logs[0])
                        text << " [" << l << "]";
                    text << ", the plain list";
                    for (const std::string& l : logs[1])
                        text << " [" << l << "]";
                    failure = text.str();
                }
            };
            if (roll < 8)
            {
                what = "schedule " + std::to_string(record);
                both([&](int) { world.queue->Schedule(world.records[record]); });
            }
            else if (roll < 10)
            {
                what = "cancel all of slot " + std::to_string(slot);
                both([&](int) { world.queue->CancelAll(slot); });
            }
            else if (roll < 11)
            {
                what = "cancel A of slot " + std::to_string(slot);
                both([&](int) { world.queue->CancelWithA(slot); });
            }
            else if (roll < 12)
            {
                what = "cancel matching of slot " + std::to_string(slot);
                both([&](int) { world.queue->CancelMatch(slot, mod); });
            }
            else if (roll < 13)
            {
                // The target dies; its calls are dropped when their pass comes.
                what = "destroy slot " + std::to_string(slot);
                // Only the model is told of the death; the manager has to notice it by itself. The
                // slot then gets a new object, so later cancels by slot no longer reach calls
                // queued for the old one, and those stay until a pass or a clear removes them.
                model.dead.push_back(world.slotIDs[slot]);
                DestroySingleObject(objects[slot]);
                objects[slot] = Object::CreateObjectFromClassID(ClassID_GameObject, 0, nullptr, kCreateLocked);
                world.slotIDs[slot] = objects[slot]->GetInstanceID();
            }
            else
            {
                what = "pass";
                both([&](int side) {
                    if (side == 0)
                        f.calls->Update(2);
                    else
                        model.Pass();
                });
                // About half the passes leave the clock where it is, so the next pass may meet
                // repeats that are still overdue.
                if (next(2) == 0)
                    f.Frame(0.125);
            }
            // Catches differences that leave no line in the log, such as a cancelled record
            // without a clean-up that one side still holds.
            if (failure.empty() && f.calls->GetQueuedCallCount() != model.list.size())
                failure = "after " + what + " the manager holds " + std::to_string(f.calls->GetQueuedCallCount()) +
                          " calls, the plain list " + std::to_string(model.list.size());
            if (!failure.empty())
                failure = "step " + std::to_string(step) + ": " + failure;
        }
        // Clean-ups of what is left, in queue order on both sides.
        if (failure.empty())
        {
            // Equal sizes do not prove equal contents, so the remaining clean-ups are compared by
            // id and order.
            world.log.clear();
            world.queue = &manager;
            f.calls->ClearAll();
            std::vector<std::string> left = world.log;
            world.log.clear();
            world.queue = &model;
            model.Clear();
            if (left != world.log)
                failure = "the clean-ups of the calls left differ";
        }
        world.queue = nullptr;
        // Both sides count: half each.
        totals.calls += world.calls / 2;
        totals.cleanups += world.cleanups / 2;
        for (Object* o : objects)
            DestroySingleObject(o);
        World() = nullptr;
        return failure;
    }

    // An unset or empty variable gives the fallback. Text that does not start with a number gives
    // 0, which for the number of sequences means that none run.
    int SweepEnv(const char* name, int fallback)
    {
        const char* text = std::getenv(name);
        return text && *text ? std::atoi(text) : fallback;
    }
}

// Cancels inside calls and clean-ups, repeats moved back and forth, many
// targets with equal due times: the manager against the plain list. The
// suite runs a sample; VEXEL_DELAYED_SEQUENCES runs more and
// VEXEL_DELAYED_SEED replays one.
TEST(DelayedCallManager, SeededSequencesAgreeWithAPlainListModel)
{
    // To replay a single seed, set the number of sequences to 1 as well. With the default values
    // the seeds run from 1 to 300.
    const int sequences = SweepEnv("VEXEL_DELAYED_SEQUENCES", 300);
    const int firstSeed = SweepEnv("VEXEL_DELAYED_SEED", 1);
    // A larger number of steps repeats the shorter run first, since the draws of a seed do not
    // depend on it.
    const int steps = SweepEnv("VEXEL_DELAYED_STEPS", 200);
    int failed = 0;
    SweepTotals totals;
    for (int i = 0; i < sequences; ++i)
    {
        const unsigned seed = unsigned(firstSeed + i);
        const std::string failure = RunSweepSequence(seed, steps, totals);
        // The counter goes up for every differing sequence, but only the first ten are described,
        // which keeps the output readable when many fail. The check below still reports the full
        // number.
        if (!failure.empty() && ++failed <= 10)
            ADD_FAILURE() << "seed " << seed << ": " << failure;
    }
    EXPECT_EQ(0, failed) << "of " << sequences << " sequences";
    std::printf("%d sequences of %d steps from seed %d: %d differed; %ld calls, %ld clean-ups\n", sequences, steps, firstSeed, failed,
                totals.calls, totals.cleanups);
}
