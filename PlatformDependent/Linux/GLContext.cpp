#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
struct ContextState
{
    GLContextKind kind = kGLContextNone;
    int width = 0;
    int height = 0;
    // Headless
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;
    // Window
    SDL_Window* window = nullptr;
    SDL_GLContext sdlContext = nullptr;
};

ContextState sContext;

int sRequestWidth = 960;
int sRequestHeight = 640;
bool sRequestHeadless = false;

GfxDevice* (*sHostCreateGraphicsWindow)() = nullptr;
void (*sHostPresentFrame)() = nullptr;
}

static void* EGLProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

static void* SDLProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

void* GetGLProcAddress(const char* name)
{
    if (sContext.kind == kGLContextWindow)
        return SDLProcAddress(name);
    return EGLProcAddress(name);
}

GLContextKind GetGLContextKind()
{
    return sContext.kind;
}

int GetGLContextWidth()
{
    return sContext.width;
}

int GetGLContextHeight()
{
    return sContext.height;
}

unsigned GetScreenFramebuffer()
{
    return sContext.framebuffer;
}

bool CreateSurfacelessGLContext(int width, int height)
{
    if (sContext.kind != kGLContextNone)
        DestroyGLContext();
    if (width <= 0 || height <= 0)
    {
        ErrorString("Headless GL context: invalid size");
        return false;
    }
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
    {
        ErrorString("Headless GL context: eglGetPlatformDisplayEXT is missing");
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        ErrorString("Headless GL context: no surfaceless EGL display");
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);

    // Surfaceless rendering needs no config; ask for one anyway and fall back
    // to none (drivers offer no GL ES 1 config on this platform).
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    const EGLint configAttribs[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_NONE };
    eglChooseConfig(display, configAttribs, &config, 1, &configCount);
    const EGLint contextAttribs[] = { EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE };
    EGLContext context = eglCreateContext(display, configCount > 0 ? config : (EGLConfig)nullptr, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        eglTerminate(display);
        ErrorString("Headless GL context: cannot create a GL ES 1.1 context");
        return false;
    }

    LoadGLESFunctions(GetRealGLESFunctions(), EGLProcAddress);
    GLESFunctions& gl = GetRealGLESFunctions();
    if (!gl.glGenFramebuffersOES || !gl.glGenRenderbuffersOES)
    {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        eglTerminate(display);
        ErrorString("Headless GL context: framebuffer objects are not available");
        return false;
    }

    sContext.kind = kGLContextHeadless;
    sContext.display = display;
    sContext.context = context;
    sContext.width = width;
    sContext.height = height;
    return true;
}

bool CreateHeadlessGLContext(int width, int height)
{
    if (!CreateSurfacelessGLContext(width, height))
        return false;
    GLESFunctions& gl = GetRealGLESFunctions();
    gl.glGenFramebuffersOES(1, &sContext.framebuffer);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, sContext.framebuffer);
    gl.glGenRenderbuffersOES(1, &sContext.colorBuffer);
    gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, sContext.colorBuffer);
    gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
    gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, sContext.colorBuffer);
    gl.glGenRenderbuffersOES(1, &sContext.depthBuffer);
    gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, sContext.depthBuffer);
    gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, width, height);
    gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, sContext.depthBuffer);
    if (gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
    {
        ErrorString("Headless GL context: the offscreen framebuffer is incomplete");
        DestroyGLContext();
        return false;
    }
    gl.glViewport(0, 0, width, height);
    return true;
}

