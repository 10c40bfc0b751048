#include "Runtime/BaseClasses/InstanceIDMapChanges.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameObjectUtilityScripting.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/LevelLoadingScripting.h"
#include "Runtime/Scripting/LevelServices.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectOperations.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptMessages.h"
#include "Runtime/Scripting/TextAsset.h"
#include "tests/Mono/ScriptComponentFixture.h"

#include <map>

namespace
{
    MonoObject* BoxInt(int value)
    {
        return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
    }

    MonoObject* BoxFloat(float value)
    {
        return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
    }

    MonoObject* BoxDouble(double value)
    {
        return mono_value_box(mono_domain_get(), mono_get_double_class(), &value);
    }

    MonoObject* CallOn(MonoObject* instance, const char* method, void** arguments, int count)
    {
        MonoMethod* m = mono_class_get_method_from_name(mono_object_get_class(instance), method, count);
        EXPECT_NE(m, nullptr) << method;
        MonoObject* exception = nullptr;
        MonoObject* result = m ? mono_runtime_invoke(m, instance, arguments, &exception) : nullptr;
        EXPECT_EQ(exception, nullptr) << method;
        return result;
    }

    // Destroy acts at once while it lives, as the repeated-message checks
    // need a destroyed receiver gone before the next send.
    struct ImmediateDestruction
    {
        const ScriptingEngineObjectOperations saved = GetScriptingEngineObjectOperations();
        ImmediateDestruction() { InstallObjectOperationsForScripting(); }
        ~ImmediateDestruction() { SetScriptingEngineObjectOperations(saved); }
    };

    // Sends one message name to a game object the given number of times from
    // script code and returns what the receivers wrote down.
    std::string SendTimes(Vexel::GameObject& go, const char* method, MonoObject* value, int times)
    {
        MonoString* name = CreateScriptingString(method);
        void* arguments[4] = {GetOrCreateScriptingObject(&go), name, value, &times};
        CallTestMethod("Sender", "SendTimes", arguments, 4);
        return ScriptComponentFixture::TakeJournal();
    }

    std::string Repeated(const std::string& unit, int times)
    {
        std::string text;
        for (int i = 0; i < times; i++)
            text += (text.empty() ? "" : ",") + unit;
        return text;
    }
}

TEST(ScriptAssets, MethodCacheFollowsTheScriptMessageRules)
{
    ScriptComponentFixture f;
    LogRecorder log;

    MonoScript* plain = f.Script("LifeCycle");
    EXPECT_EQ(plain->GetScriptType(), MonoScript::kScriptTypeMonoBehaviourDerived);
    // A plain Start fills both its slots.
    EXPECT_NE(plain->GetMethodCache()[MonoScript::kStart], nullptr);
    EXPECT_NE(plain->GetMethodCache()[MonoScript::kCoroutineStart], nullptr);
    EXPECT_NE(plain->GetDirectEntryCache()[MonoScript::kUpdate].thunk, nullptr);

    MonoScript* coroutine = f.Script("CoroutineStart");
    EXPECT_EQ(coroutine->GetMethodCache()[MonoScript::kStart], nullptr);
    EXPECT_NE(coroutine->GetMethodCache()[MonoScript::kCoroutineStart], nullptr);
    EXPECT_TRUE(log.Entries().empty());

    MonoScript* withParameter = f.Script("UpdateWithParameter");
    EXPECT_EQ(withParameter->GetMethodCache()[MonoScript::kUpdate], nullptr);
    ASSERT_EQ(log.Containing("Script error: Update() can not take parameters.").size(), 1u);
    const LogEntry entry = log.Containing("Script error: Update()")[0];
    EXPECT_EQ(entry.mode, 2052);
    EXPECT_EQ(entry.instanceID, withParameter->GetInstanceID());

    // The derived Awake(int) hides the base Awake() and is rejected.
    MonoScript* derived = f.Script("DerivedAwake");
    EXPECT_EQ(derived->GetMethodCache()[MonoScript::kAwake], nullptr);
    EXPECT_EQ(log.Containing("Script error: Awake() can not take parameters.").size(), 1u);

    MonoScript* badCoroutine = f.Script("BadCoroutineUpdate");
    EXPECT_EQ(badCoroutine->GetMethodCache()[MonoScript::kUpdate], nullptr);
    EXPECT_EQ(log.Containing("Script error: Update() can not be a coroutine.").size(), 1u);

    // Engine messages land at 19 + their number, checked by parameter.
    MonoScript* receiver = f.Script("MessageReceiver");
    EXPECT_NE(receiver->GetMethodCache()[MonoScript::kMessageCount + kOnApplicationPause.messageID], nullptr);
    EXPECT_NE(receiver->GetMethodCache()[MonoScript::kMessageCount + kOnLevelWasLoaded.messageID], nullptr);
}

