#pragma once
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <string>
#include <vector>

// The one managed runtime of this test program, started before the first
// test through a MonoManager read from a data folder: the engine assembly
// (image 0), an unused slot and the test scripts (image 2).
MonoImage* EngineImage();
const std::string& TestDataFolder();
MonoImage* TestScriptsImage();
MonoMethod* TestMethod(const char* className, const char* methodName, int parameterCount);
MonoObject* CallTestMethod(const char* className, const char* methodName, void** arguments, int parameterCount);
std::string CallTestMethodForString(const char* className, const char* methodName, void** arguments, int parameterCount);

// Every log entry made while it lives, with its location and mode.
struct LogEntry
{
    std::string message;
    std::string trace; // the stack trace handed to the log callback
    std::string file;
    int line;
    int mode;
    int instanceID;
};

class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();
    const std::vector<LogEntry>& Entries() const;
    // The entries whose message contains the text.
    std::vector<LogEntry> Containing(const std::string& text) const;

private:
    FILE* m_Null;
};

// The line number of the first line of the source file containing the marker.
int LineOfMarker(const std::string& file, const std::string& marker);
