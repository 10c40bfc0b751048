// Player preferences against a refusing store, the asset-bundle request and
// the animation handles' finalizer calls, through the embedded runtime.
#include "tests/Managed/ScriptedEngineObjects.h"
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Misc/AssetBundleCreateOperation.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "tests/Misc/TestPrefsFolder.h"

#include <gtest/gtest.h>

namespace
{
    bool RefuseLocked(const std::string& key)
    {
        return key.compare(0, 6, "locked") != 0;
    }
}

TEST(PrefsBindings, ARefusingStoreMakesTheSettersThrowAndTheTrySettersReturnFalse)
{
    TestPrefsFolder folder;
    SetPlayerPrefsAcceptFunction(&RefuseLocked);
    std::string seen = CallTestMethodForString("PrefsFixtures", "Refused", nullptr, 0);
    SetPlayerPrefsAcceptFunction(nullptr);
    EXPECT_EQ(seen, "False|False|False|True|False|False|False|True|yes|4");
    EXPECT_FALSE(PlayerPrefs::HasKey("locked.name"));
    EXPECT_EQ(PlayerPrefs::GetString("open"), "yes");
}

namespace
{
    // A managed request over the operation, holding one reference of its own
    // (given back by the finalizer), as the engine hands them to scripts.
    MonoObject* WrapRequest(AssetBundleCreateOperation* operation)
    {
        MonoObject* wrapper = mono_object_new(mono_domain_get(), GetCommonScriptingClassesPtr()->assetBundleCreateRequest);
        operation->Retain();
        *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize) = static_cast<AsyncOperation*>(operation);
        return wrapper;
    }
}

TEST(BundleBindings, TheRequestGivesTheBundleItMadeOrNull)
{
    StartScriptedEngineObjectsOnce();
    AssetBundleCreateOperation* operation = new AssetBundleCreateOperation();
    MonoObject* request = WrapRequest(operation);
    void* arguments[] = {request};
    EXPECT_EQ(CallTestMethodForString("BundleFixtures", "BundleName", arguments, 1), "null");

    AssetBundle* bundle = CreateObjectFromCode<AssetBundle>();
    bundle->SetName("levels");
    operation->Complete(bundle);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(CallTestMethodForString("BundleFixtures", "BundleName", arguments, 1), "levels");

    // A bundle destroyed since reads as null, not as a dangling object.
    DestroySingleObject(bundle);
    EXPECT_EQ(CallTestMethodForString("BundleFixtures", "BundleName", arguments, 1), "null");
    operation->Release();
}

namespace
{
    void*& FirstField(MonoObject* object)
    {
        return *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize);
    }

    void InvokeTwice(MonoObject* object, const char* method)
    {
        MonoMethod* m = mono_class_get_method_from_name(mono_object_get_class(object), method, 0);
        ASSERT_NE(m, nullptr) << method;
        for (int i = 0; i < 2; ++i)
        {
            MonoObject* exception = nullptr;
            mono_runtime_invoke(m, object, nullptr, &exception);
            EXPECT_EQ(exception, nullptr) << method;
            EXPECT_EQ(FirstField(object), nullptr) << method;
        }
    }
}

// The finalizer calls free the engine data once and clear the pointer, so a
// second call (or the finalizer after an explicit one) frees nothing.
TEST(AnimationHandles, CleanupAndDestroyFreeOnceAndClearTheirPointer)
{
    MonoClass* curveClass = mono_class_from_name(EngineImage(), "VexelEngine", "AnimationCurve");
    ASSERT_NE(curveClass, nullptr);
    MonoObject* curve = mono_object_new(mono_domain_get(), curveClass);
    mono_runtime_object_init(curve);
    ASSERT_NE(FirstField(curve), nullptr);
    InvokeTwice(curve, "Cleanup");

    MonoClass* eventClass = mono_class_from_name(EngineImage(), "VexelEngine", "AnimationEvent");
    ASSERT_NE(eventClass, nullptr);
    MonoObject* event = mono_object_new(mono_domain_get(), eventClass);
    FirstField(event) = new AnimationEvent();
    InvokeTwice(event, "Destroy");
}
