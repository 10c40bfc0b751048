#include "PlatformDependent/Linux/XConnections.h"
#include "PlatformDependent/Linux/XRequestNames.h"
#include "Runtime/Utilities/LogAssert.h"

#include <X11/Xlib.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <cerrno>
#include <set>

namespace
{
    // ---- The loss ----------------------------------------------------------

    std::mutex gLossLock;
    std::atomic<bool> gLost{false};
    std::string gLoss;
    std::atomic<unsigned long> gGameWindow{0};

    std::atomic<double (*)()> gClock{nullptr};

    double SteadyNow()
    {
        if (double (*clock)() = gClock.load(std::memory_order_relaxed))
            return clock();
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // ---- The connections ---------------------------------------------------

    // Every socket the program opened to an X server and has not closed:
    // the connections, and the sockets of connections still being opened
    // (known from the connect made inside the open). Only these are ever
    // cut, and only a wait on one of them is bounded: a socket the program
    // inherited or opened for anything else is none of the policy's
    // business, whatever port its peer has. Read without a lock (every
    // system call on a socket asks whether it is one of these).
    constexpr int kMaxXSockets = 32;
    std::atomic<int> gXSockets[kMaxXSockets];
    std::atomic<bool> gXSocketsInitialised{false};
    struct OpenConnection
    {
        Display* display = nullptr;
        int socket = -1;
        char name[128] = {};
    };
    // The game's connections: a loss on one ends the process where it is
    // seen (SetGameXWindow, XConnectionsForTheGame). Read without a lock.
    constexpr int kMaxGameConnections = 4;
    std::atomic<Display*> gGameConnections[kMaxGameConnections] = {};
    std::atomic<int> gGameSockets[kMaxGameConnections] = {-1, -1, -1, -1};
    // XConnectionsForTheGame scopes alive: a connection made meanwhile is one
    // of the game's.
    std::atomic<int> gTakingForTheGame{0};
    std::atomic<void (*)(const char*)> gLossEnd{nullptr};
    std::mutex gConnectionsLock;
    OpenConnection gConnections[kMaxXSockets];
    // The name of the display the program opened last: what a wait with no
    // display of its own waits on.
    char gLastDisplayName[128] = {};

    void InitialiseXSockets()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            for (std::atomic<int>& s : gXSockets)
                s = -1;
            gXSocketsInitialised = true;
        });
    }

    void AddXSocket(int fd)
    {
        InitialiseXSockets();
        for (std::atomic<int>& s : gXSockets)
        {
            int free = -1;
            if (s.load() == fd || s.compare_exchange_strong(free, fd))
                return;
        }
    }

    void RemoveXSocket(int fd)
    {
        if (!gXSocketsInitialised.load())
            return;
        for (std::atomic<int>& s : gXSockets)
        {
            int was = fd;
            s.compare_exchange_strong(was, -1);
        }
    }

    bool IsXSocket(int fd)
    {
        if (fd < 0 || !gXSocketsInitialised.load(std::memory_order_acquire))
            return false;
        for (const std::atomic<int>& s : gXSockets)
            if (s.load(std::memory_order_relaxed) == fd)
                return true;
        return false;
    }

    void Register(Display* display)
    {
        std::lock_guard<std::mutex> lock(gConnectionsLock);
        const char* name = DisplayString(display);
        for (OpenConnection& c : gConnections)
            if (c.display == nullptr)
            {
                c.display = display;
                c.socket = ConnectionNumber(display);
                std::snprintf(c.name, sizeof c.name, "%s", name != nullptr ? name : "");
                AddXSocket(c.socket);
                break;
            }
        std::snprintf(gLastDisplayName, sizeof gLastDisplayName, "%s", name != nullptr ? name : "");
    }

    void Unregister(Display* display)
    {
        std::lock_guard<std::mutex> lock(gConnectionsLock);
        for (OpenConnection& c : gConnections)
            if (c.display == display)
            {
                RemoveXSocket(c.socket);
                c = OpenConnection();
            }
    }

    bool IsGameConnection(Display* display)
    {
        if (display == nullptr)
            return false;
        for (const std::atomic<Display*>& game : gGameConnections)
            if (game.load() == display)
                return true;
        return false;
    }

    bool IsGameSocket(int fd)
    {
        if (fd < 0)
            return false;
        for (const std::atomic<int>& game : gGameSockets)
            if (game.load(std::memory_order_relaxed) == fd)
                return true;
        return false;
    }

    void AddGameConnection(Display* display)
    {
        if (IsGameConnection(display))
            return;
        for (int i = 0; i < kMaxGameConnections; ++i)
        {
            Display* none = nullptr;
            if (gGameConnections[i].compare_exchange_strong(none, display))
            {
                gGameSockets[i] = ConnectionNumber(display);
                return;
            }
        }
    }

    void RemoveGameConnection(Display* display)
    {
        for (int i = 0; i < kMaxGameConnections; ++i)
        {
            Display* was = display;
            if (gGameConnections[i].compare_exchange_strong(was, nullptr))
                gGameSockets[i] = -1;
        }
    }


    // Every socket of ours to an X server is shut down: each call waiting
    // on one returns as after a lost connection (an I/O error), Xlib marks
    // the connection dead, and later calls on it do nothing. No look-up in
    // /proc: the sockets are those recorded as they were opened.
    void CutXConnections()
    {
        if (!gXSocketsInitialised.load())
            return;
        for (const std::atomic<int>& s : gXSockets)
        {
            const int fd = s.load();
            if (fd >= 0)
                shutdown(fd, SHUT_RDWR);
        }
    }

    // ---- Waits on the server -------------------------------------------------

    // Every wait on an X server's socket passes through poll (the X
    // library's, SDL's and the GL driver's, which all talk through the
    // same connections), or through the connect of a connection being
    // opened: both are bounded here, on the waiting thread itself, with no
    // thread of their own to start. What counts is silence: only the time
    // spent waiting on the server since it last sent anything, so a busy
    // server answering a long series of round trips is never cut, and one
    // that says nothing for the time-out always is. The program's own work
    // between two waits (loading the GL driver, on a busy machine seconds)
    // is not the server's silence.
    //
    // Nor is the time the program did not run. A wait is made of short
    // slices, and a slice counts as silence at most what it asked for and a
    // moment's lateness: one that came back seconds late is a program that
    // was stopped meanwhile (its job stopped with Ctrl-Z, a session frozen),
    // and a server stopped with it had no more chance to answer than the
    // program had to hear it. A server that did answer meanwhile is heard as
    // the slice ends. The monotonic clock goes on through a stop: it cannot
    // tell this by itself.
    constexpr double kSliceLatenessSeconds = 0.25;
    // How many times a server was heard, by any thread: a wait counts its
    // silence from the last.
    std::atomic<unsigned> gHeard{0};
    std::atomic<bool> gSignalled{false};
    static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");
    std::mutex gCutLock;
    int gCuts = 0;
    std::string gLastCut;
    // A wait within XServerWait scopes: the silence its waits counted so far
    // (a caller polling in short slices of its own waits no less), how many
    // times a server had been heard when it was counted, and the display the
    // scope names.
    thread_local int tWaitDepth = 0;
    thread_local double tWaitSilence = 0.0;
    thread_local unsigned tWaitHeard = 0;
    thread_local char tWaitDisplay[128] = {};
    // Inside an open of a connection: the sockets it connects are the
    // connection's, and once it was cut it connects nothing more (the X
    // library would try the display's next address).
    thread_local int tOpening = 0;
    thread_local bool tOpenCut = false;
    thread_local int tOpenSockets[4] = {-1, -1, -1, -1};

    // The end of the process for a loss on one of the game's connections.
    [[noreturn]] void EndForTheGame(const char* noticed);

    // A signal is acted on once the server has been silent this long: a
    // server that answers does so well within it, so a signal never cuts a
    // live one.
    constexpr double kWaitAfterSignalSeconds = 1.0;
    // How often a wait looks at the clock and the signal.
    constexpr int kWaitSliceMilliseconds = 50;

    void NoteHeard()
    {
        gHeard.fetch_add(1, std::memory_order_relaxed);
    }

    // The silence one wait counts, slice by slice: within an XServerWait
    // scope it goes on from the scope's earlier waits unless a server has
    // been heard since; any word heard meanwhile starts it again.
    class SilenceCount
    {
    public:
        SilenceCount() : m_Heard(gHeard.load(std::memory_order_relaxed))
        {
            if (tWaitDepth > 0 && tWaitHeard == m_Heard)
                m_Silence = tWaitSilence;
        }
        ~SilenceCount()
        {
            if (tWaitDepth > 0)
            {
                tWaitSilence = m_Silence;
                tWaitHeard = m_Heard;
            }
        }
        SilenceCount(const SilenceCount&) = delete;
        SilenceCount& operator=(const SilenceCount&) = delete;

        // A slice that asked for `asked` seconds and took `took`: the
        // silence counted so far.
        double Add(double asked, double took)
        {
            const unsigned heard = gHeard.load(std::memory_order_relaxed);
            if (heard != m_Heard)
            {
                m_Heard = heard;
                m_Silence = 0.0;
            }
            else
                m_Silence += std::min(took, asked + kSliceLatenessSeconds);
            return m_Silence;
        }

    private:
        unsigned m_Heard;
        double m_Silence = 0.0;
    };

    // The display a wait on `fd` is on, for what the cut says.
    void DisplayOfWait(int fd, char* name, size_t size)
    {
        if (tWaitDepth > 0 && tWaitDisplay[0] != '\0')
        {
            std::snprintf(name, size, "%s", tWaitDisplay);
            return;
        }
        std::lock_guard<std::mutex> lock(gConnectionsLock);
        for (const OpenConnection& c : gConnections)
            if (c.display != nullptr && c.socket == fd)
            {
                std::snprintf(name, size, "%s", c.name);
                return;
            }
        std::snprintf(name, size, "%s", gLastDisplayName);
    }

    // Whether a wait on `fd` that has counted `silence` seconds without a
    // word from the server has waited long enough: if so the connections are
    // cut, with the reason (and a wait on one of the game's ends the
    // process).
    bool CutIfSilent(double silence, int fd)
    {
        const bool timedOut = silence >= kXServerAnswerSeconds;
        if (!timedOut && !(gSignalled.load() && silence >= kWaitAfterSignalSeconds))
            return false;
        char name[128];
        DisplayOfWait(fd, name, sizeof name);
        char reason[256];
        if (timedOut)
            std::snprintf(reason, sizeof reason, "the X display %s did not answer within %g s", name, kXServerAnswerSeconds);
        else
            std::snprintf(reason, sizeof reason, "a signal came while the X display %s was not answering", name);
        {
            std::lock_guard<std::mutex> lock(gCutLock);
            ++gCuts;
            gLastCut = reason;
        }
        NoteXWindowLoss(reason);
        if (tOpening > 0)
            tOpenCut = true;
        CutXConnections();
        if (IsGameSocket(fd))
            EndForTheGame(reason);
        return true;
    }

    // One of the game's connections closed or refused by the server, seen
    // by this thread: nothing may go on after it.
    void EndIfLost(int fd, ssize_t result, int error)
    {
        if (!IsGameSocket(fd) || !(result == 0 || (result < 0 && (error == EPIPE || error == ECONNRESET))))
            return;
        char name[128];
        DisplayOfWait(fd, name, sizeof name);
        char reason[256];
        std::snprintf(reason, sizeof reason, "the connection to the X display %s was lost", name);
        NoteXWindowLoss(reason);
        EndForTheGame(reason);
    }

    // With the first loss noted: a cut names the silence that caused it, not
    // the closed connection that followed. Never back into the call that
    // noticed the loss, whatever the end did.
    void EndForTheGame(const char* noticed)
    {
        std::string first;
        if (!XWindowWasLost(first))
            first = noticed;
        if (void (*end)(const char*) = gLossEnd.load())
            end(first.c_str());
        else
            std::fprintf(stderr, "the window is gone (%s)\n", first.c_str());
        _exit(1);
    }

    template<class F>
    F RealFunction(const char* name)
    {
        return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    }
    using PollFunction = int (*)(pollfd*, nfds_t, int);
    using ConnectFunction = int (*)(int, const sockaddr*, socklen_t);
    using RecvFunction = ssize_t (*)(int, void*, size_t, int);
    using RecvMsgFunction = ssize_t (*)(int, msghdr*, int);
    using SendMsgFunction = ssize_t (*)(int, const msghdr*, int);
    using WritevFunction = ssize_t (*)(int, const iovec*, int);

    PollFunction RealPoll()
    {
        static const PollFunction real = RealFunction<PollFunction>("poll");
        return real;
    }

    // The first X socket among those polled (-1: none).
    int XSocketPolled(const pollfd* fds, nfds_t count)
    {
        for (nfds_t i = 0; i < count; ++i)
            if (IsXSocket(fds[i].fd))
                return fds[i].fd;
        return -1;
    }

    void NoteHeardIfReadable(const pollfd* fds, nfds_t count)
    {
        // A hang-up is a loss seen as it is polled: the X library may take
        // it for one without reading again.
        for (nfds_t i = 0; i < count; ++i)
            if ((fds[i].revents & (POLLHUP | POLLERR)) != 0)
                EndIfLost(fds[i].fd, 0, 0);
        for (nfds_t i = 0; i < count; ++i)
            if ((fds[i].revents & (POLLIN | POLLPRI)) != 0 && IsXSocket(fds[i].fd))
            {
                NoteHeard();
                return;
            }
    }

    // One slice of a wait on the server through `fd`, polling `what` (null:
    // a pause), counted into `silence`: poll's result, or -1 with ETIMEDOUT
    // once the wait was cut.
    int WaitASlice(pollfd* what, int milliseconds, SilenceCount& silence, int fd)
    {
        const double began = SteadyNow();
        const int ready = RealPoll()(what, what != nullptr ? 1 : 0, milliseconds);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return ready;
        if (CutIfSilent(silence.Add(milliseconds / 1000.0, SteadyNow() - began), fd))
        {
            errno = ETIMEDOUT;
            return -1;
        }
        return 0;
    }

    // The connect of a socket to an X server, made without blocking and
    // waited for here, bounded like any other wait on the server. A local
    // server that does not take connections (stopped or hung with its queue
    // of them full, a socket nobody accepts on) refuses one that would wait,
    // and is asked again each slice: the blocking connect waited for good,
    // deaf to every signal. A TCP connect to a display that never takes it
    // (its first packets dropped: a firewall, a machine that is off, a
    // server whose queue is full) goes on by itself, and its end is waited
    // for: left blocking it waited two minutes.
    int BoundedConnect(ConnectFunction real, int fd, const sockaddr* address, socklen_t length)
    {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_NONBLOCK) != 0)
            return real(fd, address, length);
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        const bool local = address != nullptr && address->sa_family == AF_UNIX;
        SilenceCount silence;
        int result = real(fd, address, length);
        int error = result == 0 ? 0 : errno;
        while (result != 0 && local && error == EAGAIN)
        {
            if (WaitASlice(nullptr, kWaitSliceMilliseconds, silence, fd) < 0)
            {
                error = errno;
                break;
            }
            result = real(fd, address, length);
            error = result == 0 ? 0 : errno;
        }
        while (result != 0 && error == EINPROGRESS)
        {
            pollfd writable = {fd, POLLOUT, 0};
            const int ready = WaitASlice(&writable, kWaitSliceMilliseconds, silence, fd);
            if (ready > 0)
            {
                socklen_t size = sizeof error;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
                result = error == 0 ? 0 : -1;
            }
            else if (ready < 0)
                error = errno;
        }
        fcntl(fd, F_SETFL, flags);
        errno = error;
        return result;
    }
}

