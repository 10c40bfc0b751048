// The master-server client and the connection tester, first over in-memory
// peers with injected packets, then against vexel-netservices on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/Kit/MemoryNetPeer.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/Ping.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

extern char** environ;

namespace
{
    // A hand-driven clock in milliseconds. Nothing resets it between tests, so tests advance it by
    // relative steps and must not rely on its absolute value.
    uint64_t gNowMS = 1000000;
    uint64_t TestClock() { return gNowMS; }

    // Peers in order of creation, kept only so that tests can reach them. Clearing the list drops
    // the pointers and deletes nothing.
    std::vector<MemoryNetPeer*> gPeers;
    NetPeer* MakeMemoryPeer()
    {
        gPeers.push_back(new MemoryNetPeer());
        return gPeers.back();
    }

    std::vector<uint8_t> Bytes(const NetBitStream& s) { return {s.GetData(), s.GetData() + s.GetNumberOfBytesUsed()}; }

    // Thirteen columns, of which HostRow fills 4 to 12. The declared types have to agree with the
    // kinds of cell HostRow puts at the same indices.
    QueryTable HostColumns()
    {
        static const uint8_t types[13] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
        QueryTable t;
        for (int i = 0; i < 13; ++i)
            t.columns.push_back(TableColumn{"c" + std::to_string(i), types[i]});
        return t;
    }

    // Each cell names its column by index, so a row may leave columns out, as 0 to 3 are here. The
    // number in column 8 is read back as the password flag and the one in column 7 as the player
    // limit.
    TableRow HostRow(const char* name, std::vector<uint8_t> ips, double port)
    {
        TableRow row;
        row.cells = {{4, TableCell::Number(1)}, {5, TableCell::Text(name)}, {6, TableCell::Number(2)}, {7, TableCell::Number(8)},
                     {8, TableCell::Number(1)}, {9, TableCell::Bytes(ips)}, {10, TableCell::Number(port)},
                     {11, TableCell::Text("fun")}, {12, TableCell::Text("g")}};
        return row;
    }

    std::vector<uint8_t> Slot(const char* ip)
    {
        std::vector<uint8_t> slot(16, 0);
        std::memcpy(slot.data(), ip, std::strlen(ip) < 16 ? std::strlen(ip) : 16);
        return slot;
    }

    // Runs the client over two in-memory peers. Host registration travels over the network
    // manager's peer, host list queries over the client's own peer, so a test has to look at the
    // right one. Master server packets are handed straight to the client or queued on a peer and
    // picked up by the next NetworkUpdate.
    struct MasterServerClient : ::testing::Test
    {
        NetworkManager* manager = nullptr;
        MasterServerInterface* client = nullptr;
        MemoryNetPeer* managerPeer = nullptr;
        MemoryNetPeer* ownPeer = nullptr;
        const NetAddress master = MakeNetAddress("127.0.0.1", 23466);

        void SetUp() override
        {
            RegisterEngineClassesOnce();
            SetNetClock(&TestClock);
            gPeers.clear();
            // The factory is installed only while the two objects are created. The manager must
            // come first, because the peers are told apart below by position: index 0 is taken as
            // the manager's and index 1 as the client's.
            SetNetPeerFactory(&MakeMemoryPeer);
            manager = CreateObjectFromCode<NetworkManager>();
            client = CreateObjectFromCode<MasterServerInterface>();
            SetNetPeerFactory(nullptr);
            managerPeer = gPeers[0];
            ownPeer = gPeers[1];
            SetManagerInContext(ManagerContext::kNetworkManager, manager);
            SetManagerInContext(ManagerContext::kMasterServerInterface, client);
            client->SetAddress(master);
        }
        void TearDown() override
        {
            // The context entries are cleared before the objects are destroyed, so that no lookup
            // during destruction can return a dead manager.
            SetManagerInContext(ManagerContext::kMasterServerInterface, nullptr);
            SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
            DestroySingleObject(client);
            DestroySingleObject(manager);
            SetNetClock(nullptr);
        }
        void Feed(const std::vector<uint8_t>& bytes) { FeedFrom(bytes, master); }
        void FeedFrom(const std::vector<uint8_t>& bytes, const NetAddress& from)
        {
            // The packet lives only for the duration of the call, so the handler must copy
            // whatever it wants to keep.
            NetPacket* p = AllocateNetPacket(bytes.data(), bytes.size(), from, NetGUID());
            client->HandleMasterServerPacket(p);
            FreeNetPacket(p);
        }
        void Reply(const QueryTable& table)
        {
            NetBitStream s;
            s.WriteU8(78);
            WriteQueryTable(s, table);
            Feed(Bytes(s));
        }
    };
}

