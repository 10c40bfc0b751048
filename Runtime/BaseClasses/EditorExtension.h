#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

// Between Object and game objects, components and named assets.
class EditorExtension : public Object
{
    REGISTER_DERIVED_CLASS(EditorExtension, Object)
public:
    EditorExtension(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator, mode) {}
    virtual bool IsPrefabAsset() const { return false; }
};
