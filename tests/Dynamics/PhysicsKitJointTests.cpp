/*
 * Exercises the physics kit's hinge joints and capsule controllers on a bare SDK and scene,
 * without game objects. KitFixture builds the SDK, the scene and a controller manager for each
 * test, and its helpers add bodies and fixed boxes. Joint breaks reach their sink while results
 * are fetched, whereas controller hits reach theirs during Move itself. A controller's actor stays
 * behind until UpdateControllers and a step have run, so a test that looks at the actor or at
 * triggers calls both, in that order.
 */
#include <gtest/gtest.h>

#include "Runtime/Dynamics/Kit/PhysicsKit.h"
#include "Runtime/Dynamics/Kit/PhysicsKitController.h"
#include "tests/Dynamics/KitErrorLog.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

inline namespace physics_kit_joint_tests
{
    // Records each break and answers with release, which decides the joint's fate: true lets the
    // scene release it, false leaves it in the scene in its broken state. The two vectors run in
    // parallel, one entry each per break.
    struct BreakLog : public KitUserNotify
    {
        std::vector<float> impulses;
        std::vector<void*> joints;
        bool release = true;
        bool OnJointBreak(float impulse, void* joint) override
        {
            impulses.push_back(impulse);
            joints.push_back(joint);
            return release;
        }
    };

    // Keeps the statuses in the order they arrive, which is what the enter, stay and leave check
    // relies on.
    struct Triggers : public KitTriggerReport
    {
        std::vector<int> statuses;
        void OnTrigger(PhysicsShape&, PhysicsShape&, int status) override { statuses.push_back(status); }
    };

    // Copies each shape hit, so hits can be examined after Move has returned, and merely counts
    // meetings with other controllers. Both callbacks ask for no further action.
    struct HitLog : public KitControllerHitReport
    {
        std::vector<KitControllerShapeHit> hits;
        int controllerHits = 0;
        int OnShapeHit(const KitControllerShapeHit& hit) override
        {
            hits.push_back(hit);
            return kKitActionNone;
        }
        int OnControllerHit(PhysicsController&, PhysicsController&) override
        {
            ++controllerHits;
            return kKitActionNone;
        }
    };

    const float kPi = 3.1415927F;

    // Owns the SDK, its scene and the controller manager for one test. The logs are members, so
    // they outlive the SDK released in TearDown and can be handed to it by address.
    class KitFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            sdk = CreatePhysicsSDK(kPhysicsKitVersion, &errors);
            ASSERT_NE(sdk, nullptr);
            scene = sdk->CreateScene();
            scene->SetUserNotify(&breaks);
        }
        void TearDown() override
        {
            // Controllers have actors in the scene, so their manager goes before the SDK that
            // holds the scene.
            ReleaseControllerManager(controllers);
            ReleasePhysicsSDK(sdk);
        }

        // Makes a flat box of 1 by 0.2 by 1 with a body. The mass is worked out again once the
        // shape exists: a density of 0 with a total mass makes the given mass hold whatever the
        // volume.
        PhysicsActor* Body(const Vector3f& position, float mass = 1.0F)
        {
            KitBodyDesc body;
            body.mass = mass;
            KitActorDesc desc;
            desc.body = &body;
            desc.globalPose.position = position;
            PhysicsActor* actor = scene->CreateActor(desc);
            KitShapeDesc shape;
            shape.boxHalfExtents = Vector3f(0.5F, 0.1F, 0.5F);
            actor->CreateShape(shape);
            actor->UpdateMassFromShapes(0.0F, mass);
            return actor;
        }
        // Leaves the descriptor's body unset, which makes a fixed actor. The shape is returned
        // rather than the actor, so that a test can turn it into a trigger.
        PhysicsShape* Box(const Vector3f& position, const Vector3f& halfExtents, const Quaternionf& rotation = Quaternionf::identity(),
                          int group = 0)
        {
            KitActorDesc desc;
            desc.globalPose = KitPose(position, rotation);
            PhysicsActor* actor = scene->CreateActor(desc);
            KitShapeDesc shape;
            shape.boxHalfExtents = halfExtents;
            shape.group = group;
            return actor->CreateShape(shape);
        }
        // Fetches after every step, because breaks are reported and broken joints released there.
        void Run(int steps, float dt = 0.02F)
        {
            for (int i = 0; i < steps; ++i)
            {
                scene->Simulate(dt);
                scene->FetchResults();
            }
        }

        KitErrorLog errors;
        BreakLog breaks;
        PhysicsSDK* sdk = nullptr;
        PhysicsScene* scene = nullptr;
        // Made with the fixture, before any scene exists; a scene is named only when a controller
        // is created.
        PhysicsControllerManager* controllers = CreateControllerManager();
    };

    // A hinge on the world about X through the body's centre.
    KitRevoluteJointDesc WorldHinge(PhysicsActor* body, const Vector3f& anchor)
    {
        KitRevoluteJointDesc desc;
        // The second actor stays unset, which ties the hinge to the world, so the second anchor is
        // a world position.
        desc.actors[0] = body;
        desc.localAnchor[0] = Vector3f(0, 0, 0);
        desc.localAnchor[1] = anchor;
        return desc;
    }
}

