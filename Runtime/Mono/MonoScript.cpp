/*
 * Resolves a script asset's stored class, namespace and assembly names to a managed class and
 * works out which of its methods the engine can call. Rebuild drives this: it asks the manager for
 * the class, classifies it, collects its methods by name, and lets two checks fill a slot table
 * whose entries then get thunks. Both wake-up paths lead to Rebuild, and the method lookups give
 * null until it has found a class. Calls by message name use separate tables that fill on demand
 * and are emptied by the next Rebuild. The free functions at the end search the manager's script
 * list, which is kept in instance-ID order, and walk class hierarchies for methods and class IDs.
 */
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{
    ScriptRPCRegistrationHook gScriptRPCRegistrationHook = nullptr;
}

// Affects later rebuilds only: a script rebuilt before the hook was set is not reported to it
// until it is rebuilt again.
void SetScriptRPCRegistrationHook(ScriptRPCRegistrationHook hook) { gScriptRPCRegistrationHook = hook; }

namespace
{
    // Indexed by slot, so the order must match the slot enumeration. Start and Main appear twice,
    // once for the plain slot and once for the coroutine slot. A method that returns void fills
    // both of its slots, while one that returns an IEnumerator fills just the coroutine slot.
    const char* const kScriptMessageNames[MonoScript::kMessageCount] = {
        "Update", "LateUpdate", "FixedUpdate", "Awake", "Start", "Main", "OnRenderObject",
        "OnEnable", "OnDisable", "OnDisableINTERNAL", "Start", "Main", "OnRenderImage",
        "OnDrawGizmos", "OnGUI", "OnValidate", "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy",
    };

    // What "Script error" texts are logged with.
    const int kScriptErrorMode = kScriptCompileError | kLog; // 2052

    bool IsStaticMethod(MonoMethod* method)
    {
        return (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
    }

    int ParameterCount(MonoMethod* method)
    {
        return (int)mono_signature_get_param_count(mono_method_signature(method));
    }

    // The runtime hands out parameters through an iterator, so reaching index 1 takes two steps
    // from the start. An index past the last parameter gives null, which ParameterAccepts turns
    // into a refusal.
    MonoClass* ParameterClass(MonoMethod* method, int index)
    {
        void* iterator = nullptr;
        MonoType* type = nullptr;
        for (int i = 0; i <= index; i++)
            type = mono_signature_get_params(mono_method_signature(method), &iterator);
        return type ? mono_class_from_mono_type(type) : nullptr;
    }

    bool IsClassNamed(MonoClass* klass, const char* nameSpace, const char* name)
    {
        return klass && strcmp(mono_class_get_namespace(klass), nameSpace) == 0 && strcmp(mono_class_get_name(klass), name) == 0;
    }

    // Matches the non-generic interface itself. A method declared to return IEnumerator<T> or a
    // class that implements the interface is not counted as a coroutine.
    bool ReturnsEnumerator(MonoMethod* method)
    {
        MonoType* type = mono_signature_get_return_type(mono_method_signature(method));
        return type && IsClassNamed(mono_class_from_mono_type(type), "System.Collections", "IEnumerator");
    }

    // A parameter of type object takes anything; otherwise the required
    // class must be usable where the parameter's is expected.
    bool ParameterAccepts(MonoClass* parameter, MonoClass* required)
    {
        if (parameter == nullptr)
            return false;
        if (parameter == mono_get_object_class())
            return true;
        // When the engine assembly lacks the required class, required is null and just a parameter
        // of type object gets through.
        return required != nullptr && mono_class_is_assignable_from(parameter, required);
    }

    // The fallback lets an error text still name the expected type when its class was not found.
    std::string ClassNameOr(MonoClass* klass, const char* fallback)
    {
        return klass ? mono_class_get_name(klass) : fallback;
    }
}

const char* GetScriptMessageName(int slot)
{
    // An out-of-range slot gives an empty string, so the result can be printed without a null
    // test.
    return slot >= 0 && slot < MonoScript::kMessageCount ? kScriptMessageNames[slot] : "";
}

MonoScript::MonoScript(BaseAllocator* allocator, ObjectCreationMode mode)
    : TextAsset(allocator, mode)
    , m_ExecutionOrder(0)
    , m_PropertiesHash(0)
    , m_Class(nullptr)
    , m_ScriptType(kScriptTypeNotInitialized)
    , m_IsEditorScript(false)
{
}

MonoScript::~MonoScript()
{
    // Components that run this script lose their instance with it.
    std::vector<Object*> behaviours;
    Object::FindAllDerivedObjectPointers(ClassID_MonoBehaviour, &behaviours);
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        // Compares instance IDs and does not dereference the script reference, since the script it
        // names is the one being destroyed.
        if (behaviour->GetScriptReference().GetInstanceID() == GetInstanceID())
            behaviour->ReleaseScriptInstanceAndCancelCalls();
    }
}

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // A script asset's data leaves out the text asset's fields.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kUnnumberedFieldMask);
    // The resolved class and the method tables are not stored. They are derived from the three
    // names below each time the script wakes up.
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kUnnumberedFieldMask);
    transfer.Transfer(m_ClassName, "m_ClassName", kUnnumberedFieldMask);
    transfer.Transfer(m_Namespace, "m_Namespace", kUnnumberedFieldMask);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kUnnumberedFieldMask);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHiddenFieldMask);
    // The flag before this is a single byte, so padding is needed for whatever follows to start on
    // an aligned position.
    transfer.Align();
}