TEST_F(MasterServerClient, RegistrationIsRefusedWithoutAGameOrAServer)
{
    LogCapture log;
    // Each call lacks one more thing than the next: first the type, then the name, then only a
    // running server. The last one therefore shows that valid names alone are not enough.
    client->RegisterHost("", "Run", "");
    client->RegisterHost("race", "", "");
    client->RegisterHost("race", "Run", "");
    EXPECT_TRUE(log.Contains("Empty game type given during host registration, aborting"));
    EXPECT_TRUE(log.Contains("Empty game name given during host registration, aborting"));
    EXPECT_TRUE(log.Contains("It's not possible to register a host until it is running."));
    EXPECT_TRUE(managerPeer->sent.empty());
    EXPECT_TRUE(managerPeer->connects.empty());
}

TEST_F(MasterServerClient, ARegisteredServerSendsOneRowAndTakesItsIdentifier)
{
    ASSERT_TRUE(manager->StartServer(0, 8));
    client->RegisterHost("race", "Run", "fun");
    // Not yet linked to the master server: it connects and waits.
    ASSERT_EQ(managerPeer->connects.size(), 1u);
    EXPECT_TRUE(client->IsRegistrationWaiting());
    // The link is marked as up before the acceptance is fed, so that the client finds the peer
    // connected when it resumes the waiting registration.
    managerPeer->connected.push_back(master);
    Feed({kNetConnectionAccepted});
    ASSERT_EQ(managerPeer->sent.size(), 1u);
    NetBitStream in(managerPeer->sent[0].data.data(), managerPeer->sent[0].data.size());
    RowUpdateRequest row;
    ASSERT_TRUE(ReadRowUpdate(in, row));
    EXPECT_EQ(row.table, "race");
    EXPECT_FALSE(row.hasRowID);
    ASSERT_EQ(row.cells.size(), 8u);
    EXPECT_EQ(row.cells[1].value.text, "Run");
    // The limit goes out as 9 for StartServer(0, 8), one more than was asked for. The player count
    // works the same way: with one client joined, cell 2 holds 2.
    EXPECT_EQ(row.cells[3].value.number, 9.0);
    EXPECT_EQ(row.cells[6].value.number, double(manager->GetOwnPort()));
    EXPECT_TRUE(client->IsRegistered());
    // Again within 2 seconds: nothing.
    client->RegisterHost("race", "Run", "fun");
    EXPECT_EQ(managerPeer->sent.size(), 1u);
    // The identifier follows the message byte as four bytes, highest first, so 0, 0, 0, 42 reads
    // as 42.
    Feed({200, 0, 0, 0, 42});
    EXPECT_EQ(client->GetRowID(), 42);
    // Unregistering removes the row.
    client->UnregisterHost();
    ASSERT_EQ(managerPeer->sent.size(), 2u);
    EXPECT_EQ(managerPeer->sent[1].data[0], 77);
    EXPECT_EQ(client->GetRowID(), -1);
}

namespace
{
    // The row update a sent message carries.
    RowUpdateRequest RowOf(const MemoryNetPeer::SentMessage& sent)
    {
        NetBitStream in(sent.data.data(), sent.data.size());
        RowUpdateRequest row;
        // EXPECT is needed here because a failing ASSERT returns without a value, which a function
        // with a result cannot do.
        EXPECT_TRUE(ReadRowUpdate(in, row));
        return row;
    }
}

