#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

#include <atomic>
#include <string>
#include <vector>

// The decompressing half of a compressed web container: the LZMA stream that
// follows the container's header, whose decompressed data begins with a
// directory of the contained files. Derived streams keep the data in memory
// or write it to the download cache.

// One directory entry: the file lies in [start, end) of the decompressed data.
struct CompressedFileEntry
{
    std::string name;
    UInt32 end;
    UInt8** blocks; // the memory stream's block array; null on disk
    UInt32 start;
};

class CompressedFileStream
{
public:
    // Decompression steps produce at most this many bytes.
    static constexpr UInt32 kOutputBufferSize = 0x40000;

    CompressedFileStream();
    virtual ~CompressedFileStream();
    CompressedFileStream(const CompressedFileStream&) = delete;
    CompressedFileStream& operator=(const CompressedFileStream&) = delete;

    // The newly decompressed bytes wait at the start of the output buffer;
    // GetDecompressedSoFar does not count them yet.
    virtual void ProcessDecompressedData(UInt32 length) = 0;
    virtual void AddFile(const std::string& name, UInt32 start, UInt32 end) = 0;
    // Called once the whole uncompressed size has arrived.
    virtual void Finish();
    virtual bool IsCachedToDisk() = 0;

    // Feeds compressed bytes, starting the LZMA stream first when needed.
    void Decompress(const UInt8* data, UInt32 length);

    // The first failure; null while there is none. Errors are fixed texts,
    // so other threads may read them at any time.
    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    void SetError(const char* error);
    void ClearError() { m_Error.store(nullptr, std::memory_order_release); }

    bool IsStarted() const { return m_Started; }
    UInt32 GetUncompressedSize() const { return m_UncompressedSize; }
    // Published after the bytes it counts were stored.
    UInt32 GetDecompressedSoFar() const { return m_DecompressedSoFar.load(std::memory_order_acquire); }
    std::vector<CompressedFileEntry>& GetDirectory() { return m_Directory; }

protected:
    const UInt8* GetOutputBuffer() const { return m_OutputBuffer; }
    // The output buffer and the decoder state.
    void FreeDecoder();

private:
    bool BeginLzma(const UInt8*& data, UInt32& length);

    bool m_Started;
    // The LZMA decoder's state; its header stays out of ours (it defines
    // integer types and macros of its own).
    struct Decoder;
    Decoder* m_Decoder;
    UInt32 m_UncompressedSize;
    std::atomic<UInt32> m_DecompressedSoFar;
    UInt8* m_OutputBuffer;
    std::atomic<const char*> m_Error;
    std::vector<CompressedFileEntry> m_Directory;
};

// Reads the directory at the start of the decompressed data into the
// stream (through its AddFile). Entries that do not lie within the announced
// uncompressed size, and counts the bytes cannot hold, are refused.
bool ReadWebStreamDirectory(CompressedFileStream& stream, const UInt8* data, UInt32 length);

// Keeps the decompressed data in 100 KB blocks, made as the data reaches them.
class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    static constexpr UInt32 kBlockSize = 102400;

    // Blocks come from the given allocator (tests make it fail).
    explicit CompressedFileStreamMemory(BaseAllocator* blockAllocator = nullptr);
    ~CompressedFileStreamMemory() override;

    void ProcessDecompressedData(UInt32 length) override;
    // Lists the file only once all of its bytes are there.
    void AddFile(const std::string& name, UInt32 start, UInt32 end) override;
    bool IsCachedToDisk() override { return false; }

    // Parses the directory again from the first block. keepError: a failure
    // leaves no error behind (when there was none before).
    bool ReadDirectory(bool keepError);

    UInt8** GetBlocks() const { return m_Blocks; }
    UInt32 GetBlockCount() const { return m_BlockCount; }
    // Copies [position, position + count) of the decompressed data out of
    // the blocks; false when those bytes have not all arrived.
    bool CopyDecompressedData(UInt32 position, void* out, UInt32 count) const;

private:
    UInt8** m_Blocks;
    UInt32 m_BlockCount;
    BaseAllocator* m_BlockAllocator;
};
