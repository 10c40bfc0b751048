/*
 * Drives the physics manager through small scenes and checks contact and trigger messages, stored
 * settings, transform write back, interpolation, level loads and running without the kit. Tests
 * place balls and boxes through the fixture, call FixedStep or another hook directly, then look at
 * what the probe, the transforms or the kit hold. Settings tests patch the bytes one manager wrote
 * and read them into another. The kit's parameters and scene are shared with the fixture's
 * manager, which is why some tests end by restoring them. PhysicsLoop runs the whole player loop
 * instead of single hooks.
 */
#include <gtest/gtest.h>

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "tests/Dynamics/PhysicsTestSupport.h"
#include "tests/Misc/ManagerSerialization.h"
#include "tests/Utilities/LogCapture.h"

#include <cmath>

namespace
{
    struct PhysicsManagerTest : PhysicsFixture, ::testing::Test
    {
    };

    // Needs a game object with a Transform, since the result is dereferenced unchecked; Ball
    // creates one.
    Transform& TransformOf(Rigidbody& body) { return *body.GetGameObject().QueryComponent<Transform>(); }
}

TEST_F(PhysicsManagerTest, SphereOnThickBoxSendsEnterStayThenExitWhenLifted)
{
    // The box is centred at y = -1 with half height 1, so its top is y = 0 and a ball of radius
    // 0.5 comes to rest at y = 0.5.
    StaticBox(Vector3f(0, -1, 0), Vector3f(5, 1, 5));
    Rigidbody* ball = Ball(Vector3f(0, 1, 0), 0.5F, true);
    CollisionProbe* probe = ball->GetGameObject().QueryComponent<CollisionProbe>();
    ASSERT_NE(probe, nullptr);
    Steps(100);
    EXPECT_NEAR(TransformOf(*ball).GetWorldPosition().y, 0.5F, 0.02F);
    ASSERT_GE(probe->seen.size(), 3u);
    // The first touching step: started and touching together.
    EXPECT_EQ(probe->seen[0], "Enter10");
    // The first touching step sends both Enter and Stay with the same events value. Later steps
    // lose the start bit, 10 - 2 = 8.
    EXPECT_EQ(probe->seen[1], "Stay10");
    EXPECT_EQ(probe->seen[2], "Stay8");
    EXPECT_EQ(probe->seen.back(), "Stay8");
    // The body's end of the record: the floor is static.
    const ContactRecord& r = probe->records[0];
    EXPECT_EQ(r.rigidbodyB, ball);
    EXPECT_EQ(r.rigidbodyA, nullptr);
    EXPECT_FALSE(r.contacts.empty());

    // Emptied so that the list compared below shows the lifting step alone: one Exit and no
    // further Stay.
    probe->seen.clear();
    ball->SetPosition(Vector3f(0, 5, 0));
    Steps(1);
    EXPECT_EQ(probe->seen, std::vector<std::string>{"Exit4"});
}

TEST_F(PhysicsManagerTest, SolverIterationsAreClampedWhenRead)
{
    struct Case
    {
        int stored;
        int read;
    };
    // Counts below 1 become 1 and counts above 100 become 100, while 7 passes unchanged. The raw
    // number is patched into the written bytes, so it is the reading that has to clamp it.
    for (Case c : {Case{0, 1}, Case{-5, 1}, Case{1000, 100}, Case{7, 7}})
    {
        PhysicsManager* source = CreateObjectFromCode<PhysicsManager>();
        std::vector<uint8_t> bytes = WriteManager(*source);
        PhysicsManager* copy = CreateObjectFromCode<PhysicsManager>();
        // The count sits after gravity (12), the reference (8) and five floats.
        PutInt32(bytes, 12 + 8 + 20, c.stored);
        ASSERT_TRUE(ReadManager(bytes, *copy));
        EXPECT_EQ(copy->GetSolverIterationCount(), c.read) << c.stored;
        DestroySingleObject(source);
        DestroySingleObject(copy);
    }
}

