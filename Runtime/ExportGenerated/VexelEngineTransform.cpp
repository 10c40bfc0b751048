// Internal calls of VexelEngine.Transform.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{
    Transform& Self(MonoObject* self)
    {
        Transform* transform = ScriptingObjectToNative<Transform>(self);
        if (transform == nullptr)
            RaiseNullException();
        return *transform;
    }

    // The largest coordinate, scale, angle or quaternion component a script
    // may write, as the kit and the tweens bound theirs: a finite value far
    // beyond it (3e9, 1e30) is taken, and then an ordinary step (a parent
    // turned or scaled, a move from there, a rotation normalised) overflows
    // to infinity or NaN in the pose of this object and every child.
    const float kLargestPoseValue = 1e8F;

    // As the managed side prints a float ("1E+30", "Infinity", "NaN").
    std::string Text(float v)
    {
        if (std::isnan(v))
            return "NaN";
        if (std::isinf(v))
            return v > 0 ? "Infinity" : "-Infinity";
        char buffer[32];
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), v);
        std::string text(buffer, r.ptr);
        for (char& c : text)
            if (c == 'e')
                c = 'E';
        return text;
    }

    bool Posable(const float* v, int count)
    {
        for (int i = 0; i < count; ++i)
            if (!(std::fabs(v[i]) <= kLargestPoseValue))
                return false;
        return true;
    }

    // Every pose a script writes through the transform passes here: a value
    // not finite or beyond the largest pose value is one error naming the
    // object, and the transform keeps its pose.
    bool Admit(Transform& transform, const char* what, const float* v, int count)
    {
        if (Posable(v, count))
            return true;
        std::string value = "(";
        for (int i = 0; i < count; ++i)
            value += (i ? ", " : "") + Text(v[i]);
        value += ")";
        ErrorStringObject(std::string("Transform \"") + transform.GetName() + "\": the " + what + " " + value + " is refused (not a finite number within "
                              + Text(kLargestPoseValue) + " on each axis); the last good value is kept.",
                          &transform);
        return false;
    }

    bool Admit(Transform& transform, const char* what, const Vector3f& v)
    {
        const float values[3] = {v.x, v.y, v.z};
        return Admit(transform, what, values, 3);
    }

    bool Admit(Transform& transform, const char* what, const Quaternionf& q)
    {
        const float values[4] = {q.x, q.y, q.z, q.w};
        return Admit(transform, what, values, 4);
    }
}

void Transform_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector3f& value) { value = Self(self).GetWorldPosition(); }
void Transform_CUSTOM_INTERNAL_set_position(MonoObject* self, const Vector3f& value)
{
    Transform& transform = Self(self);
    if (Admit(transform, "position", value))
        transform.SetWorldPosition(value);
}
void Transform_CUSTOM_INTERNAL_get_localPosition(MonoObject* self, Vector3f& value) { value = Self(self).GetLocalPosition(); }
void Transform_CUSTOM_INTERNAL_set_localPosition(MonoObject* self, const Vector3f& value)
{
    Transform& transform = Self(self);
    if (Admit(transform, "local position", value))
        transform.SetLocalPosition(value);
}
void Transform_CUSTOM_INTERNAL_get_rotation(MonoObject* self, Quaternionf& value) { value = Self(self).GetWorldRotation(); }
void Transform_CUSTOM_INTERNAL_set_rotation(MonoObject* self, const Quaternionf& value)
{
    Transform& transform = Self(self);
    if (Admit(transform, "rotation", value))
        transform.SetWorldRotation(value);
}
void Transform_CUSTOM_INTERNAL_get_localRotation(MonoObject* self, Quaternionf& value) { value = Self(self).GetLocalRotation(); }

// A zero quaternion is stored as the identity.
void Transform_CUSTOM_INTERNAL_set_localRotation(MonoObject* self, const Quaternionf& value)
{
    Transform& transform = Self(self);
    if (Admit(transform, "local rotation", value))
        transform.SetLocalRotationSafe(value);
}

void Transform_CUSTOM_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f& value)
{
    value = QuaternionToEuler(Self(self).GetLocalRotation()) * 57.295776F;
}

void Transform_CUSTOM_INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f& value)
{
    Transform& transform = Self(self);
    if (Admit(transform, "local euler angles", value))
        transform.SetLocalRotationSafe(EulerToQuaternion(value * 0.017453294F));
}

