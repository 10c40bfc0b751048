/*
 * Exercises the block caches, the reader and writer that move through them, and the range checks
 * on resource images. A cache hands out a block as a begin and end pointer under a lock, and the
 * caller unlocks it when done; a reader does this for its caller and has released its block once
 * End returns. Pattern supplies bytes that follow from their index, so expected data can be
 * rebuilt anywhere. File tests put those bytes in a TempFolder, while reader tests use memory,
 * partly through SpyCache, which records the way the bytes were fetched.
 */
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // A byte depends on its index alone, so a shorter pattern is a prefix of a longer one. The i /
    // 251 term stops the values from repeating every 256 bytes: index 0 gives 0 and index 256
    // gives 1793, stored as 1. Without it, blocks whose size is a multiple of 256 would look alike
    // and a read from the wrong block would pass.
    std::vector<uint8_t> Pattern(size_t n)
    {
        std::vector<uint8_t> bytes(n);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = (uint8_t)(i * 7 + i / 251);
        return bytes;
    }

    class TempFolder
    {
    public:
        TempFolder()
        {
            // mkdtemp replaces the X's in place, so this has to be a writable array and not a
            // pointer to a literal.
            char tmpl[] = "/tmp/vexel-cache-XXXXXX";
            m_Path = mkdtemp(tmpl);
        }
        ~TempFolder() { DeleteFileOrDirectory(m_Path); }
        // Writing a name again replaces the file's content, which the test of a shrinking file
        // relies on.
        std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
        {
            std::string path = AppendPathName(m_Path, name);
            WriteBytesToFile(bytes.data(), (int)bytes.size(), path);
            return path;
        }
        const std::string& Path() const { return m_Path; }

    private:
        std::string m_Path;
    };

    // Memory with any block size that records how it is reached, so tests can
    // tell block reads from direct reads.
    class SpyCache : public CacheBase
    {
    public:
        SpyCache(std::vector<uint8_t> data, size_t blockSize) : m_Data(std::move(data)), m_BlockSize(blockSize) {}
        void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override
        {
            locked.push_back(block);
            // Both ends are clamped to the data: the last block may be short, and a block past the
            // end gives an empty range.
            size_t start = std::min(block * m_BlockSize, m_Data.size());
            *begin = m_Data.data() + start;
            *end = m_Data.data() + std::min(start + m_BlockSize, m_Data.size());
            ++lockCount;
        }
        void UnlockCacheBlock(size_t) override { --lockCount; }
        size_t GetFileLength() const override { return m_Data.size(); }
        void DirectRead(void* buffer, size_t position, size_t size) override
        {
            // Does no clamping, so position and size must lie inside the data.
            direct.push_back({position, size});
            memcpy(buffer, m_Data.data() + position, size);
        }
        size_t GetCacheBlockSize() const override { return m_BlockSize; }
        std::string GetPathName() const override { return "spy"; }

        std::vector<size_t> locked;
        std::vector<std::pair<size_t, size_t>> direct;
        // Locks minus unlocks; zero after End shows that the reader left no block locked.
        int lockCount = 0;

    private:
        std::vector<uint8_t> m_Data;
        size_t m_BlockSize;
    };
}

TEST(FileCacherRead, EvictsLeastRecentlyUsedUnlockedBlockAndGrowsWhenAllLocked)
{
    TempFolder dir;
    std::string path = dir.Write("data", Pattern(16384 * 3 + 100));
    FileCacherRead cache(path, 16384, 2);
    uint8_t *b, *e;
    for (size_t block = 0; block < 3; ++block)
    {
        // Two blocks fit. Loading block 2 must evict block 0, the one used longest ago.
        cache.LockCacheBlock(block, &b, &e);
        EXPECT_EQ(Pattern(16384 * 3)[block * 16384 + 5], b[5]);
        cache.UnlockCacheBlock(block);
    }
    EXPECT_EQ(2u, cache.GetCachedBlockCount());
    EXPECT_FALSE(cache.IsBlockCached(0));
    EXPECT_TRUE(cache.IsBlockCached(1) && cache.IsBlockCached(2));

    // Here no block is unlocked in between, so none may be evicted and the cache has to go past
    // its maximum of two.
    FileCacherRead all(path, 16384, 2);
    for (size_t block = 0; block < 3; ++block)
        all.LockCacheBlock(block, &b, &e);
    EXPECT_EQ(3u, all.GetCachedBlockCount());
    all.UnlockCacheBlock(1); // back to the maximum once a block is free
    EXPECT_EQ(2u, all.GetCachedBlockCount());
    EXPECT_FALSE(all.IsBlockCached(1));
    all.UnlockCacheBlock(0);
    all.UnlockCacheBlock(2);
}

