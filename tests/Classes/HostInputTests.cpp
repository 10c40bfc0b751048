// The window's input events through the host: SDL fingers, mouse, keys and
// text pushed on the offscreen driver's queue, pumped as the player does,
// reaching the touch slots, the emulated mouse, the GUI queue and the
// on-screen keyboard.
#include "Classes/PlayerInput.h"
#include "PlatformDependent/Linux/InputEvents.h"
#include "PlatformDependent/Linux/WindowEvents.h"
#include "PlatformDependent/iPhonePlayer/KeyboardDelegate.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Scripting/DeviceServices.h"
#include "tests/Input/TimeManagerTestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

inline namespace host_input_tests
{
    // One GUI behaviour that writes down every input event it gets.
    struct OneBehaviour : GUIScriptCalls
    {
        IntrusiveListNode node{this};
        std::vector<std::string> received;
        int GetInstanceID(void*) override { return 2; }
        void* FindBehaviour(int id) override { return id == 2 ? this : nullptr; }
        bool GetUseGUILayout(void*) override { return true; }
        bool DoGUI(void*, const GUIInputEvent& e, bool, bool, bool, int) override
        {
            if (e.type != GUIInputEvent::kLayout)
                received.push_back(std::to_string(e.type) + " " + std::to_string(int(e.mousePositionX)) + "," +
                                   std::to_string(int(e.mousePositionY)) + " b" + std::to_string(e.button) + " c" +
                                   std::to_string(e.clickCount));
            return false;
        }
        bool DoWindows(const GUIInputEvent&, int, int) override { return false; }
        void SetKeyboardControl(int) override {}
        void BeginTabControlSearch() override {}
        void EndTabControlSearch(int) override {}
    };

    void Push(SDL_Event event)
    {
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y)
    {
        SDL_Event e = {};
        e.type = type;
        e.tfinger.touchId = 3;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    SDL_Event MouseButton(Uint32 type, Uint32 which, int x, int y, int clicks)
    {
        SDL_Event e = {};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = Uint8(clicks);
        return e;
    }

    SDL_Event MouseMotion(Uint32 which, int x, int y)
    {
        SDL_Event e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }

    SDL_Event Key(Uint32 type, SDL_Keycode key, Uint16 mod = 0)
    {
        SDL_Event e = {};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        return e;
    }

    SDL_Event Text(const char* text)
    {
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        snprintf(e.text.text, sizeof e.text.text, "%s", text);
        return e;
    }

    std::string Touches()
    {
        std::string out;
        for (unsigned i = 0; i < GetActiveTouchCount(); ++i)
        {
            TouchRecord t;
            GetActiveTouch(int(i), t);
            char line[128];
            snprintf(line, sizeof line, "%sf%d p%d (%g,%g) d(%g,%g) n%d", out.empty() ? "" : "; ", t.fingerId, t.phase,
                     t.positionX, t.positionY, t.deltaX, t.deltaY, t.tapCount);
            out += line;
        }
        return out;
    }

    struct HostInputFixture : ::testing::Test
    {
        TimeFixture time;
        InputManager* input = nullptr;
        OneBehaviour gui;

        void SetUp() override
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            {
                // CI always has the offscreen driver: there it is a failure.
                if (std::getenv("CI") != nullptr)
                    FAIL() << "SDL's offscreen video driver did not start: " << SDL_GetError();
                GTEST_SKIP() << "no SDL video on this machine";
            }
            // The player's sink lives as long as the process: a fresh one,
            // so no tap or touch of an earlier test counts here.
            GetPlayerInput() = PlayerInput();
            input = CreateObjectFromCode<InputManager>();
            SetManagerInContext(ManagerContext::kInputManager, input);
            CreateScreenManager();
            GetScreenManager().SetScreenSize(480, 320);
            InstallPlayerInput();
            SetPointerSpace(480, 320);
            CreateGUIEventManager(gui);
            GetGUIEventManager()->RegisterBehaviour(gui.node);
            SetTouchDisplayScale(1.0f);
            InitializeInput();
        }
        void TearDown() override
        {
            DestroyGUIEventManager();
            DestroyKeyboardDelegate();
            SetDeviceServices(nullptr);
            SetHostInputSink(nullptr);
            if (input)
            {
                SetManagerInContext(ManagerContext::kInputManager, nullptr);
                DestroySingleObject(input);
            }
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }

        // What the player does around one frame: the window's events, the
        // touches' ageing, the GUI dispatch, the end of the input frame.
        void Frame()
        {
            PumpWindowEvents(WindowEventSink());
            AgeTouches();
            GetGUIEventManager()->DispatchQueuedEvents();
            time.clock.now += 0.5;
        }
        void EndFrame() { input->EndFrame(); }
    };
}

