#include "PlatformDependent/Linux/MessageBox.h"
#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/Utilities/LogAssert.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <thread>
#include <unistd.h>

bool CanShowMessageBox()
{
    return GetGLContextKind() == kGLContextWindow && SDL_WasInit(SDL_INIT_VIDEO);
}

MessageBoxRect PlaceMessageBox(const MessageBoxRect& window, int boxWidth, int boxHeight, const MessageBoxRect& screen)
{
    MessageBoxRect box;
    box.width = boxWidth;
    box.height = boxHeight;
    box.x = window.x + (window.width - boxWidth) / 2;
    box.y = window.y + (window.height - boxHeight) / 2;
    // The far edge first, then the near one: a box larger than the screen
    // ends with its top left corner on it.
    box.x = std::max(std::min(box.x, screen.x + screen.width - boxWidth), screen.x);
    box.y = std::max(std::min(box.y, screen.y + screen.height - boxHeight), screen.y);
    return box;
}

namespace
{
    // SDL places an X11 box from the parent window's position counted
    // twice (its position within its parent, then translated to the root
    // again), which on a display without a window manager opens it beside
    // the game, and never keeps it on the screen. So the box is watched for
    // on a connection of our own while SDL shows it, and moved over the
    // game's window as soon as it is mapped (SDL moves it before mapping,
    // never after).
    Display* gPlacerDisplay = nullptr;
    XErrorHandler gPreviousErrorHandler = nullptr;

    // SDL shows an X11 box from a child process it forks. A fork copies
    // only the forking thread: a lock of the X library held by the watcher
    // at that moment would stay held in the child, whose own connection
    // then waits for it for ever. So the watcher makes its X calls under
    // this lock, and a fork waits until it holds none.
    std::mutex gPlacerCalls;
    void LockPlacerCalls() { gPlacerCalls.lock(); }
    void UnlockPlacerCalls() { gPlacerCalls.unlock(); }
    void HoldPlacerCallsAcrossForks()
    {
        static std::once_flag once;
        std::call_once(once, [] { pthread_atfork(LockPlacerCalls, UnlockPlacerCalls, UnlockPlacerCalls); });
    }

    // A window the watcher looks at may be gone by the time it asks (any
    // client's top window is looked at until the box is found): such errors
    // on the watcher's connection are expected; every other goes on to the
    // handler that was there before.
    int PlacerErrorHandler(Display* display, XErrorEvent* error)
    {
        if (display == gPlacerDisplay)
            return 0;
        return gPreviousErrorHandler ? gPreviousErrorHandler(display, error) : 0;
    }

