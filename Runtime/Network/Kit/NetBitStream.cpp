/*
 * Packs fields into a byte vector bit by bit and unpacks them again, with one position for writing
 * and another for reading. Number and string writers end in WriteBits, which makes room through
 * Reserve and copies whole bytes when it can, else goes through WriteBit. Readers mirror this
 * through ReadBits, and the write position is the end they may not pass. Fields carry no tags, so
 * both sides must use the same order and widths. The address functions at the end build on the
 * same calls.
 */
#include "Runtime/Network/Kit/NetBitStream.h"

#include <cstring>

void NetBitStream::Reset()
{
    m_Data.clear();
    m_WriteBit = 0;
    m_ReadBit = 0;
}

void NetBitStream::SetData(const uint8_t* data, size_t length)
{
    m_Data.assign(data, data + length);
    m_WriteBit = length * 8;
    m_ReadBit = 0;
}

// Makes room for the given number of bits after the write position. With 12 bits written and 10
// more to come, (12 + 10 + 7) / 8 gives 3 bytes.
void NetBitStream::Reserve(size_t bits)
{
    const size_t bytes = (m_WriteBit + bits + 7) / 8;
    if (bytes > m_Data.size())
    {
        // Doubling the capacity, with a floor of 64 bytes, keeps bit-by-bit writing from
        // reallocating at every new byte.
        if (bytes > m_Data.capacity())
            m_Data.reserve(bytes * 2 > 64 ? bytes * 2 : 64);
        // New bytes are zero, which AlignWriteToByteBoundary relies on for its padding bits.
        m_Data.resize(bytes, 0);
    }
}

void NetBitStream::WriteBit(bool bit)
{
    Reserve(1);
    uint8_t& byte = m_Data[m_WriteBit >> 3];
    // Bit 0 of the stream is the top bit of byte 0. Position 10 lands in byte 1 with mask 0x80 >>
    // 2 = 0x20.
    const uint8_t mask = uint8_t(0x80u >> (m_WriteBit & 7));
    if (bit)
        byte |= mask;
    else
        byte &= uint8_t(~mask);
    ++m_WriteBit;
}

void NetBitStream::WriteBits(const uint8_t* in, size_t bitCount, bool rightAligned)
{
    // An empty write may come with no buffer on either side (an empty string
    // or byte array), and memcpy must not see a null pointer even for 0 bytes.
    if (bitCount == 0)
        return;
    Reserve(bitCount);
    // Byte-aligned position and whole bytes: both alignments mean the same here, so a plain copy
    // does.
    if ((m_WriteBit & 7) == 0 && (bitCount & 7) == 0)
    {
        std::memcpy(m_Data.data() + (m_WriteBit >> 3), in, bitCount >> 3);
        m_WriteBit += bitCount;
        return;
    }
    const size_t whole = bitCount / 8;
    for (size_t i = 0; i < whole; ++i)
        for (int b = 7; b >= 0; --b)
            WriteBit((in[i] >> b) & 1);
    const size_t rest = bitCount & 7;
    if (rest == 0)
        return;
    const uint8_t last = in[whole];
    for (size_t k = 0; k < rest; ++k)
    {
        // For 5 bits of the byte 00010110, right alignment sends the low ones, 10110, and left
        // alignment the high ones, 00010.
        const int b = rightAligned ? int(rest - 1 - k) : int(7 - k);
        WriteBit((last >> b) & 1);
    }
}

void NetBitStream::WriteBytes(const void* in, size_t length)
{
    WriteBits(static_cast<const uint8_t*>(in), length * 8);
}

void NetBitStream::WriteU8(uint8_t v) { WriteBits(&v, 8); }

void NetBitStream::WriteU16(uint16_t v)
{
    // Shifting fixes the byte order on every host: 0x1234 goes out as 0x12, 0x34.
    const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    WriteBits(b, 16);
}

void NetBitStream::WriteU32(uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    WriteBits(b, 32);
}

void NetBitStream::WriteU64(uint64_t v)
{
    WriteU32(uint32_t(v >> 32));
    WriteU32(uint32_t(v));
}

void NetBitStream::WriteFloat(float v)
{
    // The float travels as its raw 32-bit pattern; memcpy reads it without breaking the aliasing
    // rules.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteU32(bits);
}

// The other stream fills its last partial byte from the top bit down, hence the left alignment. It
// must not be this same stream, since Reserve may move the buffer being read.
void NetBitStream::WriteStream(const NetBitStream& other)
{
    WriteBits(other.GetData(), other.GetNumberOfBitsUsed(), false);
}

void NetBitStream::AlignWriteToByteBoundary()
{
    const size_t rest = m_WriteBit & 7;
    if (rest)
    {
        Reserve(8 - rest);
        // Skips to the next byte: at bit 13 the rest is 5, so 3 zero bits follow and the position
        // becomes 16.
        m_WriteBit += 8 - rest;
    }
}

bool NetBitStream::ReadBit(bool& bit)
{
    if (m_ReadBit >= m_WriteBit)
        return false;
    bit = (m_Data[m_ReadBit >> 3] >> (7 - (m_ReadBit & 7))) & 1;
    ++m_ReadBit;
    return true;
}

