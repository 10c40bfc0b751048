/*
 * Routes log entries and console prints to callbacks and stdio streams. An entry gets a type from
 * its mode bits, is counted, passes the script trace, preprocess and log callbacks in that order,
 * and is then printed with its location. The settings are atomics that the setters replace, and a
 * thread-specific guard drops entries logged from inside a callback. In brief mode the terminal
 * gets the shorter text and the detail stream the full one.
 */
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/LogTerminal.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
    // Function-local statics: the sink may be called during static
    // initialisation of other units.
    ThreadSpecificValue& ReentrancyGuard()
    {
        static ThreadSpecificValue guard;
        return guard;
    }

    std::atomic<LogCallback> gLogCallback{nullptr};
    std::atomic<bool> gLogCallbackThreaded{false};
    std::atomic<LogPreprocessCallback> gPreprocessCallback{nullptr};
    std::atomic<LogPreprocessCallback> gScriptTraceCallback{nullptr};
    std::atomic<bool (*)()> gConsoleOpenQuery{nullptr};
    std::atomic<bool> gConsoleOpen{false};
    std::atomic<FILE*> gOpenStream{nullptr};
    std::atomic<FILE*> gClosedStream{nullptr};
    std::atomic<FILE*> gErrorStream{nullptr};
    std::atomic<bool> gTerminalBrief{false};
    std::atomic<FILE*> gDetailStream{nullptr};
    // Indexed by LogType, so kLogTypeException has to remain the highest value.
    std::atomic<int> gLogCounts[kLogTypeException + 1];

    // The query is asked on each call until it first says yes, and not again after that. An unset
    // stream falls back to stdout while the console is open and to stderr before.
    FILE* ConsoleStream()
    {
        if (!gConsoleOpen.load())
        {
            bool (*query)() = gConsoleOpenQuery.load();
            if (query && query())
                gConsoleOpen.store(true); // once open it stays open
        }
        if (gConsoleOpen.load())
        {
            FILE* f = gOpenStream.load();
            return f ? f : stdout;
        }
        FILE* f = gClosedStream.load();
        return f ? f : stderr;
    }

    void StreamVPrintf(FILE* stream, const char* format, va_list args)
    {
        vfprintf(stream, format, args);
        // Flushed on each print, so the text has left the buffer even if the process dies right
        // after.
        fflush(stream);
    }

    // The console's text, and in a brief terminal's program a whole copy
    // of it in the detail stream.
    void ConsoleVPrintf(const char* format, va_list args, bool detail)
    {
        const bool brief = gTerminalBrief.load();
        // Outside brief mode no copy is made, and a null detail stream just drops it.
        if (FILE* copy = brief ? gDetailStream.load() : nullptr)
        {
            va_list again;
            // vfprintf uses up the argument list, and args may still be printed to the console
            // below, so the copy needs its own list.
            va_copy(again, args);
            StreamVPrintf(copy, format, again);
            va_end(again);
        }
        // Only detail text in brief mode stays off the console.
        if (!brief || !detail)
            StreamVPrintf(ConsoleStream(), format, args);
    }

    // Errors, failed assertions and exceptions go to the error stream when
    // one is set, whatever the console's state; the rest to the console.
    FILE* EntryStream(LogType type)
    {
        // Fetched even when the error stream wins, so the console query still runs for errors.
        FILE* stream = ConsoleStream();
        FILE* errors = gErrorStream.load();
        if (errors && (type == kLogTypeError || type == kLogTypeAssert || type == kLogTypeException))
            return errors;
        return stream;
    }

    void StreamPrintf(FILE* stream, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        vfprintf(stream, format, args);
        va_end(args);
        fflush(stream);
    }
}

// The first matching group wins, so the order matters: a mode with both kScriptingException and
// kError is an exception, and one with kError and kAssert is an error. A mode with none of these
// bits is a plain log.
LogType LogTypeForMode(int mode)
{
    if (mode & kScriptingException)
        return kLogTypeException;
    if (mode & (kError | kFatal | kAssetImportError | kScriptingError | kScriptCompileError | kStickyError))
        return kLogTypeError;
    if (mode & kAssert)
        return kLogTypeAssert;
    if (mode & (kAssetImportWarning | kScriptingWarning | kScriptCompileWarning))
        return kLogTypeWarning;
    return kLogTypeLog;
}