TEST(ScriptAssets, ScriptTypesByBaseClassAndEditorFlag)
{
    ScriptComponentFixture f;
    LogRecorder log;
    struct Case
    {
        const char* className;
        bool editor;
        int type;
    };
    const Case cases[] = {
        {"LifeCycle", false, MonoScript::kScriptTypeMonoBehaviourDerived},
        {"PlainAsset", false, MonoScript::kScriptTypeScriptableObjectDerived},
        {"PlainAsset", true, MonoScript::kScriptTypeEditorScriptableObjectDerived},
        {"LifeCycle", true, MonoScript::kScriptTypeNothingDerived},
        {"NotAScript", false, MonoScript::kScriptTypeNothingDerived},
        {"AbstractBehaviour", false, MonoScript::kScriptTypeClassIsAbstract},
        {"NoSuchClass", false, MonoScript::kScriptTypeClassNotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.Script(c.className, 0, c.editor)->GetScriptType(), c.type) << c.className << " editor " << c.editor;
}

TEST(ScriptAssets, FindScriptByClassNameIgnoresNamespaces)
{
    ScriptComponentFixture f;
    MonoScript* script = f.Script("Receiver");
    AddScriptToManager(*script);
    EXPECT_EQ(FindScriptByClassName("Receiver"), script);
    EXPECT_EQ(FindScriptByClassName("VexelTests.Receiver"), nullptr);
    EXPECT_EQ(FindScriptByClass(script->GetClass()), script);
    EXPECT_EQ(script->GetScriptFullClassName(), "VexelTests.Receiver");
    // A script that goes away leaves the list on the next walk.
    const size_t before = GetMonoManager().GetScripts().size();
    MonoScript* gone = f.Script("PlainAsset");
    AddScriptToManager(*gone);
    DestroySingleObject(gone);
    EXPECT_EQ(FindScriptByClassName("PlainAsset"), nullptr);
    EXPECT_EQ(GetMonoManager().GetScripts().size(), before);
}

TEST(ScriptAssets, TextAssetKeepsOnlyAsciiOfInvalidText)
{
    TextAsset* text = CreateObjectFromCode<TextAsset>();
    text->SetScript("caf\xc3\xa9");
    EXPECT_EQ(text->GetScript(), "caf\xc3\xa9");
    text->SetScript("a\xff" "b\x7f" "c");
    EXPECT_EQ(text->GetScript(), "abc");
    text->SetScript("a\xff", true);
    EXPECT_EQ(text->GetScript(), "a\xff");
    DestroySingleObject(text);
}

TEST(ScriptComponents, MessagesArriveInLifeCycleOrder)
{
    ScriptComponentFixture f;
    LogRecorder log;
    Vexel::GameObject* go = f.GameObject("player");
    MonoBehaviour* behaviour = f.AddScript(*go, "LifeCycle");
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "Awake,OnEnable");

    f.Frame(0.0);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "Main,Start,FixedUpdate,Update,LateUpdate");
    f.Frame(0.02);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "FixedUpdate,Update,LateUpdate");

    behaviour->SetEnabled(false);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "OnDisable");
    f.Frame(0.02);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "");
    behaviour->SetEnabled(true);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "OnEnable");

    go->Deactivate(Vexel::kDeactivateDestroying);
    behaviour->WillDestroyComponent();
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "OnDisable,OnDestroy");
    EXPECT_TRUE(log.Entries().empty());
    behaviour->WillDestroyComponent();
    EXPECT_EQ(log.Containing("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour").size(), 1u);
}

// Addresses taken inside a script instance (an animation's bound fields) are
// stale once the instance is replaced: the count of wrapper moves says so. A
// first instance is no replacement.
TEST(ScriptComponents, ReplacingAScriptInstanceCountsAsAWrapperMove)
{
    ScriptComponentFixture f;
    Vexel::GameObject* go = f.GameObject("holder");
    UInt32 moves = Object::GetScriptingWrapperMoves();
    MonoBehaviour* behaviour = f.AddScript(*go, "LifeCycle");
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(Object::GetScriptingWrapperMoves(), moves) << "a first instance";

    behaviour->SetScript(PPtr<MonoScript>(f.Script("Receiver")));
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_NE(Object::GetScriptingWrapperMoves(), moves) << "another script";

    // An instance the collector lost (the component still knows its class)
    // is rebuilt by the unused-asset collector.
    moves = Object::GetScriptingWrapperMoves();
    behaviour->SetCachedScriptingObject(nullptr);
    ASSERT_EQ(behaviour->GetInstance(), nullptr);
    GetGarbageCollectionServices().RebuildScriptInstance(*behaviour);
    EXPECT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_NE(Object::GetScriptingWrapperMoves(), moves) << "a lost instance rebuilt";
}

TEST(ScriptComponents, TheUnusedAssetCollectorAsksTheScriptLayer)
{
    // The script layer's answers are installed with the script component
    // class: a detached script object gets its OnDisable before it goes, and
    // an attached one whose instance was lost gets a new one.
    ScriptComponentFixture f;
    GarbageCollectionServices& services = GetGarbageCollectionServices();
    ASSERT_NE(services.CanScriptObjectBeUnloaded, nullptr);
    ASSERT_NE(services.RebuildScriptInstance, nullptr);
    MonoBehaviour* asset = CreateObjectFromCode<MonoBehaviour>();
    asset->SetScript(PPtr<MonoScript>(f.Script("JournalAsset")));
    ASSERT_NE(asset->GetInstance(), nullptr);
    ScriptComponentFixture::TakeJournal();
    EXPECT_TRUE(services.CanScriptObjectBeUnloaded(*asset));
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "AssetOnDisable");
    DestroySingleObject(asset);

    Vexel::GameObject* go = f.GameObject("holder");
    MonoBehaviour* behaviour = f.AddScript(*go, "LifeCycle");
    behaviour->ReleaseScriptInstance();
    ASSERT_EQ(behaviour->GetInstance(), nullptr);
    services.RebuildScriptInstance(*behaviour);
    EXPECT_NE(behaviour->GetInstance(), nullptr);
}