TEST_F(PhysicsManagerTest, OnlyTheUpperTriangleOfTheLayerMatrixIsRead)
{
    std::vector<UInt32> matrix(32, 0xffffffffu);
    matrix[3] &= ~(1u << 9); // 3 and 9 apart in the upper row
    matrix[10] &= ~(1u << 2); // lower triangle only: 10 and 2 still collide
    manager->SetLayerCollisionMatrix(matrix);
    manager->WakeUp(0);
    EXPECT_FALSE(GetPhysicsScene()->GetGroupCollisionFlag(3, 9));
    // Clearing one bit in the upper row parts the pair whichever group is asked for first.
    EXPECT_FALSE(GetPhysicsScene()->GetGroupCollisionFlag(9, 3));
    EXPECT_TRUE(GetPhysicsScene()->GetGroupCollisionFlag(2, 10));
    // Full collision goes back into the scene, so the parted pair does not outlast this test.
    manager->SetLayerCollisionMatrix(std::vector<UInt32>(32, 0xffffffffu));
    manager->WakeUp(0);
}

TEST_F(PhysicsManagerTest, LayerMatrixOfAnotherSizeIsLoggedAndMissingRowsCollide)
{
    PhysicsManager* source = CreateObjectFromCode<PhysicsManager>();
    // Four rows of zeros are stored. Reading keeps them and fills rows 4 to 31 with all ones, so a
    // layer without a stored row collides with everything its row covers.
    std::vector<UInt32> shortMatrix(4, 0u);
    source->SetLayerCollisionMatrix(shortMatrix);
    std::vector<uint8_t> bytes = WriteManager(*source);
    PhysicsManager* copy = CreateObjectFromCode<PhysicsManager>();
    LogCapture log;
    ASSERT_TRUE(ReadManager(bytes, *copy));
    EXPECT_EQ(log.CountContaining("has 4 rows instead of 32"), 1u);
    ASSERT_EQ(copy->GetLayerCollisionMatrix().size(), 32u);
    EXPECT_EQ(copy->GetLayerCollisionMatrix()[0], 0u);
    EXPECT_EQ(copy->GetLayerCollisionMatrix()[31], 0xffffffffu);
    DestroySingleObject(source);
    DestroySingleObject(copy);
}

TEST_F(PhysicsManagerTest, ReadSettingsWriteBackByteForByte)
{
    PhysicsManager* source = CreateObjectFromCode<PhysicsManager>();
    std::vector<uint8_t> bytes = WriteManager(*source);
    // Odd values for every kit-held setting.
    const float odd[5] = {3.3F, 0.123F, 0.777F, 11.0F, 0.031F};
    // The five floats start at byte 20, after gravity (12) and the reference (8), and end before
    // the solver count at 40. memcpy keeps the float's bits; a cast to int would turn 3.3 into 3.
    for (int i = 0; i < 5; ++i)
    {
        int32_t bits;
        std::memcpy(&bits, &odd[i], 4);
        PutInt32(bytes, 20 + 4 * size_t(i), bits);
    }
    PhysicsManager* copy = CreateObjectFromCode<PhysicsManager>();
    ASSERT_TRUE(ReadManager(bytes, *copy));
    // The kit holds the bounce threshold negated, so 3.3 in the file is -3.3 there and has to be
    // turned back when written. The values arrive in the kit by reading alone, without a WakeUp.
    EXPECT_EQ(GetPhysicsSDK()->GetParameter(kKitBounceThreshold), -3.3F);
    EXPECT_EQ(GetPhysicsSDK()->GetParameter(kKitMaxAngularVelocity), 11.0F);
    EXPECT_EQ(WriteManager(*copy), bytes);
    DestroySingleObject(source);
    DestroySingleObject(copy);
    // The odd values sit in the shared SDK and not just in the copy, so the fixture's manager sets
    // the defaults again.
    manager->ResetToDefaults();
}

