/*
 * Ties a native script component to its managed instance and carries engine events into the
 * script's methods. SetScript leads to RebuildScriptInstance, which binds a managed object and
 * borrows the method tables of its MonoScript. Frame updates, engine messages, messages by name,
 * GUI passes and delayed calls then look up a method and run it through a direct entry or the Mono
 * runtime; an object returned by a message or Start method goes to CreateCoroutine. WakeUp runs or
 * queues Awake, registration queues the component and runs OnEnable, and Start runs once before
 * the first frame call. Because a script call can destroy its own component, much of the code
 * notes the instance ID first and asks the registry before reading members again.
 */
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMapChanges.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/LoadRepair.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Mono/MonoGUIEvents.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptMessages.h"
#include "Runtime/Scripting/ScriptingReleaseQueue.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace
{
    // A script component's read walks its class's fields: a read of
    // another length names that class and its assembly's file.
    std::string ScriptLayoutOwner(Object& object)
    {
        // An object that is no script component, or one whose class was never resolved, gives an
        // empty string: there is no owner to name.
        MonoBehaviour* behaviour = dynamic_vexel_cast<MonoBehaviour>(&object);
        MonoClass* klass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
        if (klass == nullptr)
            return std::string();
        const char* space = mono_class_get_namespace(klass);
        // A class Door in the namespace Game gives "Game.Door"; with a null or empty namespace it
        // gives just "Door".
        const std::string name = std::string(space && *space ? std::string(space) + "." : std::string()) + mono_class_get_name(klass);
        MonoImage* image = mono_class_get_image(klass);
        const char* file = image != nullptr ? mono_image_get_filename(image) : nullptr;
        return "the script class '" + name + "' of the assembly '" + (file ? GetLastPathNameComponent(file) : std::string("?")) + "'";
    }

    // The comma operator runs the registration for its side effect and yields true, so the
    // function is installed during static initialization, without a call from InitializeClass.
    const bool gScriptLayoutOwnerSet = (SetScriptLayoutOwnerFunction(&ScriptLayoutOwner), true);
}

namespace
{
    // The hooks are empty until SetMonoBehaviourServices runs, so a caller has to test a hook
    // before calling it.
    MonoBehaviourServices gServices = {};

    // Delayed-call flags of wake-up work: every pass, also the start-up one.
    const int kWakeUpCallMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate
        | DelayedCallManager::kRunStartupFrame;
    // Has no start-up flag, unlike the wake-up mode: a script's timed calls are not asked for in
    // the start-up pass, while its Awake and Start are.
    const int kInvokeCallMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate;
    const int kCameraClassID = 20;

    // Mono's codes run without a gap from BOOLEAN (2) to R8 (13), so two comparisons cover bool,
    // char, the integers and both float types. STRING (14) falls just outside.
    enum
    {
        kTypeFirstPrimitive = MONO_TYPE_BOOLEAN,
        kTypeLastPrimitive = MONO_TYPE_R8,
    };

    // SendMessage and its relatives, for one script component.
    bool CallScriptMessage(Vexel::Component& component, const char* methodName, ScriptingObjectPtr value)
    {
        // The exact class ID is what makes the static_cast below valid. Other components report
        // the message as not received.
        if (component.GetClassID() != ClassID_MonoBehaviour)
            return false;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        ScriptingMethodPtr method = behaviour.FindMethod(methodName);
        if (method == nullptr)
            return false;
        // True tells the caller that a method of that name was found and handed on, not that it
        // succeeded: an exception is logged further down and does not change the result.
        behaviour.InvokeMessage(method, value);
        return true;
    }

    // A script may destroy its own component inside any call the engine
    // makes to it: after such a call the component is looked up again by
    // its ID, never read through the pointer first.
    bool StillAlive(const MonoBehaviour* self, int instanceID)
    {
        // self is compared and not dereferenced, so it may already point to freed memory. The ID
        // has to be read before the script call, and an ID now held by a different object also
        // counts as dead.
        return FindObjectByInstanceID(instanceID) == self;
    }

    // May come late: RegisterWithUpdateManagers runs Awake ahead of OnEnable, and the guard in
    // CallAwake then turns this call into nothing.
    void DelayedAwake(Object* object, void*)
    {
        static_cast<MonoBehaviour*>(object)->CallAwake();
    }

    // The function's address is also the key by which UnregisterFromUpdateManagers cancels a
    // pending Start. When a frame call ran Start first, CallStartOnce ignores this one.
    void DelayedStart(Object* object, void*)
    {
        static_cast<MonoBehaviour*>(object)->CallStartOnce();
    }

    // userData is the name copied by ScheduleInvoke. Nothing from here down to CallDirect tests
    // IsActive, so the method of a disabled component runs too.
    void DelayedInvoke(Object* object, void* userData)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        if (behaviour->GetInstance() != nullptr)
            behaviour->CallNamedMethodWithoutArguments(static_cast<const char*>(userData));
    }

    // Has to be free, because ScheduleInvoke makes the name with strdup; delete would not match
    // that allocation.
    void FreeInvokeName(void* userData)
    {
        free(userData);
    }

    // Compares the text and not the pointers, since each scheduled call holds its own copy of the
    // name. strcmp gives 0 for equal names, which becomes 1 here.
    int MatchInvokeName(void* userData, void* name)
    {
        return strcmp(static_cast<const char*>(userData), static_cast<const char*>(name)) == 0;
    }

    // Either slot counts, as CallStartOnce runs both. The cache is null while no instance is
    // bound, and then there is nothing to start.
    bool IsCoroutineStartSlot(const MonoScript::MethodCache* cache)
    {
        return cache && ((*cache)[MonoScript::kCoroutineStart] || (*cache)[MonoScript::kCoroutineMain]);
    }

    // The signature's count leaves out the implicit this, so an instance method Open(int) gives 1.
    int ParameterCount(MonoMethod* method)
    {
        return (int)mono_signature_get_param_count(mono_method_signature(method));
    }

    // The iterator has to start as null to get the first parameter. A method without parameters
    // gives null, so callers test ParameterCount first.
    MonoType* FirstParameterType(MonoMethod* method)
    {
        void* iterator = nullptr;
        return mono_signature_get_params(mono_method_signature(method), &iterator);
    }

    // Null is an ordinary answer for a component without a game object or without a camera beside
    // it; the image filter is then simply not added or removed.
    Object* CameraOf(MonoBehaviour& behaviour)
    {
        Vexel::GameObject* go = behaviour.GetGameObjectPtr();
        return go ? go->QueryComponentByClassID(kCameraClassID) : nullptr;
    }
}

// Replaces the whole table at once. The list hooks are read when a component registers, so one
// that registered earlier is not entered in a list by a hook that arrives later.
void SetMonoBehaviourServices(const MonoBehaviourServices& services)
{
    gServices = services;
}

// Hands out the live table and not a copy: a later SetMonoBehaviourServices shows through the same
// reference.
const MonoBehaviourServices& GetMonoBehaviourServices()
{
    return gServices;
}

// Leaves the component unbound, with no class, instance or method tables until SetScript runs. The
// list nodes get their owner here but are linked only in RegisterWithUpdateManagers.
MonoBehaviour::MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode)
    , m_DirectEntryCache(nullptr)
    , m_AwakeCalled(false)
    , m_StartCalled(false)
    , m_UseGUILayout(true)
    , m_Destroying(false)
    , m_ScriptType(MonoScript::kScriptTypeNotInitialized)
    , m_UpdateNode(this)
    , m_FixedUpdateNode(this)
    , m_LateUpdateNode(this)
    , m_Class(nullptr)
    , m_MethodCache(nullptr)
    , m_MethodMap(nullptr)
    , m_MessageScript(nullptr)
    , m_GUINode(this)
    , m_RenderObjectNode(this)
    , m_GUIIDListHandle(0)
{
}

