#pragma once
// The one log capture of the tests: records every message that reaches the
// log sink while it lives, from any thread (the sink may call from workers,
// so the list is guarded), and keeps the console quiet.
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// A message with the place it was logged from.
struct LoggedLine
{
    std::string message;
    std::string file;
    int line;
    int mode;
    int objectInstanceID;
};

class LogCapture
{
public:
    LogCapture()
    {
        Clear();
        m_Null = fopen("/dev/null", "w");
        SetLogConsoleStreams(m_Null, m_Null);
        SetLogCallback(&Record, true);
        // The places come through the preprocess hook, which the managed
        // runtime may use too: it is chained, and put back when still ours.
        if (LogPreprocessCallback current = GetLogPreprocessCallback(); current != &RecordPlace)
        {
            Previous() = current;
            SetLogPreprocessCallback(&RecordPlace);
        }
    }
    ~LogCapture()
    {
        if (GetLogPreprocessCallback() == &RecordPlace)
            SetLogPreprocessCallback(Previous());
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
        Places().clear();
    }
    // A copy of the messages so far with their places, in order.
    static std::vector<LoggedLine> Placed()
    {
        std::lock_guard<std::mutex> lock(Lock());
        return Places();
    }
    // "line:message" of every message, in order.
    static std::vector<std::string> Summary()
    {
        std::vector<std::string> out;
        for (const LoggedLine& l : Placed())
            out.push_back(std::to_string(l.line) + ":" + l.message);
        return out;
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
    static std::vector<LoggedLine>& Places()
    {
        static std::vector<LoggedLine> places;
        return places;
    }
    static LogPreprocessCallback& Previous()
    {
        static LogPreprocessCallback previous = nullptr;
        return previous;
    }
    static void Record(const std::string& message, const std::string&, LogType)
    {
        std::lock_guard<std::mutex> lock(Lock());
        Messages().push_back(message);
    }
    static void RecordPlace(const std::string& message, std::string& callbackTrace, std::string& consoleTrace, int errorNumber, std::string& file,
                            int& line, int mode, int objectInstanceID)
    {
        if (LogPreprocessCallback previous = Previous())
            previous(message, callbackTrace, consoleTrace, errorNumber, file, line, mode, objectInstanceID);
        std::lock_guard<std::mutex> lock(Lock());
        Places().push_back(LoggedLine{message, file, line, mode, objectInstanceID});
    }
    FILE* m_Null = nullptr;
};
