#pragma once
// One policy for every X connection the program opens: the window's, its
// frame presenter's, and any a library opens on our behalf (SDL's, GTK's).
//
// - Every connection gets, as it opens, an I/O exit handler that returns:
//   Xlib would otherwise call exit() from inside whichever call noticed a
//   lost server, and the process would end in its exit handlers with the
//   engine still running. A lost connection is noted instead (below). The
//   game's own connections, once its window is made, are the exception: a
//   loss on one ends the process where it is noticed, through the end the
//   program gives (SetGameConnectionLossEnd), since the library call that
//   noticed it would go on from replies that never came.
// - A protocol error is judged by the resource it names: one saying that the
//   game's own window (or drawable) does not exist is the window lost; any
//   other is said once in the log and play goes on. A call that may raise
//   errors of its own catches them with an XErrorTrap around it.
// - Every wait on the server, whoever makes it (our code, SDL, the GL
//   driver: all of them poll a connection's socket, or connect one), is
//   bounded: a server silent for the time-out (stopped, or a socket that
//   accepts and never speaks), or one silent for a second once a signal
//   came, has every connection of ours cut, so that the call returns as
//   after a lost connection. Only the sockets the program itself opened to
//   an X server are ever cut, known as they are opened.
// - A display name that asks for a screen the server does not have is
//   refused when opened (TakeXDisplayRefusal says why).
#include <string>

typedef struct _XDisplay Display;

// How long a server may take to answer before it counts as gone.
constexpr double kXServerAnswerSeconds = 5.0;

// The game's window (0: none) and the connections that draw it: a
// BadWindow or BadDrawable naming the window is the window lost, and the
// errors on those connections are always judged here, whatever handler
// another library put in front.
void SetGameXWindow(unsigned long window, Display* windowConnection = nullptr, Display* frameConnection = nullptr);
// What ends the process when one of the game's connections (those given to
// SetGameXWindow) is lost while they are the game's: `end` must not return,
// and is handed the first loss noted (a server that went silent is said as
// that, though the cut then closed the connection). It runs on the thread
// that noticed the loss, inside the X library, SDL or the GL driver (the
// event pump, a frame's present, a request a script's call made), so it may
// make no X call and take no lock such a call could hold. Null: a loss is
// only noted, as on every other connection.
void SetGameConnectionLossEnd(void (*end)(const char* why));
// Whether the window or its display went away, with what happened in `why`
// (the first loss only: every later request fails too).
bool XWindowWasLost(std::string& why);
// Notes a loss (thread-safe; the first one is kept).
void NoteXWindowLoss(const std::string& what);
// Forgets a loss, and the errors already said: a new window starts afresh.
void ForgetXWindowLoss();

// The errors the calls made while it lives raise on `display`, on this
// thread, are caught here and not judged.
class XErrorTrap
{
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    // Waits until the server has answered every request made so far; the
    // first error code caught (0: none).
    int Sync();
    int Error() const { return m_Error; }

private:
    friend struct XErrorTrapAccess;
    Display* m_Display;
    int m_Error = 0;
    XErrorTrap* m_Outer;
};

// Calls that wait on the X server, made on this thread while it lives: the
// silence is the time its polls spent waiting since the server's last word,
// summed over the short polls it may make (the time between them is the
// program's own), and a cut names its display.
class XServerWait
{
public:
    // `display`: the display waited on, for what the cut says (null: the one
    // the program uses).
    explicit XServerWait(const char* display = nullptr);
    ~XServerWait();
    XServerWait(const XServerWait&) = delete;
    XServerWait& operator=(const XServerWait&) = delete;
};
// The GL driver does not survive its connection going while it makes a
// window (it reads replies that never came, and crashed the process): while
// one of these lives on a thread, a loss that thread notices (a wait cut, a
// connection the server closed, a write it refused) ends the process there
// and then through `end`, which must not return, with why.
//
// `kOnceConnected` arms it only from the moment a connection opened on this
// thread inside the scope has been made (the server set it up: the X
// library's open asks its first questions on it, then returns it): a server
// that refuses or drops the connection before that has failed a start, and
// may be tried again; one lost after it is a loss like any other.
class XLossEndsTheProcess
{
public:
    enum From
    {
        kNow,
        kOnceConnected
    };
    explicit XLossEndsTheProcess(void (*end)(const char* why), From from = kNow);
    ~XLossEndsTheProcess();
    XLossEndsTheProcess(const XLossEndsTheProcess&) = delete;
    XLossEndsTheProcess& operator=(const XLossEndsTheProcess&) = delete;

private:
    void (*m_Outer)(const char*);
    void (*m_OuterOnceConnected)(const char*);
};

// How many waits were cut so far, and why the last one was ("the X display
// :1 did not answer within 5 s").
int XServerWaitsCut(std::string* lastReason = nullptr);
// A signal came: a wait that has lasted a second already is cut at once (a
// server that answers does so in milliseconds). Safe in a signal handler.
void EndXServerWaitsForSignal();
// Back to waiting the whole time (for tests that send the signal).
void ClearXServerWaitSignal();
// The clock the waits count by, in seconds (null: the steady clock), for
// tests that make the program busy without waiting for it.
void SetXServerWaitClock(double (*now)());

// Why the last display refused was refused (a screen it does not have),
// once; empty when none was.
std::string TakeXDisplayRefusal();

// Puts the policy's handlers back where a library replaced them with its
// own (GTK installs handlers that exit); a replaced error handler still gets
// the errors on connections the policy does not judge.
void ReclaimXErrorHandlers();