MonoBehaviour::~MonoBehaviour()
{
    LockObjectCreation();
    // Managed code can hold the wrapper longer than this object lives, so the wrapper's native
    // pointer is cleared here and does not dangle.
    ReleaseScriptInstance();
    StopAllCoroutines();
    UnlockObjectCreation();
    // The nodes are members of this object: one left linked would leave its list pointing into
    // freed memory.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

// The order matters when reading: the script reference comes first because SetScript builds the
// instance, and only the instance's class tells which fields follow the name.
template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Read into a copy, because SetScript compares its argument with m_Script. Reading straight
    // into the member would make both equal, and SetScript would return without building an
    // instance.
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script", kRemapKeepReferenceMask | 0x20);
    transfer.Transfer(m_Name, "m_Name", kHiddenFieldMask);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // A damaged file can name any object here; following it would load
        // that object in the middle of this read (and, in a whole-file read,
        // a second copy of it that nothing frees). Its class is known
        // without loading it, and another class is refused.
        const int named = script.IsNull() ? -1 : ClassIDOfAvailableObject(script.GetInstanceID());
        // A null reference carries -1 past this test and reaches SetScript unchanged. A known
        // class that is not a MonoScript is logged, and the reference is replaced by null before
        // anything dereferences it.
        if (named >= 0 && !Object::IsDerivedFromClassID(named, ClassID_MonoScript))
        {
            char buf[256];
            std::snprintf(buf, sizeof(buf), "A reference to a MonoScript names object %d, which is a %s. Treating the reference as null!",
                          int(script.GetInstanceID()), Object::ClassIDToString(named));
            LogMessageWithLocation(buf, 0, __FILE__, __LINE__, kError, GetInstanceID());
            script = PPtr<MonoScript>();
        }
        SetScript(script);
    }
    else if constexpr (TransferFunction::IsRemappingPPtrs())
    {
        // A remap that only visits references must leave the component alone. One that writes back
        // may have changed the copy, and SetScript then rebuilds the instance for the new script.
        if (transfer.IsWritingBack())
            SetScript(script);
    }
    // The script instance's own fields follow, walked by its class.
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // On a read, the instance and class come from the SetScript call above. Without them there is
    // no layout to walk, and nothing after the name is transferred.
    if (GetInstance() != nullptr && m_Class != nullptr && common != nullptr)
    {
        ScriptFieldTransferContext context = MakeScriptFieldTransferContext(GetInstance(), m_Class, *common);
        TransferScriptFields(context, transfer);
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // The class's assembly was left out (missing, or refused as damaged,
        // which was said naming its file): the fields that follow are the
        // class's and cannot be read, but they are no fault of this file.
        // Passed over, they leave the file unblamed.
        MonoScript* script = GetScript();
        MonoManager* manager = GetMonoManagerPtr();
        // Only a left-out assembly takes this path. A class missing for another reason leaves the
        // read position where it is.
        if (m_Class == nullptr && script != nullptr && manager != nullptr && manager->IsScriptAssemblyLeftOut(script->GetAssemblyName()))
        {
            BlockCacheReader& reader = transfer.GetCachedReader();
            // At position 40 with the range ending at 100, 60 bytes are skipped. At or past the
            // end nothing is, so Skip is not given a zero or negative distance.
            if (reader.GetPosition() < reader.GetRangeEnd())
                reader.Skip(reader.GetRangeEnd() - reader.GetPosition());
        }
    }
}

IMPLEMENT_CLASS_HAS_INIT(MonoBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

void MonoBehaviour::InitializeClass()
{
    // One pair of callbacks serves the engine messages of this class: both turn the message index
    // into a slot of the method cache.
    MessageHandler::RegisterAllMessagesHandler(ClassID_MonoBehaviour, &MonoBehaviour::HandleScriptMessage,
                                               &MonoBehaviour::CanHandleScriptMessage);
    // Queued script releases are drained from the player loop; CleanupClass drains whatever is
    // still waiting when the class goes down.
    GetPlayerLoopHooks().ProcessScriptReleases = &ProcessMainThreadReleases;
    SetScriptMessageCall(&CallScriptMessage);
    // Adding script components (and their required components) goes through these.
    InstallScriptComponentServices();
    // The unused-asset collector asks the script layer before a detached
    // script object goes, and gives attached ones whose managed instance was
    // collected a new one.
    GarbageCollectionServices& collection = GetGarbageCollectionServices();
    // Asking is not free of effects: for a scriptable object the call runs the script's OnDisable.
    // Objects of other types have no say and answer true.
    collection.CanScriptObjectBeUnloaded = [](Object& object) {
        MonoBehaviour* behaviour = dynamic_vexel_cast<MonoBehaviour>(&object);
        return behaviour == nullptr || behaviour->CallDisableForScriptableObject();
    };
    // The null argument asks for a newly created managed object, as there is none to adopt.
    collection.RebuildScriptInstance = [](Object& object) {
        if (MonoBehaviour* behaviour = dynamic_vexel_cast<MonoBehaviour>(&object))
            behaviour->RebuildScriptInstance(nullptr);
    };
}

void MonoBehaviour::CleanupClass()
{
    ProcessMainThreadReleases();
}

// ---------------------------------------------------------------------------
// Script and instance

MonoScript* MonoBehaviour::GetScript() const
{
    // A reference that names an object of another type becomes null here, so callers have to test
    // the result even when m_Script is set.
    return dynamic_vexel_cast<MonoScript>(m_Script.Dereference());
}

// Stricter than testing GetInstance for null: the managed object must also still point back to its
// native side. Releasing or destroying clears that pointer while managed references live on.
bool MonoBehaviour::IsInstanceLive() const
{
    ScriptingObjectPtr instance = GetInstance();
    return instance != nullptr && GetScriptingWrapperFields(instance).cachedPtr != nullptr;
}

// Engine message n sits at slot kMessageCount + n. An index outside the table, or a component
// without tables, gives null and no read past the end.
ScriptingMethodPtr MonoBehaviour::GetCachedMethod(int index) const
{
    if (m_MethodCache == nullptr || index < 0 || index >= (int)m_MethodCache->size())
        return nullptr;
    return (*m_MethodCache)[index];
}

// Finds nothing while no instance is bound, even if the class has the method, so a found method
// always comes with an object to call it on.
ScriptingMethodPtr MonoBehaviour::FindMethod(const char* name) const
{
    if (GetInstance() == nullptr || m_MethodMap == nullptr || name == nullptr)
        return nullptr;
    // The map is the message script's own.
    if (m_MessageScript != nullptr)
        return m_MessageScript->FindMessageMethod(name);
    // Measured once: the map's comparisons then need no length of their own.
    MonoScript::MethodMap::const_iterator it = m_MethodMap->find(std::string_view(name));
    return it == m_MethodMap->end() ? nullptr : it->second;
}

// Goes through the script reference and not m_Class, so log messages can name a script whose class
// could not be resolved.
std::string MonoBehaviour::GetScriptClassName() const
{
    MonoScript* script = GetScript();
    return script ? script->GetScriptClassName() : std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    MonoScript* script = GetScript();
    return script ? script->GetScriptFullClassName() : std::string();
}

// Attached components answer with the name Super supplies; m_Name counts only for those without a
// game object, such as scriptable objects. In that case the pointer leads into m_Name and holds
// until the next SetName.
const char* MonoBehaviour::GetName() const
{
    if (GetGameObjectPtr() != nullptr)
        return Super::GetName();
    return m_Name.c_str();
}

// Null becomes an empty name for a detached object, because a std::string must not be assigned
// from a null pointer.
void MonoBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
        Super::SetName(name);
    else
        m_Name = name ? name : "";
}

