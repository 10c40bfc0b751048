/*
 * Tests key names, input axes, buttons and the storage of axes against an InputManager made afresh
 * for each InputTest. State enters through SetKeyState, SetJoystickAxis and SetMouseDelta;
 * UpdateAxes(dt) turns it into axis values, which GetAxis reads by name, while GetKey and
 * GetButton see key changes without an update. EndFrame ends the presses, releases and mouse
 * deltas of the frame, so the order of set, update, read and EndFrame decides what a test sees.
 * The storage tests write the manager to bytes and read them back, whole or damaged.
 */
#include "Runtime/Input/InputManager.h"
#include "tests/Misc/ManagerSerialization.h"

#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>
#include <climits>

void InitializeClass_InputManager();

inline namespace input_manager_tests
{
    class InputTest : public ::testing::Test
    {
    protected:
        InputManager* input = nullptr;
        void SetUp() override
        {
            // The class is initialised before CreateObjectFromCode makes an instance of it.
            InitializeClass_InputManager();
            input = CreateObjectFromCode<InputManager>();
            ASSERT_NE(nullptr, input);
        }
        void TearDown() override { DestroySingleObject(input); }

        // Clears the axes, so the new one is the only axis afterwards. The returned reference
        // points into the manager's vector and is good only until that vector changes again.
        InputAxis& AddKeyAxis(const char* name, float sensitivity, float gravity, bool snap)
        {
            InputAxis axis(name);
            axis.m_PositiveButton = StringToKey("right");
            axis.m_NegativeButton = StringToKey("left");
            axis.m_Sensitivity = sensitivity;
            axis.m_Gravity = gravity;
            axis.m_Snap = snap;
            input->GetAxes().clear();
            input->GetAxes().push_back(axis);
            return input->GetAxes().back();
        }
        void Hold(const char* key, bool down) { input->SetKeyState(StringToKey(key), down); }
    };
}

// Samples stand at the edges of each run of codes. Joystick n button b is 350 + 20 * (n - 1) + b,
// so joystick 3 button 7 is 350 + 40 + 7 = 397 and joystick 9 button 19 is 529, the last named
// code.
TEST(KeyNames, TableCoversEveryNamedCodeBothWays)
{
    struct { int code; const char* name; } cases[] = {
        {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"},
        {32, "space"}, {33, "!"}, {36, "$"}, {38, "&"}, {48, "0"}, {64, "@"}, {91, "["}, {96, "`"},
        {97, "a"}, {122, "z"}, {127, "delete"}, {160, "world 0"}, {255, "world 95"}, {256, "[0]"},
        {265, "[9]"}, {266, "[.]"}, {270, "[+]"}, {271, "enter"}, {272, "equals"}, {273, "up"},
        {276, "left"}, {281, "page down"}, {282, "f1"}, {296, "f15"}, {300, "numlock"},
        {306, "left ctrl"}, {310, "left cmd"}, {313, "alt gr"}, {322, "undo"}, {323, "mouse 0"},
        {324, "mouse 1"}, {329, "mouse 6"}, {330, "joystick button 0"}, {349, "joystick button 19"},
        {350, "joystick 1 button 0"}, {397, "joystick 3 button 7"}, {529, "joystick 9 button 19"},
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(c.name, KeyToString(c.code)) << c.code;
        EXPECT_EQ(c.code, StringToKey(c.name)) << c.name;
    }
    int named = 0;
    for (int code = 0; code < kKeyCount; ++code)
        named += !KeyToString(code).empty();
    // The 200 are the joystick names from 330 to 529: 20 buttons for any joystick and 20 for each
    // of nine joysticks. The count catches a name added or lost between the samples above.
    EXPECT_EQ(238 + 200, named);
    for (int unnamed : {0, 7, 10, 11, 14, 18, 20, 26, 28, 31, 37, 65, 90, 123, 126, 128, 159, 297, 299, -1, 530})
        EXPECT_EQ("", KeyToString(unnamed)) << unnamed;
    // Unknown names give 0, which stands for no key. Lookup is exact: "A" and "Space" fail where
    // "a" and "space" succeed. Mouse names end at 6 and numbered joysticks at 9.
    for (const char* unknown : {"A", "%", "mouse 7", "joystick 10 button 0", "Space", ""})
        EXPECT_EQ(0, StringToKey(unknown)) << unknown;
}

// Horizontal, Vertical, the three Fire axes and Jump appear twice, at 0 to 5 and again at 11 to
// 16, so a lookup by name has to consider more than one axis. The indices used below depend on
// this order.
TEST_F(InputTest, DefaultAxes)
{
    const std::vector<InputAxis>& axes = input->GetAxes();
    ASSERT_EQ(17u, axes.size());
    const char* names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y",
                           "Mouse ScrollWheel", "Window Shake X", "Window Shake Y", "Horizontal", "Vertical",
                           "Fire1", "Fire2", "Fire3", "Jump"};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(names[i], axes[i].GetName()) << i;
    EXPECT_EQ(StringToKey("d"), axes[0].m_AltPositiveButton);
    EXPECT_EQ(StringToKey("a"), axes[0].m_AltNegativeButton);
    EXPECT_TRUE(axes[0].m_Snap);
    EXPECT_EQ(3.0f, axes[1].m_Sensitivity);
    EXPECT_EQ(StringToKey("mouse 0"), axes[2].m_AltPositiveButton);
    EXPECT_EQ(0, axes[2].m_NegativeButton);
    EXPECT_EQ(2, axes[8].m_Axis);
    EXPECT_EQ(InputAxis::kWindowMovement, axes[10].m_Type);
    EXPECT_EQ(0.19f, axes[12].m_Dead);
    EXPECT_TRUE(axes[12].m_Invert);
    EXPECT_FALSE(axes[11].m_Invert);
    EXPECT_EQ(StringToKey("joystick button 3"), axes[16].m_PositiveButton);
    EXPECT_EQ(1000.0f, axes[16].m_Gravity);

    // Emptied first, so that 17 axes afterwards can only come from ResetToDefaults.
    input->GetAxes().clear();
    input->ResetToDefaults();
    EXPECT_EQ(17u, input->GetAxes().size());
}

