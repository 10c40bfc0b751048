#include "Runtime/Allocator/BlockArena.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataBuilder/ContentBuilder.h"
#include "tests/Mono/ScriptComponentFixture.h"
#include "tests/Support/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>

// Script components carry their script's fields after "m_Script" and
// "m_Name", through the same walk in every transfer kind.

using TransferTest::Bytes;

namespace
{
    std::string CallForString(const char* method, MonoObject* object)
    {
        void* arguments[1] = {object};
        return CallTestMethodForString("Fields", method, arguments, 1);
    }

    bool CallForBool(const char* method, MonoObject* first, MonoObject* second)
    {
        void* arguments[2] = {first, second};
        MonoObject* result = CallTestMethod("Fields", method, arguments, 2);
        return result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
    }

    void Call(const char* method, MonoObject* first, MonoObject* second = nullptr)
    {
        void* arguments[2] = {first, second};
        CallTestMethod("Fields", method, arguments, second ? 2 : 1);
    }

    Bytes Int32(int32_t value)
    {
        Bytes bytes(4);
        memcpy(bytes.data(), &value, 4);
        return bytes;
    }

    Bytes Float(float value)
    {
        Bytes bytes(4);
        memcpy(bytes.data(), &value, 4);
        return bytes;
    }

    Bytes Concat(std::initializer_list<Bytes> parts)
    {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    // The stream of a component without its script's fields: its game
    // object, m_Enabled (aligned), m_Script and an empty m_Name.
    Bytes ComponentHeader(Object* gameObject, Object* script)
    {
        return Concat({Int32(gameObject ? gameObject->GetInstanceID() : 0), Int32(0), {1, 0, 0, 0},
                       Int32(script->GetInstanceID()), Int32(0), Int32(0)});
    }
}

TEST(ScriptComponentFields, TheFourFieldExampleFollowsScriptAndName)
{
    ScriptComponentFixture fixture;
    MonoScript* script = fixture.Script("ExampleBehaviour");
    MonoBehaviour* behaviour = fixture.Keep(CreateObjectFromCode<MonoBehaviour>());
    behaviour->SetScript(PPtr<MonoScript>(script));
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    Call("SetExample", behaviour->GetInstance());

    Bytes bytes = TransferTest::WriteObject(*behaviour);
    const Bytes header = ComponentHeader(nullptr, script);
    const Bytes fields = Concat({Int32(7), {1, 0, 0, 0}, Int32(2), {'a', 'b', 0, 0}, Float(1), Float(2), Float(3)});
    ASSERT_EQ(fields.size(), 28u);
    EXPECT_EQ(bytes, Concat({header, fields}));

    MonoBehaviour* read = fixture.Keep(CreateObjectFromCode<MonoBehaviour>());
    ASSERT_TRUE(TransferTest::ReadObject(bytes, *read));
    ASSERT_NE(read->GetInstance(), nullptr);
    EXPECT_EQ(CallForString("DescribeExampleBehaviour", read->GetInstance()), "7 True 'ab' 1,2,3");

    TypeTree tree;
    BuildObjectTypeTree(*read, tree);
    std::string names;
    for (const TypeTree& child : tree.m_Children)
        names += child.m_Name + ":" + child.m_Type + Format(":%x ", unsigned(child.m_MetaFlag));
    // After the behaviour's own fields.
    ASSERT_NE(names.find("m_Script:"), std::string::npos);
    EXPECT_EQ(names.substr(names.find("m_Script:")), "m_Script:PPtr<MonoScript>:22 m_Name:string:c001 a:int:800 b:UInt8:4900 s:string:8800 v:Vector3f:2800 ");
}

// A script whose class is gone when the data is read: from an assembly that
// was loaded, the file was built with other scripts and the fields are left
// unread, for the reader's size check to report; from an assembly that was
// left out (its file missing, or refused as damaged, which is said once
// naming the file), the file is not at fault and the fields are passed over.
TEST(ScriptComponentFields, AMissingScriptStopsTheReadAfterTheName)
{
    struct Case
    {
        const char* what;
        std::string assembly;     // the script's assembly when read
        const char* fileContent;  // its file in Managed/ (null: none)
        bool fieldsPassedOver;
        std::string said;         // what is said once, or empty
    };
    // Each left-out assembly is said once while the assemblies stay loaded,
    // and this test loads none: a run of its own has names of its own.
    static int run = 0;
    const std::string absent = "Assembly-Absent" + std::to_string(run) + ".dll";
    const std::string refused = "Assembly-Refused" + std::to_string(run++) + ".dll";
    const Case cases[] = {
        {"a class its loaded assembly lacks", "Assembly-TestScripts.dll", nullptr, false, ""},
        {"an assembly without a file", absent, nullptr, true,
         "The script assembly \"Managed/" + absent + "\" is missing: its scripts (such as 'NoSuchBehaviour') cannot run"},
        {"an assembly refused as damaged", refused, "MZ not an assembly", true,
         "The script assembly \"Managed/" + refused + "\" was not loaded (it is damaged): its scripts (such as 'NoSuchBehaviour') "
         "cannot run"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogRecorder log;
        ScriptComponentFixture fixture;
        MonoScript* script = fixture.Script("ExampleBehaviour");
        MonoBehaviour* behaviour = fixture.Keep(CreateObjectFromCode<MonoBehaviour>());
        behaviour->SetScript(PPtr<MonoScript>(script));
        Call("SetExample", behaviour->GetInstance());
        Bytes bytes = TransferTest::WriteObject(*behaviour);

        // The script's class is gone when the data is read; the left-out
        // assemblies are the manager's, with no image.
        std::vector<std::string>& names = GetMonoManager().GetAssemblyNames();
        const size_t namesBefore = names.size();
        if (std::string(c.assembly) != "Assembly-TestScripts.dll")
            names.push_back(c.assembly);
        const std::string file = AppendPathName("Managed", c.assembly);
        if (c.fileContent)
        {
            ASSERT_TRUE(WriteBytesToFile(c.fileContent, int(strlen(c.fileContent)), file));
        }
        script->SetClassName("NoSuchBehaviour");
        script->SetAssemblyName(c.assembly);
        script->Rebuild();
        // Asked again, it is not said again.
        script->Rebuild();
        MonoBehaviour* read = fixture.Keep(CreateObjectFromCode<MonoBehaviour>());
        BlockMemoryCacher cache;
        TransferTest::FillCache(cache, bytes);
        BinaryReadTransfer reader;
        reader.SetupRead(cache, 0, bytes.size(), 0);
        read->VirtualRedirectTransfer(reader);
        EXPECT_FALSE(reader.HasReadFailed());
        EXPECT_EQ(reader.EndRead(), c.fieldsPassedOver ? bytes.size() : ComponentHeader(nullptr, script).size());
        EXPECT_EQ(read->GetInstance(), nullptr);
        const std::vector<LogEntry> said = log.Containing("NoSuchBehaviour");
        if (!c.said.empty())
        {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].message, c.said);
        }
        else
            EXPECT_TRUE(said.empty());

        TypeTree tree;
        BuildObjectTypeTree(*read, tree);
        ASSERT_EQ(tree.m_Children.size(), 4u);
        EXPECT_EQ(tree.m_Children.back().m_Name, "m_Name");
        names.resize(namesBefore);
        if (c.fileContent)
            DeleteFileOrDirectory(file);
    }
}

