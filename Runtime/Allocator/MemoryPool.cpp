#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>
#include <cstring>

namespace
{
    // Blocks are only as aligned as their size makes them (20-byte records):
    // the free-list link is read and written bytewise.
    inline void* ReadLink(const void* block) { void* p; std::memcpy(&p, block, sizeof(p)); return p; }
    inline void WriteLink(void* block, void* next) { std::memcpy(block, &next, sizeof(next)); }
}

MemoryPool::MemoryPool(bool, const char*, int blockSize, int bubbleSize)
    : m_FreeList(nullptr)
{
    // A free block holds the link to the next free block, so no block is
    // smaller than a pointer.
    const int minimum = static_cast<int>(sizeof(void*));
    m_BlockSize = static_cast<uint32_t>(blockSize < minimum ? minimum : blockSize);
    // A bubble holds at least one block; a smaller bubble would have no
    // block to carry the free-list link.
    m_BubbleSize = static_cast<uint32_t>(bubbleSize) < m_BlockSize ? m_BlockSize : static_cast<uint32_t>(bubbleSize);
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
    AddBubble();
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void MemoryPool::AddBubble()
{
    uint8_t* bubble = static_cast<uint8_t*>(std::malloc(m_BubbleSize));
    if (bubble == nullptr)
    {
        LOG_AT_UNIT("out of memory!", kError, "Runtime/Utilities/MemoryPool", 102, 0);
        return;
    }
    m_Bubbles.push_back(bubble);

    // Chain the blocks in address order in front of the current free list.
    for (uint32_t k = 0; k + 1 < m_BlocksPerBubble; ++k)
        WriteLink(bubble + k * m_BlockSize, bubble + (k + 1) * m_BlockSize);
    WriteLink(bubble + (m_BlocksPerBubble - 1) * m_BlockSize, m_FreeList);
    m_FreeList = bubble;
}

void* MemoryPool::Allocate()
{
    return Allocate(m_BlockSize);
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > m_BlockSize)
    {
        LOG_AT_UNIT("requested larger amount than block size!", kError, "Runtime/Utilities/MemoryPool", 121, 0);
        return nullptr;
    }
    if (m_FreeList == nullptr)
        AddBubble();
    void* block = m_FreeList;
    if (block != nullptr)
        m_FreeList = ReadLink(block);
    return block;
}

void MemoryPool::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    WriteLink(p, m_FreeList);
    m_FreeList = p;
}

void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        std::free(bubble);
    m_Bubbles.clear();
    m_FreeList = nullptr;
}
