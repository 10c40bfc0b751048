#include "PlatformDependent/Linux/WindowEvents.h"
#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/InputEvents.h"
#include "PlatformDependent/Linux/XConnections.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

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

    void HandleWindowEvent(const SDL_Event& event, const WindowEventSink& sink)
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

    // A press on the game's window while it has not the keyboard: whoever
    // moved the keyboard away (a window manager acting late on a box that
    // closed, one that leaves it to whatever lies under the pointer, which
    // SDL counts as no focus), the person clicking plays the game. Left
    // there the game stayed paused, deaf to every click until the pointer
    // left the window and came back. The window takes the keyboard, and the
    // news that it has it is delivered before the press, so the press finds
    // the game active.
    void TakeTheKeyboardForAPress(const SDL_Event& press, const WindowEventSink& sink)
    {
        SDL_Window* window = SDL_GetWindowFromID(press.button.windowID);
        if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0)
            return;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return;
        {
            XServerWait wait;
            XSetInputFocus(info.info.x11.display, info.info.x11.window, RevertToParent, CurrentTime);
            XSync(info.info.x11.display, False);
            SDL_PumpEvents();
        }
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0)
            HandleWindowEvent(event, sink);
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
            HandleWindowEvent(event, sink);
        else
        {
            // A press takes the keyboard back first, so it finds the game
            // active; other input made while the window is without the
            // focus is dropped.
            if (event.type == SDL_MOUSEBUTTONDOWN && event.button.which != SDL_TOUCH_MOUSEID)
                TakeTheKeyboardForAPress(event, sink);
            if (gFocused)
                DeliverInputEvent(event);
        }
    }
}

double DisplayTimerWait(double interval, double frameStart, double now)
{
    double remaining = interval - (now - frameStart);
    if (remaining < -0.001)
        remaining = 0.001;
    return remaining > 0.0 ? remaining : 0.0;
}