// A server registered at the master server, with row 42.
struct RegisteredServer : MasterServerClient
{
    void SetUp() override
    {
        // The base fixture has to run first, since it creates the manager, client and peers used
        // below. The messages of the registration itself are cleared at the end, so tests count
        // from zero. The clock does not move here, which leaves the 2 second limit on registering
        // again still running when a test begins.
        MasterServerClient::SetUp();
        ASSERT_TRUE(manager->StartServer(0, 8));
        client->RegisterHost("race", "Run", "fun");
        managerPeer->connected.push_back(master);
        Feed({kNetConnectionAccepted});
        Feed({200, 0, 0, 0, 42});
        ASSERT_TRUE(client->IsRegistered());
        ASSERT_EQ(managerPeer->sent.size(), 1u);
        managerPeer->sent.clear();
        managerPeer->connects.clear();
    }
};

TEST_F(RegisteredServer, HostUpdatesAreResentOnlyWhenARowCellChanged)
{
    client->SetHostUpdateInterval(10);
    // 11 seconds pass the 10 second interval, so only the unchanged row can be what holds the
    // update back.
    gNowMS += 11000;
    client->NetworkUpdate();
    EXPECT_TRUE(managerPeer->sent.empty());
    // A player joins: the next interval sends the row again, with its identifier.
    managerPeer->Inject({kNetClientInit, 0, 0, 0, 1}, MakeNetAddress("127.0.0.1", 5001));
    // The manager handles the join and may answer on the same peer, so its messages are cleared
    // before the client runs. The clock has not moved since the unchanged check, which shows that
    // a check without a send does not start a new interval.
    manager->NetworkUpdate();
    managerPeer->sent.clear();
    client->NetworkUpdate();
    ASSERT_EQ(managerPeer->sent.size(), 1u);
    const RowUpdateRequest row = RowOf(managerPeer->sent[0]);
    EXPECT_TRUE(row.hasRowID);
    EXPECT_EQ(row.rowID, 42u);
    EXPECT_EQ(row.cells[2].value.number, 2.0);
    EXPECT_EQ(managerPeer->sent[0].target, master);
    // Sent: the next one waits for the interval, whatever changes.
    managerPeer->Inject({kNetClientInit, 0, 0, 0, 1}, MakeNetAddress("127.0.0.1", 5002));
    manager->NetworkUpdate();
    managerPeer->sent.clear();
    // 5 seconds after the last send is inside the interval; the further 6 make 11 and let the
    // changed row out.
    gNowMS += 5000;
    client->NetworkUpdate();
    EXPECT_TRUE(managerPeer->sent.empty());
    gNowMS += 6000;
    client->NetworkUpdate();
    EXPECT_EQ(managerPeer->sent.size(), 1u);
}

TEST_F(RegisteredServer, ALostMasterServerIsReconnectedAndToldAgain)
{
    LogCapture log;
    manager->SetDebugLevel(1);
    // The link has to be gone before the loss is reported; otherwise the client could still see a
    // connection and have no reason to connect again.
    managerPeer->connected.clear();
    Feed({kNetConnectionLost});
    EXPECT_TRUE(log.Contains("Lost connection to master server, reconnecting and resending host info"));
    EXPECT_FALSE(log.Contains("Connection with master server lost"));
    ASSERT_EQ(managerPeer->connects.size(), 1u);
    EXPECT_EQ(managerPeer->connects[0].port, master.port);
    EXPECT_TRUE(client->IsRegistrationWaiting());
    EXPECT_FALSE(client->IsRegistered());
    // Linked again, more than 2 seconds on: the row goes out, and the identifier stays.
    gNowMS += 3000;
    managerPeer->connected.push_back(master);
    Feed({kNetConnectionAccepted});
    ASSERT_EQ(managerPeer->sent.size(), 1u);
    EXPECT_EQ(RowOf(managerPeer->sent[0]).table, "race");
    EXPECT_TRUE(client->IsRegistered());
    EXPECT_EQ(client->GetRowID(), 42);
}

