#include "PlatformDependent/Linux/XConnections.h"
#include "PlatformDependent/Linux/XRequestNames.h"
#include "Runtime/Utilities/LogAssert.h"

#include <X11/Xlib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace
{
    // ---- The loss ----------------------------------------------------------

    std::mutex gLossLock;
    std::atomic<bool> gLost{false};
    std::string gLoss;
    std::atomic<unsigned long> gGameWindow{0};

    // ---- The connections ---------------------------------------------------

    // Every connection opened and not yet closed, with its socket: a cut
    // shuts the sockets down. The game's own (its window's and its
    // frames') are judged here even when another library's handler is in
    // place.
    struct OpenConnection
    {
        Display* display = nullptr;
        int socket = -1;
    };
    std::atomic<Display*> gGameConnections[2] = {};
    std::mutex gConnectionsLock;
    OpenConnection gConnections[32];
    // The name of the display the program opened last: what a wait with no
    // display of its own waits on.
    char gLastDisplayName[128] = {};

    void Register(Display* display)
    {
        std::lock_guard<std::mutex> lock(gConnectionsLock);
        for (OpenConnection& c : gConnections)
            if (c.display == nullptr)
            {
                c.display = display;
                c.socket = ConnectionNumber(display);
                break;
            }
        const char* name = DisplayString(display);
        std::snprintf(gLastDisplayName, sizeof gLastDisplayName, "%s", name != nullptr ? name : "");
    }

    void Unregister(Display* display)
    {
        std::lock_guard<std::mutex> lock(gConnectionsLock);
        for (OpenConnection& c : gConnections)
            if (c.display == display)
                c = OpenConnection();
    }

    bool IsGameConnection(Display* display)
    {
        return display != nullptr && (gGameConnections[0].load() == display || gGameConnections[1].load() == display);
    }

    // A socket whose other end is an X server's: a local display's socket
    // (named or abstract) or a display's TCP port.
    bool IsXServerSocket(int fd)
    {
        sockaddr_storage peer = {};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            return false;
        if (peer.ss_family == AF_UNIX)
        {
            const sockaddr_un& local = reinterpret_cast<const sockaddr_un&>(peer);
            const size_t pathLength = length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
            const char* path = local.sun_path;
            size_t size = std::min(pathLength, sizeof local.sun_path);
            if (size > 0 && path[0] == '\0')
            {
                ++path;
                --size;
            }
            static const char kPrefix[] = "/tmp/.X11-unix/X";
            return size >= sizeof kPrefix - 1 && std::memcmp(path, kPrefix, sizeof kPrefix - 1) == 0;
        }
        int port = 0;
        if (peer.ss_family == AF_INET)
            port = ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
        else if (peer.ss_family == AF_INET6)
            port = ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
        return port >= 6000 && port < 6100;
    }

    // The TCP sockets of the process still connecting to an X server's
    // port (6000 + the display number), by inode. Such a socket has no peer
    // to ask yet: a host that drops the connection's first packets (a
    // firewall, a machine that is off, a server whose queue is full) keeps
    // connect() waiting two minutes, and only the kernel's table of the
    // TCP sockets (matched to ours by inode) says where it goes. Shutting
    // one down ends the connect at once.
    std::set<unsigned long> XServerConnectsInProgress()
    {
        std::set<unsigned long> inodes;
        for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"})
        {
            FILE* file = std::fopen(table, "r");
            if (file == nullptr)
                continue;
            char line[512];
            // The first line names the columns.
            if (std::fgets(line, sizeof line, file) == nullptr)
            {
                std::fclose(file);
                continue;
            }
            while (std::fgets(line, sizeof line, file) != nullptr)
            {
                char remote[64] = {};
                unsigned state = 0;
                unsigned long inode = 0;
                if (std::sscanf(line, " %*s %*s %63s %x %*s %*s %*s %*s %*s %lu", remote, &state, &inode) != 3)
                    continue;
                const char* colon = std::strrchr(remote, ':');
                const unsigned long port = colon != nullptr ? std::strtoul(colon + 1, nullptr, 16) : 0;
                // 2: a SYN sent, no answer yet.
                if (state == 2 && port >= 6000 && port < 6100 && inode != 0)
                    inodes.insert(inode);
            }
            std::fclose(file);
        }
        return inodes;
    }

    // Every connection of ours to an X server is shut down: each call
    // waiting on one returns as after a lost connection (an I/O error),
    // Xlib marks the connection dead, and later calls on it do nothing. The
    // sockets of connections still being opened are known only to the
    // system: those are found among the process's sockets by their peer.
    void CutXConnections()
    {
        {
            std::lock_guard<std::mutex> lock(gConnectionsLock);
            for (const OpenConnection& c : gConnections)
                if (c.display != nullptr && c.socket >= 0)
                    shutdown(c.socket, SHUT_RDWR);
        }
        const std::set<unsigned long> connecting = XServerConnectsInProgress();
        DIR* fds = opendir("/proc/self/fd");
        if (fds == nullptr)
            return;
        while (const dirent* entry = readdir(fds))
        {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || fd == dirfd(fds))
                continue;
            struct stat info;
            if (fstat(int(fd), &info) == 0 && S_ISSOCK(info.st_mode) &&
                (IsXServerSocket(int(fd)) || connecting.count((unsigned long)info.st_ino) != 0))
                shutdown(int(fd), SHUT_RDWR);
        }
        closedir(fds);
    }

    // ---- Waits on the server -------------------------------------------------

    double SteadyNow()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // One slot per wait in progress (a thread's outermost): when it began,
    // and whether it was cut already.
    enum WaitState
    {
        kSlotFree,
        kSlotClaimed,
        kSlotWaiting,
        kSlotCut
    };
    struct WaitSlot
    {
        std::atomic<int> state{kSlotFree};
        std::atomic<double> since{0.0};
        char display[128] = {};
    };
    WaitSlot gWaits[16];
    thread_local int tWaitDepth = 0;
    thread_local int tWaitSlot = -1;
    std::atomic<bool> gSignalled{false};
    std::mutex gCutLock;
    int gCuts = 0;
    std::string gLastCut;
    static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

    // A signal is acted on once a wait has lasted this long: a server that
    // answers does so well within it, so a signal never cuts a live one.
    constexpr double kWaitAfterSignalSeconds = 1.0;

    void WatchWaits()
    {
        for (;;)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const double now = SteadyNow();
            bool cutStillWaited = false;
            for (WaitSlot& slot : gWaits)
            {
                // A wait that was cut and goes on is still in the X
                // library's hands, which tries the display's next address
                // (a host name may have several): that connect is cut too.
                if (slot.state.load() == kSlotCut)
                    cutStillWaited = true;
                if (slot.state.load() != kSlotWaiting)
                    continue;
                const double waited = now - slot.since.load();
                const bool signalled = gSignalled.load();
                if (waited < kXServerAnswerSeconds && !(signalled && waited >= kWaitAfterSignalSeconds))
                    continue;
                char name[sizeof slot.display];
                std::memcpy(name, slot.display, sizeof name);
                name[sizeof name - 1] = '\0';
                int waiting = kSlotWaiting;
                if (!slot.state.compare_exchange_strong(waiting, kSlotCut))
                    continue;
                char reason[256];
                if (waited >= kXServerAnswerSeconds)
                    std::snprintf(reason, sizeof reason, "the X display %s did not answer within %g s", name, kXServerAnswerSeconds);
                else
                    std::snprintf(reason, sizeof reason, "a signal came while the X display %s was not answering", name);
                {
                    std::lock_guard<std::mutex> lock(gCutLock);
                    ++gCuts;
                    gLastCut = reason;
                }
                NoteXWindowLoss(reason);
                CutXConnections();
            }
            if (cutStillWaited)
                CutXConnections();
        }
    }

    void StartWatchingWaits()
    {
        static std::once_flag once;
        std::call_once(once, [] { std::thread(WatchWaits).detach(); });
    }

    // ---- The handlers --------------------------------------------------------

    // Xlib calls this after the I/O error handler instead of exit(); the
    // connection is marked dead and its later calls do nothing.
    void OnXConnectionExit(Display*, void*)
    {
    }

    int OnXIOError(Display* display)
    {
        char what[256];
        const char* name = DisplayString(display);
        std::snprintf(what, sizeof what, "the connection to the X display %s was lost", name != nullptr ? name : "");
        NoteXWindowLoss(what);
        return 0;
    }

    std::atomic<XErrorHandler> gForeignErrorHandler{nullptr};
    thread_local bool tInErrorHandler = false;
    std::mutex gSaidLock;
    std::set<unsigned long> gSaid;

    int OnXError(Display* display, XErrorEvent* event);
}

