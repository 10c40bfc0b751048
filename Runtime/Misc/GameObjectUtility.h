#pragma once
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// Adding components under their requirement rules, removing and destroying
// them, destroying and unloading whole game objects, and searching them.
// Main thread only.

// ---------------------------------------------------------------------------
// What these operations need of script components (class 114), script
// assets (class 115) and the managed runtime. The scripting bridge installs
// it. Without it no script asset is ever found, a script component has no
// script class and no script requires anything.
struct ScriptComponentServices
{
    // Script assets: 0 usable, -1 not compiled yet, 4 file and class names
    // differ, 5 abstract class or interface, else not a script behaviour.
    int (*GetScriptCompileStatus)(Object& script);
    bool (*IsEditorScript)(Object& script);
    // Null when the script has none.
    ScriptingClassPtr (*GetScriptClass)(Object& script);
    // From the bridge's script cache; null when no script has the class (name).
    Object* (*FindScriptForClass)(ScriptingClassPtr klass);
    Object* (*FindScriptByClassName)(const std::string& className);

    // Script components.
    void (*SetBehaviourScript)(Object& behaviour, SInt32 scriptInstanceID);
    // Null when the script reference does not resolve.
    Object* (*GetBehaviourScript)(Object& behaviour);
    // Null when the component has no managed instance.
    ScriptingObjectPtr (*GetBehaviourInstance)(Object& behaviour);
    // Set by the component's WillDestroyComponent.
    bool (*IsBehaviourWillDestroySet)(Object& behaviour);

    // Managed classes.
    ScriptingClassPtr (*GetObjectClass)(ScriptingObjectPtr instance);
    // The managed class that represents an engine class ID (null when none).
    ScriptingClassPtr (*GetClassForClassID)(int classID);
    bool (*IsInterface)(ScriptingClassPtr klass);
    // A generic definition or a constructed generic type.
    bool (*IsGeneric)(ScriptingClassPtr klass);
    std::string (*GetClassName)(ScriptingClassPtr klass);
    std::string (*GetClassNamespace)(ScriptingClassPtr klass);
    // klass is base or derives from it; interfaces count.
    bool (*IsSameOrSubclassOf)(ScriptingClassPtr klass, ScriptingClassPtr base);
    // AttributeHelperEngine.GetRequiredComponents for the class's type: the
    // classes of the array's elements in order, null for a null element;
    // empty when it returned no array.
    std::vector<ScriptingClassPtr> (*GetRequiredComponents)(ScriptingClassPtr klass);
};
void SetScriptComponentServices(const ScriptComponentServices* services);
const ScriptComponentServices* GetScriptComponentServices();

// The managed class of a script component's script; null without one.
ScriptingClassPtr GetScriptClassOfBehaviour(Object& behaviour);
// "Namespace.Name", or "Name" without a namespace; "" for null.
std::string GetScriptClassFullName(ScriptingClassPtr klass);

// ---------------------------------------------------------------------------
// Requirements and adding.

// The classes a class needs on its game object, ascending (empty when none).
const std::vector<SInt32>& GetRequiredComponentClasses(int classID);
// Whether a game object may carry more than one component of the class.
bool AllowsMultipleComponentsOfClass(int classID);

// A new component of the class (a script component of the script asset for
// 114), with the components it requires added first; null with the reason in
// error when refused. Required components added before a refusal stay.
Vexel::Component* AddComponent(Vexel::GameObject& gameObject, int classID, Object* script = nullptr, std::string* error = nullptr);
// Makes and attaches one component without any requirement check.
Vexel::Component* ProduceComponent(Vexel::GameObject& gameObject, int classID, Object* script = nullptr, std::string* error = nullptr);
// False, with the concrete classes that would do in error, for an abstract class.
bool CheckComponentClassNotAbstract(Vexel::GameObject& gameObject, int classID, std::string& error);
// By engine class name (with or without "VexelEngine.") or script class name.
Vexel::Component* AddComponentByName(Vexel::GameObject& gameObject, const std::string& name, std::string* error = nullptr);
// Each name of the null-terminated list in order; failures are logged.
void AddComponentsByName(Vexel::GameObject& gameObject, const char* const* names);
// A new active game object carrying the named components; the list ends with null.
Vexel::GameObject* CreateGameObject(const std::string& name, const char* componentName, ...) __attribute__((sentinel));
Vexel::GameObject* CreateGameObjectWithComponents(const std::string& name, const char* const* componentNames);

// Whether the component may leave its game object; error says why not (or is
// emptied when it may).
bool CanRemoveComponent(Vexel::Component& component, std::string& error);
bool IsComponentOfScriptClass(Vexel::Component& component, ScriptingClassPtr klass);
// ResetToDefaults, ResetFromContext, WakeUp (0).
void ResetObject(Object& object);
// "Script name (Script)" for a script component with a script, else the class name.
std::string GetComponentDisplayName(Vexel::Component& component);

// ---------------------------------------------------------------------------
// Destruction.

// Destroys a component (after the removal test unless skipDependencyCheck),
// a game object with its whole hierarchy, or any other object, at once.
// Null does nothing. Refused while immediate destruction is disabled.
void DestroyObjectImmediate(Object* object, bool skipDependencyCheck = false);
// Warns the whole subtree first, then destroys it from the leaves up.
void DestroyGameObjectHierarchy(Vexel::GameObject& gameObject);
// Deletes the game object and its components that are in memory, without
// any callback, hook or message.
void UnloadGameObjectAndComponents(Vexel::GameObject& gameObject);

// The destruction a script asks for: after the delay, by the delayed calls.
// With no delay the behaviours stop at once, ahead of it: a behaviour itself,
// or every behaviour of a game object and of its direct children's game
// objects. One that outlives the destruction (its object was taken out of
// the tree meanwhile) is switched on again when the destruction comes due,
// unless a script set its flag in between. Nothing for an ID of no object.
void DestroyObjectStoppingBehaviours(SInt32 instanceID, float delay);
// A script sets the behaviour's flag itself: a destruction that stopped it
// no longer gives it back.
void ForgetStoppedBehaviour(SInt32 behaviourInstanceID);

// Runs for every game object of a hierarchy about to be destroyed, before it
// is warned. Null (the default) runs nothing.
typedef void (*DestroyGameObjectHook)(Vexel::GameObject& gameObject);
void SetDestroyGameObjectHook(DestroyGameObjectHook hook);
void CallDestroyGameObjectHook(Vexel::GameObject& gameObject);

// ---------------------------------------------------------------------------
// Searches.

// The first active game object with the tag; tag 0 finds nothing.
Vexel::GameObject* FindGameObjectWithTag(int tag);
void FindGameObjectsWithTag(int tag, std::vector<Vexel::GameObject*>& out);
// The enabled camera of the first "MainCamera" game object that has one.
Vexel::Component* FindMainCamera();
// The component of the class (for 114: the first script component whose
// instance is of the script's class or a subclass), or null.
Vexel::Component* FindMonoBehaviourOfScriptClass(Vexel::GameObject& gameObject, int classID, Object* script);
// "Name (VexelEngine.Class)", a script component with its script's class;
// "null" for null.
std::string GetObjectDescription(Object* object);
Object* DynamicCastToMonoBehaviour(Object* object);

// ---------------------------------------------------------------------------
// Installs these operations where others reach them: the repair of a game
// object loaded without a Transform (through AddComponent), delayed
// destruction (the whole hierarchy, as DestroyObjectImmediate) and
// shutdown's destruction of game objects. Once, at start-up.
void InstallGameObjectUtility();
