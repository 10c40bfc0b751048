// Internal calls of VexelEngine.Camera.
#include "Runtime/Camera/Camera.h"
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cmath>

namespace
{
    // Each call that takes a camera goes through here. It raises a null exception when the wrapper
    // has no native camera, so callers can use the reference without a test of their own.
    Camera& SelfCamera(MonoObject* self)
    {
        Camera* camera = ScriptingObjectToNative<Camera>(self);
        if (camera == nullptr)
            RaiseNullException();
        return *camera;
    }
}

MonoObject* Camera_Get_Custom_PropMain()
{
    return GetOrCreateScriptingObject(FindMainCamera());
}

float Camera_Get_Custom_PropFarClipPlane(MonoObject* self)
{
    return SelfCamera(self).GetFar();
}

void Camera_Set_Custom_PropFieldOfView(MonoObject* self, float value)
{
    SelfCamera(self).SetFieldOfView(value);
}

void Camera_CUSTOM_INTERNAL_set_backgroundColor(MonoObject* self, const ColorRGBAf& value)
{
    SelfCamera(self).SetBackgroundColor(value);
}

float Camera_Get_Custom_PropPixelWidth(MonoObject* self)
{
    return SelfCamera(self).GetPixelRect().width;
}

float Camera_Get_Custom_PropPixelHeight(MonoObject* self)
{
    return SelfCamera(self).GetPixelRect().height;
}

Vector3f Camera_CUSTOM_INTERNAL_CALL_ScreenToWorldPoint(MonoObject* self, const Vector3f& position)
{
    return SelfCamera(self).ScreenToWorldPoint(position);
}

Vector3f Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, const Vector3f& position)
{
    return SelfCamera(self).WorldToScreenPoint(position);
}

// Through the near plane and one unit beyond it; a point the camera cannot
// unproject (both come back at the origin) gives a ray from the camera
// straight ahead along z.
ScriptingRay Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f& position)
{
    Camera& camera = SelfCamera(self);
    const float nearClip = camera.GetNear();
    // Only x and y of the screen position count; its z is replaced by the depth. With a near plane
    // of 0.3 the two points are taken at depths 0.3 and 1.3.
    const Vector3f a = camera.ScreenToWorldPoint(Vector3f(position.x, position.y, nearClip));
    const Vector3f b = camera.ScreenToWorldPoint(Vector3f(position.x, position.y, nearClip + 1.0F));
    const Vector3f d = b - a;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    ScriptingRay ray;
    // The comparison is negated so that a NaN length is caught as well as zero, since NaN fails
    // every ordered comparison. An infinite length passes the first test and is caught by the
    // second. This must stay ahead of the division below.
    if (!(length > 0.0F) || !std::isfinite(length))
    {
        ray.origin = camera.GetPosition();
        ray.direction = Vector3f(0.0F, 0.0F, 1.0F);
        return ray;
    }
    ray.origin = a;
    // The length is finite and above zero here, so the direction comes out with unit length: d =
    // (0, 3, 4) has length 5 and gives (0, 0.6, 0.8).
    ray.direction = d / length;
    return ray;
}