struct XErrorTrapAccess
{
    static thread_local XErrorTrap* innermost;
    static bool Catch(Display* display, int code)
    {
        for (XErrorTrap* trap = innermost; trap != nullptr; trap = trap->m_Outer)
            if (trap->m_Display == display)
            {
                if (trap->m_Error == 0)
                    trap->m_Error = code;
                return true;
            }
        return false;
    }
    static void Push(XErrorTrap* trap) { innermost = trap; }
    static void Pop(XErrorTrap* trap) { innermost = trap->m_Outer; }
    static XErrorTrap* Innermost() { return innermost; }
};
thread_local XErrorTrap* XErrorTrapAccess::innermost = nullptr;

namespace
{
    int OnXError(Display* display, XErrorEvent* event)
    {
        if (XErrorTrapAccess::Catch(display, event->error_code))
            return 0;
        // Once the window is lost every later request on it fails too:
        // nothing more to say.
        if (gLost.load())
            return 0;
        // Only local look-ups from here on: no request may be made.
        char request[96] = {}, error[96] = {};
        NameXRequest(display, event->request_code, event->minor_code, request, sizeof request);
        XGetErrorText(display, event->error_code, error, sizeof error);
        const unsigned long game = gGameWindow.load();
        if (game != 0 && event->resourceid == game && (event->error_code == BadWindow || event->error_code == BadDrawable))
        {
            char what[256];
            std::snprintf(what, sizeof what, "the X server refused %s on the window 0x%lx: %s", request, event->resourceid, error);
            NoteXWindowLoss(what);
            return 0;
        }
        // A library that replaced the handler keeps the errors on its own
        // connections (its traps count on them). Its handler may hand them
        // back to this one: that comes back here and is said below.
        const XErrorHandler foreign = gForeignErrorHandler.load();
        if (foreign != nullptr && !tInErrorHandler && !IsGameConnection(display))
        {
            tInErrorHandler = true;
            foreign(display, event);
            tInErrorHandler = false;
            return 0;
        }
        const unsigned long key = (unsigned long)(event->request_code) << 16 | (unsigned long)(event->minor_code) << 8 | event->error_code;
        {
            std::lock_guard<std::mutex> lock(gSaidLock);
            if (!gSaid.insert(key).second)
                return 0;
        }
        char line[320];
        std::snprintf(line, sizeof line, "The X server refused %s on 0x%lx (%s), not the game's window: ignored (said once)", request,
                      event->resourceid, error);
        WarningString(line);
        return 0;
    }

