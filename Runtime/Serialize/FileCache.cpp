/*
 * Hands out data in fixed-size blocks from three kinds of source: a file on disk, memory blocks
 * the caller owns, and a memory stream that grows as it is written. A caller locks a block, works
 * between the begin and end it receives, and unlocks it; DirectRead copies a byte range into a
 * buffer instead. The disk cache keeps recent blocks in a map and reads through one pool of open
 * files that all disk caches share. Its locked blocks are not evicted, so the pointers handed out
 * hold until the matching unlock.
 */
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
    // Stands in for blocks that lie wholly past the data: an empty range that
    // still points somewhere valid.
    uint8_t gEmptyBlock[4];

    // At most five cache files are open at once; the least recently used one
    // is closed to make room. The loading thread and the main thread both
    // read through it: the slots change under one lock, and a slot being
    // read from is pinned, so that the other thread never closes a file in
    // the middle of a read. The reads themselves (pread) run unlocked.
    struct CacheFilePool
    {
        File* files[kCacheFilePoolSize] = {};
        // The value of accessCounter at the slot's last use. The counter is raised before it is
        // stored, so a used slot holds at least 1 and an empty one, at 0, is taken first.
        uint32_t stamps[kCacheFilePoolSize] = {};
        // Reads under way in each slot. Above 0 the slot may not go to another file, so each
        // increment needs its decrement or the slot stays pinned.
        int readers[kCacheFilePoolSize] = {};
        uint32_t accessCounter = 0;
    };

    // Built on first use, so a cache created during static initialisation already finds a working
    // pool.
    CacheFilePool& GetPool()
    {
        static CacheFilePool pool;
        return pool;
    }

    Mutex& PoolMutex()
    {
        static Mutex mutex;
        return mutex;
    }

    enum { kNoFreeSlot = -1 };

    // The file's slot, its file opened when it was not; kNoFreeSlot when
    // every slot is being read from and none can be given up. Pool lock held.
    int EnsureFileIsOpen(File& file, const std::string& path)
    {
        CacheFilePool& pool = GetPool();
        ++pool.accessCounter;
        for (int i = 0; i < kCacheFilePoolSize; ++i)
        {
            if (pool.files[i] == &file)
            {
                pool.stamps[i] = pool.accessCounter;
                // A pooled file can be closed, for instance after an open that failed. It keeps
                // its slot, which the next loop finds again, and the open is retried below.
                if (file.IsOpen())
                    return i;
                break;
            }
        }
        int slot = -1;
        for (int i = 0; i < kCacheFilePoolSize && slot < 0; ++i)
        {
            if (pool.files[i] == &file)
                slot = i;
        }
        if (slot < 0)
        {
            for (int i = 0; i < kCacheFilePoolSize; ++i)
            {
                // Only slots without readers compete, and the smallest stamp loses. With stamps 9,
                // 4, 7, 5, 8 and slot 1 being read from, slot 3 with stamp 5 is given up.
                if (pool.readers[i] == 0 && (slot < 0 || pool.stamps[i] < pool.stamps[slot]))
                    slot = i;
            }
            if (slot < 0)
                return kNoFreeSlot;
            if (pool.files[slot])
                pool.files[slot]->Close();
            pool.files[slot] = &file;
        }
        pool.stamps[slot] = pool.accessCounter;
        // The slot is returned even when the open fails, so a caller has to ask IsOpen before it
        // reads.
        if (!file.Open(path, File::kReadPermission, File::kSilentReturnOnOpenFail))
            LOG_AT_UNIT(Format("Could not open file %s for read", path.c_str()), kError, "Runtime/Serialize/FileCache", 73, 0);
        return slot;
    }

    // The pool holds plain pointers to files, so a file must leave it before it is destroyed. The
    // caller holds the pool lock, and no read of this file may be under way.
    void RemoveFromPool(File& file)
    {
        CacheFilePool& pool = GetPool();
        for (int i = 0; i < kCacheFilePoolSize; ++i)
        {
            if (pool.files[i] == &file)
            {
                pool.files[i] = nullptr;
                pool.stamps[i] = 0;
            }
        }
        file.Close();
    }
}

void CacheBase::LockCacheBlockForWriting(size_t, uint8_t** begin, uint8_t** end)
{
    // Read-only caches: nothing to write into.
    *begin = gEmptyBlock;
    *end = gEmptyBlock;
}

// ---------------------------------------------------------------- FileCacherRead

FileCacherRead::FileCacherRead(const std::string& pathName, size_t blockSize, size_t maxCachedBlocks)
    : m_BlockSize(blockSize ? blockSize : 1)
    , m_MaxCachedBlocks(maxCachedBlocks)
    , m_FileSize((size_t)::GetFileLength(pathName))
    , m_UseCounter(0)
    , m_Path(PathToAbsolutePath(pathName))
{
    // The end iterator stands for "no block locked last". Inserting into the map leaves it valid,
    // so it needs no refresh as blocks arrive.
    m_LastLocked = m_Cached.end();
}

FileCacherRead::~FileCacherRead()
{
    for (auto& entry : m_Cached)
        free(entry.second.data);
    m_Cached.clear();
    MutexAutoLock lock(PoolMutex());
    RemoveFromPool(m_File);
}

