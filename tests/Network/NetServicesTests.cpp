// Against vexel-netservices on 127.0.0.1: registration, queries and removal
// at its master server, a connection test, and a client that reaches a
// server through its facilitator. Ports come from the services' output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Network/Kit/MemoryNetPeer.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/Ping.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

extern char** environ;

inline namespace net_services_tests
{
    // Owns one child process running the services. Start launches it and learns its ports from its
    // output; the destructor stops it, so the services live as long as the fixture that holds this
    // object.
    struct Services
    {
        // 0 means nothing was started. The destructor tests for it because kill with pid 0 would
        // signal the test's own process group.
        pid_t pid = 0;
        UInt16 master = 0, facilitator = 0, tester = 0, proxy = 0;

        // Returns true only once all four ports are known. Reading blocks until the child prints,
        // so no separate wait for its startup is needed.
        bool Start(bool connectBack)
        {
            int out[2];
            if (pipe(out) != 0)
                return false;
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            // The child's standard output becomes the write end of the pipe, which is where the
            // port lines arrive from.
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
            posix_spawn_file_actions_addclose(&actions, out[0]);
            std::vector<std::string> args = {VEXEL_NETSERVICES, "--seconds", "60"};
            if (connectBack)
                args.push_back("--connect-back");
            std::vector<char*> argv;
            // The loop takes references because argv points into the strings of args; args must
            // not change from here until the spawn is done.
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            const int spawned = posix_spawn(&pid, VEXEL_NETSERVICES, &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            // The parent gives up its write end, otherwise fgets would never see the end of the
            // pipe if the child exited early.
            close(out[1]);
            if (spawned != 0)
                return false;
            FILE* lines = fdopen(out[0], "r");
            char line[128];
            // Stops after four lines: the child keeps running with its output open, so a fifth
            // fgets could block instead of reporting the end.
            for (int i = 0; i < 4 && std::fgets(line, sizeof line, lines); ++i)
            {
                unsigned port = 0;
                // sscanf yields 1 only if the literal words match and a number follows, so the
                // lines may come in any order and an unrelated line changes nothing.
                if (std::sscanf(line, "master server port %u", &port) == 1)
                    master = UInt16(port);
                else if (std::sscanf(line, "facilitator port %u", &port) == 1)
                    facilitator = UInt16(port);
                else if (std::sscanf(line, "connection tester port %u", &port) == 1)
                    tester = UInt16(port);
                else if (std::sscanf(line, "relay proxy port %u", &port) == 1)
                    proxy = UInt16(port);
            }
            std::fclose(lines);
            return master && facilitator && tester && proxy;
        }
        ~Services()
        {
            if (pid > 0)
            {
                kill(pid, SIGTERM);
                // Waits for the exit after the signal, so no zombie is left and the child is gone
                // before the next test starts its own.
                waitpid(pid, nullptr, 0);
            }
        }
    };

    // Runs step, then checks done, up to polls times with 5 ms between; the default 600 gives at
    // least 3 seconds. The condition is first checked after one step, and false means the polls
    // ran out.
    bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done, int polls = 600)
    {
        for (int i = 0; i < polls; ++i)
        {
            step();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Gives each test a server manager and a master server client in this process. The services
    // member is destroyed after TearDown, so the managers go away while the child is still
    // running.
    struct WithServices : ::testing::Test
    {
        Services services;
        NetworkManager* server = nullptr;
        MasterServerInterface* masterClient = nullptr;

        void SetUp() override
        {
            // The classes have to be registered before CreateObjectFromCode can make objects of
            // them.
            RegisterEngineClassesOnce();
            server = CreateObjectFromCode<NetworkManager>();
            masterClient = CreateObjectFromCode<MasterServerInterface>();
            SetManagerInContext(ManagerContext::kNetworkManager, server);
            SetManagerInContext(ManagerContext::kMasterServerInterface, masterClient);
        }
        void TearDown() override
        {
            // The context is cleared before the objects are destroyed, so it never points at a
            // dead manager.
            SetManagerInContext(ManagerContext::kMasterServerInterface, nullptr);
            SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
            DestroySingleObject(masterClient);
            DestroySingleObject(server);
        }
        // The services poll themselves in their own process; only these two managers need driving
        // from the test.
        void Step()
        {
            server->NetworkUpdate();
            masterClient->NetworkUpdate();
        }
    };
}

TEST_F(WithServices, RegisterQueryAndUnregisterAtTheMasterServer)
{
    ASSERT_TRUE(services.Start(false));
    ASSERT_TRUE(server->StartServer(0, 8));
    masterClient->SetAddress(MakeNetAddress("127.0.0.1", services.master));
    masterClient->RegisterHost("race", "Run", "fun");
    // The row ID stays -1 until the registration has been answered, so the query below cannot run
    // ahead of it.
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return masterClient->GetRowID() != -1; }));
    masterClient->QueryHostList("race");
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return !masterClient->GetHostList().empty(); }));
    // Taken as a copy, since the list is emptied later in the test.
    const HostData host = masterClient->GetHostList()[0];
    EXPECT_EQ(host.gameName, "Run");
    EXPECT_EQ(host.comment, "fun");
    EXPECT_EQ(host.port, server->GetOwnPort());
    // One more than the 8 given to StartServer.
    EXPECT_EQ(host.playerLimit, 9);
    masterClient->UnregisterHost();
    masterClient->QueryHostList("race");
    EXPECT_TRUE(PumpUntil([&] { Step(); }, [&] { return masterClient->GetHostList().empty(); }));
}

