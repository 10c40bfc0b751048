// The on-screen keyboard: one entry at a time, typed into through the
// delegate, read back through the scripts' keyboard records.
#include "PlatformDependent/iPhonePlayer/KeyboardDelegate.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

inline namespace keyboard_tests
{
    struct RecordingBackend : TextInputBackend
    {
        // Keeps the calls in order, which lets a test show that one entry stopped before the next
        // started.
        std::vector<std::string> calls;
        void Start() override { calls.push_back("start"); }
        void Stop() override { calls.push_back("stop"); }
    };

    struct KeyboardFixture : ::testing::Test
    {
        RecordingBackend backend;
        void SetUp() override
        {
            // The delegate is shared by all keyboard records, so one left over is destroyed before
            // the recorder is put in place. Each test starts without a delegate, and the one on
            // hiding checks for that.
            DestroyKeyboardDelegate();
            SetTextInputBackend(&backend);
        }
        void TearDown() override
        {
            // The backend is a member of this fixture and dies with it, so the keyboard code must
            // not keep using it past this point.
            DestroyKeyboardDelegate();
            SetTextInputBackend(nullptr);
        }
        // Building the record is what opens the entry; a test fetches the delegate only
        // afterwards.
        static std::unique_ptr<DeviceOnScreenKeyboard> Open(const std::string& text, bool multiline,
                                                            const std::string& placeholder = "", int type = 0)
        {
            OnScreenKeyboardOptions options;
            options.text = text;
            options.multiline = multiline;
            options.placeholder = placeholder;
            options.keyboardType = type;
            return std::make_unique<DeviceOnScreenKeyboard>(options);
        }
    };
}

TEST_F(KeyboardFixture, ASingleLineEntryTakesTypingUntilReturn)
{
    auto keyboard = Open("", false, "Your name");
    KeyboardDelegate& d = *GetKeyboardDelegate();
    EXPECT_TRUE(d.active);
    EXPECT_TRUE(d.visible);
    EXPECT_FALSE(keyboard->IsDone());
    EXPECT_EQ("Your name", d.DisplayedText());

    d.InsertText("h\xC3\xA9llo");
    d.InsertText("!");
    EXPECT_EQ("h\xC3\xA9llo!", keyboard->GetText()); // read while it is up
    // Six characters, four deletes: the exclamation mark, the o and both l go, leaving h and the
    // accented e.
    d.DeleteBackward();
    d.DeleteBackward();
    d.DeleteBackward();
    d.DeleteBackward();
    EXPECT_EQ("h\xC3\xA9", d.DisplayedText());
    d.DeleteBackward(); // the two bytes of one character go together
    EXPECT_EQ("h", keyboard->GetText());
    d.InsertText("\xC3\xA9llo");
    d.Return(false);
    EXPECT_EQ("h\xC3\xA9llo", keyboard->GetText());
    EXPECT_TRUE(keyboard->IsDone());
    EXPECT_FALSE(d.active);
    EXPECT_FALSE(d.visible);
    EXPECT_FALSE(IsKeyboardTakingKeys());
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), backend.calls);
    // Typing after the end goes nowhere.
    d.InsertText("x");
    EXPECT_EQ("h\xC3\xA9llo", keyboard->GetText());
}

TEST_F(KeyboardFixture, AMultiLineEntryTakesLineBreaksAndEndsOnControlReturn)
{
    auto keyboard = Open("first", true);
    KeyboardDelegate& d = *GetKeyboardDelegate();
    // Here Return(false) adds a line break; true, for the control key, ends the entry.
    d.Return(false);
    d.InsertText("second");
    EXPECT_FALSE(keyboard->IsDone());
    d.Return(true);
    EXPECT_TRUE(keyboard->IsDone());
    EXPECT_EQ("first\nsecond", keyboard->GetText());
}

TEST_F(KeyboardFixture, SettingTheTextOfAMultiLineKeyboardChangesTheEntryAndTheStoredText)
{
    auto keyboard = Open("old", true);
    keyboard->SetText("new\ntext");
    KeyboardDelegate& d = *GetKeyboardDelegate();
    // A multi-line entry is edited in viewText and a single-line one in fieldText, so the latter
    // stays untouched.
    EXPECT_EQ("new\ntext", d.viewText);
    EXPECT_EQ("new\ntext", d.text);
    EXPECT_EQ("", d.fieldText);
    EXPECT_EQ("new\ntext", keyboard->GetText());
}

TEST_F(KeyboardFixture, ASecondKeyboardClosesTheFirstAndShowsItsOwnOptions)
{
    auto first = Open("one", false, "first");
    auto second = Open("two", true, "", 42);
    EXPECT_FALSE(second->IsDone());
    KeyboardDelegate& d = *GetKeyboardDelegate();
    EXPECT_TRUE(d.active);
    EXPECT_TRUE(d.multiline);
    EXPECT_EQ("two", d.viewText);
    EXPECT_EQ(0, second->GetOptions().keyboardType); // a type outside 0-7 acts as 0
    // The first entry was put away before the second came up.
    EXPECT_EQ((std::vector<std::string>{"start", "stop", "start"}), backend.calls);
    // Ends the second entry before the first record is brought up again. That one returns with its
    // own options, single line and placeholder "first", but not with its text: the delegate holds
    // one text, still "two", now in fieldText.
    second->SetActive(false);
    EXPECT_TRUE(first->IsDone());
    first->SetActive(true);
    EXPECT_FALSE(d.multiline);
    EXPECT_EQ("first", d.placeholder);
    EXPECT_EQ("two", d.fieldText); // the delegate's one text
}

TEST_F(KeyboardFixture, HidingIfShownClosesAnOpenKeyboardAndDoesNothingWithoutOne)
{
    HideKeyboardIfShown();
    // Hiding with nothing shown must not create a delegate either.
    EXPECT_EQ(nullptr, GetKeyboardDelegate());
    auto keyboard = Open("", false);
    HideKeyboardIfShown();
    EXPECT_TRUE(keyboard->IsDone());
    EXPECT_FALSE(IsKeyboardTakingKeys());
}
