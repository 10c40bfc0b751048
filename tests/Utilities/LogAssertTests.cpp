/*
 * Drives the log sink with in-memory streams in place of the console and compares the text that
 * comes out. An entry goes in with a mode, which decides its LogType and its stream; a preprocess
 * callback may replace its trace, file and line, and a log callback gets the message, a trace and
 * the type. Streams and callbacks are process-wide state, so a test that sets them clears them
 * again before it ends. Two further tests cover the recursive mutex and the per-thread value.
 */
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/LogTerminal.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Threads/Mutex.h"

#include <gtest/gtest.h>
#include "tests/Support/FreshProcess.h"
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Captures what the sink prints on the open and the closed console.
    struct ConsoleCapture
    {
        // The buffers are declared ahead of the streams because members initialise in declaration
        // order: open_memstream stores the addresses of these variables and fills them in, so a
        // later initialiser would wipe them.
        char* openBuf = nullptr; size_t openLen = 0;
        char* closedBuf = nullptr; size_t closedLen = 0;
        FILE* open = open_memstream(&openBuf, &openLen);
        FILE* closed = open_memstream(&closedBuf, &closedLen);
        ConsoleCapture() { SetLogConsoleStreams(open, closed); }
        ~ConsoleCapture()
        {
            // The log must let go of both streams before they are closed. The buffers are freed
            // last, as fclose may still write to them and the memory belongs to the caller.
            SetLogConsoleStreams(nullptr, nullptr);
            fclose(open); fclose(closed);
            free(openBuf); free(closedBuf);
        }
        // A memory stream's buffer pointer and length are sure to be up to date only after a flush
        // or a close, so each read flushes first.
        std::string Open() { fflush(open); return std::string(openBuf, openLen); }
        std::string Closed() { fflush(closed); return std::string(closedBuf, closedLen); }
    };

    bool gPlayerSettingsExist = false;
    bool PlayerSettingsExist() { return gPlayerSettingsExist; }

    std::vector<std::pair<std::string, LogType>> gReceived;
    void RecordingCallback(const std::string& message, const std::string&, LogType type)
    {
        gReceived.emplace_back(message, type);
    }
    // Logs again from within the callback; if the sink let that through, each nested entry would
    // call back here without end.
    void ReentrantCallback(const std::string& message, const std::string&, LogType type)
    {
        gReceived.emplace_back(message, type);
        LogMessageWithLocation("nested", 0, "inner", 1, kError);
    }
}

TEST(LogAssert, ModeClassifiesIntoLogType)
{
    // The cases fix the order of precedence: 0x20001 | 0x2 | 0x200 carries the error, assertion
    // and warning bits as well, yet counts as an exception. Single bits matter too: 0x4 is a plain
    // log, while 0x44 is an error.
    struct { int mode; LogType type; } cases[] = {
        {0x1, kLogTypeError}, {0x8011, kLogTypeError}, {0x4100, kLogTypeError}, {0x44, kLogTypeError},
        {0x804, kLogTypeError}, {0x2000, kLogTypeError}, {0x2, kLogTypeAssert}, {0x4200, kLogTypeWarning},
        {0x80, kLogTypeWarning}, {0x1000, kLogTypeWarning}, {0x4400, kLogTypeLog}, {0x4, kLogTypeLog},
        {0x4000, kLogTypeLog}, {0x20000, kLogTypeException}, {0x20001 | 0x2 | 0x200, kLogTypeException},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.type, LogTypeForMode(c.mode)) << std::hex << c.mode;
}

TEST(LogAssert, FormatsWithAndWithoutErrorNumber)
{
    // The format is the same whichever stream the console is on; the console
    // is left as it is, since once open it stays open for the process.
    ConsoleCapture capture;
    LogMessageWithLocation("Could not open", 0, "Runtime/Utilities/File", 281, kError);
    LogMessageWithLocation("Disk full", 28, "Runtime/Utilities/File", 90, 0x8011);
    // Error number 0 leaves the number out and 28 puts it in front of the file name. The entries
    // go to just one of the two streams, so joining them gives the text whichever is in use.
    EXPECT_EQ("Could not open\n \n(Filename: Runtime/Utilities/File Line: 281)\n\n"
              "Disk full\n \n(Error: 28 Filename: Runtime/Utilities/File Line: 90)\n\n",
              capture.Open() + capture.Closed());
}

namespace
{
    int gPreprocessCalls = 0;
    std::string gCallbackTrace;
    // The references are the way back into the entry: what is written to the two traces, the file
    // and the line is what the callback and the console get.
    void TracingPreprocess(const std::string& message, std::string& callbackTrace, std::string& consoleTrace,
                           int, std::string& file, int& line, int, int)
    {
        ++gPreprocessCalls;
        // Logging from here must neither recurse nor print.
        LogMessageWithLocation("from preprocess", 0, "pre", 1, kError);
        callbackTrace = "managed trace";
        consoleTrace = "at Script.Update ()\n";
        file = "Assets/Script.cs";
        line = 7;
    }
    void TraceCallback(const std::string& message, const std::string& callbackTrace, LogType)
    {
        gCallbackTrace = callbackTrace;
    }
}

