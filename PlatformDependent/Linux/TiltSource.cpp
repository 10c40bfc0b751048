#include "PlatformDependent/Linux/TiltSource.h"
#include "PlatformDependent/Linux/InputEvents.h"

#include <SDL2/SDL.h>

void KeyboardTiltSource::Poll(double now)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    if (keys == nullptr)
        return;
    // While the on-screen keyboard is up the keys type: the device lies flat.
    const float kLean = IsWindowTextInputActive() ? 0.0f : 0.5f;
    TiltSample sample;
    sample.x = (keys[SDL_SCANCODE_RIGHT] ? kLean : 0.0f) - (keys[SDL_SCANCODE_LEFT] ? kLean : 0.0f);
    sample.y = (keys[SDL_SCANCODE_UP] ? kLean : 0.0f) - (keys[SDL_SCANCODE_DOWN] ? kLean : 0.0f);
    sample.z = -1.0f;
    sample.timestamp = now;
    Deliver(sample);
}
