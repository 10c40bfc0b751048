// vexel-netservices: the outside services of network play, run locally for
// tests and for trying things out: a master server, a NAT facilitator, a
// connection-test server and a relay proxy, each on its own peer on 127.0.0.1, each on a free
// port (printed), ending after --seconds.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "Runtime/Network/Kit/NetPeer.h"
#include "Runtime/Network/MasterServerTables.h"
#include "Tools/NetServices/RelayProxy.h"

namespace
{
    // The owner is the address that last wrote the row. The cells are kept as sent and get their
    // columns only when a query is answered.
    struct Row
    {
        uint32_t id = 0;
        NetAddress owner;
        std::vector<CellUpdate> cells;
    };

    // A table of rows per game type; rows are answered with columns 0-12,
    // the client's cells from column 4 on.
    class MasterServer
    {
    public:
        explicit MasterServer(NetPeer& peer) : m_Peer(peer) {}

        // Chooses by the first byte, so the packet must not be empty; main checks that. 75 is
        // answered with 78 and the table or with 79, 76 with 200 and a row id, while 77 gets no
        // reply. A request that cannot be read is dropped silently.
        void Handle(NetPacket& p)
        {
            NetBitStream in(p.data, p.length);
            switch (p.data[0])
            {
            case 75:
            {
                std::string table;
                if (!ReadQueryRequest(in, table))
                    return;
                // Unlike [], find does not create the table, so a query alone never makes a name
                // known. A table that has lost its last row still exists and is answered with 78.
                auto it = m_Tables.find(table);
                NetBitStream out;
                if (it == m_Tables.end())
                {
                    out.WriteU8(79);
                    m_Peer.Send(out, kNetHighPriority, kNetReliableOrdered, 0, p.systemAddress);
                    return;
                }
                out.WriteU8(78);
                WriteQueryTable(out, Answer(it->second));
                m_Peer.Send(out, kNetHighPriority, kNetReliableOrdered, 0, p.systemAddress);
                break;
            }
            case 76:
            {
                RowUpdateRequest update;
                if (!ReadRowUpdate(in, update))
                    return;
                std::vector<Row>& rows = m_Tables[update.table];
                Row* row = nullptr;
                for (Row& r : rows)
                    if (update.hasRowID && r.id == update.rowID)
                        row = &r;
                // True when the request carries no id or one this table does not hold. The new row
                // gets a fresh id, not the one asked for.
                if (row == nullptr)
                {
                    rows.push_back(Row());
                    row = &rows.back();
                    // One counter serves all tables, and the first id is 1. Removing a row does
                    // not free its id for another.
                    row->id = ++m_LastRowID;
                }
                row->owner = p.systemAddress;
                // An update replaces the whole list; cells it leaves out do not keep their former
                // values.
                row->cells = update.cells;
                NetBitStream out;
                out.WriteU8(200);
                out.WriteU32(row->id);
                m_Peer.Send(out, kNetHighPriority, kNetReliableOrdered, 0, p.systemAddress);
                break;
            }
            case 77:
            {
                std::string table;
                uint32_t id = 0;
                if (!ReadRowRemove(in, table, id))
                    return;
                std::vector<Row>& rows = m_Tables[table];
                for (auto it = rows.begin(); it != rows.end(); ++it)
                    if (it->id == id)
                    {
                        // erase invalidates the iterator, so the loop has to end here.
                        rows.erase(it);
                        break;
                    }
                break;
            }
            default: break;
            }
        }

    private:
        // Cells carry their column number, so a row may leave columns out: 1 to 3 get no cell. A
        // row with three client cells has columns 0, 4, 5, 6 and 12.
        QueryTable Answer(const std::vector<Row>& rows)
        {
            static const char* const kNames[13] = {"Row", "Time", "Owner IP", "Owner port", "NAT", "Game name", "Connected players",
                                                   "Player limit", "Password protected", "IP address", "Port", "Comment", "GUID"};
            static const uint8_t kTypes[13] = {kCellNumeric, kCellNumeric, kCellNumeric, kCellNumeric, kCellNumeric, kCellText, kCellNumeric,
                                               kCellNumeric, kCellNumeric, kCellBytes, kCellNumeric, kCellText, kCellText};
            QueryTable table;
            for (int i = 0; i < 13; ++i)
                table.columns.push_back(TableColumn{kNames[i], kTypes[i]});
            for (const Row& row : rows)
            {
                TableRow out;
                out.rowID = row.id;
                out.cells.push_back(TableRowCell{0, TableCell::Number(row.id)});
                // Eight cells fill columns 4 to 11; the limit keeps a ninth out of column 12,
                // which takes the owner's address. Cells are placed by position, so the client
                // must send them in column order.
                for (size_t c = 0; c < row.cells.size() && c < 8; ++c)
                    out.cells.push_back(TableRowCell{uint32_t(4 + c), row.cells[c].value});
                out.cells.push_back(TableRowCell{12, TableCell::Text(row.owner.ToString())});
                table.rows.push_back(out);
            }
            return table;
        }

