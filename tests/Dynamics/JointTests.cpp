/*
 * Runs hinge joints in a physics scene and checks what arrives in the kit. Settings go in through
 * the component's setters; results come out by saving the kit joint back into a description, or by
 * stepping the scene and looking at positions, velocities and messages. Releasing the kit joint
 * and then waking the component up builds it again from its fields, which the tests on connected
 * bodies and anchors use to read a fresh description.
 */
#include <gtest/gtest.h>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "tests/Dynamics/PhysicsTestSupport.h"

#include <limits>

inline namespace joint_tests
{
    struct PhysicsHinge : PhysicsFixture, ::testing::Test
    {
        Vexel::HingeJoint* Hinge(Rigidbody* body)
        {
            return static_cast<Vexel::HingeJoint*>(AddComponent(body->GetGameObject(), ClassID_HingeJoint));
        }
        // Without a kit joint this gives back a default description, so a check on it does not
        // prove that a joint exists.
        KitRevoluteJointDesc Saved(Vexel::Joint* joint)
        {
            KitRevoluteJointDesc desc;
            if (joint->GetKitJoint())
                joint->GetKitJoint()->SaveToDesc(desc);
            return desc;
        }
    };
}

TEST_F(PhysicsHinge, SettingsReachTheKitInRadiansWithLimitEndsInOrder)
{
    Rigidbody* body = Ball(Vector3f(0, 2, 0));
    Vexel::HingeJoint* hinge = Hinge(body);
    ASSERT_NE(hinge->GetKitJoint(), nullptr);
    JointMotor motor;
    motor.targetVelocity = 180.0F;
    motor.force = 50.0F;
    motor.freeSpin = 1;
    hinge->SetMotor(motor);
    JointLimits limits;
    // The limits come in swapped. The lower end must arrive as -30 degrees, which is -pi / 6, with
    // the bounce of 0.75 given beside it, and the upper end as pi / 6 with 0.25.
    limits.min = 30.0F;
    limits.max = -30.0F;
    limits.minBounce = 0.25F;
    limits.maxBounce = 0.75F;
    hinge->SetLimits(limits);
    JointSpring spring;
    spring.spring = 4.0F;
    spring.damper = 0.5F;
    spring.targetPosition = 90.0F;
    hinge->SetSpring(spring);
    hinge->SetUseMotor(true);
    hinge->SetUseLimits(true);
    KitRevoluteJointDesc desc = Saved(hinge);
    EXPECT_EQ(desc.motor.velTarget, 3.1415927F);
    EXPECT_EQ(desc.motor.maxForce, 50.0F);
    EXPECT_TRUE(desc.motor.freeSpin);
    // Ends given the wrong way round trade places whole.
    EXPECT_FLOAT_EQ(desc.limitLow.value, -3.1415927F / 6.0F);
    EXPECT_EQ(desc.limitLow.restitution, 0.75F);
    EXPECT_FLOAT_EQ(desc.limitHigh.value, 3.1415927F / 6.0F);
    EXPECT_EQ(desc.limitHigh.restitution, 0.25F);
    EXPECT_EQ(desc.limitLow.hardness, 0.0F);
    EXPECT_FLOAT_EQ(desc.spring.targetValue, 3.1415927F / 2.0F);
    // The spring's values are already in the description though its flag is not set yet: values
    // and flags travel separately.
    EXPECT_EQ(desc.flags, uint32_t(kKitRevoluteLimitEnabled | kKitRevoluteMotorEnabled));
    hinge->SetUseSpring(true);
    hinge->SetUseLimits(false);
    EXPECT_EQ(Saved(hinge).flags, uint32_t(kKitRevoluteMotorEnabled | kKitRevoluteSpringEnabled));
    // Infinite limits reach the kit as the largest float: never exceeded.
    EXPECT_EQ(hinge->GetBreakForce(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Saved(hinge).maxForce, std::numeric_limits<float>::max());
    EXPECT_EQ(Saved(hinge).maxTorque, std::numeric_limits<float>::max());
    EXPECT_EQ(Saved(hinge).userData, static_cast<Object*>(hinge));
}

TEST_F(PhysicsHinge, MotorTurnsTheBodyAndAnInfiniteLimitNeverBreaks)
{
    Rigidbody* body = Ball(Vector3f(0, 2, 0), 0.5F, true);
    Vexel::HingeJoint* hinge = Hinge(body);
    hinge->SetAnchor(Vector3f(0, 1, 0)); // hanging one unit below the anchor
    JointMotor motor;
    motor.targetVelocity = 90.0F;
    motor.force = 1000.0F;
    hinge->SetMotor(motor);
    hinge->SetUseMotor(true);
    Steps(50);
    ASSERT_NE(FindObjectByInstanceID(hinge->GetInstanceID()), nullptr);
    EXPECT_NEAR(hinge->GetKitJoint()->GetVelocity(), 3.1415927F / 2.0F, 0.05F);
    // The ball keeps its distance from the anchor at (0, 3, 0).
    EXPECT_NEAR(Magnitude(body->GetPosition() - Vector3f(0, 3, 0)), 1.0F, 0.02F);
    // No break limit was set, so the default of infinity holds; reaching the end of the list means
    // no break was reported.
    EXPECT_TRUE(std::find(body->GetGameObject().QueryComponent<CollisionProbe>()->seen.begin(),
                          body->GetGameObject().QueryComponent<CollisionProbe>()->seen.end(),
                          "JointBreak1") == body->GetGameObject().QueryComponent<CollisionProbe>()->seen.end());
}

TEST_F(PhysicsHinge, BreakSendsOnJointBreakThenDestroysTheJoint)
{
    Rigidbody* body = Ball(Vector3f(0, 2, 0), 0.5F, true);
    Vexel::HingeJoint* hinge = Hinge(body);
    // Taken before the step, because the pointer dangles once the break has destroyed the joint.
    const int id = hinge->GetInstanceID();
    // With no connected body the hinge holds the ball to the world and carries its whole weight,
    // so a limit of 1 gives way in the first step.
    hinge->SetBreakForce(1.0F); // the weight is about 10
    Steps(1);
    EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
    EXPECT_EQ(GetPhysicsScene()->GetNbJoints(), 0);
    const std::vector<std::string>& seen = body->GetGameObject().QueryComponent<CollisionProbe>()->seen;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "JointBreak1");
    EXPECT_EQ(body->GetGameObject().QueryComponent<Vexel::Joint>(), nullptr);
}

