// Scripts raycast the scene and push a body; collision reports become the
// scripts' Collision seen from either end.
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/Kit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/ExportGenerated/VexelEnginePhysics.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <gtest/gtest.h>

inline namespace physics_bindings_tests
{
    // Gives each test a fresh PhysicsManager and one fixed box at the scene's origin, which the
    // scripted raycasts and the walking controller can meet. Game objects made on top of that are
    // kept in made, so that TearDown can remove them while the scene still exists.
    class PhysicsBindings : public ::testing::Test
    {
    protected:
        // The order matters: the manager has to be in the context and awake before GetPhysicsScene
        // is asked for its scene. Half extents of 1 make the box 2 units wide on every axis, so
        // its top is at y = 1.
        void SetUp() override
        {
            InstallPhysicsScripting();
            manager = CreateObjectFromCode<PhysicsManager>();
            SetManagerInContext(ManagerContext::kPhysicsManager, manager);
            manager->WakeUp(0);
            ASSERT_NE(GetPhysicsScene(), nullptr);
            KitActorDesc desc;
            box = GetPhysicsScene()->CreateActor(desc);
            KitShapeDesc shape;
            shape.boxHalfExtents = Vector3f(1, 1, 1);
            box->CreateShape(shape);
        }
        // Takes things down in the reverse of their dependence: game objects first, then the box
        // while the scene can still be reached, then the context entry, and the manager last, so
        // that the context never holds a destroyed manager.
        void TearDown() override
        {
            for (Vexel::GameObject* go : made)
                DestroyObjectImmediate(go);
            GetPhysicsScene()->ReleaseActor(*box);
            SetManagerInContext(ManagerContext::kPhysicsManager, nullptr);
            DestroySingleObject(manager);
        }

        // Builds a sphere body that the test need not destroy, since its object goes into made.
        // The transform is placed before the Rigidbody is added, so the components join an object
        // that already stands at its position.
        Rigidbody* Body(const Vector3f& position, float mass)
        {
            Vexel::GameObject* go = CreateGameObject("Body", "Transform", nullptr);
            made.push_back(go);
            go->QueryComponent<Transform>()->SetWorldPosition(position);
            Rigidbody* body = static_cast<Rigidbody*>(AddComponent(*go, ClassID_Rigidbody));
            AddComponent(*go, ClassID_SphereCollider);
            body->SetMass(mass);
            return body;
        }

        PhysicsManager* manager = nullptr;
        PhysicsActor* box = nullptr;
        // A test that creates a game object itself must push it here, or it outlives the test.
        std::vector<Vexel::GameObject*> made;
    };

    // Looks the field up by name on the object's own class and lets Mono copy the raw value into
    // v. The managed field must therefore have the same layout as Vector3f, and the name must
    // exist.
    Vector3f VectorField(MonoObject* object, const char* name)
    {
        Vector3f v;
        mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &v);
        return v;
    }

    // For a field of a reference type Mono writes the object pointer itself, so the address of a
    // pointer is passed. Arrays are objects too and can be read this way.
    MonoObject* ObjectField(MonoObject* object, const char* name)
    {
        MonoObject* o = nullptr;
        mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &o);
        return o;
    }

    // Laid over the elements of the managed contact array, with sizeof used as the stride. Field
    // order, sizes and padding must match the managed struct, or later elements are read from the
    // wrong place.
    struct ManagedContact
    {
        Vector3f point;
        Vector3f normal;
        MonoObject* thisCollider;
        MonoObject* otherCollider;
    };
}