TEST_F(HostInputFixture, AFingerDragReachesTheSlotsTheMouseAndTheGUI)
{
    Push(Finger(SDL_FINGERDOWN, 9, 0.25f, 0.5f));
    // SDL's mouse copy of the finger adds no touch.
    Push(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 120, 160, 1));
    Frame();
    EXPECT_EQ("f0 p0 (120,160) d(0,0) n1", Touches());
    EXPECT_TRUE(input->GetKey(323));
    EXPECT_EQ(120.0f, input->GetMousePosition()[0]);
    EndFrame();

    Push(Finger(SDL_FINGERMOTION, 9, 0.5f, 0.5f));
    Push(MouseMotion(SDL_TOUCH_MOUSEID, 240, 160));
    Frame();
    EXPECT_EQ("f0 p1 (240,160) d(120,0) n1", Touches());
    EndFrame();

    Push(Finger(SDL_FINGERUP, 9, 0.5f, 0.5f));
    Frame();
    EXPECT_EQ("f0 p3 (240,160) d(0,0) n1", Touches());
    EXPECT_FALSE(input->GetKey(323) && !input->GetKeyUp(323));
    EndFrame();
    Frame();
    EXPECT_EQ("", Touches());

    // In dispatch order, in the GUI's top-left coordinates: the jump to the
    // finger while held, its button-down, the drag, the button-up.
    EXPECT_EQ((std::vector<std::string>{"3 120,160 b0 c1", "0 120,160 b0 c1", "3 240,160 b0 c1", "1 240,160 b0 c1"}),
              gui.received);
}

TEST_F(HostInputFixture, TheLeftMouseButtonIsATouchWithTheClickCount)
{
    Push(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 10, 20, 2));
    Frame();
    EXPECT_EQ("f0 p0 (10,300) d(0,0) n2", Touches());
    EndFrame();
    Push(MouseMotion(0, 30, 20));
    Push(MouseButton(SDL_MOUSEBUTTONUP, 0, 30, 20, 2));
    Frame();
    EXPECT_EQ("f0 p3 (30,300) d(20,0) n2", Touches());
    EXPECT_EQ(0u, CountLiveTouches());
}

TEST_F(HostInputFixture, ASecondTapNearTheFirstCountsTwo)
{
    Push(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    Push(Finger(SDL_FINGERUP, 1, 0.5f, 0.5f));
    Frame(); // half a second passes after each frame
    EndFrame();
    Frame();
    EndFrame();
    time.clock.now -= 0.8; // back to 0.2 s after the end
    Push(Finger(SDL_FINGERDOWN, 2, 0.51f, 0.5f));
    Frame();
    EXPECT_EQ("f0 p0 (244.8,160) d(0,0) n2", Touches());
}

// Input that reaches the window while it is without the focus (the game
// paused) is dropped, not kept for the focus' return; what was held when the
// focus went is let go of, the touch as cancelled.
TEST_F(HostInputFixture, InputWithoutTheFocusIsDroppedAndWhatWasHeldLetGoOf)
{
    auto windowEvent = [](Uint8 which) {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = which;
        return e;
    };
    Push(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 10, 20, 1));
    Push(Key(SDL_KEYDOWN, SDLK_a));
    Frame();
    ASSERT_EQ("f0 p0 (10,300) d(0,0) n1", Touches());
    ASSERT_TRUE(input->GetKey('a'));
    EndFrame();

    Push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(MouseButton(SDL_MOUSEBUTTONUP, 0, 10, 20, 1));
    Push(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 200, 100, 1));
    Push(MouseButton(SDL_MOUSEBUTTONUP, 0, 200, 100, 1));
    Push(Finger(SDL_FINGERDOWN, 4, 0.5f, 0.5f));
    Push(Key(SDL_KEYDOWN, SDLK_b));
    Push(Text("b"));
    Frame();
    EXPECT_EQ("f0 p4 (10,300) d(0,0) n1", Touches());
    EXPECT_FALSE(input->GetKey('a'));
    EXPECT_FALSE(input->GetKey('b'));
    EXPECT_EQ("", input->GetInputString());
    EndFrame();

    Push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Frame();
    EXPECT_EQ("", Touches());
    EXPECT_EQ(0u, CountLiveTouches());
    EndFrame();

    // With the focus back, input counts again.
    Push(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 30, 40, 1));
    Frame();
    EXPECT_EQ("f0 p0 (30,280) d(0,0) n1", Touches());
    Push(MouseButton(SDL_MOUSEBUTTONUP, 0, 30, 40, 1));
    Frame();
}

