/*
 * Steps ellipsoid and mesh particle emitters by hand and checks how many particles they add, where
 * those are born and with what velocity. The Emitter fixture builds the game objects and meshes. A
 * test then sets the public fields, calls StepSystem with a chosen time step and reads the
 * particle array back. The emitters here have no animator, so particles neither age nor move
 * between steps, and counts and indices stay predictable. One test goes through
 * UpdateAllParticleSystems instead, which walks the shared list of active emitters and takes its
 * time step from the time manager.
 */
#include "tests/Filters/Particles/ParticleTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "tests/Support/LogCapture.h"

// The inline namespace gives the fixture a qualified name of its own in the linked test program,
// while the tests below can still name it without a prefix.
inline namespace particle_emitter_tests
{
    struct Emitter : ParticleFixture
    {
        // Extra components are added after the emitter, in the order given, and the game object
        // belongs to the base fixture, so the returned pointer is not to be deleted.
        EllipsoidParticleEmitter* Ellipsoid(const Vector3f& position = Vector3f(0, 0, 0), std::initializer_list<const char*> more = {})
        {
            Vexel::GameObject* go = Make("Emitter", {"EllipsoidParticleEmitter"}, position);
            for (const char* c : more)
                AddComponentByName(*go, c);
            return Get<EllipsoidParticleEmitter>(go);
        }

        // Builds a mesh with one submesh of 16-bit indices and records it for destruction.
        // Vertices go in before the indices that refer to them.
        Mesh* MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<UInt16>& indices, bool strip = false)
        {
            Mesh* mesh = CreateObjectFromCode<Mesh>();
            meshes.push_back(mesh->GetInstanceID());
            mesh->SetVertices(vertices.data(), int(vertices.size()));
            mesh->SetSubMeshCount(1);
            // An empty index list skips the call, which leaves the submesh as SetSubMeshCount made
            // it.
            if (!indices.empty())
                mesh->SetTriangles16(indices.data(), int(indices.size()), 0, strip);
            return mesh;
        }

        // The mesh is given to the MeshFilter only; the emitter has to find it there. The size
        // range is closed to 1 so that size does not vary between particles.
        MeshParticleEmitter* MeshEmitter(Mesh* mesh)
        {
            Vexel::GameObject* go = Make("MeshEmitter", {"MeshFilter", "MeshParticleEmitter"});
            Get<MeshFilter>(go)->SetSharedMesh(mesh);
            MeshParticleEmitter* e = Get<MeshParticleEmitter>(go);
            e->minSize = e->maxSize = 1.0F;
            return e;
        }

        // Runs before the base fixture's destructor, so the meshes go while the game objects that
        // refer to them still exist. The lookup by ID skips a mesh that is already gone.
        ~Emitter() override
        {
            for (SInt32 id : meshes)
                if (Object* o = FindObjectByInstanceID(id))
                    DestroyObjectImmediate(o);
        }
        // Instance IDs rather than pointers, because an ID can still be looked up after its object
        // was destroyed.
        std::vector<SInt32> meshes;
    };
}

TEST_F(Emitter, ReserveFollowsRateTimesLifeAndTheCapHolds)
{
    EllipsoidParticleEmitter* e = Ellipsoid();
    e->StepSystem(0.0F);
    EXPECT_EQ(151U, e->GetParticles().capacity()); // 50 x 3, rounded up to c + 1

    EllipsoidParticleEmitter* big = Ellipsoid();
    big->minEmission = big->maxEmission = 200.0F;
    big->minEnergy = big->maxEnergy = 100.0F;
    // The step asks for 200 x 100 = 20000 particles, more than the cap of 16250. The second step
    // shows that a full array takes no more.
    big->StepSystem(100.0F);
    EXPECT_EQ(16251U, big->GetParticles().capacity());
    EXPECT_EQ(16250U, big->GetParticles().size());
    big->StepSystem(100.0F);
    EXPECT_EQ(16250U, big->GetParticles().size());
}

TEST_F(Emitter, ContinuousCountsCarryTheFraction)
{
    EllipsoidParticleEmitter* e = Ellipsoid();
    // 16 per second x 0.046875 s is 0.75 particles a step. The carry goes 0.75 (none emitted), 1.5
    // (one, 0.5 left), 1.25 (one, 0.25 left), 1.0 (one, 0 left), then repeats. All these values
    // are exact in binary, so the floats can be compared with EXPECT_EQ.
    e->minEmission = e->maxEmission = 16.0F;
    const size_t counts[] = {0, 1, 2, 3, 3, 4, 5, 6};
    const float carries[] = {0.75F, 0.5F, 0.25F, 0.0F, 0.75F, 0.5F, 0.25F, 0.0F};
    for (int i = 0; i < 8; ++i)
    {
        e->StepSystem(0.046875F);
        EXPECT_EQ(counts[i], e->GetParticles().size()) << i;
        EXPECT_EQ(carries[i], e->GetEmitCarry()) << i;
    }
    // dt 0: the rate is drawn, nothing is added.
    const Rand before = GetParticleEmitterRand();
    e->StepSystem(0.0F);
    EXPECT_EQ(6U, e->GetParticles().size());
    // The minimum and maximum rates are equal here, yet the generator state still changes: a draw
    // is used up even when its result cannot matter.
    EXPECT_NE(before.w, GetParticleEmitterRand().w);
}