TEST(LogAssert, PreprocessCallbackSuppliesTracesFileAndLine)
{
    ConsoleCapture capture;
    gPreprocessCalls = 0;
    SetLogPreprocessCallback(TracingPreprocess);
    SetLogCallback(TraceCallback, true);
    LogMessageWithLocation("Null reference", 0, "Runtime/Mono/MonoScript", 120, 0x4100);
    SetLogCallback(nullptr, false);
    SetLogPreprocessCallback(nullptr);
    // One call for one entry: the message logged from inside the preprocess did not start a second
    // round.
    EXPECT_EQ(1, gPreprocessCalls);
    EXPECT_EQ("managed trace", gCallbackTrace);
    EXPECT_EQ("Null reference\nat Script.Update ()\n \n(Filename: Assets/Script.cs Line: 7)\n\n",
              capture.Open() + capture.Closed());
}

TEST(LogAssert, EntryWithItsOwnTraceHandsItToTheCallbackAndPrintsItUnderTheMessage)
{
    ConsoleCapture capture;
    gCallbackTrace.clear();
    SetLogCallback(TraceCallback, true);
    PrintLogEntry("NullReferenceException", "Script.Update () (at Assets/Script.cs:7)\n", "raw frames", 0,
                  "Assets/Script.cs", 7, 0x20104);
    SetLogCallback(nullptr, false);
    // The second argument reaches both the callback and the console; the third, "raw frames",
    // shows up in neither.
    EXPECT_EQ("Script.Update () (at Assets/Script.cs:7)\n", gCallbackTrace);
    EXPECT_EQ("NullReferenceException\nScript.Update () (at Assets/Script.cs:7)\n \n(Filename: Assets/Script.cs Line: 7)\n\n",
              capture.Open() + capture.Closed());
}

namespace
{
void PrintBeforeAndAfterTheConsoleOpens()
{
    ConsoleCapture capture;
    gPlayerSettingsExist = false;
    // The answer is false for the first print, which lands on the closed stream, and true for the
    // second, which switches to the open one. After that a false answer no longer matters.
    SetLogConsoleOpenQuery(PlayerSettingsExist);
    PrintConsoleMessage("No mainData file was found, quitting player!\n");
    EXPECT_EQ("", capture.Open());
    EXPECT_EQ("No mainData file was found, quitting player!\n", capture.Closed());

    gPlayerSettingsExist = true;
    PrintConsoleMessage("%d frames\n", 3);
    gPlayerSettingsExist = false; // once chosen the console stays open
    PrintConsoleMessage("still here\n");
    EXPECT_EQ("3 frames\nstill here\n", capture.Open());
    SetLogConsoleOpenQuery(nullptr);
}
} // namespace

// Once chosen the console stays open: only a fresh process shows it closed.
TEST(LogAssert, EarlyOutputGoesToStandardErrorUntilPlayerSettingsExist)
{
    EXPECT_IN_FRESH_PROCESS(PrintBeforeAndAfterTheConsoleOpens());
}

TEST(LogAssert, ReentrantCallIsDroppedAndCallbackGetsType)
{
    ConsoleCapture capture;
    gReceived.clear();
    SetLogCallback(ReentrantCallback, false);
    LogMessageWithLocation("outer", 0, "f", 2, 0x4200);
    SetLogCallback(nullptr, false);
    ASSERT_EQ(1u, gReceived.size());
    EXPECT_EQ("outer", gReceived[0].first);
    EXPECT_EQ(kLogTypeWarning, gReceived[0].second);
    std::string all = capture.Open() + capture.Closed();
    EXPECT_EQ(std::string::npos, all.find("nested"));
    EXPECT_NE(std::string::npos, all.find("outer"));
}

TEST(LogAssert, NonThreadedCallbackSkippedOffMainThread)
{
    ConsoleCapture capture;
    gReceived.clear();
    // With false the callback is skipped for a worker thread, but the console still gets the
    // worker's text. With true it also runs for the worker.
    SetLogCallback(RecordingCallback, false);
    std::thread([] { LogMessageWithLocation("from worker", 0, "w", 1, kError); }).join();
    EXPECT_TRUE(gReceived.empty());
    EXPECT_NE(std::string::npos, (capture.Open() + capture.Closed()).find("from worker"));

    SetLogCallback(RecordingCallback, true);
    std::thread([] { LogMessageWithLocation("threaded", 0, "w", 1, kError); }).join();
    SetLogCallback(nullptr, false);
    ASSERT_EQ(1u, gReceived.size());
    EXPECT_EQ("threaded", gReceived[0].first);
}

TEST(ThreadPrimitives, RecursiveMutexNeedsEveryUnlock)
{
    Mutex m;
    m.Lock();
    m.Lock();
    EXPECT_FALSE(m.IsLocked()); // the owner gets false
    m.Unlock();
    bool otherSawLocked = false;
    // The question has to come from another thread, as the owner gets false even while it holds
    // the lock. Two locks and one unlock leave the mutex held; the second unlock frees it.
    std::thread([&] { otherSawLocked = m.IsLocked(); }).join();
    EXPECT_TRUE(otherSawLocked);
    m.Unlock();
    std::thread([&] { otherSawLocked = m.IsLocked(); }).join();
    EXPECT_FALSE(otherSawLocked);
}