// A wait on an X server's socket (any poll that names one and may block),
// in slices: between them the silence is counted and a signal looked for.
// A cut makes the next slice return at once, with the socket shut down.
extern "C" int poll(pollfd* fds, nfds_t count, int timeout)
{
    const PollFunction real = RealPoll();
    if (real == nullptr)
    {
        errno = ENOSYS;
        return -1;
    }
    const int socket = timeout == 0 ? -1 : XSocketPolled(fds, count);
    if (socket < 0)
    {
        const int ready = real(fds, count, timeout);
        if (ready > 0 && timeout == 0)
            NoteHeardIfReadable(fds, count);
        return ready;
    }
    SilenceCount silence;
    const double began = SteadyNow();
    for (;;)
    {
        int slice = kWaitSliceMilliseconds;
        if (timeout > 0)
        {
            const int left = timeout - int((SteadyNow() - began) * 1000.0);
            if (left <= 0)
                return 0;
            slice = std::min(slice, left);
        }
        const double sliceBegan = SteadyNow();
        const int ready = real(fds, count, slice);
        if (ready > 0)
        {
            NoteHeardIfReadable(fds, count);
            return ready;
        }
        // A signal ends no wait by itself (the X library polls again): its
        // note does, below, once the server has been silent a moment.
        if (ready < 0 && errno != EINTR)
            return ready;
        CutIfSilent(silence.Add(slice / 1000.0, SteadyNow() - sliceBegan), socket);
    }
}