TEST_F(RegisteredServer, ARedirectMovesTheRegistrationAndTheFacilitator)
{
    LogCapture log;
    manager->SetDebugLevel(1);
    const NetAddress moved = MakeNetAddress("127.0.0.1", 23500);
    const NetAddress facilitator = MakeNetAddress("127.0.0.1", 50100);
    // The order is fixed: the message byte, the new master server's address, then the
    // facilitator's address.
    NetBitStream redirect;
    redirect.WriteU8(201);
    WriteNetAddress(redirect, moved);
    WriteNetAddress(redirect, facilitator);
    Feed(Bytes(redirect));
    EXPECT_EQ(client->GetAddress(), moved);
    EXPECT_EQ(manager->GetFacilitatorAddress(false), facilitator);
    EXPECT_EQ(client->GetRowID(), 42);
    EXPECT_NE(std::find(managerPeer->closed.begin(), managerPeer->closed.end(), master), managerPeer->closed.end());
    EXPECT_TRUE(log.Contains("Redirecting master server host updates to 127.0.0.1:23500"));
    // Not yet linked to the new master server: it connects there and waits.
    ASSERT_EQ(managerPeer->connects.size(), 1u);
    EXPECT_EQ(managerPeer->connects[0].port, 23500);
    EXPECT_TRUE(client->IsRegistrationWaiting());
    EXPECT_TRUE(managerPeer->sent.empty());
    // The old master server's goodbye is not a player leaving.
    managerPeer->Inject({kNetDisconnectionNotification}, master);
    // The registration shares the manager's peer, so packets from the old master server land in
    // the manager's queue and must not be taken for a player's. The role of 1 shows that the
    // server keeps running.
    manager->NetworkUpdate();
    EXPECT_FALSE(log.Contains("not in the connected player list"));
    EXPECT_EQ(manager->GetRole(), 1);
    // Linked: the registration resumes through RegisterHost, a row without identifier.
    gNowMS += 3000;
    managerPeer->connected.push_back(moved);
    // Feed would send from the fixture's constant address, which is still the old master server.
    FeedFrom({kNetConnectionAccepted}, moved);
    ASSERT_EQ(managerPeer->sent.size(), 1u);
    EXPECT_EQ(managerPeer->sent[0].target, moved);
    // GetRowID still gave 42 right after the redirect, but the new master server gets a row
    // without it. After a mere lost connection the identifier stays as well.
    EXPECT_FALSE(RowOf(managerPeer->sent[0]).hasRowID);
    EXPECT_TRUE(client->IsRegistered());
}

TEST_F(MasterServerClient, HostListsRefuseNumbersThatNoIntOrPortHolds)
{
    // Found by fuzzing: a player count of 2.7e154 was converted to int.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case { const char* name; uint32_t column; double value; };
    const Case cases[] = {{"players beyond int", 6, 2.68156e154}, {"limit not a number", 7, nan}, {"nat infinite", 4, -inf},
                          {"password not a number", 8, nan}, {"port above 65535", 10, 70000}, {"port negative", 10, -1},
                          {"port not a number", 10, nan}};
    client->QueryHostList("race");
    // The query is made once and each reply replaces the list; if replies were added up, the size
    // would pass 1 from the second case on. A fresh log capture per case keeps an earlier error
    // from satisfying the check.
    for (const Case& c : cases)
    {
        LogCapture log;
        QueryTable table = HostColumns();
        TableRow bad = HostRow("bad", Slot("192.0.2.8"), 25000);
        // Only the cell under test is replaced, so the row can be refused for no other reason. The
        // good row ahead of it has to survive, because one bad row must not discard the table.
        for (auto& cell : bad.cells)
            if (cell.column == c.column)
                cell.value = TableCell::Number(c.value);
        table.rows = {HostRow("A", Slot("192.0.2.7"), 25000), bad};
        Reply(table);
        const std::vector<HostData>& hosts = client->GetHostList();
        ASSERT_EQ(hosts.size(), 1u) << c.name;
        EXPECT_EQ(hosts[0].gameName, "A") << c.name;
        EXPECT_TRUE(log.Contains("Received malformed data in the host list from the master server")) << c.name;
    }
}

