// GUI event dispatch over recorded behaviours: the order of the layout pass,
// input and repaint by depth, the windows layer, focus and mouse-used.
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "tests/Input/TimeManagerTestSupport.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Drives the global GUI event manager with fake behaviours and compares the order of its callbacks
// as a list of strings. The fixture creates the manager over a RecordingScripts, whose Add
// registers a behaviour's list node. Events go in through QueueEvent and DispatchQueuedEvents,
// DoGUIEvent or SendRepaintEvent; the manager then calls DoGUI and DoWindows, which append to
// calls and return whether the input was used. Since calls keeps growing, a test clears it before
// comparing a second dispatch.
inline namespace gui_event_manager_tests
{
    struct FakeBehaviour
    {
        int id;
        int depth = 1;
        bool useLayout = true;
        bool usesInput = false;  // marks input events used
        std::function<void(FakeBehaviour&, const GUIInputEvent&)> onGUI;
        // The node carries the address of its behaviour, so a FakeBehaviour must not move once
        // built; the map therefore holds it through a unique_ptr.
        IntrusiveListNode node;
        explicit FakeBehaviour(int instanceID) : id(instanceID), node(this) {}
    };

    struct RecordingScripts : GUIScriptCalls
    {
        std::map<int, std::unique_ptr<FakeBehaviour>> behaviours;
        std::vector<std::string> calls;
        bool windowsUseInput = false;

        // Needs a created manager, since registration goes through GetGUIEventManager. The order
        // of Add calls is the order of the layout pass and settles ties between equal depths. The
        // returned reference dies with Destroy, or when the same id is added again.
        FakeBehaviour& Add(int id)
        {
            behaviours[id] = std::make_unique<FakeBehaviour>(id);
            GetGUIEventManager()->RegisterBehaviour(behaviours[id]->node);
            return *behaviours[id];
        }
        void Destroy(int id) { behaviours.erase(id); }

        int GetInstanceID(void* b) override { return static_cast<FakeBehaviour*>(b)->id; }
        // Null for a destroyed id, so a caller that kept only the id can learn that the behaviour
        // is gone.
        void* FindBehaviour(int id) override
        {
            auto it = behaviours.find(id);
            return it == behaviours.end() ? nullptr : it->second.get();
        }
        bool GetUseGUILayout(void* b) override { return static_cast<FakeBehaviour*>(b)->useLayout; }
        // Records the call, then runs the test's own callback. The result is true only for an
        // input event on a behaviour that still exists afterwards and has usesInput set; layout
        // and repaint never count as used.
        bool DoGUI(void* b, const GUIInputEvent& event, bool layout, bool, bool windows, int) override
        {
            FakeBehaviour& behaviour = *static_cast<FakeBehaviour*>(b);
            // Copied first, because onGUI may destroy the behaviour and its id with it.
            const int id = behaviour.id;
            // The missing layout is tested before the event type, so a mouse down sent without
            // layout reads "nolayout 20" and not "gui 20".
            std::string call = !layout ? "nolayout " : event.type == GUIInputEvent::kLayout ? "layout " : "gui ";
            call += std::to_string(id);
            // In the sequences below the flag falls on the last behaviour of the layout pass, and
            // in input and repaint on the behaviour directly behind the windows.
            if (windows)
                call += "+w";
            calls.push_back(call);
            // Depth is reported during the layout event alone, so the order of the input or
            // repaint that follows rests on this call.
            if (event.type == GUIInputEvent::kLayout)
                GetGUIEventManager()->SetGUIDepth(behaviour.depth);
            if (behaviour.onGUI)
                behaviour.onGUI(behaviour, event); // may destroy it
            const bool input = event.type != GUIInputEvent::kLayout && event.type != GUIInputEvent::kRepaint;
            // Looked up again by id, as the reference may dangle once onGUI has returned.
            auto it = behaviours.find(id);
            return input && it != behaviours.end() && it->second->usesInput;
        }
        // The entry ends in the number of the event type: the expectations pair 8 with layout, 7
        // with repaint, 0 with mouse down and 1 with mouse up.
        bool DoWindows(const GUIInputEvent& event, int, int) override
        {
            calls.push_back("windows " + std::to_string(event.type));
            return windowsUseInput && event.type != GUIInputEvent::kLayout && event.type != GUIInputEvent::kRepaint;
        }
        void SetKeyboardControl(int id) override { calls.push_back("keyboardControl " + std::to_string(id)); }
        void BeginTabControlSearch() override { calls.push_back("beginTab"); }
        void EndTabControlSearch(int direction) override { calls.push_back("endTab " + std::to_string(direction)); }
    };

    GUIInputEvent MouseEvent(int type, float x, float y)
    {
        GUIInputEvent event;
        event.type = type;
        event.mousePositionX = x;
        event.mousePositionY = y;
        event.pressure = 1.0f;
        event.clickCount = 1;
        return event;
    }

    // The TimeFixture member is built before SetUp runs, so the engine core has started and a time
    // manager is in its slot when the input manager is created.
    struct DispatchFixture : ::testing::Test
    {
        TimeFixture time;
        InputManager* input = nullptr;
        RecordingScripts scripts;
        GUIEventManager* gui = nullptr;

        void SetUp() override
        {
            input = CreateObjectFromCode<InputManager>();
            SetManagerInContext(ManagerContext::kInputManager, input);
            CreateGUIEventManager(scripts);
            gui = GetGUIEventManager();
        }
        void TearDown() override
        {
            // The manager goes while scripts and the behaviours still exist. The input manager
            // leaves its context slot before it is destroyed, so the slot never points at a dead
            // object.
            DestroyGUIEventManager();
            scripts.behaviours.clear();
            SetManagerInContext(ManagerContext::kInputManager, nullptr);
            DestroySingleObject(input);
        }
    };
}

