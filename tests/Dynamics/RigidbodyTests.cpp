/*
 * Checks how a Rigidbody keeps its transform and its kit actor in agreement and how it passes on
 * forces, flags, mass and activation. Tests change the component or its transform, then read the
 * result from the body or directly from the actor. Many switch gravity off so that the velocity
 * they read comes from the tested call alone. A force with an immediate effect is checked without
 * a step, while ConstantForce needs the fixed behaviours updated before each simulation step.
 */
#include <gtest/gtest.h>

#include "Runtime/Dynamics/ConstantForce.h"
#include "tests/Dynamics/PhysicsTestSupport.h"

#include <cmath>

namespace
{
    struct PhysicsRigidbody : PhysicsFixture, ::testing::Test
    {
    };

    Transform& TransformOf(Rigidbody& body) { return *body.GetGameObject().QueryComponent<Transform>(); }
}

TEST_F(PhysicsRigidbody, TransformMovedKinematicIsNotWrittenBackUntilMovePosition)
{
    GetPhysicsScene()->SetGravity(Vector3f(0, 0, 0));
    Rigidbody* body = Ball(Vector3f(0, 0, 0));
    body->SetIsKinematic(true);
    TransformOf(*body).SetWorldPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(body->IsMovedByTransform());
    // A script parks the transform elsewhere; the step must leave it there.
    Steps(1);
    // The body is not told of this move and still stands at x = 1, so a write back would show as 1
    // instead of 7.
    TransformOf(*body).SetWorldPositionWithoutNotification(Vector3f(7, 0, 0));
    Steps(1);
    EXPECT_EQ(TransformOf(*body).GetWorldPosition(), Vector3f(7, 0, 0));
    // MovePosition gives the lead back to the simulation, so the next step writes the transform
    // again and brings it to x = 2.
    body->MovePosition(Vector3f(2, 0, 0));
    EXPECT_FALSE(body->IsMovedByTransform());
    Steps(1);
    EXPECT_NEAR(TransformOf(*body).GetWorldPosition().x, 2.0F, 1e-5F);
}

TEST_F(PhysicsRigidbody, DynamicBodyMovedByItsTransformIsTeleported)
{
    Rigidbody* body = Ball(Vector3f(0, 0, 0));
    body->SetInterpolation(kInterpolate);
    // One step first makes the node fresh, so the stale mark checked below must come from moving
    // the transform.
    Steps(1);
    ASSERT_NE(body->GetInterpolationInfo(), nullptr);
    EXPECT_FALSE(body->GetInterpolationInfo()->stale);
    TransformOf(*body).SetWorldPosition(Vector3f(3, 4, 5));
    EXPECT_EQ(body->GetPosition(), Vector3f(3, 4, 5));
    EXPECT_TRUE(body->GetInterpolationInfo()->stale);
}

TEST_F(PhysicsRigidbody, ExplosionForces)
{
    GetPhysicsScene()->SetGravity(Vector3f(0, 0, 0));
    struct Case
    {
        const char* name;
        Vector3f explosion;
        float radius;
        float upwards;
        // Points from the explosion to the nearest point of the ball's box. In the upwards case
        // the explosion is lowered by 1 to (-2.5, -1, 0) and the nearest point is (-0.5, -0.5, 0),
        // which gives (2, 0.5, 0).
        Vector3f expectedDirection;
        // The share of the force left, 1 - distance / radius and not below 0, with the distance
        // measured to the box. From x = -2.5 to -0.5 it is 2, so a radius of 4 leaves 0.5; from
        // -10.5 it is 10, which leaves nothing.
        float expectedFalloff;
    };
    // The ball: radius 0.5 at (0, 0, 0), its box from -0.5 to 0.5.
    const Case cases[] = {
        {"radius 0: full force at any distance", Vector3f(-10.5F, 0, 0), 0.0F, 0.0F, Vector3f(1, 0, 0), 1.0F},
        {"half way to the radius", Vector3f(-2.5F, 0, 0), 4.0F, 0.0F, Vector3f(1, 0, 0), 0.5F},
        {"beyond the radius", Vector3f(-10.5F, 0, 0), 4.0F, 0.0F, Vector3f(1, 0, 0), 0.0F},
        {"inside the bounds: full force from the point", Vector3f(0.25F, 0, 0), 4.0F, 0.0F, Vector3f(0, 1, 0), 1.0F},
        {"upwards modifier keeps the true distance", Vector3f(-2.5F, 0, 0), 4.0F, 1.0F,
         Normalize(Vector3f(2.0F, 0.5F, 0.0F)), 0.5F},
    };
    for (const Case& c : cases)
    {
        // A new ball for each case, so that velocities do not add up. No step runs, so the balls
        // sharing one place do not push each other.
        Rigidbody* body = Ball(Vector3f(0, 0, 0));
        body->SetAngularDrag(0.0F);
        const float mass = body->GetMass();
        body->AddExplosionForce(10.0F, c.explosion, c.radius, c.upwards, kKitImpulse);
        const Vector3f v = body->GetVelocity();
        const Vector3f expected = c.expectedDirection * (10.0F * c.expectedFalloff / mass);
        EXPECT_NEAR(v.x, expected.x, 1e-3F) << c.name;
        EXPECT_NEAR(v.y, expected.y, 1e-3F) << c.name;
        EXPECT_NEAR(v.z, expected.z, 1e-3F) << c.name;
    }
}

