/*
 * Tests how exceptions cross between native code and managed scripts, in both directions. Native
 * code raises exceptions that a script catches and reports as text; the other way round, an
 * exception thrown by a script is turned into a message, a trace and a source location and then
 * logged. The text steps in between, cleaning a raw trace and picking a file and line from it, are
 * tested on handmade strings. The log checks need a recorder that is created before the call under
 * test.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

namespace
{
    // The number selects which exception is raised. The script answers with the class name and the
    // message joined by a bar, so an exception without a message ends in the bar. The runtime
    // takes a value argument by address, hence the pointer to the local.
    std::string RaiseAndCatch(int which)
    {
        void* arguments[1] = {&which};
        return CallTestMethodForString("Thrower", "CatchRaise", arguments, 1);
    }

    const std::string kScripts = "./tests/Mono/Scripts/TestScripts.cs";
}

TEST(ScriptingExceptions, RaisedExceptionsReachTheScriptWithTheirClassAndMessage)
{
    EXPECT_EQ(RaiseAndCatch(1), "System.NullReferenceException|");
    EXPECT_EQ(RaiseAndCatch(2), "VexelEngine.VexelException|Tag: Enemy is not defined!");
    EXPECT_EQ(RaiseAndCatch(3), "System.IndexOutOfRangeException|Index 7 out of bounds.");
    // A longer message is cut at 5119 characters.
    EXPECT_EQ(RaiseAndCatch(0), "VexelEngine.VexelException|" + std::string(5119, 'x'));
    // The cut never leaves half a character, and text that is not UTF-8
    // still raises the exception (without its message).
    std::string accented;
    // Each of these characters takes two bytes, so 2559 of them fill 5118 bytes. One more would
    // need bytes 5119 and 5120, past the limit of 5119, so the text ends one byte earlier than in
    // the plain case above.
    for (int i = 0; i < 2559; i++)
        accented += "\xc3\xa9";
    EXPECT_EQ(RaiseAndCatch(4), "VexelEngine.VexelException|" + accented);
    EXPECT_EQ(RaiseAndCatch(5), "System.IndexOutOfRangeException|");
}

TEST(ScriptingExceptions, FileAndLineExtraction)
{
    const std::string inside = GetCurrentDirectory() + "/Scripts/Inside.cs";
    struct Case
    {
        std::string trace;
        std::string file;
        int line;
    };
    // A trace without a location gives an empty file and line -1. The fourth case shows that an
    // absolute path below the current directory counts as inside the project: it is returned as it
    // stands, ahead of the relative entry that follows it.
    const Case cases[] = {
        {"", "", -1},
        {"VexelTests.A:B()\nVexelTests.C:D()\n", "", -1},
        {"VexelTests.A:B() (at Scripts/A.cs:12)\n", "Scripts/A.cs", 12},
        {"A:B() (at " + inside + ":7)\nC:D() (at Scripts/C.cs:12)\n", inside, 7},
        // Outside the project: the first relative entry stands for it.
        {"A:B() (at /usr/src/B.cs:3)\nC:D() (at Scripts/C.cs:12)\n", "Scripts/C.cs", 12},
        // No relative entry: the first one stands.
        {"A:B() (at /usr/src/B.cs:3)\nC:D() (at /opt/D.cs:4)\n", "/usr/src/B.cs", 3},
    };
    for (const Case& c : cases)
    {
        // No case expects these values, so a call that leaves its outputs untouched fails.
        std::string file = "unchanged";
        int line = 99;
        ExtractFileAndLine(c.trace, file, line);
        EXPECT_EQ(file, c.file) << c.trace;
        EXPECT_EQ(line, c.line) << c.trace;
    }
}

TEST(ScriptingExceptions, ScriptExceptionIsLoggedWithMessageTraceAndLocation)
{
    bool nested = false;
    void* arguments[1] = {&nested};
    MonoObject* exception = CallTestMethod("Thrower", "MakeException", arguments, 1);
    ASSERT_NE(exception, nullptr);

    // The recorder starts after the exception has been made, so the one entry counted below comes
    // from LogScriptingException.
    LogRecorder log;
    LogScriptingException(exception, 42);
    ASSERT_EQ(log.Entries().size(), 1u);
    const LogEntry& entry = log.Entries()[0];
    // The line is looked up by a marker in the script source, so adding lines to the script does
    // not break the expectation.
    const int throwLine = LineOfMarker(std::string(VEXEL_TEST_SOURCE_DIR) + "/Scripts/TestScripts.cs", "THROW-LINE");
    EXPECT_EQ(entry.message, "InvalidOperationException: thrown by a script");
    EXPECT_NE(entry.trace.find("VexelTests.Thrower.Throw () (at " + kScripts + ":" + std::to_string(throwLine) + ")"), std::string::npos) << entry.trace;
    EXPECT_EQ(entry.file, kScripts);
    EXPECT_EQ(entry.line, throwLine);
    EXPECT_EQ(entry.mode, 131332);
    EXPECT_EQ(entry.instanceID, 42);
}

TEST(ScriptingExceptions, ExceptionChainGivesInnerMessageAndCauseHeading)
{
    bool nested = true;
    void* arguments[1] = {&nested};
    std::string text = CallTestMethodForString("Thrower", "ExceptionText", arguments, 1);
    // The script returns message and trace in one string with the character 1 between them.
    // Without it substr could not split the two, so the test stops here.
    std::string::size_type split = text.find('\x01');
    ASSERT_NE(split, std::string::npos);
    std::string message = text.substr(0, split);
    std::string trace = text.substr(split + 1);
    EXPECT_EQ(message, "InvalidOperationException: thrown by a script");
    std::string::size_type inner = trace.find("VexelTests.Thrower.Throw ()");
    std::string::size_type heading = trace.find("Rethrow as ArgumentException: outer\n");
    // The outer exception's own trace follows its heading.
    std::string::size_type outer = trace.find("  at VexelTests.Thrower.ThrowNested ()", heading);
    EXPECT_EQ(trace.find("  at VexelTests.Thrower.Throw ()"), 0u) << trace;
    // npos is the largest value, so a missing inner frame or heading fails one of these two
    // comparisons. A missing outer frame would pass the second one, which is why it is tested on
    // its own afterwards.
    EXPECT_LT(inner, heading);
    EXPECT_LT(heading, outer);
    EXPECT_NE(outer, std::string::npos);
    // The frames of the code that asked for the text follow.
    EXPECT_NE(trace.find("VexelTests.Thrower:ExceptionText(Boolean) (at " + kScripts + ":"), std::string::npos) << trace;
}

TEST(ScriptingExceptions, FailingExtractionIsReportedInsteadOfTheException)
{
    // A null pointer and an object of the wrong class must both end in the same single entry. The
    // array holds pointers to const, so the call below has to cast that away.
    const MonoObject* const notExceptions[] = {nullptr, reinterpret_cast<MonoObject*>(CreateScriptingString("not an exception"))};
    for (const MonoObject* object : notExceptions)
    {
        LogRecorder log;
        LogScriptingException(const_cast<MonoObject*>(object), 0);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "Couldn't extract exception string from exception (another exception of class 'ArgumentException' was thrown while processing the stack trace)");
        EXPECT_EQ(log.Entries()[0].mode, 1);
    }
}

TEST(ScriptingExceptions, StackTracePostprocessing)
{
    const std::string project = GetCurrentDirectory() + "/";
    EXPECT_EQ(PostprocessStackTrace(""), "");
    const std::string raw =
        "  at VexelTests.A.B (System.Int32 x) [0x00012] in " + project + "Scripts\\X.cs:5 \n"
        "\n"
        "  at (wrapper managed-to-native) System.Reflection.RuntimeMethodInfo.InternalInvoke (object,object[])\n"
        "  at System.Reflection.RuntimeMethodInfo.Invoke (System.Object obj) [0x0006a] in <filename unknown>:0\n"
        "  at Game.C.D () [0x00001] in /other/Y.cs:9\n"
        "  at VexelEngine.SetupCoroutine.InvokeMember (System.Object behaviour) [0x00010] in /engine/S.cs:3\n"
        "  at Game.After () [0x00000] in /other/Z.cs:1\n";
    // The first frame loses its "at" prefix and its offset, and its path becomes relative with
    // forward slashes: Scripts\X.cs:5 turns into Scripts/X.cs:5. The blank line and the wrapper
    // frame vanish, an unknown file name leaves no location, and a path outside the project stays
    // absolute. The SetupCoroutine frame ends the output, so Game.After below it is missing too.
    EXPECT_EQ(PostprocessStackTrace(raw),
              "VexelTests.A.B (System.Int32 x) (at Scripts/X.cs:5)\n"
              "System.Reflection.RuntimeMethodInfo.Invoke (System.Object obj)\n"
              "Game.C.D () (at /other/Y.cs:9)\n");
}

// An error logged while a script runs carries the scripts' stack, which
// names the script and the method; one logged outside script code, and a
// plain log line, carry none.
TEST(ScriptingExceptions, ErrorsLoggedInsideScriptCodeNameTheScript)
{
    // A time manager already in the context is kept. One created here stays set after the test,
    // because nothing in the test removes it.
    if (GetManagerPtrFromContext(ManagerContext::kTimeManager) == nullptr)
        SetManagerInContext(ManagerContext::kTimeManager, CreateObjectFromCode<TimeManager>());
    struct Case
    {
        const char* method;
        std::string message;
        bool traced;
    };
    const Case kCases[] = {
        {"LogAnError", "a script's own error", true},
        {"AskForAHugeTimeScale", "Time.timeScale is out of range", true},
        {"LogALine", "a script's log line", false},
        {nullptr, "an engine error outside script code", false},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.message);
        LogRecorder log;
        if (c.method == nullptr)
            ErrorString(c.message);
        else if (std::string(c.method) == "AskForAHugeTimeScale")
            CallTestMethod("Operations", c.method, nullptr, 0);
        else
        {
            void* arguments[1] = {CreateScriptingString(c.message.c_str())};
            CallTestMethod("Operations", c.method, arguments, 1);
        }
        // Entries are picked by their text, so other lines logged during the call do not change
        // the count.
        std::vector<LogEntry> entries = log.Containing(c.message);
        ASSERT_EQ(1u, entries.size());
        if (c.traced)
            EXPECT_NE(std::string::npos, entries[0].trace.find(std::string("Operations:") + c.method)) << entries[0].trace;
        else
            EXPECT_EQ("", entries[0].trace);
    }
}