TEST_F(DispatchFixture, RecordsCopyTheirCommandText)
{
    GUIInputEvent a;
    a.commandName = strdup("Copy");
    GUIInputEvent b(a);
    GUIInputEvent c;
    c = a;
    // Different pointers with equal text show that copy construction and assignment each made a
    // buffer of their own.
    ASSERT_NE(a.commandName, b.commandName);
    ASSERT_NE(a.commandName, c.commandName);
    EXPECT_STREQ("Copy", b.commandName);
    EXPECT_STREQ("Copy", c.commandName);
    // An assignment that released its old text before copying would read freed memory here.
    c = c;
    EXPECT_STREQ("Copy", c.commandName);
}

TEST_F(DispatchFixture, AMoveIsNeverQueuedButTheNextRepaintHasItsPosition)
{
    scripts.Add(10);
    gui->QueueEvent(MouseEvent(GUIInputEvent::kMouseMove, 40, 50));
    gui->QueueEvent(GUIInputEvent()); // a fresh record is dropped
    EXPECT_TRUE(gui->GetQueue().empty());
    GUIInputEvent seen;
    scripts.behaviours[10]->onGUI = [&](FakeBehaviour&, const GUIInputEvent& e) {
        // The behaviour is also called for the layout pass, so only the repaint record is kept.
        if (e.type == GUIInputEvent::kRepaint)
            seen = e;
    };
    gui->SendRepaintEvent();
    EXPECT_EQ(GUIInputEvent::kRepaint, seen.type);
    EXPECT_EQ(40.0f, seen.mousePositionX);
    EXPECT_EQ(50.0f, seen.mousePositionY);
}

// Depth 20 = -3 lies in front of the windows and depth 10 = 5 behind them. Input therefore runs
// 20, windows, 10, while the repaint draws 10 before 20. The layout pass knows no depths yet and
// keeps the order of registration. The closing "keyboardControl 0" follows a mouse down that
// nobody used.
TEST_F(DispatchFixture, DepthsOrderInputFrontToBackAndRepaintBackToFrontWithTheWindowsBetween)
{
    scripts.Add(10).depth = 5;
    scripts.Add(20).depth = -3;
    gui->QueueEvent(MouseEvent(GUIInputEvent::kMouseDown, 1, 1));
    gui->DispatchQueuedEvents();
    EXPECT_EQ((std::vector<std::string>{"windows 8", "layout 10", "layout 20+w", "gui 20", "windows 0", "gui 10+w",
                                        "keyboardControl 0"}),
              scripts.calls);
    scripts.calls.clear();
    gui->SendRepaintEvent();
    EXPECT_EQ((std::vector<std::string>{"windows 8", "layout 10", "layout 20+w", "windows 7", "gui 10+w", "gui 20"}),
              scripts.calls);
    EXPECT_TRUE(gui->GetQueue().empty());
}

