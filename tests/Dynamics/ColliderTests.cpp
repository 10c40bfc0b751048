/*
 * Checks how colliders turn their settings, the scale of their object and the Rigidbody above them
 * into shapes of the physics scene. A test builds objects through the fixture, adds colliders,
 * changes a setting or the hierarchy and then reads the shape back, which can be null when the
 * collider has none at that moment. Ray tests ask both the manager and the collider itself, and
 * the trigger and contact tests step the scene and read what the probes recorded. Since a change
 * can drop or rebuild a shape, the tests fetch it afresh after a change.
 */
#include <gtest/gtest.h>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "tests/Dynamics/PhysicsTestSupport.h"
#include "tests/Utilities/LogCapture.h"

inline namespace collider_tests
{
    struct PhysicsCollider : PhysicsFixture, ::testing::Test
    {
        // Position and scale are set before a collider is added, so its first shape is already
        // built from them.
        Vexel::GameObject* Object(const char* name, const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
        {
            Vexel::GameObject* go = CreateGameObject(name, "Transform", nullptr);
            made.push_back(go);
            Transform* t = go->QueryComponent<Transform>();
            t->SetWorldPosition(position);
            t->SetLocalScale(scale);
            return go;
        }
        // The cast is not checked: classID must be the class that T names.
        template<class T>
        T* Add(Vexel::GameObject* go, int classID)
        {
            return static_cast<T*>(AddComponent(*go, classID));
        }
    };

    Transform& TransformOf(Vexel::GameObject* go) { return *go->QueryComponent<Transform>(); }
}

// The collider's own size stays as it was set; the scale is worked into the shape alone, and a
// change of scale must reach a shape that already exists.
TEST_F(PhysicsCollider, ScaledSizes)
{
    Vexel::GameObject* boxObject = Object("Box", Vector3f(0, 0, 0), Vector3f(2, -3, 0.5F));
    BoxCollider* box = Add<BoxCollider>(boxObject, ClassID_BoxCollider);
    box->SetSize(Vector3f(1, 2, 4));
    ASSERT_NE(box->GetShape(), nullptr);
    // Box dimensions are half lengths of the scaled size, and the sign of the scale is dropped:
    // (1, 2, 4) by (2, -3, 0.5) gives edges 2, 6, 2 and so 1, 3, 1.
    EXPECT_EQ(box->GetShape()->GetBoxDimensions(), Vector3f(1, 3, 1));

    SphereCollider* sphere = Add<SphereCollider>(Object("Sphere", Vector3f(10, 0, 0), Vector3f(1, -4, 2)), ClassID_SphereCollider);
    // A sphere can't be stretched, so the largest scale without its sign counts: 4 times the
    // default radius 0.5 is 2.
    EXPECT_FLOAT_EQ(sphere->GetShape()->GetRadius(), 2.0F);

    // Direction X on a (2, 1, 1) scale: the radius follows X/Z, the height Y.
    Vexel::GameObject* capsuleObject = Object("Capsule", Vector3f(20, 0, 0), Vector3f(2, 1, 1));
    CapsuleCollider* capsule = Add<CapsuleCollider>(capsuleObject, ClassID_CapsuleCollider);
    capsule->SetDirection(0);
    capsule->SetRadius(0.25F);
    capsule->SetHeight(3.0F);
    EXPECT_FLOAT_EQ(capsule->GetShape()->GetRadius(), 0.5F);
    // The shape's height is the straight part between the round ends: 3 along Y at scale 1, less
    // twice the scaled radius 0.5, leaves 2.
    EXPECT_FLOAT_EQ(capsule->GetShape()->GetHeight(), 2.0F);
    // The capsule lies along X.
    const Vector3f axis = RotateVectorByQuat(capsule->GetShape()->GetGlobalPose().rotation, Vector3f(0, 1, 0));
    // The shape's long axis is its own Y, turned here onto X. It may point either way, hence the
    // absolute value.
    EXPECT_NEAR(std::fabs(axis.x), 1.0F, 1e-5F);

    // A zero scale: tiny spheres and capsules; a box flat on one axis is
    // a shape, on two none, quietly.
    TransformOf(capsuleObject).SetLocalScale(Vector3f(0, 0, 0));
    // Radius and height are held at a tiny positive value, so the capsule keeps a shape even at
    // scale zero.
    EXPECT_FLOAT_EQ(capsule->GetShape()->GetRadius(), 1e-5F);
    EXPECT_FLOAT_EQ(capsule->GetShape()->GetHeight(), 1e-5F);
    LogCapture log;
    Vexel::GameObject* flat = Object("Flat", Vector3f(30, 0, 0), Vector3f(1, 0, 1));
    BoxCollider* flatBox = Add<BoxCollider>(flat, ClassID_BoxCollider);
    ASSERT_NE(flatBox->GetShape(), nullptr);
    // The default size 1 gives halves of 0.5, and the zero on Y is kept as it is, not raised to a
    // small thickness.
    EXPECT_EQ(flatBox->GetShape()->GetBoxDimensions(), Vector3f(0.5F, 0, 0.5F));
    TransformOf(flat).SetLocalScale(Vector3f(0, 0, 1));
    // A second flat axis would leave a mere line, and the shape is dropped. The collider stays and
    // gets a shape again when the scale below allows one.
    EXPECT_EQ(flatBox->GetShape(), nullptr);
    TransformOf(flat).SetLocalScale(Vector3f(2, 1, 1));
    ASSERT_NE(flatBox->GetShape(), nullptr);
    EXPECT_EQ(flatBox->GetShape()->GetBoxDimensions(), Vector3f(1, 0.5F, 0.5F));
    // The log was opened before the flat box was made, so neither the flat shape nor the dropped
    // one may have written a line.
    EXPECT_EQ(log.Count(), 0u);
}

// The fitting happens when the collider is added, so the mesh has to be on the filter before that.
TEST_F(PhysicsCollider, AddedCollidersFitTheMeshBounds)
{
    // Bounds centred at (1, -1, 0.5) with extents (2, 3, 0.5); an object
    // without a renderer or mesh takes the defaults.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->ResetToDefaults();
    mesh->SetBounds(AABB(Vector3f(1, -1, 0.5F), Vector3f(2, 3, 0.5F)));
    Vexel::GameObject* fitted = Object("Fitted", Vector3f(0, 0, 0));
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*fitted, ClassID_MeshFilter));
    ASSERT_NE(filter, nullptr);
    filter->SetSharedMesh(mesh);
    const Vector3f centre(1, -1, 0.5F);

    BoxCollider* box = Add<BoxCollider>(fitted, ClassID_BoxCollider);
    // Extents are half lengths, so the box's size is twice (2, 3, 0.5).
    EXPECT_EQ(box->GetSize(), Vector3f(4, 6, 1));
    EXPECT_EQ(box->GetCenter(), centre);
    SphereCollider* sphere = Add<SphereCollider>(Object("FittedSphere", Vector3f(10, 0, 0)), ClassID_SphereCollider);
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 0.5F); // no bounds there
    Vexel::GameObject* round = Object("Round", Vector3f(20, 0, 0));
    static_cast<MeshFilter*>(AddComponent(*round, ClassID_MeshFilter))->SetSharedMesh(mesh);
    sphere = Add<SphereCollider>(round, ClassID_SphereCollider);
    // The sphere takes the largest extent, 3 on Y, as its radius. It reaches the bounds' faces
    // there but not their corners.
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 3.0F);
    EXPECT_EQ(sphere->GetCenter(), centre);
    Vexel::GameObject* tall = Object("Tall", Vector3f(30, 0, 0));
    static_cast<MeshFilter*>(AddComponent(*tall, ClassID_MeshFilter))->SetSharedMesh(mesh);
    CapsuleCollider* capsule = Add<CapsuleCollider>(tall, ClassID_CapsuleCollider);
    // The capsule stands along Y: its radius is the larger of the extents on X and Z, 2 against
    // 0.5, and its height is twice the extent on Y, 6.
    EXPECT_FLOAT_EQ(capsule->GetRadius(), 2.0F);
    EXPECT_FLOAT_EQ(capsule->GetHeight(), 6.0F);
    EXPECT_EQ(capsule->GetCenter(), centre);

    Vexel::GameObject* bare = Object("Bare", Vector3f(40, 0, 0));
    BoxCollider* plain = Add<BoxCollider>(bare, ClassID_BoxCollider);
    EXPECT_EQ(plain->GetSize(), Vector3f(1, 1, 1));
    EXPECT_EQ(plain->GetCenter(), Vector3f(0, 0, 0));
    CapsuleCollider* plainCapsule = Add<CapsuleCollider>(Object("BareCapsule", Vector3f(50, 0, 0)), ClassID_CapsuleCollider);
    EXPECT_FLOAT_EQ(plainCapsule->GetRadius(), 0.5F);
    EXPECT_FLOAT_EQ(plainCapsule->GetHeight(), 1.0F);
    // The filters let go of the mesh before it is destroyed, so none is left pointing at it while
    // the objects still live.
    for (Vexel::GameObject* go : {fitted, round, tall})
        go->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>());
    // Object() puts just game objects into made; the mesh is not among them, so the test destroys
    // it itself.
    DestroySingleObject(mesh);
}

