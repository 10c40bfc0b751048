/*
 * Checks the packed wire form of a view ID bit by bit, and the allocator that hands out such IDs
 * in batches and tells who owns them. IDs are packed into a fresh bit stream, compared as bytes or
 * bit counts and read back; cut or reserved input has to be refused. The allocator tests rest on
 * batch arithmetic: batch b of size n covers the IDs b*n to b*n+n-1, and an allocated ID's owner
 * follows from its batch. Both halves share one rule: allocated ID 0 equals a default
 * NetworkViewID and so stands for no view.
 */
#include <gtest/gtest.h>

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/NetworkViewID.h"
#include "tests/Support/LogCapture.h"

namespace
{
    NetworkViewID Scene(UInt32 prefix, UInt32 id)
    {
        NetworkViewID v = NetworkViewID::MakeSceneID(id);
        v.SetLevelPrefix(prefix);
        return v;
    }
    std::vector<uint8_t> Packed(const NetworkViewID& id)
    {
        NetBitStream s;
        EXPECT_TRUE(id.Write(s));
        return {s.GetData(), s.GetData() + s.GetNumberOfBytesUsed()};
    }
    size_t PackedBits(const NetworkViewID& id)
    {
        NetBitStream s;
        id.Write(s);
        return s.GetNumberOfBitsUsed();
    }
}

TEST(NetworkViewID, PackedBytesAndSizes)
{
    // Two header bits 0,0, then prefix 1 in four bits (0001), then 513 in ten bits with its low
    // byte first: 00000001, then 10. Together that is 00000100 00000110.
    EXPECT_EQ(Packed(Scene(1, 513)), (std::vector<uint8_t>{0x04, 0x06}));
    EXPECT_EQ(Packed(NetworkViewID::MakeAllocatedID(0x1234)), (std::vector<uint8_t>{0x4D, 0x12}));
    EXPECT_EQ(Packed(NetworkViewID()), (std::vector<uint8_t>{0x40, 0x00}));
    // The cases sit on the edges of each form. The short one has 4 prefix and 10 ID bits for scene
    // IDs or 14 bits for allocated ones; the long one has 15 and 14, or 29. One past a short
    // limit, such as ID 1024 or prefix 16, takes 32 bits.
    struct Case { NetworkViewID id; size_t bits; } cases[] = {
        {Scene(15, 1023), 16}, {Scene(0, 1024), 32}, {Scene(16, 5), 32}, {Scene(32767, 16383), 32},
        {NetworkViewID::MakeAllocatedID(16383), 16}, {NetworkViewID::MakeAllocatedID(16384), 32},
        {NetworkViewID::MakeAllocatedID(536870911), 32},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PackedBits(c.id), c.bits) << c.id.ToString();
        NetBitStream s;
        ASSERT_TRUE(c.id.Write(s));
        s.WriteBit(true);  // a following field stays where it is
        NetworkViewID back;
        ASSERT_TRUE(back.Read(s)) << c.id.ToString();
        EXPECT_EQ(back, c.id) << c.id.ToString();
        EXPECT_EQ(s.GetNumberOfUnreadBits(), 1u);
    }
    // Values the packed form cannot hold write nothing.
    NetBitStream s;
    EXPECT_FALSE(Scene(0, 16384).Write(s));
    EXPECT_FALSE(Scene(32768, 1).Write(s));
    EXPECT_FALSE(NetworkViewID::MakeAllocatedID(536870912).Write(s));
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 0u);
}

TEST(NetworkViewID, ShortStreamsAndTheReservedFormFail)
{
    NetBitStream fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.WriteBit(false);
    NetworkViewID id = Scene(3, 9);
    EXPECT_FALSE(id.Read(fifteen));
    EXPECT_EQ(id, NetworkViewID());
    // A long header with fewer than 30 bits behind it.
    NetBitStream shortLong;
    shortLong.WriteBit(true);
    shortLong.WriteBit(false);
    for (int i = 0; i < 20; ++i)
        shortLong.WriteBit(true);
    EXPECT_FALSE(id.Read(shortLong));
    // Header 1,1: a form nothing writes; refused instead of misreading what follows.
    NetBitStream reserved;
    reserved.WriteU32(0xC0000000u);
    reserved.WriteU32(0);
    EXPECT_FALSE(id.Read(reserved));
    EXPECT_EQ(id, NetworkViewID());
    EXPECT_EQ(reserved.GetReadOffset(), 0u);
}