TEST(ScriptComponents, UpdateQueuesFollowExecutionOrder)
{
    ScriptComponentFixture f;
    Vexel::GameObject* go = f.GameObject("ordered");
    const char* labels[] = {"late", "early", "middle"};
    const int orders[] = {10, -5, 0};
    for (int i = 0; i < 3; i++)
    {
        MonoBehaviour* behaviour = f.AddScript(*go, f.Script("Ordered", orders[i]));
        ScriptComponentFixture::SetField(behaviour->GetInstance(), "label", reinterpret_cast<MonoObject*>(CreateScriptingString(labels[i])));
    }
    f.Frame(0.0);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "early,middle,late");
}

TEST(ScriptComponents, ScriptExceptionIsLoggedAndTheFrameGoesOn)
{
    ScriptComponentFixture f;
    LogRecorder log;
    Vexel::GameObject* go = f.GameObject("thrower");
    MonoBehaviour* thrower = f.AddScript(*go, "ThrowingUpdate");
    f.AddScript(*go, "LifeCycle");
    ScriptComponentFixture::TakeJournal();
    f.Frame(0.0);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "Main,Start,FixedUpdate,Update1,Update,LateUpdate");
    std::vector<LogEntry> thrown = log.Containing("first frame fails");
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0].instanceID, thrower->GetInstanceID());
    f.Frame(0.02);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "FixedUpdate,Update2,Update,LateUpdate");
}

TEST(ScriptComponents, MissingOrUnusableScriptLeavesNoInstance)
{
    ScriptComponentFixture f;
    LogRecorder log;
    Vexel::GameObject* go = f.GameObject("broken");
    MonoScript* abstractScript = f.Script("AbstractBehaviour");
    MonoBehaviour* behaviour = f.AddScript(*go, abstractScript);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(log.Containing("The class in script file named 'AbstractBehaviour' is abstract. Change script to be not abstract!").size(), 1u);
    MonoBehaviour* missing = f.AddScript(*go, static_cast<MonoScript*>(nullptr));
    EXPECT_EQ(missing->GetInstance(), nullptr);
    f.Frame(0.0);
    EXPECT_EQ(GetOrCreateScriptingObject(missing), nullptr);
}

TEST(ScriptComponents, CallByNameConvertsNumbers)
{
    ScriptComponentFixture f;
    LogRecorder log;
    Vexel::GameObject* go = f.GameObject("receiver");
    MonoBehaviour* receiver = f.AddScript(*go, "Receiver");
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* journal;
    };
    const Case cases[] = {
        {"TakeFloat", BoxInt(3), "float:3"},
        {"TakeInt", BoxFloat(2.9f), "int:2"},
        {"TakeInt", BoxFloat(-2.9f), "int:-2"},
        {"TakeInt", BoxDouble(7.99), "int:7"},
        {"TakeDouble", BoxInt(-4), "double:-4"},
        {"TakeString", reinterpret_cast<MonoObject*>(CreateScriptingString("hi")), "string:hi"},
        // No conversion from int to long: managed reflection does it.
        {"TakeVector", BoxInt(5), "long:5"},
        {"Ping", BoxInt(1), "Ping"},
        {"TakeObject", BoxInt(6), "object:6"},
        {"TakeObject", reinterpret_cast<MonoObject*>(CreateScriptingString("text")), "object:text"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(SendScriptMessageToGameObject(*go, c.method, c.argument)) << c.method;
        EXPECT_EQ(ScriptComponentFixture::TakeJournal(), c.journal) << c.method;
    }
    EXPECT_TRUE(log.Entries().empty());

    EXPECT_TRUE(SendScriptMessageToGameObject(*go, "Two", BoxInt(1)));
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "");
    ASSERT_EQ(log.Containing("Calling function Two with 1 parameter but the function requires 2.").size(), 1u);
    EXPECT_EQ(log.Containing("Failed to call function Two of class Receiver\n").size(), 1u);

    // A receiver of its own class takes itself; a thrown exception is logged
    // and the sender goes on.
    EXPECT_TRUE(SendScriptMessageToGameObject(*go, "TakeReceiver", receiver->GetInstance()));
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "receiver:True");
    EXPECT_TRUE(SendScriptMessageToGameObject(*go, "Throw", BoxInt(9)));
    EXPECT_EQ(log.Containing("thrown by a message 9").size(), 1u);

    EXPECT_FALSE(SendScriptMessageToGameObject(*go, "NoSuchMethod", nullptr));
    go->Deactivate(0);
    EXPECT_FALSE(SendScriptMessageToGameObject(*go, "Ping", nullptr));
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "");
}

// SendMessage to receivers that destroy receivers at once, later ones or
// themselves: the message reaches only those still there, and the sender
// goes on.
TEST(ScriptComponents, MessageReachesOnlyReceiversStillThere)
{
    ScriptComponentFixture f;
    LogRecorder log;
    struct ImmediateDestruction
    {
        const ScriptingEngineObjectOperations saved = GetScriptingEngineObjectOperations();
        ImmediateDestruction() { InstallObjectOperationsForScripting(); }
        ~ImmediateDestruction() { SetScriptingEngineObjectOperations(saved); }
    } destruction;
    // Both ways in: the script message and the native queue's delivery.
    typedef bool (*Send)(Vexel::GameObject&, const char*, ScriptingObjectPtr);
    const Send sends[] = {&SendMessageToGameObject, &SendScriptMessageToGameObject};
    for (Send send : sends)
    {
        Vexel::GameObject* go = f.GameObject("receivers");
        for (int i = 0; i < 3; i++)
            f.AddScript(*go, "Receiver");
        EXPECT_TRUE(send(*go, "RemoveOthers", nullptr));
        EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "RemoveOthers");
        EXPECT_TRUE(send(*go, "Ping", nullptr));
        EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "Ping");

        Vexel::GameObject* selves = f.GameObject("selves");
        for (int i = 0; i < 3; i++)
            f.AddScript(*selves, "Receiver");
        EXPECT_TRUE(send(*selves, "RemoveSelf", nullptr));
        EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "RemoveSelf,RemoveSelf,RemoveSelf");
        EXPECT_FALSE(send(*selves, "Ping", nullptr));
        EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "");
    }
    EXPECT_TRUE(log.Entries().empty());
}

