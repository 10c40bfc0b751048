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

AnimationManager::Walk* AnimationManager::s_Walk = nullptr;

void AnimationManager::AddAnimation(IntrusiveListNode& node, bool physicsRate)
{
    RemoveAnimation(node);
    IntrusiveList& list = physicsRate ? m_FixedAnimations : m_Animations;
    // A node that joins the list being walked goes after the nodes handed
    // back so far and before those still to visit: the walk reaches it in
    // the next call, and the list keeps the order it has when the walk
    // hands every node back one by one.
    for (Walk* walk = s_Walk; walk != nullptr; walk = walk->outer)
    {
        if (walk->list == &list)
        {
            walk->next->InsertBefore(node);
            return;
        }
    }
    list.PushBack(node);
}

void AnimationManager::RemoveAnimation(IntrusiveListNode& node)
{
    if (!node.IsInList())
        return;
    for (Walk* walk = s_Walk; walk != nullptr; walk = walk->outer)
    {
        if (walk->next == &node)
            walk->next = node.GetNext();
        if (walk->stop == &node)
            walk->stop = node.GetNext();
    }
    node.RemoveFromList();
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
    // components. The walk visits each node that was listed when it began
    // and is still listed when its turn comes, once, in list order; nodes
    // that join are first updated in the next call. It runs in place: the
    // nodes come and go through AddAnimation and RemoveAnimation, which
    // keep its place, so no node is moved for the walk's sake.
    IntrusiveListNode* const first = list.front();
    Walk walk = {&list, first, list.end(), s_Walk};
    // An update that runs the manager again walks only the nodes the outer
    // walk has handed back.
    for (Walk* outer = s_Walk; outer != nullptr; outer = outer->outer)
    {
        if (outer->list == &list)
        {
            walk.stop = outer->next;
            break;
        }
    }
    if (first == nullptr || first == walk.stop)
        return;
    struct Scope
    {
        Walk* outer;
        ~Scope() { s_Walk = outer; }
    } scope = {s_Walk};
    s_Walk = &walk;
    // Nodes still to visit are alive: reading them ahead is safe. Each
    // turn asks for the link of the component three ahead and for the
    // state records of the one two ahead, whose link was asked for a turn
    // ago; the first two components' are asked for here.
    const IntrusiveListNode* const end = list.end();
    first->GetData<Animation>()->PrefetchStateData();
    if (const IntrusiveListNode* second = first->GetNext(); second != end && second != walk.stop)
    {
        second->GetData<Animation>()->PrefetchStateData();
        __builtin_prefetch(second->GetNext());
    }
    for (IntrusiveListNode* node = walk.next; node != walk.stop; node = walk.next)
    {
        IntrusiveListNode* const next = node->GetNext();
        walk.next = next;
        if (next != end && next != walk.stop)
        {
            if (const IntrusiveListNode* after = next->GetNext(); after != end && after != walk.stop)
            {
                if (const IntrusiveListNode* further = after->GetNext(); further != end)
                    __builtin_prefetch(further);
                after->GetData<Animation>()->PrefetchStateData();
            }
        }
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
