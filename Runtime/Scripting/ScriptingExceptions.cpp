/*
 * Turns printf-style messages into Mono exceptions thrown at the managed caller, and turns
 * exceptions that come out of managed code into log entries. The raise functions that take a
 * format share one builder, which cuts an overlong message at a character boundary, and one final
 * raise that does not return. For logging, a managed helper splits the exception into message and
 * raw stack, the stack is post-processed, and the result is scanned for a file and line. A
 * separate log callback supplies the current managed stack to errors that arrive without a trace.
 */
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
    // Drops a multi-byte character that the cut at the buffer's end split.
    void TrimSplitUTF8Tail(char* text, size_t length)
    {
        size_t lead = length;
        // Steps back over continuation bytes (10xxxxxx), four at most, so that text[lead - 1] is
        // the byte that should start the last character.
        while (lead > 0 && length - lead < 4 && ((unsigned char)text[lead - 1] & 0xC0) == 0x80)
            lead--;
        if (lead == 0)
            return;
        const unsigned char c = (unsigned char)text[lead - 1];
        // The lead byte tells the character's full length. With E2 82 left of a three-byte
        // character, lead - 1 is at E2, two bytes remain where three are needed, and the
        // terminator goes over E2; a complete character stays.
        const size_t needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length - (lead - 1) < needed)
            text[lead - 1] = 0;
    }

    // Reads args to the end, so a caller may pass a started list only once and still owns the
    // va_end.
    MonoException* CreateExceptionV(MonoImage* image, const char* nameSpace, const char* className, const char* format, va_list args)
    {
        char buffer[kMaxScriptingExceptionMessage];
        const int written = vsnprintf(buffer, sizeof(buffer), format, args);
        // vsnprintf returns the length the whole message would have had, so a result of 5120 or
        // more means a cut. The cast keeps the comparison signed; otherwise a negative error
        // result would count as a huge length.
        if (written >= (int)sizeof(buffer))
            TrimSplitUTF8Tail(buffer, sizeof(buffer) - 1);
        // The runtime makes no exception of a message that is not UTF-8;
        // the exception is still raised, without its message.
        MonoException* exception = mono_exception_from_name_msg(image, nameSpace, className, buffer);
        return exception ? exception : mono_exception_from_name_msg(image, nameSpace, className, "");
    }

    struct TraceEntry
    {
        std::string file;
        int line;
    };

    // Reads the "(at file:line" entry that starts at `from`; npos when none.
    std::string::size_type NextTraceEntry(const std::string& text, std::string::size_type from, TraceEntry& entry)
    {
        static const char kOpener[] = "(at ";
        std::string::size_type at = text.find(kOpener, from);
        if (at == std::string::npos)
            return std::string::npos;
        // In "Foo () (at Assets/A.cs:12)" the opener is at 7, so the file starts at 11 and the
        // colon is at 22. The entry becomes "Assets/A.cs" and 12, as atoi stops at the bracket,
        // and the next search starts at 23.
        std::string::size_type start = at + sizeof(kOpener) - 1;
        std::string::size_type colon = text.find(':', start);
        if (colon == std::string::npos)
        {
            // Without a colon the rest of the text is taken as the file, and returning the text's
            // size makes the next search find nothing.
            entry.file = text.substr(start);
            entry.line = 0;
            return text.size();
        }
        entry.file = text.substr(start, colon - start);
        entry.line = atoi(text.c_str() + colon + 1);
        return colon + 1;
    }

    bool IsRelative(const std::string& file)
    {
        // An empty file name counts as relative, so ExtractFileAndLine accepts such an entry as a
        // project location.
        return file.empty() || file[0] != '/';
    }

    std::string ClassNameOfObject(MonoObject* object)
    {
        return object ? mono_class_get_name(mono_object_get_class(object)) : "";
    }
}

MonoException* CreateFormattedException(const char* nameSpace, const char* className, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MonoException* exception = CreateExceptionV(mono_get_corlib(), nameSpace, className, format, args);
    va_end(args);
    return exception;
}

void RaiseScriptingException(MonoException* exception)
{
    mono_raise_exception(exception);
    abort(); // not reached: the runtime unwinds into the managed caller
}

void RaiseNullException()
{
    RaiseScriptingException(mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", ""));
}

void RaiseNullReferenceFormatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MonoException* exception = CreateExceptionV(mono_get_corlib(), "System", "NullReferenceException", format, args);
    // The list must be ended before the raise, because control does not come back here afterwards.
    va_end(args);
    RaiseScriptingException(exception);
}

void RaiseIndexOutOfRangeFormatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MonoException* exception = CreateExceptionV(mono_get_corlib(), "System", "IndexOutOfRangeException", format, args);
    va_end(args);
    RaiseScriptingException(exception);
}

void RaiseSystemException(const char* className, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MonoException* exception = CreateExceptionV(mono_get_corlib(), "System", className, format, args);
    va_end(args);
    RaiseScriptingException(exception);
}

void RaiseVexelException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MonoImage* engineImage = GetEngineScriptingImage();
    MonoException* exception;
    // The class is looked up before anything is formatted, since args can be read only once and a
    // failed first attempt could not be repeated with the fallback class.
    if (engineImage && mono_class_from_name(engineImage, "VexelEngine", "VexelException"))
        exception = CreateExceptionV(engineImage, "VexelEngine", "VexelException", format, args);
    else // the engine assembly is not loaded: still raise something scripts can catch
        exception = CreateExceptionV(mono_get_corlib(), "System", "Exception", format, args);
    va_end(args);
    RaiseScriptingException(exception);
}

