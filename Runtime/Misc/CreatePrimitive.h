#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// Ready-made game objects from the built-in meshes and the default diffuse
// material: 0 sphere, 1 capsule, 2 cylinder, 3 cube, 4 plane.

// What a primitive needs of the mesh filter and the renderer, which live
// elsewhere. Without them the references stay empty.
struct PrimitiveServices
{
    void (*SetSharedMesh)(Vexel::Component& meshFilter, SInt32 meshInstanceID);
    void (*SetMaterial)(Vexel::Component& renderer, int slot, SInt32 materialInstanceID);
};
PrimitiveServices& GetPrimitiveServices();

// Null, with nothing made, for a type outside 0..4.
Vexel::GameObject* CreatePrimitive(int type);
