/*
 * Advances an emitter's particles by one time step and decides when a finished system's game
 * object goes away. AnimateParticles is the entry: an empty array leads to the autodestruct test,
 * a filled one arms autodestruct and goes through StepParticles, which removes the dead and
 * rebuilds the frame bounds from the survivors. The size limit for drawing is worked out
 * afterwards. The emitter must have filled in the frame info before the call, since its flags,
 * largest size and longest life are read here.
 */
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <cmath>

IMPLEMENT_CLASS(ParticleAnimator)
IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

ColorRGBA32 LerpColorRGBA32(const ColorRGBA32& c0, const ColorRGBA32& c1, int s)
{
    auto channel = [s](int a, int b) {
        // Rounding down makes the two directions differ: at s = 255 a channel going from 0 to 255
        // gives 254, while one going from 255 to 0 gives 0.
        const int d = (b - a) * s;
        // Floor division, also for a falling channel.
        const int step = d >= 0 ? d / 256 : -((-d + 255) / 256);
        return UInt8(a + step);
    };
    return ColorRGBA32(channel(c0.r, c1.r), channel(c0.g, c1.g), channel(c0.b, c1.b), channel(c0.a, c1.a));
}

ParticleAnimator::ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
    , worldRotationAxis(0, 0, 0)
    , localRotationAxis(0, 0, 0)
    , rndForce(0, 0, 0)
    , force(0, 0, 0)
    , damping(1.0F)
    , sizeGrow(0.0F)
    , m_DoesAnimateColor(true)
    , stopSimulation(false)
    , m_AutodestructState(0)
{
    // White that fades in from faint, is opaque in mid-life and fades out again.
    const UInt8 alpha[5] = {10, 180, 255, 180, 10};
    for (int i = 0; i < 5; ++i)
        colorAnimation[i] = ColorRGBA32(255, 255, 255, alpha[i]);
}

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    transfer.Transfer(colorAnimation[0], "colorAnimation[0]", 0x800);
    transfer.Transfer(colorAnimation[1], "colorAnimation[1]", 0x800);
    transfer.Transfer(colorAnimation[2], "colorAnimation[2]", 0x800);
    transfer.Transfer(colorAnimation[3], "colorAnimation[3]", 0x800);
    transfer.Transfer(colorAnimation[4], "colorAnimation[4]", 0x800);
    transfer.Transfer(worldRotationAxis, "worldRotationAxis");
    transfer.Transfer(localRotationAxis, "localRotationAxis");
    transfer.Transfer(sizeGrow, "sizeGrow", 0x800);
    transfer.Transfer(rndForce, "rndForce", 0x800);
    transfer.Transfer(force, "force", 0x800);
    transfer.Transfer(damping, "damping", 0x800);
    transfer.Transfer(stopSimulation, "stopSimulation", 1);
    // A state of 2 survives a reload of the same object.
    bool autodestruct = m_AutodestructState != 0;
    transfer.Transfer(autodestruct, "autodestruct");
    // Going through the setter rather than assigning 1 is what keeps a state of 2.
    if constexpr (TransferFunction::IsReading())
        SetAutodestruct(autodestruct);
}

bool ParticleAnimator::ShouldAutoDestruct(const ParticleFrameInfo& info) const
{
    // Callers must check that no particles are left; this looks only at the state, the world and
    // the emit flags.
    if (m_AutodestructState == 0 || !IsWorldPlaying())
        return false;
    if (m_AutodestructState == 2)
        return true;
    // State 1 means no particle has been seen yet, so the system counts as finished only after
    // emission has run and been switched off.
    if (!info.emittedOnce)
        return false;
    return !info.emittingNow;
}

