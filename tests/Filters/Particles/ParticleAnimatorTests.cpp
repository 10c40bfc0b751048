/*
 * Checks what one animator step does to particles: ageing, removal, colour, damping, force, growth
 * and spin, and when a finished system destroys itself. Most tests pass a hand-made array to
 * AnimateParticles, with a ParticleFrameInfo that brings in limits and emission state and takes
 * back bounds and the largest drawn size. The last test runs a real emitter and the delayed calls
 * instead.
 */
#include "tests/Filters/Particles/ParticleTestSupport.h"

inline namespace particle_animator_tests
{
    struct Animator : ParticleFixture
    {
        ParticleAnimator* animator = nullptr;
        ParticleFrameInfo info;

        Animator()
        {
            animator = Get<ParticleAnimator>(Make("Animated", {"ParticleAnimator"}));
            info.worldSpace = true;
        }

        static Particle At(float energy, float startEnergy, const Vector3f& velocity = Vector3f(0, 0, 0))
        {
            // The braces zero the fields not set below, such as position, rotation and spin, so
            // the results depend only on the values a test gives.
            Particle p{};
            p.size = 1.0F;
            p.energy = energy;
            p.startEnergy = startEnergy;
            p.velocity = velocity;
            p.color = ColorRGBA32(255, 255, 255, 255);
            return p;
        }
    };
}

TEST_F(Animator, DefaultRampOverLife)
{
    // (energy left after a step of 0.25, alpha); the newborn carries one
    // frame and 0.001 over its start energy.
    const struct
    {
        float energy;
        int alpha;
    } cases[] = {{4.0F + 0.001F, 10}, {3.0F, 180}, {2.0F, 255}, {1.0F, 180}, {1e-6F, 10}};
    for (const auto& c : cases)
    {
        // The step takes 0.25 off again, so the particle is coloured at exactly the energy in the
        // table. The last case keeps a sliver above zero and so stays alive.
        ParticleArray particles{At(c.energy + 0.25F, 4.0F)};
        animator->AnimateParticles(particles, info, 0.25F);
        ASSERT_EQ(1U, particles.size());
        EXPECT_EQ(c.alpha, particles[0].color.a) << c.energy;
        EXPECT_EQ(255, particles[0].color.r);
    }
    // A weight of 0 must give the first colour back unchanged.
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40).GetUInt32(), LerpColorRGBA32(ColorRGBA32(10, 20, 30, 40), ColorRGBA32(0, 0, 0, 0), 0).GetUInt32());
    // Floor, not truncation: 255 + floor(-255 * 255 / 256) is 0.
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0).GetUInt32(), LerpColorRGBA32(ColorRGBA32(255, 255, 255, 255), ColorRGBA32(0, 0, 0, 0), 255).GetUInt32());
}

TEST_F(Animator, ZeroEnergyDiesAndTheLastTakesItsPlace)
{
    // The first and last particles both reach exactly 0, which counts as dead. The last one moves
    // into slot 0 and has to be examined there too, or it would survive.
    ParticleArray particles{At(0.5F, 1.0F), At(2.0F, 4.0F), At(0.5F, 1.0F)};
    particles[1].position = Vector3f(7, 0, 0);
    animator->AnimateParticles(particles, info, 0.5F);
    ASSERT_EQ(1U, particles.size());
    EXPECT_EQ(7.0F, particles[0].position.x);
    EXPECT_EQ(1.5F, particles[0].energy);
}

TEST_F(Animator, DampingHalvesSpeedEachSecondAtAnyStep)
{
    // The value is the share of speed left after one second: over two seconds 8 becomes 8 * 0.5 *
    // 0.5 = 2, whatever the step.
    animator->damping = 0.5F;
    for (float dt : {0.5F, 0.1F, 0.02F})
    {
        ParticleArray particles{At(100.0F, 100.0F, Vector3f(8, 0, 0))};
        // Adding 0.5 rounds to the nearest count, so a quotient just under 20 does not lose a
        // step.
        const int steps = int(2.0F / dt + 0.5F);
        for (int i = 0; i < steps; ++i)
            animator->AnimateParticles(particles, info, dt);
        EXPECT_NEAR(2.0F, particles[0].velocity.x, 1e-3F) << dt;
    }
}