// existing is a managed object that managed code has already constructed; it is bound in place of
// a new one, as CreateScriptableObjectForManagedInstance needs.
void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, ScriptingObjectPtr existing)
{
    // An unchanged reference keeps the current instance and its field values. existing is not
    // looked at on this path.
    if (script == m_Script)
    {
        if (IsWorldPlaying() && script.IsNull())
            LogStringWithLocation("The referenced script on this Behaviour is missing!", 0, __FILE__, __LINE__, kScriptingWarning, GetInstanceID());
        return;
    }
    // Has to be stored before RebuildScriptInstance, which resolves the script from this member.
    m_Script = script;
    const bool added = IsAddedToManager();
    // Leaving the managers reads the old method tables and calls the old instance's OnDisable, so
    // it comes before the rebuild drops them. Joining again after it uses the new script's
    // methods.
    if (added)
        UnregisterFromUpdateManagers();
    RebuildScriptInstance(existing);
    if (added)
        RegisterWithUpdateManagers();
}

// Drops the old binding, resolves m_Script and binds a managed object if the script's type allows
// one. For other types m_ScriptType keeps the reason and the component stays without an instance,
// which the call paths treat as having no methods.
void MonoBehaviour::RebuildScriptInstance(ScriptingObjectPtr existing)
{
    // A component that had an instance (also one the collector lost) gets a
    // new one: an animation bound to the old one's fields binds again.
    const bool replacing = m_Class != nullptr || GetInstance() != nullptr;
    // Clears both m_Class and the instance, so replacing has to be worked out before this line.
    ReleaseScriptInstance();
    if (replacing)
        Object::NoteScriptingWrappersMoved();
    MonoScript* script = dynamic_vexel_cast<MonoScript>(ResolveInstanceIDAnyThread(m_Script.GetInstanceID()));
    int type = MonoScript::kScriptTypeNotInitialized;
    if (script != nullptr)
    {
        m_Class = script->GetClass();
        type = script->GetScriptType();
    }

    if (IsWorldPlaying())
    {
        // The null test comes first because the later branches call methods on script. An empty
        // message at the end means there is nothing to report: a usable type, or an assembly
        // already reported.
        std::string message;
        if (script == nullptr)
            message = "The referenced script on this Behaviour is missing!";
        else if (type == MonoScript::kScriptTypeClassNotFound)
        {
            // A class of an assembly left out (missing, or refused) is no
            // misnamed file: the assembly was said once, naming its file.
            MonoManager* manager = GetMonoManagerPtr();
            if (manager == nullptr || !manager->IsScriptAssemblyLeftOut(script->GetAssemblyName()))
                message = std::string("The class defined in script file named '") + script->GetName() + "' does not match the file name!";
        }
        else if (type == MonoScript::kScriptTypeNothingDerived)
            message = "The class defined in the script is not derived from MonoBehaviour or ScriptableObject!";
        else if (type == MonoScript::kScriptTypeClassIsAbstract)
            message = "The class in script file named '" + script->GetScriptClassName() + "' is abstract. Change script to be not abstract!";
        else if (type == MonoScript::kScriptTypeNotInitialized)
            message = "The class in script file named '" + script->GetScriptClassName() + "' is not yet initialized!";
        if (!message.empty())
            LogStringWithLocation(message, 0, __FILE__, __LINE__, kScriptingWarning, GetInstanceID());
    }

    // Stored ahead of the early return, so the reason outlasts a failed binding. m_Class can be
    // set while the instance is null, which is why other methods test GetInstance.
    m_ScriptType = type;
    if (type != MonoScript::kScriptTypeMonoBehaviourDerived && type != MonoScript::kScriptTypeScriptableObjectDerived
        && type != MonoScript::kScriptTypeEditorScriptableObjectDerived)
        return;

    // An adopted object has already been constructed, so it is only connected; running its
    // constructor again would reset its fields.
    if (existing != nullptr)
        ConnectScriptingWrapper(existing, this);
    else
    {
        ScriptingObjectPtr instance = InstantiateScriptingObject(m_Class);
        if (instance == nullptr)
            return;
        // Connected before the constructor runs, so constructor code that reaches the native side
        // finds this component. An exception from the constructor is logged and the instance is
        // kept all the same.
        ConnectScriptingWrapper(instance, this);
        if (ScriptingObjectPtr exception = RunDefaultConstructorWithException(instance))
            LogScriptingException(exception, GetInstanceIDOfScriptingObject(instance));
    }
    // Borrowed from the script, not copied: the pointers are good only as long as the script keeps
    // its tables. The early returns above leave them null, so lookups find nothing.
    m_MethodCache = &script->GetMethodCache();
    m_DirectEntryCache = &script->GetDirectEntryCache();
    m_MethodMap = &script->GetMethodMap();
    m_MessageScript = script;
}

// Can be called repeatedly: each part is tested or simply cleared, and the destructor relies on
// that when the instance has already gone.
void MonoBehaviour::ReleaseScriptInstance()
{
    if (ScriptingObjectPtr instance = GetInstance())
    {
        ScriptingWrapperFields& fields = GetScriptingWrapperFields(instance);
        // Zero ID and null pointer make the wrapper read as destroyed to managed code that still
        // holds it.
        fields.instanceID = 0;
        fields.cachedPtr = nullptr;
        SetCachedScriptingObject(nullptr);
    }
    if (m_GUIIDListHandle != 0)
    {
        // The managed list's native-pointer field must not outlive the record.
        if (MonoObject* list = mono_gchandle_get_target(m_GUIIDListHandle))
            *reinterpret_cast<void**>(reinterpret_cast<char*>(list) + kScriptingObjectHeaderSize) = nullptr;
        mono_gchandle_free(m_GUIIDListHandle);
        m_GUIIDListHandle = 0;
    }
    // The tables go together with the instance. A call that arrives later finds null tables and
    // ends there, without reaching into the old script.
    m_Class = nullptr;
    m_MethodCache = nullptr;
    m_DirectEntryCache = nullptr;
    m_MethodMap = nullptr;
    m_MessageScript = nullptr;
    m_ScriptType = MonoScript::kScriptTypeNotInitialized;
}

// Pending calls and coroutines are dropped before the instance they would run on.
// RebuildScriptInstance uses the plain release instead and leaves them in place.
void MonoBehaviour::ReleaseScriptInstanceAndCancelCalls()
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelAllCallsForObject(GetInstanceID());
    StopAllCoroutines();
    ReleaseScriptInstance();
}

// ---------------------------------------------------------------------------
// Calls

ScriptingObjectPtr MonoBehaviour::CallDirect(ScriptingMethodPtr method, MonoScript::DirectEntry entry)
{
    // A null method or missing instance makes the call a no-op, so callers can pass the result of
    // GetCachedMethod untested. A null result does not tell this apart from a void method or a
    // logged exception.
    ScriptingObjectPtr instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return nullptr;
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result;
    if (entry.thunk == nullptr && IsGenericMethodDefinition(method))
        // Managed reflection refuses it with an exception (the runtime would abort).
        return InvokeMethodWithOptionalArgument(m_Class, instance, method, nullptr, GetInstanceID());
    // Read before the call, because afterwards this object may be gone and the ID is the only
    // means of asking.
    const int id = GetInstanceID();
    result = CallMethodDirect(method, entry, instance, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, ContextAfterScriptCall(this, id));
        return nullptr;
    }
    return result;
}

// Passes an empty entry, as the caller has no cache slot. There is no IsActive test, which lets
// OnDisable and OnDestroy reach a component that is already inactive.
void MonoBehaviour::CallMethod(ScriptingMethodPtr method)
{
    CallDirect(method, MonoScript::DirectEntry());
}

void MonoBehaviour::CallMethodIfAvailable(int index)
{
    ScriptingMethodPtr method = GetCachedMethod(index);
    if (method == nullptr || !IsActive())
        return;
    // The two tables share their indices: GetCachedMethod has checked the index against the method
    // table, and the entry table must be just as long.
    CallDirect(method, (*m_DirectEntryCache)[index]);
}

bool MonoBehaviour::CallNamedMethodWithoutArguments(const char* name)
{
    if (m_Class == nullptr || name == nullptr)
        return false;
    // Searches the class itself, not the message map, and accepts only a method without
    // parameters: an overload that takes an argument is not found.
    ScriptingMethodPtr method = FindInstanceMethodWithoutParameters(m_Class, name);
    if (method == nullptr)
        return false;
    // The method may destroy the component, so nothing of it is read after this call. True means
    // the method existed, even if it threw.
    CallMethod(method);
    return true;
}

