#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Message IDs: byte 0 of every packet (byte 9 after the time-stamp prefix).
// Below 127 they belong to the kit; the engine's own start at 127.
enum NetMessageID : uint8_t
{
    kNetPing = 1,
    kNetRPC = 11,
    kNetConnectionAccepted = 14,
    kNetConnectionAttemptFailed = 15,
    kNetAlreadyConnected = 16,
    kNetNewIncomingConnection = 17,
    kNetNoFreeIncomingConnections = 18,
    kNetDisconnectionNotification = 19,
    kNetConnectionLost = 20,
    kNetKeyMismatch = 21,
    kNetConnectionBanned = 22,
    kNetInvalidPassword = 23,
    kNetModifiedPacket = 26,
    kNetTimestamp = 27,
    kNetPong = 28,
    kNetNatTargetNotConnected = 69,
    kNetNatTargetUnresponsive = 70,
    kNetNatConnectionToTargetLost = 71,
    kNetNatAlreadyInProgress = 72,
    kNetNatPunchthroughFailed = 73,
    kNetNatPunchthroughSucceeded = 74,
    kNetNatTypeDetectionResult = 108,

    kNetStateUpdate = 127,
    kNetStateUpdateInitial = 128,
    kNetServerInitReply = 129,
    kNetRemoveRPCs = 130,
    kNetClientInit = 131,
    kNetProxyClientInit = 132,
    kNetProxyStateUpdate = 133,
    kNetProxyRelay = 134,
    kNetProxyMessage = 135,
    kNetProxyServerInit = 136,
    kNetConnectionTestRequest = 253,
    kNetConnectionTestReply = 254,
};

// IDs the kit makes itself from link events. A peer's data that claims one
// of them is a forgery and never reaches the engine.
bool IsKitSynthesizedMessageID(uint8_t id);

// The ID a packet is dispatched by: byte 0, or byte 9 when byte 0 is the
// time-stamp prefix and the packet is longer than 9 bytes.
inline uint8_t NetPacketMessageID(const uint8_t* data, size_t length)
{
    if (length == 0)
        return 0;
    if (data[0] == kNetTimestamp && length > 9)
        return data[9];
    return data[0];
}

enum NetPriority
{
    kNetHighPriority = 1,
    kNetMediumPriority = 2,
    kNetLowPriority = 3,
};

enum NetReliability
{
    kNetUnreliable = 0,
    kNetUnreliableSequenced = 1,
    kNetReliable = 2,
    kNetReliableOrdered = 3,
    kNetReliableSequenced = 4,
};

// An IPv4 address with its port. The address is kept in network byte order
// as the socket layer has it. Comparisons ignore the index.
struct NetAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;
    uint16_t index = 0xFFFF;

    static NetAddress Unassigned() { return NetAddress(); }
    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }
    bool operator==(const NetAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const NetAddress& o) const { return !(*this == o); }

    // Dotted text; with the port "a.b.c.d:port".
    std::string ToString(bool withPort = true) const;
    // A dotted IPv4 text; false (nothing changed) for anything else.
    bool SetIP(const char* dotted);
    // The four octets in the order they go out on the wire.
    void Octets(uint8_t out[4]) const;
    void SetOctets(const uint8_t in[4]);
};

// A peer's 64-bit identity, made at random when the peer starts.
struct NetGUID
{
    uint64_t g = ~uint64_t(0);
    bool operator==(const NetGUID& o) const { return g == o.g; }
    bool operator!=(const NetGUID& o) const { return g != o.g; }
    bool IsUnassigned() const { return g == ~uint64_t(0); }
    std::string ToString() const;
};

// One received packet. The bytes live right behind the record.
struct NetPacket
{
    NetAddress systemAddress;
    NetGUID guid;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
};

NetPacket* AllocateNetPacket(const uint8_t* data, size_t length, const NetAddress& from, const NetGUID& guid);
void FreeNetPacket(NetPacket* packet);

// The kit's clock: monotonic milliseconds. Tests install their own.
typedef uint64_t (*NetClockFunction)();
uint64_t NetTimeMS();
void SetNetClock(NetClockFunction clock);