TEST_F(Emitter, OneShotBurstsOnlyWhenEmpty)
{
    EllipsoidParticleEmitter* e = Ellipsoid();
    e->m_OneShot = true;
    e->minEmission = e->maxEmission = 12.4F;
    e->StepSystem(0.02F);
    EXPECT_EQ(12U, e->GetParticles().size());
    // A burst reserves exactly its own count, unlike the rate x life + 1 of the continuous mode.
    EXPECT_EQ(12U, e->GetParticles().capacity());
    e->StepSystem(0.02F);
    EXPECT_EQ(12U, e->GetParticles().size());
    // Nothing ages the particles, so they must be removed by hand before the emitter may burst
    // again.
    e->RemoveAllParticles();
    e->StepSystem(0.02F);
    EXPECT_EQ(12U, e->GetParticles().size());
}

TEST_F(Emitter, WithoutAnimatorParticlesStayAsBorn)
{
    EllipsoidParticleEmitter* e = Ellipsoid();
    e->localVelocity = Vector3f(1, 0, 0);
    e->StepSystem(0.1F);
    ASSERT_EQ(5U, e->GetParticles().size());
    // Copied by value, since the live array keeps growing during the loop. Comparing by index
    // afterwards works because nothing is removed or reordered.
    const std::vector<Particle> born(e->GetParticles().begin(), e->GetParticles().end());
    // Forty more steps of 5 would bring the total to 205, well past the 151 slots, so the loop
    // also proves that a full array keeps its old particles instead of replacing them.
    for (int i = 0; i < 40; ++i)
        e->StepSystem(0.1F);
    EXPECT_EQ(151U, e->GetParticles().size()); // full and kept
    for (size_t i = 0; i < born.size(); ++i)
    {
        EXPECT_EQ(born[i].position, e->GetParticles()[i].position);
        EXPECT_EQ(born[i].energy, e->GetParticles()[i].energy);
    }
}

TEST_F(Emitter, ReEmittingAfterAMoveLeavesNoStreak)
{
    EllipsoidParticleEmitter* e = Ellipsoid();
    // A small ellipsoid keeps births within 0.1 of the emitter, so a particle placed anywhere
    // along the 100-unit jump would stand out.
    e->m_Ellipsoid = Vector3f(0.1F, 0.1F, 0.1F);
    e->StepSystem(0.1F);
    e->SetEmit(false);
    e->GetGameObject().QueryComponent<Transform>()->SetWorldPosition(Vector3f(100, 0, 0));
    // One step is taken at the new position with emission still off, before it is turned on again.
    e->StepSystem(0.1F);
    e->SetEmit(true);
    const size_t before = e->GetParticles().size();
    e->StepSystem(0.1F);
    ASSERT_GT(e->GetParticles().size(), before);
    // New particles are appended, so those from index before onwards were born after the move. A
    // jump of 100 units in 0.1 s is 1000 units per second, and even a tiny share of that would
    // break the velocity limit.
    for (size_t i = before; i < e->GetParticles().size(); ++i)
    {
        const Particle& p = e->GetParticles()[i];
        EXPECT_LE(Magnitude(p.position - Vector3f(100, 0, 0)), 0.1F + 1e-4F);
        EXPECT_LE(Magnitude(p.velocity), 1e-6F); // no share of the jump
    }
}

