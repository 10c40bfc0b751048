#pragma once
#include <cstdint>
#include <cstddef>

// A bit array of 32-bit words: bit i lives in word i / 32 at bit i mod 32.
// The unused tail bits of the last word are always clear, so whole-word
// comparisons and counts need no masking.
class DynamicBitset
{
public:
    DynamicBitset() {}
    explicit DynamicBitset(size_t bits, bool value = false) { resize(bits, value); }
    DynamicBitset(const DynamicBitset& o);
    DynamicBitset& operator=(const DynamicBitset& o);
    ~DynamicBitset();

    size_t size() const { return m_NumBits; }
    size_t num_blocks() const { return m_NumBlocks; }
    const uint32_t* blocks() const { return m_Bits; }

    // Keeps the bits that fit and sets the new ones to value.
    void resize(size_t bits, bool value = false);
    void clear() { resize(0); }

    bool test(size_t i) const { return (m_Bits[i >> 5] >> (i & 31)) & 1u; }
    bool operator[](size_t i) const { return test(i); }
    void set(size_t i, bool value = true)
    {
        if (value)
            m_Bits[i >> 5] |= 1u << (i & 31);
        else
            m_Bits[i >> 5] &= ~(1u << (i & 31));
    }
    void reset(size_t i) { set(i, false); }
    // Every bit set to value.
    void set_all(bool value);
    size_t count() const;

private:
    void ClearTail();

    uint32_t* m_Bits = nullptr;
    size_t m_NumBits = 0;
    size_t m_NumBlocks = 0;
};
