#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;

// Says which mesh its game object shows; pushes that mesh into the game
// object's mesh renderer whenever the reference changes, the filter wakes up
// or a component joins the game object.
class MeshFilter : public Vexel::Component
{
    REGISTER_DERIVED_CLASS(MeshFilter, Vexel::Component)
    DECLARE_OBJECT_SERIALIZE(MeshFilter)
public:
    MeshFilter(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();
    static void CleanupClass() {}

    void WakeUp(int mode) override;

    // May name a mesh that is not loaded or no longer exists (resolves to null).
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Always passed on, even when unchanged.
    void SetSharedMesh(PPtr<Mesh> mesh);
    // Passed on only where the renderer holds another mesh.
    void AssignMeshToRenderers();

    // A mesh particle emitter on the same game object follows the filter's
    // mesh; the particle unit installs how it is handed over.
    typedef void (*MeshParticleEmitterHook)(Vexel::Component& emitter, PPtr<Mesh> mesh);
    static void SetMeshParticleEmitterHook(MeshParticleEmitterHook hook);

private:
    void PassMeshToParticleEmitter(Vexel::GameObject& go);

    PPtr<Mesh> m_Mesh;
};
