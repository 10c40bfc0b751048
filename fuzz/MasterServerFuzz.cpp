// Packets from a master server, as a registered game server and a client
// that asked for the host list receive them: connection events, host-list
// tables, identifiers, redirects and messages. Each input is a list of
// packets: a selector byte (bit 0: to the client rather than the server;
// bit 1: a host-update interval passes after it), a 16-bit length (most
// significant byte first), then the packet.
#include <cstdint>
#include <vector>

#include "Runtime/Network/Kit/MemoryNetPeer.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "fuzz/EngineFuzzSupport.h"

namespace
{
    uint64_t gNowMS = 1000000;
    uint64_t FuzzNetClock() { return gNowMS; }

    NetPeer* MakeMemoryPeer() { return new MemoryNetPeer(); }

    struct Side
    {
        NetworkManager* manager;
        MasterServerInterface* client;
    };

    void Use(const Side& side)
    {
        SetManagerInContext(ManagerContext::kNetworkManager, side.manager);
        SetManagerInContext(ManagerContext::kMasterServerInterface, side.client);
    }

    Side MakeSide(bool server, const NetAddress& master)
    {
        SetNetPeerFactory(&MakeMemoryPeer);
        Side side{CreateObjectFromCode<NetworkManager>(), CreateObjectFromCode<MasterServerInterface>()};
        SetNetPeerFactory(nullptr);
        Use(side);
        side.client->SetAddress(master);
        side.client->SetHostUpdateInterval(10);
        if (server)
        {
            side.manager->StartServer(0, 8);
            side.client->RegisterHost("race", "Run", "fun");
            static_cast<MemoryNetPeer*>(side.manager->GetPeer())->connected.push_back(master);
        }
        else
        {
            side.client->QueryHostList("race");
            static_cast<MemoryNetPeer*>(side.client->GetOwnPeer())->connected.push_back(master);
        }
        return side;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartEngineForFuzzing();
    SetNetClock(&FuzzNetClock);
    const std::set<SInt32> before = LiveObjectIDs();
    const NetAddress master = MakeNetAddress("127.0.0.1", 23466);
    const Side sides[2] = {MakeSide(true, master), MakeSide(false, master)};
    size_t at = 0;
    while (at + 3 <= size)
    {
        const uint8_t selector = data[at];
        const size_t length = size_t(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        const size_t n = length < size - at ? length : size - at;
        const Side& side = sides[selector & 1];
        Use(side);
        NetPacket* packet = AllocateNetPacket(data + at, n, master, NetGUID());
        side.client->HandleMasterServerPacket(packet);
        FreeNetPacket(packet);
        if (selector & 2)
        {
            gNowMS += 11000;
            side.client->NetworkUpdate();
        }
        at += n;
    }
    for (const Side& side : sides)
    {
        Use(side);
        side.client->NetworkUpdate();
        side.manager->NetworkUpdate();
    }
    SetManagerInContext(ManagerContext::kMasterServerInterface, nullptr);
    SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
    DestroyObjectsMadeSince(before);
    SetNetClock(nullptr);
    return 0;
}
