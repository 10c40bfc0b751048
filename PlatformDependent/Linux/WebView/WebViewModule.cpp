// The web view module's side (libvexel_webview.so): pages in a GTK window
// of their own, drawn by WebKitGTK. The player loads it for its first page.
#include "PlatformDependent/Linux/WebView/WebViewModule.h"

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
#include <string>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
    // GTK is tried once in a process: after a failure EnsureGtk repeats the stored error and makes
    // no second attempt.
    enum GtkState
    {
        kGtkUntried,
        kGtkReady,
        kGtkFailed
    };
    GtkState gGtk = kGtkUntried;
    // Settled by the first EnsureGtk and shared by all pages: it decides which kind of window Show
    // makes.
    bool gHeadless = false;
    std::string gGtkError;
    // The system's code when the private server's process was refused:
    // gGtkError is then what was being started. The player reads it.
    int gGtkStartError = 0;
    pid_t gXServer = 0;

    // A private X server for the offscreen window: the display it took, or
    // empty with the reason (and, for a refused process, the system's code
    // in startError). It ends with this process.
    std::string StartPrivateXServer(std::string& error, int& startError)
    {
        int fds[2];
        // The server reports its display number through this pipe. O_CLOEXEC closes both ends on
        // an exec, so programs started later do not inherit them; the duplicate made in the child
        // lacks the flag and stays open.
        if (pipe2(fds, O_CLOEXEC) != 0)
        {
            error = "no pipe for the X server";
            return std::string();
        }
        const pid_t parent = getpid();
        const pid_t pid = fork();
        // Kept at once, because the close below may change errno before the failure is reported.
        const int forkError = errno;
        if (pid == 0)
        {
            // The signal covers a parent that ends after this call. One that ended earlier would
            // send none, so the getppid test catches that gap: the child then has another parent
            // and leaves.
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
            // With -displayfd the server picks a free display itself and writes its number to the
            // descriptor, so none has to be guessed here. With -noreset it does not reset when its
            // last client leaves.
            execlp("Xvfb", "Xvfb", "-displayfd", number, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            // Reached only when the exec failed. _exit skips the exit handlers and buffered output
            // copied from the parent, and closing the pipe gives the parent its end of file.
            _exit(127);
        }
        // Must come before the read loop: while the parent holds a write end itself, a server that
        // dies without an answer gives no end of file, and the read would wait for ever.
        close(fds[1]);
        if (pid < 0)
        {
            close(fds[0]);
            // The web view fails alone, as it does without the server.
            error = "the X server (Xvfb)";
            startError = forkError;
            return std::string();
        }
        std::string display;
        char c = 0;
        // Takes the number up to the line's end: "99" and a newline make the display ":99". An end
        // of file before any digit leaves the string empty, which is the sign that the server did
        // not start.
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

    bool EnsureGtk(bool headlessPlayer, std::string& error, int& startError)
    {
        if (gGtk == kGtkReady)
            return true;
        if (gGtk == kGtkFailed)
        {
            error = gGtkError;
            startError = gGtkStartError;
            return false;
        }
        // Marked as failed before the attempt, so each early return below leaves that state
        // behind; only reaching the end makes it ready.
        gGtk = kGtkFailed;
        // The window goes where the game's is; a headless player, or one
        // with no display, gets an offscreen window on a server of its own.
        gHeadless = headlessPlayer || getenv("DISPLAY") == nullptr;
        if (gHeadless)
        {
            const std::string display = StartPrivateXServer(gGtkError, gGtkStartError);
            if (display.empty())
            {
                error = gGtkError;
                startError = gGtkStartError;
                return false;
            }
            // GTK finds its server through DISPLAY, so this must precede gtk_init_check. The 1
            // replaces a value already set, as for a headless player on a desktop, and the change
            // holds for the whole process.
            setenv("DISPLAY", display.c_str(), 1);
        }
        // Software drawing in the web process: no GPU is needed or assumed.
        // The DMA-buffer renderer would also open the process's EGL display,
        // the game's own, and terminate it when it finds no GPU there: the
        // game's context would be gone.
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        // The last argument, 0, keeps a value that is already in the environment, so these
        // settings can be chosen from outside.
        setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
        setenv("NO_AT_BRIDGE", "1", 0);
        // Has to be called before GTK opens its display. With X11 alone allowed, GTK uses DISPLAY
        // even in a Wayland session.
        gdk_set_allowed_backends("x11");
        // Unlike gtk_init, this returns false when no display opens instead of ending the process,
        // so only the web page fails.
        if (!gtk_init_check(nullptr, nullptr))
        {
            gGtkError = "GTK could not open the display " + std::string(getenv("DISPLAY") ? getenv("DISPLAY") : "");
            error = gGtkError;
            return false;
        }
        gGtk = kGtkReady;
        return true;
    }

    double Seconds()
    {
        // The steady clock does not jump when the system time is set, so time-outs measured with
        // it stay true.
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // Cuts the text to outSize - 1 bytes and ends it with a zero: with outSize 4, "hello" becomes
    // "hel". Null text gives an empty string, and a missing or zero-sized buffer is left alone.
    void CopyText(const char* text, char* out, size_t outSize)
    {
        if (out == nullptr || outSize == 0)
            return;
        const size_t length = text ? std::min(strlen(text), outSize - 1) : 0;
        if (length)
            memcpy(out, text, length);
        out[length] = '\0';
    }
}

// One page and its widgets. The widgets stay null from Create until a Show gets GTK ready, so code
// that uses one tests it first. The signal handlers hold a plain pointer to this struct, so they
// must be disconnected before it is deleted.
struct VexelWebPage
{
    VexelWebPageCallbacks callbacks = {};
    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr;
    WebKitWebView* web = nullptr;
    GtkWidget* button = nullptr;
    // In order: load-changed and load-failed on the web view, clicked on the button. Destroy must
    // disconnect each from the widget it was connected to.
    gulong handlers[3] = {};

    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer user)
    {
        VexelWebPage* page = static_cast<VexelWebPage*>(user);
        // Redirects and commits are not passed on. WebKitGTK also sends the finished event after a
        // load that failed, so didFinishLoad can follow didFailLoad.
        if (event == WEBKIT_LOAD_STARTED && page->callbacks.didStartLoad)
            page->callbacks.didStartLoad(page->callbacks.user);
        else if (event == WEBKIT_LOAD_FINISHED && page->callbacks.didFinishLoad)
            page->callbacks.didFinishLoad(page->callbacks.user);
    }
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer user)
    {
        // A load replaced by the next one is no failure to show.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
            return FALSE;
        VexelWebPage* page = static_cast<VexelWebPage*>(user);
        if (page->callbacks.didFailLoad)
            page->callbacks.didFailLoad(page->callbacks.user, error && error->message ? error->message : "unknown error");
        // Our own error page takes the place of the engine's.
        return TRUE;
    }
    // Serves both the button's click and the window's delete handler, which has no button to pass;
    // the first argument is therefore left unused.
    static void OnClose(GtkButton*, gpointer user)
    {
        VexelWebPage* page = static_cast<VexelWebPage*>(user);
        if (page->callbacks.close)
            page->callbacks.close(page->callbacks.user);
    }
};

