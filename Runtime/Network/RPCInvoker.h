#pragma once
#include <cstdint>

#include "Runtime/Network/Kit/NetTypes.h"
#include "Runtime/Network/NetworkViewID.h"

class NetBitStream;
class Object;
namespace Vexel { class GameObject; }

// What a script sees of one received call: the sender's time stamp in
// seconds (-1 when none), the sender's player ID and the view it named.
// Laid out as the managed NetworkMessageInfo.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};
static_assert(sizeof(NetworkMessageInfo) == 24, "NetworkMessageInfo is shared with managed code");

// Runs an arriving RPC on the scripts of a game object. The scripting side
// installs the real one; tests and fuzz targets install a recorder.
class StatePacker;
namespace Vexel { class Component; }

class RPCInvoker
{
public:
    virtual ~RPCInvoker() = default;
    virtual void InvokeRPCOnGameObject(Vexel::GameObject& go, const char* name, NetBitStream& parameters,
                                       const NetAddress& sender, const NetworkViewID& viewID, uint64_t remoteTimestamp,
                                       Object* context) = 0;
    // A newly instantiated object's script: its OnNetworkInstantiate, if any.
    virtual void CallOnNetworkInstantiate(Vexel::Component& script, const NetAddress& sender, uint64_t remoteTimestamp) {}
    // A script observed by a view packs or unpacks its own state.
    virtual bool SerializeScriptState(Vexel::Component& script, StatePacker& packer, const NetworkMessageInfo& info) { return false; }
};

void SetRPCInvoker(RPCInvoker* invoker);
RPCInvoker* GetRPCInvoker();
