#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class Mesh;

// Places particles on the vertices or the triangles of a mesh (the mesh
// filter's, usually) and can push them along the vertex normals.
class MeshParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(MeshParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE(MeshParticleEmitter)
public:
    MeshParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();
    static void CleanupClass() {}

    void ResetToDefaults() override;

    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    int GetNextVertex() const { return m_NextVertex; }

    bool m_InterpolateTriangles;
    bool m_Systematic; // wins over m_InterpolateTriangles
    float m_MinNormalVelocity;
    float m_MaxNormalVelocity;

protected:
    void SpawnParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation, int first) override;

private:
    int m_NextVertex;
    PPtr<Mesh> m_Mesh;
};
