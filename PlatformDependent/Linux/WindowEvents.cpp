#include "PlatformDependent/Linux/WindowEvents.h"
#include "PlatformDependent/Linux/InputEvents.h"

#include <SDL2/SDL.h>

namespace
{
    void Call(void (*f)(void*), void* user)
    {
        if (f)
            f(user);
    }
}

void PumpWindowEvents(const WindowEventSink& sink)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        if (event.type == SDL_QUIT)
            Call(sink.WillTerminate, sink.user);
        else if (event.type == SDL_WINDOWEVENT)
        {
            switch (event.window.event)
            {
            case SDL_WINDOWEVENT_FOCUS_LOST: Call(sink.WillResignActive, sink.user); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: Call(sink.DidBecomeActive, sink.user); break;
            case SDL_WINDOWEVENT_MINIMIZED: Call(sink.DidEnterBackground, sink.user); break;
            case SDL_WINDOWEVENT_RESTORED: Call(sink.WillEnterForeground, sink.user); break;
            case SDL_WINDOWEVENT_CLOSE: Call(sink.WillTerminate, sink.user); break;
            default: break;
            }
        }
        else
            DeliverInputEvent(event);
    }
}

double DisplayTimerWait(double interval, double frameStart, double now)
{
    double remaining = interval - (now - frameStart);
    if (remaining < -0.001)
        remaining = 0.001;
    return remaining > 0.0 ? remaining : 0.0;
}
