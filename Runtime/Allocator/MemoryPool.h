#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Fixed-size blocks for small records created and destroyed often. Memory is
// taken from the heap a bubble (many blocks) at a time and goes back only in
// DeallocateAll or the destructor. Not locked: one owner, one thread.
class MemoryPool
{
public:
    // The flag and the name are for the caller's bookkeeping only.
    MemoryPool(bool flag, const char* name, int blockSize, int bubbleSize);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void* Allocate();
    // Null (with an error) when size is above the block size.
    void* Allocate(size_t size);
    // Last freed is first reused. Null is ignored.
    void Deallocate(void* p);
    // Frees every bubble; the pool stays usable.
    void DeallocateAll();

    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    void AddBubble();

    uint32_t m_BlockSize;
    uint32_t m_BubbleSize;
    uint32_t m_BlocksPerBubble;
    std::vector<void*> m_Bubbles;
    void* m_FreeList;
};
