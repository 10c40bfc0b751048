/*
 * Keeps the raw input state and answers queries about it by key code or by axis name. State
 * arrives through the setters, UpdateAxes lets each axis compute its value from it, and EndFrame
 * then clears what belongs to one frame, so the axes must be updated between the two. Several axes
 * may share a name, and the named queries combine them. A key name table shared by all callers
 * links the codes used at run time with the names used in settings.
 */
#include "Runtime/Input/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace
{
    // Both directions of the key naming: names is indexed by code, codes is the reverse map built
    // from it. The built flag is set last, once both agree.
    struct KeyNameTables
    {
        std::string names[kKeyCount];
        std::map<std::string, int> codes;
        bool built = false;
    };

    KeyNameTables& GetKeyNameTables()
    {
        static KeyNameTables tables;
        return tables;
    }

    // Lets names be looked up before an InputManager has been constructed, for instance while an
    // axis is being transferred.
    void EnsureKeyNames()
    {
        if (!GetKeyNameTables().built)
            InputManager::BuildKeyNames();
    }

    bool IsKeyCode(int code)
    {
        return code >= 0 && code < kKeyCount;
    }
}

// Fills fixed code ranges, then derives the reverse map. It may run again, as each manager's
// constructor calls it, so it starts by clearing the old content. Codes left without a name stay
// empty and get no entry in the map.
void InputManager::BuildKeyNames()
{
    KeyNameTables& t = GetKeyNameTables();
    for (std::string& name : t.names)
        name.clear();

    t.names[8] = "backspace";
    t.names[9] = "tab";
    t.names[12] = "clear";
    t.names[13] = "return";
    t.names[19] = "pause";
    t.names[27] = "escape";
    t.names[32] = "space";
    // Printable ASCII keys are named by their character; capital letters and
    // '%' have no key of their own.
    for (int c = 33; c <= 122; ++c)
    {
        if (c == 37 || (c >= 65 && c <= 90))
            continue;
        t.names[c] = std::string(1, static_cast<char>(c));
    }
    t.names[127] = "delete";
    for (int n = 0; n < 96; ++n)
        t.names[160 + n] = "world " + std::to_string(n);
    for (int n = 0; n < 10; ++n)
        t.names[256 + n] = "[" + std::to_string(n) + "]";
    const char* keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals",
                            "up", "down", "right", "left", "insert", "home", "end", "page up", "page down"};
    // Codes 266 to 281. The next loop carries on from there, with f1 at 282 and f15 at 296, and
    // the modifier list takes 300 to 322, just below the mouse buttons.
    for (int i = 0; i < 16; ++i)
        t.names[266 + i] = keypad[i];
    for (int n = 1; n <= 15; ++n)
        t.names[281 + n] = "f" + std::to_string(n);
    const char* modifiers[] = {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl",
                               "left ctrl", "right alt", "left alt", "right cmd", "left cmd", "left super",
                               "right super", "alt gr", "compose", "help", "print screen", "sys req", "break",
                               "menu", "power", "euro", "undo"};
    for (int i = 0; i < 23; ++i)
        t.names[300 + i] = modifiers[i];
    for (int n = 0; n < 7; ++n)
        t.names[kMouseButtonKeyBase + n] = "mouse " + std::to_string(n);
    char buffer[64];
    // Index 0 gives the names without a joystick number. Twenty codes per joystick fill the table
    // exactly: joystick 9, button 19 is 330 + 180 + 19 = 529, the last code.
    for (int j = 0; j < kJoystickCount; ++j)
    {
        for (int b = 0; b < 20; ++b)
        {
            if (j == 0)
                snprintf(buffer, sizeof buffer, "joystick button %d", b);
            else
                snprintf(buffer, sizeof buffer, "joystick %d button %d", j, b);
            t.names[kJoystickButtonKeyBase + 20 * j + b] = buffer;
        }
    }

    // Ascending code order: a later code with the same name would win.
    t.codes.clear();
    for (int code = 0; code < kKeyCount; ++code)
        if (!t.names[code].empty())
            t.codes[t.names[code]] = code;
    t.built = true;
}