// How many bytes of a block the file really has. With 40000 bytes in blocks of 16384, block 2
// starts at 32768 and has 7232 bytes, while block 3 starts past the end and has 0.
size_t FileCacherRead::BlockLength(size_t block) const
{
    size_t start = block * m_BlockSize;
    if (start >= m_FileSize)
        return 0;
    return std::min(m_BlockSize, m_FileSize - start);
}

void FileCacherRead::ReadFromPooledFile(void* buffer, size_t position, size_t size)
{
    size_t got = 0;
    int slot;
    bool open;
    {
        // Choosing the slot and pinning it happen under one hold of the lock. Between two holds,
        // another thread could give the slot away and close the file.
        MutexAutoLock lock(PoolMutex());
        slot = EnsureFileIsOpen(m_File, m_Path);
        open = slot != kNoFreeSlot && m_File.IsOpen();
        if (open)
            ++GetPool().readers[slot];
    }
    if (open)
    {
        got = m_File.ReadAt(position, buffer, size);
        MutexAutoLock lock(PoolMutex());
        --GetPool().readers[slot];
    }
    else if (slot == kNoFreeSlot)
    {
        // Every pooled file is being read from: this read opens its own.
        File own;
        if (own.Open(m_Path, File::kReadPermission, File::kSilentReturnOnOpenFail))
        {
            got = own.ReadAt(position, buffer, size);
            own.Close();
        }
    }
    // A short or failed read must not leave stale or uninitialised bytes
    // behind: the transfer would read them as object data.
    if (got < size)
        memset(static_cast<uint8_t*>(buffer) + got, 0, size - got);
}

// Returns the block's bytes and counts one more lock on it. If each cached block is locked,
// nothing can be evicted and the cache grows past its maximum; UnlockCacheBlock shrinks it again.
// A maximum of 0 works too: the block is dropped at its last unlock.
void FileCacherRead::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    auto it = m_LastLocked != m_Cached.end() && m_LastLocked->first == block ? m_LastLocked : m_Cached.find(block);
    if (it == m_Cached.end())
    {
        // The block evicted to make room lends its memory to the new one.
        uint8_t* data = nullptr;
        if (m_Cached.size() >= m_MaxCachedBlocks)
            data = EvictOne(true);
        CacheBlock cb;
        cb.data = data != nullptr ? data : static_cast<uint8_t*>(malloc(m_BlockSize));
        cb.block = block;
        cb.lockCount = 0;
        cb.lastUsed = 0;
        // Whatever the file does not fill reads as zeros, as a fresh block did.
        size_t length = BlockLength(block);
        if (length > 0)
            ReadFromPooledFile(cb.data, block * m_BlockSize, length);
        // Memory taken over from an evicted block, or fresh from malloc, holds old bytes, so the
        // tail past the file's end is cleared.
        if (length < m_BlockSize)
            memset(cb.data + length, 0, m_BlockSize - length);
        it = m_Cached.emplace(block, cb).first;
    }
    m_LastLocked = it;
    CacheBlock& cb = it->second;
    cb.lastUsed = ++m_UseCounter;
    ++cb.lockCount;
    *begin = cb.data;
    *end = cb.data + BlockLength(block);
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    auto it = m_LastLocked != m_Cached.end() && m_LastLocked->first == block ? m_LastLocked : m_Cached.find(block);
    if (it == m_Cached.end())
        return;
    // A block nobody locks stays cached while the count is within the maximum. With a maximum of 2
    // and 3 blocks cached, the last unlock of one evicts the least recently used unlocked block,
    // which need not be this one.
    if (--it->second.lockCount == 0 && m_Cached.size() > m_MaxCachedBlocks)
        EvictOne();
}

// Returns memory only when asked to keep it and a victim was found; the caller then owns it. Null
// also means that every block is locked.
uint8_t* FileCacherRead::EvictOne(bool keepMemory)
{
    auto victim = m_Cached.end();
    for (auto it = m_Cached.begin(); it != m_Cached.end(); ++it)
    {
        if (it->second.lockCount != 0)
            continue;
        if (victim == m_Cached.end() || it->second.lastUsed < victim->second.lastUsed)
            victim = it;
    }
    if (victim == m_Cached.end())
        return nullptr;
    uint8_t* data = victim->second.data;
    // Erasing makes iterators to the erased entry invalid, so the shortcut is reset first.
    if (victim == m_LastLocked)
        m_LastLocked = m_Cached.end();
    m_Cached.erase(victim);
    if (keepMemory)
        return data;
    free(data);
    return nullptr;
}

void FileCacherRead::DirectRead(void* buffer, size_t position, size_t size)
{
    // The position is compared first, so the subtraction cannot wrap, and no sum of position and
    // size is formed that might overflow.
    if (position > m_FileSize || m_FileSize - position < size)
        LOG_AT_UNIT("m_FileSize - position < size", kError | kFatal | kReportBug, "Runtime/Serialize/FileCache", 181, 0);
    ReadFromPooledFile(buffer, position, size);
}