// Reached from WakeUp, from the delayed call and from registration; the first to arrive while the
// component is active wins. An inactive one leaves the flag unset, so Awake can still run later.
void MonoBehaviour::CallAwake()
{
    if (m_AwakeCalled || GetInstance() == nullptr || !IsActive())
        return;
    // Set before the call: if Awake leads back here, for example by enabling its own component, it
    // does not run twice.
    m_AwakeCalled = true;
    CallMethodIfAvailable(MonoScript::kAwake);
}

// Called from the delayed call and ahead of frame, render and GUI calls, whichever comes first.
// Unlike CallAwake it has no IsActive test of its own.
void MonoBehaviour::CallStartOnce()
{
    if (m_StartCalled || GetInstance() == nullptr)
        return;
    // Set ahead of the calls, so a Main or Start that leads back here does not start again.
    m_StartCalled = true;
    const int id = GetInstanceID();
    // "Main" before "Start"; either may become a coroutine.
    if (ScriptingMethodPtr main = GetCachedMethod(MonoScript::kCoroutineMain))
    {
        InvokeMethodOrCoroutineChecked(main, (*m_DirectEntryCache)[MonoScript::kCoroutineMain], nullptr);
        // Main may have destroyed the component or dropped its instance; looking up Start would
        // then read freed or empty members.
        if (!StillAlive(this, id) || GetInstance() == nullptr)
            return;
    }
    if (ScriptingMethodPtr start = GetCachedMethod(MonoScript::kCoroutineStart))
        InvokeMethodOrCoroutineChecked(start, (*m_DirectEntryCache)[MonoScript::kCoroutineStart], nullptr);
}

// The per-frame calls: a queued component always has its method, and most
// methods return nothing, so their direct entry is called right here.
inline void MonoBehaviour::CallFrameMethod(int index)
{
    // Remembered so the test below can tell whether Start replaced the instance. If it did, the
    // call goes through CallMethodIfAvailable, which looks everything up afresh.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // The queued DelayedStart may not have run yet when the first frame call comes, so Start is
    // run here and still precedes Update.
    if (!m_StartCalled)
    {
        const int id = GetInstanceID();
        CallStartOnce();
        if (!StillAlive(this, id))
            return;
    }
    // Checked after Start, which may have cleared the tables or bound a script whose table is
    // shorter.
    if (m_DirectEntryCache == nullptr || (size_t)index >= m_DirectEntryCache->size())
        return;
    const MonoScript::DirectEntry& entry = (*m_DirectEntryCache)[index];
    if (entry.thunk == nullptr || entry.returnsObject || GetInstance() != instance)
    {
        CallMethodIfAvailable(index);
        return;
    }
    // CallMethodIfAvailable makes this test itself; the direct way below has to make its own.
    if (!IsActive())
        return;
    const int id = GetInstanceID();
    MonoException* exception = nullptr;
    // The thunk takes the instance and then an exception slot. Casting it to a void function is
    // right only because entries that return an object were sent the other way above.
    reinterpret_cast<void (*)(MonoObject*, MonoException**)>(entry.thunk)(instance, &exception);
    if (exception != nullptr)
        LogScriptingException(reinterpret_cast<MonoObject*>(exception), ContextAfterScriptCall(this, id));
}

void MonoBehaviour::Update()
{
    CallFrameMethod(MonoScript::kUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallFrameMethod(MonoScript::kFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallFrameMethod(MonoScript::kLateUpdate);
}

// Runs Start first in case no frame call came before the first rendering; the method itself is
// then skipped if the component is not active.
void MonoBehaviour::RenderObject()
{
    if (GetInstance() == nullptr)
        return;
    const int id = GetInstanceID();
    CallStartOnce();
    if (!StillAlive(this, id))
        return;
    CallMethodIfAvailable(MonoScript::kRenderObject);
}

void MonoBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    if (GetInstance() == nullptr)
        return;
    const int id = GetInstanceID();
    CallStartOnce();
    if (!StillAlive(this, id))
        return;
    // Looked up after Start and not before, because Start can change the script and with it the
    // tables.
    ScriptingMethodPtr method = GetCachedMethod(MonoScript::kRenderImageFilter);
    if (method == nullptr || GetInstance() == nullptr)
        return;
    // The runtime takes reference arguments as the object pointers themselves, so the two managed
    // wrappers go into the array directly.
    void* arguments[2] = {GetOrCreateScriptingObject(source), GetOrCreateScriptingObject(destination)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, GetInstance(), arguments, &exception);
    if (exception)
        LogScriptingException(exception, ContextAfterScriptCall(this, id));
}

int MonoBehaviour::ContextAfterScriptCall(const MonoBehaviour* self, int instanceID)
{
    // The call may have destroyed the component: then the log names no
    // object, and nothing of it is read (not even through a member call).
    return StillAlive(self, instanceID) ? GetInstanceIDOfScriptingObject(self->GetInstance()) : 0;
}

void MonoBehaviour::LogCallFailure(ScriptingMethodPtr method, bool hadArgument, int required) const
{
    const char* name = mono_method_get_name(method);
    // snprintf cuts an overlong name to fit the buffer; the first line of the message is a
    // std::string and keeps the whole name.
    char detail[512];
    if (hadArgument)
        snprintf(detail, sizeof(detail), "Calling function %s with 1 parameter but the function requires %d.", name, required);
    else
        snprintf(detail, sizeof(detail), "Calling function %s with no parameters but the function requires %d.", name, required);
    std::string message = std::string("Failed to call function ") + name + " of class " + GetScriptClassName() + "\n" + detail;
    LogStringWithLocation(message, 0, __FILE__, __LINE__, kError, GetInstanceID());
}

// Takes the script's thunk when the prepared call data shows that the argument fits; all other
// cases go to InvokeMethodOrCoroutineChecked, which converts or reports. An object returned by the
// method may start a coroutine on either way.
void MonoBehaviour::InvokeMessage(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingObjectPtr instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return;
    const MonoScript::MessageCall* call = m_MessageScript ? &m_MessageScript->GetMessageCall(method) : nullptr;
    bool direct = call != nullptr && call->thunk != nullptr;
    // Only one-parameter methods need their argument checked. A method without parameters is
    // called even when an argument came along; the argument is dropped, just as on the general
    // way.
    if (direct && call->parameters == 1)
    {
        // The argument must be what the parameter takes; anything else goes
        // the general way (conversions, the invocation helper, the errors).
        if (argument == nullptr)
            direct = false;
        else if (call->parameterKind == 1)
            direct = mono_type_get_type(mono_class_get_type(mono_object_get_class(argument))) == MONO_TYPE_STRING;
        else if (call->parameterKind == 2)
            direct = mono_class_is_subclass_of(mono_object_get_class(argument), call->parameterClass, false) != 0;
    }
    if (!direct)
    {
        InvokeMethodOrCoroutineChecked(method, argument);
        return;
    }
    const int id = GetInstanceID();
    // Compared after the call: an equal count spares the registry lookup in StillAlive for the
    // usual message that destroys nothing.
    const uint32_t changes = GetInstanceIDMapChangeCount();
    MonoException* thrown = nullptr;
    MonoObject* result = nullptr;
    // The four casts cover with and without an argument, with and without a returned object. Each
    // has to match the thunk exactly, since a wrong signature would misplace the exception slot or
    // read a result that was never set.
    if (call->parameters == 0)
    {
        if (call->returnsObject)
            result = reinterpret_cast<MonoObject* (*)(MonoObject*, MonoException**)>(call->thunk)(instance, &thrown);
        else
            reinterpret_cast<void (*)(MonoObject*, MonoException**)>(call->thunk)(instance, &thrown);
    }
    else if (call->returnsObject)
        result = reinterpret_cast<MonoObject* (*)(MonoObject*, MonoObject*, MonoException**)>(call->thunk)(instance, argument, &thrown);
    else
        reinterpret_cast<void (*)(MonoObject*, MonoObject*, MonoException**)>(call->thunk)(instance, argument, &thrown);
    // The receiver may have destroyed its own component; it did not when
    // no object left the registry.
    const bool alive = GetInstanceIDMapChangeCount() == changes || StillAlive(this, id);
    if (thrown != nullptr)
    {
        LogScriptingException(reinterpret_cast<MonoObject*>(thrown), alive ? GetInstanceIDOfScriptingObject(GetInstance()) : 0);
        return;
    }
    // A returned object is dropped when the component died in the call, as there is nothing left
    // to own the coroutine.
    if (result != nullptr && alive)
        CreateCoroutine(result, method);
}

// For callers that hold a method but no slot of the entry table.
CoroutineRecord* MonoBehaviour::InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    return InvokeMethodOrCoroutineChecked(method, GetDirectEntryForMethod(nullptr), argument);
}

