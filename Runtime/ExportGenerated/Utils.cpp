// Internal calls of the device classes (with the system information and the
// GUI's copy buffer), the gizmos, text assets and the
// console log writer.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/DeviceServices.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingReleaseQueue.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
    // The managed keyboard's one field holds the engine keyboard it owns.
    MonoClassField* KeyboardField(MonoObject* self)
    {
        return mono_class_get_field_from_name(mono_object_get_class(self), "m_KeyboardWrapper");
    }

    OnScreenKeyboard* GetKeyboard(MonoObject* self)
    {
        if (self == nullptr)
            return nullptr;
        OnScreenKeyboard* keyboard = nullptr;
        if (MonoClassField* field = KeyboardField(self))
            mono_field_get_value(self, field, &keyboard);
        return keyboard;
    }

    void SetKeyboard(MonoObject* self, OnScreenKeyboard* keyboard)
    {
        if (MonoClassField* field = KeyboardField(self))
            mono_field_set_value(self, field, &keyboard);
    }
}

void DeviceUtils_CUSTOM_Vibrate()
{
    GetDeviceServices().Vibrate();
}

int DeviceSettings_Get_Custom_PropGeneration()
{
    return GetDeviceServices().GetDeviceGeneration();
}

MonoString* DeviceSettings_Get_Custom_PropModel()
{
    return CreateScriptingStringFromStdString(GetDeviceServices().GetDeviceModel());
}

int DeviceSettings_Get_Custom_PropInternetReachability()
{
    return GetDeviceServices().GetInternetReachability();
}

MonoString* SystemInfo_Get_Custom_PropDeviceUniqueIdentifier()
{
    return CreateScriptingStringFromStdString(GetDeviceServices().GetDeviceUniqueIdentifier());
}

MonoString* GUIUtility_Get_Custom_PropSystemCopyBuffer()
{
    return CreateScriptingStringFromStdString(GetDeviceServices().GetSystemCopyBuffer());
}

void GUIUtility_Set_Custom_PropSystemCopyBuffer(MonoString* value)
{
    GetDeviceServices().SetSystemCopyBuffer(MonoStringToStdString(value));
}

void DeviceKeyboard_Set_Custom_PropAutorotateToPortrait(ScriptingBool value)
{
    GetDeviceServices().SetKeyboardAutorotateTo(1, value != 0);
}

void DeviceKeyboard_Set_Custom_PropAutorotateToPortraitUpsideDown(ScriptingBool value)
{
    GetDeviceServices().SetKeyboardAutorotateTo(2, value != 0);
}

void DeviceKeyboard_Set_Custom_PropAutorotateToLandscapeLeft(ScriptingBool value)
{
    GetDeviceServices().SetKeyboardAutorotateTo(3, value != 0);
}

void DeviceKeyboard_Set_Custom_PropAutorotateToLandscapeRight(ScriptingBool value)
{
    GetDeviceServices().SetKeyboardAutorotateTo(4, value != 0);
}

void DeviceKeyboard_CUSTOM_DeviceKeyboard_InternalConstructorHelper(MonoObject* self, DeviceKeyboardConstructorArguments arguments)
{
    if (self == nullptr)
        return;
    OnScreenKeyboardOptions options;
    options.text = MonoStringToStdString(arguments.text);
    options.placeholder = MonoStringToStdString(arguments.placeholder);
    options.keyboardType = arguments.keyboardType;
    options.autocorrection = arguments.autocorrection != 0;
    options.multiline = arguments.multiline != 0;
    options.secure = arguments.secure != 0;
    options.alert = arguments.alert != 0;
    // A keyboard the object already owns is released, not leaked.
    DeleteOnScreenKeyboardOnMainThread(GetKeyboard(self));
    SetKeyboard(self, GetDeviceServices().CreateOnScreenKeyboard(options));
}

MonoString* DeviceKeyboard_Get_Custom_PropText(MonoObject* self)
{
    OnScreenKeyboard* keyboard = GetKeyboard(self);
    return CreateScriptingStringFromStdString(keyboard ? keyboard->GetText() : std::string());
}

void DeviceKeyboard_Set_Custom_PropText(MonoObject* self, MonoString* value)
{
    if (OnScreenKeyboard* keyboard = GetKeyboard(self))
        keyboard->SetText(MonoStringToStdString(value));
}

ScriptingBool DeviceKeyboard_Get_Custom_PropDone(MonoObject* self)
{
    OnScreenKeyboard* keyboard = GetKeyboard(self);
    return keyboard && keyboard->IsDone() ? 1 : 0;
}

void DeviceKeyboard_Set_Custom_PropActive(MonoObject* self, ScriptingBool value)
{
    if (OnScreenKeyboard* keyboard = GetKeyboard(self))
        keyboard->SetActive(value != 0);
}

void DeviceKeyboard_CUSTOM_Destroy(MonoObject* self)
{
    // Also called by the finalizer, on the runtime's finalizer thread.
    OnScreenKeyboard* keyboard = nullptr;
    if (self != nullptr)
    {
        if (MonoClassField* field = KeyboardField(self))
            mono_field_get_value(self, field, &keyboard);
    }
    if (keyboard == nullptr)
        return;
    SetKeyboard(self, nullptr);
    DeleteOnScreenKeyboardOnMainThread(keyboard);
}

// The player draws no gizmos.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f&, const Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(const Vector3f&, float) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(const Vector3f&, const Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_set_color(const ColorRGBAf&) {}

void VexelLogWriter_CUSTOM_WriteStringToVexelLog(MonoString* text)
{
    if (text == nullptr)
        return;
    ScriptingStringToTemporaryUTF8 utf8(text);
    PrintConsoleMessage("%s", utf8.c_str());
}

MonoString* TextAsset_Get_Custom_PropText(MonoObject* self)
{
    TextAsset* asset = ScriptingObjectToNative<TextAsset>(self);
    if (asset == nullptr)
        RaiseNullException();
    // Up to the first NUL byte.
    return CreateScriptingString(asset->GetScript().c_str());
}

MonoArray* TextAsset_Get_Custom_PropBytes(MonoObject* self)
{
    TextAsset* asset = ScriptingObjectToNative<TextAsset>(self);
    if (asset == nullptr)
        RaiseNullException();
    const std::string& script = asset->GetScript();
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return CreateScriptingArray(script.data(), (int)script.size(), common ? common->byte : nullptr);
}
