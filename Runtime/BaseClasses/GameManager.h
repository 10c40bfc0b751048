#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

class Ray;

// Project-wide and per-level singletons, reached through the manager context.
// The frame hooks are driven by the player loop; managers override the ones
// they take part in.
class GameManager : public Object
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GameManager, Object)
public:
    GameManager(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator, mode) {}
    // Clears every context slot that holds this manager.
    ~GameManager() override;

    virtual void AfterUpdatePass() {}
    virtual void BeforeFixedSteps() {}
    virtual void BeforeRenderPass() {}
    virtual void FixedStep() {}
    virtual void AfterFixedSteps() {}
    virtual void AfterLevelLoaded() {}
    virtual bool RaycastAny(const Ray& ray, float distance, int layerMask) { return false; }
    virtual void PausedFrameStep() {}
    virtual void ResetSession() {}
    virtual void NetworkUpdate() {}
};

// Read once from the main data file.
class GlobalGameManager : public GameManager
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GlobalGameManager, GameManager)
public:
    GlobalGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : GameManager(allocator, mode) {}
    const char* GetName() const override { return GetClassName(); }
};

// Comes with each loaded level.
class LevelGameManager : public GameManager
{
    REGISTER_DERIVED_ABSTRACT_CLASS(LevelGameManager, GameManager)
public:
    LevelGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : GameManager(allocator, mode) {}
    const char* GetName() const override { return GetClassName(); }
};

// Always true in this system: callers take their playing branch.
bool IsWorldPlaying();
