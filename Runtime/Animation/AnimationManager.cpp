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
uint64_t AnimationManager::s_ListChanges = 0;

void AnimationManager::AddAnimation(IntrusiveListNode& node, bool physicsRate)
{
    RemoveAnimation(node);
    ++s_ListChanges;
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
    ++s_ListChanges;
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
    if (fixedStep)
        UpdateList(m_FixedAnimations, m_FixedOrder, now);
    else
        UpdateList(m_Animations, m_Order, now);
}

void AnimationManager::UpdateList(IntrusiveList& list, ListOrder& order, double time)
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
    const uint64_t changes = s_ListChanges;
    if (walk.stop != list.end())
        return WalkByLinks(walk, nullptr, time);
    // A list that kept its nodes since the last walk is walked in the order
    // that walk found, which knows the components ahead without following
    // their links; from the first node that joins or leaves, the links.
    if (order.changes == changes)
    {
        if (!WalkInOrder(walk, order.animations, time))
            WalkByLinks(walk, nullptr, time);
        return;
    }
    order.animations.clear();
    WalkByLinks(walk, &order.animations, time);
    order.changes = s_ListChanges == changes ? changes : ~uint64_t(0);
}

void AnimationManager::WalkByLinks(Walk& walk, std::vector<Animation*>* order, double time)
{
    // Nodes still to visit are alive: reading them ahead is safe. Each
    // turn asks for the link of the component three ahead and for the
    // state records of the one two ahead, whose link was asked for a turn
    // ago; the first two components' are asked for here.
    const IntrusiveListNode* const end = walk.list->end();
    if (walk.next == walk.stop)
        return;
    walk.next->GetData<Animation>()->PrefetchStateData();
    if (const IntrusiveListNode* second = walk.next->GetNext(); second != end && second != walk.stop)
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
        Animation* const animation = node->GetData<Animation>();
        if (order != nullptr)
            order->push_back(animation);
        animation->UpdateAnimation(time);
    }
}

bool AnimationManager::WalkInOrder(Walk& walk, const std::vector<Animation*>& order, double time)
{
    // The order is the list's, node for node, until a node joins or leaves:
    // then the walk's place is the next node, kept by those changes, and
    // the rest goes by the links. Each turn asks for the fields of the
    // component four ahead and for the state records of the one two
    // ahead.
    const uint64_t changes = s_ListChanges;
    Animation* const* const animations = order.data();
    const size_t count = order.size();
    for (size_t i = 0; i < count && i < 4; ++i)
        animations[i]->PrefetchUpdateFields();
    for (size_t i = 0; i < count && i < 2; ++i)
        animations[i]->PrefetchStateData();
    for (size_t i = 0; i < count; ++i)
    {
        Animation* const animation = animations[i];
        if (i + 4 < count)
            animations[i + 4]->PrefetchUpdateFields();
        if (i + 2 < count)
            animations[i + 2]->PrefetchStateData();
        walk.next = i + 1 < count ? &animations[i + 1]->GetManagerNode() : animation->GetManagerNode().GetNext();
        animation->UpdateAnimation(time);
        if (s_ListChanges != changes)
            return false;
    }
    return true;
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
