#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The kit's bit stream. Bits go into consecutive bytes most significant bit
// first, with no alignment between fields; multi-byte numbers are written most
// significant byte first. Every read checks the bits left first and fails
// (false, the output untouched) past the end, so a short or hostile packet
// can never be read beyond its bytes.
class NetBitStream
{
public:
    NetBitStream() = default;
    NetBitStream(const uint8_t* data, size_t length) { SetData(data, length); }

    // Empties the stream for writing; the read position goes back to 0.
    void Reset();
    // Replaces the content with a copy of the bytes; reading starts at bit 0.
    void SetData(const uint8_t* data, size_t length);
    void ResetReadPointer() { m_ReadBit = 0; }

    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetNumberOfBitsUsed() const { return m_WriteBit; }
    size_t GetNumberOfBytesUsed() const { return (m_WriteBit + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadBit; }
    void SetReadOffset(size_t bit) { m_ReadBit = bit > m_WriteBit ? m_WriteBit : bit; }
    size_t GetNumberOfUnreadBits() const { return m_WriteBit - m_ReadBit; }
    void IgnoreBits(size_t bits) { SetReadOffset(m_ReadBit + bits); }

    void WriteBit(bool bit);
    // Writes n bits from `in`. Right-aligned: every whole byte goes out most
    // significant bit first, lowest byte first, and the last n mod 8 bits are
    // the low bits of the next byte. Not right-aligned: the bits are taken in
    // stream order from the start of `in`.
    void WriteBits(const uint8_t* in, size_t bitCount, bool rightAligned = true);
    void WriteBytes(const void* in, size_t length);
    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(uint32_t(v)); }
    void WriteU64(uint64_t v);
    void WriteFloat(float v);
    // Appends the content of another stream, bit for bit.
    void WriteStream(const NetBitStream& other);
    void AlignWriteToByteBoundary();

    bool ReadBit(bool& bit);
    // Reads n bits; the inverse of WriteBits with the same alignment. With
    // right alignment the partial last byte lands in its low bits.
    bool ReadBits(uint8_t* out, size_t bitCount, bool rightAligned = true);
    bool ReadBytes(void* out, size_t length);
    bool ReadU8(uint8_t& v);
    bool ReadU16(uint16_t& v);
    bool ReadU32(uint32_t& v);
    bool ReadI32(int32_t& v);
    bool ReadU64(uint64_t& v);
    bool ReadFloat(float& v);
    void AlignReadToByteBoundary();

    // Strings: a 16-bit byte count, then the UTF-8 bytes. A string longer
    // than maxBytes is refused on either side (the read leaves the position
    // where it was).
    bool WriteString(const std::string& text, size_t maxBytes = 65535);
    bool ReadString(std::string& text, size_t maxBytes = 65535);

private:
    void Reserve(size_t bits);

    std::vector<uint8_t> m_Data;
    size_t m_WriteBit = 0;
    size_t m_ReadBit = 0;
};

struct NetAddress;
// A system address on the wire: the four octets in network order with every
// bit inverted, then the port (48 bits).
void WriteNetAddress(NetBitStream& stream, const NetAddress& address);
bool ReadNetAddress(NetBitStream& stream, NetAddress& address);