// A box without thickness must still be found by rays from either side, although it has no volume.
TEST_F(PhysicsCollider, FlatBoxesAreRayTargets)
{
    // The message ends with the object's name, so it has to match the name given to Object()
    // below.
    const char* illegal = "This collider has illegal parameters (a size below zero, or a size or scale that is not finite): it takes no "
                          "part in physics until they are valid (game object 'Quad')";
    LogCapture log;
    Vexel::GameObject* go = Object("Quad", Vector3f(0, 0, 0));
    BoxCollider* box = Add<BoxCollider>(go, ClassID_BoxCollider);
    box->SetIsTrigger(true);
    // The box becomes a square in the plane z = 0, reaching from -1 to 1 on X and Y.
    box->SetSize(Vector3f(2, 2, 0));
    ASSERT_NE(box->GetShape(), nullptr);

    struct Case
    {
        Vector3f origin, direction;
        bool hits;
    };
    // The slanted rays start at (-5, 0, -5) and meet z = 0 at x = 0. With a rise of 0.1 they are
    // then at y = 0.5, inside the square; with 0.5 they are at y = 2.5, above it.
    const Case cases[] = {
        {Vector3f(0, 0, -10), Vector3f(0, 0, 1), true},                        // head-on
        {Vector3f(0.9F, -0.9F, 5), Vector3f(0, 0, -1), true},                  // from behind, near a corner
        {Vector3f(-5, 0, -5), Normalize(Vector3f(1, 0.1F, 1)), true},          // slanted
        {Vector3f(1.1F, 0, -10), Vector3f(0, 0, 1), false},                    // beside
        {Vector3f(-5, 0, -5), Normalize(Vector3f(1, 0.5F, 1)), false},         // slanted above
    };
    for (const Case& c : cases)
    {
        const Ray ray(c.origin, c.direction);
        RaycastHit hit{};
        EXPECT_EQ(manager->Raycast(ray, 100, hit, -1), c.hits) << c.origin.x << " " << c.origin.y;
        if (c.hits)
        {
            EXPECT_EQ(hit.collider, box);
            // The hit must lie on the plane itself, whichever side the ray came from.
            EXPECT_NEAR(hit.point.z, 0.0F, 1e-3F);
        }
        RaycastHit own{};
        // The collider's own test has to agree with the manager's and must also take a ray of
        // infinite length.
        EXPECT_EQ(box->Raycast(ray, std::numeric_limits<float>::infinity(), own), c.hits);
    }

    // Sized to nothing it is missed, quietly; grown again it is hit.
    const Ray ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1));
    RaycastHit hit{};
    box->SetSize(Vector3f(0, 0, 0));
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_FALSE(manager->Raycast(ray, 100, hit, -1));
    // With no shape the collider's own ray test must answer false and not reach for the missing
    // shape.
    EXPECT_FALSE(box->Raycast(ray, 100, hit));
    EXPECT_EQ(log.Count(), 0u);
    box->SetSize(Vector3f(2, 2, 0));
    EXPECT_TRUE(manager->Raycast(ray, 100, hit, -1));
    EXPECT_EQ(log.Count(), 0u);

    // Negative or non-finite sizes remain errors.
    box->SetSize(Vector3f(2, -2, 1));
    // Zero is a quiet case, but below zero is an error: the shape goes and one message is written.
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(log.CountContaining(illegal), 1u);
    box->SetSize(Vector3f(1, 1, 1));
    EXPECT_NE(box->GetShape(), nullptr);
    box->SetSize(Vector3f(2, std::numeric_limits<float>::infinity(), 1));
    EXPECT_EQ(box->GetShape(), nullptr);
    // A valid size came in between, so the second bad size is reported anew and the count rises
    // from 1 to 2.
    EXPECT_EQ(log.CountContaining(illegal), 2u);
    box->SetSize(Vector3f(1, 1, 1));
    EXPECT_NE(box->GetShape(), nullptr);
}

