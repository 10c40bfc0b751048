#pragma once
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

// Nine floats column by column: (row r, column c) is at index c * 3 + r.
class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() {}
    // Arguments row by row, as the matrix is written on paper.
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22} {}
    explicit Matrix3x3f(const Matrix4x4f& m) { FromMatrix4x4(m); }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& s);
    Matrix3x3f& SetAxes(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis);
    Matrix3x3f& Transpose();
    // this = this * other: other acts first on a vector.
    Matrix3x3f& MultiplyInPlace(const Matrix3x3f& other);
    Matrix3x3f& operator*=(const Matrix3x3f& other) { return MultiplyInPlace(other); }
    Matrix3x3f& operator*=(float s);
    // All zeros and false when singular.
    bool Invert();
    // The transpose happens even when the inverse failed.
    bool InvertTranspose();
    // from and to are unit vectors.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                        m_Data[3] * v.x + m_Data[4] * v.y + m_Data[5] * v.z,
                        m_Data[6] * v.x + m_Data[7] * v.y + m_Data[8] * v.z);
    }

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

inline constexpr Matrix3x3f Matrix3x3f::identity(1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F);
inline constexpr Matrix3x3f Matrix3x3f::zero(0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F);

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

// Euler angles (radians) of a rotation matrix; false at gimbal lock, where
// z is 0 and the whole rotation about the vertical goes into y.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler);
// Puts each angle into [0, 2 pi) up to a small tolerance.
void MakePositive(Vector3f& euler);
// Rows of the result are right, up, forward as columns; false when forward or
// the right axis is too short or the basis is not orthonormal.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out);
