/*
 * Checks the table of manager slots: which class each slot stands for, how destroying a manager
 * empties its slots, and how the log console depends on the player settings being present.
 * Managers are created by class ID, put into slots of the shared context and destroyed again,
 * which leaves the slots empty for later tests. The console test runs in a process of its own
 * because it changes state that cannot be set back.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "tests/BaseClasses/EngineTestClasses.h"
#include "tests/BaseClasses/ObjectTestSupport.h"
#include "tests/Support/FreshProcess.h"

TEST(ManagerContext, SlotClassIDsAndNames)
{
    StartEngineCoreForTests();
    // The position in the table is the slot number and the value the class ID expected there.
    const int expected[ManagerContext::kManagerCount] = {129, 13, 78, 11, 94, 116, 30, 5, 71, 98, 55,
                                                         141, 52, 47, 147, 149, 155, 29, 104, 127, 157};
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
        EXPECT_EQ(expected[i], GetManagerContext().m_ManagerClassIDs[i]) << i;
    EXPECT_TRUE(IsWorldPlaying());

    Object* time = Object::CreateObjectFromClassID(ClassID_TimeManager, 0, nullptr, kCreateLocked);
    EXPECT_STREQ("TimeManager", time->GetName());
    Object* scene = Object::CreateObjectFromClassID(ClassID_Scene, 0, nullptr, kCreateLocked);
    EXPECT_STREQ("Scene", scene->GetName());
    DestroySingleObject(time);
    DestroySingleObject(scene);
}

TEST(ManagerContext, DestroyingAManagerClearsExactlyItsSlots)
{
    StartEngineCoreForTests();
    Object* a = Object::CreateObjectFromClassID(ClassID_AudioManager, 0, nullptr, kCreateLocked);
    Object* b = Object::CreateObjectFromClassID(ClassID_InputManager, 0, nullptr, kCreateLocked);
    // "a" is put into two slots on purpose: its destruction has to clear both and leave the input
    // and notification managers where they are.
    SetManagerInContext(ManagerContext::kAudioManager, a);
    SetManagerInContext(ManagerContext::kScene, a);
    SetManagerPtrInContext(ManagerContext::kInputManager, b);
    Object* notifications = GetManagerPtrFromContext(ManagerContext::kNotificationManager);

    DestroySingleObject(a);
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kAudioManager));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kScene));
    EXPECT_EQ(b, &GetManagerFromContext(ManagerContext::kInputManager));
    EXPECT_EQ(notifications, GetGameManagerFromContext(ManagerContext::kNotificationManager));
    DestroySingleObject(b);
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kInputManager));

    LogCapture log;
    // 21 is past the last slot: the result is null, with one line logged.
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(21));
    EXPECT_EQ(1u, log.Lines().size());
}

namespace
{
FILE* gOpen;
FILE* gClosed;
} // namespace

namespace
{
void PrintBeforeAndAfterPlayerSettingsExist()
{
    StartEngineCoreForTests();
    char* openBuf = nullptr;
    size_t openLen = 0;
    char* closedBuf = nullptr;
    size_t closedLen = 0;
    gOpen = open_memstream(&openBuf, &openLen);
    gClosed = open_memstream(&closedBuf, &closedLen);
    // Text printed while the console is closed goes to the second stream, text printed once it is
    // open to the first.
    SetLogConsoleStreams(gOpen, gClosed);

    PrintConsoleMessage("before\n");
    Object* settings = Object::CreateObjectFromClassID(ClassID_PlayerSettings, 0, nullptr, kCreateLocked);
    SetManagerInContext(ManagerContext::kPlayerSettings, settings);
    PrintConsoleMessage("after\n");
    DestroySingleObject(settings);
    PrintConsoleMessage("gone\n");

    // The streams are taken back before they are closed, so that no later message is written to a
    // closed file.
    SetLogConsoleStreams(nullptr, nullptr);
    fclose(gOpen);
    fclose(gClosed);
    // Once open, the console stays open.
    EXPECT_EQ("after\ngone\n", std::string(openBuf, openLen));
    // The buffers of open_memstream are complete only after a flush or close, which is why they
    // are read after fclose. They belong to the caller, hence the free calls below.
    EXPECT_EQ("before\n", std::string(closedBuf, closedLen));
    free(openBuf);
    free(closedBuf);
}
} // namespace

// The console of a fresh process: once open it stays open, so only a fresh
// process shows it closed.
TEST(ManagerContext, LogConsoleOpensOncePlayerSettingsExist)
{
    EXPECT_IN_FRESH_PROCESS(PrintBeforeAndAfterPlayerSettingsExist());
}
