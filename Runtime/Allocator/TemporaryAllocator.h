#pragma once
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/BlockArena.h"

// Short-lived containers over an arena (normally gFrameArena). Blocks are
// never given back one by one: the arena's owner resets it.
class TemporaryAllocator : public BaseAllocator
{
public:
    explicit TemporaryAllocator(BlockArena& arena) : m_Arena(&arena) {}

    // Four bytes held every type on the 32-bit device; here blocks hold
    // pointers too (the memory stream's block table), which need eight.
    void* Allocate(size_t size) override { return m_Arena->Allocate(size, kAlignment); }
    void Deallocate(void*) override {}
    bool ShouldUseDefaultAllocator(size_t, int) override { return false; }
    bool Owns(void*, size_t) override { return true; }

private:
    static constexpr size_t kAlignment = alignof(void*) > 4 ? alignof(void*) : 4;
    BlockArena* m_Arena;
};