    void InstallHandlers()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            XSetErrorHandler(OnXError);
            XSetIOErrorHandler(OnXIOError);
        });
    }

    using OpenDisplayFunction = Display* (*)(const char*);
    using CloseDisplayFunction = int (*)(Display*);
    template<class F>
    F RealXFunction(const char* name)
    {
        return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    }
}

// Every connection of the process is opened here, whoever asks (SDL, GTK
// and our own code call the X library's, which this one stands in front
// of): the policy's handlers are in place before the first, each connection
// gets its exit handler before any request is made on it, and the open
// itself is a wait on the server.
extern "C" Display* XOpenDisplay(const char* name)
{
    static const OpenDisplayFunction real = RealXFunction<OpenDisplayFunction>("XOpenDisplay");
    if (real == nullptr)
        return nullptr;
    InstallHandlers();
    // Only a program that talks to a display has its waits watched.
    StartWatchingWaits();
    // No name, or an empty one, is the environment's.
    const char* shown = name != nullptr && *name != '\0' ? name : std::getenv("DISPLAY");
    Display* display = nullptr;
    {
        XServerWait wait(shown != nullptr ? shown : "");
        display = real(name);
    }
    if (display == nullptr)
        return nullptr;
    XSetIOErrorExitHandler(display, OnXConnectionExit, nullptr);
    Register(display);
    return display;
}

