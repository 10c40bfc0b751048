#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Animation;

// Runs the Animation components that may run: those updated once a frame
// and those that animate physics, updated in every fixed step. Components
// join and leave the lists themselves.
class AnimationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AnimationManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(AnimationManager)
public:
    AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AnimationManager() override;

    static void InitializeClass();
    static void CleanupClass();

    // The physics-rate list inside a fixed step, the normal list otherwise.
    void Update();

    // Components join and leave the lists only through these two, so a
    // walk in progress keeps its place when nodes come and go.
    void AddAnimation(IntrusiveListNode& node, bool physicsRate);
    static void RemoveAnimation(IntrusiveListNode& node);
    const IntrusiveList& GetNormalList() const { return m_Animations; }
    const IntrusiveList& GetPhysicsRateList() const { return m_FixedAnimations; }

private:
    // A walk over one list, in place: the nodes before `next` are handed
    // back, those from `next` up to `stop` are still to visit. Walks nest
    // (innermost first) only if an update runs the manager again.
    struct Walk
    {
        IntrusiveList* list;
        IntrusiveListNode* next;
        const IntrusiveListNode* stop;
        Walk* outer;
    };
    static Walk* s_Walk;
    // Counts the nodes that joined or left any list.
    static uint64_t s_ListChanges;

    // A list's components in its order, as its last walk found them; good
    // while no node has joined or left since (the count is the same).
    struct ListOrder
    {
        std::vector<Animation*> animations;
        uint64_t changes = ~uint64_t(0);
    };

    void UpdateList(IntrusiveList& list, ListOrder& order, double time);
    static void WalkByLinks(Walk& walk, std::vector<Animation*>* order, double time);
    static bool WalkInOrder(Walk& walk, const std::vector<Animation*>& order, double time);

    IntrusiveList m_Animations;
    IntrusiveList m_FixedAnimations;
    ListOrder m_Order;
    ListOrder m_FixedOrder;
};

AnimationManager* GetAnimationManagerPtr();
AnimationManager& GetAnimationManager();
