/*
 * Adapts engine cloning, immediate destruction and game object creation to the signatures that the
 * scripting operations table expects. The installer copies the current table, replaces three
 * entries and sets the whole table again, so it changes nothing else in it.
 */
#include "Runtime/Misc/GameObjectUtilityScripting.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectOperations.h"

namespace
{
Object* CloneForScripting(Object& original)
{
    Object* clone = CloneObject(original);
    // Waking the copy runs its scripts' Awake, which may destroy it again.
    return clone ? FindObjectByInstanceID(clone->GetInstanceID()) : nullptr;
}

void DestroyImmediateForScripting(Object* object)
{
    // False keeps the removal test, so a script's request to destroy a component can be refused.
    DestroyObjectImmediate(object, false);
}

Vexel::GameObject* CreateGameObjectWithTransform(const std::string& name)
{
    return CreateGameObject(name, "Transform", nullptr);
}
} // namespace

void InstallObjectOperationsForScripting()
{
    ScriptingEngineObjectOperations operations = GetScriptingEngineObjectOperations();
    operations.cloneObject = &CloneForScripting;
    operations.destroyObjectImmediate = &DestroyImmediateForScripting;
    operations.createGameObjectWithTransform = &CreateGameObjectWithTransform;
    SetScriptingEngineObjectOperations(operations);
}