bool CreateWindowGLContext(int width, int height, const char* title, bool rgb565)
{
    if (sContext.kind != kGLContextNone)
        DestroyGLContext();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        ErrorString(std::string("Window: cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, rgb565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, rgb565 ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, rgb565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, rgb565 ? 0 : 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow(title ? title : "Vexel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window)
    {
        ErrorString(std::string("Window: cannot open a window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
    {
        ErrorString(std::string("Window: cannot create a GL ES 1.1 context: ") + SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_MakeCurrent(window, context);

    sContext.kind = kGLContextWindow;
    sContext.window = window;
    sContext.sdlContext = context;
    SDL_GL_GetDrawableSize(window, &sContext.width, &sContext.height);
    LoadGLESFunctions(GetRealGLESFunctions(), SDLProcAddress);
    GetRealGLESFunctions().glViewport(0, 0, sContext.width, sContext.height);
    return true;
}

void DestroyGLContext()
{
    if (sContext.kind == kGLContextHeadless)
    {
        GLESFunctions& gl = GetRealGLESFunctions();
        if (gl.glDeleteFramebuffersOES && sContext.framebuffer)
        {
            gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
            gl.glDeleteFramebuffersOES(1, &sContext.framebuffer);
        }
        if (gl.glDeleteRenderbuffersOES)
        {
            if (sContext.colorBuffer)
                gl.glDeleteRenderbuffersOES(1, &sContext.colorBuffer);
            if (sContext.depthBuffer)
                gl.glDeleteRenderbuffersOES(1, &sContext.depthBuffer);
        }
        eglMakeCurrent(sContext.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(sContext.display, sContext.context);
        eglTerminate(sContext.display);
    }
    else if (sContext.kind == kGLContextWindow)
    {
        SDL_GL_DeleteContext(sContext.sdlContext);
        SDL_DestroyWindow(sContext.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    sContext = ContextState();
}

void SetGraphicsWindowRequest(int width, int height, bool headless)
{
    sRequestWidth = width;
    sRequestHeight = height;
    sRequestHeadless = headless;
}

void SetScreenFramebuffer(unsigned framebuffer)
{
    sContext.framebuffer = framebuffer;
}

void SetGLContextSize(int width, int height)
{
    sContext.width = width;
    sContext.height = height;
}

bool GetWindowSizeInPoints(int& width, int& height)
{
    if (sContext.kind != kGLContextWindow)
        return false;
    SDL_GetWindowSize(sContext.window, &width, &height);
    return true;
}

bool GetWindowDrawableSize(int& width, int& height)
{
    if (sContext.kind != kGLContextWindow)
        return false;
    SDL_GL_GetDrawableSize(sContext.window, &width, &height);
    return true;
}

void SetWindowSizeInPoints(int width, int height)
{
    if (sContext.kind == kGLContextWindow)
        SDL_SetWindowSize(sContext.window, width, height);
}

SwapResult SwapWindowBuffers()
{
    if (sContext.kind != kGLContextWindow)
        return kSwapNoWindow;
    // The swap itself answers nothing; a refusal (a window whose context is
    // not current, a lost surface) leaves its reason as the error.
    SDL_ClearError();
    SDL_GL_SwapWindow(sContext.window);
    const char* error = SDL_GetError();
    return error != nullptr && error[0] != '\0' ? kSwapRefused : kSwapPresented;
}

void SetGraphicsHostFunctions(GfxDevice* (*createGraphicsWindow)(), void (*presentFrame)())
{
    sHostCreateGraphicsWindow = createGraphicsWindow;
    sHostPresentFrame = presentFrame;
}

GfxDevice* CreateGraphicsWindow()
{
    if (sHostCreateGraphicsWindow)
        return sHostCreateGraphicsWindow();
    const char* env = std::getenv("VEXEL_HEADLESS");
    const bool headless = sRequestHeadless || (env && std::strcmp(env, "1") == 0);
    bool ok = false;
    // A window that cannot open is a failure, not a reason to render where
    // nobody sees it.
    if (headless)
        ok = CreateHeadlessGLContext(sRequestWidth, sRequestHeight);
    else
        ok = CreateWindowGLContext(sRequestWidth, sRequestHeight, "Vexel");
    if (!ok)
        return nullptr;
    return CreateGfxDevice();
}

void PresentFrameHook()
{
    if (sHostPresentFrame)
    {
        sHostPresentFrame();
        return;
    }
    if (sContext.kind == kGLContextWindow)
        SDL_GL_SwapWindow(sContext.window);
    // Headless: the frame stays in the offscreen target for read-back.
}
