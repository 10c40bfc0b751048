#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <cstdio>
#include <cstring>

// The function-local static is built on first use and shared by all callers. Entries pile up until
// a test clears them.
std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

// ---------------------------------------------------------------------------

TraceComponent::~TraceComponent()
{
    // The destructor body runs before the members are destroyed, so label is still readable here.
    Trace().push_back(label + ":destroyed");
}

void TraceComponent::Deactivate(int mode)
{
    // The entry is written before the hook runs, so whatever the hook triggers is traced after it.
    // With label "a" and mode 2 the entry is "a:deactivate2".
    Trace().push_back(label + ":deactivate" + std::to_string(mode));
    if (onDeactivate)
        onDeactivate(*this);
}

void TraceComponent::WillDestroyComponent()
{
    Trace().push_back(label + ":willDestroy");
    if (onWillDestroy)
        onWillDestroy(*this);
}

void TraceComponent::WakeUp(int mode)
{
    Trace().push_back(label + ":wake" + std::to_string(mode));
}

void TraceComponent::InitializeClass()
{
    // The callback gets an untyped receiver, and the cast is valid because it is registered under
    // this class's own ID. The integer the message carries ends up in the trace text.
    MessageHandler::RegisterMessageCallback(ClassID_TraceComponent, kOnTransformChanged,
        [](void* receiver, int, MessageData& data) {
            TraceComponent& c = *static_cast<TraceComponent*>(receiver);
            Trace().push_back(c.label + ":moved" + std::to_string(data.GetInt()));
        }, kMessageParamInt);
    MessageHandler::RegisterMessageCallback(ClassID_TraceComponent, kOnLevelWasLoaded,
        [](void* receiver, int, MessageData& data) {
            TraceComponent& c = *static_cast<TraceComponent*>(receiver);
            Trace().push_back(c.label + ":levelLoaded" + std::to_string(data.GetInt()));
        }, kMessageParamInt);
}

template<class TransferFunction>
void TraceComponent::Transfer(TransferFunction& transfer)
{
    // The base class data goes first, then the traced fields. The two hooks are not transferred,
    // so data written here does not carry them.
    Super::Transfer(transfer);
    transfer.Transfer(label, "label");
    transfer.Transfer(target, "target");
    transfer.Transfer(asset, "asset");
}
IMPLEMENT_OBJECT_SERIALIZE(TraceComponent)
IMPLEMENT_CLASS_HAS_INIT(TraceComponent)

void TraceBehaviour::Update()
{
    Trace().push_back(label + ":update");
}

void TraceBehaviour::RegisterWithUpdateManagers()
{
    GetBehaviourManager().AddBehaviour(m_Node, 0);
}
template<class TransferFunction>
void TraceBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(label, "label");
}
IMPLEMENT_OBJECT_SERIALIZE(TraceBehaviour)
IMPLEMENT_CLASS_HAS_INIT(TraceBehaviour)

void StartEngineForComponentTests(void (*registerMore)())
{
    static bool started = false;
    if (started)
        return;
    // Set before any work, so later calls return at once and their registerMore is ignored; only
    // the first caller can add classes.
    started = true;
    // Console output is sent to the null device during startup. If the open fails, the pointer is
    // null and the close at the end is skipped.
    FILE* null = fopen("/dev/null", "w");
    SetLogConsoleStreams(null, null);
    RegisterAllClasses();
    RegisterClass_TraceComponent();
    RegisterClass_TraceBehaviour();
    if (registerMore)
        registerMore();
    // Every class, including those from registerMore, has to be registered by this point to take
    // part in the initialization passes below.
    Object::InitializeAllClasses();
    GetManagerContext().InitializeClassIDs();
    MessageHandler::InitializeMessageIDs();
    Object::PostInitializeAllClasses();
    // Forwarders are built after the class initialization passes, so message callbacks registered
    // there are in place.
    MessageHandler::BuildClassForwarders();
    SetManagerInContext(ManagerContext::kNotificationManager,
                        Object::CreateObjectFromClassID(ClassID_NotificationManager, 0, nullptr, kCreateLocked));
    InstallGameObjectUtility();
    // The log lets go of the stream before it is closed, so no later message is written to a
    // closed file.
    SetLogConsoleStreams(nullptr, nullptr);
    if (null)
        fclose(null);
}

