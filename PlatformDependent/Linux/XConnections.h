#pragma once
// One policy for every X connection the program opens: the window's, its
// frame presenter's, and any a library opens on our behalf (SDL's, GTK's).
//
// - Every connection gets, as it opens, an I/O exit handler that returns:
//   Xlib would otherwise call exit() from inside whichever call noticed a
//   lost server, and the process would end in its exit handlers with the
//   engine still running. A lost connection is noted instead (below). The
//   game's own connections are the exception: a loss on one ends the
//   process where it is noticed, through the one end the program gives
//   (SetXLossEnd), since the library call that noticed it would go on from
//   replies that never came. Which connections are the game's is decided
//   here: those made while the game takes its display (the search for it,
//   its window being made: XConnectionsForTheGame), then the two that draw
//   its window (SetGameXWindow).
// - A protocol error is judged by the resource it names: one saying that the
//   game's own window (or drawable) does not exist is the window lost; any
//   other is said once in the log and play goes on. A call that may raise
//   errors of its own catches them with an XErrorTrap around it.
// - Every wait on the server, whoever makes it (our code, SDL, the GL
//   driver: all of them poll a connection's socket, or connect one, over
//   the local socket or TCP), is bounded: a server silent for the time-out
//   (stopped, a socket that accepts and never speaks, one whose queue of
//   connections is full), or one silent for a second once a signal came,
//   has every connection of ours cut, so that the call returns as after a
//   lost connection. Silence is counted only while the program itself runs:
//   a program stopped with its server (a job stopped with Ctrl-Z and brought
//   back) gives it the whole time-out again. Only the sockets the program
//   itself opened to an X server are ever cut, known as they are opened.
// - A display name that asks for a screen the server does not have is
//   refused when opened (TakeXDisplayRefusal says why).
#include <string>

typedef struct _XDisplay Display;

// How long a server may take to answer before it counts as gone.
constexpr double kXServerAnswerSeconds = 5.0;

// The game's window (0: none) and the connections that draw it: a
// BadWindow or BadDrawable naming the window is the window lost, and the
// errors on those connections are always judged here, whatever handler
// another library put in front. From here these two are the game's
// connections, and no other (0: none).
void SetGameXWindow(unsigned long window, Display* windowConnection = nullptr, Display* frameConnection = nullptr);
// While one lives (on any thread), the game is taking its display: every
// connection made meanwhile, from the moment its server set it up, is one
// of the game's. SDL's video start and the GL driver go on from a
// connection lost under them (replies that never came: they crashed), so
// its loss is no failed start to try again. A connection that fails before
// its server set it up (refused, dropped, silent through its set-up) is a
// failed start: it may be tried again, and the search says why.
class XConnectionsForTheGame
{
public:
    XConnectionsForTheGame();
    ~XConnectionsForTheGame();
    XConnectionsForTheGame(const XConnectionsForTheGame&) = delete;
    XConnectionsForTheGame& operator=(const XConnectionsForTheGame&) = delete;
};
// What ends the process when one of the game's connections is lost: `end`
// must not return, and is handed the first loss noted (a server that went
// silent is said as that, though the cut then closed the connection). It
// runs on the thread that noticed the loss, inside the X library, SDL or
// the GL driver (the search's open, the window being made, the event pump,
// a frame's present, a request a script's call made), so it may make no X
// call and take no lock such a call could hold. Null: the reason on
// standard error ("the window is gone (...)") and status 1.
void SetXLossEnd(void (*end)(const char* why));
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
// program's own, as is a time it was stopped), and a cut names its display.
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
