/*
 * Takes mesh colliders from the component down to the cooked kit mesh, then tests cooked streams
 * and the skeletons for continuous collision. A collider at scale 1 can use a kit mesh shared
 * through its Mesh; a scale, or points changed after the shared data was cooked, makes it cook a
 * private one. The kit counts live meshes and skeletons for the whole SDK, so tests note the count
 * first and compare later counts with it, which shows both sharing and release. Rays and resting
 * balls confirm that the scene holds the expected shape.
 */
#include <gtest/gtest.h>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "tests/Dynamics/PhysicsTestSupport.h"
#include "tests/Utilities/LogCapture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <utility>

namespace
{
    struct PhysicsMeshCollider : PhysicsFixture, ::testing::Test
    {
        // Ids instead of pointers, since the lookup of a destroyed mesh gives null where a pointer
        // would dangle.
        std::vector<SInt32> meshes; // a test may destroy its own

        // Runs before the destructor of PhysicsFixture, so the meshes go first and colliders may
        // still be using them.
        ~PhysicsMeshCollider() override
        {
            for (SInt32 id : meshes)
                if (::Object* o = FindObjectByInstanceID(id))
                    DestroySingleObject(o);
        }

        // Inside the fixture this name hides the type of the same name, as Collider below does;
        // code here that needs the types writes ::Object and ::Collider.
        Vexel::GameObject* Object(const char* name, const Vector3f& position)
        {
            Vexel::GameObject* go = CreateGameObject(name, "Transform", nullptr);
            made.push_back(go);
            go->QueryComponent<Transform>()->SetWorldPosition(position);
            return go;
        }
        // The id is noted before the checks so that a mesh with refused data is destroyed too. The
        // checks are EXPECT because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        Mesh* MakeMesh(const std::vector<Vector3f>& points, const std::vector<UInt32>& triangles)
        {
            Mesh* mesh = CreateObjectFromCode<Mesh>();
            meshes.push_back(mesh->GetInstanceID());
            EXPECT_TRUE(mesh->SetVertices(points.data(), int(points.size())));
            EXPECT_TRUE(mesh->SetTriangles(triangles.data(), int(triangles.size()), 0, false));
            return mesh;
        }
        // A square of side 2 in the xz plane around the origin, facing up.
        Mesh* Ground()
        {
            // The order of the corners sets the facing: for 0, 2, 1 the edges (2, 0, 2) and (2, 0,
            // 0) have the cross product (0, 4, 0), which points up.
            return MakeMesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 2, 1, 0, 3, 2});
        }
        Mesh* Cube()
        {
            std::vector<Vector3f> p;
            // The three bits of i choose the signs of x, y and z: 5 is binary 101 and gives (0.5,
            // -0.5, 0.5).
            for (int i = 0; i < 8; ++i)
                p.push_back(Vector3f(i & 1 ? 0.5F : -0.5F, i & 2 ? 0.5F : -0.5F, i & 4 ? 0.5F : -0.5F));
            return MakeMesh(p, {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3});
        }
        MeshCollider* Collider(Vexel::GameObject* go, Mesh* mesh)
        {
            MeshCollider* c = static_cast<MeshCollider*>(AddComponent(*go, ClassID_MeshCollider));
            c->SetSharedMesh(mesh);
            return c;
        }
        static int LiveMeshes() { return GetPhysicsSDK()->GetNbMeshes(); }
    };

    Transform& TransformOf(Vexel::GameObject* go) { return *go->QueryComponent<Transform>(); }

    // Every directed edge once and its reverse once: closed and consistently wound.
    bool IsClosed(const PhysicsCCDSkeleton& s)
    {
        // Counts directed edges by vertex index. Two neighbours wound alike run their common edge
        // in opposite directions, once each. If one is flipped, the same direction counts twice;
        // at an open border the reverse is missing. An empty skeleton passes, so the caller checks
        // the number of triangles as well.
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        for (int t = 0; t < s.GetNbTriangles(); ++t)
            for (int k = 0; k < 3; ++k)
                ++edges[{s.GetTriangles()[t * 3 + k], s.GetTriangles()[t * 3 + (k + 1) % 3]}];
        for (const auto& e : edges)
            if (e.second != 1 || edges.count({e.first.second, e.first.first}) == 0)
                return false;
        return true;
    }
}

