/*
 * Bounces particles off colliders for one step, after they have been moved. CollideParticles
 * rebuilds each particle's path from its velocity, casts a ray along it, and on a hit rewrites
 * position and velocity, charges energy and may drop the particle from the array. Collision
 * messages are only collected for the caller. Without a physics manager or a game object the
 * particles stay as they are.
 */
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"

IMPLEMENT_CLASS(WorldParticleCollider)
IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

WorldParticleCollider::WorldParticleCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
    , m_MinKillVelocity(0.0F)
    , m_BounceFactor(0.5F)
    , m_CollisionEnergyLoss(0.0F)
    , m_CollidesWith(0xFFFFFFFFU)
    , m_SendCollisionMessage(false)
{
}

void WorldParticleCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_MinKillVelocity = 0.0F;
    m_BounceFactor = 0.5F;
    m_CollisionEnergyLoss = 0.0F;
    m_CollidesWith = 0xFFFFFFFFU;
    m_SendCollisionMessage = false;
}

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}

void WorldParticleCollider::CollideParticles(ParticleArray& particles, ParticleFrameInfo& info, float dt,
                                             std::vector<ParticleCollisionMessage>& messages)
{
    PhysicsManager* physics = GetPhysicsManagerPtr();
    Vexel::GameObject* go = GetGameObjectPtr();
    if (physics == nullptr || go == nullptr)
        return;
    const float kill2 = m_MinKillVelocity * m_MinKillVelocity;

    // Local space: the rays are cast in world coordinates through the
    // emitter's frame without scale.
    Matrix4x4f toWorld;
    Matrix4x4f toLocal;
    const bool local = !info.worldSpace;
    if (local)
    {
        Transform* transform = go->QueryComponent<Transform>();
        if (transform != nullptr)
        {
            toWorld = transform->GetLocalToWorldMatrixNoScale();
            toLocal = transform->GetWorldToLocalMatrixNoScale();
        }
        else
        {
            toWorld.SetIdentity();
            toLocal.SetIdentity();
        }
    }

    size_t count = particles.size();
    for (size_t i = 0; i < count;)
    {
        Particle& p = particles[i];
        const Vector3f worldVelocity = local ? toWorld.MultiplyVector3(p.velocity) : p.velocity;
        const Vector3f worldPosition = local ? toWorld.MultiplyPoint3(p.position) : p.position;
        const Vector3f d = worldVelocity * dt;
        const float len = Magnitude(d);
        // Too short a path has no usable direction, and d / len below would divide by zero; a dt
        // of 0 ends here too.
        if (len < 1e-5F)
        {
            ++i;
            continue;
        }
        RaycastHit hit;
        // The position already includes this step's movement, so the ray starts one step back. It
        // reaches half a size past the center, so the particle's edge meets the surface rather
        // than its middle.
        const Ray ray(worldPosition - d, d / len);
        if (!physics->Raycast(ray, len + p.size * 0.5F, hit, int(m_CollidesWith.m_Bits)))
        {
            ++i;
            continue;
        }

        const Vector3f scaled = worldVelocity * m_BounceFactor;
        // Mirrors the scaled velocity about the surface: (3, -4, 0) with a factor of 0.5 and a
        // normal of (0, 1, 0) becomes (1.5, 2, 0).
        const Vector3f bounced = scaled - hit.normal * (2.0F * Dot(hit.normal, scaled));
        // Slightly more than the half size the ray looks ahead, so the particle is left just clear
        // of the surface.
        const Vector3f newPosition = hit.point + hit.normal * p.size * 0.51F;
        if (local)
        {
            p.position = toLocal.MultiplyPoint3(newPosition);
            p.velocity = toLocal.MultiplyVector3(bounced);
        }
        else
        {
            p.position = newPosition;
            p.velocity = bounced;
        }

        if (m_SendCollisionMessage)
        {
            Vexel::GameObject* other = hit.collider ? hit.collider->GetGameObjectPtr() : nullptr;
            if (other != nullptr)
            {
                // One message for each direction, queued even if this hit then removes the
                // particle.
                messages.push_back({go->GetInstanceID(), other->GetInstanceID()});
                messages.push_back({other->GetInstanceID(), go->GetInstanceID()});
            }
        }

        p.energy -= m_CollisionEnergyLoss;
        // With a minimum velocity of 0 the speed test removes nothing, since no square is below 0.
        if (p.energy <= 0.0F || SqrMagnitude(p.velocity) < kill2)
        {
            // The array is unordered, so the last particle fills the gap, and i stays put to test
            // it next. Do not use p after pop_back: it may refer to the removed element.
            p = particles[count - 1];
            particles.pop_back();
            --count;
            continue;
        }
        info.bounds.Encapsulate(p.position);
        ++i;
    }
}
