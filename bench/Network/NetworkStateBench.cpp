// One state pass of 100 synchronised views (plain Transform state) to 8
// clients on 127.0.0.1: the network manager's pass (views, players, scope and
// group checks, the state packer, the kit's sends) against the same fields
// packed by hand and sent with ENet to 8 ENet hosts. Both pump their
// receivers empty in every iteration.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "bench/Support/EngineCore.h"
#include "bench/Support/SideBySide.h"

namespace
{
    const int kViews = 100;
    const int kClients = 8;
    // The time the network managers see. It moves only when the benchmark adds to it, so each pass
    // comes a full second after the last, however fast the machine runs.
    double gNow = 0.0;
    double Clock() { return gNow; }

    // Takes packets straight from the peer and hands them back unread. The clients' managers
    // therefore do not apply the state, and the timed part holds only the cost of receiving it.
    void Drain(NetPeer& peer)
    {
        while (NetPacket* p = peer.Receive())
            peer.DeallocatePacket(p);
    }

    void StatePass(benchmark::State& state)
    {
        StartEngineCoreOnce();
        NetworkManager::SetRealtimeClock(&Clock);
        NetworkManager* server = CreateObjectFromCode<NetworkManager>();
        // Only the server becomes the context's network manager; the clients are driven through
        // their own pointers.
        SetManagerInContext(ManagerContext::kNetworkManager, server);
        server->StartServer(0, kClients);
        std::vector<NetworkManager*> clients;
        for (int i = 0; i < kClients; ++i)
        {
            clients.push_back(CreateObjectFromCode<NetworkManager>());
            clients.back()->ConnectToServer("127.0.0.1", server->GetOwnPort(), "");
        }
        // Joining takes several exchanges, so server and clients are updated in turn until all 8
        // are players, for at most 2000 rounds.
        for (int i = 0; i < 2000 && server->GetPlayerCount() < kClients; ++i)
        {
            server->NetworkUpdate();
            for (NetworkManager* c : clients)
                c->NetworkUpdate();
        }
        std::vector<Transform*> transforms;
        for (int i = 0; i < kViews; ++i)
        {
            Vexel::GameObject* go = CreateGameObject("View", "Transform", nullptr);
            NetworkView* view = static_cast<NetworkView*>(AddComponent(*go, ClassID_NetworkView));
            view->SetStateSynchronization(2);
            view->SetObserved(go->QueryComponent<Transform>());
            // Ids start at 1. The raw side writes the same i + 1 into its packets.
            view->SetViewID(NetworkViewID::MakeSceneID(UInt32(i + 1)));
            // Registers the view afresh now that its mode, observed transform and id are set.
            view->UnregisterFromUpdateManagers();
            view->RegisterWithUpdateManagers();
            transforms.push_back(go->QueryComponent<Transform>());
        }
        // The first pass sends the initial states; the timed ones are 127s.
        gNow += 1.0;
        server->NetworkUpdate();

        // The raw side: 8 ENet hosts linked to one sender.
        ENetAddress any;
        enet_address_set_host_ip(&any, "127.0.0.1");
        any.port = 0;
        // Two channels are needed because the raw side sends on channel 1, and channels count from
        // 0.
        ENetHost* sender = enet_host_create(&any, kClients, 2, 0, 0);
        std::vector<ENetHost*> receivers;
        std::vector<ENetPeer*> links;
        for (int i = 0; i < kClients; ++i)
        {
            receivers.push_back(enet_host_create(&any, 1, 2, 0, 0));
            ENetAddress to;
            enet_socket_get_address(receivers.back()->socket, &to);
            enet_address_set_host_ip(&to, "127.0.0.1");
            // The sender opens the links, so these peers belong to its host and can be sent to
            // directly.
            links.push_back(enet_host_connect(sender, &to, 2, 0));
        }
        ENetEvent e;
        // A fixed number of rounds completes the handshakes. The connect events are taken off the
        // queues here and not looked at.
        for (int i = 0; i < 2000; ++i)
        {
            enet_host_service(sender, &e, 0);
            for (ENetHost* r : receivers)
                enet_host_service(r, &e, 0);
        }
        // Empties every receiver, then services the sender so that it handles what came back from
        // them. Received packets are owned by the caller and destroyed here.
        auto drainRaw = [&] {
            for (ENetHost* r : receivers)
                while (enet_host_service(r, &e, 0) > 0)
                    if (e.type == ENET_EVENT_TYPE_RECEIVE)
                        enet_packet_destroy(e.packet);
            while (enet_host_service(sender, &e, 0) > 0) {}
        };

        // Shared by both sides but advanced only by the engine's. It becomes the x position, so
        // every view's state changes on each pass: at step 3, view 5 stands at (3, 5, 0). The raw
        // side packs the positions set there.
        int step = 0;
        RunSideBySide(
            state, kViews * kClients,
            [&] {
                ++step;
                for (int i = 0; i < kViews; ++i)
                    transforms[size_t(i)]->SetLocalPosition(Vector3f(float(step), float(i), 0));
                gNow += 1.0;
                server->NetworkUpdate();
                for (NetworkManager* c : clients)
                    Drain(*c->GetPeer());
            },
            [&] {
                for (int i = 0; i < kViews; ++i)
                {
                    // Each view is packed once, and the same bytes go to all 8 links: a header
                    // with the step in place of a time, the view's id, then ten floats for
                    // position, rotation and scale.
                    NetBitStream s;
                    s.WriteU8(27);
                    s.WriteU64(uint64_t(step));
                    s.WriteU8(127);
                    NetworkViewID::MakeSceneID(UInt32(i + 1)).Write(s);
                    const Vector3f p = transforms[size_t(i)]->GetLocalPosition();
                    const Quaternionf q = transforms[size_t(i)]->GetLocalRotation();
                    const Vector3f k = transforms[size_t(i)]->GetLocalScale();
                    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, k.x, k.y, k.z})
                        s.WriteFloat(f);
                    for (ENetPeer* link : links)
                    {
                        // Each link gets a packet of its own, as ENet takes it over on sending.
                        // Flag 0 means unreliable delivery. 100 views to 8 links make 800 packets,
                        // the count given to RunSideBySide.
                        enet_peer_send(link, 1, enet_packet_create(s.GetData(), s.GetNumberOfBytesUsed(), 0));
                        enet_host_flush(sender);
                    }
                }
                drainRaw();
            });
        for (ENetHost* r : receivers)
            enet_host_destroy(r);
        enet_host_destroy(sender);
    }
}

BENCHMARK(StatePass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
BENCHMARK_MAIN();