TEST_F(PhysicsMeshCollider, UnscaledCollidersShareScaledOnesCookPrivately)
{
    const int before = LiveMeshes();
    Mesh* mesh = Ground();
    MeshCollider* a = Collider(Object("A", Vector3f(0, 0, 0)), mesh);
    Vexel::GameObject* bObject = Object("B", Vector3f(5, 0, 0));
    MeshCollider* b = Collider(bObject, mesh);
    ASSERT_NE(a->GetShape(), nullptr);
    ASSERT_NE(b->GetShape(), nullptr);
    EXPECT_EQ(a->GetKitMesh(), b->GetKitMesh());
    EXPECT_TRUE(a->UsesSharedKitMesh());
    EXPECT_TRUE(b->UsesSharedKitMesh());
    EXPECT_EQ(LiveMeshes(), before + 1);

    // Scaled: a private mesh with the scale in its points; a new scale cooks
    // again and the old private mesh goes.
    TransformOf(bObject).SetLocalScale(Vector3f(2, 2, 2));
    ASSERT_NE(b->GetShape(), nullptr);
    EXPECT_FALSE(b->UsesSharedKitMesh());
    EXPECT_NE(b->GetKitMesh(), a->GetKitMesh());
    // Corner 1 is (1, 0, -1) in the mesh, so the scale of 2 is in the cooked points and this
    // corner keeps its place in the list.
    EXPECT_EQ(b->GetKitMesh()->GetVertices()[1], Vector3f(2, 0, -2));
    TransformOf(bObject).SetLocalScale(Vector3f(3, 1, 3));
    EXPECT_EQ(b->GetKitMesh()->GetVertices()[1], Vector3f(3, 0, -3));
    // The shared mesh and a single private one: the one cooked for scale 2 is gone.
    EXPECT_EQ(LiveMeshes(), before + 2);

    // Back to scale 1: shared again, the private mesh released.
    TransformOf(bObject).SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_TRUE(b->UsesSharedKitMesh());
    EXPECT_EQ(b->GetKitMesh(), a->GetKitMesh());
    EXPECT_EQ(LiveMeshes(), before + 1);

    // The scene sees the scaled shape where it should be.
    TransformOf(bObject).SetLocalScale(Vector3f(2, 2, 2));
    RaycastHit hit;
    // At scale 2 the square around x = 5 reaches from 3 to 7. Unscaled it would end at 6, and this
    // ray at 6.8 would miss.
    EXPECT_TRUE(manager->Raycast(Ray(Vector3f(6.8F, 5, 0), Vector3f(0, -1, 0)), 100.0F, hit, -1));
    EXPECT_EQ(hit.collider, b);

    // The mesh goes: no shape, nothing of it left in the kit.
    DestroySingleObject(mesh);
    // Both colliders outlive the mesh, so they have to drop their shapes when it is destroyed.
    EXPECT_EQ(a->GetShape(), nullptr);
    EXPECT_EQ(b->GetShape(), nullptr);
    EXPECT_EQ(LiveMeshes(), before);
    EXPECT_FALSE(manager->Raycast(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), 100.0F, hit, -1));
}