TEST_F(Emitter, ListMembershipFollowsActivityAndSurvivesHandlers)
{
    // Counted relative to what is already listed, so the test does not depend on the list being
    // empty at the start.
    const int base = ParticleEmitter::GetListedEmitterCount();
    EllipsoidParticleEmitter* a = Ellipsoid();
    EllipsoidParticleEmitter* b = Ellipsoid();
    EllipsoidParticleEmitter* c = Ellipsoid();
    EXPECT_EQ(base + 3, ParticleEmitter::GetListedEmitterCount());
    b->GetGameObject().Deactivate(0);
    EXPECT_FALSE(b->IsListed());
    b->GetGameObject().Activate();
    EXPECT_TRUE(b->IsListed());

    // A step that destroys the emitters after it, and one that leaves: the
    // walk goes on with what is left.
    Vexel::GameObject* wall = Wall(Vector3f(0, -1, 0), Vector3f(10, 1, 10));
    Vexel::GameObject* go = &a->GetGameObject();
    AddComponentByName(*go, "WorldParticleCollider");
    AddComponentByName(*go, "ParticleProbe");
    Get<WorldParticleCollider>(go)->m_SendCollisionMessage = true;
    // Every particle starts at the emitter's centre and heads straight down at 20 units per
    // second, towards the wall, whose top face is at y = -0.5.
    a->localVelocity = Vector3f(0, -20, 0);
    a->m_Ellipsoid = Vector3f(0, 0, 0);
    // IDs are kept because the handler can run once per collision: on a later call b no longer
    // exists, and a lookup that returns null is harmless where a stale pointer would not be.
    const SInt32 bID = b->GetGameObject().GetInstanceID();
    const SInt32 cID = c->GetGameObject().GetInstanceID();
    // The lambda refers to bID and cID by reference, so it must not be called after the test body
    // has returned.
    Get<ParticleProbe>(go)->onCollision = [&](ParticleProbe&) {
        if (Object* o = FindObjectByInstanceID(bID))
            DestroyObjectImmediate(o);
        if (Object* o = FindObjectByInstanceID(cID))
            static_cast<Vexel::GameObject*>(o)->Deactivate(0);
    };
    (void)wall;
    // UpdateAllParticleSystems has no time argument, so the frame delta has to be set before it is
    // called.
    SetFrameDelta(0.1);
    ParticleEmitter::UpdateAllParticleSystems();
    // The second call walks the list as the first one left it.
    ParticleEmitter::UpdateAllParticleSystems();
    // Shows that the handler really ran; without this the checks on b and c would not say why they
    // failed.
    EXPECT_FALSE(Get<ParticleProbe>(go)->seen.empty());
    EXPECT_EQ(nullptr, FindObjectByInstanceID(bID));
    EXPECT_FALSE(c->IsListed());
    EXPECT_TRUE(a->IsListed());
}

TEST_F(Emitter, EllipsoidShellDiscAndTangentVelocity)
{
    EllipsoidParticleEmitter* shell = Ellipsoid();
    // An inner range of 1 leaves only the surface of the ellipsoid, here with radius 1.
    shell->m_MinEmitterRange = 1.0F;
    EllipsoidParticleEmitter* disc = Ellipsoid();
    // A zero y radius flattens the ellipsoid to a disc in the xz plane, which is why y is compared
    // exactly below.
    disc->m_Ellipsoid = Vector3f(2, 0, 2);
    EllipsoidParticleEmitter* out = Ellipsoid();
    out->tangentVelocity = Vector3f(0, 0, 3);
    for (int i = 0; i < 10; ++i)
    {
        shell->StepSystem(0.1F);
        disc->StepSystem(0.1F);
        out->StepSystem(0.1F);
    }
    for (const Particle& p : shell->GetParticles())
        EXPECT_NEAR(1.0F, Magnitude(p.position), 1e-5F);
    for (const Particle& p : disc->GetParticles())
    {
        EXPECT_EQ(0.0F, p.position.y);
        EXPECT_LE(Magnitude(p.position), 2.0F + 1e-5F);
    }
    for (const Particle& p : out->GetParticles())
    {
        EXPECT_NEAR(3.0F, Magnitude(p.velocity), 1e-4F);
        // The speed is 3 and its component along the outward direction is also 3, so no sideways
        // part is left.
        EXPECT_NEAR(3.0F, Dot(p.velocity, Normalize(p.position)), 1e-4F); // straight out
    }
}

TEST_F(Emitter, MeshFollowsTheFilterAndSystematicWalksTheVertices)
{
    // Each vertex has its own index as x, so a particle's x tells which vertex it was born on.
    Mesh* four = MakeMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {0, 1, 2, 1, 2, 3});
    MeshParticleEmitter* e = MeshEmitter(four);
    EXPECT_EQ(four->GetInstanceID(), e->GetMesh().GetInstanceID());
    e->m_Systematic = true;
    e->m_InterpolateTriangles = true; // systematic wins
    e->m_OneShot = true;
    e->minEmission = e->maxEmission = 6.0F;
    e->StepSystem(0.1F);
    ASSERT_EQ(6U, e->GetParticles().size());
    const float expected[] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], e->GetParticles()[i].position.x) << i;
    // Six births on four vertices wrap round once: 6 - 4 = 2 is the next vertex.
    EXPECT_EQ(2, e->GetNextVertex());

    // A smaller mesh starts again at vertex 0.
    Mesh* two = MakeMesh({{5, 0, 0}, {6, 0, 0}}, {0, 1, 0});
    // The stored next vertex, 2, does not exist in a mesh of two vertices; the particle must come
    // from vertex 0, at x = 5.
    e->GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(two);
    // A one-shot emitter needs an empty array before it bursts again.
    e->RemoveAllParticles();
    e->minEmission = e->maxEmission = 1.0F;
    e->StepSystem(0.1F);
    ASSERT_EQ(1U, e->GetParticles().size());
    EXPECT_EQ(5.0F, e->GetParticles()[0].position.x);
}

