#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

#include <string>

class Object;
namespace Vexel
{
class GameObject;
}

// Script-side operations on engine objects that the bindings share.

// Destroys the object of the instance ID after the delay. With no delay its
// behaviours stop at once: a behaviour itself, or every behaviour of a game
// object and of its direct children's game objects.
void DestroyObjectFromScripting(int instanceID, float delay);

// The game object that a script's constructor makes: named by the managed
// name, or "New Game Object" for null; null when no creation is installed.
Vexel::GameObject* CreateGameObjectForScripting(ScriptingStringPtr name);

// The tag number of the name; an unknown name raises "Tag: %s is not defined!".
int TagToIndexOrThrow(ScriptingStringPtr tagName);

// The objects of a managed engine-object type, as a managed array of that
// type in ascending instance-ID order. Mode 1: only objects of the scene
// (not read from a file; active game objects, components of active game
// objects, or neither) and without hide flag 4; mode 2: everything. Null,
// with an error, for a type that is not an engine-object type.
ScriptingArrayPtr FindAllObjectsOfType(MonoReflectionType* type, int mode);

// The class lives in the engine assembly and is not a script behaviour.
bool IsEngineClassNotScript(ScriptingClassPtr klass);

// The object of a strong handle kept in the first word of a native record;
// when it is gone a new object of the class (no constructor) is made, held
// by a pinned handle stored in the slot, and given the record's address as
// its first field.
ScriptingObjectPtr GetOrCreateHandleTarget(unsigned int* slot, ScriptingClassPtr klass);

// Engine operations that the Object bindings hand their work to; the
// subsystems that own them install them. A missing one is reported when a
// script needs it.
struct ScriptingEngineObjectOperations
{
    // A copy of the object (with its game-object hierarchy), named after the
    // original with "(Clone)" appended.
    Object* (*cloneObject)(Object& original);
    // Destroys the object at once; null does nothing.
    void (*destroyObjectImmediate)(Object* object);
    // Keeps the object when a new level is loaded.
    void (*dontDestroyOnLoad)(Object& object);
    // A new active game object of that name whose one component is a Transform.
    Vexel::GameObject* (*createGameObjectWithTransform)(const std::string& name);
};
void SetScriptingEngineObjectOperations(const ScriptingEngineObjectOperations& operations);
const ScriptingEngineObjectOperations& GetScriptingEngineObjectOperations();
