/*
 * Pins down the exact addresses, block counts and ownership answers of the engine's allocators.
 * BlockArena comes first, then TemporaryAllocator bumping through such an arena, engine_allocator
 * choosing between a given allocator and the default one, and finally MemoryPool with its
 * fixed-size blocks carved from bubbles. Most tests compare raw pointers, so a change in rounding,
 * block choice or free-list order shows up here even when the memory handed out would still be
 * usable.
 */
#include "Runtime/Allocator/BlockArena.h"
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Allocator/TemporaryAllocator.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>

TEST(BlockArena, SmallRequestsAreFourByteAligned)
{
    BlockArena arena(0x20000);
    uint8_t* a = static_cast<uint8_t*>(arena.Allocate(1, 4));
    uint8_t* b = static_cast<uint8_t*>(arena.Allocate(3, 4));
    uint8_t* c = static_cast<uint8_t*>(arena.Allocate(4, 4));
    EXPECT_EQ(a + 4, b);
    EXPECT_EQ(b + 4, c);
    EXPECT_EQ(1, arena.GetBlockCount());
}

TEST(BlockArena, OversizeRequestGetsExactBlockAndNextRequestOpensAnother)
{
    // The 16 bytes leave 240 free in the first block, yet the request for 4 bytes after the big
    // one opens a third block. Only the last block is tried, and the big one is exactly full with
    // its 1000 bytes.
    BlockArena arena(256);
    arena.Allocate(16, 4);
    void* big = arena.Allocate(1000, 4);
    ASSERT_EQ(2, arena.GetBlockCount());
    EXPECT_EQ(1000u, arena.GetLastBlock()->blockSize);
    EXPECT_EQ(big, arena.GetLastBlock()->blockStart);

    void* next = arena.Allocate(4, 4);
    EXPECT_EQ(3, arena.GetBlockCount());
    EXPECT_EQ(256u, arena.GetLastBlock()->blockSize);
    EXPECT_EQ(next, arena.GetLastBlock()->blockStart);
}

TEST(BlockArena, StrictAlignmentFitsInItsOwnBlock)
{
    // A 256-byte alignment can push the start well into a block, so a block of just 200 bytes
    // could be too short. The end of the request is therefore checked against the block's end as
    // well as its start against the alignment.
    BlockArena arena(64);
    arena.Allocate(1, 4);
    uint8_t* p = static_cast<uint8_t*>(arena.Allocate(200, 256));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 256);
    const BlockArena::BlockNode* last = arena.GetLastBlock();
    EXPECT_LE(p + 200, last->blockStart + last->blockSize);
}

TEST(BlockArena, RequestBeyondA32BitBlockIsRefused)
{
    LogCapture log;
    BlockArena arena(64);
    arena.Allocate(8, 4);
    // Cut to 32 bits this size is 15, which would seem to fit the 64-byte block. SIZE_MAX is the
    // other trap: rounded up to a multiple of four it wraps to 0.
    const size_t tooLarge = size_t(UINT32_MAX) + 16;
    for (size_t size : {tooLarge, SIZE_MAX})
        EXPECT_EQ(nullptr, arena.Allocate(size, 4));
    // One message for each refused request.
    EXPECT_EQ(2u, log.Get().size());
    // Nothing was added, and the block in use still hands out memory inside itself.
    ASSERT_EQ(1, arena.GetBlockCount());
    uint8_t* p = static_cast<uint8_t*>(arena.Allocate(8, 4));
    const BlockArena::BlockNode* block = arena.GetLastBlock();
    EXPECT_EQ(block->blockStart + 8, p);
}

