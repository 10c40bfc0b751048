#pragma once
// The one log capture of the tests: records every message that reaches the
// log sink while it lives, from any thread (the sink may call from workers,
// so the list is guarded), and keeps the console quiet.
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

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
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the messages so far, in order.
    static std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(Lock());
        return Messages();
    }
    std::vector<std::string> Get() const { return Lines(); }
    size_t Count() const { return Get().size(); }
    // Messages containing the text.
    size_t Count(const std::string& part) const { return CountContaining(part); }
    size_t CountContaining(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& m : Get())
            n += m.find(part) != std::string::npos;
        return n;
    }
    bool Contains(const std::string& part) const { return CountContaining(part) != 0; }
    // Messages equal to the text.
    int CountOf(const std::string& text) const
    {
        int n = 0;
        for (const std::string& m : Get())
            n += m == text;
        return n;
    }
    // Messages starting with the text, in order.
    static std::vector<std::string> StartingWith(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(Lock());
        std::vector<std::string> found;
        for (const std::string& m : Messages())
            if (m.compare(0, prefix.size(), prefix) == 0)
                found.push_back(m);
        return found;
    }
    static void Clear()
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
