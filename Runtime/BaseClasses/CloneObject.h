#pragma once
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace Vexel
{
class GameObject;
class Component;
}

// Copies of engine objects made through their own transfer functions. A game
// object, or a component of one, is copied with the whole hierarchy below
// that game object, and references between the copied objects are rewired to
// the copies; any other object is copied alone.

// (source instance ID, clone instance ID), sorted by source once the clones
// exist. Its memory normally comes from the frame arena: whoever keeps one
// past the frame gives it another allocator.
typedef std::pair<SInt32, SInt32> CloneRemapPair;
typedef std::vector<CloneRemapPair, engine_allocator<CloneRemapPair>> CloneRemapTable;

// The copy, not yet named, placed or awake; null when nothing could be copied.
// The stream and the list of sources live in the frame arena: a caller outside
// the player loop resets it itself.
Object* CloneObjectImpl(Object& object, CloneRemapTable& table);
// CloneObjectImpl, then "(Clone)" appended to the name and, for a game object
// or a component of one with a transform, the world position, then rotation.
Object* InstantiateObject(Object& object, const Vector3f& position, const Quaternionf& rotation, CloneRemapTable& table);
// Clears the hide flags of every clone of the table and wakes them (mode 4)
// by kind, in table order.
void AwakeClonedObjects(CloneRemapTable& table);

// What scripts call: a named, awake copy (placed, for the second).
Object* CloneObject(Object& object);
Object* InstantiateObject(Object& object, const Vector3f& position, const Quaternionf& rotation);

Vexel::GameObject* DynamicCastToGameObject(Object* object);
Vexel::Component* DynamicCastToComponent(Object* object);
