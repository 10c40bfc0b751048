#pragma once
// The window's input (fingers, mouse, keys, typed text) turned into calls on
// one sink, in window points. Scripted input calls the same sink.
#include <cstdint>
#include <string>

union SDL_Event;

class HostInputSink
{
public:
    virtual ~HostInputSink() {}
    // A finger of a touch device; id unique among the fingers down.
    // phase 0 began, 1 moved, 3 ended, 4 cancelled.
    virtual void Finger(uint64_t id, int phase, float x, float y) = 0;
    // button 0 left, 1 right, 2 middle; clicks: the platform's click count.
    virtual void MouseButton(int button, bool down, float x, float y, int clicks) = 0;
    // heldButtons: bit n set while button n is held.
    virtual void MouseMove(float x, float y, int heldButtons) = 0;
    // Engine key codes (the input manager's); control: a Ctrl key is held.
    virtual void Key(int keyCode, bool down, bool control) = 0;
    virtual void Text(const std::string& utf8) = 0;
    // The window lost the focus: what is held (touches, keys) is let go of,
    // touches as cancelled.
    virtual void LetGoOfHeld() {}
};

// Not owned; null drops input.
void SetHostInputSink(HostInputSink* sink);
HostInputSink* GetHostInputSink();
// Fingers report where they are as a fraction of the window: this is its
// size in points.
void SetPointerSpace(float width, float height);

// One event of the window's queue; false when it is not input. The mouse
// events the platform makes up from fingers are dropped: the fingers
// themselves arrive too.
bool DeliverInputEvent(const SDL_Event& event);

// The engine key code of a window key, 0 for a key without one.
int EngineKeyFromWindowKey(int32_t keycode);

// The window's text input, on while the on-screen keyboard is up.
void StartWindowTextInput();
void StopWindowTextInput();
bool IsWindowTextInputActive();
