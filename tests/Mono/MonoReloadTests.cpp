// Reload results of the MonoManager, in their own process: a failed reload
// leaves the bridge without tables for the rest of the process.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
    struct Entry
    {
        std::string message;
        int mode;
        int instanceID;
    };
    std::vector<Entry> gEntries;

    void Record(const std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int instanceID)
    {
        gEntries.push_back({message, mode, instanceID});
    }

    void Copy(const std::string& from, const std::string& to)
    {
        std::string bytes;
        ASSERT_TRUE(ReadStringFromFile(&bytes, from));
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), (int)bytes.size(), to));
    }

    std::string ReadAll(FILE* file)
    {
        std::string text;
        fflush(file);
        rewind(file);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, n);
        return text;
    }
}

namespace
{
void StartReloadAndStopTheRuntime()
{
    char folder[] = "/tmp/vexel-mono-reload-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string managed = AppendPathName(folder, "Managed");
    ASSERT_TRUE(CreateDirectory(managed));
    Copy(VEXEL_ENGINE_DLL, AppendPathName(managed, "VexelEngine.dll"));
    Copy(VEXEL_TEST_SCRIPTS_DLL, AppendPathName(managed, "Assembly-TestScripts.dll"));
    Copy(VEXEL_BAD_ENGINE_DLL, AppendPathName(managed, "BadEngine.dll"));
    // It needs an assembly of raw copies that this folder does not have.
    Copy(VEXEL_PLUGINS_DLL, AppendPathName(managed, "Assembly-Plugins.dll"));
    const char garbage[] = "MZ this is not an assembly image";
    ASSERT_TRUE(WriteBytesToFile(garbage, sizeof(garbage), AppendPathName(managed, "Broken.dll")));
    ASSERT_TRUE(WriteBytesToFile(garbage, 0, AppendPathName(managed, "Empty.dll")));
    ASSERT_TRUE(CreateDirectory(AppendPathName(managed, "Folder.dll")));
    const std::string second = AppendPathName(folder, "More");
    ASSERT_TRUE(CreateDirectory(second));
    SetCurrentDirectory(folder);

    FILE* console = tmpfile();
    SetLogConsoleStreams(console, console);
    SetLogPreprocessCallback(&Record);

    ASSERT_TRUE(InitializeScriptingRuntime({managed, second}, managed));
    RegisterAllClasses();
    Object::InitializeAllClasses();
    MonoManager* manager = CreateObjectFromCode<MonoManager>();
    ASSERT_EQ(GetMonoManagerPtr(), manager);

    // Wake-up: index 0 always, index 1 never (its file exists), index 2 only
    // when its file exists (it does not).
    manager->GetAssemblyNames() = {"VexelEngine.dll", "Assembly-TestScripts.dll", "Absent.dll"};
    manager->WakeUp(0);
    EXPECT_NE(manager->GetImage(0), nullptr);
    EXPECT_EQ(manager->GetImage(1), nullptr);
    EXPECT_EQ(manager->GetImage(2), nullptr);
    EXPECT_TRUE(gEntries.empty() || gEntries[0].message.find("Loading script assembly") == std::string::npos);
    for (const Entry& entry : gEntries)
        EXPECT_EQ(entry.message.find("Absent.dll"), std::string::npos) << entry.message;
    // A script that asks for a class of the missing assembly names it, once.
    gEntries.clear();
    EXPECT_EQ(manager->GetScriptClass("KeepAcrossLevels", "", "Absent.dll"), nullptr);
    EXPECT_EQ(manager->GetScriptClass("Another", "", "Absent.dll"), nullptr);
    ASSERT_EQ(gEntries.size(), 1u);
    EXPECT_EQ(gEntries[0].message, "The script assembly \"Managed/Absent.dll\" is missing: its scripts (such as 'KeepAcrossLevels') cannot run");

    // A script assembly that needs an assembly the folder lacks: the missing
    // one is named once, however often it is looked for, and the script
    // assembly is left out rather than fail at every method that uses it.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        gEntries.clear();
        manager->GetAssemblyNames() = {"VexelEngine.dll", "", "Assembly-Plugins.dll"};
        manager->WakeUp(0);
        EXPECT_EQ(manager->GetImage(2), nullptr);
        std::vector<std::string> said;
        for (const Entry& entry : gEntries)
            if (entry.message.find("VexelRaw.dll") != std::string::npos)
                said.push_back(entry.message);
        if (attempt == 0)
        {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0], "The assembly \"Managed/VexelRaw.dll\" that \"Managed/Assembly-Plugins.dll\" needs is missing or damaged: "
                               "the scripts that use it cannot run");
        }
        else
            EXPECT_TRUE(said.empty());
    }

    struct Case
    {
        std::vector<std::string> names;
        int result;
        const char* failedPath; // the one "Loading script assembly" message, or null
    };
    const Case cases[] = {
        {{"VexelEngine.dll", "", "Assembly-TestScripts.dll"}, MonoManager::kAssembliesLoaded, nullptr},
        // Refused by the assembly check, whose line names it and why: the
        // runtime's line without the why would say the same failure again.
        {{"VexelEngine.dll", "", "Broken.dll"}, MonoManager::kSomeAssemblyFailed, nullptr},
        {{"VexelEngine.dll", "", "Empty.dll"}, MonoManager::kSomeAssemblyFailed, "Managed/Empty.dll"},
        // An engine assembly built for other layouts would be written past
        // its objects' ends: it is not used.
        {{"BadEngine.dll", "", "Assembly-TestScripts.dll"}, MonoManager::kEngineAssemblyMissing, "Managed/BadEngine.dll"},
        // A folder where the engine assembly should be is no file to read.
        {{"Folder.dll", "", "Assembly-TestScripts.dll"}, MonoManager::kEngineAssemblyMissing, "Managed/Folder.dll"},
        {{"Missing.dll", "", "Assembly-TestScripts.dll"}, MonoManager::kEngineAssemblyMissing, "Managed/Missing.dll"},
    };
    // A script component that exists while the assemblies are (re)loaded is
    // reported.
    Object* strayBehaviour = Object::CreateObjectFromClassID(ClassID_MonoBehaviour, 0, nullptr, kCreateLocked);
    ASSERT_NE(strayBehaviour, nullptr);
    for (const Case& c : cases)
    {
        gEntries.clear();
        manager->GetAssemblyNames() = c.names;
        EXPECT_EQ(manager->ReloadAssemblies({true, false, true}, ScriptAssemblyRecord::kChecked), c.result) << c.names[0] << " " << c.names[2];
        // Every reload after the first is reported and still carried out.
        int reloadMessages = 0;
        std::vector<Entry> failures;
        for (const Entry& entry : gEntries)
        {
            reloadMessages += entry.message == "Reload Assembly may not be called multiple times in the player";
            if (entry.message.find("Loading script assembly") != std::string::npos)
                failures.push_back(entry);
        }
        EXPECT_EQ(reloadMessages, 1);
        const bool engineLoaded = c.result != MonoManager::kEngineAssemblyMissing;
        int strayReports = 0;
        for (const Entry& entry : gEntries)
            strayReports += entry.message == "Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0";
        EXPECT_EQ(strayReports, engineLoaded ? 1 : 0);
        if (!engineLoaded)
        {
            EXPECT_EQ(GetScriptingClassForClassID(0), nullptr) << c.names[0];
        }
        // A mismatched engine assembly is named, with each layout it breaks.
        std::vector<std::string> mismatches;
        for (const Entry& entry : gEntries)
        {
            if (entry.message.find("does not") != std::string::npos)
                mismatches.push_back(entry.message);
        }
        if (c.names[0] == "BadEngine.dll")
        {
            ASSERT_EQ(mismatches.size(), 3u);
            EXPECT_EQ(mismatches[0], "The managed Object class does not have the engine's wrapper layout (instance ID, then cached pointer, after the object header)");
            EXPECT_EQ(mismatches[1], "The managed value type VexelEngine.Vector3 does not have the engine's memory layout");
            EXPECT_EQ(mismatches[2], "The engine assembly \"Managed/BadEngine.dll\" does not match the engine's memory layouts; scripting stays disabled");
        }
        else
            EXPECT_TRUE(mismatches.empty()) << mismatches[0];
        if (c.failedPath)
        {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].message, std::string("Loading script assembly \"") + c.failedPath + "\" failed!");
            EXPECT_EQ(failures[0].mode, 68);
            EXPECT_EQ(failures[0].instanceID, manager->GetInstanceID());
        }
        else
            EXPECT_TRUE(failures.empty());
        size_t refusals = 0;
        for (const Entry& entry : gEntries)
            refusals += entry.message.find("The assembly \"Managed/" + c.names[2] + "\" is damaged (") == 0;
        EXPECT_EQ(refusals, c.result == MonoManager::kSomeAssemblyFailed && !c.failedPath ? 1u : 0u) << c.names[2];
        EXPECT_EQ(manager->GetImage(1), nullptr);
    }

    DestroySingleObject(strayBehaviour);

    // The start-up lists the assembly folders; corrupt and empty images are named.
    const std::string consoleText = ReadAll(console);
    EXPECT_EQ(consoleText.rfind("Mono path[0] = '" + managed + "'\nMono path[1] = '" + second + "'\n", 0), 0u) << consoleText;
    EXPECT_NE(consoleText.find("Failed loading assembly Managed/Broken.dll\n"), std::string::npos);
    EXPECT_NE(consoleText.find("Failed loading assembly Managed/Empty.dll\n"), std::string::npos);
    EXPECT_EQ(consoleText.find("Failed loading assembly Managed/Folder.dll"), std::string::npos);

    // Without the engine assembly every table stays empty.
    for (int i = 0; i < manager->GetImageCount(); i++)
        EXPECT_EQ(manager->GetImage(i), nullptr);
    EXPECT_GT(GetScriptingClassTableSize(), 0);
    for (int id = 0; id < GetScriptingClassTableSize(); id++)
        EXPECT_EQ(GetScriptingClassForClassID(id), nullptr);
    EXPECT_EQ(manager->GetCommonClasses().invokeMember, nullptr);
    EXPECT_EQ(manager->GetCommonClasses().engineObject, nullptr);
    EXPECT_EQ(manager->GetCommonClasses().int32, nullptr);

    // The manager's end unpublishes its tables.
    DestroySingleObject(manager);
    EXPECT_EQ(GetMonoManagerPtr(), nullptr);
    EXPECT_EQ(GetCommonScriptingClassesPtr(), nullptr);
    EXPECT_EQ(GetScriptingClassForClassID(0), nullptr);

    // One runtime per process: it cannot start again after its shutdown.
    // Objects outlive it and let go of their wrappers first.
    Object* bound = Object::CreateObjectFromClassID(Object::StringToClassID("TextAsset"), 0, nullptr, kCreateLocked);
    ASSERT_NE(bound, nullptr);
    MonoClass* objectClass = mono_class_from_name(mono_assembly_get_image(mono_assembly_loaded(mono_assembly_name_new("VexelEngine"))), "VexelEngine", "Object");
    ASSERT_NE(objectClass, nullptr);
    ASSERT_EQ(ConnectScriptingWrapper(mono_object_new(mono_domain_get(), objectClass), bound) != nullptr, true);
    ASSERT_NE(bound->GetCachedScriptingObject(), nullptr);
    SetLogPreprocessCallback(&Record);
    gEntries.clear();
    CleanupScriptingRuntime();
    EXPECT_FALSE(IsScriptingRuntimeInitialized());
    EXPECT_EQ(bound->GetCachedScriptingObject(), nullptr);
    DestroySingleObject(bound);
    SetLogPreprocessCallback(&Record);
    EXPECT_FALSE(InitializeScriptingRuntime({managed}, managed));
    ASSERT_EQ(gEntries.size(), 1u);
    EXPECT_EQ(gEntries[0].message, "The managed runtime can be started only once per process");

    SetLogPreprocessCallback(nullptr);
    SetLogConsoleStreams(nullptr, nullptr);
    fclose(console);
    DeleteFileOrDirectory(folder);
}
} // namespace

// Its own process: the runtime starts once per process, and this test stops it.
TEST(MonoManagerReload, ResultCodes)
{
    EXPECT_IN_FRESH_PROCESS(StartReloadAndStopTheRuntime());
}

// Its own process (the runtime starts once per process): without directories
// the runtime keeps its own search path and starts.
TEST(MonoRuntimeStartup, NoDirectories)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FILE* console = tmpfile();
            SetLogConsoleStreams(console, console);
            const bool started = InitializeScriptingRuntime({}, "");
            const bool listed = ReadAll(console).find("Mono path") != std::string::npos;
            exit(started && IsScriptingRuntimeInitialized() && !listed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
