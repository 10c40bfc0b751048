#pragma once

class Object;

// Destroys what nothing reaches any more after a level switch: unreferenced
// assets, script objects without a game object and game objects no root
// leads to. Roots are the scene's game objects, the managers, objects with
// hide flag 4, asset bundles and, when markManagedReferences is set, the
// objects whose managed wrappers scripts still hold. Main thread.
void GarbageCollectSharedAssets(bool markManagedReferences);

// What the collection needs of the managed runtime and the script layer.
// Without it nothing is collected on the managed side and script objects
// without a game object may always go.
struct GarbageCollectionServices
{
    // A full collection of the managed heap.
    void (*CollectManagedGarbage)();
    // Runs the script's disable methods; whether the script object may go.
    bool (*CanScriptObjectBeUnloaded)(Object& scriptObject);
    // Gives an attached script component whose instance was lost a new one.
    void (*RebuildScriptInstance)(Object& scriptObject);
};
GarbageCollectionServices& GetGarbageCollectionServices();
