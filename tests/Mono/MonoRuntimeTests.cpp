/*
 * Exercises the running managed runtime from both sides. Some tests call methods of the test
 * scripts and judge them by the boxed value that comes back; others hand images, paths or classes
 * to the native checks and compare the results. All of them need the runtime started and the two
 * test images loaded beforehand. Where log messages matter, the recorder is created before the
 * call it watches, and the class tables are locals, filled afresh in each test.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

TEST(MonoRuntime, RootDomainKeepsItsName)
{
    EXPECT_STREQ(mono_domain_get_friendly_name(mono_get_root_domain()), "Vexel Root Domain");
    EXPECT_TRUE(IsScriptingRuntimeInitialized());
}

TEST(MonoRuntime, ManagedFloatArithmeticIsEvaluatedInDoublePrecision)
{
    MonoObject* result = CallTestMethod("FloatCanary", "Run", nullptr, 0);
    ASSERT_NE(result, nullptr);
    // Unboxing gives a bare pointer to the value and converts nothing, so the cast must match the
    // managed return type: a double would be misread here.
    EXPECT_EQ(*static_cast<float*>(mono_object_unbox(result)), 1.0f);
}

// The runtime's own policy would end the process; the player keeps running.
TEST(MonoRuntime, AnExceptionOnAScriptThreadEndsOnlyThatThread)
{
    MonoObject* result = CallTestMethod("ThrowingThread", "Run", nullptr, 0);
    ASSERT_NE(result, nullptr);
    // The 7 is the return value of Run, so the calling thread got to the end of the method.
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(result)), 7);
    EXPECT_TRUE(IsScriptingRuntimeInitialized());
}

TEST(MonoRuntime, SearchPathAndPlatformAssemblies)
{
    // Directories keep their order and are joined by ':' with none at the end; an empty list gives
    // an empty string.
    EXPECT_EQ(JoinAssemblySearchPath({"/a/Managed", "/b/Managed"}), "/a/Managed:/b/Managed");
    EXPECT_EQ(JoinAssemblySearchPath({}), "");

    const std::string managed = AppendPathName(TestDataFolder(), "Managed");
    ASSERT_EQ(GetPlatformAssemblyDirectories(), std::vector<std::string>{managed});
    std::string backslashed = managed + "/Assembly-Game.dll";
    // Every '/' is replaced, those of the folder part too, so this path matches only if both
    // separators count as equal.
    for (char& c : backslashed)
        if (c == '/')
            c = '\\';
    struct Case
    {
        std::string path;
        bool platform;
    };
    // Only a file directly inside the platform directory counts. A matching prefix is not enough
    // (the Sub case), nor is a known file name in another folder or without a folder.
    const Case cases[] = {
        {managed + "/VexelEngine.dll", true},
        {backslashed, true},
        {managed + "/Sub/VexelEngine.dll", false},
        {"/elsewhere/VexelEngine.dll", false},
        {"VexelEngine.dll", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlatformAssemblyPath(c.path), c.platform) << c.path;
}

// The layout meant is the instance ID, then the cached pointer, after the object header.
TEST(MonoRuntime, WrapperFieldsMatchTheManagedObjectLayout)
{
    MonoClass* objectClass = mono_class_from_name(EngineImage(), "VexelEngine", "Object");
    ASSERT_NE(objectClass, nullptr);
    EXPECT_TRUE(CheckScriptingWrapperLayout(objectClass));
    // A derived class keeps the two fields where the engine reads them.
    MonoClass* derived = mono_class_from_name(EngineImage(), "VexelEngine", "ScriptableObject");
    ASSERT_NE(derived, nullptr);
    EXPECT_TRUE(CheckScriptingWrapperLayout(derived));
}

// The engine assembly has every class and method start-up looks for: the
// table fills without a word in the log.
TEST(MonoRuntime, CommonTableFindsEveryEntryOfTheEngineAssembly)
{
    CommonScriptingClasses table;
    // Same order as the manager's slots: engine, an empty one, scripts. The fill has to step over
    // the null image.
    std::vector<MonoImage*> images = {EngineImage(), nullptr, TestScriptsImage()};
    LogRecorder log;
    FillCommonScriptingClasses(table, images, nullptr);

    for (MonoClass* klass : {table.engineObject, table.scriptableObject, table.serializeField, table.serializePrivateVariables,
                             table.int32, table.iEnumerator, table.systemEnum, table.component, table.resolution, table.particle,
                             table.renderTexture, table.layerMask, table.event, table.event2, table.hideInInspector, table.guiStyle,
                             table.animationCurve, table.animationEvent, table.assetBundleRequest, table.assetBundleCreateRequest,
                             table.cacheIndex, table.keyframe, table.idList})
        EXPECT_NE(klass, nullptr);
    for (MonoMethod* method : {table.invokeMember, table.invokeStatic, table.extractStackTrace, table.extractStringFromException,
                               table.postprocessStacktrace, table.getKeyboardControl, table.setKeyboardControl, table.callLogCallback})
        EXPECT_NE(method, nullptr);
    // Each message becomes a failure of its own without ending the test, so one run shows every
    // entry that was not found.
    for (const LogEntry& entry : log.Entries())
        ADD_FAILURE() << entry.message;
}

// Without the engine's classes every entry that must be there is reported,
// "Event" twice (it is looked up twice); optional ones stay null silently.
TEST(MonoRuntime, CommonTableReportsMissingEntries)
{
    CommonScriptingClasses table;
    // With no engine image in the list, lookups of engine classes must fail, while the table
    // itself is still filled as far as it can be.
    std::vector<MonoImage*> images = {TestScriptsImage()};
    LogRecorder log;
    FillCommonScriptingClasses(table, images, nullptr);

    EXPECT_EQ(table.resolution, nullptr);
    EXPECT_EQ(log.Containing("Mono Class Resolution couldn't be found! This might lead to random crashes later on!").size(), 1u);
    // A missing method is reported with both its class and its name, unlike a missing class.
    EXPECT_EQ(log.Containing("Mono Class GUIUtility and method Internal_GetKeyboardControl couldn't be found! This might lead to random crashes later on!").size(), 1u);
    EXPECT_EQ(table.animationState, nullptr);
    EXPECT_TRUE(log.Containing("AnimationState").empty());
    EXPECT_TRUE(log.Containing("BeginGUI").empty());
    EXPECT_TRUE(log.Containing("CullAllTerrains").empty());
    // Starting the text at "Mono Class" keeps a report about AnimationEvent out of this count.
    EXPECT_EQ(log.Containing("Mono Class Event couldn't").size(), 2u);
    // The system classes come from the class library whatever the images.
    EXPECT_NE(table.int32, nullptr);
    for (const LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.mode, 1) << entry.message;
}

// A native function of the program itself, as native plug-ins provide them.
extern "C" __attribute__((visibility("default"))) int VexelTestNativeAdd(int a, int b)
{
    // Looked up by symbol name at run time: extern "C" keeps the name unmangled and default
    // visibility lets it be exported. Dropping either can make the lookup fail.
    return a + b;
}

TEST(MonoRuntime, ScriptsReachTheProgramsOwnNativeFunctions)
{
    int a = 40, b = 2;
    // Value-type arguments are passed as pointers to the raw values, not as boxed objects, so a
    // and b must stay alive until the call returns. Here 40 + 2 comes back as a boxed 42.
    void* arguments[2] = {&a, &b};
    MonoObject* result = CallTestMethod("NativeCalls", "Add", arguments, 2);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(result)), 42);
}

TEST(MonoRuntime, SharedValueLayoutsAreCheckedAgainstTheRuntime)
{
    LogRecorder log;
    EXPECT_TRUE(CheckScriptingValueLayouts(TestScriptsImage(), "VexelLayoutGood"));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(CheckScriptingValueLayouts(TestScriptsImage(), "VexelLayoutBad"));
    // The recorder is not cleared between the two calls, but the first one logged nothing, so all
    // three messages belong to VexelLayoutBad. Three also shows that the check goes on after a
    // mismatch and names each type that does not fit.
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Containing("The managed value type VexelLayoutBad.Quaternion does not have the engine's memory layout").size(), 1u);
    EXPECT_EQ(log.Containing("VexelLayoutBad.Rect").size(), 1u);
    EXPECT_EQ(log.Containing("VexelLayoutBad.Vector2").size(), 1u);
    // The engine assembly's own types (those it has so far) fit.
    EXPECT_TRUE(CheckScriptingValueLayouts(EngineImage(), "VexelEngine"));
}
