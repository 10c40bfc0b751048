/*
 * Translates SDL window events into calls on a single registered sink, renumbering fingers, mouse
 * buttons and keys on the way. DeliverInputEvent is the entry point: it picks the case by event
 * type and uses the small helpers and the key table for the values. Its result says whether the
 * event was input, not whether a sink received it, so dropped input still returns true. The sink,
 * the pointer size and the text input flag are plain file-level state with no locking.
 */
#include "PlatformDependent/Linux/InputEvents.h"

#include <SDL2/SDL.h>

namespace
{
    // The sink must outlive its registration: clear or replace it here before destroying it.
    HostInputSink* gSink = nullptr;
    // Scales finger positions only; mouse events already carry window coordinates.
    float gWidth = 480.0f, gHeight = 320.0f;
    bool gTextInput = false;

    // Finger 0 of device 1 gives 1000003 ^ 1 = 1000002; the added 1 keeps finger 0 of device 0
    // from becoming 0.
    uint64_t FingerID(SDL_TouchID device, SDL_FingerID finger)
    {
        // Device and finger together, never 0.
        return (uint64_t(device) * 1000003u) ^ (uint64_t(finger) + 1u);
    }

    int MouseButtonNumber(Uint8 button)
    {
        // SDL counts middle as 2 and right as 3, so the numbers can't be passed on directly. Extra
        // buttons give -1, which the caller drops.
        switch (button)
        {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
        }
    }

    int HeldButtons(Uint32 state)
    {
        // Bits follow the sink's button numbers, not SDL's mask order: left and middle held give 1
        // | 4 = 5.
        return ((state & SDL_BUTTON_LMASK) ? 1 : 0) | ((state & SDL_BUTTON_RMASK) ? 2 : 0) | ((state & SDL_BUTTON_MMASK) ? 4 : 0);
    }
}

void SetHostInputSink(HostInputSink* sink)
{
    gSink = sink;
}

HostInputSink* GetHostInputSink()
{
    return gSink;
}

void SetPointerSpace(float width, float height)
{
    gWidth = width;
    gHeight = height;
}

int EngineKeyFromWindowKey(int32_t key)
{
    if (key > 0 && key < 128)
        return (key >= 'A' && key <= 'Z') ? key - 'A' + 'a' : key;
    // SDL's F1 to F12 and F13 to F15 are two separate runs, but the results join up: F12 gives
    // 293, F13 gives 294.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return 282 + (key - SDLK_F1);
    if (key >= SDLK_F13 && key <= SDLK_F15)
        return 294 + (key - SDLK_F13);
    // SDL places keypad 0 after 9, so it is handled in the switch; keypad 5 gives 257 + 4 = 261.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return 257 + (key - SDLK_KP_1);
    switch (key)
    {
    case SDLK_KP_0: return 256;
    case SDLK_KP_PERIOD: return 266;
    case SDLK_KP_DIVIDE: return 267;
    case SDLK_KP_MULTIPLY: return 268;
    case SDLK_KP_MINUS: return 269;
    case SDLK_KP_PLUS: return 270;
    case SDLK_KP_ENTER: return 271;
    case SDLK_KP_EQUALS: return 272;
    case SDLK_UP: return 273;
    case SDLK_DOWN: return 274;
    case SDLK_RIGHT: return 275;
    case SDLK_LEFT: return 276;
    case SDLK_INSERT: return 277;
    case SDLK_HOME: return 278;
    case SDLK_END: return 279;
    case SDLK_PAGEUP: return 280;
    case SDLK_PAGEDOWN: return 281;
    case SDLK_NUMLOCKCLEAR: return 300;
    case SDLK_CAPSLOCK: return 301;
    case SDLK_SCROLLLOCK: return 302;
    case SDLK_RSHIFT: return 303;
    case SDLK_LSHIFT: return 304;
    case SDLK_RCTRL: return 305;
    case SDLK_LCTRL: return 306;
    case SDLK_RALT: return 307;
    case SDLK_LALT: return 308;
    case SDLK_RGUI: return 309;
    case SDLK_LGUI: return 310;
    case SDLK_MODE: return 313;
    case SDLK_HELP: return 315;
    case SDLK_PRINTSCREEN: return 316;
    case SDLK_SYSREQ: return 317;
    case SDLK_PAUSE: return 19;
    case SDLK_MENU: return 319;
    case SDLK_POWER: return 320;
    case SDLK_UNDO: return 322;
    default: return 0;
    }
}

bool DeliverInputEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        // SDL finger positions are normalized: x 0.5 at width 480 arrives as 240.
        const int phase = event.type == SDL_FINGERDOWN ? 0 : event.type == SDL_FINGERMOTION ? 1 : 3;
        if (gSink)
            gSink->Finger(FingerID(event.tfinger.touchId, event.tfinger.fingerId), phase, event.tfinger.x * gWidth,
                          event.tfinger.y * gHeight);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        if (event.button.which == SDL_TOUCH_MOUSEID)
            return true;
        const int button = MouseButtonNumber(event.button.button);
        if (gSink && button >= 0)
            gSink->MouseButton(button, event.type == SDL_MOUSEBUTTONDOWN, float(event.button.x), float(event.button.y),
                               event.button.clicks);
        return true;
    }
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            return true;
        if (gSink)
            gSink->MouseMove(float(event.motion.x), float(event.motion.y), HeldButtons(event.motion.state));
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        // A held key reaches the sink as one press; its repeated characters still come through
        // SDL_TEXTINPUT.
        if (event.key.repeat)
            return true;
        const int code = EngineKeyFromWindowKey(event.key.keysym.sym);
        if (gSink && code != 0)
            gSink->Key(code, event.type == SDL_KEYDOWN, (event.key.keysym.mod & KMOD_CTRL) != 0);
        return true;
    }
    case SDL_TEXTINPUT:
        if (gSink)
            gSink->Text(event.text.text);
        return true;
    default:
        return false;
    }
}

void StartWindowTextInput()
{
    // Records the request even when SDL's video is not running, so IsWindowTextInputActive answers
    // without a window.
    gTextInput = true;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_StartTextInput();
}

void StopWindowTextInput()
{
    gTextInput = false;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_StopTextInput();
}

bool IsWindowTextInputActive()
{
    return gTextInput;
}
