#pragma once
// The native side of every internal call, declared once for the table.
#include "Runtime/Scripting/ScriptingTypes.h"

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
