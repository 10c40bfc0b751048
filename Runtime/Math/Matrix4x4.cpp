/*
 * Builds, multiplies and inverts 4x4 transforms stored column by column, and applies them to
 * arrays of vectors. The Set methods overwrite the matrix, while Translate, Scale and
 * MultiplyInPlace multiply onto the right of what is already there, so the step added last acts
 * first on a point. Full products are handed to MultiplyMatrices4x4_VFP. Inversion runs through
 * one elimination routine that works on its own copy of the input, which lets a matrix be inverted
 * in place.
 */
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Matrix3x3.h"

#include <cstring>
#include <utility>

Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::CopyFrom(const Matrix4x4f& m)
{
    std::memcpy(m_Data, m.m_Data, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    SetZero();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    // The corner 1 makes this an affine transform without translation; Matrix3x3f::Invert relies
    // on it, since a 0 here would make every widened matrix singular.
    m_Data[15] = 1.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // c starts past the diagonal so that each pair is swapped once; a full loop would swap it
    // back.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetIdentity();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& pos, const Quaternionf& rot)
{
    QuaternionToMatrix4x4(rot, *this);
    SetPosition(pos);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& pos, const Quaternionf& rot, const Vector3f& scale)
{
    // Scaling the columns after SetTR gives translation * rotation * scale, so a point is scaled
    // first. Column 3 is not touched, which keeps the position unscaled.
    SetTR(pos, rot);
    for (int r = 0; r < 3; ++r)
    {
        m_Data[r] *= scale.x;
        m_Data[4 + r] *= scale.y;
        m_Data[8 + r] *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& pos, const Quaternionf& rot)
{
    // The inverse of translate * rotate is the inverse rotation * translate(-pos), and Translate
    // supplies that right-hand factor. The conjugate is the inverse only for a unit quaternion. If
    // rot turns x onto y and pos is (1, 0, 0), the resulting translation is (0, 1, 0).
    QuaternionToMatrix4x4(Conjugate(rot), *this);
    Translate(-pos);
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Only column 3 changes. Row 3 is included so that the result is also right for a projection
    // matrix.
    for (int r = 0; r < 4; ++r)
        m_Data[12 + r] = m_Data[r] * t.x + m_Data[4 + r] * t.y + m_Data[8 + r] * t.z + m_Data[12 + r];
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 4; ++r)
    {
        m_Data[r] *= s.x;
        m_Data[4 + r] *= s.y;
        m_Data[8 + r] *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::MultiplyInPlace(const Matrix4x4f& other)
{
    MultiplyMatrices4x4_VFP(this, &other, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetIdentity();
    // Each pair of bounds must differ, as the differences are divisors. With left = 0 and right =
    // 800, element 0 is 0.0025 and element 12 is -1, so x = 800 lands on 1. The view looks down
    // -z: -zNear maps to -1 and -zFar to 1.
    float deltaX = right - left;
    float deltaY = top - bottom;
    float deltaZ = zFar - zNear;
    m_Data[0] = 2.0F / deltaX;
    m_Data[12] = -(right + left) / deltaX;
    m_Data[5] = 2.0F / deltaY;
    m_Data[13] = -(top + bottom) / deltaY;
    m_Data[10] = -2.0F / deltaZ;
    m_Data[14] = -(zFar + zNear) / deltaZ;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    float halfRad = Deg2Rad(fovy * 0.5F);
    float cotangent = std::cos(halfRad) / std::sin(halfRad);
    // This call clears the matrix, so the aspect correction of element 0 has to follow it. At 90
    // degrees and aspect 2 the cotangent is 1 and element 0 becomes 0.5.
    SetPerspectiveCotan(cotangent, zNear, zFar);
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    // Element 11 makes w equal to -z. For zNear = 1 and zFar = 3, elements 10 and 14 are -2 and
    // -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    float deltaZ = zNear - zFar;
    m_Data[0] = cotangent;
    m_Data[5] = cotangent;
    m_Data[10] = (zFar + zNear) / deltaZ;
    m_Data[14] = 2.0F * zNear * zFar / deltaZ;
    m_Data[11] = -1.0F;
    return *this;
}

bool Matrix4x4f::Invert_Full()
{
    return InvertMatrix4x4Full(m_Data, m_Data);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // base * a[i] is finished in tmp before out[i] is written, so out may be the same array as
        // a or b. base must not lie inside out, because later rounds read it again.
        Matrix4x4f tmp;
        MultiplyMatrices4x4_VFP(base, &a[i], &tmp);
        MultiplyMatrices4x4_VFP(&tmp, &b[i], &out[i]);
    }
}

bool InvertMatrix4x4Full(const float* m, float* out)
{
    // Gauss-Jordan elimination on [M | I] with partial pivoting. The input is
    // read completely before anything is written, so in and out may alias.
    float wtmp[4][8];
    float* r0 = wtmp[0];
    float* r1 = wtmp[1];
    float* r2 = wtmp[2];
    float* r3 = wtmp[3];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // The input is stored by columns but the work array by rows. From here on rows are
            // exchanged by swapping the pointers r0 to r3, without moving floats.
            wtmp[r][c] = m[c * 4 + r];
            wtmp[r][4 + c] = r == c ? 1.0F : 0.0F;
        }

    auto fail = [out]() {
        for (int i = 0; i < 16; ++i)
            out[i] = 0.0F;
        return false;
    };

    // Pivot rows are compared pairwise from the bottom up; on a tie the upper
    // row stays.
    if (Abs(r3[0]) > Abs(r2[0])) std::swap(r3, r2);
    if (Abs(r2[0]) > Abs(r1[0])) std::swap(r2, r1);
    if (Abs(r1[0]) > Abs(r0[0])) std::swap(r1, r0);
    if (r0[0] == 0.0F)
        return fail();

    float m0, m1, m2, m3, s;
    // The pivot is the largest of its column, so no factor exceeds 1 in size: entries 2 and 4 make
    // 4 the pivot and give 0.5. Column 0 below it is not cleared, since it is not read again.
    m1 = r1[0] / r0[0];
    m2 = r2[0] / r0[0];
    m3 = r3[0] / r0[0];
    for (int c = 1; c < 4; ++c)
    {
        s = r0[c];
        r1[c] -= m1 * s;
        r2[c] -= m2 * s;
        r3[c] -= m3 * s;
    }
    for (int c = 4; c < 8; ++c)
    {
        s = r0[c];
        if (s != 0.0F)
        {
            r1[c] -= m1 * s;
            r2[c] -= m2 * s;
            r3[c] -= m3 * s;
        }
    }

    if (Abs(r3[1]) > Abs(r2[1])) std::swap(r3, r2);
    if (Abs(r2[1]) > Abs(r1[1])) std::swap(r2, r1);
    if (r1[1] == 0.0F)
        return fail();

    m2 = r2[1] / r1[1];
    m3 = r3[1] / r1[1];
    for (int c = 2; c < 4; ++c)
    {
        r2[c] -= m2 * r1[c];
        r3[c] -= m3 * r1[c];
    }
    for (int c = 4; c < 8; ++c)
    {
        s = r1[c];
        if (s != 0.0F)
        {
            r2[c] -= m2 * s;
            r3[c] -= m3 * s;
        }
    }

    if (Abs(r3[2]) > Abs(r2[2])) std::swap(r3, r2);
    if (r2[2] == 0.0F)
        return fail();

    m3 = r3[2] / r2[2];
    for (int c = 3; c < 8; ++c)
        r3[c] -= m3 * r2[c];

    // No row is left to swap with. Pivots are tested against exactly 0, so a nearly singular
    // matrix can still return true with very large elements.
    if (r3[3] == 0.0F)
        return fail();

    // Back substitution.
    s = 1.0F / r3[3];
    for (int c = 4; c < 8; ++c)
        r3[c] *= s;

    // Working upwards, column 3 is removed from the rows above, then column 2, then column 1. Only
    // the right half is updated, and a row must be final before it is subtracted from those above
    // it.
    m2 = r2[3];
    s = 1.0F / r2[2];
    for (int c = 4; c < 8; ++c)
        r2[c] = s * (r2[c] - r3[c] * m2);
    m1 = r1[3];
    for (int c = 4; c < 8; ++c)
        r1[c] -= r3[c] * m1;
    m0 = r0[3];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r3[c] * m0;

    m1 = r1[2];
    s = 1.0F / r1[1];
    for (int c = 4; c < 8; ++c)
        r1[c] = s * (r1[c] - r2[c] * m1);
    m0 = r0[2];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r2[c] * m0;

    // For x' = 2x + 6 the right half of r0 already holds 1 and -6 here; the factor 0.5 turns them
    // into 0.5 and -3.
    m0 = r0[1];
    s = 1.0F / r0[0];
    for (int c = 4; c < 8; ++c)
        r0[c] = s * (r0[c] - r1[c] * m0);

    // The pointers are in pivot order, which is the row order of the inverse, so the swaps need no
    // undoing.
    const float* rows[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + r] = rows[r][4 + c];
    return true;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    // The negated test makes a NaN element count as a difference.
    for (int i = 0; i < 16; ++i)
        if (!(Abs(a[i] - b[i]) < epsilon))
            return false;
    return true;
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    // Each result is complete before it is stored, so out may be the same array as in. Row 3 is
    // ignored: there is no division by w.
    for (int i = 0; i < count; ++i)
        out[i] = m.MultiplyPoint3(in[i]);
}

void TransformDirections3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    // Translation is left out but scale is kept, so unit directions may come out with another
    // length.
    for (int i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}
