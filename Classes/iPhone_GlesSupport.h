#pragma once
// The host's drawing surface: the window (or the headless view), its GL
// context, the framebuffer the engine draws into, presentation, and the
// interface orientation when the engine rather than the system turns the view.

class GfxDevice;

struct GLSurface
{
    unsigned colorFormat = 0;  // GL_RGBA8_OES or GL_RGB565_OES
    unsigned depthFormat = 0;  // GL_DEPTH_COMPONENT16_OES; 0 for none
    unsigned framebuffer = 0;
    unsigned colorRenderbuffer = 0;
    unsigned depthRenderbuffer = 0;
    int samples = 0;
    unsigned msaaFramebuffer = 0;
    unsigned msaaColorRenderbuffer = 0;
    unsigned msaaDepthRenderbuffer = 0;
    float width = 0.0f;
    float height = 0.0f;
};

GLSurface& GetMainGLSurface();
// The render manager's window follows the surface: at start-up once the
// managers exist, and whenever the surface is made again at a new size.
void UpdateRenderManagerWindowRect();

// What the window is made as: the size in points the player sees and whether
// it is a window or a headless view. When the data asks for a landscape
// orientation, a wide size is the main screen turned on its side.
void SetMainScreenRequest(int width, int height, bool headless);
// The main screen in points as the window opened (a window the screen could
// not hold opens smaller, of the same shape); 0 x 0 before it opens.
void GetMainScreenSize(int& width, int& height);

// Window, view, context and surface. False when there is no context or the
// surface has no complete framebuffer.
bool CreateSurfaceAndContext(int& width, int& height, int& api);
// The framebuffer and its buffers at the view's current size. False when the
// colour storage was refused or the framebuffer is incomplete.
bool CreateFramebufferForView(GLSurface& surface);
void CreateDepthAndMultisampleBuffers(GLSurface& surface);
void DestroySurfaceBuffers(GLSurface& surface);

// The surface, context and device for engine start-up (installed as the
// platform's CreateGraphicsWindow); null on failure.
GfxDevice* CreateGraphicsWindowForHost();
// Installs the two functions above as the platform's window and present.
void InstallHostGraphicsWindow();
// Buffers, context and window go (the delegate's dealloc).
void DestroyGraphicsWindow();

void ProbeGLExtensions();
void PresentSurface();
// Seconds spent showing frames (the window's swap or put, or headless the
// wait for the frame to finish) since the last call.
double TakePresentSeconds();
bool ResolveMSAAToFramebuffer(unsigned targetFramebuffer, unsigned colorTexture, unsigned colorRenderbuffer,
                              unsigned depthTexture, unsigned depthRenderbuffer);
// After every frame: turns the view to the orientation the screen manager
// asks for.
void UpdateInterfaceOrientation();

// The view controller's autorotation questions, with the system's
// interface orientations 1 to 4.
bool ShouldAutorotateToInterfaceOrientation(int interfaceOrientation);
void WillRotateToInterfaceOrientation(int interfaceOrientation);
void DidRotateFromInterfaceOrientation(int fromInterfaceOrientation);

float GetContentScale();
void SetContentScale(float scale);
int GetSurfaceSamples();
int GetCurrentInterfaceOrientation();
// The view's bounds in points for the current orientation.
void GetViewBounds(int& width, int& height);

// Screenshots taken at present: the screenshot service installs these.
struct ScreenshotHooks
{
    bool (*IsScreenshotPending)() = nullptr;
    void (*CaptureScreenshotNow)() = nullptr;
};
void SetScreenshotHooks(const ScreenshotHooks& hooks);
