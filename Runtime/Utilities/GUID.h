#pragma once
#include <cstdint>
#include <string>

// 16 bytes held as four 32-bit words; serialized files carry one per
// external reference.
struct GUID
{
    uint32_t data[4];

    GUID() : data{0, 0, 0, 0} {}
    GUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : data{a, b, c, d} {}

    bool IsValid() const { return data[0] != 0 || data[1] != 0 || data[2] != 0 || data[3] != 0; }
    bool operator==(const GUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    bool operator!=(const GUID& o) const { return !(*this == o); }
};


// Random identifier from the system's random source.
void CreateGUID(GUID& guid);

// 32 lower-case hex digits: for each word in order, its nibbles from the
// least significant to the most significant.
std::string GUIDToString(const GUID& guid);