TEST_F(PhysicsMeshCollider, RayHitsNameTheTriangleAndItsCoordinates)
{
    MeshCollider* ground = Collider(Object("Ground", Vector3f(10, 2, 0)), Ground());
    struct Case
    {
        Vector3f at; // on the square, relative to its centre
        UInt32 face;
        // Weights of the second and third corner. For the first case, (-1, 0, -1) + 0.25 * (2, 0,
        // 2) + 0.5 * (2, 0, 0) = (0.5, 0, -0.5); for the second, (-1, 0, -1) + 0.5 * (0, 0, 2) +
        // 0.25 * (2, 0, 2) = (-0.5, 0, 0.5).
        float u, v;
    };
    // Triangle 0 is (-1,0,-1) (1,0,1) (1,0,-1); triangle 1 is (-1,0,-1) (-1,0,1) (1,0,1).
    const Case cases[] = {{Vector3f(0.5F, 0, -0.5F), 0, 0.25F, 0.5F}, {Vector3f(-0.5F, 0, 0.5F), 1, 0.5F, 0.25F}};
    for (const Case& c : cases)
    {
        const Ray ray(Vector3f(10, 7, 0) + c.at, Vector3f(0, -1, 0));
        RaycastHit sceneHit;
        ASSERT_TRUE(manager->Raycast(ray, std::numeric_limits<float>::infinity(), sceneHit, -1));
        RaycastHit ownHit;
        ASSERT_TRUE(ground->Raycast(ray, std::numeric_limits<float>::infinity(), ownHit));
        // The scene's answer and the collider's own must agree. The ray starts at height 7 over a
        // square at height 2, hence the distance of 5.
        for (const RaycastHit& hit : {sceneHit, ownHit})
        {
            EXPECT_EQ(hit.collider, ground);
            EXPECT_EQ(hit.faceID, c.face);
            EXPECT_NEAR(hit.u, c.u, 1e-4F);
            EXPECT_NEAR(hit.v, c.v, 1e-4F);
            EXPECT_NEAR(hit.distance, 5.0F, 1e-4F);
            EXPECT_NEAR(hit.normal.y, 1.0F, 1e-4F);
        }
    }
}

TEST_F(PhysicsMeshCollider, OneTriangleCooksAndCollides)
{
    Mesh* mesh = MakeMesh({{-1, 0, -1}, {-1, 0, 3}, {3, 0, -1}}, {0, 1, 2});
    MeshCollider* c = Collider(Object("Triangle", Vector3f(0, 0, 0)), mesh);
    ASSERT_NE(c->GetShape(), nullptr);
    EXPECT_EQ(c->GetKitMesh()->GetNbTriangles(), 2) << "one triangle is cooked as itself twice";
    RaycastHit hit;
    EXPECT_TRUE(manager->Raycast(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), 100.0F, hit, -1));

    // A ball resting on it: the mesh collider is the contact's other end.
    Rigidbody* ball = Ball(Vector3f(0, 0.55F, 0), 0.5F, true);
    Steps(50);
    EXPECT_NEAR(TransformOf(&ball->GetGameObject()).GetWorldPosition().y, 0.5F, 0.05F);
    CollisionProbe* probe = ball->GetGameObject().QueryComponent<CollisionProbe>();
    ASSERT_FALSE(probe->records.empty());
    ASSERT_FALSE(probe->records[0].contacts.empty());
    EXPECT_EQ(probe->records[0].colliderA, c);
    EXPECT_EQ(probe->records[0].contacts[0].colliderA, c);
}

TEST_F(PhysicsMeshCollider, ConvexHullAndFlags)
{
    Mesh* cube = Cube();
    MeshCollider* c = Collider(Object("Cube", Vector3f(0, 0, 0)), cube);
    EXPECT_FALSE(c->GetKitMesh()->IsConvex());
    c->SetConvex(true);
    ASSERT_NE(c->GetShape(), nullptr);
    EXPECT_TRUE(c->GetKitMesh()->IsConvex());
    EXPECT_EQ(c->GetKitMesh()->GetNbVertices(), 8);
    EXPECT_EQ(c->GetKitMesh()->GetNbTriangles(), 12);
    EXPECT_EQ(c->GetShape()->GetType(), kKitConvexMeshShape);
    c->SetSmoothSphereCollisions(true);
    EXPECT_EQ(c->GetShape()->GetMeshFlags(), uint32_t(kKitMeshSmoothSphereCollisions));

    // A wake-up over matching fields keeps the shape.
    PhysicsShape* shape = c->GetShape();
    c->WakeUp(0);
    EXPECT_EQ(c->GetShape(), shape);

    Rigidbody* ball = Ball(Vector3f(0, 1.2F, 0), 0.5F);
    Steps(50);
    EXPECT_NEAR(TransformOf(&ball->GetGameObject()).GetWorldPosition().y, 1.0F, 0.05F);
}

