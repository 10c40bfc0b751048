// The player starts on a two-level data folder the data builder made; a
// script loads build index 1 by its name while frames run.
#include "Classes/AppController.h"
#include "Classes/iPhone_GlesSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Misc/TestPrefsFolder.h"
#include "tests/Support/FreshProcess.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    std::vector<Vexel::GameObject*> Named(const char* name)
    {
        std::vector<Object*> all;
        Object::FindAllDerivedObjectPointers(ClassID_GameObject, &all);
        std::vector<Vexel::GameObject*> found;
        for (Object* object : all)
            if (std::string(object->GetName()) == name)
                found.push_back(static_cast<Vexel::GameObject*>(object));
        return found;
    }

    int CountNamed(int classID, const char* name)
    {
        std::vector<Object*> all;
        Object::FindAllDerivedObjectPointers(classID, &all);
        int n = 0;
        for (Object* object : all)
            n += std::string(object->GetName()) == name;
        return n;
    }
}

// The managed runtime starts once per process and cannot start again after
// its shutdown: the whole player runs in a fresh copy of the program, so a
// repeated run starts it afresh too.
static void StartAndSwitchLevelsWhileFramesRun()
{
    TestPrefsFolder prefs;
    ManualClock clock;
    SetTimeSource(&clock);
    LogCapture log;
    // What the player prints is read back below.
    FILE* console = std::tmpfile();
    ASSERT_NE(nullptr, console);
    SetLogConsoleStreams(console, console);

    SetMainScreenRequest(64, 64, true);
    ASSERT_TRUE(InitializeApplicationWithDataFolder(VEXEL_LEVEL_DATA, std::string(VEXEL_LEVEL_DATA) + "/.."));
    EXPECT_EQ(0, GetLoadedLevel());
    ASSERT_EQ(1u, Named("Keeper").size());
    ASSERT_EQ(1u, Named("Doomed").size());
    EXPECT_EQ(1, CountNamed(ClassID_Mesh, "DroppedMesh"));
    EXPECT_EQ(1, CountNamed(ClassID_Mesh, "KeptMesh"));

    for (int frame = 0; frame < 6; ++frame)
    {
        clock.now += 1.0 / 30.0;
        ASSERT_TRUE(RunPlayerFrame());
    }

    EXPECT_EQ(1, GetLoadedLevel());
    EXPECT_EQ((std::vector<std::string>{"driver: loading from Start note KeptMesh"}), log.StartingWith("driver: loading"));
    // The kept object was active again, with its child and its mesh, when
    // the message came; the old level's watcher never heard it.
    EXPECT_EQ((std::vector<std::string>{"driver: level 1 Second active True note KeptMesh child True"}), log.StartingWith("driver: level"));
    EXPECT_EQ((std::vector<std::string>{"watcher: Arrival level 1"}), log.StartingWith("watcher:"));

    ASSERT_EQ(1u, Named("Keeper").size());
    EXPECT_TRUE(Named("Keeper")[0]->IsActive());
    EXPECT_EQ(1u, Named("KeeperChild").size());
    EXPECT_EQ(1u, Named("Arrival").size());
    EXPECT_TRUE(Named("Doomed").empty());
    EXPECT_EQ(1, CountNamed(ClassID_Mesh, "KeptMesh"));
    EXPECT_EQ(0, CountNamed(ClassID_Mesh, "DroppedMesh"));

    std::fflush(console);
    std::rewind(console);
    std::stringstream printed;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), console)) > 0)
        printed.write(buffer, std::streamsize(n));
    EXPECT_NE(std::string::npos, printed.str().find("Unloading ")) << printed.str();
    EXPECT_NE(std::string::npos, printed.str().find(" unused Assets to reduce memory usage. Loaded Objects now: "));

    ShutdownPlayer();
    SetLogConsoleStreams(nullptr, nullptr);
    std::fclose(console);
    SetTimeSource(nullptr);
}

TEST(ScriptLevelSwitch, BuildIndexOneLoadsByNameWhileFramesRun)
{
    EXPECT_IN_FRESH_PROCESS(StartAndSwitchLevelsWhileFramesRun());
}
