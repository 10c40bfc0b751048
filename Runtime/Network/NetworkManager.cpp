/*
 * Runs one end of a networked game, as server or client. NetworkUpdate drives it: it takes packets
 * from the peer, hands them to the master server client or to ProcessPacket, and then sends object
 * state at the configured rate. A server admits players, relays and buffers their remote calls and
 * replays that buffer to later joiners; a client sends through its server, or a proxy, and gets
 * its view IDs in batches. The handlers share m_CurrentPacket and m_ScratchStream, so a handler
 * must finish reading the stream before it builds a reply there. Disconnect returns the session
 * state to its start values.
 */
#include "Runtime/Network/NetworkManager.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/Ping.h"
#include "Runtime/Network/RPCInvoker.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerBroadcast.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Utilities/LogAssert.h"

template<class TransferFunction>
void NetworkAssetGUID::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(data[0], "data[0]");
    transfer.Transfer(data[1], "data[1]");
    transfer.Transfer(data[2], "data[2]");
    transfer.Transfer(data[3], "data[3]");
}

namespace
{
    // A script's destroy without delay: at the end of the frame, through the
    // delayed calls; without them (tools, tests) at once.
    void DestroyLikeAScript(Vexel::GameObject* go)
    {
        if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager))
            DestroyObjectDelayed(go);
        else
            DestroyObjectImmediate(go);
    }

    // Passed to each Connect call in this file: 12 attempts at 500 ms intervals come to about 6
    // seconds.
    const int kConnectAttempts = 12;
    const int kConnectIntervalMs = 500;

    double SteadySeconds()
    {
        // Set on the first call, so the first result is close to 0. The steady clock does not jump
        // when the system time is changed.
        static const auto start = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Looks the time manager up on each call, so the fallback applies just while there is none.
    // The two clocks count from different starting points, and their values must not be mixed.
    double EngineRealtime()
    {
        if (TimeManager* time = GetTimeManagerPtr())
            return time->GetRealtimeSinceStartup();
        return SteadySeconds();
    }

    double (*gRealtimeClock)() = &EngineRealtime;

    // An IP of 0 marks an address that has not been resolved yet. GetFacilitatorAddress,
    // ResolveProxyAddress and StartConnectionTest test for it and fill in the IP on first use,
    // while the port is fixed from the beginning.
    NetAddress MakeAddress(UInt32 ip, UInt16 port)
    {
        NetAddress a;
        a.binaryAddress = ip;
        a.port = port;
        a.index = 0;
        return a;
    }
}

// The clock belongs to the whole file, not to one manager. Null restores the engine clock, so
// gRealtimeClock can be called without a check.
void NetworkManager::SetRealtimeClock(double (*clock)()) { gRealtimeClock = clock ? clock : &EngineRealtime; }

NetworkManager::NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode)
{
    m_NetPeer = CreateNetPeer();
    // These handlers capture this, so the peer must not outlive the manager; the destructor
    // destroys it. The names are what the other end puts in its calls, and a changed name would no
    // longer match there.
    m_NetPeer->RegisterRPC("__RPCNetworkInstantiate", [this](const NetRPCParameters& c) { HandleInstantiateRPC(c); });
    m_NetPeer->RegisterRPC("__RPCReceiveViewIDBatch", [this](const NetRPCParameters& c) { HandleReceiveViewIDBatch(c); });
    m_NetPeer->RegisterRPC("__RPCRequestViewIDBatch", [this](const NetRPCParameters& c) { HandleRequestViewIDBatch(c); });
    m_NetPeer->RegisterRPC("__RPCNetworkDestroy", [this](const NetRPCParameters& c) { HandleNetworkDestroy(c); });
    // All script calls share one static receiver, which is told the name of the call, so a script
    // RPC needs no handler of its own.
    for (const std::string& name : NetworkView::ScriptRPCNames())
        m_NetPeer->RegisterRPC(name, &NetworkView::ReceiveScriptRPC);
    m_NetPeer->SetOccasionalPing(true);
    m_MinimumViewIDCount = 100;
    m_UseNat = false;
    // Doubles as the initializer of the session fields. It uses m_NetPeer without a null check, so
    // the peer has to be created first. Fields that Disconnect leaves alone, such as the proxy
    // address and the connection limit, are set by hand below.
    Disconnect(0, true);
    m_ServerAddress = NetAddress::Unassigned();
    m_ServerPassword.clear();
    m_FacilitatorAddress = MakeAddress(0, 50005);
    m_TesterAddress = MakeAddress(0, 10737);
    m_ProxyAddress = MakeAddress(0, 10746);
    m_TestStatus = -1;
    m_MaxConnections = 0;
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

NetworkManager::~NetworkManager()
{
    // The order matters. The tester holds a reference to this manager, and the ping thread
    // captures this and writes m_PingRunning when it ends, so both are finished before the queue
    // and the peer go away.
    TearDownTester();
    StopPingThread();
    // Gives back the reference that Ping() took for each entry that was still waiting for its
    // turn.
    for (PingTime* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
    if (m_NetPeer)
        m_NetPeer->Shutdown(0);
    DestroyNetPeer(m_NetPeer);
    m_NetPeer = nullptr;
}

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_DebugLevel);
    TRANSFER(m_Sendrate);
    TRANSFER(m_AssetToPrefab);
}

// m_PrefabToAsset is not serialized. It is the reverse of m_AssetToPrefab, keyed by the prefab's
// instance ID, and is rebuilt here after loading; until then Instantiate finds no prefab in it.
void NetworkManager::WakeUp(int mode)
{
    Super::WakeUp(mode);
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset.emplace(entry.second.GetInstanceID(), entry.first);
}

// A message appears if m_DebugLevel reaches its kind: 0 for errors, 1 for info, 2 for detail. At
// level 1 errors and info are logged and detail is not, and a negative level silences plain errors
// too. The two Always kinds ignore the level.
void NetworkManager::NetworkLog(NetworkLogKind kind, const std::string& message) const
{
    switch (kind)
    {
    case kNetLogError:
        if (m_DebugLevel >= 0)
            LOG_AT(message, kError, 0);
        break;
    case kNetLogInfo:
        if (m_DebugLevel >= 1)
            LOG_AT(message, kLog, 0);
        break;
    case kNetLogDetail:
        if (m_DebugLevel >= 2)
            LOG_AT(message, kLog, 0);
        break;
    case kNetLogAlwaysError: LOG_AT(message, kError, 0); break;
    case kNetLogAlways: LOG_AT(message, kLog, 0); break;
    }
}

// With hasValue false the message goes out without an argument and value is ignored, as for
// kOnConnectedToServer.
void NetworkManager::SendToScripts(const MessageIdentifier& message, int value, bool hasValue)
{
    BroadcastMessageToAllGameObjects(message, hasValue ? MessageData::Int(value) : MessageData());
}

// One update in a fixed order: time-outs and background work first, then the packets waiting in
// the peer, then the outgoing state, which thereby reflects what the packets have just changed.
void NetworkManager::NetworkUpdate()
{
    m_CurrentPacket = nullptr;
    // With receiving switched off no packet is taken out, but the peer is still serviced on every
    // update.
    if (m_ReceiveEnabled)
        m_CurrentPacket = m_NetPeer->Receive();
    else
        m_NetPeer->Service();

    // Both sides count whole seconds and the comparison is strict: a ping started in second 100 is
    // given up when the clock shows 106. The flag is lowered before the broadcast, so the failure
    // is reported once.
    if (m_NatPingPending && (long long)(NetTimeMS() / 1000) > m_NatPingStart + 5)
    {
        m_NatPingPending = false;
        NetworkLog(kNetLogError, "Unable to connect internally to NAT target(s), no response.");
        SendToScripts(kOnFailedToConnect, -5, true);
    }
    if (m_Tester)
        m_TestStatus = m_Tester->Update();
    // Pings run one at a time. The next one starts in a later update, after the running thread has
    // lowered m_PingRunning.
    if (!m_PingQueue.empty() && !m_PingRunning.load())
    {
        // The previous thread is past its work here, so this join is short. It has to come before
        // m_PingThread is overwritten, since a handle that is lost can no longer be joined.
        StopPingThread();
        PingTime* ping = m_PingQueue.front();
        m_PingQueue.erase(m_PingQueue.begin());
        // Raised before the thread starts, because the thread lowers it at its end. Raised
        // afterwards, it could overwrite that and leave the queue waiting for a ping that is
        // already over.
        m_PingRunning = true;
        // A ping that gets no thread fails as one whose socket is refused
        // does: said, its time -1, and the game goes on.
        if (const StartRefusal refused = StartThread("the ping's thread", [this, ping] {
                PingThreadMain(ping);
                m_PingRunning = false;
            }, StartNeed::kItFailsAlone, &m_PingThread))
        {
            m_PingRunning = false;
            NetworkLog(kNetLogAlwaysError, "Ping: " + refused.Text());
            // No thread will run for this ping, so the reference that Ping() took for the queue is
            // dropped here.
            ping->Release();
        }
        else
            m_PingThreadStarted = true;
    }

    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    while (m_CurrentPacket)
    {
        NetPacket* packet = m_CurrentPacket;
        const uint8_t id = NetPacketMessageID(packet->data, packet->length);
        if (packet->length == 0)
            NetworkLog(kNetLogError, "Network: dropped an empty packet from " + packet->systemAddress.ToString() + ".");
        else if (masterServer && packet->systemAddress == masterServer->GetAddress())
            masterServer->HandleMasterServerPacket(packet);
        else
            ProcessPacket(id);
        // Frees the packet when its handler is done. Handlers that keep data, such as
        // AddRPCToBuffer, must copy it before they return.
        m_NetPeer->DeallocatePacket(packet);
        // The flag is read again after each packet: when a handler switches receiving off, the
        // loop stops and the remaining packets stay in the peer.
        m_CurrentPacket = m_ReceiveEnabled ? m_NetPeer->Receive() : nullptr;
    }

    // Tested after the packets, because a handler may have shut the peer down.
    if (!m_NetPeer->IsActive())
        return;

    const float now = float(gRealtimeClock());
    // At a send rate of 20 the interval is 0.05 seconds. Disconnect sets the last send time to -1,
    // so at such rates the first pass of a session goes out at once. Without players nothing is
    // sent and the time is not moved on.
    if (1.0F / m_Sendrate + m_LastStateSendTime < now && !m_Players.empty())
    {
        SendStatePass();
        if (m_StateSendHook)
            m_StateSendHook();
        m_LastStateSendTime = now;
    }
}