    class X11BoxPlacer
    {
    public:
        explicit X11BoxPlacer(SDL_Window* window)
        {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
                return;
            SDL_Rect bounds;
            if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) != 0)
                return;
            m_Screen = {bounds.x, bounds.y, bounds.w, bounds.h};
            m_Game = info.info.x11.window;
            HoldPlacerCallsAcrossForks();
            m_Display = XOpenDisplay(XDisplayString(info.info.x11.display));
            if (m_Display == nullptr)
                return;
            gPlacerDisplay = m_Display;
            gPreviousErrorHandler = XSetErrorHandler(PlacerErrorHandler);
            // Selected and known to the server before SDL makes the box, so
            // that its creation is seen.
            XSelectInput(m_Display, DefaultRootWindow(m_Display), SubstructureNotifyMask);
            XSync(m_Display, False);
            m_Thread = std::thread([this] { Watch(); });
        }

        ~X11BoxPlacer()
        {
            if (m_Display == nullptr)
                return;
            m_Stop.store(true);
            if (m_Thread.joinable())
                m_Thread.join();
            XSync(m_Display, False);
            XCloseDisplay(m_Display);
            XSetErrorHandler(gPreviousErrorHandler);
            gPlacerDisplay = nullptr;
            gPreviousErrorHandler = nullptr;
        }

    private:
        Display* m_Display = nullptr;
        Window m_Game = 0;
        MessageBoxRect m_Screen;
        std::atomic<bool> m_Stop{false};
        std::thread m_Thread;
        std::set<Window> m_Candidates;
        bool m_Placed = false;

        void Watch()
        {
            pollfd fd = {ConnectionNumber(m_Display), POLLIN, 0};
            while (!m_Stop.load() && !m_Placed)
            {
                std::unique_lock<std::mutex> calls(gPlacerCalls);
                while (!m_Placed && XPending(m_Display) > 0)
                {
                    XEvent event;
                    XNextEvent(m_Display, &event);
                    if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(m_Display))
                    {
                        const Window created = event.xcreatewindow.window;
                        m_Candidates.insert(created);
                        XSelectInput(m_Display, created, StructureNotifyMask | PropertyChangeMask);
                        XSync(m_Display, False);
                        PlaceIfBox(created);
                    }
                    else if (event.type == MapNotify || event.type == PropertyNotify)
                    {
                        const Window w = event.type == MapNotify ? event.xmap.window : event.xproperty.window;
                        if (m_Candidates.count(w))
                            PlaceIfBox(w);
                    }
                    else if (event.type == DestroyNotify)
                        m_Candidates.erase(event.xdestroywindow.window);
                }
                calls.unlock();
                poll(&fd, 1, 20);
            }
        }

        // The box is the new top window that names the game's window as the
        // one it belongs to; it is moved once it is mapped.
        void PlaceIfBox(Window candidate)
        {
            Window owner = 0;
            if (!XGetTransientForHint(m_Display, candidate, &owner) || owner != m_Game)
                return;
            XWindowAttributes box;
            if (!XGetWindowAttributes(m_Display, candidate, &box) || box.map_state == IsUnmapped)
                return;
            XWindowAttributes game;
            Window child = 0;
            MessageBoxRect window;
            if (!XGetWindowAttributes(m_Display, m_Game, &game) ||
                !XTranslateCoordinates(m_Display, m_Game, DefaultRootWindow(m_Display), 0, 0, &window.x, &window.y, &child))
                return;
            window.width = game.width;
            window.height = game.height;
            const MessageBoxRect placed = PlaceMessageBox(window, box.width, box.height, m_Screen);
            XMoveWindow(m_Display, candidate, placed.x, placed.y);
            XSync(m_Display, False);
            m_Placed = true;
        }
    };
}

namespace
{
    // SDL shows an X11 box from a process of its own, forked, and waits for
    // it to end. That process inherits the game's SIGINT and SIGTERM
    // handlers, which only take note, and the game waits without looking:
    // a Ctrl-C or a kill left both running until the box was answered. The
    // box's process therefore takes the default for both signals and tells
    // its pid through this pipe as it starts, so that a signal to the game
    // ends the box first (EndMessageBoxForSignal); after the signal no box
    // opens (a script may ask for several in one frame).
    int gBoxPidPipe[2] = {-1, -1};
    std::atomic<pid_t> gBoxProcess{0};
    std::atomic<bool> gGameEnding{false};
    static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

    void BoxProcessAfterFork()
    {
        if (gBoxPidPipe[1] < 0)
            return;
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        const pid_t self = getpid();
        if (write(gBoxPidPipe[1], &self, sizeof self) != ssize_t(sizeof self))
            _exit(1);
    }

