/*
 * Calls managed test methods through the embedded Mono runtime and compares the stack trace text
 * they return with expected lines. The first three tests go through CallTestMethodForString; the
 * last invokes the engine's managed method directly so that it can pass a null string. Expected
 * line numbers come from a marker looked up in the script source, so they follow edits to that
 * script.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"

#include <gtest/gtest.h>

namespace
{
    const std::string kTraceScripts = "./tests/Mono/Scripts/TraceScripts.cs";

    int HereLine()
    {
        return LineOfMarker(std::string(VEXEL_TEST_SOURCE_DIR) + "/Scripts/TraceScripts.cs", "HERE-LINE");
    }
}

TEST(StackTraceUtility, ExtractedFramesStartAtTheCaller)
{
    std::string trace = CallTestMethodForString("Traces", "Here", nullptr, 0);
    // With a start position of 0, rfind can match only at index 0, so this is a starts-with test.
    EXPECT_EQ(trace.rfind("VexelTests.Traces:Here() (at " + kTraceScripts + ":" + std::to_string(HereLine()) + ")\n", 0), 0u) << trace;
    EXPECT_EQ(trace.find("ExtractStackTrace"), std::string::npos) << trace;
}

TEST(StackTraceUtility, ProjectFolderPrefixIsCutFromFileNames)
{
    // Cutting "./tests/" turns "./tests/Mono/Scripts/TraceScripts.cs" into
    // "Mono/Scripts/TraceScripts.cs".
    void* arguments[2] = {CreateScriptingString("./tests/"), CreateScriptingStringFromStdString(GetCurrentDirectory() + "/")};
    std::string trace = CallTestMethodForString("Traces", "HereWithPrefix", arguments, 2);
    EXPECT_EQ(trace.rfind("VexelTests.Traces:Here() (at Mono/Scripts/TraceScripts.cs:" + std::to_string(HereLine()) + ")\n", 0), 0u) << trace;
    // Parameter type names are listed.
    EXPECT_NE(trace.find("VexelTests.Traces:HereWithPrefix(String, String) (at Mono/Scripts/TraceScripts.cs:"), std::string::npos) << trace;
}

TEST(StackTraceUtility, BlankMessageGivesTheTypeNameAlone)
{
    std::string text = CallTestMethodForString("Traces", "BlankMessage", nullptr, 0);
    EXPECT_EQ(text.rfind("InvalidOperationException\n", 0), 0u) << text;
    EXPECT_EQ(CallTestMethodForString("Traces", "SystemFrameOfNonString", nullptr, 0), "InvalidCastException");
}

TEST(StackTraceUtility, NullTraceIsPostprocessedToEmptyText)
{
    MonoClass* klass = mono_class_from_name(EngineImage(), "VexelEngine", "StackTraceUtility");
    MonoMethod* method = mono_class_get_method_from_name(klass, "PostprocessStacktrace", 2);
    ASSERT_NE(method, nullptr);
    MonoBoolean strip = 1;
    // Mono takes a reference argument as the object pointer itself, so nullptr is a null string,
    // but a value type by its address.
    void* arguments[2] = {nullptr, &strip};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(MonoStringToStdString(reinterpret_cast<MonoString*>(result)), "");
    EXPECT_NE(result, nullptr);
}
