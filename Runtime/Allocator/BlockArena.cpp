#include "Runtime/Allocator/BlockArena.h"

#include <cstdio>
#include <new>

#include "Runtime/Utilities/LogAssert.h"

BlockArena gFrameArena(0x20000);

namespace
{
    // Process exit: give back the frame arena's blocks and nodes.
    struct FrameArenaTeardown
    {
        ~FrameArenaTeardown()
        {
            gFrameArena.Reset(true);
            gFrameArena.FreeAllBlockNodes();
        }
    } gFrameArenaTeardown;
}

BlockArena::BlockArena(uint32_t defaultBlockSize)
    : m_DefaultBlockSize(defaultBlockSize)
{
    m_Head.next = m_Head.previous = &m_Head;
    m_Head.blockStart = m_Head.cursor = nullptr;
    m_Head.blockSize = 0;
}

BlockArena::~BlockArena()
{
    Reset(true);
    FreeAllBlockNodes();
}

int BlockArena::GetBlockCount() const
{
    int count = 0;
    for (const BlockNode* n = m_Head.next; n != &m_Head; n = n->next)
        ++count;
    return count;
}

BlockArena::BlockNode* BlockArena::AddBlock(size_t size, size_t alignment)
{
    // The heap aligns a buffer to at least alignof(max_align_t); a stricter
    // alignment needs room for the fill too, or the aligned request would run
    // past the end of a block sized exactly for it.
    if (alignment > alignof(std::max_align_t))
        size += alignment - 1;
    size_t blockSize = size > m_DefaultBlockSize ? size : m_DefaultBlockSize;

    BlockNode* node = new BlockNode;
    node->blockSize = static_cast<uint32_t>(blockSize);
    node->blockStart = new uint8_t[blockSize];
    node->cursor = node->blockStart;
    node->previous = m_Head.previous;
    node->next = &m_Head;
    m_Head.previous->next = node;
    m_Head.previous = node;
    return node;
}

void BlockArena::RemoveNode(BlockNode* node)
{
    node->previous->next = node->next;
    node->next->previous = node->previous;
    delete node;
}

void* BlockArena::Allocate(size_t size, size_t alignment)
{
    // A block's size is a 32-bit field: a larger block would be recorded
    // short, and the bump past its recorded end would hand out memory beyond
    // the buffer (and the fill arithmetic could wrap around).
    if (size > UINT32_MAX - (alignment - 1))
    {
        char text[96];
        std::snprintf(text, sizeof(text), "BlockArena: a request of %zu bytes is too large", size);
        ErrorString(text);
        return nullptr;
    }
    if (m_Head.next == &m_Head)
        AddBlock(size, alignment);

    BlockNode* block = m_Head.previous;
    uintptr_t cursor = reinterpret_cast<uintptr_t>(block->cursor);
    size_t fill = (((alignment - 1) | (cursor - 1)) + 1) - cursor;
    size_t used = block->cursor - block->blockStart;
    if (block->blockSize - used < fill + size)
    {
        block = AddBlock(size, alignment);
        cursor = reinterpret_cast<uintptr_t>(block->cursor);
        fill = (((alignment - 1) | (cursor - 1)) + 1) - cursor;
    }
    uint8_t* result = block->cursor + fill;
    block->cursor += fill + size;
    return result;
}

void BlockArena::Reset(bool freeAll)
{
    if (m_Head.next == &m_Head)
        return;

    BlockNode* first = m_Head.next;
    while (m_Head.previous != first)
    {
        BlockNode* last = m_Head.previous;
        delete[] last->blockStart;
        RemoveNode(last);
    }
    if (freeAll)
    {
        delete[] first->blockStart;
        RemoveNode(first);
    }
    else
    {
        first->cursor = first->blockStart;
    }
}

void BlockArena::FreeAllBlockNodes()
{
    while (m_Head.next != &m_Head)
        RemoveNode(m_Head.next);
}