// Ends the session and restores its start values. It also works without a running session, where
// the role is none and no script is told; the constructor relies on this.
void NetworkManager::Disconnect(int timeoutMs, bool resetPeer)
{
    // Comes before the shutdown, so the master server client still finds the network peer running.
    if (MasterServerInterface* masterServer = GetMasterServerInterfacePtr())
    {
        masterServer->UnregisterHost();
        masterServer->DisconnectQueryPeer();
    }
    // A negative time-out becomes 0; converted straight to unsigned, -1 would turn into 4294967295
    // milliseconds.
    m_NetPeer->Shutdown(unsigned(timeoutMs > 0 ? timeoutMs : 0));
    // Sent while m_Role and m_Players still hold the old session, so script handlers can look at
    // both. They are cleared below.
    if (m_Role == kRoleServer || m_Role == kRoleClient)
        SendToScripts(kOnDisconnectedFromServer, kNetDisconnectionNotification, true);
    // Without resetPeer the security setting and the incoming password stay in the peer for the
    // next session.
    if (resetPeer)
    {
        m_NetPeer->DisableSecurity();
        m_NetPeer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_Role = kRoleNone;
    m_ReceiveEnabled = true;
    m_SendGroupMask = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = NetAddress::Unassigned();
    m_ServerPassword.clear();
    m_OwnPlayerID = -1;
    // HandleClientInit increments before use, so the first client of a session becomes player 1.
    // Player 0 is the server itself.
    m_LastAssignedPlayerID = 0;
    m_LastStateSendTime = -1.0F;
    m_NatPingPending = false;
    m_ScopeSlots.clear();
    m_RPCBuffer.clear();
    // The views outlive the session and lose just what they stored for it. Their scope slots were
    // dropped above, so what they recorded per slot must not carry over to new players.
    for (IntrusiveListNode* n = m_AllViews.front(); n && n != m_AllViews.end(); n = n->GetNext())
        n->GetData<NetworkView>()->ClearSessionState();
}

// Does nothing unless the input manager exists and reports ShouldQuit, so a connection survives
// any other reset.
void NetworkManager::ResetSession()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || !input->ShouldQuit())
        return;
    Disconnect(100, true);
    m_MinimumViewIDCount = 100;
    SetUseNat(false);
    m_FacilitatorAddress = MakeAddress(0, 50005);
    m_TesterAddress = MakeAddress(0, 10737);
    TearDownTester();
    m_TestStatus = -1;
    m_MaxConnections = 0;
    StopPingThread();
    m_ProxyAddress = MakeAddress(0, 10746);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// A result of 0 means that the request went out, not that a connection exists. The outcome arrives