TEST_F(KitFixture, HingeMotorTurnsTheOwnerAboutItsAxis)
{
    PhysicsActor* body = Body(Vector3f(0, 2, 0));
    KitRevoluteJointDesc desc = WorldHinge(body, Vector3f(0, 2, 0));
    // The target is half a turn per second. After 25 steps of 0.02 s the body has had half a
    // second to reach that speed.
    desc.motor.velTarget = kPi;
    desc.motor.maxForce = 1000.0F;
    desc.flags = kKitRevoluteMotorEnabled;
    PhysicsRevoluteJoint* joint = scene->CreateRevoluteJoint(desc);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(scene->GetNbJoints(), 1);
    Run(25);
    EXPECT_NEAR(joint->GetVelocity(), kPi, 0.05F);
    EXPECT_NEAR(body->GetAngularVelocity().x, kPi, 0.05F);
    EXPECT_NEAR(body->GetAngularVelocity().y, 0.0F, 0.01F);
    // The anchor holds.
    EXPECT_NEAR(Magnitude(body->GetGlobalPose().position - Vector3f(0, 2, 0)), 0.0F, 0.01F);

    // Limits stop the motor at the high end.
    desc.flags = kKitRevoluteMotorEnabled | kKitRevoluteLimitEnabled;
    // The motor would turn about half a circle in the 50 steps that follow, so an angle near 0.5
    // shows that the high limit holds against it.
    desc.limitLow.value = -0.5F;
    desc.limitHigh.value = 0.5F;
    // Stops the body and turns it back before the limits are loaded, so the hinge starts inside
    // its new range.
    body->SetAngularVelocity(Vector3f(0, 0, 0));
    body->SetGlobalOrientation(Quaternionf::identity());
    ASSERT_TRUE(joint->LoadFromDesc(desc));
    Run(50);
    EXPECT_NEAR(joint->GetAngle(), 0.5F, 0.05F);
    KitRevoluteJointDesc saved;
    joint->SaveToDesc(saved);
    EXPECT_EQ(saved.actors[0], body);
    EXPECT_EQ(saved.flags, desc.flags);
}

