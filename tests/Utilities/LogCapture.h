#pragma once
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// Records every message that reaches the log sink while it lives, from any
// thread, and keeps the console quiet.
class LogCapture
{
public:
    LogCapture()
    {
        Clear();
        m_Null = fopen("/dev/null", "w");
        SetLogConsoleStreams(m_Null, m_Null);
        SetLogCallback(&Record, true);
    }
    ~LogCapture()
    {
        SetLogCallback(nullptr, false);
        SetLogConsoleStreams(nullptr, nullptr);
        if (m_Null)
            fclose(m_Null);
    }
    std::vector<std::string> Get() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        return Messages();
    }
    size_t Count() const { return Get().size(); }
    size_t CountContaining(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& m : Get())
            n += m.find(part) != std::string::npos;
        return n;
    }
    int CountOf(const std::string& text) const
    {
        int n = 0;
        for (const std::string& m : Get())
            n += m == text;
        return n;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(Lock());
        Messages().clear();
    }

private:
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    static std::mutex& Lock()
    {
        static std::mutex mutex;
        return mutex;
    }
    static void Record(const std::string& message, const std::string&, LogType)
    {
        std::lock_guard<std::mutex> lock(Lock());
        Messages().push_back(message);
    }
    FILE* m_Null = nullptr;
};
