// Internal calls of VexelEngine.Application.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/DeviceServices.h"
#include "Runtime/Scripting/LevelServices.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    // The source name given to the log by the external call and the forced fatal error below.
    const char* const kApplicationSource = "Runtime/ExportGenerated/iPhonePlayer-armv6/VexelEngineApplication";

    // Counts as 0 without build settings, so the range checks that use it then reject every index.
    int LevelCount()
    {
        BuildSettings* settings = GetBuildSettingsPtr();
        return settings ? settings->GetLevelCount() : 0;
    }

    // Every log line goes to the managed handler while one is defined.
    void LogCallbackToScripts(const std::string& message, const std::string& stackTrace, LogType type)
    {
        // Checked before any managed string is created, because log lines can also come while
        // there is no script runtime to take them.
        if (GetMonoManagerPtr() == nullptr)
            return;
        const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        if (common == nullptr || common->callLogCallback == nullptr)
            return;
        // The managed method takes the type as a value, which is passed by address, so it needs an
        // int variable of its own. The two strings go in as objects.
        int typeValue = (int)type;
        void* arguments[3] = {CreateScriptingStringFromStdString(message), CreateScriptingStringFromStdString(stackTrace), &typeValue};
        CallStaticMonoMethod(common->callLogCallback, arguments);
    }
}

// Only passes the request to the input manager; without one, nothing happens.
void Application_CUSTOM_Quit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->QuitApplication();
}

void Application_CUSTOM_CancelQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->CancelQuitApplication();
}

// The managed operation holds the caller's reference; its finalizer gives it
// back through InternalDestroy.
MonoObject* Application_CUSTOM_LoadLevelAsync(MonoString* levelName, int index, ScriptingBool additive, ScriptingBool mustCompleteNextFrame)
{
    const std::string name = MonoStringToStdString(levelName);
    std::string levelPath;
    std::string preloadPath;
    int levelIndex = -1;
    // Resolves the name or index to the level's file, its preload file and its final index. A
    // level that cannot be found gives null, and no load is started.
    if (!FindLevelFiles(name, index, levelPath, preloadPath, levelIndex))
        return nullptr;

    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* operationClass = common != nullptr ? common->asyncOperation : nullptr;
    const int mode = additive ? PreloadLevelOperation::kLoadLevelAdditive : PreloadLevelOperation::kLoadLevel;
    // The operation comes back with a reference for this caller, which either goes into the
    // managed object or is released below.
    PreloadLevelOperation* operation = GetPreloadManager().LoadLevelAsync(levelPath, preloadPath, levelIndex, mode, mustCompleteNextFrame != 0);
    // Without the managed class no object, and so no finalizer, could ever give the reference
    // back; it is released here.
    if (operationClass == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    // The word after the header is filled with an AsyncOperation pointer. The cast to that base
    // comes before the storing as void*, because a base part can lie at another address than the
    // whole object.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), operationClass);
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize) = static_cast<AsyncOperation*>(operation);
    return wrapper;
}

int Application_Get_Custom_PropLoadedLevel()
{
    return GetLevelServices().GetLoadedLevelIndex();
}

// Looks the name up from the index of the loaded level. Without build settings the result is an
// empty string.
MonoString* Application_Get_Custom_PropLoadedLevelName()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return CreateScriptingStringFromStdString(settings ? settings->GetLevelName(GetLevelServices().GetLoadedLevelIndex()) : std::string());
}

ScriptingBool Application_Get_Custom_PropIsLoadingLevel()
{
    return GetLevelServices().IsLoadingLevel() ? 1 : 0;
}

int Application_Get_Custom_PropLevelCount()
{
    return LevelCount();
}

// Every level of the build counts as available. With three levels the indexes 0 to 2 give 1, while
// -1 and 3 give 0.
ScriptingBool Application_CUSTOM_CanStreamedLevelBeLoaded(int levelIndex)
{
    return levelIndex >= 0 && levelIndex < LevelCount() ? 1 : 0;
}

// The build's own list is asked first. A name missing there can still be known to the level
// services, which have the last word.
ScriptingBool Application_CUSTOM_CanStreamedLevelBeLoadedByName(MonoString* levelName)
{
    const std::string name = MonoStringToStdString(levelName);
    BuildSettings* settings = GetBuildSettingsPtr();
    if (settings != nullptr && settings->GetLevelIndex(name) >= 0)
        return 1;
    return GetLevelServices().IsBuildPlayerLevelLoaded(name) ? 1 : 0;
}

// The progress is never partial: a level in the build is complete at 1, and an index outside it
// gives 0.
float Application_CUSTOM_GetStreamProgressForLevel(int levelIndex)
{
    return levelIndex >= 0 && levelIndex < LevelCount() ? 1.0F : 0.0F;
}

// The name is not looked at; the answer is always 1.
float Application_CUSTOM_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0F;
}

// Nothing is streamed in this player, so the count stays 0.
int Application_Get_Custom_PropStreamedBytes()
{
    return 0;
}

