/*
 * Moves release calls from any thread to the main thread. Producers append a function and its data
 * under a lock and raise an atomic flag; the main thread tests the flag without the lock, takes
 * the whole list and runs it in order.
 */
#include "Runtime/Scripting/ScriptingReleaseQueue.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <utility>
#include <vector>

namespace
{
    struct ReleaseQueue
    {
        Mutex lock;
        std::vector<std::pair<MainThreadRelease, void*>> pending;
        std::atomic<bool> waiting{false};
    };

    ReleaseQueue& Queue()
    {
        // Never destroyed: finalizers may still queue during process exit.
        static ReleaseQueue* queue = new ReleaseQueue();
        return *queue;
    }
}

void QueueMainThreadRelease(MainThreadRelease release, void* data)
{
    if (release == nullptr)
        return;
    ReleaseQueue& queue = Queue();
    MutexAutoLock lock(queue.lock);
    queue.pending.emplace_back(release, data);
    queue.waiting.store(true, std::memory_order_release);
}

bool HasMainThreadReleases()
{
    return Queue().waiting.load(std::memory_order_acquire);
}

void ProcessMainThreadReleases()
{
    ReleaseQueue& queue = Queue();
    while (HasMainThreadReleases())
    {
        std::vector<std::pair<MainThreadRelease, void*>> taken;
        {
            // The flag is cleared under the same lock that guards the list, so an entry added just
            // after the swap raises it again and is not missed. The releases run after the lock is
            // dropped, which lets them queue more.
            MutexAutoLock lock(queue.lock);
            taken.swap(queue.pending);
            queue.waiting.store(false, std::memory_order_release);
        }
        for (const std::pair<MainThreadRelease, void*>& entry : taken)
            entry.first(entry.second);
    }
}
