#pragma once
// The native side of every internal call, declared once for the table.
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// VexelEngine.Object
ScriptingBool Object_CUSTOM_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs);
MonoObject* Object_CUSTOM_Internal_CloneSingle(MonoObject* data);
void Object_CUSTOM_Destroy(MonoObject* obj, float t);
void Object_CUSTOM_DestroyImmediate(MonoObject* obj, ScriptingBool allowDestroyingAssets);
void Object_CUSTOM_DontDestroyOnLoad(MonoObject* target);
MonoArray* Object_CUSTOM_FindObjectsOfType(MonoReflectionType* type);
MonoString* Object_Get_Custom_PropName(MonoObject* self);
void Object_Set_Custom_PropName(MonoObject* self, MonoString* value);
MonoString* Object_CUSTOM_ToString(MonoObject* self);

// VexelEngine.ScriptableObject
void ScriptableObject_CUSTOM_ctor(MonoObject* self);

// VexelEngine.Quaternion (value types arrive by reference, results by value)
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf& rotation);
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Slerp(const Quaternionf& from, const Quaternionf& to, float t);
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Lerp(const Quaternionf& from, const Quaternionf& to, float t);
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float angle, const Vector3f& axis);
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(const Vector3f& from, const Vector3f& to);
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f& forward, const Vector3f& upwards);
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f& euler);
Vector3f Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf& rotation);

// VexelEngine.Matrix4x4
Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f& m);
Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose(const Matrix4x4f& m);
Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s);

// VexelEngine.Time
float Time_Get_Custom_PropDeltaTime();

// VexelEngine.DeviceUtils, VexelEngine.DeviceSettings
void DeviceUtils_CUSTOM_Vibrate();
int DeviceSettings_Get_Custom_PropGeneration();
MonoString* DeviceSettings_Get_Custom_PropModel();
int DeviceSettings_Get_Custom_PropInternetReachability();

// VexelEngine.DeviceKeyboard. The constructor's argument record arrives by
// value, laid out as the managed one (two string references, five ints).
struct DeviceKeyboardConstructorArguments
{
    MonoString* text;
    MonoString* placeholder;
    int keyboardType;
    int autocorrection;
    int multiline;
    int secure;
    int alert;
};
void DeviceKeyboard_Set_Custom_PropAutorotateToPortrait(ScriptingBool value);
void DeviceKeyboard_Set_Custom_PropAutorotateToPortraitUpsideDown(ScriptingBool value);
void DeviceKeyboard_Set_Custom_PropAutorotateToLandscapeLeft(ScriptingBool value);
void DeviceKeyboard_Set_Custom_PropAutorotateToLandscapeRight(ScriptingBool value);
void DeviceKeyboard_CUSTOM_DeviceKeyboard_InternalConstructorHelper(MonoObject* self, DeviceKeyboardConstructorArguments arguments);
MonoString* DeviceKeyboard_Get_Custom_PropText(MonoObject* self);
void DeviceKeyboard_Set_Custom_PropText(MonoObject* self, MonoString* value);
ScriptingBool DeviceKeyboard_Get_Custom_PropDone(MonoObject* self);
void DeviceKeyboard_Set_Custom_PropActive(MonoObject* self, ScriptingBool value);
void DeviceKeyboard_CUSTOM_Destroy(MonoObject* self);

// VexelEngine.Gizmos
void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f& from, const Vector3f& to);
void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(const Vector3f& center, float radius);
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(const Vector3f& center, const Vector3f& size);
void Gizmos_CUSTOM_INTERNAL_set_color(const ColorRGBAf& value);

// VexelEngine.VexelLogWriter
void VexelLogWriter_CUSTOM_WriteStringToVexelLog(MonoString* text);
