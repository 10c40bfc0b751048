#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"

// A registered class without fields, standing in for a class whose own
// implementation is not there yet. Its C++ base is the nearest implemented
// class on its registry base chain; its registry base is the real one.
#define THIN_CLASS(NAME, CPPBASE, BASEID, ABSTRACT)                                             \
    namespace                                                                                   \
    {                                                                                           \
    class Thin_##NAME : public CPPBASE                                                          \
    {                                                                                           \
    public:                                                                                     \
        typedef CPPBASE Super;                                                                  \
        Thin_##NAME(BaseAllocator* allocator, ObjectCreationMode mode) : CPPBASE(allocator, mode) {} \
        static int GetClassIDStatic() { return ClassID_##NAME; }                                \
        static const char* GetClassStringStatic() { return #NAME; }                             \
        static bool IsAbstractStatic() { return ABSTRACT; }                                     \
        int GetClassID() const override { return ClassID_##NAME; }                              \
        static Object* ProduceInstance(BaseAllocator* allocator, ObjectCreationMode mode)       \
        {                                                                                       \
            return ObjectRegistryDetail::Produce<Thin_##NAME>(allocator, mode);                 \
        }                                                                                       \
    };                                                                                          \
    }                                                                                           \
    IMPLEMENT_CLASS_REGISTRATION_(Thin_##NAME, NAME, BASEID, nullptr, nullptr)
