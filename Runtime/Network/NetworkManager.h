#pragma once
#include <cstdint>
#include <atomic>
#include <functional>
#include <pthread.h>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/Kit/NetPeer.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/IntrusiveList.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace Vexel { class GameObject; }
class NetworkView;
class Transform;

// A prefab's asset GUID as the manager stores it: four words, ordered as
// unsigned numbers, word 0 first.
struct NetworkAssetGUID
{
    UInt32 data[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool operator<(const NetworkAssetGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        return false;
    }
    bool operator==(const NetworkAssetGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
};

// One row of the player table.
struct PlayerEntry
{
    int playerID = -1;
    int scopeSlot = 0;
    NetAddress address;
    UInt32 receiveGroups = 0xFFFFFFFFu;
    UInt32 sendGroups = 0xFFFFFFFFu;
    bool disconnecting = false;
    bool relayed = false;
    std::string guidText;
};

// One call kept by the server for players who join later.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int playerID = -1;
    int group = 0;
    std::vector<uint8_t> params;
    uint32_t bits = 0;
};

// RPC modes: bits 0 and 1 of the mode word; bit 2 asks the server to buffer.
enum NetworkRPCMode
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCPlayer = 3,
    kRPCBuffered = 4,
};

// Log levels of the network lines: errors always up to level 0, info from
// 1, detail from 2; "always" lines whatever the level.
enum NetworkLogKind
{
    kNetLogError,
    kNetLogInfo,
    kNetLogDetail,
    kNetLogAlwaysError,
    kNetLogAlways,
};

