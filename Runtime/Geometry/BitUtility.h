/*
 * Finds the highest set bit by halving the range, then a table for four bits: 0x500 gives 8 + 2 =
 * 10.
 */
#pragma once
#include <cstdint>

// floor(log2(x)) for x > 0, -1 for 0 (mip-level counts).
inline int HighestBitIndex(uint32_t x)
{
    static const int kLastFourBits[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int index = 0;
    if (x & 0xffff0000u) { index += 16; x >>= 16; }
    if (x & 0xff00u) { index += 8; x >>= 8; }
    if (x & 0xf0u) { index += 4; x >>= 4; }
    int last = kLastFourBits[x];
    return last < 0 ? -1 : index + last;
}
