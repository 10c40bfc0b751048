#include "Runtime/Misc/VexelWebStream.h"
#include "Runtime/Misc/CompressedFileStream.h"
#include "Runtime/Misc/CompressedFileStreamDiskCache.h"
#include "Runtime/Misc/PlayerLoopHooks.h"

#include <algorithm>
#include <cstring>

namespace
{
    const char* const kCantParseHeader = "Invalid Vexel Web File (Can't parse header).";
    const char* const kBadFileLength = "Bad file length.";
    const char* const kOutOfChunkMemory = "Could not allocate download chunk";
    const char kSignature[] = "VexelWeb";

    // Streams whose levels are still counted each frame, and every reference
    // count, under one lock.
    struct WebStreamList
    {
        Mutex lock;
        IntrusiveList streams;
    };

    WebStreamList& GetWebStreamList()
    {
        static WebStreamList* list = new WebStreamList();
        return *list;
    }

    // Spare chunk buffers shared by all streams.
    class ChunkPool
    {
    public:
        ~ChunkPool()
        {
            for (UInt8* buffer : m_Spare)
                gDefaultAllocator.Deallocate(buffer);
        }

        UInt8* Take()
        {
            {
                MutexAutoLock lock(m_Lock);
                if (!m_Spare.empty())
                {
                    UInt8* buffer = m_Spare.back();
                    m_Spare.pop_back();
                    return buffer;
                }
            }
            return static_cast<UInt8*>(gDefaultAllocator.Allocate(VexelWebStream::kChunkSize));
        }

        void Give(UInt8* buffer)
        {
            if (buffer == nullptr)
                return;
            {
                MutexAutoLock lock(m_Lock);
                if (m_Spare.size() < kMaxSpare)
                {
                    m_Spare.push_back(buffer);
                    return;
                }
            }
            gDefaultAllocator.Deallocate(buffer);
        }

    private:
        static const size_t kMaxSpare = 4;
        Mutex m_Lock;
        std::vector<UInt8*> m_Spare;
    };

    ChunkPool& GetChunkPool()
    {
        static ChunkPool pool;
        return pool;
    }

    // Reads stop at the limit: `end` of the bytes present until the header
    // size is known, then the header's own end, past which a field is
    // invalid rather than still to come.
    struct HeaderReader
    {
        const UInt8* p;
        const UInt8* limit;

        bool Read32(UInt32& value)
        {
            if (limit - p < 4)
                return false;
            value = (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
            p += 4;
            return true;
        }

        bool ReadText(std::string& text)
        {
            const UInt8* nul = static_cast<const UInt8*>(memchr(p, 0, size_t(limit - p)));
            if (nul == nullptr)
                return false;
            text.assign(reinterpret_cast<const char*>(p), size_t(nul - p));
            p = nul + 1;
            return true;
        }
    };

    int ParseWebStreamHeaderForDownload(const UInt8* bytes, int size)
    {
        WebStreamHeader header;
        return ParseWebStreamHeader(header, bytes, bytes + std::max(size, 0));
    }

