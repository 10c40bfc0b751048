#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Tags.h"

// The project's tags and layers as "mainData" stores them. The manager holds
// no names itself: reading it rebuilds the process-wide tables of Tags.h,
// writing it stores them.
class TagManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TagManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(TagManager)
public:
    TagManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~TagManager() override;
};

TagManager& GetTagManager();
TagManager* GetTagManagerPtr();
