#pragma once
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Utilities/File.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A source of data handed out in fixed-size blocks. Block n covers bytes
// [n * block size, (n + 1) * block size); the last block is shorter when the
// length is not a multiple of the block size.
class CacheBase
{
public:
    virtual ~CacheBase() {}
    virtual void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void LockCacheBlockForWriting(size_t block, uint8_t** begin, uint8_t** end);
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual bool SetFileLength(size_t length) { return false; }
    virtual size_t GetFileLength() const = 0;
    virtual void DirectRead(void* buffer, size_t position, size_t size) = 0;
    // Every cache answers false; nothing depends on it.
    virtual bool IsCachingWrites() const { return false; }
    virtual size_t GetCacheBlockSize() const = 0;
    virtual std::string GetPathName() const = 0;
};

// A file on disk read through a handful of blocks. Blocks beyond the soft
// maximum are evicted least recently used first, as soon as nobody locks them.
class FileCacherRead : public CacheBase
{
public:
    FileCacherRead(const std::string& pathName, size_t blockSize, size_t maxCachedBlocks);
    ~FileCacherRead() override;

    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetFileLength() const override { return m_FileSize; }
    void DirectRead(void* buffer, size_t position, size_t size) override;
    size_t GetCacheBlockSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return m_Path; }
    virtual void Flush() {}

    size_t GetCachedBlockCount() const { return m_Cached.size(); }
    bool IsBlockCached(size_t block) const { return m_Cached.count(block) != 0; }
    bool IsFileOpen() const { return m_File.IsOpen(); }

private:
    struct CacheBlock
    {
        uint8_t* data;
        size_t block;
        int lockCount;
        uint32_t lastUsed;
    };

    size_t BlockLength(size_t block) const;
    // The least recently used unlocked block goes; its memory is handed back
    // instead of freed when asked to keep it.
    uint8_t* EvictOne(bool keepMemory = false);
    // Reads from the file through the pool of open files; whatever could not
    // be read is zero-filled.
    void ReadFromPooledFile(void* buffer, size_t position, size_t size);

    std::map<size_t, CacheBlock> m_Cached;
    // The block locked last: the objects of a file are read one after the
    // other, mostly from the same block.
    std::map<size_t, CacheBlock>::iterator m_LastLocked;
    size_t m_BlockSize;
    size_t m_MaxCachedBlocks;
    size_t m_FileSize;
    uint32_t m_UseCounter;
    std::string m_Path;
    File m_File;
};

// Test hook: how many cache files may be open at once (5).
enum { kCacheFilePoolSize = 5 };

// A read-only view over the caller's memory blocks of 102400 bytes each.
class MemoryCacherReadBlocks : public CacheBase
{
public:
    enum { kBlockSize = 102400 };
    MemoryCacherReadBlocks(uint8_t** blocks, size_t length) : m_Blocks(blocks), m_Length(length) {}

    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetFileLength() const override { return m_Length; }
    void DirectRead(void* buffer, size_t position, size_t size) override;
    size_t GetCacheBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "none"; }

private:
    uint8_t** m_Blocks;
    size_t m_Length;
};

// A growable in-memory stream of 256-byte blocks: written by one transfer and
// read back by another (object cloning, our file writer).
class BlockMemoryCacher : public CacheBase
{
public:
    enum { kBlockSize = 256 };
    explicit BlockMemoryCacher(BaseAllocator& allocator = gDefaultAllocator);
    ~BlockMemoryCacher() override;

    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void LockCacheBlockForWriting(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override { --m_LockCount; }
    bool SetFileLength(size_t length) override;
    size_t GetFileLength() const override { return m_Length; }
    void DirectRead(void* buffer, size_t position, size_t size) override;
    size_t GetCacheBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    int GetLockCount() const { return m_LockCount; }
    // The whole stream as one contiguous copy.
    std::vector<uint8_t> CopyContents() const;

private:
    BlockMemoryCacher(const BlockMemoryCacher&) = delete;
    BlockMemoryCacher& operator=(const BlockMemoryCacher&) = delete;
    void ResizeBlocks(size_t count);

    BaseAllocator& m_Allocator;
    uint8_t** m_Blocks;
    size_t m_BlockCount;
    size_t m_BlockCapacity;
    size_t m_Length;
    int m_LockCount;
};
