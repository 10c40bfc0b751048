/*
 * Manages the word storage behind a growable bit array. The words come from malloc and belong to
 * one object, with a null pointer when there are no blocks. Both resize and set_all write whole
 * words first and then call ClearTail, which lets count add up words without masking.
 */
#include "Runtime/Utilities/DynamicBitset.h"
#include <cstdlib>
#include <cstring>

DynamicBitset::DynamicBitset(const DynamicBitset& o)
{
    *this = o;
}

DynamicBitset& DynamicBitset::operator=(const DynamicBitset& o)
{
    // Self-assignment must leave early, because the next step frees the words that would be
    // copied.
    if (this == &o)
        return *this;
    std::free(m_Bits);
    m_Bits = nullptr;
    m_NumBits = o.m_NumBits;
    m_NumBlocks = o.m_NumBlocks;
    if (m_NumBlocks)
    {
        m_Bits = static_cast<uint32_t*>(std::malloc(m_NumBlocks * sizeof(uint32_t)));
        std::memcpy(m_Bits, o.m_Bits, m_NumBlocks * sizeof(uint32_t));
    }
    return *this;
}

DynamicBitset::~DynamicBitset()
{
    std::free(m_Bits);
}

void DynamicBitset::resize(size_t bits, bool value)
{
    // Rounds up to whole words: 33 bits need (33 + 31) / 32 = 2 blocks.
    size_t blocks = (bits + 31) / 32;
    size_t oldBits = m_NumBits;
    if (blocks != m_NumBlocks)
    {
        uint32_t* p = nullptr;
        if (blocks)
        {
            p = static_cast<uint32_t*>(std::malloc(blocks * sizeof(uint32_t)));
            size_t keep = blocks < m_NumBlocks ? blocks : m_NumBlocks;
            if (keep)
                std::memcpy(p, m_Bits, keep * sizeof(uint32_t));
            if (blocks > keep)
                std::memset(p + keep, value ? 0xff : 0, (blocks - keep) * sizeof(uint32_t));
        }
        std::free(m_Bits);
        m_Bits = p;
        m_NumBlocks = blocks;
    }
    m_NumBits = bits;
    // The new bits inside the old last word were clear tail bits.
    if (value)
        for (size_t i = oldBits; i < bits && i < ((oldBits + 31) & ~size_t(31)); ++i)
            set(i, true);
    ClearTail();
}

void DynamicBitset::set_all(bool value)
{
    if (m_NumBlocks)
        std::memset(m_Bits, value ? 0xff : 0, m_NumBlocks * sizeof(uint32_t));
    ClearTail();
}

size_t DynamicBitset::count() const
{
    size_t n = 0;
    for (size_t i = 0; i < m_NumBlocks; ++i)
        n += __builtin_popcount(m_Bits[i]);
    return n;
}

void DynamicBitset::ClearTail()
{
    size_t used = m_NumBits & 31;
    // For 40 bits, used is 8 and the mask 0xFF. When used is 0 the last word is full, and the mask
    // would wipe it.
    if (used && m_NumBlocks)
        m_Bits[m_NumBlocks - 1] &= (1u << used) - 1u;
}
