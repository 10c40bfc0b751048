#include "tests/Filters/Particles/ParticleTestSupport.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"

inline namespace world_particle_collider_tests
{
    // A wall whose face is the plane x = 1.5, and a collider game object.
    struct ParticleCollider : ParticleFixture
    {
        Vexel::GameObject* wall = nullptr;
        Vexel::GameObject* go = nullptr;
        WorldParticleCollider* collider = nullptr;
        ParticleFrameInfo info;
        std::vector<ParticleCollisionMessage> messages;

        ParticleCollider()
        {
            wall = Wall(Vector3f(2, 0, 0), Vector3f(1, 4, 4));
            go = Make("Sparks", {"WorldParticleCollider"});
            collider = Get<WorldParticleCollider>(go);
            info.worldSpace = true;
        }

        static Particle Moving(const Vector3f& position, const Vector3f& velocity, float size = 0.4F)
        {
            Particle p{};
            p.position = position;
            p.velocity = velocity;
            p.size = size;
            p.energy = p.startEnergy = 5.0F;
            return p;
        }
    };
}

TEST_F(ParticleCollider, OneShortOfAWallHitsAndEndsOffIt)
{
    // Moved from 1.3 to 1.4 this step; half its size reaches past the face.
    ParticleArray particles{Moving(Vector3f(1.4F, 0, 0), Vector3f(1, 0, 0))};
    // At rest inside the wall: never cast, so never moved.
    particles.push_back(Moving(Vector3f(2, 0, 0), Vector3f(0, 0, 0)));
    collider->CollideParticles(particles, info, 0.1F, messages);
    ASSERT_EQ(2U, particles.size());
    EXPECT_NEAR(1.5F - 0.51F * 0.4F, particles[0].position.x, 1e-5F);
    EXPECT_NEAR(-0.5F, particles[0].velocity.x, 1e-5F);
    EXPECT_EQ(Vector3f(2, 0, 0), particles[1].position);
    EXPECT_NEAR(1.5F - 0.51F * 0.4F, info.bounds.m_Max.x, 1e-5F);
    EXPECT_TRUE(messages.empty()); // not asked for

    // Too far short: no hit.
    ParticleArray far{Moving(Vector3f(1.0F, 0, 0), Vector3f(1, 0, 0))};
    collider->CollideParticles(far, info, 0.1F, messages);
    EXPECT_EQ(1.0F, far[0].position.x);

    // Nothing hit outside the layer mask.
    collider->m_CollidesWith = 0U;
    ParticleArray masked{Moving(Vector3f(1.4F, 0, 0), Vector3f(1, 0, 0))};
    collider->CollideParticles(masked, info, 0.1F, messages);
    EXPECT_EQ(1.4F, masked[0].position.x);
}

TEST_F(ParticleCollider, BounceZeroKillsOnlyWithAKillSpeed)
{
    collider->m_BounceFactor = 0.0F;
    ParticleArray rests{Moving(Vector3f(1.4F, 0, 0), Vector3f(1, 0, 0))};
    collider->CollideParticles(rests, info, 0.1F, messages);
    ASSERT_EQ(1U, rests.size());
    EXPECT_EQ(Vector3f(0, 0, 0), rests[0].velocity); // zero is not below zero

    collider->m_MinKillVelocity = 0.1F;
    ParticleArray dies{Moving(Vector3f(1.4F, 0, 0), Vector3f(1, 0, 0))};
    collider->CollideParticles(dies, info, 0.1F, messages);
    EXPECT_TRUE(dies.empty());

    collider->m_MinKillVelocity = 0.0F;
    collider->m_BounceFactor = 1.0F;
    collider->m_CollisionEnergyLoss = 5.0F;
    ParticleArray spent{Moving(Vector3f(1.4F, 0, 0), Vector3f(1, 0, 0))};
    collider->CollideParticles(spent, info, 0.1F, messages);
    EXPECT_TRUE(spent.empty());
}

TEST_F(ParticleCollider, LocalSpaceBouncesInWorldCoordinates)
{
    // The emitter's frame is turned a quarter about y and moved: the
    // particle's local +z is world +x.
    Transform* t = go->QueryComponent<Transform>();
    t->SetWorldPosition(Vector3f(1, 0, 0));
    t->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964F));
    info.worldSpace = false;
    ParticleArray particles{Moving(Vector3f(0, 0, 0.4F), Vector3f(0, 0, 1))};
    collider->CollideParticles(particles, info, 0.1F, messages);
    const Vector3f world = t->GetLocalToWorldMatrixNoScale().MultiplyPoint3(particles[0].position);
    EXPECT_NEAR(1.5F - 0.51F * 0.4F, world.x, 1e-4F);
    EXPECT_NEAR(-0.5F, particles[0].velocity.z, 1e-4F);
}

TEST_F(ParticleCollider, MessagesReachBothSidesAfterTheStepEvenWhenDying)
{
    AddComponentByName(*go, "ParticleProbe");
    AddComponentByName(*wall, "ParticleProbe");
    go->QueryComponent<Transform>()->SetWorldPosition(Vector3f(1.46F, 0, 0));
    AddComponentByName(*go, "EllipsoidParticleEmitter");
    EllipsoidParticleEmitter* e = Get<EllipsoidParticleEmitter>(go);
    e->m_OneShot = true;
    e->minEmission = e->maxEmission = 3.0F;
    e->m_Ellipsoid = Vector3f(0, 0, 0);
    e->worldVelocity = Vector3f(15, 0, 0);
    collider->m_SendCollisionMessage = true;
    collider->m_MinKillVelocity = 100.0F; // every hitting particle dies

    // The handler runs outside the particle loop: stepping the emitter
    // again from it is safe (its burst's messages come in between).
    int nested = 0;
    Get<ParticleProbe>(go)->onCollision = [&](ParticleProbe&) {
        if (nested++ == 0)
            e->StepSystem(0.1F);
    };
    e->StepSystem(0.1F);
    EXPECT_EQ(std::vector<std::string>(6, "Wall"), Get<ParticleProbe>(go)->seen);
    EXPECT_EQ(std::vector<std::string>(6, "Sparks"), Get<ParticleProbe>(wall)->seen);
    EXPECT_TRUE(e->GetParticles().empty());
}