// The engine's object for multiplayer play: owns the peer and every piece of
// connection state. One instance, in manager-context slot 15.
class NetworkManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NetworkManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(NetworkManager)
public:
    enum Role { kRoleNone = 0, kRoleServer = 1, kRoleClient = 2 };

    NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~NetworkManager() override;

    bool IgnoreReferencesInAssetCollection() override { return true; }
    void WakeUp(int mode) override;
    void NetworkUpdate() override;
    void ResetSession() override;

    void Disconnect(int timeoutMs, bool resetPeer);
    int ConnectToServer(const std::string& host, UInt16 port, const std::string& password);
    // Starts serving on the port (0: a free one) for up to maxConnections
    // clients; the role becomes server with player ID 0.
    bool StartServer(UInt16 port, int maxConnections, const std::string& password = std::string());

    // Why the last connection request failed (refused, no answer within the
    // connection time-out, a wrong password, ...); empty while it has not
    // failed. A new request clears it.
    const std::string& GetConnectFailure() const { return m_ConnectFailure; }

    // Queries.
    bool IsServer() const { return m_Role == kRoleServer; }
    bool IsClient() const { return m_Role == kRoleClient; }
    int GetRole() const { return m_Role; }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    NetPeer* GetPeer() { return m_NetPeer; }
    int GetPlayerCount() const { return int(m_Players.size()); }
    std::vector<PlayerEntry> GetPlayers() const { return m_Players; }
    int GetOwnPlayerID() const { return m_OwnPlayerID; }
    UInt32 GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(UInt32 prefix) { m_LevelPrefix = prefix; }
    int GetMaxConnections() const { return m_MaxConnections; }
    bool GetUseNat() const { return m_UseNat; }
    void SetUseNat(bool use);
    NetAddress GetOwnAddress() const;
    UInt16 GetOwnPort() const;
    bool HasPassword() const;
    bool GetReceiveEnabled() const { return m_ReceiveEnabled; }
    void SetReceiveEnabled(bool on) { m_ReceiveEnabled = on; }
    float GetLastStateSendTime() const { return m_LastStateSendTime; }
    UInt32 GetSendGroupMask() const { return m_SendGroupMask; }
    const NetAddress& GetServerAddress() const { return m_ServerAddress; }
    int GetMinimumViewIDCount() const { return m_MinimumViewIDCount; }
    const std::vector<bool>& GetScopeSlots() const { return m_ScopeSlots; }

    int FindPlayerID(const NetAddress& address) const;
    PlayerEntry* FindPlayer(int playerID);
    PlayerEntry* FindPlayerByAddress(const NetAddress& address);
    NetAddress GetPlayerAddress(int playerID) const;
    bool IsReceiveGroupEnabled(const NetAddress& address, int group) const;
    bool IsSendGroupEnabled(const NetAddress& address, int group) const;

    ViewIDBatchAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    int GetViewIDOwner(const NetworkViewID& id) const { return m_ViewIDAllocator.FindOwner(id); }
    bool IsViewIDMine(const NetworkViewID& id) const { return m_ViewIDAllocator.FindOwner(id) == m_OwnPlayerID; }

    typedef std::map<NetworkAssetGUID, PPtr<Vexel::GameObject>> AssetToPrefab;
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    // Replaces the prefab table (content does it through the stored field);
    // the reverse table follows at the next wake-up.
    void SetAssetToPrefab(const AssetToPrefab& table) { m_AssetToPrefab = table; }
    const std::map<int, NetworkAssetGUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }

    void RegisterRPC(const std::string& name, NetRPCHandler handler);

    // Views.
    void AddToAllViews(IntrusiveListNode& node) { m_AllViews.PushBack(node); }
    void AddToViewList(IntrusiveListNode& node, bool synced) { (synced ? m_SyncedViews : m_UnsyncedViews).PushBack(node); }
    NetworkView* FindView(const NetworkViewID& id);
    NetworkViewID NewSceneViewID();
    NetworkViewID ValidateSceneViewID(NetworkView* view, const NetworkViewID& id);
    size_t GetSyncedViewCount() const { return m_SyncedViews.Count(); }
    size_t GetUnsyncedViewCount() const { return m_UnsyncedViews.Count(); }

    // Relay and buffer (server).
    void HandleRelayAndBuffer(const char* name, int modeWord, const NetworkViewID& viewID, int group, uint64_t timestamp,
                              const NetAddress& sender, const uint8_t* input, uint32_t bits);
    void RelayRPC(const char* name, const uint8_t* input, uint32_t bits, NetPriority priority, const NetAddress& sender,
                  const uint64_t* timestamp, int group);
    void RelayRPCToPlayer(const char* name, const NetBitStream& params, int playerID);
    void AddRPCToBuffer(const char* name, int playerID, const NetworkViewID& viewID, int group, const uint8_t* input, uint32_t bits);
    int RemoveRPC(int playerID, const NetworkViewID& viewID, UInt32 groupMask);
    void SendBufferedRPCs(const PlayerEntry& row);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }

    // Senders left to the engine's own code (no script starts, connects or sends).
    // An RPC on a view: mode 0-3, buffered, the target player for mode 3.
    bool SendRPC(NetworkView& view, const char* name, int mode, bool buffered, int targetPlayer, const NetBitStream* arguments);
    // A copy of the prefab on every peer; null when it cannot be made.
    Object* Instantiate(Vexel::GameObject& prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    // Destroys the view's game object on every peer.
    void NetworkDestroy(NetworkView& view);
    // Asks the server for batches until the free IDs reach the minimum.
    void RequestViewIDBatches();

    // The four internal RPCs.
    Object* NetworkInstantiate(NetBitStream& stream, const NetAddress& sender, uint64_t timestamp);
    void AssignViewIDs(Transform& transform, const NetworkViewID*& cursor, int& count, bool assign);
    void CallOnNetworkInstantiate(Transform& transform, const NetAddress& sender, uint64_t timestamp);

    // Proxy settings.
    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool use) { m_UseProxy = use; }
    const NetAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyAddress(const NetAddress& address) { m_ProxyAddress = address; }
    UInt16 GetRelayPort() const { return m_RelayPort; }
    // A server behind the proxy: links its peer to the proxy, which then
    // grants a relay port (OnServerInitialized).
    bool LinkToProxy();

    // Packet handling, reached from the update.
    void ProcessPacket(uint8_t messageID);
    void RemovePlayer(const NetAddress& address);
    void ClientLostServer(int reason);
    int AllocateScopeSlot();

    // The master-server client's previous server, whose link ends a server ignores.
    void SetMasterServerAddress(const NetAddress& address) { m_MasterServerAddress = address; }

    // NAT facilitator, proxy and connection test (defaults: 127.0.0.1).
    NetAddress GetFacilitatorAddress(bool resolve);
    void SetFacilitatorAddress(const NetAddress& address);
    void ResolveProxyAddress();
    void SetNatTargetGUID(const NetGUID& guid) { m_NatTargetGUID = guid; }
    // Links the peer to the facilitator (a server does, so that clients can
    // be led to it).
    bool LinkToFacilitator();
    // A client that reaches the server with the GUID through the
    // facilitator: NAT on, linked to the facilitator, then led to the server.
    int ConnectThroughFacilitator(const NetGUID& target, const std::string& password);
    void SetTesterAddress(const NetAddress& address) { m_TesterAddress = address; }
    const NetAddress& GetTesterAddress() const { return m_TesterAddress; }
    // Starts a connection test against the tester address; mode 1 the NAT
    // type test, any other positive value the reachability test.
    void StartConnectionTest(int mode);
    int GetTestStatus() const { return m_TestStatus; }
    class ConnectionTester* GetConnectionTester() { return m_Tester; }
    // Queues a ping of the address; the record carries one reference for the
    // caller, who releases it.
    class PingTime* Ping(const std::string& ip);

    // Writes one network log line of the kind.
    void NetworkLog(NetworkLogKind kind, const std::string& message) const;

    // Real seconds since start-up, read for state-send pacing. Tests install
    // their own clock.
    static void SetRealtimeClock(double (*clock)());
    // One state pass: the manager hands each due pass to this hook (the
    // views' senders); a pass runs only with players.
    void SetStateSendHook(std::function<void()> hook) { m_StateSendHook = std::move(hook); }

    NetBitStream& GetScratchStream() { return m_ScratchStream; }
    NetPacket* GetCurrentPacket() { return m_CurrentPacket; }