TEST_F(KitFixture, HingeBreaksAboveItsForceAndIsReleasedWhenTheSinkAgrees)
{
    scene->SetGravity(Vector3f(0, -9.81F, 0));
    PhysicsActor* body = Body(Vector3f(0, 2, 0), 2.0F);
    KitRevoluteJointDesc strong = WorldHinge(body, Vector3f(0, 2, 0));
    // The descriptor's own address serves as a tag, by which the break log tells which joint gave
    // way.
    strong.userData = &strong;
    ASSERT_NE(scene->CreateRevoluteJoint(strong), nullptr);
    Run(20);
    EXPECT_TRUE(breaks.impulses.empty()); // the largest float is never exceeded

    PhysicsActor* other = Body(Vector3f(5, 2, 0), 2.0F);
    KitRevoluteJointDesc weak = WorldHinge(other, Vector3f(5, 2, 0));
    weak.maxForce = 5.0F; // the weight is 19.6
    weak.userData = &weak;
    ASSERT_NE(scene->CreateRevoluteJoint(weak), nullptr);
    // Steps by hand instead of through Run, to look between the two halves: the joint may already
    // have failed, but until the fetch nothing is reported and it still counts.
    scene->Simulate(0.02F);
    EXPECT_TRUE(breaks.impulses.empty()); // reported in the fetch only
    EXPECT_EQ(scene->GetNbJoints(), 2);
    scene->FetchResults();
    ASSERT_EQ(breaks.joints.size(), 1u);
    EXPECT_EQ(breaks.joints[0], &weak);
    EXPECT_GT(breaks.impulses[0], 0.0F);
    EXPECT_EQ(scene->GetNbJoints(), 1);
    Run(10);
    // Ten steps are 0.2 s of falling, about 0.5 * 9.81 * 0.04 = 0.2, which takes the body from 2
    // to roughly 1.8.
    EXPECT_LT(other->GetGlobalPose().position.y, 1.9F); // falls free
    EXPECT_NEAR(body->GetGlobalPose().position.y, 2.0F, 0.01F);

    // A sink that declines keeps the broken joint.
    breaks.release = false;
    PhysicsActor* third = Body(Vector3f(10, 2, 0), 2.0F);
    KitRevoluteJointDesc kept = WorldHinge(third, Vector3f(10, 2, 0));
    // With a weight of 19.6 on an arm of 0.5 the hinge has to hold about 9.8 of torque about Z,
    // across its own axis. A limit of 0 cannot bear that, so it breaks in the first step.
    kept.maxTorque = 0.0F;
    kept.localAnchor[0] = Vector3f(0.5F, 0, 0); // off-centre: the weight twists it
    kept.localAnchor[1] = Vector3f(10.5F, 2, 0);
    PhysicsRevoluteJoint* joint = scene->CreateRevoluteJoint(kept);
    Run(1);
    EXPECT_EQ(breaks.joints.size(), 2u);
    EXPECT_EQ(joint->GetState(), kKitJointBroken);
    // The strong hinge and the broken one that was kept; the weak one went earlier.
    EXPECT_EQ(scene->GetNbJoints(), 2);
}

TEST_F(KitFixture, ReleasingAnActorLeavesItsJointBrokenAndBadDescriptorsAreRefused)
{
    PhysicsActor* a = Body(Vector3f(0, 0, 0));
    PhysicsActor* b = Body(Vector3f(2, 0, 0));
    KitRevoluteJointDesc desc;
    desc.actors[0] = a;
    desc.actors[1] = b;
    // The anchors meet halfway, at x = 1, so the joint starts without any strain.
    desc.localAnchor[0] = Vector3f(1, 0, 0);
    desc.localAnchor[1] = Vector3f(-1, 0, 0);
    PhysicsRevoluteJoint* joint = scene->CreateRevoluteJoint(desc);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetState(), kKitJointSimulating);
    // The joint survives the loss of an actor as a broken one without that end. It still has to be
    // released by itself.
    scene->ReleaseActor(*b);
    EXPECT_EQ(joint->GetState(), kKitJointBroken);
    Run(3); // nothing touches the released body
    KitRevoluteJointDesc saved;
    joint->SaveToDesc(saved);
    EXPECT_EQ(saved.actors[1], nullptr);
    scene->ReleaseJoint(*joint);
    EXPECT_EQ(scene->GetNbJoints(), 0);

    // Three descriptors that must be refused: the same actor at both ends, no actor at all, and an
    // axis that is not a number. Each gives null and one logged error, hence the count of 3.
    KitRevoluteJointDesc same;
    same.actors[0] = same.actors[1] = a;
    EXPECT_EQ(scene->CreateRevoluteJoint(same), nullptr);
    KitRevoluteJointDesc none;
    EXPECT_EQ(scene->CreateRevoluteJoint(none), nullptr);
    KitRevoluteJointDesc nan = WorldHinge(a, Vector3f(0, 0, 0));
    nan.localAxis[0].x = std::nanf("");
    EXPECT_EQ(scene->CreateRevoluteJoint(nan), nullptr);
    EXPECT_EQ(errors.errors.size(), 3u);
}

