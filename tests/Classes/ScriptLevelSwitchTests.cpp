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
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <chrono>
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

    // What each script of the loaded level heard, in order, by its object's
    // name ("order: Name Event" lines).
    std::map<std::string, std::vector<std::string>> HeardByObject(const std::vector<std::string>& lines)
    {
        std::map<std::string, std::vector<std::string>> heard;
        for (const std::string& line : lines)
        {
            std::istringstream words(line.substr(std::string("order: ").size()));
            std::string name, event;
            words >> name >> event;
            heard[name].push_back(event);
        }
        return heard;
    }

    // Whatever way a level is loaded, a script of it is awake before it
    // hears of the load, with or without an OnEnable, enabled or not; Start
    // comes after, and only to the enabled.
    void ExpectWakeUpOrder(const std::vector<std::string>& lines, const char* way)
    {
        typedef std::vector<std::string> Events;
        const std::map<std::string, Events> expected = {
            {"WithOnEnable", {"Awake", "OnEnable", "OnLevelWasLoaded", "Start"}},
            {"WithOnEnableDisabled", {"Awake", "OnLevelWasLoaded"}},
            {"WithoutOnEnable", {"Awake", "OnLevelWasLoaded", "Start"}},
            {"WithoutOnEnableDisabled", {"Awake", "OnLevelWasLoaded"}},
        };
        EXPECT_EQ(expected, HeardByObject(lines)) << way;
        // The copy's own report is not shown: what it heard goes where it is.
        if (HeardByObject(lines) != expected)
            for (const std::string& line : lines)
                std::fprintf(stderr, "%s: %s\n", way, line.c_str());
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
    ExpectWakeUpOrder(log.StartingWith("order: "), "LoadLevel");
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

    // The driver loads the same level again without waiting for it; the
    // loading thread takes its time, the frames go on meanwhile.
    const size_t ordersOfTheFirstLoad = log.StartingWith("order: ").size();
    for (int frame = 0; frame < 2000 && log.StartingWith("driver: level").size() < 2; ++frame)
    {
        clock.now += 1.0 / 30.0;
        ASSERT_TRUE(RunPlayerFrame());
        if (frame > 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(2u, log.StartingWith("driver: level").size()) << "the second load never completed";
    for (int frame = 0; frame < 3; ++frame)
    {
        clock.now += 1.0 / 30.0;
        ASSERT_TRUE(RunPlayerFrame());
    }
    std::vector<std::string> orders = log.StartingWith("order: ");
    ExpectWakeUpOrder(std::vector<std::string>(orders.begin() + ptrdiff_t(ordersOfTheFirstLoad), orders.end()), "LoadLevelAsync");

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
