/*
 * Finds the managed classes and methods that native code refers to and stores their handles in a
 * CommonScriptingClasses table. Constant lists pair each field of the table with a managed name.
 * FillCommonScriptingClasses walks them to fill a table, and FirstEngineEntryMissing walks the
 * engine's lists to name the first required entry an image lacks, so a row added to one of those
 * serves both. The rest keeps process-wide pointers to the current table, the engine image and the
 * list of loaded images, which the setters must supply before the getters and
 * FindClassInLoadedAssemblies can give anything but null.
 */
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/ExportGenerated/GUIBindings.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>

namespace
{
    // Neither pointer is owned here: whoever sets one keeps the object alive for as long as it is
    // set.
    const CommonScriptingClasses* gCommonClasses = nullptr;
    MonoImage* gEngineImage = nullptr;

    // Pointers to members, so a constant row can name a field of the table without having a table;
    // `table.*entry` joins the two when it is filled.
    typedef MonoClass* CommonScriptingClasses::*ClassEntry;
    typedef MonoMethod* CommonScriptingClasses::*MethodEntry;

    // One engine class and the field it goes to. A class that is not found leaves null in either
    // case; `optional` decides whether that is also logged and counted as missing.
    struct ClassLookup
    {
        ClassEntry entry;
        const char* name;
        bool optional;
    };

    // One static or instance method by class and name, with no parameter count. The flag has the
    // opposite sense of `optional` above: true means that its absence is logged and counted as
    // missing.
    struct MethodLookup
    {
        MethodEntry entry;
        const char* className;
        const char* methodName;
        bool reported;
    };

    // The engine's classes are split into three lists that are looked up in turn, with the system
    // classes between the first and the second. The order of rows is also the order in which
    // missing classes are logged.
    const ClassLookup kEngineClasses1[] = {
        {&CommonScriptingClasses::component, "Component", false},
        {&CommonScriptingClasses::scriptableObject, "ScriptableObject", false},
        {&CommonScriptingClasses::vector2, "Vector2", false},
        {&CommonScriptingClasses::vector3, "Vector3", false},
        {&CommonScriptingClasses::vector4, "Vector4", false},
        {&CommonScriptingClasses::rect, "Rect", false},
        {&CommonScriptingClasses::quaternion, "Quaternion", false},
        {&CommonScriptingClasses::matrix4x4, "Matrix4x4", false},
        {&CommonScriptingClasses::resolution, "Resolution", false},
        {&CommonScriptingClasses::particle, "Particle", false},
        {&CommonScriptingClasses::color, "Color", false},
        {&CommonScriptingClasses::color32, "Color32", false},
        {&CommonScriptingClasses::raycastHit, "RaycastHit", true},
        {&CommonScriptingClasses::animationState, "AnimationState", true},
        {&CommonScriptingClasses::collider, "Collider", true},
        {&CommonScriptingClasses::camera, "Camera", false},
        {&CommonScriptingClasses::renderTexture, "RenderTexture", false},
        {&CommonScriptingClasses::layerMask, "LayerMask", false},
        {&CommonScriptingClasses::serializeField, "SerializeField", false},
    };

    // Carries a namespace of its own, since these classes do not share one, and no flag: a failed
    // lookup just stores null.
    struct SystemLookup
    {
        ClassEntry entry;
        const char* nameSpace;
        const char* name;
    };

    // The names are the library's, not the language's keywords: float is Single and short is
    // Int16.
    const SystemLookup kSystemClasses[] = {
        {&CommonScriptingClasses::systemEnum, "System", "Enum"},
        {&CommonScriptingClasses::iEnumerator, "System.Collections", "IEnumerator"},
        {&CommonScriptingClasses::uInt16, "System", "UInt16"},
        {&CommonScriptingClasses::uInt32, "System", "UInt32"},
        {&CommonScriptingClasses::int16, "System", "Int16"},
        {&CommonScriptingClasses::int32, "System", "Int32"},
        {&CommonScriptingClasses::byte, "System", "Byte"},
        {&CommonScriptingClasses::string, "System", "String"},
        {&CommonScriptingClasses::floatSingle, "System", "Single"},
        {&CommonScriptingClasses::floatDouble, "System", "Double"},
    };

