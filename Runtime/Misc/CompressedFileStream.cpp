#include "Runtime/Misc/CompressedFileStream.h"
#include "Runtime/Utilities/LogAssert.h"

#include <lzma/LzmaDec.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
    const char* const kCouldNotDecodeProperties = "Invalid Vexel Web File (Couldn't Decode Properties).";
    const char* const kDecompressionFailure = "Invalid Vexel Web File (Decompression Failure).";
    const char* const kCantReadDirectory = "Invalid Vexel Web File (Can't read Directory).";
    const char* const kCouldNotAllocateBlocks = "Could not allocate decompress buffer blocks array";
    const char* const kCouldNotAllocateBlock = "Could not allocate small decompress buffer block";

    // The 5 property bytes, then the uncompressed size as 8 little-endian bytes.
    const UInt32 kLzmaHeaderSize = LZMA_PROPS_SIZE + 8;
    const UInt32 kSmallestDictionary = 1 << 12;
    const UInt32 kLargestDictionary = 1 << 26; // the largest preset of LZMA writers (64 MB)

    void* LzmaAlloc(void*, size_t size)
    {
        return gDefaultAllocator.Allocate(size);
    }

    void LzmaFree(void*, void* address)
    {
        if (address)
            gDefaultAllocator.Deallocate(address);
    }

    ISzAlloc gLzmaAllocator = {&LzmaAlloc, &LzmaFree};

    bool ReadBigEndian32(const UInt8*& p, const UInt8* end, UInt32& value)
    {
        if (end - p < 4)
            return false;
        value = (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
        p += 4;
        return true;
    }
}

struct CompressedFileStream::Decoder
{
    CLzmaDec state;
};

CompressedFileStream::CompressedFileStream()
    : m_Started(false)
    , m_Decoder(nullptr)
    , m_UncompressedSize(0)
    , m_DecompressedSoFar(0)
    , m_OutputBuffer(nullptr)
    , m_Error(nullptr)
{
}

CompressedFileStream::~CompressedFileStream()
{
    FreeDecoder();
}

void CompressedFileStream::FreeDecoder()
{
    if (m_OutputBuffer)
        gDefaultAllocator.Deallocate(m_OutputBuffer);
    m_OutputBuffer = nullptr;
    if (m_Decoder)
    {
        LzmaDec_Free(&m_Decoder->state, &gLzmaAllocator);
        delete m_Decoder;
    }
    m_Decoder = nullptr;
}

void CompressedFileStream::Finish()
{
    FreeDecoder();
}

void CompressedFileStream::SetError(const char* error)
{
    const char* none = nullptr;
    m_Error.compare_exchange_strong(none, error, std::memory_order_acq_rel);
}

bool CompressedFileStream::BeginLzma(const UInt8*& data, UInt32& length)
{
    if (length <= kLzmaHeaderSize)
    {
        SetError(kCouldNotDecodeProperties);
        return false;
    }
    // Only the low 32 bits of the 64-bit size are used.
    m_UncompressedSize = UInt32(data[5]) | (UInt32(data[6]) << 8) | (UInt32(data[7]) << 16) | (UInt32(data[8]) << 24);

    // The decoder allocates its whole dictionary at once, at the size the
    // properties announce (up to 4 GB, from a few bytes of a download). No
    // match reaches further back than the data itself, nor further than the
    // largest dictionary writers use: a larger one would be memory for
    // nothing, and a stream that truly needs more fails to decode (its
    // distances are checked) rather than decoding wrong.
    Byte properties[LZMA_PROPS_SIZE];
    memcpy(properties, data, LZMA_PROPS_SIZE);
    const UInt32 announced = UInt32(data[1]) | (UInt32(data[2]) << 8) | (UInt32(data[3]) << 16) | (UInt32(data[4]) << 24);
    const UInt32 dictionary = std::min(announced, std::min(std::max(m_UncompressedSize, kSmallestDictionary), kLargestDictionary));
    for (int i = 0; i < 4; ++i)
        properties[1 + i] = Byte(dictionary >> (8 * i));

    m_Decoder = new Decoder();
    LzmaDec_Construct(&m_Decoder->state);
    if (LzmaDec_Allocate(&m_Decoder->state, properties, LZMA_PROPS_SIZE, &gLzmaAllocator) != SZ_OK)
    {
        delete m_Decoder;
        m_Decoder = nullptr;
        SetError(kCouldNotDecodeProperties);
        return false;
    }
    LzmaDec_Init(&m_Decoder->state);

    m_OutputBuffer = static_cast<UInt8*>(gDefaultAllocator.Allocate(kOutputBufferSize));
    if (m_OutputBuffer == nullptr)
    {
        FreeDecoder();
        return false;
    }
    data += kLzmaHeaderSize;
    length -= kLzmaHeaderSize;
    m_Started = true;
    return true;
}