namespace
{
void LogEntryWithTraces(const std::string& message, const std::string& initialCallbackTrace, const std::string& initialConsoleTrace,
                        int errorNumber, const char* file, int line, int mode, int objectInstanceID)
{
    LogType type = LogTypeForMode(mode);
    // Counted before the guard, so entries that the guard drops still show in GetLogCount. Relaxed
    // order is enough for a plain tally.
    gLogCounts[type].fetch_add(1, std::memory_order_relaxed);

    // The guard comes before the preprocess callback too: a callback that
    // logs would otherwise call itself until the stack runs out.
    ThreadSpecificValue& guard = ReentrancyGuard();
    if (guard.GetValue() != nullptr)
        return;
    // Any non-null value marks the guard as taken. Each return below must set it back to null, or
    // later entries on this thread would be dropped.
    guard.SetValue(reinterpret_cast<void*>(1));

    std::string callbackTrace = initialCallbackTrace;
    std::string consoleTrace = initialConsoleTrace;
    // A std::string must not be built from a null pointer, so a missing file name becomes empty.
    std::string fileName = file ? file : "";
    if (LogPreprocessCallback script = gScriptTraceCallback.load())
        script(message, callbackTrace, consoleTrace, errorNumber, fileName, line, mode, objectInstanceID);
    if (LogPreprocessCallback pre = gPreprocessCallback.load())
        pre(message, callbackTrace, consoleTrace, errorNumber, fileName, line, mode, objectInstanceID);

    if (LogCallback callback = gLogCallback.load())
    {
        // A callback not registered as threaded is called only on the main thread. Entries from
        // other threads skip it but are still printed.
        if (gLogCallbackThreaded.load() || Thread::CurrentThreadIsMainThread())
            callback(std::string(message), std::string(callbackTrace), type);
    }

    std::string text = message;
    text += "\n";
    text += consoleTrace;
    bool hasBreak = text.find('\n') != std::string::npos;
    long lineNumber = line;
    FILE* stream = EntryStream(type);
    if (gTerminalBrief.load())
    {
        // The terminal gets the message and its trace; where it was logged
        // from goes to the detail stream with the rest.
        std::string brief = text;
        // Message "a" with trace "b" makes "a\nb", which still needs its line end; without a trace
        // the text already ends in one.
        if (brief.back() != '\n')
            brief += "\n";
        StreamPrintf(stream, "%s", brief.c_str());
        // From here on the same entry, now with its location, goes to the detail stream instead of
        // the terminal.
        stream = gDetailStream.load();
        if (stream == nullptr)
        {
            guard.SetValue(nullptr);
            return;
        }
    }
    // An error number of 0 means there is none, and the Error field is left out.
    if (errorNumber == 0)
    {
        if (hasBreak)
            StreamPrintf(stream, "%s \n(Filename: %s Line: %li)\n\n", text.c_str(), fileName.c_str(), lineNumber);
        else
            StreamPrintf(stream, "%s (Filename: %s Line: %li)\n", text.c_str(), fileName.c_str(), lineNumber);
    }
    else
    {
        if (hasBreak)
            StreamPrintf(stream, "%s \n(Error: %li Filename: %s Line: %li)\n\n", text.c_str(), (long)errorNumber, fileName.c_str(), lineNumber);
        else
            StreamPrintf(stream, "%s (Error: %li Filename: %s Line: %li)\n", text.c_str(), (long)errorNumber, fileName.c_str(), lineNumber);
    }

    guard.SetValue(nullptr);
}
} // namespace

void LogStringWithLocation(const std::string& message, int errorNumber, const char* file, int line, int mode, int objectInstanceID, int identifier)
{
    LogEntryWithTraces(message, std::string(), std::string(), errorNumber, file, line, mode, objectInstanceID);
}

void PrintLogEntry(const std::string& message, const std::string& processedTrace, const std::string& rawTrace,
                   int errorNumber, const char* file, int line, int mode, int objectInstanceID, int identifier)
{
    LogEntryWithTraces(message, processedTrace, processedTrace, errorNumber, file, line, mode, objectInstanceID);
}

void LogMessageWithLocation(const char* message, int errorNumber, const char* file, int line, int mode, int objectInstanceID, int identifier)
{
    // A null message is logged as an empty one.
    LogStringWithLocation(std::string(message ? message : ""), errorNumber, file, line, mode, objectInstanceID, identifier);
}

void PrintConsoleMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Not marked as detail, so it reaches the console in either mode.
    ConsoleVPrintf(format, args, false);
    va_end(args);
}

void PrintConsoleDetail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Marked as detail: in brief mode it goes to the detail stream alone, otherwise it prints just
    // as PrintConsoleMessage does.
    ConsoleVPrintf(format, args, true);
    va_end(args);
}

void SetLogTerminalBrief(bool brief, FILE* detailStream)
{
    // The stream is stored before the flag, so a thread that sees brief mode switched on also
    // finds its stream.
    gDetailStream.store(detailStream);
    gTerminalBrief.store(brief);
}

void SetLogCallback(LogCallback callback, bool threaded)
{
    // The threading rule is stored first, so a thread that picks up the new callback does not
    // apply the previous callback's rule to it.
    gLogCallbackThreaded.store(threaded);
    gLogCallback.store(callback);
}

int GetLogCount(LogType type)
{
    // The range check keeps the index inside the array; other values give 0.
    return type >= kLogTypeError && type <= kLogTypeException ? gLogCounts[type].load(std::memory_order_relaxed) : 0;
}

void SetLogPreprocessCallback(LogPreprocessCallback callback)
{
    gPreprocessCallback.store(callback);
}

void SetLogScriptTraceCallback(LogPreprocessCallback callback)
{
    gScriptTraceCallback.store(callback);
}

LogPreprocessCallback GetLogPreprocessCallback()
{
    return gPreprocessCallback.load();
}

void SetLogConsoleOpenQuery(bool (*isOpen)())
{
    // A new query does not undo an earlier yes: once the console has counted as open, it is not
    // asked.
    gConsoleOpenQuery.store(isOpen);
}

void SetLogConsoleStreams(FILE* openStream, FILE* closedStream)
{
    // Null for either stream restores its default, stdout or stderr.
    gOpenStream.store(openStream);
    gClosedStream.store(closedStream);
}

void SetLogErrorStream(FILE* errorStream)
{
    // Null sends errors, assertions and exceptions back to the console's stream.
    gErrorStream.store(errorStream);
}
