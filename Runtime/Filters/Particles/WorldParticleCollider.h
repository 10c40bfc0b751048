#pragma once
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Utilities/BitField.h"

struct ParticleCollisionMessage;

// Bounces the particles of its game object off the physics scene: one ray
// per moving particle per step, cast along the path it just moved.
class WorldParticleCollider : public Vexel::Component
{
    REGISTER_DERIVED_CLASS(WorldParticleCollider, Vexel::Component)
    DECLARE_OBJECT_SERIALIZE(WorldParticleCollider)
public:
    WorldParticleCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void ResetToDefaults() override;

    // The "OnParticleCollision" messages of the bounces are appended to
    // messages: the emitter sends them once its particles are consistent.
    void CollideParticles(ParticleArray& particles, ParticleFrameInfo& info, float dt, std::vector<ParticleCollisionMessage>& messages);

    float m_MinKillVelocity;
    float m_BounceFactor;
    float m_CollisionEnergyLoss;
    BitField m_CollidesWith;
    bool m_SendCollisionMessage;
};