TEST_F(MasterServerClient, HostListsKeepWellFormedRowsOnly)
{
    client->QueryHostList("race");
    LogCapture log;
    QueryTable table = HostColumns();
    std::vector<uint8_t> two = Slot("192.0.2.1");
    const std::vector<uint8_t> second = Slot("192.0.2.255.1234");  // fills its 16 bytes
    // B carries two entries in 32 bytes and yields two addresses. C has 20 bytes, not a multiple
    // of 16, so it stays in the list without addresses. D has port 0 and is dropped, which leaves
    // three hosts.
    two.insert(two.end(), second.begin(), second.end());
    table.rows = {HostRow("A", Slot("192.0.2.7"), 25000), HostRow("B", two, 25001), HostRow("C", std::vector<uint8_t>(20, '1'), 25002),
                  HostRow("D", Slot("192.0.2.9"), 0)};
    Reply(table);
    const std::vector<HostData>& hosts = client->GetHostList();
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[0].gameName, "A");
    // No cell holds "race": the type comes from the query that was made before the reply.
    EXPECT_EQ(hosts[0].gameType, "race");
    EXPECT_EQ(hosts[0].IP, std::vector<std::string>{"192.0.2.7"});
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].playerLimit, 8);
    EXPECT_EQ(hosts[1].IP, (std::vector<std::string>{"192.0.2.1", "192.0.2.255.1234"}));
    EXPECT_TRUE(hosts[2].IP.empty());
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 20"));
    EXPECT_TRUE(log.Contains("Received malformed data in the host list from the master server"));
    // No rows: an empty list and no error.
    const size_t lines = log.Count();
    table.rows.clear();
    Reply(table);
    EXPECT_TRUE(client->GetHostList().empty());
    EXPECT_EQ(log.Count(), lines);
    // A table cut short or naming a column it lacks gives an empty result.
    Reply(HostColumns());
    // The message ends right after a four-byte 13, so the contents it announces are not there.
    Feed({78, 0, 0, 0, 13});
    EXPECT_TRUE(client->GetHostList().empty());
}

TEST_F(MasterServerClient, MessagesAndTheIdleShutdown)
{
    LogCapture log;
    // An empty text is dropped without a log line. Further down, a length of 0x7FFFFFFF with a
    // single byte behind it must be reported, not read.
    Feed({202, 0, 0, 0, 0});
    EXPECT_EQ(log.Count(), 0u);
    Feed({202, 0, 0, 0, 3, 'h', 'i', '!'});
    EXPECT_TRUE(log.Contains("Message from master server: hi!"));
    Feed({202, 0x7F, 0xFF, 0xFF, 0xFF, 'x'});
    EXPECT_TRUE(log.Contains("passes its end"));
    // A query starts the own peer; 20 idle seconds stop it; the next query starts it again.
    client->QueryHostList("race");
    EXPECT_TRUE(ownPeer->IsActive());
    EXPECT_EQ(ownPeer->connects.size(), 1u);
    ownPeer->connected.push_back(master);
    // The own peer's queue is drained by the client's NetworkUpdate, so the waiting query goes out
    // only then.
    ownPeer->Inject({kNetConnectionAccepted}, master);
    client->NetworkUpdate();
    ASSERT_EQ(ownPeer->sent.size(), 1u);
    EXPECT_EQ(ownPeer->sent[0].data[0], 75);
    // 19 seconds is just short of the limit and 2 more make 21. The update in between does not
    // count as activity, or the peer would still be running at the end.
    gNowMS += 19000;
    client->NetworkUpdate();
    EXPECT_TRUE(ownPeer->IsActive());
    gNowMS += 2000;
    client->NetworkUpdate();
    EXPECT_FALSE(ownPeer->IsActive());
    client->QueryHostList("race");
    EXPECT_TRUE(ownPeer->IsActive());
    EXPECT_EQ(ownPeer->connects.size(), 2u);
}

