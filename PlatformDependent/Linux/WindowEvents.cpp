#include "PlatformDependent/Linux/WindowEvents.h"
#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/InputEvents.h"
#include "PlatformDependent/Linux/XConnections.h"

#include <SDL2/SDL.h>

#include <chrono>

namespace
{
    void Call(void (*f)(void*), void* user)
    {
        if (f)
            f(user);
    }

    // Input that reaches the window while it is without the focus (the game
    // paused) is nobody's: kept, it would be played when the focus returns,
    // seconds later.
    bool gFocused = true;

    bool PollEvent(SDL_Event& event)
    {
        XServerWait wait;
        return SDL_PollEvent(&event) != 0;
    }

    // Once a second the display is asked about the window: a paused game
    // draws nothing, and a server that stopped or a window destroyed would
    // otherwise go unnoticed until the next frame is shown.
    void PingNowAndThen()
    {
        static auto last = std::chrono::steady_clock::now();
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::seconds(1))
            return;
        last = now;
        PingWindowDisplay();
    }
}

void PumpWindowEvents(const WindowEventSink& sink)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    PingNowAndThen();
    SDL_Event event;
    while (PollEvent(event))
    {
        if (event.type == SDL_QUIT)
            Call(sink.WillTerminate, sink.user);
        else if (event.type == SDL_WINDOWEVENT)
        {
            switch (event.window.event)
            {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                gFocused = false;
                if (HostInputSink* input = GetHostInputSink())
                    input->LetGoOfHeld();
                Call(sink.WillResignActive, sink.user);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                gFocused = true;
                Call(sink.DidBecomeActive, sink.user);
                break;
            case SDL_WINDOWEVENT_MINIMIZED: Call(sink.DidEnterBackground, sink.user); break;
            case SDL_WINDOWEVENT_RESTORED: Call(sink.WillEnterForeground, sink.user); break;
            case SDL_WINDOWEVENT_CLOSE: Call(sink.WillTerminate, sink.user); break;
            // Uncovered or mapped again: the server kept none of its pixels.
            case SDL_WINDOWEVENT_EXPOSED: RepaintWindow(); break;
            default: break;
            }
        }
        else if (gFocused)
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
