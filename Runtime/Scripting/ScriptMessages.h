#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

namespace Vexel
{
class Component;
class GameObject;
}

// Messages that scripts send to the script components of game objects by
// method name (SendMessage, SendMessageUpwards, BroadcastMessage).

// Calls the named method of one script component's managed instance with
// the optional value (the method's parameter rules and their errors are the
// script component's); true when the instance has a method of that name.
// Installed by the script components; until then no script receives
// anything.
typedef bool (*ScriptMessageCall)(Vexel::Component& behaviour, const char* methodName, ScriptingObjectPtr value);
void SetScriptMessageCall(ScriptMessageCall call);

// Visits each script component (class 114 exactly) the game object has
// when called, in component order, leaving out those destroyed by an
// earlier visit (one that destroys itself or another does not make the next
// be skipped); true when a visit returned true.
typedef bool (*ScriptComponentVisit)(Vexel::Component& behaviour, void* context);
bool ForEachScriptComponent(Vexel::GameObject& gameObject, ScriptComponentVisit visit, void* context);

// False at once for an inactive game object; otherwise each script
// component (class 114 exactly) in component order; true when one had the
// method.
bool SendMessageToGameObject(Vexel::GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
// The game object, then the game object of each ancestor, nearest first.
bool SendMessageUpwardsFromGameObject(Vexel::GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
// The game object, then its children's game objects depth first in child
// order; each is tested for activity on its own.
bool BroadcastMessageToGameObject(Vexel::GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
