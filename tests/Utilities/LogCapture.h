#pragma once
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <string>
#include <vector>

// Records every message that reaches the log sink while it lives, and keeps
// the console quiet.
class LogCapture
{
public:
    LogCapture()
    {
        Messages().clear();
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
    const std::vector<std::string>& Get() const { return Messages(); }
    size_t Count() const { return Messages().size(); }
    size_t CountContaining(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& m : Messages())
            n += m.find(part) != std::string::npos;
        return n;
    }
    void Clear() { Messages().clear(); }

private:
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    static void Record(const std::string& message, const std::string&, LogType) { Messages().push_back(message); }
    FILE* m_Null = nullptr;
};
