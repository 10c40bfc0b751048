/*
 * Supplies the message probe and the fixture behind the physics tests. InitializeClass registers
 * callbacks that turn physics messages into short strings on the receiving probe, so tests can
 * compare what arrived and in which order. The fixture creates a PhysicsManager, puts it in the
 * manager context and wakes it; Ball and StaticBox then fill the scene and note what they made.
 * The destructor takes this down in reverse: game objects, static actors, context entry, manager.
 */
#include "tests/Dynamics/PhysicsTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Dynamics/SphereCollider.h"

IMPLEMENT_CLASS_HAS_INIT(CollisionProbe)

void CollisionProbe::InitializeClass()
{
    struct Entry
    {
        MessageIdentifier* message;
        const char* name;
    };
    static const Entry collisions[] = {{&kOnCollisionEnter, "Enter"}, {&kOnCollisionExit, "Exit"}, {&kOnCollisionStay, "Stay"}};
    MessageHandler::RegisterMessageCallback(ClassID_CollisionProbe, kOnCollisionEnter,
        [](void* r, int, MessageData& d) {
            // The record is copied as well as named, so a test can still inspect its bodies and
            // contacts after the manager's queue has moved on.
            CollisionProbe& p = *static_cast<CollisionProbe*>(r);
            p.seen.push_back("Enter" + std::to_string(d.GetPointer<ContactRecord>()->events));
            p.records.push_back(*d.GetPointer<ContactRecord>());
        },
        kMessageParamCollision);
    MessageHandler::RegisterMessageCallback(ClassID_CollisionProbe, kOnCollisionExit,
        [](void* r, int, MessageData& d) {
            static_cast<CollisionProbe*>(r)->seen.push_back("Exit" + std::to_string(d.GetPointer<ContactRecord>()->events));
        },
        kMessageParamCollision);
    MessageHandler::RegisterMessageCallback(ClassID_CollisionProbe, kOnCollisionStay,
        [](void* r, int, MessageData& d) {
            static_cast<CollisionProbe*>(r)->seen.push_back("Stay" + std::to_string(d.GetPointer<ContactRecord>()->events));
        },
        kMessageParamCollision);
    MessageHandler::RegisterMessageCallback(ClassID_CollisionProbe, kOnTriggerEnter,
        [](void* r, int, MessageData&) { static_cast<CollisionProbe*>(r)->seen.push_back("TriggerEnter"); }, ClassID_Collider);
    MessageHandler::RegisterMessageCallback(ClassID_CollisionProbe, kOnTriggerStay,
        [](void* r, int, MessageData&) { static_cast<CollisionProbe*>(r)->seen.push_back("TriggerStay"); }, ClassID_Collider);
    MessageHandler::RegisterMessageCallback(ClassID_CollisionProbe, kOnTriggerExit,
        [](void* r, int, MessageData&) { static_cast<CollisionProbe*>(r)->seen.push_back("TriggerExit"); }, ClassID_Collider);
    MessageHandler::RegisterMessageCallback(ClassID_CollisionProbe, kOnJointBreak,
        [](void* r, int, MessageData& d) {
            // The force is reduced to a sign: 12.5 gives "JointBreak1", while zero or less gives
            // "JointBreak0".
            static_cast<CollisionProbe*>(r)->seen.push_back("JointBreak" + std::to_string(int(d.GetFloat() > 0.0F)));
        },
        kMessageParamFloat);
    MessageHandler::RegisterMessageCallback(ClassID_CollisionProbe, kOnControllerColliderHit,
        [](void* r, int, MessageData& d) {
            CollisionProbe& p = *static_cast<CollisionProbe*>(r);
            const ControllerHitRecord& hit = *d.GetPointer<ControllerHitRecord>();
            // A hit may come without a collider, which is recorded as "none" instead of being
            // dereferenced.
            p.seen.push_back(std::string("ControllerHit ") + (hit.collider ? hit.collider->GetGameObject().GetName() : "none"));
            if (p.onControllerHit)
                p.onControllerHit(hit);
        },
        kMessageParamControllerColliderHit);
    (void)collisions;
}

void RegisterPhysicsTestClasses()
{
    RegisterClass_CollisionProbe();
}

// The base constructor gets the registration function and finishes before this body runs, so the
// start-up comes before the first object is created.
PhysicsFixture::PhysicsFixture() : TimeFixture(&RegisterPhysicsTestClasses)
{
    manager = CreateObjectFromCode<PhysicsManager>();
    SetManagerInContext(ManagerContext::kPhysicsManager, manager);
    manager->WakeUp(0);
}

PhysicsFixture::~PhysicsFixture()
{
    // A parent takes its children along: destroy what is still there.
    std::vector<SInt32> ids;
    // The IDs are collected while the listed pointers are still valid. Looking them up again
    // afterwards gives null for a child that went with its parent, where the raw pointer would
    // dangle. A test that destroys a listed object itself must therefore remove it from the list.
    for (Vexel::GameObject* go : made)
        ids.push_back(go->GetInstanceID());
    for (SInt32 id : ids)
        if (Object* o = FindObjectByInstanceID(id))
            DestroyObjectImmediate(o);
    // There is no scene when the kit failed to start, and then nothing to release.
    if (PhysicsScene* scene = GetPhysicsScene())
        for (PhysicsActor* a : statics)
            scene->ReleaseActor(*a);
    SetManagerInContext(ManagerContext::kPhysicsManager, nullptr);
    DestroySingleObject(manager);
}

// The probe and the position are in place before the body is added, so it starts out with both.
// The mass is computed after the sphere has its final radius. A radius of 0 leaves the body
// without any shape.
Rigidbody* PhysicsFixture::Ball(const Vector3f& position, float radius, bool probe)
{
    Vexel::GameObject* go = CreateGameObject("Ball", "Transform", nullptr);
    made.push_back(go);
    if (probe)
        AddComponent(*go, ClassID_CollisionProbe);
    go->QueryComponent<Transform>()->SetWorldPosition(position);
    Rigidbody* body = static_cast<Rigidbody*>(AddComponent(*go, ClassID_Rigidbody));
    if (body && radius > 0.0F)
    {
        SphereCollider* sphere = static_cast<SphereCollider*>(AddComponent(*go, ClassID_SphereCollider));
        sphere->SetRadius(radius);
        body->UpdateMassFromShapes();
    }
    return body;
}

// Needs a running scene, as the pointer is used unchecked. The actor is listed for release by the
// destructor, so a test that releases it earlier must take it off the list.
PhysicsActor* PhysicsFixture::StaticBox(const Vector3f& position, const Vector3f& halfExtents)
{
    KitActorDesc desc;
    desc.globalPose.position = position;
    PhysicsActor* actor = GetPhysicsScene()->CreateActor(desc);
    KitShapeDesc shape;
    shape.boxHalfExtents = halfExtents;
    actor->CreateShape(shape);
    statics.push_back(actor);
    return actor;
}

// Runs simulation steps alone: the frame clock stands still and AfterFixedSteps is not called. A
// count of 0 or less does nothing.
void PhysicsFixture::Steps(int count)
{
    for (int i = 0; i < count; ++i)
        manager->FixedStep();
}
