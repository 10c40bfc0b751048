/*
 * Keeps the one surface the player draws to: it opens a window or an off-screen context, builds
 * the framebuffer, shows finished frames and rebuilds the buffers when the view turns.
 * CreateGraphicsWindowForHost starts this through CreateSurfaceAndContext;
 * CreateFramebufferForView and DestroySurfaceBuffers are used again for a change between portrait
 * and landscape. Size, orientation and surface are globals shared by these calls. A turn comes
 * either from UpdateInterfaceOrientation or from the three rotation callbacks, in the order
 * Should, Will, Did. The context must exist before the buffers and outlive them.
 */
#include "Classes/iPhone_GlesSupport.h"
#include "Classes/AppController.h"
#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/InputEvents.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace
{
    GLSurface gSurface;
    float gContentScale = 1.0f;
    bool gHasDiscard = false;
    PFNGLDISCARDFRAMEBUFFEREXTPROC gDiscardFramebuffer = nullptr;
    bool gHasMultisample = false;
    bool gSurfaceCreated = false;
    bool gRotationInProgress = false;
    int gCurrentOrientation = kPortrait;
    // The last orientation that ShouldAutorotateToInterfaceOrientation found allowed;
    // UpdateInterfaceOrientation turns to it when auto-rotation is requested.
    int gLastAutoRotation = kScreenOrientationUnknown;
    // Set when the surface is created with OS auto-rotation off, and not cleared after that.
    bool gOrientationNotificationSent = false;
    ScreenshotHooks gScreenshotHooks;
    double gPresentSeconds = 0.0;

    // The main screen's size in its portrait position. A turn to landscape swaps the two for the
    // view and leaves these as they are.
    int gScreenWidth = 480;
    int gScreenHeight = 320;
    bool gHeadless = false;
    // The view's bounds in points; they follow the orientation.
    int gViewWidth = 0;
    int gViewHeight = 0;

    GLESFunctions& GL()
    {
        return *gGLES;
    }

    void CheckGLError(const char* file, int line)
    {
        if (GL().glGetError == nullptr)
            return;
        GLenum error = GL().glGetError();
        if (error != GL_NO_ERROR)
            PrintConsoleMessage("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
    }
// The expression runs once, and the do/while makes the macro a single statement, so it can stand
// under an if without braces.
#define GLES_CHK(expr) \
    do { expr; CheckGLError(__FILE__, __LINE__); } while (0)

    bool IsLandscape(int orientation)
    {
        return orientation == kLandscapeLeft || orientation == kLandscapeRight;
    }

    int InterfaceOrientationNumber(int interfaceOrientation)
    {
        return interfaceOrientation >= 1 && interfaceOrientation <= 4 ? interfaceOrientation : kPortrait;
    }

    // The table follows the interface numbers 1 to 4: number 3 reads entry 2,
    // kAutorotateToLandscapeLeft. With another order the wrong permission would be tested.
    int InterfaceOrientationMaskBit(int interfaceOrientation)
    {
        static const int kBits[] = {kAutorotateToPortrait, kAutorotateToPortraitUpsideDown, kAutorotateToLandscapeLeft,
                                    kAutorotateToLandscapeRight};
        return kBits[InterfaceOrientationNumber(interfaceOrientation) - 1];
    }

    // A 320 x 480 screen gives a 480 x 320 view in landscape and 320 x 480 otherwise. The window
    // and the pointer space change together, or touches would be scaled for the old shape.
    void SetViewBoundsForOrientation(int orientation)
    {
        if (IsLandscape(orientation))
        {
            gViewWidth = gScreenHeight;
            gViewHeight = gScreenWidth;
        }
        else
        {
            gViewWidth = gScreenWidth;
            gViewHeight = gScreenHeight;
        }
        SetWindowSizeInPoints(gViewWidth, gViewHeight);
        // A touch screen's fingers come in the window's fractions.
        SetPointerSpace(float(gViewWidth), float(gViewHeight));
    }

    bool UseOSAutorotation()
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings == nullptr || settings->useOSAutorotation;
    }

    void ClearGLErrors()
    {
        if (GL().glGetError)
            while (GL().glGetError() != GL_NO_ERROR)
            {
            }
    }
}

