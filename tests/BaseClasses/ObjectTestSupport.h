#pragma once
#include <string>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

// Registers the engine's classes once per test process, as start-up does.
inline void EnsureEngineClassesRegistered()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
}

