// Touch slots and the mouse they stand in for, driven by scripts of platform
// touch events between frames.
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline namespace touch_input_tests
{
    // Nothing listens: queued events stay in the queue for the test to read.
    struct NoScripts : GUIScriptCalls
    {
        int GetInstanceID(void*) override { return 0; }
        void* FindBehaviour(int) override { return nullptr; }
        bool GetUseGUILayout(void*) override { return true; }
        bool DoGUI(void*, const GUIInputEvent&, bool, bool, bool, int) override { return false; }
        bool DoWindows(const GUIInputEvent&, int, int) override { return false; }
        void SetKeyboardControl(int) override {}
        void BeginTabControlSearch() override {}
        void EndTabControlSearch(int) override {}
    };

    // The platform side: which touches it knows, where each was last.
    struct FakePlatform
    {
        std::map<uint64_t, PlatformTouch> live;
        std::vector<uint64_t> forgotten; // known to the slots, no longer reported

        // Sends one changed touch together with the ids of the touches still known, which is how
        // the slots can notice a lost one.
        void Event(uint64_t id, int phase, float x, float y, double time, int taps = 1)
        {
            PlatformTouch touch;
            // Looked up before the entry is overwritten below, since it holds the previous
            // position. A new touch, or one that begins again, uses its own position as the
            // previous one and so has no delta.
            auto it = live.find(id);
            touch.id = id;
            touch.phase = phase;
            touch.x = x;
            touch.y = y;
            touch.previousX = it != live.end() && phase != 0 ? it->second.x : x;
            touch.previousY = it != live.end() && phase != 0 ? it->second.y : y;
            touch.timestamp = time;
            touch.tapCount = taps;
            live[id] = touch;
            // Collected before an ending touch is erased: its id must still be listed with its
            // last event, or it would look like a lost touch.
            std::vector<uint64_t> all;
            for (auto& entry : live)
                all.push_back(entry.first);
            if (phase == 3 || phase == 4)
                live.erase(id);
            UpdateTouches(&touch, 1, all.data(), all.size());
        }
    };

    // Writes the active touches as text like "f0 p1 (20,290) d(10,-10) t0.5 n1", joined by "; ".
    // With none the result is empty. %g leaves out trailing zeros, so scripts can say 300 and not
    // 300.000000.
    std::string Render()
    {
        std::string out;
        const unsigned count = GetActiveTouchCount();
        for (unsigned i = 0; i < count; ++i)
        {
            TouchRecord t;
            EXPECT_TRUE(GetActiveTouch(int(i), t));
            char line[160];
            snprintf(line, sizeof line, "%sf%d p%d (%g,%g) d(%g,%g) t%g n%d", out.empty() ? "" : "; ", t.fingerId, t.phase,
                     t.positionX, t.positionY, t.deltaX, t.deltaY, t.timeDelta, t.tapCount);
            out += line;
        }
        return out;
    }

    struct TouchFixture : ::testing::Test
    {
        TimeFixture* time = nullptr;
        InputManager* input = nullptr;
        NoScripts scripts;
        FakePlatform platform;

        // The input manager, the screen size and the GUI event manager are set up before
        // InitializeInput(). The height of 320 matters to the expected values, because touch
        // positions are flipped against it.
        void SetUp() override
        {
            time = new TimeFixture();
            input = CreateObjectFromCode<InputManager>();
            SetManagerInContext(ManagerContext::kInputManager, input);
            CreateScreenManager();
            GetScreenManager().SetScreenSize(480, 320);
            CreateGUIEventManager(scripts);
            SetTouchDisplayScale(1.0f);
            InitializeInput();
        }
        void TearDown() override
        {
            // The GUI event manager was given the scripts member, so it goes while that still
            // exists. The input manager is taken out of the context before it is destroyed, so no
            // lookup can find a dead object.
            DestroyGUIEventManager();
            SetManagerInContext(ManagerContext::kInputManager, nullptr);
            DestroySingleObject(input);
            delete time;
        }

        // The host ages the touches before each frame; the player loop ends
        // the input frame after it.
        void Frame()
        {
            // EndFrame() comes first, so what a test reads after Frame() is the state that ageing
            // left.
            input->EndFrame();
            AgeTouches();
        }

        // One line per step: "down|move|up|cancel ID X Y TIME [TAPS]",
        // "frame" (the host's per-frame ageing), "expect <touches>", "scale S".
        void Run(const std::string& script)
        {
            std::istringstream lines(script);
            std::string line;
            // Counts blank lines too, so the number in a failure message matches the script.
            int number = 0;
            while (std::getline(lines, line))
            {
                ++number;
                std::istringstream words(line);
                std::string verb;
                words >> verb;
                if (verb.empty())
                    continue;
                if (verb == "frame")
                    Frame();
                else if (verb == "expect")
                {
                    std::string rest;
                    std::getline(words, rest);
                    // The blank after the verb is dropped. A bare "expect " then leaves an empty
                    // text, which matches a frame without touches.
                    if (!rest.empty() && rest[0] == ' ')
                        rest.erase(0, 1);
                    EXPECT_EQ(rest, Render()) << "line " << number << ": " << line;
                }
                else if (verb == "scale")
                {
                    float s;
                    words >> s;
                    SetTouchDisplayScale(s);
                }
                else
                {
                    // Phase 2, stationary, has no verb: it comes from ageing a touch that got no
                    // event.
                    static const std::map<std::string, int> phases = {{"down", 0}, {"move", 1}, {"up", 3}, {"cancel", 4}};
                    uint64_t id;
                    float x, y;
                    double t;
                    int taps = 1;
                    words >> id >> x >> y >> t;
                    // The tap count is optional. If the line ends after TIME this read fails and
                    // one tap is assumed.
                    if (!(words >> taps))
                        taps = 1;
                    // Ends the script at an unknown verb, before at() would throw.
                    ASSERT_TRUE(phases.count(verb)) << line;
                    platform.Event(id, phases.at(verb), x, y, t, taps);
                }
            }
        }
    };
}

