#pragma once
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

// (x, y, z, w) with w the scalar part. Products are Hamilton products:
// a * b applies b first, then a.
class Quaternionf
{
public:
    float x, y, z, w;

    Quaternionf() : x(0.0F), y(0.0F), z(0.0F), w(1.0F) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Quaternionf& operator*=(const Quaternionf& q)
    {
        float tx = x * q.w + w * q.x + y * q.z - z * q.y;
        float ty = y * q.w + w * q.y + z * q.x - x * q.z;
        float tz = z * q.w + w * q.z + x * q.y - y * q.x;
        float tw = w * q.w - x * q.x - y * q.y - z * q.z;
        x = tx; y = ty; z = tz; w = tw;
        return *this;
    }
    Quaternionf& operator+=(const Quaternionf& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    Quaternionf& operator-=(const Quaternionf& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    Quaternionf& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Quaternionf& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    static Quaternionf identity() { return Quaternionf(0.0F, 0.0F, 0.0F, 1.0F); }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
inline void Quaternionf::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
}

inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    Quaternionf r = a;
    r *= b;
    return r;
}
inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator*(float s, const Quaternionf& q) { return q * s; }
inline Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(SqrMagnitude(q)); }
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
inline Quaternionf Inverse(const Quaternionf& q) { return Conjugate(q); }

// Divided by its length; no test for zero.
inline Quaternionf QuaternionNormalize(const Quaternionf& q) { return q / Magnitude(q); }
// Divided by its length, or the identity when the length is below kEpsilon.
inline Quaternionf QuaternionNormalizeSafe(const Quaternionf& q)
{
    float len = Magnitude(q);
    if (len < kEpsilon)
        return Quaternionf::identity();
    return q / len;
}
inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = kEpsilon)
{
    return SqrMagnitude(a - b) < epsilon * epsilon || SqrMagnitude(a + b) < epsilon * epsilon;
}

// Rotates v by the unit quaternion q (q v q^-1), through the same nine terms
// as the rotation matrix.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    float x2 = q.x * 2.0F, y2 = q.y * 2.0F, z2 = q.z * 2.0F;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f((1.0F - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0F - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0F - (xx + yy)) * v.z);
}

// axis: unit vector; angle in radians.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle);

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out);
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out);

// Angles in radians. The rotation about z acts first, then x, then y.
Vector3f QuaternionToEuler(const Quaternionf& q);
Quaternionf EulerToQuaternion(const Vector3f& euler);

// from and to are unit vectors.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
// Any vectors; the identity when either is shorter than kEpsilon.
Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);
// false (and out untouched) when forward or the derived right axis is too short.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out);

Quaternionf QuaternionLerp(const Quaternionf& a, const Quaternionf& b, float t);
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
