// Internal calls of VexelEngine.Debug.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

void Debug_CUSTOM_Internal_Log(int level, MonoString* msg, MonoObject* obj)
{
    // Log line, warning and error of the scripts, each marked as one that
    // may lack a line number.
    const int mode = level == 0 ? (kMayIgnoreLineNumber | kScriptingLog)
                   : level == 1 ? (kMayIgnoreLineNumber | kScriptingWarning)
                                : (kMayIgnoreLineNumber | kScriptingError);
    LogStringWithLocation(MonoStringToStdString(msg), 0, "Runtime/ExportGenerated/iPhonePlayer-armv6/VexelEngineDebug", 34, mode,
                          GetInstanceIDOfScriptingObject(obj));
}