    WebStreamDecompressor* CreateWebStreamForDownload(const char* cacheKey, int cacheVersion)
    {
        VexelWebStream* stream = new VexelWebStream(cacheKey, cacheVersion);
        stream->AddRef();
        return stream;
    }
}

int ParseWebStreamHeader(WebStreamHeader& header, const UInt8* data, const UInt8* end)
{
    if (data == nullptr || end < data)
        return kWebStreamHeaderNeedsMoreData;
    HeaderReader reader = {data, end};
    std::string signature;
    if (!reader.ReadText(signature))
        return kWebStreamHeaderNeedsMoreData;
    if (signature != kSignature)
        return kWebStreamHeaderInvalid;

    UInt32 version = 0, value = 0, headerSize = 0;
    std::string firstText, secondText;
    if (!reader.Read32(version) || !reader.ReadText(firstText) || !reader.ReadText(secondText) || !reader.Read32(value) ||
        !reader.Read32(headerSize))
        return kWebStreamHeaderNeedsMoreData;
    if (size_t(end - data) < size_t(headerSize))
        return kWebStreamHeaderNeedsMoreData;

    // Everything else lies within the header's own size: a count that does
    // not fit in it is refused before anything is allocated for it.
    reader.limit = data + headerSize;
    if (reader.p > reader.limit)
        return kWebStreamHeaderInvalid;
    UInt32 levelsNeededFirst = 0, levelCount = 0;
    if (!reader.Read32(levelsNeededFirst) || !reader.Read32(levelCount))
        return kWebStreamHeaderInvalid;
    if (levelCount < levelsNeededFirst)
        return kWebStreamHeaderInvalid;
    if (size_t(levelCount) > size_t(reader.limit - reader.p) / 8)
        return kWebStreamHeaderInvalid;

    std::vector<std::pair<UInt32, UInt32>> levels(levelCount);
    for (auto& level : levels)
    {
        reader.Read32(level.first);
        reader.Read32(level.second);
    }
    UInt32 containerSize = 0;
    if (version >= 2 && !reader.Read32(containerSize))
        return kWebStreamHeaderInvalid;

    header.version = int(version);
    header.firstText = firstText;
    header.secondText = secondText;
    header.value = value;
    header.headerSize = headerSize;
    header.containerSize = containerSize;
    header.levelsNeededFirst = levelsNeededFirst;
    header.levels.swap(levels);
    header.parsed = true;
    return kWebStreamHeaderParsed;
}

VexelWebStream::VexelWebStream(const char* cacheSourceName, int version)
    : m_ReadyLevels(0)
    , m_ReferenceCount(0)
    , m_PayloadBytesProcessed(0)
    , m_FirstLevelsReady(false)
    , m_HeaderParsed(false)
    , m_Quit(false)
    , m_AllReceived(false)
    , m_Done(false)
    , m_Error(nullptr)
    , m_ListNode(this)
    , m_Stream(nullptr)
{
    if (cacheSourceName)
        m_Stream = new CompressedFileStreamDiskCache(cacheSourceName, version);
    else
        m_Stream = new CompressedFileStreamMemory();
    WebStreamList& list = GetWebStreamList();
    MutexAutoLock lock(list.lock);
    list.streams.PushBack(m_ListNode);
}

VexelWebStream::~VexelWebStream()
{
    m_Quit.store(true, std::memory_order_release);
    m_Thread.WaitForExit(true);
    delete m_Stream;
    m_Stream = nullptr;
    {
        MutexAutoLock lock(m_ChunkLock);
        for (Chunk& chunk : m_Chunks)
            GetChunkPool().Give(chunk.buffer);
        m_Chunks.clear();
    }
    WebStreamList& list = GetWebStreamList();
    MutexAutoLock lock(list.lock);
    m_ListNode.RemoveFromList();
}

void VexelWebStream::AddRef()
{
    MutexAutoLock lock(GetWebStreamList().lock);
    ++m_ReferenceCount;
}

void VexelWebStream::Release()
{
    bool last;
    {
        MutexAutoLock lock(GetWebStreamList().lock);
        last = --m_ReferenceCount <= 0;
    }
    if (last)
        delete this;
}

int VexelWebStream::GetReferenceCount()
{
    MutexAutoLock lock(GetWebStreamList().lock);
    return m_ReferenceCount;
}

void VexelWebStream::SetError(const char* error)
{
    const char* none = nullptr;
    m_Error.compare_exchange_strong(none, error, std::memory_order_acq_rel);
}

bool VexelWebStream::IsMemoryStream() const
{
    return !m_Stream->IsCachedToDisk();
}

void VexelWebStream::Start()
{
    if (!m_Thread.IsRunning())
        m_Thread.Run(&DecompressionThread, this, 0, -1, "the thread that unpacks a downloaded stream");
}

void VexelWebStream::SetThreadPriority(int priority)
{
    m_Thread.SetPriority(priority);
}

int VexelWebStream::GetExpectedSize()
{
    return IsHeaderParsed() ? int(m_Header.containerSize) : 0;
}

void VexelWebStream::StopAndReleaseData()
{
    // A download that must block until its data is ready: the thread ends
    // once everything received was decompressed (or failed), and only what
    // it left unread goes back to the pool.
    WaitForDecompression();
    MutexAutoLock lock(m_ChunkLock);
    for (Chunk& chunk : m_Chunks)
        GetChunkPool().Give(chunk.buffer);
    m_Chunks.clear();
}

std::vector<int> VexelWebStream::GetQueuedChunkSizes()
{
    MutexAutoLock lock(m_ChunkLock);
    std::vector<int> sizes;
    for (const Chunk& chunk : m_Chunks)
        sizes.push_back(chunk.used);
    return sizes;
}

void VexelWebStream::FeedDownloadedData(const UInt8* data, int length, bool last)
{
    while (data && length > 0)
    {
        Chunk chunk = {0, nullptr};
        {
            MutexAutoLock lock(m_ChunkLock);
            if (!m_Chunks.empty() && m_Chunks.back().used < kChunkSize)
            {
                chunk = m_Chunks.back();
                m_Chunks.pop_back();
            }
        }
        if (chunk.buffer == nullptr)
            chunk.buffer = GetChunkPool().Take();
        if (chunk.buffer == nullptr)
        {
            SetError(kOutOfChunkMemory);
            break;
        }
        // The copy runs without the lock: the thread takes only chunks that
        // are in the queue.
        const int n = std::min(kChunkSize - chunk.used, length);
        memcpy(chunk.buffer + chunk.used, data, size_t(n));
        chunk.used += n;
        data += n;
        length -= n;
        MutexAutoLock lock(m_ChunkLock);
        m_Chunks.push_back(chunk);
    }
    if (last)
        m_AllReceived.store(true, std::memory_order_release);
}

void* VexelWebStream::DecompressionThread(void* self)
{
    VexelWebStream& stream = *static_cast<VexelWebStream*>(self);
    while (!stream.m_Quit.load(std::memory_order_acquire))
    {
        const StepResult result = stream.DecompressionStep();
        if (result == kStepEnded)
            break;
        if (result == kStepWait)
            Thread::Sleep(0.05);
    }
    return nullptr;
}

VexelWebStream::StepResult VexelWebStream::DecompressionStep()
{
    // Read before the queue: bytes that arrive after this read wait for the
    // next pass rather than being missed by the finish below.
    const bool allReceived = IsAllReceived();
    Chunk chunk;
    {
        MutexAutoLock lock(m_ChunkLock);
        if (m_Chunks.empty())
        {
            if (!allReceived)
                return kStepWait;
            chunk.buffer = nullptr;
        }
        // While the download runs only full chunks are taken.
        else if (!allReceived && m_Chunks.front().used < kChunkSize)
            return kStepWait;
        else
        {
            chunk = m_Chunks.front();
            m_Chunks.pop_front();
        }
    }
    if (chunk.buffer == nullptr)
    {
        FinishDecompression();
        return kStepEnded;
    }

    const UInt8* data = chunk.buffer;
    int length = chunk.used;
    if (!IsHeaderParsed())
    {
        // The header must lie within the first chunk.
        if (ParseWebStreamHeader(m_Header, data, data + length) != kWebStreamHeaderParsed)
        {
            SetError(kCantParseHeader);
            m_Quit.store(true, std::memory_order_release);
            GetChunkPool().Give(chunk.buffer);
            return kStepEnded;
        }
        data += m_Header.headerSize;
        length -= int(m_Header.headerSize);
        m_HeaderParsed.store(true, std::memory_order_release);
    }
    m_Stream->Decompress(data, UInt32(length));
    GetChunkPool().Give(chunk.buffer);
    if (const char* error = m_Stream->GetError())
    {
        SetError(error);
        return kStepEnded;
    }
    m_PayloadBytesProcessed.fetch_add(length, std::memory_order_acq_rel);
    return kStepAgain;
}

void VexelWebStream::FinishDecompression()
{
    if (m_Stream->IsStarted() && m_Stream->GetDecompressedSoFar() == m_Stream->GetUncompressedSize())
    {
        m_Stream->Finish();
        if (const char* error = m_Stream->GetError())
            SetError(error);
    }
    else if (const char* error = m_Stream->GetError())
        SetError(error);
    else
        SetError(kBadFileLength);
    m_Done.store(true, std::memory_order_release);
}

void VexelWebStream::Update()
{
    if (GetError() || !IsHeaderParsed())
        return;
    const int levelCount = int(m_Header.levels.size());
    const int ready = GetReadyLevels();
    if (ready >= levelCount)
        return;
    const UInt32 decompressed = m_Stream->GetDecompressedSoFar();
    int complete = ready;
    while (complete < levelCount && m_Header.levels[size_t(complete)].second <= decompressed)
        ++complete;
    if (complete == ready)
        return;

    if (IsMemoryStream())
    {
        if (!static_cast<CompressedFileStreamMemory*>(m_Stream)->ReadDirectory(false))
        {
            SetError(m_Stream->GetError());
            return;
        }
    }
    // Files on disk are usable only once they were moved into the cache.
    else if (!IsDone())
        return;

    m_ReadyLevels.store(complete, std::memory_order_release);
    m_FirstLevelsReady.store(UInt32(complete) >= m_Header.levelsNeededFirst, std::memory_order_release);
    if (complete == levelCount)
    {
        WebStreamList& list = GetWebStreamList();
        MutexAutoLock lock(list.lock);
        m_ListNode.RemoveFromList();
    }
}

void VexelWebStream::WaitForDecompression()
{
    // The thread ends by itself once the data was received and decompressed
    // (or failed); asking it to quit would cut the decompression short.
    m_Thread.WaitForExit(false);
    Update();
}

void UpdateAllWebStreams()
{
    WebStreamList& list = GetWebStreamList();
    MutexAutoLock lock(list.lock);
    list.streams.SafeIterate([](IntrusiveListNode& node) { node.GetData<VexelWebStream>()->Update(); });
}

int CountUpdatedWebStreams()
{
    WebStreamList& list = GetWebStreamList();
    MutexAutoLock lock(list.lock);
    return int(list.streams.Count());
}

void InstallWebStreams()
{
    WWWServices services = GetWWWServices();
    services.parseWebStreamHeader = &ParseWebStreamHeaderForDownload;
    services.createWebStream = &CreateWebStreamForDownload;
    SetWWWServices(services);
    GetPlayerLoopHooks().UpdateContainerStreams = &UpdateAllWebStreams;
}