TEST_F(PhysicsRigidbody, ConstraintsKeepOnlyTheLockBits)
{
    Rigidbody* body = Ball(Vector3f(0, 0, 0));
    // Of the four bits passed in, 2 and 64 survive; 1 and 128 are dropped and must not reach the
    // actor, where they could change more than its locks.
    body->SetConstraints(1 | 2 | 64 | 128);
    EXPECT_EQ(body->GetConstraints(), 2 | 64);
    EXPECT_EQ(body->GetActor()->GetBodyFlags() & 0xFF, uint32_t(2 | 64));
    EXPECT_FALSE(body->IsKinematic());
}

TEST_F(PhysicsRigidbody, GravityOnWakesAndOffDoesNot)
{
    Rigidbody* body = Ball(Vector3f(0, 0, 0));
    // The kit's flag is the opposite of the setting: it is set when gravity is off. A sleeping
    // body has to wake when gravity returns, or it would stay hanging where it is.
    body->GetActor()->PutToSleep();
    body->SetUseGravity(false);
    EXPECT_TRUE(body->IsSleeping());
    EXPECT_TRUE(body->GetActor()->ReadBodyFlag(kKitBodyDisableGravity));
    body->SetUseGravity(true);
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_FALSE(body->GetActor()->ReadBodyFlag(kKitBodyDisableGravity));
}

TEST_F(PhysicsRigidbody, DeactivationKeepsTheBodyState)
{
    GetPhysicsScene()->SetGravity(Vector3f(0, 0, 0));
    Rigidbody* body = Ball(Vector3f(0, 0, 0));
    body->SetVelocity(Vector3f(1, 2, 3));
    body->SetMass(4.0F);
    Vexel::GameObject& go = body->GetGameObject();
    // The body keeps an actor while inactive, but in the inactive scene, so its velocity can be
    // read and carried over. It also leaves the write back list, so steps do not touch its
    // transform until activation lists it again.
    go.Deactivate(0);
    EXPECT_FALSE(body->IsSimulated());
    EXPECT_EQ(&body->GetActor()->GetScene(), GetInactivePhysicsScene());
    EXPECT_EQ(body->GetVelocity(), Vector3f(1, 2, 3));
    EXPECT_FALSE(body->GetWriteBackNode().IsInList());
    go.Activate();
    EXPECT_TRUE(body->IsSimulated());
    EXPECT_EQ(&body->GetActor()->GetScene(), GetPhysicsScene());
    EXPECT_EQ(body->GetVelocity(), Vector3f(1, 2, 3));
    EXPECT_TRUE(body->GetWriteBackNode().IsInList());
}

TEST_F(PhysicsRigidbody, AllTriggerBodyGetsItsMassAndUnitInertia)
{
    Rigidbody* body = Ball(Vector3f(0, 0, 0), 0.0F);
    KitShapeDesc trigger;
    trigger.type = kKitBoxShape;
    trigger.boxHalfExtents = Vector3f(1, 2, 3);
    // Off centre and uneven on purpose: if the trigger counted towards the mass, the centre would
    // move to x = 4 and the inertia would differ between the axes.
    trigger.localPose.position = Vector3f(4, 0, 0);
    trigger.flags = kKitShapeTrigger;
    body->GetActor()->CreateShape(trigger);
    body->SetMass(3.0F);
    EXPECT_EQ(body->GetMass(), 3.0F);
    EXPECT_EQ(body->GetActor()->GetMassSpaceInertiaTensor(), Vector3f(1, 1, 1));
    EXPECT_EQ(body->GetActor()->GetCMassLocalPose().position, Vector3f(0, 0, 0));
    EXPECT_EQ(body->GetWorldCenterOfMass(), Vector3f(0, 0, 0));
}