    // All names here are looked up in VexelEngine, so "Object" is the engine's class and not
    // System.Object.
    const ClassLookup kEngineClasses2[] = {
        {&CommonScriptingClasses::waitForSeconds, "WaitForSeconds", false},
        {&CommonScriptingClasses::waitForFixedUpdate, "WaitForFixedUpdate", false},
        {&CommonScriptingClasses::waitForEndOfFrame, "WaitForEndOfFrame", false},
        {&CommonScriptingClasses::www, "WWW", true},
        {&CommonScriptingClasses::deviceKeyboard, "DeviceKeyboard", false},
        {&CommonScriptingClasses::mesh, "Mesh", true},
        {&CommonScriptingClasses::coroutine, "Coroutine", false},
        {&CommonScriptingClasses::collision, "Collision", true},
        {&CommonScriptingClasses::contactPoint, "ContactPoint", true},
        {&CommonScriptingClasses::controllerColliderHit, "ControllerColliderHit", true},
        {&CommonScriptingClasses::event, "Event", false},
        {&CommonScriptingClasses::engineObject, "Object", false},
        {&CommonScriptingClasses::hideInInspector, "HideInInspector", false},
        {&CommonScriptingClasses::serializePrivateVariables, "SerializePrivateVariables", false},
        {&CommonScriptingClasses::rpc, "RPC", true},
        {&CommonScriptingClasses::hostData, "HostData", true},
        {&CommonScriptingClasses::bitStream, "BitStream", true},
        {&CommonScriptingClasses::networkPlayer, "NetworkPlayer", true},
        {&CommonScriptingClasses::networkViewID, "NetworkViewID", true},
        {&CommonScriptingClasses::networkMessageInfo, "NetworkMessageInfo", true},
        {&CommonScriptingClasses::guiStyle, "GUIStyle", false},
        {&CommonScriptingClasses::animationCurve, "AnimationCurve", false},
        {&CommonScriptingClasses::boneWeight, "BoneWeight", false},
    };

    // The rows marked false may be absent without a message, which leaves their handles null. Only
    // the rows marked true can make FirstEngineEntryMissing name a method.
    const MethodLookup kMethods[] = {
        {&CommonScriptingClasses::invokeMember, "SetupCoroutine", "InvokeMember", true},
        {&CommonScriptingClasses::invokeStatic, "SetupCoroutine", "InvokeStatic", true},
        {&CommonScriptingClasses::getRequiredComponents, "AttributeHelperEngine", "GetRequiredComponents", true},
        {&CommonScriptingClasses::checkIsEditorScript, "AttributeHelperEngine", "CheckIsEditorScript", true},
        {&CommonScriptingClasses::extractStackTrace, "StackTraceUtility", "ExtractStackTrace", true},
        {&CommonScriptingClasses::extractStringFromException, "StackTraceUtility", "ExtractStringFromExceptionInternal", true},
        {&CommonScriptingClasses::postprocessStacktrace, "StackTraceUtility", "PostprocessStacktrace", true},
        {&CommonScriptingClasses::beginGUI, "GUIUtility", "BeginGUI", false},
        {&CommonScriptingClasses::endGUI, "GUIUtility", "EndGUI", false},
        {&CommonScriptingClasses::beginWindows, "GUI", "BeginWindows", false},
        {&CommonScriptingClasses::beginTabControlSearch, "GUIUtility", "BeginTabControlSearch", false},
        {&CommonScriptingClasses::endTabControlSearch, "GUIUtility", "EndTabControlSearch", false},
        {&CommonScriptingClasses::getKeyboardControl, "GUIUtility", "Internal_GetKeyboardControl", true},
        {&CommonScriptingClasses::setKeyboardControl, "GUIUtility", "Internal_SetKeyboardControl", true},
        {&CommonScriptingClasses::endWindows, "GUI", "EndWindows", false},
        {&CommonScriptingClasses::cullAllTerrains, "Terrain", "CullAllTerrains", false},
        {&CommonScriptingClasses::cullAllTerrainsShadowCaster, "Terrain", "CullAllTerrainsShadowCaster", false},
        {&CommonScriptingClasses::callLogCallback, "Application", "CallLogCallback", true},
    };

