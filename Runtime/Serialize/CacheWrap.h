#pragma once
#include "Runtime/Serialize/FileCache.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The object whose bytes this thread is reading, named by the corruption
// message: the file alone does not say where the damage is. A null class
// name clears it.
void SetObjectBeingRead(long long localID, const char* className);

// Read cursor over a CacheBase, limited to one range (one object's bytes).
// At most one block is locked at a time. The first read outside the range or
// the data logs the corruption message and poisons the reader: everything it
// reads afterwards is zero.
class BlockCacheReader
{
public:
    BlockCacheReader();
    // A reader is made and ended for every object read: most end with no block locked.
    ~BlockCacheReader()
    {
        if (m_Block >= 0)
            UnlockBlock();
    }

    void Init(CacheBase& cache, size_t position, size_t size);
    // Checks the position, releases the block and returns the absolute position.
    size_t End();

    void Seek(size_t position);
    void Skip(size_t count);
    // Reads that may cross block boundaries.
    void Read(void* buffer, size_t count);
    // Long reads: whole blocks come straight from the cache's source.
    void ReadDirect(void* buffer, size_t count);
    // To the next multiple of 4 counted from the block begin.
    void Align();

    template<class T>
    void Read(T& data)
    {
        if (m_Cursor + sizeof(T) <= m_BlockEnd)
        {
            memcpy(&data, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            Read(&data, sizeof(T));
    }

    size_t GetPosition() const;
    size_t GetRangeBegin() const { return m_RangeBegin; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes between the position and the end of the readable range (0 when
    // poisoned): the most any count read from the stream can stand for.
    size_t GetBytesLeft() const;
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    // Lets a transfer report its own corruption (a count larger than the data
    // can hold) exactly as a position out of bounds is reported.
    void MarkCorrupted();
    CacheBase& GetCache() const { return *m_Cache; }

private:
    BlockCacheReader(const BlockCacheReader&) = delete;
    BlockCacheReader& operator=(const BlockCacheReader&) = delete;

    // Every object read checks its start and end: the passing case stays
    // inline, the failing one logs out of line.
    bool BoundsFail(size_t position, size_t count)
    {
        const size_t end = position + count;
        if (!m_OutOfBounds && end >= position && end <= m_RangeEnd && position >= m_RangeBegin && end <= m_Cache->GetFileLength())
            return false;
        return ReportBoundsFail(position, count);
    }
    bool ReportBoundsFail(size_t position, size_t count);
    void SkipUnread(size_t count);
    // A read that fails the bounds test gives zeros and still moves on.
    bool RefusedRead(size_t position, uint8_t* out, size_t count);
    void LockBlock(size_t block);
    void UnlockBlock();

    uint8_t* m_Cursor;
    uint8_t* m_BlockBegin;
    uint8_t* m_BlockEnd;
    CacheBase* m_Cache;
    long m_Block; // -1 when no block is locked
    size_t m_BlockSize;
    size_t m_RangeBegin;
    size_t m_RangeEnd;
    size_t m_UnlockedPosition; // position while no block is locked
    bool m_OutOfBounds;
};

// Write cursor over a writable CacheBase (BlockMemoryCacher).
class BlockCacheWriter
{
public:
    BlockCacheWriter();
    ~BlockCacheWriter();

    void Init(CacheBase& cache);
    // Releases the block and sets the cache's length to the position.
    void End();

    void Write(const void* data, size_t count);
    template<class T>
    void Write(const T& data)
    {
        if (m_Cursor + sizeof(T) < m_BlockEnd)
        {
            memcpy(m_Cursor, &data, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            Write(&data, sizeof(T));
    }
    // Zero bytes until the cursor is a multiple of 4 from the block begin.
    void Align();
    size_t GetPosition() const;
    CacheBase& GetCache() const { return *m_Cache; }

private:
    BlockCacheWriter(const BlockCacheWriter&) = delete;
    BlockCacheWriter& operator=(const BlockCacheWriter&) = delete;

    uint8_t* m_Cursor;
    uint8_t* m_BlockBegin;
    uint8_t* m_BlockEnd;
    long m_Block;
    CacheBase* m_Cache;
};

// A resource image beside a serialized file: large arrays that live outside
// the object data. A streaming image records only its path.
class ResourceImage
{
public:
    ResourceImage(const std::string& path, bool streaming);
    ~ResourceImage();

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }

private:
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    uint8_t* m_Data;
    uint32_t m_Size;
    std::string m_Path;
};

enum ResourceImageKind
{
    kGPUResourceImage = 0,
    kResourceImage = 1,
    kStreamingResourceImage = 2,
    kResourceImageCount = 3
};

// File-name extensions of the three kinds, in the order above.
extern const char* const kResourceImageExtensions[kResourceImageCount];

// Where a streamed array's bytes lie, to be read later from the file by path.
struct ResourceImageReference
{
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;
};

// Body of BinaryReadTransfer::GetResourceImageData: a pointer to the image's
// bytes [offset, offset + size), or null with a message when there is no
// image or the range does not lie inside it. pathName names the file being
// read (its cache's path name).
const uint8_t* GetResourceImageDataChecked(const ResourceImage* image, uint32_t offset, uint32_t size, const std::string& pathName);
// Body of BinaryReadTransfer::GetResourceImageReference.
void GetResourceImageReferenceOf(const ResourceImage* image, uint32_t offset, uint32_t size, ResourceImageReference& out);
