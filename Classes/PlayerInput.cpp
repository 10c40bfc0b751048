/*
 * Turns window and scripted events into touches, key states and typed text for the engine. Fingers
 * and the left mouse button meet in Touch, which keeps the live touches by id, drops what has no
 * beginning and hands each change on. Keys and text go to the input manager, or to the on-screen
 * keyboard while that takes keys. InstallPlayerInput connects all this to the host and must run
 * before the host's start-up hooks are used.
 */
#include "Classes/PlayerInput.h"
#include "Classes/AppController.h"
#include "Classes/iPhone_GlesSupport.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/KeyboardDelegate.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoGUIEvents.h"
#include "Runtime/Threads/TimeSinceStartup.h"

#include <cmath>
#include <vector>

namespace
{
    const int kBackspaceKey = 8;
    const int kReturnKey = 13;
    const int kKeypadEnterKey = 271;
    const int kRightControlKey = 305;
    const int kLeftControlKey = 306;

    // Taps closer than this in time and space count as one multi-tap.
    const double kMultiTapSeconds = 0.35;
    const float kMultiTapPoints = 10.0f;

    class WindowTextInput : public TextInputBackend
    {
    public:
        void Start() override { StartWindowTextInput(); }
        void Stop() override { StopWindowTextInput(); }
    };

    // Forwards to the global functions of the same names. The leading :: is essential: without it
    // each method would find itself first.
    class PlayerDeviceServices : public DeviceServices
    {
    public:
        void Vibrate() override { ::Vibrate(); }
        int GetDeviceGeneration() override { return ::GetDeviceGeneration(); }
        std::string GetDeviceModel() override { return ::GetDeviceModel(); }
        int GetInternetReachability() override { return ::GetInternetReachability(); }
        std::string GetDeviceUniqueIdentifier() override { return ::GetDeviceUniqueIdentifier(); }
        std::string GetSystemCopyBuffer() override { return ::GetSystemCopyBuffer(); }
        void SetSystemCopyBuffer(const std::string& text) override { ::SetSystemCopyBuffer(text); }
        int GetSystemLanguage() override { return ::GetSystemLanguage(); }
        void OpenURL(const std::string& url) override { ::OpenURL(url); }
        OnScreenKeyboard* CreateOnScreenKeyboard(const OnScreenKeyboardOptions& options) override
        {
            return new DeviceOnScreenKeyboard(options);
        }
        void SetKeyboardAutorotateTo(int orientation, bool enabled) override { ::SetKeyboardAutorotateTo(orientation, enabled); }
        int GetActiveTouchCount() override { return int(::GetActiveTouchCount()); }
        bool GetActiveTouch(int index, TouchRecord& touch) override { return ::GetActiveTouch(index, touch); }
        Vector3f GetAcceleration() override { return ::GetAcceleration(); }
    };
}

// Phase 0 begins a touch, 1 moves it, 3 and 4 end it. The caller's taps count only at the
// beginning; later phases keep the count stored then.
void PlayerInput::Touch(uint64_t id, int phase, float x, float y, int taps)
{
    // A movie's controls and its cancel view lie over the game: what begins
    // on them is their own.
    if (DeliverTouchToMovie(id, phase, x, y, GetTimeSinceStartup()))
        return;
    PlatformTouch touch;
    auto known = m_Live.find(id);
    if (phase != 0 && known == m_Live.end())
        return; // an end or move of a touch that never began here
    touch.id = id;
    touch.phase = phase;
    touch.x = x;
    touch.y = y;
    // A first report has no earlier position, so it starts with a movement of zero.
    touch.previousX = known != m_Live.end() ? known->second.x : x;
    touch.previousY = known != m_Live.end() ? known->second.y : y;
    touch.timestamp = GetTimeSinceStartup();
    touch.tapCount = phase == 0 ? taps : known->second.tapCount;
    m_Live[id] = touch;

    // Collected before the erase below, so that an ending touch is still among the ids passed on
    // with its last report.
    std::vector<uint64_t> all;
    all.reserve(m_Live.size());
    for (const auto& entry : m_Live)
        all.push_back(entry.first);
    if (phase == 3 || phase == 4)
    {
        m_Live.erase(id);
        m_LastEndTime = touch.timestamp;
        m_LastEnd[0] = x;
        m_LastEnd[1] = y;
        m_LastTaps = touch.tapCount;
    }
    UpdateTouches(&touch, 1, all.data(), all.size());
}

