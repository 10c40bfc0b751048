// The one table of internal calls; registration runs over it, and a test
// checks it against the extern members of the compiled engine assembly in
// both directions.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Scripting/InternalCalls.h"

namespace
{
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
    };
}

const InternalCallEntry* GetInternalCallTable(size_t& count)
{
    count = sizeof(kInternalCalls) / sizeof(kInternalCalls[0]);
    return kInternalCalls;
}
