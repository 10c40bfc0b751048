#pragma once
// The player's input sink: fingers and the held left mouse button become
// platform touches, a mouse moving with no button held moves the mouse alone
// (hover), keys reach the input manager (or only the on-screen
// keyboard's entry while it is up), typed text goes to that entry. The
// window's events and scripted input both come through here.
#include "PlatformDependent/Linux/InputEvents.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"

#include <map>

class PlayerInput : public HostInputSink
{
public:
    // The left mouse button's touch.
    static constexpr uint64_t kMouseTouchID = 0x8000000000000000ull;

    void Finger(uint64_t id, int phase, float x, float y) override;
    void MouseButton(int button, bool down, float x, float y, int clicks) override;
    void MouseMove(float x, float y, int heldButtons) override;
    void Key(int keyCode, bool down, bool control) override;
    void Text(const std::string& utf8) override;
    void LetGoOfHeld() override;

    // Touches the platform still knows.
    size_t LiveTouchCount() const { return m_Live.size(); }

private:
    void Touch(uint64_t id, int phase, float x, float y, int taps);

    std::map<uint64_t, PlatformTouch> m_Live;
    double m_LastEndTime = -1.0;
    float m_LastEnd[2] = {0.0f, 0.0f};
    int m_LastTaps = 0;
    bool m_ControlHeld[2] = {false, false};
};

// The player's sink, the touch and keyboard services for scripts, the text
// input of the window for the keyboard, and the host's input hooks.
void InstallPlayerInput();
PlayerInput& GetPlayerInput();
