#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// Every engine object and engine container takes its memory through one of
// these. The reporting operations answer 0 in every allocator of the engine.
class BaseAllocator
{
public:
    virtual ~BaseAllocator() {}
    virtual void* Allocate(size_t size) = 0;
    virtual size_t GetAllocatedMemorySize(void*) { return 0; }
    virtual size_t GetReservedMemorySize(void*) { return 0; }
    virtual void Deallocate(void* p) = 0;
    virtual size_t GetPeakMemorySize(void*) { return 0; }
    virtual bool ShouldUseDefaultAllocator(size_t count, int hint) = 0;
    virtual bool Owns(void* p, size_t count) = 0;
    virtual size_t GetAllocatedBytes() { return 0; }
    virtual size_t GetLargestFreeBlock(void*) { return 0; }
};

// The one allocator over the process heap.
class VexelDefaultAllocator : public BaseAllocator
{
public:
    void* Allocate(size_t size) override { return std::malloc(size); }
    void Deallocate(void* p) override { std::free(p); }
    bool ShouldUseDefaultAllocator(size_t, int) override { return false; }
    bool Owns(void*, size_t) override { return true; }
    size_t GetAllocatedBytes() override { return m_AllocatedBytes; }

private:
    uint32_t m_AllocatedBytes = 0;
};

extern VexelDefaultAllocator gDefaultAllocator;

// Allocator adapter of engine containers: one pointer to a BaseAllocator whose
// bit 0 records that some block came from the default allocator instead.
template<class T>
class engine_allocator
{
public:
    typedef T value_type;

    engine_allocator() noexcept : m_Bits(reinterpret_cast<uintptr_t>(&gDefaultAllocator)) {}
    explicit engine_allocator(BaseAllocator* a) noexcept : m_Bits(reinterpret_cast<uintptr_t>(a ? a : &gDefaultAllocator)) {}
    template<class U>
    engine_allocator(const engine_allocator<U>& o) noexcept : m_Bits(o.RawBits()) {}

    T* allocate(size_t n, int hint = 0)
    {
        BaseAllocator* a = GetAllocator();
        if (a->ShouldUseDefaultAllocator(n, hint))
        {
            m_Bits |= 1;
            return static_cast<T*>(gDefaultAllocator.Allocate(n * sizeof(T)));
        }
        return static_cast<T*>(a->Allocate(n * sizeof(T)));
    }

    void deallocate(T* p, size_t n)
    {
        BaseAllocator* a = GetAllocator();
        if ((m_Bits & 1) && !a->Owns(p, n))
            gDefaultAllocator.Deallocate(p);
        else
            a->Deallocate(p);
    }

    BaseAllocator* GetAllocator() const { return reinterpret_cast<BaseAllocator*>(m_Bits & ~uintptr_t(1)); }
    bool UsedDefaultAllocator() const { return (m_Bits & 1) != 0; }
    uintptr_t RawBits() const { return m_Bits; }

    template<class U>
    bool operator==(const engine_allocator<U>& o) const { return GetAllocator() == o.GetAllocator(); }
    template<class U>
    bool operator!=(const engine_allocator<U>& o) const { return !(*this == o); }

private:
    uintptr_t m_Bits;
};
