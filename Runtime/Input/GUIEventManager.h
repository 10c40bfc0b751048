#pragma once
#include "Runtime/Utilities/IntrusiveList.h"

#include <cstdint>
#include <deque>
#include <vector>

// One input event as the immediate-mode GUI sees it. The managed event object
// embeds this record unchanged, field for field: keep the order and the size.
struct GUIInputEvent
{
    enum
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kRepaint = 7,
        kLayout = 8,
        kIgnore = 11, // a fresh record: dropped when queued
        kUsed = 12,
    };

    int32_t type = kIgnore;
    float mousePositionX = 0.0f, mousePositionY = 0.0f; // pixels, origin at the top left
    float deltaX = 0.0f, deltaY = 0.0f;                 // carried, never set here
    int32_t button = 0;
    int32_t modifiers = 0; // bit 0: shift
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0; // carried, never set here
    char* commandName = nullptr; // owned

    GUIInputEvent() = default;
    GUIInputEvent(const GUIInputEvent& other);
    GUIInputEvent& operator=(const GUIInputEvent& other);
    ~GUIInputEvent();
};
static_assert(sizeof(void*) != 8 || sizeof(GUIInputEvent) == 48, "the managed event embeds the record as it lies in memory");

// What dispatch needs of the scripting side: the behaviours a GUI-list node
// stands for, and the managed GUI's entry points. Behaviours are opaque here
// (the owners of the nodes in the GUI behaviour list).
class GUIScriptCalls
{
public:
    virtual ~GUIScriptCalls() {}
    virtual int GetInstanceID(void* behaviour) = 0;
    // Null when no behaviour with a GUI method has this ID any more.
    virtual void* FindBehaviour(int instanceID) = 0;
    virtual bool GetUseGUILayout(void* behaviour) = 0;
    // The behaviour's GUI method on a copy of the event; true when the event
    // came back used.
    virtual bool DoGUI(void* behaviour, const GUIInputEvent& event, bool layout, bool secondFlag, bool windows, int skin) = 0;
    // Begins the managed GUI for the windows layer and runs its windows; true
    // when the windows used the event.
    virtual bool DoWindows(const GUIInputEvent& event, int skinMode, int windowsArgument) = 0;
    virtual void SetKeyboardControl(int controlID) = 0;
    // Absent in a managed GUI without tab navigation: then they do nothing.
    virtual void BeginTabControlSearch() = 0;
    virtual void EndTabControlSearch(int direction) = 0;
};

// Collects the GUI's input events and hands each, after a layout pass, to
// every behaviour with a GUI method, front to back by GUI depth, with the
// windows as one layer among them; keeps the little state the managed GUI
// shares with the engine between calls. Main thread only.
class GUIEventManager
{
public:
    struct OrderedEntry
    {
        int depth;
        int instanceID;
        bool keyboardControl;
    };

    explicit GUIEventManager(GUIScriptCalls& calls);
    ~GUIEventManager();

    void RegisterBehaviour(IntrusiveListNode& node) { m_GUIBehaviours.PushBack(node); }
    void QueueEvent(const GUIInputEvent& event);
    void DispatchQueuedEvents();
    void SendRepaintEvent();
    void DoGUIEvent(GUIInputEvent& event, bool input);
    bool DoWindows(GUIInputEvent& event, int skinMode, int windowsArgument);
    bool CallBehaviourGUI(const OrderedEntry& entry, GUIInputEvent& event, bool windows);

    int GetGUIDepth() const { return m_GUIDepth; }
    void SetGUIDepth(int depth) { m_GUIDepth = depth; }
    bool GetMouseUsed() const { return m_MouseUsed; }
    void SetMouseUsed(bool used);
    void SetHasKeyboardControl(bool) { m_KeyboardControl = true; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_WindowsAteLastEvent; }
    void SetDidGUIWindowsEatLastEvent(bool ate) { m_WindowsAteLastEvent = ate; }
    int GetKeyboardScriptInstanceID() const { return m_KeyboardFocus; }
    void SetKeyboardScriptInstanceID(int instanceID) { m_KeyboardFocus = instanceID; }
    bool CurrentScriptHasKeyboardFocus() const;
    int GetKeyboardDirection() const { return m_KeyboardDirection; }
    void SetKeyboardDirection(int direction) { m_KeyboardDirection = direction; }
    float GetLastInputTime() const { return m_LastInputTime; }

    const GUIInputEvent& GetLastEvent() const { return m_LastEvent; }
    const std::deque<GUIInputEvent>& GetQueue() const { return m_Queue; }
    const std::vector<OrderedEntry>& GetOrderedBehaviours() const { return m_Ordered; }
    int GetCurrentBehaviourID() const { return m_CurrentBehaviour; }

private:
    GUIScriptCalls& m_Calls;
    IntrusiveList m_GUIBehaviours;
    std::deque<GUIInputEvent> m_Queue;
    int m_GUIDepth = 1;
    bool m_MouseUsed = false;
    bool m_WindowsAteLastEvent = false;
    bool m_MouseUsedWritable = false;
    std::vector<OrderedEntry> m_Ordered;
    bool m_KeyboardControl = false;
    int m_KeyboardDirection = 0;
    float m_LastInputTime = 0.0f;
    GUIInputEvent m_LastEvent;
    int m_KeyboardFocus = 0;
    int m_CurrentBehaviour = 0; // instance ID; 0 none
};

// The single instance, from engine initialisation to shutdown; null outside.
void CreateGUIEventManager(GUIScriptCalls& calls);
void DestroyGUIEventManager();
GUIEventManager* GetGUIEventManager();