TEST_F(Emitter, MeshTrianglesAndScale)
{
    Mesh* quad = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 2, 0, 2, 3});
    MeshParticleEmitter* e = MeshEmitter(quad);
    e->m_InterpolateTriangles = true;
    e->GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));
    for (int i = 0; i < 5; ++i)
        e->StepSystem(0.1F);
    // Without this an emitter that placed nothing would pass, since the loop below would check
    // nothing.
    ASSERT_FALSE(e->GetParticles().empty());
    for (const Particle& p : e->GetParticles())
    {
        EXPECT_NEAR(0.0F, p.position.y, 1e-6F);
        EXPECT_GE(p.position.x, -1e-5F);
        EXPECT_LE(p.position.x, 2.0F + 1e-5F); // on the mesh scaled by 2
        EXPECT_LE(p.position.z, 2.0F + 1e-5F);
    }
}

TEST_F(Emitter, MeshesThatCannotPlaceLeaveNoRecords)
{
    LogCapture log;
    // 32-bit indices: the error each emitting step.
    Mesh* wide = CreateObjectFromCode<Mesh>();
    meshes.push_back(wide->GetInstanceID());
    wide->SetUse16BitIndices(false);
    const Vector3f v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    wide->SetVertices(v, 3);
    wide->SetSubMeshCount(1);
    const UInt32 tri[] = {0, 1, 2};
    wide->SetTriangles(tri, 3, 0, false);
    MeshParticleEmitter* e = MeshEmitter(wide);
    e->StepSystem(0.1F);
    e->StepSystem(0.1F);
    // Each step wants 50 x 0.1 = 5 particles, so a count of 2 means one message a step and not one
    // a particle.
    EXPECT_EQ(2U, log.Count("Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices."));
    EXPECT_TRUE(e->GetParticles().empty());

    // Indices past the vertices, a strip of degenerate triangles, fewer
    // than three indices: nothing placed, nothing read out of range, no hang.
    Mesh* past = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // Written straight into the index buffer, past SetTriangles16, so that the third index points
    // to vertex 900 of a mesh that has 3.
    reinterpret_cast<UInt16*>(past->GetIndexBufferForWriting().data())[2] = 900;
    MeshParticleEmitter* pastEmitter = MeshEmitter(past);
    pastEmitter->m_InterpolateTriangles = true;

    // Read as a strip, 0 0 1 1 2 gives the triples (0,0,1), (0,1,1) and (1,1,2). Each repeats an
    // index, so none has an area.
    Mesh* flat = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1, 1, 2}, true);
    MeshParticleEmitter* flatEmitter = MeshEmitter(flat);
    flatEmitter->m_InterpolateTriangles = true;

    Mesh* shortList = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // Two indices cannot form a triangle, although the buffer itself still holds three.
    shortList->GetSubMeshesForWriting()[0].indexCount = 2;
    MeshParticleEmitter* shortEmitter = MeshEmitter(shortList);
    shortEmitter->m_InterpolateTriangles = true;

    for (MeshParticleEmitter* m : {pastEmitter, flatEmitter, shortEmitter})
    {
        m->StepSystem(0.1F);
        EXPECT_TRUE(m->GetParticles().empty());
    }
    EXPECT_TRUE(log.Contains("indices reach past its vertices"));

    // A strip with one usable triangle among degenerate ones always finds it.
    Mesh* strip = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {2, 2, 2, 2, 2, 0, 1, 2}, true);
    // The strip flag matters: read as a plain list, the indices would give only (2,2,2) and
    // (2,2,0), both without area. As a strip, the last two of six triples, (2,0,1) and (0,1,2),
    // span the real triangle.
    ASSERT_NE(0U, strip->GetSubMesh(0).isTriStrip);
    MeshParticleEmitter* stripEmitter = MeshEmitter(strip);
    stripEmitter->m_InterpolateTriangles = true;
    stripEmitter->StepSystem(0.2F);
    // All 50 x 0.2 = 10 particles must be placed; landing on a degenerate triple must not cost
    // one.
    ASSERT_EQ(10U, stripEmitter->GetParticles().size());
    for (const Particle& p : stripEmitter->GetParticles())
        EXPECT_NEAR(0.0F, p.position.z, 1e-6F);
}
