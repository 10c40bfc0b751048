#include "PlatformDependent/Linux/MessageBox.h"
#include "Runtime/Threads/StartThread.h"
#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/PlatformModule.h"
#include "PlatformDependent/Linux/XConnections.h"
#include "Runtime/Utilities/LogAssert.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

bool CanShowMessageBox()
{
    return GetGLContextKind() == kGLContextWindow && SDL_WasInit(SDL_INIT_VIDEO);
}

namespace
{
    // The box on an X display is a program of our own (vexel-message-box),
    // started with exec: it shares nothing with the game, so a display lost
    // or stopped while it shows can only end the box. Its pid is known from
    // the start, for the game's signal handlers: a SIGINT or SIGTERM while a
    // box shows ends the box unanswered, then the run; after the signal no
    // box opens (a script may ask for several in one frame).
    std::atomic<pid_t> gBoxProcess{0};
    std::atomic<bool> gGameEnding{false};
    static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");
    static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

    const char* kBoxProgram = "vexel-message-box";

    // A box process stopped (SIGSTOP, a debugger) acts on no signal but a
    // SIGKILL until it runs again: the game waited for its pipe for ever.
    // Safe in a signal handler.
    void EndBox(pid_t box, int sig)
    {
        kill(box, sig);
        kill(box, SIGCONT);
    }

    // How the box program ended.
    struct BoxOutcome
    {
        enum Kind
        {
            kAnswered,
            kNotShown,   // with the reason
            kNotStarted, // its process refused: the run's, said by the player
            kGone,       // the display or the window went away
            kEnded       // ended by us: a signal, or the display lost meanwhile
        } kind = kNotShown;
        int answer = -1;
        std::string reason;
    };

