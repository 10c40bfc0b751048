#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <atomic>
#include <deque>
#include <string>
#include <utility>
#include <vector>

class CompressedFileStream;

// A compressed web container as it downloads: the received bytes queue in
// 128 KB chunks, a thread of its own parses the header and decompresses the
// rest, and once per frame the main thread counts the levels whose data is
// complete.

// The container's plain header (all numbers 32-bit big-endian).
struct WebStreamHeader
{
    int version = 0;
    std::string firstText;
    std::string secondText;
    UInt32 value = 0;
    UInt32 headerSize = 0;
    UInt32 containerSize = 0; // 0 before version 2
    UInt32 levelsNeededFirst = 0;
    // Per level: compressed end, uncompressed end.
    std::vector<std::pair<UInt32, UInt32>> levels;
    bool parsed = false;
};

enum
{
    kWebStreamHeaderParsed = 0,
    kWebStreamHeaderNeedsMoreData = 1,
    kWebStreamHeaderInvalid = 2,
};
// Reads the header at the start of [data, end).
int ParseWebStreamHeader(WebStreamHeader& header, const UInt8* data, const UInt8* end);

class VexelWebStream : public WebStreamDecompressor
{
public:
    static constexpr int kChunkSize = 0x20000;

    // Null source name: the data stays in memory; otherwise it goes to the
    // download cache under that source name and version. The thread starts
    // with Start; the creator takes its reference with AddRef.
    VexelWebStream(const char* cacheSourceName, int version);

    void AddRef();
    // The release that leaves no reference destroys the stream.
    void Release() override;

    void FeedDownloadedData(const UInt8* data, int length, bool last);
    // Main thread, once per frame (UpdateAllWebStreams).
    void Update();
    // Blocks until the thread has ended, then updates.
    void WaitForDecompression();

    // What one pass of the decompression thread's loop leads to.
    enum StepResult
    {
        kStepAgain,   // a chunk was taken: look for the next at once
        kStepWait,    // nothing to take yet: sleep, then look again
        kStepEnded,   // finished or failed: the thread ends
    };
    // The body of the decompression thread, one pass at a time (tests drive
    // it themselves instead of starting the thread).
    StepResult DecompressionStep();

    int GetReadyLevels() const { return m_ReadyLevels.load(std::memory_order_acquire); }
    bool IsFirstLevelsReady() const { return m_FirstLevelsReady.load(std::memory_order_acquire); }
    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    bool IsAllReceived() const { return m_AllReceived.load(std::memory_order_acquire); }
    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    int GetPayloadBytesProcessed() const { return m_PayloadBytesProcessed.load(std::memory_order_acquire); }
    // Read only once the header is parsed.
    const WebStreamHeader& GetHeader() const { return m_Header; }
    CompressedFileStream& GetStream() { return *m_Stream; }
    // Bytes used of every queued chunk, in order.
    std::vector<int> GetQueuedChunkSizes();
    int GetReferenceCount();

    // What downloads need of it (Runtime/Export/WWW.h).
    void SetThreadPriority(int priority) override;
    void Start() override;
    void FeedData(const UInt8* bytes, int size, bool final) override { FeedDownloadedData(bytes, size, final); }
    bool IsFinished() override { return IsDone() || GetError() != nullptr; }
    int GetExpectedSize() override;
    void StopAndReleaseData() override;

private:
    ~VexelWebStream() override;
    struct Chunk
    {
        int used;
        UInt8* buffer;
    };
    static void* DecompressionThread(void* self);
    void FinishDecompression();
    void SetError(const char* error);
    bool IsMemoryStream() const;

    std::atomic<int> m_ReadyLevels;
    int m_ReferenceCount;
    std::atomic<int> m_PayloadBytesProcessed;
    std::atomic<bool> m_FirstLevelsReady;
    std::atomic<bool> m_HeaderParsed;
    std::atomic<bool> m_Quit;
    std::atomic<bool> m_AllReceived;
    std::atomic<bool> m_Done;
    std::atomic<const char*> m_Error;
    WebStreamHeader m_Header;
    Thread m_Thread;
    IntrusiveListNode m_ListNode;
    CompressedFileStream* m_Stream;
    std::deque<Chunk> m_Chunks;
    Mutex m_ChunkLock;
};

// Runs every live stream's update, under the web-stream lock.
void UpdateAllWebStreams();
// The number of live streams still updated each frame.
int CountUpdatedWebStreams();

// Makes downloads recognise containers and decompress them through these
// streams, and the player loop update them.
void InstallWebStreams();