// ---------------------------------------------------------------------------


// ---------------------------------------------------------------------------

namespace
{
FakeScripts* gCurrent = nullptr;

// Returns null for an object that was not registered as a script; the callbacks turn that into
// status 0, false or a null class. The pointer refers into the map and lasts as long as the entry.
FakeScripts::ScriptInfo* InfoOf(Object& script)
{
    std::map<SInt32, FakeScripts::ScriptInfo>::iterator it = gCurrent->scripts.find(script.GetInstanceID());
    return it == gCurrent->scripts.end() ? nullptr : &it->second;
}

// Goes from behaviour to script ID to object, so a behaviour without an assigned script gives
// null.
Object* ScriptOfBehaviour(Object& behaviour)
{
    std::map<SInt32, SInt32>::iterator it = gCurrent->behaviourScripts.find(behaviour.GetInstanceID());
    return it == gCurrent->behaviourScripts.end() ? nullptr : FindObjectByInstanceID(it->second);
}
} // namespace

FakeScripts* FakeScripts::Current()
{
    return gCurrent;
}

FakeScripts::FakeScripts()
{
    // The callbacks capture nothing and find their data through this pointer, so only one
    // FakeScripts can be live at a time: a second would take over, and destroying either clears
    // the pointer.
    gCurrent = this;
    m_Services = ScriptComponentServices{};
    m_Services.GetScriptCompileStatus = [](Object& s) { return InfoOf(s) ? InfoOf(s)->status : 0; };
    m_Services.IsEditorScript = [](Object& s) { return InfoOf(s) && InfoOf(s)->editor; };
    m_Services.GetScriptClass = [](Object& s) { return InfoOf(s) ? AsClass(InfoOf(s)->klass) : nullptr; };
    // Scans in ascending instance ID order, so if scripts 4 and 9 share a class, 4 is returned.
    m_Services.FindScriptForClass = [](ScriptingClassPtr k) -> Object* {
        for (auto& entry : gCurrent->scripts)
            if (AsClass(entry.second.klass) == k)
                return FindObjectByInstanceID(entry.first);
        return nullptr;
    };
    // Scripts made without a class have a null klass and are skipped before the name is read.
    m_Services.FindScriptByClassName = [](const std::string& name) -> Object* {
        for (auto& entry : gCurrent->scripts)
            if (entry.second.klass && entry.second.klass->name == name)
                return FindObjectByInstanceID(entry.first);
        return nullptr;
    };
    m_Services.SetBehaviourScript = [](Object& b, SInt32 id) { gCurrent->behaviourScripts[b.GetInstanceID()] = id; };
    m_Services.GetBehaviourScript = [](Object& b) { return ScriptOfBehaviour(b); };
    // No real instance exists: the class pointer itself serves as the object, which is why
    // GetObjectClass can simply cast it back. Null comes back when SetHasInstance turned the
    // instance off, or when the script or its class is missing.
    m_Services.GetBehaviourInstance = [](Object& b) -> ScriptingObjectPtr {
        if (gCurrent->m_NoInstance.count(b.GetInstanceID()))
            return nullptr;
        Object* script = ScriptOfBehaviour(b);
        FakeScripts::ScriptInfo* info = script ? InfoOf(*script) : nullptr;
        return info ? reinterpret_cast<ScriptingObjectPtr>(info->klass) : nullptr;
    };
    m_Services.IsBehaviourWillDestroySet = [](Object& b) { return gCurrent->m_WillDestroy.count(b.GetInstanceID()) != 0; };
    m_Services.GetObjectClass = [](ScriptingObjectPtr o) { return reinterpret_cast<ScriptingClassPtr>(o); };
    m_Services.GetClassForClassID = [](int classID) -> ScriptingClassPtr {
        const char* name = Object::ClassIDToString(classID);
        return name ? AsClass(gCurrent->EngineClass(name)) : nullptr;
    };
    m_Services.IsInterface = [](ScriptingClassPtr k) { return AsFake(k)->isInterface; };
    m_Services.IsGeneric = [](ScriptingClassPtr k) { return AsFake(k)->isGeneric; };
    m_Services.GetClassName = [](ScriptingClassPtr k) { return AsFake(k)->name; };
    m_Services.GetClassNamespace = [](ScriptingClassPtr k) { return AsFake(k)->nameSpace; };
    // Climbs the parent chain starting at the class itself, so a class counts as its own subclass.
    // If B's parent is A, (B, A) gives true on the second step and (A, B) runs out and gives
    // false.
    m_Services.IsSameOrSubclassOf = [](ScriptingClassPtr k, ScriptingClassPtr base) {
        for (FakeClass* c = AsFake(k); c != nullptr; c = c->parent)
            if (c == AsFake(base))
                return true;
        return false;
    };
    m_Services.GetRequiredComponents = [](ScriptingClassPtr k) {
        std::vector<ScriptingClassPtr> out;
        for (FakeClass* r : AsFake(k)->requiredClasses)
            out.push_back(AsClass(r));
        return out;
    };
    // The address of a member is handed over, so this object must stay in place until the
    // destructor withdraws it.
    SetScriptComponentServices(&m_Services);
}

