// Scripts that build, search, tag, clone and destroy game objects, move
// transforms, read the clock, input and random numbers, and log.
#include "tests/Managed/ScriptedEngineObjects.h"
#include "tests/Mono/MonoTestEnvironment.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/ExportGenerated/ScriptRandom.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameObjectUtilityScripting.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Scripting/DeviceServices.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <gtest/gtest.h>

#include <cstring>

// Tests the engine's script bindings from both sides. A typical test prepares native state, runs a
// script method chosen by class and method name, and compares the returned text or array with
// fixed values, often along with the log messages recorded meanwhile. Managers, device services
// and the script random generator are reached through shared global state, so a test that
// registers an object there unregisters it before the object goes away. The random sequence test
// keeps a second native generator with the same seed and predicts the scripts' values from it,
// draw by draw.
inline namespace object_bindings_tests
{
    // SetUp runs before every test of this fixture, so the start call is made again for each one.
    // Tests that need no such start use plain TEST instead.
    class ObjectBindings : public ::testing::Test
    {
    protected:
        void SetUp() override { StartScriptedEngineObjectsOnce(); }
    };

    // Covers script methods of ObjectFixtures that take no arguments and answer with text. Methods
    // that need arguments or return an array go through the CallTestMethod functions directly.
    std::string RunFixture(const char* method)
    {
        return CallTestMethodForString("ObjectFixtures", method, nullptr, 0);
    }
}

TEST_F(ObjectBindings, ScriptsBuildSearchCloneAndDestroyHierarchies)
{
    LogRecorder log;
    EXPECT_EQ(RunFixture("Hierarchy"), "");
}

TEST_F(ObjectBindings, TagsAndLayers)
{
    LogRecorder log;
    EXPECT_EQ(RunFixture("Tags"), "");
    // -1 and 32 each get the range error and change nothing.
    EXPECT_EQ(log.Containing("A game object can only be in one layer. The layer needs to be in the range [0...31]").size(), 2u);
}

TEST_F(ObjectBindings, TransformsMoveAndTurnAsTheEngineDoes)
{
    LogRecorder log;
    EXPECT_EQ(RunFixture("Transforms"), "");
}

// A table of writes (euler angles, Rotate by angles, positions, scales) past
// the largest pose or not finite, and writes at the bound that are taken.
TEST_F(ObjectBindings, PoseWritesPastTheBoundAreOneErrorAndKeepThePose)
{
    LogRecorder log;
    EXPECT_EQ(RunFixture("PoseBounds"), "");
    // One message per refused write: a write that logged twice, or one at the bound that was
    // wrongly refused, would change the count of 11.
    EXPECT_EQ(log.Containing("is refused (not a finite number within 1E+08 on each axis); the last good value is kept.").size(), 11u);
}

TEST_F(ObjectBindings, DebugLogsAtThreeLevels)
{
    LogRecorder log;
    EXPECT_EQ(RunFixture("Log"), "NullReferenceException: Object reference not set to an instance of an object");
    // Stops here on a wrong count, because the loop below indexes four entries.
    ASSERT_EQ(log.Entries().size(), 4u);
    const char* messages[] = {"Null", "(1.0, 2.0, 3.0)", "careful", "broken"};
    // The first two messages share a mode, so four entries cover three levels. File and line are
    // the same for all of them.
    const int modes[] = {0x4400, 0x4400, 0x4200, 0x4100};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(log.Entries()[i].message, messages[i]);
        EXPECT_EQ(log.Entries()[i].mode, modes[i]);
        EXPECT_EQ(log.Entries()[i].file, "Runtime/ExportGenerated/iPhonePlayer-armv6/VexelEngineDebug");
        EXPECT_EQ(log.Entries()[i].line, 34);
    }
}

