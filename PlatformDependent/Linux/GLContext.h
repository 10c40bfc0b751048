#pragma once
#include <string>
// The GL ES 1.1 context of the Linux host: either headless (EGL surfaceless
// display rendering into an offscreen framebuffer object, for tests and CI)
// or an SDL2 window for players. One context per process at a time.

enum GLContextKind
{
    kGLContextNone = 0,
    kGLContextHeadless = 1,
    kGLContextWindow = 2
};

// Creates a headless context with a width x height RGBA8 colour and 16-bit
// depth target, makes it current, binds the target and loads the GL table.
bool CreateHeadlessGLContext(int width, int height);
// A headless context alone, current, with no render target: the host's
// surface makes its own framebuffer of width x height.
bool CreateSurfacelessGLContext(int width, int height);
// Creates an SDL2 window with a GL ES 1.1 context (16-bit depth; 8 bits per
// channel with alpha, or 5-6-5 without; on X11, 8 bits per channel, alpha
// only without 5-6-5). On an X11 display with shared-memory images the
// context draws into a buffer of the window's size and format on the
// surfaceless display and each swap puts the frame into the window through
// shared memory; elsewhere (one console line says why when X11 lacks it)
// the window's own GL surface is drawn and swapped. Either way the window's
// frame is framebuffer 0.
// A size larger than the screen's usable area opens at the largest of the
// same shape that fits, said in one console line naming both sizes (the
// window ran off the screen, out of reach); a size that fits opens as asked.
bool CreateWindowGLContext(int width, int height, const char* title, bool rgb565 = false);
// The size a window of width x height opens at on a screen area of
// screenWidth x screenHeight; true when it is not the size asked for.
bool FitWindowToScreen(int& width, int& height, int screenWidth, int screenHeight);
// Whether a window can be shown: a display server answers (SDL would
// otherwise fall back on a driver that draws into no window at all, unless
// SDL_VIDEODRIVER asks for it), within the X servers' time-out. False with
// what is missing in `why`. The video start that answered stays, with its
// connection, for the window to be made on: the player never leaves the
// server without a connection of its own between the two (a server left
// with no client resets). Its connection is the game's from the moment it
// is made: a display lost after that, here or while the window is made,
// cannot be lived through (SDL's video start and the GL driver go on from
// replies that never came, and crashed), and ends the process through the
// end the program gave (SetXLossEnd).
bool FindWindowDisplay(std::string& why);
// Whether the window or its display went away under the game (another X
// program destroyed the window or killed its connection, the server ended
// or stopped answering), with what happened in `why`. The X errors that say
// so do not end the process: the player asks here and ends the run itself,
// unless the game's connection was lost, which ends the process where it
// was noticed (SetXLossEnd).
bool WindowWasLost(std::string& why);
// Shows the last frame shown again (a window uncovered or mapped again has
// lost its pixels; a paused game draws no new frame). Windows drawn
// offscreen only: a GL window's back buffer holds no frame after its swap.
void RepaintWindow();
// A question to the display about the window, between frames and while a
// box shows: a server that stopped, or a window another program destroyed,
// is found out by it even when nothing else is drawn.
void PingWindowDisplay();
// A window whose frames are drawn offscreen and put into it.
bool IsWindowDrawnOffscreen();
// The window, for dialogs to stand over (null headless).
struct SDL_Window;
SDL_Window* GetContextWindow();
void DestroyGLContext();

GLContextKind GetGLContextKind();
int GetGLContextWidth();
int GetGLContextHeight();
// The framebuffer that stands for the screen (the offscreen target when
// headless, 0 in a window).
unsigned GetScreenFramebuffer();
void SetScreenFramebuffer(unsigned framebuffer);
// The surface's size in pixels, as the host's surface sets it.
void SetGLContextSize(int width, int height);

// Window only (false otherwise): its size in points and in pixels, which
// differ on high-density displays.
bool GetWindowSizeInPoints(int& width, int& height);
bool GetWindowDrawableSize(int& width, int& height);
void SetWindowSizeInPoints(int width, int height);
// Shows the frame drawn into the window. Headless there is no window to
// show it in; a window whose buffers the GL would not swap is a refusal.
enum SwapResult
{
    kSwapNoWindow,
    kSwapPresented,
    kSwapRefused
};
SwapResult SwapWindowBuffers();

// Entry points that the GL ES library does not export directly.
void* GetGLProcAddress(const char* name);

// What CreateGraphicsWindow makes: a window unless headless is asked for (or
// VEXEL_HEADLESS=1 is set). A window that cannot be opened is a failure.
void SetGraphicsWindowRequest(int width, int height, bool headless);

class GfxDevice;
// The player host's surface replaces the plain window or target above:
// CreateGraphicsWindow and PresentFrameHook call these when set.
void SetGraphicsHostFunctions(GfxDevice* (*createGraphicsWindow)(), void (*presentFrame)());