// Both keep depth 1 and lie behind the windows. The tie is settled by registration: input visits
// 10 then 20, the repaint 20 then 10. An unused mouse up, unlike a mouse down, does not reset the
// keyboard control.
TEST_F(DispatchFixture, AtTheDefaultDepthWindowsComeFirstForInputAndLastInTheRepaint)
{
    scripts.Add(10);
    scripts.Add(20);
    GUIInputEvent up = MouseEvent(GUIInputEvent::kMouseUp, 1, 1);
    gui->DoGUIEvent(up, true);
    EXPECT_EQ((std::vector<std::string>{"windows 8", "layout 10", "layout 20+w", "windows 1", "gui 10+w", "gui 20"}),
              scripts.calls);
    scripts.calls.clear();
    gui->SendRepaintEvent();
    EXPECT_EQ((std::vector<std::string>{"windows 8", "layout 10", "layout 20+w", "windows 7", "gui 20", "gui 10+w"}),
              scripts.calls);
}

TEST_F(DispatchFixture, UsedInputStopsAtTheUserAndSetsMouseUsed)
{
    scripts.Add(10).depth = -1;
    scripts.Add(20).depth = 2;
    scripts.behaviours[10]->usesInput = true;
    gui->QueueEvent(MouseEvent(GUIInputEvent::kMouseDown, 1, 1));
    gui->DispatchQueuedEvents();
    EXPECT_EQ((std::vector<std::string>{"windows 8", "layout 10", "layout 20+w", "gui 10"}), scripts.calls);
    EXPECT_TRUE(gui->GetMouseUsed());
    // Windows that use the event stop it before the behaviours in front.
    scripts.behaviours[10]->usesInput = false;
    // At depth -1 behaviour 10 is still asked first; the windows' use keeps the event only from 20
    // at depth 2.
    scripts.windowsUseInput = true;
    scripts.calls.clear();
    GUIInputEvent down = MouseEvent(GUIInputEvent::kMouseDown, 1, 1);
    gui->DoGUIEvent(down, true);
    EXPECT_EQ((std::vector<std::string>{"windows 8", "layout 10", "layout 20+w", "gui 10", "windows 0"}), scripts.calls);
}

TEST_F(DispatchFixture, MouseUsedIsWritableOnlyDuringTheRepaint)
{
    scripts.Add(10)
        .onGUI = [&](FakeBehaviour&, const GUIInputEvent& e) {
            if (e.type == GUIInputEvent::kRepaint)
                gui->SetMouseUsed(true);
        };
    // Outside a repaint the call is ignored, whichever value it passes: here true does not set the
    // flag, and the false further down does not clear it.
    gui->SetMouseUsed(true);
    EXPECT_FALSE(gui->GetMouseUsed());
    gui->SendRepaintEvent();
    EXPECT_TRUE(gui->GetMouseUsed());
    gui->SetMouseUsed(false);
    EXPECT_TRUE(gui->GetMouseUsed());
}

// Behaviour 20 gets the mouse down before the layout pass and takes no part in that pass. Its
// DoGUI returns true, yet the event goes on to the windows and to 10 and mouse-used stays false.
TEST_F(DispatchFixture, ABehaviourWithoutLayoutRunsFirstAndCannotStopTheEvent)
{
    scripts.Add(10);
    FakeBehaviour& plain = scripts.Add(20);
    plain.useLayout = false;
    plain.usesInput = true;
    GUIInputEvent down = MouseEvent(GUIInputEvent::kMouseDown, 1, 1);
    gui->DoGUIEvent(down, true);
    EXPECT_EQ((std::vector<std::string>{"nolayout 20", "windows 8", "layout 10+w", "windows 0", "gui 10+w",
                                        "keyboardControl 0"}),
              scripts.calls);
    EXPECT_FALSE(gui->GetMouseUsed());
}