// Gives the record of the coroutine the method started. Null covers the rest: a void method, a
// logged failure or exception, and a component destroyed by the call.
CoroutineRecord* MonoBehaviour::InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, MonoScript::DirectEntry entry, ScriptingObjectPtr argument)
{
    ScriptingObjectPtr instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return nullptr;
    const int id = GetInstanceID();
    const int parameters = ParameterCount(method);
    ScriptingObjectPtr result = nullptr;
    if (parameters == 0)
    {
        result = CallDirect(method, entry);
    }
    else if (parameters == 1 && argument != nullptr)
    {
        MonoType* parameterType = FirstParameterType(method);
        const int parameterCode = mono_type_get_type(parameterType);
        MonoClass* argumentClass = mono_object_get_class(argument);
        const int argumentCode = mono_type_get_type(mono_class_get_type(argumentClass));
        const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        void* direct = nullptr;
        bool matches = false;
        // Leaves by-reference parameters and generic definitions without a match, so they go to
        // the managed invocation helper and not to a raw invoke.
        if (mono_type_is_byref(parameterType) || IsGenericMethodDefinition(method))
            matches = false;
        else if (parameterCode >= kTypeFirstPrimitive && parameterCode <= kTypeLastPrimitive)
        {
            if (argumentCode == parameterCode)
            {
                matches = true;
                // The runtime wants value types as a pointer to the raw value, so the box is
                // opened; class, string and object parameters below take the object itself.
                direct = mono_object_unbox(argument);
            }
            else
            {
                // The numeric conversions a script message allows.
                MonoObject* converted = nullptr;
                MonoDomain* domain = mono_domain_get();
                const bool fromInt = argumentCode == MONO_TYPE_I4;
                const bool fromFloat = argumentCode == MONO_TYPE_R4;
                const bool fromDouble = argumentCode == MONO_TYPE_R8;
                // A double holds each int32 and each float exactly, so one intermediate serves all
                // three sources. Arguments of other types leave converted null and fall to the
                // helper.
                double value = 0.0;
                if (fromInt)
                    value = *static_cast<int32_t*>(mono_object_unbox(argument));
                else if (fromFloat)
                    value = *static_cast<float*>(mono_object_unbox(argument));
                else if (fromDouble)
                    value = *static_cast<double*>(mono_object_unbox(argument));
                // 2.9 becomes 2, -2.9 becomes -2, 3e9 becomes 2147483647 and NaN becomes 0. The
                // limits are tested before the cast because casting an out-of-range double to int
                // is undefined in C++.
                if (parameterCode == MONO_TYPE_I4 && (fromFloat || fromDouble) && common && common->int32)
                {
                    // Toward zero; values beyond the int range saturate.
                    int32_t truncated = std::isnan(value) ? 0
                        : value >= 2147483647.0 ? INT32_MAX : value <= -2147483648.0 ? INT32_MIN : (int32_t)value;
                    converted = mono_value_box(domain, common->int32, &truncated);
                }
                else if (parameterCode == MONO_TYPE_R4 && (fromInt || fromDouble) && common && common->floatSingle)
                {
                    // Large integers lose precision here: 16777217 arrives as 16777216, because a
                    // float has 24 significant bits.
                    float single = (float)value;
                    converted = mono_value_box(domain, common->floatSingle, &single);
                }
                else if (parameterCode == MONO_TYPE_R8 && (fromInt || fromFloat) && common && common->floatDouble)
                    converted = mono_value_box(domain, common->floatDouble, &value);
                if (converted != nullptr)
                {
                    matches = true;
                    // Points into the new box and not at truncated or single, which go out of
                    // scope before the method is invoked.
                    direct = mono_object_unbox(converted);
                }
            }
        }
        else if (parameterCode == MONO_TYPE_VALUETYPE)
        {
            // Structs and enums have to be of exactly the parameter's class; there is no
            // conversion between them here.
            matches = argumentClass == mono_class_from_mono_type(parameterType);
            if (matches)
                direct = mono_object_unbox(argument);
        }
        else if (parameterCode == MONO_TYPE_CLASS)
        {
            // The false leaves interfaces out of the test, so a parameter typed as an interface
            // does not match and goes to the helper, even when the argument implements it.
            matches = mono_class_is_subclass_of(argumentClass, mono_class_from_mono_type(parameterType), false) != 0;
            direct = argument;
        }
        else if (parameterCode == MONO_TYPE_STRING)
        {
            matches = argumentCode == MONO_TYPE_STRING;
            direct = argument;
        }
        else if (parameterCode == MONO_TYPE_OBJECT)
        {
            // Takes any argument as it is; a boxed number stays in its box.
            matches = true;
            direct = argument;
        }

        MonoObject* exception = nullptr;
        if (matches)
        {
            void* arguments[1] = {direct};
            result = mono_runtime_invoke(method, instance, arguments, &exception);
        }
        else if (common != nullptr && common->invokeMember != nullptr)
        {
            // Whatever found no match ends here, including arrays and generic instances, whose
            // type codes no branch above names. The helper is static, so the receiver travels as
            // its first argument and the this pointer is null.
            void* arguments[3] = {instance, CreateScriptingString(mono_method_get_name(method)), argument};
            result = mono_runtime_invoke(common->invokeMember, nullptr, arguments, &exception);
        }
        else
        {
            LogStringWithLocation(std::string("Failed to call function ") + mono_method_get_name(method) + " because the managed invocation helper is missing",
                                  0, __FILE__, __LINE__, kError, GetInstanceID());
            return nullptr;
        }
        if (exception != nullptr)
        {
            LogScriptingException(exception, ContextAfterScriptCall(this, id));
            return nullptr;
        }
    }
    else
    {
        // Reached with two or more parameters, or with one parameter and a null argument. The
        // second case logs "with no parameters but the function requires 1".
        LogCallFailure(method, argument != nullptr, parameters);
        return nullptr;
    }
    // The null test comes first and saves the registry lookup for void methods. CreateCoroutine is
    // a member call, so it must not be reached once the component is gone.
    if (result == nullptr || !StillAlive(this, id))
        return nullptr;
    return CreateCoroutine(result, method);
}

bool MonoBehaviour::CallDisableForScriptableObject()
{
    // Without an instance or a script there is no one to notify, and the object may go.
    if (GetInstance() == nullptr || m_Script.IsNull())
        return true;
    // Only scriptable objects hear OnDisable from here; a component gets it from
    // UnregisterFromUpdateManagers.
    if (m_ScriptType == MonoScript::kScriptTypeScriptableObjectDerived || m_ScriptType == MonoScript::kScriptTypeEditorScriptableObjectDerived)
    {
        CallMethod(GetCachedMethod(MonoScript::kOnDisable));
        if (IsInstanceLive())
            CallMethod(GetCachedMethod(MonoScript::kOnDisableINTERNAL));
    }
    return IsInstanceLive();
}