TEST(FileCacherRead, ABlockInEvictedMemoryHoldsNothingOfTheBlockBefore)
{
    TempFolder dir;
    const std::vector<uint8_t> data = Pattern(768);
    std::string path = dir.Write("data", data);
    // With room for a single block, loading block 1 is bound to evict block 0.
    FileCacherRead cache(path, 512, 1);
    uint8_t *b, *e;
    cache.LockCacheBlock(0, &b, &e);
    cache.UnlockCacheBlock(0);
    // The short last block takes block 0's memory: past its data it holds
    // zeros, as a fresh block would, not the rest of block 0.
    cache.LockCacheBlock(1, &b, &e);
    ASSERT_EQ(256, e - b);
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 512, data.end()), std::vector<uint8_t>(b, e));
    // Reading past e stays inside the block's memory: 256 bytes of data and 256 more make up the
    // 512-byte block.
    EXPECT_EQ(std::vector<uint8_t>(256, 0), std::vector<uint8_t>(e, e + 256));
    cache.UnlockCacheBlock(1);
    cache.LockCacheBlock(0, &b, &e);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 512), std::vector<uint8_t>(b, e));
    cache.UnlockCacheBlock(0);
    EXPECT_EQ(1u, cache.GetCachedBlockCount());
}

TEST(FileCacherRead, ShortLastBlockAndReadsOfMissingFilesAreZeroFilled)
{
    TempFolder dir;
    std::string path = dir.Write("data", Pattern(40000));
    FileCacherRead cache(path, 16384, 2);
    EXPECT_EQ(40000u, cache.GetFileLength());
    EXPECT_EQ(path, cache.GetPathName());
    uint8_t *b, *e;
    cache.LockCacheBlock(2, &b, &e);
    // The file fills two blocks, 32768 bytes, and leaves 40000 - 32768 = 7232 for the third.
    EXPECT_EQ(7232, e - b);
    EXPECT_EQ(Pattern(40000)[39999], e[-1]);
    cache.UnlockCacheBlock(2);

    // The file disappears after the cache was built: the block says so and
    // holds zeros, not leftovers.
    LogCapture log;
    std::string gone = dir.Write("gone", Pattern(1000));
    FileCacherRead lost(gone, 512, 2);
    // The deletion has to follow the constructor, which learns the length: block 1 still spans
    // 1000 - 512 = 488 bytes although nothing can be read.
    DeleteFileOrDirectory(gone);
    lost.LockCacheBlock(1, &b, &e);
    ASSERT_EQ(488, e - b);
    EXPECT_EQ(std::vector<uint8_t>(488, 0), std::vector<uint8_t>(b, e));
    EXPECT_EQ(1u, log.CountContaining("Could not open file " + gone + " for read"));
    lost.UnlockCacheBlock(1);

    // The filler is not zero, so the zeros found afterwards must have been written by DirectRead.
    std::vector<uint8_t> buf(64, 0xAB);
    lost.DirectRead(buf.data(), 0, 64);
    EXPECT_EQ(std::vector<uint8_t>(64, 0), buf);

    // The file shrinks: what is still there arrives, the rest reads as zeros.
    std::string shrunk = dir.Write("shrunk", Pattern(1000));
    FileCacherRead shortRead(shrunk, 512, 2);
    dir.Write("shrunk", Pattern(600));
    std::vector<uint8_t> tail(200, 0xAB);
    // Asks for bytes 500 to 700, inside the 1000 the cache knows of. The file now ends at 600, so
    // 100 bytes arrive and 100 are zeros.
    shortRead.DirectRead(tail.data(), 500, 200);
    const std::vector<uint8_t> left = Pattern(600);
    std::vector<uint8_t> expected(left.begin() + 500, left.end());
    expected.resize(200, 0);
    EXPECT_EQ(expected, tail);
}