TEST_F(PhysicsCollider, ChildColliderJoinsTheBodyAbove)
{
    // Without gravity the body moves by the velocity set below and by nothing else.
    GetPhysicsScene()->SetGravity(Vector3f(0, 0, 0));
    Vexel::GameObject* parent = Object("Parent", Vector3f(1, 2, 3));
    Rigidbody* body = Add<Rigidbody>(parent, ClassID_Rigidbody);
    Vexel::GameObject* child = Object("Child", Vector3f(1, 2, 5));
    TransformOf(child).SetParent(&TransformOf(parent));
    BoxCollider* box = Add<BoxCollider>(child, ClassID_BoxCollider);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetRigidbody(), body);
    // The shape sits on the parent's body, so its local pose is the child's offset from it: (1, 2,
    // 5) less (1, 2, 3).
    EXPECT_EQ(box->GetShape()->GetLocalPose().position, Vector3f(0, 0, 2));

    // Re-parenting within the same body keeps the shape.
    Vexel::GameObject* middle = Object("Middle", Vector3f(1, 2, 3));
    TransformOf(middle).SetParent(&TransformOf(parent));
    PhysicsShape* before = box->GetShape();
    TransformOf(child).SetParent(&TransformOf(middle));
    // The nearest body above is still the same one, so the very same shape must remain, not an
    // equal one built anew.
    EXPECT_EQ(box->GetShape(), before);

    // Out of the hierarchy: a static shape of its own.
    TransformOf(child).SetParent(nullptr);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetRigidbody(), nullptr);
    EXPECT_FALSE(box->GetShape()->GetActor().IsDynamic());
    // Leaving the parent keeps the child's place in the world, and the new static shape has to
    // stand there.
    EXPECT_EQ(box->GetShape()->GetGlobalPose().position, Vector3f(1, 2, 5));

    // The body moves its child collider along.
    TransformOf(child).SetParent(&TransformOf(parent));
    EXPECT_EQ(box->GetRigidbody(), body);
    body->SetVelocity(Vector3f(1, 0, 0));
    Steps(1);
    // One step of 1/50 s at 1 unit per second adds 0.02 to x = 1. The shape and the child's
    // transform must both show it.
    EXPECT_NEAR(box->GetShape()->GetGlobalPose().position.x, 1.02F, 1e-4F);
    EXPECT_NEAR(TransformOf(child).GetWorldPosition().x, 1.02F, 1e-4F);
}