TEST_F(PhysicsBindings, ScriptsRaycastTheScene)
{
    // Created before the call so that whatever is logged while the script runs is caught; the
    // raycasts have to leave it without entries.
    LogRecorder log;
    EXPECT_EQ(CallTestMethodForString("PhysicsFixtures", "Raycasts", nullptr, 0), "");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PhysicsBindings, ScriptsReachColliders)
{
    Vexel::GameObject* wall = CreateGameObject("Wall", "Transform", nullptr);
    made.push_back(wall);
    wall->QueryComponent<Transform>()->SetWorldPosition(Vector3f(0, 0, 20));
    // This local hides the fixture's box, which stays untouched and is still the one TearDown
    // releases.
    BoxCollider* box = static_cast<BoxCollider*>(AddComponent(*wall, ClassID_BoxCollider));
    Rigidbody* body = Body(Vector3f(0, 0, 30), 1.0F);
    SphereCollider* sphere = body->GetGameObject().QueryComponent<SphereCollider>();
    void* arguments[] = {GetOrCreateScriptingObject(box), GetOrCreateScriptingObject(sphere)};
    EXPECT_EQ(CallTestMethodForString("PhysicsFixtures", "Colliders", arguments, 2), "");
    // The values are read from the kit shapes behind the colliders, which shows that they got past
    // the components.
    EXPECT_EQ(box->GetShape()->GetBoxDimensions(), Vector3f(1, 1, 1));
    EXPECT_FLOAT_EQ(sphere->GetShape()->GetRadius(), 2.0F);
    EXPECT_EQ(sphere->GetShape()->GetLocalPose().position, Vector3f(0, 1, 0));
}

TEST_F(PhysicsBindings, ScriptsSetMeshCollidersMeshAndFlags)
{
    Vexel::GameObject* go = CreateGameObject("Square", "Transform", nullptr);
    made.push_back(go);
    go->QueryComponent<Transform>()->SetWorldPosition(Vector3f(30, 0, 0));
    MeshCollider* collider = static_cast<MeshCollider*>(AddComponent(*go, ClassID_MeshCollider));
    // A flat 2 by 2 square in the plane y = 0, cut along the diagonal from point 0 to point 2. The
    // mesh is not in made, so the test destroys it at its end.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f points[4] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    const UInt32 triangles[6] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(points, 4);
    mesh->SetTriangles(triangles, 6, 0, false);
    void* arguments[] = {GetOrCreateScriptingObject(collider), GetOrCreateScriptingObject(mesh)};
    EXPECT_EQ(CallTestMethodForString("PhysicsFixtures", "MeshColliders", arguments, 2), "");
    EXPECT_TRUE(collider->GetConvex());
    EXPECT_TRUE(collider->GetSmoothSphereCollisions());
    EXPECT_EQ(collider->GetShape(), nullptr);
    DestroySingleObject(mesh);
}

TEST_F(PhysicsBindings, ScriptsMoveACharacterController)
{
    Vexel::GameObject* go = CreateGameObject("Walker", "Transform", nullptr);
    made.push_back(go);
    go->QueryComponent<Transform>()->SetWorldPosition(Vector3f(0, 5, 0));
    // Starts well above the box and has to end at 2.08: the top of the box at 1, half the height
    // at 1 and a skin of 0.08.
    CharacterController* controller = static_cast<CharacterController*>(AddComponent(*go, ClassID_CharacterController));
    void* arguments[] = {GetOrCreateScriptingObject(controller)};
    EXPECT_EQ(CallTestMethodForString("PhysicsFixtures", "Controller", arguments, 1), "");
    // On the box (top at 1): half the height and the skin above it.
    EXPECT_NEAR(go->QueryComponent<Transform>()->GetWorldPosition().y, 2.08F, 0.01F);
}

TEST_F(PhysicsBindings, ScriptsPushABodyButNotAKinematicOne)
{
    // Without gravity the push is the only thing that changes the velocity.
    GetPhysicsScene()->SetGravity(Vector3f(0, 0, 0));
    Rigidbody* body = Body(Vector3f(0, 5, 0), 2.0F);
    void* arguments[] = {GetOrCreateScriptingObject(body)};
    EXPECT_EQ(CallTestMethodForString("PhysicsFixtures", "Push", arguments, 1), "");
    // A pushed body keeps its velocity until the next step; only FixedStep turns the force into
    // motion.
    EXPECT_EQ(body->GetVelocity(), Vector3f());
    manager->FixedStep();
    // 100 along x for one step of 0.02 on a mass of 2; nothing else stuck.
    EXPECT_NEAR(body->GetVelocity().x, 1.0F, 1e-4F);
    EXPECT_NEAR(body->GetVelocity().y, 0.0F, 1e-6F);
    EXPECT_GT(body->GetGameObject().QueryComponent<Transform>()->GetWorldPosition().x, 0.0F);
}

