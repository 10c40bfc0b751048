#pragma once
// A time manager, a physics scene, a delayed-call manager and a component
// that records "OnParticleCollision", for the particle tests.
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Input/TimeManagerTestSupport.h"

#include <gtest/gtest.h>

enum
{
    ClassID_ParticleProbe = 199,
};

// Records the names of the game objects "OnParticleCollision" brings.
class ParticleProbe : public Vexel::Component
{
    REGISTER_DERIVED_CLASS(ParticleProbe, Vexel::Component)
public:
    ParticleProbe(BaseAllocator* a, ObjectCreationMode m) : Vexel::Component(a, m) {}
    static void InitializeClass();
    static void CleanupClass() {}

    std::vector<std::string> seen;
    std::function<void(ParticleProbe&)> onCollision;
};

struct ParticleFixture : TimeFixture, ::testing::Test
{
    PhysicsManager* physics = nullptr;
    DelayedCallManager* calls = nullptr;
    std::vector<SInt32> made;

    ParticleFixture();
    ~ParticleFixture() override;

    Vexel::GameObject* Make(const char* name, std::initializer_list<const char*> components, const Vector3f& position = Vector3f(0, 0, 0));
    template<class T>
    T* Get(Vexel::GameObject* go)
    {
        return go->QueryComponent<T>();
    }
    // A static box collider (no rigid body).
    Vexel::GameObject* Wall(const Vector3f& position, const Vector3f& size);
    // Real time moves by dt: the time manager's delta becomes dt.
    void SetFrameDelta(double dt);
};
