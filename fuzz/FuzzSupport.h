#pragma once
// What every fuzz target needs before its first input: the engine's classes
// registered once, and a quiet log (bad input is meant to log; printing
// every message would slow the fuzzer down to a crawl).
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/EngineClasses.h"

#include <cstdio>

inline void PrepareFuzzTarget(bool registerClasses)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static FILE* null = fopen("/dev/null", "w");
    SetLogConsoleStreams(null, null);
    if (registerClasses)
        RegisterEngineClassesOnce();
}
