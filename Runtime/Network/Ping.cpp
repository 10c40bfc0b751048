/*
 * Measures the round trip of one ICMP echo and lists the host's IPv4 addresses. The requester and
 * the measuring thread share a reference-counted PingTime: PingThreadMain stores the time, marks
 * it done and gives up its reference, while the requester polls. A failed ping is a time of -1
 * with the done mark set. System calls go through gCalls, so they can be replaced.
 */
#include "Runtime/Network/Ping.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "Runtime/Network/Kit/NetTypes.h"
#include "Runtime/Utilities/LogAssert.h"

PingTime::PingTime(const std::string& ip) : m_IP(ip) {}

int PingTime::GetTime()
{
    MutexAutoLock lock(m_Mutex);
    return m_Time;
}

bool PingTime::GetIsDone()
{
    MutexAutoLock lock(m_Mutex);
    return m_IsDone;
}

std::string PingTime::GetIP()
{
    MutexAutoLock lock(m_Mutex);
    return m_IP;
}

void PingTime::SetTime(int time)
{
    MutexAutoLock lock(m_Mutex);
    m_Time = time;
}

void PingTime::SetIsDone(bool done)
{
    MutexAutoLock lock(m_Mutex);
    m_IsDone = done;
}

// The count starts at 1 and PingThreadMain gives up one reference, so a requester who wants the
// result must hold a second one before the thread starts.
void PingTime::Retain()
{
    MutexAutoLock lock(m_Mutex);
    ++m_References;
}

void PingTime::Release()
{
    m_Mutex.Lock();
    const bool last = --m_References == 0;
    // Unlocked before the delete, since the mutex is a member of the object that goes.
    m_Mutex.Unlock();
    if (last)
        delete this;
}

int PingSystemCalls::OpenIcmpSocket() { return socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP); }

bool PingSystemCalls::SetReceiveTimeout(int s, int seconds)
{
    timeval tv{seconds, 0};
    return setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

bool PingSystemCalls::Connect(int s, const std::string& ip)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // inet_pton takes numeric addresses only and sets no errno for malformed text, so EINVAL is
    // set for the message the caller prints.
    if (inet_pton(AF_INET, ip.c_str(), &to.sin_addr) != 1)
    {
        errno = EINVAL;
        return false;
    }
    return connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
}

ssize_t PingSystemCalls::Send(int s, const void* data, size_t length) { return send(s, data, length, 0); }
ssize_t PingSystemCalls::Receive(int s, void* data, size_t length) { return recv(s, data, length, 0); }
bool PingSystemCalls::Close(int s) { return close(s) == 0; }
int PingSystemCalls::GetInterfaces(ifaddrs** list) { return getifaddrs(list); }
void PingSystemCalls::FreeInterfaces(ifaddrs* list) { freeifaddrs(list); }

namespace
{
    PingSystemCalls gSystemCalls;
    PingSystemCalls* gCalls = &gSystemCalls;

    void SystemError(const char* message)
    {
        std::fprintf(stderr, "%s: %s\n", message, std::strerror(errno));
    }

    // Every way out records a finished ping: a requester never waits for ever.
    void Finish(PingTime* ping, int time)
    {
        // The time goes in before the done mark, so whoever sees done reads the final time. The
        // release comes last because it may destroy the record.
        ping->SetTime(time);
        ping->SetIsDone(true);
        ping->Release();
    }
}

void SetPingSystemCalls(PingSystemCalls* calls) { gCalls = calls ? calls : &gSystemCalls; }

uint16_t IcmpChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        uint16_t word;
        std::memcpy(&word, data + i, 2);
        sum += word;
    }
    if (i < length)
    {
        uint16_t last = 0;
        std::memcpy(&last, data + i, 1);
        sum += last;
    }
    // Folds the carries back in, twice because the first fold can carry again: 0x1FFFF gives
    // 0x10000, then 0x10001, whose low half 0x0001 is inverted to 0xFFFE.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return uint16_t(~sum);
}

void BuildIcmpEchoRequest(uint8_t out[64])
{
    std::memset(out, 0, 64);
    out[0] = 8;
    std::memset(out + 8, 'X', 55);
    // The checksum field must be 0 while the sum is taken, and still is from the memset. Byte 63
    // stays 0 as well, since the fill covers bytes 8 to 62.
    const uint16_t checksum = IcmpChecksum(out, 64);
    std::memcpy(out + 2, &checksum, 2);
}

void PingThreadMain(PingTime* ping)
{
    ping->SetTime(-1);
    ping->SetIsDone(false);
    const std::string ip = ping->GetIP();
    if (ip.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        Finish(ping, -1);
        return;
    }
    const int s = gCalls->OpenIcmpSocket();
    if (s < 0)
    {
        SystemError("Ping: Error creating socket");
        Finish(ping, -1);
        return;
    }
    auto fail = [&](const char* message) {
        // Reported before the close, which could overwrite errno.
        SystemError(message);
        gCalls->Close(s);
        Finish(ping, -1);
    };
    // Without the one-second limit a lost reply would block the thread in Receive.
    if (!gCalls->SetReceiveTimeout(s, 1))
        return fail("Ping: Error setting socket options");
    if (!gCalls->Connect(s, ip))
        return fail("Ping: Error during connect");
    uint8_t request[64];
    BuildIcmpEchoRequest(request);
    const uint64_t start = NetTimeMS();
    if (gCalls->Send(s, request, sizeof request) < ssize_t(sizeof request))
        return fail("Ping: Error sending ICMP packet");
    uint8_t reply[64];
    const ssize_t got = gCalls->Receive(s, reply, sizeof reply);
    // A timeout or receive error keeps this -1 and goes on to the common close below.
    int result = -1;
    if (got < 0)
        SystemError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    else if (got == 0)
    {
        PrintConsoleMessage("Ping: Nothing to receive\n");
        gCalls->Close(s);
        Finish(ping, -1);
        return;
    }
    else
        result = int(NetTimeMS() - start);
    if (!gCalls->Close(s))
        SystemError("Ping: Error closing socket");
    Finish(ping, result);
}

int GetInterfaceIPv4Addresses(char out[10][16])
{
    std::memset(out, 0, 10 * 16);
    ifaddrs* list = nullptr;
    if (gCalls->GetInterfaces(&list) != 0)
    {
        SystemError("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* i = list; i && count < 10; i = i->ifa_next)
    {
        if (i->ifa_addr == nullptr || !(i->ifa_flags & IFF_UP) || i->ifa_addr->sa_family != AF_INET)
            continue;
        const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        // The text goes into the next open slot, and count moves on only for an address that
        // stays, so the next one overwrites a skipped entry.
        if (inet_ntop(AF_INET, &address->sin_addr, out[count], 16) == nullptr)
        {
            PrintConsoleMessage("%s: inet_ntop failed!\n", i->ifa_name ? i->ifa_name : "");
            continue;
        }
        // The loopback address is no use to anyone else: the next one takes its place.
        if (std::strcmp(out[count], "127.0.0.1") != 0)
            ++count;
    }
    // A loopback address that came last still stands in the open slot. With 10 filled there is no
    // open slot to clear.
    if (count < 10)
        std::memset(out[count], 0, 16);
    gCalls->FreeInterfaces(list);
    return count;
}