TEST(NetworkViewID, TextForms)
{
    EXPECT_EQ(Scene(2, 7).ToString(), "SceneID: 7 Level Prefix: 2");
    EXPECT_EQ(NetworkViewID::MakeAllocatedID(7).ToString(), "AllocatedID: 7");
}

TEST(ViewIDBatchAllocator, OwnersOnServerAndClient)
{
    ViewIDBatchAllocator server;
    EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocatedID(0)), -1);
    EXPECT_EQ(server.AllocateBatch(4), 0);
    EXPECT_EQ(server.AllocateBatch(5), 1);
    EXPECT_EQ(server.AllocateBatch(6), 2);
    EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocatedID(149)), 6);
    EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocatedID(0)), 4);
    EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocatedID(150)), -1);
    // Scene IDs do not go through the batches: 3 would lie in player 4's batch 0, yet the answer
    // is 0.
    EXPECT_EQ(server.FindOwner(Scene(1, 3)), 0);

    ViewIDBatchAllocator client;
    ASSERT_TRUE(client.Initialize(50, 100, 0, 3));
    ASSERT_TRUE(client.FeedBatch(3));
    ASSERT_TRUE(client.FeedBatch(7));
    // 360 / 50 is batch 7, which this client was fed, so its own player 3 owns it. 200 / 50 is
    // batch 4, never fed, and is answered with 0.
    EXPECT_EQ(client.FindOwner(NetworkViewID::MakeAllocatedID(360)), 3);
    EXPECT_EQ(client.FindOwner(NetworkViewID::MakeAllocatedID(200)), 0);
    EXPECT_EQ(client.FreeIDCount(), 100);
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::MakeAllocatedID(150));
    EXPECT_EQ(client.FreeIDCount(), 99);
}

TEST(ViewIDBatchAllocator, TheIDOfNoViewIsNeverHandedOut)
{
    // Batch 0 on a client and on a server's own player, also at batch size 1.
    ViewIDBatchAllocator client;
    ASSERT_TRUE(client.Initialize(50, 100, 0, 3));
    ASSERT_TRUE(client.FeedBatch(0));
    EXPECT_EQ(client.FreeIDCount(), 49);
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::MakeAllocatedID(1));
    ViewIDBatchAllocator server;
    ASSERT_TRUE(server.Initialize(1, 100, 0, 0));
    ASSERT_TRUE(server.AllocateBatchForSelf(0));
    // At size 1, batch 0 holds nothing but ID 0, so no ID is free until the second batch brings ID
    // 1.
    EXPECT_EQ(server.FreeIDCount(), 0);
    ASSERT_TRUE(server.AllocateBatchForSelf(0));
    EXPECT_EQ(server.AllocateViewID(), NetworkViewID::MakeAllocatedID(1));
    EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocatedID(1)), 0);
}

TEST(ViewIDBatchAllocator, RefusesSizesAndBatchesThatCannotBeNamed)
{
    LogCapture log;
    ViewIDBatchAllocator a;
    EXPECT_FALSE(a.Initialize(0, 100, 0, 1));
    EXPECT_FALSE(a.Initialize(-5, 100, 0, 1));
    EXPECT_EQ(a.GetBatchSize(), 50);
    EXPECT_EQ(a.FindOwner(NetworkViewID::MakeAllocatedID(77)), -1);
    ASSERT_TRUE(a.Initialize(1000, 100, 0, 1));
    EXPECT_TRUE(a.FeedBatch(536869));   // IDs up to 536869999
    // Batch 536870 would span 536870000 to 536870999, more than the 29 bits of an allocated ID can
    // hold.
    EXPECT_FALSE(a.FeedBatch(536870));  // would pass 536870911
    EXPECT_FALSE(a.FeedBatch(-1));
    EXPECT_EQ(a.GetReceivedBatches().size(), 1u);
    EXPECT_TRUE(log.Contains("refused view ID batch"));
}
