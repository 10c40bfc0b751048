/*
 * Log messages, from whichever thread logs them, are appended by a static callback to one
 * mutex-guarded list shared by all instances, so recorders must not overlap in lifetime.
 */
#pragma once
#include "Runtime/Utilities/LogAssert.h"

#include <mutex>
#include <string>
#include <vector>

// Collects the messages of the log sink for the lifetime of the object.
class LogRecorder
{
public:
    // The list outlives each recorder, so it is emptied before the callback is installed.
    LogRecorder() { Messages().clear(); SetLogCallback(&Record, true); }
    ~LogRecorder() { SetLogCallback(nullptr, false); }

    std::vector<std::string> Get() { std::lock_guard<std::mutex> l(Lock()); return Messages(); }
    // Counts whole-message matches, not substrings, on Get()'s copy, so logging threads aren't
    // blocked during the comparison.
    int CountOf(const std::string& text)
    {
        int n = 0;
        for (const std::string& m : Get())
            n += m == text;
        return n;
    }
    void Clear() { std::lock_guard<std::mutex> l(Lock()); Messages().clear(); }

private:
    static std::vector<std::string>& Messages() { static std::vector<std::string> m; return m; }
    static std::mutex& Lock() { static std::mutex m; return m; }
    static void Record(const std::string& message, const std::string&, LogType)
    {
        std::lock_guard<std::mutex> l(Lock());
        Messages().push_back(message);
    }
};
