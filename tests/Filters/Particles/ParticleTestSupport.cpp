/*
 * Sets up and takes down the engine parts that particle tests need, and provides a probe component
 * that records collision messages. The constructor installs the managers and reseeds the
 * generators; Make and Wall then create game objects and note their IDs. The destructor destroys
 * those objects first and the managers last.
 */
#include "tests/Filters/Particles/ParticleTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"

IMPLEMENT_CLASS_HAS_INIT(ParticleProbe)

void ParticleProbe::InitializeClass()
{
    MessageHandler::RegisterMessageCallback(ClassID_ParticleProbe, kOnParticleCollision,
        [](void* r, int, MessageData& d) {
            ParticleProbe& probe = *static_cast<ParticleProbe*>(static_cast<Object*>(r));
            // The name is stored before the handler runs, so a handler already sees the current
            // collision in the list.
            probe.seen.push_back(d.GetPointer<Vexel::GameObject>()->GetName());
            if (probe.onCollision)
                probe.onCollision(probe);
        },
        ClassID_GameObject);
}

namespace
{
    void RegisterParticleTestClasses() { RegisterClass_ParticleProbe(); }
}

ParticleFixture::ParticleFixture() : TimeFixture(&RegisterParticleTestClasses)
{
    // Destruction as the player has it: a delayed destroy of a game object
    // (an animator's autodestruct) takes its components too. Without it the
    // object went alone and its emitter stayed listed, holding it freed.
    InstallGameObjectUtility();
    physics = CreateObjectFromCode<PhysicsManager>();
    SetManagerInContext(ManagerContext::kPhysicsManager, physics);
    physics->WakeUp(0);
    calls = static_cast<DelayedCallManager*>(Object::CreateObjectFromClassID(ClassID_DelayedCallManager, 0, nullptr, kCreateLocked));
    SetManagerInContext(ManagerContext::kDelayedCallManager, calls);
    // Restarts the random generators for each test, so its draws do not depend on the tests that
    // ran before.
    ReseedParticleGenerators();
    SkipStartFrames();
}

ParticleFixture::~ParticleFixture()
{
    // Tests may destroy objects themselves, so each ID is looked up and a missing one skipped. The
    // managers must still be in place here; below, each is taken out of the context before it is
    // destroyed.
    for (SInt32 id : made)
        if (Object* o = FindObjectByInstanceID(id))
            DestroyObjectImmediate(o);
    SetManagerInContext(ManagerContext::kDelayedCallManager, nullptr);
    DestroySingleObject(calls);
    SetManagerInContext(ManagerContext::kPhysicsManager, nullptr);
    DestroySingleObject(physics);
}

Vexel::GameObject* ParticleFixture::Make(const char* name, std::initializer_list<const char*> components, const Vector3f& position)
{
    Vexel::GameObject* go = CreateGameObject(name, "Transform", nullptr);
    made.push_back(go->GetInstanceID());
    // Placed before the components are added, so they find the object at its final position.
    go->QueryComponent<Transform>()->SetWorldPosition(position);
    for (const char* c : components)
        EXPECT_NE(nullptr, AddComponentByName(*go, c)) << c;
    return go;
}

// The size is the full edge length: a wall at x = 2 with size 1 has its face at x = 1.5.
Vexel::GameObject* ParticleFixture::Wall(const Vector3f& position, const Vector3f& size)
{
    Vexel::GameObject* go = Make("Wall", {}, position);
    BoxCollider* box = static_cast<BoxCollider*>(AddComponent(*go, ClassID_BoxCollider));
    box->SetSize(size);
    return go;
}

void ParticleFixture::SetFrameDelta(double dt)
{
    Frame(dt);
}
