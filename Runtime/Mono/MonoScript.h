#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Scripting/TextAsset.h"

#include <map>
#include <unordered_map>
#include <string>
#include <vector>

// A script asset: names one managed class of a script assembly and, once the
// class is found, caches what script components need to call its messages
// quickly. Components borrow these caches.
class MonoScript : public TextAsset
{
    REGISTER_DERIVED_CLASS(MonoScript, TextAsset)
    DECLARE_OBJECT_SERIALIZE(MonoScript)
public:
    // Slots of the method cache; engine message n lives at kMessageCount + n.
    // "Start" and "Main" appear twice: 4 and 5 hold plain methods, 10 and 11
    // also coroutines.
    enum ScriptMessage
    {
        kUpdate = 0,
        kLateUpdate = 1,
        kFixedUpdate = 2,
        kAwake = 3,
        kStart = 4,
        kMain = 5,
        kRenderObject = 6,
        kOnEnable = 7,
        kOnDisable = 8,
        kOnDisableINTERNAL = 9,
        kCoroutineStart = 10,
        kCoroutineMain = 11,
        kRenderImageFilter = 12,
        kDrawGizmos = 13,
        kGUI = 14,
        kValidateProperties = 15,
        kSerializeNetView = 16,
        kNetworkInstantiate = 17,
        kOnDestroy = 18,
        kMessageCount = 19,
    };

    enum ScriptType
    {
        kScriptTypeNotInitialized = -1,
        kScriptTypeMonoBehaviourDerived = 0,
        kScriptTypeScriptableObjectDerived = 1,
        kScriptTypeNothingDerived = 2,
        kScriptTypeEditorScriptableObjectDerived = 3,
        kScriptTypeClassNotFound = 4,
        kScriptTypeClassIsAbstract = 5,
    };

    // A parameterless method's direct native entry, called as
    // (this, exception out); `returnsObject` says whether its result is a
    // managed reference (else the method returns nothing).
    struct DirectEntry
    {
        void* thunk = nullptr;
        bool returnsObject = false;
    };
    typedef std::vector<ScriptingMethodPtr> MethodCache;
    typedef std::vector<DirectEntry> DirectEntryCache;
    // Looked up by plain C strings too (script messages by name).
    typedef std::map<std::string, ScriptingMethodPtr, std::less<>> MethodMap;
    // How a script message reaches a method of the class: through a direct
    // native entry when its parameters allow one (none, or one of a
    // reference type), found on the first message to it.
    struct MessageCall
    {
        void* thunk = nullptr;
        int parameters = 0;
        // The one parameter: 0 object, 1 string, 2 a class.
        int parameterKind = 0;
        ScriptingClassPtr parameterClass = nullptr;
        bool returnsObject = false;
    };

    MonoScript(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MonoScript() override;

    void WakeUp(int mode) override;
    void WakeUpOnLoadThread() override;
    bool IgnoreReferencesInAssetCollection() override { return true; }

    std::string GetScriptClassName() const override { return m_ClassName; }
    std::string GetScriptFullClassName() const;
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    void SetClassName(const std::string& name) { m_ClassName = name; }
    void SetNameSpace(const std::string& name) { m_Namespace = name; }
    void SetAssemblyName(const std::string& name) { m_AssemblyName = name; }
    void SetEditorScript(bool editor) { m_IsEditorScript = editor; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    SInt32 GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(SInt32 order) { m_ExecutionOrder = order; }
    UInt32 GetPropertiesHash() const { return m_PropertiesHash; }

    ScriptingClassPtr GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    const MethodCache& GetMethodCache() const { return m_MethodCache; }
    const DirectEntryCache& GetDirectEntryCache() const { return m_DirectEntryCache; }
    const MethodMap& GetMethodMap() const { return m_MethodMap; }
    ScriptingMethodPtr FindMethod(const char* name) const;
    // FindMethod for script messages by name, main thread only: a message
    // sent to many objects of one class asks for one name again and again,
    // so the last name asked and its answer are kept.
    ScriptingMethodPtr FindMessageMethod(const char* name) const;
    // Main thread only.
    const MessageCall& GetMessageCall(ScriptingMethodPtr method) const;

    // Resolves the class and rebuilds every cache.
    void Rebuild();
    // Names the class (its assembly by full display name).
    void InitFromClass(ScriptingClassPtr klass);

private:
    void CheckScriptMessages(const struct CommonScriptingClasses& common);
    void CheckEngineMessages(const struct CommonScriptingClasses& common);
    void ClearCaches();
    const MessageCall& LookUpMessageCall(ScriptingMethodPtr method) const;
    void LogScriptError(const std::string& message) const;

    SInt32 m_ExecutionOrder;
    UInt32 m_PropertiesHash;
    ScriptingClassPtr m_Class;
    MethodCache m_MethodCache;
    DirectEntryCache m_DirectEntryCache;
    MethodMap m_MethodMap;
    mutable std::unordered_map<ScriptingMethodPtr, MessageCall> m_MessageCalls;
    mutable std::string m_LastMessageName;
    mutable ScriptingMethodPtr m_LastMessageMethod = nullptr;
    mutable bool m_HasLastMessage = false;
    mutable ScriptingMethodPtr m_LastCallMethod = nullptr;
    mutable const MessageCall* m_LastCall = nullptr;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    int m_ScriptType;
    bool m_IsEditorScript;
};

// The script message names of the first cache slots, in slot order.
const char* GetScriptMessageName(int slot);

// A script asset made at run time for a class that has none; it joins the
// MonoManager's script list.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
// Lookups in the MonoManager's script list (instance-ID order; entries whose
// script is gone are dropped on the way). By name compares the class name
// only, without namespace.
MonoScript* FindScriptByClassName(const std::string& className);
MonoScript* FindScriptByClass(ScriptingClassPtr klass);
void AddScriptToManager(MonoScript& script);

// The engine class ID a managed class stands for (the nearest VexelEngine
// class, itself first, known to the class registry; "ScriptableObject"
// counts as "MonoBehaviour"); -1 when none.
int GetClassIDOfScriptingClass(ScriptingClassPtr klass);

// Method searches over a class and then its bases.
ScriptingMethodPtr FindInstanceMethodBySuffix(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr FindInstanceMethodWithoutParameters(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr FindMethodByName(ScriptingClassPtr klass, const char* name, bool isStatic);

// A generic class without type arguments (its code cannot be compiled).
bool IsGenericClassDefinition(ScriptingClassPtr klass);

// The direct native entry of a parameterless method that returns nothing or a
// reference (null for any other): the runtime's unmanaged thunk.
MonoScript::DirectEntry GetDirectEntryForMethod(ScriptingMethodPtr method);
// Calls a method through its direct entry, or through the runtime when it has
// none. The result is the returned reference (null for void); the exception,
// when one was thrown, goes to `exception`.
ScriptingObjectPtr CallMethodDirect(ScriptingMethodPtr method, MonoScript::DirectEntry entry, ScriptingObjectPtr instance,
                                    ScriptingObjectPtr* exception);

// Told the name of every script method marked as an RPC when a script
// collects its class's methods; networking installs it to register the names
// on its peer.
typedef void (*ScriptRPCRegistrationHook)(const char* name);
void SetScriptRPCRegistrationHook(ScriptRPCRegistrationHook hook);
