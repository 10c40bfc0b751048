#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

#include <string>
#include <vector>

// Managed classes and methods that the engine looks up by name once, when the
// script assemblies are loaded, and then uses by handle. Every user tests its
// entry for null: a missing entry is reported at lookup and stays null.
struct CommonScriptingClasses
{
    MonoClass* monoBehaviour;
    MonoClass* component;
    MonoClass* scriptableObject;
    MonoClass* vector2;
    MonoClass* vector3;
    MonoClass* vector4;
    MonoClass* rect;
    MonoClass* quaternion;
    MonoClass* matrix4x4;
    MonoClass* resolution;
    MonoClass* particle;
    MonoClass* color;
    MonoClass* color32;
    MonoClass* raycastHit;
    MonoClass* animationState;
    MonoClass* collider;
    MonoClass* camera;
    MonoClass* renderTexture;
    MonoClass* layerMask;
    MonoClass* serializeField;

    MonoClass* systemEnum;
    MonoClass* iEnumerator;
    MonoClass* uInt16;
    MonoClass* uInt32;
    MonoClass* int16;
    MonoClass* int32;
    MonoClass* byte;
    MonoClass* string;
    MonoClass* floatSingle;
    MonoClass* floatDouble;

    MonoClass* waitForSeconds;
    MonoClass* waitForFixedUpdate;
    MonoClass* waitForEndOfFrame;
    MonoClass* www;
    MonoClass* deviceKeyboard;
    MonoClass* mesh;
    MonoClass* coroutine;
    MonoClass* collision;
    MonoClass* contactPoint;
    MonoClass* controllerColliderHit;
    MonoClass* event;
    MonoClass* engineObject;
    MonoClass* hideInInspector;
    MonoClass* serializePrivateVariables;
    MonoClass* rpc;
    MonoClass* hostData;
    MonoClass* bitStream;
    MonoClass* networkPlayer;
    MonoClass* networkViewID;
    MonoClass* networkMessageInfo;
    MonoClass* guiStyle;
    MonoClass* animationCurve;
    MonoClass* boneWeight;

    MonoMethod* invokeMember;
    MonoMethod* invokeStatic;
    MonoMethod* getRequiredComponents;
    MonoMethod* checkIsEditorScript;
    MonoMethod* extractStackTrace;
    MonoMethod* extractStringFromException;
    MonoMethod* postprocessStacktrace;
    MonoMethod* beginGUI;
    MonoMethod* endGUI;
    MonoMethod* beginWindows;
    MonoMethod* beginTabControlSearch;
    MonoMethod* endTabControlSearch;
    MonoMethod* getKeyboardControl;
    MonoMethod* setKeyboardControl;
    MonoMethod* endWindows;
    MonoMethod* cullAllTerrains;
    MonoMethod* cullAllTerrainsShadowCaster;
    MonoMethod* callLogCallback;

    MonoClass* detailPrototype;
    MonoClass* treePrototype;
    MonoClass* treeInstance;
    MonoClass* splatPrototype;
    MonoClass* animationEvent;
    MonoClass* assetBundleRequest;
    MonoClass* assetBundleCreateRequest;
    MonoClass* asyncOperation;
    MonoClass* cacheIndex;
    MonoClass* cachedFile;
    MonoClass* keyframe;
    MonoClass* idList;
    MonoClass* event2;
    MonoClass* proceduralPropertyDescription;
};

void ClearCommonScriptingClasses(CommonScriptingClasses& table);

// Fills the table from the loaded images (index 0: the engine's assembly;
// null entries are skipped), reporting the missing entries that are not
// optional. The MonoBehaviour entry comes from the class table.
void FillCommonScriptingClasses(CommonScriptingClasses& table, const std::vector<MonoImage*>& images, MonoClass* monoBehaviourClass);

// The first class or method ("VexelEngine.Class" or
// "VexelEngine.Class.Method") the engine calls by name that the engine's
// assembly lacks (its optional entries aside), or the GUI classes' fields
// the engine reads by name; empty when it has them all.
std::string FirstEngineEntryMissing(MonoImage* engineImage);

// The first image, in index order, that has the class.
MonoClass* FindClassInImages(const std::vector<MonoImage*>& images, const char* nameSpace, const char* className);

// The table of the live MonoManager; null while there is none.
const CommonScriptingClasses* GetCommonScriptingClassesPtr();
void SetCommonScriptingClassesPtr(const CommonScriptingClasses* table);

// The engine's managed assembly (image 0) while it is loaded, else null.
MonoImage* GetEngineScriptingImage();
void SetEngineScriptingImage(MonoImage* image);

// The image list of the live MonoManager (index order), for lookups by name
// across all loaded script assemblies; null while there is none.
void SetLoadedScriptImages(const std::vector<MonoImage*>* images);
MonoClass* FindClassInLoadedAssemblies(const char* nameSpace, const char* className);

// Tells the managed StackTraceUtility which folder prefix to cut from file
// paths: the engine's current directory with "/" appended (empty stays
// empty). Reports a missing method.
void SetScriptingProjectFolder(const std::vector<MonoImage*>& images);