TEST_F(ObjectBindings, TimeScaleRefusesNegativeValuesAndKeepsZero)
{
    TimeFixture time;
    time.clock.now = 2.0;
    time.time->SetTimeScale(1.0F);
    // Created after the native SetTimeScale call, so the two errors counted below can only come
    // from what follows, the script's own writes.
    LogRecorder log;
    EXPECT_EQ(RunFixture("Clock"), "0|0.02|1|1|1|0");
    EXPECT_EQ(log.Containing("Time.timeScale is out of range. Needs to be between 0.01 and 100.").size(), 2u);
}

// The player seeds the generator with 0 under a fixed step; the smoke scene
// (tests/Scenes/Smoke) checks the same first fractions from the scripts.
TEST(ScriptRandomSeed, SeedZeroGivesTheScenesTable)
{
    // Bit patterns of the expected floats rather than decimals, so a difference in the last bit
    // fails. The first, 0x3f158a2d, is about 0.584.
    const uint32_t table[] = {0x3f158a2dU, 0x3f15866dU, 0x3f2c7181U, 0x3f4439ceU};
    Rand seeded(0);
    for (uint32_t want : table)
    {
        const float f = seeded.GetFloat();
        uint32_t got;
        memcpy(&got, &f, 4);
        EXPECT_EQ(got, want);
    }
}