TEST_F(WithServices, ConnectionTestsEndWithTheServersAnswer)
{
    ASSERT_TRUE(services.Start(false));
    ASSERT_TRUE(server->StartServer(0, 8));
    server->SetTesterAddress(MakeNetAddress("127.0.0.1", services.tester));
    server->StartConnectionTest(2);
    EXPECT_TRUE(PumpUntil([&] { Step(); }, [&] { return server->GetTestStatus() == 3; }));
    // The status still reads 3 from the first test, so reaching 7 has to come from this second
    // one.
    server->StartConnectionTest(1);
    EXPECT_TRUE(PumpUntil([&] { Step(); }, [&] { return server->GetTestStatus() == 7; }));
}

TEST_F(WithServices, AConnectionTestThatIsReachedBack)
{
    // Same test kind 2 as above, but the services now run with --connect-back, and the expected
    // status changes from 3 to 2.
    ASSERT_TRUE(services.Start(true));
    ASSERT_TRUE(server->StartServer(0, 8));
    server->SetTesterAddress(MakeNetAddress("127.0.0.1", services.tester));
    server->StartConnectionTest(2);
    EXPECT_TRUE(PumpUntil([&] { Step(); }, [&] { return server->GetTestStatus() == 2; }));
}

TEST_F(WithServices, AClientReachesAServerThroughTheFacilitator)
{
    ASSERT_TRUE(services.Start(false));
    ASSERT_TRUE(server->StartServer(0, 8));
    const NetAddress facilitator = MakeNetAddress("127.0.0.1", services.facilitator);
    server->SetFacilitatorAddress(facilitator);
    server->LinkToFacilitator();
    NetworkManager* client = CreateObjectFromCode<NetworkManager>();
    client->SetFacilitatorAddress(facilitator);
    // LinkToFacilitator only begins the link. The client names the server by GUID alone, so the
    // server must be connected to the facilitator first.
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return server->GetPeer()->IsConnected(facilitator); }));
    LogCapture log;
    client->SetDebugLevel(1);
    // 0 means the attempt began; whether it succeeds shows in the polling below.
    ASSERT_EQ(client->ConnectThroughFacilitator(server->GetPeer()->GetGuid(), ""), 0);
    const bool joined = PumpUntil(
        [&] {
            Step();
            // Step does not know this extra client, so it is driven here; both ends must agree
            // before the wait is over.
            client->NetworkUpdate();
        },
        [&] { return client->IsClient() && server->GetPlayerCount() == 1; });
    EXPECT_TRUE(joined);
    EXPECT_TRUE(log.Contains("Successfully performed NAT punchthrough to 127.0.0.1:" + std::to_string(server->GetOwnPort())));
    DestroySingleObject(client);
}

TEST_F(WithServices, AClientAndAServerMeetThroughTheProxy)
{
    ASSERT_TRUE(services.Start(false));
    ASSERT_TRUE(server->StartServer(0, 8));
    const NetAddress proxy = MakeNetAddress("127.0.0.1", services.proxy);
    LogCapture log;
    server->SetDebugLevel(2);
    server->SetUseProxy(true);
    server->SetProxyAddress(proxy);
    ASSERT_TRUE(server->LinkToProxy());
    // The relay port is 0 until the proxy has answered, and the client should not try before that.
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return server->GetRelayPort() != 0; }));
    EXPECT_TRUE(log.Contains("Successfully initialized relay service from proxy server. Using port"));
    NetworkManager* client = CreateObjectFromCode<NetworkManager>();
    client->SetUseProxy(true);
    client->SetProxyAddress(proxy);
    // The client asks for the server's own address, yet the checks below expect its connection to
    // run to the proxy.
    ASSERT_EQ(client->ConnectToServer("127.0.0.1", server->GetOwnPort(), ""), 0);
    const bool joined = PumpUntil(
        [&] {
            Step();
            client->NetworkUpdate();
        },
        [&] { return client->IsClient() && server->GetPlayerCount() == 1; });
    EXPECT_TRUE(joined);
    // Without a joined player, indexing the player list would read past its end.
    if (joined)
    {
        EXPECT_TRUE(server->GetPlayers()[0].relayed);
        EXPECT_EQ(client->GetServerAddress(), proxy);
        EXPECT_TRUE(log.Contains("Registering new proxied client"));
    }
    // The client leaves: the proxy tells the server.
    client->Disconnect(0, true);
    // Only the server side is polled from here on; the client has already left.
    EXPECT_TRUE(PumpUntil([&] { Step(); }, [&] { return server->GetPlayerCount() == 0; }));
    DestroySingleObject(client);
}

TEST(Ping, EachQueuedPingEnds)
{
    RegisterEngineClassesOnce();
    NetworkManager* manager = CreateObjectFromCode<NetworkManager>();
    PingTime* loopback = manager->Ping("127.0.0.1");
    PingTime* empty = manager->Ping("");
    // 800 polls give at least 4 seconds. The loopback ping only has to finish, while the empty
    // address must finish with a time of -1.
    EXPECT_TRUE(PumpUntil([&] { manager->NetworkUpdate(); }, [&] { return loopback->GetIsDone() && empty->GetIsDone(); }, 800));
    EXPECT_EQ(empty->GetTime(), -1);
    loopback->Release();
    empty->Release();
    DestroySingleObject(manager);
}
