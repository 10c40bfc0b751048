#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

#include <string>
#include <vector>

// Starts the embedded managed runtime: the root domain "Vexel Root Domain"
// and the internal calls. Called once per process, before any engine object
// exists; a runtime that was cleaned up cannot be started again. The
// directories hold the engine's and the scripts' assemblies: one asked for
// by name is found there through the assembly gate (ScriptAssemblyLoading.h),
// never by the runtime's own search.
bool InitializeScriptingRuntime(const std::vector<std::string>& directories, const std::string& configDirectory);
void CleanupScriptingRuntime();
bool IsScriptingRuntimeInitialized();

// A thread other than the main thread (the loading thread) attaches before it
// touches managed objects and detaches before it ends.
void AttachCurrentThreadToScriptingRuntime();
void DetachCurrentThreadFromScriptingRuntime();

// The directories given to InitializeScriptingRuntime; assemblies found there
// count as platform assemblies.
const std::vector<std::string>& GetPlatformAssemblyDirectories();
bool IsPlatformAssemblyPath(const std::string& path);

// Script security, applied before every assembly load.
void ApplyScriptSecuritySettings();

// The runtime's assembly search path made of the directories.
std::string JoinAssemblySearchPath(const std::vector<std::string>& directories);

// The method's unmanaged thunk, with the method kept out of line wherever
// the JIT compiles a call to it: an exception it throws through the thunk
// then carries the method's own frame (file and line), as through the
// runtime's invoke. Every thunk the engine calls is made here.
void* GetUnmanagedThunkKeepingFrames(MonoMethod* method);

// The class of a live managed object. The runtime's own call wraps the read
// in a thread-state transition that costs more than the rest of an engine
// call into a script; the runtime's inline code reads it straight (the object
// starts with its vtable, the vtable with its class), and so does this once
// start-up has found that layout.
ScriptingClassPtr ClassOfScriptingObject(ScriptingObjectPtr object);
