/*
 * Holds what a game server knows of its own row and the host rows last received. NetworkManager's
 * receive loop passes it the non-empty packets whose sender equals GetAddress(), and Disconnect
 * there calls UnregisterHost and DisconnectQueryPeer before the network peer shuts down. The
 * address set through SetAddress therefore decides both whom it talks to and which packets reach
 * it.
 */
#pragma once
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/Kit/NetPeer.h"
#include "Runtime/Network/MasterServerTables.h"

// One row of a host list.
struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// The client of a master server: registers this server's row in a table per
// game type, keeps it up to date, and asks for the rows of a game type. One
// instance, in manager-context slot 16.
class MasterServerInterface : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MasterServerInterface, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(MasterServerInterface)
public:
    MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void NetworkUpdate() override;
    void ResetSession() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    // Repeats the query with the stored m_GameType, passing it on unchanged even when it is empty.
    void RequeryHostList() { QueryHostList(m_GameType); }
    // Hands out the member itself, so ClearHostList also empties what the caller is looking at;
    // copy the rows to keep them.
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    // NetworkManager deallocates the packet as soon as this returns, so no pointer into its data
    // may be kept.
    void HandleMasterServerPacket(NetPacket* packet);
    void DisconnectQueryPeer();

    const NetAddress& GetAddress() const { return m_Address; }
    void SetAddress(const NetAddress& address) { m_Address = address; }
    int GetRowID() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegistrationWaiting() const { return m_RegistrationWaiting; }
    bool IsQueryWaiting() const { return m_QueryWaiting; }
    void SetHostUpdateInterval(int seconds) { m_HostUpdateInterval = seconds; }
    NetPeer* GetOwnPeer() { return m_Peer; }

private:
    bool ResolveAddress();
    bool EnsureRegistrationConnection();
    void ConnectForRegistration();
    void ConnectQueryPeer();
    void SendHostUpdate();
    bool RefreshHostCells();
    void SendRowUpdate(bool withRowID);
    void ReadHostList(NetPacket* packet);
    void SendToScripts(const MessageIdentifier& message, int value);

    NetPeer* m_Peer = nullptr;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    // Signed so that -1 can lie outside the row IDs, which travel as unsigned 32-bit values.
    int m_RowID = -1;
    bool m_Registered = false;
    long long m_LastUpdateTime = 0;
    NetAddress m_Address;
    // Three bytes, the length that WriteQueryRequest and WriteRowUpdate write behind the message
    // ID.
    uint8_t m_Protocol[3] = {2, 0, 0};
    int m_HostUpdateInterval = 10;
    bool m_RegistrationWaiting = false;
    bool m_QueryWaiting = false;
    std::vector<CellUpdate> m_HostCells;
    long long m_LastQueryTime = 0;
};

MasterServerInterface* GetMasterServerInterfacePtr();