// A game object sent one message name again and again gets it delivered by
// script code once the receivers are known: the receivers, their order, the
// arguments, conversions, errors and the exceptions logged are the engine's.
TEST(ScriptComponents, RepeatedSendMessageDeliversAsTheEngineDoes)
{
    ScriptComponentFixture f;
    LogRecorder log;
    ImmediateDestruction destruction;
    const int kSends = 20;

    Vexel::GameObject* go = f.GameObject("receivers");
    MonoBehaviour* first = f.AddScript(*go, "Receiver");
    f.AddScript(*go, "Receiver");
    // The first sends go through the engine, the later ones not.
    EXPECT_EQ(SendTimes(*go, "Where", nullptr, kSends),
              Repeated("engine,engine,|", 15) + "," + Repeated("script,script,|", kSends - 15));

    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* unit;
    };
    const Case cases[] = {
        {"Ping", nullptr, "Ping,Ping,|"},
        {"Ping", BoxInt(1), "Ping,Ping,|"},
        {"TakeObject", BoxInt(6), "object:6,object:6,|"},
        {"TakeString", reinterpret_cast<MonoObject*>(CreateScriptingString("hi")), "string:hi,string:hi,|"},
        {"TakeReceiver", first->GetInstance(), "receiver:True,receiver:False,|"},
        // Conversions stay with the engine.
        {"TakeFloat", BoxInt(3), "float:3,float:3,|"},
        {"TakeObject", nullptr, "|"},
        {"NoSuchMethod", BoxInt(1), "|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendTimes(*go, c.method, c.argument, kSends), Repeated(c.unit, kSends)) << c.method;
    // A null argument to a method that wants one is an error every time.
    EXPECT_EQ(log.Containing("Failed to call function TakeObject of class Receiver\n").size(), size_t(kSends * 2));

    // What a receiver throws is logged as the engine logs it, naming the
    // receiver; the others still get the message.
    const size_t before = log.Entries().size();
    EXPECT_EQ(SendTimes(*go, "Throw", BoxInt(9), kSends), Repeated("|", kSends));
    ASSERT_EQ(log.Entries().size(), before + kSends * 2);
    const LogEntry& engine = log.Entries()[before];
    EXPECT_EQ(engine.instanceID, first->GetInstanceID());
    for (size_t i = before; i < log.Entries().size(); i++)
    {
        const LogEntry& entry = log.Entries()[i];
        const LogEntry& sameReceiver = log.Entries()[before + (i - before) % 2];
        EXPECT_EQ(entry.message, engine.message);
        EXPECT_EQ(entry.trace, sameReceiver.trace);
        EXPECT_EQ(entry.file, engine.file);
        EXPECT_EQ(entry.line, engine.line);
        EXPECT_EQ(entry.mode, engine.mode);
        EXPECT_EQ(entry.instanceID, sameReceiver.instanceID);
    }
    EXPECT_EQ(engine.trace.find("ScriptMessageDelivery"), std::string::npos) << engine.trace;
    EXPECT_NE(engine.trace.find("VexelEngine.GameObject:SendMessage(GameObject, String, Object, SendMessageOptions)\n"
                                "VexelEngine.GameObject:SendMessage(String, Object) (at "),
              std::string::npos)
        << engine.trace;

    // So is what a receiver logs.
    const size_t logged = log.Entries().size();
    EXPECT_EQ(SendTimes(*go, "Say", reinterpret_cast<MonoObject*>(CreateScriptingString("said")), kSends), Repeated("|", kSends));
    ASSERT_EQ(log.Entries().size(), logged + kSends * 2);
    for (size_t i = logged; i < log.Entries().size(); i++)
    {
        EXPECT_EQ(log.Entries()[i].message, "said");
        EXPECT_EQ(log.Entries()[i].trace, log.Entries()[logged].trace);
        EXPECT_EQ(log.Entries()[i].instanceID, log.Entries()[logged].instanceID);
    }
    EXPECT_EQ(log.Entries()[logged].trace.find("ScriptMessageDelivery"), std::string::npos) << log.Entries()[logged].trace;

    // An inactive game object receives nothing, and again after it wakes.
    go->Deactivate(0);
    EXPECT_EQ(SendTimes(*go, "Ping", nullptr, 2), "|,|");
    go->Activate();
    EXPECT_EQ(SendTimes(*go, "Ping", nullptr, 1), "Ping,Ping,|");

    // A receiver that destroys a later one while script code delivers: the
    // later one gets nothing, then or after.
    Vexel::GameObject* changing = f.GameObject("changing");
    f.AddScript(*changing, "CountingRemover");
    f.AddScript(*changing, "Receiver");
    f.AddScript(*changing, "Receiver");
    EXPECT_EQ(SendTimes(*changing, "Hit", BoxInt(1), 25),
              Repeated("remover,hit,hit,|", 19) + "," + Repeated("remover,hit,|", 6));
    EXPECT_EQ(log.Entries().size(), logged + kSends * 2);
}

namespace
{
    // The collector scans native stacks word by word: a frame made later
    // over this memory shows it what earlier calls left there.
    __attribute__((noinline)) void ClearStackBelow()
    {
        volatile char below[256 * 1024];
        for (size_t i = 0; i < sizeof(below); ++i)
            below[i] = 0;
    }
}

// Wrappers bound in the young generation move to the old one when they
// settle, and stay bound: the engine object, its script instance and the
// script side's references all name the moved wrapper.
TEST(ScriptComponents, WrappersSettleIntoTheOldGenerationAndStayBound)
{
    ScriptComponentFixture f;
    const int kObjects = 300;
    std::vector<Vexel::GameObject*> objects;
    std::vector<MonoBehaviour*> scripts;
    int young = 0;
    for (int i = 0; i < kObjects; i++)
    {
        Vexel::GameObject* go = f.GameObject("settling");
        MonoBehaviour* script = f.AddScript(*go, "Receiver");
        MonoObject* wrapper = GetOrCreateScriptingObject(go);
        young += mono_gc_get_generation(wrapper) == 0 ? 1 : 0;
        void* keep[1] = {wrapper};
        CallTestMethod("Keeper", "Keep", keep, 1);
        objects.push_back(go);
        scripts.push_back(script);
    }
    EXPECT_GT(young, kObjects / 2);
    // One goes before it settles.
    DestroyObjectImmediate(objects.back());
    objects.pop_back();
    scripts.pop_back();

    // No native frame holds these wrappers: what the calls above left
    // below this frame goes, or the settling's own frames would show it to
    // the collector, which pins what a stale word points at.
    ClearStackBelow();
    Object::SettleYoungScriptingWrappers();

    for (size_t i = 0; i < objects.size(); i++)
    {
        MonoObject* wrapper = static_cast<MonoObject*>(objects[i]->GetCachedScriptingObject());
        ASSERT_NE(wrapper, nullptr);
        EXPECT_NE(mono_gc_get_generation(wrapper), 0) << i;
        EXPECT_EQ(GetOrCreateScriptingObject(objects[i]), wrapper);
        EXPECT_EQ(ScriptingObjectToNative<Vexel::GameObject>(wrapper), objects[i]);
        int index = int(i);
        void* at[1] = {&index};
        EXPECT_EQ(CallTestMethod("Keeper", "At", at, 1), wrapper) << i;
        MonoObject* instance = scripts[i]->GetInstance();
        ASSERT_NE(instance, nullptr);
        EXPECT_NE(mono_gc_get_generation(instance), 0) << i;
        EXPECT_EQ(GetInstanceIDOfScriptingObject(instance), scripts[i]->GetInstanceID());
    }
    // The moved instances still take messages.
    EXPECT_TRUE(SendScriptMessageToGameObject(*objects[0], "Ping", nullptr));
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "Ping");
    CallTestMethod("Keeper", "Clear", nullptr, 0);
}