// Runs one GUI pass: Start if due, then the managed begin call, the script's OnGUI and the managed
// end call. True means the script used the event; a missing method, a destroyed component or an
// exception gives false.
bool MonoBehaviour::CallOnGUI(const void* nativeEvent, size_t eventSize, bool layout, bool secondFlag, bool lastInPass, int skin)
{
    ScriptingMethodPtr onGUI = GetCachedMethod(MonoScript::kGUI);
    if (GetInstance() == nullptr || onGUI == nullptr)
        return false;
    const int id = GetInstanceID();
    CallStartOnce();
    if (!StillAlive(this, id))
        return false;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || GetInstance() == nullptr)
        return false;

    // The component's control-ID list, made on first use and again when the
    // managed side lost it.
    MonoObject* idList = m_GUIIDListHandle ? mono_gchandle_get_target(m_GUIIDListHandle) : nullptr;
    if (m_GUIIDListHandle != 0
        && (idList == nullptr || *reinterpret_cast<void**>(reinterpret_cast<char*>(idList) + kScriptingObjectHeaderSize) == nullptr))
    {
        // Freeing and zeroing the dead handle sends control into the creation block below, which
        // makes a new list.
        mono_gchandle_free(m_GUIIDListHandle);
        m_GUIIDListHandle = 0;
        idList = nullptr;
        if (dynamic_vexel_cast<MonoBehaviour>(FindObjectByInstanceID(GetInstanceID())) != this)
            ErrorString("dynamic_instanceID_cast<MonoBehaviour*> (GetInstanceID()) != this");
        ErrorString(std::string("GUI ID List is invalid. Recreating GUI ID List: ") + GetName() + " class: " + GetScriptClassName());
    }
    if (m_GUIIDListHandle == 0 && common->idList != nullptr)
    {
        // The managed list holds the address of m_GUIIDList, a member of this component. That is
        // why ReleaseScriptInstance has to clear the pointer in the list.
        m_GUIIDListHandle = NewScriptingObjectWithNativePointer(&m_GUIIDList, common->idList);
        idList = m_GUIIDListHandle ? mono_gchandle_get_target(m_GUIIDListHandle) : nullptr;
    }

    MonoObject* event = nullptr;
    if (common->event2 != nullptr)
    {
        // The event comes as an untyped pointer, and its size is the only check that it really is
        // a GUIInputEvent. Otherwise the script gets a blank event object.
        if (nativeEvent != nullptr && eventSize == sizeof(GUIInputEvent))
            event = CreateManagedEvent(common->event2, *static_cast<const GUIInputEvent*>(nativeEvent));
        else
            event = mono_object_new(mono_domain_get(), common->event2);
    }
    if (common->beginGUI != nullptr)
    {
        // Values travel to the runtime by address, so each needs a local, and a bool needs the
        // runtime's own MonoBoolean. event and idList are references and go in directly.
        int skinValue = skin;
        int instanceID = GetInstanceID();
        MonoBoolean layoutFlag = layout;
        void* arguments[5] = {event, &skinValue, &instanceID, &layoutFlag, idList};
        CallStaticMonoMethod(common->beginGUI, arguments);
    }
    // From here on OnGUI may have destroyed this component: only locals are
    // read (the ID list's native pointer is cleared when its owner goes).
    MonoObject* exception = nullptr;
    mono_runtime_invoke(onGUI, GetInstance(), nullptr, &exception);
    if (exception != nullptr)
    {
        void* arguments[1] = {exception};
        // When the managed helper answers true, the exception has been dealt with and is not
        // logged. Either way the ordinary end call is skipped, since this helper stands in for it.
        MonoObject* handled = CallStaticMonoMethodByName("GUIUtility", "EndGUIFromException", arguments);
        if (!IsManagedBooleanTrue(handled))
            LogScriptingException(exception, StillAlive(this, id) ? id : 0);
        return false;
    }
    if (common->endGUI != nullptr)
    {
        MonoBoolean second = secondFlag;
        MonoBoolean last = lastInPass;
        void* arguments[3] = {&second, &last, idList};
        CallStaticMonoMethod(common->endGUI, arguments);
    }
    // The managed event's type field (its first word) says "used".
    return event != nullptr && *reinterpret_cast<int*>(reinterpret_cast<char*>(event) + kScriptingObjectHeaderSize) == 12;
}

// ---------------------------------------------------------------------------
// Life cycle

void MonoBehaviour::ResetFromContext()
{
    Super::ResetFromContext();
    // The script's Reset runs only while the world is not playing. A class without that method
    // makes the call return false, which is ignored.
    if (!IsWorldPlaying())
        CallNamedMethodWithoutArguments("Reset");
}

// mode is a set of bits: 4 or 8 runs a component's Awake within this call, and 1 leaves out the
// property validation at the end. With mode 4 Awake runs at once and validation follows; with mode
// 0 Awake is queued and validation still runs.
void MonoBehaviour::WakeUp(int mode)
{
    // Its script's messages join the object's (the others' are known).
    if (Vexel::GameObject* go = GetGameObjectPtr())
        go->AddSupportedMessagesOf(*this);
    const int id = GetInstanceID();
    Super::WakeUp(mode);
    if (!StillAlive(this, id))
        return;

    // The flag may already be set, because RegisterWithUpdateManagers runs Awake itself when the
    // script has an OnEnable.
    if (IsInstanceLive() && !m_AwakeCalled)
    {
        if (IsActive())
        {
            // Without these bits Awake is queued at time -1000 against -10 for DelayedStart, so it
            // is due before Start.
            if (mode & (4 | 8))
            {
                CallAwake();
                if (!StillAlive(this, id))
                    return;
            }
            else if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
                calls->ScheduleCall(&DelayedAwake, GetInstanceID(), -1000.0f, nullptr, 0.0f, nullptr,
                                    kWakeUpCallMode | DelayedCallManager::kBeforeLevelWasLoaded);
        }
        else if (m_ScriptType == MonoScript::kScriptTypeScriptableObjectDerived || m_ScriptType == MonoScript::kScriptTypeEditorScriptableObjectDerived)
        {
            // A scriptable object has no game object to wait for.
            m_AwakeCalled = true;
            // CallMethod is used because CallMethodIfAvailable would refuse an object that is not
            // active. OnEnable comes before Awake here, the reverse of the order for components.
            CallMethod(GetCachedMethod(MonoScript::kOnEnable));
            if (!StillAlive(this, id))
                return;
            CallMethod(GetCachedMethod(MonoScript::kAwake));
            if (!StillAlive(this, id))
                return;
        }
    }

    // A component script that sits on no game object is passed over; scriptable objects have none
    // by nature and are let through.
    if ((mode & 1) == 0 && IsInstanceLive() && GetCachedMethod(MonoScript::kValidateProperties) != nullptr
        && !(m_ScriptType == MonoScript::kScriptTypeMonoBehaviourDerived && GetGameObjectPtr() == nullptr))
        CallMethod(GetCachedMethod(MonoScript::kValidateProperties));
}

// Queues Start, joins the frame lists, runs Awake and OnEnable, and only then joins the image
// filters and the GUI list, so OnEnable can still stop those last two.
void MonoBehaviour::RegisterWithUpdateManagers()
{
    if (GetInstance() == nullptr)
        return;
    // Start runs once in a component's life: after it ran, enabling the
    // component again has nothing to schedule.
    if (!m_StartCalled && IsCoroutineStartSlot(m_MethodCache))
    {
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->ScheduleCall(&DelayedStart, GetInstanceID(), -10.0f, nullptr, 0.0f, nullptr, kWakeUpCallMode);
    }
    if (!IsInstanceLive())
        return;

    // The order places the component among the others in the three frame lists; a script that
    // cannot be found counts as 0.
    MonoScript* script = GetScript();
    const int order = script ? script->GetExecutionOrder() : 0;
    // Only methods the script has put a node into a list, so a script without Update costs nothing
    // per frame.
    if (GetCachedMethod(MonoScript::kUpdate))
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetCachedMethod(MonoScript::kFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetCachedMethod(MonoScript::kLateUpdate))
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetCachedMethod(MonoScript::kRenderObject) && gServices.addToRenderObjectList)
        gServices.addToRenderObjectList(m_RenderObjectNode);

    if (GetCachedMethod(MonoScript::kOnEnable))
    {
        const int id = GetInstanceID();
        // Awake has to run before OnEnable, and WakeUp may not have come to it yet. CallAwake does
        // nothing if it has.
        CallAwake();
        if (!StillAlive(this, id) || !IsInstanceLive() || !GetEnabled())
            return;
        CallMethodIfAvailable(MonoScript::kOnEnable);
        // OnEnable may have destroyed, detached or disabled the component. Going on would enter it
        // in lists it has just left.
        if (!StillAlive(this, id) || !IsInstanceLive() || !GetEnabled())
            return;
    }

    if (GetCachedMethod(MonoScript::kRenderImageFilter) && gServices.addImageFilter)
    {
        // The filter is tied to the camera on the same game object, and the hook is also told
        // where this component stands among that object's components.
        if (Object* camera = CameraOf(*this))
            gServices.addImageFilter(*camera, *this, GetGameObject().GetComponentIndex(this));
    }
    if (GetCachedMethod(MonoScript::kGUI) && gServices.addToGUIList)
        gServices.addToGUIList(m_GUINode);
}

