/*
 * Reads and writes a block cache through cursors that hold one locked block, and loads resource
 * images into memory. The reader's small reads copy from the locked block while they fit; the
 * others pass a bounds check and let Seek change blocks. A failed check sets a lasting flag, after
 * which refused reads give zeros but still advance the position. The writer starts at block 0 and
 * moves on as blocks fill; its End must run, because only there is the cache's length set.
 */
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdlib>

const char* const kResourceImageExtensions[kResourceImageCount] = {"gpuResourceImage", "resourceImage", "streamingResourceImage"};

namespace
{
    // Begin, end and cursor all point here while no block is locked. The block then looks empty,
    // so the inline Read and Write templates fall through to the checked versions without a null
    // test.
    uint8_t gNoBlock[4];
    const char* const kCacheWrapUnit = "Runtime/Serialize/CacheWrap";

    // Kept per thread, so parallel reads do not name each other's objects. The class name is held
    // as a pointer: its text must stay alive until it is replaced or cleared.
    thread_local long long tReadLocalID = 0;
    thread_local const char* tReadClassName = nullptr;

    void LogCorrupted(const CacheBase* cache, const char* unit, int line)
    {
        // Said to a player, whose game files these are: removing one would
        // only break the game further.
        std::string message = "The file '";
        message += cache ? cache->GetPathName() : std::string();
        message += "' is damaged: a read went past the end of its data";
        if (tReadClassName != nullptr)
            message += " (reading object " + std::to_string(tReadLocalID) + ", a " + tReadClassName + ")";
        message += ". Reinstalling the game restores it.";
        LOG_AT_UNIT(message, kError | kFatal | kReportBug, unit, line, 0);
    }
}

void SetObjectBeingRead(long long localID, const char* className)
{
    tReadLocalID = localID;
    tReadClassName = className;
}

// ---------------------------------------------------------------- BlockCacheReader

BlockCacheReader::BlockCacheReader()
    : m_Cursor(gNoBlock), m_BlockBegin(gNoBlock), m_BlockEnd(gNoBlock), m_Cache(nullptr), m_Block(-1), m_BlockSize(1)
    , m_RangeBegin(0), m_RangeEnd(0), m_UnlockedPosition(0), m_OutOfBounds(false)
{
}

// Leaves the cursor alone, so the caller must set it afterwards. A block already held must be
// unlocked first, since its number is overwritten here.
void BlockCacheReader::LockBlock(size_t block)
{
    m_Cache->LockCacheBlock(block, &m_BlockBegin, &m_BlockEnd);
    m_Block = (long)block;
}

void BlockCacheReader::UnlockBlock()
{
    if (m_Block >= 0 && m_Cache)
    {
        // Saved while m_Block still names the block: GetPosition needs it to turn the cursor into
        // an absolute position.
        m_UnlockedPosition = GetPosition();
        m_Cache->UnlockCacheBlock((size_t)m_Block);
    }
    m_Block = -1;
    m_Cursor = m_BlockBegin = m_BlockEnd = gNoBlock;
}

size_t BlockCacheReader::GetPosition() const
{
    if (m_Block < 0)
        return m_UnlockedPosition;
    // The cursor may stand past the block after a direct read; keep the
    // arithmetic in integers.
    return (size_t)((uintptr_t)m_Cursor - (uintptr_t)m_BlockBegin) + (size_t)m_Block * m_BlockSize;
}

size_t BlockCacheReader::GetBytesLeft() const
{
    if (m_OutOfBounds)
        return 0;
    size_t p = GetPosition();
    // The range may reach beyond the data: with a range end of 500, a file length of 300 and
    // position 250, 50 bytes are left.
    size_t end = std::min(m_RangeEnd, m_Cache ? m_Cache->GetFileLength() : 0);
    return p < end ? end - p : 0;
}

void BlockCacheReader::MarkCorrupted()
{
    if (m_OutOfBounds)
        return;
    LogCorrupted(m_Cache, __FILE__, __LINE__);
    m_OutOfBounds = true;
    m_BlockEnd = m_BlockBegin; // every later small read takes the zeroing path
}

