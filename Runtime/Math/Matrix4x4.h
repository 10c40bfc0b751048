#pragma once
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/VertexKernels.h"

class Matrix3x3f;

// Sixteen floats column by column: (row r, column c) is at index c * 4 + r;
// the translation is in elements 12, 13 and 14. Points are column vectors
// multiplied on the right.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() {}
    explicit Matrix4x4f(const float data[16]);
    explicit Matrix4x4f(const Matrix3x3f& m) { FromMatrix3x3(m); }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& CopyFrom(const Matrix4x4f& m);
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& Transpose();

    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetTR(const Vector3f& pos, const Quaternionf& rot);
    Matrix4x4f& SetTRS(const Vector3f& pos, const Quaternionf& rot, const Vector3f& scale);
    Matrix4x4f& SetTRInverse(const Vector3f& pos, const Quaternionf& rot);

    // this = this * translation(t)
    Matrix4x4f& Translate(const Vector3f& t);
    // this = this * scale(s): columns 0, 1, 2 times s.x, s.y, s.z
    Matrix4x4f& Scale(const Vector3f& s);
    // this = this * other: other acts first on a vector.
    Matrix4x4f& MultiplyInPlace(const Matrix4x4f& other);
    Matrix4x4f& operator*=(const Matrix4x4f& other) { return MultiplyInPlace(other); }

    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Vertical field of view in degrees.
    Matrix4x4f& SetPerspective(float fovy, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);

    // All zeros and false when singular.
    bool Invert_Full();

    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& p) { m_Data[12] = p.x; m_Data[13] = p.y; m_Data[14] = p.z; }
    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }

    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    // The inverse of a translation-rotation matrix applied to a point, and its
    // transposed rotation applied to a direction.
    Vector3f InverseMultiplyPoint3Affine(const Vector3f& p) const { return InverseMultiplyVector3Affine(p - GetPosition()); }
    Vector3f InverseMultiplyVector3Affine(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                        m_Data[4] * v.x + m_Data[5] * v.y + m_Data[6] * v.z,
                        m_Data[8] * v.x + m_Data[9] * v.y + m_Data[10] * v.z);
    }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    static const Matrix4x4f identity;

private:
    struct IdentityTag {};
    constexpr explicit Matrix4x4f(IdentityTag)
        : m_Data{1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F} {}
};

inline constexpr Matrix4x4f Matrix4x4f::identity(Matrix4x4f::IdentityTag{});

// Field "eRC" is row R, column C: the names go row by row over the
// column-by-column storage.
template<class TransferFunction>
inline void Matrix4x4f::Transfer(TransferFunction& transfer)
{
    static const char* const kNames[4][4] = {
        {"e00", "e01", "e02", "e03"}, {"e10", "e11", "e12", "e13"}, {"e20", "e21", "e22", "e23"}, {"e30", "e31", "e32", "e33"}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            transfer.Transfer(Get(row, column), kNames[row][column]);
}

// out = a * b: element (r, c) of out is the sum over k of a(r, k) * b(k, c),
// added in k order. Every product of the engine goes through the vertex
// kernels' MultiplyMatrices4x4_VFP, so out may also be a or b.
inline void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out) { MultiplyMatrices4x4_VFP(a, b, out); }
inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    MultiplyMatrices4x4_VFP(&a, &b, &r);
    return r;
}

// out[i] = (base * a[i]) * b[i]
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);

// General inverse (Gauss-Jordan with partial pivoting). in and out may be the
// same matrix. A singular input gives 16 zeros and false.
bool InvertMatrix4x4Full(const float* in, float* out);
inline bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out) { return InvertMatrix4x4Full(in.GetPtr(), out.GetPtr()); }

// True when every element differs by less than epsilon.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = kEpsilon);

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
void TransformDirections3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
