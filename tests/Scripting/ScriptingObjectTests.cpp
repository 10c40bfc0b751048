/*
 * Checks how native objects and their managed wrappers are tied together, from the table that
 * gives each class ID a managed class to the life of a single wrapper. A bound wrapper caches the
 * native pointer and carries the instance ID; when the object is destroyed the pointer is cleared
 * and the ID stays. A wrapper with just an ID is resolved through that ID, which can load the
 * object from a file. The tests look at both sides, natively through the wrapper's fields and from
 * script through the managed class Wrappers.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include "Runtime/Mono/MonoRuntime.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // The root of the managed engine classes, and what the table falls back to for a native class
    // without a nearer managed one.
    MonoClass* ManagedObjectClass()
    {
        return mono_class_from_name(EngineImage(), "VexelEngine", "Object");
    }

    // A text asset answers ToString with its text; the checks of the engine
    // object's own ToString take another class.
    Object* NewTextAsset(const char* name, const char* className = "TextAsset")
    {
        Object* object = Object::CreateObjectFromClassID(Object::StringToClassID(className), 0, nullptr, kCreateLocked);
        // A class that cannot be created gives null, which is passed on for the caller to check.
        if (object)
            object->SetName(name);
        return object;
    }

    // Returns one comma-separated line that ends in "live" or "dead" and the instance ID, so a
    // single comparison covers several script-side answers about the wrapper.
    std::string Semantics(MonoObject* wrapper)
    {
        void* arguments[1] = {wrapper};
        return CallTestMethodForString("Wrappers", "Semantics", arguments, 1);
    }

    // The script returns a boxed bool, which has to be unboxed before it can be read. No result at
    // all counts as false.
    bool CallBool(const char* method, void* a, void* b)
    {
        void* arguments[2] = {a, b};
        MonoObject* result = CallTestMethod("Wrappers", method, arguments, 2);
        return result && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
    }
}

TEST(ScriptingClassTable, MapsEveryClassToItsNearestManagedAncestor)
{
    EXPECT_EQ(GetScriptingClassForClassID(ClassID_Object), ManagedObjectClass());
    EXPECT_STREQ(mono_class_get_name(GetScriptingClassForClassID(Object::StringToClassID("GameObject"))), "GameObject");
    EXPECT_STREQ(mono_class_get_name(GetScriptingClassForClassID(Object::StringToClassID("TextAsset"))), "TextAsset");
    // No managed TimeManager class: its nearest managed ancestor is Object.
    EXPECT_EQ(GetScriptingClassForClassID(Object::StringToClassID("TimeManager")), ManagedObjectClass());
    EXPECT_NE(GetScriptingVTableForClassID(ClassID_Object), nullptr);
    // IDs outside the table give null: -1 lies below it, and the table's size is the first ID
    // above it.
    EXPECT_EQ(GetScriptingClassForClassID(-1), nullptr);
    EXPECT_EQ(GetScriptingClassForClassID(GetScriptingClassTableSize()), nullptr);

    std::vector<SInt32> ids;
    Object::FindAllDerivedClasses(ClassID_Object, ids, false);
    int largest = 0;
    for (SInt32 id : ids)
    {
        largest = std::max(largest, (int)id);
        EXPECT_NE(GetScriptingClassForClassID(id), nullptr) << id;
    }
    // The table is indexed by class ID, so it must reach the largest one: if that were 20, the
    // size would be 21, with 20 the last valid index. The loop above also makes sure that none of
    // the listed classes has an empty entry.
    EXPECT_EQ(GetScriptingClassTableSize(), largest + 1);
}

TEST(ScriptingObjects, OneWrapperPerObjectThatBecomesNullWhenDestroyed)
{
    Object* object = NewTextAsset("Notes", "Material");
    ASSERT_NE(object, nullptr);
    // Kept in a variable because it is compared again after the object has been freed.
    const int id = object->GetInstanceID();
    MonoObject* wrapper = GetOrCreateScriptingObject(object);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(GetOrCreateScriptingObject(object), wrapper);
    EXPECT_EQ(GetOrCreateScriptingObjectForInstanceID(id), wrapper);
    EXPECT_EQ(GetScriptingObjectForInstanceID(id, true), wrapper);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(wrapper)), "Material");
    EXPECT_EQ(GetInstanceIDOfScriptingObject(wrapper), id);
    EXPECT_EQ(GetCachedPtrOfScriptingObject(wrapper), object);
    EXPECT_EQ(GetNativeObjectOfScriptingObject(wrapper), object);
    EXPECT_EQ(Semantics(wrapper), "False,True,False,False,live," + std::to_string(id));

    // A second wrapper that is not bound still names the same object.
    MonoObject* other = InstantiateScriptingWrapperForClassID(ClassID_Object);
    ASSERT_NE(other, nullptr);
    // The object already has a wrapper, so connecting a second one returns the first and leaves
    // the new one unbound. That is why its ID is written by hand on the next line.
    EXPECT_EQ(ConnectScriptingWrapper(other, object), wrapper);
    GetScriptingWrapperFields(other).instanceID = id;
    // Two different managed instances compare as the same object because their instance IDs match.
    // The hash is that ID too, so equal wrappers also get equal hashes.
    EXPECT_TRUE(CallBool("Same", wrapper, other));
    for (MonoObject* instance : {wrapper, other})
    {
        void* hashArguments[1] = {instance};
        MonoObject* hash = CallTestMethod("Wrappers", "Hash", hashArguments, 1);
        ASSERT_NE(hash, nullptr);
        EXPECT_EQ(*static_cast<int*>(mono_object_unbox(hash)), id);
    }
    EXPECT_TRUE(CallBool("EqualsOther", wrapper, other));
    EXPECT_FALSE(CallBool("EqualsOther", wrapper, CreateScriptingString("text")));

    // From here the native pointer is invalid and may serve no further call. The wrapper stays
    // usable: its cached pointer is cleared and its ID remains.
    DestroySingleObject(object);
    EXPECT_EQ(GetCachedPtrOfScriptingObject(wrapper), nullptr);
    EXPECT_EQ(GetInstanceIDOfScriptingObject(wrapper), id);
    EXPECT_EQ(GetNativeObjectOfScriptingObject(wrapper), nullptr);
    EXPECT_EQ(Semantics(wrapper), "True,False,False,True,dead," + std::to_string(id));
    // Two dead objects are equal, and a dead object equals anything that is
    // not an engine object.
    EXPECT_TRUE(CallBool("Same", wrapper, nullptr));
    // The same comparison with a string was false while the object lived, so destroying an object
    // changes what its wrapper equals.
    EXPECT_TRUE(CallBool("EqualsOther", wrapper, CreateScriptingString("text")));
    void* arguments[1] = {wrapper};
    // Reading the name of a dead object throws, while asking for its text gives "null".
    EXPECT_EQ(CallTestMethodForString("Wrappers", "Name", arguments, 1), "NullReferenceException");
    EXPECT_EQ(CallTestMethodForString("Wrappers", "Text", arguments, 1), "null");
}

TEST(ScriptingObjects, NameAndTextOfALiveObject)
{
    Object* object = NewTextAsset("Level Notes", "Material");
    MonoObject* wrapper = GetOrCreateScriptingObject(object);
    void* arguments[1] = {wrapper};
    EXPECT_EQ(CallTestMethodForString("Wrappers", "Name", arguments, 1), "Level Notes");
    // The engine object's own text is its name followed by the full managed class name in
    // brackets.
    EXPECT_EQ(CallTestMethodForString("Wrappers", "Text", arguments, 1), "Level Notes (VexelEngine.Material)");
    // The two escaped bytes are one accented letter in UTF-8. The name passes through a managed
    // string and must come back as the same bytes.
    void* rename[2] = {wrapper, CreateScriptingString("Renamed \xc3\xa9")};
    CallTestMethod("Wrappers", "Rename", rename, 2);
    EXPECT_STREQ(object->GetName(), "Renamed \xc3\xa9");
    DestroySingleObject(object);
}

TEST(ScriptingObjects, ConversionTestsTheClassOnlyOnTheInstanceIDPath)
{
    Object* object = NewTextAsset("Typed");
    MonoObject* wrapper = GetOrCreateScriptingObject(object);
    // This wrapper is bound and has the native pointer cached, unlike the one made below, which
    // has to be resolved by its ID.
    EXPECT_EQ(ScriptingObjectToNativeOfClass(wrapper, Object::StringToClassID("TextAsset")), object);

    MonoObject* byID = InstantiateScriptingWrapperForClassID(ClassID_Object);
    GetScriptingWrapperFields(byID).instanceID = object->GetInstanceID();
    // A base class is accepted: the text asset passes as a NamedObject. An unrelated class such as
    // GameObject gives null instead of a wrongly typed pointer.
    EXPECT_EQ(ScriptingObjectToNativeOfClass(byID, Object::StringToClassID("NamedObject")), object);
    EXPECT_EQ(ScriptingObjectToNativeOfClass(byID, Object::StringToClassID("GameObject")), nullptr);
    EXPECT_EQ(ScriptingObjectToNativeOfClass(nullptr, ClassID_Object), nullptr);
    DestroySingleObject(object);
}

// Other objects get a wrapper on demand, but a script component's managed side is its script
// instance. One created natively without an instance therefore gives null, as a null object does.
TEST(ScriptingObjects, ScriptComponentWithoutInstanceHasNoWrapper)
{
    Object* behaviour = Object::CreateObjectFromClassID(ClassID_MonoBehaviour, 0, nullptr, kCreateLocked);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(GetOrCreateScriptingObject(behaviour), nullptr);
    EXPECT_EQ(GetOrCreateScriptingObject(nullptr), nullptr);
    DestroySingleObject(behaviour);
}

TEST(ScriptingObjects, ScriptableObjectMadeWithNewIsReported)
{
    LogRecorder log;
    MonoObject* asset = CallTestMethod("Wrappers", "NewAsset", nullptr, 0);
    // The managed instance exists although its creation is reported twice. It merely has no native
    // object, which the instance ID of 0 at the end shows.
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message,
              "VexelTests.MyAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new MyAsset.");
    // Without a script asset for its class the instance stays unbound.
    EXPECT_EQ(log.Entries()[1].message, "Instance of MyAsset couldn't be created because there is no script with that name.");
    // File, line and mode are fixed values of the report, so a change to any of them there must be
    // made here too.
    EXPECT_EQ(log.Entries()[0].file, "Runtime/Mono/MonoExportUtility");
    EXPECT_EQ(log.Entries()[0].line, 589);
    EXPECT_EQ(log.Entries()[0].mode, 512);
    EXPECT_EQ(GetInstanceIDOfScriptingObject(asset), 0);
}

TEST(ScriptingObjects, UncachedWrapperLoadsItsObjectOnDemand)
{
    // An existing manager is kept, because other tests may already have files registered with it.
    if (GetPersistentManager() == nullptr)
        InitPersistentManager(2);
    // A file of its own per run: a repeated run must load again, not find
    // the object the run before destroyed.
    static int run = 0;
    // The counter lives as long as the process: the first run writes "level-wrappers-0", a
    // repeated one "level-wrappers-1".
    const std::string path = AppendPathName(TestDataFolder(), "level-wrappers-" + std::to_string(run++));
    {
        // The asset is written under local ID 1 and its copy in memory destroyed, so that the file
        // is the one place left to get it from.
        Object* asset = NewTextAsset("Loaded On Demand");
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(1, *asset));
        ASSERT_TRUE(writer.WriteToFile(path));
        DestroySingleObject(asset);
    }
    const int id = GetPersistentManager()->InstanceIDForPathAndLocalID(path, 1);
    // The ID is handed out for path and local ID without loading anything. The rest of the test
    // depends on the object being absent here.
    ASSERT_EQ(FindObjectByInstanceID(id), nullptr);

    // A wrapper of an object that is not in memory yet, and one of the wrong class.
    MonoObject* wrapper = InstantiateScriptingWrapperForClassID(ClassID_Object);
    GetScriptingWrapperFields(wrapper).instanceID = id;
    // The refusal must not spoil the wrapper: the same one is resolved successfully right after
    // this.
    EXPECT_EQ(ScriptingObjectToNativeOfClass(wrapper, Object::StringToClassID("GameObject")), nullptr);
    Object* loaded = GetNativeObjectOfScriptingObject(wrapper);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), id);
    EXPECT_STREQ(loaded->GetName(), "Loaded On Demand");
    EXPECT_EQ(ScriptingObjectToNativeOfClass(wrapper, Object::StringToClassID("TextAsset")), loaded);
    // The engine object's own wrapper is a different, bound one.
    EXPECT_NE(GetOrCreateScriptingObject(loaded), wrapper);
    EXPECT_TRUE(CallBool("Same", wrapper, GetOrCreateScriptingObject(loaded)));
    // A later run of this test loads it again.
    DestroySingleObject(loaded);
}

TEST(ScriptingObjects, LoadingThreadFindsWrappersUnderTheObjectLock)
{
    Object* object = NewTextAsset("Shared");
    MonoObject* wrapper = GetOrCreateScriptingObject(object);
    const int id = object->GetInstanceID();
    Object* other = NewTextAsset("Unwrapped");
    const int otherID = other->GetInstanceID();

    MonoObject* seen = nullptr;
    MonoObject* made = nullptr;
    // Starts as a value that is not null, so the null expected at the end can only have been
    // written by the thread. The other two start as null for the same reason.
    MonoObject* none = reinterpret_cast<MonoObject*>(1);
    std::thread loader([&] {
        // A thread must be attached to the Mono runtime before it touches managed objects, and it
        // is detached again before it ends.
        AttachCurrentThreadToScriptingRuntime();
        seen = GetScriptingObjectForInstanceID(id, true);
        // This object has no wrapper yet, so the thread makes one. The main thread must later be
        // given that same wrapper and not a second one.
        made = GetScriptingObjectForInstanceID(otherID, true);
        none = GetScriptingObjectForInstanceID(0, true);
        DetachCurrentThreadFromScriptingRuntime();
    });
    // The results are plain variables without a lock, so they may be read only after the join.
    loader.join();
    EXPECT_EQ(seen, wrapper);
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(made, GetOrCreateScriptingObject(other));
    EXPECT_EQ(none, nullptr);
    DestroySingleObject(object);
    DestroySingleObject(other);
}