TEST_F(PhysicsMeshCollider, DisabledColliderGetsNoShapeFromANewMesh)
{
    Mesh* mesh = Ground();
    Vexel::GameObject* go = Object("Disabled", Vector3f(0, 0, 0));
    MeshCollider* c = static_cast<MeshCollider*>(AddComponent(*go, ClassID_MeshCollider));
    // Disabled before it gets its mesh, which is why the Collider helper does not fit here: it
    // would set the mesh on an enabled collider.
    c->SetEnabled(false);
    c->SetSharedMesh(mesh);
    EXPECT_EQ(c->GetShape(), nullptr);
    RaycastHit hit;
    EXPECT_FALSE(manager->Raycast(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), 100.0F, hit, -1));
    c->SetEnabled(true);
    EXPECT_NE(c->GetShape(), nullptr);
    EXPECT_EQ(c->GetSharedMesh(), PPtr<Mesh>(mesh));

    // Disabled again, a mesh set and then the old one set back: the field
    // follows every call.
    Mesh* other = Cube();
    c->SetEnabled(false);
    c->SetSharedMesh(other);
    // This is the mesh the last shape was built from. It still has to replace the other one in the
    // field.
    c->SetSharedMesh(mesh);
    EXPECT_EQ(c->GetSharedMesh(), PPtr<Mesh>(mesh));
    EXPECT_EQ(c->GetShape(), nullptr);
}

TEST_F(PhysicsMeshCollider, ResetTakesTheMeshFiltersMesh)
{
    Mesh* mesh = Ground();
    Vexel::GameObject* go = Object("Filtered", Vector3f(0, 0, 0));
    // The filter has to be in place with its mesh before the collider is added, because the
    // collider takes the mesh at that moment and nothing here sets it by hand.
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*go, ClassID_MeshFilter));
    filter->SetSharedMesh(mesh);
    MeshCollider* c = static_cast<MeshCollider*>(AddComponent(*go, ClassID_MeshCollider));
    EXPECT_EQ(c->GetSharedMesh(), PPtr<Mesh>(mesh));
    EXPECT_NE(c->GetShape(), nullptr);
}

