#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
    GUIEventManager* gManager = nullptr;

    char* CopyText(const char* text)
    {
        if (text == nullptr)
            return nullptr;
        const size_t size = strlen(text) + 1;
        char* copy = static_cast<char*>(malloc(size));
        memcpy(copy, text, size);
        return copy;
    }

    // The behaviour whose GUI method runs, for the keyboard-focus question;
    // put back when the call returns so a nested dispatch cannot leave it wrong.
    struct CurrentBehaviourScope
    {
        int& slot;
        int saved;
        CurrentBehaviourScope(int& current, int id) : slot(current), saved(current) { slot = id; }
        ~CurrentBehaviourScope() { slot = saved; }
    };
}

GUIInputEvent::GUIInputEvent(const GUIInputEvent& other)
{
    *this = other;
}

GUIInputEvent& GUIInputEvent::operator=(const GUIInputEvent& other)
{
    if (this == &other)
        return *this;
    char* name = CopyText(other.commandName);
    free(commandName);
    type = other.type;
    mousePositionX = other.mousePositionX;
    mousePositionY = other.mousePositionY;
    deltaX = other.deltaX;
    deltaY = other.deltaY;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    commandName = name;
    return *this;
}

GUIInputEvent::~GUIInputEvent()
{
    free(commandName);
}

GUIEventManager::GUIEventManager(GUIScriptCalls& calls)
    : m_Calls(calls)
{
}

GUIEventManager::~GUIEventManager()
{
    m_Queue.clear();
    m_Ordered.clear();
    m_GUIBehaviours.Clear();
}

void GUIEventManager::QueueEvent(const GUIInputEvent& event)
{
    switch (event.type)
    {
    case GUIInputEvent::kMouseMove:
        // Moves only update the position the next repaint reports.
        m_LastEvent = event;
        return;
    case GUIInputEvent::kIgnore:
        return;
    case GUIInputEvent::kMouseDown:
    case GUIInputEvent::kMouseUp:
    case GUIInputEvent::kKeyDown:
        if (TimeManager* time = GetTimeManagerPtr())
            m_LastInputTime = float(time->GetRealtimeSinceStartup());
        break;
    default:
        break;
    }
    m_LastEvent = event;
    m_Queue.push_back(event);
}

void GUIEventManager::DispatchQueuedEvents()
{
    while (!m_Queue.empty())
    {
        // A GUI method may queue more events: dispatch a copy of the front.
        GUIInputEvent event = m_Queue.front();
        DoGUIEvent(event, true);
        m_Queue.pop_front();
    }
}

void GUIEventManager::SendRepaintEvent()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    GUIInputEvent repaint = m_LastEvent;
    repaint.type = GUIInputEvent::kRepaint;
    DoGUIEvent(repaint, false);
}

void GUIEventManager::SetMouseUsed(bool used)
{
    if (m_MouseUsedWritable)
        m_MouseUsed = used;
}

bool GUIEventManager::CurrentScriptHasKeyboardFocus() const
{
    return m_CurrentBehaviour != 0 && m_CurrentBehaviour == m_KeyboardFocus;
}

bool GUIEventManager::DoWindows(GUIInputEvent& event, int skinMode, int windowsArgument)
{
    m_WindowsAteLastEvent = false;
    return m_Calls.DoWindows(event, skinMode, windowsArgument);
}

bool GUIEventManager::CallBehaviourGUI(const OrderedEntry& entry, GUIInputEvent& event, bool windows)
{
    // A behaviour destroyed by an earlier one in this pass is skipped.
    void* behaviour = m_Calls.FindBehaviour(entry.instanceID);
    if (behaviour == nullptr)
        return false;
    CurrentBehaviourScope current(m_CurrentBehaviour, entry.instanceID);
    return m_Calls.DoGUI(behaviour, event, true, true, windows, 0);
}

