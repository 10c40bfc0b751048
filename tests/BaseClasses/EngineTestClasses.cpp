/*
 * Implements components and behaviours that log their callbacks as strings in one shared list, and
 * starts the engine core they run in. An entry joins a label with what happened, and where a hook
 * is set it runs after the entry is written, so a test can change things in the middle of a
 * callback. Messages arrive through handlers that the InitializeClass functions register, which is
 * why StartEngineCoreForTests registers these classes before it initializes them.
 */
#include "tests/BaseClasses/EngineTestClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "tests/BaseClasses/ObjectTestSupport.h"

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Test classes go by their label, other objects by their own name, and a null pointer gives
// "null".
std::string Name(Object* o)
{
    if (TestComponent* c = dynamic_vexel_cast<TestComponent>(o))
        return c->label;
    if (TestBehaviour* b = dynamic_vexel_cast<TestBehaviour>(o))
        return b->label;
    return o ? o->GetName() : "null";
}

// Logged before the hook, so entries the hook causes come later. Label "a" with mode 4 gives
// "a:wake4".
void TestComponent::WakeUp(int mode)
{
    Calls().push_back(label + ":wake" + std::to_string(mode));
    if (onWakeUp)
        onWakeUp(*this, mode);
}

void TestComponent::Deactivate(int mode)
{
    Calls().push_back(label + ":deactivate" + std::to_string(mode));
    if (onDeactivate)
        onDeactivate(*this, mode);
}

void TestComponent::WillDestroyComponent()
{
    Calls().push_back(label + ":willDestroy");
}

void TestComponent::SupportedMessagesDidChange(int mask)
{
    Calls().push_back(label + ":supported" + std::to_string(mask));
}

void TestComponent::InitializeClass()
{
    MessageHandler::RegisterMessageCallback(ClassID_TestComponent, kOnLayersChanged,
        [](void* receiver, int, MessageData&) {
            TestComponent& c = *static_cast<TestComponent*>(receiver);
            Calls().push_back(c.label + ":layers");
            if (c.onLayersChanged)
                c.onLayersChanged(c);
        }, 0);
    // The message carries a component, declared by ClassID_Component, and Name turns it into
    // readable text.
    MessageHandler::RegisterMessageCallback(ClassID_TestComponent, kOnDidAddComponent,
        [](void* receiver, int, MessageData& data) {
            Calls().push_back(static_cast<TestComponent*>(receiver)->label + ":added:" + Name(data.GetPointer<Object>()));
        }, ClassID_Component);
}

void TestScriptComponent::InitializeClass()
{
    // The first callback handles a message; the second tells whether this receiver wants it, by
    // comparing names with its own methods list, so two instances can differ.
    MessageHandler::RegisterAllMessagesHandler(ClassID_TestScriptComponent,
        [](void*, int messageID, MessageData& data) {
            Calls().push_back(std::string("script:") + GetMessageHandler().GetMessageName(messageID) + ":" + std::to_string(data.data));
        },
        [](void* receiver, int messageID, MessageData&) {
            TestScriptComponent& s = *static_cast<TestScriptComponent*>(receiver);
            for (const std::string& m : s.methods)
                if (m == GetMessageHandler().GetMessageName(messageID))
                    return true;
            return false;
        });
}

void TestBehaviour::Update()
{
    Calls().push_back(label);
    if (onUpdate)
        onUpdate(*this);
}

void TestBehaviour::RegisterWithUpdateManagers()
{
    // queueIndex is read at this moment, so it has to be set before the behaviour is added to an
    // active game object.
    GetBehaviourManager().AddBehaviour(m_Node, queueIndex);
}

void TestBehaviour::UnregisterFromUpdateManagers()
{
    m_Node.RemoveFromList();
}

void TestWrongParameterComponent::InitializeClass()
{
    // TestComponent registers this message with 0 as its parameter type; declaring an int here
    // makes the two disagree.
    MessageHandler::RegisterMessageCallback(ClassID_TestWrongParameterComponent, kOnLayersChanged,
        [](void*, int, MessageData&) { Calls().push_back("wrong:layers"); }, kMessageParamInt);
}

IMPLEMENT_CLASS_HAS_INIT(TestComponent)
IMPLEMENT_CLASS(TestDerivedComponent)
IMPLEMENT_CLASS_HAS_INIT(TestScriptComponent)
IMPLEMENT_CLASS(TestBehaviour)
IMPLEMENT_CLASS_HAS_INIT(TestWrongParameterComponent)

void StartEngineCoreForTests()
{
    static bool started = false;
    if (started)
        return;
    // Set before the work begins, so a nested call returns at once.
    started = true;
    LogCapture capture;
    RegisterAllClasses();
    RegisterClass_TestComponent();
    RegisterClass_TestDerivedComponent();
    RegisterClass_TestScriptComponent();
    RegisterClass_TestBehaviour();
    RegisterClass_TestWrongParameterComponent();
    Object::InitializeAllClasses();
    GetManagerContext().InitializeClassIDs();
    MessageHandler::InitializeMessageIDs();
    Object::PostInitializeAllClasses();
    // Comes after the class initializers, whose registered callbacks the forwarders are built
    // from.
    MessageHandler::BuildClassForwarders();
    SetManagerInContext(ManagerContext::kNotificationManager,
                        Object::CreateObjectFromClassID(ClassID_NotificationManager, 0, nullptr, kCreateLocked));
    // Kept for tests that check the start-up messages later, when the local capture is gone.
    StartupLog() = LogCapture::Lines();
}

std::vector<std::string>& StartupLog()
{
    static std::vector<std::string> lines;
    return lines;
}

Vexel::GameObject* MakeGameObject(const char* name, bool active)
{
    Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
    // Defaults come first, so they cannot undo the name or the activation that follow.
    go->ResetToDefaults();
    go->SetName(name);
    if (active)
        go->Activate();
    return go;
}
