#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/XConnections.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A frame shown in the window through memory shared with the X server: the
// put is one small request, answered by a completion event that is only
// waited for when the image is about to be written again.
struct SharedImage
{
    XImage* image = nullptr;
    XShmSegmentInfo segment = {};
    // Puts not yet completed (a repaint puts the last frame again).
    int putsPending = 0;
};

// The window's presenter when the GL draws offscreen: a connection of its
// own (the only events on it are the puts' completions, which SDL's event
// loop never sees) and two images used in turn.
struct SharedImagePresenter
{
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    int completionEvent = 0;
    SharedImage images[2];
    int next = 0;
    // The image put last, for a repaint (-1: none yet).
    int shown = -1;
    std::vector<unsigned char> rows;
    // The GL reads blue, green, red, alpha, the order of the window's
    // pixels in memory: rows are copied as they stand.
    bool readsWindowOrder = false;
};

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
    // A window drawn into a buffer of its size and format on the surfaceless
    // display (drawn as the window's own surface would be: framebuffer 0)
    // and shown by the presenter; otherwise the window's own GL surface is
    // drawn and swapped.
    bool offscreen = false;
    EGLSurface pbuffer = EGL_NO_SURFACE;
    EGLConfig pbufferConfig = nullptr;
    SharedImagePresenter presenter;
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
    if (sContext.kind == kGLContextWindow && !sContext.offscreen)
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

// A GL ES 1.1 context on Mesa's surfaceless EGL display, made current with
// no surface and the GL table loaded: it draws into framebuffer objects, or
// into a buffer surface of the config chooseConfig picks. what names the
// context in the errors.
static bool MakeSurfacelessContext(const char* what, EGLDisplay& outDisplay, EGLContext& outContext,
                                   EGLConfig (*chooseConfig)(EGLDisplay) = nullptr)
{
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
    {
        ErrorString(std::string(what) + ": eglGetPlatformDisplayEXT is missing");
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        ErrorString(std::string(what) + ": no surfaceless EGL display");
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);

    // Surfaceless rendering needs no config; ask for one anyway and fall back
    // to none (drivers offer no GL ES 1 config on this platform).
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    const EGLint configAttribs[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_NONE };
    if (chooseConfig)
    {
        config = chooseConfig(display);
        configCount = config ? 1 : 0;
        if (!config)
        {
            eglTerminate(display);
            ErrorString(std::string(what) + ": no GL ES 1.1 buffer of the window's format");
            return false;
        }
    }
    else
        eglChooseConfig(display, configAttribs, &config, 1, &configCount);
    const EGLint contextAttribs[] = { EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE };
    EGLContext context = eglCreateContext(display, configCount > 0 ? config : (EGLConfig)nullptr, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        eglTerminate(display);
        ErrorString(std::string(what) + ": cannot create a GL ES 1.1 context");
        return false;
    }

    LoadGLESFunctions(GetRealGLESFunctions(), EGLProcAddress);
    GLESFunctions& gl = GetRealGLESFunctions();
    if (!gl.glGenFramebuffersOES || !gl.glGenRenderbuffersOES)
    {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        eglTerminate(display);
        ErrorString(std::string(what) + ": framebuffer objects are not available");
        return false;
    }
    outDisplay = display;
    outContext = context;
    return true;
}