inline namespace physics_kit_joint_tests
{
    // Adds a capsule walker to the base fixture. Its total half height is 0.7 + 0.3 = 1, so a
    // controller at y = 1.2 has its feet at 0.2.
    struct ControllerFixture : KitFixture
    {
        PhysicsController* Make(const Vector3f& position, HitLog* log = nullptr)
        {
            KitCapsuleControllerDesc desc;
            desc.position = position;
            desc.radius = 0.3F;
            desc.height = 1.4F;
            // The slope limit is given as the cosine of the steepest angle that can be walked,
            // here about 0.707 for 45 degrees.
            desc.slopeLimit = std::cos(45.0F / 180.0F * kPi);
            desc.skinWidth = 0.08F;
            desc.stepOffset = 0.3F;
            desc.callback = log;
            return controllers->CreateController(*scene, desc);
        }
        // Walks along +X with gravity for a number of 1/50 s frames.
        uint32_t Walk(PhysicsController* c, int frames, float speed = 2.0F)
        {
            // Each frame asks for 0.04 along X at the default speed, plus 0.2 down to keep the
            // feet on the ground. The result holds the flags of the last frame alone, as each Move
            // writes them anew.
            uint32_t flags = 0;
            for (int i = 0; i < frames; ++i)
                c->Move(Vector3f(speed * 0.02F, -0.2F, 0), 0xffffffffu, 0.0F, flags);
            return flags;
        }
        // Bottom of the capsule (without its skin).
        float Feet(PhysicsController* c) { return c->GetPosition().y - 0.7F - 0.3F; }
    };
}

TEST_F(ControllerFixture, ClimbsAStepAndReportsItsHits)
{
    Box(Vector3f(0, -0.5F, 0), Vector3f(20, 0.5F, 20));     // floor, top at 0
    Box(Vector3f(3, 0.1F, 0), Vector3f(1, 0.1F, 5));        // a 0.2 step from x = 2 to 4
    HitLog log;
    PhysicsController* c = Make(Vector3f(0, 1.2F, 0), &log);
    ASSERT_NE(c, nullptr);
    uint32_t flags = 0;
    // The feet start 0.2 above the floor and stop at the skin, 0.08 above it, so about 0.12 of the
    // asked 1 is travelled. The hit reports the full length of 1 asked for, not the distance
    // covered.
    c->Move(Vector3f(0, -1, 0), 0xffffffffu, 0.0F, flags);
    EXPECT_EQ(flags, uint32_t(kKitControllerCollisionDown));
    EXPECT_NEAR(Feet(c), 0.08F, 0.01F); // the skin keeps it off the floor
    ASSERT_FALSE(log.hits.empty());
    EXPECT_NEAR(log.hits.back().worldNormal.y, 1.0F, 1e-3F);
    EXPECT_NEAR(log.hits.back().length, 1.0F, 1e-6F);
    EXPECT_EQ(log.hits.back().dir, Vector3f(0, -1, 0));

    // The step's height of 0.2 is below the step offset of 0.3, so it is climbed; the feet then
    // ride at 0.2 + 0.08 = 0.28.
    Walk(c, 50); // 2 m: onto the step
    EXPECT_GT(c->GetPosition().x, 1.9F);
    EXPECT_NEAR(Feet(c), 0.28F, 0.02F);

    // A wall: sides; a ceiling: above.
    Box(Vector3f(6, 2, 0), Vector3f(0.5F, 2, 5));
    // Another 4 m would lead past the wall's face at x = 5.5. The capsule leaves the step at x = 4
    // and is back on the floor when it is stopped, a radius or more short of the wall.
    flags = Walk(c, 100);
    EXPECT_TRUE(flags & kKitControllerCollisionSides);
    EXPECT_TRUE(flags & kKitControllerCollisionDown);
    EXPECT_LT(c->GetPosition().x, 5.5F - 0.3F);
    Box(Vector3f(0, 3, 0), Vector3f(20, 0.5F, 20));
    // The ceiling's underside is at 2.5 and the capsule reaches 1 above its centre. The flags must
    // equal the upward one exactly, so nothing from the earlier walk may linger.
    c->Move(Vector3f(0, 5, 0), 0xffffffffu, 0.0F, flags);
    EXPECT_EQ(flags, uint32_t(kKitControllerCollisionUp));
    EXPECT_LT(c->GetPosition().y, 2.5F - 1.0F);
}

