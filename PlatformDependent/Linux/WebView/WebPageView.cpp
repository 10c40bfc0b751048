#include "PlatformDependent/Linux/WebView/WebPageView.h"
#include "PlatformDependent/Linux/GLContext.h"

#include <EGL/egl.h>
#include <SDL2/SDL.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
    enum GtkState
    {
        kGtkUntried,
        kGtkReady,
        kGtkFailed
    };
    GtkState gGtk = kGtkUntried;
    bool gHeadless = false;
    std::string gGtkError;
    pid_t gXServer = 0;

    // A private X server for the offscreen window: the display it took, or
    // empty with the reason. It ends with this process.
    std::string StartPrivateXServer(std::string& error)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
        {
            error = "no pipe for the X server";
            return std::string();
        }
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            // The write end survives the exec: the server writes its display there.
            const int fd = dup(fds[1]);
            char number[16];
            snprintf(number, sizeof number, "%d", fd);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0)
            {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", number, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0)
        {
            close(fds[0]);
            error = "the X server could not be started";
            return std::string();
        }
        std::string display;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            display += c;
        close(fds[0]);
        if (display.empty())
        {
            waitpid(pid, nullptr, WNOHANG);
            error = "Xvfb did not start (is it installed?)";
            return std::string();
        }
        gXServer = pid;
        return ":" + display;
    }

    bool EnsureGtk(std::string& error)
    {
        if (gGtk == kGtkReady)
            return true;
        if (gGtk == kGtkFailed)
        {
            error = gGtkError;
            return false;
        }
        gGtk = kGtkFailed;
        // The window goes where the game's is; a headless player, or one
        // with no display, gets an offscreen window on a server of its own.
        gHeadless = GetGLContextKind() != kGLContextWindow || getenv("DISPLAY") == nullptr;
        if (gHeadless)
        {
            const std::string display = StartPrivateXServer(gGtkError);
            if (display.empty())
            {
                error = gGtkError;
                return false;
            }
            setenv("DISPLAY", display.c_str(), 1);
        }
        // Software drawing in the web process: no GPU is needed or assumed.
        // The DMA-buffer renderer would also open the process's EGL display,
        // the game's own, and terminate it when it finds no GPU there: the
        // game's context would be gone.
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
        setenv("NO_AT_BRIDGE", "1", 0);
        gdk_set_allowed_backends("x11");
        if (!gtk_init_check(nullptr, nullptr))
        {
            gGtkError = "GTK could not open the display " + std::string(getenv("DISPLAY") ? getenv("DISPLAY") : "");
            error = gGtkError;
            return false;
        }
        gGtk = kGtkReady;
        return true;
    }

    // GTK and the web view may make a GL context of their own current while
    // they set up or draw; the game's context must be the current one again
    // before the game draws, or its frames go nowhere.
    class KeepGameGLCurrent
    {
    public:
        KeepGameGLCurrent()
            : m_Window(SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetCurrentWindow() : nullptr),
              m_SDLContext(SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetCurrentContext() : nullptr),
              m_Display(eglGetCurrentDisplay()), m_Context(eglGetCurrentContext()), m_Draw(eglGetCurrentSurface(EGL_DRAW)),
              m_Read(eglGetCurrentSurface(EGL_READ))
        {
        }
        ~KeepGameGLCurrent()
        {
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

    double Seconds()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
}

struct WebPageView::Widgets
{
    WebPageView* owner = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr;
    WebKitWebView* web = nullptr;
    GtkWidget* button = nullptr;
    gulong handlers[3] = {};

    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer user)
    {
        Widgets* w = static_cast<Widgets*>(user);
        if (event == WEBKIT_LOAD_STARTED)
            w->owner->m_Delegate.WebPageDidStartLoad();
        else if (event == WEBKIT_LOAD_FINISHED)
            w->owner->m_Delegate.WebPageDidFinishLoad();
    }
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer user)
    {
        // A load replaced by the next one is no failure to show.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
            return FALSE;
        Widgets* w = static_cast<Widgets*>(user);
        w->owner->m_Delegate.WebPageDidFailLoad(error && error->message ? error->message : "unknown error");
        // Our own error page takes the place of the engine's.
        return TRUE;
    }
    static void OnClose(GtkButton*, gpointer user)
    {
        static_cast<Widgets*>(user)->owner->m_Delegate.WebPageClose();
    }
};