TEST_F(PhysicsMeshCollider, MeshesWithoutTrianglesGiveNoShapeSilently)
{
    LogCapture log;
    Mesh* empty = CreateObjectFromCode<Mesh>();
    meshes.push_back(empty->GetInstanceID());
    MeshCollider* c = Collider(Object("Empty", Vector3f(0, 0, 0)), empty);
    EXPECT_EQ(c->GetShape(), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

// ---------------------------------------------------------------------------
// Cooked streams

TEST_F(PhysicsMeshCollider, MalformedCookedStreamsAreRefusedWithAnError)
{
    const Vector3f points[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    KitMeshDesc desc;
    desc.numVertices = 4;
    desc.numTriangles = 2;
    desc.points = points;
    desc.triangles = triangles;
    MemoryStream cooked;
    ASSERT_TRUE(CookTriangleMesh(desc, cooked));
    const std::vector<uint8_t> good(cooked.GetBuffer(), cooked.GetBuffer() + cooked.GetWritePosition());
    // A header of 16 bytes, then 4 points of three floats and 2 triangles of three 32-bit indices:
    // 16 + 48 + 24 = 88. The offsets poked below follow this layout: the counts of points and
    // triangles at 8 and 12, the points from 16, the indices from 64.
    ASSERT_EQ(good.size(), 16u + 4 * 12 + 2 * 12);
    {
        // The untouched bytes load as a triangle mesh, so a refusal below comes from what its case
        // does differently.
        MemoryStream in(good.data(), good.size());
        PhysicsMesh* m = GetPhysicsSDK()->CreateTriangleMesh(in);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetNbVertices(), 4);
        EXPECT_EQ(m->GetNbTriangles(), 2);
        EXPECT_EQ(m->GetVertices()[2], Vector3f(1, 1, 0));
        GetPhysicsSDK()->ReleaseTriangleMesh(*m);
    }

    // Takes its bytes by value, so the good stream stays whole and calls can be nested.
    auto poke = [](std::vector<uint8_t> b, size_t at, uint32_t value) {
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool convex;
        const char* error;
    };
    // With 3 triangles the stream would need 100 bytes and has 88. The huge counts would wrap
    // around in 32-bit arithmetic, so the size check has to hold for them too. Offset 16 + 48 + 4
    // is the second index of the first triangle, and 4 is the first value past points 0 to 3. The
    // NaN becomes the x of the first point.
    const Case cases[] = {
        {"empty", {}, false, "The stream holds no cooked mesh."},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), false, "do not fit its bytes"},
        {"one triangle too many", poke(good, 12, 3), false, "do not fit its bytes"},
        {"huge counts", poke(poke(good, 8, 0xffffffffu), 12, 0xffffffffu), false, "do not fit its bytes"},
        {"index past the points", poke(good, 16 + 48 + 4, 4), false, "index past its points"},
        {"not finite", poke(good, 16, nanBits), false, "not finite"},
        {"another tag", poke(good, 0, 0x12345678), false, "no cooked mesh"},
        {"read as convex", good, true, "not a convex mesh"},
        {"no triangles", poke(good, 12, 0), false, "no triangles"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        MemoryStream in(c.bytes.data(), c.bytes.size());
        PhysicsSDK* sdk = GetPhysicsSDK();
        PhysicsMesh* m = c.convex ? sdk->CreateConvexMesh(in) : sdk->CreateTriangleMesh(in);
        EXPECT_EQ(m, nullptr) << c.what;
        EXPECT_EQ(log.CountContaining(c.error), 1u) << c.what;
    }
}

TEST_F(PhysicsMeshCollider, CookingRefusesBadDescriptors)
{
    const Vector3f points[3] = {{0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0}};
    const uint32_t triangles[3] = {0, 1, 2};
    const uint32_t outside[3] = {0, 1, 3};
    KitMeshDesc desc;
    desc.numVertices = 3;
    desc.numTriangles = 1;
    desc.points = points;
    desc.triangles = triangles;
    MemoryStream a;
    EXPECT_FALSE(CookTriangleMesh(desc, a)) << "a point that is not finite";
    const Vector3f fine[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The points are good from here on, so the refusal can only come from the index 3, one past
    // the last of three points.
    desc.points = fine;
    desc.triangles = outside;
    MemoryStream b;
    EXPECT_FALSE(CookConvexMesh(desc, b)) << "an index past the points";
    // A refused description leaves the stream empty, not half written.
    EXPECT_EQ(b.GetWritePosition(), 0u);
}

// ---------------------------------------------------------------------------
// CCD skeletons

TEST_F(PhysicsMeshCollider, CCDSkeletonsOfThePrimitives)
{
    Vexel::GameObject* go = Object("Shapes", Vector3f(0, 0, 0));
    BoxCollider* box = static_cast<BoxCollider*>(AddComponent(*go, ClassID_BoxCollider));
    // Scaled by 0.5, the half sizes (1, 2, 3) become (0.5, 1, 1.5), while the centre stays at x =
    // 1. Corners 0 and 7 are then (1.5, -1, -1.5) and (0.5, 1, 1.5).
    box->SetSize(Vector3f(2, 4, 6));
    box->SetCenter(Vector3f(1, 0, 0));
    SphereCollider* sphere = static_cast<SphereCollider*>(AddComponent(*Object("S", Vector3f()), ClassID_SphereCollider));
    sphere->SetRadius(1.0F);
    CapsuleCollider* capsule =
        static_cast<CapsuleCollider*>(AddComponent(*Object("C", Vector3f()), ClassID_CapsuleCollider));
    capsule->SetRadius(1.0F);
    capsule->SetHeight(4.0F);
    // Only the radius shrinks: the half length of the straight part, (4 - 2 * 1) / 2 = 1, is kept
    // and the tip lies at 1 + 0.5 = 1.5. Scaling the whole capsule would put it at 1.
    capsule->SetDirection(2);

    PhysicsSDK* sdk = GetPhysicsSDK();
    const int before = sdk->GetNbCCDSkeletons();
    struct Case
    {
        ::Collider* collider;
        int vertices;
        int triangles;
        int probe;
        Vector3f expected;
    };
    const Case cases[] = {
        {box, 8, 12, 0, Vector3f(1.5F, -1, -1.5F)},
        {box, 8, 12, 7, Vector3f(0.5F, 1, 1.5F)},
        {sphere, 6, 8, 5, Vector3f(0, 0.5F, 0)},
        // Along Z: the bottom tip (0, -a-b, 0) turns to (0, 0, -a-b).
        {capsule, 10, 16, 0, Vector3f(0, 0, -1.5F)},
        {capsule, 10, 16, 9, Vector3f(0, 0, 1.5F)},
    };
    for (const Case& c : cases)
    {
        PhysicsCCDSkeleton* s = c.collider->CreateCCDSkeleton(0.5F);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetNbVertices(), c.vertices);
        EXPECT_EQ(s->GetNbTriangles(), c.triangles);
        const Vector3f v = s->GetVertices()[c.probe];
        EXPECT_NEAR(v.x, c.expected.x, 1e-5F);
        EXPECT_NEAR(v.y, c.expected.y, 1e-5F);
        EXPECT_NEAR(v.z, c.expected.z, 1e-5F);
        EXPECT_TRUE(IsClosed(*s));
        // The caller owns the skeleton it asked for; without this the count after the loop would
        // not return to its start.
        sdk->ReleaseCCDSkeleton(*s);
    }
    EXPECT_EQ(sdk->GetNbCCDSkeletons(), before);
}

TEST_F(PhysicsMeshCollider, ContinuousDetectionGivesShapesSkeletonsAndStopsFastBodies)
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    sdk->SetParameter(kKitContinuousCollision, 1.0F);
    const int before = sdk->GetNbCCDSkeletons();
    StaticBox(Vector3f(0, 0, 0), Vector3f(5, 0.05F, 5));
    StaticBox(Vector3f(20, 0, 0), Vector3f(5, 0.05F, 5));

    Rigidbody* plain = Ball(Vector3f(20, 3, 0), 0.1F);
    Rigidbody* swept = Ball(Vector3f(0, 3, 0), 0.1F);
    swept->SetCollisionDetectionMode(1);
    SphereCollider* sphere = swept->GetGameObject().QueryComponent<SphereCollider>();
    ASSERT_NE(sphere->GetShape(), nullptr);
    ASSERT_NE(sphere->GetShape()->GetCCDSkeleton(), nullptr);
    EXPECT_EQ(sdk->GetNbCCDSkeletons(), before + 1);
    // The octahedron of radius 0.05 holds a sphere of 0.05 / sqrt(3).
    EXPECT_NEAR(swept->GetActor()->GetCCDRadius(), 0.05F / std::sqrt(3.0F), 1e-5F);
    EXPECT_EQ(plain->GetActor()->GetCCDRadius(), 0.0F);

    plain->SetVelocity(Vector3f(0, -400, 0));
    swept->SetVelocity(Vector3f(0, -400, 0));
    Steps(3);
    EXPECT_LT(TransformOf(&plain->GetGameObject()).GetWorldPosition().y, -1.0F) << "passes the plate";
    EXPECT_GT(TransformOf(&swept->GetGameObject()).GetWorldPosition().y, 0.0F) << "stopped on the plate";

    // Back to discrete: the skeleton goes with the old shape.
    swept->SetCollisionDetectionMode(0);
    // The shape is asked for again, since changing the mode replaced it.
    EXPECT_EQ(sphere->GetShape()->GetCCDSkeleton(), nullptr);
    EXPECT_EQ(sdk->GetNbCCDSkeletons(), before);
    swept->SetCollisionDetectionMode(2);
    EXPECT_TRUE(sphere->GetShape()->GetFlags() & kKitShapeDynamicDynamicCCD);
    DestroyObjectImmediate(sphere);
    EXPECT_EQ(sdk->GetNbCCDSkeletons(), before);
}

