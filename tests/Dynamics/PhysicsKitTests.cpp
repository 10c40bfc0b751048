/*
 * Checks the kit's scene from the outside: settings, free motion, contact and trigger reports,
 * raycasts, and boxes moved between steps. The PhysicsKit fixture connects two recording sinks to
 * a fresh scene; a step simulates, flushes and fetches, and the sinks fill during the fetch. A
 * second group of tests works below the scene, on Bullet's broadphase and its tree of boxes, and
 * compares the kit's pair search and tree balancing with what the library does alone. Expected
 * numbers follow from the sizes and speeds set in each test.
 */
#include <gtest/gtest.h>

#include "Runtime/Dynamics/Kit/KitBroadphase.h"
#include "Runtime/Dynamics/Kit/PhysicsKit.h"
#include "tests/Dynamics/KitErrorLog.h"

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

inline namespace physics_kit_tests
{
    // Stores the event bits and a copy of the pair at the same index in two vectors. A test that
    // clears just one of them gives up that match.
    struct ContactLog : public KitContactReport
    {
        std::vector<uint32_t> events;
        std::vector<KitContactPair> pairs;
        void OnContactNotify(const KitContactPair& pair, uint32_t e) override
        {
            events.push_back(e);
            pairs.push_back(pair);
        }
    };

    // Notes the status and the shape that met the trigger. The pointers are kept for comparison
    // and do not keep a shape alive.
    struct TriggerLog : public KitTriggerReport
    {
        std::vector<int> statuses;
        std::vector<PhysicsShape*> others;
        void OnTrigger(PhysicsShape&, PhysicsShape& other, int status) override
        {
            statuses.push_back(status);
            others.push_back(&other);
        }
    };

    // Holds one SDK and scene per test, along with the logs they write to. Bodies go into actor
    // group 2 by default, for which contacts are reported in full.
    class PhysicsKit : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            sdk = CreatePhysicsSDK(kPhysicsKitVersion, &errors);
            ASSERT_NE(sdk, nullptr);
            // Set before the scene is created and kept small, since resting heights are compared
            // within a few hundredths.
            sdk->SetParameter(kKitSkinWidth, 0.01F);
            scene = sdk->CreateScene();
            scene->SetGravity(Vector3f(0, -9.81F, 0));
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                {
                    // One set of report bits per actor group. A pair gets the bits of both groups
                    // together, for instance 6 | 14 = 14 for groups 1 and 2, so the table comes
                    // out the same for i, j and j, i.
                    const uint32_t t[] = {0, 6, 14};
                    scene->SetActorGroupPairFlags(i, j, t[i] | t[j]);
                }
            scene->SetContactReport(&contacts);
            scene->SetTriggerReport(&triggers);
        }
        // Also called by hand in the test that needs a new scene for each case; SetUp must follow
        // it before the scene is used again.
        void TearDown() override { ReleasePhysicsSDK(sdk); }

        // Creates a body without a shape; the caller adds one. The group here is the actor's and
        // selects reports, unlike a shape's layer, which decides what it collides with.
        PhysicsActor* Body(const Vector3f& position, int group = 2, float mass = 1.0F)
        {
            KitBodyDesc body;
            body.mass = mass;
            KitActorDesc desc;
            desc.body = &body;
            desc.globalPose.position = position;
            desc.group = group;
            return scene->CreateActor(desc);
        }
        // No body in the descriptor means an actor that does not move by itself, though a test may
        // still place it elsewhere.
        PhysicsActor* Static(const Vector3f& position)
        {
            KitActorDesc desc;
            desc.globalPose.position = position;
            return scene->CreateActor(desc);
        }
        static PhysicsShape* Box(PhysicsActor* a, const Vector3f& half, int layer = 0, uint32_t flags = 0)
        {
            KitShapeDesc s;
            s.type = kKitBoxShape;
            s.boxHalfExtents = half;
            s.group = layer;
            s.flags = flags;
            return a->CreateShape(s);
        }
        static PhysicsShape* Sphere(PhysicsActor* a, float radius, int layer = 0)
        {
            KitShapeDesc s;
            s.type = kKitSphereShape;
            s.radius = radius;
            s.group = layer;
            return a->CreateShape(s);
        }
        // Runs whole frames in the fixed order of simulate, flush and fetch. Tests that look
        // between these calls make them on their own.
        void Step(int count = 1, float dt = 0.02F)
        {
            for (int i = 0; i < count; ++i)
            {
                scene->Simulate(dt);
                scene->FlushStream();
                scene->FetchResults();
            }
        }
        // A sphere of radius 0.5 just touching a 10 x 2 x 10 static box whose
        // top is at y = 0.
        PhysicsActor* RestingSphere(int group)
        {
            Box(Static(Vector3f(0, -1, 0)), Vector3f(5, 1, 5));
            PhysicsActor* ball = Body(Vector3f(0, 0.5F, 0), group);
            Sphere(ball, 0.5F);
            // A density of 0 with a total of 1 sets the mass to 1 whatever the sphere's volume.
            ball->UpdateMassFromShapes(0.0F, 1.0F);
            return ball;
        }

        KitErrorLog errors;
        ContactLog contacts;
        TriggerLog triggers;
        PhysicsSDK* sdk = nullptr;
        PhysicsScene* scene = nullptr;
    };
}