void Transform_CUSTOM_INTERNAL_get_localScale(MonoObject* self, Vector3f& value) { value = Self(self).GetLocalScale(); }
void Transform_CUSTOM_INTERNAL_set_localScale(MonoObject* self, const Vector3f& value)
{
    Transform& transform = Self(self);
    if (Admit(transform, "local scale", value))
        transform.SetLocalScale(value);
}
void Transform_CUSTOM_INTERNAL_get_lossyScale(MonoObject* self, Vector3f& value) { value = Self(self).GetWorldScaleLossy(); }
void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f& value) { Self(self).CopyLocalToWorldMatrix(value); }
void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f& value) { value = Self(self).GetWorldToLocalMatrix(); }

Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f& direction) { return Self(self).TransformDirection(direction); }
Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, const Vector3f& direction) { return Self(self).InverseTransformDirection(direction); }
Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f& position) { return Self(self).TransformPoint(position); }
Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f& position) { return Self(self).InverseTransformPoint(position); }

void Transform_CUSTOM_INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f& axis, float angle)
{
    Transform& transform = Self(self);
    const float turn[4] = {axis.x, axis.y, axis.z, angle};
    if (Admit(transform, "turn (axis and angle)", turn, 4))
        transform.RotateAround(axis, angle);
}

void Transform_CUSTOM_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f& axis, float angle)
{
    Transform& transform = Self(self);
    const float turn[4] = {axis.x, axis.y, axis.z, angle};
    if (Admit(transform, "turn (axis and angle)", turn, 4))
        transform.RotateAroundLocal(axis, angle);
}

// The euler angles setter and Rotate by angles make their rotation on the
// managed side: angles of 1e30 degrees give a finite but meaningless
// rotation that the rotation's own check cannot tell from a good one, so the
// angles themselves are admitted first, by the same rule and with the same
// one error.
ScriptingBool Transform_CUSTOM_INTERNAL_CALL_AdmitAngles(MonoObject* self, const Vector3f& angles, int purpose)
{
    return Admit(Self(self), purpose == 1 ? "turn (euler angles)" : "euler angles", angles);
}

void Transform_CUSTOM_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f& worldPosition, const Vector3f& worldUp)
{
    if (!Admit(Self(self), "look target", worldPosition) || !Admit(Self(self), "look up", worldUp))
        return;
    const Vector3f forward = worldPosition - Self(self).GetWorldPosition();
    Quaternionf rotation = Quaternionf::identity();
    if (!LookRotationToQuaternion(forward, worldUp, &rotation))
    {
        // Looking along the up vector leaves no right axis: turn z onto the
        // target the shortest way; at the target's own position do nothing.
        const float length = Magnitude(forward);
        if (!(length > 0.00001F))
            return;
        Matrix3x3f m;
        m.SetFromToRotation(Vector3f::zAxis, forward / length);
        MatrixToQuaternion(m, rotation);
    }
    Self(self).SetWorldRotation(rotation);
}

MonoObject* Transform_Get_Custom_PropParent(MonoObject* self)
{
    return GetOrCreateScriptingObject(Self(self).GetParent());
}

void Transform_Set_Custom_PropParent(MonoObject* self, MonoObject* parent)
{
    Transform& transform = Self(self);
    transform.SetParent(ScriptingObjectToNative<Transform>(parent), true);
}

MonoObject* Transform_Get_Custom_PropRoot(MonoObject* self)
{
    return GetOrCreateScriptingObject(&Self(self).GetRoot());
}

int Transform_Get_Custom_PropChildCount(MonoObject* self)
{
    return Self(self).GetChildCount();
}

int Transform_CUSTOM_GetChildCount(MonoObject* self)
{
    return Self(self).GetChildCount();
}

MonoObject* Transform_CUSTOM_GetChild(MonoObject* self, int index)
{
    Transform& transform = Self(self);
    if (index < 0 || index >= transform.GetChildCount())
        RaiseVexelException("Transform child out of bounds");
    return GetOrCreateScriptingObject(&transform.GetChild(index));
}

void Transform_CUSTOM_DetachChildren(MonoObject* self)
{
    Transform& transform = Self(self);
    // A child that refuses to leave stays where it is: go on with the next
    // one instead of meeting it again forever.
    int index = 0;
    while (index < transform.GetChildCount())
    {
        Transform& child = transform.GetChild(index);
        if (!child.SetParent(nullptr, true) || (transform.GetChildCount() > index && &transform.GetChild(index) == &child))
            index++;
    }
}

ScriptingBool Transform_CUSTOM_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform& transform = Self(self);
    Transform* ancestor = ScriptingObjectToNative<Transform>(parent);
    if (ancestor == nullptr)
        RaiseNullException();
    return IsChildOrSelf(&transform, ancestor) ? 1 : 0;
}

MonoObject* Transform_CUSTOM_Find(MonoObject* self, MonoString* name)
{
    Transform& transform = Self(self);
    Transform* found = nullptr;
    {
        std::string path = MonoStringToStdString(name);
        found = transform.FindRelativePath(path.c_str());
    }
    return GetOrCreateScriptingObject(found);
}
