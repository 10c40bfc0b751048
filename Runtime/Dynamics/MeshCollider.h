#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Mesh;

// Collides with the triangles of a mesh, or with their convex hull. An
// unscaled collider shares the mesh's cooked kit mesh of its kind; a scaled
// one, or one whose mesh changed since its shared data was made, cooks a
// private kit mesh with the scale baked in and releases it with its shape.
class MeshCollider : public Collider
{
    REGISTER_DERIVED_CLASS(MeshCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(MeshCollider)
public:
    MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MeshCollider() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void ResetToDefaults() override;
    void WakeUp(int mode) override;
    void CreateShape(Rigidbody* ignore) override;
    // The scale is baked into private data and shared data must stay
    // unscaled: the whole shape is built again.
    void ScaleChanged() override;
    void Cleanup() override;
    // A new shape over the same kit mesh.
    void RecreateShape() override;
    void MeshDeleted();

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);

    // The kit mesh under the shape (null without one) and whether it is the
    // mesh's shared one.
    PhysicsMesh* GetKitMesh() const { return m_Shape ? m_Shape->GetMesh() : nullptr; }
    bool UsesSharedKitMesh() const { return m_Shape != nullptr && m_SharedKitMesh; }

private:
    void FinalizeMeshShape(PhysicsMesh& kitMesh, Rigidbody* ignore);
    void ReleasePrivateKitMesh(PhysicsMesh* kitMesh);

    bool m_SmoothSphereCollisions;
    bool m_Convex;
    PPtr<Mesh> m_Mesh;
    int m_MeshInstanceID = 0; // the mesh the current shape was built from
    bool m_SharedKitMesh = false;
    IntrusiveListNode m_MeshNode;
};

// Installs the kit's cooking as the meshes' cooker; false without the kit.
bool InitializeMeshCooking();
