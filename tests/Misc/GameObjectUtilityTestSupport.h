#pragma once
// Engine start-up, recording components and a stand-in for the scripting
// bridge, shared by the component-utility and cloning tests.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/IntrusiveList.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

enum
{
    ClassID_TraceComponent = 195,
    ClassID_TraceBehaviour = 196,
};

// What the trace classes saw, in order ("label:event").
std::vector<std::string>& Trace();

// Records deactivation, the destruction warning, its destructor, every
// "OnTransformChanged" ("label:moved<mask>") and "OnLevelWasLoaded"
// ("label:levelLoaded<index>"); a test may act inside them.
class TraceComponent : public Vexel::Component
{
    REGISTER_DERIVED_CLASS(TraceComponent, Vexel::Component)
    DECLARE_OBJECT_SERIALIZE(TraceComponent)
public:
    TraceComponent(BaseAllocator* a, ObjectCreationMode m) : Vexel::Component(a, m) {}
    ~TraceComponent() override;
    void Deactivate(int mode) override;
    void WillDestroyComponent() override;
    void WakeUp(int mode) override;
    static void InitializeClass();
    static void CleanupClass() {}

    std::string label;
    // Serialized, so a copy keeps its references: a game object and an asset.
    CachedPPtr<Object> target;
    CachedPPtr<Object> asset;
    std::function<void(TraceComponent&)> onDeactivate;
    std::function<void(TraceComponent&)> onWillDestroy;
};

// A behaviour in the Update queue while enabled on an active game object.
class TraceBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(TraceBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE(TraceBehaviour)
public:
    TraceBehaviour(BaseAllocator* a, ObjectCreationMode m) : Behaviour(a, m), m_Node(this) {}
    void Update() override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override { m_Node.RemoveFromList(); }
    static void InitializeClass() {}
    static void CleanupClass() {}
    std::string label;

private:
    IntrusiveListNode m_Node;
};

// Classes, message numbering, handlers, the notification manager. Once;
// registerMore adds a program's own classes to the trace classes.
void StartEngineForComponentTests(void (*registerMore)() = nullptr);

// One logged message with where it was logged from.
// The log capture, read with each message's place.
class LineLog : public LogCapture
{
public:
    std::vector<LoggedLine> Lines() const { return Placed(); }
};

// A managed class as the stand-in bridge knows it.
struct FakeClass
{
    explicit FakeClass(std::string n = std::string(), std::string ns = std::string(), FakeClass* p = nullptr)
        : name(std::move(n)), nameSpace(std::move(ns)), parent(p) {}
    std::string name;
    std::string nameSpace;
    FakeClass* parent;
    bool isInterface = false;
    bool isGeneric = false;
    // What GetRequiredComponents answers (null entries allowed).
    std::vector<FakeClass*> requiredClasses;
    bool answersNoArray = false;
};

// Stands in for the scripting bridge: script assets are MonoScript objects
// with their status kept here; a script component's instance is its class.
class FakeScripts
{
public:
    FakeScripts();
    ~FakeScripts();

    // A script asset named after the class, with the given status.
    Object* MakeScript(FakeClass* klass, int status = 0, bool editor = false);
    // The managed class of an engine class (VexelEngine namespace).
    FakeClass* EngineClass(const char* name);
    void SetWillDestroy(Object& behaviour) { m_WillDestroy.insert(behaviour.GetInstanceID()); }
    // Instances exist only for components whose scripts are listed here.
    void SetHasInstance(Object& behaviour, bool has);

    static FakeScripts* Current();

    struct ScriptInfo
    {
        FakeClass* klass;
        int status;
        bool editor;
    };
    std::map<SInt32, ScriptInfo> scripts;
    std::map<SInt32, SInt32> behaviourScripts;
    std::set<SInt32> m_WillDestroy;
    std::set<SInt32> m_NoInstance;
    std::map<std::string, FakeClass*> m_EngineClasses;
    std::vector<FakeClass*> m_Owned;

private:
    ScriptComponentServices m_Services;
};

inline ScriptingClassPtr AsClass(FakeClass* klass) { return reinterpret_cast<ScriptingClassPtr>(klass); }
inline FakeClass* AsFake(ScriptingClassPtr klass) { return reinterpret_cast<FakeClass*>(klass); }

// An active game object with the named components (by AddComponentByName).
Vexel::GameObject* MakeObject(const char* name, std::initializer_list<const char*> components, bool active = true);
// The class names of the game object's components, in list order.
std::vector<std::string> ComponentNames(Vexel::GameObject& gameObject);
template<class T>
T* AddTraced(Vexel::GameObject& gameObject, const std::string& label)
{
    T* c = static_cast<T*>(Object::CreateObjectFromClassID(T::GetClassIDStatic(), 0, nullptr, kCreateLocked));
    c->label = label;
    gameObject.AddComponentInternal(c);
    return c;
}