TEST_F(PhysicsManagerTest, BodiesAreWrittenBackParentsFirst)
{
    StaticBox(Vector3f(0, -1, 0), Vector3f(5, 1, 5));
    Rigidbody* parent = Ball(Vector3f(0, 3, 0));
    Rigidbody* child = Ball(Vector3f(2, 3, 0));
    // The child joins below the parent after both have their actors.
    TransformOf(*child).SetParent(&TransformOf(*parent));
    child->WakeUp(0);
    // At 1 unit per second the parent moves 0.02 along x in one step. A child written too early
    // would be off by that much, 2000 times the tolerance of 1e-5.
    parent->SetVelocity(Vector3f(1, 0, 0));
    Steps(1);
    // Were the child written first, moving the parent afterwards would carry
    // it along and it would leave its simulated place.
    EXPECT_NEAR(TransformOf(*child).GetWorldPosition().x, child->GetPosition().x, 1e-5F);
    EXPECT_NEAR(TransformOf(*child).GetWorldPosition().y, child->GetPosition().y, 1e-5F);
    EXPECT_NEAR(TransformOf(*parent).GetWorldPosition().x, parent->GetPosition().x, 1e-5F);
}

TEST_F(PhysicsManagerTest, TooDeepHierarchyIsLogged)
{
    IntrusiveListNode node;
    LogCapture log;
    // Depth 62 is the deepest accepted without a message; 63 and anything beyond it, such as 200,
    // log once per call.
    manager->AddBodyAtDepth(62, node);
    EXPECT_EQ(log.Count(), 0u);
    manager->AddBodyAtDepth(63, node);
    manager->AddBodyAtDepth(200, node);
    EXPECT_EQ(log.CountContaining("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"), 2u);
    // The node lives on this test's stack, so it has to leave the manager's list before it goes
    // out of scope.
    node.RemoveFromList();
}

TEST_F(PhysicsManagerTest, InterpolationExtrapolationAndStaleNodes)
{
    // Without gravity and drag both bodies keep a speed of 1, so each fixed step moves them
    // exactly 0.02 and the drawn positions can be computed by hand.
    GetPhysicsScene()->SetGravity(Vector3f(0, 0, 0));
    Rigidbody* lerp = Ball(Vector3f(0, 0, 0));
    Rigidbody* extra = Ball(Vector3f(0, 10, 0));
    lerp->SetInterpolation(kInterpolate);
    extra->SetInterpolation(kExtrapolate);
    lerp->SetAngularDrag(0.0F);
    extra->SetAngularDrag(0.0F);
    lerp->SetVelocity(Vector3f(1, 0, 0));
    extra->SetVelocity(Vector3f(1, 0, 0));
    // Plays one frame in the loop's order: update the clock, run the due fixed steps, then place
    // the transforms. With steps false the fixed clock is asked once but no body is simulated, so
    // the frame time runs ahead of the poses.
    auto frame = [this](double now, bool steps) {
        clock.now = now;
        time->Update();
        while (steps && time->StepFixedTime())
            manager->FixedStep();
        if (!steps)
            time->StepFixedTime();
        manager->AfterFixedSteps();
    };

    // Frame times 0, 0.02, 0.03: the fixed clock ends at 0.02, half a step
    // behind the frame.
    clock.now = 0.0;
    time->ResetClocks();
    frame(0.0, true);
    frame(0.0, true);
    frame(0.01, true);
    const float a = float(time->GetDynamicTimeState().m_CurFrameTime - time->GetFixedTime());
    ASSERT_NEAR(a, 0.01F, 1e-6F);
    // Here t = 0.01 / 0.02 = 0.5. The interpolated ball is drawn 0.02 * 0.5 = 0.01 behind its
    // simulated place, the extrapolated one 1 * 0.01 ahead of it.
    const float t = a / time->GetFixedDeltaTime();
    EXPECT_NEAR(TransformOf(*lerp).GetWorldPosition().x, lerp->GetPosition().x - 0.02F * (1.0F - t), 1e-5F);
    EXPECT_NEAR(TransformOf(*extra).GetWorldPosition().x, extra->GetPosition().x + a, 1e-5F);

    // FixedUpdate code sees the simulated pose.
    manager->BeforeFixedSteps();
    EXPECT_EQ(TransformOf(*lerp).GetWorldPosition().x, lerp->GetPosition().x);

    // A long frame without a step: interpolation stops at the simulated
    // pose (t = 1), extrapolation goes on by a * v.
    frame(0.3, false);
    const float along = float(time->GetDynamicTimeState().m_CurFrameTime - time->GetFixedTime());
    ASSERT_GT(along, 0.2F);
    EXPECT_NEAR(TransformOf(*lerp).GetWorldPosition().x, lerp->GetPosition().x, 1e-6F);
    EXPECT_NEAR(TransformOf(*extra).GetWorldPosition().x, extra->GetPosition().x + along, 1e-5F);

    // A script moved the body: its node is stale until the next step.
    TransformOf(*lerp).SetWorldPosition(Vector3f(5, 5, 5));
    // Placing the transform between the old poses now would pull it back from (5, 5, 5), so a
    // stale node must be passed over. The next FixedStep records a new pose and clears the mark.
    manager->AfterFixedSteps();
    EXPECT_EQ(TransformOf(*lerp).GetWorldPosition(), Vector3f(5, 5, 5));
    EXPECT_EQ(lerp->GetPosition(), Vector3f(5, 5, 5));
    manager->FixedStep();
    EXPECT_FALSE(lerp->GetInterpolationInfo()->stale);
}