TEST_F(PhysicsMeshCollider, AReleasedKitMeshLivesUntilItsLastShapeGoes)
{
    const Vector3f points[3] = {{-1, 0, -1}, {-1, 0, 3}, {3, 0, -1}};
    const uint32_t triangles[3] = {0, 1, 2};
    KitMeshDesc desc;
    desc.numVertices = 3;
    desc.numTriangles = 1;
    desc.points = points;
    desc.triangles = triangles;
    MemoryStream cooked;
    ASSERT_TRUE(CookTriangleMesh(desc, cooked));
    PhysicsSDK* sdk = GetPhysicsSDK();
    const int before = sdk->GetNbMeshes();
    PhysicsMesh* mesh = sdk->CreateTriangleMesh(cooked);
    ASSERT_NE(mesh, nullptr);
    KitActorDesc actorDesc;
    actorDesc.globalPose.position = Vector3f(0, -3, 0);
    PhysicsActor* actor = GetPhysicsScene()->CreateActor(actorDesc);
    KitShapeDesc shape;
    shape.type = kKitTriangleMeshShape;
    shape.mesh = mesh;
    ASSERT_NE(actor->CreateShape(shape), nullptr);
    // Gives up the test's hold on the mesh while the shape still uses it. The kit keeps it alive,
    // so the count stays up and the ray still hits; releasing the actor removes the last shape and
    // the mesh with it.
    sdk->ReleaseTriangleMesh(*mesh);
    EXPECT_EQ(sdk->GetNbMeshes(), before + 1);
    KitRaycastHit hit;
    EXPECT_NE(GetPhysicsScene()->RaycastClosestShape(Vector3f(0, 5, 0), Vector3f(0, -1, 0), ~0u, 100.0F, hit), nullptr);
    GetPhysicsScene()->ReleaseActor(*actor);
    EXPECT_EQ(sdk->GetNbMeshes(), before);
}