TEST_F(PhysicsBindings, BothEndsSeeOppositeCollisions)
{
    Rigidbody* a = Body(Vector3f(10, 0, 0), 1.0F);
    Rigidbody* b = Body(Vector3f(20, 0, 0), 1.0F);
    ContactRecord record;
    record.events = 2;
    record.rigidbodyA = a;
    record.rigidbodyB = b;
    Collider* colliderA = a->GetGameObject().QueryComponent<SphereCollider>();
    Collider* colliderB = b->GetGameObject().QueryComponent<SphereCollider>();
    ASSERT_NE(colliderA, nullptr);
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    record.relativeVelocity = Vector3f(1, 2, 3);
    record.contacts.push_back(ContactPoint{colliderA, colliderB, Vector3f(15, 0, 0), Vector3f(0, 1, 0)});
    // The second contact has no collider at B's end, to check that a null passes through the
    // conversion.
    record.contacts.push_back(ContactPoint{colliderA, nullptr, Vector3f(15, 1, 0), Vector3f(1, 0, 0)});

    // One record serves both ends; only side changes between the two conversions. Side 0 is A's
    // view, where the stored relative velocity comes out negated and the other rigidbody is B.
    // Side 1 is B's view, with the velocity as stored.
    record.side = 0;
    MonoObject* atA = ConvertCollisionToScripting(&record);
    record.side = 1;
    MonoObject* atB = ConvertCollisionToScripting(&record);
    ASSERT_NE(atA, nullptr);
    ASSERT_NE(atB, nullptr);
    EXPECT_EQ(VectorField(atA, "m_RelativeVelocity"), Vector3f(-1, -2, -3));
    EXPECT_EQ(VectorField(atB, "m_RelativeVelocity"), Vector3f(1, 2, 3));
    EXPECT_EQ(ObjectField(atA, "m_Rigidbody"), GetOrCreateScriptingObject(b));
    EXPECT_EQ(ObjectField(atB, "m_Rigidbody"), GetOrCreateScriptingObject(a));
    EXPECT_EQ(ObjectField(atA, "m_Collider"), GetOrCreateScriptingObject(colliderB));

    MonoArray* contactsA = reinterpret_cast<MonoArray*>(ObjectField(atA, "m_Contacts"));
    MonoArray* contactsB = reinterpret_cast<MonoArray*>(ObjectField(atB, "m_Contacts"));
    ASSERT_EQ(mono_array_length(contactsA), 2u);
    ASSERT_EQ(mono_array_length(contactsB), 2u);
    // Each contact must be the same point from both ends, with the normal turned round and the two
    // colliders swapped.
    for (size_t i = 0; i < 2; ++i)
    {
        const ManagedContact& ca = *reinterpret_cast<ManagedContact*>(mono_array_addr_with_size(contactsA, sizeof(ManagedContact), i));
        const ManagedContact& cb = *reinterpret_cast<ManagedContact*>(mono_array_addr_with_size(contactsB, sizeof(ManagedContact), i));
        EXPECT_EQ(ca.point, cb.point);
        EXPECT_EQ(ca.normal, -cb.normal);
        EXPECT_EQ(ca.thisCollider, cb.otherCollider);
        EXPECT_EQ(ca.otherCollider, cb.thisCollider);
    }
    const ManagedContact& second = *reinterpret_cast<ManagedContact*>(mono_array_addr_with_size(contactsA, sizeof(ManagedContact), 1));
    EXPECT_EQ(second.otherCollider, nullptr);
    // The behaviour services have to hold the very function tested above, so that collision
    // messages go through it.
    EXPECT_EQ(GetMonoBehaviourServices().convertCollision, &ConvertCollisionToScripting);
}