FakeScripts::~FakeScripts()
{
    // The table is withdrawn before the classes are deleted, since its callbacks return pointers
    // to them.
    SetScriptComponentServices(nullptr);
    gCurrent = nullptr;
    for (FakeClass* c : m_Owned)
        delete c;
}

// A null klass models a script whose class can't be found; it is named "Missing" but still gets an
// entry with its status and editor flag.
Object* FakeScripts::MakeScript(FakeClass* klass, int status, bool editor)
{
    Object* script = Object::CreateObjectFromClassID(ClassID_MonoScript, 0, nullptr, kCreateLocked);
    script->SetName(klass ? klass->name.c_str() : "Missing");
    scripts[script->GetInstanceID()] = ScriptInfo{klass, status, editor};
    return script;
}

// Creates each engine class once per name and returns the same pointer afterwards, which the
// pointer comparisons in the callbacks depend on.
FakeClass* FakeScripts::EngineClass(const char* name)
{
    FakeClass*& klass = m_EngineClasses[name];
    if (klass != nullptr)
        return klass;
    klass = new FakeClass();
    m_Owned.push_back(klass);
    klass->name = name;
    klass->nameSpace = "VexelEngine";
    int classID = Object::StringToClassID(name);
    int super = classID > 0 ? Object::GetSuperClassID(classID) : 0;
    // Recursion builds the parents up to the root. It stops when a class is its own superclass or
    // the superclass has no name; a name without a positive class ID gets no parent.
    if (classID > 0 && super != classID && Object::ClassIDToString(super))
        klass->parent = EngineClass(Object::ClassIDToString(super));
    return klass;
}

void FakeScripts::SetHasInstance(Object& behaviour, bool has)
{
    if (has)
        m_NoInstance.erase(behaviour.GetInstanceID());
    else
        m_NoInstance.insert(behaviour.GetInstanceID());
}

// ---------------------------------------------------------------------------

Vexel::GameObject* MakeObject(const char* name, std::initializer_list<const char*> components, bool active)
{
    Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
    go->ResetToDefaults();
    go->SetName(name);
    if (active)
        go->Activate();
    // Components are added in list order after the optional activation, so with active set they
    // join an object that is already active.
    for (const char* component : components)
        AddComponentByName(*go, component);
    return go;
}

// Names follow component index order and repeat for duplicate components, so tests can compare the
// exact layout.
std::vector<std::string> ComponentNames(Vexel::GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(Object::ClassIDToString(gameObject.GetComponentClassIDAtIndex(i)));
    return names;
}
