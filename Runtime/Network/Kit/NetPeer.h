#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetTypes.h"

// What an RPC handler is given.
struct NetRPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    NetAddress sender;
    uint64_t remoteTimestamp = 0;
    const char* functionName = "";
};

typedef std::function<void(const NetRPCParameters&)> NetRPCHandler;

// One network peer. The engine calls it on the main thread only. Link events
// come back as packets whose first byte is one of the kit's message IDs
// (NetTypes.h). The kit services its sockets inside Receive and Service, so
// the owner calls one of them every frame, also while it takes no packets
// (they wait in the kit).
class NetPeer
{
public:
    virtual ~NetPeer() = default;

    // Binds one socket (host null: every interface; port 0: a free port).
    virtual bool Startup(int maxConnections, int threadSleepMs, uint16_t port, const char* host) = 0;
    // Announces the end of every link and stops; waits up to blockMs for the
    // announcements to go out.
    virtual void Shutdown(unsigned blockMs) = 0;
    virtual bool IsActive() const = 0;
    // How many links this peer accepts from others (0 after Startup).
    virtual void SetMaximumIncomingConnections(int count) = 0;

    // Starts a link; the outcome comes later as a packet (14 accepted, 15 no
    // answer, 18 full, 23 wrong password, 16 already connected).
    virtual bool Connect(const char* host, uint16_t port, const char* password, int passwordLength,
                         int attempts = 12, int attemptIntervalMs = 500) = 0;
    virtual void CloseConnection(const NetAddress& target, bool notify) = 0;
    // Links up and running only; pending or closing links do not count.
    virtual bool IsConnected(const NetAddress& target) const = 0;

    virtual bool Send(const uint8_t* data, size_t length, NetPriority priority, NetReliability reliability,
                      int channel, const NetAddress& target) = 0;
    bool Send(const NetBitStream& stream, NetPriority priority, NetReliability reliability, int channel,
              const NetAddress& target)
    {
        return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, target);
    }

    // Next packet, RPC packets (ID 11) included, or null.
    virtual NetPacket* Receive() = 0;
    // Next packet, handing RPC packets to their handlers on the way.
    NetPacket* ReceiveHandlingRPCs();
    virtual void DeallocatePacket(NetPacket* packet) { FreeNetPacket(packet); }
    // Services the sockets without taking a packet.
    virtual void Service() = 0;

    virtual void SetIncomingPassword(const char* password, int length) = 0;
    virtual bool HasIncomingPassword() const = 0;
    virtual void DisableSecurity() {}
    virtual void SetOccasionalPing(bool on) { m_OccasionalPing = on; }

    // NAT services over the kit's own handshake channel. A facilitator
    // answers path requests between the peers linked to it; a requester gets
    // 74 (path open, with the initiator flag; the packet comes from the other
    // side's address) or 69 (target not linked, with its GUID).
    virtual void SetFacilitator(bool on) {}
    virtual bool OpenNatPath(const NetGUID& target, const NetAddress& facilitator) { return false; }
    // A peer that answers NAT type detections with the code; a requester
    // gets 108 with the code.
    virtual void SetNatTypeAnswer(int code) {}
    virtual bool RequestNatTypeDetection(const NetAddress& server) { return false; }

    virtual NetAddress GetInternalAddress() const = 0;
    virtual NetGUID GetGuid() const = 0;
    virtual int NumberOfConnections() const = 0;
    virtual int MaximumNumberOfPeers() const = 0;

    // RPCs by name. The packet: [27, time (u64)] 11, name (u8 length and
    // bytes), the parameter bit count (u32), the parameter bytes.
    void RegisterRPC(const std::string& name, NetRPCHandler handler);
    void UnregisterRPC(const std::string& name);
    bool CallRPC(const std::string& name, const NetBitStream* parameters, NetPriority priority,
                 NetReliability reliability, int channel, const NetAddress& target, const uint64_t* timestamp);
    // The same packet sent to a relay proxy, behind the prefix 134 and the
    // real target's address.
    bool CallRPCThroughProxy(const std::string& name, const NetBitStream* parameters, NetPriority priority,
                             NetReliability reliability, int channel, const NetAddress& proxy,
                             const NetAddress& realTarget, const uint64_t* timestamp);
    // Null when handled, else a text saying what was wrong with the packet.
    const char* ProcessRPCPacket(const uint8_t* data, size_t length, const NetAddress& sender);

    static bool WriteRPCPacket(NetBitStream& out, const std::string& name, const NetBitStream* parameters,
                               const uint64_t* timestamp);

protected:
    bool m_OccasionalPing = false;

private:
    std::map<std::string, NetRPCHandler> m_RPCs;
    std::string m_RPCError;
};

// Peers come from a factory so that tests can hand out fakes.
typedef NetPeer* (*NetPeerFactory)();
NetPeer* CreateNetPeer();
void DestroyNetPeer(NetPeer* peer);
void SetNetPeerFactory(NetPeerFactory factory);
NetPeer* CreateEnetPeer();

// Limits of the peer over ENet, for tests.
struct NetKitLimits
{
    // Largest packet the peer takes from the wire.
    size_t maximumPacketSize = 1u << 20;
};
NetKitLimits& GetNetKitLimits();