GLSurface& GetMainGLSurface()
{
    return gSurface;
}

// Must be called before CreateSurfaceAndContext, which uses these values. A width or height of
// zero or less asks for the default size.
void SetMainScreenRequest(int width, int height, bool headless)
{
    gScreenWidth = width;
    gScreenHeight = height;
    gHeadless = headless;
}

// Gives 0 x 0 until the surface exists and again after DestroyGraphicsWindow. The size stays in
// portrait terms through a turn; GetViewBounds gives the one that follows it.
void GetMainScreenSize(int& width, int& height)
{
    width = gSurfaceCreated ? gScreenWidth : 0;
    height = gSurfaceCreated ? gScreenHeight : 0;
}

void GetViewBounds(int& width, int& height)
{
    width = gViewWidth;
    height = gViewHeight;
}

int GetCurrentInterfaceOrientation()
{
    return gCurrentOrientation;
}

float GetContentScale()
{
    return gContentScale;
}

void SetContentScale(float scale)
{
    gContentScale = scale;
}

// Keeps the count within 0 to 4: -1 gives 0, 2 stays 2 and 8 gives 4. CreateFramebufferForView
// still sets it to 0 when the multisample extension has not been found.
int GetSurfaceSamples()
{
    if (!IsApplicationInitialized())
        return 0;
    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr)
        return 0;
    int samples = quality->GetCurrent().antiAliasing;
    return samples < 0 ? 0 : samples > 4 ? 4 : samples;
}

void SetScreenshotHooks(const ScreenshotHooks& hooks)
{
    gScreenshotHooks = hooks;
}

// Until this has run, gDiscardFramebuffer is null and gHasMultisample is false, so frames are
// presented without the discard and surfaces are built without samples.
void ProbeGLExtensions()
{
    gHasDiscard = QueryGLExtension("GL_EXT_discard_framebuffer");
    gDiscardFramebuffer = gHasDiscard ? reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(GetGLProcAddress("glDiscardFramebufferEXT")) : nullptr;
    gHasMultisample = QueryGLExtension("GL_APPLE_framebuffer_multisample");
}

