// The managed value types against C++ references. Managed float arithmetic
// is evaluated in double and rounded to float where a value is stored, passed
// or returned; each reference below is written the same way (R marks those
// roundings), and the results are compared bit for bit.
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();

    // Marks the single point where a double expression becomes a float. Moving or adding an R
    // changes the rounding and can alter the last bit of a reference.
    float R(double d) { return (float)d; }
    int32_t BitsOf(float f)
    {
        int32_t bits;
        memcpy(&bits, &f, 4);
        return bits;
    }

    struct V2 { float x, y; };
    struct V4 { float x, y, z, w; };
    struct Col { float r, g, b, a; };
    struct Rct { float x, y, w, h; };

    // Flattens results of different types into one list of 32-bit values. The list carries no
    // names, so the order of the pushes must be the order in which the managed fixture fills its
    // array.
    class Bits
    {
    public:
        // NaNs are stored as one fixed pattern, so their sign and payload do not count. Other
        // values keep their exact bits, which makes 0 and -0 different.
        void F(float f) { m_Values.push_back(std::isnan(f) ? 0x7FC00000 : BitsOf(f)); }
        void I(int32_t i) { m_Values.push_back(i); }
        void B(bool b) { m_Values.push_back(b ? 1 : 0); }
        void V(const V2& v) { F(v.x); F(v.y); }
        void V(const Vector3f& v) { F(v.x); F(v.y); F(v.z); }
        void V(const V4& v) { F(v.x); F(v.y); F(v.z); F(v.w); }
        void Q(const Quaternionf& q) { F(q.x); F(q.y); F(q.z); F(q.w); }
        void C(const Col& c) { F(c.r); F(c.g); F(c.b); F(c.a); }
        void Rc(const Rct& r) { F(r.x); F(r.y); F(r.w); F(r.h); }
        void M(const Matrix4x4f& m) { for (int i = 0; i < 16; i++) F(m[i]); }
        std::vector<int32_t> m_Values;
    };

    // Calls the managed method, which must return an int array as long as the reference, and
    // compares the two entry by entry. A different length ends the check at once, since the
    // entries would no longer line up.
    void ExpectSameBits(const char* method, const std::vector<int32_t>& reference)
    {
        MonoArray* managed = reinterpret_cast<MonoArray*>(CallTestMethod("MathFixtures", method, nullptr, 0));
        ASSERT_NE(managed, nullptr);
        const int length = GetScriptingArrayLength(managed);
        ASSERT_EQ((size_t)length, reference.size()) << method;
        const int32_t* values = GetScriptingArrayStart<int32_t>(managed);
        int mismatches = 0;
        // Stops after ten mismatches, because one shifted entry would otherwise report nearly the
        // whole array.
        for (int i = 0; i < length && mismatches < 10; i++)
        {
            if (values[i] == reference[i])
                continue;
            float m, r;
            memcpy(&m, &values[i], 4);
            memcpy(&r, &reference[i], 4);
            ADD_FAILURE() << method << " entry " << i << ": managed " << values[i] << " (" << m << "), reference " << reference[i] << " (" << r << ")";
            mismatches++;
        }
    }

    // Mathf
    bool FloatEquals(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
    float MAbs(float f) { return std::fabs(f); }
    // The order of the arguments matters for NaN, as a comparison with it is false and b is
    // returned: Min(NaN, 1) is 1, but Min(1, NaN) is NaN. Max behaves the same way.
    float Min(float a, float b) { return a < b ? a : b; }
    float Max(float a, float b) { return a > b ? a : b; }
    float Sqrt(float f) { return R(std::sqrt((double)f)); }
    float Acos(float f) { return R(std::acos((double)f)); }
    float Floor(float f) { return R(std::floor((double)f)); }
    // The lower bound is tested first, so with crossed bounds Clamp(1, 5, 3) gives 5. A NaN value
    // fails both tests and passes through unchanged.
    float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    float Clamp01(float v) { return v < 0.0F ? 0.0F : (v > 1.0F ? 1.0F : v); }
    // The tolerance is a millionth of the larger magnitude, but at least the float whose bits are
    // the integer 8, that is eight of the smallest denormal steps. Without that floor the
    // tolerance at zero would be 0 and even 0 against 0 would fail, as the test is a strict
    // less-than. So 0 and 1e-44 (7 steps) match, while 0 and 1e-43 (71 steps) do not.
    bool Approximately(float a, float b)
    {
        float floor8;
        const int32_t eight = 8;
        memcpy(&floor8, &eight, 4);
        return MAbs(b - a) < Max(R((double)1E-06F * Max(MAbs(a), MAbs(b))), floor8);
    }
    // Wraps t into the range from 0 up to length by taking off whole lengths, rounding down also
    // for negative t: Repeat(-350, 360) has a floor of -1 and gives 10. A length of 0 gives NaN.
    float Repeat(float t, float length) { return R((double)t - (double)Floor(t / length) * length); }
    // The shortest signed turn from current to target, in degrees. From 350 to 10 the difference
    // of -340 wraps to 20; from 10 to 350 it is 340, which is above 180 and becomes -20.
    float DeltaAngle(float current, float target)
    {
        float d = Repeat(target - current, 360.0F);
        if (d > 180.0F)
            d = d - 360.0F;
        return d;
    }
    // Moves current towards target like a damped spring, without passing it. The velocity is both
    // input and output, so a caller keeps it between steps.
    float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime)
    {
        // Keeps the division below from dividing by zero: a smoothTime of 0 acts as 0.0001.
        smoothTime = Max(0.0001F, smoothTime);
        float omega = 2.0F / smoothTime;
        float x = omega * deltaTime;
        float exp = R(1.0 / (1.0 + x + (double)0.48F * x * x + (double)0.235F * x * x * x));
        float change = current - target;
        float goal = target;
        float maxChange = maxSpeed * smoothTime;
        // Limits the speed by shortening the distance to cover. With current 1, target 10,
        // smoothTime 0.3 and maxSpeed 3, the change of -9 is cut to -0.9 and the working target
        // becomes 1.9; goal keeps the real one for the overshoot test.
        change = Clamp(change, -maxChange, maxChange);
        target = current - change;
        float temp = R(((double)velocity + (double)omega * change) * deltaTime);
        velocity = R(((double)velocity - (double)omega * temp) * exp);
        float output = R((double)target + ((double)change + temp) * exp);
        // True when the output has gone past the goal in the direction of travel; it is also true
        // when current, goal and output are equal.
        if (((double)goal - current > 0.0) == (output > goal))
        {
            output = goal;
            // The output has just been set to the goal, so this is 0 divided by deltaTime: 0 for a
            // real step, NaN when deltaTime is 0.
            velocity = R((double)(output - goal) / deltaTime);
        }
        return output;
    }

    // Vector3
    Vector3f Zero() { return Vector3f(0, 0, 0); }
    // The products are summed in double and rounded once at the end; rounding each product to
    // float could give other low bits.
    float MDot(const Vector3f& a, const Vector3f& b) { return R((double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z); }
    float SqrMag(const Vector3f& a) { return MDot(a, a); }
    float Mag(const Vector3f& a) { return Sqrt(SqrMag(a)); }
    // Vectors no longer than 1E-05 become zero instead of being divided by a tiny length. A NaN
    // length fails the comparison too, so a vector with a NaN component also normalises to zero.
    Vector3f Norm(const Vector3f& a)
    {
        float m = Mag(a);
        return m > 1E-05F ? Vector3f(a.x / m, a.y / m, a.z / m) : Zero();
    }
    Vector3f MCross(const Vector3f& a, const Vector3f& b)
    {
        return Vector3f(R((double)a.y * b.z - (double)a.z * b.y), R((double)a.z * b.x - (double)a.x * b.z), R((double)a.x * b.y - (double)a.y * b.x));
    }
    bool ApproxEq(const Vector3f& a, const Vector3f& b) { return SqrMag(a - b) < 9.99999944E-11F; }
    // Not written as the negation of ApproxEq, because with a NaN component both comparisons are
    // false and both operators must return false.
    bool ApproxNe(const Vector3f& a, const Vector3f& b) { return SqrMag(a - b) >= 9.99999944E-11F; }
    bool Equals(const Vector3f& a, const Vector3f& b) { return FloatEquals(a.x, b.x) && FloatEquals(a.y, b.y) && FloatEquals(a.z, b.z); }
    // Hashes the raw bits, so 0 and -0 differ here although they compare equal. The values are
    // signed, so the right shift copies the sign bit down; unsigned values would hash negative
    // components differently.
    int32_t Hash(const Vector3f& a) { return BitsOf(a.x) ^ (BitsOf(a.y) << 2) ^ (BitsOf(a.z) >> 2); }
    int32_t Hash(const V4& a) { return BitsOf(a.x) ^ (BitsOf(a.y) << 2) ^ (BitsOf(a.z) >> 2) ^ (BitsOf(a.w) >> 1); }
    Vector3f MLerp(const Vector3f& a, const Vector3f& b, float t)
    {
        t = Clamp01(t);
        return Vector3f(R(a.x + ((double)b.x - a.x) * t), R(a.y + ((double)b.y - a.y) * t), R(a.z + ((double)b.z - a.z) * t));
    }
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN, hence the clamp. A vector too short to normalise gives a dot product of 0 and so
    // 90 degrees.
    float Angle(const Vector3f& a, const Vector3f& b) { return R((double)Acos(Clamp(MDot(Norm(a), Norm(b)), -1.0F, 1.0F)) * 57.29578F); }
    Vector3f MinV(const Vector3f& a, const Vector3f& b) { return Vector3f(Min(a.x, b.x), Min(a.y, b.y), Min(a.z, b.z)); }
    Vector3f MaxV(const Vector3f& a, const Vector3f& b) { return Vector3f(Max(a.x, b.x), Max(a.y, b.y), Max(a.z, b.z)); }

    // Includes lengths on either side of the 1E-05 limit in Norm, a NaN, a negative zero, and two
    // vectors so close that they are approximately equal but not Equals. The tests push results in
    // this order and also pick vs[1] and vs[5] by index, so a change here has to be matched in the
    // managed fixtures.
    std::vector<Vector3f> Vectors3()
    {
        return {Vector3f(0.1F, -2.7F, 3.3F), Vector3f(1.9F, 0.35F, -0.7F), Vector3f(1e-6F, 0, 0), Vector3f(2e-5F, 0, 0),
                Vector3f(1e-5F, 0, 0), Vector3f(-4.2F, 7.7F, 0.013F), Vector3f(kNaN, 1, 2), Vector3f(1, 2, 3.000001F),
                Vector3f(1, 2, 3), Vector3f(-0.0F, 0, 0)};
    }
    // The first and last values lie outside 0 to 1, so they exercise the clamping of the
    // interpolation factor.
    const float kTs[] = {-1.0F, 0.3F, 0.77F, 1.5F};

    // Quaternion
    float MDot(const Quaternionf& a, const Quaternionf& b)
    {
        return R((double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z + (double)a.w * b.w);
    }
    Quaternionf Mul(const Quaternionf& l, const Quaternionf& r)
    {
        return Quaternionf(R((double)l.w * r.x + (double)l.x * r.w + (double)l.y * r.z - (double)l.z * r.y),
                           R((double)l.w * r.y + (double)l.y * r.w + (double)l.z * r.x - (double)l.x * r.z),
                           R((double)l.w * r.z + (double)l.z * r.w + (double)l.x * r.y - (double)l.y * r.x),
                           R((double)l.w * r.w - (double)l.x * r.x - (double)l.y * r.y - (double)l.z * r.z));
    }
    // Applies the rotation matrix built from q without normalising q first, so a quaternion that
    // is not of unit length also distorts the vector. The doubled products are rounded to float as
    // they are stored; the sums are then taken in double and rounded once per component.
    Vector3f Rotate(const Quaternionf& q, const Vector3f& p)
    {
        float x2 = q.x * 2.0F, y2 = q.y * 2.0F, z2 = q.z * 2.0F;
        float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
        float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
        float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
        return Vector3f(R((1.0 - ((double)yy + zz)) * p.x + ((double)xy - wz) * p.y + ((double)xz + wy) * p.z),
                        R(((double)xy + wz) * p.x + (1.0 - ((double)xx + zz)) * p.y + ((double)yz - wx) * p.z),
                        R(((double)xz - wy) * p.x + ((double)yz + wx) * p.y + (1.0 - ((double)xx + yy)) * p.z));
    }
    int32_t Hash(const Quaternionf& q) { return BitsOf(q.x) ^ (BitsOf(q.y) << 2) ^ (BitsOf(q.z) >> 2) ^ (BitsOf(q.w) >> 1); }
    bool Equals(const Quaternionf& a, const Quaternionf& b)
    {
        return FloatEquals(a.x, b.x) && FloatEquals(a.y, b.y) && FloatEquals(a.z, b.z) && FloatEquals(a.w, b.w);
    }
    Quaternionf FromEulerDegrees(const Vector3f& e) { return EulerToQuaternion(e * 0.017453292F); }
    // An axis shorter than the limit has no usable direction and gives the identity. The angle is
    // in degrees and is turned into radians in float steps: 180 / 360 * 2 * pi is pi.
    Quaternionf AngleAxis(float angle, const Vector3f& axis)
    {
        float length = Magnitude(axis);
        if (length > 0.000001F)
            return AxisAngleToQuaternion(axis / length, angle / 360.0F * 2.0F * 3.1415927F);
        return Quaternionf::identity();
    }
    // Tries the engine's look rotation with y as the up axis. If that refuses the input, it turns
    // the z axis straight onto the normalised forward, and a forward too short to normalise gives
    // the identity.
    Quaternionf LookRotation(const Vector3f& forward)
    {
        Quaternionf q = Quaternionf::identity();
        if (LookRotationToQuaternion(forward, Vector3f(0, 1, 0), &q))
            return q;
        float length = Magnitude(forward);
        if (length > 0.00001F)
        {
            Matrix3x3f m;
            m.SetFromToRotation(Vector3f::zAxis, forward / length);
            MatrixToQuaternion(m, q);
            return q;
        }
        return Quaternionf::identity();
    }
}

TEST(ManagedMath, Vector3MatchesTheReference)
{
    Bits r;
    std::vector<Vector3f> vs = Vectors3();
    for (const Vector3f& a : vs)
    {
        // Values pushed twice are expected in two separate entries of the managed array, so the
        // repeats must stay.
        r.V(Norm(a)); r.V(Norm(a)); r.F(Mag(a)); r.F(SqrMag(a)); r.F(Mag(a)); r.F(SqrMag(a)); r.I(Hash(a));
        r.V(-a); r.V(a * 1.3F); r.V(a * 0.7F); r.V(a / 3.0F); r.V(Vector3f(a.x, a.y, 0));
        r.V(V2{a.x, a.y});
        for (const Vector3f& b : vs)
        {
            r.V(a + b); r.V(a - b); r.F(MDot(a, b)); r.V(MCross(a, b)); r.V(Scale(a, b));
            r.F(Angle(a, b)); r.F(Mag(a - b)); r.V(MinV(a, b)); r.V(MaxV(a, b));
            r.B(ApproxEq(a, b)); r.B(ApproxNe(a, b)); r.B(Equals(a, b));
            for (float t : kTs)
                r.V(MLerp(a, b, t));
        }
    }
    r.V(Vector3f(0, 0, 0)); r.V(Vector3f(1, 1, 1)); r.V(Vector3f(0, 0, 1)); r.V(Vector3f(0, 1, 0)); r.V(Vector3f(-1, 0, 0)); r.V(Vector3f(1, 0, 0));
    r.B(false); r.B(false);
    ExpectSameBits("Vector3Members", r.m_Values);
}

TEST(ManagedMath, Vector2AndVector4MatchTheReference)
{
    Bits r;
    std::vector<V2> vs = {{0.1F, -2.7F}, {1.9F, 0.35F}, {kNaN, 1}, {1, 2.000001F}, {1, 2}};
    auto sqr = [](V2 v) { return R((double)v.x * v.x + (double)v.y * v.y); };
    for (const V2& a : vs)
    {
        r.F(sqr(a)); r.F(sqr(a)); r.V(V2{-a.x, -a.y}); r.V(V2{a.x * 1.3F, a.y * 1.3F}); r.I(BitsOf(a.x) ^ (BitsOf(a.y) << 2));
        r.V(Vector3f(a.x, a.y, 0));
        for (const V2& b : vs)
        {
            // Storing the difference rounds it to float before it is squared, which affects
            // results close to the limit.
            V2 d{a.x - b.x, a.y - b.y};
            r.V(V2{a.x + b.x, a.y + b.y}); r.V(d); r.B(sqr(d) < 9.99999944E-11F); r.B(sqr(d) >= 9.99999944E-11F);
            r.B(FloatEquals(a.x, b.x) && FloatEquals(a.y, b.y));
        }
    }
    r.V(V2{0, 0}); r.V(V2{1, 1});
    std::vector<V4> ws = {{1, 2, 3, 4}, {0.1F, -0.2F, 0, 0}, {kNaN, 0, -0.0F, 7.5F}};
    for (const V4& a : ws)
    {
        r.V(Vector3f(a.x, a.y, a.z)); r.I(Hash(a));
        for (const V4& b : ws)
            r.B(FloatEquals(a.x, b.x) && FloatEquals(a.y, b.y) && FloatEquals(a.z, b.z) && FloatEquals(a.w, b.w));
    }
    ExpectSameBits("Vector2And4Members", r.m_Values);
}

TEST(ManagedMath, QuaternionMatchesTheReferenceAndTheEngineMath)
{
    Bits r;
    // The first two are the same rotation with opposite signs, the sixth is not of unit length,
    // and the last holds a NaN.
    std::vector<Quaternionf> qs = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, -1), Quaternionf(0, 0.70710677F, 0, 0.70710677F),
                                   Quaternionf(0.1F, -0.3F, 0.5F, 0.8F), Quaternionf(0.4F, 0.2F, -0.7F, 0.3F), Quaternionf(1.5F, 0, 0.25F, -2),
                                   Quaternionf(kNaN, 0, 0, 1)};
    std::vector<Vector3f> vs = Vectors3();
    for (const Quaternionf& a : qs)
    {
        // Normalised before the conversion to Euler angles, as some of the samples are not of unit
        // length.
        r.I(Hash(a)); r.Q(Conjugate(a)); r.V(QuaternionToEuler(QuaternionNormalizeSafe(a)) * 57.29578F);
        for (const Vector3f& v : vs)
            r.V(Rotate(a, v));
        for (const Quaternionf& b : qs)
        {
            float dot = MDot(a, b);
            // For the identity and its negation the dot product is -1, so they count as different
            // here, although the angle below is 0. A NaN makes both comparisons false.
            r.F(dot); r.Q(Mul(a, b)); r.B(dot > 0.999999F); r.B(dot <= 0.999999F); r.B(Equals(a, b));
            // The absolute value treats q and -q as one rotation. Between the identity and the
            // third sample the dot product is 0.7071, whose arc cosine of 45 degrees doubles to
            // 90. A NaN dot product becomes 1 in Min, so the angle is 0.
            r.F(R((double)Acos(Min(MAbs(dot), 1.0F)) * 2.0 * 57.29578F));
            for (float t : kTs)
            {
                r.Q(Slerp(a, b, Clamp01(t))); r.Q(QuaternionLerp(a, b, Clamp01(t)));
            }
        }
    }
    for (const Vector3f& a : vs)
    {
        Vector3f e = a * 40.0F;
        r.Q(FromEulerDegrees(e)); r.Q(FromEulerDegrees(e));
        r.Q(LookRotation(a)); r.Q(AngleAxis(73.5F, a)); r.Q(AngleAxis(-180.0F, a));
        for (const Vector3f& b : vs)
            r.Q(FromToQuaternionSafe(a, b));
    }
    r.Q(Quaternionf(0, 0, 0, 1));
    ExpectSameBits("QuaternionMembers", r.m_Values);
}

