/*
 * Builds, combines and inverts 3x3 rotation and scale matrices stored column by column, and
 * converts between them and other forms of rotation. The builders overwrite the whole matrix and
 * return it so that calls can be chained. Inversion borrows the 4x4 routine: the matrix is
 * widened, inverted there and copied back. Inversion, Euler extraction and look rotation report a
 * degenerate input with a bool, and what the output holds in that case differs between them.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    *this = zero;
    m_Data[0] = s.x;
    m_Data[4] = s.y;
    m_Data[8] = s.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxes(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis)
{
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = xAxis[r];
        Get(r, 1) = yAxis[r];
        Get(r, 2) = zAxis[r];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.Get(row, col) = a.Get(row, 0) * b.Get(0, col) + a.Get(row, 1) * b.Get(1, col) + a.Get(row, 2) * b.Get(2, col);
    return r;
}

// The product is built in a separate matrix before it is assigned, so other may be this same
// matrix.
Matrix3x3f& Matrix3x3f::MultiplyInPlace(const Matrix3x3f& other)
{
    *this = *this * other;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(float s)
{
    for (float& f : m_Data)
        f *= s;
    return *this;
}

bool Matrix3x3f::Invert()
{
    // Widening adds 0, 0, 0, 1 as last row and column, so the upper 3x3 part of the 4x4 inverse is
    // the 3x3 inverse. On failure the zeros are copied back too.
    Matrix4x4f m(*this);
    bool ok = InvertMatrix4x4Full(m.GetPtr(), m.GetPtr());
    FromMatrix4x4(m);
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    bool ok = Invert();
    Transpose();
    return ok;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    // Rotation of one unit vector onto another (Moller and Hughes, 1999).
    // The thresholds are compared in double precision on purpose.
    const double kFromToEpsilon = 0.000001;
    float mtx[3][3];
    float e = Dot(from, to);

    // Parallel vectors have a zero cross product, and the general case below would divide by its
    // squared length.
    if ((double)e > 1.0 - kFromToEpsilon)
    {
        SetIdentity();
        return *this;
    }

    if ((double)e < -1.0 + kFromToEpsilon)
    {
        // Nearly opposite: mirror through a basis built around from.
        Vector3f left(0.0F, from.z, -from.y);
        // left is at right angles to from but vanishes when from lies along x; for from = (1, 0,
        // 0) the fallback gives (0, 0, 1).
        if ((double)Dot(left, left) < kFromToEpsilon)
            left.Set(-from.z, 0.0F, from.x);
        float invLen = 1.0F / std::sqrt(Dot(left, left));
        left *= invLen;
        Vector3f up = Cross(left, from);

        // The sum of these outer products is a half turn about up: from and left are negated, up
        // is kept. For from = (1, 0, 0), up is (0, 1, 0) and the diagonal becomes -1, 1, -1.
        float fxx = -from.x * from.x, fyy = -from.y * from.y, fzz = -from.z * from.z;
        float fxy = -from.x * from.y, fxz = -from.x * from.z, fyz = -from.y * from.z;
        float uxx = up.x * up.x, uyy = up.y * up.y, uzz = up.z * up.z;
        float uxy = up.x * up.y, uxz = up.x * up.z, uyz = up.y * up.z;
        float lxx = -left.x * left.x, lyy = -left.y * left.y, lzz = -left.z * left.z;
        float lxy = -left.x * left.y, lxz = -left.x * left.z, lyz = -left.y * left.z;

        mtx[0][0] = fxx + uxx + lxx; mtx[0][1] = fxy + uxy + lxy; mtx[0][2] = fxz + uxz + lxz;
        mtx[1][0] = mtx[0][1];       mtx[1][1] = fyy + uyy + lyy; mtx[1][2] = fyz + uyz + lyz;
        mtx[2][0] = mtx[0][2];       mtx[2][1] = mtx[1][2];       mtx[2][2] = fzz + uzz + lzz;
    }
    else
    {
        Vector3f v = Cross(from, to);
        // For unit vectors h equals 1 / (1 + e). Turning x onto y gives e = 0, v = (0, 0, 1) and h
        // = 1, so element (1, 0) is 1 and (0, 1) is -1.
        float h = (1.0F - e) / Dot(v, v);
        float hvx = h * v.x, hvz = h * v.z;
        float hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = hvz * v.y;
        mtx[0][0] = e + hvx * v.x;     mtx[0][1] = hvxy - v.z;         mtx[0][2] = hvxz + v.y;
        mtx[1][0] = hvxy + v.z;        mtx[1][1] = e + h * v.y * v.y;  mtx[1][2] = hvyz - v.x;
        mtx[2][0] = hvxz - v.y;        mtx[2][1] = hvyz + v.x;         mtx[2][2] = e + hvz * v.z;
    }

    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = mtx[r][c];
    return *this;
}

void MakePositive(Vector3f& euler)
{
    // Rounding noise just below 0 stays as it is instead of jumping to almost a full turn, while
    // -1.5708 becomes about 4.7124. At most one turn is added or removed, which is enough for asin
    // and atan2 results.
    const float kNegativeFlip = -0.0001F;
    const float kPositiveFlip = (kPI * 2.0F) - 0.0001F;
    for (int i = 0; i < 3; ++i)
    {
        if (euler[i] < kNegativeFlip)
            euler[i] += 2.0F * kPI;
        else if (euler[i] > kPositiveFlip)
            euler[i] -= 2.0F * kPI;
    }
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v)
{
    const float kHalfPi = 1.5707964F;
    // Element (1, 2) is -sin x. From 0.999 in size on, cos x is close to 0, and it scales both
    // arguments of each atan2 in the regular case.
    if (m.Get(1, 2) < 0.999F)
    {
        if (m.Get(1, 2) > -0.999F)
        {
            v.x = std::asin(-m.Get(1, 2));
            v.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
            v.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
            MakePositive(v);
            return true;
        }
        // Gimbal lock looking down: only y + z is defined; all of it goes to y.
        v.x = kHalfPi;
        v.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
        v.z = 0.0F;
        MakePositive(v);
        return false;
    }
    // With sin x = -1, row 0 starts with cos(y + z), -sin(y + z), hence the minus sign below.
    // MakePositive then turns x into 3/2 pi.
    v.x = -kHalfPi;
    v.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
    v.z = 0.0F;
    MakePositive(v);
    return false;
}

bool LookRotationToMatrix(const Vector3f& viewVec, const Vector3f& upVec, Matrix3x3f* m)
{
    Vector3f z = viewVec;
    float mag = Magnitude(z);
    if (mag < kEpsilon)
        return false;
    z /= mag;

    // upVec need be neither unit length nor at right angles to the view; if the two are parallel,
    // x vanishes and the call fails.
    Vector3f x = Cross(upVec, z);
    mag = Magnitude(x);
    if (mag < kEpsilon)
        return false;
    x /= mag;

    Vector3f y = Cross(z, x);
    // The negated comparison also refuses NaN, which passes both length tests above. m is written
    // only after this check, so a failed call leaves it untouched.
    if (!(Abs(SqrMagnitude(y) - 1.0F) < 0.000001F))
        return false;

    m->SetAxes(x, y, z);
    return true;
}
