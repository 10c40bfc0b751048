#pragma once
#include "Runtime/GUI/GUIState.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <string>

struct CoroutineRecord;

// A script component (or a stand-alone scriptable object): carries one script
// instance, a managed object of its script's class, which is also its
// managed wrapper. Calls the script's messages, joins the update queues at
// the script's execution order, runs its coroutines and its invocations by
// name. Script exceptions are logged and never reach the engine. Main thread.
class MonoBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE(MonoBehaviour)
public:
    MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    void WakeUp(int mode) override;
    void ResetFromContext() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptInstance() const override { return true; }
    UInt32 GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;
    // One OnGUI call of the GUI manager; true when the script used the event.
    virtual bool CallOnGUI(const void* nativeEvent, size_t eventSize, bool layout, bool secondFlag, bool lastInPass, int skin);

    // The script. Assigning rebuilds the instance (with the existing managed
    // object when one is given) and keeps the update-queue membership.
    void SetScript(const PPtr<MonoScript>& script, ScriptingObjectPtr existing = nullptr);
    const PPtr<MonoScript>& GetScriptReference() const { return m_Script; }
    MonoScript* GetScript() const;
    void RebuildScriptInstance(ScriptingObjectPtr existing);
    void ReleaseScriptInstance();
    // The script asset goes away: release and cancel this object's calls.
    void ReleaseScriptInstanceAndCancelCalls();

    // The script instance (its managed wrapper), or null.
    ScriptingObjectPtr GetInstance() const { return static_cast<ScriptingObjectPtr>(GetCachedScriptingObject()); }
    // An instance whose binding to this component still holds.
    bool IsInstanceLive() const;
    ScriptingClassPtr GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    ScriptingMethodPtr FindMethod(const char* name) const;
    ScriptingMethodPtr GetCachedMethod(int index) const;
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    bool IsAwakeCalled() const { return m_AwakeCalled; }
    bool IsStartCalled() const { return m_StartCalled; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    bool IsDestroying() const { return m_Destroying; }

    // Calls by name with one optional argument (send-message, coroutines).
    CoroutineRecord* InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, MonoScript::DirectEntry entry, ScriptingObjectPtr argument);
    CoroutineRecord* InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    // A script message: as InvokeMethodOrCoroutineChecked, through the
    // method's direct entry where its parameters allow one.
    void InvokeMessage(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    // Whether InvokeMessage calls the method straight through its entry for
    // a fitting argument, with nothing to do with its result.
    bool IsDirectVoidMessage(ScriptingMethodPtr method) const;
    void CallMethod(ScriptingMethodPtr method);
    void CallMethodIfAvailable(int index);
    bool CallNamedMethodWithoutArguments(const char* name);
    void CallAwake();
    void CallStartOnce();
    void RenderObject();
    void RenderImageFilter(Object* source, Object* destination);
    bool CallDisableForScriptableObject();

    // The general message handler of script components.
    static void HandleScriptMessage(void* receiver, int messageIndex, MessageData& data);
    static bool CanHandleScriptMessage(void* receiver, int messageIndex, MessageData& data);

    // Coroutines.
    CoroutineRecord* CreateCoroutine(ScriptingObjectPtr returned, ScriptingMethodPtr method);
    ScriptingObjectPtr StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineByName(const char* name);
    void StopAllCoroutines();
    IntrusiveList& GetActiveCoroutines() { return m_ActiveCoroutines; }

    static void InitializeClass();
    static void CleanupClass();

private:
    CoroutineRecord* StartCoroutineRecord(ScriptingObjectPtr enumerator, ScriptingMethodPtr method, ScriptingMethodPtr moveNext,
                                          ScriptingMethodPtr current);
    ScriptingObjectPtr CallDirect(ScriptingMethodPtr method, MonoScript::DirectEntry entry);
    void CallFrameMethod(int index);
    ScriptingObjectPtr WrapCoroutine(CoroutineRecord* record);
    void LogCallFailure(ScriptingMethodPtr method, bool hadArgument, int required) const;
    // The log context for an exception a script call threw: the component,
    // or none when the call destroyed it.
    static int ContextAfterScriptCall(const MonoBehaviour* self, int instanceID);

    PPtr<MonoScript> m_Script;
    // What the frame passes read of every component they call, declared
    // together so that it lies on the object's first cache lines with the
    // wrapper pointer: a scene's components have mostly left the cache
    // between two passes.
    const MonoScript::DirectEntryCache* m_DirectEntryCache;
    bool m_AwakeCalled;
    bool m_StartCalled;
    bool m_UseGUILayout;
    bool m_Destroying;
    int m_ScriptType;
    IntrusiveListNode m_UpdateNode;
    IntrusiveListNode m_FixedUpdateNode;
    IntrusiveListNode m_LateUpdateNode;
    std::string m_Name;
    ScriptingClassPtr m_Class;
    const MonoScript::MethodCache* m_MethodCache;
    const MonoScript::MethodMap* m_MethodMap;
    const MonoScript* m_MessageScript;
    IntrusiveList m_ActiveCoroutines;
    IntrusiveListNode m_GUINode;
    IntrusiveListNode m_RenderObjectNode;
    unsigned int m_GUIIDListHandle;
    IDList m_GUIIDList; // the managed list wraps it by pointer
};