TEST_F(MasterServerClient, TheConnectionTestersAnswers)
{
    // Types 1 to 4 each have their own status; the neighbours on both sides, 0 and 5, give -2.
    EXPECT_EQ(ConnectionTester::StatusForNatType(1), 7);
    EXPECT_EQ(ConnectionTester::StatusForNatType(2), 8);
    EXPECT_EQ(ConnectionTester::StatusForNatType(3), 5);
    EXPECT_EQ(ConnectionTester::StatusForNatType(4), 6);
    EXPECT_EQ(ConnectionTester::StatusForNatType(0), -2);
    EXPECT_EQ(ConnectionTester::StatusForNatType(5), -2);
    ASSERT_TRUE(manager->StartServer(0, 4));
    const NetAddress server = MakeNetAddress("127.0.0.1", 10737);
    manager->SetTesterAddress(server);
    // A connection test creates a peer of its own when it starts, so the factory is installed
    // around that call and the newest entry in the list is the tester's.
    SetNetPeerFactory(&MakeMemoryPeer);
    manager->StartConnectionTest(2);
    SetNetPeerFactory(nullptr);
    MemoryNetPeer* testerPeer = gPeers.back();
    testerPeer->connected.push_back(server);
    testerPeer->Inject({kNetConnectionAccepted}, server);
    manager->NetworkUpdate();
    ASSERT_EQ(testerPeer->sent.size(), 1u);
    NetBitStream request;
    request.WriteU8(kNetConnectionTestRequest);
    // The request carries the game server's port as a 32-bit number, since the tester's own peer
    // is a different one.
    request.WriteI32(manager->GetOwnPort());
    EXPECT_EQ(testerPeer->sent[0].data, Bytes(request));
    testerPeer->Inject({kNetConnectionTestReply}, server);
    manager->NetworkUpdate();
    EXPECT_EQ(manager->GetTestStatus(), 3);
    EXPECT_FALSE(testerPeer->IsActive());

    // The NAT type test: an invalid code ends with -2 and its error.
    LogCapture log;
    SetNetPeerFactory(&MakeMemoryPeer);
    manager->StartConnectionTest(1);
    SetNetPeerFactory(nullptr);
    testerPeer = gPeers.back();
    // 5 is the first code above the valid range of 1 to 4.
    testerPeer->Inject({kNetNatTypeDetectionResult, 5}, server);
    manager->NetworkUpdate();
    EXPECT_EQ(manager->GetTestStatus(), -2);
    EXPECT_TRUE(log.Contains("Connection Tester returned invalid NAT type."));

    // No answer for 10 seconds: -2 once, then the status so far.
    SetNetPeerFactory(&MakeMemoryPeer);
    manager->StartConnectionTest(2);
    SetNetPeerFactory(nullptr);
    // 11 seconds pass the limit of 10 with no packet injected, so the timeout is the only thing
    // that can end this test.
    gNowMS += 11000;
    manager->NetworkUpdate();
    EXPECT_EQ(manager->GetTestStatus(), -2);
    manager->NetworkUpdate();
    EXPECT_EQ(manager->GetTestStatus(), -1);
    EXPECT_TRUE(log.Contains("Timeout during connection test"));
}

TEST_F(MasterServerClient, SetUseNatWithTheCurrentValueDoesNothing)
{
    EXPECT_FALSE(manager->GetUseNat());
    // NAT use starts off, so this sets the value it already has. The change to true afterwards
    // shows that a different value is still taken.
    manager->SetUseNat(false);
    EXPECT_FALSE(manager->GetUseNat());
    manager->SetUseNat(true);
    EXPECT_TRUE(manager->GetUseNat());
}