    // The display's name with the screen the window is on: the box opens
    // on that screen, whichever one the name asked for (SDL may open the
    // game's window on another than DISPLAY's, and a box on the name's
    // screen lay away from the game, off a smaller screen).
    std::string ScreenOfWindow(Display* display, unsigned long window)
    {
        const char* name = XDisplayString(display);
        std::string shown = name != nullptr ? name : "";
        int screen = -1;
        {
            XServerWait wait;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, window, &attributes) && attributes.screen != nullptr)
                screen = XScreenNumberOfScreen(attributes.screen);
        }
        if (screen < 0)
            return shown;
        // The host part may hold colons of its own (an IPv6 address): the
        // display's number follows the last.
        const size_t colon = shown.rfind(':');
        if (colon == std::string::npos)
            return shown;
        const size_t dot = shown.find('.', colon);
        return (dot == std::string::npos ? shown : shown.substr(0, dot)) + "." + std::to_string(screen);
    }

    // Starts the box program over the game's window and waits for it,
    // asking the display about the window now and then meanwhile: a
    // server that stopped or went away, or a window another program
    // destroyed, ends the box (the run then ends through its shutdown).
    BoxOutcome RunBoxProgram(const SDL_SysWMinfo& info, SDL_Window* window, const std::string& title, const std::string& message,
                             const std::vector<std::string>& buttons, int defaultIndex, const std::function<bool()>& whileWaiting)
    {
        BoxOutcome outcome;
        SDL_Rect bounds = {0, 0, 0, 0};
        {
            XServerWait wait;
            SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds);
        }
        const std::string program = PlatformFilePath(kBoxProgram);
        const std::string display = ScreenOfWindow(info.info.x11.display, info.info.x11.window);
        std::vector<std::string> args = {kBoxProgram,
                                         "--parent", std::to_string(getpid()),
                                         "--display", display,
                                         "--over", std::to_string(info.info.x11.window),
                                         "--screen", std::to_string(bounds.x), std::to_string(bounds.y), std::to_string(bounds.w), std::to_string(bounds.h),
                                         "--title", title,
                                         "--message", message,
                                         "--default", std::to_string(defaultIndex),
                                         "--"};
        args.insert(args.end(), buttons.begin(), buttons.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        int answer[2];
        if (pipe2(answer, O_CLOEXEC) != 0)
        {
            outcome.reason = std::string("no pipe for its answer: ") + std::strerror(errno);
            return outcome;
        }
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, answer[1], STDOUT_FILENO);
        // The game's signal handlers only take note: the box takes the
        // default for each signal that ends a run, and blocks none but
        // SIGQUIT, which it ignores once it runs (the block keeps one that
        // comes before from ending it).
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults, blocked;
        sigemptyset(&defaults);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            sigaddset(&defaults, sig);
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGQUIT);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &blocked);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t pid = 0;
        // A question no one sees cannot be answered: the run needs the box.
        const StartRefusal refused = StartProcess("the message box (" + program + ")", program.c_str(), argv.data(), &files, &attributes,
                                                  pid, StartNeed::kTheRunNeedsIt);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        close(answer[1]);
        if (refused)
        {
            close(answer[0]);
            outcome.kind = BoxOutcome::kNotStarted;
            return outcome;
        }
        gBoxProcess = pid;
        // A signal that came before the pid was known.
        if (gGameEnding)
            EndBox(pid, SIGTERM);

        std::string said;
        auto lastPing = std::chrono::steady_clock::now();
        bool ended = false;
        for (;;)
        {
            pollfd ready = {answer[0], POLLIN, 0};
            const int polled = poll(&ready, 1, 50);
            if (polled > 0)
            {
                char buffer[256];
                const ssize_t got = read(answer[0], buffer, sizeof buffer);
                if (got > 0)
                    said.append(buffer, size_t(got));
                else if (got == 0 || errno != EINTR)
                    break;
            }
            std::string lost;
            // The game's window closed while the box shows: the box goes
            // unanswered, as at a signal, and the close then ends the run.
            bool closed = false;
            if (!ended && !gGameEnding && !XWindowWasLost(lost))
                closed = whileWaiting();
            if (!ended && (gGameEnding || closed || XWindowWasLost(lost)))
            {
                EndBox(pid, gGameEnding || closed ? SIGTERM : SIGKILL);
                ended = true;
            }
            if (!ended && std::chrono::steady_clock::now() - lastPing >= std::chrono::seconds(1))
            {
                PingWindowDisplay();
                lastPing = std::chrono::steady_clock::now();
            }
        }
        close(answer[0]);
        // Forgotten before it is reaped: its pid may be another's after.
        gBoxProcess = 0;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
            ;
        if (ended)
        {
            outcome.kind = BoxOutcome::kEnded;
            return outcome;
        }
        const std::string line = said.substr(0, said.find('\n'));
        if (line.rfind("answer ", 0) == 0)
        {
            outcome.kind = BoxOutcome::kAnswered;
            outcome.answer = std::atoi(line.c_str() + 7);
        }
        else if (line.rfind("lost ", 0) == 0)
        {
            outcome.kind = BoxOutcome::kGone;
            outcome.reason = line.substr(5);
        }
        else if (line.rfind("error ", 0) == 0)
            outcome.reason = line.substr(6);
        else if (WIFSIGNALED(status))
        {
            // Another program ended it: as if closed.
            outcome.kind = BoxOutcome::kGone;
            outcome.reason = std::string("the box's process ended by signal ") + strsignal(WTERMSIG(status));
        }
        else
            outcome.reason = program + " ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + " and no answer";
        return outcome;
    }

    // SDL's own box, where the window is not an X11 one.
    int ShowSDLMessageBox(SDL_Window* window, const std::string& title, const std::string& message,
                          const std::vector<std::string>& buttons, int defaultIndex, bool& shown)
    {
        std::vector<SDL_MessageBoxButtonData> data(buttons.size());
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            data[i].buttonid = int(i);
            data[i].text = buttons[i].c_str();
            data[i].flags = 0;
            if (int(i) == defaultIndex)
                data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        }
        SDL_MessageBoxData box = {};
        box.flags = SDL_MESSAGEBOX_INFORMATION;
        box.window = window;
        box.title = title.c_str();
        box.message = message.c_str();
        box.numbuttons = int(data.size());
        box.buttons = data.data();
        int pressed = -1;
        shown = SDL_ShowMessageBox(&box, &pressed) == 0;
        return pressed;
    }
}

void EndMessageBoxForSignal()
{
    gGameEnding = true;
    const pid_t box = gBoxProcess.load();
    if (box > 0)
        EndBox(box, SIGTERM);
}

namespace
{
    // The X button of an SDL one (SDL counts the wheel's four X buttons out).
    unsigned X11ButtonOf(int sdlButton)
    {
        return sdlButton <= SDL_BUTTON_RIGHT ? unsigned(sdlButton) : unsigned(sdlButton + 3);
    }