TEST_F(Animator, ForceGrowthSpinAndStop)
{
    animator->force = Vector3f(0, -10, 0);
    animator->sizeGrow = 1.0F;
    info.emitSizeMax = 2.0F;
    info.lifeMax = 3.0F;
    ParticleArray particles{At(10.0F, 10.0F)};
    particles[0].angularVelocity = 2.0F;
    animator->AnimateParticles(particles, info, 0.5F);
    EXPECT_EQ(-5.0F, particles[0].velocity.y);
    // The position moves with the velocity already changed by the force: -5 * 0.5 = -2.5. Moving
    // first would have left it at 0.
    EXPECT_EQ(-2.5F, particles[0].position.y);
    // Growth is compounded over time: (1 + 1) to the power 0.5 is about 1.414.
    EXPECT_NEAR(1.41421354F, particles[0].size, 1e-6F);
    EXPECT_EQ(1.0F, particles[0].rotation);
    EXPECT_EQ(-2.5F, info.bounds.m_Min.y);
    // Grown particles must fit: 2 x 2^3 = 16 beats the old sum 2 + 8.
    EXPECT_EQ(16.0F, info.drawSizeMax);

    animator->stopSimulation = true;
    const Particle before = particles[0];
    animator->AnimateParticles(particles, info, 0.5F);
    EXPECT_EQ(before.energy, particles[0].energy);
    EXPECT_EQ(before.position, particles[0].position);
}

TEST_F(Animator, AutodestructStatesAndTheDestroy)
{
    // Destruction needs all of this: the option switched on, at least one emission, and no
    // emission going on now. The checks below add these one at a time.
    EXPECT_FALSE(animator->ShouldAutoDestruct(info));
    animator->SetAutodestruct(true);
    EXPECT_EQ(1, animator->GetAutodestructState());
    EXPECT_FALSE(animator->ShouldAutoDestruct(info)); // never emitted
    info.emittedOnce = true;
    info.emittingNow = true;
    EXPECT_FALSE(animator->ShouldAutoDestruct(info));
    info.emittingNow = false;
    EXPECT_TRUE(animator->ShouldAutoDestruct(info));

    // A one-shot system: the burst, its death, then its game object goes.
    const int listed = ParticleEmitter::GetListedEmitterCount();
    Vexel::GameObject* go = Make("Burst", {"EllipsoidParticleEmitter", "ParticleAnimator"});
    EllipsoidParticleEmitter* e = Get<EllipsoidParticleEmitter>(go);
    e->m_OneShot = true;
    e->minEmission = e->maxEmission = 5.0F;
    // A life of 0.25 ends well within the five further steps of 0.1.
    e->minEnergy = e->maxEnergy = 0.25F;
    Get<ParticleAnimator>(go)->SetAutodestruct(true);
    // The IDs are taken now because the pointers cannot be used once the objects are gone.
    const SInt32 id = go->GetInstanceID();
    const SInt32 emitterID = e->GetInstanceID();
    e->StepSystem(0.1F);
    EXPECT_EQ(5U, e->GetParticles().size());
    // The state moves from 1 to 2 once the system has emitted.
    EXPECT_EQ(2, Get<ParticleAnimator>(go)->GetAutodestructState());
    for (int i = 0; i < 5; ++i)
        e->StepSystem(0.1F);
    EXPECT_TRUE(e->GetParticles().empty()); // and no second burst
    // The game object is destroyed by a delayed call and not inside the step, which is why the
    // emitter could still be read above.
    calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(nullptr, FindObjectByInstanceID(id));
    // Its components go with it: an emitter left behind stays in the list
    // every step walks, holding the freed object.
    EXPECT_EQ(nullptr, FindObjectByInstanceID(emitterID));
    EXPECT_EQ(listed, ParticleEmitter::GetListedEmitterCount());
}
