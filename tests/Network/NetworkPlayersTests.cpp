// Two players on 127.0.0.1: this process runs the server player on the test
// level and moves its two synchronised objects between frames after a
// buffered RPC; a vexel-player process connects as the client, and its check
// script reports what arrived when it quits.
#include "Classes/AppController.h"
#include "Classes/iPhone_GlesSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Misc/TestPrefsFolder.h"
#include "tests/Support/FreshProcess.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Handed to posix_spawn so that the client player inherits this process's environment.
extern char** environ;

namespace
{
    // Gives the first loaded game object with this name, or null when there is none. The cast
    // holds because the search returns only GameObjects.
    Vexel::GameObject* Named(const char* name)
    {
        std::vector<Object*> all;
        Object::FindAllDerivedObjectPointers(ClassID_GameObject, &all);
        for (Object* object : all)
            if (std::string(object->GetName()) == name)
                return static_cast<Vexel::GameObject*>(object);
        return nullptr;
    }

    // A file that cannot be opened gives an empty string, so the checks on the client's log then
    // fail instead of crashing.
    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The search goes on one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    size_t Count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
}

// The greeting and the rocket are sent before the client is spawned, so they can reach it only
// through the server's buffer. The function returns void because the ASSERT macros leave it with a
// plain return.
static void ServeAClientPlayer()
{
    TestPrefsFolder prefs;
    ManualClock clock;
    // Engine time now moves only where clock.now is raised below, 1/60 s a frame, however long the
    // sleeps take.
    SetTimeSource(&clock);
    LogCapture log;
    FILE* console = std::tmpfile();
    ASSERT_NE(nullptr, console);
    SetLogConsoleStreams(console, console);

    SetMainScreenRequest(64, 64, true);
    ASSERT_TRUE(InitializeApplicationWithDataFolder(VEXEL_NET_DATA, std::string(VEXEL_NET_DATA) + "/.."));
    NetworkManager* manager = GetNetworkManagerPtr();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->StartServer(0, 4));
    const UInt16 port = manager->GetOwnPort();
    Vexel::GameObject* mover = Named("Mover");
    Vexel::GameObject* spinner = Named("Spinner");
    ASSERT_TRUE(mover && spinner);
    // The client must log this as "Greet 7 from 0": the 7 is read from these bits, and 0 is the
    // server's player ID.
    NetBitStream greeting;
    greeting.WriteI32(7);
    ASSERT_TRUE(manager->SendRPC(*mover->QueryComponent<NetworkView>(), "Greet", kRPCOthers, true, -1, &greeting));
    // A prefab with two views, network-instantiated before anyone joined: the
    // joiner gets it from the buffer.
    ASSERT_EQ(manager->GetAssetToPrefab().size(), 2u);
    Vexel::GameObject* prefab = nullptr;
    for (const auto& entry : manager->GetAssetToPrefab())
        if (Vexel::GameObject* candidate = entry.second.Dereference(); candidate && std::string(candidate->GetName()) == "Rocket")
            prefab = candidate;
    ASSERT_NE(prefab, nullptr);
    Vexel::GameObject* rocket = dynamic_vexel_cast<Vexel::GameObject>(manager->Instantiate(*prefab, Vector3f(0, 3, 0), Quaternionf(0, 0, 0, 1), 0));
    ASSERT_NE(rocket, nullptr);

    const std::string clientLog = std::string(VEXEL_NET_WORK) + "/client.log";
    std::remove(clientLog.c_str());
    const std::string connect = "127.0.0.1:" + std::to_string(port);
    // 180 frames at 1/60 s are three seconds of the client's game time. It then quits by itself,
    // which ends the loop below.
    std::vector<std::string> args = {VEXEL_PLAYER, "--headless", "--fixed-step", "0.016666667", "--frames", "180",
                                     "--size", "64x64", "--data", VEXEL_NET_DATA, "--log", clientLog, "--net-connect", connect};
    // posix_spawn takes a null-terminated array of char pointers. They point into the strings of
    // args, which must not change or go away before the spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, VEXEL_PLAYER, nullptr, nullptr, argv.data(), environ), 0);

    int status = -1;
    int joinedFrames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // The movement waits for the join, so the client sees it happen. joinedFrames runs from 0
        // to 11 while k stops at 10, so the mover's x goes from 0 to 5 and the last step repeats
        // the final position.
        if (manager->GetPlayerCount() > 0 && joinedFrames < 12)
        {
            // Ten steps, then the objects stay where they are.
            const float k = float(joinedFrames < 10 ? joinedFrames : 10);
            mover->QueryComponent<Transform>()->SetLocalPosition(Vector3f(k * 0.5F, 1, 2));
            spinner->QueryComponent<Transform>()->SetLocalPosition(Vector3f(-3, 4, k));
            rocket->QueryComponent<Transform>()->SetLocalPosition(Vector3f(k * 0.4F, 3, 0));
            ++joinedFrames;
        }
        clock.now += 1.0 / 60.0;
        ASSERT_TRUE(RunPlayerFrame());
        // WNOHANG returns at once. The result equals child only when the client has ended, and its
        // exit status is then in status.
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After the break the child is already reaped, so this gives -1 and the block is skipped. A
    // result of 0 means it still runs at the deadline: it is killed and waited for, so that it
    // does not outlive the test.
    if (waitpid(child, &status, WNOHANG) == 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the client player did not end in time";
    }
    // The client's goodbye reaches the server.
    for (int i = 0; i < 100 && manager->GetPlayerCount() > 0; ++i)
    {
        // At most 100 rounds, so a goodbye that never comes cannot hang the test; the player count
        // is checked afterwards.
        clock.now += 1.0 / 60.0;
        RunPlayerFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string client = ReadFile(clientLog);
    EXPECT_NE(client.find("net: OnConnectedToServer"), std::string::npos) << client;
    EXPECT_NE(client.find("net: Greet 7 from 0"), std::string::npos) << client;
    EXPECT_NE(client.find("net: OnNetworkInstantiate Rocket(Clone) from 0"), std::string::npos) << client;
    EXPECT_NE(client.find("net: 7 passed, 0 failed"), std::string::npos) << client;
    // The space after the number, like the line break in the allocated ID checks, keeps ID 1 from
    // matching 10 or 12 as well.
    EXPECT_GE(Count(client, "Received state update for view ID SceneID: 1 "), 2u);
    EXPECT_GE(Count(client, "Received state update for view ID SceneID: 2 "), 2u);
    // The rocket's two views (reliable delta) took their initial state, then
    // updates; an update before the initial state, or one cut short, is an error.
    // (Allocated IDs start at 1: 0 stands for no view.)
    EXPECT_GE(Count(client, "Received state update for view ID AllocatedID: 1\n"), 2u);
    EXPECT_GE(Count(client, "Received state update for view ID AllocatedID: 2\n"), 2u);
    EXPECT_EQ(Count(client, "no initial state has ever been sent"), 0u);
    EXPECT_EQ(Count(client, "cut short"), 0u);
    EXPECT_EQ(manager->GetPlayerCount(), 0);
    EXPECT_TRUE(log.Contains("Allocated 2 batches of size 50 for player 1"));
    EXPECT_TRUE(log.Contains("Sent initalization to player 1"));
    EXPECT_TRUE(log.Contains("A client has disconnected from this server. Player ID 1"));

    ShutdownPlayer();
    // The log lets go of the temporary file before it is closed, and the time source is reset
    // before clock goes out of scope.
    SetLogConsoleStreams(nullptr, nullptr);
    std::fclose(console);
    SetTimeSource(nullptr);
}

TEST(NetworkPlayers, AClientPlayerFollowsTheServer)
{
    // The function starts a whole application and replaces the process-wide time source and log
    // streams, so it gets a process of its own.
    EXPECT_IN_FRESH_PROCESS(ServeAClientPlayer());
}