// Runs one update of 0.1 s for each row, so sensitivity 3 or gravity 3 moves the value by 0.3.
TEST_F(InputTest, KeyAxisUpdateTable)
{
    enum Held { kNone, kPos, kNeg, kBoth };
    struct
    {
        // With right held, -0.5 first grows to -0.2; being still negative, it also gets the
        // gravity step and ends at 0.1. With snap the same start goes to 0 and stops there for
        // this update; growth begins with the next one. With no key held, 0.5 falls to 0.2 and 0.1
        // halts at 0.
        float start; Held held; bool snap; float sensitivity, gravity; float expected;
    } cases[] = {
        {0.5f, kBoth, false, 3, 3, 0.5f},     // both held: unchanged, no gravity
        {-0.5f, kPos, true, 3, 3, 0.0f},      // snap to 0 on the opposite direction
        {0.0f, kPos, true, 3, 3, 0.3f},       // then grows
        {-0.5f, kPos, false, 3, 3, 0.1f},     // still negative after sensitivity: gravity helps
        {0.5f, kNeg, false, 3, 3, -0.1f},     // mirror image
        {0.5f, kNeg, true, 3, 3, 0.0f},
        {0.9f, kPos, false, 3, 3, 1.0f},      // limited to 1
        {-0.9f, kNeg, false, 3, 3, -1.0f},
        {0.5f, kNone, false, 3, 3, 0.2f},     // gravity
        {0.1f, kNone, false, 3, 3, 0.0f},     // stops at 0, not -0.2
        {-0.1f, kNone, false, 3, 3, 0.0f},
        {0.5f, kNone, false, 3, 0, 0.5f},     // no gravity: stays
    };
    for (auto& c : cases)
    {
        InputAxis& axis = AddKeyAxis("Test", c.sensitivity, c.gravity, c.snap);
        // Lets go of the keys held by the previous row. It also zeroes axis values, so the start
        // value must be set after it.
        input->ResetInputAxes();
        Hold("right", c.held == kPos || c.held == kBoth);
        Hold("left", c.held == kNeg || c.held == kBoth);
        axis.SetValue(c.start);
        input->UpdateAxes(0.1f);
        EXPECT_NEAR(c.expected, input->GetAxis("Test"), 1e-6) << c.start << " held " << c.held << " snap " << c.snap;
    }
}

