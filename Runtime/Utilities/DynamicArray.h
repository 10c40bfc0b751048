/*
 * Keeps plain elements in one block and copies or shifts them as raw bytes. Operations that need a
 * different block fill the new one before releasing the old, through Reallocate or assign.
 * Ownership sits in the capacity word, so it moves along with that word, and code must read it
 * through capacity() and owns_data(). A change of block invalidates pointers and iterators taken
 * earlier.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

// A contiguous array of trivially copyable elements: data pointer, size and
// capacity. The top bit of the capacity word marks memory the array does not
// own (elements read in place from a resource image): such memory is never
// written or freed, and any operation that needs room first copies the
// elements into owned memory. Growth reserves exactly what is asked.
template<class T>
class DynamicArray
{
    // The memcpy and memmove calls below are valid only for such types, and no element destructor
    // is ever run.
    static_assert(std::is_trivially_copyable_v<T>, "DynamicArray holds plain elements");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    static constexpr size_t kNotOwnedBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    DynamicArray() = default;
    DynamicArray(const DynamicArray& other) { assign(other.begin(), other.end()); }
    DynamicArray(DynamicArray&& other) noexcept
        : m_Data(other.m_Data), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        // The source must let go of the block, or both destructors would free it.
        other.m_Data = nullptr;
        other.m_Size = other.m_Capacity = 0;
    }
    ~DynamicArray() { Free(); }

    DynamicArray& operator=(const DynamicArray& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    DynamicArray& operator=(DynamicArray&& other) noexcept
    {
        if (this != &other)
        {
            Free();
            m_Data = other.m_Data;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = other.m_Capacity = 0;
        }
        return *this;
    }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kNotOwnedBit; }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

    // Points the array at memory it does not own (count elements).
    void assign_external(T* data, size_t count)
    {
        Free();
        m_Data = data;
        m_Size = count;
        // Capacity reads back as count while the top bit marks the memory as borrowed. The memory
        // must outlive its use here.
        m_Capacity = count | kNotOwnedBit;
    }

    void reserve(size_t count)
    {
        // Borrowed elements are copied even when count is small, and none are dropped: reserve(2)
        // on five borrowed elements allocates room for five.
        if (count > capacity() || !owns_data())
            Reallocate(count < m_Size ? m_Size : count);
    }

    // New elements are value-initialised.
    void resize(size_t count)
    {
        // Borrowed memory is copied even to shrink, since a later growth would write into it. An
        // unchanged count leaves it borrowed.
        if (count > capacity() || (!owns_data() && count != m_Size))
            Reallocate(count);
        for (size_t i = m_Size; i < count; ++i)
            new (m_Data + i) T();
        m_Size = count;
    }

    void clear()
    {
        // Borrowed memory is let go, while an owned block stays for reuse with its capacity.
        if (!owns_data())
            Free();
        m_Size = 0;
    }

    void assign(const T* first, const T* last)
    {
        size_t count = size_t(last - first);
        // A source inside this array is fine on both paths: here the old block is freed after the
        // copy, and below memmove allows overlap.
        if (count > capacity() || !owns_data())
        {
            // The source may lie inside the old memory: copy before freeing.
            T* fresh = Allocate(count);
            if (count != 0)
                std::memcpy(static_cast<void*>(fresh), first, count * sizeof(T));
            Free();
            m_Data = fresh;
            m_Capacity = count;
        }
        else if (count != 0)
            std::memmove(static_cast<void*>(m_Data), first, count * sizeof(T));
        m_Size = count;
    }

    iterator insert(iterator position, const T& value)
    {
        // Kept as an index because Reallocate may move the block and leave position dangling.
        size_t index = size_t(position - m_Data);
        // The value may be an element of this array, which the reallocation or the shift would
        // overwrite or free.
        T copy = value;
        if (m_Size + 1 > capacity() || !owns_data())
            Reallocate(m_Size + 1);
        if (index < m_Size)
            std::memmove(static_cast<void*>(m_Data + index + 1), m_Data + index, (m_Size - index) * sizeof(T));
        m_Data[index] = copy;
        ++m_Size;
        return m_Data + index;
    }

    // With exact growth, three calls on an empty array allocate blocks of 1, 2 and 3 elements;
    // reserve first when adding many.
    void push_back(const T& value) { insert(end(), value); }

    iterator erase(iterator first, iterator last)
    {
        size_t from = size_t(first - m_Data);
        size_t to = size_t(last - m_Data);
        // An empty range returns before the copy, so borrowed memory stays borrowed.
        if (to <= from)
            return first;
        if (!owns_data())
            Reallocate(m_Size);
        // Closes the gap with the tail: erasing [1, 3) of five elements moves two from index 3 to
        // index 1 and leaves a size of 3.
        std::memmove(static_cast<void*>(m_Data + from), m_Data + to, (m_Size - to) * sizeof(T));
        m_Size -= to - from;
        return m_Data + from;
    }
    iterator erase(iterator position) { return erase(position, position + 1); }

private:
    static T* Allocate(size_t count)
    {
        if (count == 0)
            return nullptr;
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(alignof(T) < 16 ? 16 : alignof(T))));
    }
    static void Deallocate(T* data)
    {
        // The alignment must match the one given in Allocate, as aligned new and delete are a
        // pair.
        if (data != nullptr)
            ::operator delete(data, std::align_val_t(alignof(T) < 16 ? 16 : alignof(T)));
    }

    void Reallocate(size_t count)
    {
        T* fresh = Allocate(count);
        // When count is below the size, the elements past it are dropped.
        size_t keep = m_Size < count ? m_Size : count;
        if (keep != 0)
            std::memcpy(static_cast<void*>(fresh), m_Data, keep * sizeof(T));
        Free();
        m_Data = fresh;
        m_Size = keep;
        m_Capacity = count;
    }

    // Leaves m_Size as it was, so each caller that goes on using the array sets it afterwards.
    void Free()
    {
        if (owns_data())
            Deallocate(m_Data);
        m_Data = nullptr;
        m_Capacity = 0;
    }

    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