TEST(FileCacherRead, TwoThreadsReadingMoreFilesThanThePoolHoldsGetTheirBytes)
{
    // Each thread reads four files of its own, eight in all for five pooled
    // files: files are closed and reopened under the other thread's reads.
    TempFolder dir;
    std::vector<std::string> paths;
    std::vector<std::vector<uint8_t>> contents;
    for (int f = 0; f < 8; ++f)
    {
        // Length and content both differ by file, so bytes taken from another file show up as a
        // mismatch. Block 2 holds 16 * f bytes, which makes it empty for file 0.
        std::vector<uint8_t> bytes = Pattern(1024 + 16 * size_t(f));
        for (uint8_t& b : bytes)
            b = uint8_t(b + f);
        contents.push_back(bytes);
        paths.push_back(dir.Write("file" + std::to_string(f), bytes));
    }
    // Both threads may add to this count, hence the atomic; it is read after the joins.
    std::atomic<int> mismatches{0};
    auto reader = [&](int first) {
        std::vector<std::unique_ptr<FileCacherRead>> caches;
        for (int f = first; f < first + 4; ++f)
            caches.emplace_back(new FileCacherRead(paths[size_t(f)], 512, 1));
        for (int round = 0; round < 200; ++round)
            for (int k = 0; k < 4; ++k)
            {
                // The block changes from one round to the next while a cache keeps one block, so
                // the block left from the last round can't serve the request and the pooled file
                // is needed again.
                const size_t block = size_t(round + k) % 3;
                uint8_t *b, *e;
                caches[size_t(k)]->LockCacheBlock(block, &b, &e);
                const std::vector<uint8_t>& expected = contents[size_t(first + k)];
                const size_t start = std::min(block * 512, expected.size());
                const size_t end = std::min(start + 512, expected.size());
                if (std::vector<uint8_t>(b, e) != std::vector<uint8_t>(expected.begin() + start, expected.begin() + end))
                    ++mismatches;
                // The comparison must come before this, since b and e point into the locked block.
                caches[size_t(k)]->UnlockCacheBlock(block);
            }
    };
    std::thread one(reader, 0), two(reader, 4);
    one.join();
    two.join();
    EXPECT_EQ(0, mismatches.load());
}

TEST(FileCacherRead, SixthFileClosesLeastRecentlyUsedAndReopensOnDemand)
{
    TempFolder dir;
    std::vector<std::unique_ptr<FileCacherRead>> caches;
    for (int i = 0; i < 6; ++i)
        caches.emplace_back(new FileCacherRead(dir.Write("f" + std::to_string(i), Pattern(100 + i)), 64, 1));
    uint8_t *b, *e;
    // Leaves b and e set to the block last touched, which the check of file 1's last byte uses.
    auto touch = [&](int i, size_t block) { caches[i]->LockCacheBlock(block, &b, &e); caches[i]->UnlockCacheBlock(block); };
    for (int i = 0; i < 5; ++i)
        touch(i, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(caches[i]->IsFileOpen()) << i;
    // Asks for block 1 because block 0 is still cached and would be served without using the file.
    touch(0, 1); // file 0 becomes the most recent; file 1 is now the oldest
    touch(5, 0);
    EXPECT_TRUE(caches[5]->IsFileOpen());
    EXPECT_FALSE(caches[1]->IsFileOpen());
    EXPECT_TRUE(caches[0]->IsFileOpen());
    // File 1 was closed, so this reopens it. The order of use is now 2, 3, 4, 0, 5, and file 2
    // makes room.
    touch(1, 1);
    EXPECT_TRUE(caches[1]->IsFileOpen());
    // File 1 is 101 bytes long; its last byte, 100, sits at offset 36 of block 1. The block is
    // unlocked but still cached, as no other block of this cache was asked for since.
    EXPECT_EQ(Pattern(101)[100], b[100 - 64]);
    EXPECT_FALSE(caches[2]->IsFileOpen());
}

TEST(BlockCacheReader, ReadDirectGoesThroughBlockThenWholeBlocksThenBlock)
{
    std::vector<uint8_t> data = Pattern(16384 * 8);
    SpyCache cache(data, 16384);
    BlockCacheReader reader;
    // The range runs from 16394 to 116394: 16374 bytes to the end of block 1, blocks 2 to 6 whole
    // (5 * 16384 = 81920), and 1706 bytes of block 7. The whole blocks go straight to the output
    // in one direct read.
    size_t start = 16384 + 10;
    reader.Init(cache, start, 100000);
    std::vector<uint8_t> out(100000);
    reader.ReadDirect(out.data(), out.size());
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + start, data.begin() + start + 100000), out);
    ASSERT_EQ(1u, cache.direct.size());
    EXPECT_EQ(2u * 16384, cache.direct[0].first);
    EXPECT_EQ(81920u, cache.direct[0].second);
    EXPECT_EQ((std::vector<size_t>{1, 7}), cache.locked); // 16374 + 1706 through blocks
    EXPECT_EQ(start + 100000, reader.End());
    EXPECT_EQ(0, cache.lockCount);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(BlockCacheReader, ReadsAcrossBlocksAlignAndSkip)
{
    std::vector<uint8_t> data = Pattern(1000);
    SpyCache cache(data, 16);
    BlockCacheReader reader;
    reader.Init(cache, 13, 900);
    uint32_t v;
    reader.Read(v); // 13..16 crosses into block 1
    EXPECT_EQ(0, memcmp(&v, &data[13], 4));
    // Alignment counts from the start of the data, not of the range: 17 is already 4 past the
    // range start 13, yet the position moves to 20.
    reader.Align(); // 17 -> 20
    EXPECT_EQ(20u, reader.GetPosition());
    reader.Skip(30);
    uint8_t byte;
    reader.Read(byte);
    EXPECT_EQ(data[50], byte);
    // Seek takes a position in the whole data too, not an offset from 13.
    reader.Seek(700);
    std::vector<uint8_t> chunk(40);
    // Bytes 700 to 740 touch blocks 43 to 46, with 4, 16, 16 and 4 bytes from each.
    reader.Read(chunk.data(), chunk.size()); // several blocks in one call
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 700, data.begin() + 740), chunk);
    EXPECT_EQ(740u, reader.End());
    EXPECT_EQ(0, cache.lockCount);
}