TEST_F(ControllerFixture, StopsAtASteepSlopeAndWalksUpAGentleOne)
{
    Box(Vector3f(0, -0.5F, 0), Vector3f(40, 0.5F, 40));
    // Ramps rising along +X from x = 2 (steep) and along -X from x = -2 (gentle).
    const float steep = 60.0F / 180.0F * kPi;
    // The centre lies half the ramp's length of 4 up the slope, which puts the low end on the
    // floor at x = 2. At 60 degrees the ramp is beyond the limit of 45.
    Box(Vector3f(2 + 2 * std::cos(steep), 2 * std::sin(steep), 0),
        Vector3f(2, 0.01F, 3), AxisAngleToQuaternion(Vector3f(0, 0, 1), steep));
    const float gentle = 30.0F / 180.0F * kPi;
    // Turned the other way about Z, so the ramp climbs towards -X from x = -2, at 30 degrees.
    Box(Vector3f(-2 - 2 * std::cos(gentle), 2 * std::sin(gentle), 0), Vector3f(2, 0.01F, 3),
        AxisAngleToQuaternion(Vector3f(0, 0, 1), -gentle));
    PhysicsController* c = Make(Vector3f(0, 1.1F, 0));
    // On open floor 100 frames would lead to x = 4, so staying below 2 means the ramp was refused.
    Walk(c, 100);
    EXPECT_LT(c->GetPosition().x, 2.0F);
    EXPECT_LT(Feet(c), 0.2F);

    // Set off at z = 1.5 to stay clear of the first controller; the ramp is 6 wide and still lies
    // in its way. Sixty frames of 0.04 cover 2.4, just enough to get onto the slope.
    PhysicsController* d = Make(Vector3f(0, 1.1F, 1.5F));
    for (int i = 0; i < 60; ++i)
    {
        uint32_t flags = 0;
        d->Move(Vector3f(-0.04F, -0.2F, 0), 0xffffffffu, 0.0F, flags);
    }
    EXPECT_LT(d->GetPosition().x, -2.2F);
    EXPECT_GT(Feet(d), 0.1F);
}