bool CreateSurfaceAndContext(int& width, int& height, int& api)
{
    // No size asked for: the player settings' default size, or 480 x 320
    // when a data folder's settings hold none that can make a window.
    if (gScreenWidth <= 0 || gScreenHeight <= 0)
    {
        const PlayerSettings* defaults = GetPlayerSettingsPtr();
        // Both sides must lie in 1 to 16384 or neither is used: 20000 x 1080 gives 480 x 320, not
        // a mix of the two.
        const bool usable = defaults && defaults->defaultScreenWidth > 0 && defaults->defaultScreenHeight > 0 &&
                            defaults->defaultScreenWidth <= 16384 && defaults->defaultScreenHeight <= 16384;
        gScreenWidth = usable ? defaults->defaultScreenWidth : 480;
        gScreenHeight = usable ? defaults->defaultScreenHeight : 320;
    }
    // The size asked for is what the player sees: a landscape game's main
    // screen is the portrait one it turns from on its first frame.
    ScreenManager* screen = GetScreenManagerPtr();
    // A request for 480 x 320 becomes 320 x 480 here, and the later turn to landscape gives back a
    // 480 x 320 view. A size already taller than wide is kept.
    if (screen && IsLandscape(screen->GetRequestedOrientation()) && gScreenWidth > gScreenHeight)
        std::swap(gScreenWidth, gScreenHeight);
    gCurrentOrientation = kPortrait;
    gViewWidth = gScreenWidth;
    gViewHeight = gScreenHeight;

    if (!UseOSAutorotation())
        gOrientationNotificationSent = true;

    PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool use32Bit = settings && settings->use32BitDisplayBuffer;
    if (GetGLContextKind() == kGLContextNone)
    {
        // The window carries the game's own name; data without one gets the engine's.
        const std::string title = settings && !settings->productName.empty() ? settings->productName : "Vexel";
        const bool made = gHeadless ? CreateSurfacelessGLContext(gViewWidth, gViewHeight)
                                    : CreateWindowGLContext(gViewWidth, gViewHeight, title.c_str(), !use32Bit);
        if (!made)
            return false;
        // A window the screen could not hold opened smaller: the game is
        // laid out for the window it has.
        int openWidth = 0, openHeight = 0;
        if (GetWindowSizeInPoints(openWidth, openHeight) && openWidth > 0 && openHeight > 0 &&
            (openWidth != gViewWidth || openHeight != gViewHeight))
        {
            // The screen size takes the window's size along with the view. If the view alone
            // changed, the next turn would compute its bounds from the size that did not fit.
            gScreenWidth = gViewWidth = openWidth;
            gScreenHeight = gViewHeight = openHeight;
        }
        SetPointerSpace(float(gViewWidth), float(gViewHeight));
    }

    gSurface = GLSurface();
    gSurface.colorFormat = use32Bit ? GL_RGBA8_OES : GL_RGB565_OES;
    gSurface.depthFormat = GL_DEPTH_COMPONENT16_OES;
    gSurface.samples = GetSurfaceSamples();
    if (!CreateFramebufferForView(gSurface))
        return false;

    width = int(gSurface.width);
    height = int(gSurface.height);
    GLES_CHK(GL().glViewport(0, 0, width, height));
    api = 1;
    // Set only after every step above has succeeded. GetMainScreenSize and both rotation paths
    // test it before they rely on the surface.
    gSurfaceCreated = true;
    return true;
}

// Works out the size first, then makes the colour buffer, the framebuffer and the depth buffer
// from it. The surface's formats must be set beforehand, and old buffers destroyed, since their
// names are overwritten here.
bool CreateFramebufferForView(GLSurface& surface)
{
    int w = gViewWidth;
    int h = gViewHeight;
    int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
    if (GetWindowSizeInPoints(pointsW, pointsH) && GetWindowDrawableSize(pixelsW, pixelsH))
    {
        w = pointsW;
        h = pointsH;
        PlayerSettings* settings = GetPlayerSettingsPtr();
        const int targetResolution = settings ? settings->targetResolution : 0;
        // Only with these two settings is the surface sized in the window's pixels. A window 480
        // points and 960 pixels wide has a scale of 2, so 480 x 320 becomes 960 x 640. With other
        // values the surface keeps the size in points.
        if ((targetResolution == 0 || targetResolution == 2) && pointsW > 0)
        {
            const float scale = float(pixelsW) / float(pointsW);
            w = int(std::lround(w * scale));
            h = int(std::lround(h * scale));
            SetContentScale(scale);
        }
    }
    surface.width = float(w);
    surface.height = float(h);

    bool ok = true;
    if (GetGLContextKind() == kGLContextWindow)
    {
        // The window's own framebuffer is the layer's storage: its colour and
        // depth formats were chosen with the window.
        surface.framebuffer = 0;
        SetScreenFramebuffer(0);
    }
    else
    {
        GLint previous = 0;
        GL().glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &previous);
        // Older errors are cleared first, so that the test after the allocation speaks only of the
        // three calls in between.
        ClearGLErrors();
        GL().glGenRenderbuffersOES(1, &surface.colorRenderbuffer);
        GL().glBindRenderbufferOES(GL_RENDERBUFFER_OES, surface.colorRenderbuffer);
        GL().glRenderbufferStorageOES(GL_RENDERBUFFER_OES, surface.colorFormat, w, h);
        if (GL().glGetError() == GL_NO_ERROR)
        {
            GLES_CHK(GL().glGenFramebuffersOES(1, &surface.framebuffer));
            GLES_CHK(GL().glBindFramebufferOES(GL_FRAMEBUFFER_OES, surface.framebuffer));
            SetScreenFramebuffer(surface.framebuffer);
            GLES_CHK(GL().glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                                       surface.colorRenderbuffer));
        }
        else
        {
            GL().glDeleteRenderbuffersOES(1, &surface.colorRenderbuffer);
            surface.colorRenderbuffer = 0;
            GL().glBindRenderbufferOES(GL_RENDERBUFFER_OES, GLuint(previous));
            PrintConsoleMessage("FAILED allocating render buffer storage from gles context\n");
            ok = false;
        }
    }
    SetGLContextSize(w, h);

    if (!gHasMultisample)
        surface.samples = 0;
    if (ok)
    {
        CreateDepthAndMultisampleBuffers(surface);
        // A framebuffer without storage would take every frame and show none.
        if (GetGLContextKind() != kGLContextWindow &&
            GL().glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
        {
            PrintConsoleMessage("The surface's framebuffer is incomplete\n");
            ok = false;
        }
    }
    // The depth step leaves its own renderbuffer bound, so the colour buffer is made the current
    // one again for later calls.
    if (surface.colorRenderbuffer)
        GLES_CHK(GL().glBindRenderbufferOES(GL_RENDERBUFFER_OES, surface.colorRenderbuffer));
    return ok;
}