// A native frame that holds a wrapper's address across settling pins the
// wrapper (the collector scans native stacks): it stays where it is and stays
// bound, while the others move.
TEST(ScriptComponents, AWrapperANativeFrameHoldsStaysWhereItIsWhenWrappersSettle)
{
    ScriptComponentFixture f;
    const int kObjects = 300;
    std::vector<Vexel::GameObject*> objects;
    for (int i = 0; i < kObjects; i++)
    {
        objects.push_back(f.GameObject("held"));
        f.AddScript(*objects.back(), "Receiver");
        GetOrCreateScriptingObject(objects.back());
    }
    MonoObject* volatile held = static_cast<MonoObject*>(objects[kObjects / 2]->GetCachedScriptingObject());
    ASSERT_EQ(mono_gc_get_generation(held), 0);

    Object::SettleYoungScriptingWrappers();

    EXPECT_EQ(objects[kObjects / 2]->GetCachedScriptingObject(), held);
    EXPECT_EQ(mono_gc_get_generation(held), 0);
    EXPECT_EQ(GetNativeObjectOfScriptingObject(held), objects[kObjects / 2]);
    EXPECT_EQ(GetOrCreateScriptingObject(objects[kObjects / 2]), held);
    int moved = 0;
    for (Vexel::GameObject* go : objects)
        moved += mono_gc_get_generation(static_cast<MonoObject*>(go->GetCachedScriptingObject())) != 0 ? 1 : 0;
    EXPECT_GT(moved, kObjects / 2);
}

// Frames that bind mostly short-lived wrappers: each frame's few survivors
// are not worth a collection alone, and wait for later frames' until enough
// are young to settle together; none stays pinned in the young generation.
TEST(ScriptComponents, TheFewSurvivorsOfShortLivedWrappersSettleWithLaterOnes)
{
    ScriptComponentFixture f;
    const int kFrames = 4, kBoundAFrame = 300, kSurvivorsAFrame = 20;
    std::vector<Vexel::GameObject*> survivors;
    for (int frame = 0; frame < kFrames; frame++)
    {
        for (int i = 0; i < kBoundAFrame; i++)
        {
            Vexel::GameObject* go = f.GameObject("short-lived");
            GetOrCreateScriptingObject(go);
            if (i < kSurvivorsAFrame)
                survivors.push_back(go);
            else
                DestroyObjectImmediate(go);
        }
        // Fewer young than a quarter of the settling mark, until the last.
        if (frame < kFrames - 1)
        {
            ASSERT_LT(survivors.size(), Object::kWrappersWorthSettling / 4);
        }
        Object::SettleYoungScriptingWrappers();
    }
    ASSERT_GE(survivors.size(), Object::kWrappersWorthSettling / 4);
    int young = 0;
    for (Vexel::GameObject* go : survivors)
    {
        MonoObject* wrapper = static_cast<MonoObject*>(go->GetCachedScriptingObject());
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(ScriptingObjectToNative<Vexel::GameObject>(wrapper), go);
        young += mono_gc_get_generation(wrapper) == 0 ? 1 : 0;
    }
    EXPECT_EQ(young, 0) << "of " << survivors.size() << " survivors";
}

