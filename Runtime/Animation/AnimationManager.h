#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/IntrusiveList.h"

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

    void AddAnimation(IntrusiveListNode& node, bool physicsRate);
    IntrusiveList& GetNormalList() { return m_Animations; }
    IntrusiveList& GetPhysicsRateList() { return m_FixedAnimations; }

private:
    void UpdateList(IntrusiveList& list, double time);

    IntrusiveList m_Animations;
    IntrusiveList m_FixedAnimations;
};

AnimationManager* GetAnimationManagerPtr();
AnimationManager& GetAnimationManager();
