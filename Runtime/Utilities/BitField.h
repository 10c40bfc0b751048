/*
 * Holds a 32-bit mask that converts to and from a plain integer and is serialized as one number.
 */
#pragma once
#include <cstdint>
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

// A layer mask: bit n stands for layer n (0..31).
class BitField
{
public:
    uint32_t m_Bits;

    BitField() : m_Bits(0) {}
    explicit BitField(uint32_t bits) : m_Bits(bits) {}

    // The range is tested before the shift, because shifting by 32 or by a negative count is
    // undefined.
    bool Test(int layer) const { return layer >= 0 && layer < 32 && (m_Bits & (1u << layer)) != 0; }
    operator uint32_t() const { return m_Bits; }
    BitField& operator=(uint32_t bits) { m_Bits = bits; return *this; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
inline void BitField::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.TransferWithTypeString(m_Bits, "m_Bits", "UInt32", kHiddenFieldMask);
}