void MonoBehaviour::UnregisterFromUpdateManagers()
{
    // Comes ahead of the instance test, so a component that has lost its instance still leaves the
    // lists.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    if (GetInstance() == nullptr)
        return;
    if (GetCachedMethod(MonoScript::kRenderImageFilter) && gServices.removeImageFilter)
    {
        if (Object* camera = CameraOf(*this))
            gServices.removeImageFilter(*camera, *this);
    }
    // OnDisable is the counterpart of an earlier wake-up, so a component whose Awake never ran
    // does not hear it.
    if (IsInstanceLive() && m_AwakeCalled)
    {
        CallMethod(GetCachedMethod(MonoScript::kOnDisable));
        CallMethod(GetCachedMethod(MonoScript::kOnDisableINTERNAL));
    }
    // A Start call left pending once Start ran would do nothing.
    if (!m_StartCalled && IsCoroutineStartSlot(m_MethodCache))
    {
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelCallsWithCallback(GetInstanceID(), &DelayedStart);
    }
}

// Mode 1 keeps the coroutines running; any other mode stops them before Super takes over.
void MonoBehaviour::Deactivate(int mode)
{
    if (mode != 1)
        StopAllCoroutines();
    Super::Deactivate(mode);
}

void MonoBehaviour::WillDestroyComponent()
{
    // Catches a script that destroys its object again from OnDisable or OnDestroy. The flag is set
    // before those calls and not cleared here, so each runs at most once on this path.
    if (m_Destroying)
    {
        ErrorString("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
        return;
    }
    m_Destroying = true;
    // A script that was never awake gets no OnDestroy either.
    if (GetInstance() == nullptr || !m_AwakeCalled)
        return;
    // Scriptable objects sit in no update manager, so their OnDisable comes from here, ahead of
    // OnDestroy.
    if (m_ScriptType == MonoScript::kScriptTypeScriptableObjectDerived || m_ScriptType == MonoScript::kScriptTypeEditorScriptableObjectDerived)
    {
        CallMethod(GetCachedMethod(MonoScript::kOnDisable));
        if (IsInstanceLive())
            CallMethod(GetCachedMethod(MonoScript::kOnDisableINTERNAL));
    }
    // Tested again, because OnDisable may have cut the managed object loose.
    if (IsInstanceLive())
        CallMethod(GetCachedMethod(MonoScript::kOnDestroy));
}

// Packs the script's handlers into bits that WakeUp has the game object collect. Enter and exit
// share a bit: a script with OnCollisionEnter and OnWillRenderObject gives 2 | 16 = 18.
UInt32 MonoBehaviour::GetSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    UInt32 mask = 0;
    if (GetCachedMethod(MonoScript::kMessageCount + kOnCollisionStay.messageID))
        mask |= 1;
    if (GetCachedMethod(MonoScript::kMessageCount + kOnCollisionEnter.messageID)
        || GetCachedMethod(MonoScript::kMessageCount + kOnCollisionExit.messageID))
        mask |= 2;
    if (GetCachedMethod(MonoScript::kMessageCount + kOnWillRenderObject.messageID))
        mask |= 16;
    return mask;
}

// ---------------------------------------------------------------------------
// Engine messages

bool MonoBehaviour::CanHandleScriptMessage(void* receiver, int messageIndex, MessageData&)
{
    // The cast rests on these callbacks being registered for ClassID_MonoBehaviour alone. The
    // enabled state is not considered here; HandleScriptMessage looks at it.
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    return self.GetInstance() != nullptr && self.GetCachedMethod(MonoScript::kMessageCount + messageIndex) != nullptr;
}

void MonoBehaviour::HandleScriptMessage(void* receiver, int messageIndex, MessageData& data)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    ScriptingMethodPtr method = self.GetCachedMethod(MonoScript::kMessageCount + messageIndex);
    if (self.GetInstance() == nullptr || method == nullptr)
        return;
    const MessageHandler& handler = GetMessageHandler();
    // A disabled component still gets messages, except those marked not to be sent to disabled
    // ones. The index is checked against the handler's count before the identifier is copied.
    if (!self.GetEnabled() && messageIndex < handler.GetMessageCount()
        && (handler.CopyMessageIdentifier(messageIndex).options & MessageIdentifier::kDontSendToDisabled))
        return;

    void* arguments[1] = {nullptr};
    if (ParameterCount(method) == 1)
    {
        MonoType* parameterType = FirstParameterType(method);
        const int parameterCode = mono_type_get_type(parameterType);
        // A value argument is passed by address, so the method reads the message's payload in
        // place with its own parameter type.
        if ((parameterCode >= kTypeFirstPrimitive && parameterCode <= kTypeLastPrimitive) || data.type == kMessageParamInt)
            arguments[0] = &data.data;
        else if (data.type == kMessageParamCollision)
            arguments[0] = gServices.convertCollision ? gServices.convertCollision(data.GetPointer<void>()) : nullptr;
        else if (data.type == kMessageParamControllerColliderHit)
        {
            MonoObject* object = data.GetPointer<MonoObject>();
            MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
            // mono_runtime_invoke does not check argument types, so an object of another class is
            // refused here with a log line. A null object passes and arrives as null.
            if (object != nullptr && !mono_class_is_subclass_of(mono_object_get_class(object), parameterClass, false))
            {
                LogStringWithLocation(std::string(mono_method_get_name(method)) + " couldn't be called because the expected parameter "
                                          + mono_class_get_name(mono_object_get_class(object)) + " doesn't match " + mono_class_get_name(parameterClass) + ".",
                                      0, __FILE__, __LINE__, kError, self.GetInstanceID());
                return;
            }
            arguments[0] = object;
        }
        else
            arguments[0] = GetOrCreateScriptingObject(data.GetPointer<Object>());
    }
    const int id = self.GetInstanceID();
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, self.GetInstance(), arguments, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, ContextAfterScriptCall(&self, id));
        return;
    }
    if (result != nullptr && StillAlive(&self, id))
        self.CreateCoroutine(result, method);
}

// ---------------------------------------------------------------------------
// Messages by name and invocations

namespace
{
    // Both members are borrowed from the caller of SendScriptMessageToGameObject, whose stack
    // holds the struct while the components are walked.
    struct QueuedMessage
    {
        const char* methodName;
        ScriptingObjectPtr argument;
    };

    // Makes no class test before the cast, unlike CallScriptMessage, and so depends on
    // ForEachScriptComponent handing over script components only.
    bool DeliverQueuedMessage(Vexel::Component& component, void* context)
    {
        const QueuedMessage& message = *static_cast<const QueuedMessage*>(context);
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        if (behaviour.GetInstance() == nullptr)
            return false;
        ScriptingMethodPtr method = behaviour.FindMethod(message.methodName);
        if (method == nullptr)
            return false;
        behaviour.InvokeMessage(method, message.argument);
        return true;
    }
}