TEST_F(PhysicsMeshCollider, AMeshChangedAfterItsSharedDataCooksPrivately)
{
    Mesh* mesh = Ground();
    MeshCollider* first = Collider(Object("First", Vector3f(0, 0, 0)), mesh);
    // The shared data has to exist before the points change, otherwise there would be nothing
    // outdated for the second collider to avoid.
    ASSERT_TRUE(first->UsesSharedKitMesh());
    const std::vector<Vector3f> raised = {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}};
    ASSERT_TRUE(mesh->SetVertices(raised.data(), 4));
    ASSERT_TRUE(mesh->IsCollisionMeshDirty());
    MeshCollider* second = Collider(Object("Second", Vector3f(10, 0, 0)), mesh);
    ASSERT_NE(second->GetShape(), nullptr);
    // The shared kit mesh was cooked with the square at height 0, so the second collider cooks the
    // present points for itself.
    EXPECT_FALSE(second->UsesSharedKitMesh());
    EXPECT_EQ(second->GetKitMesh()->GetVertices()[0], Vector3f(-1, 1, -1));
    RaycastHit hit;
    ASSERT_TRUE(manager->Raycast(Ray(Vector3f(10, 5, 0.5F), Vector3f(0, -1, 0)), 100.0F, hit, -1));
    EXPECT_NEAR(hit.point.y, 1.0F, 1e-4F);
}