// Calls the named method, with the optional argument, on every script
// component of the game object that has an instance and whose script has a
// method of that name, enabled or not; false at once for an inactive game
// object. True when at least one component had the method.
bool SendScriptMessageToGameObject(Vexel::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);

// What script code needs to deliver a message itself, with the receivers
// SendMessage would call now: each receiver's instance followed by its
// method's reflection object, in component order; no pairs for an inactive
// game object. Null when a receiver's method is not one the engine calls
// straight through its entry (a coroutine, a virtual or static method, a
// parameter other than object, string or a class): such a message stays
// with the engine.
ScriptingArrayPtr GetDirectMessageReceivers(Vexel::GameObject& gameObject, const char* methodName);
// One receiver's part of a message, looked up by its ID as the engine's own
// delivery does after a receiver changed the scene; false when it is gone
// or has no such method.
bool SendScriptMessageToComponent(SInt32 instanceID, const char* methodName, ScriptingObjectPtr argument);
// Logs what a receiver threw as the engine's own delivery does, naming the
// receiver when it is still there.
void LogScriptMessageException(ScriptingObjectPtr exception, SInt32 instanceID);

// Invoke, InvokeRepeating and CancelInvoke. A repeat rate that is neither
// above 0.00001 nor exactly 0 raises a managed exception, as does a null name.
void ScheduleInvoke(MonoBehaviour* behaviour, const char* methodName, float delay, float repeatRate);
// A null name cancels nothing.
void CancelInvokeByName(MonoBehaviour* behaviour, const char* methodName);

// Scriptable objects that managed code makes.
MonoScript* GetScriptForScriptableObjectClass(ScriptingClassPtr klass);
void CreateScriptableObjectForManagedInstance(ScriptingObjectPtr instance);

// What script components need of subsystems built elsewhere; each installs
// its part, and a missing part is skipped.
struct MonoBehaviourServices
{
    // The GUI manager's list of components with OnGUI.
    void (*addToGUIList)(IntrusiveListNode& node);
    // The render manager's OnRenderObject list.
    void (*addToRenderObjectList)(IntrusiveListNode& node);
    // The camera's image filters (ordered by the key).
    void (*addImageFilter)(Object& camera, MonoBehaviour& behaviour, int orderKey);
    void (*removeImageFilter)(Object& camera, MonoBehaviour& behaviour);
    // The managed collision record of a native collision report.
    ScriptingObjectPtr (*convertCollision)(void* collision);
};
void SetMonoBehaviourServices(const MonoBehaviourServices& services);
const MonoBehaviourServices& GetMonoBehaviourServices();
