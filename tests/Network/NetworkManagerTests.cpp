/*
 * Exercises the network manager at three depths: its serialized form, its answer to single
 * packets, and a real join over 127.0.0.1. The serialization tests build a mainData file from
 * text, load the manager from it and compare what it writes with the built bytes. The packet tests
 * share a fixture with an in-memory peer and a hand-moved clock: a test injects bytes under a
 * sender's address, one NetworkUpdate handles them, and the test then reads the manager's state,
 * the peer's sent list and the log. The peer factory and the clock are process-wide, so the
 * fixture has to put both back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Network/Kit/MemoryNetPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tools/DataBuilder/ContentBuilder.h"
#include "tests/Misc/ManagerSerialization.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/MemorySerializedFile.h"
#include "tests/Support/UnderProcessLimit.h"
#include "Runtime/Network/Ping.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Threads/Thread.h"

inline namespace network_manager_tests
{
    // Time in seconds as the manager sees it through TestClock. It moves only when a test assigns
    // it, so send intervals can be checked exactly, without sleeping.
    double gNow = 0.0;
    double TestClock() { return gNow; }

    MemoryNetPeer* gLastMemoryPeer = nullptr;
    // The manager gets the peer through the return value. The copy of the pointer in
    // gLastMemoryPeer lets the fixture reach the same object under its derived type, to inject
    // packets and read what was sent.
    NetPeer* MakeMemoryPeer()
    {
        gLastMemoryPeer = new MemoryNetPeer();
        return gLastMemoryPeer;
    }

    // The ID comes last in the arguments but first in the bytes. Packet({1}, kNetClientInit) gives
    // five bytes: the ID, then one 32-bit word.
    std::vector<uint8_t> Packet(std::initializer_list<uint32_t> words, uint8_t id)
    {
        NetBitStream s;
        s.WriteU8(id);
        for (uint32_t w : words)
            s.WriteU32(w);
        return {s.GetData(), s.GetData() + s.GetNumberOfBytesUsed()};
    }

    // A manager over an in-memory peer, on an injected clock.
    struct ManagerWithMemoryPeer : ::testing::Test
    {
        NetworkManager* manager = nullptr;
        MemoryNetPeer* peer = nullptr;
        // Addresses given as the senders of injected packets: client stands for a joining player,
        // server for the host that the manager connects to.
        const NetAddress client = MakeNetAddress("127.0.0.1", 5001);
        const NetAddress server = MakeNetAddress("127.0.0.1", 6000);

        // The factory is in place only while the manager is created. Left installed, it would also
        // hand memory peers to the loopback test, which needs the real kit. gLastMemoryPeer is
        // read after the creation, since that is what fills it.
        void SetUp() override
        {
            RegisterEngineClassesOnce();
            SetNetPeerFactory(&MakeMemoryPeer);
            manager = CreateObjectFromCode<NetworkManager>();
            peer = gLastMemoryPeer;
            SetNetPeerFactory(nullptr);
            NetworkManager::SetRealtimeClock(&TestClock);
            gNow = 10.0;
        }
        void TearDown() override
        {
            // Without this, later tests in the process would go on reading a clock that stands
            // still.
            NetworkManager::SetRealtimeClock(nullptr);
            DestroySingleObject(manager);
        }
        // Queues one packet and runs one full update, so its effects can be checked as soon as
        // this returns. That update can also run a state pass, which matters to a test that counts
        // passes.
        void Inject(const std::vector<uint8_t>& bytes, const NetAddress& from)
        {
            peer->Inject(bytes, from);
            manager->NetworkUpdate();
        }
    };
}

TEST(NetworkManagerFile, MainDataManagerRoundTripsByteForByte)
{
    RegisterEngineClassesOnce();
    // Word 0 of the first key is 4294967295, the largest unsigned value but -1 when read as
    // signed. A signed comparison would sort this key before 1 and fail the check on begin()
    // below.
    const char* text = R"([
        {"class": "NetworkManager", "id": 16, "m_DebugLevel": 2, "m_Sendrate": 20,
         "m_AssetToPrefab": [
            {"first": {"data[0]": 4294967295, "data[1]": 2, "data[2]": 3, "data[3]": 4}, "second": null},
            {"first": {"data[0]": 1, "data[1]": 2, "data[2]": 3, "data[3]": 4}, "second": null}]}])";
    ContentBuilder builder("unused", "Content");
    builder.AddDocumentText("mainData", text);
    std::vector<uint8_t> bytes;
    std::vector<std::string> errors;
    ASSERT_TRUE(builder.BuildOutput("mainData", bytes, errors)) << (errors.empty() ? "" : errors[0]);
    MemorySerializedFile opened(bytes);
    ASSERT_TRUE(opened.Open());
    const ObjectTableEntry* entry = opened.file.FindEntry(16);
    ASSERT_NE(entry, nullptr);
    // byteStart counts from the start of the whole file, so the object's bytes can be cut straight
    // out of the built buffer.
    const std::vector<uint8_t> stored(bytes.begin() + entry->byteStart, bytes.begin() + entry->byteStart + entry->byteSize);
    NetworkManager* read = CreateObjectFromCode<NetworkManager>();
    ASSERT_TRUE(ReadManager(stored, *read));
    // The object was read by hand and not through the persistent manager, so the test wakes it
    // itself before looking at the tables.
    read->WakeUp(1);
    EXPECT_EQ(read->GetDebugLevel(), 2);
    EXPECT_FLOAT_EQ(read->GetSendRate(), 20.0F);
    ASSERT_EQ(read->GetAssetToPrefab().size(), 2u);
    // Keys order by their words as unsigned numbers, word 0 first.
    EXPECT_EQ(read->GetAssetToPrefab().begin()->first.data[0], 1u);
    // Both prefabs are unset here: one instance ID keeps its first GUID.
    ASSERT_EQ(read->GetPrefabToAsset().size(), 1u);
    // The key starting with 1 comes first in order and takes the only slot; the one starting with
    // 4294967295 finds it taken.
    EXPECT_EQ(read->GetPrefabToAsset().begin()->second.data[0], 1u);
    // The shorter reverse table must not cost an entry: the bytes match only if both GUIDs with
    // null prefabs are written again.
    EXPECT_EQ(WriteManager(*read), stored);
    DestroySingleObject(read);
}

// The same with two real prefabs: the manager is loaded through the
// persistent manager (its references resolve to the prefabs of the other
// file) and written again against that file; the bytes match the built ones.
TEST(NetworkManagerFile, MainDataPrefabTableRoundTripsWithRealReferences)
{
    namespace fs = std::filesystem;
    RegisterEngineClassesOnce();
    // The text lists key 7 before key 3, so the order checked further down comes from the sorted
    // table and not from the order of the document.
    const char* mainData = R"([
        {"class": "NetworkManager", "id": 16, "m_DebugLevel": 1, "m_Sendrate": 10,
         "m_AssetToPrefab": [
            {"first": {"data[0]": 7, "data[1]": 0, "data[2]": 0, "data[3]": 1},
             "second": {"file": "sharedassets0.assets", "ref": 20}},
            {"first": {"data[0]": 3, "data[1]": 9, "data[2]": 0, "data[3]": 0},
             "second": {"file": "sharedassets0.assets", "ref": 10}}]}])";
    const char* assets = R"([
        {"class": "PreloadData", "id": 1},
        {"class": "GameObject", "id": 10, "m_Name": "Ship", "m_IsActive": 1,
         "m_Component": [{"first": 4, "second": {"ref": 11}}]},
        {"class": "Transform", "id": 11, "m_GameObject": {"ref": 10}},
        {"class": "GameObject", "id": 20, "m_Name": "Rocket", "m_IsActive": 1,
         "m_Component": [{"first": 4, "second": {"ref": 21}}]},
        {"class": "Transform", "id": 21, "m_GameObject": {"ref": 20}}])";
    ContentBuilder builder("unused", "Content");
    builder.AddDocumentText("mainData", mainData);
    builder.AddDocumentText("sharedassets0.assets", assets);
    std::vector<uint8_t> mainBytes, assetBytes;
    std::vector<std::string> errors;
    ASSERT_TRUE(builder.BuildOutput("mainData", mainBytes, errors)) << (errors.empty() ? "" : errors[0]);
    ASSERT_TRUE(builder.BuildOutput("sharedassets0.assets", assetBytes, errors)) << (errors.empty() ? "" : errors[0]);

    // The files sit side by side, named as the player names them.
    const fs::path root = fs::temp_directory_path() / ("vexel-net-prefabs-" + std::to_string(getpid()));
    // The process ID in the name keeps parallel runs apart. A folder left behind by an aborted run
    // with the same ID is cleared first.
    fs::remove_all(root);
    fs::create_directories(root);
    // The stream is a temporary, so it is flushed and closed at the end of the statement. Both
    // files are complete on disk before anything opens them.
    std::ofstream(root / "mainData", std::ios::binary).write(reinterpret_cast<const char*>(mainBytes.data()), std::streamsize(mainBytes.size()));
    std::ofstream(root / "sharedassets0.assets", std::ios::binary).write(reinterpret_cast<const char*>(assetBytes.data()), std::streamsize(assetBytes.size()));
    const std::string savedDirectory = GetCurrentDirectory();
    // The files are named below without a folder, so the current directory has to be the test's
    // folder from before the persistent manager starts until after it is cleaned up.
    SetCurrentDirectory(root.string());
    InitPersistentManager(2);

    PersistentManager& persistent = *GetPersistentManager();
    // Path and local ID give an instance ID, and dereferencing that makes the persistent manager
    // load the object.
    NetworkManager* read = dynamic_vexel_cast<NetworkManager>(PPtr<Object>(persistent.InstanceIDForPathAndLocalID("mainData", 16)).Dereference());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetDebugLevel(), 1);
    ASSERT_EQ(read->GetAssetToPrefab().size(), 2u);
    // Keys in word order: (3, 9, 0, 0) names the ship, (7, 0, 0, 1) the rocket.
    std::vector<std::string> names;
    // Kept so that the loaded prefabs can be destroyed at the end of the test.
    std::vector<Object*> prefabs;
    for (const auto& entry : read->GetAssetToPrefab())
    {
        Vexel::GameObject* prefab = entry.second.Dereference();
        ASSERT_NE(prefab, nullptr);
        names.push_back(prefab->GetName());
        prefabs.push_back(prefab);
        // Each prefab's instance ID leads back to its GUID.
        auto back = read->GetPrefabToAsset().find(prefab->GetInstanceID());
        ASSERT_NE(back, read->GetPrefabToAsset().end());
        EXPECT_EQ(back->second.data[0], entry.first.data[0]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Ship", "Rocket"}));

    SerializedFileWriter writer;
    // Tells the writer which file and local ID each prefab's instance ID stands for. This comes
    // before AddObject, which writes the references to them.
    writer.AddExternalObject(persistent.InstanceIDForPathAndLocalID("sharedassets0.assets", 10), "sharedassets0.assets", 10);
    writer.AddExternalObject(persistent.InstanceIDForPathAndLocalID("sharedassets0.assets", 20), "sharedassets0.assets", 20);
    ASSERT_TRUE(writer.AddObject(16, *read));
    MemorySerializedFile original(mainBytes), rewritten(writer.Build());
    ASSERT_TRUE(original.Open());
    ASSERT_TRUE(rewritten.Open());
    const ObjectTableEntry* before = original.file.FindEntry(16);
    const ObjectTableEntry* after = rewritten.file.FindEntry(16);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    // Only the manager's own bytes are compared; the files around them may differ in layout.
    EXPECT_EQ(std::vector<uint8_t>(original.bytes.begin() + before->byteStart, original.bytes.begin() + before->byteStart + before->byteSize),
              std::vector<uint8_t>(rewritten.bytes.begin() + after->byteStart, rewritten.bytes.begin() + after->byteStart + after->byteSize));
    // Two prefabs were registered, but they live in one file, so the rewritten file must list that
    // file once and not once per prefab.
    ASSERT_EQ(writer.GetExternals().size(), 1u);
    EXPECT_EQ(writer.GetExternals()[0].pathName, "sharedassets0.assets");

    // The objects go while the persistent manager still exists, and the process leaves the folder
    // before it is deleted.
    for (Object* prefab : prefabs)
        DestroyObjectImmediate(prefab);
    DestroySingleObject(read);
    CleanupPersistentManager();
    SetCurrentDirectory(savedDirectory);
    fs::remove_all(root);
}

// The starting point for the tests below. Role 0 means none, 1 a server and 2 a client; -1 is the
// player ID of a manager without a session.
TEST_F(ManagerWithMemoryPeer, ConstructionLeavesADisconnectedManager)
{
    EXPECT_EQ(manager->GetRole(), 0);
    EXPECT_EQ(manager->GetOwnPlayerID(), -1);
    EXPECT_FLOAT_EQ(manager->GetSendRate(), 15.0F);
    // A joining client is handed two batches of 50 view IDs, which add up to this minimum.
    EXPECT_EQ(manager->GetMinimumViewIDCount(), 100);
    EXPECT_TRUE(peer->OccasionalPing());
    EXPECT_EQ(manager->GetOwnPort(), 0);
    EXPECT_TRUE(manager->GetServerAddress().IsUnassigned());
}

// A ping whose thread is refused (a std::thread's start threw, uncaught:
// the player aborted with a crash report) fails as one whose socket is
// refused: one line naming the limit, its time -1, and the game goes on.
TEST_F(ManagerWithMemoryPeer, APingWithoutAThreadIsSaidAndTheGameGoesOn)
{
    // The body answers with a number instead of using EXPECT, 0 for success; the text streamed
    // after the check tells what the other numbers mean.
    EXPECT_EQ(0, CheckUnderAProcessLimitOfOne([this] {
        LogCapture log;
        PingTime* ping = manager->Ping("127.0.0.1");
        manager->NetworkUpdate();
        manager->NetworkUpdate();
        const int time = ping->GetTime();
        const bool done = ping->GetIsDone();
        ping->Release();
        // A failed ping does not count as a finished one: the time is -1 and GetIsDone stays
        // false.
        if (time != -1 || done)
            return 1;
        // Two updates have run, yet only one line may be logged, so the failure is not repeated
        // with each update. Comparing find with 0 requires the text to open the line.
        if (log.Get().size() != 1 ||
            log.Get()[0].find("Ping: cannot start the ping's thread: the limit on a user's processes and threads (RLIMIT_NPROC, ulimit -u) is 1,") != 0)
            return 2;
        return RefusalTheRunNeeded() ? 3 : 0;
    })) << "1: a time, 2: what was said, 3: the run was told to end, 253: threw (the program aborted)";
}

TEST_F(ManagerWithMemoryPeer, ATimeStampedPacketOfNineBytesIsDispatchedAs27)
{
    LogCapture log;
    // A time stamp with its leading byte fills 72 bits, which is all nine bytes here. No byte is
    // left for a message ID behind it, so the packet is handled under its first byte, 27.
    Inject({27, 0, 0, 0, 0, 0, 0, 0, 0}, client);
    EXPECT_TRUE(log.Contains("Unhandled message 27 from 127.0.0.1:5001"));
    // An empty packet has no ID byte to read, so it has to be dropped before dispatch.
    Inject({}, client);
    EXPECT_TRUE(log.Contains("dropped an empty packet"));
}

TEST_F(ManagerWithMemoryPeer, ServerAnswersAClientInitOnceWithItsBatches)
{
    ASSERT_TRUE(manager->StartServer(0, 8));
    LogCapture log;
    Inject(Packet({1}, kNetClientInit), client);
    ASSERT_EQ(manager->GetPlayerCount(), 1);
    const PlayerEntry row = manager->GetPlayers()[0];
    EXPECT_EQ(row.playerID, 1);
    EXPECT_EQ(row.address, client);
    EXPECT_EQ(row.scopeSlot, 0);
    ASSERT_EQ(peer->sent.size(), 1u);
    // 129: 1, server 0, player 1, batch size 50, two batches 0 and 1.
    EXPECT_EQ(peer->sent[0].data, Packet({1, 0, 1, 50, 2, 0, 1}, kNetServerInitReply));
    EXPECT_EQ(peer->sent[0].reliability, kNetReliableOrdered);
    // Batches 0 and 1 of 50 IDs each cover 0 to 99, so 99 is the last ID that belongs to player 1.
    EXPECT_EQ(manager->GetViewIDOwner(NetworkViewID::MakeAllocatedID(99)), 1);
    // The same address again adds no row and no batches.
    Inject(Packet({1}, kNetClientInit), client);
    EXPECT_EQ(manager->GetPlayerCount(), 1);
    EXPECT_EQ(peer->sent.size(), 1u);
    EXPECT_TRUE(log.Contains("repeated client init"));
    // A server never takes a server init reply.
    Inject(Packet({1, 0, 1, 50, 1, 5}, kNetServerInitReply), client);
    EXPECT_EQ(manager->GetRole(), 1);
    // Link ends remove the row and free its scope slot.
    Inject({kNetDisconnectionNotification}, client);
    EXPECT_EQ(manager->GetPlayerCount(), 0);
    // The slot list does not shrink: it still has one entry, now false for free.
    EXPECT_EQ(manager->GetScopeSlots(), std::vector<bool>{false});
    Inject({kNetConnectionLost}, client);
    EXPECT_TRUE(log.Contains("A client which was not in the connected player list disconnected. ???"));
}

TEST_F(ManagerWithMemoryPeer, AServerSaysOnceThatItLostAPlayerAtTheDefaultLogLevel)
{
    ASSERT_TRUE(manager->StartServer(0, 8));
    // Makes sure the message appears at level 0 and not because something raised the level.
    ASSERT_EQ(manager->GetDebugLevel(), 0);
    Inject(Packet({1}, kNetClientInit), client);
    ASSERT_EQ(manager->GetPlayerCount(), 1);
    LogCapture log;
    Inject({kNetConnectionLost}, client);
    EXPECT_EQ(manager->GetPlayerCount(), 0);
    EXPECT_EQ(log.Count("Lost the connection to player 1, IP 127.0.0.1:5001"), 1u);
    // A second word of the same loss finds no player to name.
    Inject({kNetConnectionLost}, client);
    EXPECT_EQ(log.Count("Lost the connection to player"), 1u);
}

TEST_F(ManagerWithMemoryPeer, ClientTakesOnlyAWellFormedServerInitFromItsServer)
{
    ASSERT_EQ(manager->ConnectToServer("127.0.0.1", 6000, "pw"), 0);
    ASSERT_EQ(peer->connects.size(), 1u);
    EXPECT_EQ(peer->connects[0].password, "pw");
    // An accepted connection does not yet make a client. The manager sends its init and remembers
    // the address, but its role stays 0 until a valid reply arrives.
    Inject({kNetConnectionAccepted}, server);
    ASSERT_EQ(peer->sent.size(), 1u);
    EXPECT_EQ(peer->sent[0].data, Packet({1}, kNetClientInit));
    EXPECT_EQ(manager->GetServerAddress(), server);

    LogCapture log;
    // After the first word a reply holds the server's ID, the new player's ID, the batch size, the
    // number of batches n and then n batch numbers.
    const std::vector<uint8_t> hostile[] = {
        Packet({1, 0, 3, 0, 1, 0}, kNetServerInitReply),            // batch size 0
        Packet({1, 0, 3, 50, 0xFFFFFFFFu, 0}, kNetServerInitReply), // n far past the bytes
        Packet({1, 0, 3}, kNetServerInitReply),                     // cut short
    };
    for (const auto& bytes : hostile)
        Inject(bytes, server);
    Inject(Packet({1, 0, 3, 50, 1, 0}, kNetServerInitReply), MakeNetAddress("127.0.0.1", 6666));
    EXPECT_EQ(manager->GetRole(), 0);
    EXPECT_EQ(manager->GetPlayerCount(), 0);
    // The zero batch size and the huge count are the two malformed ones; the third packet ends too
    // early and gets its own line. The fourth is well formed but comes from port 6666, not from
    // the server that was connected to.
    EXPECT_EQ(log.Count("malformed server init reply"), 2u);
    EXPECT_TRUE(log.Contains("server init reply cut short"));
    EXPECT_TRUE(log.Contains("not connecting to it"));

    Inject(Packet({7, 0, 3, 50, 2, 3, 7}, kNetServerInitReply), server);
    EXPECT_EQ(manager->GetRole(), 2);
    EXPECT_EQ(manager->GetOwnPlayerID(), 3);
    EXPECT_EQ(manager->GetSendGroupMask(), 0xFFFFFFFFu);
    // Batch 7 covers IDs 350 to 399, so 360 is this player's. ID 200 lies in batch 4, which the
    // reply did not hand out.
    EXPECT_TRUE(manager->IsViewIDMine(NetworkViewID::MakeAllocatedID(360)));
    EXPECT_FALSE(manager->IsViewIDMine(NetworkViewID::MakeAllocatedID(200)));
    // A client keeps the server in its own table as player 0; an address without a row gives -1.
    EXPECT_EQ(manager->FindPlayerID(server), 0);
    EXPECT_EQ(manager->FindPlayerID(client), -1);

    // The server goes away: back to no role, the table empties.
    Inject({kNetConnectionLost}, server);
    EXPECT_EQ(manager->GetRole(), 0);
    EXPECT_EQ(manager->GetPlayerCount(), 0);
}

TEST_F(ManagerWithMemoryPeer, StatePassesNeedPlayersAndAPositiveSendRate)
{
    int passes = 0;
    manager->SetStateSendHook([&] { ++passes; });
    ASSERT_TRUE(manager->StartServer(0, 8));
    manager->NetworkUpdate();
    EXPECT_EQ(passes, 0);
    // -1 means that no pass has run yet. An update without players must not set the time, or the
    // first player would have to wait for an interval.
    EXPECT_FLOAT_EQ(manager->GetLastStateSendTime(), -1.0F);
    Inject(Packet({1}, kNetClientInit), client);
    EXPECT_EQ(passes, 1);  // the first pass after a player joins runs at once
    EXPECT_FLOAT_EQ(manager->GetLastStateSendTime(), 10.0F);
    // At the default 15 passes a second the interval is about 0.067 s. Only 0.05 s have gone by
    // here, too few for a pass; at 10.1 it is 0.1 s, which is enough.
    gNow = 10.05;
    manager->NetworkUpdate();
    EXPECT_EQ(passes, 1);
    gNow = 10.1;
    manager->NetworkUpdate();
    EXPECT_EQ(passes, 2);
    // With a rate of 0 no pass is ever due, even 990 seconds after the last one.
    manager->SetSendRate(0.0F);
    gNow = 1000.0;
    manager->NetworkUpdate();
    EXPECT_EQ(passes, 2);
}

TEST_F(ManagerWithMemoryPeer, ReceivingOffLeavesPacketsInTheKit)
{
    ASSERT_TRUE(manager->StartServer(0, 8));
    manager->SetReceiveEnabled(false);
    peer->Inject(Packet({1}, kNetClientInit), client);
    manager->NetworkUpdate();
    EXPECT_EQ(manager->GetPlayerCount(), 0);
    // Switching receiving off stops the taking of packets, not the servicing of the peer. The
    // queued init waits and adds its player on the first update after receiving is back on.
    EXPECT_GT(peer->serviceCount, 0);
    manager->SetReceiveEnabled(true);
    manager->NetworkUpdate();
    EXPECT_EQ(manager->GetPlayerCount(), 1);
}

TEST_F(ManagerWithMemoryPeer, ResetSessionNeedsTheQuitFlagAndDisconnectKeepsTheAllocator)
{
    ASSERT_TRUE(manager->StartServer(0, 8));
    Inject(Packet({1}, kNetClientInit), client);
    // No quit flag is set here, so this call changes nothing: the role and the player stay.
    manager->ResetSession();
    EXPECT_EQ(manager->GetRole(), 1);
    EXPECT_EQ(manager->GetPlayerCount(), 1);
    manager->Disconnect(0, true);
    EXPECT_EQ(manager->GetRole(), 0);
    EXPECT_EQ(manager->GetPlayerCount(), 0);
    EXPECT_EQ(manager->GetOwnPlayerID(), -1);
    EXPECT_EQ(manager->GetSendGroupMask(), 0u);
    EXPECT_GE(peer->disableSecurityCount, 1);
    EXPECT_FALSE(peer->IsActive());
    // The two batches given to player 1 stay on record, although Disconnect has emptied the player
    // table.
    EXPECT_EQ(manager->GetViewIDAllocator().GetBatchOwners().size(), 2u);
}

TEST_F(ManagerWithMemoryPeer, GroupMasksAndKitRefusals)
{
    ASSERT_TRUE(manager->StartServer(0, 8));
    Inject(Packet({1}, kNetClientInit), client);
    EXPECT_TRUE(manager->IsReceiveGroupEnabled(client, 0));
    EXPECT_TRUE(manager->IsReceiveGroupEnabled(client, 31));
    // Groups are bits 0 to 31 of a 32-bit mask, so 32 is out of range and gives false. An address
    // without a player gives false as well, even for group 0.
    EXPECT_FALSE(manager->IsReceiveGroupEnabled(client, 32));
    EXPECT_FALSE(manager->IsReceiveGroupEnabled(server, 0));
    manager->SetDebugLevel(1);
    LogCapture log;
    EXPECT_FALSE(manager->IsSendGroupEnabled(server, 0));
    EXPECT_TRUE(log.Contains("probably not connected"));
    // The log is not cleared between these packets, so each text has to be wording that only its
    // own notice produces.
    const struct { uint8_t id; const char* text; } refusals[] = {
        {kNetConnectionAttemptFailed, "failed. Are you sure the server can be connected to?"},
        {kNetNoFreeIncomingConnections, "not accepting new connections"},
        {kNetInvalidPassword, "did not set the correct password"},
        {kNetConnectionBanned, "We are banned"},
        {kNetModifiedPacket, "tampered with"},
    };
    for (const auto& r : refusals)
    {
        Inject({r.id}, server);
        EXPECT_TRUE(log.Contains(r.text)) << int(r.id);
    }
}

inline namespace network_manager_tests
{
    // Two managers over the real kit on 127.0.0.1.
    bool Pump(NetworkManager& a, NetworkManager& b, const std::function<bool()>& done)
    {
        for (int i = 0; i < 400; ++i)
        {
            a.NetworkUpdate();
            b.NetworkUpdate();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
}

TEST(NetworkManagerLoopback, AClientJoinsAServerAndLeaves)
{
    RegisterEngineClassesOnce();
    NetworkManager* server = CreateObjectFromCode<NetworkManager>();
    NetworkManager* client = CreateObjectFromCode<NetworkManager>();
    // Port 0 lets the system choose a free port, so the test cannot collide with another program.
    // The client needs the real number from GetOwnPort.
    ASSERT_TRUE(server->StartServer(0, 4));
    const UInt16 port = server->GetOwnPort();
    ASSERT_NE(port, 0);
    ASSERT_EQ(client->ConnectToServer("127.0.0.1", port, ""), 0);
    // The server adds its row when the client's init arrives, but the client takes its role only
    // from the reply, so both ends have to be waited for.
    ASSERT_TRUE(Pump(*server, *client, [&] { return client->IsClient() && server->GetPlayerCount() == 1; }));
    EXPECT_EQ(client->GetOwnPlayerID(), 1);
    // Batches 0 and 1, less the ID 0 that stands for no view.
    EXPECT_EQ(client->GetViewIDAllocator().FreeIDCount(), 99);
    client->Disconnect(0, true);
    // The client knows at once that it has left, while the server learns it from the network, so
    // both are pumped until the row is gone.
    EXPECT_TRUE(Pump(*server, *client, [&] { return server->GetPlayerCount() == 0; }));
    EXPECT_EQ(server->GetRole(), 1);
    DestroySingleObject(client);
    DestroySingleObject(server);
}