// Expects the surface's size to be set and, outside a window, its colour buffer and framebuffer to
// exist. A depth buffer from an earlier call is deleted first, so calling again does not leak it.
void CreateDepthAndMultisampleBuffers(GLSurface& surface)
{
    if (GetGLContextKind() == kGLContextWindow)
        return; // the window has its depth buffer and no multisampling
    GLES_CHK(GL().glBindRenderbufferOES(GL_RENDERBUFFER_OES, surface.colorRenderbuffer));
    GLES_CHK(GL().glBindFramebufferOES(GL_FRAMEBUFFER_OES, surface.framebuffer));
    SetScreenFramebuffer(surface.framebuffer);
    if (surface.depthRenderbuffer)
    {
        GLES_CHK(GL().glDeleteRenderbuffersOES(1, &surface.depthRenderbuffer));
        surface.depthRenderbuffer = 0;
    }
    // Multisampling needs an extension this platform's GL does not offer:
    // surfaces are built as with fewer than two samples.
    if (surface.depthFormat)
    {
        GLES_CHK(GL().glGenRenderbuffersOES(1, &surface.depthRenderbuffer));
        GLES_CHK(GL().glBindRenderbufferOES(GL_RENDERBUFFER_OES, surface.depthRenderbuffer));
        // The size must match the colour storage: attachments of different sizes make an OES
        // framebuffer incomplete, and CreateFramebufferForView would then return false.
        GLES_CHK(GL().glRenderbufferStorageOES(GL_RENDERBUFFER_OES, surface.depthFormat, int(surface.width), int(surface.height)));
        GLES_CHK(GL().glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                                   surface.depthRenderbuffer));
    }
}

// Frees the GL objects but keeps the surface's formats, so CreateFramebufferForView can rebuild
// from the same structure. The names are zeroed, so a second call finds nothing to delete. Needs
// the context to be still there.
void DestroySurfaceBuffers(GLSurface& surface)
{
    if (GetGLContextKind() == kGLContextNone || GL().glDeleteRenderbuffersOES == nullptr)
        return;
    if (surface.framebuffer)
    {
        GLES_CHK(GL().glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0));
        GLES_CHK(GL().glDeleteFramebuffersOES(1, &surface.framebuffer));
    }
    if (surface.colorRenderbuffer)
        GLES_CHK(GL().glDeleteRenderbuffersOES(1, &surface.colorRenderbuffer));
    if (surface.depthRenderbuffer)
        GLES_CHK(GL().glDeleteRenderbuffersOES(1, &surface.depthRenderbuffer));
    surface.framebuffer = 0;
    surface.colorRenderbuffer = 0;
    surface.depthRenderbuffer = 0;
    SetScreenFramebuffer(0);
}

