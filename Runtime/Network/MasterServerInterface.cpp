/*
 * Registers a running game as a row on a master server and fetches lists of such rows for players
 * looking for one. Registration goes over the NetworkManager's peer and queries over m_Peer, while
 * both share m_Address and m_GameType. A request without a link starts a connect, sets a waiting
 * flag and returns; the accepted packet then runs it again. NetworkUpdate drives the periodic
 * work: it resends changed host data, stops an idle query peer and passes received packets to
 * HandleMasterServerPacket, which stores results and tells scripts.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerBroadcast.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/Ping.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
    const UInt16 kDefaultMasterServerPort = 23466;
    // Both tables and the values in RefreshHostCells share the index 0 to 7, so they must change
    // together. ReadHostList finds cell i as column i + 4: the game name is cell 1 here and column
    // 5 there.
    const char* const kColumnNames[8] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                                         "IP address", "Port", "Comment"};
    const uint8_t kColumnTypes[8] = {kCellNumeric, kCellText, kCellNumeric, kCellNumeric, kCellNumeric, kCellBytes, kCellNumeric, kCellText};

    // Despite the name this is the kit's monotonic clock in whole seconds, not the time of day;
    // 1999 ms gives 1. It is good for measuring intervals, and tests can move it through
    // SetNetClock.
    long long WallSeconds() { return (long long)(NetTimeMS() / 1000); }

    NetAddress DefaultAddress()
    {
        NetAddress a;
        // Zero marks the address as not yet chosen, and ResolveAddress replaces it on first use.
        // The default of NetAddress, all bits set, would pass there as a real address.
        a.binaryAddress = 0;
        a.port = kDefaultMasterServerPort;
        a.index = 0;
        return a;
    }

    void Log(int level, const std::string& message)
    {
        NetworkManager* manager = GetNetworkManagerPtr();
        if (manager == nullptr)
            return;
        manager->NetworkLog(level >= 2 ? kNetLogDetail : kNetLogInfo, message);
    }
}

MasterServerInterface::MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode)
{
    m_Peer = CreateNetPeer();
    m_Address = DefaultAddress();
    // Starts the idle count of NetworkUpdate now, before any query has been made.
    m_LastQueryTime = WallSeconds();
    // RefreshHostCells indexes cells 0 to 7 directly, so they must exist from the start.
    m_HostCells.resize(8);
}

MasterServerInterface::~MasterServerInterface()
{
    if (m_Peer)
        m_Peer->Shutdown(0);
    DestroyNetPeer(m_Peer);
}

// Passes on the base data alone, so addresses, names and flags of a session are not serialized.
template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// The value's meaning depends on the message. For a failed connection, negative numbers are
// failures noticed locally and positive ones repeat the kit's message ID, such as 15 for an
// unanswered attempt.
void MasterServerInterface::SendToScripts(const MessageIdentifier& message, int value)
{
    BroadcastMessageToAllGameObjects(message, MessageData::Int(value));
}

bool MasterServerInterface::ResolveAddress()
{
    if (m_Address.binaryAddress != 0)
        return true;
    // The default service runs on this machine.
    if (!m_Address.SetIP("127.0.0.1"))
    {
        ErrorString("Cannot resolve master server address, you must be connected to the internet before using it or set the address to something accessible to you.");
        return false;
    }
    return true;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    // Drops calls while a connect is pending or within about two seconds of the last update. With
    // an update at second 100, calls at 100 and 101 are ignored and one at 102 goes through.
    if (m_RegistrationWaiting || m_LastUpdateTime > WallSeconds() - 2)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        SendToScripts(kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        SendToScripts(kOnMasterServerEvent, 1);
        return;
    }
    // The row advertises the manager's own port, so there is nothing to register while that is 0.
    if (manager == nullptr || manager->GetOwnPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        SendToScripts(kOnMasterServerEvent, 2);
        return;
    }
    // Stored before the link is checked: if the connect is still to come, the accepted packet
    // calls RegisterHost again with these values.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    if (!EnsureRegistrationConnection())
        return;
    // The result is not needed here, since an explicit registration sends the row even when no
    // cell has changed.
    RefreshHostCells();
    m_LastUpdateTime = WallSeconds();
    SendRowUpdate(false);
    char line[1024];
    // Counts are shown one above the manager's figures, as in the row itself: 3 players and 7
    // connections read as 4 and 8. A text too long for the buffer is cut off.
    std::snprintf(line, sizeof line,
                  "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
                  manager->GetUseNat() ? "" : "non-", m_GameName.c_str(), manager->GetPlayerCount() + 1,
                  manager->GetMaxConnections() + 1, manager->HasPassword() ? "password protected" : "not password protected",
                  m_Comment.c_str());
    Log(2, line);
    // Set as soon as the row is sent, without waiting for the server's identifier; it also enables
    // the periodic updates in NetworkUpdate.
    m_Registered = true;
}

// True means a row can be sent now. False means a connect was asked for and the caller must stop,
// as the work resumes when the accepted packet arrives.
bool MasterServerInterface::EnsureRegistrationConnection()
{
    ResolveAddress();
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager && manager->GetPeer()->IsActive() && manager->GetPeer()->IsConnected(m_Address))
        return true;
    ConnectForRegistration();
    return false;
}

void MasterServerInterface::ConnectForRegistration()
{
    // The manager's peer is used here, not m_Peer, so the master server sees the registration come
    // from the game's own socket.
    NetworkManager* manager = GetNetworkManagerPtr();
    const std::string ip = m_Address.ToString(false);
    if (manager == nullptr || !manager->GetPeer()->Connect(ip.c_str(), m_Address.port, "", 0, 12, 500))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        SendToScripts(kOnFailedToConnectToMasterServer, -5);
    }
    Log(1, "Attempting to connect to master server at " + ip + ":" + std::to_string(m_Address.port));
    m_RegistrationWaiting = true;
}

// Without a row ID the request asks for a new row; with one it names the row the server assigned
// earlier. Reliable ordered delivery on one channel keeps successive updates in the order they
// were sent.
void MasterServerInterface::SendRowUpdate(bool withRowID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    RowUpdateRequest update;
    update.table = m_GameType;
    update.hasRowID = withRowID;
    update.rowID = uint32_t(m_RowID);
    update.cells = m_HostCells;
    NetBitStream out;
    WriteRowUpdate(out, m_Protocol, update);
    manager->GetPeer()->Send(out, kNetHighPriority, kNetReliableOrdered, 0, m_Address);
}

void MasterServerInterface::SendHostUpdate()
{
    // The link comes first, then the comparison. When no cell changed, m_LastUpdateTime keeps its
    // old value, so NetworkUpdate tries again at its next call and a later change goes out without
    // another full interval.
    if (!EnsureRegistrationConnection() || !RefreshHostCells())
        return;
    m_LastUpdateTime = WallSeconds();
    // Minus one means no identifier has come from the server yet.
    if (m_RowID == -1)
    {
        SendRowUpdate(false);
        Log(1, "Sent new host update to master server");
    }
    else
    {
        SendRowUpdate(true);
        Log(1, "Sent host update to master server with identifier " + std::to_string(m_RowID));
    }
    m_Registered = true;
}

// Compares the game's present state with the cells last built and rebuilds all eight if anything
// differs. False means nothing changed or there is no manager.
bool MasterServerInterface::RefreshHostCells()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    char addresses[10][16];
    const int count = GetInterfaceIPv4Addresses(addresses);
    if (count == 0)
        ErrorString("Could not retreive internal IP address. Host registration failed.");
    // Each address takes a fixed 16-byte text slot, so two addresses make 32 bytes. ReadHostList
    // cuts the cell into the same slots.
    std::vector<uint8_t> ipBytes(size_t(count) * 16);
    if (count > 0)
        std::memcpy(ipBytes.data(), addresses, ipBytes.size());
    const double nat = manager->GetUseNat() ? 1 : 0;
    const double players = manager->GetPlayerCount() + 1;
    const double limit = manager->GetMaxConnections() + 1;
    const double password = manager->HasPassword() ? 1 : 0;
    const double port = manager->GetOwnPort();

    // Starts as changed and is narrowed to a comparison of names only when a name cell exists and
    // the NAT flag is the same. A different flag or a first call therefore cannot be mistaken for
    // no change.
    bool changed = true;
    std::vector<CellUpdate>& c = m_HostCells;
    if (!c[1].value.empty && c[0].value.number == nat)
    {
        changed = c[1].value.text != m_GameName;
        c[1].value.text = m_GameName;
    }
    if (c[2].value.number != players || c[3].value.number != limit || c[4].value.number != password || c[6].value.number != port)
        changed = true;
    // Bytes are compared only while nothing else differs, so a change found above is not
    // overwritten by equal addresses.
    if (!c[5].value.empty && !changed)
        changed = c[5].value.bytes != ipBytes;
    else if (c[5].value.empty)
        changed = true;
    // The one exit for unchanged data: every earlier comparison and the comment must match.
    if (!c[7].value.empty && !changed && c[7].value.text == m_Comment)
        return false;
    const TableCell values[8] = {TableCell::Number(nat), TableCell::Text(m_GameName), TableCell::Number(players),
                                 TableCell::Number(limit), TableCell::Number(password), TableCell::Bytes(ipBytes),
                                 TableCell::Number(port), TableCell::Text(m_Comment)};
    for (int i = 0; i < 8; ++i)
    {
        c[size_t(i)].column = kColumnNames[i];
        c[size_t(i)].type = kColumnTypes[i];
        c[size_t(i)].value = values[i];
    }
    return true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager && manager->GetPeer()->IsConnected(m_Address))
    {
        // The removal needs the game type and row ID, so it is written before both are cleared
        // below.
        NetBitStream out;
        WriteRowRemove(out, m_GameType, uint32_t(m_RowID));
        manager->GetPeer()->Send(out, kNetHighPriority, kNetReliableOrdered, 0, m_Address);
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// Asks for the rows of one game type. The answer arrives later as packet 78 and fills m_HostList;
// nothing is returned here.
void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Counts as activity even if the query is then dropped, which puts off the idle shutdown in
    // NetworkUpdate.
    m_LastQueryTime = WallSeconds();
    if (m_QueryWaiting)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Kept for two later uses: repeating the query once connected, and labelling the hosts in
    // ReadHostList.
    m_GameType = gameType;
    ResolveAddress();
    if (m_Peer->IsActive() && m_Peer->IsConnected(m_Address))
    {
        NetBitStream out;
        WriteQueryRequest(out, m_Protocol, m_GameType);
        m_Peer->Send(out, kNetHighPriority, kNetReliableOrdered, 0, m_Address);
        return;
    }
    ConnectQueryPeer();
    m_QueryWaiting = true;
}

void MasterServerInterface::ConnectQueryPeer()
{
    // Started on demand with room for one link, on a free loopback port. An already active peer is
    // reused.
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 30, 0, "127.0.0.1"))
    {
        SendToScripts(kOnFailedToConnectToMasterServer, -2);
        return;
    }
    const std::string ip = m_Address.ToString(false);
    if (!m_Peer->Connect(ip.c_str(), m_Address.port, "", 0, 12, 500))
    {
        // A full peer is reported in the log alone; other connect failures also reach scripts, as
        // -3.
        if (m_Peer->NumberOfConnections() >= m_Peer->MaximumNumberOfPeers())
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            ErrorString("Internal error while attempting to connect to master server.");
            SendToScripts(kOnFailedToConnectToMasterServer, -3);
        }
    }
}

// Stops the whole peer, not just its link, allowing up to 200 ms for the goodbye; ConnectQueryPeer
// starts it again when needed.
void MasterServerInterface::DisconnectQueryPeer() { m_Peer->Shutdown(200); }

void MasterServerInterface::NetworkUpdate()
{
    if (m_Peer == nullptr)
        return;
    const long long now = WallSeconds();
    // Done before the check on m_Peer because host updates travel over the manager's peer. The
    // comparison is strict: with an interval of 10 and an update at second 100, the next is due at
    // 111.
    if (m_HostUpdateInterval > 0 && m_Registered && now - m_LastUpdateTime > m_HostUpdateInterval && m_GameName.size() > 1 &&
        !m_RegistrationWaiting)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    // With no registration made or pending, a query peer idle for over 20 seconds is stopped: last
    // used at second 100, it closes at 121.
    if (!m_Registered && !m_RegistrationWaiting && now - m_LastQueryTime > 20)
    {
        m_Peer->Shutdown(50);
        return;
    }
    // Activity is tested again for each packet because handling one can stop the peer, as a
    // redirect does.
    while (m_Peer->IsActive())
    {
        NetPacket* packet = m_Peer->ReceiveHandlingRPCs();
        if (packet == nullptr)
            break;
        HandleMasterServerPacket(packet);
        // The packet ends here, so handlers must copy whatever they want to keep.
        FreeNetPacket(packet);
    }
}

// Replaces m_HostList with the rows of a query answer. A row with missing, mistyped or
// out-of-range required cells is logged and skipped, and the others are still read.
void MasterServerInterface::ReadHostList(NetPacket* packet)
{
    Log(1, "Incoming host list query response from master server.");
    NetBitStream in(packet->data, packet->length);
    // Skips the message ID, which HandleMasterServerPacket has already looked at.
    in.IgnoreBits(8);
    QueryTable table;
    ReadQueryTable(in, table);
    m_HostList.clear();
    m_HostList.reserve(table.rows.size());
    for (const TableRow& row : table.rows)
    {
        const TableCell* name = row.Find(5);
        const TableCell* ips = row.Find(9);
        const TableCell* port = row.Find(10);
        const TableCell* extra = row.Find(12);
        const auto type = [&](uint32_t column) { return table.columns[column].type; };
        // The order inside each group matters: the cell is known to exist before its contents or
        // its column's type are looked at.
        if (!name || name->empty || type(5) != kCellText || !ips || ips->empty || type(9) != kCellBytes || ips->bytes.empty() ||
            !port || port->empty || type(10) != kCellNumeric || port->number == 0 || !extra || extra->empty || type(12) != kCellText)
        {
            ErrorString("Received malformed data in the host list from the master server\n");
            continue;
        }
        // Optional numbers fall back to 0 when the cell is absent, empty or not numeric, so they
        // do not cost the row its place.
        auto number = [&](uint32_t column) {
            const TableCell* cell = row.Find(column);
            return cell && !cell->empty && type(column) == kCellNumeric ? cell->number : 0.0;
        };
        // The numbers arrive as doubles from the wire: one that no int holds
        // (or no port) marks the row malformed rather than being converted.
        const auto fits = [](double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; };
        const double kIntMin = double(std::numeric_limits<int>::min()), kIntMax = double(std::numeric_limits<int>::max());
        // A port of 0.5 passes the zero test above but fails here, since it would convert to 0.
        // Column 8 needs no range because it is only compared with zero.
        if (!fits(port->number, 1.0, 65535.0) || !fits(number(4), kIntMin, kIntMax) || !fits(number(6), kIntMin, kIntMax) ||
            !fits(number(7), kIntMin, kIntMax) || !std::isfinite(number(8)))
        {
            ErrorString("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = int(number(4));
        // The label is the type last stored in m_GameType, not a value read from the row.
        host.gameType = m_GameType;
        host.gameName = name->text;
        host.connectedPlayers = int(number(6));
        host.playerLimit = int(number(7));
        host.passwordProtected = number(8) != 0;
        host.port = int(port->number);
        if (const TableCell* comment = row.Find(11); comment && !comment->empty && type(11) == kCellText)
            host.comment = comment->text;
        host.guid = extra->text;
        // A cell of 40 bytes is no multiple of 16, so none of its addresses is used, though the
        // row stays listed. One of 48 bytes gives up to three.
        if (ips->bytes.size() % 16 != 0)
            ErrorString("Malformed data inside IP information packet. Size was " + std::to_string(ips->bytes.size()));
        else
            for (size_t at = 0; at < ips->bytes.size(); at += 16)
            {
                // A slot may fill all 16 bytes: its text ends there.
                const char* slot = reinterpret_cast<const char*>(ips->bytes.data() + at);
                const std::string ip(slot, strnlen(slot, 16));
                // An empty slot ends the list; slots after it are not read.
                if (ip.empty())
                    break;
                host.IP.push_back(ip);
            }
        m_HostList.push_back(std::move(host));
        // Sent once per accepted row rather than once per answer, so an answer with no usable row
        // sends nothing.
        SendToScripts(kOnMasterServerEvent, 4);
    }
}

// Turns one packet into state changes and script messages, chosen by its first byte. Low IDs are
// the kit's link events; 78 and above are the master server's own replies. The packet stays the
// caller's to free.
void MasterServerInterface::HandleMasterServerPacket(NetPacket* packet)
{
    if (packet == nullptr || packet->length == 0)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    const NetAddress sender = packet->systemAddress;
    switch (packet->data[0])
    {
    case kNetConnectionAccepted:
        Log(1, "Connected to master server at " + sender.ToString());
        if (m_RegistrationWaiting)
        {
            // The flag must drop and the time go to 0 before the call, or RegisterHost would
            // return at its first check.
            m_RegistrationWaiting = false;
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            m_LastUpdateTime = 0;
            RegisterHost(type, name, comment);
        }
        if (m_QueryWaiting)
        {
            // Cleared first for the same reason: QueryHostList returns early while it is set. The
            // link is up now, so the request goes out directly.
            m_QueryWaiting = false;
            QueryHostList(m_GameType);
        }
        break;
    case kNetConnectionAttemptFailed:
        ErrorString("Failed to connect to master server at " + sender.ToString());
        SendToScripts(kOnFailedToConnectToMasterServer, 15);
        m_RegistrationWaiting = false;
        m_Registered = false;
        break;
    case kNetAlreadyConnected:
        if (manager)
            manager->NetworkLog(kNetLogError, "Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection.");
        SendToScripts(kOnFailedToConnectToMasterServer, 16);
        m_QueryWaiting = false;
        break;
    case kNetDisconnectionNotification:
        Log(1, "Disconnected from master server");
        SendToScripts(kOnDisconnectedFromMasterServer, 19);
        m_QueryWaiting = false;
        break;
    case kNetConnectionLost:
        // A server tries to get its listing back: SendHostUpdate finds no link, starts a connect,
        // and the accepted packet registers the stored game again. Others are just told of the
        // loss.
        if (manager && manager->IsServer())
        {
            Log(1, "Lost connection to master server, reconnecting and resending host info");
            m_RegistrationWaiting = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            ErrorString("Connection with master server lost");
            SendToScripts(kOnDisconnectedFromMasterServer, 20);
            m_QueryWaiting = false;
        }
        break;
    case kNetConnectionBanned:
        ErrorString("Temporarily banned from the master server");
        SendToScripts(kOnFailedToConnectToMasterServer, 22);
        break;
    case 78: ReadHostList(packet); break;
    case 79: ErrorString("Unkown game type"); break;
    case 80: ErrorString("Incorrect master server password"); break;
    case 200:
    {
        NetBitStream in(packet->data, packet->length);
        in.IgnoreBits(8);
        uint32_t id = 0;
        if (!in.ReadU32(id))
        {
            ErrorString("Malformed identifier from master server");
            break;
        }
        Log(1, "Received identifier " + std::to_string(id) + " from master server");
        SendToScripts(kOnMasterServerEvent, 3);
        // From now on SendHostUpdate changes this row instead of asking for a new one.
        m_RowID = int(id);
        break;
    }
    case 201:
    {
        NetBitStream in(packet->data, packet->length);
        in.IgnoreBits(8);
        NetAddress master, facilitator;
        if (!ReadNetAddress(in, master) || !ReadNetAddress(in, facilitator))
        {
            ErrorString("Malformed redirect from master server");
            break;
        }
        // ReadNetAddress does not set the index, so it is filled in here.
        master.index = facilitator.index = 0;
        // Saved because m_Address is replaced before the old link is closed by its address.
        const NetAddress old = m_Address;
        if (manager)
        {
            manager->SetFacilitatorAddress(facilitator);
            manager->SetMasterServerAddress(old);
        }
        // Must come before the new update or query, as both connect to whatever m_Address holds.
        // The flags are cleared so the state of the old server does not carry over.
        m_Address = master;
        m_RegistrationWaiting = false;
        m_Registered = false;
        if (manager && manager->IsServer())
        {
            manager->GetPeer()->CloseConnection(old, true);
            Log(1, "Redirecting master server host updates to " + master.ToString());
            Log(1, "Changing facilitator location to " + facilitator.ToString());
            SendHostUpdate();
        }
        else
        {
            Log(1, "Redirecting master server host list queries to " + master.ToString());
            Log(1, "Changing facilitator location to " + facilitator.ToString());
            // The query peer has room for one link, so the old one goes before the list is asked
            // for again.
            DisconnectQueryPeer();
            RequeryHostList();
        }
        break;
    }
    case 202:
    {
        NetBitStream in(packet->data, packet->length);
        in.IgnoreBits(8);
        uint32_t length = 0;
        // The length is the sender's word: never more than the bytes there are.
        if (!in.ReadU32(length) || length == 0)
            break;
        if (length > in.GetNumberOfUnreadBits() / 8)
        {
            ErrorString("Malformed message from master server: its length " + std::to_string(length) + " passes its end");
            break;
        }
        std::string text(length, '\0');
        in.ReadBytes(text.data(), length);
        // Going through c_str ends the text at its first zero byte, so padding after it is not
        // logged.
        LogString("Message from master server: " + std::string(text.c_str()));
        break;
    }
    default:
        if (manager)
            manager->NetworkLog(kNetLogError, "Unknown message from master server (" + sender.ToString() + ") " + std::to_string(int(packet->data[0])));
        break;
    }
}

// Stops the query peer and forgets registration, results and address, returning to the default
// server. No row removal is sent, so UnregisterHost has to come first if the row should go: it
// needs the address, type and ID cleared here.
void MasterServerInterface::ResetSession()
{
    m_Peer->Shutdown(100);
    m_HostList.clear();
    m_Address = DefaultAddress();
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RowID = -1;
    m_RegistrationWaiting = false;
    m_QueryWaiting = false;
    m_Registered = false;
    // In seconds, as NetworkUpdate compares it with WallSeconds; 0 or less would turn periodic
    // updates off.
    m_HostUpdateInterval = 10;
}

IMPLEMENT_CLASS(MasterServerInterface)
IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

MasterServerInterface* GetMasterServerInterfacePtr()
{
    // The cast is unchecked, so this slot of the manager context must hold a MasterServerInterface
    // or null.
    return static_cast<MasterServerInterface*>(GetManagerPtrFromContext(ManagerContext::kMasterServerInterface));
}