TEST_F(PhysicsKit, ParametersReturnAsSet)
{
    const int parameters[] = {kKitSkinWidth, kKitDefaultSleepLinearVelocitySquared, kKitDefaultSleepAngularVelocitySquared,
                              kKitBounceThreshold, kKitMaxAngularVelocity, kKitContinuousCollision, kKitCCDEpsilon,
                              kKitImprovedSpringSolver};
    // Every parameter gets a value of its own, from 0.25 up to 10.75 in steps of 1.5, so two that
    // shared a slot would show. Binary floats hold all of these exactly, which makes the plain
    // comparison fair.
    float value = 0.25F;
    for (int p : parameters)
    {
        sdk->SetParameter(p, value);
        EXPECT_EQ(sdk->GetParameter(p), value) << p;
        value += 1.5F;
    }
    scene->SetGravity(Vector3f(1, -2, 3));
    EXPECT_EQ(scene->GetGravity(), Vector3f(1, -2, 3));
    // Set as 3 and 7 but read as 7 and 3: the flag belongs to the pair, whatever the order. A
    // layer's collision with itself must be left alone.
    scene->SetGroupCollisionFlag(3, 7, false);
    EXPECT_FALSE(scene->GetGroupCollisionFlag(7, 3));
    EXPECT_TRUE(scene->GetGroupCollisionFlag(3, 3));

    PhysicsActor* a = Body(Vector3f(1, 2, 3));
    a->SetMass(2.5F);
    a->SetLinearDamping(0.3F);
    a->SetAngularDamping(7.0F);
    a->SetMassSpaceInertiaTensor(Vector3f(1, 2, 3));
    a->SetLinearVelocity(Vector3f(4, 5, 6));
    a->RaiseBodyFlag(kKitBodyDisableGravity | kKitBodyFrozenPositionX);
    a->SetGroup(1);
    EXPECT_EQ(a->GetMass(), 2.5F);
    EXPECT_EQ(a->GetLinearDamping(), 0.3F);
    EXPECT_EQ(a->GetAngularDamping(), 7.0F);
    EXPECT_EQ(a->GetMassSpaceInertiaTensor(), Vector3f(1, 2, 3));
    EXPECT_EQ(a->GetLinearVelocity(), Vector3f(4, 5, 6));
    EXPECT_EQ(a->GetBodyFlags(), uint32_t(kKitBodyDisableGravity | kKitBodyFrozenPositionX));
    EXPECT_EQ(a->GetGroup(), 1);
    EXPECT_EQ(a->GetGlobalPose().position, Vector3f(1, 2, 3));
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(PhysicsKit, FreeBodyMovesVelocityTimesStepAtAnySubStepCount)
{
    scene->SetGravity(Vector3f(0, 0, 0));
    // The step lengths run from a millisecond to a tenth of a second. With no gravity the body
    // must cover exactly velocity times step; 0.02 s, for example, gives 0.02, 0.04 and -0.06.
    for (float dt : {0.001F, 0.005F, 0.0051F, 0.02F, 1.0F / 30.0F, 0.1F})
    {
        PhysicsActor* a = Body(Vector3f(0, 0, 0));
        Sphere(a, 0.1F);
        a->SetAngularDamping(0.0F);
        a->SetLinearVelocity(Vector3f(1, 2, -3));
        scene->Simulate(dt);
        scene->FetchResults();
        const Vector3f p = a->GetGlobalPose().position;
        EXPECT_NEAR(p.x, 1.0F * dt, 1e-5F) << dt;
        EXPECT_NEAR(p.y, 2.0F * dt, 1e-5F) << dt;
        EXPECT_NEAR(p.z, -3.0F * dt, 1e-5F) << dt;
        // Released before the next round, whose body starts at the same place and would otherwise
        // collide with it.
        scene->ReleaseActor(*a);
    }
}

TEST_F(PhysicsKit, SphereOnThickBoxReportsStartTouchThenEndWhenLifted)
{
    PhysicsActor* ball = RestingSphere(2);
    Step();
    ASSERT_EQ(contacts.events.size(), 1u);
    // The first step reports start and touch together as one event, not as two.
    EXPECT_EQ(contacts.events[0], uint32_t(kKitContactStart | kKitContactTouch));
    const KitContactPair& first = contacts.pairs[0];
    ASSERT_EQ(first.shapePairs.size(), 1u);
    EXPECT_FALSE(first.shapePairs[0].points.empty());

    contacts.events.clear();
    // While the sphere rests, each step may bring touches alone. A start or an end in between
    // would mean that the contact flickers.
    Step(50);
    EXPECT_NEAR(ball->GetGlobalPose().position.y, 0.5F, 0.02F);
    ASSERT_FALSE(contacts.events.empty());
    for (uint32_t e : contacts.events)
        EXPECT_EQ(e, uint32_t(kKitContactTouch));

    contacts.events.clear();
    // Lifts the sphere clear of the floor without any motion between, so the next step sees the
    // pair gone and reports a lone end.
    ball->SetGlobalPosition(Vector3f(0, 3, 0));
    Step();
    ASSERT_EQ(contacts.events.size(), 1u);
    EXPECT_EQ(contacts.events[0], uint32_t(kKitContactEnd));
}

TEST_F(PhysicsKit, ActorGroupsChooseTheReportedEvents)
{
    struct Case
    {
        int group;
        std::vector<uint32_t> expected;
    };
    // The sphere touches for two steps and is then lifted. Group 0 reports nothing, group 1 the
    // start and the end, and group 2 also the touch of the second step.
    const Case cases[] = {
        {0, {}},
        {1, {kKitContactStart, kKitContactEnd}},
        {2, {kKitContactStart | kKitContactTouch, kKitContactTouch, kKitContactEnd}},
    };
    for (const Case& c : cases)
    {
        // Each case needs a new scene. The log is a member that SetUp does not empty, so it is
        // replaced while no scene is there to write to it. The last scene is left to the regular
        // TearDown.
        TearDown();
        contacts = ContactLog();
        SetUp();
        PhysicsActor* ball = RestingSphere(c.group);
        Step(2);
        ball->SetGlobalPosition(Vector3f(0, 3, 0));
        Step();
        EXPECT_EQ(contacts.events, c.expected) << "group " << c.group;
    }
}

TEST_F(PhysicsKit, SinksRunOnlyInFetch)
{
    RestingSphere(2);
    scene->Simulate(0.02F);
    // Even after the flush the events wait. The fetch delivers them once, and a second fetch
    // without a new step has nothing more to deliver.
    scene->FlushStream();
    EXPECT_TRUE(contacts.events.empty());
    scene->FetchResults();
    EXPECT_EQ(contacts.events.size(), 1u);
    scene->FetchResults();
    EXPECT_EQ(contacts.events.size(), 1u);
}

TEST_F(PhysicsKit, ZeroStepOnlyFindsContacts)
{
    PhysicsActor* ball = RestingSphere(2);
    // A velocity that would show at once if a step of no length moved anything. Contacts are still
    // found and reported.
    ball->SetLinearVelocity(Vector3f(0, 0, 1));
    const Vector3f before = ball->GetGlobalPose().position;
    scene->Simulate(0.0F);
    scene->FetchResults();
    EXPECT_EQ(ball->GetGlobalPose().position, before);
    ASSERT_EQ(contacts.events.size(), 1u);
    EXPECT_EQ(contacts.events[0], uint32_t(kKitContactStart | kKitContactTouch));
}

TEST_F(PhysicsKit, FastBoxStopsOnAThinPlate)
{
    Box(Static(Vector3f(0, 0, 0)), Vector3f(5, 0.05F, 5));
    PhysicsActor* box = Body(Vector3f(0, 1, 0));
    Box(box, Vector3f(0.25F, 0.25F, 0.25F));
    box->UpdateMassFromShapes(0.0F, 1.0F);
    // At 25 per second the box covers 0.5 in a step, five times the plate's thickness of 0.1, so
    // it could jump across between two steps. At rest its centre would be at 0.05 + 0.25 = 0.3;
    // the check at 0.2 leaves some slack.
    box->SetLinearVelocity(Vector3f(0, -25, 0));
    Step(30);
    EXPECT_GT(box->GetGlobalPose().position.y, 0.2F);
}

TEST_F(PhysicsKit, LayersThatDoNotCollidePassThrough)
{
    Box(Static(Vector3f(0, -1, 0)), Vector3f(5, 1, 5), 4);
    PhysicsActor* ball = Body(Vector3f(0, 0.6F, 0));
    Sphere(ball, 0.5F, 9);
    // Switched off after both shapes exist but before the first step. In 40 steps the ball then
    // falls about 3 units, right through the floor, and no contact may be reported on the way.
    scene->SetGroupCollisionFlag(9, 4, false);
    Step(40);
    EXPECT_LT(ball->GetGlobalPose().position.y, -1.0F);
    EXPECT_TRUE(contacts.events.empty());
}

TEST_F(PhysicsKit, OnlyTheLayersOfTheTouchingChildrenCount)
{
    // The body's second child shares no layer with the floor; only the
    // first one may rest on it.
    Box(Static(Vector3f(0, -1, 0)), Vector3f(5, 1, 5), 4);
    PhysicsActor* body = Body(Vector3f(0, 2, 0));
    KitShapeDesc low;
    low.type = kKitSphereShape;
    low.radius = 0.5F;
    low.group = 9;
    // The lower sphere hangs 1 below the body's origin. If it rested on the floor, the body would
    // stop at y = 1.5; as it is ignored, the body sinks on until the upper sphere touches, at 0.5.
    low.localPose.position = Vector3f(0, -1, 0);
    body->CreateShape(low);
    Sphere(body, 0.5F, 4);
    body->UpdateMassFromShapes(0.0F, 1.0F);
    scene->SetGroupCollisionFlag(9, 4, false);
    Step(60);
    EXPECT_NEAR(body->GetGlobalPose().position.y, 0.5F, 0.05F);
}

TEST_F(PhysicsKit, RaysRespectMasksFlagsAndReachTheLargestDistance)
{
    // A million units out, where neighbouring floats lie 0.0625 apart; hence the tolerance of 1 on
    // the distance.
    PhysicsActor* far = Static(Vector3f(1e6F, 0, 0));
    PhysicsShape* box = Box(far, Vector3f(1, 1, 1), 5);
    KitRaycastHit hit;
    const float inf = std::numeric_limits<float>::max();
    // The largest float stands for a ray without an end. An empty mask finds nothing, nor does one
    // that lacks just the box's layer 5, while the mask of layer 5 alone finds it.
    EXPECT_EQ(scene->RaycastClosestShape(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0, inf, hit), nullptr);
    EXPECT_FALSE(scene->RaycastAnyShape(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0, inf));
    EXPECT_EQ(scene->RaycastClosestShape(Vector3f(0, 0, 0), Vector3f(1, 0, 0), ~(1u << 5), inf, hit), nullptr);
    ASSERT_EQ(scene->RaycastClosestShape(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1u << 5, inf, hit), box);
    EXPECT_NEAR(hit.distance, 1e6F - 1.0F, 1.0F);
    EXPECT_NEAR(hit.normal.x, -1.0F, 1e-3F);
    EXPECT_TRUE(scene->RaycastAnyShape(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0xffffffffu, inf));
    // The same ray cut off at 1000 falls far short of the box, and the next one points away from
    // it.
    EXPECT_FALSE(scene->RaycastAnyShape(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0xffffffffu, 1000.0F));
    EXPECT_FALSE(scene->RaycastAnyShape(Vector3f(0, 0, 0), Vector3f(-1, 0, 0), 0xffffffffu, inf));
    // From far away too, where the coordinates are coarse.
    ASSERT_EQ(scene->RaycastClosestShape(Vector3f(3e6F, 0, 0), Vector3f(-1, 0, 0), 0xffffffffu, inf, hit), box);
    EXPECT_NEAR(hit.distance, 2e6F - 1.0F, 1.0F);
    // Takes the box out of raycasts while it stays in the scene.
    box->SetFlag(kKitShapeDisableRaycasting, true);
    EXPECT_FALSE(scene->RaycastAnyShape(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0xffffffffu, inf));

    // A near box in front: the closest one answers, with its distance from
    // the origin.
    PhysicsShape* near = Sphere(Static(Vector3f(10, 0, 0)), 1.0F);
    ASSERT_EQ(scene->RaycastClosestShape(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0xffffffffu, inf, hit), near);
    EXPECT_NEAR(hit.distance, 9.0F, 1e-3F);
    EXPECT_NEAR(hit.point.x, 9.0F, 1e-3F);
    // Asks this one shape directly, without the scene and its mask. A reach of 8 ends before the
    // surface at 9.
    EXPECT_TRUE(near->Raycast(Vector3f(0, 0, 0), Vector3f(1, 0, 0), inf, hit));
    EXPECT_NEAR(hit.distance, 9.0F, 1e-3F);
    EXPECT_FALSE(near->Raycast(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 8.0F, hit));
}

// A fixed actor holding only a trigger leaves its own (empty) box behind
// when it moves; the trigger, rays and a solid shape added later all find
// it at the new place.
TEST_F(PhysicsKit, MovedTriggerOnlyActorIsFoundWhereItIs)
{
    scene->SetGravity(Vector3f(0, 0, 0));
    PhysicsActor* zone = Static(Vector3f(0, 0, 0));
    PhysicsShape* trigger = Box(zone, Vector3f(1, 1, 1), 0, kKitShapeTrigger);
    PhysicsActor* ball = Body(Vector3f(20, 0, 0));
    Sphere(ball, 0.25F);
    Step();
    // Twenty moves without a step between them, ending around the ball at x = 20. One step must
    // then report a single enter, with nothing from the places passed.
    for (int x = 1; x <= 20; ++x)
        zone->SetGlobalPosition(Vector3f(float(x), 0, 0));
    Step();
    EXPECT_EQ(triggers.statuses, (std::vector<int>{kKitTriggerEnter}));
    const float inf = std::numeric_limits<float>::max();
    KitRaycastHit hit;
    EXPECT_EQ(scene->RaycastClosestShape(Vector3f(-10, 0, 0), Vector3f(1, 0, 0), 0xffffffffu, inf, hit), trigger);
    EXPECT_NEAR(hit.point.x, 19.0F, 1e-3F);
    // Hides the trigger from rays so that the solid box inside it can be the closest hit.
    trigger->SetFlag(kKitShapeDisableRaycasting, true);
    // The solid shape is added after the move and without a step, so it has to appear where the
    // actor now is. Its top is at 0.5.
    zone->SetGlobalPosition(Vector3f(40, 0, 0));
    PhysicsShape* solid = Box(zone, Vector3f(0.5F, 0.5F, 0.5F), 0);
    ASSERT_EQ(scene->RaycastClosestShape(Vector3f(40, 5, 0), Vector3f(0, -1, 0), 0xffffffffu, inf, hit), solid);
    EXPECT_NEAR(hit.point.y, 0.5F, 1e-3F);
    // With a solid shape it moves in the broadphase at once again.
    zone->SetGlobalPosition(Vector3f(60, 0, 0));
    ASSERT_EQ(scene->RaycastClosestShape(Vector3f(60, 5, 0), Vector3f(0, -1, 0), 0xffffffffu, inf, hit), solid);
}

// With no body in the scene a moved box looks for no new pairs (none could
// form); rays still find it where it went, and a body that joins later in the
// same frame meets it there.
TEST_F(PhysicsKit, BoxesMovedWhileNoBodyExistsAreMetWhereTheyAre)
{
    scene->SetGravity(Vector3f(0, 0, 0));
    PhysicsActor* zone = Static(Vector3f(0, 0, 0));
    PhysicsShape* trigger = Box(zone, Vector3f(1, 1, 1), 0, kKitShapeTrigger);
    PhysicsActor* wall = Static(Vector3f(0, 10, 0));
    PhysicsShape* solid = Box(wall, Vector3f(1, 1, 1), 0);
    Step();
    // Both actors go along X together, the trigger at height 0 and the solid wall at height 10, so
    // a separate ray can look for each.
    for (int x = 1; x <= 20; ++x)
    {
        zone->SetGlobalPosition(Vector3f(float(x), 0, 0));
        wall->SetGlobalPosition(Vector3f(float(x), 10, 0));
    }
    const float inf = std::numeric_limits<float>::max();
    KitRaycastHit hit;
    ASSERT_EQ(scene->RaycastClosestShape(Vector3f(-10, 0, 0), Vector3f(1, 0, 0), 0xffffffffu, inf, hit), trigger);
    EXPECT_NEAR(hit.point.x, 19.0F, 1e-3F);
    // Comes down from above and meets the wall's top at 10 + 1 = 11.
    ASSERT_EQ(scene->RaycastClosestShape(Vector3f(20, 20, 0), Vector3f(0, -1, 0), 0xffffffffu, inf, hit), solid);
    EXPECT_NEAR(hit.point.y, 11.0F, 1e-3F);
    // The first bodies of the scene, made after the moves and before the next step. The ball sits
    // inside the moved trigger, and the rock hangs 0.25 above the wall, falling 0.1 per step.
    PhysicsActor* ball = Body(Vector3f(20, 0, 0));
    Sphere(ball, 0.25F);
    PhysicsActor* rock = Body(Vector3f(20, 11.5F, 0));
    Sphere(rock, 0.25F);
    rock->SetLinearVelocity(Vector3f(0, -5, 0));
    Step();
    EXPECT_EQ(triggers.statuses, (std::vector<int>{kKitTriggerEnter}));
    // The rock falls onto the moved wall and stops there.
    Step(10);
    // Eleven steps without the wall would take the rock down by 1.1, to about 10.4.
    EXPECT_GT(rock->GetGlobalPose().position.y, 11.0F);
}

// With no body, moved boxes look for no pairs: a box released or moved to
// another layer right after a move, and a step, see every box where it went,
// and a body added later lands on it.
TEST_F(PhysicsKit, BoxesMovedWithoutBodiesMeetReleasesLayerChangesAndSteps)
{
    scene->SetGravity(Vector3f(0, 0, 0));
    PhysicsActor* gone = Static(Vector3f(0, 0, 0));
    Box(gone, Vector3f(0.5F, 0.5F, 0.5F));
    PhysicsActor* kept = Static(Vector3f(0, 5, 0));
    PhysicsShape* shape = Box(kept, Vector3f(0.5F, 0.5F, 0.5F));
    Step();
    const float inf = std::numeric_limits<float>::max();
    KitRaycastHit hit;
    gone->SetGlobalPosition(Vector3f(10, 0, 0));
    kept->SetGlobalPosition(Vector3f(20, 0, 0));
    // Both boxes have moved and no step has run since. The ray then passes x = 10, where the
    // released box was, and has to go on to the kept one's face at 19.5.
    scene->ReleaseActor(*gone);
    ASSERT_EQ(scene->RaycastClosestShape(Vector3f(-10, 0, 0), Vector3f(1, 0, 0), 0xffffffffu, inf, hit), shape);
    EXPECT_NEAR(hit.point.x, 19.5F, 1e-4F);
    kept->SetGlobalPosition(Vector3f(30, 0, 0));
    // The layer changes right after a move. Rays without layer 5 must miss the box now, and rays
    // of layer 5 must find it at its new place, at 30 - 0.5 = 29.5.
    shape->SetGroup(5);
    EXPECT_EQ(scene->RaycastClosestShape(Vector3f(-10, 0, 0), Vector3f(1, 0, 0), ~(1u << 5), inf, hit), nullptr);
    ASSERT_EQ(scene->RaycastClosestShape(Vector3f(-10, 0, 0), Vector3f(1, 0, 0), 1u << 5, inf, hit), shape);
    EXPECT_NEAR(hit.point.x, 29.5F, 1e-4F);
    kept->SetGlobalPosition(Vector3f(40, 0, 0));
    // A step taken directly after a move, still with no body; the box then moves on once more
    // before the ball appears.
    Step();
    kept->SetGlobalPosition(Vector3f(50, 0, 0));
    PhysicsActor* ball = Body(Vector3f(50, 3, 0));
    Sphere(ball, 0.25F);
    ball->SetLinearVelocity(Vector3f(0, -10, 0));
    // At 0.2 per step the ball would travel 4 in these 20 steps, more than its height of 3.
    // Resting on the box it ends near 0.5 + 0.25 = 0.75.
    Step(20);
    // It lands on the box, not through it.
    EXPECT_GT(ball->GetGlobalPose().position.y, 0.7F);
    ASSERT_FALSE(contacts.events.empty());
    EXPECT_EQ(contacts.events[0], uint32_t(kKitContactStart | kKitContactTouch));
    // Looks up from below with layer 5 alone, so the ball cannot answer, and meets the box's
    // underside.
    ASSERT_EQ(scene->RaycastClosestShape(Vector3f(50, -10, 0), Vector3f(0, 1, 0), 1u << 5, inf, hit), shape);
    EXPECT_NEAR(hit.point.y, -0.5F, 1e-4F);
}

// Boxes piled up between steps (one spot, so the library's tree of moving
// boxes grows a level with each) and then moved many times, with bodies in the
// scene: rays find each box where it went, a box moved under a falling body
// stops it, one moved over a resting body starts a contact and a trigger
// moved onto a body reports it.
TEST_F(PhysicsKit, BoxesPiledAndMovedBetweenStepsAreMetWhereTheyAre)
{
    PhysicsActor* ball = RestingSphere(2);
    PhysicsActor* rock = Body(Vector3f(30, 12, 0), 2);
    Sphere(rock, 0.25F);
    Step();
    contacts.events.clear();
    std::vector<PhysicsActor*> crates;
    std::vector<PhysicsShape*> shapes;
    for (int i = 0; i < 64; ++i)
    {
        crates.push_back(Static(Vector3f(-50, 0, 0)));
        shapes.push_back(Box(crates.back(), Vector3f(0.5F, 0.5F, 0.5F)));
    }
    PhysicsActor* zone = Static(Vector3f(-50, 0, 0));
    Box(zone, Vector3f(0.5F, 0.5F, 0.5F), 0, kKitShapeTrigger);
    // Five rounds shift the whole grid by one unit each. The last round has round = 4, so crate i
    // ends at x = 3 * (i % 8) + 36, the value used for the rays below. The crates stand 3 apart
    // and do not overlap.
    for (int round = 0; round < 5; ++round)
        for (int i = 0; i < 64; ++i)
            crates[size_t(i)]->SetGlobalPosition(Vector3f(float(i % 8) * 3 + 40 - float(round), 0, float(i / 8) * 3 - 100));
    // The last crate goes under the falling rock, the zone around the ball.
    crates[63]->SetGlobalPosition(Vector3f(30, 10, 0));
    zone->SetGlobalPosition(Vector3f(0, 0.5F, 0));
    const float inf = std::numeric_limits<float>::max();
    KitRaycastHit hit;
    // The last crate is left out because it now waits under the rock.
    for (int i = 0; i < 63; ++i)
    {
        const Vector3f above(float(i % 8) * 3 + 36, 10, float(i / 8) * 3 - 100);
        ASSERT_EQ(scene->RaycastClosestShape(above, Vector3f(0, -1, 0), 0xffffffffu, inf, hit), shapes[size_t(i)]) << i;
        EXPECT_NEAR(hit.point.y, 0.5F, 1e-4F);
    }
    // A single step is enough for the zone to report the ball it was moved onto, and only with an
    // enter.
    Step();
    EXPECT_EQ(triggers.statuses, (std::vector<int>{kKitTriggerEnter}));
    Step(60);
    // The crate at 10 adds its half size of 0.5 and the rock its radius of 0.25.
    EXPECT_NEAR(rock->GetGlobalPose().position.y, 10.75F, 0.05F);
    EXPECT_NEAR(ball->GetGlobalPose().position.y, 0.5F, 0.02F);
    // A crate moved onto the resting ball meets it at the next step.
    contacts.events.clear();
    contacts.pairs.clear();
    // The crate's underside comes to 0.9 while the ball reaches up to 1, so they overlap by 0.1 at
    // once.
    crates[0]->SetGlobalPosition(Vector3f(0, 1.4F, 0));
    Step();
    // Other pairs may be reported too, and either actor can come first in a pair, so both orders
    // are tried.
    bool met = false;
    for (const KitContactPair& pair : contacts.pairs)
        met = met || ((pair.actors[0] == ball || pair.actors[1] == ball) &&
                      (pair.actors[0] == crates[0] || pair.actors[1] == crates[0]));
    EXPECT_TRUE(met);
}

inline namespace physics_kit_tests
{
    // Lets a pair through when one of its boxes belongs to a body (group 2).
    struct BodyPairsOnly : public btOverlapFilterCallback
    {
        // Group 2 marks a body's box and group 1 a box without one. A pair of two boxes without
        // bodies is refused, which is what lets a search try the bodies alone.
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override
        {
            return ((a->m_collisionFilterGroup | b->m_collisionFilterGroup) & 2) != 0;
        }
    };

    // One of Bullet's broadphases with the filter, the balancer and the proxies made in it. The
    // filter is declared before bp and so is destroyed after it, as the pair cache keeps a pointer
    // to it.
    struct Broadphase
    {
        BodyPairsOnly filter;
        btDbvtBroadphase bp;
        KitTreeBalancer balancer;
        std::vector<btBroadphaseProxy*> proxies;
        explicit Broadphase() { bp.getOverlappingPairCache()->setOverlapFilterCallback(&filter); }
        // Gives the proxies back while the broadphase still exists, since the members go only
        // after this body has run.
        ~Broadphase()
        {
            for (btBroadphaseProxy* p : proxies)
                bp.destroyProxy(p, nullptr);
        }
        // Lists the pairs by unique id, in the order of the cache. Ids can be compared between two
        // broadphases that created their boxes in the same order, which pointers cannot.
        std::vector<std::pair<int, int>> Pairs()
        {
            std::vector<std::pair<int, int>> out;
            btBroadphasePairArray& pairs = bp.getOverlappingPairCache()->getOverlappingPairArray();
            for (int i = 0; i < pairs.size(); ++i)
                out.emplace_back(pairs[i].m_pProxy0->m_uniqueId, pairs[i].m_pProxy1->m_uniqueId);
            return out;
        }
    };

    // Every inner node's box is its children's, parents link back, and the
    // depth is the least for the count of leaves.
    int CheckTree(const btDbvtNode* n, const btDbvtNode* parent, int& leaves)
    {
        // Recurses from the given node, adds to leaves for every leaf met and returns the depth
        // below the node, with 0 for a leaf. The caller sets leaves to zero first and compares the
        // depth.
        EXPECT_EQ(n->parent, parent);
        if (n->isleaf())
        {
            ++leaves;
            return 0;
        }
        btDbvtVolume merged;
        // The box must be exactly the union of the children's, so a larger one left over from an
        // earlier shape of the tree fails as well.
        Merge(n->childs[0]->volume, n->childs[1]->volume, merged);
        EXPECT_FALSE(NotEqual(merged, n->volume));
        return 1 + std::max(CheckTree(n->childs[0], n, leaves), CheckTree(n->childs[1], n, leaves));
    }
}

// Two broadphases take the same boxes and moves; in one each moved box without
// a body is searched for by the library, in the other only the bodies' boxes
// are tried once the count covers the pairs. Their pairs stay the same, in the
// same order, through clean-ups and tree rebuilds.
TEST(KitBroadphase, BodiesOnlySearchFindsTheLibrarysPairsInItsOrder)
{
    // A fixed seed, so a failure reported at some move comes back at the same move.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0.0F, 12.0F);
    std::uniform_real_distribution<float> size(0.2F, 2.5F);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    Broadphase library, quick;
    const int count = 90;
    std::vector<bool> body(count);
    for (int i = 0; i < count; ++i)
    {
        // Heights are squeezed to less than a third of the other axes, which crowds the boxes and
        // gives more overlaps.
        const btVector3 lo(place(random), place(random) * 0.3F, place(random));
        const btVector3 hi = lo + btVector3(size(random), size(random), size(random));
        // Every ninth box is a body's, 10 of the 90.
        body[size_t(i)] = i % 9 == 0;
        const int group = body[size_t(i)] ? 2 : 1;
        // Both broadphases get the same box in the same order, so index i and the unique ids mean
        // the same box in each.
        for (Broadphase* b : {&library, &quick})
            b->proxies.push_back(b->bp.createProxy(lo, hi, 0, nullptr, group, -1, &dispatcher));
    }
    std::vector<btDbvtProxy*> bodies;
    for (int i = 0; i < count; ++i)
        if (body[size_t(i)])
            bodies.push_back(static_cast<btDbvtProxy*>(quick.proxies[size_t(i)]));
    KitCandidateSearch search;
    int searched = 0, manyMet = 0;
    for (int move = 0; move < 6000; ++move)
    {
        const int i = int(random() % count);
        btVector3 lo(place(random), place(random) * 0.3F, place(random));
        // Small steps stay inside the fattened box, large ones teleport.
        if (move % 3 == 0)
            lo = quick.proxies[size_t(i)]->m_aabbMin + btVector3(0.01F, 0, 0);
        // Keeps the size and changes just the place.
        const btVector3 hi = lo + (quick.proxies[size_t(i)]->m_aabbMax - quick.proxies[size_t(i)]->m_aabbMin);
        library.bp.setAabb(library.proxies[size_t(i)], lo, hi, &dispatcher);
        btDbvtProxy* moved = static_cast<btDbvtProxy*>(quick.proxies[size_t(i)]);
        // The shortcut is for boxes without a body, since a body's box can pair with any other,
        // and for times when the count covers the pairs. Otherwise the quick side goes the
        // library's way.
        if (!body[size_t(i)] && KitCandidateSearch::CountCoversPairs(quick.bp))
        {
            // The update count and the stage are read before the move, because setAabb changes
            // both.
            const unsigned updates = quick.bp.m_updates_done;
            const bool fixed = moved->stage == btDbvtBroadphase::STAGECOUNT;
            // With collisions deferred, setAabb moves the leaf but looks for no pairs, which
            // leaves that to the search below. It is switched off again so that later moves on the
            // ordinary path search as usual.
            quick.bp.m_deferedcollide = true;
            quick.bp.setAabb(moved, lo, hi, &dispatcher);
            quick.bp.m_deferedcollide = false;
            // The library looks for pairs when the box comes from the fixed set or its leaf was
            // really updated. A move that stays inside the fattened box does neither, so searching
            // then could add pairs the library does not have.
            if (fixed || quick.bp.m_updates_done != updates)
            {
                const int before = quick.bp.getOverlappingPairCache()->getNumOverlappingPairs();
                search.Run(quick.bp, moved, bodies.data(), int(bodies.size()));
                ++searched;
                // Counts the moves that add more than one pair, the ones where the order of adding
                // can differ.
                manyMet += quick.bp.getOverlappingPairCache()->getNumOverlappingPairs() - before > 1;
            }
        }
        else
            quick.bp.setAabb(moved, lo, hi, &dispatcher);
        for (Broadphase* b : {&library, &quick})
        {
            btDbvtProxy* p = static_cast<btDbvtProxy*>(b->proxies[size_t(i)]);
            // A proxy in the fixed stage has its leaf in the other tree, so only those in the
            // moving set are passed on. Both sides are balanced alike, as the tree's shape
            // influences the order in which pairs are found.
            if (p->stage != btDbvtBroadphase::STAGECOUNT)
                b->balancer.AfterMove(b->bp.m_sets[0], p->leaf);
            // Now and then the library's own pass runs on both sides, so the comparison also
            // covers pairs being cleaned up and boxes passing into the fixed set.
            if (move % 97 == 0)
                b->bp.calculateOverlappingPairs(&dispatcher);
        }
        ASSERT_EQ(library.Pairs(), quick.Pairs()) << "move " << move;
        // The clean-up position has to agree too, or a later pass would begin at different pairs.
        ASSERT_EQ(library.bp.m_cid, quick.bp.m_cid);
    }
    // Make sure the run took the shortcut often, and often with several new pairs at once; without
    // that, equal lists would prove little.
    EXPECT_GT(searched, 1000);
    EXPECT_GT(manyMet, 20);
}

// A tree of boxes piled on one spot (each insertion a level deeper) is
// rebuilt at the least depth, with the same leaves and every box its
// children's; rebuilding it again changes nothing.
TEST(KitBroadphase, RebuiltTreeIsBalancedAndKeepsItsLeaves)
{
    // Counts at and just past a power of two are included, where the least depth goes up by one.
    for (int count : {2, 3, 16, 17, 100, 257})
    {
        btDbvt tree;
        std::vector<btDbvtNode*> leaves;
        for (int i = 0; i < count; ++i)
        {
            // The boxes are shifted by thousandths, so they nearly coincide and overlap one
            // another.
            const btVector3 lo(float(i % 5) * 0.001F, 0, float(i / 5) * 0.001F);
            leaves.push_back(tree.insert(btDbvtVolume::FromMM(lo, lo + btVector3(1, 1, 1)), nullptr));
        }
        KitTreeBalancer balancer;
        balancer.Rebuild(tree);
        int found = 0;
        int least = 0;
        // Finds the smallest depth whose tree has room for all leaves: 4 for 16, 5 for 17, 7 for
        // 100 and 9 for 257.
        while ((1 << least) < count)
            ++least;
        EXPECT_EQ(CheckTree(tree.m_root, nullptr, found), least) << count;
        EXPECT_EQ(found, count);
        EXPECT_EQ(tree.m_leaves, count);
        // Climbs from every node that insert returned. Reaching the root shows that the rebuild
        // kept these very nodes, which matters because proxies hold on to them.
        for (btDbvtNode* leaf : leaves)
        {
            const btDbvtNode* n = leaf;
            while (n->parent != nullptr)
                n = n->parent;
            EXPECT_EQ(n, tree.m_root);
        }
        // In a tree that is already as shallow as possible, the check after a move must not make
        // it deeper or lose a leaf.
        balancer.AfterMove(tree, leaves.back());
        found = 0;
        EXPECT_EQ(CheckTree(tree.m_root, nullptr, found), least);
        tree.clear();
    }
}

TEST_F(PhysicsKit, NonFiniteValuesAreRefusedWithAnError)
{
    PhysicsActor* a = Body(Vector3f(1, 2, 3));
    Sphere(a, 0.5F);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Four calls with one bad component each. Every one must be dropped whole and log one error,
    // leaving the position as created and the velocity at zero.
    a->SetGlobalPosition(Vector3f(nan, 0, 0));
    a->SetLinearVelocity(Vector3f(0, inf, 0));
    a->AddForce(Vector3f(0, 0, nan), kKitForce);
    a->SetAngularVelocity(Vector3f(inf, 0, 0));
    EXPECT_EQ(errors.errors.size(), 4u);
    EXPECT_EQ(a->GetGlobalPose().position, Vector3f(1, 2, 3));
    EXPECT_EQ(a->GetLinearVelocity(), Vector3f());
    KitActorDesc bad;
    bad.globalPose.position = Vector3f(nan, 0, 0);
    // Made after the errors were counted, so it plays no part in the 4.
    EXPECT_EQ(scene->CreateActor(bad), nullptr);
    // A step afterwards shows that no bad value, the refused force included, got into the
    // simulation.
    Step();
    EXPECT_TRUE(std::isfinite(a->GetGlobalPose().position.y));
}

TEST_F(PhysicsKit, CentreOfMassOffsetKeepsTheActorFrame)
{
    scene->SetGravity(Vector3f(0, 0, 0));
    PhysicsActor* a = Body(Vector3f(5, 0, 0));
    KitShapeDesc s;
    s.type = kKitSphereShape;
    s.radius = 0.5F;
    // The only shape sits 2 along X from the actor's origin, so the centre of mass moves to 5 + 2
    // = 7 while the actor itself must stay at 5.
    s.localPose.position = Vector3f(2, 0, 0);
    PhysicsShape* shape = a->CreateShape(s);
    a->UpdateMassFromShapes(0.0F, 3.0F);
    EXPECT_EQ(a->GetGlobalPose().position, Vector3f(5, 0, 0));
    EXPECT_NEAR(a->GetCMassGlobalPosition().x, 7.0F, 1e-5F);
    EXPECT_NEAR(a->GetCMassLocalPose().position.x, 2.0F, 1e-5F);
    EXPECT_FLOAT_EQ(a->GetMass(), 3.0F);
    EXPECT_NEAR(shape->GetGlobalPose().position.x, 7.0F, 1e-5F);
    // Spinning about the centre of mass swings the actor frame around it.
    a->SetAngularVelocity(Vector3f(0, 3.14159265F, 0));
    a->SetAngularDamping(0.0F);
    // Fifty steps of 0.02 s at pi radians per second make half a turn. The origin, 2 to the left
    // of the centre of mass at 7, swings over to 9, and the centre stays in place.
    Step(50);
    EXPECT_NEAR(a->GetGlobalPose().position.x, 9.0F, 1e-2F);
    EXPECT_NEAR(a->GetCMassGlobalPosition().x, 7.0F, 1e-4F);
}

TEST_F(PhysicsKit, TriggersReportEnterStayLeave)
{
    PhysicsActor* zone = Static(Vector3f(0, 0, 0));
    Box(zone, Vector3f(1, 1, 1), 0, kKitShapeTrigger);
    scene->SetGravity(Vector3f(0, 0, 0));
    PhysicsActor* ball = Body(Vector3f(-3, 0, 0));
    PhysicsShape* sphere = Sphere(ball, 0.25F);
    Step();
    EXPECT_TRUE(triggers.statuses.empty());
    ball->SetGlobalPosition(Vector3f(0, 0, 0));
    // The first of the two steps gives the enter and the second the stay; moving the ball out
    // before the next one gives the leave.
    Step(2);
    ball->SetGlobalPosition(Vector3f(3, 0, 0));
    Step();
    EXPECT_EQ(triggers.statuses, (std::vector<int>{kKitTriggerEnter, kKitTriggerStay, kKitTriggerLeave}));
    for (PhysicsShape* other : triggers.others)
        EXPECT_EQ(other, sphere);
    // A trigger does not stop anything.
    EXPECT_TRUE(contacts.events.empty());
}

TEST_F(PhysicsKit, ReleasedShapeEndsItsPairsFlagged)
{
    PhysicsActor* ball = RestingSphere(2);
    Step(2);
    // Forgets the start and touch of the first two steps, so index 0 below is the event caused by
    // the release.
    contacts = ContactLog();
    // The shape is gone by the time the event is delivered. The pair therefore carries null and a
    // flag in its place, and a sink must look at the flag before using the shape.
    ball->ReleaseShape(*ball->GetShape(0));
    Step();
    ASSERT_EQ(contacts.events.size(), 1u);
    EXPECT_EQ(contacts.events[0], uint32_t(kKitContactEnd));
    ASSERT_EQ(contacts.pairs[0].shapePairs.size(), 1u);
    const KitContactShapePair& sp = contacts.pairs[0].shapePairs[0];
    // The static floor was made first: the ball is the second actor.
    EXPECT_EQ(sp.flags, uint32_t(kKitSecondShapeDeleted));
    EXPECT_EQ(sp.shapes[1], nullptr);
    EXPECT_NE(sp.shapes[0], nullptr);
}

TEST_F(PhysicsKit, SavedBodyRecreatesWithItsState)
{
    scene->SetGravity(Vector3f(0, 0, 0));
    PhysicsActor* a = Body(Vector3f(0, 0, 0));
    Sphere(a, 0.5F);
    a->SetLinearVelocity(Vector3f(1, 0, 0));
    a->SetMass(4.0F);
    a->RaiseBodyFlag(kKitBodyFrozenRotationX);
    KitBodyDesc saved;
    ASSERT_TRUE(a->SaveBodyToDesc(saved));
    // A second scene of the same SDK, so that the new body can take its state from the saved
    // descriptor alone.
    PhysicsScene* other = sdk->CreateScene();
    KitActorDesc desc;
    desc.body = &saved;
    PhysicsActor* b = other->CreateActor(desc);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetLinearVelocity(), Vector3f(1, 0, 0));
    EXPECT_EQ(b->GetMass(), 4.0F);
    EXPECT_EQ(b->GetBodyFlags(), uint32_t(kKitBodyFrozenRotationX));
    // An actor without a body has nothing to save, and the call says so with false.
    EXPECT_FALSE(Static(Vector3f())->SaveBodyToDesc(saved));
}

