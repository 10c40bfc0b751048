#pragma once
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/BaseClasses/GameManager.h"

#include <cstdint>
#include <functional>
#include <map>

// Callbacks that run later (after a delay, in a later frame or at a given
// point of the frame) on behalf of a target object. A call whose target is
// gone when it comes due is dropped. The player loop runs the queue in
// passes; each pass has a mask and runs only calls that share a bit with it.
class DelayedCallManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(DelayedCallManager, GlobalGameManager)

public:
    typedef void DelayedCall(Object* target, void* userData);
    typedef void CleanupUserData(void* userData);

    // Mode bits: the passes that may run a call. kWaitForNextFrame is not a
    // pass: it holds a call back until the next frame.
    enum
    {
        kRunFixedFrameRate = 1,
        kRunDynamicFrameRate = 2,
        kRunStartupFrame = 4,
        kWaitForNextFrame = 8,
        kAfterLoadingCompleted = 16,
        kEndOfFrame = 32,
        // A script's deferred Awake: a level switch runs these before it
        // tells the scripts that the level was loaded.
        kBeforeLevelWasLoaded = 64,
    };

    DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // delay 0 means due at once (a second in the past); repeatRate != 0
    // repeats. The target is named by its instance ID (0: none).
    void ScheduleCall(DelayedCall* callback, SInt32 targetInstanceID, float delay = 0.0f, void* userData = nullptr,
                      float repeatRate = 0.0f, CleanupUserData* cleanup = nullptr, int mode = kRunFixedFrameRate | kRunDynamicFrameRate);

    // One pass over the due calls.
    virtual void Update(int mask);

    void CancelAllCallsForObject(SInt32 targetInstanceID);
    void CancelCallsWithCallback(SInt32 targetInstanceID, DelayedCall* callbackA, DelayedCall* callbackB = nullptr);
    typedef int ShouldCancelCall(void* userData, void* matchData);
    void CancelCalls(SInt32 targetInstanceID, DelayedCall* callback, ShouldCancelCall* match = nullptr, void* matchData = nullptr);
    // Runs every clean-up, then drops every call.
    void ClearAll();

    size_t GetQueuedCallCount() const { return m_CallObjects.size(); }

    struct Callback
    {
        float time;
        int frame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCall* call;
        CleanupUserData* cleanup;
        SInt32 object;
        int mode;
        int timeStamp;
        // Rises with each placing in the queue: among calls of one due time
        // the queue runs them in this order.
        uint64_t order;
    };

    // Queue nodes come from one pool of fixed-size blocks, made on first use.
    template<class T>
    struct PoolAllocator
    {
        typedef T value_type;
        PoolAllocator() noexcept {}
        template<class U> PoolAllocator(const PoolAllocator<U>&) noexcept {}
        T* allocate(size_t n)
        {
            if (n == 1)
                return static_cast<T*>(Pool().Allocate());
            return static_cast<T*>(::operator new(n * sizeof(T)));
        }
        void deallocate(T* p, size_t n)
        {
            if (n == 1)
                Pool().Deallocate(p);
            else
                ::operator delete(p);
        }
        static MemoryPool& Pool()
        {
            static MemoryPool pool(true, "mempoolalloc", sizeof(T), 32 * 1024);
            return pool;
        }
        template<class U> bool operator==(const PoolAllocator<U>&) const { return true; }
        template<class U> bool operator!=(const PoolAllocator<U>&) const { return false; }
    };

private:
    // The due time as the queue's key. A repeating call that stays between
    // its neighbours gets its new time in place (the tree's order holds), so
    // the key can change under the map.
    struct DueTime
    {
        mutable float time;
        DueTime(float t) : time(t) {}
        bool operator<(const DueTime& other) const { return time < other.time; }
    };
    typedef std::multimap<DueTime, Callback, std::less<DueTime>, PoolAllocator<std::pair<const DueTime, Callback>>> Container;

    // The queue's records by target, in queue order within a target: a
    // cancel visits only its target's calls. Destroying n behaviours, each
    // with a call queued, would otherwise walk the whole queue n times.
    struct TargetKey
    {
        SInt32 object;
        float time;
        uint64_t order;
        bool operator<(const TargetKey& other) const
        {
            if (object != other.object)
                return object < other.object;
            if (time != other.time)
                return time < other.time;
            return order < other.order;
        }
    };
    typedef std::map<TargetKey, Container::iterator, std::less<TargetKey>, PoolAllocator<std::pair<const TargetKey, Container::iterator>>> TargetIndex;
    static TargetKey KeyOf(const Callback& c) { return TargetKey{c.object, c.time, c.order}; }

    template<class Match>
    void RemoveMatching(SInt32 targetInstanceID, Match&& match);

    Container m_CallObjects;
    TargetIndex m_ByTarget;
    Container::iterator m_NextIterator;
    int m_TimeStamp;
    uint64_t m_Order;
};

// Null before the global managers are loaded.
DelayedCallManager* GetDelayedCallManagerPtr();
DelayedCallManager& GetDelayedCallManager();

// Destroys the object (or nothing, for null) after the delay.
void DestroyObjectDelayed(Object* object, float delay = 0.0f);

// What delayed destruction does with its target when it is due. Game-object
// destruction installs its own; until then only the single object goes.
typedef void DestroyObjectFunction(Object* object, bool skipCheck);
void SetDelayedDestroyFunction(DestroyObjectFunction* function);