extern "C" int XCloseDisplay(Display* display)
{
    static const CloseDisplayFunction real = RealXFunction<CloseDisplayFunction>("XCloseDisplay");
    // Forgotten first: a socket number freed by the close may be reused.
    Unregister(display);
    return real != nullptr ? real(display) : 0;
}

void SetGameXWindow(unsigned long window, Display* windowConnection, Display* frameConnection)
{
    gGameWindow = window;
    gGameConnections[0] = windowConnection;
    gGameConnections[1] = frameConnection;
}

bool XWindowWasLost(std::string& why)
{
    if (!gLost.load())
        return false;
    std::lock_guard<std::mutex> lock(gLossLock);
    why = gLoss;
    return true;
}

void NoteXWindowLoss(const std::string& what)
{
    std::lock_guard<std::mutex> lock(gLossLock);
    if (gLost.load())
        return;
    gLoss = what;
    gLost = true;
}

void ForgetXWindowLoss()
{
    {
        std::lock_guard<std::mutex> lock(gLossLock);
        gLost = false;
        gLoss.clear();
    }
    std::lock_guard<std::mutex> lock(gSaidLock);
    gSaid.clear();
}

XErrorTrap::XErrorTrap(Display* display) : m_Display(display), m_Outer(XErrorTrapAccess::Innermost())
{
    InstallHandlers();
    // Errors of requests made before the trap are not its own.
    if (display != nullptr)
    {
        XServerWait wait;
        XSync(display, False);
    }
    XErrorTrapAccess::Push(this);
}

XErrorTrap::~XErrorTrap()
{
    Sync();
    XErrorTrapAccess::Pop(this);
}

int XErrorTrap::Sync()
{
    if (m_Display != nullptr)
    {
        XServerWait wait;
        XSync(m_Display, False);
    }
    return m_Error;
}

XServerWait::XServerWait(const char* display)
{
    if (tWaitDepth++ > 0)
    {
        // A wait within a wait that names its display (a connection being
        // opened) says which display the whole is waiting on.
        if (display != nullptr && tWaitSlot >= 0)
            std::snprintf(gWaits[tWaitSlot].display, sizeof gWaits[tWaitSlot].display, "%s", display);
        return;
    }
    for (int i = 0; i < int(sizeof gWaits / sizeof gWaits[0]); ++i)
    {
        WaitSlot& slot = gWaits[i];
        // Claimed, then filled in, then watched.
        int free = kSlotFree;
        if (!slot.state.compare_exchange_strong(free, kSlotClaimed))
            continue;
        {
            std::lock_guard<std::mutex> lock(gConnectionsLock);
            std::snprintf(slot.display, sizeof slot.display, "%s", display != nullptr ? display : gLastDisplayName);
        }
        slot.since = SteadyNow();
        slot.state = kSlotWaiting;
        m_Slot = i;
        tWaitSlot = i;
        return;
    }
}

XServerWait::~XServerWait()
{
    if (--tWaitDepth > 0)
        return;
    if (m_Slot >= 0)
        gWaits[m_Slot].state = kSlotFree;
    tWaitSlot = -1;
}

int XServerWaitsCut(std::string* lastReason)
{
    std::lock_guard<std::mutex> lock(gCutLock);
    if (lastReason != nullptr)
        *lastReason = gLastCut;
    return gCuts;
}

void EndXServerWaitsForSignal()
{
    gSignalled = true;
}

void ClearXServerWaitSignal()
{
    gSignalled = false;
}

void ReclaimXErrorHandlers()
{
    InstallHandlers();
    const XErrorHandler previous = XSetErrorHandler(OnXError);
    if (previous != OnXError && previous != nullptr)
        gForeignErrorHandler = previous;
    XSetIOErrorHandler(OnXIOError);
}