TEST_F(ObjectBindings, RandomNumbersFollowTheSeededSequence)
{
    // Both generators start from the same seed, and from here every draw the script makes must be
    // matched by one on the reference, in the same order. One draw too many or too few shifts all
    // later values.
    GetScriptRandom().SetSeed(1234);
    Rand reference(1234);
    // Check the generator itself against the seed formula once.
    EXPECT_EQ(reference.y, 1234U * 1812433253U + 1U);
    EXPECT_EQ(reference.w, 1234U * 1790253981U + 1900727103U);

    std::vector<int32_t> expected;
    expected.push_back(5);                                  // (5, 5) draws nothing
    // The result of a range one wide is known in advance, but the generator still advances, so the
    // reference must take and drop a number too.
    reference.Get();
    expected.push_back(0);                                  // (0, 1) draws and gives 0
    expected.push_back(10 + (int)(reference.Get() % 10U));  // [10, 20)
    // A reversed range counts down from its first bound: a remainder of 0 gives 20 and 9 gives 11,
    // so 10 itself is never reached.
    expected.push_back(20 - (int)(reference.Get() % 10U));  // (10, 20]
    // Floats travel in the integer array as their raw bits, which makes the comparison exact.
    auto bits = [](float f) { int32_t b; memcpy(&b, &f, 4); return b; };
    // This is 2^-23 * (1 + 2^-23), one step above 2^-23. It is built from bits so that no decimal
    // rounding can alter it.
    const uint32_t scaleBits = 0x34000001U;
    float scale;
    memcpy(&scale, &scaleBits, 4);
    // Keeps the low 23 bits of a draw and scales them to 0 through 1, both ends included.
    auto fraction = [&]() { return (float)(reference.Get() & 0x7FFFFFU) * scale; };
    expected.push_back(bits(fraction()));
    float t = fraction();
    expected.push_back(bits((1.0F - t) * 2.0F + t * 2.0F)); // (2, 2) still draws
    t = fraction();
    // The fraction blends from the first bound to the second: t = 0 gives 7, t = 1 gives -3 and t
    // = 0.5 gives 2. The operand order is kept because rearranging it could change the last bit.
    expected.push_back(bits((1.0F - t) * 7.0F + t * -3.0F));
    t = fraction();
    // A point inside the unit sphere takes three draws in a fixed order: height z, angle, then
    // distance from the centre. z runs from 1 down to -1 and the angle from a full turn down to 0.
    const float z = (1.0F - t) * 1.0F + t * -1.0F;
    t = fraction();
    const float angle = (1.0F - t) * 6.2831855F + t * 0.0F;
    const float r = std::sqrt(1.0F - z * z);
    // The cube root spreads points evenly through the volume; without it they would crowd near the
    // centre. A fraction of 0.125 gives a distance of 0.5.
    const float s = std::pow(fraction(), 0.33333334F);
    expected.push_back(bits(r * std::cos(angle) * s));
    expected.push_back(bits(r * std::sin(angle) * s));
    expected.push_back(bits(z * s));

    MonoArray* draws = reinterpret_cast<MonoArray*>(CallTestMethod("ObjectFixtures", "Draws", nullptr, 0));
    ASSERT_NE(draws, nullptr);
    ASSERT_EQ(GetScriptingArrayLength(draws), (int)expected.size());
    // The pointer goes straight into the managed array's elements, and the length check above
    // keeps the loop within them.
    const int32_t* values = GetScriptingArrayStart<int32_t>(draws);
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(values[i], expected[i]) << "draw " << i;
    // The largest 23-bit value scales to exactly 1.
    EXPECT_EQ((float)0x7FFFFF * scale, 1.0F);

    // The scripts step the engine's own generator: a long run of integer
    // draws over ranges up to the widest, each followed by a fraction,
    // matches the engine's draws word for word.
    const int ends[] = {0, 1, -1, 7, -7, 1000, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
    // Reseeds both sides, so this run does not depend on how many numbers were drawn above.
    GetScriptRandom().SetSeed(99);
    Rand again(99);
    std::vector<int32_t> many;
    for (int round = 0; round < 40; round++)
        for (int a : ends)
            for (int b : ends)
            {
                // Ten ends paired with ten ends over 40 rounds give 4000 pairs and 8000 values.
                // The pairs include equal, reversed and full-width ranges; INT32_MIN to INT32_MAX
                // spans more than a signed 32-bit difference can hold.
                many.push_back(RandRangeInt(again, a, b));
                // The fraction after each integer exposes a draw count that has drifted, even
                // where the integer result alone would hide it.
                many.push_back(bits(again.GetFloat()));
            }
    MonoArray* manyDraws = reinterpret_cast<MonoArray*>(CallTestMethod("ObjectFixtures", "ManyDraws", nullptr, 0));
    ASSERT_NE(manyDraws, nullptr);
    ASSERT_EQ(GetScriptingArrayLength(manyDraws), (int)many.size());
    const int32_t* got = GetScriptingArrayStart<int32_t>(manyDraws);
    for (size_t i = 0; i < many.size(); i++)
        ASSERT_EQ(got[i], many[i]) << "draw " << i;
    // The engine's next draw follows the scripts' last.
    EXPECT_EQ(GetScriptRandom().Get(), again.Get());
}

TEST_F(ObjectBindings, MouseButtonsOutsideTheKeyCodesAreNeverPressed)
{
    InputManager* input = static_cast<InputManager*>(Object::CreateObjectFromClassID(ClassID_InputManager, 0, nullptr, kCreateLocked));
    SetManagerInContext(ManagerContext::kInputManager, input);
    input->SetKeyState(323, true);
    input->SetMousePosition(3.0F, 4.0F);
    EXPECT_EQ(RunFixture("Mouse"), "True|True|False|False|False|False|False|(3.0, 4.0, 0.0)||False|0");
    // Unregister first, then destroy, so the context never points at a destroyed manager.
    SetManagerInContext(ManagerContext::kInputManager, nullptr);
    DestroySingleObject(input);
}

inline namespace object_bindings_tests
{
    class OneTouchDevice : public DeviceServices
    {
    public:
        int GetActiveTouchCount() override { return 1; }
        bool GetActiveTouch(int index, TouchRecord& touch) override
        {
            // Index 0 is the single touch, in step with the count of 1. For other indices the
            // record is left unwritten.
            if (index != 0)
                return false;
            touch = {7, 10.5F, 20.0F, 0.0F, 0.0F, 0.1F, 1, 2};
            return true;
        }
        Vector3f GetAcceleration() override { return Vector3f(0.0F, 0.0F, -1.0F); }
    };
}

TEST_F(ObjectBindings, TouchesAndTiltComeFromTheDevice)
{
    OneTouchDevice device;
    SetDeviceServices(&device);
    EXPECT_EQ(RunFixture("Touches"), "1|7|10.5,20|0|Stationary|-1|VexelException: Index out of bounds.");
    // The device lives on this test's stack, so it must be unregistered before the function
    // returns.
    SetDeviceServices(nullptr);
}

inline namespace object_bindings_tests
{
    std::string Required(const char* className)
    {
        // A null class name is passed on as a managed null instead of being turned into a string.
        void* arguments[1] = {className ? mono_string_new(mono_domain_get(), className) : nullptr};
        return CallTestMethodForString("AttributeFixtures", "Required", arguments, 1);
    }

    bool EditorScript(const char* className)
    {
        void* arguments[1] = {mono_string_new(mono_domain_get(), className)};
        MonoObject* result = CallTestMethod("AttributeFixtures", "EditorScript", arguments, 1);
        // The script's bool comes back boxed and is unboxed here. A null result reads as false.
        return result && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
    }
}

TEST(AttributeHelperEngine, RequiredComponentsKeepTheDirectFormWithItsNulls)
{
    // On the direct form the empty slots stay in the list, shown as dashes. One level deeper they
    // are dropped, and a type required at both levels is listed twice.
    EXPECT_EQ(Required("RequiresOne"), "Transform,-,-");
    // Below the direct subclass only the non-null types count, own first.
    EXPECT_EQ(Required("RequiresOneDeeper"), "Transform,Transform");
    EXPECT_EQ(Required("RequiresTwo"), "Camera,Light");
    EXPECT_EQ(Required("FakeScriptBase"), "null");
    EXPECT_EQ(Required(nullptr), "null");
}

TEST(AttributeHelperEngine, EditModeIsInheritedFromABaseClass)
{
    EXPECT_TRUE(EditorScript("EditModeBase"));
    EXPECT_TRUE(EditorScript("EditModeChild"));
    EXPECT_FALSE(EditorScript("RequiresOne"));
}

TEST_F(ObjectBindings, ExternalCallsAreOnlyLogged)
{
    LogRecorder log;
    CallTestMethod("ApplicationFixtures", "Calls", nullptr, 0);
    std::vector<LogEntry> calls = log.Containing("External Call: ");
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].message, "External Call: f();");
    EXPECT_EQ(calls[1].message, "External Call: g();");
    EXPECT_EQ(calls[2].message, "External Call: ");
    EXPECT_EQ(calls[3].message, "External Call: h();");
    // In the message itself the quote and the newline are two-character escapes, so the call stays
    // on one line; the array is written as a constructor call.
    EXPECT_EQ(calls[4].message, "External Call: k(1, \"a\\\"b\\nc\", null, 2.5, \"x\", new Array(3, 4), \"True\");");
    EXPECT_EQ(calls[0].file, "Runtime/ExportGenerated/iPhonePlayer-armv6/VexelEngineApplication");
    EXPECT_EQ(calls[0].line, 239);
    EXPECT_EQ(calls[0].mode, 4);
}

