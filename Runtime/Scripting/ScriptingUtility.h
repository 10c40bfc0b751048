#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstddef>
#include <string>

// The fields of every managed engine-object wrapper, right after the
// runtime's two-word object header: the engine object's instance ID, then the
// cached native pointer. The managed class declares them in this order with a
// sequential layout; CheckScriptingWrapperLayout verifies it against the
// runtime's own offsets when the engine assembly is loaded.
struct ScriptingWrapperFields
{
    int instanceID;
    void* cachedPtr;
};
const size_t kScriptingObjectHeaderSize = 2 * sizeof(void*);

inline ScriptingWrapperFields& GetScriptingWrapperFields(ScriptingObjectPtr object)
{
    return *reinterpret_cast<ScriptingWrapperFields*>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize);
}

inline void* GetCachedPtrOfScriptingObject(ScriptingObjectPtr object)
{
    return GetScriptingWrapperFields(object).cachedPtr;
}

inline void* GetCachedPtrOfScriptingObjectOrNull(ScriptingObjectPtr object)
{
    return object ? GetScriptingWrapperFields(object).cachedPtr : nullptr;
}

inline int GetInstanceIDOfScriptingObject(ScriptingObjectPtr object)
{
    return object ? GetScriptingWrapperFields(object).instanceID : 0;
}

// Checks the two wrapper fields of the managed `Object` class (and its
// allocation size) against ScriptingWrapperFields; logs and returns false on
// a mismatch.
bool CheckScriptingWrapperLayout(ScriptingClassPtr objectClass);

// Strings. Text that is not valid UTF-8 gives an empty managed string, never null.
ScriptingStringPtr CreateScriptingString(const char* utf8);
ScriptingStringPtr CreateScriptingStringFromCString(const char* text);
ScriptingStringPtr CreateScriptingStringFromStdString(const std::string& text);
// Null gives the empty string.
std::string MonoStringToStdString(ScriptingStringPtr string);
void MonoStringToStdStringOut(std::string& out, ScriptingStringPtr string);

// A new managed array of `count` elements of the element class whose storage
// receives count x element size bytes from `source` (empty for a null source).
ScriptingArrayPtr CreateScriptingArray(const void* source, int count, ScriptingClassPtr elementClass);
int GetScriptingArrayLength(ScriptingArrayPtr array);

// The class that a managed System.Type stands for, or null.
ScriptingClassPtr GetClassOfSystemType(MonoReflectionType* type);

// A new object of the class in the current domain; no constructor runs.
ScriptingObjectPtr InstantiateScriptingObject(ScriptingClassPtr klass);

ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object);
std::string GetScriptingClassName(ScriptingClassPtr klass);
std::string GetScriptingClassNamespace(ScriptingClassPtr klass);
std::string GetScriptingMethodName(ScriptingMethodPtr method);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent);
