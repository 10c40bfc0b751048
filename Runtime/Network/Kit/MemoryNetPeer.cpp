/*
 * A peer without a network: calls are recorded in lists such as connects, sent and closed, and
 * Receive returns, first in first out, just the packets given to Inject. No call makes an event by
 * itself, so whoever drives this peer must inject the answers, such as an accepted connection.
 */
#include "Runtime/Network/Kit/MemoryNetPeer.h"

#include <algorithm>

MemoryNetPeer::~MemoryNetPeer()
{
    for (NetPacket* p : m_Queue)
        FreeNetPacket(p);
}

bool MemoryNetPeer::Startup(int maxConnections, int, uint16_t port, const char*)
{
    if (m_Active || maxConnections <= 0)
        return false;
    m_Active = true;
    m_MaxConnections = maxConnections;
    // An address or GUID set before the start is kept; only unassigned ones get a default.
    if (ownAddress.IsUnassigned())
        ownAddress = MakeNetAddress("127.0.0.1", port ? port : 40000);
    if (guid.IsUnassigned())
        guid.g = 0x1234;
    return true;
}

// Leaves the queue alone, so injected packets can still be received afterwards; the destructor
// frees the rest.
void MemoryNetPeer::Shutdown(unsigned)
{
    ++shutdownCount;
    m_Active = false;
    connected.clear();
}

bool MemoryNetPeer::Connect(const char* host, uint16_t port, const char* password, int passwordLength, int, int)
{
    if (!m_Active || failConnect || passwordLength < 0 || passwordLength > 255)
        return false;
    // Records the attempt only; the target is not added to connected.
    connects.push_back({host ? host : "", port, std::string(password ? password : "", size_t(passwordLength))});
    return true;
}

void MemoryNetPeer::CloseConnection(const NetAddress& target, bool)
{
    closed.push_back(target);
    connected.erase(std::remove(connected.begin(), connected.end(), target), connected.end());
}

bool MemoryNetPeer::IsConnected(const NetAddress& target) const
{
    return std::find(connected.begin(), connected.end(), target) != connected.end();
}

bool MemoryNetPeer::Send(const uint8_t* data, size_t length, NetPriority priority, NetReliability reliability,
                         int channel, const NetAddress& target)
{
    // Needs an active peer and some data, but not a connected target.
    if (!m_Active || length == 0)
        return false;
    sent.push_back({std::vector<uint8_t>(data, data + length), priority, reliability, channel, target});
    return true;
}

NetPacket* MemoryNetPeer::Receive()
{
    if (m_Queue.empty())
        return nullptr;
    NetPacket* p = m_Queue.front();
    m_Queue.pop_front();
    return p;
}

void MemoryNetPeer::SetIncomingPassword(const char* password, int length)
{
    m_Password.assign(password ? password : "", password && length > 0 ? size_t(length) : 0);
}

void MemoryNetPeer::Inject(const std::vector<uint8_t>& data, const NetAddress& from, NetGUID fromGuid)
{
    m_Queue.push_back(AllocateNetPacket(data.data(), data.size(), from, fromGuid));
}

NetAddress MakeNetAddress(const char* dotted, uint16_t port)
{
    NetAddress a;
    a.SetIP(dotted);
    a.port = port;
    a.index = 0;
    return a;
}
