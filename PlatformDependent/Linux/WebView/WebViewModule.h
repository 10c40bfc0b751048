#pragma once
// The narrow interface between the player and its web view module
// (libvexel_webview.so), which alone links WebKitGTK and GTK: plain C types
// only. The player looks up VEXEL_WEBVIEW_MODULE_ENTRY and calls it for the
// table. Every call, and every callback, happens on the player's main
// thread; callbacks come only from inside a call (pumping events, loading).
#include <stddef.h>

#define VEXEL_WEBVIEW_MODULE_FILE "libvexel_webview.so"
#define VEXEL_WEBVIEW_MODULE_ENTRY "VexelWebViewModule"
// Raised whenever the table changes: a stale module is refused by it.
const int kWebViewModuleVersion = 2;

extern "C" {
typedef struct VexelWebPage VexelWebPage;

struct VexelWebPageCallbacks
{
    void* user;
    void (*didStartLoad)(void* user);
    void (*didFinishLoad)(void* user);
    // A failed load (a cancelled one, replaced by the next, is not reported).
    void (*didFailLoad)(void* user, const char* description);
    // The Close button, or the window's own close.
    void (*close)(void* user);
};

// A frame in the window's pixels.
struct VexelWebPageFrame
{
    int x, y, width, height;
};

struct VexelWebViewModuleTable
{
    int version;
    // The callbacks are copied; the page makes no window before show.
    VexelWebPage* (*create)(const VexelWebPageCallbacks* callbacks);
    void (*destroy)(VexelWebPage* page);
    // Shows (and first makes) the window of windowWidth x windowHeight with
    // the page and its Close button; headless (or with no DISPLAY) it is an
    // offscreen window on a private X server. 0, with the reason written to
    // error (at most errorSize bytes, terminated), when no window can be made.
    // When a process it needed was refused, startError (when not null) is
    // set to the system's code and error is what was being started.
    int (*show)(VexelWebPage* page, VexelWebPageFrame pageFrame, VexelWebPageFrame buttonFrame, int windowWidth,
                int windowHeight, int headless, char* error, size_t errorSize, int* startError);
    void (*hide)(VexelWebPage* page);
    // Whether the windows are offscreen (known after the first show).
    int (*isHeadless)(void);
    void (*loadURL)(VexelWebPage* page, const char* url);
    void (*loadHTML)(VexelWebPage* page, const char* html, const char* failedURL);
    int (*isLoading)(const VexelWebPage* page);
    // Copied to text (at most textSize bytes, terminated).
    void (*uri)(const VexelWebPage* page, char* text, size_t textSize);
    void (*title)(const VexelWebPage* page, char* text, size_t textSize);
    // The text the page shows, read through its script engine, handling
    // events until it answers or the time is up: 0 on time-out. The text is
    // freed with freeText.
    int (*pageText)(VexelWebPage* page, double timeoutSeconds, char** text);
    void (*freeText)(char* text);
    void (*pressClose)(VexelWebPage* page);
    // Handles at most one due event without waiting: 1 when one was handled.
    int (*iterate)(void);
};

typedef const VexelWebViewModuleTable* (*VexelWebViewModuleEntry)(void);
}