TEST_F(PhysicsManagerTest, InterpolationFractionHoldsAfterHoursOfPlay)
{
    // Ten hours in, both clocks as floats are 4 ms apart at best: the
    // fraction must come from the difference of the doubles.
    GetPhysicsScene()->SetGravity(Vector3f(0, 0, 0));
    Rigidbody* ball = Ball(Vector3f(0, 0, 0));
    ball->SetInterpolation(kInterpolate);
    ball->SetVelocity(Vector3f(1, 0, 0));
    clock.now = 0.0;
    time->ResetClocks();
    // Frames of 0.3 s up to ten hours; the fixed clock follows untimed.
    for (int i = 0; i < 120000; ++i)
    {
        // 120000 frames of 0.3 s make 36000 s, ten hours.
        clock.now += 0.3;
        time->Update();
        // The fixed clock is drained without simulating, which keeps the ball at its start and the
        // loop quick. The one FixedStep further down gives the ball its 0.02 of movement.
        while (time->StepFixedTime())
        {
        }
    }
    // Above 32768 neighbouring floats are 1/256, about 0.004, apart. That is a fifth of a 0.02
    // step, so a fraction taken from float clocks could miss the drawn place by far more than the
    // 1e-4 allowed.
    ASSERT_GT(time->GetFixedTime(), 35000.0);
    manager->FixedStep();
    clock.now += 0.005;
    time->Update();
    time->StepFixedTime();
    // The subtraction is done in double and only the small difference becomes a float, which loses
    // next to nothing.
    const double exact = time->GetDynamicTimeState().m_CurFrameTime - time->GetFixedTime();
    manager->AfterFixedSteps();
    const float t = float(exact) / time->GetFixedDeltaTime();
    EXPECT_NEAR(TransformOf(*ball).GetWorldPosition().x, ball->GetPosition().x - 0.02F * (1.0F - t), 1e-4F);
}

TEST_F(PhysicsManagerTest, PausedFramesQueueReportsForTheNextStep)
{
    StaticBox(Vector3f(0, -1, 0), Vector3f(5, 1, 5));
    // At y = 0.5 the ball already touches the floor's top at y = 0, so the paused frame has a
    // contact to find without moving anything.
    Rigidbody* ball = Ball(Vector3f(0, 0.5F, 0), 0.5F, true);
    CollisionProbe* probe = ball->GetGameObject().QueryComponent<CollisionProbe>();
    const Vector3f before = ball->GetPosition();
    manager->PausedFrameStep();
    EXPECT_TRUE(probe->seen.empty());
    EXPECT_EQ(ball->GetPosition(), before);
    // The paused frame leaves its contact in the queue undelivered; the following step hands it
    // out, so the Enter is late but not lost.
    EXPECT_EQ(manager->GetContactQueue().size(), 1u);
    Steps(1);
    ASSERT_GE(probe->seen.size(), 1u);
    EXPECT_EQ(probe->seen[0], "Enter10");
}

