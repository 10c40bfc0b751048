/*
 * Checks the matrix, quaternion, Euler angle and vector helpers against hand-worked results and
 * against one another, so that a matrix and the quaternion it came from must move a vector alike.
 * Small helpers in an unnamed namespace carry the comparisons: a tolerance where rounding is
 * expected, plain equality where two paths should do the same arithmetic. The tests share no state
 * and can run in any order. Together they pin conventions that calling code relies on: column
 * storage, the right factor acting first, and fixed results for degenerate input. The last part
 * hands values to a recording visitor to pin the names and order of their serialized fields.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The bound is inclusive for each component, so an eps of 0 asks for equal values.
void ExpectVecNear(const Vector3f& a, const Vector3f& b, float eps = 1e-5F)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation: q and -q both count.
void ExpectRotationNear(const Quaternionf& a, const Quaternionf& b, float eps = 1e-5F)
{
    // An eps of 0 goes through operator== instead of the tolerant comparison; callers pass it
    // where the exact identity quaternion is expected.
    EXPECT_TRUE(eps == 0 ? a == b : CompareApproximately(a, b, eps)) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

// Compares values, not bits: 0 equals -0, and a NaN makes the matrices unequal even when both hold
// it.
bool Equal(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The scale factors multiply to 2 * 0.5 * -3 = -3, so the matrix mirrors space yet stays
// invertible. Tests that need a singular matrix damage a copy of it.
Matrix4x4f SomeAffine()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, -2, 3), QuaternionNormalize(Quaternionf(0.3F, -0.2F, 0.5F, 0.8F)), Vector3f(2, 0.5F, -3));
    return m;
}
} // namespace

TEST(Matrix4x4, LayoutIsColumnByColumn)
{
    // Element index is column * 4 + row: row 1 of column 3 is 3 * 4 + 1 = 13. The translation
    // therefore fills 12 to 14. It moves the point (1, 1, 1) to (6, 7, 8) but leaves the same
    // values unchanged when they are taken as a direction.
    Matrix4x4f m;
    m.SetTranslate(Vector3f(5, 6, 7));
    EXPECT_EQ(m[12], 5);
    EXPECT_EQ(m[13], 6);
    EXPECT_EQ(m[14], 7);
    EXPECT_EQ(&m.Get(1, 3), &m.m_Data[13]);
    ExpectVecNear(m.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(6, 7, 8));
    ExpectVecNear(m.MultiplyVector3(Vector3f(1, 1, 1)), Vector3f(1, 1, 1));
}

TEST(Matrix4x4, ProductOrderLetsTheRightFactorActFirst)
{
    Matrix4x4f t, s;
    t.SetTranslate(Vector3f(10, 0, 0));
    s.SetScale(Vector3f(2, 2, 2));
    Matrix4x4f ts = t;
    ts.MultiplyInPlace(s);
    // With t * s the point is scaled first, 1 * 2 + 10 = 12; with s * t it is moved first, (1 +
    // 10) * 2 = 22.
    ExpectVecNear(ts.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(12, 0, 0));
    ExpectVecNear((s * t).MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(22, 0, 0));

    // Scale and Translate multiply on the right, so the new step acts on a point before what the
    // matrix already held.
    Matrix4x4f scaled = t;
    scaled.Scale(Vector3f(2, 2, 2));
    EXPECT_TRUE(Equal(scaled, ts));
    Matrix4x4f translated = s;
    translated.Translate(Vector3f(10, 0, 0));
    EXPECT_TRUE(Equal(translated, s * t));

    Matrix4x4f base = SomeAffine(), a[2], b[2], out[2];
    a[0] = t; a[1] = s; b[0] = s; b[1] = t;
    // The expected value keeps the grouping (base * a) * b, because float products grouped
    // otherwise may round differently and Equal has no tolerance.
    MultiplyMatrixArrayWithBase4x4(&base, a, b, out, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Equal(out[i], (base * a[i]) * b[i]));
}

TEST(Matrix4x4, TRSMatchesQuaternionRotationAndTRInverseUndoesTR)
{
    Quaternionf q = QuaternionNormalize(Quaternionf(0.1F, 0.7F, -0.2F, 0.6F));
    Vector3f p(3, 4, 5), s(2, 3, 4), v(1, -1, 0.5F);
    Matrix4x4f trs;
    trs.SetTRS(p, q, s);
    // Fixes the order inside SetTRS: scale the point, rotate it, then add the position.
    ExpectVecNear(trs.MultiplyPoint3(v), RotateVectorByQuat(q, Scale(v, s)) + p, 1e-4F);

    Matrix4x4f tr, inv;
    tr.SetTR(p, q);
    inv.SetTRInverse(p, q);
    EXPECT_TRUE(CompareApproximately(tr * inv, Matrix4x4f::identity, 1e-5F));
    ExpectVecNear(tr.InverseMultiplyPoint3Affine(tr.MultiplyPoint3(v)), v);
    // Elements 3, 7, 11 and 15 are the bottom row, which must be exactly 0, 0, 0, 1 for the matrix
    // to count as affine.
    EXPECT_EQ(tr[3], 0);
    EXPECT_EQ(tr[7], 0);
    EXPECT_EQ(tr[11], 0);
    EXPECT_EQ(tr[15], 1);
}

TEST(Matrix4x4, InverseOfRegularMatrixAlsoInPlace)
{
    Matrix4x4f m = SomeAffine();
    m[3] = 0.25F; // not affine: the general path must cope
    Matrix4x4f inv;
    ASSERT_TRUE(InvertMatrix4x4Full(m, inv));
    EXPECT_TRUE(CompareApproximately(m * inv, Matrix4x4f::identity, 1e-5F));
    EXPECT_TRUE(CompareApproximately(inv * m, Matrix4x4f::identity, 1e-5F));

    // Source and destination are the same storage here. Equality with the separate result shows
    // that no input is overwritten before it has been read.
    Matrix4x4f inPlace = m;
    ASSERT_TRUE(InvertMatrix4x4Full(inPlace.GetPtr(), inPlace.GetPtr()));
    EXPECT_TRUE(Equal(inPlace, inv));

    // A permutation needs every pivot swap.
    Matrix4x4f perm;
    // The diagonal is all zeros, so elimination cannot start without exchanging rows. The entries
    // are 0 and 1, which lets the product be compared with identity exactly.
    perm.SetZero();
    perm.Get(0, 3) = perm.Get(1, 2) = perm.Get(2, 0) = perm.Get(3, 1) = 1;
    Matrix4x4f permInv = perm;
    ASSERT_TRUE(permInv.Invert_Full());
    EXPECT_TRUE(Equal(perm * permInv, Matrix4x4f::identity));
}

TEST(Matrix4x4, SingularInverseGivesZerosAndFalseAlsoInPlace)
{
    Matrix4x4f m = SomeAffine();
    m[4] = m[5] = m[6] = m[7] = 0; // zero column
    Matrix4x4f out;
    // Filling with 7 first proves that the zeros come from the failed call and not from what the
    // matrix held before.
    for (float& f : out.m_Data)
        f = 7;
    EXPECT_FALSE(InvertMatrix4x4Full(m, out));
    for (float f : out.m_Data)
        EXPECT_EQ(f, 0);

    Matrix4x4f rankDeficient = SomeAffine(); // last pivot vanishes: rows 0 and 1 equal
    // Unlike the zero column above, no single row or column gives this matrix away; it is singular
    // because two rows depend on each other.
    for (int c = 0; c < 4; ++c)
        rankDeficient.Get(1, c) = rankDeficient.Get(0, c);
    EXPECT_FALSE(rankDeficient.Invert_Full());
    for (float f : rankDeficient.m_Data)
        EXPECT_EQ(f, 0);

    // The second triple is twice the first, so the determinant is 0.
    Matrix3x3f m3(1, 2, 3, 2, 4, 6, 0, 1, 0);
    EXPECT_FALSE(m3.Invert());
    for (float f : m3.m_Data)
        EXPECT_EQ(f, 0);
}

TEST(Matrix4x4, Projections)
{
    Matrix4x4f o;
    // The view looks down negative z: the near plane at z = -0.5 maps to -1 and the far plane at z
    // = -10 to 1.
    o.SetOrtho(-2, 2, -1, 1, 0.5F, 10);
    ExpectVecNear(o.MultiplyPoint3(Vector3f(2, 1, -10)), Vector3f(1, 1, 1));
    ExpectVecNear(o.MultiplyPoint3(Vector3f(-2, -1, -0.5F)), Vector3f(-1, -1, -1));

    Matrix4x4f p;
    // The cotangent of half of 90 degrees is 1, which goes to y; x gets it divided by the aspect,
    // 1 / 2 = 0.5. Depth uses (100 + 1) / (1 - 100) and 2 * 100 * 1 / (1 - 100). The -1 in element
    // 11 turns w into -z for the perspective divide.
    p.SetPerspective(90, 2, 1, 100);
    EXPECT_NEAR(p[5], 1, 1e-6F);
    EXPECT_NEAR(p[0], 0.5F, 1e-6F);
    EXPECT_EQ(p[11], -1);
    EXPECT_EQ(p[15], 0);
    EXPECT_FLOAT_EQ(p[10], 101.0F / -99.0F);
    EXPECT_FLOAT_EQ(p[14], 200.0F / -99.0F);
    Matrix4x4f c;
    // The cotangent is passed in directly and there is no aspect argument, so x and y get the same
    // factor.
    c.SetPerspectiveCotan(3, 1, 100);
    EXPECT_EQ(c[0], 3);
    EXPECT_EQ(c[5], 3);
}

TEST(Matrix3x3, InvertTransposeAndAxes)
{
    Matrix3x3f m;
    m.SetAxes(Vector3f(2, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 4));
    // The axes become columns: row 0 of column 1 is the x of the second axis. Stored as rows it
    // would read 0.
    EXPECT_EQ(m.Get(0, 1), 1);
    Matrix3x3f inv = m;
    ASSERT_TRUE(inv.Invert());
    Matrix3x3f prod = m * inv;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(prod[i], Matrix3x3f::identity[i], 1e-6F);
    Matrix3x3f it = m;
    ASSERT_TRUE(it.InvertTranspose());
    // Entry (0, 1) of the inverse is -0.5 while (1, 0) is 0, so a forgotten transpose would be
    // noticed.
    EXPECT_EQ(it.Get(1, 0), inv.Get(0, 1));
}

TEST(FromToRotation, IdentityOppositeAndGeneral)
{
    Matrix3x3f m;
    m.SetFromToRotation(Vector3f(0, 1, 0), Vector3f(0, 1, 0));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], Matrix3x3f::identity[i]);

    // The first candidate axis (0, from.z, -from.y) vanishes here.
    const Vector3f opposites[][2] = {
        {Vector3f(1, 0, 0), Vector3f(-1, 0, 0)},
        {Vector3f(0, 1, 0), Vector3f(0, -1, 0)},
        {Normalize(Vector3f(1, 2, 3)), -Normalize(Vector3f(1, 2, 3))},
    };
    for (auto& pair : opposites)
    {
        m.SetFromToRotation(pair[0], pair[1]);
        ExpectVecNear(m.MultiplyVector3(pair[0]), pair[1]);
        // A proper rotation, not a reflection.
        Matrix3x3f inv = m;
        // Transpose equal to inverse means the matrix keeps lengths and angles, also when the two
        // vectors are opposite and the rotation axis has to be picked.
        ASSERT_TRUE(inv.Invert());
        Matrix3x3f t = m;
        t.Transpose();
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(t[i], inv[i], 1e-5F);
    }
    // The result is a half turn about y: x and z change sign and y stays.
    m.SetFromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    ExpectVecNear(m.MultiplyVector3(Vector3f(0, 0, 1)), Vector3f(0, 0, -1)); // left = (0, 0, 1) is mirrored
    ExpectVecNear(m.MultiplyVector3(Vector3f(0, 1, 0)), Vector3f(0, 1, 0));

    Vector3f from = Normalize(Vector3f(1, 1, 0)), to = Normalize(Vector3f(0, 1, 1));
    m.SetFromToRotation(from, to);
    ExpectVecNear(m.MultiplyVector3(from), to);
    Quaternionf q = FromToQuaternion(from, to);
    ExpectVecNear(RotateVectorByQuat(q, from), to);
    // A zero vector has no direction to turn from, so the result is the exact identity. The next
    // check passes lengths 5 and 0.5 to show that the safe form accepts vectors that are not of
    // unit length.
    ExpectRotationNear(FromToQuaternionSafe(Vector3f(0, 0, 0), to), Quaternionf(0, 0, 0, 1), 0);
    ExpectVecNear(RotateVectorByQuat(FromToQuaternionSafe(from * 5, to * 0.5F), from), to);
}

TEST(Euler, MakePositiveTable)
{
    // A negative angle gains 2 pi, -0.5 becoming 5.7831855, but one just below zero is left as it
    // is. Close to a full turn 2 pi is taken off, so 6.2831 ends slightly below zero. Results can
    // therefore be marginally negative.
    struct Case { float in, out; } cases[] = {
        {-0.5F, 5.7831855F}, {-0.00005F, -0.00005F}, {0.0F, 0.0F}, {6.2831F, 6.2831F - 6.2831855F}, {3.0F, 3.0F},
    };
    for (auto& c : cases)
    {
        Vector3f v(c.in, c.in, c.in);
        MakePositive(v);
        EXPECT_FLOAT_EQ(v.x, c.out) << c.in;
        EXPECT_EQ(v.x, v.z);
    }
}

TEST(Euler, RoundTripAndGimbalLock)
{
    // The x angles lie less than a quarter turn from 0, 5.9 counting as about -0.38, which keeps
    // these cases clear of the lock tested below.
    const Vector3f angles[] = {Vector3f(0.3F, 1.2F, 2.5F), Vector3f(5.9F, 0.1F, 4.0F), Vector3f(1.0F, 6.0F, 0.01F)};
    for (auto& a : angles)
        ExpectVecNear(QuaternionToEuler(EulerToQuaternion(a)), a, 1e-4F);
    // Input modulo 2 pi.
    ExpectVecNear(QuaternionToEuler(EulerToQuaternion(Vector3f(-0.3F, 0.2F, 0.1F))), Vector3f(2 * kPI - 0.3F, 0.2F, 0.1F), 1e-4F);

    // Z acts first, then X, then Y.
    Quaternionf q = EulerToQuaternion(Vector3f(kPI / 2, kPI / 2, 0));
    // The quarter turn about x takes y to z, then the one about y takes z to x. In the other order
    // the vector would end on z.
    ExpectVecNear(RotateVectorByQuat(q, Vector3f(0, 1, 0)), Vector3f(1, 0, 0));

    for (float sign : {1.0F, -1.0F})
    {
        Matrix3x3f m;
        QuaternionToMatrix3x3(AxisAngleToQuaternion(Vector3f(1, 0, 0), sign * kPI / 2), m);
        Vector3f e;
        // False reports the lock, yet the angles are still filled in: z is 0 and a pitch of minus
        // a quarter turn comes back as 3 pi / 2.
        EXPECT_FALSE(MatrixToEuler(m, e));
        EXPECT_EQ(e.z, 0);
        EXPECT_NEAR(e.x, sign > 0 ? kPI / 2 : 2 * kPI - kPI / 2, 1e-5F);
    }
    // At the lock the whole rotation about the vertical goes into y.
    Quaternionf locked = EulerToQuaternion(Vector3f(kPI / 2, 0.4F, 0.3F));
    // With x at a quarter turn, z turns about the same line as y but the opposite way, so 0.4 and
    // 0.3 merge into a y of about 0.1. The triple differs from the input, hence the comparison as
    // rotations.
    Vector3f e = QuaternionToEuler(locked);
    EXPECT_EQ(e.z, 0);
    ExpectRotationNear(EulerToQuaternion(e), locked, 1e-3F);
}

TEST(Quaternion, MatrixConversionsAgree)
{
    const Quaternionf qs[] = {
        QuaternionNormalize(Quaternionf(0.1F, 0.2F, 0.3F, 0.9F)), // trace > 0
        QuaternionNormalize(Quaternionf(0.9F, 0.1F, 0.2F, 0.05F)), // x largest
        QuaternionNormalize(Quaternionf(0.1F, 0.9F, 0.2F, 0.05F)),
        QuaternionNormalize(Quaternionf(0.1F, 0.2F, 0.9F, 0.05F)),
    };
    for (auto& q : qs)
    {
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        // A matrix does not keep the sign of the quaternion it came from, so either sign is
        // accepted.
        ExpectRotationNear(back, q);
        Vector3f v(0.3F, -1, 2);
        ExpectVecNear(m.MultiplyVector3(v), RotateVectorByQuat(q, v));
        Matrix4x4f m4;
        QuaternionToMatrix4x4(q, m4);
        EXPECT_EQ(m4[15], 1);
        EXPECT_EQ(m4[12], 0);
        EXPECT_EQ(m4[3], 0);
        // Element 5 sits at a different row and column in a 3x3 than in a 4x4, so the conversion
        // has to pick by position and not copy the leading elements.
        EXPECT_EQ(Matrix3x3f(m4).m_Data[5], m.m_Data[5]);
    }
    // Hamilton product: b acts first.
    Quaternionf a = AxisAngleToQuaternion(Vector3f(0, 0, 1), kPI / 2), b = AxisAngleToQuaternion(Vector3f(1, 0, 0), kPI / 2);
    ExpectVecNear(RotateVectorByQuat(a * b, Vector3f(0, 1, 0)), RotateVectorByQuat(a, RotateVectorByQuat(b, Vector3f(0, 1, 0))));
}

TEST(Quaternion, NormalizeSafeAndLookRotation)
{
    ExpectRotationNear(QuaternionNormalizeSafe(Quaternionf(0, 0, 0, 0)), Quaternionf(0, 0, 0, 1), 0);
    ExpectRotationNear(QuaternionNormalizeSafe(Quaternionf(0, 0.000005F, 0, -0.000005F)), Quaternionf(0, 0, 0, 1), 0);

    // Recognisable values, to show that a failed call leaves the output alone. It fails when
    // forward is parallel to up and when forward is zero.
    Quaternionf q(1, 2, 3, 4);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 1, 0), Vector3f(0, 1, 0), &q));
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &q));
    EXPECT_EQ(q, Quaternionf(1, 2, 3, 4));
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(5, 0, 0), Vector3f(0, 1, 0), &q));
    ExpectVecNear(RotateVectorByQuat(q, Vector3f(0, 0, 1)), Vector3f(1, 0, 0));
    ExpectVecNear(RotateVectorByQuat(q, Vector3f(1, 0, 0)), Vector3f(0, 0, -1)); // right = cross(up, forward)
}

TEST(Quaternion, Slerp)
{
    // The dot product of these two is cos(0.8), about 0.70, well below the 0.95 limit of the
    // linear form tested at the end.
    Quaternionf q1 = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.2F);
    Quaternionf q2 = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.8F);
    ExpectRotationNear(Slerp(q1, q2, 0.5F), AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.0F));
    ExpectRotationNear(Slerp(q1, q2, 0), q1);
    ExpectRotationNear(Slerp(q1, q2, 1), q2);
    // The short way round: -q2 is the same rotation.
    ExpectRotationNear(Slerp(q1, -q2, 0.5F), AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.0F));

    // Near -q1: the close form, still the short way round.
    Quaternionf near = -AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.3F);
    // The dot product is about -0.999. Its magnitude selects the close form while its sign still
    // asks for one end to be negated.
    ASSERT_LT(Dot(q1, near), -0.95F);
    ExpectRotationNear(Slerp(q1, near, 0.5F), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.25F));

    for (float t : {0.0F, 0.3F, 1.0F})
    {
        // Both ends are the same rotation, so the result must stay at q1 for any t. Components are
        // compared directly because the sign is part of the expectation.
        Quaternionf r = Slerp(q1, -q1, t);
        EXPECT_NEAR(r.x, q1.x, 1e-6F);
        EXPECT_NEAR(r.y, q1.y, 1e-6F);
        EXPECT_NEAR(r.w, q1.w, 1e-6F);
    }

    // At exactly 0.95 the normalised linear form is used: (a + b) / |a + b| at t = 0.5.
    Quaternionf a(0, 0, 0, 1), b(0, 0.31224990F, 0, 0.95F);
    ASSERT_EQ(Dot(a, b), 0.95F);
    Quaternionf nlerp = QuaternionNormalize(a + (b - a) * 0.5F);
    Quaternionf s = Slerp(a, b, 0.5F);
    EXPECT_EQ(s.y, nlerp.y);
    EXPECT_EQ(s.w, nlerp.w);
}

TEST(Vector, OrthoNormalizeAndHelpers)
{
    // Parallel input leaves nothing of b once its part along a is removed. The replacement may
    // point anywhere perpendicular to a, so just its length and the right angle are checked.
    Vector3f a(0, 0, 3), b(0, 0, 5);
    OrthoNormalize(&a, &b);
    ExpectVecNear(a, Vector3f(0, 0, 1));
    EXPECT_NEAR(Magnitude(b), 1, 1e-6F);
    EXPECT_NEAR(Dot(a, b), 0, 1e-6F);

    Vector3f zero(0, 0, 0), c(2, 5, 0);
    // A zero first vector becomes the x axis; c then loses its x part, (2, 5, 0) to (0, 5, 0),
    // before it is normalized.
    OrthoNormalize(&zero, &c);
    ExpectVecNear(zero, Vector3f(1, 0, 0));
    ExpectVecNear(c, Vector3f(0, 1, 0));

    // A length of 0.00001 already counts as zero and gives the zero vector instead of a blown-up
    // direction.
    ExpectVecNear(NormalizeSafe(Vector3f(0, 0, 0.00001F)), Vector3f(0, 0, 0), 0);
    ExpectVecNear(NormalizeFast(Vector3f(0, 0, 0)), Vector3f(0, 0, 0), 0);
    EXPECT_FLOAT_EQ(Deg2Rad(180), kPI);

    Vector2f v(3, 4);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6F);
    v /= 2;
    EXPECT_FLOAT_EQ(v.y, 0.4F);
    EXPECT_TRUE(std::isinf(Vector3f::infinityVec.y));
}

namespace
{
// Records the fields a value type visits, in order.
struct RecordingTransfer
{
    // The addresses point into the visited value, which must outlive the recorder's use of them.
    std::vector<std::pair<std::string, const float*>> fields;
    void Transfer(float& f, const char* name, uint32_t = 0) { fields.emplace_back(name, &f); }
    template<class T> void Transfer(T& v, const char* name, uint32_t = 0)
    {
        // Anything but a plain float leaves a "+" entry without an address ahead of its own
        // fields, so nesting shows up in the count and order.
        fields.emplace_back(std::string("+") + name, nullptr);
        v.Transfer(*this);
    }
};
} // namespace

TEST(MathSerialize, FieldNamesAndOrder)
{
    Matrix4x4f m;
    RecordingTransfer t;
    m.Transfer(t);
    ASSERT_EQ(t.fields.size(), 16u);
    // Names give row then column and are visited row by row, while storage runs by column: e01 is
    // element 4 and e10 is element 1.
    EXPECT_EQ(t.fields[0].first, "e00");
    EXPECT_EQ(t.fields[1].first, "e01");
    EXPECT_EQ(t.fields[1].second, &m.m_Data[4]);
    EXPECT_EQ(t.fields[3].second, &m.m_Data[12]);
    EXPECT_EQ(t.fields[4].first, "e10");
    EXPECT_EQ(t.fields[4].second, &m.m_Data[1]);
    EXPECT_EQ(t.fields[15].first, "e33");

    Quaternionf q;
    RecordingTransfer tq;
    q.Transfer(tq);
    ASSERT_EQ(tq.fields.size(), 4u);
    EXPECT_EQ(tq.fields[3].first, "w");
    EXPECT_EQ(tq.fields[3].second, &q.w);

    Vector2f v2;
    RecordingTransfer t2;
    v2.Transfer(t2);
    ASSERT_EQ(t2.fields.size(), 2u);
    EXPECT_EQ(t2.fields[1].first, "y");
}
