/*
 * Checks the order in which WakeUpQueue wakes objects and that it passes over destroyed ones. The
 * fixture first registers a small class table, because the queue picks an object's group from its
 * class ID. Probe objects then claim a class and an instance ID, and on waking they append their
 * ID and the mode to one shared list, which the tests compare with the expected order. That list
 * outlives a test, so it is cleared in SetUp and between two wake calls in one test.
 */
#include <gtest/gtest.h>
#include <new>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

inline namespace awake_from_load_queue_tests
{
std::vector<std::pair<int32_t, int>>& Woken()
{
    // A function-local static is built on first use and shared by the probes and the fixture.
    static std::vector<std::pair<int32_t, int>> woken;
    return woken;
}

// Stands in for an object of any class: it answers the class ID it is given.
class Probe : public Object
{
public:
    Probe(int classID) : Object(&gDefaultAllocator, kCreateLocked), m_ClassID(classID) {}
    int GetClassID() const override { return m_ClassID; }
    void WakeUp(int mode) override { Woken().push_back({GetInstanceID(), mode}); }

private:
    int m_ClassID;
};

// The part of the class registry the queue asks about.
void RegisterQueueClasses()
{
    // A base is given by its numeric ID, with -1 for the root.
    const struct
    {
        int id, base;
        const char* name;
    } classes[] = {
        {ClassID_Object, -1, "Object"},           {ClassID_EditorExtension, 0, "EditorExtension"},
        {ClassID_Component, 18, "Component"},     {ClassID_GameObject, 18, "GameObject"},
        {ClassID_Transform, 2, "Transform"},      {ClassID_Behaviour, 2, "Behaviour"},
        {ClassID_Rigidbody, 2, "Rigidbody"},      {ClassID_MonoBehaviour, 8, "MonoBehaviour"},
        {ClassID_NamedObject, 18, "NamedObject"}, {ClassID_Material, 130, "Material"},
    };
    for (const auto& c : classes)
        Object::RegisterClass(c.id, c.base, c.name, int(sizeof(Object)), nullptr, false);
}

class WakeUpQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::RegisterClassCallbacks(ClassID_Object, &RegisterQueueClasses, nullptr, nullptr);
        Object::InitializeAllClasses();
        Woken().clear();
    }
    void TearDown() override
    {
        // Reads the ID through the pointer before the lookup, so a test that destroys a probe
        // itself must also take it out of m_Probes.
        for (Probe* p : m_Probes)
            if (FindObjectByInstanceID(p->GetInstanceID()) == p)
                DestroySingleObject(p);
    }
    Probe* Make(int classID, int32_t instanceID)
    {
        // Takes the memory from the same allocator that the constructor hands to Object.
        Probe* p = new (gDefaultAllocator.Allocate(sizeof(Probe))) Probe(classID);
        p->SetInstanceID(instanceID);
        Object::RegisterInstanceIDLocked(p);
        m_Probes.push_back(p);
        return p;
    }
    std::vector<int32_t> WokenIDs() const
    {
        std::vector<int32_t> ids;
        for (const auto& w : Woken())
            ids.push_back(w.first);
        return ids;
    }
    std::vector<Probe*> m_Probes;
};
} // namespace

TEST_F(WakeUpQueueTest, WakesByKindThenByInstanceID)
{
    EXPECT_EQ(WakeUpQueue::QueueForClass(ClassID_Rigidbody), WakeUpQueue::kRigidbodyQueue) << "a component, but its own queue";
    EXPECT_EQ(WakeUpQueue::QueueForClass(ClassID_MonoBehaviour), WakeUpQueue::kScriptComponentQueue);
    EXPECT_EQ(WakeUpQueue::QueueForClass(ClassID_Behaviour), WakeUpQueue::kGameObjectAndComponentQueue);
    EXPECT_EQ(WakeUpQueue::QueueForClass(156), WakeUpQueue::kClass156Queue);
    EXPECT_EQ(WakeUpQueue::QueueForClass(ClassID_Material), WakeUpQueue::kOtherObjectsQueue);

    // Added as 44, 42, 46, 40, 38. Kind comes before ID: the material 38, then the rigidbody 46,
    // then 40 and 42, which share a queue and sort by ID, and the script 44 last.
    WakeUpQueue queue;
    queue.Reserve(5);
    queue.Add(*Make(ClassID_MonoBehaviour, 44));
    queue.Add(*Make(ClassID_Transform, 42));
    queue.Add(*Make(ClassID_Rigidbody, 46));
    queue.Add(*Make(ClassID_GameObject, 40));
    queue.Add(*Make(ClassID_Material, 38));
    queue.WakeAll(3);
    EXPECT_EQ(WokenIDs(), (std::vector<int32_t>{38, 46, 40, 42, 44}));
    EXPECT_EQ(Woken()[0].second, 3);
}

TEST_F(WakeUpQueueTest, AddOrderAndDestroyedObjects)
{
    Probe* later = Make(ClassID_GameObject, 20);
    Probe* earlier = Make(ClassID_GameObject, 10);
    Probe* gone = Make(ClassID_GameObject, 30);
    WakeUpQueue sorted, inOrder;
    // Both queues hold the same three objects, so a different result comes from the wake method
    // alone.
    for (WakeUpQueue* q : {&sorted, &inOrder})
    {
        q->Add(*later);
        q->Add(*earlier);
        q->Add(*gone);
    }
    DestroySingleObject(gone);
    // The destroyed probe was made last, so it is the last entry; left in, TearDown would read
    // freed memory.
    m_Probes.pop_back();

    sorted.WakeAll(3);
    EXPECT_EQ(WokenIDs(), (std::vector<int32_t>{10, 20})) << "the destroyed one is skipped";
    Woken().clear();
    inOrder.WakeAllInAddOrder(4);
    EXPECT_EQ(WokenIDs(), (std::vector<int32_t>{20, 10}));
    EXPECT_EQ(Woken()[0].second, 4);
}
