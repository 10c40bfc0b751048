#pragma once
// Engine start-up with the physics kit, a component that records collision
// and trigger messages, and game objects with rigid bodies whose actors get
// kit shapes directly (the collider components come later).
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Kit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Input/TimeManagerTestSupport.h"

enum
{
    ClassID_CollisionProbe = 198,
};

// Records "Enter<events>", "Exit<events>", "Stay<events>" and the trigger
// messages of its game object.
class CollisionProbe : public Vexel::Component
{
    REGISTER_DERIVED_CLASS(CollisionProbe, Vexel::Component)
public:
    CollisionProbe(BaseAllocator* a, ObjectCreationMode m) : Vexel::Component(a, m) {}
    UInt32 GetSupportedMessages() override { return supported; }
    static void InitializeClass();
    static void CleanupClass() {}

    UInt32 supported = 1 | 2;
    std::vector<std::string> seen;
    std::vector<ContactRecord> records;
    // Called with each controller hit, after "ControllerHit <name>" is seen.
    std::function<void(const ControllerHitRecord&)> onControllerHit;
};

void RegisterPhysicsTestClasses();

struct PhysicsFixture : TimeFixture
{
    PhysicsManager* manager = nullptr;
    std::vector<Vexel::GameObject*> made;
    std::vector<PhysicsActor*> statics;

    PhysicsFixture();
    ~PhysicsFixture();

    // A game object with a transform at the position, a rigid body and,
    // when radius > 0, a sphere shape on the body's actor.
    Rigidbody* Ball(const Vector3f& position, float radius = 0.5F, bool probe = false);
    // A static box (half extents) in the simulated scene.
    PhysicsActor* StaticBox(const Vector3f& position, const Vector3f& halfExtents);
    void Steps(int count);
};
