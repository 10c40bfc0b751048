/*
 * Fills identifiers with random bytes, from /dev/urandom or, when that read falls short, from
 * std::random_device, and turns them into text.
 */
#include "Runtime/Utilities/GUID.h"

#include <cstdio>
#include <cstring>
#include <random>

void CreateGUID(GUID& guid)
{
    unsigned char bytes[16];
    bool filled = false;
    if (FILE* f = fopen("/dev/urandom", "rb"))
    {
        filled = fread(bytes, 1, sizeof(bytes), f) == sizeof(bytes);
        fclose(f);
    }
    if (!filled)
    {
        std::random_device rd;
        for (unsigned char& b : bytes)
            b = (unsigned char)rd();
    }
    // Version 4 / variant 1 bits, as a UUID generator produces them.
    bytes[6] = (unsigned char)((bytes[6] & 0x0F) | 0x40);
    // The mask keeps six random bits: 0xFF becomes 0xBF.
    bytes[8] = (unsigned char)((bytes[8] & 0x3F) | 0x80);
    memcpy(guid.data, bytes, sizeof(bytes));
}

std::string GUIDToString(const GUID& guid)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        // The word 0x12345678 comes out as "87654321", lowest nibble first.
        uint32_t v = guid.data[word];
        for (int nibble = 0; nibble < 8; ++nibble)
            s[word * 8 + nibble] = kHex[(v >> (nibble * 4)) & 0xF];
    }
    return s;
}
