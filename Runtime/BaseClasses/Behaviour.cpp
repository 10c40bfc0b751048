/*
 * Keeps behaviours in update queues while they are active and enabled, and calls them from there
 * once per pass. Enabling, wake-up and deactivation all go through UpdateManagerState, which
 * registers or unregisters only when the wanted state changes. A newly added node waits in a
 * pending list until the next UpdateAll of its manager merges it into the active list. The four
 * managers are globals shared by all behaviours and must be created before their getters are used.
 */
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
BehaviourManager* gBehaviourManager = nullptr;
FixedBehaviourManager* gFixedBehaviourManager = nullptr;
LateBehaviourManager* gLateBehaviourManager = nullptr;
UpdateManager* gUpdateManager = nullptr;
} // namespace

Behaviour::Behaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Vexel::Component(allocator, mode)
    , m_Enabled(true)
    , m_IsAdded(false)
{
}

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    UpdateManagerState(IsActive());
}

void Behaviour::UpdateManagerState(bool active)
{
    bool wanted = active && m_Enabled;
    if (wanted == m_IsAdded)
        return;
    // Stored before the call, so a nested request for the same state returns at the check above.
    // For example, an added behaviour that is switched off while active gets wanted = false and is
    // unregistered once.
    m_IsAdded = wanted;
    if (wanted)
        RegisterWithUpdateManagers();
    else
        UnregisterFromUpdateManagers();
}

void Behaviour::WakeUp(int mode)
{
    Super::WakeUp(mode);
    UpdateManagerState(IsActive());
}

void Behaviour::Deactivate(int mode)
{
    // Passes false whatever the switch says; m_Enabled is kept, so a later wake-up can register
    // the behaviour again.
    UpdateManagerState(false);
}

// Runs as the post-initialize callback of the class, so the managers do not exist before that
// phase.
void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

// ---------------------------------------------------------------------------

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Only the Lists structs are deleted here, not the behaviours linked in them.
    for (std::map<int, Lists*>::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        it->second->active.Clear();
        it->second->pending.Clear();
        delete it->second;
    }
}

void BaseBehaviourManager::AddBehaviour(IntrusiveListNode& node, int queueIndex)
{
    Lists*& lists = m_Lists[queueIndex];
    if (lists == nullptr)
        lists = new Lists();
    lists->pending.PushBack(node);
}

template<class Call>
void BaseBehaviourManager::UpdateAll(Call call)
{
    for (std::map<int, Lists*>::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
        it->second->active.Append(it->second->pending);

    // A behaviour's call may destroy it, or others still to come in this
    // pass: they are freed when the pass ends, and one destroyed is not
    // called.
    ObjectWalkScope scope;
    // Queues run in ascending index order. A call may add a new queue during the walk, since map
    // insertion keeps iterators valid; its nodes are still pending and wait for the next pass.
    for (std::map<int, Lists*>::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        IntrusiveList& active = it->second->active;
        // Each node goes back to the active list just before its call, so a
        // behaviour removed before its turn is not called and one that
        // leaves during its own call stays out.
        IntrusiveList pass;
        pass.Swap(active);
        while (!pass.empty())
        {
            IntrusiveListNode& node = *pass.front();
            Behaviour& behaviour = *node.GetData<Behaviour>();
            if (behaviour.IsDestroyPending())
            {
                // Left out of the active list, which would otherwise link to freed memory once the
                // scope ends.
                node.RemoveFromList();
                continue;
            }
            active.PushBack(node);
            call(behaviour);
        }
        pass.Clear();
    }
}

void BehaviourManager::Update()
{
    UpdateAll([](Behaviour& b) { b.Update(); });
}

void FixedBehaviourManager::Update()
{
    UpdateAll([](Behaviour& b) { b.FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    UpdateAll([](Behaviour& b) { b.LateUpdate(); });
}

void UpdateManager::Update()
{
    UpdateAll([](Behaviour& b) { b.Update(); });
}

BehaviourManager& GetBehaviourManager()
{
    return *gBehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *gFixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *gLateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    return *gUpdateManager;
}

void CreateBehaviourManagers()
{
    // Each pointer is tested on its own, so a repeated call keeps existing managers and their
    // queues.
    if (gBehaviourManager == nullptr)
        gBehaviourManager = new BehaviourManager();
    if (gFixedBehaviourManager == nullptr)
        gFixedBehaviourManager = new FixedBehaviourManager();
    if (gLateBehaviourManager == nullptr)
        gLateBehaviourManager = new LateBehaviourManager();
    if (gUpdateManager == nullptr)
        gUpdateManager = new UpdateManager();
}

void DestroyBehaviourManagers()
{
    delete gBehaviourManager;
    gBehaviourManager = nullptr;
    delete gFixedBehaviourManager;
    gFixedBehaviourManager = nullptr;
    delete gLateBehaviourManager;
    gLateBehaviourManager = nullptr;
    delete gUpdateManager;
    gUpdateManager = nullptr;
}

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Reading stores the switch only; registration follows at wake-up.
    transfer.TransferWithTypeString(m_Enabled, "m_Enabled", "UInt8", 0x101);
    // Pads after the one-byte switch, so a derived class's next field starts aligned.
    transfer.Align();
}

IMPLEMENT_CLASS_HAS_INIT(Behaviour)
IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