    // "Event" is looked up a second time for event2, which therefore gets the same class as the
    // event field of the second list.
    const ClassLookup kEngineClasses3[] = {
        {&CommonScriptingClasses::detailPrototype, "DetailPrototype", true},
        {&CommonScriptingClasses::treePrototype, "TreePrototype", true},
        {&CommonScriptingClasses::treeInstance, "TreeInstance", true},
        {&CommonScriptingClasses::splatPrototype, "SplatPrototype", true},
        {&CommonScriptingClasses::animationEvent, "AnimationEvent", false},
        {&CommonScriptingClasses::assetBundleRequest, "AssetBundleRequest", false},
        {&CommonScriptingClasses::assetBundleCreateRequest, "AssetBundleCreateRequest", false},
        {&CommonScriptingClasses::asyncOperation, "AsyncOperation", false},
        {&CommonScriptingClasses::cacheIndex, "CacheIndex", false},
        {&CommonScriptingClasses::cachedFile, "CachedFile", true},
        {&CommonScriptingClasses::keyframe, "Keyframe", false},
        {&CommonScriptingClasses::idList, "IDList", false},
        {&CommonScriptingClasses::event2, "Event", false},
        {&CommonScriptingClasses::proceduralPropertyDescription, "ProceduralPropertyDescription", true},
    };

    // Taking the list by reference to an array keeps its length N, so lists of different sizes
    // share the loop without a count being passed. With a null image every entry becomes null and
    // every required one is logged.
    template<size_t N>
    void LookUpEngineClasses(CommonScriptingClasses& table, MonoImage* engineImage, const ClassLookup (&lookups)[N])
    {
        for (const ClassLookup& lookup : lookups)
        {
            MonoClass* klass = engineImage ? mono_class_from_name(engineImage, "VexelEngine", lookup.name) : nullptr;
            // Stored before the check, so the field holds the result of this lookup even when it
            // is null.
            table.*lookup.entry = klass;
            if (klass == nullptr && !lookup.optional)
            {
                std::string message = std::string("Mono Class ") + lookup.name + " couldn't be found! This might lead to random crashes later on!";
                ErrorString(message);
            }
        }
    }
}

// Zeroes the bytes of the whole struct, which is valid only while it holds plain data such as
// pointers. A member with a constructor would be overwritten.
void ClearCommonScriptingClasses(CommonScriptingClasses& table)
{
    memset(&table, 0, sizeof(table));
}

// The order of the images matters: the first one that has the class wins, and later ones of the
// same name are not seen. Null entries are passed over, and the result is null when no image has
// it.
MonoClass* FindClassInImages(const std::vector<MonoImage*>& images, const char* nameSpace, const char* className)
{
    for (MonoImage* image : images)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, className))
            return klass;
    }
    return nullptr;
}

// The first image has to be the engine's, because the engine classes are looked up in that one
// alone. The methods' classes are searched for in all the images. A missing entry does not stop
// the filling: it stays null and the rest is still looked up.
void FillCommonScriptingClasses(CommonScriptingClasses& table, const std::vector<MonoImage*>& images, MonoClass* monoBehaviourClass)
{
    ClearCommonScriptingClasses(table);
    MonoImage* engineImage = images.empty() ? nullptr : images[0];

    // Given by the caller and not looked up. It has to be set after the clearing above, which
    // would wipe it.
    table.monoBehaviour = monoBehaviourClass;
    LookUpEngineClasses(table, engineImage, kEngineClasses1);
    MonoImage* corlib = mono_get_corlib();
    for (const SystemLookup& lookup : kSystemClasses)
        table.*lookup.entry = mono_class_from_name(corlib, lookup.nameSpace, lookup.name);
    LookUpEngineClasses(table, engineImage, kEngineClasses2);

    for (const MethodLookup& lookup : kMethods)
    {
        MonoClass* klass = FindClassInImages(images, "VexelEngine", lookup.className);
        // A count of -1 accepts any number of parameters, so an overloaded name gives the first
        // match the runtime finds.
        MonoMethod* method = klass ? mono_class_get_method_from_name(klass, lookup.methodName, -1) : nullptr;
        table.*lookup.entry = method;
        if (method == nullptr && lookup.reported)
        {
            std::string message = std::string("Mono Class ") + lookup.className + " and method " + lookup.methodName + " couldn't be found! This might lead to random crashes later on!";
            ErrorString(message);
        }
    }

    LookUpEngineClasses(table, engineImage, kEngineClasses3);
}