        NetPeer& m_Peer;
        std::map<std::string, std::vector<Row>> m_Tables;
        uint32_t m_LastRowID = 0;
    };

    // Returns null, after a message, when the peer cannot start. The port is read back from the
    // running peer because it is not chosen here.
    std::unique_ptr<NetPeer> StartService(const char* name, int connections)
    {
        std::unique_ptr<NetPeer> peer(CreateNetPeer());
        if (!peer->Startup(connections, 30, 0, "127.0.0.1"))
        {
            std::fprintf(stderr, "vexel-netservices: cannot start the %s\n", name);
            return nullptr;
        }
        peer->SetMaximumIncomingConnections(connections);
        std::printf("%s port %u\n", name, unsigned(peer->GetInternalAddress().port));
        return peer;
    }
}

int main(int argc, char** argv)
{
    CLI::App app("Runs local network services: master server, NAT facilitator, connection tester, relay proxy.", "vexel-netservices");
    double seconds = 60.0;
    int connectBack = 0;
    // A plain message: the library's own range check prints the largest
    // double in full.
    app.add_option("--seconds", seconds, "end after SECONDS (default: 60)")
        ->check(CLI::Validator(
            [](std::string& value) {
                // The extra %c catches trailing text: "60" converts one item, "60s" two and "abc"
                // none, so only the first passes. %lf also reads "inf", hence isfinite. An empty
                // result string means the value is accepted.
                char rest = 0;
                double s = 0.0;
                return std::sscanf(value.c_str(), "%lf%c", &s, &rest) == 1 && std::isfinite(s) && s > 0.0
                           ? std::string()
                           : "takes a number of seconds above 0 (got \"" + value + "\")";
            },
            "SECONDS"));
    app.add_flag("--connect-back", connectBack, "the connection tester links to the port it is asked about before answering");
    app.set_version_flag("--version", "vexel-netservices " VEXEL_NETSERVICES_VERSION);
    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& error)
    {
        // Help and --version are a success; a command line it cannot use is
        // status 2, as for the player.
        return app.exit(error) == 0 ? 0 : 2;
    }

    std::unique_ptr<NetPeer> master = StartService("master server", 64);
    std::unique_ptr<NetPeer> facilitator = StartService("facilitator", 64);
    std::unique_ptr<NetPeer> tester = StartService("connection tester", 64);
    std::unique_ptr<NetPeer> proxy = StartService("relay proxy", 64);
    // Checked after all four have been tried, so one run reports every service that cannot start.
    if (!master || !facilitator || !tester || !proxy)
        return 1;
    RelayProxy relay(*proxy);
    facilitator->SetFacilitator(true);
    tester->SetNatTypeAnswer(1);
    // Output to a pipe is buffered, so a program waiting for the port numbers might otherwise not
    // see them until the end.
    std::fflush(stdout);
    // Keeps a reference to the peer, so it is declared after master and destroyed before it.
    MasterServer table(*master);

    // Connection tests waiting for the link back to their port.
    std::map<uint16_t, NetAddress> pendingBack;
    // The steady clock does not follow changes of the system time. Counting in double keeps
    // fractions of a second such as 0.5.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // One thread serves all four peers: each pass empties their queues in turn, and the time is
    // checked only between passes.
    while (std::chrono::steady_clock::now() < end)
    {
        while (NetPacket* p = master->Receive())
        {
            if (p->length > 0)
                table.Handle(*p);
            master->DeallocatePacket(p);
        }
        while (NetPacket* p = facilitator->Receive())
            facilitator->DeallocatePacket(p);
        while (NetPacket* p = proxy->Receive())
        {
            relay.Handle(*p);
            proxy->DeallocatePacket(p);
        }
        while (NetPacket* p = tester->Receive())
        {
            // Five bytes are the type byte, which IgnoreBits steps over, and the 32-bit port.
            if (p->length >= 5 && p->data[0] == kNetConnectionTestRequest)
            {
                NetBitStream in(p->data, p->length);
                in.IgnoreBits(8);
                int32_t port = 0;
                in.ReadI32(port);
                // The range is checked before the cast to 16 bits, where 65537 would turn into 1.
                // A port outside it gets the plain reply at once.
                if (connectBack && port > 0 && port < 65536)
                {
                    tester->Connect("127.0.0.1", uint16_t(port), "", 0, 12, 500);
                    // Keyed by the port asked about, because an accepted link is recognised by its
                    // sender's port. A second request for the same port replaces the first.
                    pendingBack[uint16_t(port)] = p->systemAddress;
                }
                else
                {
                    const uint8_t reply = kNetConnectionTestReply;
                    tester->Send(&reply, 1, kNetHighPriority, kNetReliable, 0, p->systemAddress);
                }
            }
            else if (p->length >= 1 && p->data[0] == kNetConnectionAccepted && pendingBack.count(p->systemAddress.port))
                pendingBack.erase(p->systemAddress.port);
            tester->DeallocatePacket(p);
        }
        // Keeps an idle loop from taking a whole core, at the cost of about 2 ms before a new
        // packet is seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}
