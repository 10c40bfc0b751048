/*
 * Gives the Mono tests one running scripting runtime and the helpers to use it. A global test
 * environment builds a temporary data folder, starts the runtime on it, registers native functions
 * that raise exceptions as internal calls, and reads a MonoManager back from a file it has just
 * written. The image and method helpers go through that manager, so they work only once SetUp has
 * finished. LogRecorder collects log entries in one list shared by the whole file, which its query
 * methods read.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectOperations.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/DataRecord.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
    std::string gDataFolder;
    // Shared by all recorders: it outlives each of them, and creating a recorder empties it.
    std::vector<LogEntry> gEntries;

    void RaiseLong()
    {
        // Holds 7999 characters and the terminating zero. The text is passed as an argument to
        // "%s", so nothing in it is read as a format.
        char format[8000];
        memset(format, 'x', sizeof(format) - 1);
        format[sizeof(format) - 1] = 0;
        RaiseVexelException("%s", format);
    }
    // 3000 two-byte characters: the cut at 5119 bytes falls inside one.
    void RaiseLongAccented()
    {
        std::string text;
        // Each character starts at an even offset, so a cut at byte 5119 leaves 2559 whole
        // characters (5118 bytes) and the first byte of the next. All 6000 bytes and the
        // terminator fit the buffer below, so snprintf itself cuts nothing.
        for (int i = 0; i < 3000; i++)
            text += "\xc3\xa9";
        char format[8000];
        snprintf(format, sizeof(format), "%s", text.c_str());
        RaiseVexelException("%s", format);
    }
    // The byte 0xff occurs in no valid UTF-8 text, so the formatted message is malformed whatever
    // surrounds it.
    void RaiseNotUTF8() { RaiseIndexOutOfRangeFormatted("bad \xff text %d", 1); }
    void RaiseNull() { RaiseNullException(); }
    void RaiseVexel() { RaiseVexelException("Tag: %s is not defined!", "Enemy"); }
    void RaiseIndex() { RaiseIndexOutOfRangeFormatted("Index %d out of bounds.", 7); }

    // Runs for each log entry while a LogRecorder has it installed. It changes none of the strings
    // it gets by reference, and the order of the initialiser must match the fields of LogEntry.
    void Record(const std::string& message, std::string& callbackTrace, std::string&, int, std::string& file, int& line, int mode, int instanceID)
    {
        gEntries.push_back({message, callbackTrace, file, line, mode, instanceID});
    }

    // Keeps the file's own name and returns false if the assembly can't be read or written. The
    // symbol file is named by adding .mdb to the whole name (A.dll gives A.dll.mdb) and is
    // optional: without it the copy still counts as done.
    bool CopyAssembly(const std::string& from, const std::string& toFolder)
    {
        std::string bytes;
        std::string name = GetLastPathNameComponent(from);
        if (!ReadStringFromFile(&bytes, from) || !WriteBytesToFile(bytes.data(), (int)bytes.size(), AppendPathName(toFolder, name)))
            return false;
        if (ReadStringFromFile(&bytes, from + ".mdb"))
            WriteBytesToFile(bytes.data(), (int)bytes.size(), AppendPathName(toFolder, name + ".mdb"));
        return true;
    }

    // The test's data folder: Managed/ with the engine and test assemblies,
    // and mainData holding the MonoManager.
    class MonoEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            // mkdtemp replaces the X's in place, so this has to be a writable array, not a pointer
            // to a literal.
            char folder[] = "/tmp/vexel-mono-XXXXXX";
            ASSERT_NE(mkdtemp(folder), nullptr);
            gDataFolder = folder;
            const std::string managed = AppendPathName(gDataFolder, "Managed");
            ASSERT_TRUE(CreateDirectory(managed));
            ASSERT_TRUE(CopyAssembly(VEXEL_ENGINE_DLL, managed));
            ASSERT_TRUE(CopyAssembly(VEXEL_TEST_SCRIPTS_DLL, managed));
            // Recorded as a build records them: the symbol files are used
            // only where the record vouches for them.
            std::vector<std::string> recorded;
            // Paths are relative to the data folder, and the check runs on the copies, so an
            // assembly without symbols simply adds no .mdb entry.
            for (const std::string& name : {GetLastPathNameComponent(VEXEL_ENGINE_DLL), GetLastPathNameComponent(VEXEL_TEST_SCRIPTS_DLL)})
                for (const std::string& file : {name, name + ".mdb"})
                    if (IsFileCreated(AppendPathName(managed, file)))
                        recorded.push_back("Managed/" + file);
            std::string error;
            ASSERT_TRUE(UpdateDataRecord(gDataFolder, recorded, error)) << error;
            SetCurrentDirectory(gDataFolder);

            ASSERT_TRUE(InitializeScriptingRuntime({managed}, managed));
            // The runtime finds the native function by this string, so it must match the managed
            // class and method exactly.
            RuntimeAddInternalCall("VexelTests.Thrower::RaiseLong", (const void*)&RaiseLong);
            RuntimeAddInternalCall("VexelTests.Thrower::RaiseNull", (const void*)&RaiseNull);
            RuntimeAddInternalCall("VexelTests.Thrower::RaiseVexel", (const void*)&RaiseVexel);
            RuntimeAddInternalCall("VexelTests.Thrower::RaiseIndex", (const void*)&RaiseIndex);
            RuntimeAddInternalCall("VexelTests.Thrower::RaiseLongAccented", (const void*)&RaiseLongAccented);
            RuntimeAddInternalCall("VexelTests.Thrower::RaiseNotUTF8", (const void*)&RaiseNotUTF8);
            RuntimeAddInternalCall("VexelTests.Operations::TagIndex", (const void*)&TagToIndexOrThrow);

            // The engine's start-up order: classes, manager slots, message
            // numbers, the classes' handlers, then the dispatch tables.
            RegisterAllClasses();
            Object::InitializeAllClasses();
            GetManagerContext().InitializeClassIDs();
            MessageHandler::InitializeMessageIDs();
            Object::PostInitializeAllClasses();
            MessageHandler::BuildClassForwarders();
            RegisterDefaultTagsAndLayers();

            // Written by our writer, read back like a global manager.
            const std::string mainData = AppendPathName(gDataFolder, "mainData");
            {
                MonoManager* written = CreateObjectFromCode<MonoManager>();
                ASSERT_NE(written, nullptr);
                // The position in this list is the image index. The empty name holds slot 1, which
                // puts the test scripts at index 2.
                written->GetAssemblyNames() = {"VexelEngine.dll", "", "Assembly-TestScripts.dll"};
                SerializedFileWriter writer;
                // The object is stored under number 1, the same number ReadObjectData asks for
                // below.
                ASSERT_TRUE(writer.AddObject(1, *written));
                ASSERT_TRUE(writer.WriteToFile(mainData));
                DestroySingleObject(written);
            }
            // Making and destroying the written manager must leave none in the context. Otherwise
            // the comparison after the read could not show that the read put its object there.
            ASSERT_EQ(GetMonoManagerPtr(), nullptr);
            ResourceImage* images[kResourceImageCount] = {nullptr, nullptr, nullptr};
            SerializedFile file;
            ASSERT_TRUE(file.OpenFromFile(mainData, images, 16384, 2, 0));
            Object* read = nullptr;
            file.ReadObjectData(1, 0, kCreateLocked, true, &read);
            ASSERT_NE(read, nullptr);
            ASSERT_EQ(GetMonoManagerPtr(), read);
            read->WakeUp(0);
        }

        void TearDown() override
        {
            // The runtime keeps its own copies of the images.
            DeleteFileOrDirectory(gDataFolder);
        }
    };

    ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new MonoEnvironment);
}

MonoImage* EngineImage()
{
    return GetMonoManager().GetImage(MonoManager::kEngineAssembly);
}

MonoImage* TestScriptsImage()
{
    return GetMonoManager().GetImage(MonoManager::kFirstScriptAssembly);
}

const std::string& TestDataFolder()
{
    return gDataFolder;
}

// Gives null for an unknown class as well as for an unknown method. The parameter count is part of
// the lookup, so overloads with different counts stay apart.
MonoMethod* TestMethod(const char* className, const char* methodName, int parameterCount)
{
    MonoClass* klass = mono_class_from_name(TestScriptsImage(), "VexelTests", className);
    return klass ? mono_class_get_method_from_name(klass, methodName, parameterCount) : nullptr;
}

// Calls static methods only, as no instance is passed. Arguments follow Mono's invoke convention:
// a value type is passed as a pointer to the value, a reference type as the object pointer itself.
// A missing method or a thrown exception fails the test without stopping it, so callers must
// expect null.
MonoObject* CallTestMethod(const char* className, const char* methodName, void** arguments, int parameterCount)
{
    MonoMethod* method = TestMethod(className, methodName, parameterCount);
    EXPECT_NE(method, nullptr) << className << "." << methodName;
    if (method == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << className << "." << methodName;
    return result;
}

// The method has to return a string: the cast is unchecked.
std::string CallTestMethodForString(const char* className, const char* methodName, void** arguments, int parameterCount)
{
    return MonoStringToStdString(reinterpret_cast<MonoString*>(CallTestMethod(className, methodName, arguments, parameterCount)));
}

LogRecorder::LogRecorder()
{
    // Drops what an earlier recorder collected, so two recorders must not overlap: the second
    // would clear the first one's entries.
    gEntries.clear();
    m_Null = fopen("/dev/null", "w");
    SetLogConsoleStreams(m_Null, m_Null);
    SetLogPreprocessCallback(&Record);
}

LogRecorder::~LogRecorder()
{
    // The callback and the streams are taken back before the file is closed, so that no later log
    // entry is written to a closed stream.
    SetLogPreprocessCallback(nullptr);
    SetLogConsoleStreams(nullptr, nullptr);
    if (m_Null)
        fclose(m_Null);
}

// Refers to the live list: entries logged later show up in it, and its growth can invalidate
// references to single entries.
const std::vector<LogEntry>& LogRecorder::Entries() const
{
    return gEntries;
}

// Returns copies in logging order, which stay valid while more is logged. An empty text matches
// every entry.
std::vector<LogEntry> LogRecorder::Containing(const std::string& text) const
{
    std::vector<LogEntry> found;
    for (const LogEntry& entry : gEntries)
    {
        if (entry.message.find(text) != std::string::npos)
            found.push_back(entry);
    }
    return found;
}

// Counts from 1, as stack traces do, and returns -1 if the marker is absent or the file can't be
// opened.
int LineOfMarker(const std::string& file, const std::string& marker)
{
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); number++)
    {
        if (line.find(marker) != std::string::npos)
            return number;
    }
    return -1;
}
