#pragma once
#include <cstdint>
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

class ColorRGBAf
{
public:
    float r, g, b, a;

    ColorRGBAf() : r(0.0F), g(0.0F), b(0.0F), a(0.0F) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0F) : r(inR), g(inG), b(inB), a(inA) {}
    explicit ColorRGBAf(const float* c) : r(c[0]), g(c[1]), b(c[2]), a(c[3]) {}

    void Set(float inR, float inG, float inB, float inA) { r = inR; g = inG; b = inB; a = inA; }
    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }
    ColorRGBAf& operator+=(const ColorRGBAf& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    ColorRGBAf& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
    ColorRGBAf& operator*=(const ColorRGBAf& c) { r *= c.r; g *= c.g; b *= c.b; a *= c.a; return *this; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& x, float s) { return ColorRGBAf(x.r * s, x.g * s, x.b * s, x.a * s); }
inline ColorRGBAf operator*(float s, const ColorRGBAf& x) { return x * s; }

// Packed colour: bytes r, g, b, a in memory order, so read as one
// little-endian 32-bit word r is the low byte.
class ColorRGBA32
{
public:
    uint8_t r, g, b, a;

    ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    explicit ColorRGBA32(uint32_t packed) { SetUInt32(packed); }
    explicit ColorRGBA32(const ColorRGBAf& c) { *this = FromColorRGBAf(c); }

    // Each channel is clamped to 0..1 and rounded to the nearest byte.
    static ColorRGBA32 FromColorRGBAf(const ColorRGBAf& c);

    uint32_t GetUInt32() const { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24); }
    void SetUInt32(uint32_t v) { r = uint8_t(v); g = uint8_t(v >> 8); b = uint8_t(v >> 16); a = uint8_t(v >> 24); }

    // Scale by f / 256 with f in 0..255 (so 255 does not quite keep a channel).
    ColorRGBA32 Scale(int f) const
    {
        return ColorRGBA32(uint8_t((r * f) >> 8), uint8_t((g * f) >> 8), uint8_t((b * f) >> 8), uint8_t((a * f) >> 8));
    }

    bool operator==(const ColorRGBA32& c) const { return GetUInt32() == c.GetUInt32(); }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Both colour forms share the type name "ColorRGBA" (see SerializeTraits.h);
// the packed one is told apart by version 2 and its single "rgba" child.
template<class TransferFunction>
inline void ColorRGBAf::Transfer(TransferFunction& transfer)
{
    transfer.AddMetaFlag(kVectorChannelMask);
    transfer.Transfer(r, "r", kHiddenFieldMask);
    transfer.Transfer(g, "g", kHiddenFieldMask);
    transfer.Transfer(b, "b", kHiddenFieldMask);
    transfer.Transfer(a, "a", kHiddenFieldMask);
}

template<class TransferFunction>
inline void ColorRGBA32::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.AddMetaFlag(kVectorChannelMask);
    // One 32-bit word with r in the low byte, whatever the file's byte order.
    uint32_t rgba = GetUInt32();
    transfer.TransferWithTypeString(rgba, "rgba", "UInt32", kHiddenFieldMask);
    if constexpr (TransferFunction::IsReading())
        SetUInt32(rgba);
}

// Four bytes to four floats, each byte / 255.
inline ColorRGBAf ConvertColor32ToColorf(const ColorRGBA32& c)
{
    return ColorRGBAf(c.r / 255.0F, c.g / 255.0F, c.b / 255.0F, c.a / 255.0F);
}