TEST_F(PhysicsRigidbody, ForcesSkipKinematicBodies)
{
    GetPhysicsScene()->SetGravity(Vector3f(0, 0, 0));
    Rigidbody* body = Ball(Vector3f(0, 0, 0));
    body->SetIsKinematic(true);
    body->AddForce(Vector3f(100, 0, 0), kKitImpulse);
    body->AddExplosionForce(100, Vector3f(-1, 0, 0), 0, 0, kKitImpulse);
    EXPECT_EQ(body->GetVelocity(), Vector3f());
    body->SetIsKinematic(false);
    // A velocity change ignores the mass, so exactly 2 is expected. Anything more would mean the
    // earlier pushes had been kept while the body was kinematic.
    body->AddForce(Vector3f(2, 0, 0), kKitVelocityChange);
    EXPECT_NEAR(body->GetVelocity().x, 2.0F, 1e-5F);
}

TEST_F(PhysicsRigidbody, ActorGroupFollowsTheHandledMessages)
{
    Rigidbody* plain = Ball(Vector3f(0, 0, 0));
    EXPECT_EQ(plain->GetActor()->GetGroup(), 0);
    // The mask picks the group: 0 gives group 0, 2 gives 1 and 3 gives 2. The probe supports 1 | 2
    // = 3, so its body lands in group 2 without a call from here.
    plain->SupportedMessagesDidChange(2);
    EXPECT_EQ(plain->GetActor()->GetGroup(), 1);
    plain->SupportedMessagesDidChange(3);
    EXPECT_EQ(plain->GetActor()->GetGroup(), 2);
    Rigidbody* probed = Ball(Vector3f(5, 0, 0), 0.5F, true);
    EXPECT_EQ(probed->GetActor()->GetGroup(), 2);
}

TEST_F(PhysicsRigidbody, ConstantForcePushesEveryFixedStepUnlessKinematic)
{
    GetPhysicsScene()->SetGravity(Vector3f(0, 0, 0));
    Rigidbody* body = Ball(Vector3f(0, 0, 0));
    body->SetAngularDrag(0.0F);
    ConstantForce* push = static_cast<ConstantForce*>(AddComponent(body->GetGameObject(), ClassID_ConstantForce));
    ASSERT_NE(push, nullptr);
    push->m_Force = Vector3f(2, 0, 0);
    push->m_RelativeForce = Vector3f(0, 0, 1);
    push->m_Torque = Vector3f(0, 1, 0);
    const float mass = body->GetMass();
    for (int i = 0; i < 3; ++i)
    {
        // The behaviours push first and the step then uses up the force. Three rounds of 0.02 s
        // with a force of 2 add 0.12 / mass along x.
        GetFixedBehaviourManager().Update();
        manager->FixedStep();
    }
    // The relative force turns a little with the torque's spin.
    EXPECT_NEAR(body->GetVelocity().x, 3 * 0.02F * 2.0F / mass, 1e-3F);
    EXPECT_NEAR(body->GetVelocity().z, 3 * 0.02F * 1.0F / mass, 1e-3F);
    EXPECT_GT(body->GetAngularVelocity().y, 0.0F);

    body->SetIsKinematic(true);
    // Clears the speed gained so far, so any velocity seen after the next round would have to come
    // from a push.
    body->GetActor()->SetLinearVelocity(Vector3f());
    GetFixedBehaviourManager().Update();
    manager->FixedStep();
    EXPECT_EQ(body->GetVelocity(), Vector3f());

    // Disabled, it leaves the fixed-step list.
    body->SetIsKinematic(false);
    push->SetEnabled(false);
    GetFixedBehaviourManager().Update();
    manager->FixedStep();
    EXPECT_EQ(body->GetVelocity(), Vector3f());
}