bool BlockCacheReader::ReportBoundsFail(size_t position, size_t count)
{
    if (m_OutOfBounds)
        return true;
    // A sum that wraps round comes out below position, which would otherwise pass as a small,
    // valid end.
    size_t end = position + count;
    bool overflow = end < position;
    if (overflow || m_Cache->GetFileLength() < end)
    {
        LogCorrupted(m_Cache, kCacheWrapUnit, 263);
        m_OutOfBounds = true;
    }
    if (overflow || m_RangeEnd < end)
    {
        LogCorrupted(m_Cache, kCacheWrapUnit, 269);
        m_OutOfBounds = true;
    }
    if (position < m_RangeBegin)
    {
        LogCorrupted(m_Cache, kCacheWrapUnit, 275);
        m_OutOfBounds = true;
    }
    // Emptying the block makes the inline Read fail its fit test, so it cannot go on copying real
    // bytes after the failure.
    if (m_OutOfBounds && m_Block >= 0)
        m_BlockEnd = m_BlockBegin;
    return m_OutOfBounds;
}

void BlockCacheReader::Init(CacheBase& cache, size_t position, size_t size)
{
    // Must come before m_Cache changes, because a block still held belongs to the old cache.
    UnlockBlock();
    m_Cache = &cache;
    m_BlockSize = cache.GetCacheBlockSize();
    m_RangeBegin = position;
    m_RangeEnd = position + size;
    m_UnlockedPosition = position;
    m_OutOfBounds = false;
    if (BoundsFail(position, 0))
        return;
    size_t block = position / m_BlockSize;
    LockBlock(block);
    // The first block ends where the range ends, so small reads past the
    // object take the checked path.
    if (m_RangeEnd - block * m_BlockSize < (size_t)(m_BlockEnd - m_BlockBegin))
        m_BlockEnd = m_BlockBegin + (m_RangeEnd - block * m_BlockSize);
    // With blocks of 100 bytes, position 250 and size 20, block 2 is locked, its end is cut to
    // offset 70 and the cursor starts at offset 50.
    m_Cursor = m_BlockBegin + (position - block * m_BlockSize);
}

size_t BlockCacheReader::End()
{
    size_t position = GetPosition();
    // Align moves the cursor without a check, so a position it pushed outside the range is still
    // caught here.
    if (m_Cache)
        BoundsFail(position, 0);
    UnlockBlock();
    m_UnlockedPosition = position;
    return position;
}

void BlockCacheReader::Seek(size_t position)
{
    // The count of 0 lets a seek to the very end of the range pass. A refused seek leaves the
    // cursor where it was.
    if (BoundsFail(position, 0))
        return;
    size_t block = position / m_BlockSize;
    if ((long)block != m_Block)
    {
        UnlockBlock();
        LockBlock(block);
    }
    m_Cursor = m_BlockBegin + (position - block * m_BlockSize);
}

void BlockCacheReader::SkipUnread(size_t count)
{
    // A failed read still counts as read: the serialized file compares the
    // position reached with the object's size to report damaged data.
    if (m_Block >= 0)
        m_Cursor += count;
    else
        m_UnlockedPosition += count;
}

void BlockCacheReader::Skip(size_t count)
{
    if (m_OutOfBounds)
    {
        SkipUnread(count);
        return;
    }
    // With the cursor past the block end the unsigned difference wraps to a huge number and any
    // count seems to fit; the last test catches that case.
    if (m_Block < 0 || count > (size_t)((uintptr_t)m_BlockEnd - (uintptr_t)m_Cursor) || m_Cursor > m_BlockEnd)
        Seek(GetPosition() + count);
    else
        m_Cursor += count;
}

bool BlockCacheReader::RefusedRead(size_t position, uint8_t* out, size_t count)
{
    // The null test comes first because BoundsFail uses the cache. A read only partly outside the
    // range is refused whole: none of its real bytes are delivered.
    if (m_Cache != nullptr && !BoundsFail(position, count))
        return false;
    memset(out, 0, count);
    SkipUnread(count);
    return true;
}