TEST(BlockCacheReader, OutOfRangeReadLogsOncePerTestZeroFillsAndPoisons)
{
    LogCapture log;
    std::vector<uint8_t> data = Pattern(4096);
    uint8_t* blocks[1] = {data.data()};
    MemoryCacherReadBlocks cache(blocks, data.size());
    BlockCacheReader reader;
    // The range is 100 to 120, far inside the 4096 bytes of data, so the failure below comes from
    // the range and not from missing data.
    reader.Init(cache, 100, 20);
    reader.Seek(118);
    uint32_t v = 0xFFFFFFFF;
    // Would end at 122. The two bytes that do lie in range are not delivered either: the whole
    // value becomes zero.
    reader.Read(v); // 2 bytes before the range end
    EXPECT_EQ(0u, v);
    EXPECT_TRUE(reader.IsOutOfBounds());
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("The file 'none' is damaged: a read went past the end of its data. Reinstalling the game restores it.", log.Get()[0]);
    reader.Seek(100);
    uint8_t b = 0xFF;
    reader.Read(b); // poisoned: zeros even inside the range
    EXPECT_EQ(0, b);
    EXPECT_EQ(0u, reader.GetBytesLeft());
    reader.End();
    EXPECT_EQ(1u, log.Count());

    // Past the data and past the range: two tests fail in one call, two lines.
    log.Clear();
    BlockCacheReader second;
    // The range ends at 4050 and the data at 4096, while the read would reach 4150. The output is
    // all zeros, even for the bytes that exist.
    second.Init(cache, 4000, 50);
    std::vector<uint8_t> buf(150, 0xFF);
    second.ReadDirect(buf.data(), buf.size());
    EXPECT_EQ(std::vector<uint8_t>(150, 0), buf);
    EXPECT_EQ(2u, log.Count());
    second.End();
    EXPECT_EQ(2u, log.Count());
}

TEST(BlockMemoryCacher, WriteThenReadBackAcrossBlocks)
{
    BlockMemoryCacher cache;
    BlockCacheWriter writer;
    writer.Init(cache);
    std::vector<uint8_t> payload = Pattern(1000);
    uint8_t flag = 1;
    writer.Write(flag);
    writer.Align();
    EXPECT_EQ(4u, writer.GetPosition());
    writer.Write(payload.data(), payload.size());
    for (uint32_t i = 0; i < 100; ++i)
        writer.Write(i);
    writer.End();
    // One flag byte padded to 4, then 1000 bytes of payload and 100 * 4 bytes of integers make
    // 1404.
    EXPECT_EQ(1404u, cache.GetFileLength());
    EXPECT_EQ(0, cache.GetLockCount());

    BlockCacheReader reader;
    reader.Init(cache, 0, cache.GetFileLength());
    uint8_t f;
    reader.Read(f);
    reader.Align();
    std::vector<uint8_t> back(1000);
    reader.ReadDirect(back.data(), back.size());
    EXPECT_EQ(payload, back);
    for (uint32_t i = 0; i < 100; ++i)
    {
        uint32_t v;
        reader.Read(v);
        ASSERT_EQ(i, v);
    }
    EXPECT_EQ(1404u, reader.End());
    // Reading exactly up to the end of the range does not count as out of bounds.
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(0, cache.GetLockCount());
    std::vector<uint8_t> copy = cache.CopyContents();
    // Starts at 4 to pass the flag and its three padding bytes.
    EXPECT_EQ(0, memcmp(copy.data() + 4, payload.data(), payload.size()));

    uint8_t *b, *e;
    cache.LockCacheBlock(5, &b, &e); // 1404 - 5 * 256 = 124 bytes in the last block
    EXPECT_EQ(124, e - b);
    cache.UnlockCacheBlock(5);
    EXPECT_TRUE(cache.SetFileLength(10));
    EXPECT_EQ("MemoryStream", cache.GetPathName());
}