TEST(ScriptComponents, InvokeRunsLaterAndCancelInvokeStopsIt)
{
    ScriptComponentFixture f;
    LogRecorder log;
    Vexel::GameObject* go = f.GameObject("invoker");
    MonoBehaviour* behaviour = f.AddScript(*go, "Receiver");
    MonoObject* instance = behaviour->GetInstance();
    f.Frame(0.0);

    float delay = 0.05f;
    void* one[1] = {&delay};
    CallOn(instance, "InvokePing", one, 1);
    f.Frame(0.02);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "");
    f.Frame(0.04);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "Ping");
    f.Frame(0.1);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "");

    float start = 0.05f, rate = 0.1f;
    void* two[2] = {&start, &rate};
    CallOn(instance, "InvokeRepeat", two, 2);
    f.Frame(0.02);
    f.Frame(0.1);
    f.Frame(0.1);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "Repeat,Repeat");
    void* name[1] = {CreateScriptingString("Repeat")};
    CallOn(instance, "Cancel", name, 1);
    f.Frame(0.1);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "");

    struct Case
    {
        MonoString* name;
        float rate;
        const char* result;
    };
    const Case cases[] = {
        {CreateScriptingString("Repeat"), 0.000001f, "VexelException:Invoke repeat rate has to be larger than 0.00001F)"},
        {CreateScriptingString("Repeat"), -1.0f, "VexelException:Invoke repeat rate has to be larger than 0.00001F)"},
        {nullptr, 0.0f, "NullReferenceException:"},
        {CreateScriptingString("Repeat"), 0.0f, "ok"},
    };
    for (const Case& c : cases)
    {
        void* arguments[2] = {c.name, const_cast<float*>(&c.rate)};
        EXPECT_EQ(MonoStringToStdString(reinterpret_cast<MonoString*>(CallOn(instance, "TryInvoke", arguments, 2))), c.result);
    }
    // Repeat rate 0 is a one-shot call.
    f.Frame(0.02);
    f.Frame(0.02);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "Repeat");
    void* none[1] = {nullptr};
    CallOn(instance, "Cancel", none, 1);
}

TEST(ScriptComponents, EngineMessagesReachScriptsAndOptionFourSkipsDisabled)
{
    ScriptComponentFixture f;
    LogRecorder log;
    Vexel::GameObject* go = f.GameObject("listener");
    MonoBehaviour* behaviour = f.AddScript(*go, "MessageReceiver");
    go->SendMessage(kOnApplicationPause, MessageData::Bool(true));
    go->SendMessage(kOnLevelWasLoaded, MessageData::Int(3));
    go->SendMessage(kOnWillRenderObject);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "pause:True,level:3,willRender");
    behaviour->SetEnabled(false);
    go->SendMessage(kOnApplicationPause, MessageData::Bool(false));
    go->SendMessage(kOnWillRenderObject);
    EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "pause:False");
    EXPECT_EQ(behaviour->GetSupportedMessages(), 16u);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(ScriptComponents, AddingAScriptComponentAddsWhatItRequires)
{
    ScriptComponentFixture f;
    Vexel::GameObject* go = f.GameObject("Requiring");
    std::string error;
    Vexel::Component* added = AddComponent(*go, ClassID_MonoBehaviour, f.Script("NeedsRigidbody"), &error);
    ASSERT_TRUE(added) << error;
    EXPECT_EQ(static_cast<MonoBehaviour*>(added)->GetScriptClassName(), "NeedsRigidbody");
    EXPECT_TRUE(go->QueryComponentByClassID(ClassID_Rigidbody));
}