namespace
{
    // Touches no GTK, so a page can exist before any display is open. The callbacks are copied,
    // and null ones leave every callback empty, which the handlers test for.
    VexelWebPage* Create(const VexelWebPageCallbacks* callbacks)
    {
        VexelWebPage* page = new VexelWebPage();
        if (callbacks)
            page->callbacks = *callbacks;
        return page;
    }

    void Destroy(VexelWebPage* page)
    {
        if (page == nullptr)
            return;
        if (page->window)
        {
            // The handlers go first, so that no signal raised while the window comes down calls
            // the player about a page being deleted. Destroying the window takes the widgets
            // inside it along.
            g_signal_handler_disconnect(page->web, page->handlers[0]);
            g_signal_handler_disconnect(page->web, page->handlers[1]);
            g_signal_handler_disconnect(page->button, page->handlers[2]);
            gtk_widget_destroy(page->window);
        }
        delete page;
    }

    int Show(VexelWebPage* page, VexelWebPageFrame pageFrame, VexelWebPageFrame buttonFrame, int windowWidth, int windowHeight,
             int headless, char* error, size_t errorSize, int* startError)
    {
        std::string reason;
        int refused = 0;
        // The headless argument counts only in the first call that sets up GTK; later pages follow
        // gHeadless, whatever they pass.
        if (!EnsureGtk(headless != 0, reason, refused))
        {
            CopyText(reason.c_str(), error, errorSize);
            if (startError != nullptr)
                *startError = refused;
            return 0;
        }
        // The widgets are built once. Later calls only move and resize them, so a page that was
        // hidden comes back with its content.
        if (page->window == nullptr)
        {
            page->window = gHeadless ? gtk_offscreen_window_new() : gtk_window_new(GTK_WINDOW_TOPLEVEL);
            if (!gHeadless)
            {
                gtk_window_set_title(GTK_WINDOW(page->window), "Web page");
                gtk_window_set_resizable(GTK_WINDOW(page->window), FALSE);
                // Closing the window is the Close button.
                g_signal_connect(page->window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer user) -> gboolean {
                                     VexelWebPage::OnClose(nullptr, user);
                                     // TRUE stops GTK's own answer, which would destroy the window
                                     // while the page still points to it and its widgets.
                                     return TRUE;
                                 }),
                                 page);
            }
            page->fixed = gtk_fixed_new();
            gtk_container_add(GTK_CONTAINER(page->window), page->fixed);
            page->web = WEBKIT_WEB_VIEW(webkit_web_view_new());
            WebKitSettings* settings = webkit_web_view_get_settings(page->web);
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
            // White behind the page, as the page's own background until it draws.
            GdkRGBA white = {1.0, 1.0, 1.0, 1.0};
            webkit_web_view_set_background_color(page->web, &white);
            page->button = gtk_button_new_with_label("Close");
            gtk_fixed_put(GTK_FIXED(page->fixed), GTK_WIDGET(page->web), pageFrame.x, pageFrame.y);
            gtk_fixed_put(GTK_FIXED(page->fixed), page->button, buttonFrame.x, buttonFrame.y);
            page->handlers[0] = g_signal_connect(page->web, "load-changed", G_CALLBACK(VexelWebPage::OnLoadChanged), page);
            page->handlers[1] = g_signal_connect(page->web, "load-failed", G_CALLBACK(VexelWebPage::OnLoadFailed), page);
            page->handlers[2] = g_signal_connect(page->button, "clicked", G_CALLBACK(VexelWebPage::OnClose), page);
        }
        else
        {
            gtk_fixed_move(GTK_FIXED(page->fixed), GTK_WIDGET(page->web), pageFrame.x, pageFrame.y);
            gtk_fixed_move(GTK_FIXED(page->fixed), page->button, buttonFrame.x, buttonFrame.y);
        }
        // At least one pixel each way, for a frame that was rounded to 0: GTK reads -1 as no size
        // set and rejects anything lower.
        gtk_widget_set_size_request(GTK_WIDGET(page->web), std::max(1, pageFrame.width), std::max(1, pageFrame.height));
        gtk_widget_set_size_request(page->button, std::max(1, buttonFrame.width), std::max(1, buttonFrame.height));
        gtk_window_set_default_size(GTK_WINDOW(page->window), windowWidth, windowHeight);
        // A window that cannot be resized takes its size from what its content asks for, not from
        // the default size, so the container asks for the full window.
        gtk_widget_set_size_request(page->fixed, windowWidth, windowHeight);
        gtk_widget_show_all(page->window);
        return 1;
    }

    // One turn of GTK's default main context without blocking: 1 when something was handled, 0
    // when nothing was due or GTK is not ready. Callers go on at 1 and may sleep at 0.
    int Iterate()
    {
        return gGtk == kGtkReady && g_main_context_iteration(nullptr, FALSE) ? 1 : 0;
    }

    // Done and ok are separate: a script that fails sets done alone, which ends the wait at once
    // instead of at the time-out.
    struct TextRequest
    {
        bool done = false;
        bool ok = false;
        std::string text;
    };

    // Runs from inside an iteration of the main context, on the thread that waits in PageText, so
    // the request needs no lock.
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

    int PageText(VexelWebPage* page, double timeoutSeconds, char** text)
    {
        *text = nullptr;
        if (page == nullptr || page->web == nullptr)
            return 0;
        // The answer may come after the time-out: the request outlives it.
        auto request = std::make_shared<TextRequest>();
        // This call owns one reference and the callback owns the other through the heap copy,
        // which it deletes. After a time-out the late answer still writes into a live request, and
        // the last owner frees it.
        auto* held = new std::shared_ptr<TextRequest>(request);
        webkit_web_view_evaluate_javascript(
            page->web, "document.body ? document.body.innerText : ''", -1, nullptr, nullptr, nullptr,
            [](GObject* object, GAsyncResult* result, gpointer user) {
                auto* holder = static_cast<std::shared_ptr<TextRequest>*>(user);
                OnText(object, result, holder->get());
                delete holder;
            },
            held);
        const double end = Seconds() + timeoutSeconds;
        // Each turn handles whatever GTK event is due, not just the answer, so load and close
        // callbacks can reach the player during this wait.
        while (!request->done)
        {
            if (Seconds() > end)
                return 0;
            if (!Iterate())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!request->ok)
            return 0;
        *text = g_strdup(request->text.c_str());
        // The caller owns this copy and returns it through the table's freeing entry, whose g_free
        // matches g_strdup.
        return 1;
    }

    // The entries are matched to the table's fields by position, so their order must follow the
    // declaration in WebViewModule.h. The player compares the version, which comes first, before
    // it calls any of them.
    const VexelWebViewModuleTable kTable = {
        kWebViewModuleVersion,
        Create,
        Destroy,
        Show,
        [](VexelWebPage* page) {
            // Hiding keeps the widgets and the loaded page for the next Show.
            if (page->window)
                gtk_widget_hide(page->window);
        },
        [] { return int(gHeadless); },
        [](VexelWebPage* page, const char* url) {
            if (page->web)
                webkit_web_view_load_uri(page->web, url);
        },
        [](VexelWebPage* page, const char* html, const char* failedURL) {
            if (page->web)
                webkit_web_view_load_alternate_html(page->web, html, failedURL, nullptr);
        },
        [](const VexelWebPage* page) { return page->web && webkit_web_view_is_loading(page->web) ? 1 : 0; },
        [](const VexelWebPage* page, char* text, size_t textSize) {
            // Null, from a page without widgets or a view that has no address yet, becomes an
            // empty string in CopyText.
            CopyText(page->web ? webkit_web_view_get_uri(page->web) : nullptr, text, textSize);
        },
        [](const VexelWebPage* page, char* text, size_t textSize) {
            CopyText(page->web ? webkit_web_view_get_title(page->web) : nullptr, text, textSize);
        },
        PageText,
        [](char* text) { g_free(text); },
        [](VexelWebPage* page) {
            // Emits the same signal as a real click, so the close callback is reached through
            // OnClose.
            if (page->button)
                gtk_button_clicked(GTK_BUTTON(page->button));
        },
        Iterate,
    };
}

// C linkage keeps the name unmangled, so the player can look it up in the loaded library, and
// default visibility keeps it exported. The table is static: the pointer holds as long as the
// module stays loaded.
extern "C" __attribute__((visibility("default"))) const VexelWebViewModuleTable* VexelWebViewModule()
{
    return &kTable;
}