TEST_F(ObjectBindings, LevelQueriesFollowTheBuildSettings)
{
    BuildSettings* settings = static_cast<BuildSettings*>(Object::CreateObjectFromClassID(ClassID_BuildSettings, 0, nullptr, kCreateLocked));
    // The level name in the expected text is the path without folder and extension:
    // Assets/Menu.scene reads as Menu.
    settings->levels = {"Assets/Menu.scene", "Assets/Game.scene"};
    SetManagerInContext(ManagerContext::kBuildSettings, settings);
    EXPECT_EQ(CallTestMethodForString("ApplicationFixtures", "Levels", nullptr, 0),
              "2|False|False|True|True|False|0|1|1|0|Menu|HandsetPlayer|False|3.4.0f5|Unknown");
    SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
    DestroySingleObject(settings);
}

TEST_F(ObjectBindings, RunInBackgroundResumesAPausedPlayer)
{
    BuildSettings* settings = static_cast<BuildSettings*>(Object::CreateObjectFromClassID(ClassID_BuildSettings, 0, nullptr, kCreateLocked));
    PlayerSettings* player = static_cast<PlayerSettings*>(Object::CreateObjectFromClassID(ClassID_PlayerSettings, 0, nullptr, kCreateLocked));
    SetManagerInContext(ManagerContext::kBuildSettings, settings);
    SetManagerInContext(ManagerContext::kPlayerSettings, player);
    bool on = false;
    // The runtime takes a bool argument by address, so changing the variable later changes what
    // the next call passes, with no need to rebuild the array.
    void* arguments[1] = {&on};
    // Stores false before the pause, so the next call really does repeat the stored value.
    CallTestMethod("ApplicationFixtures", "RunInBackground", arguments, 1);
    SetPlayerPauseState(kPlayerPaused);
    ASSERT_EQ(GetPlayerPauseState(), kPlayerPaused);
    // Storing the same value does nothing.
    CallTestMethod("ApplicationFixtures", "RunInBackground", arguments, 1);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
    // Only this change from false to true is expected to resume the paused player.
    on = true;
    CallTestMethod("ApplicationFixtures", "RunInBackground", arguments, 1);
    EXPECT_TRUE(player->GetRunInBackground());
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
    SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
    DestroySingleObject(player);
    DestroySingleObject(settings);
}