IMPLEMENT_CLASS(MonoScript)
IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

void MonoScript::WakeUp(int mode)
{
    Super::WakeUp(mode);
    // Already rebuilt on the loading thread.
    if ((mode & 2) == 0)
        Rebuild();
}

// Does the work that WakeUp leaves out when bit 2 of its mode is set. The calling thread must
// already be attached to the runtime, because Rebuild queries managed classes.
void MonoScript::WakeUpOnLoadThread()
{
    Rebuild();
}

// Class Player in namespace Game gives "Game.Player"; without a namespace it is "Player", with no
// leading dot.
std::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

// Looks in the map that Rebuild filled, which also holds methods that the message checks refused.
// An abstract class, or one that is neither a component nor a scriptable object, has an empty map,
// so the answer is null even though m_Class is set.
ScriptingMethodPtr MonoScript::FindMethod(const char* name) const
{
    if (m_Class == nullptr || name == nullptr)
        return nullptr;
    MethodMap::const_iterator it = m_MethodMap.find(name);
    return it == m_MethodMap.end() ? nullptr : it->second;
}

// Gives the same answer as FindMethod but remembers the last name asked, which makes repeated
// sends of one message cheap. The memo is written although the method is const.
ScriptingMethodPtr MonoScript::FindMessageMethod(const char* name) const
{
    if (m_Class == nullptr || name == nullptr)
        return nullptr;
    // The name kept came from such a text, so it holds no NUL: one pass
    // over both, not a length and then a comparison.
    if (m_HasLastMessage && std::strcmp(name, m_LastMessageName.c_str()) == 0)
        return m_LastMessageMethod;
    const std::string_view wanted(name);
    MethodMap::const_iterator it = m_MethodMap.find(wanted);
    m_LastMessageName.assign(wanted);
    // A miss is remembered as well: m_HasLastMessage with a null method means the name was looked
    // up and is not there.
    m_LastMessageMethod = it == m_MethodMap.end() ? nullptr : it->second;
    m_HasLastMessage = true;
    return m_LastMessageMethod;
}

// m_LastCall points into m_MessageCalls, so the two must be reset together or the pointer would
// dangle. The method map is left to Rebuild; until it is refilled, the null m_Class keeps the
// lookups from reading it.
void MonoScript::ClearCaches()
{
    m_MethodCache.clear();
    m_DirectEntryCache.clear();
    m_MessageCalls.clear();
    m_HasLastMessage = false;
    m_LastMessageMethod = nullptr;
    m_LastCallMethod = nullptr;
    m_LastCall = nullptr;
    m_Class = nullptr;
}

// The reference stays valid until ClearCaches empties the map. Testing m_LastCall for null matters
// because null is also accepted as a method, and it would otherwise match the initial
// m_LastCallMethod.
const MonoScript::MessageCall& MonoScript::GetMessageCall(ScriptingMethodPtr method) const
{
    // The last method asked (the map's entries stay where they are).
    if (m_LastCall != nullptr && method == m_LastCallMethod)
        return *m_LastCall;
    const MessageCall& call = LookUpMessageCall(method);
    m_LastCallMethod = method;
    m_LastCall = &call;
    return call;
}