void CompressedFileStream::Decompress(const UInt8* data, UInt32 length)
{
    if (GetError())
        return;
    if (!m_Started && !BeginLzma(data, length))
        return;
    if (m_Decoder == nullptr)
        return;

    while (length > 0 && GetError() == nullptr)
    {
        const UInt32 soFar = GetDecompressedSoFar();
        const UInt32 remaining = m_UncompressedSize - soFar;
        // Bytes past the announced size can produce nothing: a step would
        // consume none of them and the loop would never end.
        if (remaining == 0)
            return;
        SizeT out = kOutputBufferSize;
        ELzmaFinishMode finish = LZMA_FINISH_ANY;
        if (remaining <= kOutputBufferSize)
        {
            out = remaining;
            finish = LZMA_FINISH_END;
        }
        SizeT in = length;
        ELzmaStatus status;
        if (LzmaDec_DecodeToBuf(&m_Decoder->state, m_OutputBuffer, &out, data, &in, finish, &status) != SZ_OK)
        {
            SetError(kDecompressionFailure);
            return;
        }
        data += in;
        length -= UInt32(in);
        if (out > 0)
        {
            ProcessDecompressedData(UInt32(out));
            // Bytes the derived stream could not keep are not counted: readers
            // trust the count to cover stored data.
            if (GetError())
                return;
            m_DecompressedSoFar.store(soFar + UInt32(out), std::memory_order_release);
        }
        // A stream that ended (its end mark) before the announced size takes
        // nothing more; the missing bytes show as a bad length at the end.
        if (in == 0 && out == 0)
            return;
    }
}

bool ReadWebStreamDirectory(CompressedFileStream& stream, const UInt8* data, UInt32 length)
{
    stream.GetDirectory().clear();
    const UInt8* p = data;
    const UInt8* end = data + length;
    UInt32 count = 0;
    if (!ReadBigEndian32(p, end, count))
    {
        stream.SetError(kCantReadDirectory);
        return false;
    }
    // Every entry takes at least a NUL and two numbers: a count the bytes
    // cannot hold is refused before anything is read or reserved for it.
    const UInt32 kSmallestEntry = 9;
    if (count > UInt32(end - p) / kSmallestEntry)
    {
        stream.SetError(kCantReadDirectory);
        return false;
    }
    const UInt32 size = stream.GetUncompressedSize();
    for (UInt32 i = 0; i < count; ++i)
    {
        const UInt8* nul = static_cast<const UInt8*>(memchr(p, 0, size_t(end - p)));
        if (nul == nullptr)
        {
            stream.SetError(kCantReadDirectory);
            return false;
        }
        std::string name(reinterpret_cast<const char*>(p), size_t(nul - p));
        p = nul + 1;
        UInt32 offset = 0, fileSize = 0;
        if (!ReadBigEndian32(p, end, offset) || !ReadBigEndian32(p, end, fileSize))
        {
            stream.SetError(kCantReadDirectory);
            return false;
        }
        // A file must lie within the data the stream announced.
        if (offset > size || fileSize > size - offset)
        {
            stream.SetError(kCantReadDirectory);
            return false;
        }
        stream.AddFile(name, offset, offset + fileSize);
    }
    return true;
}

