#pragma once
#include <cstddef>
#include <cstdint>

// A bump allocator over a list of heap blocks. Only the last block is
// allocated from; earlier blocks keep their contents until Reset. Nothing is
// freed piecemeal: the owner resets the whole arena at once.
class BlockArena
{
public:
    explicit BlockArena(uint32_t defaultBlockSize);
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // alignment is a power of two. Null (with an error) for a request that
    // no block of a 32-bit size could hold.
    void* Allocate(size_t size, size_t alignment);

    // false: keep the first block (cursor back at its start) and free the rest,
    // so a frame that fits in one block makes no heap call at all.
    // true: free every block; the arena is empty.
    void Reset(bool freeAll);

    // Deletes every node of the list without freeing the buffers; used after
    // Reset(true) when the arena itself goes away.
    void FreeAllBlockNodes();

    struct BlockNode
    {
        BlockNode* next;
        BlockNode* previous;
        uint8_t* blockStart;
        uint8_t* cursor;
        uint32_t blockSize;
    };

    // Inspection for the owner and its tests.
    const BlockNode* GetFirstBlock() const { return m_Head.next == &m_Head ? nullptr : m_Head.next; }
    const BlockNode* GetLastBlock() const { return m_Head.previous == &m_Head ? nullptr : m_Head.previous; }
    int GetBlockCount() const;
    uint32_t GetDefaultBlockSize() const { return m_DefaultBlockSize; }

private:
    BlockNode* AddBlock(size_t size, size_t alignment);
    void RemoveNode(BlockNode* node);

    // Only next/previous of the head are used: an empty arena points at itself.
    BlockNode m_Head;
    uint32_t m_DefaultBlockSize;
};

// Temporary memory of one frame. The player loop resets it at the end of
// every frame: a pointer into it must not outlive the frame that took it.
extern BlockArena gFrameArena;