TEST_F(PhysicsCollider, LayersTriggersAndRays)
{
    Vexel::GameObject* go = Object("Zone", Vector3f(0, 0, 0));
    BoxCollider* box = Add<BoxCollider>(go, ClassID_BoxCollider);
    go->SetLayer(5);
    // The layer is changed after the shape was made, so the change has to be passed on to the
    // shape.
    EXPECT_EQ(box->GetShape()->GetGroup(), 5);

    const Ray ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1));
    RaycastHit hit{};
    ASSERT_TRUE(manager->Raycast(ray, 100, hit, -1));
    EXPECT_EQ(hit.collider, box);
    // This asks the one collider directly, without the manager's search through the scene.
    EXPECT_TRUE(box->Raycast(ray, std::numeric_limits<float>::infinity(), hit));
    EXPECT_EQ(hit.collider, box);

    // With the setting off a ray passes through the box only while it is a trigger. The same box
    // as an ordinary collider is hit, which shows that the trigger state decides.
    manager->SetRaycastsHitTriggers(false);
    box->SetIsTrigger(true);
    EXPECT_FALSE(manager->RaycastTest(ray, 100, -1));
    box->SetIsTrigger(false);
    EXPECT_TRUE(manager->RaycastTest(ray, 100, -1));
    manager->SetRaycastsHitTriggers(true);
    box->SetIsTrigger(true);
    EXPECT_TRUE(manager->RaycastTest(ray, 100, -1));

    // Disabled: no shape; enabled again: back.
    box->SetEnabled(false);
    // Disabling removes the shape itself, so rays find nothing there, whatever the trigger setting
    // is.
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_FALSE(manager->RaycastTest(ray, 100, -1));
    box->SetEnabled(true);
    EXPECT_NE(box->GetShape(), nullptr);
}

