// Internal calls of the device classes (with the system information and the
// GUI's copy buffer), the gizmos, text assets, the console log writer and
// downloads.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/DeviceServices.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingReleaseQueue.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <map>
#include <string>

namespace
{
    // The managed keyboard's one field holds the engine keyboard it owns.
    MonoClassField* KeyboardField(MonoObject* self)
    {
        return mono_class_get_field_from_name(mono_object_get_class(self), "m_KeyboardWrapper");
    }

    // Reads the engine keyboard out of the managed object. A null object, a missing field and a
    // destroyed keyboard all give null, so callers have one case to test.
    OnScreenKeyboard* GetKeyboard(MonoObject* self)
    {
        if (self == nullptr)
            return nullptr;
        // Starts as null because the read below is skipped when the class lacks the field.
        OnScreenKeyboard* keyboard = nullptr;
        if (MonoClassField* field = KeyboardField(self))
            mono_field_get_value(self, field, &keyboard);
        return keyboard;
    }

    // Overwrites the pointer without releasing the old keyboard, so the caller has to deal with
    // that one first. The object itself must not be null here.
    void SetKeyboard(MonoObject* self, OnScreenKeyboard* keyboard)
    {
        if (MonoClassField* field = KeyboardField(self))
            mono_field_set_value(self, field, &keyboard);
    }

    // The managed download's one field holds the engine download it keeps a
    // reference to; null once disposed.
    MonoClassField* DownloadField(MonoObject* self)
    {
        return mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr");
    }

    // Gives null for a null object, a missing field or a disposed download, without touching the
    // reference count.
    WWW* GetDownload(MonoObject* self)
    {
        if (self == nullptr)
            return nullptr;
        WWW* download = nullptr;
        if (MonoClassField* field = DownloadField(self))
            mono_field_get_value(self, field, &download);
        return download;
    }

    // Only stores the pointer. The matching Retain and Release are done by WWW_CUSTOM_InitWWW and
    // WWW_CUSTOM_DestroyWWW.
    void SetDownload(MonoObject* self, WWW* download)
    {
        if (MonoClassField* field = DownloadField(self))
            mono_field_set_value(self, field, &download);
    }

    // Takes a void pointer so that it can be passed to QueueMainThreadRelease when the reference
    // is given back off the main thread.
    void ReleaseDownload(void* download)
    {
        static_cast<WWW*>(download)->Release();
    }

    // For calls that have no sensible answer without a download: a disposed one raises a managed
    // exception instead of returning null.
    WWW& LiveDownload(MonoObject* self)
    {
        WWW* download = GetDownload(self);
        // The dereference below relies on the raise leaving this function.
        if (download == nullptr)
            RaiseNullReferenceFormatted("%s", "WWW class has already been disposed.");
        return *download;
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

// The four autorotation setters share one service call and differ only in its orientation number:
// 1 portrait, 2 upside down, 3 landscape left, 4 landscape right. They take no keyboard object, so
// the setting does not belong to a single keyboard.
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

// Gathers the managed arguments into native options, disposes of a keyboard from an earlier
// construction, then creates the new one and stores it in the object.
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
    // From here the managed object owns the keyboard, until DeviceKeyboard_CUSTOM_Destroy takes it
    // out again.
    SetKeyboard(self, GetDeviceServices().CreateOnScreenKeyboard(options));
}

// A destroyed keyboard reads as empty text; no exception is raised.
MonoString* DeviceKeyboard_Get_Custom_PropText(MonoObject* self)
{
    OnScreenKeyboard* keyboard = GetKeyboard(self);
    return CreateScriptingStringFromStdString(keyboard ? keyboard->GetText() : std::string());
}

// Setting the text of a destroyed keyboard is silently ignored.
void DeviceKeyboard_Set_Custom_PropText(MonoObject* self, MonoString* value)
{
    if (OnScreenKeyboard* keyboard = GetKeyboard(self))
        keyboard->SetText(MonoStringToStdString(value));
}

// Without a keyboard the answer is 0, the same as for one that is still being edited.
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
    // A second call, such as the finalizer after an explicit destroy, ends here because the first
    // one cleared the field.
    if (keyboard == nullptr)
        return;
    // Cleared before the keyboard is handed over for deletion, so that no later getter picks up a
    // pointer that is about to die.
    SetKeyboard(self, nullptr);
    DeleteOnScreenKeyboardOnMainThread(keyboard);
}

// The player draws no gizmos.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f&, const Vector3f&) {}
// The empty bodies let scripts that draw gizmos run unchanged.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(const Vector3f&, float) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(const Vector3f&, const Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_set_color(const ColorRGBAf&) {}