TEST_F(ObjectBindings, TheLogCallbackIsCalledWhileOneIsRegistered)
{
    LogRecorder log;
    EXPECT_EQ(CallTestMethodForString("ApplicationFixtures", "LogCallbackOnThenOff", nullptr, 0), "first|Log,second|Warning");
    // The third message is missing from the callback's text but still reaches the log, so removing
    // the callback does not stop logging.
    EXPECT_EQ(log.Containing("third").size(), 1u);
}

TEST_F(ObjectBindings, QuitSetsAndCancelQuitClearsTheRequest)
{
    InputManager* input = static_cast<InputManager*>(Object::CreateObjectFromClassID(ClassID_InputManager, 0, nullptr, kCreateLocked));
    SetManagerInContext(ManagerContext::kInputManager, input);
    bool cancel = false;
    void* arguments[1] = {&cancel};
    CallTestMethod("ApplicationFixtures", "Quit", arguments, 1);
    EXPECT_TRUE(input->ShouldQuit());
    // The request from the first call is still set on the same manager, so the second call has
    // something to clear.
    cancel = true;
    CallTestMethod("ApplicationFixtures", "Quit", arguments, 1);
    EXPECT_FALSE(input->ShouldQuit());
    SetManagerInContext(ManagerContext::kInputManager, nullptr);
    DestroySingleObject(input);
}

TEST_F(ObjectBindings, PrimitivesAreMadeByType)
{
    LogRecorder log;
    EXPECT_EQ(RunFixture("Primitives"), "Cube|True|True");
}

TEST_F(ObjectBindings, ATagNumberWithoutANameRaisesOnRead)
{
    Vexel::GameObject* gameObject = CreateGameObject("Odd", "Transform", nullptr);
    ASSERT_NE(gameObject, nullptr);
    // The number is set natively, so the missing name shows up only when the script reads the tag.
    gameObject->SetTag(20000);
    // An object argument is passed as the managed object itself, not as the address of a variable
    // as for a bool.
    void* arguments[1] = {GetOrCreateScriptingObject(gameObject)};
    EXPECT_EQ(CallTestMethodForString("ObjectFixtures", "ReadTag", arguments, 1), "VexelException: GameObject has undefined tag!");
    DestroyObjectImmediate(gameObject);
}
