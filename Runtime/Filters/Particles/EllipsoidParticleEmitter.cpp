/*
 * Gives newly added particles their starting state: lifetime, a place in an ellipsoid shell,
 * velocity, spin, colour and size. One random offset in the emitter's own axes sets both the place
 * and the directions of the tangent velocity, and is rotated separately for each use.
 */
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/ParticleShapeCommon.h"
#include "Runtime/Serialize/SerializeUtility.h"

IMPLEMENT_CLASS(EllipsoidParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

EllipsoidParticleEmitter::EllipsoidParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Ellipsoid(1, 1, 1), m_MinEmitterRange(0.0F)
{
}

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the layout of the stored data, base class fields first.
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", 0x800);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

// The array must already hold the new particles; those before first are left untouched.
void EllipsoidParticleEmitter::SpawnParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation, int first)
{
    // The generator is shared by reference, so adding or reordering draws changes every later
    // particle.
    Rand& r = GetEllipsoidEmitterRand();
    const float dt = ParticleFrameDeltaTime();
    for (size_t i = size_t(first); i < particles.size(); ++i)
    {
        Particle& p = particles[i];
        InitLifetime(r, p, dt);
        p.position = ParticleShape::StartPosition(r, m_OldPosition, m_CurPosition, velocity, dt);

        const Vector3f offset = RandInEllipsoidShell(r, m_Ellipsoid, m_MinEmitterRange);
        p.position = p.position + rotation.MultiplyVector3(offset);
        // Only the random part is rotated; velocity is added as passed in.
        p.velocity = velocity + rotation.MultiplyVector3(RandInEllipsoid(r, rndVelocity));

        ParticleShape::RotationAndSpin(r, p, rndRotation, rndAngularVelocity, angularVelocity);

        // t2 is built from x and y as it always was: it is not a cross
        // product and in general not perpendicular to the offset.
        const Vector3f t1 = NormalizeSafe(Vector3f(offset.z, 0.0F, -offset.x));
        const Vector3f t2 = NormalizeSafe(Vector3f(offset.x, 0.0F, -offset.y));
        const Vector3f t3 = NormalizeSafe(offset);
        // For offset (3, 0, 4) the directions are (0.8, 0, -0.6), (1, 0, 0) and (0.6, 0, 0.8),
        // each scaled by its own component of tangentVelocity.
        p.velocity = p.velocity + (rotation.MultiplyVector3(t1 * tangentVelocity.x) + rotation.MultiplyVector3(t2 * tangentVelocity.y)
                                   + rotation.MultiplyVector3(t3 * tangentVelocity.z));

        ParticleShape::ColorAndSize(r, p, minSize, maxSize);
        m_FrameInfo.bounds.Encapsulate(p.position);
    }
}