TEST_F(PhysicsHinge, OwnBodyAsConnectedBindsToTheWorld)
{
    Rigidbody* body = Ball(Vector3f(0, 2, 0));
    Rigidbody* other = Ball(Vector3f(3, 2, 0));
    Vexel::HingeJoint* hinge = Hinge(body);
    hinge->SetConnectedBody(other);
    hinge->ReleaseKitJoint();
    hinge->WakeUp(0);
    EXPECT_EQ(Saved(hinge).actors[1], other->GetActor());
    hinge->SetConnectedBody(body);
    // A joint cannot connect a body to itself: the consistency check clears the field, and the
    // wake-up then binds to the world, which the kit shows as a null second actor.
    hinge->CheckConsistency();
    EXPECT_EQ(hinge->GetConnectedBody(), nullptr);
    hinge->WakeUp(0);
    EXPECT_EQ(Saved(hinge).actors[0], body->GetActor());
    EXPECT_EQ(Saved(hinge).actors[1], nullptr);

    // A connected body on an inactive game object is not used either.
    hinge->SetConnectedBody(other);
    other->GetGameObject().Deactivate(0);
    hinge->ReleaseKitJoint();
    hinge->WakeUp(0);
    // With the world as the second side, the default anchor at the ball's centre reads (0, 2, 0).
    // Measured from the other body at (3, 2, 0) it would be (-3, 0, 0).
    EXPECT_EQ(Saved(hinge).actors[1], nullptr);
    // Its frames are the world's then, not the unused body's.
    EXPECT_EQ(Saved(hinge).localAnchor[1], Vector3f(0, 2, 0));
    // Deactivation releases the kit joint.
    body->GetGameObject().Deactivate(0);
    EXPECT_EQ(hinge->GetKitJoint(), nullptr);
    EXPECT_EQ(GetPhysicsScene()->GetNbJoints(), 0);
}

TEST_F(PhysicsHinge, AxisChangeKeepsTheAnchorsAndAnchorChangeTheAxes)
{
    GetPhysicsScene()->SetGravity(Vector3f(0, 0, 0));
    Rigidbody* body = Ball(Vector3f(0, 2, 0));
    Rigidbody* other = Ball(Vector3f(2, 2, 0));
    Vexel::HingeJoint* hinge = Hinge(body);
    hinge->SetConnectedBody(other);
    hinge->SetAnchor(Vector3f(1, 0, 0));
    hinge->ReleaseKitJoint();
    hinge->WakeUp(0);
    const KitRevoluteJointDesc before = Saved(hinge);
    EXPECT_EQ(before.localAnchor[0], Vector3f(1, 0, 0));
    // The anchor is at (0, 2, 0) + (1, 0, 0) = (1, 2, 0) in the world, which seen from (2, 2, 0)
    // is (-1, 0, 0).
    EXPECT_EQ(before.localAnchor[1], Vector3f(-1, 0, 0));
    // The bodies turn; the rest pose stays in the joint.
    body->GetGameObject().QueryComponent<Transform>()->SetWorldRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5F));
    hinge->SetAxis(Vector3f(0, 0, 1));
    const KitRevoluteJointDesc after = Saved(hinge);
    EXPECT_EQ(after.localAnchor[0], before.localAnchor[0]);
    // Worked out afresh from the turned body, this anchor would be about (-1.12, 0, -0.48), so
    // equality shows that the earlier one was kept.
    EXPECT_EQ(after.localAnchor[1], before.localAnchor[1]);
    EXPECT_NEAR(after.localAxis[0].z, 1.0F, 1e-5F);
    // The other body's frame sees the turned own axis.
    EXPECT_NEAR(Magnitude(after.localAxis[1] - RotateVectorByQuat(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5F), Vector3f(0, 0, 1))),
                0.0F, 1e-5F);
    hinge->SetAnchor(Vector3f(0, 1, 0));
    const KitRevoluteJointDesc moved = Saved(hinge);
    EXPECT_EQ(moved.localAxis[0], after.localAxis[0]);
    EXPECT_NEAR(moved.localAnchor[0].y, 1.0F, 1e-5F);

    // A zero axis stands for X.
    Vector3f anchor, axis, normal;
    hinge->SetAxis(Vector3f(0, 0, 0));
    // The body's own X axis turned by 0.5 radians is about (0.88, 0, -0.48) in the world. The
    // normal has to be at right angles to it even though the axis was given as zero.
    hinge->CalculateWorldFrame(anchor, axis, normal);
    EXPECT_NEAR(Magnitude(axis - RotateVectorByQuat(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5F), Vector3f(1, 0, 0))), 0.0F, 1e-5F);
    EXPECT_NEAR(Dot(axis, normal), 0.0F, 1e-5F);
}