WebPageView::WebPageView(WebPageViewDelegate& delegate) : m_Delegate(delegate)
{
}

WebPageView::~WebPageView()
{
    if (m_Widgets)
    {
        KeepGameGLCurrent keep;
        g_signal_handler_disconnect(m_Widgets->web, m_Widgets->handlers[0]);
        g_signal_handler_disconnect(m_Widgets->web, m_Widgets->handlers[1]);
        g_signal_handler_disconnect(m_Widgets->button, m_Widgets->handlers[2]);
        gtk_widget_destroy(m_Widgets->window);
        delete m_Widgets;
    }
}

bool WebPageView::IsHeadless() const
{
    return gHeadless;
}

bool WebPageView::Show(const WebPageRect& page, const WebPageRect& button, float screenWidth, float screenHeight,
                       int windowWidth, int windowHeight, std::string& error)
{
    KeepGameGLCurrent keep;
    if (!EnsureGtk(error))
        return false;
    const float sx = screenWidth > 0.0f ? float(windowWidth) / screenWidth : 1.0f;
    const float sy = screenHeight > 0.0f ? float(windowHeight) / screenHeight : 1.0f;
    m_PageFrame.x = page.x * sx;
    m_PageFrame.y = page.y * sy;
    m_PageFrame.width = page.width * sx;
    m_PageFrame.height = page.height * sy;
    auto pixels = [](float v) { return int(v + 0.5f); };
    if (m_Widgets == nullptr)
    {
        m_Widgets = new Widgets();
        m_Widgets->owner = this;
        m_Widgets->window = gHeadless ? gtk_offscreen_window_new() : gtk_window_new(GTK_WINDOW_TOPLEVEL);
        if (!gHeadless)
        {
            gtk_window_set_title(GTK_WINDOW(m_Widgets->window), "Web page");
            gtk_window_set_resizable(GTK_WINDOW(m_Widgets->window), FALSE);
            // Closing the window is the Close button.
            g_signal_connect(m_Widgets->window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer user) -> gboolean {
                                 Widgets::OnClose(nullptr, user);
                                 return TRUE;
                             }),
                             m_Widgets);
        }
        m_Widgets->fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(m_Widgets->window), m_Widgets->fixed);
        m_Widgets->web = WEBKIT_WEB_VIEW(webkit_web_view_new());
        WebKitSettings* settings = webkit_web_view_get_settings(m_Widgets->web);
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        // White behind the page, as the page's own background until it draws.
        GdkRGBA white = {1.0, 1.0, 1.0, 1.0};
        webkit_web_view_set_background_color(m_Widgets->web, &white);
        m_Widgets->button = gtk_button_new_with_label("Close");
        gtk_fixed_put(GTK_FIXED(m_Widgets->fixed), GTK_WIDGET(m_Widgets->web), pixels(m_PageFrame.x), pixels(m_PageFrame.y));
        gtk_fixed_put(GTK_FIXED(m_Widgets->fixed), m_Widgets->button, pixels(button.x * sx), pixels(button.y * sy));
        m_Widgets->handlers[0] = g_signal_connect(m_Widgets->web, "load-changed", G_CALLBACK(Widgets::OnLoadChanged), m_Widgets);
        m_Widgets->handlers[1] = g_signal_connect(m_Widgets->web, "load-failed", G_CALLBACK(Widgets::OnLoadFailed), m_Widgets);
        m_Widgets->handlers[2] = g_signal_connect(m_Widgets->button, "clicked", G_CALLBACK(Widgets::OnClose), m_Widgets);
    }
    else
    {
        gtk_fixed_move(GTK_FIXED(m_Widgets->fixed), GTK_WIDGET(m_Widgets->web), pixels(m_PageFrame.x), pixels(m_PageFrame.y));
        gtk_fixed_move(GTK_FIXED(m_Widgets->fixed), m_Widgets->button, pixels(button.x * sx), pixels(button.y * sy));
    }
    gtk_widget_set_size_request(GTK_WIDGET(m_Widgets->web), std::max(1, pixels(m_PageFrame.width)),
                                std::max(1, pixels(m_PageFrame.height)));
    gtk_widget_set_size_request(m_Widgets->button, std::max(1, pixels(button.width * sx)), std::max(1, pixels(button.height * sy)));
    gtk_window_set_default_size(GTK_WINDOW(m_Widgets->window), windowWidth, windowHeight);
    gtk_widget_set_size_request(m_Widgets->fixed, windowWidth, windowHeight);
    gtk_widget_show_all(m_Widgets->window);
    m_Shown = true;
    return true;
}

