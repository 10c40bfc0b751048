#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include <algorithm>
#include "Runtime/BaseClasses/BaseObject.h"

void WakeUpQueue::Reserve(size_t count)
{
    for (std::vector<WakeUpItem>& queue : m_Queues)
        queue.reserve(count);
}

WakeUpQueue::QueueKind WakeUpQueue::QueueForClass(int classID)
{
    // A Rigidbody is a component and a MonoBehaviour a behaviour: the specific
    // tests come first.
    if (classID == ClassID_MonoBehaviour)
        return kScriptComponentQueue;
    if (classID == 156)
        return kClass156Queue;
    if (classID == ClassID_Rigidbody)
        return kRigidbodyQueue;
    if (classID == ClassID_GameObject || Object::IsDerivedFromClassID(classID, ClassID_Component))
        return kGameObjectAndComponentQueue;
    return kOtherObjectsQueue;
}

void WakeUpQueue::Add(Object& object)
{
    int classID = object.GetClassID();
    m_Queues[QueueForClass(classID)].push_back(WakeUpItem{object.GetInstanceID(), classID});
}

void WakeUpQueue::WakeAll(int mode)
{
    SortByInstanceID();
    // Every object is repaired before any of them wakes: a woken transform
    // walks its children and a woken component reaches its game object, and
    // both must already have had their damaged links dropped.
    for (std::vector<WakeUpItem>& queue : m_Queues)
        for (size_t i = 0; i < queue.size(); ++i)
            if (Object* object = ResolveReferenceInstanceID(queue[i].instanceID))
                object->CheckConsistency();
    Wake(mode);
}

void WakeUpQueue::SortByInstanceID()
{
    // A file's objects arrive in ID order: most queues need no sorting.
    auto byID = [](const WakeUpItem& a, const WakeUpItem& b) { return a.instanceID < b.instanceID; };
    for (std::vector<WakeUpItem>& queue : m_Queues)
        if (!std::is_sorted(queue.begin(), queue.end(), byID))
            std::sort(queue.begin(), queue.end(), byID);
}

void WakeUpQueue::WakeAllInAddOrder(int mode)
{
    Wake(mode);
}

void WakeUpQueue::Wake(int mode)
{
    for (std::vector<WakeUpItem>& queue : m_Queues)
    {
        // An object destroyed by an earlier wake-up is not found and skipped.
        for (size_t i = 0; i < queue.size(); ++i)
        {
            if (Object* object = ResolveReferenceInstanceID(queue[i].instanceID))
                object->WakeUp(mode);
        }
    }
}