std::string KeyToString(int code)
{
    EnsureKeyNames();
    if (!IsKeyCode(code))
        return std::string();
    return GetKeyNameTables().names[code];
}

int StringToKey(const std::string& name)
{
    EnsureKeyNames();
    const std::map<std::string, int>& codes = GetKeyNameTables().codes;
    auto it = codes.find(name);
    return it == codes.end() ? 0 : it->second;
}

// The range is tested before the addition, so a huge number cannot overflow the sum. Button 206
// gives 529, the last code, and 207 gives -1.
int MouseButtonToKey(int button)
{
    if (button < 0 || button >= kKeyCount - kMouseButtonKeyBase)
        return -1;
    return kMouseButtonKeyBase + button;
}

// The default axes are in place from the start, so a later read that fails still has a working set
// to keep.
InputManager::InputManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
{
    BuildKeyNames();
    MakeDefaultAxes();
}

InputManager::~InputManager()
{
}

void InputManager::CheckConsistency()
{
    ResetInputAxes();
}

// The list is emptied first because MakeDefaultAxes appends; without that each default axis would
// be there twice.
void InputManager::ResetToDefaults()
{
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

// Names repeat on purpose of the queries: GetAxis takes the strongest axis of a name and GetButton
// accepts any of them, so keyboard and joystick rows work side by side. A sensitivity of 3 reaches
// full value in a third of a second, while 1000 gets there within one frame of a millisecond or
// more, which makes those rows act as on/off buttons.
void InputManager::MakeDefaultAxes()
{
    struct Row
    {
        const char* name;
        int type;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        float gravity, dead, sensitivity;
        bool snap;
        int axis;
        bool invert;
    };
    static const Row rows[] = {
        {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, 0, false},
        {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, 0, false},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, 0, false},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, 0, false},
        {"Fire3", 0, "left cmd", "", "mouse 2", "", 1000, 0.001f, 1000, false, 0, false},
        {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, 0, false},
        {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, 0, false},
        {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, 1, false},
        {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, 2, false},
        {"Window Shake X", 3, "", "", "", "", 0, 0, 0.1f, false, 0, false},
        {"Window Shake Y", 3, "", "", "", "", 0, 0, 0.1f, false, 1, false},
        {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, 0, false},
        {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, 1, true},
        {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, 0, false},
        {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, 0, false},
        {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, 0, false},
        {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, 0, false},
    };
    for (const Row& r : rows)
    {
        InputAxis axis(r.name);
        axis.m_Type = r.type;
        // "" is no key: StringToKey gives code 0, which no key sets.
        axis.m_PositiveButton = StringToKey(r.positive);
        axis.m_NegativeButton = StringToKey(r.negative);
        axis.m_AltPositiveButton = StringToKey(r.altPositive);
        axis.m_AltNegativeButton = StringToKey(r.altNegative);
        axis.m_Gravity = r.gravity;
        axis.m_Dead = r.dead;
        axis.m_Sensitivity = r.sensitivity;
        axis.m_Snap = r.snap;
        axis.m_Axis = r.axis;
        axis.m_Invert = r.invert;
        axis.m_JoyNum = 0;
        m_Axes.push_back(axis);
    }
}

void InputManager::UpdateAxes(float deltaTime)
{
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Held keys, joystick positions and the mouse position persist, since they stay true until a new
// change is reported. Queries for per-frame input must come before this call.
void InputManager::EndFrame()
{
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    m_MouseDelta[0] = m_MouseDelta[1] = m_MouseDelta[2] = 0.0f;
    m_WindowMovementDelta[0] = m_WindowMovementDelta[1] = 0.0f;
    m_InputString.clear();
}

// Held keys are forgotten without being reported as released: a later SetKeyState with down false
// finds the key not held and sets no key-up. The axis settings, mouse position and typed text are
// left alone.
void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.SetValue(0.0f);
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    for (auto& row : m_JoystickPos)
        for (float& value : row)
            value = 0.0f;
    m_MouseDelta[0] = m_MouseDelta[1] = m_MouseDelta[2] = 0.0f;
    m_WindowMovementDelta[0] = m_WindowMovementDelta[1] = 0.0f;
}