    // For the length of one box: the pipe, and a thread that reads the pid.
    class BoxProcessWatch
    {
    public:
        BoxProcessWatch()
        {
            static std::once_flag once;
            std::call_once(once, [] { pthread_atfork(nullptr, nullptr, BoxProcessAfterFork); });
            int fds[2];
            if (pipe2(fds, O_CLOEXEC) != 0)
                return;
            m_Read = fds[0];
            gBoxPidPipe[1] = fds[1];
            m_Reader = std::thread([this] {
                // Until the pid comes or the box is over (another process
                // forked meanwhile may hold the write end open).
                pollfd ready = {m_Read, POLLIN, 0};
                while (!m_Done && poll(&ready, 1, 50) == 0)
                    ;
                pid_t pid = 0;
                if (m_Done || read(m_Read, &pid, sizeof pid) != ssize_t(sizeof pid) || pid <= 0)
                    return;
                gBoxProcess = pid;
                // A signal that came before the pid did.
                if (gGameEnding)
                    kill(pid, SIGTERM);
            });
        }
        ~BoxProcessWatch()
        {
            m_Done = true;
            if (m_Reader.joinable())
                m_Reader.join();
            // SDL has waited for the box's process: its pid is no longer its.
            gBoxProcess = 0;
            if (gBoxPidPipe[1] >= 0)
                close(gBoxPidPipe[1]);
            gBoxPidPipe[1] = -1;
            if (m_Read >= 0)
                close(m_Read);
        }

    private:
        int m_Read = -1;
        std::atomic<bool> m_Done{false};
        std::thread m_Reader;
    };
}

void EndMessageBoxForSignal()
{
    gGameEnding = true;
    const pid_t box = gBoxProcess.load();
    if (box > 0)
        kill(box, SIGTERM);
}

namespace
{
    // The X button of an SDL one (SDL counts the wheel's four X buttons out).
    unsigned X11ButtonOf(int sdlButton)
    {
        return sdlButton <= SDL_BUTTON_RIGHT ? unsigned(sdlButton) : unsigned(sdlButton + 3);
    }

    // The game's buttons act on press, so a box they ask for opens while
    // the mouse button is still held, and the box takes its release: the
    // game would never see that touch end, and SDL, still counting the
    // button held, would drop the next press (the first click after the
    // box did nothing). Each button SDL counts held that the pointer no
    // longer holds is released in the window, where the press was.
    void ReleaseButtonsTheBoxTook(SDL_Window* window)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return;
        // A release that reached the window after all is counted first.
        SDL_PumpEvents();
        const Uint32 counted = SDL_GetMouseState(nullptr, nullptr);
        if (counted == 0)
            return;
        Display* display = info.info.x11.display;
        const Window game = info.info.x11.window;
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned held = 0;
        if (!XQueryPointer(display, game, &root, &child, &rootX, &rootY, &x, &y, &held))
            return;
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
            release.xbutton.same_screen = True;
            XSendEvent(display, game, False, ButtonReleaseMask, &release);
        }
        XSync(display, False);
        SDL_PumpEvents();
    }
}

int ShowMessageBox(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                   int cancelIndex)
{
    if (!CanShowMessageBox() || buttons.empty())
        return -1;
    const int defaultIndex = cancelIndex >= 0 && cancelIndex < int(buttons.size()) ? cancelIndex : 0;
    if (gGameEnding)
        return defaultIndex;
    std::vector<SDL_MessageBoxButtonData> data(buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        data[i].buttonid = int(i);
        data[i].text = buttons[i].c_str();
        data[i].flags = 0;
        // No key answers a question with its other button: a question's
        // other button may delete or overwrite (a progress reset, a saved
        // picture), so Return takes the cancelling button as Escape does,
        // and only a click confirms. A box without a cancelling button
        // gives both keys to its first.
        if (int(i) == defaultIndex)
            data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    }
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    // The game's window, whether or not its GL context is the window's own.
    box.window = GetContextWindow();
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = int(data.size());
    box.buttons = data.data();
    int pressed = -1;
    int shown = 0;
    {
        BoxProcessWatch watch;
        X11BoxPlacer placer(box.window);
        shown = SDL_ShowMessageBox(&box, &pressed);
    }
    ReleaseButtonsTheBoxTook(box.window);
    // Ended by a signal to the game: unanswered, as if closed.
    if (shown != 0 && gGameEnding)
        return defaultIndex;
    if (shown != 0)
    {
        ErrorString(std::string("message box could not be shown: ") + SDL_GetError());
        return -1;
    }
    // Closing the box reports -1: that is the cancel button.
    if (pressed < 0 || pressed >= int(buttons.size()))
        pressed = defaultIndex;
    return pressed;
}