TEST_F(TouchFixture, EventScriptsFillTheSlots)
{
    struct Case
    {
        const char* name;
        const char* script;
    };
    // Platform y runs down and slot y runs up, so y 20 becomes 320 - 20 = 300. In the three moves
    // x goes from 10 to 20 and y from 20 to 30, giving (10,-10), and the times add up as 0.1 +
    // 0.15 + 0.25 = 0.5. At scale 2 the point (11,21) becomes (22, 320 - 42) = (22,278). In the
    // reuse case touch 2 shows its end for one frame, its slot is free after the next, and touch 4
    // takes it as finger 1.
    const Case cases[] = {
        {"began and ended between frames: began, then ended with no delta, then gone",
         "down 7 10 20 0.0\nup 7 10 20 0.1\nframe\nexpect f0 p0 (10,300) d(0,0) t0.1 n1\n"
         "frame\nexpect f0 p3 (10,300) d(0,0) t0.1 n1\nframe\nexpect "},
        {"three moves: the last position, summed deltas and times",
         "down 7 10 20 0.0\nframe\nmove 7 12 20 0.1\nmove 7 15 24 0.25\nmove 7 20 30 0.5\nframe\n"
         "expect f0 p1 (20,290) d(10,-10) t0.5 n1"},
        {"no event: stationary, zero delta, taps kept",
         "down 7 10 20 0.0 2\nmove 7 14 20 0.2 2\nframe\nframe\nexpect f0 p2 (14,300) d(0,0) t0.2 n2"},
        {"the lowest free slot is reused",
         "down 1 1 0 0\ndown 2 2 0 0\ndown 3 3 0 0\nframe\nup 2 2 0 0.1\nframe\nframe\ndown 4 4 0 0.2\nframe\n"
         "expect f0 p2 (1,320) d(0,0) t0 n1; f1 p0 (4,320) d(0,0) t0 n1; f2 p2 (3,320) d(0,0) t0 n1"},
        {"content scale 2: positions and deltas in pixels",
         "scale 2\ndown 7 10 20 0\nframe\nmove 7 11 21 0.1\nframe\nexpect f0 p1 (22,278) d(2,-2) t0.1 n1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each starts by undoing the last: the scale back to 1,
        // the slots emptied and a platform that knows no touches.
        SetTouchDisplayScale(1.0f);
        InitializeInput();
        platform = FakePlatform();
        Run(c.script);
    }
}

TEST_F(TouchFixture, ASeventeenthTouchIsIgnored)
{
    // Ids start at 1 and slots at 0, so touch 16 sits in slot 15 with x 16. Touch 17 finds no free
    // slot, and the sixteen already there stay as they are.
    for (uint64_t id = 1; id <= 17; ++id)
        platform.Event(id, 0, float(id), 0.0f, 0.0);
    Frame();
    EXPECT_EQ(16u, GetActiveTouchCount());
    TouchRecord last;
    ASSERT_TRUE(GetActiveTouch(15, last));
    EXPECT_EQ(15, last.fingerId);
    EXPECT_EQ(16.0f, last.positionX);
    EXPECT_FALSE(GetActiveTouch(16, last));
}

TEST_F(TouchFixture, ALiveTouchThePlatformNoLongerReportsIsCancelled)
{
    LogCapture log;
    platform.Event(1, 0, 5, 5, 0.0);
    platform.Event(2, 0, 6, 6, 0.0);
    Frame();
    // The platform lost touch 1 without an end event.
    platform.live.erase(1);
    // The loss can be seen only now: this event lists touch 2 alone, while slot 0 still holds
    // touch 1.
    platform.Event(2, 1, 8, 8, 0.1);
    Frame();
    // Phase 4 is a cancel. The slot itself still holds the touch; only the active list leaves it
    // out.
    EXPECT_EQ(4, GetTouchSlot(0).touch.phase);
    // Scripts never see it again; its slot is freed by the next event.
    EXPECT_EQ("f1 p1 (8,312) d(2,-2) t0.1 n1", Render());
    EXPECT_EQ(1u, log.CountContaining("Stale touch detected!"));
}

TEST_F(TouchFixture, TwoFingersHoldTwoButtonsAtTheirMidpoint)
{
    platform.Event(1, 0, 100, 20, 0.0);
    platform.Event(2, 0, 200, 120, 0.0);
    Frame();
    EXPECT_TRUE(input->GetKey(323));
    EXPECT_TRUE(input->GetKey(324));
    EXPECT_FALSE(input->GetKey(325));
    // The touches lie at (100,300) and (200,200) once y is flipped, so the midpoint is (150,250).
    EXPECT_EQ(150.0f, input->GetMousePosition()[0]);
    EXPECT_EQ(250.0f, input->GetMousePosition()[1]);

    platform.Event(2, 3, 200, 120, 0.1);
    Frame(); // touch 2 shows its end: still counted for the position
    // By now the ended touch is gone, and the mouse goes to the remaining one at (100,300).
    Frame();
    EXPECT_TRUE(input->GetKey(323));
    EXPECT_FALSE(input->GetKey(324));
    EXPECT_EQ(100.0f, input->GetMousePosition()[0]);
    EXPECT_EQ(300.0f, input->GetMousePosition()[1]);

    // The jump to the midpoint with both held, the button-downs, button 1 up
    // while the ended touch still counts, then the move to the one left; in
    // the GUI's coordinates.
    std::vector<std::string> events;
    // Each event is written as type/button and position. GUI y runs down again, so the midpoint's
    // 250 reads as 320 - 250 = 70 and the last position's 300 as 20.
    for (const GUIInputEvent& e : GetGUIEventManager()->GetQueue())
        events.push_back(std::to_string(e.type) + "/" + std::to_string(e.button) + " at " +
                         std::to_string(int(e.mousePositionX)) + "," + std::to_string(int(e.mousePositionY)));
    EXPECT_EQ((std::vector<std::string>{"3/1 at 150,70", "0/0 at 150,70", "0/1 at 150,70", "1/1 at 150,70", "3/0 at 100,20"}),
              events);
}

TEST_F(TouchFixture, AFarFirstTouchMovesTheMouseByTheJump)
{
    input->SetMousePosition(0, 0);
    platform.Event(1, 0, 30, 280, 0.0, 2); // (30, 40) in pixels
    Frame();
    // The mouse was at (0,0) and the touch is at (30,40), so the first contact already counts as
    // movement of that size.
    EXPECT_EQ(30.0f, input->GetMouseDelta()[0]);
    EXPECT_EQ(40.0f, input->GetMouseDelta()[1]);
    const GUIInputEvent& last = GetGUIEventManager()->GetLastEvent();
    EXPECT_EQ(GUIInputEvent::kMouseDown, last.type);
    // The click count is the touch's tap count, given as 2 above.
    EXPECT_EQ(2, last.clickCount);
    EXPECT_EQ(1.0f, last.pressure);
    // The drag (button held, moved) comes before the button-down.
    ASSERT_EQ(2u, GetGUIEventManager()->GetQueue().size());
    EXPECT_EQ(GUIInputEvent::kMouseDrag, GetGUIEventManager()->GetQueue().front().type);
}

TEST_F(TouchFixture, NoTouchesPostNothingAndKeepThePosition)
{
    // A position other than zero, so that a reset by a frame without touches would show.
    input->SetMousePosition(12, 34);
    input->SetMouseDelta(0, 0, 0);
    Frame();
    Frame();
    EXPECT_EQ(12.0f, input->GetMousePosition()[0]);
    EXPECT_EQ(34.0f, input->GetMousePosition()[1]);
    // With no touch there must be neither a move nor a button event, and the last event keeps its
    // ignored type.
    EXPECT_TRUE(GetGUIEventManager()->GetQueue().empty());
    EXPECT_EQ(GUIInputEvent::kIgnore, GetGUIEventManager()->GetLastEvent().type);
}