TEST_F(InputTest, NonKeyAxesAndInversion)
{
    input->GetAxes().clear();
    InputAxis joy("Joy");
    joy.m_Type = InputAxis::kJoystickAxis;
    joy.m_Dead = 0.19f;
    joy.m_Sensitivity = 1;
    joy.m_JoyNum = 2;
    joy.m_Axis = 5;
    input->GetAxes().push_back(joy);
    // Outside the dead zone the rest of the range is stretched back to 0..1: (0.595 - 0.19) / (1 -
    // 0.19) = 0.5. Inputs of smaller size than 0.19 give 0, and 2 and -3 are limited to 1 and -1.
    struct { float in, out; } table[] = {{0.1f, 0}, {-0.18f, 0}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {2, 1}, {-3, -1}};
    for (auto& t : table)
    {
        input->SetJoystickAxis(2, 5, t.in);
        input->UpdateAxes(0.1f);
        EXPECT_NEAR(t.out, input->GetAxis("Joy"), 1e-6) << t.in;
    }
    EXPECT_EQ(0.0f, input->GetJoystickAxis(10, 0));
    EXPECT_EQ(0.0f, input->GetJoystickAxis(0, 20));
    EXPECT_EQ(0.0f, input->GetJoystickAxis(-1, -1));

    // Inverted key axis: stored negated, smoothed on the plain value.
    input->GetAxes().clear();
    InputAxis& inv = AddKeyAxis("Inv", 3, 3, false);
    inv.m_Invert = true;
    Hold("right", true);
    input->UpdateAxes(0.1f);
    EXPECT_NEAR(-0.3f, input->GetAxis("Inv"), 1e-6);
    // The second update shows which value is smoothed: the plain one goes from 0.3 to 0.6 and is
    // negated after that. Adding 0.3 to the stored -0.3 would give 0 instead.
    input->UpdateAxes(0.1f);
    EXPECT_NEAR(-0.6f, input->GetAxis("Inv"), 1e-6);

    // Mouse and window movement scale this frame's deltas.
    input->ResetToDefaults();
    input->SetMouseDelta(10, -20, 3);
    input->UpdateAxes(0.1f);
    // Each delta comes out multiplied by 0.1. The -20 becomes -2, so mouse axes are not limited to
    // -1..1 as key axes are.
    EXPECT_NEAR(1.0f, input->GetAxis("Mouse X"), 1e-6);
    EXPECT_NEAR(-2.0f, input->GetAxis("Mouse Y"), 1e-6);
    EXPECT_NEAR(0.3f, input->GetAxis("Mouse ScrollWheel"), 1e-6);
    // EndFrame drops the deltas, and a mouse axis has no smoothing: the next update brings it
    // straight to 0 and not down by gravity.
    input->EndFrame();
    input->UpdateAxes(0.1f);
    EXPECT_EQ(0.0f, input->GetAxis("Mouse X"));
    EXPECT_EQ(0.0f, input->GetAxis("Window Shake X"));
}

// Sizes are compared without sign. -0.75 beats 0.25, and the later 0.75 is only equal, so it does
// not replace the earlier value. No match gives 0.
TEST_F(InputTest, GetAxisTakesTheLargestMagnitudeEarlierWinsTies)
{
    input->GetAxes().clear();
    for (float v : {0.25f, -0.75f, 0.75f, 0.5f})
    {
        InputAxis a("Steer");
        a.m_Type = 99; // never updated
        a.SetValue(v);
        input->GetAxes().push_back(a);
    }
    EXPECT_EQ(-0.75f, input->GetAxis("Steer"));
    EXPECT_EQ(0.0f, input->GetAxis("steer")); // names are case-sensitive
    EXPECT_EQ(0.0f, input->GetAxis("Nothing"));
}

TEST_F(InputTest, ButtonsByNameAcrossAxesSharingTheName)
{
    EXPECT_FALSE(input->GetButton("Fire1"));
    // Two default axes are called Fire1. One pressed key of either is enough, and no UpdateAxes is
    // needed first.
    input->SetKeyState(StringToKey("joystick button 0"), true);
    EXPECT_TRUE(input->GetButton("Fire1"));
    EXPECT_TRUE(input->GetButtonDown("Fire1"));
    EXPECT_FALSE(input->GetButton("Fire2"));
    // The key is still held in the new frame, so GetButton stays true while the press itself is
    // over.
    input->EndFrame();
    EXPECT_TRUE(input->GetButton("Fire1"));
    EXPECT_FALSE(input->GetButtonDown("Fire1"));

    input->SetKeyState(kMouseButtonKeyBase + 1, true); // mouse 1 is Fire2's alternative
    EXPECT_TRUE(input->GetButton("Fire2"));
    EXPECT_TRUE(input->GetButtonDown("Fire2"));
    EXPECT_FALSE(input->GetButton("Unknown"));

    // Only key axes count for a press this frame; any axis counts as held.
    InputAxis stick("Stick");
    stick.m_Type = InputAxis::kJoystickAxis;
    // Even the alternative negative key makes a button count as held.
    stick.m_AltNegativeButton = StringToKey("space");
    input->GetAxes().push_back(stick);
    input->SetKeyState(StringToKey("space"), true);
    EXPECT_TRUE(input->GetButton("Stick"));
    EXPECT_FALSE(input->GetButtonDown("Stick"));
}

