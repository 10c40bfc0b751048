/*
 * Checks the bit stream's exact wire layout, the parsing of RPC packets, and live connections
 * between two peers. The stream and parser tests need no network: they compare bytes or pass a
 * buffer straight to ProcessRPCPacket. The connection tests share LoopbackPair, which starts both
 * peers; Connect then completes the handshake and Next polls until a packet comes out. Nothing
 * runs unless it is polled, so each wait has to service both ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "Runtime/Network/Kit/NetPeer.h"
#include "tests/Support/LogCapture.h"

inline namespace network_kit_tests
{
    // Includes the last partial byte, whose unused low bits the expected values below show as
    // zero.
    std::vector<uint8_t> Bytes(const NetBitStream& s) { return {s.GetData(), s.GetData() + s.GetNumberOfBytesUsed()}; }
}

TEST(NetBitStream, FieldsAreBigEndianMostSignificantBitFirstWithoutAlignment)
{
    NetBitStream s;
    s.WriteBit(true);
    s.WriteU32(0x01020304);
    s.WriteU16(0xABCD);
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 49u);
    // The leading bit shifts everything by one: 1 plus the top seven bits of 0x01 gives 0x80, then
    // the last bit of 0x01 plus the top of 0x02 gives 0x81. The 49 bits end in a seventh byte
    // holding only the final 1 of 0xCD, so 0x80.
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0x80, 0x81, 0x01, 0x82, 0x55, 0xE6, 0x80}));
    bool bit = false;
    uint32_t u = 0;
    uint16_t h = 0;
    ASSERT_TRUE(s.ReadBit(bit));
    ASSERT_TRUE(s.ReadU32(u));
    ASSERT_TRUE(s.ReadU16(h));
    EXPECT_TRUE(bit);
    EXPECT_EQ(u, 0x01020304u);
    EXPECT_EQ(h, 0xABCDu);
    // Past the end: fails and leaves the output alone.
    EXPECT_FALSE(s.ReadBit(bit));
    uint8_t b = 0x5A;
    EXPECT_FALSE(s.ReadU8(b));
    EXPECT_EQ(b, 0x5A);
}

TEST(NetBitStream, RightAlignedBitsPutTheLastPartialByteInItsLowBits)
{
    // A 10-bit value 0x2F5: bits 7..0 (0xF5) first, then bits 9..8 (0b10).
    const uint16_t value = 0x2F5;
    uint8_t raw[2];
    // On a little-endian host this gives 0xF5, 0x02. The two leftover bits are taken from the low
    // end of 0x02 and written at the top of the next stream byte, hence 0x80.
    std::memcpy(raw, &value, 2);
    NetBitStream s;
    s.WriteBits(raw, 10);
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0xF5, 0x80}));
    uint8_t back[2] = {0, 0};
    ASSERT_TRUE(s.ReadBits(back, 10));
    uint16_t read = 0;
    std::memcpy(&read, back, 2);
    EXPECT_EQ(read, value);
}

TEST(NetBitStream, StringsAreRefusedPastTheirMaximum)
{
    NetBitStream s;
    EXPECT_TRUE(s.WriteString("h\xC3\xA9llo"));
    EXPECT_FALSE(s.WriteString(std::string(10, 'x'), 9));
    std::string text;
    // The string is six bytes long, over the limit of 3. The failed read must put the offset back
    // to the start, or the retry below would begin after the length.
    EXPECT_FALSE(s.ReadString(text, 3));
    EXPECT_EQ(s.GetReadOffset(), 0u);
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, "h\xC3\xA9llo");
    // A length that claims more bytes than there are.
    NetBitStream cut;
    cut.WriteU16(40);
    cut.WriteU8('a');
    EXPECT_FALSE(cut.ReadString(text));
}

TEST(NetBitStream, AddressesGoOutInvertedWithTheirPort)
{
    NetAddress a;
    ASSERT_TRUE(a.SetIP("127.0.0.1"));
    a.port = 0x1234;
    NetBitStream s;
    WriteNetAddress(s, a);
    // Each address byte is inverted, 7F 00 00 01 becoming 80 FF FF FE, while the port goes out as
    // it is, high byte first; 0x1234 is 4660 in decimal.
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0x80, 0xFF, 0xFF, 0xFE, 0x12, 0x34}));
    NetAddress b;
    ASSERT_TRUE(ReadNetAddress(s, b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.ToString(), "127.0.0.1:4660");
    EXPECT_FALSE(ReadNetAddress(s, b));
}

TEST(NetKit, SynthesizedMessageIDsAndDispatchByte)
{
    for (int id : {14, 15, 19, 20, 23, 26, 28, 69, 74, 108})
        EXPECT_TRUE(IsKitSynthesizedMessageID(uint8_t(id))) << id;
    for (int id : {1, 11, 13, 24, 25, 27, 68, 75, 107, 127, 135})
        EXPECT_FALSE(IsKitSynthesizedMessageID(uint8_t(id))) << id;
    // ID 27 is followed by eight bytes of time stamp, and the real ID comes after them. With nine
    // bytes there is no tenth to look at, so 27 itself is returned; adding 127 makes that the
    // answer.
    std::vector<uint8_t> nine = {27, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(NetPacketMessageID(nine.data(), nine.size()), 27);
    nine.push_back(127);
    EXPECT_EQ(NetPacketMessageID(nine.data(), nine.size()), 127);
}

TEST(NetKit, MalformedRPCPacketsAreRefusedWithAReason)
{
    // The peer is never started, as ProcessRPCPacket works on the buffer alone.
    std::unique_ptr<NetPeer> peer(CreateEnetPeer());
    int calls = 0;
    peer->RegisterRPC("Hit", [&](const NetRPCParameters&) { ++calls; });
    NetBitStream params;
    params.WriteU32(7);
    NetBitStream good;
    ASSERT_TRUE(NetPeer::WriteRPCPacket(good, "Hit", &params, nullptr));
    std::vector<uint8_t> bytes = Bytes(good);
    const NetAddress from;
    // A null result means the call was handled; otherwise the result is the text of the reason.
    EXPECT_EQ(peer->ProcessRPCPacket(bytes.data(), bytes.size(), from), nullptr);
    EXPECT_EQ(calls, 1);
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_NE(peer->ProcessRPCPacket(bytes.data(), cut, from), nullptr) << cut;
    NetBitStream unknown;
    NetPeer::WriteRPCPacket(unknown, "Miss", nullptr, nullptr);
    std::vector<uint8_t> u = Bytes(unknown);
    const char* error = peer->ProcessRPCPacket(u.data(), u.size(), from);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("Miss"), std::string::npos);
    // A bit count far beyond the bytes.
    bytes[5 + 0] = 0x7F;
    EXPECT_NE(peer->ProcessRPCPacket(bytes.data(), bytes.size(), from), nullptr);
    // Still 1 from the good packet: no refused packet reached the handler.
    EXPECT_EQ(calls, 1);
}

inline namespace network_kit_tests
{
    // Two ENet peers on 127.0.0.1; every wait is a bounded number of polls.
    struct LoopbackPair : ::testing::Test
    {
        std::unique_ptr<NetPeer> server{CreateEnetPeer()};
        std::unique_ptr<NetPeer> client{CreateEnetPeer()};
        uint16_t port = 0;

        void SetUp() override
        {
            ASSERT_TRUE(server->Startup(4, 30, 0, "127.0.0.1"));
            server->SetMaximumIncomingConnections(4);
            ASSERT_TRUE(client->Startup(1, 30, 0, "127.0.0.1"));
            // The port is read back from the running peer instead of being fixed in the test.
            port = server->GetInternalAddress().port;
            ASSERT_NE(port, 0);
        }

        // Polls both peers until `peer` hands out a packet (RPC packets are
        // handled on the way) or the polls run out.
        std::vector<uint8_t> Next(NetPeer& peer, NetAddress* from = nullptr, int polls = 400)
        {
            for (int i = 0; i < polls; ++i)
            {
                // The peer not being read is serviced too, since a handshake or delivery needs
                // both ends to make progress. Its own packets stay queued for a later Next.
                NetPeer& other = &peer == server.get() ? *client : *server;
                other.Service();
                if (NetPacket* p = peer.ReceiveHandlingRPCs())
                {
                    // The bytes are copied out first because the packet is given back before
                    // returning.
                    std::vector<uint8_t> data(p->data, p->data + p->length);
                    if (from)
                        *from = p->systemAddress;
                    peer.DeallocatePacket(p);
                    return data;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // An empty result means the polls ran out, after at least 2 seconds with the default
            // 400; it matches none of the expected packets.
            return {};
        }

        // Expects the handshake event on both sides and takes each off its queue, so later reads
        // start with the test's own traffic. A failed ASSERT here leaves only this function, not
        // the calling test.
        void Connect(const char* password = "")
        {
            ASSERT_TRUE(client->Connect("127.0.0.1", port, password, int(std::strlen(password)), 12, 500));
            EXPECT_EQ(Next(*server), std::vector<uint8_t>{kNetNewIncomingConnection});
            EXPECT_EQ(Next(*client), std::vector<uint8_t>{kNetConnectionAccepted});
        }
    };
}

TEST_F(LoopbackPair, ConnectExchangeATimeStampedRPCAndDisconnect)
{
    Connect();
    const NetAddress serverAddress = server->GetInternalAddress();
    EXPECT_TRUE(client->IsConnected(serverAddress));
    EXPECT_EQ(server->NumberOfConnections(), 1);

    NetRPCParameters got;
    std::vector<uint8_t> input;
    int calls = 0;
    server->RegisterRPC("Hit", [&](const NetRPCParameters& p) {
        ++calls;
        got = p;
        // Bits are rounded up to whole bytes: 33 bits give (33 + 7) / 8 = 5.
        input.assign(p.input, p.input + (p.numberOfBitsOfData + 7) / 8);
    });
    NetBitStream params;
    params.WriteU32(42);
    params.WriteBit(true);
    const uint64_t stamp = 123456789012ull;
    ASSERT_TRUE(client->CallRPC("Hit", &params, kNetHighPriority, kNetReliableOrdered, 0, serverAddress, &stamp));
    // Next would not do here: an RPC is handled inside ReceiveHandlingRPCs and never handed out,
    // so the loop watches the call count instead.
    for (int i = 0; i < 400 && calls == 0; ++i)
    {
        client->Service();
        EXPECT_EQ(server->ReceiveHandlingRPCs(), nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(got.remoteTimestamp, stamp);
    EXPECT_EQ(got.numberOfBitsOfData, 33u);
    // 42 fills four bytes, high byte first, and the single true bit lands at the top of the fifth.
    EXPECT_EQ(input, (std::vector<uint8_t>{0, 0, 0, 42, 0x80}));
    EXPECT_STREQ(got.functionName, "Hit");
    EXPECT_EQ(got.sender.port, client->GetInternalAddress().port);

    client->CloseConnection(serverAddress, true);
    EXPECT_EQ(Next(*server), std::vector<uint8_t>{kNetDisconnectionNotification});
}

TEST_F(LoopbackPair, PeersCannotForgeLinkEventsOrSendEmptyPackets)
{
    Connect();
    LogCapture log;
    const NetAddress serverAddress = server->GetInternalAddress();
    const uint8_t forged19[] = {kNetDisconnectionNotification};
    // The forged ID sits in the tenth byte, behind 27 and its eight stamp bytes, so a check of the
    // first byte alone would miss it.
    const uint8_t stamped23[] = {27, 0, 0, 0, 0, 0, 0, 0, 1, kNetInvalidPassword, 5};
    const uint8_t real[] = {130, 1, 2};
    ASSERT_TRUE(client->Send(forged19, 1, kNetHighPriority, kNetReliableOrdered, 0, serverAddress));
    ASSERT_TRUE(client->Send(stamped23, sizeof stamped23, kNetHighPriority, kNetReliableOrdered, 0, serverAddress));
    ASSERT_TRUE(client->Send(real, sizeof real, kNetHighPriority, kNetReliableOrdered, 0, serverAddress));
    // All three were sent reliably and in order on one channel, so getting the last one first
    // shows that the two before it were dropped.
    EXPECT_EQ(Next(*server), std::vector<uint8_t>(real, real + 3));
    EXPECT_TRUE(log.Contains("claiming the connection event 19"));
    EXPECT_TRUE(log.Contains("claiming the connection event 23"));
    EXPECT_FALSE(client->Send(real, 0, kNetHighPriority, kNetReliableOrdered, 0, serverAddress));
}

TEST_F(LoopbackPair, WrongPasswordIsRefusedWith23AndTheRightOneAccepted)
{
    server->SetIncomingPassword("secret", 6);
    EXPECT_TRUE(server->HasIncomingPassword());
    // Connect returns true because the attempt could start; the password is judged by the server
    // and its answer comes as a packet.
    ASSERT_TRUE(client->Connect("127.0.0.1", port, "guess", 5, 12, 500));
    EXPECT_EQ(Next(*client), std::vector<uint8_t>{kNetInvalidPassword});
    EXPECT_EQ(server->NumberOfConnections(), 0);
    Connect("secret");
    // Longer than 255 bytes cannot start.
    const std::string tooLong(256, 'p');
    EXPECT_FALSE(client->Connect("127.0.0.1", 1, tooLong.data(), int(tooLong.size()), 12, 500));
}

TEST_F(LoopbackPair, AFullServerRefusesWith18)
{
    // Replaces the 4 set in SetUp, so the server counts as full without another client.
    server->SetMaximumIncomingConnections(0);
    ASSERT_TRUE(client->Connect("127.0.0.1", port, "", 0, 12, 500));
    EXPECT_EQ(Next(*client), std::vector<uint8_t>{kNetNoFreeIncomingConnections});
}

TEST_F(LoopbackPair, NoAnswerEndsWith15AfterTheAttempts)
{
    // A port nobody listens on: the server's, after it stopped.
    server->Shutdown(0);
    ASSERT_TRUE(client->Connect("127.0.0.1", port, "", 0, 4, 50));
    // Four attempts 50 ms apart take about 200 ms, well within the 200 polls of at least 1 second.
    // Next goes on servicing the stopped server, which has to tolerate that.
    EXPECT_EQ(Next(*client, nullptr, 200), std::vector<uint8_t>{kNetConnectionAttemptFailed});
}

TEST_F(LoopbackPair, ShutdownTellsTheOtherSide19)
{
    Connect();
    server->Shutdown(0);
    EXPECT_FALSE(server->IsActive());
    // The client learns of the shutdown through a packet, and its own connection count must have
    // dropped as well.
    EXPECT_EQ(Next(*client), std::vector<uint8_t>{kNetDisconnectionNotification});
    EXPECT_EQ(client->NumberOfConnections(), 0);
}
