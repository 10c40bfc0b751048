#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "Runtime/Threads/Mutex.h"

struct ifaddrs;

// One ping, shared by the thread that measures it and whoever asked. Every
// field is read and written under the record's mutex; the last Release
// destroys it.
class PingTime
{
public:
    explicit PingTime(const std::string& ip);

    int GetTime();
    bool GetIsDone();
    std::string GetIP();
    void SetTime(int time);
    void SetIsDone(bool done);
    void Retain();
    void Release();

private:
    ~PingTime() = default;
    int m_Time = -1;
    bool m_IsDone = false;
    std::string m_IP;
    int m_References = 1;
    Mutex m_Mutex;
};

// The operating system calls the ping and the interface list make; tests
// install fakes.
class PingSystemCalls
{
public:
    virtual ~PingSystemCalls() = default;
    virtual int OpenIcmpSocket();
    virtual bool SetReceiveTimeout(int socket, int seconds);
    virtual bool Connect(int socket, const std::string& ip);
    virtual ssize_t Send(int socket, const void* data, size_t length);
    virtual ssize_t Receive(int socket, void* data, size_t length);
    virtual bool Close(int socket);
    virtual int GetInterfaces(ifaddrs** list);
    virtual void FreeInterfaces(ifaddrs* list);
};
void SetPingSystemCalls(PingSystemCalls* calls);

// The thread body: measures one echo time into the record and releases the
// reference it was given.
void PingThreadMain(PingTime* ping);

// The Internet checksum (RFC 1071) of the bytes, in the bytes' own order.
uint16_t IcmpChecksum(const uint8_t* data, size_t length);
// The 64-byte echo request, its checksum filled in.
void BuildIcmpEchoRequest(uint8_t out[64]);

// The host's IPv4 addresses as text, at most 10 of 16 characters each; the
// loopback address does not count. Returns how many were filled.
int GetInterfaceIPv4Addresses(char out[10][16]);
