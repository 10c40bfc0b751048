#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

// The scripts' "Collision" of a collision report (a ContactRecord with its
// side set): the other end's body and collider, the relative velocity and the
// contacts as the receiver sees them.
ScriptingObjectPtr ConvertCollisionToScripting(void* collision);

// Lets script components turn collision reports into that object.
void InstallPhysicsScripting();