void PlayerInput::Finger(uint64_t id, int phase, float x, float y)
{
    int taps = 1;
    // Both bounds are inclusive, measured from the last end of any touch, the mouse's included.
    // After a single tap ending at (100, 100), a finger landing 0.3 s later at (106, 108) is
    // exactly 10 away and counts as tap 2. A negative end time means nothing has ended yet.
    if (phase == 0 && m_LastEndTime >= 0.0 && GetTimeSinceStartup() - m_LastEndTime <= kMultiTapSeconds &&
        std::hypot(x - m_LastEnd[0], y - m_LastEnd[1]) <= kMultiTapPoints)
        taps = m_LastTaps + 1;
    Touch(id, phase, x, y, taps);
}

void PlayerInput::MouseButton(int button, bool down, float x, float y, int clicks)
{
    if (button != 0)
        return;
    // The window counts the clicks here, so Finger's multi-tap rule is not used; a count of 0
    // becomes 1.
    Touch(kMouseTouchID, down ? 0 : 3, x, y, clicks > 0 ? clicks : 1);
}

void PlayerInput::MouseMove(float x, float y, int heldButtons)
{
    // heldButtons is a bit mask with the left button in bit 0. With only another button held, say
    // 2, the move is neither a touch nor a hover.
    if ((heldButtons & 1) && m_Live.count(kMouseTouchID))
        Touch(kMouseTouchID, 1, x, y, 0);
    else if (heldButtons == 0)
        HoverMouse(x, y);
}

void PlayerInput::Key(int keyCode, bool down, bool control)
{
    // Scripted keys carry no modifier state: a held Ctrl key is tracked here.
    if (keyCode == kRightControlKey || keyCode == kLeftControlKey)
        m_ControlHeld[keyCode == kLeftControlKey] = down;
    // Each Ctrl key has its own slot, so letting go of one leaves the other held.
    control = control || m_ControlHeld[0] || m_ControlHeld[1];
    // Scripts read a backspace among the frame's typed characters.
    if (down && keyCode == kBackspaceKey)
    {
        if (InputManager* input = GetInputManagerPtr())
            input->AppendInputString(std::string(1, '\b'));
    }
    if (IsKeyboardTakingKeys())
    {
        KeyboardDelegate* keyboard = GetKeyboardDelegate();
        if (!down)
        {
            // A key held down before the keyboard came up is let go of
            // here, or the game would see it held for good.
            InputManager* input = GetInputManagerPtr();
            // Only a key the game still sees as down is released.
            if (input && input->GetKey(keyCode))
                input->SetKeyState(keyCode, false);
            return;
        }
        // Other keys are swallowed here; their characters arrive through Text.
        if (keyCode == kBackspaceKey)
            keyboard->DeleteBackward();
        else if (keyCode == kReturnKey || keyCode == kKeypadEnterKey)
            keyboard->Return(control);
        return;
    }
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(keyCode, down);
}

void PlayerInput::Text(const std::string& utf8)
{
    // What the keyboard typed this frame, for scripts (Input.inputString),
    // whether or not an on-screen keyboard takes it too.
    if (InputManager* input = GetInputManagerPtr())
        input->AppendInputString(utf8);
    if (IsKeyboardTakingKeys())
        GetKeyboardDelegate()->InsertText(utf8);
}

void PlayerInput::LetGoOfHeld()
{
    // A copy, because Touch erases from m_Live, which would invalidate the iterator of a loop over
    // it.
    std::vector<std::pair<uint64_t, PlatformTouch>> live(m_Live.begin(), m_Live.end());
    for (const auto& entry : live)
        Touch(entry.first, 4, entry.second.x, entry.second.y, 0);
    // The release of a Ctrl key may never arrive, and a later Return would then still count as
    // pressed with Ctrl.
    m_ControlHeld[0] = m_ControlHeld[1] = false;
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

PlayerInput& GetPlayerInput()
{
    static PlayerInput input;
    return input;
}

void InstallPlayerInput()
{
    // Static, since the host keeps using these pointers after this function returns.
    static WindowTextInput textInput;
    static PlayerDeviceServices services;
    SetHostInputSink(&GetPlayerInput());
    SetTextInputBackend(&textInput);
    SetDeviceServices(&services);
    InstallGUIEventManager();

    HostStartupHooks& host = GetHostStartupHooks();
    // Touches are measured in pixels of the surface the window got.
    host.InitializeInput = [] {
        // The scale is read when the hook runs, not when it is installed.
        SetTouchDisplayScale(GetContentScale());
        InitializeInput();
    };
    host.CreateKeyboardDelegate = CreateKeyboardDelegate;
    host.AgeTouches = AgeTouches;
    host.SetAcceleration = SetAcceleration;
    GetEngineLifecycleHooks().ShutdownInput = ShutdownInput;
    GetLevelLoadingHooks().CloseKeyboard = HideKeyboardIfShown;
}
