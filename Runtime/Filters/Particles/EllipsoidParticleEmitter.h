#pragma once
#include "Runtime/Filters/Particles/ParticleEmitter.h"

// Places particles in an ellipsoid, or a shell of it, around the emitter
// and can push them along the shell's tangents and normal.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE(EllipsoidParticleEmitter)
public:
    EllipsoidParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    Vector3f m_Ellipsoid;
    float m_MinEmitterRange; // 0 the whole ellipsoid, 1 only its surface

protected:
    void SpawnParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation, int first) override;
};
