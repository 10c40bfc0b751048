/*
 * Implements the small value types and services that peers share: address and GUID text, packet
 * allocation, and a clock that can be replaced. A packet made by AllocateNetPacket must be
 * released by FreeNetPacket, since record and bytes share one block.
 */
#include "Runtime/Network/Kit/NetTypes.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// RPC (11) and the time stamp (27) are absent because peers send them as ordinary data.
bool IsKitSynthesizedMessageID(uint8_t id)
{
    return (id >= kNetConnectionAccepted && id <= kNetInvalidPassword) || id == kNetModifiedPacket ||
           id == kNetPong || (id >= kNetNatTargetNotConnected && id <= kNetNatPunchthroughSucceeded) ||
           id == kNetNatTypeDetectionResult;
}

std::string NetAddress::ToString(bool withPort) const
{
    uint8_t o[4];
    Octets(o);
    char text[32];
    if (withPort)
        std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", o[0], o[1], o[2], o[3], unsigned(port));
    else
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", o[0], o[1], o[2], o[3]);
    return text;
}

bool NetAddress::SetIP(const char* dotted)
{
    // Parsing goes into a local first, so a bad text leaves the address as it was; the port is not
    // touched either way.
    in_addr a;
    if (dotted == nullptr || inet_pton(AF_INET, dotted, &a) != 1)
        return false;
    binaryAddress = a.s_addr;
    return true;
}

void NetAddress::Octets(uint8_t out[4]) const { std::memcpy(out, &binaryAddress, 4); }
void NetAddress::SetOctets(const uint8_t in[4]) { std::memcpy(&binaryAddress, in, 4); }

std::string NetGUID::ToString() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(g));
    return text;
}

NetPacket* AllocateNetPacket(const uint8_t* data, size_t length, const NetAddress& from, const NetGUID& guid)
{
    // One block holds the record and then the payload. Even with length 0 a byte is reserved, so
    // data points into the block.
    void* block = std::malloc(sizeof(NetPacket) + (length ? length : 1));
    NetPacket* packet = new (block) NetPacket();
    packet->systemAddress = from;
    packet->guid = guid;
    packet->length = uint32_t(length);
    packet->bitSize = uint32_t(length * 8);
    packet->data = reinterpret_cast<uint8_t*>(packet + 1);
    if (length)
        std::memcpy(packet->data, data, length);
    return packet;
}

void FreeNetPacket(NetPacket* packet)
{
    if (packet == nullptr)
        return;
    // The record was built by placement new in malloc memory, so it is destroyed by hand and then
    // freed.
    packet->~NetPacket();
    std::free(packet);
}

namespace
{
    uint64_t SteadyClockMS()
    {
        using namespace std::chrono;
        return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    NetClockFunction gClock = &SteadyClockMS;
}

uint64_t NetTimeMS() { return gClock(); }
// Null brings the steady clock back, so gClock can be called without a check.
void SetNetClock(NetClockFunction clock) { gClock = clock ? clock : &SteadyClockMS; }