void BlockCacheReader::Read(void* buffer, size_t count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t p = GetPosition();
    if (RefusedRead(p, out, count))
        return;
    size_t done = 0;
    while (done < count)
    {
        // Locks the block for the next piece. With 100-byte blocks, 120 bytes from position 250
        // come as 50 from block 2 and 70 from block 3.
        Seek(p + done);
        size_t available = m_Cursor < m_BlockEnd ? (size_t)(m_BlockEnd - m_Cursor) : 0;
        size_t n = std::min(available, count - done);
        if (n == 0)
        {
            // A block that ends early (the data is shorter than announced).
            memset(out + done, 0, count - done);
            // The missing bytes count as read, so the cursor may now stand beyond the block.
            m_Cursor = m_BlockBegin + (p + count - (size_t)m_Block * m_BlockSize);
            return;
        }
        memcpy(out + done, m_Cursor, n);
        m_Cursor += n;
        done += n;
    }
}

void BlockCacheReader::ReadDirect(void* buffer, size_t count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // The cursor test must precede the subtraction: a negative difference cast to size_t would
    // accept any count.
    if (m_Block >= 0 && m_Cursor <= m_BlockEnd && count <= (size_t)(m_BlockEnd - m_Cursor))
    {
        memcpy(out, m_Cursor, count);
        m_Cursor += count;
        return;
    }
    size_t p = GetPosition();
    if (RefusedRead(p, out, count))
        return;
    size_t done = 0;
    // Reads up to a block boundary, so that DirectRead starts on one. With 100-byte blocks, 400
    // bytes from position 250 become 50 through Read, 300 direct from position 300, and 50 through
    // Read from 600.
    if (p % m_BlockSize != 0)
    {
        size_t n = std::min(count, m_BlockSize - p % m_BlockSize);
        Read(out, n);
        done += n;
    }
    size_t position = p + done;
    size_t remaining = count - done;
    size_t limit = std::min(m_Cache->GetFileLength(), position + remaining);
    size_t blocks = limit > position ? (limit - position) / m_BlockSize : 0;
    if (blocks > 0)
    {
        size_t n = blocks * m_BlockSize;
        m_Cache->DirectRead(out + done, position, n);
        done += n;
        // The position moves past the direct read without loading a block.
        UnlockBlock();
        // Must follow UnlockBlock, which stores the position from before the direct read.
        m_UnlockedPosition = position + n;
    }
    // The rest goes through Read, whose Seek locks a block again at the stored position.
    while (done < count)
    {
        size_t n = std::min(count - done, m_BlockSize);
        Read(out + done, n);
        done += n;
    }
}

void BlockCacheReader::Align()
{
    if (m_Block < 0)
    {
        // Rounds up to a multiple of 4: 5 becomes 8 and 8 stays. This counts from the start of the
        // file, the locked case from the block begin; they agree when the block size is a multiple
        // of 4.
        m_UnlockedPosition = (m_UnlockedPosition + 3) & ~(size_t)3;
        return;
    }
    size_t offset = (size_t)((uintptr_t)m_Cursor - (uintptr_t)m_BlockBegin);
    size_t aligned = (offset + 3) & ~(size_t)3;
    m_Cursor += aligned - offset;
}

// ---------------------------------------------------------------- BlockCacheWriter

BlockCacheWriter::BlockCacheWriter()
    : m_Cursor(gNoBlock), m_BlockBegin(gNoBlock), m_BlockEnd(gNoBlock), m_Block(-1), m_Cache(nullptr)
{
}

// Only releases the lock. Without a prior End the cache's length is not updated.
BlockCacheWriter::~BlockCacheWriter()
{
    if (m_Block >= 0 && m_Cache)
        m_Cache->UnlockCacheBlock((size_t)m_Block);
}

// Writing starts at position 0. End a previous use first, as a block still locked is not released
// here.
void BlockCacheWriter::Init(CacheBase& cache)
{
    m_Cache = &cache;
    m_Block = 0;
    cache.LockCacheBlockForWriting(0, &m_BlockBegin, &m_BlockEnd);
    m_Cursor = m_BlockBegin;
}