TEST_F(PhysicsManagerTest, LevelLoadRebuildsOnlyAnEmptyScene)
{
    BuildSettings* build = CreateObjectFromCode<BuildSettings>();
    build->m_Version = "2.7a1";
    build->WakeUp(0);
    SetManagerInContext(ManagerContext::kBuildSettings, build);
    // Zero serves as a marker: a rebuild under this build version sets the parameter to 1, so a
    // value still at 0 shows that none took place.
    GetPhysicsSDK()->SetParameter(kKitContinuousCollision, 0.0F);

    // A single actor, even one without a game object, is enough to keep the scene from being
    // rebuilt.
    PhysicsActor* kept = StaticBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    PhysicsScene* before = GetPhysicsScene();
    manager->AfterLevelLoaded();
    EXPECT_EQ(GetPhysicsScene(), before);
    EXPECT_EQ(GetPhysicsSDK()->GetParameter(kKitContinuousCollision), 0.0F);

    GetPhysicsScene()->ReleaseActor(*kept);
    // The actor is already released, and the fixture's destructor would release it a second time
    // if it stayed listed.
    statics.clear();
    // Another marker: the rebuilt scene must take its gravity from the manager again instead of
    // keeping this zero.
    GetPhysicsScene()->SetGravity(Vector3f(0, 0, 0));
    manager->AfterLevelLoaded();
    EXPECT_EQ(GetPhysicsScene()->GetGravity(), manager->GetGravity());
    EXPECT_EQ(GetPhysicsSDK()->GetParameter(kKitContinuousCollision), 1.0F);
    EXPECT_EQ(GetPhysicsSDK()->GetParameter(kKitCCDEpsilon), 0.01F);
    // 14 is 2 + 4 + 8, the start, end and touch bits seen as Enter10, Exit4 and Stay8 in the first
    // test. Group 2 is the one a body with a probe gets.
    EXPECT_EQ(GetPhysicsScene()->GetActorGroupPairFlags(2, 2), uint32_t(14));
    EXPECT_NE(GetPhysicsScene()->GetContactReport(), nullptr);

    // An older build leaves continuous collision alone.
    build->m_Version = "2.6.1";
    build->WakeUp(0);
    GetPhysicsSDK()->SetParameter(kKitContinuousCollision, 0.0F);
    manager->AfterLevelLoaded();
    EXPECT_EQ(GetPhysicsSDK()->GetParameter(kKitContinuousCollision), 0.0F);
    // The context lets go of the settings first, so it does not point at a destroyed object.
    SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
    DestroySingleObject(build);
}

TEST_F(PhysicsManagerTest, BrokenJointIsToldThenDestroyed)
{
    // A component stands in for the joint the kit let go of.
    Rigidbody* active = Ball(Vector3f(0, 0, 0), 0.0F);
    Rigidbody* inactive = Ball(Vector3f(5, 0, 0), 0.0F);
    inactive->GetGameObject().Deactivate(0);
    const int activeID = active->GetInstanceID();
    const int inactiveID = inactive->GetInstanceID();
    // The IDs are those of the Rigidbody components themselves, so delivery destroys these. Being
    // on an inactive game object does not spare the second one.
    manager->GetJointBreakQueue().push_back(BrokenJointRecord{12.5F, activeID});
    manager->GetJointBreakQueue().push_back(BrokenJointRecord{3.0F, inactiveID});
    // A record with ID 0 must pass through as well; the queue still ends up empty.
    manager->GetJointBreakQueue().push_back(BrokenJointRecord{1.0F, 0});
    manager->DeliverQueuedReports();
    EXPECT_EQ(FindObjectByInstanceID(activeID), nullptr);
    EXPECT_EQ(FindObjectByInstanceID(inactiveID), nullptr);
    EXPECT_TRUE(manager->GetJointBreakQueue().empty());
    // Delivery has to leave immediate destruction switched on, or later DestroyObjectImmediate
    // calls such as the fixture's would be affected.
    EXPECT_FALSE(Object::IsImmediateDestructionDisabled());
}