void VexelLogWriter_CUSTOM_WriteStringToVexelLog(MonoString* text)
{
    if (text == nullptr)
        return;
    // A named local, because the UTF-8 buffer has to outlive the print call below.
    ScriptingStringToTemporaryUTF8 utf8(text);
    // The text goes in as an argument and not as the format, so a script's "50%d" is printed as it
    // stands.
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

// Returns the asset by its stored size, so NUL bytes are kept. The bytes 41 00 42 give an array of
// three here, but a text of one character in the getter above.
MonoArray* TextAsset_Get_Custom_PropBytes(MonoObject* self)
{
    TextAsset* asset = ScriptingObjectToNative<TextAsset>(self);
    if (asset == nullptr)
        RaiseNullException();
    const std::string& script = asset->GetScript();
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return CreateScriptingArray(script.data(), (int)script.size(), common ? common->byte : nullptr);
}

// Converts the address and the header pairs, finds the post body, creates the download and takes a
// reference to it before the object's previous one is released.
void WWW_CUSTOM_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headers)
{
    if (self == nullptr)
        return;
    const std::string address = MonoStringToStdString(url);
    // Keys and values alternate; a trailing key without its value is ignored.
    std::map<std::string, std::string> fields;
    if (headers != nullptr)
    {
        const int count = GetScriptingArrayLength(headers);
        MonoString** strings = GetScriptingArrayStart<MonoString*>(headers);
        // With five strings the pairs (0,1) and (2,3) are read, and at k = 4 the test 5 < 5 stops
        // the loop. When a key comes twice, the later value replaces the earlier.
        for (int k = 0; k + 1 < count; k += 2)
            fields[MonoStringToStdString(strings[k])] = MonoStringToStdString(strings[k + 1]);
    }
    const void* body = nullptr;
    // A length of -1 stands for no post data at all. An empty array gives length 0 with a null
    // body, so the two cases stay distinct.
    int bodyLength = -1;
    if (postData != nullptr)
    {
        bodyLength = GetScriptingArrayLength(postData);
        body = bodyLength > 0 ? GetScriptingArrayStart<UInt8>(postData) : nullptr;
    }
    WWW* download = CreateWWW(address, body, bodyLength, fields, false, 0);
    if (download)
        download->Retain();
    // A download the object already held is given back, not leaked.
    if (WWW* previous = GetDownload(self))
        previous->Release();
    // Stored even when creation gave null, otherwise the field would keep pointing at the download
    // just released.
    SetDownload(self, download);
}

void WWW_CUSTOM_DestroyWWW(MonoObject* self, ScriptingBool cancel)
{
    WWW* download = GetDownload(self);
    if (download == nullptr)
        return;
    // Cleared before the release, so that a finalizer running after an explicit dispose returns
    // above and the reference is given back once.
    SetDownload(self, nullptr);
    // Cancelled while this object's reference still keeps the download alive.
    if (cancel)
        download->Cancel();
    // The finalizer runs on the runtime's own thread, while the main thread
    // may be delivering the download's events.
    if (Thread::CurrentThreadIsMainThread())
        download->Release();
    else
        QueueMainThreadRelease(&ReleaseDownload, download);
}

// Has three outcomes: a fixed message once disposed, the download's own error text, or null when
// there is no error.
MonoString* WWW_Get_Custom_PropError(MonoObject* self)
{
    WWW* download = GetDownload(self);
    if (download == nullptr)
        return CreateScriptingString("WWW request was cancelled");
    const char* error = download->GetError();
    return error ? CreateScriptingString(error) : nullptr;
}

// Creates a new texture on every read, so a script should keep the result and not read the
// property repeatedly.
MonoObject* WWW_Get_Custom_PropTexture(MonoObject* self)
{
    WWW& download = LiveDownload(self);
    // Data of kind 2 is refused before a texture is created, so nothing has to be cleaned up on
    // this path.
    if (download.GetDataAccessKind() == 2)
    {
        ErrorString("WWWCached data can only be accessed using the assetBundle property!");
        return nullptr;
    }
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->WakeUp(4);
    // Before the end there is nothing to decode: the texture shows the
    // error picture.
    if (download.IsDownloadFinished())
    {
        // The lock covers both the reading of pointer and size and the decoding, so the buffer
        // stays the same until the texture is filled.
        download.LockPartialData();
        LoadMemoryBufferIntoTexture(*texture, download.GetData(), size_t(download.GetSize()));
        download.UnlockPartialData();
    }
    else
        LoadMemoryBufferIntoTexture(*texture, nullptr, 0);
    return GetOrCreateScriptingObject(texture);
}
