/*
 * Provides the three-float vector used for positions, directions and scales, with its arithmetic,
 * products, normalisation and comparisons. Values pass through small inline functions that mostly
 * return new vectors; the compound operators and Set change the object itself. The normalising
 * functions differ in how they treat short input, so the choice among them matters. The
 * perpendicular-vector routines are declared here and defined out of line.
 */
#pragma once
#include "Runtime/Math/FloatConversion.h"

class Vector3f
{
public:
    float x, y, z;

    Vector3f() : x(0.0F), y(0.0F), z(0.0F) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    // Reads three consecutive floats, so v must point to at least that many. Being explicit, it
    // stops a bare float pointer from turning into a vector unnoticed.
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    void Set(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }
    void Set(const float* v) { x = v[0]; y = v[1]; z = v[2]; }
    // The pointer and index forms rely on x, y and z being adjacent and in this order. An index
    // must be 0, 1 or 2.
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Divides each component without testing s; zero gives infinities or NaNs.
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    // Exact, with no tolerance: 0 equals -0, and a NaN component makes the vector unequal to
    // itself.
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Only declared here, because the class is still incomplete at this point; the constexpr
    // definitions follow it.
    static const Vector3f infinityVec;
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
};

// constexpr, so that other static initialisers may read them in any order.
inline constexpr Vector3f Vector3f::infinityVec(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
inline constexpr Vector3f Vector3f::zero(0.0F, 0.0F, 0.0F);
inline constexpr Vector3f Vector3f::one(1.0F, 1.0F, 1.0F);
inline constexpr Vector3f Vector3f::xAxis(1.0F, 0.0F, 0.0F);
inline constexpr Vector3f Vector3f::yAxis(0.0F, 1.0F, 0.0F);
inline constexpr Vector3f Vector3f::zAxis(0.0F, 0.0F, 1.0F);

// Hands each component to the transfer object under its own name. Both the names and their order
// can shape the serialized data, so keep them stable.
template<class TransferFunction>
inline void Vector3f::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
}

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator*(const Vector3f& a, float s) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator*(float s, const Vector3f& a) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator/(const Vector3f& a, float s) { return Vector3f(a.x / s, a.y / s, a.z / s); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// xAxis cross yAxis gives zAxis, and swapping the arguments flips the sign. Parallel vectors give
// zero, so check the length before normalising the result.
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Avoids the square root; enough for comparing lengths, as long as the limit is squared too.
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }
// Componentwise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
// t is not clamped. At t = 1 rounding can leave the result slightly off b.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t) { return a + (b - a) * t; }
// Works per axis, so folding points through Min and Max yields the two corners of their bounding
// box.
inline Vector3f Min(const Vector3f& a, const Vector3f& b) { return Vector3f(FloatMin(a.x, b.x), FloatMin(a.y, b.y), FloatMin(a.z, b.z)); }
inline Vector3f Max(const Vector3f& a, const Vector3f& b) { return Vector3f(FloatMax(a.x, b.x), FloatMax(a.y, b.y), FloatMax(a.z, b.z)); }
// The inner calls pick the scalar overload of Abs, not this one.
inline Vector3f Abs(const Vector3f& v) { return Vector3f(Abs(v.x), Abs(v.y), Abs(v.z)); }

// No guard: a zero vector gives NaNs.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
// The zero vector when the length is kEpsilon or less.
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f::zero)
{
    float len = Magnitude(v);
    // A NaN length fails the comparison and also returns fallback. The test is strict, so a length
    // of exactly kEpsilon does too.
    return len > kEpsilon ? v / len : fallback;
}
// The zero vector stays zero.
inline Vector3f NormalizeFast(const Vector3f& v) { return v * InvSqrt(Dot(v, v)); }

inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon = kEpsilon)
{
    // Compares the squared distance with the squared tolerance: with epsilon 0.1, points 0.05
    // apart give 0.0025 < 0.01 and match. A NaN on either side gives false.
    return SqrMagnitude(b - a) < epsilon * epsilon;
}
inline bool IsFinite(const Vector3f& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }

// Some unit vector perpendicular to the unit vector n.
Vector3f OrthoNormalVectorFast(const Vector3f& n);
// Forwards unchanged, so n must be unit length here too.
inline Vector3f OrthoNormalVector(const Vector3f& n) { return OrthoNormalVectorFast(n); }
// a becomes unit length ((1, 0, 0) when too short); b loses its part along a
// and becomes unit length (some perpendicular of a when nothing is left).
void OrthoNormalize(Vector3f* a, Vector3f* b);