void GUIEventManager::DoGUIEvent(GUIInputEvent& event, bool input)
{
    if (m_GUIBehaviours.empty())
    {
        m_MouseUsed = false;
        return;
    }

    int tabDirection = 0;
    if (event.type == GUIInputEvent::kKeyDown && (event.character == 9 || event.character == 25))
    {
        tabDirection = (event.modifiers & 1) ? -1 : 1;
        m_Calls.BeginTabControlSearch();
    }

    // Behaviours without layout get the event at once and cannot stop it;
    // the others are remembered by ID, so one destroyed meanwhile is noticed.
    std::vector<int> layoutIDs;
    m_GUIBehaviours.SafeIterate([&](IntrusiveListNode& node) {
        void* behaviour = node.GetOwner();
        if (m_Calls.GetUseGUILayout(behaviour))
        {
            layoutIDs.push_back(m_Calls.GetInstanceID(behaviour));
            return;
        }
        m_GUIDepth = 1;
        m_KeyboardControl = false;
        CurrentBehaviourScope current(m_CurrentBehaviour, m_Calls.GetInstanceID(behaviour));
        (void)m_Calls.DoGUI(behaviour, event, false, false, false, 0);
    });
    if (layoutIDs.empty())
        return;

    const int savedType = event.type;
    event.type = GUIInputEvent::kLayout;
    DoWindows(event, 0, 0);
    m_Ordered.clear();
    const size_t count = layoutIDs.size();
    size_t position = 1;
    for (int id : layoutIDs)
    {
        void* behaviour = m_Calls.FindBehaviour(id);
        if (behaviour == nullptr)
            continue;
        m_GUIDepth = 1;
        m_KeyboardControl = false;
        {
            CurrentBehaviourScope current(m_CurrentBehaviour, id);
            (void)m_Calls.DoGUI(behaviour, event, true, true, position == count, 0);
        }
        ++position;
        // One that destroyed itself in its layout takes no part in the pass.
        if (m_Calls.FindBehaviour(id) == nullptr)
            continue;
        m_Ordered.push_back(OrderedEntry{m_GUIDepth, id, m_KeyboardControl});
    }
    std::stable_sort(m_Ordered.begin(), m_Ordered.end(),
                     [](const OrderedEntry& a, const OrderedEntry& b) { return a.depth < b.depth; });

    // Focus must name a behaviour of this pass. When every one destroyed
    // itself during the layout there is none to give it to.
    const bool focusListed = std::any_of(m_Ordered.begin(), m_Ordered.end(),
                                         [&](const OrderedEntry& e) { return e.instanceID == m_KeyboardFocus; });
    if (!focusListed || m_Calls.FindBehaviour(m_KeyboardFocus) == nullptr)
        m_KeyboardFocus = m_Ordered.empty() ? 0 : m_Ordered.front().instanceID;

    event.type = savedType;

    // A GUI method may start another dispatch: walk a copy.
    const std::vector<OrderedEntry> ordered = m_Ordered;
    bool used = false;
    if (input)
    {
        bool windowsDone = false;
        for (size_t i = 0; i < ordered.size() && !used; ++i)
        {
            const OrderedEntry& entry = ordered[i];
            bool windowsFlag = false;
            if (!windowsDone && (i + 1 == ordered.size() || entry.depth > 0))
            {
                windowsDone = true;
                if (DoWindows(event, 0, 0))
                {
                    used = true;
                    break;
                }
                windowsFlag = true;
            }
            used = CallBehaviourGUI(entry, event, windowsFlag);
        }
        // A click outside every control takes the keyboard focus away.
        if (event.type == GUIInputEvent::kMouseDown && !used)
            m_Calls.SetKeyboardControl(0);
        if (event.type == GUIInputEvent::kMouseDown || event.type == GUIInputEvent::kMouseUp)
            m_MouseUsed = m_MouseUsed || used;
    }
    else
    {
        m_MouseUsedWritable = true;
        m_MouseUsed = false;
        DoWindows(event, 0, 0);
        // Back to front; the windows are drawn right after the entry that
        // stands just behind the first entry at depth 0 or less.
        bool windowsGiven = false;
        for (size_t k = ordered.size(); k-- > 0;)
        {
            bool windowsFlag = false;
            if (!windowsGiven && (k == 0 || ordered[k - 1].depth <= 0))
            {
                windowsFlag = true;
                windowsGiven = true;
            }
            (void)CallBehaviourGUI(ordered[k], event, windowsFlag);
        }
        m_MouseUsedWritable = false;
    }

    if (tabDirection != 0 && !used)
        m_Calls.EndTabControlSearch(tabDirection);
}

void CreateGUIEventManager(GUIScriptCalls& calls)
{
    if (gManager == nullptr)
        gManager = new GUIEventManager(calls);
}

void DestroyGUIEventManager()
{
    delete gManager;
    gManager = nullptr;
}

GUIEventManager* GetGUIEventManager()
{
    return gManager;
}