TEST(ManagedMath, MathfMatchesTheClassLibraryRoutinesRoundedOnce)
{
    Bits r;
    const std::vector<float> fs = {0, -0.0F, 0.5F, 1, 1.5F, 2.5F, 3.5F, -2.5F, -0.3F, 0.7F, 1.0000001F, 7, -1, 181, -350, 123.456F,
                                   1e-44F, 1e-43F, 1e-5F, 3.4e38F, kNaN, kInf, -1.25F};
    for (float a : fs)
    {
        const double d = a;
        // Larger values, infinity and NaN push no sine or cosine at all, so the managed fixture
        // has to skip the same inputs or everything after them shifts.
        if (MAbs(a) < 9.223372E18F)
        {
            r.F(R(std::sin(d))); r.F(R(std::cos(d)));
        } r.F(R(std::tan(d))); r.F(R(std::asin(d))); r.F(R(std::acos(d))); r.F(R(std::sqrt(d)));
        // nearbyint rounds halves to the even neighbour in the default mode: 0.5 gives 0, 1.5 and
        // 2.5 both give 2, and 3.5 gives 4.
        r.F(MAbs(a)); r.F(R(std::ceil(d))); r.F(R(std::floor(d))); r.F(R(std::nearbyint(d)));
        // Converting a double that does not fit an int is undefined in C++, so huge values,
        // infinity and NaN are left out.
        if (MAbs(a) < 1e9F)
        {
            r.I((int)std::ceil(d)); r.I((int)std::floor(d)); r.I((int)std::nearbyint(d));
        }
        // The sign of 0 and of -0 is 1, while NaN fails the comparison and gives -1.
        r.F(a >= 0 ? 1.0F : -1.0F); r.F(Clamp01(a));
        for (float b : fs)
        {
            r.F(R(std::atan2(d, (double)b))); r.F(R(std::pow(d, (double)b))); r.F(Min(a, b)); r.F(Max(a, b));
            r.F(Clamp(a, b, 2)); r.F(Clamp(a, -1, b)); r.F(R(a + ((double)b - a) * 0.3F)); r.B(Approximately(a, b));
            r.F(Repeat(a, b)); r.F(DeltaAngle(a, b));
        }
    }
    // The smallest int is left out because negating it overflows.
    const int ints[] = {0, 5, -7, 10, std::numeric_limits<int>::max()};
    for (int a : ints)
    {
        r.I(a < 0 ? -a : a);
        for (int b : ints)
        {
            r.I(a < b ? a : b); r.I(a > b ? a : b); r.I(ClampInt(a, b, 6));
        }
    }
    r.F(0); r.F(-1); r.I(0); r.I(9);
    for (float st : {0.0F, 0.0001F, 0.3F, 1.2F})
    {
        for (float dt : {0.02F, 0.5F, 0.0F})
        {
            // SmoothDamp overwrites the velocity, so each call below starts from a value set
            // afresh.
            float velocity = 0.5F;
            r.F(SmoothDamp(1, 10, velocity, st, 3, dt)); r.F(velocity);
            velocity = -2;
            r.F(SmoothDamp(10, 1, velocity, st, kInf, dt)); r.F(velocity);
            velocity = 1;
            // The target is moved next to the current angle first: the turn from 350 to 10 is 20,
            // so the value is damped towards 370 rather than back through 340 degrees.
            r.F(SmoothDamp(350, R(350.0 + DeltaAngle(350, 10)), velocity, st, 100, dt)); r.F(velocity);
        }
    }
    ExpectSameBits("MathfMembers", r.m_Values);
}