TEST_F(HostInputFixture, TypedTextFeedsTheKeyboardAndKeysBypassTheInputWhileItIsUp)
{
    Push(Key(SDL_KEYDOWN, SDLK_a));
    Frame();
    EXPECT_TRUE(input->GetKey(StringToKey("a")));
    Push(Key(SDL_KEYUP, SDLK_a));
    Frame();
    EndFrame();

    OnScreenKeyboardOptions options;
    options.placeholder = "Name";
    std::unique_ptr<OnScreenKeyboard> keyboard(GetDeviceServices().CreateOnScreenKeyboard(options));
    ASSERT_NE(nullptr, keyboard);
    EXPECT_TRUE(IsWindowTextInputActive());
    Push(Text("h\xC3\xA9llo"));
    Push(Key(SDL_KEYDOWN, SDLK_b));
    Push(Key(SDL_KEYDOWN, SDLK_BACKSPACE));
    Frame();
    EXPECT_EQ("h\xC3\xA9ll", keyboard->GetText());
    EXPECT_FALSE(keyboard->IsDone());
    EXPECT_FALSE(input->GetKey(StringToKey("b")));
    Push(Key(SDL_KEYDOWN, SDLK_RETURN));
    Frame();
    EXPECT_EQ("h\xC3\xA9ll", keyboard->GetText());
    EXPECT_TRUE(keyboard->IsDone());
    EXPECT_FALSE(IsWindowTextInputActive());

    // A key held when the keyboard comes up and released under it is
    // released for the game too.
    keyboard->SetActive(false);
    Push(Key(SDL_KEYDOWN, SDLK_c));
    Frame();
    ASSERT_TRUE(input->GetKey(StringToKey("c")));
    EndFrame();
    keyboard->SetActive(true);
    ASSERT_TRUE(IsWindowTextInputActive());
    Push(Key(SDL_KEYUP, SDLK_c));
    Frame();
    EXPECT_TRUE(input->GetKeyUp(StringToKey("c")));
    EndFrame();
    EXPECT_FALSE(input->GetKey(StringToKey("c")));

    // A level load puts an open keyboard away.
    keyboard->SetActive(true);
    ASSERT_NE(nullptr, GetLevelLoadingHooks().CloseKeyboard);
    GetLevelLoadingHooks().CloseKeyboard();
    EXPECT_TRUE(keyboard->IsDone());
}

TEST_F(HostInputFixture, TypedTextAndBackspacesAreTheFramesInputStringWithOrWithoutAKeyboard)
{
    Push(Text("h\xC3\xA9"));
    Push(Key(SDL_KEYDOWN, SDLK_BACKSPACE));
    Push(Text("!"));
    Frame();
    EXPECT_EQ("h\xC3\xA9\b!", input->GetInputString());
    EndFrame();
    EXPECT_EQ("", input->GetInputString());

    // The scripted input reaches the same sink: its text lines too.
    GetHostInputSink()->Text("ok");
    EXPECT_EQ("ok", input->GetInputString());
    EndFrame();

    OnScreenKeyboardOptions options;
    std::unique_ptr<OnScreenKeyboard> keyboard(GetDeviceServices().CreateOnScreenKeyboard(options));
    ASSERT_NE(nullptr, keyboard);
    Push(Text("ab"));
    Push(Key(SDL_KEYDOWN, SDLK_BACKSPACE));
    Frame();
    EXPECT_EQ("a", keyboard->GetText());
    EXPECT_EQ("ab\b", input->GetInputString());
}

TEST(WindowKeys, NamesOfWindowKeysAreTheInputManagersCodes)
{
    struct Row
    {
        SDL_Keycode key;
        const char* name;
    };
    const Row rows[] = {{SDLK_a, "a"}, {SDLK_RETURN, "return"}, {SDLK_BACKSPACE, "backspace"}, {SDLK_UP, "up"},
                        {SDLK_LEFT, "left"}, {SDLK_F1, "f1"}, {SDLK_F15, "f15"}, {SDLK_LSHIFT, "left shift"},
                        {SDLK_RCTRL, "right ctrl"}, {SDLK_KP_5, "[5]"}, {SDLK_KP_ENTER, "enter"}, {SDLK_SPACE, "space"},
                        {SDLK_PAGEDOWN, "page down"}};
    for (const Row& row : rows)
        EXPECT_EQ(row.name, KeyToString(EngineKeyFromWindowKey(row.key))) << row.name;
    EXPECT_EQ(0, EngineKeyFromWindowKey(SDLK_AUDIOPLAY));
}