void InputManager::SetKeyState(int code, bool down)
{
    if (!IsKeyCode(code))
        return;
    // Only a change of state marks the per-frame sets, so a repeated down for a held key is not a
    // new press. A press and release within one frame leaves both marks set, which is what lets a
    // short tap be seen.
    bool held = m_CurrentKeyState.test(code);
    if (down && !held)
        m_ThisFrameKeyDown.set(code);
    if (!down && held)
        m_ThisFrameKeyUp.set(code);
    m_CurrentKeyState.set(code, down);
}

bool InputManager::GetKey(int code) const
{
    // A key pressed and released within one frame counts as held for it.
    return IsKeyCode(code) && (m_CurrentKeyState.test(code) || m_ThisFrameKeyDown.test(code));
}

bool InputManager::GetKeyDown(int code) const
{
    return IsKeyCode(code) && m_ThisFrameKeyDown.test(code);
}

bool InputManager::GetKeyUp(int code) const
{
    return IsKeyCode(code) && m_ThisFrameKeyUp.test(code);
}

float InputManager::GetAxis(const std::string& name) const
{
    float value = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetName() == name && std::fabs(axis.GetValue()) > std::fabs(value))
            value = axis.GetValue();
    }
    return value;
}

bool InputManager::GetButton(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetName() != name)
            continue;
        if (GetKey(axis.m_PositiveButton) || GetKey(axis.m_NegativeButton) ||
            GetKey(axis.m_AltPositiveButton) || GetKey(axis.m_AltNegativeButton))
            return true;
    }
    return false;
}

// True from the press until EndFrame. Any of the four keys counts by itself, so pressing a second
// one while the first is held answers true again. Axes of other types are passed over even if they
// have key codes set.
bool InputManager::GetButtonDown(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetName() != name || axis.m_Type != InputAxis::kKeyOrButton)
            continue;
        if (GetKeyDown(axis.m_PositiveButton) || GetKeyDown(axis.m_NegativeButton) ||
            GetKeyDown(axis.m_AltPositiveButton) || GetKeyDown(axis.m_AltNegativeButton))
            return true;
    }
    return false;
}

// The joystick and axis numbers of an InputAxis come from stored settings, so they are checked
// before they index the array; a pair outside it reads as a centred stick.
float InputManager::GetJoystickAxis(int joystick, int axis) const
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickPos[joystick][axis];
}

void InputManager::SetJoystickAxis(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_JoystickPos[joystick][axis] = value;
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Decided at compile time for each transfer type: those that can report a failed read go
    // through a temporary list, the others work on m_Axes directly.
    if constexpr (requires { transfer.HasReadFailed(); })
    {
        // A damaged store must not leave half of its axes in place of the
        // ones in use.
        std::vector<InputAxis> axes;
        transfer.Transfer(axes, "m_Axes", 0x800);
        if (transfer.HasReadFailed())
        {
            ErrorStringObject("The stored input axes could not be read; keeping the current ones", this);
            return;
        }
        // Reached only after a good read; the swap puts the new axes in place without copying, and
        // the old ones are freed with the local list.
        m_Axes.swap(axes);
    }
    else
        transfer.Transfer(m_Axes, "m_Axes", 0x800);
}

InputManager& GetInputManager()
{
    return static_cast<InputManager&>(GetManagerFromContext(ManagerContext::kInputManager));
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetManagerPtrFromContext(ManagerContext::kInputManager));
}

IMPLEMENT_CLASS(InputManager)
IMPLEMENT_OBJECT_SERIALIZE(InputManager)
