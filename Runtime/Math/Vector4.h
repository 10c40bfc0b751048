/*
 * Provides a plain four-float value with exact comparison, serialization, basic arithmetic and a
 * dot product over all four components. It gives w no special meaning, so callers choose it.
 */
#pragma once
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Vector3.h"

class Vector4f
{
public:
    float x, y, z, w;

    /* w starts at 0 here, unlike a default Quaternionf, whose w is 1. */
    Vector4f() : x(0.0F), y(0.0F), z(0.0F), w(0.0F) {}
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    /* Widens a Vector3f; the caller must state w, commonly 1 for points and 0 for directions in
       homogeneous coordinates. */
    Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}

    void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    /* Relies on the four floats being adjacent in the order x, y, z, w; an index must be 0 to 3. */
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4f& v) const { return !(*this == v); }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
inline void Vector4f::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
}

inline Vector4f operator+(const Vector4f& a, const Vector4f& b) { return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Vector4f operator-(const Vector4f& a, const Vector4f& b) { return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Vector4f operator*(const Vector4f& a, float s) { return Vector4f(a.x * s, a.y * s, a.z * s, a.w * s); }
/* Includes w: for two points with w = 1 the result is their three-component dot product plus 1. */
inline float Dot(const Vector4f& a, const Vector4f& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
