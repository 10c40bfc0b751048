#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputAxis.h"

#include <bitset>
#include <string>
#include <vector>

enum
{
    kKeyCount = 530,          // key codes 0-529
    kMouseButtonKeyBase = 323, // mouse button n is key 323 + n
    kJoystickButtonKeyBase = 330, // key 330 + 20 * joystick + button
    kJoystickCount = 10,
    kJoystickAxisCount = 20,
};

// The name of a key code, or "" for a code without a name.
std::string KeyToString(int code);
// The code of a key name, or 0 for a name that has no code.
int StringToKey(const std::string& name);
// The key code of a script's mouse button number (323 + button), or -1 when
// that code would lie outside 0-529: a huge or negative number from a script
// never reaches the key sets and reads as not pressed.
int MouseButtonToKey(int button);

// Turns raw input (keys, mouse, joysticks) into what scripts ask for: key
// states by code, and named virtual axes.
class InputManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(InputManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(InputManager)
public:
    InputManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~InputManager() override;

    void CheckConsistency() override;
    void ResetToDefaults() override;

    static void BuildKeyNames();
    void MakeDefaultAxes();

    // Once per frame, before the fixed steps: every axis advances by the
    // frame's delta time.
    void UpdateAxes(float deltaTime);
    // End of every frame: the per-frame key sets, deltas and text are cleared.
    void EndFrame();
    void ResetInputAxes();

    // Key codes outside 0-529 (a script's mouse button 207, or -1) name no key:
    // queries answer false and state changes are ignored.
    void SetKeyState(int code, bool down);
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;

    float GetAxis(const std::string& name) const;
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    float GetJoystickAxis(int joystick, int axis) const;
    void SetJoystickAxis(int joystick, int axis, float value);

    const float* GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(float x, float y, float scroll) { m_MouseDelta[0] = x; m_MouseDelta[1] = y; m_MouseDelta[2] = scroll; }
    const float* GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(float x, float y) { m_MousePosition[0] = x; m_MousePosition[1] = y; }
    const float* GetWindowMovementDelta() const { return m_WindowMovementDelta; }

    const std::string& GetInputString() const { return m_InputString; }
    // Text typed this frame (UTF-8; a backspace as character 8), in the
    // order it was typed; EndFrame empties it.
    void AppendInputString(const std::string& typed) { m_InputString += typed; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void GetTextFieldCursorPos(int& x, int& y) const { x = m_TextFieldCursorPos[0]; y = m_TextFieldCursorPos[1]; }
    void SetTextFieldCursorPos(int x, int y) { m_TextFieldCursorPos[0] = x; m_TextFieldCursorPos[1] = y; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    bool ShouldQuit() const { return m_QuitRequested; }
    void QuitApplication() { m_QuitRequested = true; }
    void CancelQuitApplication() { m_QuitRequested = false; }

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

private:
    std::vector<InputAxis> m_Axes;
    std::bitset<kKeyCount> m_CurrentKeyState;
    std::bitset<kKeyCount> m_ThisFrameKeyDown;
    std::bitset<kKeyCount> m_ThisFrameKeyUp;
    float m_MouseDelta[3] = {0, 0, 0};
    float m_MousePosition[2] = {0, 0};
    float m_WindowMovementDelta[2] = {0, 0};
    float m_JoystickPos[kJoystickCount][kJoystickAxisCount] = {};
    std::string m_InputString;
    std::string m_CompositionString;
    int m_TextFieldCursorPos[2] = {0, 0};
    bool m_TextFieldInput = false;
    bool m_QuitRequested = false;
};

InputManager& GetInputManager();
InputManager* GetInputManagerPtr();