// Decides whether a message method can be called through a thunk and in which form. The entry is
// inserted before the checks, so a refused method is remembered too. Each early return leaves the
// thunk unset, and that is how a caller recognises a method it must call another way.
const MonoScript::MessageCall& MonoScript::LookUpMessageCall(ScriptingMethodPtr method) const
{
    auto found = m_MessageCalls.find(method);
    if (found != m_MessageCalls.end())
        return found->second;
    MessageCall& call = m_MessageCalls[method];
    // A thunk call passes an instance first, which a static method does not take, and a generic
    // definition cannot be compiled without type arguments.
    if (method == nullptr || IsStaticMethod(method) || IsGenericMethodDefinition(method) || IsGenericClassDefinition(mono_method_get_class(method)))
        return call;
    MonoMethodSignature* signature = mono_method_signature(method);
    call.parameters = (int)mono_signature_get_param_count(signature);
    if (call.parameters > 1)
        return call;
    if (call.parameters == 1)
    {
        void* iterator = nullptr;
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        // A by-reference parameter expects the address of a variable, not the object itself.
        if (parameter == nullptr || mono_type_is_byref(parameter))
            return call;
        // Kind 0 takes an object of any class, kind 1 a string, and kind 2 an object of
        // parameterClass. Other codes are refused: an int parameter, for example, would arrive
        // unboxed, which does not fit a call that passes object references.
        const int code = mono_type_get_type(parameter);
        if (code == MONO_TYPE_OBJECT)
            call.parameterKind = 0;
        else if (code == MONO_TYPE_STRING)
            call.parameterKind = 1;
        else if (code == MONO_TYPE_CLASS)
        {
            call.parameterKind = 2;
            call.parameterClass = mono_class_from_mono_type(parameter);
        }
        else
            return call;
    }
    MonoType* returnType = mono_signature_get_return_type(signature);
    // The thunk is called as returning either nothing or an object reference, so other results are
    // refused. List<int> is a generic instance of a reference type and passes, while Nullable<int>
    // is a value type and does not. An int result is refused as well.
    const int code = returnType ? mono_type_get_type(returnType) : MONO_TYPE_VOID;
    if (code == MONO_TYPE_VOID)
        call.returnsObject = false;
    else if (code == MONO_TYPE_CLASS || code == MONO_TYPE_OBJECT || code == MONO_TYPE_STRING || code == MONO_TYPE_SZARRAY
             || (code == MONO_TYPE_GENERICINST && !mono_class_is_valuetype(mono_class_from_mono_type(returnType))))
        call.returnsObject = true;
    else
        return call;
    // Made last, so that no thunk is requested for a method that failed a check.
    call.thunk = GetUnmanagedThunkKeepingFrames(method);
    return call;
}

void MonoScript::LogScriptError(const std::string& message) const
{
    MonoManager* manager = GetMonoManagerPtr();
    // The script's own instance ID ties the log entry to this asset. The manager's ID goes along,
    // or 0 when there is no manager.
    LogStringWithLocation(message, 0, __FILE__, __LINE__, kScriptErrorMode, GetInstanceID(), manager ? manager->GetInstanceID() : 0);
}

