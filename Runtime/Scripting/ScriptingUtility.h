#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

class Object;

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

// Checks the managed value types that internal calls and the field
// serializer copy word for word against the engine's layouts (Vector2/3/4,
// Quaternion, Color, Color32, Rect, Matrix4x4, Bounds, Ray, LayerMask,
// BoneWeight, RaycastHit) in the
// namespace of the image; a type the image does not have is skipped. Logs
// each mismatch and returns false when there is one.
bool CheckScriptingValueLayouts(MonoImage* image, const char* nameSpace);

// Strings. Text that is not valid UTF-8 gives an empty managed string, never null.
ScriptingStringPtr CreateScriptingString(const char* utf8);
ScriptingStringPtr CreateScriptingStringFromCString(const char* text);
ScriptingStringPtr CreateScriptingStringFromStdString(const std::string& text);
// Null gives the empty string.
std::string MonoStringToStdString(ScriptingStringPtr string);
void MonoStringToStdStringOut(std::string& out, ScriptingStringPtr string);
// A shader property name from a script: up to 255 ASCII characters go
// through a buffer on the stack, anything else through the runtime's UTF-8
// conversion. Null is the empty name.
FastPropertyName PropertyNameFromScriptingString(ScriptingStringPtr name);

// A managed string as a temporary UTF-8 C string for engine calls that take
// one (null gives ""); the runtime's copy is freed with this. An internal
// call raises exceptions only where no such temporary is alive.
class ScriptingStringToTemporaryUTF8
{
public:
    explicit ScriptingStringToTemporaryUTF8(ScriptingStringPtr string);
    ~ScriptingStringToTemporaryUTF8();
    const char* c_str() const { return m_Text ? m_Text : ""; }

private:
    ScriptingStringToTemporaryUTF8(const ScriptingStringToTemporaryUTF8&) = delete;
    ScriptingStringToTemporaryUTF8& operator=(const ScriptingStringToTemporaryUTF8&) = delete;
    // Short ASCII texts (method and property names) are copied here, not
    // converted into a heap copy.
    char m_Inline[64];
    char* m_Text;
};

// A new managed array of `count` elements of the element class whose storage
// receives count x element size bytes from `source` (empty for a null source).
ScriptingArrayPtr CreateScriptingArray(const void* source, int count, ScriptingClassPtr elementClass);
int GetScriptingArrayLength(ScriptingArrayPtr array);
// The element storage of a managed array, read in place; null for null.
void* GetScriptingArrayData(ScriptingArrayPtr array, int elementSize);
template<class T>
inline T* GetScriptingArrayStart(ScriptingArrayPtr array)
{
    return static_cast<T*>(GetScriptingArrayData(array, (int)sizeof(T)));
}
// A new managed array of the class holding the wrappers of the objects, in
// their order (a null object, or one without wrapper, gives a null element).
ScriptingArrayPtr CreateScriptingArrayOfObjects(Object* const* objects, int count, ScriptingClassPtr elementClass);

// The class that a managed System.Type stands for, or null.
ScriptingClassPtr GetClassOfSystemType(MonoReflectionType* type);

// A new object of the class in the current domain; no constructor runs.
ScriptingObjectPtr InstantiateScriptingObject(ScriptingClassPtr klass);

ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object);
std::string GetScriptingClassName(ScriptingClassPtr klass);
std::string GetScriptingClassNamespace(ScriptingClassPtr klass);
std::string GetScriptingMethodName(ScriptingMethodPtr method);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent);