// The sockets of a connection being opened are recorded as they connect,
// and every connect is bounded: over the display's local socket (its file
// or its abstract name) as over TCP.
extern "C" int connect(int fd, const sockaddr* address, socklen_t length)
{
    static const ConnectFunction real = RealFunction<ConnectFunction>("connect");
    if (real == nullptr)
    {
        errno = ENOSYS;
        return -1;
    }
    if (tOpening == 0)
        return real(fd, address, length);
    if (tOpenCut)
    {
        errno = ETIMEDOUT;
        return -1;
    }
    AddXSocket(fd);
    for (int& s : tOpenSockets)
        if (s < 0 || s == fd)
        {
            s = fd;
            break;
        }
    return BoundedConnect(real, fd, address, length);
}

// What the server sends is what keeps a wait on it from counting as silence.
extern "C" ssize_t recv(int fd, void* buffer, size_t size, int flags)
{
    static const RecvFunction real = RealFunction<RecvFunction>("recv");
    const ssize_t got = real(fd, buffer, size, flags);
    const int error = errno;
    if (got > 0 && IsXSocket(fd))
        NoteHeard();
    EndIfLost(fd, size == 0 ? 1 : got, error);
    errno = error;
    return got;
}

extern "C" ssize_t recvmsg(int fd, msghdr* message, int flags)
{
    static const RecvMsgFunction real = RealFunction<RecvMsgFunction>("recvmsg");
    const ssize_t got = real(fd, message, flags);
    const int error = errno;
    if (got > 0 && IsXSocket(fd))
        NoteHeard();
    EndIfLost(fd, got, error);
    errno = error;
    return got;
}