TEST_F(PhysicsKit, KinematicTargetIsReachedInOneStepAndPushes)
{
    scene->SetGravity(Vector3f(0, 0, 0));
    PhysicsActor* k = Body(Vector3f(0, 0, 0));
    Box(k, Vector3f(0.5F, 0.5F, 0.5F));
    k->RaiseBodyFlag(kKitBodyKinematic);
    // A kinematic body ignores forces, so the step after this leaves it where it was.
    k->AddForce(Vector3f(100, 0, 0), kKitForce);
    Step();
    EXPECT_EQ(k->GetGlobalPose().position, Vector3f(0, 0, 0));
    // Sets a target for the next step, which reaches it in full. The step after that has no new
    // target, and the body must stay at 0.1 instead of drifting on.
    k->MoveGlobalPosition(Vector3f(0.1F, 0, 0));
    Step();
    EXPECT_NEAR(k->GetGlobalPose().position.x, 0.1F, 1e-5F);
    Step();
    EXPECT_NEAR(k->GetGlobalPose().position.x, 0.1F, 1e-5F);
    // Back as an ordinary body it follows its velocity again: 1 * 0.02 takes it from 0.1 to about
    // 0.12.
    k->ClearBodyFlag(kKitBodyKinematic);
    k->SetLinearVelocity(Vector3f(1, 0, 0));
    Step();
    EXPECT_GT(k->GetGlobalPose().position.x, 0.11F);
}

TEST(PhysicsKitSDK, CreationCanFail)
{
    // A version other than the kit's own is turned down with null, and the missing error sink must
    // not matter.
    EXPECT_EQ(CreatePhysicsSDK(0x01000000, nullptr), nullptr);
    SetPhysicsSDKCreationFails(true);
    EXPECT_EQ(CreatePhysicsSDK(kPhysicsKitVersion, nullptr), nullptr);
    // The switch is global and not tied to an SDK, so it has to be turned off again or later
    // creations would fail too.
    SetPhysicsSDKCreationFails(false);
    PhysicsSDK* sdk = CreatePhysicsSDK(kPhysicsKitVersion, nullptr);
    ASSERT_NE(sdk, nullptr);
    ReleasePhysicsSDK(sdk);
}