void UpdateRenderManagerWindowRect()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(0, 0, gSurface.width, gSurface.height));
}

GfxDevice* CreateGraphicsWindowForHost()
{
    int width = 0, height = 0, api = 0;
    if (!CreateSurfaceAndContext(width, height, api))
        return nullptr;
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetScreenSize(width, height);
    UpdateRenderManagerWindowRect();
    if (api != 1)
        return nullptr;
    return CreateGfxDevice();
}

void InstallHostGraphicsWindow()
{
    SetGraphicsHostFunctions(CreateGraphicsWindowForHost, PresentSurface);
}

// The buffers go first: deleting them takes a live context, and DestroySurfaceBuffers returns at
// once when there is none.
void DestroyGraphicsWindow()
{
    DestroySurfaceBuffers(gSurface);
    DestroyGLContext();
    gSurfaceCreated = false;
}

// The order matters. A pending screenshot is taken while the frame is whole, then depth and
// stencil are given up, and the swap comes last because the back buffer's content is not defined
// after it. During a turn the method returns before all of this, so a pending screenshot waits for
// the next frame that is presented.
void PresentSurface()
{
    if (gRotationInProgress)
        return;
    if (gScreenshotHooks.IsScreenshotPending && gScreenshotHooks.IsScreenshotPending())
    {
        GLint previous = 0;
        GL().glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
        GLES_CHK(GL().glBindFramebufferOES(GL_FRAMEBUFFER_OES, gSurface.framebuffer));
        if (gScreenshotHooks.CaptureScreenshotNow)
            gScreenshotHooks.CaptureScreenshotNow();
        GLES_CHK(GL().glBindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(previous)));
    }
    // Depth and stencil are not needed after the frame: telling the GL saves
    // it from keeping them.
    if (gDiscardFramebuffer)
    {
        // The discard extension has separate names for the buffers of the window's own framebuffer
        // (GL_DEPTH_EXT) and those of a framebuffer object (GL_DEPTH_ATTACHMENT_OES); the wrong
        // set is a GL error.
        const bool window = GetGLContextKind() == kGLContextWindow;
        GLenum attachments[2];
        int count = 0;
        if (gSurface.depthFormat)
            attachments[count++] = window ? GL_DEPTH_EXT : GL_DEPTH_ATTACHMENT_OES;
        attachments[count++] = window ? GL_STENCIL_EXT : GL_STENCIL_ATTACHMENT_OES;
        GLint previous = 0;
        GL().glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
        GLES_CHK(GL().glBindFramebufferOES(GL_FRAMEBUFFER_OES, gSurface.framebuffer));
        GLES_CHK(gDiscardFramebuffer(GL_FRAMEBUFFER_OES, count, attachments));
        GLES_CHK(GL().glBindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(previous)));
    }
    // Headless there is nobody to show the frame to: it stays in the
    // framebuffer for read-back.
    const auto presentStart = std::chrono::steady_clock::now();
    const SwapResult swapped = SwapWindowBuffers();
    if (swapped == kSwapRefused)
        PrintConsoleMessage("failed to present renderbuffer (%s:%i)\n", "Classes/AppController", 370);
    // Headless, no swap ever waits for the driver: it would keep queueing
    // what every frame drew (memory grows without bound) and the frame
    // times would count only the submission. Finish the frame as a swap would.
    if (swapped == kSwapNoWindow)
        GL().glFinish();
    // Counts the swap and any glFinish, but not the screenshot or the discard. The sum grows until
    // TakePresentSeconds resets it: presents of 4 ms and 6 ms give 0.010, and the next reading
    // starts from 0.
    gPresentSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - presentStart).count();
}

double TakePresentSeconds()
{
    const double seconds = gPresentSeconds;
    gPresentSeconds = 0.0;
    return seconds;
}

