/*
 * Moves character controllers through small worlds of boxes and checks where they end, which flags
 * a move returns and which hits are told. The fixture installs a maker of hit objects that counts
 * its calls, so a test can see whether one was built at all, while the probe on a walker lists the
 * messages it received. A move changes the walker's own transform at once, but the shapes of its
 * children follow only when UpdateControllers runs. Hits are delivered inside Move, so a handler
 * may call Move again and deliveries can nest.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Kit/PhysicsKitController.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Dynamics/PhysicsTestSupport.h"
#include "tests/Utilities/LogCapture.h"

inline namespace character_controller_tests
{
    int gMadeHitObjects = 0;
    // Returns the record's own address, so there is a result that is not null and nothing to free.
    // The pointer is good only as long as the record lives.
    void* CountingMaker(CharacterController&, const ControllerHitRecord& record)
    {
        ++gMadeHitObjects;
        return const_cast<ControllerHitRecord*>(&record);
    }

    // The maker is set through a static function and outlives a test, so the constructor installs
    // it and the destructor takes it out again. The counter is a global too and starts from zero
    // for each test.
    struct PhysicsCharacterController : PhysicsFixture, ::testing::Test
    {
        PhysicsCharacterController()
        {
            gMadeHitObjects = 0;
            CharacterController::SetHitObjectMaker(&CountingMaker);
        }
        ~PhysicsCharacterController() override { CharacterController::SetHitObjectMaker(nullptr); }

        Vexel::GameObject* Object(const char* name, const Vector3f& position)
        {
            Vexel::GameObject* go = CreateGameObject(name, "Transform", nullptr);
            made.push_back(go);
            go->QueryComponent<Transform>()->SetWorldPosition(position);
            return go;
        }
        // The size is the full length of each edge and the position is the centre: a floor at y =
        // -0.5 with height 1 has its top at y = 0.
        BoxCollider* Box(const char* name, const Vector3f& position, const Vector3f& size,
                         const Quaternionf& rotation = Quaternionf::identity())
        {
            Vexel::GameObject* go = Object(name, position);
            go->QueryComponent<Transform>()->SetWorldRotation(rotation);
            BoxCollider* box = static_cast<BoxCollider*>(AddComponent(*go, ClassID_BoxCollider));
            box->SetSize(size);
            return box;
        }
        // The probe is what makes the walker an object that handles controller hits; without it no
        // hit object is made for its moves.
        CharacterController* Controller(const Vector3f& position, bool probe)
        {
            Vexel::GameObject* go = Object("Walker", position);
            if (probe)
                AddComponent(*go, ClassID_CollisionProbe);
            return static_cast<CharacterController*>(AddComponent(*go, ClassID_CharacterController));
        }
        CollisionProbe* ProbeOf(CharacterController* c) { return c->GetGameObject().QueryComponent<CollisionProbe>(); }
        // Forwards along +Z, falling, one 1/50 s frame at a time.
        int Walk(CharacterController* c, int frames)
        {
            int flags = 0;
            for (int i = 0; i < frames; ++i)
                flags = c->Move(Vector3f(0, -0.04F, 0.04F));
            // These are the flags of the last move alone; what earlier frames touched is not
            // gathered.
            return flags;
        }
        Vector3f Position(CharacterController* c) { return c->GetGameObject().QueryComponent<Transform>()->GetWorldPosition(); }
    };

    const float kSixty = 60.0F / 180.0F * 3.1415927F;
}

// The walker goes over a step 0.2 high, then is held by a 60 degree slope until the limit is
// raised.
TEST_F(PhysicsCharacterController, ClimbsAStepAndStopsAtASlopeAboveItsLimit)
{
    Box("Floor", Vector3f(0, -0.5F, 0), Vector3f(40, 1, 40));
    Box("Step", Vector3f(0, 0.1F, 3), Vector3f(4, 0.2F, 2));
    // A 60 degree plate rising along +Z from z = 7.
    const Quaternionf tilt = AxisAngleToQuaternion(Vector3f(1, 0, 0), -kSixty);
    // The plate is 4 long, so its centre lies 2 up the slope from its foot: y = 2 sin 60 = 1.73
    // and z = 7 + 2 cos 60 = 8. That puts the foot at y = 0, z = 7.
    Box("Ramp", Vector3f(0, 2 * std::sin(kSixty), 7 + 2 * std::cos(kSixty)), Vector3f(4, 0.02F, 4), tilt);
    CharacterController* c = Controller(Vector3f(0, 1.2F, 0), false);
    ASSERT_NE(c->GetController(), nullptr);
    EXPECT_EQ(c->GetShape()->GetUserData(), c);
    // A controller moves without a Rigidbody, so none must be reported for its shape.
    EXPECT_EQ(c->GetRigidbody(), nullptr);

    // Landing on the floor gives 4, and the same value must be kept for GetCollisionFlags.
    EXPECT_EQ(c->Move(Vector3f(0, -1, 0)), 4);
    EXPECT_EQ(c->GetCollisionFlags(), 4);
    EXPECT_NEAR(Position(c).y, 1.08F, 1e-3F); // half the height and the skin above the floor
    float highest = 0.0F;
    // 75 moves of 0.04 lead to about z = 3. The step reaches from z = 2 to 4, so the window from
    // 2.5 to 3.5 looks at the walker well away from both edges.
    for (int i = 0; i < 75; ++i)
    {
        Walk(c, 1);
        if (Position(c).z > 2.5F && Position(c).z < 3.5F)
            highest = std::max(highest, Position(c).y);
    }
    // 1.28 is the step's top at 0.2 plus the 1.08 at which the walker stands above any floor.
    EXPECT_NEAR(highest, 1.28F, 0.01F);
    // All 175 moves would reach z = 7 on open ground, but the ramp's foot holds the walker before
    // that. Its height is 1.08 again: it has come down from the step and has not crept up the
    // plate.
    const int flags = Walk(c, 100);
    // The floor alone gave 4, so the added 1 comes from the ramp.
    EXPECT_EQ(flags, 1 | 4);
    EXPECT_GT(Position(c).z, 6.0F);
    EXPECT_LT(Position(c).z, 7.0F);
    EXPECT_NEAR(Position(c).y, 1.08F, 0.01F);

    // Above 90 degrees every slope is walkable.
    c->SetSlopeLimit(100.0F);
    // 25 moves push 1 unit forwards, enough on so steep a plate to lift the walker clearly above
    // its 1.08 on the floor.
    Walk(c, 25);
    EXPECT_GT(Position(c).y, 1.5F);
}

TEST_F(PhysicsCharacterController, VelocityMinimumDistanceAndNoControllerMoves)
{
    CharacterController* c = Controller(Vector3f(0, 5, 0), false);
    c->Move(Vector3f(0.1F, 0, 0));
    // Velocity is the displacement divided by the frame's time: at 1/50 s a move of 0.1 means 5
    // units per second.
    EXPECT_NEAR(c->GetVelocity().x, 0.1F * time->GetInvDeltaTime(), 1e-3F);
    EXPECT_EQ(c->GetCollisionFlags(), 0);

    // A move shorter than the minimum distance is not made.
    c->SetMinMoveDistance(0.5F);
    // The later moves are all refused, so this one position serves to the end of the test, and the
    // comparisons can be exact.
    const Vector3f before = Position(c);
    EXPECT_EQ(c->Move(Vector3f(0.2F, 0, 0)), 0);
    EXPECT_EQ(Position(c), before);
    // The refused move also clears the velocity; the value of the earlier move must not linger.
    EXPECT_EQ(c->GetVelocity(), Vector3f(0, 0, 0));

    // A displacement that is not finite moves nothing.
    c->SetMinMoveDistance(0.0F);
    // An infinite length is above any minimum distance, so that check can't catch it and it needs
    // a refusal of its own.
    EXPECT_EQ(c->Move(Vector3f(std::numeric_limits<float>::infinity(), 0, 0)), 0);
    EXPECT_EQ(Position(c), before);

    // A negative skin width is refused by the kit: no controller, no moves.
    c->SetSkinWidth(-1.0F);
    // Changing the skin width takes effect on the kit's controller at once. When it is gone, Move
    // has to do nothing and return 0.
    EXPECT_EQ(c->GetController(), nullptr);
    EXPECT_EQ(c->Move(Vector3f(1, 0, 0)), 0);
    EXPECT_EQ(Position(c), before);
}

TEST_F(PhysicsCharacterController, VelocityAtZeroDeltaTimeIsTheDisplacement)
{
    // A paused game: time scale 0 after one ordinary frame.
    time->ResetClocks();
    // The first update after the reset sets the starting point, the second makes an ordinary frame
    // of 0.1 s, and only the third, with the scale at 0, has no delta time.
    time->Update();
    clock.now += 0.1;
    time->Update();
    time->SetTimeScale(0.0F);
    clock.now += 0.1;
    time->Update();
    ASSERT_LE(time->GetDeltaTime(), 1e-5F);
    CharacterController* c = Controller(Vector3f(0, 5, 0), false);
    c->Move(Vector3f(0.25F, 0, 0));
    // Dividing by a delta time of zero would give no usable number, so the displacement of 0.25
    // itself is reported.
    EXPECT_NEAR(c->GetVelocity().x, 0.25F, 1e-5F);
}

TEST_F(PhysicsCharacterController, HitObjectsOnlyForHandlersAndChildrenFollowInTheAfterUpdatePass)
{
    Box("Floor", Vector3f(0, -0.5F, 0), Vector3f(40, 1, 40));
    CharacterController* quiet = Controller(Vector3f(5, 1.2F, 0), false);
    EXPECT_EQ(quiet->Move(Vector3f(0, -1, 0)), 4);
    // The flags show that the floor was hit, yet no hit object was built, since nobody on this
    // object listens.
    EXPECT_EQ(gMadeHitObjects, 0);

    CharacterController* c = Controller(Vector3f(0, 1.2F, 0), true);
    Vexel::GameObject* child = Object("Child", Vector3f(0, 1.2F, 2));
    child->QueryComponent<Transform>()->SetParent(c->GetGameObject().QueryComponent<Transform>());
    BoxCollider* childBox = static_cast<BoxCollider*>(AddComponent(*child, ClassID_BoxCollider));
    const Vector3f shapeBefore = childBox->GetShape()->GetGlobalPose().position;

    EXPECT_EQ(c->Move(Vector3f(0, -1, 0)), 4);
    EXPECT_EQ(gMadeHitObjects, 1);
    ASSERT_EQ(ProbeOf(c)->seen.size(), 1u);
    EXPECT_EQ(ProbeOf(c)->seen[0], "ControllerHit Floor");
    // The transform moved; its children were not told yet.
    EXPECT_NEAR(Position(c).y, 1.08F, 1e-3F);
    // The child's shape still has its old pose, compared exactly. Code that needs children in
    // place must run after the pass below.
    EXPECT_EQ(childBox->GetShape()->GetGlobalPose().position, shapeBefore);
    CharacterController::UpdateControllers();
    // The walker sank from 1.2 to 1.08 and the child, which began at the same height, sinks with
    // it. The checks after this one show that the pass does not move the walker a second time.
    EXPECT_NEAR(childBox->GetShape()->GetGlobalPose().position.y, 1.08F, 1e-3F);
    EXPECT_NEAR(Position(c).y, 1.08F, 1e-3F);
    EXPECT_NEAR(c->GetController()->GetPosition().y, 1.08F, 1e-3F);
}

TEST_F(PhysicsCharacterController, AHandlerThatMovesDuringDeliveryGetsEachHitOnce)
{
    Box("Floor", Vector3f(0, -0.5F, 0), Vector3f(40, 1, 40));
    Box("Wall", Vector3f(0, 1, 3), Vector3f(40, 2, 1));
    CharacterController* c = Controller(Vector3f(0, 1.2F, 0), true);
    CharacterController* other = Controller(Vector3f(5, 1.2F, 0), true);
    // The first hit moves this controller into the wall and the other one
    // into the floor: their hits go to their own deliveries.
    int depth = 0;
    // Nested moves bring hits to this same handler. The depth count lets only the first one move
    // anything; otherwise each hit would start further moves.
    ProbeOf(c)->onControllerHit = [&](const ControllerHitRecord&) {
        if (depth++ != 0)
            return;
        c->Move(Vector3f(0, 0, 5));
        other->Move(Vector3f(0, -1, 0));
    };
    // The outer move returns its own flags, 4, although the inner one has touched the wall
    // meanwhile.
    EXPECT_EQ(c->Move(Vector3f(0, -1, 0)), 4);
    // The outer move's one hit, then the inner move's wall and floor.
    EXPECT_EQ(ProbeOf(c)->seen, (std::vector<std::string>{"ControllerHit Floor", "ControllerHit Wall", "ControllerHit Floor"}));
    EXPECT_EQ(ProbeOf(other)->seen, (std::vector<std::string>{"ControllerHit Floor"}));
    // Three hits for this walker and one for the other: each told hit has exactly one object made
    // for it.
    EXPECT_EQ(gMadeHitObjects, 4);
    // The ban on immediate destruction must be lifted once the outermost delivery is over, not
    // left behind by the nested ones.
    EXPECT_FALSE(Object::IsImmediateDestructionDisabled());

    // Immediate destruction is refused during the delivery; deferred works.
    LogCapture log;
    ProbeOf(c)->onControllerHit = [&](const ControllerHitRecord& record) {
        DestroyObjectImmediate(record.collider);
    };
    c->Move(Vector3f(0, 0, 1));
    // At least one, because a single move may hit both the wall and the floor, and the handler
    // tries to destroy at each hit.
    EXPECT_GE(log.CountContaining("Destroying object immediately is not permitted during physics trigger and contact callbacks."), 1u);
    EXPECT_NE(Position(c).z, 0.0F);
}
