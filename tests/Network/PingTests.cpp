/*
 * Tests the ICMP checksum, the echo packet, the ping thread and the listing of interface
 * addresses. The fixture installs FakeCalls in place of the system calls, so a test scripts a
 * refused socket or a timed-out reply through flags and then reads back what was sent or closed.
 * Run starts PingThreadMain on a PingTime, joins it, and returns the done flag with the time,
 * where -1 stands for failure. The last test pings loopback without the fixture.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <thread>
#include <vector>

#include "Runtime/Network/Ping.h"
#include "tests/Support/LogCapture.h"

TEST(Ping, ChecksumOfTheRFCExampleAndTheEchoRequest)
{
    const uint8_t example[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    // The 16-bit words 0001, f203, f4f5 and f6f7 add up to 2ddf0; folding the carry gives ddf2,
    // whose complement is 220d. Comparing the bytes in memory rather than the number keeps the
    // check independent of the host's byte order.
    const uint16_t sum = IcmpChecksum(example, sizeof example);
    uint8_t bytes[2];
    std::memcpy(bytes, &sum, 2);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[1], 0x0d);
    uint8_t request[64];
    BuildIcmpEchoRequest(request);
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(request[1], 0);
    EXPECT_EQ(request[4] | request[5] | request[6] | request[7], 0);
    for (int i = 8; i < 63; ++i)
        EXPECT_EQ(request[i], 'X') << i;
    EXPECT_EQ(request[63], 0);
    // A packet with its checksum in place sums to zero.
    EXPECT_EQ(IcmpChecksum(request, 64), 0);
}

inline namespace ping_tests
{
    struct FakeCalls : PingSystemCalls
    {
        bool openFails = false;
        bool receiveTimesOut = false;
        int closes = 0;
        std::vector<uint8_t> sent;
        std::vector<ifaddrs> interfaces;
        std::vector<sockaddr_in> addresses;
        std::vector<std::string> names;

        int OpenIcmpSocket() override
        {
            if (openFails)
            {
                errno = EACCES;
                return -1;
            }
            return 42;
        }
        bool SetReceiveTimeout(int, int) override { return true; }
        bool Connect(int, const std::string&) override { return true; }
        ssize_t Send(int, const void* data, size_t length) override
        {
            sent.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
            return ssize_t(length);
        }
        ssize_t Receive(int, void* data, size_t length) override
        {
            if (receiveTimesOut)
            {
                errno = EAGAIN;
                return -1;
            }
            std::memset(data, 0, length);
            return 64;
        }
        bool Close(int) override
        {
            ++closes;
            return true;
        }
        void Add(const char* name, const char* ip, bool up = true, int family = AF_INET)
        {
            names.push_back(name);
            sockaddr_in a{};
            a.sin_family = sa_family_t(family);
            // The address is parsed as IPv4 even for an AF_INET6 entry, so only the family field
            // can tell such an entry apart.
            inet_pton(AF_INET, ip, &a.sin_addr);
            addresses.push_back(a);
            ifaddrs i{};
            i.ifa_flags = up ? IFF_UP : 0;
            interfaces.push_back(i);
        }
        int GetInterfaces(ifaddrs** list) override
        {
            for (size_t i = 0; i < interfaces.size(); ++i)
            {
                // The list is linked here and not in Add, because a later push_back can move the
                // vectors' elements and leave earlier pointers dangling. The vectors keep
                // ownership, which is why FreeInterfaces does nothing.
                interfaces[i].ifa_name = names[i].data();
                interfaces[i].ifa_addr = reinterpret_cast<sockaddr*>(&addresses[i]);
                interfaces[i].ifa_next = i + 1 < interfaces.size() ? &interfaces[i + 1] : nullptr;
            }
            *list = interfaces.empty() ? nullptr : &interfaces[0];
            return 0;
        }
        void FreeInterfaces(ifaddrs*) override {}
    };

    struct PingWithFakes : ::testing::Test
    {
        FakeCalls calls;
        void SetUp() override { SetPingSystemCalls(&calls); }
        // The fake is a member of the fixture and dies with it, so its pointer must not stay
        // installed.
        void TearDown() override { SetPingSystemCalls(nullptr); }

        // Runs a ping on its own thread; the test keeps its own reference.
        std::pair<bool, int> Run(const char* ip)
        {
            PingTime* ping = new PingTime(ip);
            // Taken before the thread starts, so that the object is still there for the reads
            // after the join.
            ping->Retain();
            std::thread thread(PingThreadMain, ping);
            thread.join();
            const std::pair<bool, int> result(ping->GetIsDone(), ping->GetTime());
            ping->Release();
            return result;
        }
    };
}

TEST_F(PingWithFakes, EveryWayOutEndsTheWait)
{
    const std::pair<bool, int> answered = Run("127.0.0.1");
    EXPECT_TRUE(answered.first);
    EXPECT_GE(answered.second, 0);
    EXPECT_EQ(calls.sent.size(), 64u);
    calls.receiveTimesOut = true;
    EXPECT_EQ(Run("127.0.0.1"), std::make_pair(true, -1));
    calls.openFails = true;
    const int closesBefore = calls.closes;
    EXPECT_EQ(Run("127.0.0.1"), std::make_pair(true, -1));
    EXPECT_EQ(calls.closes, closesBefore);
    LogCapture log;
    // openFails is still set, so -1 alone would not show why this ping failed; the log line does.
    EXPECT_EQ(Run(""), std::make_pair(true, -1));
    EXPECT_TRUE(log.Contains("No IP present in PingTime structure."));
}

TEST_F(PingWithFakes, InterfaceAddressesSkipLoopbackAndStopAtTen)
{
    char out[10][16];
    calls.Add("lo", "127.0.0.1");
    EXPECT_EQ(GetInterfaceIPv4Addresses(out), 0);
    // The buffer starts uninitialised, so this zero was written by the call: an empty result still
    // ends the first entry.
    EXPECT_EQ(out[0][0], 0);
    calls.Add("down", "10.1.1.1", false);
    calls.Add("six", "10.1.1.2", true, AF_INET6);
    for (int i = 0; i < 12; ++i)
        calls.Add("eth", ("192.0.2." + std::to_string(i + 1)).c_str());
    EXPECT_EQ(GetInterfaceIPv4Addresses(out), 10);
    EXPECT_STREQ(out[0], "192.0.2.1");
    EXPECT_STREQ(out[9], "192.0.2.10");
}

TEST(Ping, ALivePingOfLoopbackEnds)
{
    // Where ICMP sockets are not allowed the ping ends with -1; either way it ends.
    PingTime* ping = new PingTime("127.0.0.1");
    ping->Retain();
    std::thread thread(PingThreadMain, ping);
    thread.join();
    EXPECT_TRUE(ping->GetIsDone());
    EXPECT_GE(ping->GetTime(), -1);
    ping->Release();
}
