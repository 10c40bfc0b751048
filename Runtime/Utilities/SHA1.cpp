/*
 * Computes SHA-1 digests of data supplied in pieces of any size. A context goes through SHA1Init,
 * any number of SHA1Update calls, then SHA1Final; ComputeSHA1Hex runs that sequence for one
 * buffer. Between calls the context holds the chaining state and fewer than 64 bytes not yet
 * processed.
 */
#include "Runtime/Utilities/SHA1.h"

#include <cstdio>
#include <cstring>

namespace
{
    // n must stay within 1 to 31: a shift by 32 is undefined.
    inline uint32_t Rol(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

    void ProcessBlock(uint32_t state[5], const uint8_t block[64])
    {
        uint32_t w[80];
        // Words are assembled big-endian byte by byte, so the host's byte order does not matter.
        for (int i = 0; i < 16; ++i)
            w[i] = (uint32_t)block[i * 4] << 24 | (uint32_t)block[i * 4 + 1] << 16 | (uint32_t)block[i * 4 + 2] << 8 | block[i * 4 + 3];
        for (int i = 16; i < 80; ++i)
            w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int i = 0; i < 80; ++i)
        {
            uint32_t f, k;
            if (i < 20) { f = (b & c) | (~b & d); k = 0x5A827999; }
            else if (i < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1; }
            else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDC; }
            else { f = b ^ c ^ d; k = 0xCA62C1D6; }
            uint32_t t = Rol(a, 5) + f + e + k + w[i];
            e = d; d = c; c = Rol(b, 30); b = a; a = t;
        }
        state[0] += a; state[1] += b; state[2] += c; state[3] += d; state[4] += e;
    }
}

void SHA1Init(SHA1Context& ctx)
{
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xEFCDAB89;
    ctx.state[2] = 0x98BADCFE;
    ctx.state[3] = 0x10325476;
    ctx.state[4] = 0xC3D2E1F0;
    ctx.length = 0;
    ctx.used = 0;
}

void SHA1Update(SHA1Context& ctx, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    ctx.length += size;
    while (size > 0)
    {
        size_t n = 64 - ctx.used;
        if (n > size)
            n = size;
        memcpy(ctx.buffer + ctx.used, p, n);
        ctx.used += n;
        p += n;
        size -= n;
        if (ctx.used == 64)
        {
            ProcessBlock(ctx.state, ctx.buffer);
            ctx.used = 0;
        }
    }
}

void SHA1Final(SHA1Context& ctx, uint8_t digest[20])
{
    // Taken before padding, because the SHA1Update calls below add to ctx.length.
    uint64_t bits = ctx.length * 8;
    uint8_t pad = 0x80;
    uint64_t savedLength = ctx.length;
    SHA1Update(ctx, &pad, 1);
    uint8_t zero = 0;
    // Leaves 8 bytes for the length. After 3 message bytes, used is 4 and 52 zeros follow; after
    // 60, zeros first complete that block, then fill 56 bytes of another.
    while (ctx.used != 56)
        SHA1Update(ctx, &zero, 1);
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = (uint8_t)(bits >> (56 - 8 * i));
    // These bytes fill the block, so the state is final before the digest is read.
    SHA1Update(ctx, lengthBytes, 8);
    ctx.length = savedLength;
    for (int i = 0; i < 20; ++i)
        digest[i] = (uint8_t)(ctx.state[i / 4] >> (24 - 8 * (i % 4)));
}

std::string ComputeSHA1Hex(const void* bytes, size_t length)
{
    SHA1Context ctx;
    SHA1Init(ctx);
    SHA1Update(ctx, bytes, length);
    uint8_t digest[20];
    SHA1Final(ctx, digest);
    // Each snprintf also writes a terminator, which the next pair overwrites; the last needs the
    // 41st byte.
    char hex[41];
    for (int i = 0; i < 20; ++i)
        snprintf(hex + i * 2, 3, "%02x", digest[i]);
    return std::string(hex, 40);
}