TEST_F(PhysicsCollider, TriggerTellsTheTriggerThenTheOthersBody)
{
    GetPhysicsScene()->SetGravity(Vector3f(0, 0, 0));
    Vexel::GameObject* zone = Object("Zone", Vector3f(0, 0, 0));
    AddComponent(*zone, ClassID_CollisionProbe);
    BoxCollider* trigger = Add<BoxCollider>(zone, ClassID_BoxCollider);
    trigger->SetIsTrigger(true);
    Rigidbody* ball = Ball(Vector3f(0, 0, -5), 0.25F, true);
    // The ball starts outside the zone and is set into it before any step. The first step then
    // finds the overlap and the second finds it still there, which gives Enter and Stay; setting
    // it outside gives Exit in the last step.
    ball->SetPosition(Vector3f(0, 0, 0));
    Steps(2);
    ball->SetPosition(Vector3f(0, 0, 5));
    Steps(1);
    CollisionProbe* zoneProbe = zone->QueryComponent<CollisionProbe>();
    CollisionProbe* ballProbe = ball->GetGameObject().QueryComponent<CollisionProbe>();
    EXPECT_EQ(zoneProbe->seen, (std::vector<std::string>{"TriggerEnter", "TriggerStay", "TriggerExit"}));
    EXPECT_EQ(ballProbe->seen, (std::vector<std::string>{"TriggerEnter", "TriggerStay", "TriggerExit"}));
}

TEST_F(PhysicsCollider, StaticEndOfAContactIsItsCollider)
{
    Vexel::GameObject* floor = Object("Floor", Vector3f(0, -1, 0));
    AddComponent(*floor, ClassID_CollisionProbe);
    // The floor is 2 high around y = -1, so its top is at 0 and the ball of radius 0.5 at y = 0.5
    // touches it from the start.
    Add<BoxCollider>(floor, ClassID_BoxCollider)->SetSize(Vector3f(10, 2, 10));
    Rigidbody* ball = Ball(Vector3f(0, 0.5F, 0), 0.5F, true);
    Steps(1);
    CollisionProbe* floorProbe = floor->QueryComponent<CollisionProbe>();
    CollisionProbe* ballProbe = ball->GetGameObject().QueryComponent<CollisionProbe>();
    ASSERT_FALSE(floorProbe->seen.empty());
    EXPECT_EQ(floorProbe->seen[0], "Enter10");
    ASSERT_FALSE(ballProbe->records.empty());
    const ContactRecord& r = ballProbe->records[0];
    // The floor has no Rigidbody, so the ball's record names that end by its collider and leaves
    // the body null. The single contacts keep the same order of A and B.
    EXPECT_EQ(r.colliderA, floor->QueryComponent<BoxCollider>());
    EXPECT_EQ(r.rigidbodyA, nullptr);
    ASSERT_FALSE(r.contacts.empty());
    EXPECT_EQ(r.contacts[0].colliderA, floor->QueryComponent<BoxCollider>());
    EXPECT_EQ(r.contacts[0].colliderB, ball->GetGameObject().QueryComponent<SphereCollider>());
}

TEST_F(PhysicsCollider, BodyDeactivationMovesCollidersAlong)
{
    Rigidbody* ball = Ball(Vector3f(0, 3, 0));
    SphereCollider* sphere = ball->GetGameObject().QueryComponent<SphereCollider>();
    ASSERT_EQ(sphere->GetRigidbody(), ball);
    ball->GetGameObject().Deactivate(0);
    EXPECT_EQ(sphere->GetShape(), nullptr);
    ball->GetGameObject().Activate();
    // Deactivating took the shape away, so it must be fetched again here; an old pointer would no
    // longer be good.
    ASSERT_NE(sphere->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetRigidbody(), ball);
    // The body itself must be back in the scene too, not just the shape back on the body.
    EXPECT_EQ(&ball->GetActor()->GetScene(), GetPhysicsScene());
}
