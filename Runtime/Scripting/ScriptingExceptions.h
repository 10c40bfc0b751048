#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

#include <string>

// Raising managed exceptions from internal calls. The message is formatted
// with printf rules into 5120 bytes (at most 5119 characters survive); the
// exception unwinds into the managed caller and these do not return, so the
// caller must hold nothing that needs a destructor at that point.
const int kMaxScriptingExceptionMessage = 5120;
[[noreturn]] void RaiseNullException();
[[noreturn]] void RaiseNullReferenceFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSystemException(const char* className, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void RaiseVexelException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The managed exception object that the raise functions throw, not thrown:
// for callers that must raise after their own clean-up.
MonoException* CreateFormattedException(const char* nameSpace, const char* className, const char* format, ...) __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseScriptingException(MonoException* exception);

// One log entry for an exception that script code threw into the engine:
// message, post-processed trace and the project location of the throw.
void LogScriptingException(ScriptingObjectPtr exception, int contextInstanceID);

// Cleans a raw trace up through the managed StackTraceUtility; empty when
// that is unavailable or fails.
std::string PostprocessStackTrace(const std::string& stackTrace);

// The project file and line of a processed trace: the first "(at file:line)"
// entry when it is inside the current directory or relative, else the first
// relative one, else the first; empty and -1 without any entry.
void ExtractFileAndLine(const std::string& stackTrace, std::string& file, int& line);

// Errors logged while script code runs (a script's own Debug.LogError, a
// call the engine refuses) get the scripts' call stack as their trace, so
// that they name the script. Installed with the managed tables.
void InstallScriptStackInErrorLogs();
