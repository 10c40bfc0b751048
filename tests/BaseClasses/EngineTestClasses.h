#pragma once
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"

// Component classes of the tests, registered beside the engine's classes in
// class IDs that the engine does not use.
enum
{
    ClassID_TestComponent = 190,
    ClassID_TestDerivedComponent = 191,
    ClassID_TestScriptComponent = 192,
    ClassID_TestBehaviour = 193,
    ClassID_TestWrongParameterComponent = 194,
};

// What the test classes saw, in order ("name:event").
std::vector<std::string>& Calls();
std::string Name(Object* o);

class TestComponent : public Vexel::Component
{
    REGISTER_DERIVED_CLASS(TestComponent, Vexel::Component)
public:
    TestComponent(BaseAllocator* a, ObjectCreationMode m) : Vexel::Component(a, m) {}
    void WakeUp(int mode) override;
    void Deactivate(int mode) override;
    void WillDestroyComponent() override;
    UInt32 GetSupportedMessages() override { return supported; }
    void SupportedMessagesDidChange(int mask) override;

    static void InitializeClass();
    static void CleanupClass() {}

    std::string label;
    UInt32 supported = 0;
    // Runs inside the handler of "OnLayersChanged".
    std::function<void(TestComponent&)> onLayersChanged;
    // Run inside WakeUp and Deactivate, after the call is recorded.
    std::function<void(TestComponent&, int mode)> onWakeUp;
    std::function<void(TestComponent&, int mode)> onDeactivate;
};

// Registers no handler of its own.
class TestDerivedComponent : public TestComponent
{
    REGISTER_DERIVED_CLASS(TestDerivedComponent, TestComponent)
public:
    TestDerivedComponent(BaseAllocator* a, ObjectCreationMode m) : TestComponent(a, m) {}
};

// Stands in for script components: only a general handler, whose
// can-handle test answers from `methods`.
class TestScriptComponent : public Behaviour
{
    REGISTER_DERIVED_CLASS(TestScriptComponent, Behaviour)
public:
    TestScriptComponent(BaseAllocator* a, ObjectCreationMode m) : Behaviour(a, m) {}
    static void InitializeClass();
    static void CleanupClass() {}
    std::vector<std::string> methods;
};

class TestBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(TestBehaviour, Behaviour)
public:
    TestBehaviour(BaseAllocator* a, ObjectCreationMode m) : Behaviour(a, m), m_Node(this) {}
    void Update() override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;

    std::string label;
    int queueIndex = 0;
    std::function<void(TestBehaviour&)> onUpdate;

private:
    IntrusiveListNode m_Node;
};

class TestWrongParameterComponent : public Vexel::Component
{
    REGISTER_DERIVED_CLASS(TestWrongParameterComponent, Vexel::Component)
public:
    TestWrongParameterComponent(BaseAllocator* a, ObjectCreationMode m) : Vexel::Component(a, m) {}
    static void InitializeClass();
    static void CleanupClass() {}
};

// Start-up as the engine runs it: classes, message numbering, handlers,
// dispatch tables, the notification manager in its slot. Once per process.
void StartEngineCoreForTests();
// What start-up logged.
std::vector<std::string>& StartupLog();

// A game object named `name` with the given components, activated or not.
Vexel::GameObject* MakeGameObject(const char* name, bool active);
template<class T>
T* AddTestComponent(Vexel::GameObject* go, const char* label)
{
    T* c = static_cast<T*>(Object::CreateObjectFromClassID(T::GetClassIDStatic(), 0, nullptr, kCreateLocked));
    c->label = label;
    go->AddComponentInternal(c);
    return c;
}
