#pragma once
// In-app web pages, drawn by WebKitGTK in a window of their own with a Close
// button under the page. WebKitGTK and GTK are linked only by the web view
// module (libvexel_webview.so, WebViewModule.h), loaded when the first page
// is shown. Over a display the window sits beside the game's;
// headless (no display, or a headless player) it is an offscreen window on a
// private X server that the first page starts, so pages load and render the
// same with no display at all. GTK's events are handled only when the host
// pumps them (PumpWebPageEvents, from the player's loop), so the game keeps
// running and every event arrives on the main thread.
#include <functional>
#include <string>

struct WebPageRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

class WebPageViewDelegate
{
public:
    virtual ~WebPageViewDelegate() {}
    virtual void WebPageDidStartLoad() {}
    virtual void WebPageDidFinishLoad() {}
    // A load that failed (a cancelled one, replaced by the next, is not
    // reported), with the failure's description.
    virtual void WebPageDidFailLoad(const std::string& description) = 0;
    // The Close button was pressed.
    virtual void WebPageClose() = 0;
};

class WebPageView
{
public:
    explicit WebPageView(WebPageViewDelegate& delegate);
    ~WebPageView();
    WebPageView(const WebPageView&) = delete;
    WebPageView& operator=(const WebPageView&) = delete;

    // Shows the window: the page and the button at these frames, given in
    // points of a screen of screenWidth x screenHeight, are scaled to a window
    // of windowWidth x windowHeight pixels. False, with the reason, when no
    // window can be made (the web view module cannot be loaded, no GTK
    // display, no X server to start).
    bool Show(const WebPageRect& page, const WebPageRect& button, float screenWidth, float screenHeight, int windowWidth,
              int windowHeight, std::string& error);
    void Hide();
    bool IsShown() const { return m_Shown; }
    bool IsHeadless() const;
    // The page's frame in the window, in pixels.
    WebPageRect GetPageFrame() const { return m_PageFrame; }

    void LoadURL(const std::string& url);
    // A page of our own in place of the one at failedURL.
    void LoadHTML(const std::string& html, const std::string& failedURL);
    bool IsLoading() const;
    std::string GetURI() const;
    std::string GetTitle() const;
    // The text the page shows, read through its script engine; pumps GTK's
    // events until it answers or the time is up.
    bool GetPageText(std::string& text, double timeoutSeconds);
    // As a click on the Close button.
    void PressClose();

private:
    WebPageViewDelegate& m_Delegate;
    const struct VexelWebViewModuleTable* m_Module = nullptr;
    struct VexelWebPage* m_Page = nullptr;
    bool m_Shown = false;
    WebPageRect m_PageFrame;
};

// Handles the GTK events that are due, without waiting; nothing when no web
// view was ever made.
void PumpWebPageEvents();
// Pumps GTK's events until done() holds or the time is up (tests, and
// reading a page's text); false on time-out.
bool WaitForWebPage(const std::function<bool()>& done, double timeoutSeconds);