bool SendScriptMessageToGameObject(Vexel::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    // Scripts on an inactive object hear nothing, and the caller gets false.
    if (!gameObject.IsActiveInWorld() || methodName == nullptr)
        return false;
    QueuedMessage message = {methodName, argument};
    return ForEachScriptComponent(gameObject, &DeliverQueuedMessage, &message);
}

// Tells whether managed code may call the method through a plain delegate and get the same result
// as InvokeMessage. A method that returns an object is refused because it could be a coroutine,
// which only the native way starts.
bool MonoBehaviour::IsDirectVoidMessage(ScriptingMethodPtr method) const
{
    if (method == nullptr || m_MessageScript == nullptr)
        return false;
    const MonoScript::MessageCall& call = m_MessageScript->GetMessageCall(method);
    if (call.thunk == nullptr || call.returnsObject || call.parameters > 1)
        return false;
    // A delegate would dispatch a virtual method on the instance's class;
    // the entry calls the method found.
    if ((mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_VIRTUAL) != 0)
        return false;
    // The direct call wants a class the argument derives from: an interface
    // is never one.
    if (call.parameters == 1 && call.parameterKind == 2
        && (call.parameterClass == nullptr || (mono_class_get_flags(call.parameterClass) & MONO_TYPE_ATTR_INTERFACE) != 0))
        return false;
    return true;
}

// Null tells the caller that the direct way is not possible; an empty array means it is possible
// but no script has the method, as on an inactive object.
ScriptingArrayPtr GetDirectMessageReceivers(Vexel::GameObject& gameObject, const char* methodName)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (methodName == nullptr || common == nullptr)
        return nullptr;
    std::vector<std::pair<MonoBehaviour*, ScriptingMethodPtr>> receivers;
    if (gameObject.IsActiveInWorld())
    {
        const int components = gameObject.GetComponentCount();
        for (int i = 0; i < components; i++)
        {
            if (gameObject.GetComponentClassIDAtIndex(i) != ClassID_MonoBehaviour)
                continue;
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
            if (behaviour == nullptr)
                continue;
            ScriptingMethodPtr method = behaviour->FindMethod(methodName);
            if (method == nullptr)
                continue;
            // All or nothing: one receiver that needs the general way gives up the whole list, so
            // a message is not split between two ways of calling.
            if (!behaviour->IsDirectVoidMessage(method))
                return nullptr;
            receivers.emplace_back(behaviour, method);
        }
    }
    // Made before the method objects, each stored at once: nothing the
    // collector may move is held outside managed memory.
    MonoDomain* domain = mono_domain_get();
    // Instances and methods alternate: two receivers give four elements, with instance 0, method
    // 0, instance 1 and method 1. mono_array_setref stores them with the write barrier the
    // collector needs.
    MonoArray* pairs = mono_array_new(domain, mono_get_object_class(), receivers.size() * 2);
    for (size_t i = 0; i < receivers.size(); i++)
    {
        mono_array_setref(pairs, i * 2, receivers[i].first->GetInstance());
        mono_array_setref(pairs, i * 2 + 1,
                          reinterpret_cast<MonoObject*>(mono_method_get_object(domain, receivers[i].second, nullptr)));
    }
    return pairs;
}

// Addresses a single component by ID. Unlike the game object version it does not ask whether the
// object is active.
bool SendScriptMessageToComponent(SInt32 instanceID, const char* methodName, ScriptingObjectPtr argument)
{
    Object* object = FindObjectByInstanceID(instanceID);
    if (object == nullptr || object->GetClassID() != ClassID_MonoBehaviour || methodName == nullptr)
        return false;
    return CallScriptMessage(*static_cast<Vexel::Component*>(object), methodName, argument);
}

// The receiver may have gone by the time its exception is logged, so it is looked up by ID, and
// the log falls back to context 0.
void LogScriptMessageException(ScriptingObjectPtr exception, SInt32 instanceID)
{
    MonoBehaviour* behaviour = dynamic_vexel_cast<MonoBehaviour>(FindObjectByInstanceID(instanceID));
    const int context = behaviour && behaviour->GetInstance() ? GetInstanceIDOfScriptingObject(behaviour->GetInstance()) : 0;
    LogScriptingException(exception, context);
}

void ScheduleInvoke(MonoBehaviour* behaviour, const char* methodName, float delay, float repeatRate)
{
    // The code below counts on these raises not returning, as strdup needs a name.
    if (methodName == nullptr)
        RaiseNullException();
    // Zero, which the one-time wake-up calls also pass, is accepted; 0.000005 and negative rates
    // are refused. Written as a negation, the test also refuses NaN, for which both comparisons
    // are false.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        RaiseVexelException("Invoke repeat rate has to be larger than 0.00001F)");
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
        return;
    // The name is copied because the caller's string need not last until the call is due;
    // FreeInvokeName is handed over to free the copy. The component is recorded by ID and not by
    // pointer.
    calls->ScheduleCall(&DelayedInvoke, behaviour ? behaviour->GetInstanceID() : 0, delay, strdup(methodName), repeatRate,
                        &FreeInvokeName, kInvokeCallMode);
}

void CancelInvokeByName(MonoBehaviour* behaviour, const char* methodName)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr || methodName == nullptr)
        return;
    // The callback is part of the match, so a pending Awake or Start of the same component stays
    // queued. The const_cast is harmless because MatchInvokeName only reads the name.
    calls->CancelCalls(behaviour ? behaviour->GetInstanceID() : 0, &DelayedInvoke, &MatchInvokeName, const_cast<char*>(methodName));
}

// ---------------------------------------------------------------------------
// Scriptable objects

MonoScript* GetScriptForScriptableObjectClass(ScriptingClassPtr klass)
{
    // Each refusal from here on logs its own reason and gives null, so the caller can stop without
    // a message of its own.
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    const std::string name = mono_class_get_name(klass);
    MonoScript* script = FindScriptByClass(klass);
    if (script == nullptr)
    {
        ErrorString("Instance of " + name + " couldn't be created because there is no script with that name.");
        return nullptr;
    }
    // A class derived from MonoBehaviour is refused too, since only the two scriptable object
    // types pass.
    const int type = script->GetScriptType();
    if (type != MonoScript::kScriptTypeScriptableObjectDerived && type != MonoScript::kScriptTypeEditorScriptableObjectDerived)
    {
        ErrorString("Instance of " + name + " couldn't be created. The the script class needs to derive from ScriptableObject.");
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString("Instance of " + name + " couldn't be created. All script needs to successfully compile first!");
        return nullptr;
    }
    return script;
}

void CreateScriptableObjectForManagedInstance(ScriptingObjectPtr instance)
{
    // A nonzero ID means the object already has a native side, so a second call for the same
    // instance does nothing.
    if (instance == nullptr || GetInstanceIDOfScriptingObject(instance) != 0)
        return;
    MonoClass* klass = mono_object_get_class(instance);
    const std::string nameSpace = mono_class_get_namespace(klass);
    const std::string name = mono_class_get_name(klass);
    const std::string message = nameSpace + (nameSpace.empty() ? "" : ".") + name
        + " must be instantiated using the ScriptableObject.CreateInstance method instead of new " + name + ".";
    // A script warning: the engine repairs the misuse by binding the instance
    // to a new script-backed object.
    LogStringWithLocation(message, 0, "Runtime/Mono/MonoExportUtility", 589, kScriptingWarning);
    MonoScript* script = GetScriptForScriptableObjectClass(klass);
    if (script == nullptr)
        return;
    MonoBehaviour* behaviour = CreateObjectFromCode<MonoBehaviour>();
    if (behaviour == nullptr)
        return;
    // Passing the instance makes RebuildScriptInstance adopt it; without it a second managed
    // object would be created and the caller's would stay unbound.
    behaviour->SetScript(PPtr<MonoScript>(script), instance);
    behaviour->ResetToDefaults();
    behaviour->ResetFromContext();
    // Comes last because it runs the script's OnEnable and Awake, which then find the instance
    // bound and the defaults in place.
    behaviour->WakeUp(4);
}
