#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/PlayerPrefs.h"

#include <algorithm>
#include <memory>

namespace
{
    std::unique_ptr<ScreenManager> gScreenManager;
    ScreenManagerHooks gHooks;
}

void SetScreenManagerHooks(const ScreenManagerHooks& hooks)
{
    gHooks = hooks;
}

void ScreenManager::Update()
{
    if (m_ResolutionRequestWidth != -1 && m_ResolutionRequestHeight != -1)
    {
        SetResolution(m_ResolutionRequestWidth, m_ResolutionRequestHeight, m_ResolutionRequestFullScreenFlag,
                      m_ResolutionRequestRefreshRate);
        m_ResolutionRequestWidth = -1;
        m_ResolutionRequestHeight = -1;
    }
    // Compared against the state the resolution request just left.
    if (m_ResolutionRequestFullScreen != -1)
    {
        if ((m_ResolutionRequestFullScreen != 0) != IsFullScreen())
            SetResolution(GetWidth(), GetHeight(), m_ResolutionRequestFullScreen != 0, 0);
        m_ResolutionRequestFullScreen = -1;
    }
}

ScreenResolution ScreenManager::GetCurrentResolution() const
{
    ScreenResolution r;
    r.width = GetWidth();
    r.height = GetHeight();
    r.refreshRate = 0;
    return r;
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_ResolutionRequestWidth = width;
    m_ResolutionRequestHeight = height;
    m_ResolutionRequestFullScreenFlag = fullScreen;
    m_ResolutionRequestRefreshRate = refreshRate;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInWindow = inside;
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(false);
}

void ScreenManager::SetOrientationAllowed(int maskBit, bool allowed)
{
    if (allowed)
        m_AllowedOrientations |= maskBit;
    else
        m_AllowedOrientations &= ~maskBit;
}

void ScreenManagerIPhone::SetResolution(int width, int height, bool fullScreen, int refreshRate)
{
    // Full screen and refresh rate have no meaning on the handset.
    int orientation = GetScreenOrientation();
    if (orientation == kPortrait || orientation == kPortraitUpsideDown)
    {
        m_Width = std::min(width, height);
        m_Height = std::max(width, height);
    }
    else if (orientation == kLandscapeLeft || orientation == kLandscapeRight)
    {
        m_Width = std::max(width, height);
        m_Height = std::min(width, height);
    }
    else
    {
        m_Width = width;
        m_Height = height;
    }
    if (gHooks.setWindowRect)
        gHooks.setWindowRect(0, 0, m_Width, m_Height);
    PlayerPrefs::SetInt("Screenmanager Resolution Width", m_Width);
    PlayerPrefs::SetInt("Screenmanager Resolution Height", m_Height);
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", IsFullScreen() ? 1 : 0);
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    ScreenResolution r = ScreenManager::GetCurrentResolution();
    r.refreshRate = 60;
    return r;
}

float ScreenManagerIPhone::GetSleepTimeout() const
{
    return m_IdleTimerEnabled ? 15.0f : 0.0f;
}

void ScreenManagerIPhone::SetSleepTimeout(float seconds)
{
    m_IdleTimerEnabled = seconds != 0.0f;
    if (gHooks.setIdleTimerEnabled)
        gHooks.setIdleTimerEnabled(m_IdleTimerEnabled);
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    if (orientation == GetScreenOrientation() || orientation > kAutoRotation)
        return;
    m_ScreenOrientation = orientation;
    SetResolution(GetWidth(), GetHeight(), true, 60);
}

ScreenManager& GetScreenManager()
{
    return *gScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return gScreenManager.get();
}

void CreateScreenManager()
{
    gScreenManager.reset(new ScreenManagerIPhone());
}

void DestroyScreenManager()
{
    gScreenManager.reset();
}