TEST(ThreadPrimitives, ThreadSpecificValueIsPerThread)
{
    ThreadSpecificValue v;
    v.SetValue(reinterpret_cast<void*>(42));
    // Starts as a non-null value so that the nullptr below can only come from the worker's own
    // read.
    void* seen = reinterpret_cast<void*>(1);
    std::thread([&] { seen = v.GetValue(); }).join();
    EXPECT_EQ(nullptr, seen);
    EXPECT_EQ(reinterpret_cast<void*>(42), v.GetValue());
}

// A program that keeps the trace apart (the player) gets errors, failed
// assertions and exceptions on its error stream, the rest on the console.
TEST(LogAssert, ErrorsGoToTheErrorStreamWhenOneIsSet)
{
    ConsoleCapture capture;
    char* errorsBuf = nullptr;
    size_t errorsLen = 0;
    FILE* errors = open_memstream(&errorsBuf, &errorsLen);
    SetLogErrorStream(errors);
    LogStringWithLocation("a trace line", 0, "Trace.cpp", 1, kLog, 0, 0);
    LogStringWithLocation("a warning", 0, "Trace.cpp", 2, kScriptingWarning, 0, 0);
    LogStringWithLocation("Failed to store screen shot", 0, "Shot.cpp", 3, kError, 0, 0);
    LogStringWithLocation("an assertion", 0, "Shot.cpp", 4, kAssert, 0, 0);
    LogStringWithLocation("an exception", 0, "Script.cs", 5, kScriptingException, 0, 0);
    SetLogErrorStream(nullptr);
    LogStringWithLocation("an error without one", 0, "Shot.cpp", 6, kError, 0, 0);
    fflush(errors);
    const std::string errorText(errorsBuf, errorsLen);
    fclose(errors);
    free(errorsBuf);
    const std::string consoleText = capture.Open() + capture.Closed();
    for (const char* line : {"Failed to store screen shot", "an assertion", "an exception"})
    {
        EXPECT_NE(std::string::npos, errorText.find(line)) << line;
        EXPECT_EQ(std::string::npos, consoleText.find(line)) << line;
    }
    for (const char* line : {"a trace line", "a warning", "an error without one"})
    {
        EXPECT_EQ(std::string::npos, errorText.find(line)) << line;
        EXPECT_NE(std::string::npos, consoleText.find(line)) << line;
    }
}

// A brief terminal: each entry's message and trace, errors apart as ever,
// no start-up detail and no code locations; the detail stream has the
// whole text as the console would have had it. Off again, all as before.
TEST(LogAssert, ABriefTerminalLeavesTheDetailToTheDetailStream)
{
    ConsoleCapture capture;
    char* errorsBuf = nullptr;
    size_t errorsLen = 0;
    FILE* errors = open_memstream(&errorsBuf, &errorsLen);
    char* detailBuf = nullptr;
    size_t detailLen = 0;
    FILE* detail = open_memstream(&detailBuf, &detailLen);
    SetLogErrorStream(errors);
    SetLogTerminalBrief(true, detail);
    PrintConsoleMessage("Renderer: soft\n");
    // While the terminal is brief this line goes to the detail stream alone; after the switch back
    // the same call prints on the console.
    PrintConsoleDetail("Mono path[%d] = '%s'\n", 0, "/data/Managed");
    LogStringWithLocation("a message", 0, "Script.cs", 12, kLog, 0, 0);
    // One entry, two forms: message and trace without a location on the error stream, and the same
    // with its location on the detail stream.
    PrintLogEntry("an exception", "at Script.Run ()\n", "", 0, "Script.cs", 30, kScriptingException);
    SetLogTerminalBrief(false, nullptr);
    PrintConsoleDetail("shown again\n");
    LogStringWithLocation("located again", 0, "Other.cpp", 7, kLog, 0, 0);
    SetLogErrorStream(nullptr);
    fflush(errors);
    fflush(detail);
    const std::string errorText(errorsBuf, errorsLen);
    const std::string detailText(detailBuf, detailLen);
    fclose(errors);
    fclose(detail);
    free(errorsBuf);
    free(detailBuf);
    const std::string consoleText = capture.Open() + capture.Closed();

    EXPECT_EQ("Renderer: soft\na message\nshown again\nlocated again\n \n(Filename: Other.cpp Line: 7)\n\n", consoleText);
    EXPECT_EQ("an exception\nat Script.Run ()\n", errorText);
    EXPECT_EQ("Renderer: soft\nMono path[0] = '/data/Managed'\na message\n \n(Filename: Script.cs Line: 12)\n\n"
              "an exception\nat Script.Run ()\n \n(Filename: Script.cs Line: 30)\n\n",
              detailText);
}