// later as a packet: HandleConnectionAccepted carries on from there, and failures are broadcast by
// ProcessPacket. -2 stands for a proxy that could not be tried, -3 for other failures to start.
int NetworkManager::ConnectToServer(const std::string& host, UInt16 port, const std::string& password)
{
    m_ConnectFailure.clear();
    // A direct connection needs no punch-through. HandleConnectionAccepted reads this flag when
    // the facilitator accepts a link.
    SetUseNat(false);
    if (!m_NetPeer->IsActive() && !m_NetPeer->Startup(1, 30, 0, nullptr))
    {
        NetworkLog(kNetLogAlwaysError, "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    if (m_UseProxy)
    {
        ResolveProxyAddress();
        const std::string proxyIP = m_ProxyAddress.ToString(false);
        if (!m_NetPeer->Connect(proxyIP.c_str(), m_ProxyAddress.port, m_ProxyPassword.data(), int(m_ProxyPassword.size()),
                                kConnectAttempts, kConnectIntervalMs))
        {
            NetworkLog(kNetLogAlwaysError, "Failed to connect to proxy server at " + m_ProxyAddress.ToString() + "\n");
            return -2;
        }
        NetworkLog(kNetLogInfo, "Sent connect request to proxy at " + m_ProxyAddress.ToString() + "\n");
        // The link goes to the proxy, so the game server's address is just stored here.
        // HandleConnectionAccepted writes it into the init request, which tells the proxy where to
        // relay to.
        m_ServerAddress = NetAddress();
        m_ServerAddress.SetIP(host.c_str());
        m_ServerAddress.port = port;
        m_ServerAddress.index = 0;
        if (!password.empty())
            m_ServerPassword = password;
    }
    else if (!m_NetPeer->Connect(host.c_str(), port, password.data(), int(password.size()), kConnectAttempts,
                                 kConnectIntervalMs))
    {
        NetworkLog(kNetLogAlwaysError, "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    NetworkLog(kNetLogInfo, "Running as client. No player ID set yet.");
    return 0;
}

// Refuses without a log line if the connection limit is not positive or a session is already
// running, so call Disconnect before starting again. The role changes after the peer is up, and a
// failed start leaves it at none.
bool NetworkManager::StartServer(UInt16 port, int maxConnections, const std::string& password)
{
    if (maxConnections <= 0 || m_Role != kRoleNone)
        return false;
    // A peer can be active without a role, for example after LinkToFacilitator started it with two
    // connections. It is restarted to get the server's port and connection limit.
    if (m_NetPeer->IsActive())
        m_NetPeer->Shutdown(0);
    if (!m_NetPeer->Startup(maxConnections, 30, port, "127.0.0.1"))
    {
        NetworkLog(kNetLogAlwaysError, "Failed to initialize network interface. Is the listen port already in use?");
        return false;
    }
    m_NetPeer->SetMaximumIncomingConnections(maxConnections);
    // An empty password is passed as null, the same form in which Disconnect clears it.
    m_NetPeer->SetIncomingPassword(password.empty() ? nullptr : password.data(), int(password.size()));
    m_Role = kRoleServer;
    m_OwnPlayerID = 0;
    m_LastAssignedPlayerID = 0;
    m_SendGroupMask = 0xFFFFFFFFu;
    m_MaxConnections = maxConnections;
    // Batches hold 50 view IDs. Both player IDs are 0 because the server allocates for itself; a
    // client passes the IDs from the init reply instead.
    m_ViewIDAllocator.Initialize(50, m_MinimumViewIDCount, 0, 0);
    NetworkLog(kNetLogInfo, "Server initialized on port " + std::to_string(GetOwnPort()));
    return true;
}

NetAddress NetworkManager::GetOwnAddress() const { return m_NetPeer->GetInternalAddress(); }
UInt16 NetworkManager::GetOwnPort() const { return m_NetPeer->IsActive() ? m_NetPeer->GetInternalAddress().port : 0; }
bool NetworkManager::HasPassword() const { return m_NetPeer->HasIncomingPassword(); }

// Returns -1 for an address without a row. That includes the server's own address on the server,
// since a server adds no row for itself.
int NetworkManager::FindPlayerID(const NetAddress& address) const
{
    for (const PlayerEntry& p : m_Players)
        if (p.address == address)
            return p.playerID;
    return -1;
}

// Points into the m_Players vector: adding or removing a row invalidates it. Do not keep it across
// a script broadcast, whose handlers may change the table. The same holds for FindPlayerByAddress.
PlayerEntry* NetworkManager::FindPlayer(int playerID)
{
    for (PlayerEntry& p : m_Players)
        if (p.playerID == playerID)
            return &p;
    return nullptr;
}

PlayerEntry* NetworkManager::FindPlayerByAddress(const NetAddress& address)
{
    for (PlayerEntry& p : m_Players)
        if (p.address == address)
            return &p;
    return nullptr;
}

NetAddress NetworkManager::GetPlayerAddress(int playerID) const
{
    for (const PlayerEntry& p : m_Players)
        if (p.playerID == playerID)
            return p.address;
    return NetAddress::Unassigned();
}

// Groups run from 0 to 31, one bit each, and a shift by 32 or more would be undefined. An unknown
// address gets false, so state updates and instantiate calls from a peer without a row are dropped
// on this test.
bool NetworkManager::IsReceiveGroupEnabled(const NetAddress& address, int group) const
{
    if (group < 0 || group >= 32)
        return false;
    for (const PlayerEntry& p : m_Players)
        if (p.address == address)
            return (p.receiveGroups >> group) & 1;
    return false;
}

// The counterpart for outgoing traffic. RelayRPC asks it for each row, so a closed group simply
// skips that player.
bool NetworkManager::IsSendGroupEnabled(const NetAddress& address, int group) const
{
    for (const PlayerEntry& p : m_Players)
        if (p.address == address)
            return group >= 0 && group < 32 && ((p.sendGroups >> group) & 1);
    NetworkLog(kNetLogInfo, "NetworkPlayer instance not found for address " + address.ToString() + ", probably not connected");
    return false;
}

void NetworkManager::RegisterRPC(const std::string& name, NetRPCHandler handler)
{
    m_NetPeer->RegisterRPC(name, std::move(handler));
}

// Takes the row out after the scripts have been told, so their handlers can still look up the
// leaving player by its ID.
void NetworkManager::RemovePlayer(const NetAddress& address)
{
    const int id = FindPlayerID(address);
    if (id == -1)
    {
        NetworkLog(kNetLogAlwaysError, "A client which was not in the connected player list disconnected. ???");
        return;
    }
    // Set before the broadcast: RelayRPC skips rows with this flag, so calls made by the handlers
    // are not sent to a player who has gone.
    FindPlayerByAddress(address)->disconnecting = true;
    SendToScripts(kOnPlayerDisconnected, id, true);
    // Handlers may have changed the table: look the row up again.
    for (auto it = m_Players.begin(); it != m_Players.end(); ++it)
    {
        if (it->address != address)
            continue;
        // Frees the slot for AllocateScopeSlot. The slot list keeps its length, because the other
        // players' slots are indexes into it.
        if (it->scopeSlot >= 0 && size_t(it->scopeSlot) < m_ScopeSlots.size())
            m_ScopeSlots[size_t(it->scopeSlot)] = false;
        m_Players.erase(it);
        // The erase invalidated the iterator, and an address has one row, so the search ends here.
        return;
    }
}

// Scripts hear of the loss while the role and the player table are still in place. The peer keeps
// running, unlike after Disconnect.
void NetworkManager::ClientLostServer(int reason)
{
    SendToScripts(kOnDisconnectedFromServer, reason, true);
    m_Role = kRoleNone;
    m_Players.clear();
}

// Returns the lowest free slot, or adds one at the end: with {true, false, true} the result is 1,
// with {true, true} it is 2. The slot is the index under which each view keeps its scope and
// initial-state flags for one player.
int NetworkManager::AllocateScopeSlot()
{
    for (size_t i = 0; i < m_ScopeSlots.size(); ++i)
        if (!m_ScopeSlots[i])
        {
            m_ScopeSlots[i] = true;
            for (IntrusiveListNode* n = m_AllViews.front(); n && n != m_AllViews.end(); n = n->GetNext())
            {
                // A reused slot may carry the flag of the player who had it before. Left set, the
                // newcomer would count as having received the initial state already. A slot added
                // at the end has no such past.
                n->GetData<NetworkView>()->SetInitialStateSent(int(i), false);
                n->GetData<NetworkView>()->SetScope(int(i), true);
            }
            return int(i);
        }
    m_ScopeSlots.push_back(true);
    const int slot = int(m_ScopeSlots.size() - 1);
    for (IntrusiveListNode* n = m_AllViews.front(); n && n != m_AllViews.end(); n = n->GetNext())
        n->GetData<NetworkView>()->SetScope(slot, true);
    return slot;
}

// Picks a handler by message ID. The sender decides as well: the same ID can come from the tester,
// the facilitator, the proxy, the server or a player, and the handlers tell them apart by
// comparing addresses. Failed connection attempts leave their reason in m_ConnectFailure and are
// broadcast with the message ID as value.
void NetworkManager::ProcessPacket(uint8_t id)
{
    NetPacket* packet = m_CurrentPacket;
    if (packet == nullptr)
        return;
    const NetAddress sender = packet->systemAddress;
    switch (id)
    {
    case kNetPing: break;
    case kNetRPC:
        // The peer returns null on success and otherwise the text to log.
        if (const char* error = m_NetPeer->ProcessRPCPacket(packet->data, packet->length, sender))
            NetworkLog(kNetLogError, error);
        break;
    case kNetConnectionAccepted: HandleConnectionAccepted(); break;
    case kNetConnectionAttemptFailed:
        m_ConnectFailure = "the connection request to " + sender.ToString() + " was refused or not answered within the connection time-out";
        NetworkLog(kNetLogAlwaysError, "The connection request to " + sender.ToString() +
                                           " failed. Are you sure the server can be connected to?");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    case kNetAlreadyConnected:
        m_ConnectFailure = "already connected to " + sender.ToString();
        NetworkLog(kNetLogError, "Failed to connect to " + sender.ToString() +
                                     " because this system is already connected. This can occur when the network connection is disconnected too quickly for the remote system to receive the disconnect notification, for example when using Network.Disconnect(0).");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    case kNetNewIncomingConnection:
        // A connection arriving from the tester shows that this machine can be reached from
        // outside, so the test ends with that result. It is checked before the role, since the
        // test also runs on a peer that is not a server.
        if (sender == m_TesterAddress)
        {
            if (m_Tester)
            {
                m_TestStatus = ConnectionTester::kStatusReachedUs;
                m_Tester->FinishPublic();
            }
        }
        else if (IsServer())
            NetworkLog(kNetLogInfo, "New connection established (" + sender.ToString() + ")");
        else
        {
            // A peer that is not a server has no use for incoming links, so it closes them and
            // tells the other side.
            m_NetPeer->CloseConnection(sender, true);
            NetworkLog(kNetLogError, "New incoming connection but not a server.");
        }
        break;
    case kNetNoFreeIncomingConnections:
        m_ConnectFailure = sender.ToString() + " accepts no more connections";
        NetworkLog(kNetLogAlwaysError, "The system we attempted to connect to is not accepting new connections.");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    case kNetDisconnectionNotification:
    case kNetConnectionLost: HandleLinkEnded(id); break;
    case kNetKeyMismatch:
        m_ConnectFailure = sender.ToString() + " uses another key";
        NetworkLog(kNetLogAlwaysError, "We preset an RSA public key which does not match what the system we connected to is using.");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    case kNetConnectionBanned:
        m_ConnectFailure = sender.ToString() + " has banned this system";
        NetworkLog(kNetLogAlwaysError, "We are banned from the system we attempted to connect to.");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    case kNetInvalidPassword:
        m_ConnectFailure = sender.ToString() + " refused the password";
        NetworkLog(kNetLogAlwaysError, sender == m_ProxyAddress
                                           ? "The proxy server is using a password and has refused our connection because we did not set it correctly."
                                           : "The remote system is using a password and has refused our connection because we did not set the correct password.");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    case kNetModifiedPacket: NetworkLog(kNetLogAlwaysError, "A packet has been tampered with in transit."); break;
    case kNetPong:
        NetworkLog(kNetLogAlways, "Received pong from " + sender.ToString());
        // The first pong shows which address answers, and the connection goes there. Lowering the
        // flag keeps later pongs from starting another connection, and it also stops the time-out
        // in NetworkUpdate.
        if (m_NatPingPending)
        {
            m_NatPingPending = false;
            ConnectToServer(sender.ToString(false), sender.port, m_ServerPassword);
        }
        break;
    case kNetNatTargetNotConnected:
    case kNetNatConnectionToTargetLost:
    case kNetNatPunchthroughFailed:
    case kNetNatPunchthroughSucceeded: HandleNatReport(id); break;
    case kNetStateUpdate:
    case kNetStateUpdateInitial:
        // The stream is filled here and not in HandleStateUpdate, because a relayed update arrives
        // there with the stream already standing behind the proxy's header.
        m_ScratchStream.SetData(packet->data, packet->length);
        HandleStateUpdate(sender);
        break;
    case kNetServerInitReply: HandleServerInit(); break;
    case kNetRemoveRPCs: HandleRemoveRPCRequest(); break;
    case kNetClientInit:
        m_ScratchStream.SetData(packet->data, packet->length);
        // Skips the message ID, so that HandleClientInit starts at the version. The unassigned
        // address passed below means that the client is linked directly.
        m_ScratchStream.IgnoreBits(8);
        HandleClientInit(NetAddress::Unassigned());
        break;
    case kNetProxyMessage:
    case kNetProxyServerInit:
        // Only the proxy this server linked to speaks for proxied clients
        // and grants relay ports: from anyone else these would register
        // made-up players or announce a relay nobody granted.
        if (!IsServer() || !m_UseProxy || sender != m_ProxyAddress)
        {
            NetworkLog(kNetLogError, "Network: dropped proxy message " + std::to_string(int(id)) + " from " + sender.ToString() +
                                         ": it is not the proxy this server uses.");
            break;
        }
        if (id == kNetProxyMessage)
            HandleRelayedMessage();
        else
            HandleProxyReply();
        break;
    default:
        NetworkLog(kNetLogError, "Unhandled message " + std::to_string(int(packet->data[0])) + " from " + sender.ToString());
        break;
    }
}

// Says what happens after a link is up, depending on who accepted it. The facilitator starts a
// punch-through, the proxy is asked by a server for a relay port, and a client sends its init
// request to the game server or through the proxy.
void NetworkManager::HandleConnectionAccepted()
{
    const NetAddress sender = m_CurrentPacket->systemAddress;
    if (sender == m_FacilitatorAddress)
    {
        NetworkLog(kNetLogInfo, "Connected to facilitator at " + sender.ToString() + "\n");
        if (IsServer() || !m_UseNat)
        {
            if (IsServer())
                return;
        }
        else
        {
            NetworkLog(kNetLogInfo, "Doing NAT punch through to " + m_NatTargetGUID.ToString() + " using " + sender.ToString() + "\n");
            // The result comes back later as a NAT report, and HandleNatReport then connects to
            // the target itself.
            m_NetPeer->OpenNatPath(m_NatTargetGUID, sender);
            return;
        }
    }
    if (sender == m_ProxyAddress && IsServer())
    {
        if (!m_UseProxy)
        {
            NetworkLog(kNetLogAlwaysError, "Connected to proxy server but proxy support not enabled.");
            return;
        }
        m_ScratchStream.Reset();
        // Asks the proxy for a relay port. HandleProxyReply receives the answer and tells the
        // scripts.
        m_ScratchStream.WriteU8(kNetProxyServerInit);
        m_ScratchStream.WriteI32(1);
        if (!m_NetPeer->Send(m_ScratchStream, kNetHighPriority, kNetReliableOrdered, 0, sender))
            NetworkLog(kNetLogAlwaysError, "Failed to send server init to proxy server.");
        else
            NetworkLog(kNetLogInfo, "Sending init req. to proxy server at " + sender.ToString());
        return;
    }
    // Any other link a server opened needs no init exchange, so it is just logged.
    if (IsServer())
    {
        NetworkLog(kNetLogInfo, "Connected to " + sender.ToString() + "\n");
        return;
    }
    m_ScratchStream.Reset();
    bool sent;
    if (m_UseProxy)
    {
        m_ScratchStream.WriteU8(kNetProxyClientInit);
        m_ScratchStream.WriteI32(1);
        WriteNetAddress(m_ScratchStream, m_ServerAddress);
        // A flag bit comes first, so a missing password costs one bit and no length field.
        m_ScratchStream.WriteBit(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            m_ScratchStream.WriteU32(UInt32(m_ServerPassword.size()));
            m_ScratchStream.WriteBytes(m_ServerPassword.data(), m_ServerPassword.size());
        }
        m_ScratchStream.WriteBit(m_UseNat);
        m_ScratchStream.WriteI32(1);
        NetworkLog(kNetLogInfo, "Sending init req. to " + m_ServerAddress.ToString() + ", relayed through proxy");
        sent = m_NetPeer->Send(m_ScratchStream, kNetHighPriority, kNetReliableOrdered, 0, m_ProxyAddress);
    }
    else
    {
        m_ScratchStream.WriteU8(kNetClientInit);
        m_ScratchStream.WriteI32(1);
        // Must be stored before the reply arrives: HandleServerInit refuses a reply from any
        // address other than this one or the proxy in use.
        m_ServerAddress = sender;
        sent = m_NetPeer->Send(m_ScratchStream, kNetHighPriority, kNetReliableOrdered, 0, sender);
    }
    if (!sent)
        NetworkLog(kNetLogAlwaysError, "Failed to send client init to server.");
    NetworkLog(kNetLogInfo, "Connected to " + sender.ToString() + "\n");
}

// The service links are sorted out first. On a server, whatever remains is treated as a player,
// and the loss of a helper connection would otherwise end in RemovePlayer.
void NetworkManager::HandleLinkEnded(uint8_t id)
{
    const NetAddress sender = m_CurrentPacket->systemAddress;
    // SetFacilitatorAddress closes the old link on purpose and remembers its address, so that its
    // end passes silently here.
    if (IsServer() && (sender == m_MasterServerAddress || sender == m_PreviousFacilitatorAddress))
        return;
    if (sender == m_TesterAddress)
        return;
    if (sender == m_FacilitatorAddress && IsServer())
    {
        const std::string ip = sender.ToString(false);
        // A server keeps its facilitator link for later clients, so it asks for a new one right
        // away. The log line reports that the attempt has started, not that it has succeeded.
        if (m_NetPeer->Connect(ip.c_str(), sender.port, "", 0, kConnectAttempts, kConnectIntervalMs))
            NetworkLog(kNetLogAlways, "Connection lost to NAT facilitator, reconnecting.\n");
        else
            NetworkLog(kNetLogAlwaysError, "Failed to reconnect to NAT facilitator at " + sender.ToString() + "\n");
        return;
    }
    if (sender == m_ProxyAddress)
    {
        NetworkLog(kNetLogDetail, "Lost connection to proxy server at " + sender.ToString());
        if (IsClient())
            SendToScripts(kOnDisconnectedFromServer, id, true);
        return;
    }
    if (IsServer())
    {
        // A client that was killed or cut off says no goodbye: its loss gets
        // a line at every log level, once (its row goes with it).
        const int playerID = FindPlayerID(sender);
        if (id == kNetConnectionLost && playerID != -1)
            NetworkLog(kNetLogAlways, "Lost the connection to player " + std::to_string(playerID) + ", IP " + sender.ToString());
        else
            NetworkLog(kNetLogInfo, "A client has disconnected from this server. Player ID " + std::to_string(playerID) + ", IP " + sender.ToString());
        RemovePlayer(sender);
        return;
    }
    NetworkLog(kNetLogAlways, "The server has disconnected from the client. Most likely the server has shut down.");
    // On a peer that is not a server, the remaining case is the link to the game server, and its
    // end is the end of the session.
    ClientLostServer(id);
}

// Admits one client: it gives out a player ID, a scope slot and view ID batches, sends these in
// the init reply, replays the buffered calls and then tells the scripts. The scratch stream must
// stand at the version number when this is called. An unassigned relayedClient means that the
// packet's sender is the client.
void NetworkManager::HandleClientInit(const NetAddress& relayedClient)
{
    const NetAddress sender = m_CurrentPacket->systemAddress;
    // Only a server takes client inits, and one row per address.
    if (!IsServer())
    {
        NetworkLog(kNetLogError, "Network: dropped a client init from " + sender.ToString() + ": this peer is not a server.");
        return;
    }
    const NetAddress rowAddress = relayedClient.IsUnassigned() ? sender : relayedClient;
    if (FindPlayerByAddress(rowAddress))
    {
        NetworkLog(kNetLogError, "Network: dropped a repeated client init from " + rowAddress.ToString() + ".");
        return;
    }
    int32_t version = 0;
    m_ScratchStream.ReadI32(version);
    // Counts up and does not reuse the numbers of departed players during a session, so calls
    // buffered under an old ID cannot be taken for those of a newcomer.
    const int playerID = ++m_LastAssignedPlayerID;
    NetworkLog(kNetLogDetail, "Network protocol version " + std::to_string(version) + " connected");

    // The version has been read, so the shared stream can now hold the reply. Any further field of
    // the request would have to be read before this line.
    m_ScratchStream.Reset();
    PlayerEntry row;
    row.playerID = playerID;
    row.scopeSlot = AllocateScopeSlot();
    row.guidText = m_CurrentPacket->guid.ToString();
    if (!relayedClient.IsUnassigned())
    {
        row.address = relayedClient;
        row.relayed = true;
        NetworkLog(kNetLogInfo, "Registering new proxied client " + relayedClient.ToString());
        // A relayed reply starts with the relay ID and the client's address, so that the proxy can
        // tell whom it is for. The ordinary init reply follows behind them.
        m_ScratchStream.WriteU8(kNetProxyRelay);
        WriteNetAddress(m_ScratchStream, relayedClient);
    }
    else
        row.address = sender;
    m_Players.push_back(row);

    const int batchSize = m_ViewIDAllocator.GetBatchSize();
    // Rounds up to whole batches: a minimum of 100 with batches of 50 gives 99 / 50 + 1 = 2, and a
    // minimum of 101 gives 3.
    const int count = (m_MinimumViewIDCount - 1) / batchSize + 1;
    m_ScratchStream.WriteU8(kNetServerInitReply);
    m_ScratchStream.WriteI32(1);
    m_ScratchStream.WriteI32(m_OwnPlayerID);
    m_ScratchStream.WriteI32(playerID);
    m_ScratchStream.WriteU32(UInt32(batchSize));
    std::vector<int> batches;
    for (int i = 0; i < count; ++i)
    {
        const int batch = m_ViewIDAllocator.AllocateBatch(playerID);
        // A negative result means that no batch could be had. The reply's count is taken from the
        // vector afterwards, so it matches the numbers that follow it.
        if (batch >= 0)
            batches.push_back(batch);
    }
    m_ScratchStream.WriteU32(UInt32(batches.size()));
    for (int b : batches)
        m_ScratchStream.WriteU32(UInt32(b));
    NetworkLog(kNetLogDetail, "Allocated " + std::to_string(batches.size()) + " batches of size " +
                                  std::to_string(batchSize) + " for player " + std::to_string(playerID));
    if (!m_NetPeer->Send(m_ScratchStream, kNetHighPriority, kNetReliableOrdered, 0, relayedClient.IsUnassigned() ? sender : m_ProxyAddress))
        NetworkLog(kNetLogAlwaysError, "Failed to send initialization message to new client");
    else
        NetworkLog(kNetLogInfo, "Sent initalization to player " + std::to_string(playerID));
    // Sent behind the init reply on the same ordered channel, so the client knows its player ID
    // and view IDs before it handles the first replayed call.
    SendBufferedRPCs(row);
    // Comes last, so calls that script handlers make to the new player line up behind the replayed
    // ones.
    SendToScripts(kOnPlayerConnected, playerID, true);
}

// The client's half of HandleClientInit: checks the reply completely, then takes over the player
// ID and the view ID batches and becomes a client. A reply that is refused leaves the role and the
// allocator untouched.
void NetworkManager::HandleServerInit()
{
    const NetAddress sender = m_CurrentPacket->systemAddress;
    // Only while connecting, and only from the server we reached (or the proxy).
    const bool fromServer = sender == m_ServerAddress || (m_UseProxy && sender == m_ProxyAddress);
    if (m_Role != kRoleNone || !fromServer)
    {
        NetworkLog(kNetLogError, "Network: dropped a server init reply from " + sender.ToString() +
                                     ": this peer is not connecting to it.");
        return;
    }
    m_ScratchStream.SetData(m_CurrentPacket->data, m_CurrentPacket->length);
    m_ScratchStream.IgnoreBits(8);
    int32_t ignored = 0, serverID = 0, ownID = 0;
    UInt32 batchSize = 0, count = 0;
    if (!m_ScratchStream.ReadI32(ignored) || !m_ScratchStream.ReadI32(serverID) || !m_ScratchStream.ReadI32(ownID) ||
        !m_ScratchStream.ReadU32(batchSize) || !m_ScratchStream.ReadU32(count))
    {
        NetworkLog(kNetLogError, "Network: dropped a server init reply cut short from " + sender.ToString() + ".");
        return;
    }
    // A batch number takes 32 bits, so 96 unread bits allow a count of at most 3. After this test
    // the reads in the loop below cannot run out of data.
    if (batchSize == 0 || batchSize > kMaxAllocatedViewID || count > m_ScratchStream.GetNumberOfUnreadBits() / 32)
    {
        NetworkLog(kNetLogError, "Network: dropped a malformed server init reply from " + sender.ToString() +
                                     " (batch size " + std::to_string(batchSize) + ", " + std::to_string(count) + " batches).");
        return;
    }
    m_OwnPlayerID = ownID;
    // Sets the allocator up before the batches are fed to it, with the size the server chose,
    // since both sides must agree on which IDs a batch number covers.
    m_ViewIDAllocator.Initialize(int(batchSize), m_MinimumViewIDCount, serverID, ownID);
    for (UInt32 i = 0; i < count; ++i)
    {
        UInt32 batch = 0;
        m_ScratchStream.ReadU32(batch);
        // A number above the int range becomes -1 explicitly instead of depending on the
        // conversion.
        m_ViewIDAllocator.FeedBatch(int(batch > 0x7FFFFFFFu ? -1 : int(batch)));
    }
    // A client's player table holds the server as its row. Its groups and address are what
    // IsReceiveGroupEnabled later checks incoming traffic against.
    PlayerEntry row;
    row.playerID = serverID;
    row.scopeSlot = 0;
    row.address = sender;
    m_Players.push_back(row);
    m_Role = kRoleClient;
    m_SendGroupMask = 0xFFFFFFFFu;
    // From here on m_ServerAddress is where calls and state are sent, and with a proxy that is the
    // proxy. The game server's own address was needed just for the init request.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // The role, the row and the address are set by now, so a script can make network calls from
    // this message.
    SendToScripts(kOnConnectedToServer, 0, false);
    NetworkLog(kNetLogInfo, "Set player ID to " + std::to_string(m_OwnPlayerID) + "\n");
}

// A server sends each synced view to the players who do not own it, while a client sends the views
// it owns to its server. Views in a group that is closed in m_SendGroupMask are passed over.
void NetworkManager::SendStatePass()
{
    const NetAddress own = GetOwnAddress();
    // The pointers are collected first, so that views which change lists during the sends do not
    // disturb the walk.
    std::vector<NetworkView*> views;
    for (IntrusiveListNode* n = m_SyncedViews.front(); n && n != m_SyncedViews.end(); n = n->GetNext())
        views.push_back(n->GetData<NetworkView>());
    for (NetworkView* view : views)
    {
        const int group = view->GetGroup();
        if (group < 0 || group >= 32 || !((m_SendGroupMask >> group) & 1))
            continue;
        if (IsServer())
            view->SendStateToAllButOwner();
        else if (IsClient() && view->GetOwnerAddress() == own)
            view->SendState(m_ServerAddress, false);
    }
}

// Checks a state update step by step, and gives the rest of the stream to the view if it passes:
// the view must exist, its group must be open for the sender, and the sender must be entitled to
// speak for it. The stream must stand at the message ID or at a timestamp in front of it.
void NetworkManager::HandleStateUpdate(const NetAddress& sender)
{
    uint8_t id = 0;
    double time = -1.0;
    m_ScratchStream.ReadU8(id);
    // A stamped update begins with the timestamp ID and 8 bytes of milliseconds, and its real ID
    // follows. A stamp of 2500 becomes 2.5 seconds; without one the time stays at -1.
    if (id == kNetTimestamp)
    {
        uint64_t ms = 0;
        if (m_ScratchStream.ReadU64(ms))
            time = double(ms) / 1000.0;
        m_ScratchStream.ReadU8(id);
    }
    NetworkViewID viewID;
    if (!viewID.Read(m_ScratchStream))
    {
        NetworkLog(kNetLogError, "Network: dropped a state update from " + sender.ToString() + " cut short before its view ID.");
        return;
    }
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        NetworkLog(kNetLogError, "Received state update for view id' " + viewID.ToString() + "' but the NetworkView doesn't exist");
        return;
    }
    if (!IsReceiveGroupEnabled(sender, view->GetGroup()))
    {
        NetworkLog(kNetLogInfo, "Received state update for view '" + viewID.ToString() + "' and ignored it because the channel " +
                                    std::to_string(view->GetGroup()) + " is disabled.\n");
        return;
    }
    if (IsClient())
    {
        if (view->GetOwnerAddress().binaryAddress != 0)
        {
            NetworkLog(kNetLogError, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Behind a proxy the packets carry the proxy's address, so that is the one to compare
        // with.
        if (sender != (m_UseProxy ? m_ProxyAddress : m_ServerAddress))
        {
            NetworkLog(kNetLogError, "State update was received from someone else than the server. Packet was ignored. Sender was " + sender.ToString());
            return;
        }
    }
    else if (IsServer() && view->GetOwnerAddress() != sender)
    {
        // Only the view's owner speaks for it.
        NetworkLog(kNetLogError, "Network: dropped a state update for view " + viewID.ToString() + " from " + sender.ToString() +
                                     ", which does not own it.");
        return;
    }
    NetworkMessageInfo info;
    info.timestamp = time;
    info.sender = FindPlayerID(sender);
    info.viewID = viewID;
    // Passes on the ID read after any timestamp, which tells the view whether this is an initial
    // or an ordinary update.
    view->UnpackState(m_ScratchStream, info, id);
}

// Reads the fields that RemoveRPC writes on a client: player, view ID and group mask, in this
// order. The removal itself runs in RemoveRPC's server branch.
void NetworkManager::HandleRemoveRPCRequest()
{
    m_ScratchStream.SetData(m_CurrentPacket->data, m_CurrentPacket->length);
    m_ScratchStream.IgnoreBits(8);
    int32_t player = 0;
    NetworkViewID viewID;
    UInt32 mask = 0;
    if (!m_ScratchStream.ReadI32(player) || !viewID.Read(m_ScratchStream) || !m_ScratchStream.ReadU32(mask))
    {
        NetworkLog(kNetLogError, "Network: dropped a remove-RPC request cut short from " + m_CurrentPacket->systemAddress.ToString() + ".");
        return;
    }
    if (!IsServer())
    {
        NetworkLog(kNetLogError, "Network: dropped a remove-RPC request: this peer is not a server.");
        return;
    }
    RemoveRPC(player, viewID, mask);
}

// Unwraps a message the proxy passed on and handles it as if it came from the client itself. Byte
// 0 is the proxy's ID, bytes 1 to 6 hold the client's address, and the inner message starts at
// byte 7.
void NetworkManager::HandleRelayedMessage()
{
    NetPacket* packet = m_CurrentPacket;
    const NetAddress sender = packet->systemAddress;
    if (!IsServer())
    {
        NetworkLog(kNetLogError, "Network: dropped a relayed message from " + sender.ToString() + ": this peer is not a server.");
        return;
    }
    // A stamped inner message has the timestamp ID at byte 7, the time in bytes 8 to 15 and its
    // own ID at byte 16, so it needs at least 17 bytes. An unstamped one needs 8.
    const bool stamped = packet->length > 7 && packet->data[7] == kNetTimestamp;
    if (packet->length < 8 || (stamped && packet->length < 17))
    {
        NetworkLog(kNetLogError, "Network: dropped a relayed message cut short from " + sender.ToString() + ".");
        return;
    }
    m_ScratchStream.SetData(packet->data, packet->length);
    m_ScratchStream.IgnoreBits(8);
    NetAddress client;
    ReadNetAddress(m_ScratchStream, client);
    // Gives the address the same index as when the client was registered through this path, so
    // that later messages match its row.
    client.index = 0;
    m_ProxyAddress = sender;
    const uint8_t inner = stamped ? packet->data[16] : packet->data[7];
    switch (inner)
    {
    case kNetRPC:
        // Names the client and not the proxy as the sender, so the handlers find the player's row
        // and relay to everyone but that client.
        if (const char* error = m_NetPeer->ProcessRPCPacket(packet->data + 7, packet->length - 7, client))
            NetworkLog(kNetLogError, std::string("Error receiving proxy RPC: ") + error);
        break;
    case kNetDisconnectionNotification:
        NetworkLog(kNetLogInfo, "A proxied client has disconnected from this server. Player ID " + std::to_string(FindPlayerID(client)) +
                                    ", IP " + client.ToString());
        RemovePlayer(client);
        break;
    case kNetStateUpdate:
    case kNetStateUpdateInitial:
        NetworkLog(kNetLogDetail, "State update from client " + client.ToString() + ", through proxy");
        // The stream now stands at the inner message, which is just where HandleStateUpdate begins
        // to read.
        HandleStateUpdate(client);
        break;
    case kNetClientInit:
    {
        // Skips the inner ID and reads one version number here. HandleClientInit then reads the
        // next integer in the stream as the client's version.
        m_ScratchStream.IgnoreBits(8);
        int32_t version = 0;
        if (!m_ScratchStream.ReadI32(version))
        {
            NetworkLog(kNetLogError, "Network: dropped a relayed client init cut short from " + sender.ToString() + ".");
            break;
        }
        NetworkLog(kNetLogDetail, "Proxy version " + std::to_string(version));
        HandleClientInit(client);
        break;
    }
    default:
        NetworkLog(kNetLogError, "Unhandled relayed message " + std::to_string(int(inner)) + " from " + sender.ToString());
        break;
    }
}

void NetworkManager::HandleProxyReply()
{
    m_ScratchStream.SetData(m_CurrentPacket->data, m_CurrentPacket->length);
    m_ScratchStream.IgnoreBits(8);
    int32_t version = 0;
    UInt16 port = 0;
    if (!m_ScratchStream.ReadI32(version) || !m_ScratchStream.ReadU16(port))
    {
        NetworkLog(kNetLogError, "Network: dropped a relay reply cut short from " + m_CurrentPacket->systemAddress.ToString() + ".");
        return;
    }
    NetworkLog(kNetLogDetail, "Proxy version " + std::to_string(version));
    // A port of 0 says that the proxy has none to give. Both outcomes reach the scripts as
    // kOnServerInitialized and differ in the value: -2 with a relay port, -1 without.
    if (port > 0)
    {
        m_RelayPort = port;
        NetworkLog(kNetLogDetail, "Successfully initialized relay service from proxy server. Using port " + std::to_string(port) + ".");
        SendToScripts(kOnServerInitialized, -2, true);
    }
    else
    {
        NetworkLog(kNetLogDetail, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendToScripts(kOnServerInitialized, -1, true);
    }
}

// Walks the synced and then the unsynced list. A miss is logged at every debug level, so this is
// not meant for merely asking whether a view exists.
NetworkView* NetworkManager::FindView(const NetworkViewID& id)
{
    // The record of no view names none, even a view still waiting for its ID.
    if (id != NetworkViewID())
        for (IntrusiveList* list : {&m_SyncedViews, &m_UnsyncedViews})
            for (IntrusiveListNode* n = list->front(); n && n != list->end(); n = n->GetNext())
                if (n->GetData<NetworkView>()->GetViewID() == id)
                    return n->GetData<NetworkView>();
    NetworkLog(kNetLogAlwaysError, "View ID " + id.ToString() + " not found during lookup. Strange behaviour may occur");
    return nullptr;
}

// Takes one more than the highest scene ID in use, starting at 1: with 1, 2 and 5 taken the result
// is 6. Gaps are not refilled, and 0 is left out because ValidateSceneViewID rejects it.
NetworkViewID NetworkManager::NewSceneViewID()
{
    UInt32 highest = 0;
    bool any = false;
    for (IntrusiveListNode* n = m_AllViews.front(); n && n != m_AllViews.end(); n = n->GetNext())
    {
        const NetworkViewID& id = n->GetData<NetworkView>()->GetViewID();
        if (id.m_Type == 1 && (!any || id.m_ID > highest))
        {
            highest = id.m_ID;
            any = true;
        }
    }
    return NetworkViewID::MakeSceneID(any ? highest + 1 : 1);
}

// Keeps an ID if it is of the scene type, is not 0 and belongs to no other view; otherwise it
// returns a new one. The view itself is left out of the search, so checking an ID it already
// carries does not change it. The caller has to store the result.
NetworkViewID NetworkManager::ValidateSceneViewID(NetworkView* view, const NetworkViewID& id)
{
    bool taken = false;
    for (IntrusiveList* list : {&m_SyncedViews, &m_UnsyncedViews})
        for (IntrusiveListNode* n = list->front(); n && n != list->end(); n = n->GetNext())
            if (n->GetData<NetworkView>() != view && n->GetData<NetworkView>()->GetViewID() == id)
                taken = true;
    if (id.m_Type == 1 && id.m_ID != 0 && !taken)
        return id;
    NetworkLog(kNetLogAlways, "Fixing invalid scene view ID " + id.ToString());
    return NewSceneViewID();
}

// The server's follow-up to a received call: pass it on and keep it for later joiners. The two low
// bits of modeWord choose the receivers, and the buffer flag lies outside them. The call is stored
// under the sender's player ID, so that RemoveRPC can find it by player.
void NetworkManager::HandleRelayAndBuffer(const char* name, int modeWord, const NetworkViewID& viewID, int group, uint64_t timestamp,
                                          const NetAddress& sender, const uint8_t* input, uint32_t bits)
{
    const int mode = modeWord & 3;
    NetworkLog(kNetLogDetail, std::string("Relay RPC - name: ") + name + " - mode " + std::to_string(mode) + " - sender " + sender.ToString());
    if (!IsServer())
        return;
    if (mode == kRPCOthers || mode == kRPCAll)
        RelayRPC(name, input, bits, kNetHighPriority, sender, &timestamp, group);
    if (modeWord & kRPCBuffered)
        AddRPCToBuffer(name, FindPlayerID(sender), viewID, group, input, bits);
}

// Chooses the route for one player. A relayed player has no link of its own to this server, so its
// calls go to the proxy along with the address they are meant for.
bool NetworkManager::SendRPCStream(const char* name, const NetBitStream& params, const PlayerEntry& row, const uint64_t* timestamp)
{
    if (row.relayed)
        return m_NetPeer->CallRPCThroughProxy(name, &params, kNetHighPriority, kNetReliableOrdered, 0, m_ProxyAddress, row.address, timestamp);
    return m_NetPeer->CallRPC(name, &params, kNetHighPriority, kNetReliableOrdered, 0, row.address, timestamp);
}

// Sends a call to each player whose send group is open, except the sender and players on their way
// out. When the server itself is the origin, callers pass an unassigned address, so no player is
// left out as the sender.
void NetworkManager::RelayRPC(const char* name, const uint8_t* input, uint32_t bits, NetPriority priority, const NetAddress& sender,
                              const uint64_t* timestamp, int group)
{
    NetBitStream params;
    params.WriteBits(input, bits, false);
    // Works on a copy, so that a change to the player table during the sends cannot invalidate the
    // loop.
    const std::vector<PlayerEntry> rows = m_Players;
    for (const PlayerEntry& row : rows)
    {
        if (row.address == sender || !IsSendGroupEnabled(row.address, group) || row.disconnecting)
            continue;
        if (!SendRPCStream(name, params, row, timestamp))
            NetworkLog(kNetLogError, std::string(row.relayed ? "Couldn't send RPC function '" : "Couldn't send RPC function '") + name +
                                         (row.relayed ? "' through proxy\n" : "'\n"));
    }
}

// Delivers to one named player without looking at groups, and stamps the call with the current
// time. A target that is not connected is logged and the call is dropped.
void NetworkManager::RelayRPCToPlayer(const char* name, const NetBitStream& params, int playerID)
{
    PlayerEntry* row = FindPlayer(playerID);
    if (row == nullptr)
    {
        NetworkLog(kNetLogError, std::string("Couldn't relay RPC call '") + name + "' because the player " + std::to_string(playerID) + " is not connected");
        return;
    }
    const uint64_t now = NetTimeMS();
    if (row->relayed)
        NetworkLog(kNetLogDetail, std::string("Server sending proxied relay specific target RPC '") + name + "' to " + row->address.ToString());
    if (!SendRPCStream(name, params, *row, &now))
        NetworkLog(kNetLogError, std::string("Couldn't relay RPC call '") + name + "'");
}

void NetworkManager::AddRPCToBuffer(const char* name, int playerID, const NetworkViewID& viewID, int group, const uint8_t* input, uint32_t bits)
{
    BufferedRPC entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.playerID = playerID;
    entry.group = group;
    // Copies the bytes, since the input may belong to a packet that is freed after its handler. 13
    // bits take (13 + 7) / 8 = 2 bytes; the exact bit count is kept beside them so that a replay
    // does not send the padding.
    entry.params.assign(input, input + (bits + 7) / 8);
    entry.bits = bits;
    m_RPCBuffer.push_back(std::move(entry));
    NetworkLog(kNetLogInfo, std::string("Added RPC '") + name + "' to buffer.");
}

// On a client this just sends the request and returns 0, as the buffer is kept by the server. On a
// server it returns how many calls were removed.
int NetworkManager::RemoveRPC(int playerID, const NetworkViewID& viewID, UInt32 groupMask)
{
    if (IsClient())
    {
        m_ScratchStream.Reset();
        m_ScratchStream.WriteU8(kNetRemoveRPCs);
        m_ScratchStream.WriteI32(playerID);
        viewID.Write(m_ScratchStream);
        m_ScratchStream.WriteU32(groupMask);
        if (m_NetPeer->Send(m_ScratchStream, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress))
            NetworkLog(kNetLogInfo, "Sent remove RPCs player command to server");
        else
            NetworkLog(kNetLogError, "Failed to send remove RPCs command to network");
        return 0;
    }
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        // All three tests must hold. A mask of 4 selects group 2 alone, a default view ID matches
        // every view, and player -1 matches every player. A call whose group lies outside 0 to 31
        // is not matched by any mask.
        const bool groupMatches = it->group >= 0 && it->group < 32 && ((groupMask >> it->group) & 1);
        const bool viewMatches = it->viewID == viewID || viewID == NetworkViewID();
        const bool playerMatches = playerID == -1 || playerID == it->playerID;
        if (groupMatches && viewMatches && playerMatches)
        {
            NetworkLog(kNetLogInfo, "RPC " + it->name + " with " + it->viewID.ToString() + ", player ID " + std::to_string(it->playerID) +
                                        " and group " + std::to_string(it->group) + ", removed from RPC buffer.");
            // The erase returns the next entry, so the iterator advances by itself in this branch
            // and by hand in the other.
            it = m_RPCBuffer.erase(it);
            ++removed;
        }
        else
            ++it;
    }
    NetworkLog(kNetLogInfo, std::to_string(removed) + " RPC function were removed with RemoveRPC");
    return removed;
}

// Replays in the order of arrival, so an instantiate call comes before the calls to the views it
// creates. The calls are stamped with the time of the replay, not the time they were first made.
void NetworkManager::SendBufferedRPCs(const PlayerEntry& row)
{
    const uint64_t now = NetTimeMS();
    for (const BufferedRPC& entry : m_RPCBuffer)
    {
        NetBitStream params;
        params.WriteBits(entry.params.data(), entry.bits, false);
        if (!SendRPCStream(entry.name.c_str(), params, row, &now))
            NetworkLog(kNetLogAlwaysError, row.relayed ? "Couldn't send buffered RPCs to proxied client" : "Couldn't send buffered RPCs to client");
    }
}

// Sends a script's call and, if the sender is among the receivers, also runs it here. A client
// hands everything to its server, which does the relaying; a server sends to the players directly.
// The result speaks for the sending and not for the local run.
bool NetworkManager::SendRPC(NetworkView& view, const char* name, int mode, bool buffered, int targetPlayer, const NetBitStream* arguments)
{
    if (!IsServer() && !IsClient())
        return false;
    mode &= 3;
    // The receiver mode takes two bits and the buffer flag joins them, so the three bits written
    // below carry both.
    const uint8_t modeBits = uint8_t(mode | (buffered ? kRPCBuffered : 0));
    // Builds what stands in front of the arguments: view ID, mode bits and, for a single player, a
    // flag that says whether a target ID follows. A client sets it, because the server must learn
    // whom to pass the call to; on the way from the server to the target it is not needed.
    auto header = [&](NetBitStream& out, bool relay) {
        view.GetViewID().Write(out);
        out.WriteBits(&modeBits, 3);
        if (mode == kRPCPlayer)
        {
            out.WriteBit(relay);
            if (relay)
                out.WriteI32(targetPlayer);
        }
        if (arguments)
            out.WriteStream(*arguments);
    };
    const uint64_t now = NetTimeMS();
    bool ok = true;
    NetBitStream params;
    if (IsClient())
    {
        header(params, mode == kRPCPlayer);
        ok = m_NetPeer->CallRPC(name, &params, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress, &now);
    }
    else
    {
        header(params, false);
        if (mode == kRPCPlayer)
        {
            if (PlayerEntry* row = FindPlayer(targetPlayer))
                ok = SendRPCStream(name, params, *row, &now);
            else
                ok = false;
        }
        else if (mode != kRPCServer)
            RelayRPC(name, params.GetData(), uint32_t(params.GetNumberOfBitsUsed()), kNetHighPriority, NetAddress::Unassigned(), &now, view.GetGroup());
        // Calls to a single player are not buffered, since replaying them would deliver them to
        // every later joiner.
        if (buffered && mode != kRPCPlayer)
            AddRPCToBuffer(name, m_OwnPlayerID, view.GetViewID(), view.GetGroup(), params.GetData(), uint32_t(params.GetNumberOfBitsUsed()));
    }
    // The sender runs the call itself when it is among the receivers.
    const bool local = mode == kRPCAll || (mode == kRPCServer && IsServer()) || (mode == kRPCPlayer && targetPlayer == m_OwnPlayerID);
    if (local && view.GetGameObjectPtr())
        if (RPCInvoker* invoker = GetRPCInvoker())
        {
            // The invoker expects the bare arguments, while params begins with the header, so they
            // are copied into a stream of their own.
            NetBitStream args;
            if (arguments)
                args.WriteStream(*arguments);
            invoker->InvokeRPCOnGameObject(*view.GetGameObjectPtr(), name, args, GetOwnAddress(), view.GetViewID(), now, &view);
        }
    return ok;
}

// Walks the hierarchy parent first, in component and child order. With assign false it counts the
// views; with assign true it gives them IDs from cursor. Sender and receiver number the views by
// the same walk, so changing the order on one side would connect the wrong views.
void NetworkManager::AssignViewIDs(Transform& transform, const NetworkViewID*& cursor, int& count, bool assign)
{
    Vexel::GameObject* go = transform.GetGameObjectPtr();
    if (go)
    {
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            if (go->GetComponentClassIDAtIndex(i) != ClassID_NetworkView)
                continue;
            if (!assign)
                ++count;
            else if (count > 0)
            {
                static_cast<NetworkView*>(go->GetComponentPtrAtIndex(i))->SetViewID(*cursor++);
                --count;
            }
            else
            {
                // More views than IDs: with 2 IDs for 3 views, the third view finds count at 0 and
                // turns it into -1, which ends the recursion. IDs left over show up as a positive
                // count.
                count = -1;
                return;
            }
        }
    }
    for (int c = 0; c < transform.GetChildCount(); ++c)
    {
        if (Transform* child = transform.GetChildForWalk(size_t(c)))
            AssignViewIDs(*child, cursor, count, assign);
        if (assign && count < 0)
            return;
    }
}

// Tells the scripts of a new object, parents before children. The component count is read again on
// each turn, so a script that removes components does not lead the loop past the end.
void NetworkManager::CallOnNetworkInstantiate(Transform& transform, const NetAddress& sender, uint64_t timestamp)
{
    Vexel::GameObject* go = transform.GetGameObjectPtr();
    RPCInvoker* invoker = GetRPCInvoker();
    if (go && invoker)
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (go->GetComponentClassIDAtIndex(i) == ClassID_MonoBehaviour)
                invoker->CallOnNetworkInstantiate(*go->GetComponentPtrAtIndex(i), sender, timestamp);
    for (int c = 0; c < transform.GetChildCount(); ++c)
        if (Transform* child = transform.GetChildForWalk(size_t(c)))
            CallOnNetworkInstantiate(*child, sender, timestamp);
}

// Creates the object for both a local and a received call, so both read the same bytes in the
// order in which Instantiate writes them. Returns null if anything is refused before cloning, and
// callers use that to decide whether the call is buffered.
Object* NetworkManager::NetworkInstantiate(NetBitStream& stream, const NetAddress& sender, uint64_t timestamp)
{
    StatePacker packer(stream, true);
    int32_t group = 0, count = 0;
    NetworkAssetGUID guid;
    uint8_t component = 0;
    Vector3f position(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 1);
    packer.SerializeInt(group);
    for (UInt32& word : guid.data)
        packer.SerializeInt(word);
    packer.SerializeByte(component);
    packer.SerializeVector3(position);
    packer.SerializeQuaternion(rotation);
    packer.SerializeInt(count);
    // The count comes from the peer: a view ID takes at least 16 bits.
    if (!packer.IsOk() || count < 0 || size_t(count) > stream.GetNumberOfUnreadBits() / 16)
    {
        NetworkLog(kNetLogError, "Network: dropped an instantiate call from " + sender.ToString() + " with a bad view ID count.");
        return nullptr;
    }
    // An ordinary prefab's IDs fit in stack space; only a large count goes
    // to the heap.
    constexpr size_t kStackBytes = 2000;
    alignas(NetworkViewID) unsigned char stackSpace[kStackBytes];
    std::unique_ptr<NetworkViewID[]> heapIDs;
    NetworkViewID* ids;
    // The limit is in bytes: if an ID took 8, 249 of them (1992 bytes) would stay on the stack and
    // 250 would go to the heap.
    if (size_t(count) * sizeof(NetworkViewID) < kStackBytes)
    {
        ids = reinterpret_cast<NetworkViewID*>(stackSpace);
        for (int32_t i = 0; i < count; ++i)
            new (&ids[i]) NetworkViewID();
    }
    else
    {
        heapIDs.reset(new NetworkViewID[size_t(count)]);
        ids = heapIDs.get();
    }
    for (int32_t i = 0; i < count; ++i)
        packer.SerializeViewID(ids[i]);
    // The earlier test assumed the smallest size for each ID, so longer ones can still run out of
    // data. This catches it before an object is made.
    if (!packer.IsOk())
    {
        NetworkLog(kNetLogError, "Network: dropped an instantiate call from " + sender.ToString() + " cut short.");
        return nullptr;
    }
    auto found = m_AssetToPrefab.find(guid);
    if (found == m_AssetToPrefab.end())
    {
        NetworkLog(kNetLogError, "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    Vexel::GameObject* prefab = found->second;
    if (prefab == nullptr)
    {
        NetworkLog(kNetLogError, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    // 255 stands for the prefab's game object itself, which is what Instantiate sends. Other
    // values are the index of a component to clone from, and must be checked against this peer's
    // prefab.
    if (component != 255)
    {
        if (component >= prefab->GetComponentCount())
        {
            NetworkLog(kNetLogError, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentPtrAtIndex(component);
    }
    CloneRemapTable table;
    Object* clone = InstantiateObject(*source, position, rotation, table);
    if (clone == nullptr)
        return nullptr;
    // Cloning a component yields a component, so its game object has to be fetched before the view
    // IDs can be assigned from the root.
    Vexel::GameObject* cloneGO = DynamicCastToGameObject(clone);
    if (cloneGO == nullptr)
        if (Vexel::Component* c = DynamicCastToComponent(clone))
            cloneGO = c->GetGameObjectPtr();
    Transform* root = cloneGO ? cloneGO->QueryComponent<Transform>() : nullptr;
    if (root)
    {
        const NetworkViewID* cursor = ids;
        int remaining = count;
        // The IDs go in before the clones wake up, so code that runs on waking already finds its
        // views addressable.
        AssignViewIDs(*root, cursor, remaining, true);
        // A positive rest means too many IDs and -1 too few. The mismatch is logged, but the clone
        // is kept.
        if (remaining != 0)
            NetworkLog(kNetLogError, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    }
    // Wakes the clones before the scripts get their instantiate callback, which thus runs on
    // finished objects.
    AwakeClonedObjects(table);
    if (root)
        CallOnNetworkInstantiate(*root, sender, timestamp);
    return clone;
}

// The group is read ahead to test whether the sender may use it. If not, the call ends here and is
// neither relayed nor buffered.
void NetworkManager::HandleInstantiateRPC(const NetRPCParameters& call)
{
    NetBitStream stream(call.input, (call.numberOfBitsOfData + 7) / 8);
    int32_t group = 0;
    if (!stream.ReadI32(group) || !IsReceiveGroupEnabled(call.sender, group))
    {
        NetworkLog(kNetLogInfo, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // NetworkInstantiate reads the group again as its first field, so the stream goes back to the
    // start.
    stream.ResetReadPointer();
    const bool accepted = NetworkInstantiate(stream, call.sender, call.remoteTimestamp) != nullptr;
    // Every other player gets the call whatever this peer made of it, but a
    // server keeps only what it accepted: each later joiner replays the
    // buffer, and refused calls would only grow it.
    HandleRelayAndBuffer(call.functionName, accepted ? kRPCAll | kRPCBuffered : kRPCAll, NetworkViewID(), group, call.remoteTimestamp,
                         call.sender, call.input, call.numberOfBitsOfData);
}

// Answers the request that RequestViewIDBatches sends from a client. The batch is allocated under
// the sender's player ID, so a peer without a row gets none.
void NetworkManager::HandleRequestViewIDBatch(const NetRPCParameters& call)
{
    const int id = FindPlayerID(call.sender);
    if (id == -1 || !IsServer())
    {
        NetworkLog(kNetLogError, "Failed to send an RPC batch to " + call.sender.ToString() + " because it is not in the player list!");
        return;
    }
    const int batch = m_ViewIDAllocator.AllocateBatch(id);
    if (batch < 0)
        return;
    NetBitStream params;
    params.WriteU32(UInt32(batch));
    if (m_NetPeer->CallRPC("__RPCReceiveViewIDBatch", &params, kNetHighPriority, kNetReliableOrdered, 0, call.sender, nullptr))
        NetworkLog(kNetLogDetail, "Sent batch " + std::to_string(batch) + " of size " + std::to_string(m_ViewIDAllocator.GetBatchSize()) +
                                      " to " + std::to_string(id) + "\n");
    else
        NetworkLog(kNetLogError, "Failed to send RPC batch to client!");
}

// Tests from left to right, so FeedBatch runs after the number, the sender and the role have
// passed. The request stops counting as outstanding when its batch has been accepted, not before.
void NetworkManager::HandleReceiveViewIDBatch(const NetRPCParameters& call)
{
    NetBitStream stream(call.input, (call.numberOfBitsOfData + 7) / 8);
    UInt32 batch = 0;
    if (stream.ReadU32(batch) && call.sender == m_ServerAddress && IsClient() && batch <= 0x7FFFFFFFu &&
        m_ViewIDAllocator.FeedBatch(int(batch)))
    {
        m_ViewIDAllocator.AddOutstandingRequests(-1);
        return;
    }
    NetworkLog(kNetLogError, "Failed receiving RPC batch index");
}

void NetworkManager::HandleNetworkDestroy(const NetRPCParameters& call)
{
    NetBitStream stream(call.input, (call.numberOfBitsOfData + 7) / 8);
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        NetworkLog(kNetLogError, "Network: dropped a destroy call from " + call.sender.ToString() + ": its view ID cannot be read.");
        return;
    }
    NetworkLog(kNetLogDetail, "Network destroying view ID '" + viewID.ToString() + "'");
    // Group 0 is used for the relay if this server does not have the view. Otherwise the group is
    // read from the view before its object is destroyed.
    int group = 0;
    if (NetworkView* view = FindView(viewID))
    {
        group = view->GetGroup();
        if (Vexel::GameObject* go = view->GetGameObjectPtr())
            DestroyLikeAScript(go);
    }
    else
        NetworkLog(kNetLogError, "Couldn't perform remote Network.Destroy because the network view '" + viewID.ToString() + "' could not be located.");
    // Passed on even when the view is unknown here, since other players may still have it.
    if (IsServer())
        RelayRPC(call.functionName, call.input, call.numberOfBitsOfData, kNetHighPriority, call.sender, nullptr, group);
}

// Creates a prefab here and at the other players. The call is written once, run locally from those
// bytes and then sent, so all sides build from the same data. Returns null without sending
// anything if the prefab is not registered, no session is running or view IDs are short.
Object* NetworkManager::Instantiate(Vexel::GameObject& prefab, const Vector3f& position, const Quaternionf& rotation, int group)
{
    auto asset = m_PrefabToAsset.find(prefab.GetInstanceID());
    if (asset == m_PrefabToAsset.end() || (!IsServer() && !IsClient()))
    {
        NetworkLog(kNetLogError, "Network: cannot instantiate '" + std::string(prefab.GetName()) + "': it is not a network prefab, or no game is running.");
        return nullptr;
    }
    Transform* root = prefab.QueryComponent<Transform>();
    int count = 0;
    const NetworkViewID* none = nullptr;
    // This first walk only counts the prefab's views; without assign the cursor is not touched, so
    // null will do.
    if (root)
        AssignViewIDs(*root, none, count, false);
    // A server hands itself IDs from batches it keeps for its own player.
    while (IsServer() && m_ViewIDAllocator.FreeIDCount() < count)
        if (!m_ViewIDAllocator.AllocateBatchForSelf(m_OwnPlayerID))
            return nullptr;
    // A server has filled its stock in the loop above, so this is the client's case. It asks for
    // more batches and gives up for now; a later call can succeed when they have arrived.
    if (m_ViewIDAllocator.FreeIDCount() < count)
    {
        NetworkLog(kNetLogError, "Network: not enough view IDs to instantiate '" + std::string(prefab.GetName()) + "'.");
        RequestViewIDBatches();
        return nullptr;
    }
    NetBitStream params;
    params.WriteI32(group);
    for (UInt32 word : asset->second.data)
        params.WriteU32(word);
    params.WriteU8(255);
    for (float f : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w})
        params.WriteFloat(f);
    params.WriteI32(count);
    // Takes the IDs in the order in which AssignViewIDs will hand them to the clone's views.
    for (int i = 0; i < count; ++i)
        m_ViewIDAllocator.AllocateViewID().Write(params);
    const uint64_t now = NetTimeMS();
    // A second stream over the same bytes, so that reading it leaves params complete for sending.
    NetBitStream local(params.GetData(), params.GetNumberOfBytesUsed());
    Object* clone = NetworkInstantiate(local, GetOwnAddress(), now);
    if (IsServer())
    {
        // The unassigned sender makes RelayRPC leave out nobody. The call is sent even if the
        // local clone failed, but it enters the buffer just when there is one.
        RelayRPC("__RPCNetworkInstantiate", params.GetData(), uint32_t(params.GetNumberOfBitsUsed()), kNetHighPriority,
                 NetAddress::Unassigned(), &now, group);
        if (clone)
            AddRPCToBuffer("__RPCNetworkInstantiate", m_OwnPlayerID, NetworkViewID(), group, params.GetData(), uint32_t(params.GetNumberOfBitsUsed()));
    }
    else
        m_NetPeer->CallRPC("__RPCNetworkInstantiate", &params, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress, &now);
    // Makes up for the IDs just used, so that the next call does not have to wait for a batch.
    RequestViewIDBatches();
    return clone;
}

// Writes the view ID and reads the group before the object is destroyed, since both come from the
// view. The local object goes even when no session is running.
void NetworkManager::NetworkDestroy(NetworkView& view)
{
    NetBitStream params;
    view.GetViewID().Write(params);
    const int group = view.GetGroup();
    if (IsServer())
        RelayRPC("__RPCNetworkDestroy", params.GetData(), uint32_t(params.GetNumberOfBitsUsed()), kNetHighPriority, NetAddress::Unassigned(), nullptr, group);
    else if (IsClient())
        m_NetPeer->CallRPC("__RPCNetworkDestroy", &params, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress, nullptr);
    if (Vexel::GameObject* go = view.GetGameObjectPtr())
        DestroyLikeAScript(go);
}

void NetworkManager::RequestViewIDBatches()
{
    if (!IsClient())
        return;
    const int batch = m_ViewIDAllocator.GetBatchSize();
    // Requests under way count as full batches, so the same shortage is not ordered twice. With a
    // minimum of 100, batches of 50 and 30 free IDs, it sends two requests (30, 80, 130) and
    // stops. A failed send ends the loop, which otherwise would not advance.
    while (m_ViewIDAllocator.FreeIDCount() + m_ViewIDAllocator.GetOutstandingRequests() * batch < m_MinimumViewIDCount)
    {
        if (!m_NetPeer->CallRPC("__RPCRequestViewIDBatch", nullptr, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress, nullptr))
            return;
        m_ViewIDAllocator.AddOutstandingRequests(1);
    }
}

// Handles the facilitator's reports on a punch-through. Both ends receive them, and the initiated
// flag tells which side this is: the initiator connects or reports failure to the scripts, while
// the other side just logs.
void NetworkManager::HandleNatReport(uint8_t id)
{
    NetPacket* packet = m_CurrentPacket;
    const NetAddress sender = packet->systemAddress;
    NetBitStream in(packet->data, packet->length);
    in.IgnoreBits(8);
    switch (id)
    {
    case kNetNatTargetNotConnected:
    case kNetNatConnectionToTargetLost:
    {
        NetGUID target;
        if (!in.ReadU64(target.g))
        {
            NetworkLog(kNetLogError, "Network: dropped a NAT report cut short from " + sender.ToString() + ".");
            return;
        }
        if (id == kNetNatTargetNotConnected)
            NetworkLog(kNetLogAlwaysError, "NAT target " + target.ToString() + " not connected to NAT facilitator " + sender.ToString() + "\n");
        else
            NetworkLog(kNetLogAlwaysError, "Connection to target " + target.ToString() + " lost\n");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    }
    case kNetNatPunchthroughFailed:
    {
        // Stays false if the bit cannot be read, so such a report counts as one for the receiving
        // side and raises no script message.
        bool initiated = false;
        in.ReadBit(initiated);
        if (initiated)
        {
            NetworkLog(kNetLogAlwaysError, "Initiating NAT punchthrough attempt to target " + packet->guid.ToString() + " failed\n");
            SendToScripts(kOnFailedToConnect, id, true);
        }
        else
            NetworkLog(kNetLogAlwaysError, "Receiving NAT punchthrough attempt from target " + packet->guid.ToString() + " failed\n");
        break;
    }
    // ProcessPacket passes four IDs to this method, so what remains here is the successful
    // punch-through.
    default:
    {
        uint8_t initiated = 0;
        in.ReadU8(initiated);
        if (initiated)
        {
            NetworkLog(kNetLogInfo, "Successfully performed NAT punchthrough to " + sender.ToString() + "\n");
            // The address that got through becomes the server address before connecting, with the
            // password that ConnectThroughFacilitator stored.
            m_ServerAddress = sender;
            const std::string ip = sender.ToString(false);
            if (!m_NetPeer->Connect(ip.c_str(), sender.port, m_ServerPassword.data(), int(m_ServerPassword.size()), kConnectAttempts,
                                    kConnectIntervalMs))
                NetworkLog(kNetLogAlwaysError, "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        }
        else
            NetworkLog(kNetLogInfo, "Successfully accepted NAT punchthrough connection from " + sender.ToString() + "\n");
        break;
    }
    }
}

void NetworkManager::SetUseNat(bool use)
{
    if (use == m_UseNat)
        return;
    // The kit's NAT client is part of every peer: the flag is what attaches it.
    m_UseNat = use;
}

// Resolves on demand: after a success the IP is no longer 0 and the lookup is not repeated. With
// resolve false the result may still have an IP of 0.
NetAddress NetworkManager::GetFacilitatorAddress(bool resolve)
{
    if (m_FacilitatorAddress.binaryAddress == 0 && resolve && !m_FacilitatorAddress.SetIP("127.0.0.1"))
        NetworkLog(kNetLogAlwaysError, "Cannot resolve facilitator address, make sure you are connected to the internet before attempting operations which require access to the facilitator (like connection testing) or set the address to something accessible to you.");
    return m_FacilitatorAddress;
}

void NetworkManager::SetFacilitatorAddress(const NetAddress& address)
{
    const NetAddress previous = m_FacilitatorAddress;
    // Must be asked before the close below, which ends the very link it asks about.
    const bool wasConnected = m_NetPeer->IsConnected(previous);
    m_NetPeer->CloseConnection(previous, true);
    // Lets HandleLinkEnded on a server recognize the end of the old link as intended, not as the
    // loss of a player.
    m_PreviousFacilitatorAddress = previous;
    m_FacilitatorAddress = address;
    if (wasConnected)
    {
        const std::string ip = address.ToString(false);
        if (!m_NetPeer->Connect(ip.c_str(), address.port, "", 0, kConnectAttempts, kConnectIntervalMs))
            NetworkLog(kNetLogAlwaysError, "Internal problem connecting to new facilitator address");
    }
}

// Requires a peer that is already active and does not start one itself. True means that the
// request was sent; HandleConnectionAccepted asks for the relay port once the proxy accepts.
bool NetworkManager::LinkToProxy()
{
    ResolveProxyAddress();
    if (!m_NetPeer->IsActive())
        return false;
    const std::string ip = m_ProxyAddress.ToString(false);
    if (!m_NetPeer->Connect(ip.c_str(), m_ProxyAddress.port, m_ProxyPassword.data(), int(m_ProxyPassword.size()), kConnectAttempts,
                            kConnectIntervalMs))
    {
        NetworkLog(kNetLogAlwaysError, "Failed to connect to proxy server at " + m_ProxyAddress.ToString() + "\n");
        return false;
    }
    return true;
}

bool NetworkManager::LinkToFacilitator()
{
    const NetAddress facilitator = GetFacilitatorAddress(true);
    // Two connections leave room for the game server beside the facilitator. A peer that is
    // already active is used as it is.
    if (!m_NetPeer->IsActive() && !m_NetPeer->Startup(2, 30, 0, "127.0.0.1"))
        return false;
    const std::string ip = facilitator.ToString(false);
    return m_NetPeer->Connect(ip.c_str(), facilitator.port, "", 0, kConnectAttempts, kConnectIntervalMs);
}

// Starts a chain that ends in a normal connection: the facilitator accepts,
// HandleConnectionAccepted opens the path to m_NatTargetGUID, and HandleNatReport connects with
// m_ServerPassword. Both are therefore stored before the link is requested.
int NetworkManager::ConnectThroughFacilitator(const NetGUID& target, const std::string& password)
{
    SetUseNat(true);
    m_NatTargetGUID = target;
    m_ServerPassword = password;
    if (!LinkToFacilitator())
    {
        NetworkLog(kNetLogAlwaysError, "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    return 0;
}

void NetworkManager::ResolveProxyAddress()
{
    if (m_ProxyAddress.binaryAddress == 0 && !m_ProxyAddress.SetIP("127.0.0.1"))
        NetworkLog(kNetLogAlwaysError, "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
}

void NetworkManager::StartConnectionTest(int mode)
{
    // Ends a test still in progress, so there is one tester at a time. NetworkUpdate then advances
    // the new one and copies its status.
    TearDownTester();
    if (m_TesterAddress.binaryAddress == 0)
        m_TesterAddress.SetIP("127.0.0.1");
    m_Tester = new ConnectionTester(*this, m_TesterAddress, mode);
    m_TestStatus = m_Tester->GetStatus();
}

void NetworkManager::TearDownTester()
{
    delete m_Tester;
    // NetworkUpdate and ProcessPacket test this pointer before using the tester, so it must not
    // keep the old address. m_TestStatus is left as it was.
    m_Tester = nullptr;
}

// Returns at once with the ping still waiting; NetworkUpdate starts it when its turn comes. The
// Retain holds a reference for the queue, apart from the pointer given to the caller.
PingTime* NetworkManager::Ping(const std::string& ip)
{
    PingTime* ping = new PingTime(ip);
    ping->Retain();
    m_PingQueue.push_back(ping);
    return ping;
}

// Waits until the thread has ended, which can block the caller while a ping is running. A thread
// may be joined just once, and m_PingThreadStarted makes repeated calls harmless.
void NetworkManager::StopPingThread()
{
    if (m_PingThreadStarted)
        pthread_join(m_PingThread, nullptr);
    m_PingThreadStarted = false;
    m_PingRunning = false;
}

IMPLEMENT_CLASS(NetworkManager)
IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

NetworkManager& GetNetworkManager() { return *GetNetworkManagerPtr(); }
// Passes on null if the context has no such manager. GetNetworkManager dereferences the result, so
// it requires the manager to exist.
NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetManagerPtrFromContext(ManagerContext::kNetworkManager));
}