// Can run repeatedly on one script; each run starts by dropping what the previous one derived. The
// early returns leave the slot tables empty and m_ScriptType giving the reason, so a caller must
// look at the type before it indexes a slot.
void MonoScript::Rebuild()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetScriptClass(GetScriptClassName(), m_Namespace, m_AssemblyName) : nullptr;
    ClearCaches();
    m_MethodMap.clear();
    if (klass == nullptr)
    {
        m_ScriptType = kScriptTypeClassNotFound;
        return;
    }
    m_Class = klass;
    // Static classes and interfaces carry this flag too and end here. m_Class stays set, so the
    // class can still be asked for, but no methods are collected.
    if (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT)
    {
        m_ScriptType = kScriptTypeClassIsAbstract;
        return;
    }

    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* behaviourClass = common ? common->monoBehaviour : nullptr;
    MonoClass* scriptableClass = common ? common->scriptableObject : nullptr;
    // The common classes can be null when the engine assembly is not loaded. The script then
    // counts as deriving from nothing.
    const bool isBehaviour = behaviourClass && mono_class_is_subclass_of(klass, behaviourClass, true);
    if (isBehaviour)
        m_ScriptType = kScriptTypeMonoBehaviourDerived;
    else if (scriptableClass && mono_class_is_subclass_of(klass, scriptableClass, true))
        m_ScriptType = kScriptTypeScriptableObjectDerived;
    else
    {
        m_ScriptType = kScriptTypeNothingDerived;
        return;
    }
    // An editor script is usable as a scriptable object but not as a component, so a MonoBehaviour
    // class is reclassified as deriving from nothing.
    if (m_IsEditorScript)
    {
        if (m_ScriptType != kScriptTypeScriptableObjectDerived)
        {
            m_ScriptType = kScriptTypeNothingDerived;
            return;
        }
        m_ScriptType = kScriptTypeEditorScriptableObjectDerived;
    }

    // A derived method hides every base method of its name, whatever the
    // parameters.
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        // Stops before the engine's own component methods so they are not taken for script
        // messages. For a scriptable object the walk goes on up to the root class.
        if (isBehaviour && current == behaviourClass)
            break;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            // emplace keeps the first entry for a name, and the walk starts at the most derived
            // class. With Update() in the script and Update(int) in its base, the map holds
            // Update(). Among overloads within one class, the one the runtime lists first wins.
            if (!IsStaticMethod(method))
                m_MethodMap.emplace(mono_method_get_name(method), method);
            // Stands outside the test above, so static methods and methods hidden by a derived one
            // are reported as well.
            if (gScriptRPCRegistrationHook && common && common->rpc)
            {
                if (MonoCustomAttrInfo* attrs = mono_custom_attrs_from_method(method))
                {
                    if (mono_custom_attrs_has_attr(attrs, common->rpc))
                        gScriptRPCRegistrationHook(mono_method_get_name(method));
                    // The attribute list belongs to the caller and must be freed whether or not
                    // the attribute was found.
                    mono_custom_attrs_free(attrs);
                }
            }
        }
    }

    const int messageCount = GetMessageHandler().GetMessageCount();
    // The script's own messages take the first kMessageCount slots and engine message n takes slot
    // kMessageCount + n: if kMessageCount is 19, engine message 3 sits in slot 22. The size is
    // fixed here, so a message registered later has no slot until the next Rebuild.
    m_MethodCache.assign(kMessageCount + messageCount, nullptr);
    m_DirectEntryCache.assign(kMessageCount + messageCount, DirectEntry());
    static const CommonScriptingClasses kNoClasses = {};
    CheckScriptMessages(common ? *common : kNoClasses);
    CheckEngineMessages(common ? *common : kNoClasses);
    // Runs after both checks because it reads the finished table. An empty slot yields an entry
    // without a thunk.
    for (size_t i = 0; i < m_MethodCache.size(); i++)
        m_DirectEntryCache[i] = GetDirectEntryForMethod(m_MethodCache[i]);
}

// Puts a method into its slot when its parameters and return type suit the message. A refused
// method leaves the slot null but can still be found by name through the method map.
void MonoScript::CheckScriptMessages(const CommonScriptingClasses& common)
{
    for (int slot = 0; slot < kMessageCount; slot++)
    {
        const char* name = kScriptMessageNames[slot];
        MonoMethod* method = FindMethod(name);
        if (method == nullptr)
            continue;
        const int parameters = ParameterCount(method);
        const std::string head = std::string("Script error: ") + name + ".\n";
        const std::string ignored = "The function will be ignored.";
        bool valid = true;

        // Logs the reason itself and returns false, so a caller just has to keep the result.
        auto checkOne = [&](MonoClass* required, const char* requiredName) {
            if (parameters != 1)
            {
                LogScriptError(head + "The function must have exactly 1 parameter.\n" + ignored);
                return false;
            }
            if (!ParameterAccepts(ParameterClass(method, 0), required))
            {
                LogScriptError(head + "The function parameter has to be of type: " + ClassNameOr(required, requiredName) + "\n" + ignored);
                return false;
            }
            return true;
        };
        auto checkTwo = [&](MonoClass* first, const char* firstName, MonoClass* second, const char* secondName) {
            if (parameters != 2)
            {
                LogScriptError(head + "The function must have exactly 2 parameters.\n" + ignored);
                return false;
            }
            if (!ParameterAccepts(ParameterClass(method, 0), first) || !ParameterAccepts(ParameterClass(method, 1), second))
            {
                LogScriptError(head + "The function parameters have to of type: " + ClassNameOr(first, firstName) + " and "
                               + ClassNameOr(second, secondName) + "\n" + ignored);
                return false;
            }
            return true;
        };

        switch (slot)
        {
            case kSerializeNetView:
                // Both one and two parameters are allowed. Any other count, such as 0 or 3, goes
                // to checkTwo, whose error asks for exactly 2.
                if (parameters == 1)
                    valid = checkOne(common.bitStream, "BitStream");
                else
                    valid = checkTwo(common.bitStream, "BitStream", common.networkMessageInfo, "NetworkMessageInfo");
                break;
            case kNetworkInstantiate:
                valid = checkOne(common.networkMessageInfo, "NetworkMessageInfo");
                break;
            case kRenderImageFilter:
                valid = checkTwo(common.renderTexture, "RenderTexture", common.renderTexture, "RenderTexture");
                break;
            default:
                if (parameters != 0)
                {
                    LogScriptError(std::string("Script error: ") + name + "() can not take parameters.");
                    valid = false;
                }
                else if (ReturnsEnumerator(method))
                {
                    // Nothing is logged here: the same method is looked up again for the coroutine
                    // slot of that name and accepted there, so an error would be misleading.
                    if (slot == kStart || slot == kMain)
                        valid = false;
                    else if (slot != kCoroutineStart && slot != kCoroutineMain)
                    {
                        LogScriptError(std::string("Script error: ") + name + "() can not be a coroutine.");
                        valid = false;
                    }
                }
                break;
        }
        if (valid)
            m_MethodCache[slot] = method;
    }
}

