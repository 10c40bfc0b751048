#pragma once
// What every fuzz target needs before its first input: the engine's classes
// registered once, and a quiet log (bad input is meant to log; printing
// every message would slow the fuzzer down to a crawl).
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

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

// A folder of the target's own for the files it reads its inputs from, made
// at the first call and removed as the program ends: memory-backed when
// there is one, as every input is written (and some synced). Empty when
// none could be made.
inline const std::string& FuzzScratchFolder(const char* name)
{
    static const ScratchFolder folder(std::string(name) + "-fuzz", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    return folder.Path();
}

// The input as the whole of a file; false when it cannot be written.
inline bool WriteFuzzFile(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}