size_t BlockCacheWriter::GetPosition() const
{
    // After End this gives 0, so ask for the written length before calling it.
    if (m_Block < 0)
        return 0;
    return (size_t)(m_Cursor - m_BlockBegin) + (size_t)m_Block * m_Cache->GetCacheBlockSize();
}

void BlockCacheWriter::Write(const void* data, size_t count)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    while (count > 0)
    {
        size_t room = (size_t)(m_BlockEnd - m_Cursor);
        size_t n = std::min(room, count);
        memcpy(m_Cursor, in, n);
        m_Cursor += n;
        in += n;
        count -= n;
        // A block filled exactly is left at once, so the next write finds room; the position stays
        // the same, as offset 100 of block 0 is offset 0 of block 1. The inline Write sends an
        // exact fit here for this reason.
        if (count > 0 || m_Cursor == m_BlockEnd)
        {
            if (m_BlockEnd == m_BlockBegin)
                return; // a cache that cannot be written to
            m_Cache->UnlockCacheBlock((size_t)m_Block);
            ++m_Block;
            m_Cache->LockCacheBlockForWriting((size_t)m_Block, &m_BlockBegin, &m_BlockEnd);
            m_Cursor = m_BlockBegin;
        }
    }
}

void BlockCacheWriter::Align()
{
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    size_t offset = (size_t)(m_Cursor - m_BlockBegin);
    // Gives 0 to 3 bytes: offset 5 needs 3, offset 8 none.
    size_t pad = ((offset + 3) & ~(size_t)3) - offset;
    if (pad)
        Write(zeros, pad);
}

void BlockCacheWriter::End()
{
    // Makes a second End, or one without Init, do nothing.
    if (m_Block < 0 || !m_Cache)
        return;
    size_t position = GetPosition();
    m_Cache->UnlockCacheBlock((size_t)m_Block);
    m_Block = -1;
    m_Cache->SetFileLength(position);
    m_Cursor = m_BlockBegin = m_BlockEnd = gNoBlock;
}

// ------------------------------------------------------------------ ResourceImage

ResourceImage::ResourceImage(const std::string& path, bool streaming) : m_Data(nullptr), m_Size(0), m_Path(path)
{
    // Data stays null, so GetResourceImageDataChecked refuses a streaming image; its bytes are
    // described through GetResourceImageReferenceOf.
    if (streaming)
        return;
    m_Size = (uint32_t)GetFileLength(path);
    // Zeroed, so that a failed read leaves zeros and not old heap bytes.
    m_Data = static_cast<uint8_t*>(calloc(1, m_Size ? m_Size : 1));
    if (!ReadFromFile(path, m_Data, (int)m_Size))
        LOG_AT_UNIT("Resource image couldn't be loaded completely", kError, "Runtime/Serialize/CacheWrap", 98, 0);
}

ResourceImage::~ResourceImage()
{
    free(m_Data);
}

// The end is summed in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and
// pass. The pointer returned is into the image's own buffer and is valid only while the image
// lives.
const uint8_t* GetResourceImageDataChecked(const ResourceImage* image, uint32_t offset, uint32_t size, const std::string& pathName)
{
    if (image == nullptr || image->GetData() == nullptr)
    {
        LOG_AT_UNIT("Resource image for '" + pathName + "' couldn't be loaded!", kError, "Runtime/Serialize/CacheWrap", 82, 0);
        return nullptr;
    }
    // A damaged object must not hand out memory outside the image.
    if ((uint64_t)offset + (uint64_t)size > (uint64_t)image->GetSize())
    {
        ErrorString(Format("Resource image data for '%s' lies outside the image (offset %u, size %u, image size %u)",
                           pathName.c_str(), offset, size, image->GetSize()));
        return nullptr;
    }
    return image->GetData() + offset;
}

// Checks no range, as nothing is read here. A null image gives an empty path but still passes on
// offset and size.
void GetResourceImageReferenceOf(const ResourceImage* image, uint32_t offset, uint32_t size, ResourceImageReference& out)
{
    out.offset = offset;
    out.size = size;
    out.path = image ? image->GetPath() : std::string();
}
