// Packets as peers send them to a server and to a client manager: the wire
// protocol, state updates into two views, RPCs (the internal ones and a
// script RPC, recorded instead of run), relayed and proxy messages. Each
// input is a list of packets: a selector byte (bit 0: to the client; bits
// 1-2: from the client, the server, the proxy or a stranger), a length byte,
// then the packet.
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/Kit/MemoryNetPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RPCInvoker.h"
#include "fuzz/EngineFuzzSupport.h"

namespace
{
    struct CountingInvoker : RPCInvoker
    {
        int calls = 0;
        void InvokeRPCOnGameObject(Vexel::GameObject&, const char*, NetBitStream& parameters, const NetAddress&,
                                   const NetworkViewID&, uint64_t, Object*) override
        {
            bool bit;
            while (parameters.ReadBit(bit)) {}
            ++calls;
        }
    };

    NetPeer* MakeMemoryPeer() { return new MemoryNetPeer(); }

    void AddView(const char* name, UInt32 id, int sync)
    {
        Vexel::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        NetworkView* view = static_cast<NetworkView*>(AddComponent(*go, ClassID_NetworkView));
        view->SetStateSynchronization(sync);
        view->SetObserved(go->QueryComponent<Transform>());
        view->SetViewID(NetworkViewID::MakeSceneID(id));
        view->UnregisterFromUpdateManagers();
        view->RegisterWithUpdateManagers();
    }

    NetworkManager* MakeManager(bool server, const NetAddress& client, const NetAddress& serverAddress)
    {
        SetNetPeerFactory(&MakeMemoryPeer);
        NetworkManager* m = CreateObjectFromCode<NetworkManager>();
        SetNetPeerFactory(nullptr);
        SetManagerInContext(ManagerContext::kNetworkManager, m);
        MemoryNetPeer* peer = static_cast<MemoryNetPeer*>(m->GetPeer());
        m->RegisterRPC("Hit", &NetworkView::ReceiveScriptRPC);
        if (server)
        {
            // The server speaks through the proxy, so that the proxy's own
            // messages reach their handlers.
            m->SetUseProxy(true);
            m->SetProxyAddress(MakeNetAddress("127.0.0.1", 10746));
            m->StartServer(0, 8);
            peer->Inject({kNetClientInit, 0, 0, 0, 1}, client);
        }
        else
        {
            m->ConnectToServer("127.0.0.1", serverAddress.port, "");
            peer->Inject({kNetConnectionAccepted}, serverAddress);
            peer->Inject({kNetServerInitReply, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 3}, serverAddress);
        }
        m->NetworkUpdate();
        AddView("A", 1, 1);
        AddView("B", 2, 2);
        return m;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartEngineForFuzzing();
    static CountingInvoker invoker;
    SetRPCInvoker(&invoker);
    const std::set<SInt32> before = LiveObjectIDs();
    const NetAddress client = MakeNetAddress("127.0.0.1", 5001);
    const NetAddress serverAddress = MakeNetAddress("127.0.0.1", 6000);
    const NetAddress senders[4] = {client, serverAddress, MakeNetAddress("127.0.0.1", 10746), MakeNetAddress("10.0.0.9", 7)};
    NetworkManager* managers[2] = {MakeManager(true, client, serverAddress), MakeManager(false, client, serverAddress)};
    size_t at = 0;
    while (at + 2 <= size)
    {
        const uint8_t selector = data[at];
        const size_t length = data[at + 1];
        at += 2;
        const size_t n = length < size - at ? length : size - at;
        NetworkManager* target = managers[selector & 1];
        SetManagerInContext(ManagerContext::kNetworkManager, target);
        static_cast<MemoryNetPeer*>(target->GetPeer())->Inject(std::vector<uint8_t>(data + at, data + at + n), senders[(selector >> 1) & 3]);
        target->NetworkUpdate();
        at += n;
    }
    for (NetworkManager* m : managers)
    {
        SetManagerInContext(ManagerContext::kNetworkManager, m);
        m->NetworkUpdate();
    }
    SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
    DestroyObjectsMadeSince(before);
    return 0;
}