TEST(ResourceImage, LoadsWholeOrRecordsStreamingPathAndChecksRanges)
{
    TempFolder dir;
    std::string path = dir.Write("level.resourceImage", Pattern(300));
    ResourceImage image(path, false);
    ASSERT_EQ(300u, image.GetSize());
    LogCapture log;
    // 100 + 200 is exactly the image size, the largest range that still fits.
    const uint8_t* p = GetResourceImageDataChecked(&image, 100, 200, "level");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(Pattern(300)[100], p[0]);
    EXPECT_EQ(0u, log.Count());

    // One byte too far, an empty range that starts past the end, and a sum that wraps in 32 bits:
    // 0xFFFFFFF0 + 0x20 gives 0x10, which a plain check of offset plus size would accept.
    struct { uint32_t offset, size; } outside[] = {{101, 200}, {301, 0}, {0xFFFFFFF0u, 0x20}};
    for (auto& c : outside)
        EXPECT_EQ(nullptr, GetResourceImageDataChecked(&image, c.offset, c.size, "level")) << c.offset;
    EXPECT_EQ(3u, log.CountContaining("Resource image data for 'level' lies outside the image"));

    // No file is written at this path: a streaming image keeps the path and holds no data, so a
    // request for its data fails but a reference to it can be made.
    ResourceImage streaming(dir.Path() + "/level.streamingResourceImage", true);
    EXPECT_EQ(nullptr, GetResourceImageDataChecked(&streaming, 0, 0, "level"));
    EXPECT_EQ(1u, log.CountContaining("Resource image for 'level' couldn't be loaded!"));
    EXPECT_EQ(nullptr, GetResourceImageDataChecked(nullptr, 0, 0, "level"));
    ResourceImageReference ref;
    GetResourceImageReferenceOf(&streaming, 16, 64, ref);
    EXPECT_EQ(16u, ref.offset);
    EXPECT_EQ(64u, ref.size);
    EXPECT_EQ(dir.Path() + "/level.streamingResourceImage", ref.path);
}

TEST(MemoryCacherReadBlocks, ReadsAcrossSeparateBlocksAndStopsAtTheLength)
{
    std::vector<uint8_t> data = Pattern(250000);
    // Three separate allocations, as a container's decompressed blocks are.
    std::vector<std::vector<uint8_t>> pieces;
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < data.size(); at += 102400)
    {
        pieces.emplace_back(data.begin() + at, data.begin() + std::min(at + 102400, data.size()));
        // The pointer stays valid when pieces grows, because moving a vector keeps its heap
        // buffer.
        blocks.push_back(pieces.back().data());
    }
    MemoryCacherReadBlocks cache(blocks.data(), data.size());
    std::vector<uint8_t> out(1000);
    // Crosses the first border at 102400: 400 bytes from block 0 and 600 from block 1.
    cache.DirectRead(out.data(), 102000, out.size());
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 102000, data.begin() + 103000), out);

    uint8_t *b, *e;
    cache.LockCacheBlock(2, &b, &e);
    // The last block stops at the data length, 45200 bytes, and not at the full 102400.
    EXPECT_EQ(250000 - 204800, e - b);
    cache.UnlockCacheBlock(2);

    BlockCacheReader reader;
    // Ten bytes on either side of the border at 204800, this time through the reader's block
    // locks.
    reader.Init(cache, 204790, 20);
    std::vector<uint8_t> across(20);
    reader.Read(across.data(), across.size());
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 204790, data.begin() + 204810), across);
    EXPECT_EQ(204810u, reader.End());
}
