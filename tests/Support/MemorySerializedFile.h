#pragma once
// A serialized file opened from bytes held in memory, as files inside a
// container are: the bytes are cut into the memory cache's blocks, behind a
// read offset inside a larger buffer when asked.
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializedFile.h"

#include <cstdint>
#include <vector>

struct MemorySerializedFile
{
    // The file's own bytes; change them and Open again to read the change.
    std::vector<uint8_t> bytes;
    SerializedFile file;

    explicit MemorySerializedFile(std::vector<uint8_t> fileBytes = std::vector<uint8_t>()) : bytes(std::move(fileBytes)) {}

    bool Open(UInt32 options = 0, size_t readOffset = 0)
    {
        m_Storage.assign(readOffset, 0xEE);
        m_Storage.insert(m_Storage.end(), bytes.begin(), bytes.end());
        m_Blocks.clear();
        for (size_t at = 0; at < m_Storage.size(); at += MemoryCacherReadBlocks::kBlockSize)
            m_Blocks.push_back(m_Storage.data() + at);
        return file.OpenFromMemory(m_Blocks.data(), m_Storage.size(), readOffset, options);
    }

private:
    std::vector<uint8_t> m_Storage;
    std::vector<uint8_t*> m_Blocks;
};