// Matches the script's methods against the messages registered with the message handler. A method
// without parameters is accepted even if the message carries one. A method with one parameter must
// fit the type the message declares.
void MonoScript::CheckEngineMessages(const CommonScriptingClasses& common)
{
    MessageHandler& handler = GetMessageHandler();
    MonoImage* engineImage = GetEngineScriptingImage();
    for (int n = 0; n < handler.GetMessageCount(); n++)
    {
        const MessageIdentifier message = handler.CopyMessageIdentifier(n);
        if ((message.options & MessageIdentifier::kSendToScripts) == 0)
            continue;
        MonoMethod* method = FindMethod(message.messageName);
        if (method == nullptr)
            continue;
        const int parameters = ParameterCount(method);
        std::string failure;
        if (parameters > 1)
            failure = "The message must have 0 or 1 parameters.\n";
        else if (parameters == 1 && message.parameterClassId == 0)
            failure = "The message may not have any parameters.\n";
        else if (parameters == 1)
        {
            MonoClass* parameter = ParameterClass(method, 0);
            const int classID = message.parameterClassId;
            bool accepted = false;
            if (message.scriptParamName != nullptr)
            {
                MonoClass* named = engineImage ? mono_class_from_name(engineImage, "VexelEngine", message.scriptParamName) : nullptr;
                // Requires the very same class: neither a base class nor object passes this test.
                accepted = named != nullptr && parameter == named;
            }
            else if (classID != -1)
            {
                if (parameter == mono_get_object_class())
                    accepted = true;
                else if (classID == kMessageParamCollision)
                    accepted = common.collision != nullptr && parameter == common.collision;
                else
                {
                    const int parameterClassID = GetClassIDOfScriptingClass(parameter);
                    // The parameter may be a base of what is sent. If the message carries a class
                    // derived from Component, a method that takes a Component is accepted, because
                    // the sent class ID derives from the parameter's. The reverse is refused.
                    accepted = (parameterClassID != -1 && Object::IsDerivedFromClassID(classID, parameterClassID))
                        || classID == kMessageParamControllerColliderHit;
                }
            }
            if (!accepted)
            {
                // Bool, int and float have no engine class ID, so they are compared with the
                // runtime's own classes for these types.
                accepted = (parameter == mono_get_boolean_class() && classID == kMessageParamBool)
                    || (parameter == mono_get_int32_class() && classID == kMessageParamInt)
                    || (parameter == mono_get_single_class() && classID == kMessageParamFloat);
            }
            if (!accepted)
            {
                std::string expected;
                if (message.scriptParamName != nullptr)
                    expected = message.scriptParamName;
                else if (classID == kMessageParamCollision)
                    expected = "Collision";
                else
                    expected = Object::ClassIDToString(classID);
                failure = "This message parameter has to be of type: " + expected + "\n";
            }
        }
        if (!failure.empty())
        {
            LogScriptError(std::string("Script error: ") + message.messageName + "\n" + failure + "The message will be ignored.");
            // The slot keeps the null it was assigned in Rebuild, so the engine finds no method
            // for this message.
            continue;
        }
        m_MethodCache[kMessageCount + n] = method;
    }
}