std::string PostprocessStackTrace(const std::string& stackTrace)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->postprocessStacktrace == nullptr)
        return std::string();
    MonoString* text = CreateScriptingStringFromStdString(stackTrace);
    MonoBoolean strip = 1;
    // The runtime's invoke takes a reference argument as the object itself and a value type by
    // address, hence the & on strip alone.
    void* args[2] = {text, &strip};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(common->postprocessStacktrace, nullptr, args, &exception);
    if (exception)
    {
        // Only a console line is printed: LogScriptingException would call this function again for
        // the new exception's stack.
        PrintConsoleMessage("Failed to postprocess stacktrace\n");
        return std::string();
    }
    return MonoStringToStdString(reinterpret_cast<MonoString*>(result));
}

void ExtractFileAndLine(const std::string& stackTrace, std::string& file, int& line)
{
    TraceEntry first;
    std::string::size_type next = NextTraceEntry(stackTrace, 0, first);
    if (next == std::string::npos)
    {
        file.clear();
        line = -1;
        return;
    }
    // The first entry is stored now as the fallback, which stands if the loop below finds no
    // relative path.
    file = first.file;
    line = first.line;
    const std::string& currentDirectory = GetCurrentDirectory();
    // An empty directory would be a prefix of any path, so it is ruled out first.
    bool insideProject = !currentDirectory.empty() && first.file.compare(0, currentDirectory.size(), currentDirectory) == 0;
    if (insideProject || IsRelative(first.file))
        return;

    TraceEntry entry;
    // Given "/usr/lib/x.cs:5" outside the directory and then "Assets/A.cs:12", the loop replaces
    // the first with the second. Absolute paths after the first entry are passed over, even inside
    // the directory.
    while ((next = NextTraceEntry(stackTrace, next, entry)) != std::string::npos)
    {
        if (IsRelative(entry.file))
        {
            file = entry.file;
            line = entry.line;
            return;
        }
    }
}

namespace
{
    void AddScriptStackToErrors(const std::string&, std::string& callbackTrace, std::string& consoleTrace, int, std::string&, int&, int mode, int)
    {
        // An exception brings its own trace; the managed stack is read on
        // the main thread only, where scripts run.
        if (!consoleTrace.empty() || (mode & kScriptingException) != 0 || LogTypeForMode(mode) != kLogTypeError)
            return;
        if (!Thread::CurrentThreadIsMainThread() || !IsScriptingRuntimeInitialized())
            return;
        const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        if (common == nullptr || common->extractStackTrace == nullptr)
            return;
        MonoObject* exception = nullptr;
        MonoObject* trace = mono_runtime_invoke(common->extractStackTrace, nullptr, nullptr, &exception);
        if (exception != nullptr || trace == nullptr)
            return;
        // Outside script code there is no managed frame: no trace. The log
        // calls' own frames say nothing of the script.
        std::string text = MonoStringToStdString(reinterpret_cast<MonoString*>(trace));
        static const char kLogFrame[] = "VexelEngine.Debug:";
        size_t start = 0;
        // Drops leading lines that start with the log class, so
        // "VexelEngine.Debug:LogError(Object)\nPlayer:Update()" leaves "Player:Update()". The
        // newline test keeps a last line that has no line end; without it npos + 1 would wrap to 0
        // and the loop would never finish.
        while (text.compare(start, sizeof(kLogFrame) - 1, kLogFrame) == 0 && text.find('\n', start) != std::string::npos)
            start = text.find('\n', start) + 1;
        consoleTrace = text.substr(start);
        callbackTrace = consoleTrace;
    }
}

void InstallScriptStackInErrorLogs()
{
    // The callback checks the runtime and the class table on each run, so registering it needs
    // neither to be ready.
    SetLogScriptTraceCallback(&AddScriptStackToErrors);
}

void LogScriptingException(ScriptingObjectPtr exception, int contextInstanceID)
{
    MonoString* message = nullptr;
    MonoString* stack = nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common && common->extractStringFromException)
    {
        // The exception goes in as an object, while message and stack go in as addresses that the
        // managed method fills.
        void* args[3] = {exception, &message, &stack};
        MonoObject* secondException = nullptr;
        mono_runtime_invoke(common->extractStringFromException, nullptr, args, &secondException);
        // A failure while extracting is logged by class name only, without running the extraction
        // on the second exception, which could fail the same way again.
        if (secondException)
        {
            std::string text = "Couldn't extract exception string from exception (another exception of class '"
                + ClassNameOfObject(secondException) + "' was thrown while processing the stack trace)";
            LogStringWithLocation(text, 0, __FILE__, __LINE__, kError, contextInstanceID);
            return;
        }
    }

    std::string messageText = MonoStringToStdString(message);
    std::string stackText = MonoStringToStdString(stack);
    std::string processed;
    std::string file;
    int line = -1;
    if (!stackText.empty())
    {
        processed = PostprocessStackTrace(stackText);
        // The location comes from the processed trace, so when post-processing returns nothing the
        // entry is logged with an empty file and line -1.
        ExtractFileAndLine(processed, file, line);
    }

    // Both forms of the trace are handed on. The kScriptingException bit is what
    // AddScriptStackToErrors tests to leave an entry's trace alone, even when that trace is empty.
    PrintLogEntry(messageText, processed, stackText, 0, file.c_str(), line, kScriptingException | kScriptingError | kLog, contextInstanceID);
}