// ---------------------------------------------------------- MemoryCacherReadBlocks

void MemoryCacherReadBlocks::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    size_t start = block * kBlockSize;
    if (start >= m_Length)
    {
        *begin = *end = gEmptyBlock;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min<size_t>(kBlockSize, m_Length - start);
}

void MemoryCacherReadBlocks::DirectRead(void* buffer, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t endPos = position + size;
    // Splits the request at the end of the data. With a length of 100, reading 20 bytes at 90
    // clears the last 10 bytes of the buffer and copies the first 10; reading at 120 clears
    // everything and the loop does not run.
    size_t copyEnd = std::min(endPos, m_Length);
    if (copyEnd < endPos)
        memset(out + (copyEnd > position ? copyEnd - position : 0), 0, endPos - std::max(copyEnd, position));
    for (size_t p = position; p < copyEnd;)
    {
        size_t block = p / kBlockSize;
        uint8_t *begin, *end;
        LockCacheBlock(block, &begin, &end);
        size_t inBlock = p - block * kBlockSize;
        size_t n = std::min((size_t)(end - begin) - inBlock, copyEnd - p);
        memcpy(out + (p - position), begin + inBlock, n);
        UnlockCacheBlock(block);
        p += n;
    }
}

// -------------------------------------------------------------- BlockMemoryCacher

BlockMemoryCacher::BlockMemoryCacher(BaseAllocator& allocator)
    : m_Allocator(allocator), m_Blocks(nullptr), m_BlockCount(0), m_BlockCapacity(256), m_Length(0), m_LockCount(0)
{
    m_Blocks = static_cast<uint8_t**>(m_Allocator.Allocate(m_BlockCapacity * sizeof(uint8_t*)));
}

BlockMemoryCacher::~BlockMemoryCacher()
{
    ResizeBlocks(0);
    m_Allocator.Deallocate(m_Blocks);
}

// Frees blocks from the end or adds zeroed ones until exactly count exist. Entries below
// m_BlockCount always point to allocated blocks.
void BlockMemoryCacher::ResizeBlocks(size_t count)
{
    while (m_BlockCount > count)
        m_Allocator.Deallocate(m_Blocks[--m_BlockCount]);
    if (count > m_BlockCapacity)
    {
        size_t capacity = m_BlockCapacity;
        while (capacity < count)
            capacity *= 2;
        uint8_t** grown = static_cast<uint8_t**>(m_Allocator.Allocate(capacity * sizeof(uint8_t*)));
        // Only the table of pointers moves. The blocks stay in place, so pointers into them
        // survive growth. From a capacity of 256, a count of 600 doubles twice, to 1024.
        memcpy(grown, m_Blocks, m_BlockCount * sizeof(uint8_t*));
        m_Allocator.Deallocate(m_Blocks);
        m_Blocks = grown;
        m_BlockCapacity = capacity;
    }
    while (m_BlockCount < count)
    {
        uint8_t* block = static_cast<uint8_t*>(m_Allocator.Allocate(kBlockSize));
        memset(block, 0, kBlockSize);
        m_Blocks[m_BlockCount++] = block;
    }
}

void BlockMemoryCacher::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // Counted for an empty range as well, because UnlockCacheBlock lowers the count whatever the
    // lock returned.
    ++m_LockCount;
    size_t start = block * kBlockSize;
    if (block >= m_BlockCount || start >= m_Length)
    {
        *begin = *end = (block < m_BlockCount) ? m_Blocks[block] : gEmptyBlock;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min<size_t>(kBlockSize, m_Length - start);
}

// Gives the whole 256 bytes and adds missing blocks, but leaves m_Length alone. LockCacheBlock
// shows what was written only once SetFileLength has covered it.
void BlockMemoryCacher::LockCacheBlockForWriting(size_t block, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    if (block + 1 > m_BlockCount)
        ResizeBlocks(block + 1);
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
}

bool BlockMemoryCacher::SetFileLength(size_t length)
{
    m_Length = length;
    // One block more than the full ones, so the end position always falls in an allocated block: a
    // length of 600 gives 3 blocks, and 512 gives 3 as well.
    ResizeBlocks(length / kBlockSize + 1);
    return true;
}

void BlockMemoryCacher::DirectRead(void* buffer, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (size_t done = 0; done < size;)
    {
        // Goes by allocated blocks and not by m_Length. Reading 20 bytes at 250 takes 6 from block
        // 0 and 14 from block 1.
        size_t p = position + done;
        size_t block = p / kBlockSize;
        size_t inBlock = p % kBlockSize;
        size_t n = std::min(size - done, (size_t)kBlockSize - inBlock);
        if (block < m_BlockCount)
            memcpy(out + done, m_Blocks[block] + inBlock, n);
        else
            memset(out + done, 0, n);
        done += n;
    }
}

std::vector<uint8_t> BlockMemoryCacher::CopyContents() const
{
    std::vector<uint8_t> bytes(m_Length);
    // DirectRead is not const in the interface, but here it changes no member, so casting const
    // away has no effect on the stream.
    const_cast<BlockMemoryCacher*>(this)->DirectRead(bytes.data(), 0, m_Length);
    return bytes;
}
