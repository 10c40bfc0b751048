#pragma once
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/BlockArena.h"

// Short-lived containers over an arena (normally gFrameArena). Blocks are
// never given back one by one: the arena's owner resets it.
class TemporaryAllocator : public BaseAllocator
{
public:
    explicit TemporaryAllocator(BlockArena& arena) : m_Arena(&arena) {}

    void* Allocate(size_t size) override { return m_Arena->Allocate(size, 4); }
    void Deallocate(void*) override {}
    bool ShouldUseDefaultAllocator(size_t, int) override { return false; }
    bool Owns(void*, size_t) override { return true; }

private:
    BlockArena* m_Arena;
};
