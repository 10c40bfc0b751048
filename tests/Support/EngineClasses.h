#pragma once
// Tests that write or read the engine's own classes register them all, once
// per test program.
#include "Runtime/BaseClasses/BaseObject.h"

inline void RegisterEngineClassesOnce()
{
    static bool done = false;
    if (!done)
    {
        done = true;
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }
}