// A tap shorter than a frame must not be lost: GetKey stays true until EndFrame although the key
// is already up, and both the press and the release are reported.
TEST_F(InputTest, PressAndReleaseInOneFrame)
{
    int space = StringToKey("space");
    input->SetKeyState(space, true);
    input->SetKeyState(space, false);
    EXPECT_TRUE(input->GetKey(space));
    EXPECT_TRUE(input->GetKeyDown(space));
    EXPECT_TRUE(input->GetKeyUp(space));
    input->EndFrame();
    EXPECT_FALSE(input->GetKey(space));
    EXPECT_FALSE(input->GetKeyDown(space));
    EXPECT_FALSE(input->GetKeyUp(space));

    // Repeating a state records nothing new.
    input->SetKeyState(space, true);
    input->EndFrame();
    input->SetKeyState(space, true);
    EXPECT_TRUE(input->GetKey(space));
    EXPECT_FALSE(input->GetKeyDown(space));
    // With no press in this frame, GetKey turns false at the release itself, unlike the tap above.
    // The second release changes nothing.
    input->SetKeyState(space, false);
    input->SetKeyState(space, false);
    EXPECT_TRUE(input->GetKeyUp(space));
    EXPECT_FALSE(input->GetKey(space));
}

TEST_F(InputTest, KeyCodesOutsideTheTableAreIgnored)
{
    // The mouse base is 323, so base + 207 is 530, one past the last named code. Negative codes
    // and 1 << 30 would index far outside the table.
    for (int code : {-1, -323, int(kKeyCount), int(kMouseButtonKeyBase) + 207, 1 << 30})
    {
        input->SetKeyState(code, true);
        EXPECT_FALSE(input->GetKey(code)) << code;
        EXPECT_FALSE(input->GetKeyDown(code)) << code;
        input->SetKeyState(code, false);
        EXPECT_FALSE(input->GetKeyUp(code)) << code;
    }
    // None of the rejected writes may have landed on a real key.
    for (int code = 0; code < kKeyCount; ++code)
        ASSERT_FALSE(input->GetKey(code)) << code;

    // A script's mouse button number: 323 + button while that is a key code.
    struct { int button, key; } buttons[] = {{0, 323}, {1, 324}, {206, 529}, {207, -1}, {-1, -1}, {INT_MAX, -1}, {INT_MIN, -1}};
    // Button 206 gives 323 + 206 = 529, the last key code, and 207 gives -1. For INT_MAX the sum
    // 323 + button would overflow an int, so the range has to be checked before adding.
    for (auto& b : buttons)
        EXPECT_EQ(b.key, MouseButtonToKey(b.button)) << b.button;
}

TEST_F(InputTest, ResetInputAxesKeepsTheMousePosition)
{
    input->SetMousePosition(12, 34);
    input->SetMouseDelta(1, 2, 3);
    input->SetKeyState(StringToKey("right"), true);
    input->SetJoystickAxis(0, 0, 0.7f);
    input->UpdateAxes(0.1f);
    // Proves that there was a value to clear, so the zero after the reset means something.
    EXPECT_NE(0.0f, input->GetAxis("Horizontal"));
    input->ResetInputAxes();
    EXPECT_EQ(0.0f, input->GetAxis("Horizontal"));
    EXPECT_FALSE(input->GetKey(StringToKey("right")));
    EXPECT_EQ(0.0f, input->GetJoystickAxis(0, 0));
    EXPECT_EQ(0.0f, input->GetMouseDelta()[0]);
    EXPECT_EQ(12.0f, input->GetMousePosition()[0]);
    EXPECT_EQ(34.0f, input->GetMousePosition()[1]);
}