// A write the server refused (it was killed) is a loss seen as it happens:
// the X library's connection then fails every reply without a read.
extern "C" ssize_t sendmsg(int fd, const msghdr* message, int flags)
{
    static const SendMsgFunction real = RealFunction<SendMsgFunction>("sendmsg");
    const ssize_t sent = real(fd, message, flags);
    const int error = errno;
    if (sent < 0)
        EndIfLost(fd, sent, error);
    errno = error;
    return sent;
}

extern "C" ssize_t writev(int fd, const iovec* parts, int count)
{
    static const WritevFunction real = RealFunction<WritevFunction>("writev");
    const ssize_t wrote = real(fd, parts, count);
    const int error = errno;
    if (wrote < 0)
        EndIfLost(fd, wrote, error);
    errno = error;
    return wrote;
}

namespace
{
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
        // One of the game's own: SDL or the GL driver would go on from
        // here with the replies it asked for never come (SDL read a null
        // modifier map on a focus change and crashed). So would one being
        // made for the game within the X library's own open, after the
        // server set it up (a connection it never set up fails the open
        // without coming here): it has no exit handler of ours yet, and the
        // library's would end the process as this returns, saying nothing.
        if (IsGameConnection(display) || (tOpening > 0 && gTakingForTheGame.load() > 0))
            EndForTheGame(what);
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
            // A connection the server drops (killed, or a display that
            // fails a start) fails the X library's next write with EPIPE,
            // which it reports as the connection lost: an orderly end. Left
            // at its default the signal ended the process at that write,
            // with nothing said and nothing saved. A disposition a program
            // chose itself is kept.
            struct sigaction current = {};
            if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO))
                signal(SIGPIPE, SIG_IGN);
        });
    }

    using OpenDisplayFunction = Display* (*)(const char*);
    using CloseDisplayFunction = int (*)(Display*);
}

