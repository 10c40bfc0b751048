#pragma once
#include <string>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"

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

// Collects the log lines written while it lives.
struct LogCapture
{
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Callback(const std::string& message, const std::string&, LogType) { Lines().push_back(message); }
    LogCapture()
    {
        Lines().clear();
        SetLogCallback(&Callback, true);
    }
    ~LogCapture() { SetLogCallback(nullptr, true); }
    size_t Count(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& l : Lines())
            if (l.find(part) != std::string::npos)
                ++n;
        return n;
    }
};