void ParticleAnimator::AnimateParticles(ParticleArray& particles, ParticleFrameInfo& info, float dt)
{
    if (particles.empty())
    {
        // The emitter goes on using this game object after the call returns, so the destruction is
        // handed to the delayed call manager.
        if (ShouldAutoDestruct(info) && GetDelayedCallManagerPtr() != nullptr)
            DestroyObjectDelayed(GetGameObjectPtr(), -100.0F);
        return;
    }
    // Set before the stopSimulation test, so a frozen system still records that it had particles.
    if (m_AutodestructState == 1)
        m_AutodestructState = 2;
    if (stopSimulation)
        return;
    info.bounds = BoundsMinMax();
    StepParticles(particles, info, dt);
    // Every particle grows at most by (1 + sizeGrow) per second of its
    // life; the sum alone under-sizes grown particles, which the culler
    // then drops while they are still on screen.
    const float grown = std::pow(sizeGrow + 1.0F, info.lifeMax);
    const float sum = info.emitSizeMax + grown;
    // Neither bound covers all sizes. With sizeGrow 1 and a life of 3, grown is 8: an emit size of
    // 0.1 gives sum 8.1 and product 0.8, an emit size of 10 gives 18 and 80. The larger is used.
    const float largest = info.emitSizeMax * grown;
    info.drawSizeMax = largest > sum ? largest : sum;
}

void ParticleAnimator::StepParticles(ParticleArray& particles, ParticleFrameInfo& info, float dt)
{
    const Vector3f f = force * dt;
    Vector3f axis;
    Vexel::GameObject* go = GetGameObjectPtr();
    Transform* transform = go ? go->QueryComponent<Transform>() : nullptr;
    // Both axes are brought into the space the particles live in: world space turns the local axis
    // outwards, local space turns the world axis inwards.
    if (info.worldSpace)
        axis = (worldRotationAxis + (transform ? transform->TransformDirection(localRotationAxis) : localRotationAxis)) * dt;
    else
        axis = ((transform ? transform->InverseTransformDirection(worldRotationAxis) : worldRotationAxis) + localRotationAxis) * dt;
    // Raising to the power dt makes damping a factor per second: at 0.5, two steps of half a
    // second slow a particle as much as one step of a second. Growth works the same way.
    const float damp = powf(damping, dt);
    const Vector3f r = rndForce * dt;
    ColorRGBA32 keys[5];
    // Reversed because the lookup runs on remaining energy, which falls: keys[4] is the colour at
    // birth and keys[0] the colour at death.
    for (int i = 0; i < 5; ++i)
        keys[i] = colorAnimation[4 - i];
    const float grow = powf(sizeGrow + 1.0F, dt);
    const float tMax = 4.0F - 1e-5F;
    Rand& rand = GetParticleAnimatorRand();

    size_t count = particles.size();
    for (size_t i = 0; i < count;)
    {
        Particle& p = particles[i];
        p.energy -= dt;
        if (p.energy <= 0.0F)
        {
            // The last particle fills the gap and i stays put, so the moved one is aged in the
            // next pass. Removal is cheap but does not keep the order.
            p = particles[count - 1];
            particles.pop_back();
            --count;
            continue;
        }
        if (m_DoesAnimateColor)
        {
            float t = p.energy * 4.0F / p.startEnergy;
            // Keeps j at 3 or less, so keys[j + 1] exists. New particles carry slightly more
            // energy than startEnergy, and a startEnergy of 0 makes t infinite; both end up here.
            // Halfway through a life of 3, t is 2 and the colour is exactly keys[2].
            if (t > tMax)
                t = tMax;
            const unsigned j = t > 0.0F ? unsigned(t) : 0U;
            const float frac = (t - float(j)) * 255.0F + 0.5F;
            const int s = frac > 0.0F ? int(unsigned(frac)) : 0;
            p.color = LerpColorRGBA32(keys[j], keys[j + 1], s > 255 ? 255 : s);
        }
        // Damping comes before the force, so this step's push is not damped, and the position
        // below moves with the updated velocity.
        p.velocity = p.velocity * damp + f;
        p.velocity = p.velocity + RandInBox(rand, r);
        p.velocity = p.velocity + Cross(axis, p.velocity);
        p.position = p.position + p.velocity * dt;
        p.size *= grow;
        info.bounds.Encapsulate(p.position);
        p.rotation += dt * p.angularVelocity;
        ++i;
    }
}