TEST(BlockArena, ResetKeepsFirstBlockOrFreesAll)
{
    BlockArena arena(0x20000);
    arena.Reset(false); // an empty arena stays empty
    EXPECT_EQ(0, arena.GetBlockCount());

    // A frame of more than 128 KB adds blocks.
    for (int i = 0; i < 5; ++i)
        arena.Allocate(0x10000, 4);
    // Each block of 0x20000 bytes holds two requests of 0x10000, so five requests take 2 + 2 + 1,
    // three blocks.
    ASSERT_EQ(3, arena.GetBlockCount());
    const BlockArena::BlockNode* first = arena.GetFirstBlock();
    uint8_t* start = first->blockStart;

    arena.Reset(false);
    ASSERT_EQ(1, arena.GetBlockCount());
    EXPECT_EQ(start, arena.GetFirstBlock()->blockStart);
    // The kept block must be rewound too, or the next frame would start behind the memory of the
    // last one.
    EXPECT_EQ(start, arena.GetFirstBlock()->cursor);
    EXPECT_EQ(start, arena.Allocate(8, 4));

    arena.Reset(true);
    EXPECT_EQ(0, arena.GetBlockCount());
    EXPECT_EQ(nullptr, arena.GetFirstBlock());
}

TEST(TemporaryAllocator, BumpsThroughItsArenaAndFreesNothing)
{
    BlockArena arena(1024);
    TemporaryAllocator alloc(arena);
    EXPECT_FALSE(alloc.ShouldUseDefaultAllocator(10, 0));
    EXPECT_TRUE(alloc.Owns(nullptr, 0));

    std::vector<int, engine_allocator<int>> v{engine_allocator<int>(&alloc)};
    // Growing by doubling up to 32 elements takes 63 ints in all, 252 bytes, so even with no
    // outgrown buffer reclaimed everything stays in the first 1024-byte block, the one examined
    // below.
    for (int i = 0; i < 20; ++i)
        v.push_back(i);
    EXPECT_FALSE(v.get_allocator().UsedDefaultAllocator());
    const BlockArena::BlockNode* block = arena.GetFirstBlock();
    ASSERT_NE(nullptr, block);
    EXPECT_GE(reinterpret_cast<const uint8_t*>(v.data()), block->blockStart);
    EXPECT_LT(reinterpret_cast<const uint8_t*>(v.data()), block->cursor);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(v.data()) % 4);

    uint8_t* cursor = block->cursor;
    alloc.Deallocate(v.data());
    EXPECT_EQ(cursor, block->cursor);
}

namespace
{
    // Sends requests of more than four elements to the default allocator and
    // owns only the blocks it handed out itself.
    struct SmallOnlyAllocator : BaseAllocator
    {
        // Blocks handed out and not yet freed; the entry of a freed block is set to null in place.
        std::vector<void*> mine;
        int released = 0;
        void* Allocate(size_t size) override { mine.push_back(std::malloc(size)); return mine.back(); }
        void Deallocate(void* p) override
        {
            ++released;
            // Forgetting the address matters: the default allocator may later return the same one,
            // and Owns would then claim a block that is not from here.
            for (void*& m : mine)
                if (m == p)
                    m = nullptr;
            std::free(p);
        }
        bool ShouldUseDefaultAllocator(size_t count, int) override { return count > 4; }
        bool Owns(void* p, size_t) override
        {
            for (void* m : mine)
                if (m == p)
                    return true;
            return false;
        }
    };
}

TEST(EngineAllocator, BlocksGoBackToWhereTheyCameFrom)
{
    SmallOnlyAllocator alloc;
    engine_allocator<int> a(&alloc);
    // Four is the largest count that stays here, since only counts above four are sent away.
    int* small = a.allocate(4);
    EXPECT_FALSE(a.UsedDefaultAllocator());
    EXPECT_TRUE(alloc.Owns(small, 4));
    int* big = a.allocate(100);
    EXPECT_TRUE(a.UsedDefaultAllocator());
    EXPECT_FALSE(alloc.Owns(big, 100));
    // Touches the last element, so the block must really hold all 100.
    big[99] = 1;

    a.deallocate(big, 100); // not its own: back to the default allocator
    // The flag still says default after the large request, so the two frees below can only be told
    // apart by asking Owns.
    EXPECT_EQ(0, alloc.released);
    a.deallocate(small, 4); // its own, flag or not
    EXPECT_EQ(1, alloc.released);

    // An allocator that never answers true never sets the flag.
    engine_allocator<int> plain(&gDefaultAllocator);
    plain.deallocate(plain.allocate(100), 100);
    EXPECT_FALSE(plain.UsedDefaultAllocator());
    EXPECT_EQ(&gDefaultAllocator, engine_allocator<int>(nullptr).GetAllocator());
}

