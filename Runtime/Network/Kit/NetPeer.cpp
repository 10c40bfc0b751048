/*
 * Creates peers through a replaceable factory and adds named remote calls on top of a peer's plain
 * Send and Receive. CallRPC builds a packet with WriteRPCPacket and sends it; on the other side
 * ReceiveHandlingRPCs picks such packets out of the stream and gives them to ProcessRPCPacket,
 * which looks up the handler by name. Other packets go back to the caller. The writer and
 * ProcessRPCPacket must agree on the layout field by field.
 */
#include "Runtime/Network/Kit/NetPeer.h"

#include <cstdio>
#include <vector>

namespace
{
    NetPeerFactory gFactory = nullptr;
}

// The factory is consulted at each call, so changing it affects later peers and not those already
// made. Without one, the ENet peer is made.
NetPeer* CreateNetPeer() { return gFactory ? gFactory() : CreateEnetPeer(); }
void DestroyNetPeer(NetPeer* peer) { delete peer; }
void SetNetPeerFactory(NetPeerFactory factory) { gFactory = factory; }

NetKitLimits& GetNetKitLimits()
{
    static NetKitLimits limits;
    return limits;
}

NetPacket* NetPeer::ReceiveHandlingRPCs()
{
    while (NetPacket* packet = Receive())
    {
        // NetPacketMessageID looks behind a time stamp, so stamped RPCs are caught here as well.
        if (NetPacketMessageID(packet->data, packet->length) != kNetRPC)
            return packet;
        ProcessRPCPacket(packet->data, packet->length, packet->systemAddress);
        // Input given to the handler is a copy held by ProcessRPCPacket; the packet can go as soon
        // as that returns.
        DeallocatePacket(packet);
    }
    return nullptr;
}

void NetPeer::RegisterRPC(const std::string& name, NetRPCHandler handler) { m_RPCs[name] = std::move(handler); }
void NetPeer::UnregisterRPC(const std::string& name) { m_RPCs.erase(name); }

bool NetPeer::WriteRPCPacket(NetBitStream& out, const std::string& name, const NetBitStream* parameters,
                             const uint64_t* timestamp)
{
    // The name's length travels in one byte, hence 255 at most. Checking first means a refused
    // call adds nothing to the stream.
    if (name.empty() || name.size() > 255)
        return false;
    if (timestamp)
    {
        out.WriteU8(kNetTimestamp);
        out.WriteU64(*timestamp);
    }
    out.WriteU8(kNetRPC);
    out.WriteU8(uint8_t(name.size()));
    out.WriteBytes(name.data(), name.size());
    // The exact bit count is sent because a packet ends on a whole byte. A 4-letter name with 12
    // parameter bits takes 1 + 1 + 4 + 4 + 2 = 12 bytes, and the count tells the receiver that 4
    // of the last bits are padding.
    const uint32_t bits = parameters ? uint32_t(parameters->GetNumberOfBitsUsed()) : 0;
    out.WriteU32(bits);
    if (bits)
        out.WriteBits(parameters->GetData(), bits, false);
    return true;
}

bool NetPeer::CallRPC(const std::string& name, const NetBitStream* parameters, NetPriority priority,
                      NetReliability reliability, int channel, const NetAddress& target, const uint64_t* timestamp)
{
    NetBitStream out;
    if (!WriteRPCPacket(out, name, parameters, timestamp))
        return false;
    return Send(out, priority, reliability, channel, target);
}

bool NetPeer::CallRPCThroughProxy(const std::string& name, const NetBitStream* parameters, NetPriority priority,
                                  NetReliability reliability, int channel, const NetAddress& proxy,
                                  const NetAddress& realTarget, const uint64_t* timestamp)
{
    NetBitStream out;
    out.WriteU8(kNetProxyRelay);
    WriteNetAddress(out, realTarget);
    // The relay prefix is already in the stream when a bad name fails here, but that stream is
    // local and is dropped unsent.
    if (!WriteRPCPacket(out, name, parameters, timestamp))
        return false;
    return Send(out, priority, reliability, channel, proxy);
}

const char* NetPeer::ProcessRPCPacket(const uint8_t* data, size_t length, const NetAddress& sender)
{
    NetBitStream in(data, length);
    NetRPCParameters call;
    call.sender = sender;
    uint8_t id = 0;
    if (!in.ReadU8(id))
        return "Malformed RPC packet: empty.";
    if (id == kNetTimestamp)
    {
        if (!in.ReadU64(call.remoteTimestamp) || !in.ReadU8(id))
            return "Malformed RPC packet: time stamp cut short.";
    }
    if (id != kNetRPC)
        return "Malformed RPC packet: not an RPC.";
    uint8_t nameLength = 0;
    // Holds the longest name the length byte allows, 255, plus the terminator.
    char name[256];
    if (!in.ReadU8(nameLength) || nameLength == 0 || !in.ReadBytes(name, nameLength))
        return "Malformed RPC packet: bad function name.";
    name[nameLength] = '\0';
    uint32_t bits = 0;
    // Checked before the buffer is sized, so a false count cannot ask for more memory than the
    // packet accounts for.
    if (!in.ReadU32(bits) || bits > in.GetNumberOfUnreadBits())
        return "Malformed RPC packet: parameter bits missing.";
    // Twelve bits need 2 bytes and get 3. The extra zero byte also gives the handler a real
    // pointer when there are no parameters.
    std::vector<uint8_t> input((bits + 7) / 8 + 1, 0);
    in.ReadBits(input.data(), bits, false);
    auto it = m_RPCs.find(name);
    if (it == m_RPCs.end())
    {
        // The text is kept in a member because the caller gets a bare pointer; the next unknown
        // name overwrites it.
        m_RPCError = "RPC function '";
        m_RPCError += name;
        m_RPCError += "' is not registered.";
        return m_RPCError.c_str();
    }
    call.input = input.data();
    call.numberOfBitsOfData = bits;
    call.functionName = it->first.c_str();
    // A copy: the handler may register or unregister RPCs.
    NetRPCHandler handler = it->second;
    handler(call);
    return nullptr;
}
