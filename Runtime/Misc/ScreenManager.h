#pragma once
#include <vector>

// Orientation numbers of the screen.
enum ScreenOrientation
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// Bits of the allowed-orientation mask.
enum
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

struct ScreenResolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// The size and orientation of the screen, the cursor and sleep state, and the
// bookkeeping of requests to change them. Requests wait for the next Update.
class ScreenManager
{
public:
    ScreenManager() {}
    virtual ~ScreenManager() {}

    virtual void Update();
    virtual void SetResolution(int width, int height, bool fullScreen, int refreshRate) {}
    virtual std::vector<ScreenResolution> GetResolutions() const { return std::vector<ScreenResolution>(); }
    virtual ScreenResolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool lock) {}
    virtual bool GetCursorConfined() const { return true; }
    virtual void SetCursorConfined(bool confined) {}
    virtual float GetSleepTimeout() const { return 0.0f; }
    virtual void SetSleepTimeout(float seconds) {}
    virtual bool GetKeepsDisplayAwake() const { return true; }
    virtual void SetKeepsDisplayAwake(bool awake) {}
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    virtual void SetScreenSize(int width, int height) { m_Width = width; m_Height = height; }

    void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    void RequestSetFullscreen(bool fullScreen) { m_ResolutionRequestFullScreen = fullScreen ? 1 : 0; }

    void SetCursorInsideWindow(bool inside);
    bool GetCursorInsideWindow() const { return m_CursorInWindow; }
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }

    void SetOrientationAllowed(int maskBit, bool allowed);
    bool IsOrientationAllowed(int maskBit) const { return (m_AllowedOrientations & maskBit) != 0; }
    int GetAllowedOrientations() const { return m_AllowedOrientations; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }

protected:
    int m_ResolutionRequestWidth = -1;
    int m_ResolutionRequestHeight = -1;
    int m_ResolutionRequestFullScreen = -1;
    int m_ResolutionRequestRefreshRate = -1;
    bool m_ResolutionRequestFullScreenFlag = false;
    bool m_AllowCursorLock = true;
    bool m_CursorInWindow = false;
    bool m_FullScreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_AllowedOrientations = 0;
    int m_ScreenOrientation = kPortrait;
    int m_RequestedOrientation = kScreenOrientationUnknown;
};

// The handset's screen: the resolution follows the interface orientation,
// cursor operations do nothing and the sleep setting switches the display's
// idle timer.
class ScreenManagerIPhone : public ScreenManager
{
public:
    void SetResolution(int width, int height, bool fullScreen, int refreshRate) override;
    ScreenResolution GetCurrentResolution() const override;
    float GetSleepTimeout() const override;
    void SetSleepTimeout(float seconds) override;
    void SetScreenOrientation(int orientation) override;

private:
    bool m_IdleTimerEnabled = true;
};

ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
void CreateScreenManager();
void DestroyScreenManager();

// What the screen manager needs of the rest of the engine. The render
// manager installs the window-rectangle sink; the host installs the idle
// timer switch (true: the display may dim and sleep). Unset hooks do nothing.
struct ScreenManagerHooks
{
    void (*setWindowRect)(int x, int y, int width, int height) = nullptr;
    void (*setIdleTimerEnabled)(bool enabled) = nullptr;
};
void SetScreenManagerHooks(const ScreenManagerHooks& hooks);