TEST(ScriptComponents, ExceptionsFromFramePassesAndCoroutinesAreLoggedAsThroughTheRuntimeInvoke)
{
    // The frame passes and coroutine steps call scripts through their direct
    // entries. What they log for a throw (text, kind, file, line, trace,
    // context object) must be what logging the same throw caught by the
    // runtime's invoke gives.
    ScriptComponentFixture f;
    Vexel::GameObject* go = f.GameObject("thrower");
    MonoBehaviour* behaviour = f.AddScript(*go, "ThrowingPasses");
    MonoObject* instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);
    MonoClass* klass = mono_object_get_class(instance);

    // The exception of calling `method` through the runtime's invoke; for a
    // coroutine, of stepping its enumerator `steps` times.
    auto thrownThroughInvoke = [&](const char* method, int steps) -> MonoObject* {
        MonoMethod* m = mono_class_get_method_from_name(klass, method, 0);
        EXPECT_NE(m, nullptr) << method;
        if (m == nullptr)
            return nullptr;
        MonoObject* thrown = nullptr;
        MonoObject* result = mono_runtime_invoke(m, instance, nullptr, &thrown);
        if (steps == 0 || thrown != nullptr)
            return thrown;
        MonoMethod* moveNext = mono_class_get_method_from_name(mono_object_get_class(result), "MoveNext", 0);
        EXPECT_NE(moveNext, nullptr) << method;
        for (int step = 0; step < steps && thrown == nullptr && moveNext != nullptr; ++step)
            mono_runtime_invoke(moveNext, result, nullptr, &thrown);
        return thrown;
    };

    const std::string scripts = std::string(VEXEL_TEST_SOURCE_DIR) + "/Scripts/BehaviourScripts.cs";
    struct Case
    {
        const char* method;
        int steps;
        const char* message;
        const char* marker;
        // The first step runs inside the script's StartCoroutine call: the
        // log adds the script frames that led there, as it always has.
        const char* callerFrames;
    };
    const Case cases[] = {
        {"FixedUpdate", 0, "InvalidOperationException: fixed update fails", "THROWS-IN-FIXED-UPDATE", ""},
        {"Update", 0, "ArgumentException: update fails", "THROWS-BELOW-UPDATE", ""},
        {"LateUpdate", 0, "InvalidOperationException: late update fails", "THROWS-IN-LATE-UPDATE", ""},
        {"FailsAtOnce", 1, "InvalidOperationException: first step fails", "THROWS-IN-FIRST-STEP", "VexelTests.ThrowingPasses:Start()"},
        {"FailsLater", 2, "InvalidOperationException: later step fails", "THROWS-IN-LATER-STEP", ""},
    };
    std::vector<LogEntry> expected;
    for (const Case& c : cases)
    {
        LogRecorder reference;
        MonoObject* thrown = thrownThroughInvoke(c.method, c.steps);
        ASSERT_NE(thrown, nullptr) << c.method;
        LogScriptingException(thrown, behaviour->GetInstanceID());
        ASSERT_EQ(reference.Entries().size(), 1u) << c.method;
        expected.push_back(reference.Entries()[0]);
        // The reference itself names the script's line and frame.
        EXPECT_EQ(expected.back().message, c.message);
        EXPECT_EQ(expected.back().line, LineOfMarker(scripts, c.marker)) << c.method;
        EXPECT_NE(expected.back().trace.find(c.method), std::string::npos) << expected.back().trace;
    }
    EXPECT_NE(expected[1].trace.find("ThrowingPasses.Fail ("), std::string::npos) << expected[1].trace;

    LogRecorder log;
    f.Frame(0.0);
    f.Frame(0.02);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const Case& c = cases[i];
        const std::vector<LogEntry> entries = log.Containing(expected[i].message);
        ASSERT_FALSE(entries.empty()) << c.method;
        for (const LogEntry& entry : entries)
        {
            EXPECT_EQ(entry.mode, expected[i].mode) << c.method;
            EXPECT_EQ(entry.file, expected[i].file) << c.method;
            EXPECT_EQ(entry.line, expected[i].line) << c.method;
            EXPECT_EQ(entry.instanceID, behaviour->GetInstanceID()) << c.method;
            if (*c.callerFrames == '\0')
                EXPECT_EQ(entry.trace, expected[i].trace) << c.method;
            else
            {
                EXPECT_EQ(entry.trace.compare(0, expected[i].trace.size(), expected[i].trace), 0) << entry.trace;
                const std::string callers = entry.trace.substr(std::min(entry.trace.size(), expected[i].trace.size()));
                EXPECT_EQ(callers.rfind("VexelEngine.MonoBehaviour:StartCoroutine(", 0), 0u) << entry.trace;
                EXPECT_NE(callers.find(c.callerFrames), std::string::npos) << entry.trace;
            }
        }
    }
}

// What script code's delivery of a repeated message may meet: a receiver
// that changes the scene part way (the later receivers are then reached one
// by one), receivers the engine reaches whatever their access, and the
// engine's count of receiver changes coming round to the value the
// receivers were found at.
TEST(ScriptComponents, RepeatedSendMessageEdgesMatchTheEngine)
{
    ScriptComponentFixture f;
    LogRecorder log;
    ImmediateDestruction destruction;

    // The first sends go through the engine, the 16th to 19th through script
    // code, the 20th changes the scene after its first receiver. What the
    // second receiver throws is logged the same every time.
    {
        Vexel::GameObject* go = f.GameObject("changing");
        f.AddScript(*go, "ChangesOnTwentieth");
        MonoBehaviour* receiver = f.AddScript(*go, "Receiver");
        const size_t before = log.Entries().size();
        EXPECT_EQ(SendTimes(*go, "Throw", BoxInt(4), 25), Repeated("|", 25));
        ASSERT_EQ(log.Entries().size(), before + 25);
        const LogEntry& first = log.Entries()[before];
        EXPECT_EQ(first.instanceID, receiver->GetInstanceID());
        for (size_t i = before; i < log.Entries().size(); i++)
        {
            const LogEntry& entry = log.Entries()[i];
            EXPECT_EQ(entry.message, first.message) << "send " << i - before + 1;
            EXPECT_EQ(entry.trace, first.trace) << "send " << i - before + 1;
            EXPECT_EQ(entry.instanceID, first.instanceID) << "send " << i - before + 1;
        }
    }

    // Private, protected and internal methods, also of a base class.
    Vexel::GameObject* hidden = f.GameObject("hidden");
    f.AddScript(*hidden, "HiddenReceiver");
    f.AddScript(*hidden, "HiddenReceiver");
    const struct
    {
        const char* method;
        MonoObject* argument;
        const char* unit;
    } hiddenCases[] = {
        {"Secret", nullptr, "secret,secret,|"},
        {"Inherited", BoxInt(1), "inherited,inherited,|"},
        {"PrivateInBase", nullptr, "privateInBase,privateInBase,|"},
        {"Inner", reinterpret_cast<MonoObject*>(CreateScriptingString("x")), "inner:x,inner:x,|"},
    };
    const size_t quiet = log.Entries().size();
    for (const auto& c : hiddenCases)
        EXPECT_EQ(SendTimes(*hidden, c.method, c.argument, 20), Repeated(c.unit, 20)) << c.method;
    EXPECT_EQ(log.Entries().size(), quiet);

    // The count of receiver changes comes round to where it stood when the
    // receivers were found (it wraps after its range): a receiver added in
    // between still gets the message. One name object throughout, as a
    // script's literal is.
    MonoString* ping = CreateScriptingString("Ping");
    auto sendPing = [&](Vexel::GameObject& target, int times) {
        void* arguments[4] = {GetOrCreateScriptingObject(&target), ping, nullptr, &times};
        CallTestMethod("Sender", "SendTimes", arguments, 4);
        return ScriptComponentFixture::TakeJournal();
    };
    Vexel::GameObject* go = f.GameObject("wrapping");
    f.AddScript(*go, "Receiver");
    EXPECT_EQ(sendPing(*go, 20), Repeated("Ping,|", 20));
    const auto found = gScriptReceiverChanges.load();
    f.AddScript(*go, "Receiver");
    const auto moved = gScriptReceiverChanges.load() - found;
    using Count = decltype(gScriptReceiverChanges.load());
    gScriptReceiverChanges.fetch_add(Count((uint64_t(1) << 32) - moved));
    EXPECT_EQ(sendPing(*go, 1), "Ping,Ping,|");
}