private:
    void HandleConnectionAccepted();
    void HandleLinkEnded(uint8_t id);
    void HandleNatReport(uint8_t id);
    void TearDownTester();
    void StopPingThread();
    void HandleClientInit(const NetAddress& relayedClient);
    void HandleServerInit();
    void HandleStateUpdate(const NetAddress& sender);
    void HandleRemoveRPCRequest();
    void HandleRelayedMessage();
    void HandleProxyReply();
    void SendStatePass();
    void HandleInstantiateRPC(const NetRPCParameters& call);
    void HandleRequestViewIDBatch(const NetRPCParameters& call);
    void HandleReceiveViewIDBatch(const NetRPCParameters& call);
    void HandleNetworkDestroy(const NetRPCParameters& call);
    bool SendRPCStream(const char* name, const NetBitStream& params, const PlayerEntry& row, const uint64_t* timestamp);
    void SendToScripts(const MessageIdentifier& message, int value, bool hasValue);
    void ClearPlayers();

    bool m_ReceiveEnabled = true;
    float m_Sendrate = 15.0F;
    float m_LastStateSendTime = -1.0F;
    int m_Role = kRoleNone;
    int m_OwnPlayerID = -1;
    int m_LastAssignedPlayerID = 0;
    int m_MinimumViewIDCount = 100;
    NetPeer* m_NetPeer = nullptr;
    NetPacket* m_CurrentPacket = nullptr;
    UInt32 m_LevelPrefix = 0;
    NetBitStream m_ScratchStream;
    NetAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::string m_ConnectFailure;
    std::vector<PlayerEntry> m_Players;
    int m_DebugLevel = 0;
    ViewIDBatchAllocator m_ViewIDAllocator;
    UInt32 m_SendGroupMask = 0;
    bool m_UseNat = false;
    NetAddress m_FacilitatorAddress;
    NetAddress m_MasterServerAddress;
    NetAddress m_PreviousFacilitatorAddress;
    std::vector<bool> m_ScopeSlots;
    int m_TestStatus = -1;
    NetAddress m_TesterAddress;
    int m_MaxConnections = 0;
    NetAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    UInt16 m_RelayPort = 0;
    std::vector<BufferedRPC> m_RPCBuffer;
    IntrusiveList m_SyncedViews;
    IntrusiveList m_UnsyncedViews;
    IntrusiveList m_AllViews;
    AssetToPrefab m_AssetToPrefab;
    std::map<int, NetworkAssetGUID> m_PrefabToAsset;
    NetGUID m_NatTargetGUID;
    bool m_NatPingPending = false;
    long long m_NatPingStart = 0;
    class ConnectionTester* m_Tester = nullptr;
    std::vector<class PingTime*> m_PingQueue;
    pthread_t m_PingThread = pthread_t();
    bool m_PingThreadStarted = false;
    std::atomic<bool> m_PingRunning{false};
    std::function<void()> m_StateSendHook;
};

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerPtr();