// Records just the names; the class itself is looked up from them in Rebuild, which must follow.
void MonoScript::InitFromClass(ScriptingClassPtr klass)
{
    m_ClassName = mono_class_get_name(klass);
    m_Namespace = mono_class_get_namespace(klass);
    m_PropertiesHash = 0;
    m_IsEditorScript = false;
    MonoImage* image = mono_class_get_image(klass);
    MonoAssembly* assembly = image ? mono_image_get_assembly(image) : nullptr;
    if (assembly != nullptr)
    {
        // The text is the assembly's full display name, version and culture included. The runtime
        // allocates it, so it is copied and then freed with mono_free.
        if (char* name = mono_stringify_assembly_name(mono_assembly_get_name(assembly)))
        {
            m_AssemblyName = name;
            mono_free(name);
        }
    }
}

// The names must be set before WakeUp, whose Rebuild resolves the class from them. Mode 4 has bit
// 2 clear (4 & 2 is 0), so the rebuild happens here and the returned script is already classified.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    MonoScript* script = CreateObjectFromCode<MonoScript>();
    if (script == nullptr)
        return nullptr;
    script->ResetToDefaults();
    script->InitFromClass(klass);
    AddScriptToManager(*script);
    script->WakeUp(4);
    return script;
}

namespace
{
    // Walks the manager's scripts in instance-ID order, dropping references
    // whose script is gone; stops at the first that `match` accepts.
    template<class Match>
    MonoScript* FindScriptInManager(Match match)
    {
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr)
            return nullptr;
        std::vector<PPtr<Object>>& scripts = manager->GetScripts();
        // Fixes which script wins when several match, and gives the order that AddScriptToManager
        // needs for its binary search.
        std::sort(scripts.begin(), scripts.end());
        for (size_t i = 0; i < scripts.size();)
        {
            MonoScript* script = dynamic_vexel_cast<MonoScript>(scripts[i].Dereference());
            if (script == nullptr)
            {
                // The index stays put because the next entry moves into the gap: after erasing
                // index 1 of three, the former index 2 is now at 1.
                scripts.erase(scripts.begin() + i);
                continue;
            }
            if (match(*script))
                return script;
            i++;
        }
        return nullptr;
    }
}

// Compares the class name without its namespace, so of two scripts with the same class name the
// one with the lower instance ID is returned.
MonoScript* FindScriptByClassName(const std::string& className)
{
    return FindScriptInManager([&](MonoScript& script) { return script.GetScriptClassName() == className; });
}

MonoScript* FindScriptByClass(ScriptingClassPtr klass)
{
    // A script whose class was not found holds a null class, so a null argument would otherwise
    // match the first such script.
    if (klass == nullptr)
        return nullptr;
    return FindScriptInManager([&](MonoScript& script) { return script.GetClass() == klass; });
}

// Inserts at the sorted position and skips a reference already in the list. With IDs 10 and 30
// present, 20 goes between them, and adding 20 again changes nothing. The list must already be
// sorted.
void AddScriptToManager(MonoScript& script)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return;
    std::vector<PPtr<Object>>& scripts = manager->GetScripts();
    PPtr<Object> reference(script.GetInstanceID());
    std::vector<PPtr<Object>>::iterator it = std::lower_bound(scripts.begin(), scripts.end(), reference);
    if (it == scripts.end() || *it != reference)
        scripts.insert(it, reference);
}

// Climbs to the nearest VexelEngine class that has an engine class ID. A script class Player
// outside that namespace is passed over, and its base MonoBehaviour gives the ID. The result is -1
// when no class up to the root has one.
int GetClassIDOfScriptingClass(ScriptingClassPtr klass)
{
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        if (strcmp(mono_class_get_namespace(current), "VexelEngine") != 0)
            continue;
        const char* name = mono_class_get_name(current);
        // Script-defined assets are script components to the engine.
        if (strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        const int classID = Object::StringToClassID(name);
        if (classID != -1)
            return classID;
    }
    return -1;
}

