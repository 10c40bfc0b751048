/*
 * Stands in for a networked peer by keeping everything in memory. Sends, connects and closes have
 * public vectors a test can inspect, while Inject feeds the incoming side that Receive reads from.
 * A test steers the answers through public fields such as connected, ownAddress and failConnect.
 * Installing a factory with SetNetPeerFactory lets code that calls CreateNetPeer get this peer
 * instead of the ENet one.
 */
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "Runtime/Network/Kit/NetPeer.h"

// A peer without sockets: packets are handed to it, sends are recorded.
// Tests and fuzz targets drive the engine's network code through it.
class MemoryNetPeer : public NetPeer
{
public:
    struct SentMessage
    {
        // The record owns its bytes, so it stays readable after the sender's buffer is gone.
        std::vector<uint8_t> data;
        NetPriority priority;
        NetReliability reliability;
        int channel;
        NetAddress target;
    };
    struct ConnectCall
    {
        std::string host;
        uint16_t port;
        std::string password;
    };

    ~MemoryNetPeer() override;

    bool Startup(int maxConnections, int threadSleepMs, uint16_t port, const char* host) override;
    void Shutdown(unsigned blockMs) override;
    bool IsActive() const override { return m_Active; }
    void SetMaximumIncomingConnections(int count) override { m_MaxIncoming = count; }
    bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, int attempts,
                 int attemptIntervalMs) override;
    void CloseConnection(const NetAddress& target, bool notify) override;
    bool IsConnected(const NetAddress& target) const override;
    // Overriding this overload hides the base's NetBitStream overload by C++ name lookup; the
    // using-declaration below brings it back.
    bool Send(const uint8_t* data, size_t length, NetPriority priority, NetReliability reliability, int channel,
              const NetAddress& target) override;
    using NetPeer::Send;
    NetPacket* Receive() override;
    void Service() override { ++serviceCount; }
    void SetIncomingPassword(const char* password, int length) override;
    bool HasIncomingPassword() const override { return !m_Password.empty(); }
    void DisableSecurity() override { ++disableSecurityCount; }
    // Until the peer is active callers get the unassigned address, whatever ownAddress holds.
    NetAddress GetInternalAddress() const override { return m_Active ? ownAddress : NetAddress::Unassigned(); }
    NetGUID GetGuid() const override { return guid; }
    // The count comes straight from the public list, so a test adds or drops a link by editing
    // connected.
    int NumberOfConnections() const override { return int(connected.size()); }
    int MaximumNumberOfPeers() const override { return m_MaxConnections; }

    // Queues a packet as if it had come from `from`.
    void Inject(const std::vector<uint8_t>& data, const NetAddress& from, NetGUID fromGuid = NetGUID());
    bool OccasionalPing() const { return m_OccasionalPing; }

    NetAddress ownAddress;
    NetGUID guid;
    std::vector<NetAddress> connected;
    std::vector<SentMessage> sent;
    std::vector<ConnectCall> connects;
    std::vector<NetAddress> closed;
    bool failConnect = false;
    int serviceCount = 0;
    int shutdownCount = 0;
    int disableSecurityCount = 0;

private:
    bool m_Active = false;
    int m_MaxConnections = 0;
    int m_MaxIncoming = 0;
    std::string m_Password;
    // Raw pointers: a packet made by AllocateNetPacket must end in FreeNetPacket, because plain
    // delete does not match its malloc.
    std::deque<NetPacket*> m_Queue;
};

// Makes an address from dotted text and a port.
NetAddress MakeNetAddress(const char* dotted, uint16_t port);
