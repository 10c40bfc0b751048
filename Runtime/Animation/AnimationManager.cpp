#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
void UpdateAnimationManager()
{
    if (AnimationManager* manager = GetAnimationManagerPtr())
        manager->Update();
}
} // namespace

AnimationManager::AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

AnimationManager::~AnimationManager()
{
    m_Animations.Clear();
    m_FixedAnimations.Clear();
}

void AnimationManager::InitializeClass()
{
    GetPlayerLoopHooks().AnimationUpdate = &UpdateAnimationManager;
}

void AnimationManager::CleanupClass() {}

void AnimationManager::AddAnimation(IntrusiveListNode& node, bool physicsRate)
{
    (physicsRate ? m_FixedAnimations : m_Animations).PushBack(node);
}

void AnimationManager::Update()
{
    TimeManager* time = GetTimeManagerPtr();
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    const bool fixedStep = time != nullptr && time->IsUsingFixedTimeStep();
    UpdateList(fixedStep ? m_FixedAnimations : m_Animations, now);
}

void AnimationManager::UpdateList(IntrusiveList& list, double time)
{
    // Updates run event functions that may enable, disable or destroy
    // components: each node is handed back before its own update, so a node
    // that leaves (or is destroyed) is never visited from the private list,
    // and nodes that join are first updated in the next call.
    IntrusiveList pending;
    pending.Swap(list);
    const IntrusiveListNode* end = pending.end();
    while (IntrusiveListNode* node = pending.front())
    {
        // Nodes still pending are alive: reading them ahead is safe. The
        // next node's link was asked for one turn ago; ask for the one
        // after it, and for the next component's state records.
        if (const IntrusiveListNode* n1 = node->GetNext(); n1 != end)
        {
            if (const IntrusiveListNode* n2 = n1->GetNext(); n2 != end)
                __builtin_prefetch(n2);
            n1->GetData<Animation>()->PrefetchStateData();
        }
        list.PushBack(*node);
        node->GetData<Animation>()->UpdateAnimation(time);
    }
}

template<class TransferFunction>
void AnimationManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

AnimationManager* GetAnimationManagerPtr()
{
    return static_cast<AnimationManager*>(GetManagerPtrFromContext(ManagerContext::kAnimationManager));
}

AnimationManager& GetAnimationManager()
{
    return *GetAnimationManagerPtr();
}

IMPLEMENT_CLASS_HAS_INIT(AnimationManager)
IMPLEMENT_OBJECT_SERIALIZE(AnimationManager)
