#include "Runtime/Network/NetworkManager.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerBroadcast.h"
#include "Runtime/Serialize/SerializeUtility.h"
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
    const int kConnectAttempts = 12;
    const int kConnectIntervalMs = 500;

    double SteadySeconds()
    {
        static const auto start = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    double EngineRealtime()
    {
        if (TimeManager* time = GetTimeManagerPtr())
            return time->GetRealtimeSinceStartup();
        return SteadySeconds();
    }

    double (*gRealtimeClock)() = &EngineRealtime;

    NetAddress MakeAddress(UInt32 ip, UInt16 port)
    {
        NetAddress a;
        a.binaryAddress = ip;
        a.port = port;
        a.index = 0;
        return a;
    }
}

void NetworkManager::SetRealtimeClock(double (*clock)()) { gRealtimeClock = clock ? clock : &EngineRealtime; }

NetworkManager::NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode)
{
    m_NetPeer = CreateNetPeer();
    m_NetPeer->SetOccasionalPing(true);
    m_MinimumViewIDCount = 100;
    m_UseNat = false;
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

void NetworkManager::WakeUp(int mode)
{
    Super::WakeUp(mode);
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset.emplace(entry.second.GetInstanceID(), entry.first);
}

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

void NetworkManager::SendToScripts(const MessageIdentifier& message, int value, bool hasValue)
{
    BroadcastMessageToAllGameObjects(message, hasValue ? MessageData::Int(value) : MessageData());
}

void NetworkManager::NetworkUpdate()
{
    m_CurrentPacket = nullptr;
    if (m_ReceiveEnabled)
        m_CurrentPacket = m_NetPeer->Receive();
    else
        m_NetPeer->Service();

    while (m_CurrentPacket)
    {
        NetPacket* packet = m_CurrentPacket;
        const uint8_t id = NetPacketMessageID(packet->data, packet->length);
        if (packet->length == 0)
            NetworkLog(kNetLogError, "Network: dropped an empty packet from " + packet->systemAddress.ToString() + ".");
        else if (m_MasterServerHook && !m_MasterServerAddress.IsUnassigned() && packet->systemAddress == m_MasterServerAddress)
            m_MasterServerHook(packet);
        else
            ProcessPacket(id);
        m_NetPeer->DeallocatePacket(packet);
        m_CurrentPacket = m_ReceiveEnabled ? m_NetPeer->Receive() : nullptr;
    }

    if (!m_NetPeer->IsActive())
        return;

    const float now = float(gRealtimeClock());
    if (1.0F / m_Sendrate + m_LastStateSendTime < now && !m_Players.empty())
    {
        if (m_StateSendHook)
            m_StateSendHook();
        m_LastStateSendTime = now;
    }
}

void NetworkManager::Disconnect(int timeoutMs, bool resetPeer)
{
    m_NetPeer->Shutdown(unsigned(timeoutMs > 0 ? timeoutMs : 0));
    if (m_Role == kRoleServer || m_Role == kRoleClient)
        SendToScripts(kOnDisconnectedFromServer, kNetDisconnectionNotification, true);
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
    m_LastAssignedPlayerID = 0;
    m_LastStateSendTime = -1.0F;
    m_ScopeSlots.clear();
}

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
    m_TestStatus = -1;
    m_MaxConnections = 0;
    m_ProxyAddress = MakeAddress(0, 10746);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

int NetworkManager::ConnectToServer(const std::string& host, UInt16 port, const std::string& password)
{
    SetUseNat(false);
    if (!m_NetPeer->IsActive() && !m_NetPeer->Startup(1, 30, 0, nullptr))
    {
        NetworkLog(kNetLogAlwaysError, "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    if (m_UseProxy)
    {
        const std::string proxyIP = m_ProxyAddress.ToString(false);
        if (!m_NetPeer->Connect(proxyIP.c_str(), m_ProxyAddress.port, m_ProxyPassword.data(), int(m_ProxyPassword.size()),
                                kConnectAttempts, kConnectIntervalMs))
        {
            NetworkLog(kNetLogAlwaysError, "Failed to connect to proxy server at " + m_ProxyAddress.ToString() + "\n");
            return -2;
        }
        NetworkLog(kNetLogInfo, "Sent connect request to proxy at " + m_ProxyAddress.ToString() + "\n");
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

bool NetworkManager::StartServer(UInt16 port, int maxConnections, const std::string& password)
{
    if (maxConnections <= 0 || m_Role != kRoleNone)
        return false;
    if (m_NetPeer->IsActive())
        m_NetPeer->Shutdown(0);
    if (!m_NetPeer->Startup(maxConnections, 30, port, "127.0.0.1"))
    {
        NetworkLog(kNetLogAlwaysError, "Failed to initialize network interface. Is the listen port already in use?");
        return false;
    }
    m_NetPeer->SetMaximumIncomingConnections(maxConnections);
    m_NetPeer->SetIncomingPassword(password.empty() ? nullptr : password.data(), int(password.size()));
    m_Role = kRoleServer;
    m_OwnPlayerID = 0;
    m_LastAssignedPlayerID = 0;
    m_SendGroupMask = 0xFFFFFFFFu;
    m_MaxConnections = maxConnections;
    m_ViewIDAllocator.Initialize(50, m_MinimumViewIDCount, 0, 0);
    NetworkLog(kNetLogInfo, "Server initialized on port " + std::to_string(GetOwnPort()));
    return true;
}

NetAddress NetworkManager::GetOwnAddress() const { return m_NetPeer->GetInternalAddress(); }
UInt16 NetworkManager::GetOwnPort() const { return m_NetPeer->IsActive() ? m_NetPeer->GetInternalAddress().port : 0; }
bool NetworkManager::HasPassword() const { return m_NetPeer->HasIncomingPassword(); }

int NetworkManager::FindPlayerID(const NetAddress& address) const
{
    for (const PlayerEntry& p : m_Players)
        if (p.address == address)
            return p.playerID;
    return -1;
}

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

bool NetworkManager::IsReceiveGroupEnabled(const NetAddress& address, int group) const
{
    if (group < 0 || group >= 32)
        return false;
    for (const PlayerEntry& p : m_Players)
        if (p.address == address)
            return (p.receiveGroups >> group) & 1;
    return false;
}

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

void NetworkManager::RemovePlayer(const NetAddress& address)
{
    const int id = FindPlayerID(address);
    if (id == -1)
    {
        NetworkLog(kNetLogAlwaysError, "A client which was not in the connected player list disconnected. ???");
        return;
    }
    FindPlayerByAddress(address)->disconnecting = true;
    SendToScripts(kOnPlayerDisconnected, id, true);
    // Handlers may have changed the table: look the row up again.
    for (auto it = m_Players.begin(); it != m_Players.end(); ++it)
    {
        if (it->address != address)
            continue;
        if (it->scopeSlot >= 0 && size_t(it->scopeSlot) < m_ScopeSlots.size())
            m_ScopeSlots[size_t(it->scopeSlot)] = false;
        m_Players.erase(it);
        return;
    }
}

void NetworkManager::ClientLostServer(int reason)
{
    SendToScripts(kOnDisconnectedFromServer, reason, true);
    m_Role = kRoleNone;
    m_Players.clear();
}

int NetworkManager::AllocateScopeSlot()
{
    for (size_t i = 0; i < m_ScopeSlots.size(); ++i)
        if (!m_ScopeSlots[i])
        {
            m_ScopeSlots[i] = true;
            return int(i);
        }
    m_ScopeSlots.push_back(true);
    return int(m_ScopeSlots.size() - 1);
}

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
        if (const char* error = m_NetPeer->ProcessRPCPacket(packet->data, packet->length, sender))
            NetworkLog(kNetLogError, error);
        break;
    case kNetConnectionAccepted: HandleConnectionAccepted(); break;
    case kNetConnectionAttemptFailed:
        NetworkLog(kNetLogAlwaysError, "The connection request to " + sender.ToString() +
                                           " failed. Are you sure the server can be connected to?");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    case kNetAlreadyConnected:
        NetworkLog(kNetLogError, "Failed to connect to " + sender.ToString() +
                                     " because this system is already connected. This can occur when the network connection is disconnected too quickly for the remote system to receive the disconnect notification, for example when using Network.Disconnect(0).");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    case kNetNewIncomingConnection:
        if (IsServer())
            NetworkLog(kNetLogInfo, "New connection established (" + sender.ToString() + ")");
        else
        {
            m_NetPeer->CloseConnection(sender, true);
            NetworkLog(kNetLogError, "New incoming connection but not a server.");
        }
        break;
    case kNetNoFreeIncomingConnections:
        NetworkLog(kNetLogAlwaysError, "The system we attempted to connect to is not accepting new connections.");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    case kNetDisconnectionNotification:
    case kNetConnectionLost: HandleLinkEnded(id); break;
    case kNetKeyMismatch:
        NetworkLog(kNetLogAlwaysError, "We preset an RSA public key which does not match what the system we connected to is using.");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    case kNetConnectionBanned:
        NetworkLog(kNetLogAlwaysError, "We are banned from the system we attempted to connect to.");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    case kNetInvalidPassword:
        NetworkLog(kNetLogAlwaysError, sender == m_ProxyAddress
                                           ? "The proxy server is using a password and has refused our connection because we did not set it correctly."
                                           : "The remote system is using a password and has refused our connection because we did not set the correct password.");
        SendToScripts(kOnFailedToConnect, id, true);
        break;
    case kNetModifiedPacket: NetworkLog(kNetLogAlwaysError, "A packet has been tampered with in transit."); break;
    case kNetServerInitReply: HandleServerInit(); break;
    case kNetClientInit: HandleClientInit(NetAddress::Unassigned()); break;
    default:
        NetworkLog(kNetLogError, "Unhandled message " + std::to_string(int(packet->data[0])) + " from " + sender.ToString());
        break;
    }
}

void NetworkManager::HandleConnectionAccepted()
{
    const NetAddress sender = m_CurrentPacket->systemAddress;
    if (IsServer())
    {
        NetworkLog(kNetLogInfo, "Connected to " + sender.ToString() + "\n");
        return;
    }
    m_ScratchStream.Reset();
    m_ScratchStream.WriteU8(kNetClientInit);
    m_ScratchStream.WriteI32(1);
    m_ServerAddress = sender;
    if (!m_NetPeer->Send(m_ScratchStream, kNetHighPriority, kNetReliableOrdered, 0, sender))
        NetworkLog(kNetLogAlwaysError, "Failed to send client init to server.");
    NetworkLog(kNetLogInfo, "Connected to " + sender.ToString() + "\n");
}

void NetworkManager::HandleLinkEnded(uint8_t id)
{
    const NetAddress sender = m_CurrentPacket->systemAddress;
    if (IsServer() && (sender == m_MasterServerAddress || sender == m_PreviousFacilitatorAddress))
        return;
    if (sender == m_TesterAddress)
        return;
    if (sender == m_ProxyAddress)
    {
        NetworkLog(kNetLogDetail, "Lost connection to proxy server at " + sender.ToString());
        if (IsClient())
            SendToScripts(kOnDisconnectedFromServer, id, true);
        return;
    }
    if (IsServer())
    {
        NetworkLog(kNetLogInfo, "A client has disconnected from this server. Player ID " +
                                    std::to_string(FindPlayerID(sender)) + ", IP " + sender.ToString());
        RemovePlayer(sender);
        return;
    }
    NetworkLog(kNetLogAlways, "The server has disconnected from the client. Most likely the server has shut down.");
    ClientLostServer(id);
}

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
    m_ScratchStream.SetData(m_CurrentPacket->data, m_CurrentPacket->length);
    m_ScratchStream.IgnoreBits(8);
    int32_t version = 0;
    m_ScratchStream.ReadI32(version);
    const int playerID = ++m_LastAssignedPlayerID;
    NetworkLog(kNetLogDetail, "Network protocol version " + std::to_string(version) + " connected");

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
        m_ScratchStream.WriteU8(kNetProxyRelay);
        WriteNetAddress(m_ScratchStream, relayedClient);
    }
    else
        row.address = sender;
    m_Players.push_back(row);

    const int batchSize = m_ViewIDAllocator.GetBatchSize();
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
        if (batch >= 0)
            batches.push_back(batch);
    }
    m_ScratchStream.WriteU32(UInt32(batches.size()));
    for (int b : batches)
        m_ScratchStream.WriteU32(UInt32(b));
    NetworkLog(kNetLogDetail, "Allocated " + std::to_string(batches.size()) + " batches of size " +
                                  std::to_string(batchSize) + " for player " + std::to_string(playerID));
    if (!m_NetPeer->Send(m_ScratchStream, kNetHighPriority, kNetReliableOrdered, 0, sender))
        NetworkLog(kNetLogAlwaysError, "Failed to send initialization message to new client");
    else
        NetworkLog(kNetLogInfo, "Sent initalization to player " + std::to_string(playerID));
    SendToScripts(kOnPlayerConnected, playerID, true);
}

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
    if (batchSize == 0 || batchSize > kMaxAllocatedViewID || count > m_ScratchStream.GetNumberOfUnreadBits() / 32)
    {
        NetworkLog(kNetLogError, "Network: dropped a malformed server init reply from " + sender.ToString() +
                                     " (batch size " + std::to_string(batchSize) + ", " + std::to_string(count) + " batches).");
        return;
    }
    m_OwnPlayerID = ownID;
    m_ViewIDAllocator.Initialize(int(batchSize), m_MinimumViewIDCount, serverID, ownID);
    for (UInt32 i = 0; i < count; ++i)
    {
        UInt32 batch = 0;
        m_ScratchStream.ReadU32(batch);
        m_ViewIDAllocator.FeedBatch(int(batch > 0x7FFFFFFFu ? -1 : int(batch)));
    }
    PlayerEntry row;
    row.playerID = serverID;
    row.scopeSlot = 0;
    row.address = sender;
    m_Players.push_back(row);
    m_Role = kRoleClient;
    m_SendGroupMask = 0xFFFFFFFFu;
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToScripts(kOnConnectedToServer, 0, false);
    NetworkLog(kNetLogInfo, "Set player ID to " + std::to_string(m_OwnPlayerID) + "\n");
}

IMPLEMENT_CLASS(NetworkManager)
IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

NetworkManager& GetNetworkManager() { return *GetNetworkManagerPtr(); }
NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetManagerPtrFromContext(ManagerContext::kNetworkManager));
}
