// Internal calls of the player preferences. Keys and string values cross as
// UTF-8; a null string is the empty one.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"

// Hands each preference call from managed code straight to the PlayerPrefs store, with the string
// conversions done on the way. The setters return the store's own result, so a write it turns down
// reaches the caller as false and raises nothing here.
ScriptingBool PlayerPrefs_CUSTOM_TrySetInt(MonoString* key, int value)
{
    return PlayerPrefs::SetInt(MonoStringToStdString(key), value);
}

ScriptingBool PlayerPrefs_CUSTOM_TrySetFloat(MonoString* key, float value)
{
    return PlayerPrefs::SetFloat(MonoStringToStdString(key), value);
}

ScriptingBool PlayerPrefs_CUSTOM_TrySetSetString(MonoString* key, MonoString* value)
{
    return PlayerPrefs::SetString(MonoStringToStdString(key), MonoStringToStdString(value));
}

int PlayerPrefs_CUSTOM_GetInt(MonoString* key, int defaultValue)
{
    return PlayerPrefs::GetInt(MonoStringToStdString(key), defaultValue);
}

float PlayerPrefs_CUSTOM_GetFloat(MonoString* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(MonoStringToStdString(key), defaultValue);
}

// The default is converted before the lookup, whether or not the key exists; whichever string the
// store returns is then turned back into a managed one.
MonoString* PlayerPrefs_CUSTOM_GetString(MonoString* key, MonoString* defaultValue)
{
    return CreateScriptingStringFromStdString(PlayerPrefs::GetString(MonoStringToStdString(key), MonoStringToStdString(defaultValue)));
}

ScriptingBool PlayerPrefs_CUSTOM_HasKey(MonoString* key)
{
    return PlayerPrefs::HasKey(MonoStringToStdString(key));
}

void PlayerPrefs_CUSTOM_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

// The setters and DeleteAll do not ask for a synchronize themselves; that is left to the script
// through this call.
void PlayerPrefs_CUSTOM_Save()
{
    PlayerPrefs::Synchronize();
}