TEST(ScriptComponentFields, CloningPointsTheCopyAtTheCopiedSibling)
{
    ScriptComponentFixture fixture;
    Vexel::GameObject* go = fixture.GameObject("Pair");
    Transform* transform = CreateObjectFromCode<Transform>();
    go->AddComponentInternal(transform);
    MonoBehaviour* pointer = fixture.AddScript(*go, "PointerBehaviour");
    MonoBehaviour* target = fixture.AddScript(*go, "TargetBehaviour");
    ASSERT_NE(pointer->GetInstance(), nullptr);
    ASSERT_NE(target->GetInstance(), nullptr);
    Call("Link", pointer->GetInstance(), target->GetInstance());

    Vexel::GameObject* copy = DynamicCastToGameObject(CloneObject(*go));
    ASSERT_NE(copy, nullptr);
    fixture.Keep(copy);
    ASSERT_EQ(copy->GetComponentCount(), 3);
    MonoBehaviour* copyPointer = dynamic_vexel_cast<MonoBehaviour>(copy->GetComponentPtrAtIndex(1));
    MonoBehaviour* copyTarget = dynamic_vexel_cast<MonoBehaviour>(copy->GetComponentPtrAtIndex(2));
    ASSERT_NE(copyPointer, nullptr);
    ASSERT_NE(copyTarget, nullptr);
    ASSERT_NE(copyTarget, target);
    EXPECT_TRUE(CallForBool("PointsAt", copyPointer->GetInstance(), copyTarget->GetInstance()));
    // The original still points at its own sibling.
    EXPECT_TRUE(CallForBool("PointsAt", pointer->GetInstance(), target->GetInstance()));
    gFrameArena.Reset(false);
}

