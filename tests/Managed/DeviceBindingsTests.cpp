/*
 * Runs managed fixture methods and checks what they pass to, and read back from, the engine's
 * device services, keyboards, console log and text assets. Tests on the DeviceBindings fixture
 * have a FakeDevice installed for their duration; the plain tests install none. The fake hands out
 * keyboards that write into records held by the device, so a test can still inspect a keyboard
 * after it has been deleted.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/Scripting/DeviceServices.h"
#include "Runtime/Scripting/ScriptingReleaseQueue.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

inline namespace device_bindings_tests
{
    // Kept apart from FakeKeyboard so that its state, including the deletion itself, can be read
    // once the keyboard is gone.
    struct KeyboardRecord
    {
        OnScreenKeyboardOptions options;
        std::string text;
        bool done = false;
        std::vector<bool> activeCalls;
        bool deleted = false;
    };

    class FakeKeyboard : public OnScreenKeyboard
    {
    public:
        explicit FakeKeyboard(KeyboardRecord& record) : m_Record(record) {}
        ~FakeKeyboard() override { m_Record.deleted = true; }
        std::string GetText() override { return m_Record.text; }
        void SetText(const std::string& text) override { m_Record.text = text; }
        bool IsDone() override { return m_Record.done; }
        void SetActive(bool active) override { m_Record.activeCalls.push_back(active); }

    private:
        // A reference, so the record must outlive the keyboard and must not move in memory; even
        // the destructor writes through it.
        KeyboardRecord& m_Record;
    };

    class FakeDevice : public DeviceServices
    {
    public:
        void Vibrate() override { vibrations++; }
        int GetDeviceGeneration() override { return 8; }
        std::string GetDeviceModel() override { return "Test Handset"; }
        int GetInternetReachability() override { return 2; }
        OnScreenKeyboard* CreateOnScreenKeyboard(const OnScreenKeyboardOptions& options) override
        {
            keyboards.emplace_back();
            keyboards.back().options = options;
            keyboards.back().text = options.text;
            // Reported as done from the start, so the managed side reads True without the test
            // having to finish the input.
            keyboards.back().done = true;
            return new FakeKeyboard(keyboards.back());
        }
        void SetKeyboardAutorotateTo(int orientation, bool enabled) override { autorotate.push_back({orientation, enabled}); }

        int vibrations = 0;
        std::vector<KeyboardRecord> keyboards;
        std::vector<std::pair<int, bool>> autorotate;
    };

    class DeviceBindings : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Each FakeKeyboard refers to an element of this vector, and growth would move the
            // elements and leave those references dangling. A test that opens more than 16
            // keyboards needs a larger reserve.
            m_Device.keyboards.reserve(16);
            SetDeviceServices(&m_Device);
        }
        // The services pointer refers to a member of this fixture, so it is cleared before the
        // fixture is destroyed.
        void TearDown() override { SetDeviceServices(nullptr); }
        FakeDevice m_Device;
    };
}

TEST_F(DeviceBindings, SettingsAndVibrationComeFromTheDevice)
{
    // The fake's reachability of 2 arrives as the enum name ReachableViaLocalAreaNetwork; with no
    // device the value is 0, NotReachable.
    EXPECT_EQ(CallTestMethodForString("DeviceFixtures", "Settings", nullptr, 0), "Test Handset|8|ReachableViaLocalAreaNetwork");
    EXPECT_EQ(m_Device.vibrations, 1);
}

TEST(DeviceBindingsWithoutDevice, AnswerAsADeviceWithoutTheFeatures)
{
    EXPECT_EQ(CallTestMethodForString("DeviceFixtures", "Settings", nullptr, 0), "|0|NotReachable");
    // No keyboard: the keyboard's getters give empty text and false.
    EXPECT_EQ(CallTestMethodForString("DeviceFixtures", "OpenUseAndDestroy", nullptr, 0), "|False||False||False");
}

TEST_F(DeviceBindings, AutorotationGoesToTheOrientationNumbers)
{
    CallTestMethod("DeviceFixtures", "Autorotate", nullptr, 0);
    std::vector<std::pair<int, bool>> expected = {{1, true}, {2, false}, {3, true}, {4, false}};
    EXPECT_EQ(m_Device.autorotate, expected);
}

TEST_F(DeviceBindings, KeyboardOpensUsesAndIsHarmlessAfterDestroy)
{
    // The last two fields are read after Destroy: empty text and False, the same answers as with
    // no keyboard at all.
    EXPECT_EQ(CallTestMethodForString("DeviceFixtures", "OpenUseAndDestroy", nullptr, 0), "hello|True|typed|True||False");
    ASSERT_EQ(m_Device.keyboards.size(), 1u);
    const KeyboardRecord& record = m_Device.keyboards[0];
    // The five-argument Open: no alert, empty placeholder.
    EXPECT_EQ(record.options.text, "hello");
    EXPECT_EQ(record.options.keyboardType, 7);
    EXPECT_TRUE(record.options.autocorrection);
    EXPECT_FALSE(record.options.multiline);
    EXPECT_FALSE(record.options.secure);
    EXPECT_FALSE(record.options.alert);
    EXPECT_EQ(record.options.placeholder, "");
    EXPECT_EQ(record.text, "typed");
    EXPECT_EQ(record.activeCalls, std::vector<bool>{false});
    EXPECT_TRUE(record.deleted);
}

TEST_F(DeviceBindings, KeyboardConstructorPassesEveryOption)
{
    MonoObject* keyboard = CallTestMethod("DeviceFixtures", "OpenFull", nullptr, 0);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_EQ(m_Device.keyboards.size(), 1u);
    const OnScreenKeyboardOptions& options = m_Device.keyboards[0].options;
    EXPECT_EQ(options.text, ""); // a null text arrives empty
    EXPECT_EQ(options.keyboardType, 4);
    EXPECT_FALSE(options.autocorrection);
    EXPECT_TRUE(options.multiline);
    EXPECT_TRUE(options.secure);
    EXPECT_TRUE(options.alert);
    EXPECT_EQ(options.placeholder, "name");
    // Destroyed here, while m_Device is alive, because the keyboard's destructor writes to a
    // record that the device owns.
    MonoMethod* destroy = mono_class_get_method_from_name(mono_object_get_class(keyboard), "Destroy", 0);
    ASSERT_NE(destroy, nullptr);
    mono_runtime_invoke(destroy, keyboard, nullptr, nullptr);
    EXPECT_TRUE(m_Device.keyboards[0].deleted);
}

TEST(DeviceKeyboardRelease, AKeyboardReleasedOffTheMainThreadIsDeletedOnIt)
{
    KeyboardRecord record;
    std::thread finalizer([&record] { DeleteOnScreenKeyboardOnMainThread(new FakeKeyboard(record)); });
    // Joining first means the record is read without a race, and shows that the other thread only
    // queued the keyboard: it is deleted when ProcessMainThreadReleases runs below.
    finalizer.join();
    EXPECT_FALSE(record.deleted);
    ProcessMainThreadReleases();
    EXPECT_TRUE(record.deleted);
}

TEST(Gizmos, DrawNothingAndAcceptEveryCall)
{
    CallTestMethod("DeviceFixtures", "Gizmos", nullptr, 0);
}

TEST(VexelLogWriter, ConsoleOutputReachesTheEngineLogAfterInit)
{
    FILE* console = tmpfile();
    ASSERT_NE(console, nullptr);
    // Both streams go to one temporary file, so the text is caught whichever of them the log
    // picks.
    SetLogConsoleStreams(console, console);
    CallTestMethod("DeviceFixtures", "WriteToConsole", nullptr, 0);
    // The log must let go of the file before it is closed below.
    SetLogConsoleStreams(nullptr, nullptr);
    fflush(console);
    rewind(console);
    char buffer[256] = {0};
    size_t read = fread(buffer, 1, sizeof(buffer) - 1, console);
    fclose(console);
    EXPECT_EQ(std::string(buffer, read), "text|c");
}

TEST(TextAssetBindings, TextStopsAtTheFirstNulWhileBytesKeepEverything)
{
    TextAsset* asset = static_cast<TextAsset*>(Object::CreateObjectFromClassID(ClassID_TextAsset, 0, nullptr, kCreateLocked));
    ASSERT_NE(asset, nullptr);
    // The explicit length of 7 keeps the bytes after the NUL, where a plain C string would end at
    // "abc".
    asset->SetScript(std::string("abc\0def", 7), true);
    void* arguments[1] = {GetOrCreateScriptingObject(asset)};
    EXPECT_EQ(CallTestMethodForString("TextAssetFixtures", "Read", arguments, 1), "abc|7|0|abc");
    // Bytes that are not UTF-8 read as an empty string.
    asset->SetScript(std::string("\xff\xfe\x00\x01", 4), true);
    // The same managed object is read again after SetScript, so the new bytes must show through
    // it: four of them, with no text.
    EXPECT_EQ(CallTestMethodForString("TextAssetFixtures", "Read", arguments, 1), "|4|1|");
    DestroySingleObject(asset);
}
