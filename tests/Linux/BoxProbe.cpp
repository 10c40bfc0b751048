// vexel-box-probe: the player's window and message boxes alone, for the box
// table (tools/box_sweep.py). A press in the left half of the window (or the
// key B) opens a box there and then, as the game's buttons do on press; the
// right half only reports what arrives. Every input event the game would
// get is printed, one line each, and each box's answer:
//   "down B X Y" / "up B X Y"  mouse button B (0 left) at X, Y
//   "key-down K" / "key-up K"  engine key code K
//   "box W"                    the box is about to open (W: the game's window)
//   "answer N held B K"        the box was answered with button N; the game
//                              then counted B buttons and K keys held
//   "check B K"                a press on the right half came, the game then
//                              counting B buttons and K keys held before it
// usage: vexel-box-probe [--kind notice|question|wallpaper] [--seconds S]
// Ends on the key Q, or after S seconds (status 2).
#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/InputEvents.h"
#include "PlatformDependent/Linux/MessageBox.h"
#include "PlatformDependent/Linux/WindowEvents.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Kind
{
    const char* name;
    const char* title;
    const char* message;
    std::vector<std::string> buttons;
};

const Kind kKinds[] = {
    {"notice", "Probe notice", "A notice with one button.", {"OK"}},
    {"question", "Probe question", "Reset all progress? This cannot be undone.", {"Cancel", "Reset"}},
    {"wallpaper", "Probe wallpaper", "Save this picture to your pictures?", {"Cancel", "Save"}},
};

class Sink : public HostInputSink
{
public:
    int width = 320;
    bool openBox = false;
    bool quit = false;
    std::set<int> buttons, keys;

    void Finger(uint64_t, int, float, float) override {}
    void MouseButton(int button, bool down, float x, float y, int) override
    {
        // A press on the right half says what the game counts held before it.
        if (down && x >= float(width) / 2)
            std::printf("check %zu %zu\n", buttons.size(), keys.size());
        std::printf("%s %d %d %d\n", down ? "down" : "up", button, int(x), int(y));
        if (down)
        {
            buttons.insert(button);
            if (x < float(width) / 2)
                openBox = true;
        }
        else
            buttons.erase(button);
    }
    void MouseMove(float, float, int) override {}
    void Key(int keyCode, bool down, bool) override
    {
        std::printf("%s %d\n", down ? "key-down" : "key-up", keyCode);
        if (down)
        {
            keys.insert(keyCode);
            if (keyCode == 'b')
                openBox = true;
            if (keyCode == 'q')
                quit = true;
        }
        else
            keys.erase(keyCode);
    }
    void Text(const std::string&) override {}
    // As the game's sink does: what is held when the window loses the focus
    // is let go of (what comes while it is without the focus never arrives).
    void LetGoOfHeld() override
    {
        buttons.clear();
        keys.clear();
    }
};

unsigned long GameWindow()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = GetContextWindow();
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}

void DrawFrame()
{
    GLESFunctions& gl = GetRealGLESFunctions();
    gl.glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    SwapWindowBuffers();
}
}

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const Kind* kind = &kKinds[1];
    double seconds = 120;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--kind") == 0)
        {
            kind = nullptr;
            for (const Kind& k : kKinds)
                if (std::strcmp(k.name, argv[i + 1]) == 0)
                    kind = &k;
        }
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
    }
    if (kind == nullptr)
    {
        std::fprintf(stderr, "usage: vexel-box-probe [--kind notice|question|wallpaper] [--seconds S]\n");
        return 1;
    }
    std::string why;
    if (!FindWindowDisplay(why))
    {
        std::fprintf(stderr, "no display: %s\n", why.c_str());
        return 1;
    }
    if (!CreateWindowGLContext(320, 240, "Vexel"))
        return 1;
    SDL_SetWindowPosition(GetContextWindow(), 100, 100);
    Sink sink;
    SetHostInputSink(&sink);
    SetPointerSpace(320, 240);
    std::printf("window %lu\n", GameWindow());
    WindowEventSink events;
    events.user = &sink;
    events.WillTerminate = [](void* user) { static_cast<Sink*>(user)->quit = true; };
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 2;
    while (std::chrono::steady_clock::now() < end)
    {
        PumpWindowEvents(events);
        std::string lost;
        if (WindowWasLost(lost))
        {
            std::printf("lost %s\n", lost.c_str());
            status = 1;
            break;
        }
        if (sink.quit)
        {
            status = 0;
            break;
        }
        if (sink.openBox)
        {
            sink.openBox = false;
            std::printf("box %lu\n", GameWindow());
            const int answer = ShowMessageBox(kind->title, kind->message, kind->buttons, 0);
            std::printf("answer %d held %zu %zu\n", answer, sink.buttons.size(), sink.keys.size());
        }
        DrawFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    SetHostInputSink(nullptr);
    DestroyGLContext();
    return status;
}