TEST(ScriptComponentFields, ContentBuiltByTheDataBuilderReadsBackInThePlayer)
{
    const bool ownManager = GetPersistentManager() == nullptr;
    if (ownManager)
        InitPersistentManager(2);
    ContentBuilder builder(TestDataFolder(), "Content");
    builder.AddDocumentText("sharedassets0.assets", R"([
  {"class": "MonoScript", "id": 1, "m_Name": "ExampleBehaviour", "m_ClassName": "ExampleBehaviour",
   "m_Namespace": "VexelTests", "m_AssemblyName": "Assembly-TestScripts.dll"},
  {"class": "MonoBehaviour", "id": 2, "m_Script": {"ref": 1}, "a": 7, "b": true, "s": "ab", "v": {"x": 1, "y": 2, "z": 3}}
])");
    std::vector<uint8_t> bytes;
    std::vector<std::string> errors;
    ASSERT_TRUE(builder.BuildOutput("sharedassets0.assets", bytes, errors)) << (errors.empty() ? "" : errors[0]);
    const std::string path = AppendPathName(TestDataFolder(), "sharedassets0.assets");
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), int(bytes.size()), path));

    const int32_t id = GetPersistentManager()->InstanceIDForPathAndLocalID(path, 2);
    MonoBehaviour* behaviour = dynamic_vexel_cast<MonoBehaviour>(PPtr<Object>(id).Dereference());
    ASSERT_NE(behaviour, nullptr);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(CallForString("DescribeExampleBehaviour", behaviour->GetInstance()), "7 True 'ab' 1,2,3");

    Object* script = behaviour->GetScript();
    DestroySingleObject(behaviour);
    DestroySingleObject(script);
    if (ownManager)
        CleanupPersistentManager();
}

// A script component read through a class whose fields are not those the
// file was built with (the file intact, the class of another layout: here
// the built file's script names another class of the same assembly) is
// reported naming that class and its assembly, where the file alone was
// once blamed.
TEST(ScriptComponentFields, AReadOfAnotherLengthNamesTheScriptClassAndItsAssembly)
{
    const bool ownManager = GetPersistentManager() == nullptr;
    if (ownManager)
        InitPersistentManager(2);
    ContentBuilder builder(TestDataFolder(), "Content");
    builder.AddDocumentText("sharedassets1.assets", R"([
  {"class": "MonoScript", "id": 1, "m_Name": "ExampleBehaviour", "m_ClassName": "ExampleBehaviour",
   "m_Namespace": "VexelTests", "m_AssemblyName": "Assembly-TestScripts.dll"},
  {"class": "MonoBehaviour", "id": 2, "m_Script": {"ref": 1}, "a": 7, "b": true, "s": "", "v": {"x": 1, "y": 2, "z": 3}}
])");
    std::vector<uint8_t> bytes;
    std::vector<std::string> errors;
    ASSERT_TRUE(builder.BuildOutput("sharedassets1.assets", bytes, errors)) << (errors.empty() ? "" : errors[0]);
    // Another class of the same name's length: the file stays whole.
    std::string text(bytes.begin(), bytes.end());
    for (size_t at = text.find("ExampleBehaviour"); at != std::string::npos; at = text.find("ExampleBehaviour", at))
        text.replace(at, 16, "PointerBehaviour");
    ASSERT_EQ(text.find("ExampleBehaviour"), std::string::npos);
    const std::string path = AppendPathName(TestDataFolder(), "sharedassets1.assets");
    ASSERT_TRUE(WriteBytesToFile(text.data(), int(text.size()), path));

    LogRecorder log;
    const int32_t id = GetPersistentManager()->InstanceIDForPathAndLocalID(path, 2);
    MonoBehaviour* behaviour = dynamic_vexel_cast<MonoBehaviour>(PPtr<Object>(id).Dereference());
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(log.Containing("different serialization layout").size(), 1u);
    EXPECT_EQ(log.Containing("the script class 'VexelTests.PointerBehaviour' of the assembly 'Assembly-TestScripts.dll'").size(), 1u);

    Object* script = behaviour->GetScript();
    DestroySingleObject(behaviour);
    DestroySingleObject(script);
    if (ownManager)
        CleanupPersistentManager();
}