static void DestroySurfacelessContext(EGLDisplay display, EGLContext context)
{
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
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
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    if (!MakeSurfacelessContext("Headless GL context", display, context))
        return false;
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

namespace
{
// The window is ours, but another X program can destroy it or kill its
// connection, the server can go away or stop answering: the connections'
// policy notes it (XConnections), and the player ends the run: through its
// shutdown when only the window went, where the loss was noticed when the
// connection went.
bool WindowLost()
{
    std::string ignored;
    return XWindowWasLost(ignored);
}

int LowestBit(unsigned long mask)
{
    int shift = 0;
    while (shift < 32 && (mask & (1ul << shift)) == 0)
        ++shift;
    return shift;
}

// Channels of 8 bits each in a 32-bit pixel, in the host's byte order: the
// frame's bytes become pixels by shifts alone.
bool PixelsTakeShifts(const XImage& image, const Visual& visual)
{
    const int hostOrder = [] {
        const unsigned one = 1;
        return *reinterpret_cast<const unsigned char*>(&one) == 1 ? LSBFirst : MSBFirst;
    }();
    // SDL gives its windows a DirectColor visual where there is one, with
    // a colour map that maps each channel's values to themselves.
    if (image.bits_per_pixel != 32 || image.byte_order != hostOrder || (visual.c_class != TrueColor && visual.c_class != DirectColor))
        return false;
    for (unsigned long mask : { visual.red_mask, visual.green_mask, visual.blue_mask })
        if (mask == 0 || (mask >> LowestBit(mask)) != 0xff)
            return false;
    return true;
}

void ReleaseSharedImage(SharedImagePresenter& presenter, SharedImage& shared)
{
    if (shared.image == nullptr)
        return;
    XShmDetach(presenter.display, &shared.segment);
    XDestroyImage(shared.image); // the structure only: the pixels are the segment's
    shmdt(shared.segment.shmaddr);
    shared = SharedImage();
}

// An image in a fresh segment the X server has attached; why says what
// failed.
bool MakeSharedImage(SharedImagePresenter& presenter, SharedImage& shared, int width, int height, std::string& why)
{
    shared = SharedImage();
    shared.image = XShmCreateImage(presenter.display, presenter.visual, unsigned(presenter.depth), ZPixmap, nullptr, &shared.segment,
                                   unsigned(width), unsigned(height));
    if (shared.image == nullptr)
    {
        why = "no shared image of the window's visual";
        return false;
    }
    if (!PixelsTakeShifts(*shared.image, *presenter.visual))
    {
        XDestroyImage(shared.image);
        shared = SharedImage();
        why = "the window's pixels are not 8 bits a channel in 32";
        return false;
    }
    shared.segment.shmid = shmget(IPC_PRIVATE, size_t(shared.image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    shared.segment.shmaddr = shared.segment.shmid < 0 ? reinterpret_cast<char*>(-1) : static_cast<char*>(shmat(shared.segment.shmid, nullptr, 0));
    if (shared.segment.shmaddr == reinterpret_cast<char*>(-1))
    {
        if (shared.segment.shmid >= 0)
            shmctl(shared.segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(shared.image);
        shared = SharedImage();
        why = "no shared memory segment";
        return false;
    }
    shared.image->data = shared.segment.shmaddr;
    shared.segment.readOnly = False;
    // A server that cannot reach this memory (another machine, another
    // namespace) refuses the attach: that is only known once it answered.
    int refused = 0;
    {
        XErrorTrap trap(presenter.display);
        XShmAttach(presenter.display, &shared.segment);
        refused = trap.Sync();
    }
    // The segment goes away once both sides have let go of it.
    shmctl(shared.segment.shmid, IPC_RMID, nullptr);
    if (refused != 0)
    {
        XDestroyImage(shared.image);
        shmdt(shared.segment.shmaddr);
        shared = SharedImage();
        why = "the X server cannot attach shared memory";
        return false;
    }
    return true;
}

void NoteCompletion(SharedImagePresenter& presenter, const XEvent& event)
{
    if (event.type != presenter.completionEvent)
        return;
    const XShmCompletionEvent& done = reinterpret_cast<const XShmCompletionEvent&>(event);
    for (SharedImage& shared : presenter.images)
        if (shared.image != nullptr && shared.segment.shmseg == done.shmseg && shared.putsPending > 0)
            --shared.putsPending;
}

// The server may still be reading the image's memory until its completion
// arrives: only then is it written again.
void WaitForPut(SharedImagePresenter& presenter, SharedImage& shared)
{
    // A put into a window that is gone is answered by an error, not by its
    // completion: waiting in XNextEvent would wait for ever. A server that
    // stopped sends neither.
    XServerWait wait;
    while (shared.putsPending > 0 && !WindowLost())
    {
        if (XPending(presenter.display) == 0)
        {
            pollfd connection = {ConnectionNumber(presenter.display), POLLIN, 0};
            poll(&connection, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(presenter.display, &event);
        NoteCompletion(presenter, event);
    }
    shared.putsPending = 0;
}

void StopSharedImagePresenter(SharedImagePresenter& presenter)
{
    if (presenter.display == nullptr)
        return;
    for (SharedImage& shared : presenter.images)
    {
        WaitForPut(presenter, shared);
        ReleaseSharedImage(presenter, shared);
    }
    if (presenter.gc != nullptr)
        XFreeGC(presenter.display, presenter.gc);
    XCloseDisplay(presenter.display);
    presenter = SharedImagePresenter();
}

// Before the window opens: a connection to its display that can put shared
// images (of the default visual until the window's is known), its first
// image made at the window's size.
bool StartSharedImagePresenter(SharedImagePresenter& presenter, int width, int height, std::string& why)
{
    presenter = SharedImagePresenter();
    presenter.display = XOpenDisplay(nullptr);
    if (presenter.display == nullptr)
    {
        why = "cannot open the display";
        return false;
    }
    // Asked by name first: the extension library's own query prints a line
    // of its own when the display lacks it.
    int opcode = 0, firstEvent = 0, firstError = 0, major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XQueryExtension(presenter.display, "MIT-SHM", &opcode, &firstEvent, &firstError) ||
        !XShmQueryVersion(presenter.display, &major, &minor, &pixmaps))
    {
        why = "the display has no shared-memory images (MIT-SHM)";
        StopSharedImagePresenter(presenter);
        return false;
    }
    const int screen = DefaultScreen(presenter.display);
    presenter.visual = DefaultVisual(presenter.display, screen);
    presenter.depth = DefaultDepth(presenter.display, screen);
    presenter.completionEvent = XShmGetEventBase(presenter.display) + ShmCompletion;
    if (!MakeSharedImage(presenter, presenter.images[0], width, height, why))
    {
        StopSharedImagePresenter(presenter);
        return false;
    }
    return true;
}

// The window the presenter puts into. SDL picks the window's visual among
// those of the display's depth; an image of another visual is made again.
bool AttachSharedImagePresenter(SharedImagePresenter& presenter, SDL_Window* window, std::string& why)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        why = "the window is not an X11 window";
        return false;
    }
    presenter.window = info.info.x11.window;
    XWindowAttributes attributes = {};
    Status known = 0;
    int refused = 0;
    {
        XErrorTrap trap(presenter.display);
        known = XGetWindowAttributes(presenter.display, presenter.window, &attributes);
        refused = trap.Sync();
    }
    if (!known || refused != 0 || attributes.visual == nullptr)
    {
        why = "the window cannot be found on the display";
        return false;
    }
    if (attributes.visual != presenter.visual || attributes.depth != presenter.depth)
    {
        SharedImage& first = presenter.images[0];
        const int width = first.image->width, height = first.image->height;
        ReleaseSharedImage(presenter, first);
        presenter.visual = attributes.visual;
        presenter.depth = attributes.depth;
        if (!MakeSharedImage(presenter, first, width, height, why))
            return false;
    }
    presenter.gc = XCreateGC(presenter.display, presenter.window, 0, nullptr);
    return presenter.gc != nullptr;
}

SwapResult PresentSharedImage()
{
    SharedImagePresenter& presenter = sContext.presenter;
    // As the window's own swap: a context that is not current shows nothing.
    if (eglGetCurrentContext() != sContext.context)
        return kSwapRefused;
    const int width = sContext.width, height = sContext.height;
    if (width <= 0 || height <= 0)
        return kSwapRefused;
    // Nothing to show the frame in any more.
    if (WindowLost())
        return kSwapNoWindow;
    {
        XServerWait wait;
        while (XPending(presenter.display) > 0)
        {
            XEvent event;
            XNextEvent(presenter.display, &event);
            NoteCompletion(presenter, event);
        }
    }
    SharedImage& shared = presenter.images[presenter.next];
    WaitForPut(presenter, shared);
    if (shared.image == nullptr || shared.image->width != width || shared.image->height != height)
    {
        XServerWait wait;
        ReleaseSharedImage(presenter, shared);
        std::string why;
        if (!MakeSharedImage(presenter, shared, width, height, why))
        {
            ErrorString("Window: cannot show the frame: " + why);
            return kSwapRefused;
        }
    }

    GLESFunctions& gl = GetRealGLESFunctions();
    GLint previousFramebuffer = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previousFramebuffer);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    presenter.rows.resize(size_t(width) * size_t(height) * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    XImage& image = *shared.image;
    const size_t rowBytes = size_t(width) * 4;
    // The GL's rows run from the bottom up, the image's from the top down.
    if (presenter.readsWindowOrder)
    {
        gl.glReadPixels(0, 0, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, presenter.rows.data());
        for (int y = 0; y < height; ++y)
            std::memcpy(image.data + size_t(y) * size_t(image.bytes_per_line), presenter.rows.data() + size_t(height - 1 - y) * rowBytes, rowBytes);
    }
    else
    {
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, presenter.rows.data());
        const Visual& visual = *presenter.visual;
        const int red = LowestBit(visual.red_mask), green = LowestBit(visual.green_mask), blue = LowestBit(visual.blue_mask);
        const uint32_t rest = ~uint32_t(visual.red_mask | visual.green_mask | visual.blue_mask);
        for (int y = 0; y < height; ++y)
        {
            const unsigned char* from = presenter.rows.data() + size_t(height - 1 - y) * rowBytes;
            uint32_t* to = reinterpret_cast<uint32_t*>(image.data + size_t(y) * size_t(image.bytes_per_line));
            for (int x = 0; x < width; ++x, from += 4)
                to[x] = (uint32_t(from[0]) << red) | (uint32_t(from[1]) << green) | (uint32_t(from[2]) << blue) | rest;
        }
    }
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(previousFramebuffer));
    // One request, no reply: the completion is read when this image is next
    // written, two frames on.
    XServerWait wait;
    XShmPutImage(presenter.display, presenter.window, presenter.gc, &image, 0, 0, 0, 0, unsigned(width), unsigned(height), True);
    XFlush(presenter.display);
    ++shared.putsPending;
    presenter.shown = presenter.next;
    presenter.next ^= 1;
    return kSwapPresented;
}

// The frame shown last, put into the window again: the server keeps no copy
// of a window's pixels, so a window uncovered or mapped again shows nothing
// until the next frame, and none comes while the game is paused.
void RepaintSharedImage()
{
    SharedImagePresenter& presenter = sContext.presenter;
    if (presenter.display == nullptr || presenter.shown < 0 || WindowLost())
        return;
    SharedImage& shared = presenter.images[presenter.shown];
    if (shared.image == nullptr)
        return;
    XShmPutImage(presenter.display, presenter.window, presenter.gc, shared.image, 0, 0, 0, 0, unsigned(shared.image->width),
                 unsigned(shared.image->height), True);
    XFlush(presenter.display);
    ++shared.putsPending;
}

namespace
{
    // Centred on the first display's usable area, as a centred window is,
    // but a window larger than the area starts at its top and left edges:
    // centred, its title bar would be above the screen, out of reach.
    SDL_Window* CreatePlacedWindow(const char* title, int width, int height, Uint32 flags)
    {
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        {
            x = usable.x + std::max(0, (usable.w - width) / 2);
            y = usable.y + std::max(0, (usable.h - height) / 2);
        }
        return SDL_CreateWindow(title ? title : "Vexel", x, y, width, height, flags);
    }
}

// From here to the context made current the GL driver talks to the server
// on its own, on the game's connection: a loss it would go on from ends the
// process (XConnectionsForTheGame).
bool OpenGLWindow(int width, int height, const char* title, bool rgb565)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, rgb565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, rgb565 ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, rgb565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, rgb565 ? 0 : 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = CreatePlacedWindow(title, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window)
    {
        ErrorString(std::string("Window: cannot open a window: ") + SDL_GetError());
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
    {
        ErrorString(std::string("Window: cannot create a GL ES 1.1 context: ") + SDL_GetError());
        SDL_DestroyWindow(window);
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

bool sPbufferAlpha = false;

// The buffer the window's own surface would have: 8 bits for red, green and
// blue, alpha only when asked for (the X11 surfaces' formats, whatever the
// window asked for), 16-bit depth, no stencil.
EGLConfig ChoosePbufferConfig(EGLDisplay display)
{
    const EGLint attributes[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 16, EGL_NONE };
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count <= 0)
        return nullptr;
    std::vector<EGLConfig> configs(size_t(count), nullptr);
    eglChooseConfig(display, attributes, configs.data(), count, &count);
    for (EGLint i = 0; i < count; ++i)
    {
        EGLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
        eglGetConfigAttrib(display, configs[size_t(i)], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(display, configs[size_t(i)], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(display, configs[size_t(i)], EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(display, configs[size_t(i)], EGL_ALPHA_SIZE, &alpha);
        eglGetConfigAttrib(display, configs[size_t(i)], EGL_DEPTH_SIZE, &depth);
        eglGetConfigAttrib(display, configs[size_t(i)], EGL_STENCIL_SIZE, &stencil);
        if (red == 8 && green == 8 && blue == 8 && alpha == (sPbufferAlpha ? 8 : 0) && depth == 16 && stencil == 0)
            return configs[size_t(i)];
    }
    return nullptr;
}

// A buffer of width x height made current as the window's surface.
bool MakeWindowPbuffer(int width, int height)
{
    const EGLint attributes[] = { EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE };
    EGLSurface pbuffer = eglCreatePbufferSurface(sContext.display, sContext.pbufferConfig, attributes);
    if (pbuffer == EGL_NO_SURFACE || !eglMakeCurrent(sContext.display, pbuffer, pbuffer, sContext.context))
    {
        if (pbuffer != EGL_NO_SURFACE)
            eglDestroySurface(sContext.display, pbuffer);
        return false;
    }
    if (sContext.pbuffer != EGL_NO_SURFACE)
        eglDestroySurface(sContext.display, sContext.pbuffer);
    sContext.pbuffer = pbuffer;
    sContext.width = width;
    sContext.height = height;
    return true;
}

// The window without a GL surface, and the presenter's connection that puts
// frames into it, its image of the window's visual: null, with why, when
// either cannot be had.
SDL_Window* OpenPresentedWindow(int width, int height, const char* title, std::string& why)
{
    SDL_Window* window = nullptr;
    {
        XServerWait wait;
        if (!StartSharedImagePresenter(sContext.presenter, width, height, why))
            return nullptr;
        window = CreatePlacedWindow(title, width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    }
    if (!window)
    {
        why = std::string("cannot open a window without a GL surface: ") + SDL_GetError();
        StopSharedImagePresenter(sContext.presenter);
        return nullptr;
    }
    bool attached = false;
    {
        XServerWait wait;
        attached = AttachSharedImagePresenter(sContext.presenter, window, why);
    }
    if (!attached)
    {
        StopSharedImagePresenter(sContext.presenter);
        SDL_DestroyWindow(window);
        return nullptr;
    }
    return window;
}

// The window's context: a surfaceless one drawing into a buffer of the
// window's size and format, made current.
bool MakeOffscreenWindowContext(SDL_Window* window, bool rgb565, std::string& why)
{
    sPbufferAlpha = !rgb565;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    if (!MakeSurfacelessContext("Window", display, context, ChoosePbufferConfig))
    {
        why = "no surfaceless GL ES 1.1 context";
        return false;
    }
    sContext.kind = kGLContextWindow;
    sContext.offscreen = true;
    sContext.window = window;
    sContext.display = display;
    sContext.context = context;
    sContext.pbufferConfig = ChoosePbufferConfig(display);
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    if (!MakeWindowPbuffer(windowWidth, windowHeight))
    {
        why = "no buffer of the window's size";
        DestroySurfacelessContext(display, context);
        return false;
    }
    GetRealGLESFunctions().glViewport(0, 0, sContext.width, sContext.height);
    return true;
}

// Little-endian pixels with red, green and blue in the low three bytes and
// nothing above them (depth 24): a BGRA read is the image's bytes.
bool ReadsInWindowOrder(const SharedImagePresenter& presenter)
{
    const char* extensions = reinterpret_cast<const char*>(GetRealGLESFunctions().glGetString(GL_EXTENSIONS));
    const Visual& visual = *presenter.visual;
    return extensions != nullptr && std::strstr(extensions, "GL_EXT_read_format_bgra") != nullptr && presenter.depth == 24 &&
           presenter.images[0].image->byte_order == LSBFirst && visual.red_mask == 0xff0000 && visual.green_mask == 0xff00 &&
           visual.blue_mask == 0xff;
}

// On X11 the window's frames are drawn into a buffer on the surfaceless
// display, of the window's size and format (so drawn exactly as the
// window's own surface would be), and put into the window through shared
// memory: the GL's own swap there sends the whole frame through the X
// connection and waits on the server several times a frame. why says what
// is missing for it; an empty why: not tried here.
bool OpenSharedImageWindow(int width, int height, const char* title, bool rgb565, std::string& why)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return false;
    SDL_Window* window = OpenPresentedWindow(width, height, title, why);
    if (window == nullptr)
        return false;
    if (!MakeOffscreenWindowContext(window, rgb565, why))
    {
        StopSharedImagePresenter(sContext.presenter);
        SDL_DestroyWindow(window);
        sContext = ContextState();
        return false;
    }
    sContext.presenter.readsWindowOrder = ReadsInWindowOrder(sContext.presenter);
    return true;
}
}

namespace
{
// For a display on this machine (":N", ":N.S", "unix:N"), whether its
// server's socket takes a connection: 0 when it does or cannot be told
// (another machine), else the system's error (ENOENT: no server there).
int LocalXServerSocketError(const char* display)
{
    std::string name = display;
    if (name.compare(0, 5, "unix:") == 0)
        name.erase(0, 4);
    if (name.size() < 2 || name[0] != ':')
        return 0;
    const std::string number = name.substr(1, name.find('.') == std::string::npos ? std::string::npos : name.find('.') - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const std::string path = "/tmp/.X11-unix/X" + number;
    // The name comes from the environment: one too long for a socket's
    // address names no local server this can ask.
    if (path.size() + 1 >= sizeof(sockaddr_un::sun_path))
        return 0;
    int error = 0;
    // The abstract name first, as the X library itself tries it.
    for (const bool abstract : {true, false})
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        // Without blocking: a server that does not take connections (its
        // queue of them full) says so at once.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return 0;
        const int connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
        error = connected == 0 ? 0 : errno;
        close(fd);
        if (error == 0)
            return 0;
    }
    return error;
}
}

bool WindowWasLost(std::string& why)
{
    return XWindowWasLost(why);
}

namespace
{
    // Why the waits on the server cut since `before` were cut (empty: none
    // was): a server that never answered is not tried again.
    std::string WaitCutSince(int before)
    {
        std::string reason;
        return XServerWaitsCut(&reason) != before ? reason : std::string();
    }

    // A server that is there may fail one start (busy, a full queue of
    // connections on a loaded machine): one more try after a pause. One
    // that did not answer at all is not asked again; `cut` says why.
    bool InitVideoTryingTwice(std::string* cut = nullptr)
    {
        const int before = XServerWaitsCut();
        {
            XServerWait wait;
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
                return true;
        }
        if (const std::string reason = WaitCutSince(before); !reason.empty())
        {
            if (cut != nullptr)
                *cut = reason;
            return false;
        }
        SDL_Delay(250);
        XServerWait wait;
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }

    // Whether the search's start of SDL video is still held, for the window
    // to be made on. Its connection stays open from the search to the
    // window: on a server with no other client, its close was the server's
    // last client going, and the server reset (its keymap compiled again,
    // seconds on a busy machine) under the window's own connection, which
    // then gave up a live server as silent.
    bool sSearchHoldsVideo = false;

    void ReleaseSearchVideo()
    {
        if (!sSearchHoldsVideo)
            return;
        sSearchHoldsVideo = false;
        XServerWait wait;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // SDL's video started on the one driver named, counted as every start
    // is (a direct SDL_VideoInit is not: the next start would close its
    // connection and open another).
    bool InitVideoOn(const char* driver)
    {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        return started;
    }
}

// A display that fails a start before its connection is made (refused,
// dropped during the connection's set-up, or silent through it) may be
// tried again: the server is busy, or not there, and the search says so.
// One lost once a connection to it was made, at any moment up to the window
// made, is the loss of the display the player has begun on: SDL's video
// start goes on from it (replies that never came) and crashed, so the
// process ends there with the reason, as while the window is made. The
// start found is kept for the window (sSearchHoldsVideo).
bool FindWindowDisplay(std::string& why)
{
    // A search made again asks the display named now.
    ReleaseSearchVideo();
    XConnectionsForTheGame taking;
    // A driver asked for by name is the user's choice, whatever it shows.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && *asked != 0)
    {
        std::string cut;
        if (!InitVideoTryingTwice(&cut))
        {
            if (const std::string refused = TakeXDisplayRefusal(); !refused.empty())
                cut = refused;
            why = std::string("cannot open the display with SDL_VIDEODRIVER=") + asked + ": " + (cut.empty() ? SDL_GetError() : cut);
            return false;
        }
        sSearchHoldsVideo = true;
        return true;
    }
    // Otherwise only the servers the environment names are tried: SDL's own
    // search would end on a driver that shows no window at all.
    const struct
    {
        const char* driver;
        const char* variable;
    } servers[] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};
    std::string tried;
    for (const auto& server : servers)
    {
        const char* name = std::getenv(server.variable);
        if (name == nullptr)
            continue;
        std::string reason;
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const int before = XServerWaitsCut();
            {
                XServerWait wait;
                if (InitVideoOn(server.driver))
                {
                    sSearchHoldsVideo = true;
                    return true;
                }
            }
            reason = SDL_GetError();
            // A name the display refused as it stands (a screen the server
            // does not have) is said as it is, and not tried again.
            if (const std::string refused = TakeXDisplayRefusal(); !refused.empty())
            {
                why = refused;
                return false;
            }
            // A server that accepts the connection and never answers (a
            // stopped one, a socket nobody serves) is given up after the
            // time-out, once.
            if (const std::string cut = WaitCutSince(before); !cut.empty())
            {
                reason = cut;
                break;
            }
            // A server that is there may still refuse one start (busy): one
            // more try after a pause. With no server at all, the first
            // answer stands.
            const int socketError = std::strcmp(server.driver, "x11") == 0 ? LocalXServerSocketError(name) : 0;
            if (socketError > 0)
                reason += std::string("; its socket: ") + std::strerror(socketError);
            if (socketError == ENOENT || socketError == ECONNREFUSED)
                break;
            if (attempt == 0)
                SDL_Delay(250);
        }
        tried += std::string(tried.empty() ? "" : " or ") + server.variable + "=" + name + " (" + reason + ")";
    }
    why = tried.empty() ? std::string("no display to open a window on") : "no display server answers at " + tried;
    return false;
}

bool FitWindowToScreen(int& width, int& height, int screenWidth, int screenHeight)
{
    if (width <= 0 || height <= 0 || screenWidth <= 0 || screenHeight <= 0 || (width <= screenWidth && height <= screenHeight))
        return false;
    // The side that overruns most decides; the other follows in proportion,
    // so the game keeps the shape its layout was asked for.
    const long long w = width, h = height;
    if (w * screenHeight <= h * screenWidth)
    {
        width = int(std::max(1LL, w * screenHeight / h));
        height = screenHeight;
    }
    else
    {
        height = int(std::max(1LL, h * screenWidth / w));
        width = screenWidth;
    }
    return true;
}

namespace
{
    // SDL's video for the window: the search's start when it holds one (its
    // connection is used, not opened again: a server left with no client
    // of the player's resets under the next), else one of its own. False
    // when the display the search found is gone since (a server killed
    // since refuses the connection): the window's loss, said as such.
    bool StartWindowVideo()
    {
        const bool kept = sSearchHoldsVideo && SDL_WasInit(SDL_INIT_VIDEO) != 0;
        sSearchHoldsVideo = false;
        if (kept)
            return true;
        std::string cut;
        if (InitVideoTryingTwice(&cut))
            return true;
        const std::string why = cut.empty() ? std::string("its display could not be opened again: ") + SDL_GetError() : cut;
        NoteXWindowLoss(why);
        ErrorString("Window: cannot start SDL video: " + why);
        return false;
    }

    // A size larger than the screen's usable area comes down to the largest
    // of its shape that fits, said in one line. On a connection kept from
    // the search the area is the first question since: a server killed or
    // silent since then (the program loading its data meanwhile) is found
    // out here, before anything is made on it.
    void FitToTheScreen(int& width, int& height)
    {
        SDL_Rect usable = {0, 0, 0, 0};
        bool knowsScreen = false;
        {
            XServerWait wait;
            knowsScreen = SDL_GetDisplayUsableBounds(0, &usable) == 0;
        }
        const int askedWidth = width, askedHeight = height;
        if (knowsScreen && FitWindowToScreen(width, height, usable.w, usable.h))
            PrintConsoleMessage("Window: %dx%d is larger than the screen (%dx%d usable): the window opens at %dx%d, the same shape\n",
                                askedWidth, askedHeight, usable.w, usable.h, width, height);
    }

    // The window with its context: frames put through shared memory where
    // the display has it, else the GL window's own swap, said in one line.
    bool OpenWindow(int width, int height, const char* title, bool rgb565)
    {
        std::string why;
        if (OpenSharedImageWindow(width, height, title, rgb565, why))
            return true;
        if (!why.empty())
            PrintConsoleMessage("Window: frames are shown through the GL window's swap (%s)\n", why.c_str());
        if (OpenGLWindow(width, height, title, rgb565))
            return true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }

    // An error that says this window is gone is the window lost; the two
    // connections that draw it are the game's.
    void NameTheGamesWindow()
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(sContext.window, &info) && info.subsystem == SDL_SYSWM_X11)
            SetGameXWindow(info.info.x11.window, info.info.x11.display, sContext.presenter.display);
    }
}

bool CreateWindowGLContext(int width, int height, const char* title, bool rgb565)
{
    if (sContext.kind != kGLContextNone)
        DestroyGLContext();
    // A new window: what became of an earlier one is forgotten.
    ForgetXWindowLoss();
    // As in the search: a failed start may be tried again, a loss once a
    // connection was made (the search's kept one too) ends the process.
    XConnectionsForTheGame taking;
    if (!StartWindowVideo())
        return false;
    FitToTheScreen(width, height);
    if (!OpenWindow(width, height, title, rgb565))
        return false;
    NameTheGamesWindow();
    return true;
}

bool IsWindowDrawnOffscreen()
{
    return sContext.kind == kGLContextWindow && sContext.offscreen;
}

SDL_Window* GetContextWindow()
{
    return sContext.kind == kGLContextWindow ? sContext.window : nullptr;
}

namespace
{
// SDL hides a window before it destroys it, and then waits for the server's
// word that it is unmapped: a window that is gone never gets one, and on a
// dead connection the wait turns for ever. Told what the server would have
// said (queued as if it had come), SDL skips the hide.
void TellSDLTheWindowIsUnmapped(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    XEvent unmapped = {};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = info.info.x11.display;
    unmapped.xunmap.event = info.info.x11.window;
    unmapped.xunmap.window = info.info.x11.window;
    XPutBackEvent(info.info.x11.display, &unmapped);
    SDL_PumpEvents();
}
}

void DestroyGLContext()
{
    // A search's start no window was made on goes with the rest.
    ReleaseSearchVideo();
    if (sContext.kind == kGLContextWindow && sContext.offscreen)
    {
        eglMakeCurrent(sContext.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (sContext.pbuffer != EGL_NO_SURFACE)
            eglDestroySurface(sContext.display, sContext.pbuffer);
        DestroySurfacelessContext(sContext.display, sContext.context);
    }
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
        DestroySurfacelessContext(sContext.display, sContext.context);
    }
    if (sContext.kind == kGLContextWindow)
    {
        XServerWait wait;
        // A GL window whose connection died: SDL's and the GL driver's
        // teardown of it go through the X input extension's library, which
        // writes into the requests a dead connection no longer hands out
        // (the run ended in a crash). Nothing of it is on any server any
        // more: it is left to the process's end.
        const bool deadGLWindow = !sContext.offscreen && WindowLost();
        if (sContext.offscreen)
            StopSharedImagePresenter(sContext.presenter);
        else if (!deadGLWindow)
            SDL_GL_DeleteContext(sContext.sdlContext);
        if (!deadGLWindow)
        {
            if (WindowLost())
                TellSDLTheWindowIsUnmapped(sContext.window);
            SDL_DestroyWindow(sContext.window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        SetGameXWindow(0);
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
    // Drawn offscreen, the frame is put pixel for pixel.
    if (sContext.offscreen)
    {
        width = sContext.width;
        height = sContext.height;
    }
    else
        SDL_GL_GetDrawableSize(sContext.window, &width, &height);
    return true;
}

void SetWindowSizeInPoints(int width, int height)
{
    if (sContext.kind != kGLContextWindow)
        return;
    {
        XServerWait wait;
        SDL_SetWindowSize(sContext.window, width, height);
    }
    // A window drawn offscreen gets a buffer of its new size (the old one is
    // kept when none can be made).
    if (sContext.offscreen && (width != sContext.width || height != sContext.height) && width > 0 && height > 0 &&
        !MakeWindowPbuffer(width, height))
        ErrorString("Window: no buffer of the window's new size");
}

namespace
{
// Whether the GL window's connection has ended: its socket has reached its
// end or was reset (looked at without taking anything from it). Noted as the
// window lost.
bool GLWindowConnectionGone()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sContext.window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    char byte = 0;
    const ssize_t got = recv(ConnectionNumber(info.info.x11.display), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
        return false;
    const char* name = XDisplayString(info.info.x11.display);
    NoteXWindowLoss(std::string("the connection to the X display ") + (name != nullptr ? name : "") + " was lost");
    return true;
}
}

SwapResult SwapWindowBuffers()
{
    if (sContext.kind != kGLContextWindow)
        return kSwapNoWindow;
    if (sContext.offscreen)
        return PresentSharedImage();
    // Nothing to show the frame in any more. The GL driver's swap on a
    // connection that is gone splits the frame into requests of the largest
    // size the connection allows, which a dead one gives as none: it never
    // returned. Its socket says whether the server went away (ended, or cut
    // for its silence), even before the X library has noticed.
    if (WindowLost() || GLWindowConnectionGone())
        return kSwapNoWindow;
    // The swap itself answers nothing; a refusal (a window whose context is
    // not current, a lost surface) leaves its reason as the error.
    SDL_ClearError();
    SDL_GL_SwapWindow(sContext.window);
    const char* error = SDL_GetError();
    return error != nullptr && error[0] != '\0' ? kSwapRefused : kSwapPresented;
}

void RepaintWindow()
{
    if (sContext.kind != kGLContextWindow || !sContext.offscreen)
        return;
    XServerWait wait;
    RepaintSharedImage();
}

void PingWindowDisplay()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sContext.kind != kGLContextWindow || WindowLost() || !SDL_GetWindowWMInfo(sContext.window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    XServerWait wait;
    // A question about the window itself: the answer is an error when
    // another program destroyed it.
    XWindowAttributes attributes;
    XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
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
        SwapWindowBuffers();
    // Headless: the frame stays in the offscreen target for read-back.
}
