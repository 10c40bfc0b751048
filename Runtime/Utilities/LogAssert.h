#pragma once
#include <cstdio>
#include <string>

// Mode bits of a log call. They classify the message (see the log types);
// none of them changes what is printed or stops the program.
enum LogMessageFlags
{
    kError = 0x1,
    kAssert = 0x2,
    kLog = 0x4,
    kFatal = 0x10,
    kAssetImportError = 0x40,
    kAssetImportWarning = 0x80,
    kScriptingError = 0x100,
    kScriptingWarning = 0x200,
    kScriptingLog = 0x400,
    kScriptCompileError = 0x800,
    kScriptCompileWarning = 0x1000,
    kStickyError = 0x2000,
    kMayIgnoreLineNumber = 0x4000,
    kReportBug = 0x8000,
    kScriptingException = 0x20000,
};

// What the script-side log callback receives.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

LogType LogTypeForMode(int mode);

void LogMessageWithLocation(const char* message, int errorNumber, const char* file, int line, int mode, int objectInstanceID = 0, int identifier = 0);
void LogStringWithLocation(const std::string& message, int errorNumber, const char* file, int line, int mode, int objectInstanceID = 0, int identifier = 0);

// A log entry that arrives with its stack traces already made (script
// exceptions): the log callback receives the processed trace beside the
// message, and the console prints it under the message. The raw trace is
// carried for a preprocess callback's sake; nothing here prints it.
void PrintLogEntry(const std::string& message, const std::string& processedTrace, const std::string& rawTrace,
                   int errorNumber, const char* file, int line, int mode, int objectInstanceID = 0, int identifier = 0);

// printf-style text on the console output, exactly as formatted.
void PrintConsoleMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

typedef void (*LogCallback)(const std::string& message, const std::string& callbackTrace, LogType type);
typedef void (*LogPreprocessCallback)(const std::string& message, std::string& callbackTrace, std::string& consoleTrace,
                                      int errorNumber, std::string& file, int& line, int mode, int objectInstanceID);

void SetLogCallback(LogCallback callback, bool threaded);

// Entries logged since the process started, by type. Every entry counts,
// also one dropped because it was logged from inside a log callback.
int GetLogCount(LogType type);
void SetLogPreprocessCallback(LogPreprocessCallback callback);
// The scripting layer's own step, run before the preprocess callback: kept
// apart from it so that whoever installs a preprocess callback (a test's
// recorder) neither loses nor must chain it.
void SetLogScriptTraceCallback(LogPreprocessCallback callback);
LogPreprocessCallback GetLogPreprocessCallback();

// The console stays closed until the player-settings manager exists (slot 0
// of the manager context). The manager context answers this query once it is
// built; until then the console is closed.
void SetLogConsoleOpenQuery(bool (*isOpen)());

// Text written while the console is closed is not thrown away: start-up
// failures ("No mainData file was found…") happen exactly then and must
// reach the person who started the program, so it goes to standard error.
// Tests may redirect both streams.
void SetLogConsoleStreams(FILE* openStream, FILE* closedStream);
// A program that keeps its output for the trace sends errors, failed
// assertions and exceptions here instead (null: the console, as above).
void SetLogErrorStream(FILE* errorStream);

#define LOG_AT(msg, mode, obj) LogStringWithLocation((msg), 0, __FILE__, __LINE__, (mode), (obj), 0)
// A message whose unit and line are documented is logged from exactly that
// unit (named as documented, without extension) and line, wherever our code
// that makes it lives; every other message is logged where it is made
// (LOG_AT above).
#define LOG_AT_UNIT(msg, mode, unit, line, obj) LogStringWithLocation((msg), 0, (unit), (line), (mode), (obj), 0)

// The instance ID a message concerns; 0 for no object. A function, so that
// passing `this` does not compare a pointer that cannot be null.
template<class T>
inline int LogObjectInstanceID(const T* object) { return object ? object->GetInstanceID() : 0; }

#define ErrorString(msg) LOG_AT(msg, kError, 0)
#define ErrorStringObject(msg, obj) LOG_AT(msg, kError, LogObjectInstanceID(obj))
#define WarningString(msg) LOG_AT(msg, kScriptingWarning, 0)
#define WarningStringObject(msg, obj) LOG_AT(msg, kScriptingWarning, LogObjectInstanceID(obj))
#define LogString(msg) LOG_AT(msg, kLog, 0)
#define FatalErrorString(msg) LOG_AT(msg, kError | kFatal | kReportBug, 0)
// A failed internal check: the condition is logged as an error and execution
// carries on.
#define AssertIf(cond) do { if (cond) LOG_AT("Assertion failed: " #cond, kError, 0); } while (0)
#define Assert(cond) do { if (!(cond)) LOG_AT("Assertion failed: " #cond, kError, 0); } while (0)
#define AssertString(msg) LOG_AT(msg, kError, 0)
