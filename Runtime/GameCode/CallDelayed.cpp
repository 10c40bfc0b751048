#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <iterator>
#include <limits>

IMPLEMENT_CLASS(DelayedCallManager)

namespace
{
    void DestroyOnlyThisObject(Object* object, bool)
    {
        DestroySingleObject(object);
    }

    DestroyObjectFunction* gDestroyFunction = &DestroyOnlyThisObject;

    // A NaN key would break the queue's order, and a pass would stop at it
    // for good, holding back every later call. Such a call is never due.
    float QueueTime(float time)
    {
        if (!std::isnan(time))
            return time;
        ErrorString("Delayed call time is not a number; the call will never run.");
        return std::numeric_limits<float>::infinity();
    }
}

DelayedCallManager::DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
    , m_NextIterator(m_CallObjects.end())
    , m_TimeStamp(0)
    , m_Order(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

void DelayedCallManager::ScheduleCall(DelayedCall* callback, SInt32 targetInstanceID, float delay, void* userData,
                                      float repeatRate, CleanupUserData* cleanup, int mode)
{
    TimeManager& time = GetTimeManager();
    Callback c;
    c.time = QueueTime(static_cast<float>((delay == 0.0f ? -1.0 : static_cast<double>(delay)) + time.GetCurTime()));
    c.frame = (mode & kWaitForNextFrame) ? time.GetFrameCount() + 1 : -1;
    c.repeatRate = repeatRate;
    c.repeat = repeatRate != 0.0f;
    c.userData = userData;
    c.call = callback;
    c.cleanup = cleanup;
    c.object = targetInstanceID;
    c.mode = mode;
    c.timeStamp = m_TimeStamp;
    c.order = ++m_Order;
    // A multimap inserts after the equal keys: ties run in scheduling order.
    Container::iterator it = m_CallObjects.insert(std::make_pair(DueTime(c.time), c));
    m_ByTarget.emplace(KeyOf(c), it);
}

void DelayedCallManager::Update(int mask)
{
    TimeManager& time = GetTimeManager();
    float now = static_cast<float>(time.GetCurTime());
    int frame = time.GetFrameCount();
    ++m_TimeStamp;

    // A call (a coroutine's step, a Start) may destroy its target or others
    // whose calls are still queued: they are freed when the pass ends.
    ObjectWalkScope scope;
    Container::iterator it = m_CallObjects.begin();
    while (it != m_CallObjects.end() && it->first.time <= now)
    {
        m_NextIterator = it;
        ++m_NextIterator;

        Callback& c = it->second;
        // A call scheduled during this pass waits for a later one.
        if ((c.mode & mask) != 0 && c.timeStamp != m_TimeStamp && frame >= c.frame)
        {
            // A persistent target is loaded on first use.
            Object* target = PPtr<Object>(c.object).Dereference();
            if (target == nullptr)
            {
                Callback gone = c;
                m_ByTarget.erase(KeyOf(c));
                m_CallObjects.erase(it);
                if (gone.cleanup && gone.userData)
                    gone.cleanup(gone.userData);
            }
            else if (c.repeat)
            {
                const float due = QueueTime(c.time + c.repeatRate);
                m_ByTarget.erase(KeyOf(c));
                c.time = due;
                c.order = ++m_Order;
                if (c.mode & kWaitForNextFrame)
                    c.frame = time.GetFrameCount() + 1;
                // The record moves to its new time, after any records of an
                // equal time. It lands after the next position when its new
                // time is not earlier than the following record's: then this
                // pass visits it again, so a stalled repeat catches up one
                // period per pass. The record keeps its node: between its
                // neighbours it stays where it is, else it is relinked.
                const bool beforeNext = m_NextIterator == m_CallObjects.end() || due < m_NextIterator->first.time;
                const bool afterPrevious = it == m_CallObjects.begin() || !(due < std::prev(it)->first.time);
                if (beforeNext && afterPrevious)
                    it->first.time = due;
                else
                {
                    Container::node_type node = m_CallObjects.extract(it);
                    node.key().time = due;
                    // Usually the latest time of all: found at the end at once.
                    if (m_CallObjects.empty() || !(due < std::prev(m_CallObjects.end())->first.time))
                        it = m_CallObjects.insert(m_CallObjects.end(), std::move(node));
                    else
                        it = m_CallObjects.insert(std::move(node));
                }
                // Its fresh order keeps it after the equal times before it.
                m_ByTarget.emplace(KeyOf(it->second), it);
                // The record may move again or go before the call returns.
                DelayedCall* call = c.call;
                void* userData = c.userData;
                call(target, userData);
            }
            else
            {
                Callback once = c;
                m_ByTarget.erase(KeyOf(c));
                m_CallObjects.erase(it);
                once.call(target, once.userData);
                if (once.cleanup && once.userData)
                    once.cleanup(once.userData);
            }
        }
        it = m_NextIterator;
    }
    m_NextIterator = m_CallObjects.end();
}

template<class Match>
void DelayedCallManager::RemoveMatching(SInt32 targetInstanceID, Match&& match)
{
    TargetIndex::iterator at = m_ByTarget.lower_bound(TargetKey{targetInstanceID, -std::numeric_limits<float>::infinity(), 0});
    while (at != m_ByTarget.end() && at->first.object == targetInstanceID)
    {
        Container::iterator it = at->second;
        if (!match(it->second))
        {
            ++at;
            continue;
        }
        // A running pass must not be left on a removed record.
        if (it == m_NextIterator)
            ++m_NextIterator;
        const TargetKey removedKey = at->first;
        Callback removed = it->second;
        at = m_ByTarget.erase(at);
        m_CallObjects.erase(it);
        if (removed.cleanup && removed.userData)
        {
            removed.cleanup(removed.userData);
            // The clean-up may have cancelled, scheduled or cleared calls
            // itself, the one after the removed record among them: carry on
            // after the removed record's place, where nothing matching is
            // left before.
            at = m_ByTarget.upper_bound(removedKey);
        }
    }
}

void DelayedCallManager::CancelAllCallsForObject(SInt32 targetInstanceID)
{
    RemoveMatching(targetInstanceID, [](const Callback&) { return true; });
}

void DelayedCallManager::CancelCallsWithCallback(SInt32 targetInstanceID, DelayedCall* callbackA, DelayedCall* callbackB)
{
    RemoveMatching(targetInstanceID, [&](const Callback& c) { return c.call == callbackA || c.call == callbackB; });
}

void DelayedCallManager::CancelCalls(SInt32 targetInstanceID, DelayedCall* callback, ShouldCancelCall* match, void* matchData)
{
    RemoveMatching(targetInstanceID, [&](const Callback& c) {
        return c.call == callback && (match == nullptr || match(c.userData, matchData) != 0);
    });
}

void DelayedCallManager::ClearAll()
{
    // Take the queue first: a clean-up may cancel or schedule.
    Container calls;
    calls.swap(m_CallObjects);
    m_ByTarget.clear();
    m_NextIterator = m_CallObjects.end();
    for (auto& entry : calls)
    {
        if (entry.second.cleanup && entry.second.userData)
            entry.second.cleanup(entry.second.userData);
    }
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
}

DelayedCallManager& GetDelayedCallManager()
{
    return *GetDelayedCallManagerPtr();
}

namespace
{
    void DelayedDestroyCallback(Object* target, void*)
    {
        gDestroyFunction(target, false);
    }
}

void DestroyObjectDelayed(Object* object, float delay)
{
    GetDelayedCallManager().ScheduleCall(&DelayedDestroyCallback, object ? object->GetInstanceID() : 0, delay,
                                         nullptr, 0.0f, nullptr, DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
}

void SetDelayedDestroyFunction(DestroyObjectFunction* function)
{
    gDestroyFunction = function ? function : &DestroyOnlyThisObject;
}