TEST_F(DispatchFixture, WithNoBehavioursDispatchOnlyClearsMouseUsed)
{
    FakeBehaviour& b = scripts.Add(10);
    b.usesInput = true;
    GUIInputEvent down = MouseEvent(GUIInputEvent::kMouseDown, 1, 1);
    gui->DoGUIEvent(down, true);
    // The flag must be set first, or the later check that it was cleared would prove nothing.
    ASSERT_TRUE(gui->GetMouseUsed());
    scripts.Destroy(10);
    scripts.calls.clear();
    gui->DoGUIEvent(down, true);
    EXPECT_FALSE(gui->GetMouseUsed());
    EXPECT_TRUE(scripts.calls.empty());
}

TEST_F(DispatchFixture, TabSearchesForwardAndShiftTabBackward)
{
    scripts.Add(10);
    GUIInputEvent tab;
    tab.type = GUIInputEvent::kKeyDown;
    tab.character = 9;
    tab.modifiers = 1;
    gui->QueueEvent(tab);
    gui->DispatchQueuedEvents();
    EXPECT_EQ("beginTab", scripts.calls.front());
    EXPECT_EQ("endTab -1", scripts.calls.back());
    scripts.calls.clear();
    // Direction follows the modifiers and not the character: 9 with modifier 1 searched backward,
    // 25 with none searches forward.
    tab.modifiers = 0;
    tab.character = 25;
    gui->DoGUIEvent(tab, true);
    EXPECT_EQ("endTab 1", scripts.calls.back());
}

TEST_F(DispatchFixture, FocusFallsToTheFrontmostWhenItsOwnerLeft)
{
    scripts.Add(10).depth = 3;
    scripts.Add(20).depth = 1;
    // No behaviour has id 99, so focus moves to 20, whose depth 1 is in front of 3. Later 10 holds
    // the focus and keeps it, although it is further back.
    gui->SetKeyboardScriptInstanceID(99);
    gui->SendRepaintEvent();
    EXPECT_EQ(20, gui->GetKeyboardScriptInstanceID());
    gui->SetKeyboardScriptInstanceID(10);
    gui->SendRepaintEvent();
    EXPECT_EQ(10, gui->GetKeyboardScriptInstanceID());
}

// Both behaviours are still laid out, as each destroys only itself. After that no "windows 0" or
// "gui" entry may follow, and the focus that 10 held drops to 0.
TEST_F(DispatchFixture, BehavioursThatAllDestroyThemselvesInTheLayoutLeaveNoFocusAndAreNotCalled)
{
    for (int id : {10, 20})
        scripts.Add(id).onGUI = [&](FakeBehaviour& self, const GUIInputEvent&) { scripts.Destroy(self.id); };
    gui->SetKeyboardScriptInstanceID(10);
    GUIInputEvent down = MouseEvent(GUIInputEvent::kMouseDown, 1, 1);
    gui->DoGUIEvent(down, true);
    EXPECT_EQ(0, gui->GetKeyboardScriptInstanceID());
    EXPECT_EQ((std::vector<std::string>{"windows 8", "layout 10", "layout 20+w", "keyboardControl 0"}), scripts.calls);
    EXPECT_TRUE(gui->GetOrderedBehaviours().empty());
}

TEST_F(DispatchFixture, ButtonAndKeyEventsStampTheLastInputTime)
{
    time.clock.now = 2.5;
    // Queueing a move leaves the time at 0. The mouse down stamps it at once, without any
    // dispatch.
    gui->QueueEvent(MouseEvent(GUIInputEvent::kMouseMove, 1, 1));
    EXPECT_EQ(0.0f, gui->GetLastInputTime());
    gui->QueueEvent(MouseEvent(GUIInputEvent::kMouseDown, 1, 1));
    EXPECT_EQ(2.5f, gui->GetLastInputTime());
}