namespace
{
    std::mutex gRefusalLock;
    std::string gRefusal;

    void Refuse(const std::string& why)
    {
        std::lock_guard<std::mutex> lock(gRefusalLock);
        gRefusal = why;
    }

    // The screen a display name asks for: "" when it names none (":0"),
    // else its text after the display number's dot. The host part may hold
    // colons of its own (an IPv6 address): the number follows the last.
    std::string ScreenPart(const char* name)
    {
        const char* colon = std::strrchr(name, ':');
        if (colon == nullptr)
            return std::string();
        const char* dot = std::strchr(colon, '.');
        return dot != nullptr ? std::string(dot + 1) : std::string();
    }

    // The name without its screen, to ask the server how many it has.
    std::string WithoutScreen(const char* name)
    {
        const char* colon = std::strrchr(name, ':');
        const char* dot = colon != nullptr ? std::strchr(colon, '.') : nullptr;
        return dot != nullptr ? std::string(name, size_t(dot - name)) : std::string(name);
    }
}

// Every connection of the process is opened here, whoever asks (SDL, GTK
// and our own code call the X library's, which this one stands in front
// of): the policy's handlers are in place before the first, each connection
// gets its exit handler before any request is made on it, the sockets it
// connects are recorded as the program's own, and the open itself is a
// wait on the server. A screen the server does not have is refused here:
// the X library would read the screens' table at that index (a negative
// one, or one past the end, ends the process).
extern "C" Display* XOpenDisplay(const char* name)
{
    static const OpenDisplayFunction real = RealFunction<OpenDisplayFunction>("XOpenDisplay");
    if (real == nullptr)
        return nullptr;
    InstallHandlers();
    InitialiseXSockets();
    // No name, or an empty one, is the environment's.
    const char* shown = name != nullptr && *name != '\0' ? name : std::getenv("DISPLAY");
    const std::string screen = shown != nullptr ? ScreenPart(shown) : std::string();
    if (!screen.empty() && (screen.size() > 5 || screen.find_first_not_of("0123456789") != std::string::npos))
    {
        Refuse(std::string("the display name ") + shown + " asks for screen \"" + screen + "\", which is not a screen number");
        return nullptr;
    }
    auto open = [&](const char* which) {
        XServerWait wait(shown != nullptr ? shown : "");
        ++tOpening;
        tOpenCut = false;
        Display* opened = real(which);
        --tOpening;
        // The sockets it connected are either the connection's (recorded
        // again below) or closed by now.
        for (int& s : tOpenSockets)
        {
            RemoveXSocket(s);
            s = -1;
        }
        return opened;
    };
    Display* display = open(name);
    const long asked = screen.empty() ? 0 : std::atol(screen.c_str());
    if (display == nullptr)
    {
        // A screen past the server's last: the server, asked without it,
        // says how many it has. (A server whose only client just left may
        // be starting afresh: asked again after a moment.)
        Display* bare = nullptr;
        for (int attempt = 0; asked > 0 && bare == nullptr && attempt < 2; ++attempt)
        {
            if (attempt > 0)
                usleep(250 * 1000);
            bare = open(WithoutScreen(shown).c_str());
        }
        if (bare != nullptr)
        {
            XSetIOErrorExitHandler(bare, OnXConnectionExit, nullptr);
            const int screens = ScreenCount(bare);
            static const CloseDisplayFunction close = RealFunction<CloseDisplayFunction>("XCloseDisplay");
            close(bare);
            Refuse(std::string("the display name ") + shown + " asks for screen " + screen + ", and the X server has " +
                   std::to_string(screens) + (screens == 1 ? " screen" : " screens"));
        }
        return nullptr;
    }
    XSetIOErrorExitHandler(display, OnXConnectionExit, nullptr);
    // The X library does not always refuse a screen past its table itself.
    if (DefaultScreen(display) < 0 || DefaultScreen(display) >= ScreenCount(display))
    {
        const int screens = ScreenCount(display);
        static const CloseDisplayFunction close = RealFunction<CloseDisplayFunction>("XCloseDisplay");
        close(display);
        Refuse(std::string("the display name ") + shown + " asks for screen " + screen + ", and the X server has " +
               std::to_string(screens) + (screens == 1 ? " screen" : " screens"));
        return nullptr;
    }
    Register(display);
    // Made while the game takes its display: from here its loss is no
    // failed start.
    if (gTakingForTheGame.load() > 0)
        AddGameConnection(display);
    return display;
}

