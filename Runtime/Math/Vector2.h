/*
 * Provides a two-float value type with componentwise arithmetic, lengths, interpolation and
 * serialization, all inline in the header. The member operators change the vector in place, while
 * the free functions return new values and leave their arguments alone. Length-based helpers build
 * on Dot, and divisions are done without testing for zero.
 */
#pragma once
#include "Runtime/Math/FloatConversion.h"

class Vector2f
{
public:
    float x, y;

    Vector2f() : x(0.0F), y(0.0F) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    void Set(float inX, float inY) { x = inX; y = inY; }
    // The pointer and index forms treat x and y as two consecutive floats, so the members must
    // stay adjacent and in this order. An index must be 0 or 1.
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }
    Vector2f operator-() const { return Vector2f(-x, -y); }
    // Exact comparison: 0 equals -0, and a vector holding a NaN differs even from itself. Use
    // CompareApproximately for computed values.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    // Callers check the squared length first: a zero vector gives NaNs.
    Vector2f& Normalize()
    {
        // Taken before either component changes, since both must be divided by the same length.
        float len = std::sqrt(x * x + y * y);
        x /= len;
        y /= len;
        return *this;
    }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    static const Vector2f infinityVec;
    static const Vector2f zero;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
};

// Constant-initialised, so the values are ready before any dynamic initialiser runs; inline gives
// all including files one shared definition.
inline constexpr Vector2f Vector2f::infinityVec(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
inline constexpr Vector2f Vector2f::zero(0.0F, 0.0F);
inline constexpr Vector2f Vector2f::xAxis(1.0F, 0.0F);
inline constexpr Vector2f Vector2f::yAxis(0.0F, 1.0F);

// Works with any type that offers Transfer(value, name). The names and their order are what that
// object receives, so changing them can change the serialized form.
template<class TransferFunction>
inline void Vector2f::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
}

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator*(const Vector2f& a, float s) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f operator*(float s, const Vector2f& a) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f operator/(const Vector2f& a, float s) { return Vector2f(a.x / s, a.y / s); }

inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(Dot(v, v)); }
inline Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
// t is not clamped, so values outside 0 to 1 extrapolate. From (2, 0) to (6, 4), t = 0.25 gives
// (3, 1).
inline Vector2f Lerp(const Vector2f& a, const Vector2f& b, float t) { return Vector2f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t); }
// Each axis is chosen separately, so the result may equal neither input: (1, 5) and (3, 2) give
// (1, 2).
inline Vector2f Min(const Vector2f& a, const Vector2f& b) { return Vector2f(FloatMin(a.x, b.x), FloatMin(a.y, b.y)); }
inline Vector2f Max(const Vector2f& a, const Vector2f& b) { return Vector2f(FloatMax(a.x, b.x), FloatMax(a.y, b.y)); }
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float epsilon = kEpsilon)
{
    // Squares epsilon instead of taking a root. The test is strict, so epsilon 0 rejects even
    // equal vectors, and infinityVec does not match itself because infinity minus infinity is NaN.
    return SqrMagnitude(b - a) < epsilon * epsilon;
}