// An additive load that appends lightmaps to the running level's tells the
// components of the built-in "Terrain" script how far their lightmap
// indices moved. A component of the same class under another script asset
// hears nothing, nor does anything else loaded.
TEST(ScriptComponents, AnAdditiveLoadShiftsTheLightmapsOfTheBuiltinTerrainScript)
{
    const bool ownManager = GetPersistentManager() == nullptr;
    if (ownManager)
        InitPersistentManager(2);
    GetBuiltinResourceManager().InitializeResources();
    SInt32 terrainID = 0;
    for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
        if (resource.classID == ClassID_MonoScript && std::string(resource.name) == "Terrain")
            terrainID = resource.instanceID;
    ASSERT_NE(terrainID, 0);

    const LevelLoadingHooks savedHooks = GetLevelLoadingHooks();
    const PreloadManagerServices savedPreload = GetPreloadManagerServices();
    const GarbageCollectionServices savedCollection = GetGarbageCollectionServices();
    const ScriptingEngineObjectOperations savedOperations = GetScriptingEngineObjectOperations();
    {
        ScriptComponentFixture f;
        LogRecorder log;
        // The built-in script as the default resources give it.
        MonoScript* builtin = f.Keep(static_cast<MonoScript*>(Object::CreateObjectFromClassID(ClassID_MonoScript, terrainID, nullptr, kCreateLocked)));
        builtin->SetName("Terrain");
        builtin->SetClassName("TerrainProbe");
        builtin->SetNameSpace("VexelTests");
        builtin->SetAssemblyName("Assembly-TestScripts.dll");
        builtin->Rebuild();

        InstallLevelLoadingForScripting();
        static std::map<SInt32, int> lightmapCounts;
        LevelLoadingHooks& hooks = GetLevelLoadingHooks();
        hooks.GetLightmapCount = [](Object& settings) { return lightmapCounts[settings.GetInstanceID()]; };
        hooks.AppendLightmaps = [](Object&, Object&) {};
        hooks.GetRendererLightmapIndex = nullptr;

        Object* running = f.Keep(Object::CreateObjectFromClassID(ClassID_LightmapSettings, 0, nullptr, kCreateLocked));
        Object* added = Object::CreateObjectFromClassID(ClassID_LightmapSettings, 0, nullptr, kCreateLocked);
        lightmapCounts = {{running->GetInstanceID(), 3}, {added->GetInstanceID(), 2}};
        SetManagerInContext(ManagerContext::kLightmapSettings, running);
        Vexel::GameObject* terrain = f.GameObject("terrain");
        MonoBehaviour* terrainScript = f.AddScript(*terrain, builtin);
        Vexel::GameObject* other = f.GameObject("other");
        MonoBehaviour* otherScript = f.AddScript(*other, "TerrainProbe");
        ASSERT_NE(terrainScript->GetInstance(), nullptr);
        ASSERT_NE(otherScript->GetInstance(), nullptr);

        CompleteAdditiveLoad("level9", {added->GetInstanceID(), terrain->GetInstanceID(), terrainScript->GetInstanceID(),
                                        other->GetInstanceID(), otherScript->GetInstanceID()});
        EXPECT_EQ(ScriptComponentFixture::TakeJournal(), "terrain:shift 3");
        EXPECT_TRUE(log.Entries().empty());
        SetManagerInContext(ManagerContext::kLightmapSettings, nullptr);
    }
    GetLevelLoadingHooks() = savedHooks;
    GetPreloadManagerServices() = savedPreload;
    GetGarbageCollectionServices() = savedCollection;
    SetScriptingEngineObjectOperations(savedOperations);
    SetLevelServices(nullptr);
    if (ownManager)
        CleanupPersistentManager();
}