bool NetBitStream::ReadBits(uint8_t* out, size_t bitCount, bool rightAligned)
{
    // The whole length is checked once up front, so the ReadBit calls below cannot fail and their
    // results are not tested.
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    if (bitCount == 0)
        return true;
    if ((m_ReadBit & 7) == 0 && (bitCount & 7) == 0)
    {
        std::memcpy(out, m_Data.data() + (m_ReadBit >> 3), bitCount >> 3);
        m_ReadBit += bitCount;
        return true;
    }
    const size_t whole = bitCount / 8;
    bool bit = false;
    for (size_t i = 0; i < whole; ++i)
    {
        uint8_t v = 0;
        for (int b = 0; b < 8; ++b)
        {
            ReadBit(bit);
            v = uint8_t((v << 1) | (bit ? 1 : 0));
        }
        out[i] = v;
    }
    const size_t rest = bitCount & 7;
    if (rest == 0)
        return true;
    uint8_t v = 0;
    for (size_t k = 0; k < rest; ++k)
    {
        ReadBit(bit);
        v = uint8_t((v << 1) | (bit ? 1 : 0));
    }
    // Five last bits 10110 become 0x16 when right-aligned and 0xB0 when left-aligned.
    out[whole] = rightAligned ? v : uint8_t(v << (8 - rest));
    return true;
}

bool NetBitStream::ReadBytes(void* out, size_t length)
{
    // Dividing the bits left, instead of multiplying length by 8, keeps a huge length from
    // wrapping round and passing the check.
    if (length > GetNumberOfUnreadBits() / 8)
        return false;
    return ReadBits(static_cast<uint8_t*>(out), length * 8);
}

bool NetBitStream::ReadU8(uint8_t& v) { return ReadBits(&v, 8); }

bool NetBitStream::ReadU16(uint16_t& v)
{
    uint8_t b[2];
    if (!ReadBits(b, 16))
        return false;
    v = uint16_t((b[0] << 8) | b[1]);
    return true;
}

bool NetBitStream::ReadU32(uint32_t& v)
{
    uint8_t b[4];
    if (!ReadBits(b, 32))
        return false;
    v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return true;
}

bool NetBitStream::ReadI32(int32_t& v)
{
    uint32_t u;
    if (!ReadU32(u))
        return false;
    v = int32_t(u);
    return true;
}

bool NetBitStream::ReadU64(uint64_t& v)
{
    // Checked for both halves together; otherwise a stream with 32 to 63 bits left would lose its
    // first half before failing.
    if (GetNumberOfUnreadBits() < 64)
        return false;
    uint32_t hi = 0, lo = 0;
    ReadU32(hi);
    ReadU32(lo);
    v = (uint64_t(hi) << 32) | lo;
    return true;
}

bool NetBitStream::ReadFloat(float& v)
{
    uint32_t bits;
    if (!ReadU32(bits))
        return false;
    std::memcpy(&v, &bits, 4);
    return true;
}

void NetBitStream::AlignReadToByteBoundary()
{
    // Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16. SetReadOffset stops at the end
    // of the written bits if the boundary lies past it.
    SetReadOffset((m_ReadBit + 7) & ~size_t(7));
}

bool NetBitStream::WriteString(const std::string& text, size_t maxBytes)
{
    // Refused before anything is written, so the stream is unchanged. 65535 is the most the 16-bit
    // count can hold.
    if (text.size() > maxBytes || text.size() > 65535)
        return false;
    WriteU16(uint16_t(text.size()));
    WriteBits(reinterpret_cast<const uint8_t*>(text.data()), text.size() * 8);
    return true;
}

bool NetBitStream::ReadString(std::string& text, size_t maxBytes)
{
    const size_t start = m_ReadBit;
    uint16_t length = 0;
    // The count comes from the packet, so it is compared with the limit and the bits left before
    // the text is resized to it.
    if (!ReadU16(length) || length > maxBytes || size_t(length) * 8 > GetNumberOfUnreadBits())
    {
        m_ReadBit = start;
        return false;
    }
    text.resize(length);
    ReadBits(reinterpret_cast<uint8_t*>(text.data()), size_t(length) * 8);
    return true;
}

#include "Runtime/Network/Kit/NetTypes.h"

void WriteNetAddress(NetBitStream& stream, const NetAddress& address)
{
    uint8_t o[4];
    address.Octets(o);
    for (uint8_t& b : o)
        b = uint8_t(~b);
    stream.WriteBytes(o, 4);
    stream.WriteU16(address.port);
}

bool ReadNetAddress(NetBitStream& stream, NetAddress& address)
{
    // One check covers address and port, so the reads below need none and a short stream leaves
    // the address alone. The index is not on the wire and keeps its old value.
    if (stream.GetNumberOfUnreadBits() < 48)
        return false;
    uint8_t o[4];
    stream.ReadBytes(o, 4);
    for (uint8_t& b : o)
        b = uint8_t(~b);
    uint16_t port = 0;
    stream.ReadU16(port);
    address.SetOctets(o);
    address.port = port;
    return true;
}