TEST_F(PhysicsManagerTest, RaysReachTheLargestDistanceAndMaskZeroNeverHits)
{
    // The near face is at z = 1e6 - 1. Floats of that size are 0.0625 apart, hence the wide
    // tolerance on the distance.
    StaticBox(Vector3f(0, 0, 1e6F), Vector3f(1, 1, 1));
    RaycastHit hit{};
    const Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    EXPECT_TRUE(manager->Raycast(ray, std::numeric_limits<float>::infinity(), hit, -1));
    EXPECT_NEAR(hit.distance, 1e6F - 1.0F, 1.0F);
    EXPECT_TRUE(manager->RaycastAny(ray, std::numeric_limits<float>::infinity(), -1));
    // A mask of -1 has the bits of all layers set and 0 has none, so the same ray now finds
    // nothing.
    EXPECT_FALSE(manager->Raycast(ray, std::numeric_limits<float>::infinity(), hit, 0));
    // The box is there, but far beyond a reach of 100.
    EXPECT_FALSE(manager->RaycastTest(ray, 100.0F, -1));
}

TEST_F(PhysicsManagerTest, WithoutTheKitEverythingIsQuietAndSettingsSurvive)
{
    PhysicsManager::CleanupPhysics();
    SetPhysicsSDKCreationFails(true);
    LogCapture log;
    PhysicsManager::InitializePhysics();
    // The forced failure is lifted straight after the one start it is meant for, so that the start
    // at the end of the test can succeed.
    SetPhysicsSDKCreationFails(false);
    EXPECT_EQ(log.CountOf("Couldn't load physics"), 1);
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);

    // The hooks, queries and bodies do nothing.
    manager->FixedStep();
    manager->PausedFrameStep();
    manager->BeforeFixedSteps();
    manager->AfterFixedSteps();
    manager->AfterLevelLoaded();
    RaycastHit hit{};
    EXPECT_FALSE(manager->Raycast(Ray(Vector3f(), Vector3f(0, 0, 1)), 10.0F, hit, -1));
    // The component is still created; it just has no actor, so forces are dropped and the velocity
    // reads as zero.
    Rigidbody* body = Ball(Vector3f(0, 1, 0));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetActor(), nullptr);
    body->AddForce(Vector3f(1, 0, 0), 0);
    EXPECT_EQ(body->GetVelocity(), Vector3f());

    // A player without physics (and the data builder) writes what it read.
    PhysicsManager* source = CreateObjectFromCode<PhysicsManager>();
    std::vector<uint8_t> bytes = WriteManager(*source);
    const float odd = 0.123F;
    int32_t bits;
    std::memcpy(&bits, &odd, 4);
    // Byte 24 holds the second of the five floats (20 + 4). With no kit to keep the value, the
    // manager has to carry it from reading to writing by itself.
    PutInt32(bytes, 24, bits);
    PhysicsManager* copy = CreateObjectFromCode<PhysicsManager>();
    ASSERT_TRUE(ReadManager(bytes, *copy));
    EXPECT_EQ(WriteManager(*copy), bytes);
    DestroySingleObject(source);
    DestroySingleObject(copy);

    DestroyObjectImmediate(&body->GetGameObject());
    // The fixture's destructor asks each listed object for its ID, so the pointer destroyed above
    // must not stay in the list.
    made.clear();
    PhysicsManager::InitializePhysics();
    ASSERT_NE(GetPhysicsScene(), nullptr);
    // The manager has outlived the scene it was set up with, so its report sinks and settings have
    // to go into the new one.
    manager->InstallReportSinks();
    manager->WakeUp(0);
}

namespace
{
    // The loop's hooks, first-frame state and target frame rate are global and outlast a test, so
    // they are reset before the loop runs, and the frame rate is set to -1 afterwards.
    struct PhysicsLoop : PhysicsManagerTest
    {
        PhysicsLoop()
        {
            ResetPlayerLoopHooks();
            ResetPlayerLoopFirstFrame();
            SetApplicationTargetFrameRate(0);
        }
        ~PhysicsLoop() { SetApplicationTargetFrameRate(-1); }
    };
}

