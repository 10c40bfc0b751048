/*
 * Exercises the handset screen manager and its base class through recorded side effects rather
 * than a real display. The fixture installs hooks that append window rectangles and idle timer
 * switches to two shared vectors, and the tests compare these with the manager's getters and the
 * stored preferences. Where the virtual calls themselves matter, small subclasses record them
 * instead. Both vectors outlive a test, so they are emptied in the set-up and the hooks are
 * replaced in the tear-down.
 */
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "tests/Misc/TestPrefsFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

inline namespace screen_manager_tests
{
    struct Rect { int x, y, w, h; };
    std::vector<Rect> gWindowRects;
    std::vector<bool> gIdleTimer;

    class ScreenManagerTest : public ::testing::Test
    {
    protected:
        // Declared before the screen, so it is constructed first and destroyed last: the
        // preferences folder is there for the screen's whole life.
        TestPrefsFolder prefs;
        ScreenManagerIPhone screen;
        void SetUp() override
        {
            // Left-over entries from an earlier test would break the exact counts and the
            // first-element checks below.
            gWindowRects.clear();
            gIdleTimer.clear();
            ScreenManagerHooks hooks;
            hooks.setWindowRect = [](int x, int y, int w, int h) { gWindowRects.push_back({x, y, w, h}); };
            hooks.setIdleTimerEnabled = [](bool enabled) { gIdleTimer.push_back(enabled); };
            SetScreenManagerHooks(hooks);
        }
        void TearDown() override
        {
            // Default hooks take the place of the recording lambdas, so code that runs later no
            // longer appends to the vectors.
            SetScreenManagerHooks(ScreenManagerHooks());
        }
    };
}

TEST_F(ScreenManagerTest, ResolutionFollowsOrientationAndIsStoredInPreferences)
{
    // Each fixed orientation gets a request with its sides the wrong way round: portrait turns
    // 480x320 into 320x480, landscape turns 320x480 into 480x320. Auto rotation keeps 320x480 as
    // asked.
    struct { int orientation, w, h, expectW, expectH; } cases[] = {
        {kPortrait, 480, 320, 320, 480},
        {kPortraitUpsideDown, 480, 320, 320, 480},
        {kLandscapeLeft, 320, 480, 480, 320},
        {kLandscapeRight, 320, 480, 480, 320},
        {kAutoRotation, 320, 480, 320, 480},
    };
    for (auto& c : cases)
    {
        ScreenManagerIPhone s;
        // The qualified name runs the base class version without virtual dispatch. Clearing the
        // rectangles afterwards leaves only what SetResolution adds to be counted.
        s.ScreenManager::SetScreenOrientation(c.orientation);
        gWindowRects.clear();
        // Without this, the values stored by the previous case could satisfy the checks; with the
        // keys gone, a missing write reads as -1.
        PlayerPrefs::DeleteAll();
        s.SetResolution(c.w, c.h, true, 30);
        EXPECT_EQ(c.expectW, s.GetWidth()) << c.orientation;
        EXPECT_EQ(c.expectH, s.GetHeight()) << c.orientation;
        ASSERT_EQ(1u, gWindowRects.size());
        EXPECT_EQ(c.expectW, gWindowRects[0].w);
        EXPECT_EQ(c.expectH, gWindowRects[0].h);
        EXPECT_EQ(c.expectW, PlayerPrefs::GetInt("Screenmanager Resolution Width", -1));
        EXPECT_EQ(c.expectH, PlayerPrefs::GetInt("Screenmanager Resolution Height", -1));
        // Full screen is not taken from the request on the handset.
        EXPECT_EQ(0, PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1));
    }
}

TEST_F(ScreenManagerTest, OrientationChangeSwapsTheSizeOnlyWhenItChanges)
{
    // Sets the starting size without recording a rectangle or storing a preference, as the two
    // checks after the next call rely on.
    screen.SetScreenSize(320, 480);
    screen.SetScreenOrientation(kPortrait); // in force already: nothing
    EXPECT_TRUE(gWindowRects.empty());
    EXPECT_FALSE(PlayerPrefs::HasKey("Screenmanager Resolution Width"));

    screen.SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ(kLandscapeLeft, screen.GetScreenOrientation());
    EXPECT_EQ(480, screen.GetWidth());
    EXPECT_EQ(320, screen.GetHeight());
    EXPECT_EQ(480, PlayerPrefs::GetInt("Screenmanager Resolution Width"));

    screen.SetScreenOrientation(6); // out of range: ignored
    EXPECT_EQ(kLandscapeLeft, screen.GetScreenOrientation());
    // The one rectangle comes from the change to landscape; neither the repeated portrait nor the
    // value 6 added another.
    EXPECT_EQ(1u, gWindowRects.size());
}