void Application_CUSTOM_DontDestroyOnLoad(MonoObject* mono)
{
    Object_CUSTOM_DontDestroyOnLoad(mono);
}

ScriptingBool Application_Get_Custom_PropIsPlaying() { return IsWorldPlaying() ? 1 : 0; }
// Fixed answers, so script branches meant for the editor or the web player are not taken here.
ScriptingBool Application_Get_Custom_PropIsEditor() { return 0; }
ScriptingBool Application_Get_Custom_PropIsWebPlayer() { return 0; }
ScriptingBool Application_Get_Custom_PropWebSecurityEnabled() { return 0; }
int Application_Get_Custom_PropPlatform() { return 8; }

ScriptingBool Application_Get_Custom_PropRunInBackground()
{
    return GetRunInBackground() ? 1 : 0;
}

// Switching it on resumes a paused player.
void Application_Set_Custom_PropRunInBackground(ScriptingBool value)
{
    SetRunInBackground(value != 0);
}

int Application_Get_Custom_PropTargetFrameRate()
{
    return GetApplicationTargetFrameRate();
}

void Application_Set_Custom_PropTargetFrameRate(int value)
{
    SetApplicationTargetFrameRate(value);
}

// The loading priority is kept by the level services; getter and setter pass the number on
// unchanged.
int Application_Get_Custom_PropBackgroundLoadingPriority()
{
    return GetLevelServices().GetLoadingPriority();
}

void Application_Set_Custom_PropBackgroundLoadingPriority(int value)
{
    GetLevelServices().SetLoadingPriority(value);
}

MonoString* Application_Get_Custom_PropDataPath() { return CreateScriptingStringFromStdString(GetDataFolder()); }
MonoString* Application_Get_Custom_PropPersistentDataPath() { return CreateScriptingStringFromStdString(GetPersistentDataPath()); }
MonoString* Application_Get_Custom_PropTemporaryCachePath() { return CreateScriptingStringFromStdString(GetTemporaryCachePath()); }

// Without player settings the script gets an empty string and not null, as with the source value
// below.
MonoString* Application_Get_Custom_PropAbsoluteURL()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return CreateScriptingStringFromStdString(settings ? settings->GetAbsoluteURL() : std::string());
}

MonoString* Application_Get_Custom_PropSrcValue()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return CreateScriptingStringFromStdString(settings ? settings->GetSrcValue() : std::string());
}

MonoString* Application_Get_Custom_PropWebSecurityHostUrl() { return CreateScriptingString(""); }
MonoString* Application_Get_Custom_PropVexelVersion() { return CreateScriptingString("3.4.0f5"); }

// Reads the version number held in the build settings, or 0 without them. The function below
// converts a version string supplied by the script instead.
int Application_CUSTOM_GetBuildVexelVersion()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings ? settings->GetIntVersion() : 0;
}

int Application_CUSTOM_GetNumericVexelVersion(MonoString* version)
{
    return GetNumericVersion(MonoStringToStdString(version));
}

// Gives the same service value as DeviceSettings_Get_Custom_PropInternetReachability, so the two
// properties agree.
int Application_Get_Custom_PropInternetReachability()
{
    return GetDeviceServices().GetInternetReachability();
}

int Application_Get_Custom_PropSystemLanguage()
{
    return GetDeviceServices().GetSystemLanguage();
}

void Application_CUSTOM_OpenURL(MonoString* url)
{
    GetDeviceServices().OpenURL(MonoStringToStdString(url));
}

// Only queues the request, so the picture does not exist yet when the call returns.
void Application_CUSTOM_CaptureScreenshot(MonoString* filename)
{
    // Taken by the host when the frame is presented, in the documents folder.
    QueueScreenshot(MonoStringToStdString(filename));
}

// There is no web page to call into, so the script text is only written to the log.
void Application_CUSTOM_Internal_ExternalCall(MonoString* script)
{
    LogStringWithLocation("External Call: " + MonoStringToStdString(script), 0, kApplicationSource, 239, kLog);
}

// Installs the forwarding function, or removes it when no handler is defined, so that log lines do
// not enter the script runtime needlessly.
void Application_CUSTOM_SetLogCallbackDefined(ScriptingBool defined, ScriptingBool threaded)
{
    SetLogCallback(defined ? &LogCallbackToScripts : nullptr, threaded != 0);
}

// Ends the program on purpose, in the way the mode selects. Values other than 0, 1 and 2 do
// nothing.
void Application_CUSTOM_CommitSuicide(int mode)
{
    if (mode == 0)
    {
        // Printed before the abort, as nothing after that call runs.
        PrintConsoleMessage("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        abort();
    }
    else if (mode == 1)
    {
        // This mode goes through the log as a fatal error and, unlike the other two, does not call
        // abort itself.
        LogStringWithLocation("Intentionally caused fatal error", 0, kApplicationSource, 301, 0x8011);
    }
    else if (mode == 2)
    {
        abort();
    }
}