TEST_F(PhysicsLoop, LevelBodyFallsThroughTheLoopsFixedStepsInterpolated)
{
    Rigidbody* ball = Ball(Vector3f(0, 10, 0));
    ball->SetInterpolation(kInterpolate);
    Transform& transform = TransformOf(*ball);
    clock.now = 0.0;
    time->ResetClocks();
    float lastShown = 10.0F;
    for (int frame = 1; frame <= 30; ++frame)
    {
        // 30 frames at 60 per second cover 0.5 s, so frames and fixed steps of 0.02 s do not line
        // up and interpolation has work to do.
        clock.now = frame / 60.0;
        ASSERT_TRUE(PlayerLoop());
        const float shown = transform.GetWorldPosition().y;
        EXPECT_LE(shown, lastShown) << frame;
        // Drawn between the last two simulated poses: never ahead of the body.
        EXPECT_GE(shown, ball->GetPosition().y - 1e-5F) << frame;
        lastShown = shown;
    }
    // A fall of 0.4 s covers 0.5 * 9.81 * 0.16 = 0.785, so the body must be below about 9.27. The
    // shown height lags behind the body and gets the looser limit of 9.5.
    EXPECT_LT(ball->GetPosition().y, 10.0F - 0.5F * 9.81F * 0.4F * 0.4F + 0.05F);
    EXPECT_LT(lastShown, 9.5F);
}
TEST_F(PhysicsManagerTest, ReportEdgeCases)
{
    // Any trigger status but enter and leave is a stay.
    Rigidbody* body = Ball(Vector3f(0, 0, 0), 0.5F, true);
    Collider* collider = body->GetGameObject().QueryComponent<Collider>();
    // The first record names a collider on both sides and so gives two messages. The second, with
    // the unlisted status 3, has one collider and gives one, which makes the three expected below.
    manager->GetTriggerQueue().push_back(TriggerRecord{kKitTriggerStay, collider, collider, nullptr});
    manager->GetTriggerQueue().push_back(TriggerRecord{3, collider, nullptr, nullptr});
    manager->DeliverQueuedReports();
    EXPECT_EQ(body->GetGameObject().QueryComponent<CollisionProbe>()->seen,
              (std::vector<std::string>{"TriggerStay", "TriggerStay", "TriggerStay"}));

    // A shape the kit marks as released leaves a null collider in its points only.
    Rigidbody* other = Ball(Vector3f(3, 0, 0));
    KitContactPair pair;
    pair.actors[0] = body->GetActor();
    pair.actors[1] = other->GetActor();
    KitContactShapePair alive;
    alive.shapes[0] = body->GetActor()->GetShape(0);
    alive.shapes[1] = other->GetActor()->GetShape(0);
    alive.points.push_back(KitContactPoint{Vector3f(1, 0, 0), Vector3f(-1, 0, 0)});
    // A copy of the intact pair that loses just its second shape, so any difference between the
    // two contacts comes from the release mark.
    KitContactShapePair released = alive;
    released.shapes[1] = nullptr;
    released.flags = kKitSecondShapeDeleted;
    pair.shapePairs = {alive, released};
    // Calls the installed sink as the kit would. Both shape pairs end in one record, with a
    // contact for each of their points.
    GetPhysicsScene()->GetContactReport()->OnContactNotify(pair, kKitContactStart);
    ASSERT_EQ(manager->GetContactQueue().size(), 1u);
    const ContactRecord& record = manager->GetContactQueue()[0];
    ASSERT_EQ(record.contacts.size(), 2u);
    EXPECT_EQ(record.contacts[0].colliderB, other->GetGameObject().QueryComponent<Collider>());
    EXPECT_EQ(record.contacts[1].colliderA, collider);
    EXPECT_EQ(record.contacts[1].colliderB, nullptr);
    // Removed undelivered, as the record points at colliders the fixture is about to destroy.
    manager->GetContactQueue().clear();
}
