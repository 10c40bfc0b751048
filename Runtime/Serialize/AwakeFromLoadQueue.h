#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class Object;

struct WakeUpItem
{
    int32_t instanceID;
    int32_t classID;
};

// Wakes many objects that arrived together in an order that lets each kind
// find what it depends on already awake: assets and managers, rigid bodies,
// game objects and components, class 156, script components.
class WakeUpQueue
{
public:
    enum QueueKind
    {
        kOtherObjectsQueue = 0,
        kRigidbodyQueue,
        kGameObjectAndComponentQueue,
        kClass156Queue,
        kScriptComponentQueue,
        kQueueCount
    };

    void Reserve(size_t count);
    // The object must not be null.
    void Add(Object& object);
    // Objects that arrived from a file: each queue sorted by instance ID,
    // every object passed through CheckConsistency (in the same order)
    // before the first one wakes.
    void WakeAll(int mode);
    // Each queue in the order the objects were added; no repairs (clones are
    // copies of objects already in use).
    void WakeAllInAddOrder(int mode);

    static QueueKind QueueForClass(int classID);
    const std::vector<WakeUpItem>& GetQueue(QueueKind kind) const { return m_Queues[kind]; }

private:
    void SortByInstanceID();
    void Wake(int mode);

    std::vector<WakeUpItem> m_Queues[kQueueCount];
};
