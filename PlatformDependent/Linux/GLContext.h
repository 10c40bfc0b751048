#pragma once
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
// Creates an SDL2 window with a GL ES 1.1 context (16-bit depth).
bool CreateWindowGLContext(int width, int height, const char* title);
void DestroyGLContext();

GLContextKind GetGLContextKind();
int GetGLContextWidth();
int GetGLContextHeight();
// The framebuffer that stands for the screen (the offscreen target when
// headless, 0 in a window).
unsigned GetScreenFramebuffer();

// Entry points that the GL ES library does not export directly.
void* GetGLProcAddress(const char* name);

// What CreateGraphicsWindow makes: a window unless headless is asked for (or
// VEXEL_HEADLESS=1 is set, or no window can be opened).
void SetGraphicsWindowRequest(int width, int height, bool headless);