    // The game's buttons act on press, so a box they ask for opens while
    // the mouse button is still held, and the box may take its release:
    // the game would never see that touch end, and SDL, still counting the
    // button held, would drop the next press (the first click after the
    // box did nothing). Each button SDL counts held that the pointer no
    // longer holds is released in the window, where the press was.
    //
    // Then SDL is told where the pointer is. While the box showed, the
    // pointer may have left the window with the button held; the release
    // above then makes SDL take the window back as the pointer's at the
    // place of the press, and once it counts the pointer in, the crossing
    // into the window later says nothing new: the next click on the game
    // would be reported where the box was opened. A pointer outside the
    // window leaves it for SDL too (the next entry is news again), one
    // inside moves to where it is.
    void GiveBackThePointer(const SDL_SysWMinfo& info, SDL_Window* window)
    {
        // A release that reached the window after all is counted first.
        SDL_PumpEvents();
        const Uint32 counted = SDL_GetMouseState(nullptr, nullptr);
        Display* display = info.info.x11.display;
        const Window game = info.info.x11.window;
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned held = 0;
        XServerWait wait;
        // On another screen of the display the pointer is outside the
        // window all the same (a press released there is over too): the
        // query says so with False, and says where only on that screen.
        const bool sameScreen = XQueryPointer(display, game, &root, &child, &rootX, &rootY, &x, &y, &held) != False;
        if (!sameScreen)
            x = y = -1;
        for (int button = SDL_BUTTON_LEFT; button <= SDL_BUTTON_X2; ++button)
        {
            const unsigned xButton = X11ButtonOf(button);
            const unsigned mask = xButton <= 5 ? (Button1Mask << (xButton - 1)) : 0;
            if ((counted & SDL_BUTTON(button)) == 0 || (mask != 0 && (held & mask) != 0))
                continue;
            XEvent release = {};
            release.xbutton.type = ButtonRelease;
            release.xbutton.display = display;
            release.xbutton.window = game;
            release.xbutton.root = root;
            release.xbutton.time = CurrentTime;
            release.xbutton.x = x;
            release.xbutton.y = y;
            release.xbutton.x_root = rootX;
            release.xbutton.y_root = rootY;
            release.xbutton.state = held | mask;
            release.xbutton.button = xButton;
            release.xbutton.same_screen = sameScreen;
            XSendEvent(display, game, False, ButtonReleaseMask, &release);
        }
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        const bool inside = x >= 0 && y >= 0 && x < width && y < height;
        XEvent where = {};
        if (inside)
        {
            where.xmotion.type = MotionNotify;
            where.xmotion.display = display;
            where.xmotion.window = game;
            where.xmotion.root = root;
            where.xmotion.time = CurrentTime;
            where.xmotion.x = x;
            where.xmotion.y = y;
            where.xmotion.x_root = rootX;
            where.xmotion.y_root = rootY;
            where.xmotion.state = held;
            where.xmotion.same_screen = True;
        }
        else
        {
            where.xcrossing.type = LeaveNotify;
            where.xcrossing.display = display;
            where.xcrossing.window = game;
            where.xcrossing.root = root;
            where.xcrossing.time = CurrentTime;
            where.xcrossing.x = x;
            where.xcrossing.y = y;
            where.xcrossing.x_root = rootX;
            where.xcrossing.y_root = rootY;
            where.xcrossing.mode = NotifyNormal;
            where.xcrossing.detail = NotifyAncestor;
            where.xcrossing.same_screen = sameScreen;
            where.xcrossing.state = held;
        }
        XSendEvent(display, game, False, inside ? PointerMotionMask : LeaveWindowMask, &where);
        XSync(display, False);
        SDL_PumpEvents();
    }

    // The box had the keyboard: the game's window takes it back, or on a
    // display without a window manager it would get no key until clicked.
    void TakeBackTheKeyboard(SDL_Window* window)
    {
        XServerWait wait;
        SDL_SetWindowInputFocus(window);
    }
}

namespace
{
    // Input never crosses a box: whatever the pointer and the keys were
    // doing when it opened, the box takes the next click and key, and the
    // game meanwhile goes on answering its window (a window manager's
    // ping, a repaint where a box was dragged over it). Every box opens
    // through here.
    //
    // The game's buttons act on press, so a box opens under a held button,
    // and SDL holds the pointer grabbed while one is down (its
    // auto-capture): until SDL saw the release, which the game, waiting
    // for the box, never let it see, no click could reach the box or the
    // window manager. The grab is dropped as the box opens, SDL's capture
    // is off while it shows, and the game's events are pumped meanwhile:
    // the releases of what was held then are kept for the game (its
    // touches and keys end), every other input on its window is dropped
    // (the box is modal).
    class GameWhileBoxShows
    {
    public:
        explicit GameWhileBoxShows(const SDL_SysWMinfo& info) : m_Display(info.info.x11.display)
        {
            // Held as the game last saw it, before anything more is read
            // from the display: a release that comes in just after the
            // press that opened the box (a key tapped) is the game's, and
            // read first it would be counted as never held and dropped,
            // the key held for the game for ever.
            m_HeldButtons = SDL_GetMouseState(nullptr, nullptr);
            int count = 0;
            const Uint8* keys = SDL_GetKeyboardState(&count);
            for (int key = 0; keys != nullptr && key < count; ++key)
                if (keys[key])
                    m_HeldKeys.insert(key);
            const char* capture = SDL_GetHint(SDL_HINT_MOUSE_AUTO_CAPTURE);
            m_HadCaptureHint = capture != nullptr;
            m_CaptureHint = capture != nullptr ? capture : "";
            SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
            // The server's own grab of a held button goes too: the box
            // takes the next press even while this one is still held.
            XServerWait wait;
            XUngrabPointer(m_Display, CurrentTime);
            XUngrabKeyboard(m_Display, CurrentTime);
            XFlush(m_Display);
        }

