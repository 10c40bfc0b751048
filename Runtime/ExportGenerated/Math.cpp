// Internal calls of VexelEngine.Quaternion and VexelEngine.Matrix4x4: the
// managed value types hand their harder operations to the engine's math.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
    const char* const kMathSource = "Runtime/ExportGenerated/iPhonePlayer-armv6/Math";

    float Clamp01(float t)
    {
        return t < 0.0F ? 0.0F : (t > 1.0F ? 1.0F : t);
    }
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf& rotation)
{
    // The conjugate, not divided by the squared length: exact for the unit
    // quaternions that rotations are.
    return Inverse(rotation);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Slerp(const Quaternionf& from, const Quaternionf& to, float t)
{
    return Slerp(from, to, Clamp01(t));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Lerp(const Quaternionf& from, const Quaternionf& to, float t)
{
    return QuaternionLerp(from, to, Clamp01(t));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float angle, const Vector3f& axis)
{
    const float radians = angle / 360.0F * 2.0F * 3.1415927F;
    const float length = Magnitude(axis);
    if (length > 0.000001F)
        return AxisAngleToQuaternion(axis / length, radians);
    return Quaternionf::identity();
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(const Vector3f& from, const Vector3f& to)
{
    return FromToQuaternionSafe(from, to);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f& forward, const Vector3f& upwards)
{
    Quaternionf result = Quaternionf::identity();
    if (LookRotationToQuaternion(forward, upwards, &result))
        return result;
    // Forward along the up vector leaves no right axis: turn z onto forward
    // the shortest way instead.
    const float length = Magnitude(forward);
    if (length > 0.00001F)
    {
        Matrix3x3f m;
        m.SetFromToRotation(Vector3f::zAxis, forward / length);
        MatrixToQuaternion(m, result);
        return result;
    }
    LogStringWithLocation("Look rotation viewing vector is zero", 0, kMathSource, 38, kLog);
    return Quaternionf::identity();
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f& euler)
{
    return EulerToQuaternion(euler);
}

Vector3f Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf& rotation)
{
    return QuaternionToEuler(QuaternionNormalizeSafe(rotation));
}

Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f& m)
{
    // A singular matrix comes back cleared.
    Matrix4x4f result;
    InvertMatrix4x4Full(m, result);
    return result;
}

Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose(const Matrix4x4f& m)
{
    Matrix4x4f result = m;
    result.Transpose();
    return result;
}

Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s)
{
    Matrix4x4f result;
    result.SetTRS(pos, q, s);
    return result;
}