void WebPageView::Hide()
{
    KeepGameGLCurrent keep;
    if (m_Widgets)
        gtk_widget_hide(m_Widgets->window);
    m_Shown = false;
}

void WebPageView::LoadURL(const std::string& url)
{
    KeepGameGLCurrent keep;
    if (m_Widgets)
        webkit_web_view_load_uri(m_Widgets->web, url.c_str());
}

void WebPageView::LoadHTML(const std::string& html, const std::string& failedURL)
{
    KeepGameGLCurrent keep;
    if (m_Widgets)
        webkit_web_view_load_alternate_html(m_Widgets->web, html.c_str(), failedURL.c_str(), nullptr);
}

bool WebPageView::IsLoading() const
{
    return m_Widgets && webkit_web_view_is_loading(m_Widgets->web);
}

std::string WebPageView::GetURI() const
{
    const char* uri = m_Widgets ? webkit_web_view_get_uri(m_Widgets->web) : nullptr;
    return uri ? uri : "";
}

std::string WebPageView::GetTitle() const
{
    const char* title = m_Widgets ? webkit_web_view_get_title(m_Widgets->web) : nullptr;
    return title ? title : "";
}

namespace
{
    struct TextRequest
    {
        bool done = false;
        bool ok = false;
        std::string text;
    };

    void OnText(GObject* object, GAsyncResult* result, gpointer user)
    {
        TextRequest* request = static_cast<TextRequest*>(user);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
        if (value)
        {
            char* text = jsc_value_to_string(value);
            request->text = text ? text : "";
            request->ok = true;
            g_free(text);
            g_object_unref(value);
        }
        if (error)
            g_error_free(error);
        request->done = true;
    }
}

bool WebPageView::GetPageText(std::string& text, double timeoutSeconds)
{
    KeepGameGLCurrent keep;
    if (m_Widgets == nullptr)
        return false;
    // The answer may come after the time-out: the request outlives it.
    auto request = std::make_shared<TextRequest>();
    auto* held = new std::shared_ptr<TextRequest>(request);
    webkit_web_view_evaluate_javascript(
        m_Widgets->web, "document.body ? document.body.innerText : ''", -1, nullptr, nullptr, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer user) {
            auto* holder = static_cast<std::shared_ptr<TextRequest>*>(user);
            OnText(object, result, holder->get());
            delete holder;
        },
        held);
    if (!WaitForWebPage([&] { return request->done; }, timeoutSeconds) || !request->ok)
        return false;
    text = request->text;
    return true;
}

void WebPageView::PressClose()
{
    KeepGameGLCurrent keep;
    if (m_Widgets)
        gtk_button_clicked(GTK_BUTTON(m_Widgets->button));
}

void PumpWebPageEvents()
{
    if (gGtk != kGtkReady)
        return;
    KeepGameGLCurrent keep;
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i)
    {
    }
}

bool WaitForWebPage(const std::function<bool()>& done, double timeoutSeconds)
{
    KeepGameGLCurrent keep;
    const double end = Seconds() + timeoutSeconds;
    while (!done())
    {
        if (Seconds() > end)
            return false;
        if (gGtk != kGtkReady || !g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