bool ResolveMSAAToFramebuffer(unsigned, unsigned, unsigned, unsigned, unsigned)
{
    // No multisample framebuffers on this platform's GL.
    return false;
}

// Turns the view to the orientation the screen manager requests. A request for auto-rotation is
// replaced by the last allowed device orientation; while none has been recorded, nothing turns.
void UpdateInterfaceOrientation()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    int desired = screen->GetRequestedOrientation();
    if (desired == kAutoRotation)
        desired = gLastAutoRotation;
    if (desired == kScreenOrientationUnknown || desired == gCurrentOrientation)
        return;

    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishRendering();
    const int previous = gCurrentOrientation;
    SetViewBoundsForOrientation(desired);
    screen->SetScreenOrientation(desired);
    // Portrait and upside-down portrait share one shape, so only a change between portrait and
    // landscape needs new buffers.
    if (IsLandscape(desired) != IsLandscape(previous) && gSurfaceCreated)
    {
        DestroySurfaceBuffers(gSurface);
        CreateFramebufferForView(gSurface);
        screen->SetScreenSize(int(gSurface.width), int(gSurface.height));
        UpdateRenderManagerWindowRect();
        // Through the device when there is one: it skips a viewport it
        // believes in force, so it must hear of this one.
        if (GfxDevice* device = GetGfxDevicePtr())
            device->SetViewport(0, 0, int(gSurface.width), int(gSurface.height));
        else
            GL().glViewport(0, 0, int(gSurface.width), int(gSurface.height));
        // Two frames are run at the new size with presenting held back. The PresentSurface after
        // the flag is cleared is the first to show the turned view.
        gRotationInProgress = true;
        RunPlayerFrame();
        RunPlayerFrame();
        if (GfxDevice* device = GetGfxDevicePtr())
            device->FinishRendering();
        gRotationInProgress = false;
        PresentSurface();
    }
    gCurrentOrientation = desired;
}

// With a fixed orientation requested, the answer is yes for that one alone and nothing is
// recorded. With auto-rotation, the screen manager's permissions are asked first.
bool ShouldAutorotateToInterfaceOrientation(int interfaceOrientation)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return false;
    const int number = InterfaceOrientationNumber(interfaceOrientation);
    if (screen->GetRequestedOrientation() != kAutoRotation)
        return number == screen->GetRequestedOrientation();
    if (!screen->IsOrientationAllowed(InterfaceOrientationMaskBit(interfaceOrientation)))
        return false;
    // Recorded even when the answer below is no, so UpdateInterfaceOrientation can still make the
    // turn itself. That happens with OS auto-rotation off: once the surface is created,
    // gOrientationNotificationSent is true and only a forced auto-rotation is answered yes.
    gLastAutoRotation = number;
    return GetForceAutorotation() || UseOSAutorotation() || !gOrientationNotificationSent;
}

// Changes only the current orientation; the buffers keep their old shape until
// DidRotateFromInterfaceOrientation. A request for this same orientation then makes
// UpdateInterfaceOrientation return early, with no second turn.
void WillRotateToInterfaceOrientation(int interfaceOrientation)
{
    gCurrentOrientation = InterfaceOrientationNumber(interfaceOrientation);
}

void DidRotateFromInterfaceOrientation(int fromInterfaceOrientation)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetScreenOrientation(gCurrentOrientation);
    const int from = InterfaceOrientationNumber(fromInterfaceOrientation);
    // A forced auto-rotation rebuilds the buffers even when the shape stays the same, as from
    // portrait to upside down. The flag is cleared below, so it counts for one turn.
    if ((IsLandscape(from) != IsLandscape(gCurrentOrientation) || GetForceAutorotation()) && gSurfaceCreated)
    {
        SetViewBoundsForOrientation(gCurrentOrientation);
        DestroySurfaceBuffers(gSurface);
        CreateFramebufferForView(gSurface);
        UpdateRenderManagerWindowRect();
    }
    SetForceAutorotation(false);
}