TEST_F(InputTest, AxesRoundTripWithKeysStoredByName)
{
    input->GetAxes().clear();
    InputAxis a("Steer");
    // Also a key name, but this field is plain text and must come back as the same text.
    a.m_DescriptiveName = "right";
    a.m_PositiveButton = StringToKey("joystick 3 button 7");
    a.m_NegativeButton = StringToKey("left");
    a.m_AltPositiveButton = 37; // no name: stored as "" and read back as 0
    a.m_Gravity = 2.5f;
    a.m_Dead = 0.25f;
    a.m_Sensitivity = 4;
    a.m_Snap = true;
    a.m_Invert = true;
    a.m_Type = InputAxis::kJoystickAxis;
    a.m_Axis = 3;
    a.m_JoyNum = 2;
    a.SetValue(0.5f);
    input->GetAxes().push_back(a);

    std::vector<uint8_t> bytes = WriteManager(*input);
    // count; "Steer", "right", ""; "left", "joystick 3 button 7", "", "";
    // three floats; two bools and padding; three ints.
    size_t expected = 4 + (4 + 8) + (4 + 8) + 4 + (4 + 4) + (4 + 20) + 4 + 4 + 12 + 4 + 12;
    // A string takes 4 bytes of length plus its text padded to a multiple of 4: "Steer" is 4 + 8,
    // the 19 characters of "joystick 3 button 7" are 4 + 20, and an empty string is 4. The sum is
    // 100 bytes.
    EXPECT_EQ(expected, bytes.size());

    InputManager* copy = CreateObjectFromCode<InputManager>();
    ASSERT_TRUE(ReadManager(bytes, *copy));
    // Follows the read as it would after a load, before the axes are compared.
    copy->CheckConsistency();
    ASSERT_EQ(1u, copy->GetAxes().size());
    const InputAxis& b = copy->GetAxes()[0];
    EXPECT_EQ("Steer", b.m_Name);
    EXPECT_EQ("right", b.m_DescriptiveName);
    // The name "joystick 3 button 7" was turned back into its code, 350 + 40 + 7.
    EXPECT_EQ(397, b.m_PositiveButton);
    EXPECT_EQ(276, b.m_NegativeButton);
    EXPECT_EQ(0, b.m_AltPositiveButton);
    EXPECT_EQ(2.5f, b.m_Gravity);
    EXPECT_EQ(0.25f, b.m_Dead);
    EXPECT_EQ(4.0f, b.m_Sensitivity);
    EXPECT_TRUE(b.m_Snap);
    EXPECT_TRUE(b.m_Invert);
    EXPECT_EQ(2, b.m_Type);
    EXPECT_EQ(3, b.m_Axis);
    EXPECT_EQ(2, b.m_JoyNum);
    EXPECT_EQ(0.0f, b.GetValue()); // not stored; reset after reading
    DestroySingleObject(copy);

    TypeTree tree;
    BuildObjectTypeTree(*input, tree);
    EXPECT_EQ("InputManager", tree.m_Type);
    const TypeTree* axis = FindTypeTreeNodeByPath(tree, "m_Axes.Array.data");
    ASSERT_NE(nullptr, axis);
    EXPECT_EQ("InputAxis", axis->m_Type);
    EXPECT_EQ(3, axis->m_Version);
    // This is the stored order, with the negative key before the positive one. Reordering or
    // renaming a field here changes what existing data is read as.
    const char* order[] = {"m_Name", "descriptiveName", "descriptiveNegativeName", "negativeButton", "positiveButton",
                           "altNegativeButton", "altPositiveButton", "gravity", "dead", "sensitivity", "snap",
                           "invert", "type", "axis", "joyNum"};
    // Stops the test on a wrong count, because the loop below indexes order by the number of
    // children.
    ASSERT_EQ(15u, axis->m_Children.size());
    size_t i = 0;
    for (const TypeTree& child : axis->m_Children)
        EXPECT_EQ(order[i++], child.m_Name);
    EXPECT_EQ("string", FindTypeTreeNodeByPath(tree, "m_Axes.Array.data.positiveButton")->m_Type);
}

// Reading must be all or nothing: after a failed read the 17 default axes are still there, down to
// the last one, Jump.
TEST_F(InputTest, ADamagedStoreKeepsTheAxesInUse)
{
    std::vector<uint8_t> bytes = WriteManager(*input);
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + bytes.size() / 2);
    std::vector<uint8_t> hugeCount = bytes;
    // The axis count is the first thing in the store, so offset 0 claims 2147483647 axes while the
    // bytes hold 17.
    PutInt32(hugeCount, 0, 0x7fffffff);
    // Static, so that the lambda can reach it without a capture. It outlives the test and is
    // therefore cleared for each damaged store.
    static std::vector<std::string> errors;
    SetLogPreprocessCallback([](const std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int) {
        if (mode & kError)
            errors.push_back(message);
    });
    for (const std::vector<uint8_t>* bad : {&truncated, &hugeCount})
    {
        errors.clear();
        EXPECT_FALSE(ReadManager(*bad, *input));
        // Guards the errors.back() below, which needs at least one entry.
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ("The stored input axes could not be read; keeping the current ones", errors.back());
        EXPECT_EQ(17u, input->GetAxes().size());
        EXPECT_EQ("Jump", input->GetAxes().back().GetName());
    }
    // Takes the callback out again, so that later tests do not log into this list.
    SetLogPreprocessCallback(nullptr);
}
