/*
 * Shows a web page for the game by passing each call on to a table of functions from a module
 * loaded at run time. Show loads the module and creates the page; until that has worked, the other
 * calls do nothing or give empty answers. Events come back through plain functions that turn the
 * user pointer into the delegate. Calls that may run GTK code hold a KeepGameGLCurrent, which
 * notes the current GL context and asks for it again at the end. The page moves on only while the
 * module is iterated, so the player must keep calling PumpWebPageEvents.
 */
#include "PlatformDependent/Linux/WebView/WebPageView.h"
#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/PlatformModule.h"
#include "PlatformDependent/Linux/WebView/WebViewModule.h"
#include "PlatformDependent/Linux/XConnections.h"
#include "Runtime/Threads/StartRefusal.h"

#include <EGL/egl.h>
#include <SDL2/SDL.h>

#include <chrono>
#include <thread>

namespace
{
    // The module last loaded, whose events the player pumps; null before
    // the first page is shown.
    const VexelWebViewModuleTable* gModule = nullptr;

    // Asked for by every view made, so that a module that could not be
    // loaded is tried again by the next.
    const VexelWebViewModuleTable* LoadWebViewModule(std::string& error)
    {
        void* entry = LoadPlatformModule(VEXEL_WEBVIEW_MODULE_FILE, VEXEL_WEBVIEW_MODULE_ENTRY, error);
        if (entry == nullptr)
            return nullptr;
        const VexelWebViewModuleTable* table = reinterpret_cast<VexelWebViewModuleEntry>(entry)();
        // The version is compared before any function in the table is called, since another
        // version may lay the table out differently. gModule is set only after this, so the pump
        // never iterates a table that was turned down.
        if (table == nullptr || table->version != kWebViewModuleVersion)
        {
            error = std::string("the module ") + VEXEL_WEBVIEW_MODULE_FILE + " is of another version than the player";
            return nullptr;
        }
        gModule = table;
        return gModule;
    }

    // GTK and the web view may make a GL context of their own current while
    // they set up or draw; the game's context must be the current one again
    // before the game draws, or its frames go nowhere. GTK also puts in X
    // handlers of its own as it starts (its I/O handler ends the process):
    // the connections' policy takes them back.
    class KeepGameGLCurrent
    {
    public:
        // SDL is asked only while its video part runs; the EGL handles are read either way, for a
        // context that SDL does not know.
        KeepGameGLCurrent()
            : m_Window(SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetCurrentWindow() : nullptr),
              m_SDLContext(SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetCurrentContext() : nullptr),
              m_Display(eglGetCurrentDisplay()), m_Context(eglGetCurrentContext()), m_Draw(eglGetCurrentSurface(EGL_DRAW)),
              m_Read(eglGetCurrentSurface(EGL_READ))
        {
        }
        ~KeepGameGLCurrent()
        {
            ReclaimXErrorHandlers();
            if (m_Window && m_SDLContext)
                SDL_GL_MakeCurrent(m_Window, m_SDLContext);
            else if (m_Context != EGL_NO_CONTEXT)
                eglMakeCurrent(m_Display, m_Draw, m_Read, m_Context);
        }

    private:
        SDL_Window* m_Window;
        SDL_GLContext m_SDLContext;
        EGLDisplay m_Display;
        EGLContext m_Context;
        EGLSurface m_Draw;
        EGLSurface m_Read;
    };

    int Pixels(float v)
    {
        // Adding a half before the cast rounds a coordinate of 0 or more to the nearest pixel:
        // 10.4 gives 10 and 10.5 gives 11.
        return int(v + 0.5f);
    }

    void DidStartLoad(void* user)
    {
        static_cast<WebPageViewDelegate*>(user)->WebPageDidStartLoad();
    }
    void DidFinishLoad(void* user)
    {
        static_cast<WebPageViewDelegate*>(user)->WebPageDidFinishLoad();
    }
    void DidFailLoad(void* user, const char* description)
    {
        // A std::string cannot be built from a null pointer, so a missing description becomes an
        // empty one.
        static_cast<WebPageViewDelegate*>(user)->WebPageDidFailLoad(description ? description : "");
    }
    void Close(void* user)
    {
        static_cast<WebPageViewDelegate*>(user)->WebPageClose();
    }

    // Room for an address or a title with its ending zero; the module cuts longer text to 4095
    // bytes.
    const size_t kTextSize = 4096;
}

WebPageView::WebPageView(WebPageViewDelegate& delegate) : m_Delegate(delegate)
{
}

WebPageView::~WebPageView()
{
    if (m_Page)
    {
        KeepGameGLCurrent keep;
        m_Module->destroy(m_Page);
    }
}

bool WebPageView::IsHeadless() const
{
    // False until this view has loaded the module. After that the answer is the module's, one for
    // all pages, settled when the first show sets up GTK.
    return m_Module && m_Module->isHeadless() != 0;
}