namespace
{
    Col Add(const Col& a, const Col& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
    Col Sub(const Col& a, const Col& b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
    bool Equals(const Col& a, const Col& b) { return FloatEquals(a.r, b.r) && FloatEquals(a.g, b.g) && FloatEquals(a.b, b.b) && FloatEquals(a.a, b.a); }
    Col MLerp(const Col& a, const Col& b, float t)
    {
        t = Clamp01(t);
        return {R(a.r + ((double)b.r - a.r) * t), R(a.g + ((double)b.g - a.g) * t), R(a.b + ((double)b.b - a.b) * t), R(a.a + ((double)b.a - a.a) * t)};
    }
    // Clamps, scales and then cuts off the fraction rather than rounding: 0.5 gives 127.5 and so
    // 127, and 0.999 gives 254.
    int ToByte(float c) { return (uint8_t)(uint32_t)((double)Clamp01(c) * 255.0F); }

    // Stores the centre and half the size, so the corners are the centre minus and plus the
    // extents.
    struct Box
    {
        Vector3f center, extents;
        void SetMinMax(const Vector3f& mn, const Vector3f& mx)
        {
            // The extents come first, as the centre is derived from them: from 1 to 5 they are 2
            // and the centre is 3. The corners are not sorted, so a minimum above the maximum
            // gives negative extents.
            extents = (mx - mn) * 0.5F;
            center = mn + extents;
        }
    };
    bool Equals(const Box& a, const Box& b) { return Equals(a.center, b.center) && Equals(a.extents, b.extents); }
}

TEST(ManagedMath, ColourAndBoundsMatchTheReference)
{
    Bits r;
    const Col yellow{1, 0.921568632F, 0.0156862754F, 1};
    std::vector<Col> cs = {{0.1F, 0.2F, 0.3F, 0.4F}, {1.5F, -0.2F, 0.5F, 1}, {0.999F, 0.5F, 1e-7F, 1}, yellow};
    for (const Col& a : cs)
    {
        r.I(Hash(V4{a.r, a.g, a.b, a.a})); r.C({a.r * 0.7F, a.g * 0.7F, a.b * 0.7F, a.a * 0.7F}); r.V(V4{a.r, a.g, a.b, a.a});
        r.I(ToByte(a.r)); r.I(ToByte(a.g)); r.I(ToByte(a.b)); r.I(ToByte(a.a));
        for (const Col& b : cs)
        {
            r.C(Add(a, b)); r.C(Sub(a, b)); r.B(Equals(a, b));
            for (float t : kTs)
                r.C(MLerp(a, b, t));
        }
    }
    r.C({1, 0, 0, 1}); r.C({0, 0, 1, 1}); r.C({1, 1, 1, 1}); r.C({0, 0, 0, 1}); r.C({0, 1, 1, 1}); r.C(yellow);

    std::vector<Vector3f> vs = Vectors3();
    for (const Vector3f& a : vs)
    {
        // The size is halved here because Box holds extents; doubling them below gives the size
        // back.
        Box box{a, Vector3f(0.3F, 1.7F, 2.9F) * 0.5F};
        r.V(box.center); r.V(box.extents); r.V(box.extents * 2.0F); r.V(box.center - box.extents); r.V(box.center + box.extents);
        r.I(Hash(box.center) ^ (Hash(box.extents) << 2));
        for (const Vector3f& b : vs)
        {
            Box grown = box;
            // Grows the box just enough to take in the point b. Both corners are computed from the
            // old box before SetMinMax changes it.
            grown.SetMinMax(MinV(grown.center - grown.extents, b), MaxV(grown.center + grown.extents, b));
            r.V(grown.center); r.V(grown.extents); r.B(Equals(grown, box));
            grown.SetMinMax(a, b);
            r.V(grown.center); r.V(grown.extents);
        }
    }
    ExpectSameBits("ColourAndBoundsMembers", r.m_Values);
}

namespace
{
    // The bottom row is not 0,0,0,1, so the divide in the point transform has a real effect.
    Matrix4x4f Sample(float k)
    {
        Matrix4x4f m = Matrix4x4f::identity;
        m.Get(0, 0) = 1.1F * k; m.Get(0, 1) = 0.2F; m.Get(0, 2) = -0.3F; m.Get(0, 3) = 4.5F;
        m.Get(1, 0) = 0.7F; m.Get(1, 1) = 0.9F * k; m.Get(1, 2) = 0.13F; m.Get(1, 3) = -2;
        m.Get(2, 0) = -0.25F; m.Get(2, 1) = 0.6F; m.Get(2, 2) = 1.3F; m.Get(2, 3) = 0.01F * k;
        m.Get(3, 0) = 0.05F; m.Get(3, 1) = -0.02F; m.Get(3, 2) = 0.1F * k; m.Get(3, 3) = 1.2F;
        return m;
    }
    // Leaves out the translation and returns the unrounded double, so that callers can add the
    // fourth column before rounding once.
    double Row(const Matrix4x4f& m, int row, const Vector3f& v)
    {
        return (double)m.Get(row, 0) * v.x + (double)m.Get(row, 1) * v.y + (double)m.Get(row, 2) * v.z;
    }
    V4 Column(const Matrix4x4f& m, int c) { return {m.Get(0, c), m.Get(1, c), m.Get(2, c), m.Get(3, c)}; }
    Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
    {
        Matrix4x4f out;
        for (int row = 0; row < 4; row++)
            for (int c = 0; c < 4; c++)
                out.Get(row, c) = R((double)a.Get(row, 0) * b.Get(0, c) + (double)a.Get(row, 1) * b.Get(1, c) + (double)a.Get(row, 2) * b.Get(2, c) + (double)a.Get(row, 3) * b.Get(3, c));
        return out;
    }
    bool Equals(const Matrix4x4f& a, const Matrix4x4f& b)
    {
        for (int i = 0; i < 16; i++)
            if (!FloatEquals(a[i], b[i]))
                return false;
        return true;
    }
    struct PlaneRef
    {
        Vector3f normal;
        float distance;
    };
    PlaneRef MakePlane(const Vector3f& n, const Vector3f& p)
    {
        Vector3f unit = Norm(n);
        // The distance is chosen so that the dot product of the normal and a point on the plane,
        // plus the distance, is 0: for normal 0,1,0 through 0,3,0 it is -3.
        return {unit, -MDot(unit, p)};
    }
    // The width is mixed in before y, unlike the field order, so this cannot be swapped for the
    // four-component Hash.
    int32_t BitsHash(const Rct& r) { return BitsOf(r.x) ^ (BitsOf(r.w) << 2) ^ (BitsOf(r.y) >> 2) ^ (BitsOf(r.h) >> 1); }
}

TEST(ManagedMath, MatrixRectPlaneAndRayMatchTheReference)
{
    Bits r;
    Matrix4x4f trs;
    trs.SetTRS(Vector3f(5, 6, 7), Quaternionf(0.1F, -0.3F, 0.5F, 0.8F), Vector3f(1, 2, 0.5F));
    std::vector<Matrix4x4f> ms = {Matrix4x4f::identity, Sample(1), Sample(-2.5F), trs};
    std::vector<Vector3f> vs = Vectors3();
    for (const Matrix4x4f& a : ms)
    {
        Matrix4x4f inverse, transposed = a;
        InvertMatrix4x4Full(a, inverse);
        transposed.Transpose();
        r.M(inverse); r.M(inverse); r.M(transposed); r.M(transposed);
        r.I(Hash(Column(a, 0)) ^ (Hash(Column(a, 1)) << 2) ^ (Hash(Column(a, 2)) >> 2) ^ (Hash(Column(a, 3)) >> 1));
        for (int i = 0; i < 4; i++)
            r.V(Column(a, i));
        r.F(a[14]); r.F(a[3]);
        for (const Vector3f& v : vs)
        {
            // The fourth coordinate is rounded to float before the reciprocal is taken. The three
            // results that follow are the point with this divide, the point without it, and the
            // vector without translation.
            float s = R(1.0 / (double)R(Row(a, 3, v) + a.Get(3, 3)));
            r.V(Vector3f(R((Row(a, 0, v) + a.Get(0, 3)) * s), R((Row(a, 1, v) + a.Get(1, 3)) * s), R((Row(a, 2, v) + a.Get(2, 3)) * s)));
            r.V(Vector3f(R(Row(a, 0, v) + a.Get(0, 3)), R(Row(a, 1, v) + a.Get(1, 3)), R(Row(a, 2, v) + a.Get(2, 3))));
            r.V(Vector3f(R(Row(a, 0, v)), R(Row(a, 1, v)), R(Row(a, 2, v))));
        }
        for (const Matrix4x4f& b : ms)
        {
            r.M(Product(a, b)); r.B(Equals(a, b));
        }
    }
    for (const Vector3f& a : vs)
    {
        r.V(a); r.V(Norm(vs[1]));
        for (const Vector3f& b : vs)
        {
            PlaneRef plane = MakePlane(a, b);
            r.V(plane.normal); r.F(plane.distance); r.F(MDot(plane.normal, vs[5]) + plane.distance);
            plane = MakePlane(b, a);
            r.V(plane.normal); r.F(plane.distance);
            // Ray from b along a.
            Vector3f direction = Norm(a);
            float vdot = MDot(direction, plane.normal);
            // Solves for the distance along the ray at which the plane equation becomes 0. From
            // 0,5,0 looking down at the plane y = 0, vdot is -1 and ndot is -5, so enter is 5.
            float ndot = -MDot(b, plane.normal) - plane.distance;
            float enter = 0;
            bool hit = false;
            // A ray parallel to the plane would divide by nearly zero, so it counts as a miss with
            // enter 0. A plane behind the origin is a miss as well, but its negative distance is
            // still recorded.
            if (!Approximately(vdot, 0))
            {
                enter = ndot / vdot;
                hit = enter > 0;
            }
            r.B(hit); r.F(enter);
        }
    }
    std::vector<Rct> rs = {{0, 0, 10, 10}, {0.1F, -2.7F, 3.3F, 0.35F}, {1, 2, 4.1F - 1, 6.3F - 2}};
    for (const Rct& a : rs)
    {
        r.Rc(a); r.F(a.x); r.F(a.y); r.F(a.w + a.x); r.F(a.h + a.y); r.I(BitsHash(a));
        Rct c = a;
        // Moving the left edge keeps the right one in place, so the old maximum is saved first: a
        // rect from 0 to 10 moved to 0.3 gets a width of 9.7. The changes build up on c, so the
        // later steps start from the moved rect.
        float oldXMax = c.w + c.x;
        c.x = 0.3F; c.w = oldXMax - c.x; r.Rc(c);
        float oldYMax = c.h + c.y;
        c.y = -1.1F; c.h = oldYMax - c.y; r.Rc(c);
        // Setting the maximum edge changes only the size: with x at 0.3 the width becomes 4.4.
        c.w = 4.7F - c.x; r.Rc(c);
        c.h = 2.2F - c.y; r.Rc(c);
        r.Rc({1, 2, 3, 4});
        // The minimum edges belong to the rect and the maximum edges do not. The sums stay in
        // double, and a NaN coordinate is outside.
        for (const Vector3f& v : vs)
            r.B(v.x >= a.x && (double)v.x < (double)a.x + a.w && v.y >= a.y && (double)v.y < (double)a.y + a.h);
        for (const Rct& b : rs)
        {
            bool differ = a.x != b.x || a.y != b.y || a.w != b.w || a.h != b.h;
            r.B(differ); r.B(!differ);
            r.B(FloatEquals(a.x, b.x) && FloatEquals(a.y, b.y) && FloatEquals(a.w, b.w) && FloatEquals(a.h, b.h));
        }
    }
    ExpectSameBits("MatrixAndGeometryMembers", r.m_Values);
}

TEST(ManagedMath, EdgeCasesOfTheValueTypes)
{
    LogRecorder log;
    EXPECT_EQ(CallTestMethodForString("MathEdgeCases", "Run", nullptr, 0), "");
}

TEST(ManagedMath, FloatArithmeticIsEvaluatedInDouble)
{
    MonoObject* result = CallTestMethod("MathCanary", "Run", nullptr, 0);
    ASSERT_NE(result, nullptr);
    // Unboxing gives a pointer to the value inside the managed object, so it must be read as the
    // exact type the method returns.
    EXPECT_EQ(*static_cast<float*>(mono_object_unbox(result)), 1.0F);
}

TEST(ManagedMath, LookRotationOfAZeroForwardLogsAndGivesTheIdentity)
{
    LogRecorder log;
    MonoObject* result = CallTestMethod("MathCanary", "LookAtNothing", nullptr, 0);
    ASSERT_NE(result, nullptr);
    const Quaternionf q = *static_cast<Quaternionf*>(mono_object_unbox(result));
    EXPECT_EQ(q, Quaternionf::identity());
    std::vector<LogEntry> entries = log.Containing("Look rotation viewing vector is zero");
    // One entry and no more: a second log from the fallback path would fail here.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].file, "Runtime/ExportGenerated/iPhonePlayer-armv6/Math");
    EXPECT_EQ(entries[0].line, 38);
    EXPECT_EQ(entries[0].mode, 4);
}

TEST(ManagedMath, EveryValueTypeSharedWithTheEngineHasItsLayout)
{
    // The start-up check skips types the image lacks: make sure none is missing.
    for (const char* name : {"Vector2", "Vector3", "Vector4", "Quaternion", "Matrix4x4", "Color", "Color32", "Rect", "Bounds", "Ray", "BoneWeight", "RaycastHit"})
        EXPECT_NE(mono_class_from_name(EngineImage(), "VexelEngine", name), nullptr) << name;
    // Recording starts before the layout check, which must both return true and log nothing.
    LogRecorder log;
    EXPECT_TRUE(CheckScriptingValueLayouts(EngineImage(), "VexelEngine"));
    EXPECT_TRUE(log.Entries().empty());
}
