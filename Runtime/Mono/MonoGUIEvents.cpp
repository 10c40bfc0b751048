/*
 * Connects the native GUI event manager to managed script code in both directions. Install puts
 * plain functions into the engine, behaviour and player-loop hooks, and these forward to whichever
 * event manager currently exists. The manager calls back through one stateless adapter, which
 * casts opaque behaviour pointers or invokes static managed methods from the common class table.
 * Events cross as raw byte copies placed behind the managed object header, so the native and
 * managed field layouts must agree. The window ID list is held through a GC handle in the GUI
 * state.
 */
#include "Runtime/Mono/MonoGUIEvents.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <cstddef>
#include <cstring>

namespace
{
    class MonoGUIScriptCalls : public GUIScriptCalls
    {
    public:
        // The pointer is cast unchecked here and in the other behaviour calls, so callers must
        // pass exactly a MonoBehaviour pointer.
        int GetInstanceID(void* behaviour) override { return static_cast<MonoBehaviour*>(behaviour)->GetInstanceID(); }

        void* FindBehaviour(int instanceID) override
        {
            if (instanceID == 0)
                return nullptr;
            // The checked cast gives null when the ID names an object that is not a MonoBehaviour.
            return dynamic_vexel_cast<MonoBehaviour>(FindObjectByInstanceID(instanceID));
        }

        bool GetUseGUILayout(void* behaviour) override { return static_cast<MonoBehaviour*>(behaviour)->GetUseGUILayout(); }

        bool DoGUI(void* behaviour, const GUIInputEvent& event, bool layout, bool secondFlag, bool windows, int skin) override
        {
            return static_cast<MonoBehaviour*>(behaviour)->CallOnGUI(&event, sizeof(event), layout, secondFlag, windows, skin);
        }

        bool DoWindows(const GUIInputEvent& event, int skinMode, int windowsArgument) override
        {
            const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
            // All are tested before the first call, so beginGUI never runs when beginWindows is
            // unavailable. False tells the caller the event was not used.
            if (common == nullptr || common->event2 == nullptr || common->beginGUI == nullptr || common->beginWindows == nullptr)
                return false;
            MonoObject* managed = CreateManagedEvent(common->event2, event);
            MonoObject* idList = GetInGameWindowsIDListObject();
            int skin = skinMode;
            int instanceID = 0;
            MonoBoolean layoutType = 1;
            // Object references go in directly, while ints and the boolean go in by address, as
            // Mono's invoke convention expects. The ID list may be null here.
            void* beginArguments[5] = {managed, &skin, &instanceID, &layoutType, idList};
            CallStaticMonoMethod(common->beginGUI, beginArguments);
            int argument = windowsArgument;
            void* windowsArguments[4] = {managed, &skin, idList, &argument};
            CallStaticMonoMethod(common->beginWindows, windowsArguments);
            // Managed code changes only its own copy, so the outcome is read back from there: the
            // record's first int, right after the header, becomes kUsed when a window consumed the
            // event. The native event stays unchanged.
            return *reinterpret_cast<int*>(reinterpret_cast<char*>(managed) + kScriptingObjectHeaderSize) == GUIInputEvent::kUsed;
        }

        void SetKeyboardControl(int controlID) override
        {
            const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
            if (common == nullptr || common->setKeyboardControl == nullptr)
                return;
            void* arguments[1] = {&controlID};
            CallStaticMonoMethod(common->setKeyboardControl, arguments);
        }

        void BeginTabControlSearch() override
        {
            const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
            if (common != nullptr && common->beginTabControlSearch != nullptr)
                CallStaticMonoMethod(common->beginTabControlSearch, nullptr);
        }

        void EndTabControlSearch(int direction) override
        {
            const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
            if (common == nullptr || common->endTabControlSearch == nullptr)
                return;
            void* arguments[1] = {&direction};
            CallStaticMonoMethod(common->endTabControlSearch, arguments);
        }
    };

    void Create() { CreateGUIEventManager(GetMonoGUIScriptCalls()); }

    void AddToGUIList(IntrusiveListNode& node)
    {
        // With no manager the node is simply not registered; nothing remembers it for a manager
        // created later.
        if (GUIEventManager* manager = GetGUIEventManager())
            manager->RegisterBehaviour(node);
    }

    void Dispatch()
    {
        if (GUIEventManager* manager = GetGUIEventManager())
            manager->DispatchQueuedEvents();
    }

    void Repaint()
    {
        if (GUIEventManager* manager = GetGUIEventManager())
            manager->SendRepaintEvent();
    }
}

MonoObject* CreateManagedEvent(MonoClass* eventClass, const GUIInputEvent& event)
{
    MonoObject* managed = mono_object_new(mono_domain_get(), eventClass);
    // Mono's instance size includes the object header, so subtracting it leaves the bytes
    // available for fields. With 48 bytes of room and a 56-byte record, only 48 are copied, which
    // keeps the write inside the object.
    const size_t room = size_t(mono_class_instance_size(eventClass)) - kScriptingObjectHeaderSize;
    memcpy(reinterpret_cast<char*>(managed) + kScriptingObjectHeaderSize, &event, sizeof(event) < room ? sizeof(event) : room);
    if (room >= sizeof(event))
        *reinterpret_cast<char**>(reinterpret_cast<char*>(managed) + kScriptingObjectHeaderSize + offsetof(GUIInputEvent, commandName)) = nullptr;
    return managed;
}

void CreateGUIStateIDList()
{
    GUIState& state = GetGUIState();
    if (state.inGameWindowsIDListHandle != 0)
    {
        mono_gchandle_free(state.inGameWindowsIDListHandle);
        // Zeroed at once because the class may be absent below; the getter would otherwise look up
        // a freed handle.
        state.inGameWindowsIDListHandle = 0;
    }
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common != nullptr && common->idList != nullptr)
        state.inGameWindowsIDListHandle = NewScriptingObjectWithNativePointer(&state.inGameWindowsIDList, common->idList);
}

MonoObject* GetInGameWindowsIDListObject()
{
    if (GetGUIState().inGameWindowsIDListHandle == 0)
        CreateGUIStateIDList();
    // Read again because the creation above may have just set it. If it is still zero, the next
    // call tries again.
    const uint32_t handle = GetGUIState().inGameWindowsIDListHandle;
    return handle ? mono_gchandle_get_target(handle) : nullptr;
}

GUIScriptCalls& GetMonoGUIScriptCalls()
{
    static MonoGUIScriptCalls calls;
    return calls;
}

void InstallGUIEventManager()
{
    EngineLifecycleHooks& engine = GetEngineLifecycleHooks();
    engine.CreateGUIEventManager = Create;
    engine.DestroyGUIEventManager = DestroyGUIEventManager;
    // This is a copy, unlike the two hook tables held by reference, so it must be set back;
    // starting from the current values keeps the other services intact.
    MonoBehaviourServices services = GetMonoBehaviourServices();
    services.addToGUIList = AddToGUIList;
    SetMonoBehaviourServices(services);
    PlayerLoopHooks& loop = GetPlayerLoopHooks();
    loop.DispatchGUIEvents = Dispatch;
    loop.SendGUIRepaintEvent = Repaint;
}