bool WebPageView::Show(const WebPageRect& page, const WebPageRect& button, float screenWidth, float screenHeight,
                       int windowWidth, int windowHeight, std::string& error)
{
    KeepGameGLCurrent keep;
    // A failed load leaves m_Module null, so the next Show tries again. When only the show further
    // down fails, the module and the page are kept and used again.
    if (m_Module == nullptr)
    {
        m_Module = LoadWebViewModule(error);
        if (m_Module == nullptr)
            return false;
        // The module copies this struct in create, so it may be a local; the delegate it points to
        // must live until the page is destroyed.
        const VexelWebPageCallbacks callbacks = {&m_Delegate, DidStartLoad, DidFinishLoad, DidFailLoad, Close};
        m_Page = m_Module->create(&callbacks);
    }
    // Points become pixels on each axis by itself: a screen 480 points wide in a window of 960
    // pixels gives sx = 2, so x = 10 and width = 300 become 20 and 600. A screen size of 0 keeps
    // the scale at 1 instead of dividing by zero.
    const float sx = screenWidth > 0.0f ? float(windowWidth) / screenWidth : 1.0f;
    const float sy = screenHeight > 0.0f ? float(windowHeight) / screenHeight : 1.0f;
    m_PageFrame.x = page.x * sx;
    m_PageFrame.y = page.y * sy;
    m_PageFrame.width = page.width * sx;
    m_PageFrame.height = page.height * sy;
    // The module gets whole pixels, while m_PageFrame keeps the unrounded values for GetPageFrame.
    const VexelWebPageFrame pageFrame = {Pixels(m_PageFrame.x), Pixels(m_PageFrame.y), Pixels(m_PageFrame.width),
                                         Pixels(m_PageFrame.height)};
    const VexelWebPageFrame buttonFrame = {Pixels(button.x * sx), Pixels(button.y * sy), Pixels(button.width * sx),
                                           Pixels(button.height * sy)};
    char reason[1024] = "";
    int startError = 0;
    if (!m_Module->show(m_Page, pageFrame, buttonFrame, windowWidth, windowHeight, GetGLContextKind() != kGLContextWindow,
                       reason, sizeof reason, &startError))
    {
        // The page fails alone, as it does without the server.
        error = startError != 0 ? ReadStartRefusal(reason, startError).Text() : reason;
        return false;
    }
    m_Shown = true;
    return true;
}

void WebPageView::Hide()
{
    KeepGameGLCurrent keep;
    if (m_Page)
        m_Module->hide(m_Page);
    m_Shown = false;
}

void WebPageView::LoadURL(const std::string& url)
{
    KeepGameGLCurrent keep;
    // An address given before Show has made the page is dropped, not kept for later, so Show comes
    // first.
    if (m_Page)
        m_Module->loadURL(m_Page, url.c_str());
}

void WebPageView::LoadHTML(const std::string& html, const std::string& failedURL)
{
    KeepGameGLCurrent keep;
    if (m_Page)
        m_Module->loadHTML(m_Page, html.c_str(), failedURL.c_str());
}

bool WebPageView::IsLoading() const
{
    return m_Page && m_Module->isLoading(m_Page) != 0;
}

std::string WebPageView::GetURI() const
{
    char text[kTextSize] = "";
    if (m_Page)
        m_Module->uri(m_Page, text, sizeof text);
    return text;
}

std::string WebPageView::GetTitle() const
{
    char text[kTextSize] = "";
    if (m_Page)
        m_Module->title(m_Page, text, sizeof text);
    return text;
}

bool WebPageView::GetPageText(std::string& text, double timeoutSeconds)
{
    KeepGameGLCurrent keep;
    if (m_Page == nullptr)
        return false;
    char* answer = nullptr;
    if (!m_Module->pageText(m_Page, timeoutSeconds, &answer))
        return false;
    // The text is copied before the buffer is given back, and the module frees what the module
    // allocated.
    text = answer ? answer : "";
    m_Module->freeText(answer);
    return true;
}

void WebPageView::PressClose()
{
    KeepGameGLCurrent keep;
    if (m_Page)
        m_Module->pressClose(m_Page);
}

void PumpWebPageEvents()
{
    if (gModule == nullptr)
        return;
    KeepGameGLCurrent keep;
    // At most 64 turns a call, so a busy page cannot hold a frame for ever; what is left waits for
    // the next call.
    for (int i = 0; i < 64 && gModule->iterate(); ++i)
    {
    }
}

bool WaitForWebPage(const std::function<bool()>& done, double timeoutSeconds)
{
    KeepGameGLCurrent keep;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // time-out of 0.
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // The short sleep keeps the wait from spinning when no event was due. With no module
        // loaded the loop only sleeps and tests the condition.
        if (gModule == nullptr || !gModule->iterate())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