        // While the box shows, now and then. True once the game's window
        // has been asked to close: the close is the game's (kept for it),
        // and the box it would wait on goes.
        bool Pump()
        {
            {
                XServerWait wait;
                SDL_PumpEvents();
            }
            SDL_Event events[64];
            int count = 0;
            while ((count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
                for (int i = 0; i < count; ++i)
                    Take(events[i]);
            return m_CloseAsked;
        }

        // The box is over: the events kept go back to the game, in order.
        void Finish()
        {
            if (!m_Kept.empty())
                SDL_PeepEvents(m_Kept.data(), int(m_Kept.size()), SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
            m_Kept.clear();
        }

        // SDL's capture back as it was, once SDL counts held only what is.
        void RestoreCapture()
        {
            if (m_HadCaptureHint)
                SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, m_CaptureHint.c_str());
            else
                SDL_ResetHint(SDL_HINT_MOUSE_AUTO_CAPTURE);
        }

    private:
        Display* m_Display;
        Uint32 m_HeldButtons = 0;
        std::set<int> m_HeldKeys;
        bool m_HadCaptureHint = false;
        std::string m_CaptureHint;
        std::vector<SDL_Event> m_Kept;
        bool m_CloseAsked = false;

        static bool IsInput(Uint32 type)
        {
            return (type >= SDL_KEYDOWN && type < SDL_JOYAXISMOTION) || (type >= SDL_FINGERDOWN && type < SDL_CLIPBOARDUPDATE);
        }

        void Take(const SDL_Event& event)
        {
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
            {
                // Uncovered (a box dragged over it): its last frame again.
                RepaintWindow();
                return;
            }
            if (!IsInput(event.type))
            {
                if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
                    m_CloseAsked = true;
                m_Kept.push_back(event);
                return;
            }
            if (event.type == SDL_MOUSEBUTTONUP && event.button.button >= 1 && event.button.button <= 32 &&
                (m_HeldButtons & SDL_BUTTON(event.button.button)) != 0)
            {
                m_HeldButtons &= ~Uint32(SDL_BUTTON(event.button.button));
                m_Kept.push_back(event);
            }
            else if (event.type == SDL_KEYUP && m_HeldKeys.erase(int(event.key.keysym.scancode)) != 0)
                m_Kept.push_back(event);
            else if (event.type == SDL_FINGERUP)
                m_Kept.push_back(event);
        }
    };
}

int ShowMessageBox(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                   int cancelIndex)
{
    if (!CanShowMessageBox() || buttons.empty())
        return -1;
    // No key answers a question with its other button: a question's other
    // button may delete or overwrite (a progress reset, a saved picture),
    // so Return takes the cancelling button as Escape does, and only a
    // click confirms. A box without a cancelling button gives both keys to
    // its first.
    const int defaultIndex = cancelIndex >= 0 && cancelIndex < int(buttons.size()) ? cancelIndex : 0;
    if (gGameEnding)
        return defaultIndex;
    // The game's window, whether or not its GL context is the window's own.
    SDL_Window* window = GetContextWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        bool shown = false;
        const int pressed = ShowSDLMessageBox(window, title, message, buttons, defaultIndex, shown);
        if (!shown)
        {
            ErrorString(std::string("message box could not be shown: ") + SDL_GetError());
            return -1;
        }
        return pressed >= 0 && pressed < int(buttons.size()) ? pressed : defaultIndex;
    }
    std::string lost;
    if (XWindowWasLost(lost))
        return defaultIndex;

    GameWhileBoxShows game(info);
    const BoxOutcome outcome = RunBoxProgram(info, window, title, message, buttons, defaultIndex, [&game] { return game.Pump(); });
    game.Finish();
    std::string gone;
    if (!XWindowWasLost(gone))
    {
        // The box's display or window went away: the game's connection is
        // asked at once, and finds out whether it was the game's too.
        if (outcome.kind == BoxOutcome::kGone)
            PingWindowDisplay();
        if (!XWindowWasLost(gone))
        {
            GiveBackThePointer(info, window);
            TakeBackTheKeyboard(window);
        }
    }
    game.RestoreCapture();
    switch (outcome.kind)
    {
    case BoxOutcome::kAnswered:
        return outcome.answer >= 0 && outcome.answer < int(buttons.size()) ? outcome.answer : defaultIndex;
    case BoxOutcome::kNotShown:
        ErrorString("message box could not be shown: " + outcome.reason);
        return -1;
    // The player ends the run with the refusal in its own one line.
    case BoxOutcome::kNotStarted:
        return -1;
    // Ended unanswered, as if closed.
    case BoxOutcome::kGone:
    case BoxOutcome::kEnded:
        break;
    }
    return defaultIndex;
}