namespace
{
    // Gives the first required class of one list that the image lacks, or null when it has them
    // all. The image goes to the runtime unchecked, so it must not be null. Nothing is logged.
    template<size_t N>
    const char* FirstClassMissing(MonoImage* engineImage, const ClassLookup (&lookups)[N])
    {
        for (const ClassLookup& lookup : lookups)
            if (!lookup.optional && mono_class_from_name(engineImage, "VexelEngine", lookup.name) == nullptr)
                return lookup.name;
        return nullptr;
    }
}

// Checks an image without filling a table. The answer is a full name, such as
// "VexelEngine.Component" for a class or "VexelEngine.GUIUtility.Internal_GetKeyboardControl" for
// a method. Classes come before methods, and ManagedGUIFieldsMissing is asked only when both are
// complete.
std::string FirstEngineEntryMissing(MonoImage* engineImage)
{
    // All three lists are searched while the braces are evaluated; the loop then picks the first
    // name in list order.
    for (const char* missing : {FirstClassMissing(engineImage, kEngineClasses1), FirstClassMissing(engineImage, kEngineClasses2),
                                FirstClassMissing(engineImage, kEngineClasses3)})
        if (missing != nullptr)
            return std::string("VexelEngine.") + missing;
    for (const MethodLookup& lookup : kMethods)
    {
        if (!lookup.reported)
            continue;
        // Looked for in the given image alone, unlike the filling, which goes through all images.
        // A class that is missing counts as its method missing.
        MonoClass* klass = mono_class_from_name(engineImage, "VexelEngine", lookup.className);
        if (klass == nullptr || mono_class_get_method_from_name(klass, lookup.methodName, -1) == nullptr)
            return std::string("VexelEngine.") + lookup.className + "." + lookup.methodName;
    }
    return ManagedGUIFieldsMissing(engineImage);
}

const CommonScriptingClasses* GetCommonScriptingClassesPtr()
{
    return gCommonClasses;
}

// Keeps the pointer, not a copy, so later changes to the table show through it. Null takes it away
// again.
void SetCommonScriptingClassesPtr(const CommonScriptingClasses* table)
{
    gCommonClasses = table;
}

MonoImage* GetEngineScriptingImage()
{
    return gEngineImage;
}

void SetEngineScriptingImage(MonoImage* image)
{
    gEngineImage = image;
}

namespace
{
    // Points at the caller's own list, so images added to it later are found without setting it
    // again. It must be set to null or to another list before that one goes away.
    const std::vector<MonoImage*>* gLoadedImages = nullptr;
}

void SetLoadedScriptImages(const std::vector<MonoImage*>* images)
{
    gLoadedImages = images;
}

// Null both when no list has been set and when none of its images has the class.
MonoClass* FindClassInLoadedAssemblies(const char* nameSpace, const char* className)
{
    return gLoadedImages ? FindClassInImages(*gLoadedImages, nameSpace, className) : nullptr;
}

// Tells the managed StackTraceUtility the current directory. It needs the runtime running and the
// engine's image in `images`; when the method is not found, this is logged and nothing is called.
void SetScriptingProjectFolder(const std::vector<MonoImage*>& images)
{
    MonoClass* klass = FindClassInImages(images, "VexelEngine", "StackTraceUtility");
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, "SetProjectFolder", -1) : nullptr;
    if (method == nullptr)
    {
        ErrorString("Mono Class StackTraceUtility and method SetProjectFolder couldn't be found! This might lead to random crashes later on!");
        return;
    }
    // The separator is added only to a real path: "/work/game" becomes "/work/game/", while an
    // empty one stays empty and does not turn into the root "/".
    std::string folder = GetCurrentDirectory();
    if (!folder.empty())
        folder += "/";
    // The invoke takes an array with one pointer per parameter. A managed string is a reference,
    // so it is stored directly and not by address.
    void* arguments[1] = {CreateScriptingStringFromStdString(folder)};
    CallStaticMonoMethod(method, arguments);
}
