/*
 * Converts rotations between quaternions and axis-angle, matrix, Euler and direction-pair forms,
 * and interpolates between two rotations. Several conversions go through a matrix: Euler angles
 * are read from the 3x3 form, while from-to and look rotations build a matrix first and hand it to
 * MatrixToQuaternion. The formulas take unit quaternions as input and do not test for them.
 */
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    // A quarter turn about z gives s and the cosine as 0.7071, so the result is (0, 0, 0.7071,
    // 0.7071). It has unit length only if axis has.
    float halfAngle = angle * 0.5F;
    float s = std::sin(halfAngle);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
}

// The nine rotation terms, row by row, shared by the 3x3 and the 4x4 forms.
static void QuaternionToRotationTerms(const Quaternionf& q, float m[3][3])
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    // Indexed [row][column]. For (0, 0, 0.7071, 0.7071) this term is 0 and m[1][0] is 1: the x
    // axis turns onto y.
    m[0][0] = 1.0F - 2.0F * (y * y + z * z);
    m[1][0] = 2.0F * (x * y + w * z);
    m[2][0] = 2.0F * (x * z - w * y);
    m[0][1] = 2.0F * (x * y - w * z);
    m[1][1] = 1.0F - 2.0F * (x * x + z * z);
    m[2][1] = 2.0F * (y * z + w * x);
    m[0][2] = 2.0F * (x * z + w * y);
    m[1][2] = 2.0F * (y * z - w * x);
    m[2][2] = 1.0F - 2.0F * (x * x + y * y);
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out)
{
    float m[3][3];
    QuaternionToRotationTerms(q, m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = m[r][c];
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out)
{
    float m[3][3];
    QuaternionToRotationTerms(q, m);
    // Clears the translation and the bottom row, which the loop below does not write; element 15
    // then makes the matrix affine.
    out.SetZero();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = m[r][c];
    out.m_Data[15] = 1.0F;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation the trace is 4w² - 1, so a positive one means |w| > 0.5 and the division by
    // root is well conditioned. The identity has trace 3, root 2 and w 1.
    if (trace > 0.0F)
    {
        float root = std::sqrt(trace + 1.0F);
        q.w = 0.5F * root;
        root = 0.5F / root;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * root;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * root;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * root;
    }
    else
    {
        // Otherwise solve for the component with the largest diagonal term, which keeps root away
        // from zero. A half turn about x has diagonal (1, -1, -1): i is 0, root is 2, x is 1 and w
        // is 0. The cyclic order i, j, k keeps the sign of w right.
        static const int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        int j = kNext[i];
        int k = kNext[j];

        float root = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0F);
        float* quat[3] = {&q.x, &q.y, &q.z};
        *quat[i] = 0.5F * root;
        root = 0.5F / root;
        q.w = (m.Get(k, j) - m.Get(j, k)) * root;
        *quat[j] = (m.Get(j, i) + m.Get(i, j)) * root;
        *quat[k] = (m.Get(k, i) + m.Get(i, k)) * root;
    }
    // Takes out the length error left by a matrix that is not exactly orthonormal.
    q = QuaternionNormalize(q);
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    Vector3f euler;
    MatrixToEuler(m, euler);
    return euler;
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    float cx = std::cos(euler.x * 0.5F), sx = std::sin(euler.x * 0.5F);
    float cy = std::cos(euler.y * 0.5F), sy = std::sin(euler.y * 0.5F);
    float cz = std::cos(euler.z * 0.5F), sz = std::sin(euler.z * 0.5F);
    Quaternionf qx(sx, 0.0F, 0.0F, cx);
    Quaternionf qy(0.0F, sy, 0.0F, cy);
    Quaternionf qz(0.0F, 0.0F, sz, cz);
    // The rightmost factor acts first, which gives the order z, x, y.
    return (qy * qx) * qz;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf FromToQuaternionSafe(const Vector3f& lhs, const Vector3f& rhs)
{
    float lhsMag = Magnitude(lhs);
    float rhsMag = Magnitude(rhs);
    if (lhsMag < kEpsilon || rhsMag < kEpsilon)
        return Quaternionf::identity();
    return FromToQuaternion(lhs / lhsMag, rhs / rhsMag);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    MatrixToQuaternion(m, *out);
    return true;
}

Quaternionf QuaternionLerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    // b and -b are the same rotation; the one nearer to a gives the shorter path. t is not
    // clamped.
    Quaternionf target = Dot(a, b) < 0.0F ? -b : b;
    return QuaternionNormalize(a + (target - a) * t);
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    float dot = Dot(q1, q2);
    Quaternionf target = q2;
    if (dot < 0.0F)
    {
        dot = -dot;
        target = -q2;
    }
    // Close rotations: the sine below would lose its precision.
    if (dot >= 0.95F)
        return QuaternionLerp(q1, target, t);

    // Here dot is in [0, 0.95), so angle is above about 0.317 radians and the divisor sin(angle)
    // stays well away from zero. With dot 0 and t 0.5 both weights are 0.7071.
    float angle = std::acos(dot);
    return (target * std::sin(angle * t) + q1 * std::sin(angle * (1.0F - t))) / std::sin(angle);
}
