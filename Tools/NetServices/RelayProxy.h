#pragma once
// The relay proxy of vexel-netservices: carries the traffic between servers
// and clients that do not talk to each other directly. A server asks for a
// relay port (136); a client names its server in 132 and from then on all
// it sends reaches that server wrapped in 135 with the client's address;
// whatever the server sends behind 134 goes to the named client unwrapped.
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Network/Kit/NetPeer.h"

class RelayProxy
{
public:
    explicit RelayProxy(NetPeer& peer) : m_Peer(peer) {}

    void Handle(NetPacket& p)
    {
        if (p.length == 0)
            return;
        const NetAddress from = p.systemAddress;
        const uint8_t id = p.data[0];
        if (id == kNetProxyServerInit)
        {
            NetBitStream reply;
            reply.WriteU8(kNetProxyServerInit);
            reply.WriteI32(kProxyVersion);
            reply.WriteU16(uint16_t(m_Peer.GetInternalAddress().port + 1 + m_NextRelay++));
            m_Peer.Send(reply, kNetHighPriority, kNetReliableOrdered, 0, from);
            return;
        }
        if (id == kNetProxyClientInit)
        {
            NetBitStream in(p.data, p.length);
            in.IgnoreBits(8);
            int32_t version = 0;
            NetAddress server;
            if (!in.ReadI32(version) || !ReadNetAddress(in, server))
                return;
            server.index = 0;
            m_ServerOf[Key(from)] = server;
            NetBitStream init;
            init.WriteU8(kNetClientInit);
            init.WriteI32(kProxyVersion);
            init.WriteI32(1);
            Forward(from, server, init.GetData(), init.GetNumberOfBytesUsed());
            return;
        }
        if (id == kNetProxyRelay)
        {
            // Behind 134: the client's address, then a whole message for it.
            // State updates carry the address as raw octets and a low-first
            // port; everything else in the system-address form.
            if (p.length < 8)
                return;
            NetAddress client;
            const bool state = p.length > 16 && p.data[7] == kNetTimestamp &&
                               (p.data[16] == kNetStateUpdate || p.data[16] == kNetStateUpdateInitial);
            if (state)
            {
                client.SetOctets(p.data + 1);
                client.port = uint16_t(p.data[5] | (p.data[6] << 8));
            }
            else
            {
                NetBitStream in(p.data, p.length);
                in.IgnoreBits(8);
                ReadNetAddress(in, client);
            }
            client.index = 0;
            m_Peer.Send(p.data + 7, p.length - 7, kNetHighPriority, kNetReliableOrdered, 0, client);
            return;
        }
        auto server = m_ServerOf.find(Key(from));
        if (server == m_ServerOf.end())
            return;
        if (id == kNetDisconnectionNotification || id == kNetConnectionLost)
        {
            const uint8_t gone = kNetDisconnectionNotification;
            Forward(from, server->second, &gone, 1);
            m_ServerOf.erase(server);
            return;
        }
        // A client's state update for the proxy loses its 133.
        if (id == kNetProxyStateUpdate)
            Forward(from, server->second, p.data + 1, p.length - 1);
        else
            Forward(from, server->second, p.data, p.length);
    }

private:
    static const int32_t kProxyVersion = 1;

    static uint64_t Key(const NetAddress& a) { return (uint64_t(a.binaryAddress) << 16) | a.port; }

    void Forward(const NetAddress& client, const NetAddress& server, const uint8_t* data, size_t length)
    {
        NetBitStream out;
        out.WriteU8(kNetProxyMessage);
        WriteNetAddress(out, client);
        out.WriteBytes(data, length);
        m_Peer.Send(out, kNetHighPriority, kNetReliableOrdered, 0, server);
    }

    NetPeer& m_Peer;
    std::map<uint64_t, NetAddress> m_ServerOf;
    int m_NextRelay = 0;
};
