// 10,000 reliable 64-byte messages from one peer to another on 127.0.0.1:
// the kit's peers (handshake-checked links, forged-event filter, a packet
// record per message) against two bare ENet hosts doing the same sends. Both
// sides flush after every send, as the kit does, and pump both ends until the
// receiver has every message.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <cstring>
#include <memory>

#include "Runtime/Network/Kit/NetPeer.h"
#include "bench/Support/SideBySide.h"

namespace
{
    const int kMessages = 10000;
    const size_t kSize = 64;

    struct KitPair
    {
        std::unique_ptr<NetPeer> server{CreateEnetPeer()};
        std::unique_ptr<NetPeer> client{CreateEnetPeer()};
        NetAddress target;

        // Starts both peers and links them. The server is started on port 0 and its real port is
        // read back afterwards, so runs do not compete for a fixed one.
        bool Start()
        {
            if (!server->Startup(4, 30, 0, "127.0.0.1") || !client->Startup(1, 30, 0, "127.0.0.1"))
                return false;
            server->SetMaximumIncomingConnections(4);
            target = server->GetInternalAddress();
            client->Connect("127.0.0.1", target.port, "", 0, 12, 500);
            // Both ends live on this one thread, so the handshake advances only while the two are
            // pumped in turn. The pass count bounds the wait, and the return value tells whether
            // the link came up.
            for (int i = 0; i < 100000 && !client->IsConnected(target); ++i)
            {
                server->Service();
                if (NetPacket* p = client->Receive())
                    client->DeallocatePacket(p);
                if (NetPacket* p = server->Receive())
                    server->DeallocatePacket(p);
            }
            return client->IsConnected(target);
        }

        void Run()
        {
            uint8_t message[kSize];
            std::memset(message, 0x5A, kSize);
            // The raw side writes the same first byte and filler, so both sides carry identical
            // payloads.
            message[0] = 140;
            int received = 0;
            for (int i = 0; i < kMessages; ++i)
            {
                client->Send(message, kSize, kNetHighPriority, kNetReliableOrdered, 0, target);
                // Emptying the server after every send keeps messages from piling up until the
                // end. Some may still be under way when the queue runs dry, so the count carries
                // over into the loop below.
                while (NetPacket* p = server->Receive())
                {
                    ++received;
                    server->DeallocatePacket(p);
                }
            }
            // Collects what is still under way. The loop has no pass limit and ends only at the
            // full count, so it depends on reliable delivery: with an unreliable send, one lost
            // message would keep it running.
            while (received < kMessages)
            {
                client->Service();
                while (NetPacket* p = server->Receive())
                {
                    ++received;
                    server->DeallocatePacket(p);
                }
            }
        }
    };

    struct RawPair
    {
        ENetHost* server = nullptr;
        ENetHost* client = nullptr;
        ENetPeer* link = nullptr;

        bool Start()
        {
            ENetAddress any;
            enet_address_set_host_ip(&any, "127.0.0.1");
            any.port = 0;
            server = enet_host_create(&any, 8, 3, 0, 0);
            client = enet_host_create(&any, 1, 3, 0, 0);
            if (!server || !client)
                return false;
            // Port 0 let the system choose, so the port to connect to is read back from the
            // server's socket.
            ENetAddress to;
            enet_socket_get_address(server->socket, &to);
            enet_address_set_host_ip(&to, "127.0.0.1");
            link = enet_host_connect(client, &to, 3, 0);
            ENetEvent e;
            bool up = false;
            // The link counts as up once the client sees its connect event. The server's own
            // connect event may come later, during the run.
            for (int i = 0; i < 100000 && !up; ++i)
            {
                enet_host_service(server, &e, 0);
                if (enet_host_service(client, &e, 0) > 0 && e.type == ENET_EVENT_TYPE_CONNECT)
                    up = true;
            }
            return up;
        }

        // Takes in everything waiting at the server and returns how many messages that was. Other
        // events, such as a late connect, are passed over without being counted. A received packet
        // belongs to the caller, so it is destroyed here.
        int Drain()
        {
            int n = 0;
            ENetEvent e;
            while (enet_host_service(server, &e, 0) > 0)
                if (e.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    ++n;
                    enet_packet_destroy(e.packet);
                }
            return n;
        }

        void Run()
        {
            uint8_t message[kSize];
            std::memset(message, 0x5A, kSize);
            message[0] = 140;
            int received = 0;
            ENetEvent e;
            for (int i = 0; i < kMessages; ++i)
            {
                // ENet takes over the packet once it is queued, so it is not destroyed here.
                // Queuing alone sends nothing; the flush puts it on the wire at once.
                enet_peer_send(link, 0, enet_packet_create(message, kSize, ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(client);
                received += Drain();
            }
            while (received < kMessages)
            {
                // The client has to be serviced as well: this is where it reads acknowledgements
                // and resends lost packets.
                while (enet_host_service(client, &e, 0) > 0)
                    if (e.type == ENET_EVENT_TYPE_RECEIVE)
                        enet_packet_destroy(e.packet);
                received += Drain();
            }
        }
    };

    void ReliableMessages(benchmark::State& state)
    {
        KitPair kit;
        RawPair raw;
        // Both links are made before the timed part, so neither handshake enters the figures. The
        // raw pair is not started if the kit's pair fails.
        if (!kit.Start() || !raw.Start())
        {
            state.SkipWithError("cannot link two peers on 127.0.0.1");
            return;
        }
        RunSideBySide(state, kMessages, [&] { kit.Run(); }, [&] { raw.Run(); });
        // Destroying a host also frees its peers, so the link needs no step of its own. The kit's
        // peers go with their owning pointers.
        enet_host_destroy(raw.client);
        enet_host_destroy(raw.server);
    }
}

BENCHMARK(ReliableMessages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK_MAIN();