TEST_F(ControllerFixture, MovesThatAreNotMadeAndWhatIsNotMet)
{
    Box(Vector3f(0, -0.5F, 0), Vector3f(20, 0.5F, 20), Quaternionf::identity(), 3);
    HitLog log;
    PhysicsController* c = Make(Vector3f(0, 1.2F, 0), &log);
    // Flags start with bits set, so a Move that returned early without clearing them would show.
    uint32_t flags = 7;
    c->Move(Vector3f(0.01F, 0, 0), 0xffffffffu, 0.05F, flags); // shorter than the minimum distance
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(c->GetPosition(), Vector3f(0, 1.2F, 0));
    flags = 7;
    c->Move(Vector3f(std::nanf(""), 0, 0), 0xffffffffu, 0.0F, flags);
    EXPECT_EQ(flags, 0u);
    c->Move(Vector3f(std::numeric_limits<float>::infinity(), 0, 0), 0xffffffffu, 0.0F, flags);
    EXPECT_EQ(c->GetPosition(), Vector3f(0, 1.2F, 0));

    // A layer left out of the active groups is passed through, and so is a trigger.
    c->Move(Vector3f(0, -1, 0), ~(1u << 3), 0.0F, flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_NEAR(c->GetPosition().y, 0.2F, 1e-5F);
    // The trigger is in group 0, which the mask lets in, so nothing but its trigger flag can let
    // the capsule through. After the move of 2 from 0.2 the capsule stands at -1.8, with its lower
    // end inside the trigger.
    PhysicsShape* trigger = Box(Vector3f(0, -3, 0), Vector3f(5, 0.5F, 5));
    trigger->SetFlag(kKitShapeTrigger, true);
    c->Move(Vector3f(0, -2, 0), ~(1u << 3), 0.0F, flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(log.hits.empty());

    // Controllers meet each other, reported as controller hits.
    PhysicsController* other = Make(Vector3f(2, -1.8F, 0), &log);
    // Both stand at y = -1.8 and 2 apart, so a move of 3 must run into the other one. The meeting
    // counts as a side collision but adds no shape hit.
    c->Move(Vector3f(3, 0, 0), ~(1u << 3), 0.0F, flags);
    EXPECT_EQ(flags, uint32_t(kKitControllerCollisionSides));
    EXPECT_EQ(log.controllerHits, 1);
    EXPECT_TRUE(log.hits.empty());
    // The actor follows only when the manager updates.
    EXPECT_NE(c->GetActor()->GetGlobalPose().position, c->GetPosition());
    // Hands the new position to the actor; the step after it carries the actor there.
    controllers->UpdateControllers();
    Run(1);
    EXPECT_NEAR(Magnitude(c->GetActor()->GetGlobalPose().position - c->GetPosition()), 0.0F, 1e-4F);
    controllers->ReleaseController(*other);
    EXPECT_EQ(controllers->GetNbControllers(), 1);

    KitCapsuleControllerDesc bad;
    bad.skinWidth = -0.1F;
    EXPECT_EQ(controllers->CreateController(*scene, bad), nullptr);
    // Repairs the first fault so that the negative step offset is the sole reason for the second
    // refusal.
    bad.skinWidth = 0.1F;
    bad.stepOffset = -1.0F;
    EXPECT_EQ(controllers->CreateController(*scene, bad), nullptr);
}

TEST_F(ControllerFixture, AControllerPassingAStaticTriggerSetsItOff)
{
    Triggers log;
    scene->SetTriggerReport(&log);
    Box(Vector3f(0, -0.5F, 0), Vector3f(20, 0.5F, 20));
    PhysicsShape* gate = Box(Vector3f(0, 1, 3), Vector3f(3, 1, 0.25F));
    gate->SetFlag(kKitShapeTrigger, true);
    PhysicsController* c = Make(Vector3f(0, 1.1F, 0));
    // Walks 6 m along Z through a gate half a metre thick, updating the actor and stepping each
    // frame, because the trigger sees the actor and not the controller. At 0.06 per frame the
    // capsule stays inside for many steps, so stays come between the enter and the leave.
    for (int i = 0; i < 100; ++i)
    {
        uint32_t flags = 0;
        c->Move(Vector3f(0, -0.04F, 0.06F), 0xffffffffu, 0.0F, flags);
        controllers->UpdateControllers();
        Run(1);
    }
    EXPECT_GT(c->GetPosition().z, 5.0F); // the trigger never stopped it
    ASSERT_GE(log.statuses.size(), 3u);
    EXPECT_EQ(log.statuses.front(), int(kKitTriggerEnter));
    EXPECT_EQ(log.statuses[1], int(kKitTriggerStay));
    EXPECT_EQ(log.statuses.back(), int(kKitTriggerLeave));
}