// Finds explicit interface implementations, whose names carry the interface in front. For
// "MoveNext", the 39-character "System.Collections.IEnumerator.MoveNext" is compared from offset
// 31 and matches. Parameters are not looked at, and another name with the same ending matches too,
// so the name passed in should be distinctive.
ScriptingMethodPtr FindInstanceMethodBySuffix(ScriptingClassPtr klass, const char* name)
{
    const size_t nameLength = strlen(name);
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            if (IsStaticMethod(method))
                continue;
            const char* methodName = mono_method_get_name(method);
            const size_t length = strlen(methodName);
            if (length >= nameLength && strcmp(methodName + length - nameLength, name) == 0)
                return method;
        }
    }
    return nullptr;
}

// Unlike the script's method map, an overload with parameters does not hide anything here: the
// search passes over it and may find the parameterless method in a base class.
ScriptingMethodPtr FindInstanceMethodWithoutParameters(ScriptingClassPtr klass, const char* name)
{
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            if (!IsStaticMethod(method) && strcmp(mono_method_get_name(method), name) == 0 && ParameterCount(method) == 0)
                return method;
        }
    }
    return nullptr;
}

// The parameter list is not compared. Of several overloads in one class the first listed is
// returned, and a derived class is searched before its base.
ScriptingMethodPtr FindMethodByName(ScriptingClassPtr klass, const char* name, bool isStatic)
{
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            if (IsStaticMethod(method) == isStatic && strcmp(mono_method_get_name(method), name) == 0)
                return method;
        }
    }
    return nullptr;
}

// List`1 itself gives true. List<int> has the same name, but its type code is that of a generic
// instance, so it gives false. A null class gives false.
bool IsGenericClassDefinition(ScriptingClassPtr klass)
{
    // Only definitions carry the arity mark in their own name.
    return klass != nullptr && strchr(mono_class_get_name(klass), '`') != nullptr && mono_class_get_type(klass) != nullptr
        && mono_type_get_type(mono_class_get_type(klass)) != MONO_TYPE_GENERICINST;
}

// Builds the entry for an instance method without parameters. An entry whose thunk is null is a
// valid answer and sends CallMethodDirect to the runtime's invoke.
MonoScript::DirectEntry GetDirectEntryForMethod(ScriptingMethodPtr method)
{
    MonoScript::DirectEntry entry;
    if (method == nullptr || IsStaticMethod(method) || ParameterCount(method) != 0)
        return entry;
    // Generic definitions cannot be compiled without type arguments.
    if (IsGenericClassDefinition(mono_method_get_class(method)) || IsGenericMethodDefinition(method))
        return entry;
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
    const int code = returnType ? mono_type_get_type(returnType) : MONO_TYPE_VOID;
    if (code == MONO_TYPE_VOID)
        entry.returnsObject = false;
    else if (code == MONO_TYPE_CLASS || code == MONO_TYPE_OBJECT || code == MONO_TYPE_STRING || code == MONO_TYPE_SZARRAY
             || (code == MONO_TYPE_GENERICINST && !mono_class_is_valuetype(mono_class_from_mono_type(returnType))))
        entry.returnsObject = true;
    else
        return entry;
    entry.thunk = GetUnmanagedThunkKeepingFrames(method);
    return entry;
}

// The entry must have been made from the same method, and exception must point to a variable,
// which is cleared first. On an exception the result is null and the exception object is stored
// there. A null result alone does not mean failure, since void methods give null too.
ScriptingObjectPtr CallMethodDirect(ScriptingMethodPtr method, MonoScript::DirectEntry entry, ScriptingObjectPtr instance,
                                    ScriptingObjectPtr* exception)
{
    *exception = nullptr;
    if (entry.thunk != nullptr)
    {
        MonoException* thrown = nullptr;
        MonoObject* result = nullptr;
        if (entry.returnsObject)
            result = reinterpret_cast<MonoObject* (*)(MonoObject*, MonoException**)>(entry.thunk)(instance, &thrown);
        else
            reinterpret_cast<void (*)(MonoObject*, MonoException**)>(entry.thunk)(instance, &thrown);
        // When the method threw, result holds nothing usable, so it is dropped.
        if (thrown)
        {
            *exception = reinterpret_cast<MonoObject*>(thrown);
            return nullptr;
        }
        return result;
    }
    // Used for methods that have no thunk, such as one that returns an int: the invoke boxes the
    // value, so the caller still receives an object. No arguments are passed, so the method must
    // take none.
    MonoObject* result = mono_runtime_invoke(method, instance, nullptr, exception);
    return *exception ? nullptr : result;
}