TEST(MemoryPool, BlocksLeaveABubbleInAddressOrderAndReturnLifo)
{
    MemoryPool pool(true, "mempoolalloc", 56, 0x8000);
    // 32768 / 56 is 585.14, so 585 blocks fit and the rest of the bubble is unused.
    EXPECT_EQ(0x8000u / 56, pool.GetBlocksPerBubble());
    uint8_t* a = static_cast<uint8_t*>(pool.Allocate());
    uint8_t* b = static_cast<uint8_t*>(pool.Allocate());
    EXPECT_EQ(a + 56, b);

    pool.Deallocate(a);
    pool.Deallocate(b);
    // The block freed last comes back first: b, then a.
    EXPECT_EQ(b, pool.Allocate());
    EXPECT_EQ(a, pool.Allocate());
    pool.Deallocate(nullptr); // ignored
    // With both freed blocks reused, the next one is the third of the bubble, at 2 * 56 = 112. A
    // null put on the free list would have come out here instead.
    EXPECT_EQ(a + 112, pool.Allocate());
}

TEST(MemoryPool, TinyBlocksAreRaisedToHoldTheLink)
{
    // A free block stores the pointer to the next free one in itself, so 2 bytes are too few. With
    // 8-byte pointers the block size becomes 8 and the 64-byte bubble holds 8 blocks.
    MemoryPool pool(true, "tiny", 2, 64);
    const uint32_t size = sizeof(void*);
    EXPECT_EQ(size, pool.GetBlockSize());
    EXPECT_EQ(64u / size, pool.GetBlocksPerBubble());
    std::vector<uint8_t*> blocks;
    for (uint32_t i = 0; i < pool.GetBlocksPerBubble(); ++i)
        blocks.push_back(static_cast<uint8_t*>(pool.Allocate()));
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i - 1] + size, blocks[i]);
    EXPECT_EQ(1u, pool.GetBubbleCount());
    EXPECT_NE(nullptr, pool.Allocate()); // a second bubble
    EXPECT_EQ(2u, pool.GetBubbleCount());
}

TEST(MemoryPool, OversizeRequestIsNullAndLeavesFreeListAlone)
{
    LogCapture log;
    MemoryPool pool(true, "mempoolalloc", 20, 0x8000);
    void* first = pool.Allocate(20);
    pool.Deallocate(first);
    EXPECT_EQ(nullptr, pool.Allocate(21));
    EXPECT_EQ(1, log.CountOf("requested larger amount than block size!"));
    // A smaller request gets a whole block, and the refused one has not taken the free block off
    // the list.
    EXPECT_EQ(first, pool.Allocate(1));
}

TEST(MemoryPool, UsableAfterDeallocateAll)
{
    MemoryPool pool(true, "Remapper pool", 24, 0x4000);
    for (int i = 0; i < 1000; ++i)
        pool.Allocate();
    // A bubble holds 16384 / 24 = 682 blocks, so 1000 of them need two.
    EXPECT_EQ(2u, pool.GetBubbleCount());
    pool.DeallocateAll();
    EXPECT_EQ(0u, pool.GetBubbleCount());
    void* p = pool.Allocate();
    EXPECT_NE(nullptr, p);
    EXPECT_EQ(1u, pool.GetBubbleCount());
    // Fills the whole block, link included, to show that the new bubble's memory is really there.
    memset(p, 0xab, 24);
}

TEST(MemoryPool, BubbleSmallerThanBlockStillHoldsOne)
{
    MemoryPool pool(true, "odd", 64, 16);
    // 16 / 64 rounds down to no blocks at all; the count is raised to one, so each allocation
    // below needs a bubble of its own.
    EXPECT_EQ(1u, pool.GetBlocksPerBubble());
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    EXPECT_NE(nullptr, a);
    EXPECT_NE(nullptr, b);
    EXPECT_NE(a, b);
}