std::string TakeXDisplayRefusal()
{
    std::lock_guard<std::mutex> lock(gRefusalLock);
    std::string why;
    why.swap(gRefusal);
    return why;
}

extern "C" int XCloseDisplay(Display* display)
{
    static const CloseDisplayFunction real = RealFunction<CloseDisplayFunction>("XCloseDisplay");
    // Forgotten first: a socket number freed by the close may be reused.
    Unregister(display);
    RemoveGameConnection(display);
    return real != nullptr ? real(display) : 0;
}

void SetGameXWindow(unsigned long window, Display* windowConnection, Display* frameConnection)
{
    gGameWindow = window;
    for (std::atomic<Display*>& game : gGameConnections)
    {
        Display* const display = game.load();
        if (display != nullptr && display != windowConnection && display != frameConnection)
            RemoveGameConnection(display);
    }
    if (windowConnection != nullptr)
        AddGameConnection(windowConnection);
    if (frameConnection != nullptr)
        AddGameConnection(frameConnection);
}

void SetXLossEnd(void (*end)(const char* why))
{
    gLossEnd = end;
}

XConnectionsForTheGame::XConnectionsForTheGame()
{
    ++gTakingForTheGame;
}

XConnectionsForTheGame::~XConnectionsForTheGame()
{
    --gTakingForTheGame;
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
    if (tWaitDepth++ == 0)
    {
        tWaitSilence = 0.0;
        tWaitHeard = gHeard.load(std::memory_order_relaxed);
        tWaitDisplay[0] = '\0';
    }
    // A wait within a wait that names its display (a connection being
    // opened) says which display the whole is waiting on.
    if (display != nullptr)
        std::snprintf(tWaitDisplay, sizeof tWaitDisplay, "%s", display);
}

XServerWait::~XServerWait()
{
    --tWaitDepth;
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

void SetXServerWaitClock(double (*now)())
{
    gClock = now;
}

void ReclaimXErrorHandlers()
{
    InstallHandlers();
    const XErrorHandler previous = XSetErrorHandler(OnXError);
    if (previous != OnXError && previous != nullptr)
        gForeignErrorHandler = previous;
    XSetIOErrorHandler(OnXIOError);
}
