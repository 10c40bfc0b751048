#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

#include <string>

// Ways the engine calls into managed code outside script components. A
// managed exception never reaches engine code: it is logged (context
// instance ID as given) and the call yields null.

ScriptingObjectPtr CallStaticMonoMethod(ScriptingMethodPtr method, void** arguments);
ScriptingObjectPtr CallStaticMonoMethodWithException(ScriptingMethodPtr method, void** arguments, ScriptingObjectPtr* exception);

// Finds the class by name in VexelEngine (then VexelEditor,
// VexelEditorInternal) of the loaded assemblies and calls the method of that
// name statically.
ScriptingObjectPtr CallStaticMonoMethodByName(const char* className, const char* methodName, void** arguments);
ScriptingObjectPtr CallStaticMonoMethodByName(const char* className, const char* methodName, void** arguments, ScriptingObjectPtr* exception);

// Calls `method` with one optional argument. The argument is passed directly
// only when it matches the parameter exactly (no numeric conversion);
// otherwise the managed SetupCoroutine entry points pick the overload.
ScriptingObjectPtr InvokeMethodWithOptionalArgument(ScriptingClassPtr klass, ScriptingObjectPtr instance, ScriptingMethodPtr method,
                                                    ScriptingObjectPtr argument, int contextInstanceID);
ScriptingObjectPtr InvokeMethodByName(ScriptingObjectPtr instance, const char* methodName, ScriptingObjectPtr argument, int contextInstanceID);

// The instance method of that exact name on the class or its bases.
ScriptingMethodPtr FindMethodByName(ScriptingClassPtr klass, const char* methodName);

// Runs the parameterless ".ctor" of the object's own class (bases are not
// searched; none: nothing runs).
ScriptingObjectPtr RunDefaultConstructorWithException(ScriptingObjectPtr object);
void RunDefaultConstructor(ScriptingObjectPtr object);

// A new object of the class whose one-parameter ".ctor" receives the native
// pointer; returns a strong GC handle to it (0 when the class is null).
unsigned int NewScriptingObjectWithNativePointer(void* nativePointer, ScriptingClassPtr klass);

bool IsManagedBooleanTrue(ScriptingObjectPtr object);

// Whether the method declares type parameters of its own: the runtime aborts
// the process when asked to run such a definition without type arguments.
bool IsGenericMethodDefinition(ScriptingMethodPtr method);
