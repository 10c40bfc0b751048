// 500 boxes on a floor: the engine's fixed step (simulate, reports, pose
// write-back to transforms) against the library stepped directly with its
// poses read out. Bodies are kept awake so both sides do the same work.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/Kit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "bench/Support/EngineCore.h"

#include <memory>
#include <vector>

namespace
{
    const int kBoxes = 500;

    // Shared by both sides so that the starting stacks are identical. Box 234 is in column 4, row
    // 3 and layer 2, which gives (-0.6, 2.6, -1.7). Unit boxes therefore start 0.1 apart sideways
    // and 0.05 apart in height, with the lowest layer touching the floor at y = 0.
    Vector3f BoxPosition(int i)
    {
        // A 10 x 10 grid, five layers high, slightly apart.
        return Vector3f(float(i % 10) * 1.1F - 5.0F, 0.5F + float(i / 100) * 1.05F, float((i / 10) % 10) * 1.1F - 5.0F);
    }

    void EngineFixedStep(benchmark::State& state)
    {
        StartEngineCoreOnce();
        PhysicsManager* manager = CreateObjectFromCode<PhysicsManager>();
        SetManagerInContext(ManagerContext::kPhysicsManager, manager);
        manager->WakeUp(0);
        // Zero thresholds, set before any box is created because these are defaults. They match
        // the per-body call in LibraryStep.
        GetPhysicsSDK()->SetParameter(kKitDefaultSleepLinearVelocitySquared, 0.0F);
        GetPhysicsSDK()->SetParameter(kKitDefaultSleepAngularVelocitySquared, 0.0F);
        KitActorDesc floorDesc;
        // Centre at -1 with a half height of 1 puts the top of the floor at y = 0.
        floorDesc.globalPose.position = Vector3f(0, -1, 0);
        PhysicsActor* floor = GetPhysicsScene()->CreateActor(floorDesc);
        KitShapeDesc floorShape;
        floorShape.boxHalfExtents = Vector3f(50, 1, 50);
        floor->CreateShape(floorShape);
        std::vector<Vexel::GameObject*> boxes;
        for (int i = 0; i < kBoxes; ++i)
        {
            Vexel::GameObject* go = CreateGameObject("Box", "Transform", nullptr);
            go->QueryComponent<Transform>()->SetWorldPosition(BoxPosition(i));
            Rigidbody* body = static_cast<Rigidbody*>(AddComponent(*go, ClassID_Rigidbody));
            KitShapeDesc shape;
            shape.boxHalfExtents = Vector3f(0.5F, 0.5F, 0.5F);
            body->GetActor()->CreateShape(shape);
            // Comes after CreateShape, because the mass is worked out from the shapes the body has
            // by then.
            body->UpdateMassFromShapes();
            boxes.push_back(go);
        }
        // One second of simulated time lets the small gaps close before timing starts. LibraryStep
        // runs the same 50 steps, so both measure a stack of the same age.
        for (int i = 0; i < 50; ++i)
            manager->FixedStep();
        for (auto _ : state)
            manager->FixedStep();
        // The boxes and the floor go while the manager and its scene still exist. The manager then
        // leaves the context before it is destroyed, so nothing can look up a dead one, and a
        // repeated call of this function starts afresh.
        for (Vexel::GameObject* go : boxes)
            DestroyObjectImmediate(go);
        GetPhysicsScene()->ReleaseActor(*floor);
        SetManagerInContext(ManagerContext::kPhysicsManager, nullptr);
        DestroySingleObject(manager);
    }

    void LibraryStep(benchmark::State& state)
    {
        // The world keeps pointers to these four objects. They are declared before it, so they are
        // destroyed after it.
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81F, 0));
        btBoxShape floorShape(btVector3(50, 1, 50));
        btCollisionObject floor;
        floor.setCollisionShape(&floorShape);
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)));
        world.addCollisionObject(&floor);
        btBoxShape boxShape(btVector3(0.5F, 0.5F, 0.5F));
        btVector3 inertia;
        // Worked out once, since all boxes share shape and mass: for a unit cube of mass 1 it is
        // 1/6 about each axis.
        boxShape.calculateLocalInertia(1.0F, inertia);
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        for (int i = 0; i < kBoxes; ++i)
        {
            const Vector3f p = BoxPosition(i);
            // No motion state is given, so the start pose comes from the info struct and the
            // results are read from the bodies directly.
            btRigidBody::btRigidBodyConstructionInfo info(1.0F, nullptr, &boxShape, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            // A body counts as slow only when its speed is below the threshold, and no speed is
            // below zero, so it never falls asleep.
            bodies.back()->setSleepingThresholds(0.0F, 0.0F);
            world.addRigidBody(bodies.back().get());
        }
        std::vector<btTransform> poses(kBoxes);
        auto step = [&] {
            // Four sub-steps of 5 ms, as the engine's 0.02 s step takes.
            world.stepSimulation(0.02F, 4, 0.005F);
            for (int i = 0; i < kBoxes; ++i)
                poses[size_t(i)] = bodies[size_t(i)]->getWorldTransform();
        };
        for (int i = 0; i < 50; ++i)
            step();
        for (auto _ : state)
        {
            step();
            // Nothing else reads the poses; this stops the compiler from dropping the copies as
            // dead work.
            benchmark::DoNotOptimize(poses.data());
        }
        // The world holds plain pointers, and the vector that owns the bodies is destroyed before
        // the world, so they are taken out first.
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeCollisionObject(&floor);
    }
}

BENCHMARK(EngineFixedStep)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryStep)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
