#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// SHA-1 (FIPS 180).
struct SHA1Context
{
    uint32_t state[5];
    uint64_t length; // bytes hashed so far
    uint8_t buffer[64];
    size_t used;
};

void SHA1Init(SHA1Context& ctx);
void SHA1Update(SHA1Context& ctx, const void* data, size_t size);
void SHA1Final(SHA1Context& ctx, uint8_t digest[20]);

// The digest as 40 lower-case hex characters, in digest order.
std::string ComputeSHA1Hex(const void* bytes, size_t length);