TEST_F(ScreenManagerTest, RequestsWaitForUpdateResolutionFirstThenFullScreen)
{
    // Stands in for the real resolution change. It must store the size and full-screen state
    // itself, because Update compares a later full-screen request with them.
    struct Recorder : ScreenManager
    {
        std::vector<std::vector<int>> calls;
        void SetResolution(int w, int h, bool fs, int rate) override
        {
            calls.push_back({w, h, fs, rate});
            m_Width = w;
            m_Height = h;
            m_FullScreen = fs;
        }
    } s;
    s.SetScreenSize(100, 200);
    s.RequestResolution(640, 480, true, 75);
    s.RequestSetFullscreen(true);
    EXPECT_TRUE(s.calls.empty());
    s.Update();
    // The full-screen request compares against the state the resolution left:
    // already full screen, so no second call.
    ASSERT_EQ(1u, s.calls.size());
    EXPECT_EQ((std::vector<int>{640, 480, 1, 75}), s.calls[0]);
    // A request is used up by the Update that serves it, so a second one makes no call.
    s.Update();
    EXPECT_EQ(1u, s.calls.size());

    s.RequestSetFullscreen(false);
    s.Update();
    ASSERT_EQ(2u, s.calls.size());
    // A full-screen request alone reuses the current 640x480 and passes 0 as the rate, not the
    // earlier 75.
    EXPECT_EQ((std::vector<int>{640, 480, 0, 0}), s.calls[1]);
}

TEST_F(ScreenManagerTest, SleepTimeoutSwitchesTheIdleTimer)
{
    EXPECT_EQ(15.0f, screen.GetSleepTimeout());
    screen.SetSleepTimeout(0);
    EXPECT_EQ(0.0f, screen.GetSleepTimeout());
    screen.SetSleepTimeout(30);
    EXPECT_EQ(15.0f, screen.GetSleepTimeout());
    // A timeout of 0 switches the timer off and 30 switches it on again, but the getter then
    // reports 15, not the 30 passed in.
    EXPECT_EQ((std::vector<bool>{false, true}), gIdleTimer);
    EXPECT_EQ(60, screen.GetCurrentResolution().refreshRate);
}

inline namespace screen_manager_tests
{
    // Records the cursor calls the bookkeeping makes; the cursor shows what
    // `shown` says.
    struct CursorRecordingScreen : ScreenManagerIPhone
    {
        std::vector<std::string> calls;
        bool shown = false;
        bool GetShowCursor() const override { return shown; }
        // Only records the call and leaves `shown` alone, so the test decides what GetShowCursor
        // answers.
        void SetShowCursor(bool show) override { calls.push_back(show ? "show" : "hide"); }
        void SetLockCursor(bool lock) override { calls.push_back(lock ? "lock" : "unlock"); }
    };
}

TEST_F(ScreenManagerTest, OrientationMaskAndCursorBookkeeping)
{
    // Each call changes its own bit only.
    screen.SetOrientationAllowed(kAutorotateToPortrait, true);
    screen.SetOrientationAllowed(kAutorotateToLandscapeRight, true);
    // Allowing the same orientation twice keeps its bit set, and disallowing one that was never
    // allowed leaves the mask as it is.
    screen.SetOrientationAllowed(kAutorotateToLandscapeRight, true);
    screen.SetOrientationAllowed(kAutorotateToPortrait, false);
    screen.SetOrientationAllowed(kAutorotateToPortraitUpsideDown, false);
    EXPECT_EQ(kAutorotateToLandscapeRight, screen.GetAllowedOrientations());
    EXPECT_TRUE(screen.IsOrientationAllowed(kAutorotateToLandscapeRight));
    EXPECT_FALSE(screen.IsOrientationAllowed(kAutorotateToPortrait));

    CursorRecordingScreen cursor;
    // Taking the lock away releases a locked cursor; giving it back does nothing.
    cursor.SetAllowCursorLock(false);
    cursor.SetAllowCursorLock(true);
    EXPECT_EQ((std::vector<std::string>{"unlock"}), cursor.calls);
    EXPECT_TRUE(cursor.GetAllowCursorLock());
    // Entering or leaving the window applies the cursor's visibility again.
    cursor.calls.clear();
    cursor.SetCursorInsideWindow(true);
    cursor.shown = true;
    // Leaving gives "show" because `shown` is now true; the direction of the crossing does not
    // choose the call.
    cursor.SetCursorInsideWindow(false);
    EXPECT_EQ((std::vector<std::string>{"hide", "show"}), cursor.calls);
    EXPECT_FALSE(cursor.GetCursorInsideWindow());

    // The global manager is separate from the fixture's own; its pointer is null again once
    // destroyed.
    CreateScreenManager();
    ASSERT_NE(nullptr, GetScreenManagerPtr());
    EXPECT_EQ(kPortrait, GetScreenManager().GetScreenOrientation());
    DestroyScreenManager();
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
}
