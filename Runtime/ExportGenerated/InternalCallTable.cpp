// The one table of internal calls; registration runs over it, and a test
// checks it against the extern members of the compiled engine assembly in
// both directions.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Scripting/InternalCalls.h"

namespace
{
    // Each entry pairs a managed name, written as namespace, class, two colons and method, with
    // the address of the native function behind it. For example, VexelEngine.Object::get_name
    // leads to Object_Get_Custom_PropName, and the constructor's .ctor to
    // ScriptableObject_CUSTOM_ctor. The name is plain text, so a misspelt one still compiles. The
    // cast to const void* drops the function's type, so the compiler can't compare parameters or
    // return type with the managed declaration: change both sides together. The name holds no
    // parameter list either, so two overloads of one method would get the same key. Taking the
    // address does require that the function is declared and linked in.
    const InternalCallEntry kInternalCalls[] = {
        // VexelEngine.Object
        {"VexelEngine.Object::CompareBaseObjects", (const void*)&Object_CUSTOM_CompareBaseObjects},
        {"VexelEngine.Object::Internal_CloneSingle", (const void*)&Object_CUSTOM_Internal_CloneSingle},
        {"VexelEngine.Object::Destroy", (const void*)&Object_CUSTOM_Destroy},
        {"VexelEngine.Object::DestroyImmediate", (const void*)&Object_CUSTOM_DestroyImmediate},
        {"VexelEngine.Object::DontDestroyOnLoad", (const void*)&Object_CUSTOM_DontDestroyOnLoad},
        {"VexelEngine.Object::FindObjectsOfType", (const void*)&Object_CUSTOM_FindObjectsOfType},
        {"VexelEngine.Object::get_name", (const void*)&Object_Get_Custom_PropName},
        {"VexelEngine.Object::set_name", (const void*)&Object_Set_Custom_PropName},
        {"VexelEngine.Object::ToString", (const void*)&Object_CUSTOM_ToString},
        // VexelEngine.ScriptableObject
        {"VexelEngine.ScriptableObject::.ctor", (const void*)&ScriptableObject_CUSTOM_ctor},
        // VexelEngine.Quaternion
        {"VexelEngine.Quaternion::INTERNAL_CALL_Inverse", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Inverse},
        {"VexelEngine.Quaternion::INTERNAL_CALL_Slerp", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Slerp},
        {"VexelEngine.Quaternion::INTERNAL_CALL_Lerp", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Lerp},
        {"VexelEngine.Quaternion::INTERNAL_CALL_AngleAxis", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis},
        {"VexelEngine.Quaternion::INTERNAL_CALL_FromToRotation", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation},
        {"VexelEngine.Quaternion::INTERNAL_CALL_LookRotation", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_LookRotation},
        {"VexelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad},
        {"VexelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad},
        // VexelEngine.Matrix4x4
        {"VexelEngine.Matrix4x4::INTERNAL_CALL_Inverse", (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse},
        {"VexelEngine.Matrix4x4::INTERNAL_CALL_Transpose", (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose},
        {"VexelEngine.Matrix4x4::INTERNAL_CALL_TRS", (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_TRS},
        // VexelEngine.Time
        {"VexelEngine.Time::get_deltaTime", (const void*)&Time_Get_Custom_PropDeltaTime},
        // VexelEngine.DeviceUtils, VexelEngine.DeviceSettings
        {"VexelEngine.DeviceUtils::Vibrate", (const void*)&DeviceUtils_CUSTOM_Vibrate},
        {"VexelEngine.DeviceSettings::get_generation", (const void*)&DeviceSettings_Get_Custom_PropGeneration},
        {"VexelEngine.DeviceSettings::get_model", (const void*)&DeviceSettings_Get_Custom_PropModel},
        {"VexelEngine.DeviceSettings::get_internetReachability", (const void*)&DeviceSettings_Get_Custom_PropInternetReachability},
        // VexelEngine.DeviceKeyboard
        {"VexelEngine.DeviceKeyboard::set_autorotateToPortrait", (const void*)&DeviceKeyboard_Set_Custom_PropAutorotateToPortrait},
        {"VexelEngine.DeviceKeyboard::set_autorotateToPortraitUpsideDown", (const void*)&DeviceKeyboard_Set_Custom_PropAutorotateToPortraitUpsideDown},
        {"VexelEngine.DeviceKeyboard::set_autorotateToLandscapeLeft", (const void*)&DeviceKeyboard_Set_Custom_PropAutorotateToLandscapeLeft},
        {"VexelEngine.DeviceKeyboard::set_autorotateToLandscapeRight", (const void*)&DeviceKeyboard_Set_Custom_PropAutorotateToLandscapeRight},
        {"VexelEngine.DeviceKeyboard::DeviceKeyboard_InternalConstructorHelper", (const void*)&DeviceKeyboard_CUSTOM_DeviceKeyboard_InternalConstructorHelper},
        {"VexelEngine.DeviceKeyboard::get_text", (const void*)&DeviceKeyboard_Get_Custom_PropText},
        {"VexelEngine.DeviceKeyboard::set_text", (const void*)&DeviceKeyboard_Set_Custom_PropText},
        {"VexelEngine.DeviceKeyboard::get_done", (const void*)&DeviceKeyboard_Get_Custom_PropDone},
        {"VexelEngine.DeviceKeyboard::set_active", (const void*)&DeviceKeyboard_Set_Custom_PropActive},
        {"VexelEngine.DeviceKeyboard::Destroy", (const void*)&DeviceKeyboard_CUSTOM_Destroy},
        // VexelEngine.Gizmos
        {"VexelEngine.Gizmos::INTERNAL_CALL_DrawLine", (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawLine},
        {"VexelEngine.Gizmos::INTERNAL_CALL_DrawSphere", (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere},
        {"VexelEngine.Gizmos::INTERNAL_CALL_DrawWireCube", (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube},
        {"VexelEngine.Gizmos::INTERNAL_set_color", (const void*)&Gizmos_CUSTOM_INTERNAL_set_color},
        // VexelEngine.VexelLogWriter
        {"VexelEngine.VexelLogWriter::WriteStringToVexelLog", (const void*)&VexelLogWriter_CUSTOM_WriteStringToVexelLog},
    };
}

// Gives other source files their way to the table, which has internal linkage through the unnamed
// namespace. The caller gets a pointer to the first entry, and count is overwritten whatever it
// held before. No empty entry marks the end, so a loop has to run from 0 to count - 1 and stop
// there. The table belongs to this file and lasts as long as the program: callers may keep the
// pointer but must not free it or write through it.
const InternalCallEntry* GetInternalCallTable(size_t& count)
{
    // The length comes from the array itself, so adding or removing a row needs no other edit
    // here. With the 41 rows above, the total size is 41 times that of one entry, and the division
    // gives 41. This works only where the array type is visible; on a pointer, sizeof would
    // measure the pointer.
    count = sizeof(kInternalCalls) / sizeof(kInternalCalls[0]);
    // The array turns into a pointer to its first entry here and loses its length, which is why
    // count travels separately.
    return kInternalCalls;
}