CompressedFileStreamMemory::CompressedFileStreamMemory(BaseAllocator* blockAllocator)
    : m_Blocks(nullptr)
    , m_BlockCount(0)
    , m_BlockAllocator(blockAllocator ? blockAllocator : &gDefaultAllocator)
{
}

CompressedFileStreamMemory::~CompressedFileStreamMemory()
{
    if (m_Blocks)
    {
        for (UInt32 i = 0; i < m_BlockCount; ++i)
        {
            if (m_Blocks[i])
                m_BlockAllocator->Deallocate(m_Blocks[i]);
        }
        gDefaultAllocator.Deallocate(m_Blocks);
    }
}

void CompressedFileStreamMemory::ProcessDecompressedData(UInt32 length)
{
    if (m_Blocks == nullptr)
    {
        const UInt32 count = GetUncompressedSize() / kBlockSize + 1;
        m_Blocks = static_cast<UInt8**>(gDefaultAllocator.Allocate(sizeof(UInt8*) * count));
        if (m_Blocks == nullptr)
        {
            PrintConsoleMessage("Could not allocate decompress buffer blocks array (size %d)\n", int(GetUncompressedSize()));
            SetError(kCouldNotAllocateBlocks);
            return;
        }
        memset(m_Blocks, 0, sizeof(UInt8*) * count);
        m_BlockCount = count;
    }

    // Blocks are made as the data reaches them, so the memory follows what
    // arrived rather than what the stream announced.
    UInt32 position = GetDecompressedSoFar();
    const UInt8* source = GetOutputBuffer();
    while (length > 0)
    {
        const UInt32 block = position / kBlockSize;
        const UInt32 offset = position % kBlockSize;
        if (block >= m_BlockCount)
            return;
        if (m_Blocks[block] == nullptr)
        {
            m_Blocks[block] = static_cast<UInt8*>(m_BlockAllocator->Allocate(kBlockSize));
            if (m_Blocks[block] == nullptr)
            {
                PrintConsoleMessage("Could not allocate small decompress buffer block (size %d)\n", int(kBlockSize));
                SetError(kCouldNotAllocateBlock);
                return;
            }
        }
        const UInt32 n = std::min(length, kBlockSize - offset);
        memcpy(m_Blocks[block] + offset, source, n);
        source += n;
        position += n;
        length -= n;
    }
}

void CompressedFileStreamMemory::AddFile(const std::string& name, UInt32 start, UInt32 end)
{
    if (end > GetDecompressedSoFar())
        return;
    CompressedFileEntry entry;
    entry.name = name;
    entry.end = end;
    entry.blocks = m_Blocks;
    entry.start = start;
    GetDirectory().push_back(entry);
}

bool CompressedFileStreamMemory::ReadDirectory(bool keepError)
{
    // The count is published after the blocks it covers were made.
    const UInt32 soFar = GetDecompressedSoFar();
    if (soFar == 0 || m_Blocks == nullptr || m_Blocks[0] == nullptr)
        return true;
    const bool hadError = GetError() != nullptr;
    const UInt32 available = std::min(soFar, kBlockSize);
    const bool ok = ReadWebStreamDirectory(*this, m_Blocks[0], available);
    if (!ok && keepError && !hadError)
        ClearError();
    return ok;
}

bool CompressedFileStreamMemory::CopyDecompressedData(UInt32 position, void* out, UInt32 count) const
{
    if (count > GetDecompressedSoFar() || position > GetDecompressedSoFar() - count)
        return false;
    UInt8* dest = static_cast<UInt8*>(out);
    while (count > 0)
    {
        const UInt32 block = position / kBlockSize;
        const UInt32 offset = position % kBlockSize;
        const UInt32 n = std::min(count, kBlockSize - offset);
        memcpy(dest, m_Blocks[block] + offset, n);
        dest += n;
        position += n;
        count -= n;
    }
    return true;
}
