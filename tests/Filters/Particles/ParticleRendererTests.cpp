/*
 * Checks the vertices, texture tiles, bounds and visibility that a particle renderer derives from
 * an emitter's particle array. The fixture turns emission off, so a test fills the array with Add,
 * and Draw then has WriteQuads turn it into four vertices per particle in the quads buffer, which
 * the test inspects. No picture is drawn. The last test turns emission on and steps the emitter,
 * because bounds and visibility come from what a step records. Tile settings take effect only once
 * BuildUVFrames has run.
 */
#include "tests/Filters/Particles/ParticleTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "tests/Support/LogCapture.h"

#include <cmath>

inline namespace particle_renderer_tests
{
    // A 100 x 100 window, a camera at the origin and an emitter with a
    // renderer whose particles the tests place themselves.
    struct ParticleDraw : ParticleFixture
    {
        // These three point into game objects that the base fixture made and destroys; this struct
        // owns only the quads buffer.
        Camera* camera = nullptr;
        EllipsoidParticleEmitter* emitter = nullptr;
        ParticleRenderer* renderer = nullptr;
        std::vector<ParticleVertex> quads;

        ParticleDraw()
        {
            // Created only when there is none yet, and not destroyed by this fixture, so later
            // tests go on using the same manager.
            if (GetRenderManagerPtr() == nullptr)
                SetManagerInContext(ManagerContext::kRenderManager, CreateObjectFromCode<RenderManager>());
            // A square window makes the view as wide as it is high, which the size-limit test
            // relies on.
            GetRenderManager().SetWindowRect(Rectf(0, 0, 100, 100));
            camera = static_cast<Camera*>(AddComponentByName(*Make("Camera", {}), "Camera"));
            camera->SetFar(1000.0F);
            Vexel::GameObject* go = Make("Particles", {"EllipsoidParticleEmitter", "ParticleRenderer"});
            emitter = Get<EllipsoidParticleEmitter>(go);
            emitter->SetEmit(false);
            renderer = Get<ParticleRenderer>(go);
        }

        // The returned reference points into the particle array and is valid only until the next
        // Add, which may move the array. The tests use it at once, in the same statement.
        Particle& Add(const Vector3f& position, float size = 1.0F, float rotation = 0.0F)
        {
            Particle p{};
            p.position = position;
            p.size = size;
            p.rotation = rotation;
            // Energy equal to the starting energy means a newborn particle, of age 0.
            p.energy = p.startEnergy = 1.0F;
            p.color = ColorRGBA32(255, 255, 255, 255);
            emitter->GetParticles().push_back(p);
            return emitter->GetParticles().back();
        }

        // With an identity view matrix: particle space is view space.
        int Draw()
        {
            // WriteQuads gets a bare pointer, so the buffer must already hold four vertices for
            // each particle. Assigning afresh also wipes the previous draw.
            quads.assign(emitter->GetParticles().size() * 4, ParticleVertex{});
            return renderer->WriteQuads(*camera, Matrix4x4f::identity, quads.data());
        }
    };

    void ExpectNear(const Vector3f& want, const Vector3f& got)
    {
        EXPECT_NEAR(want.x, got.x, 1e-5F);
        EXPECT_NEAR(want.y, got.y, 1e-5F);
        EXPECT_NEAR(want.z, got.z, 1e-5F);
    }
}

TEST_F(ParticleDraw, TileTableAndItsLimit)
{
    renderer->m_UVAnimation.xTile = 4;
    renderer->m_UVAnimation.yTile = 2;
    renderer->BuildUVFrames();
    ASSERT_EQ(8, renderer->GetUVFrameCount());
    // Tiles are numbered along the rows from the top, while v grows upwards: tile 0 is the upper
    // left one, at v = 0.5. Tile 5 is column 1 of the second row, so u = 1 x 0.25 and v = 0.
    EXPECT_EQ(Rectf(0, 0.5F, 0.25F, 0.5F), renderer->GetUVFrame(0));
    EXPECT_EQ(Rectf(0.25F, 0, 0.25F, 0.5F), renderer->GetUVFrame(5));

    renderer->m_UVAnimation.xTile = renderer->m_UVAnimation.yTile = 1;
    renderer->BuildUVFrames();
    // A single tile needs no table, so the count is 0 and not 1.
    EXPECT_EQ(0, renderer->GetUVFrameCount());

    // A stored grid whose product overflows is refused.
    LogCapture log;
    // 70000 x 70000 is 4.9 billion, beyond a 32-bit int, so the limit has to be tested without
    // trusting the plain product.
    renderer->m_UVAnimation.xTile = 70000;
    renderer->m_UVAnimation.yTile = 70000;
    renderer->BuildUVFrames();
    EXPECT_EQ(0, renderer->GetUVFrameCount());
    EXPECT_EQ(1, renderer->m_UVAnimation.xTile);
    EXPECT_TRUE(log.Contains("more than 65536"));
}

TEST_F(ParticleDraw, TilesFollowAgeOverCycles)
{
    renderer->m_UVAnimation.xTile = 4;
    renderer->m_UVAnimation.yTile = 2;
    renderer->m_UVAnimation.cycles = 2.0F;
    renderer->BuildUVFrames();
    camera->SetOrthographic(true);
    Add(Vector3f(0, 0, -5)).energy = 1.5F; // clamped to new
    Add(Vector3f(0, 0, -5)).energy = 0.5F;
    Add(Vector3f(0, 0, -5)).energy = 0.25F;
    ASSERT_EQ(3, Draw());
    // Tile = age x 2 cycles x 8 tiles, wrapped at 8. Energy 0.5 is age 0.5, giving 8 and so tile 0
    // again; energy 0.25 is age 0.75, giving 12 and so tile 4. Energy 1.5 would be a negative age
    // and counts as 0.
    const int expected[] = {0, 0, 4};
    for (int i = 0; i < 3; ++i)
    {
        const Rectf& tile = renderer->GetUVFrame(expected[i]);
        EXPECT_EQ(tile.x, quads[i * 4 + 3].u) << i; // K4 is the tile's corner
        EXPECT_EQ(tile.y, quads[i * 4 + 3].v) << i;
        EXPECT_EQ(tile.y + tile.height, quads[i * 4].v) << i;
    }
}

TEST_F(ParticleDraw, FlatCornersTurnWithRotation)
{
    camera->SetOrthographic(true);
    // Raised so that the size limit cannot shrink the quad and the corners stay at half the size,
    // 0.5.
    renderer->m_MaxParticleSize = 100.0F;
    renderer->m_StretchParticles = kFlatHorizontal;
    Add(Vector3f(0, 0, 0));
    ASSERT_EQ(1, Draw());
    ExpectNear(Vector3f(-0.5F, 0, 0.5F), quads[0].position);
    ExpectNear(Vector3f(0.5F, 0, 0.5F), quads[1].position);
    ExpectNear(Vector3f(0.5F, 0, -0.5F), quads[2].position);
    ExpectNear(Vector3f(-0.5F, 0, -0.5F), quads[3].position);
    EXPECT_EQ(Vector3f(0, 0, 1), quads[0].normal);
    EXPECT_EQ(0.0F, quads[3].u);
    EXPECT_EQ(1.0F, quads[0].v);

    // A quarter turn moves each corner to the place of the one before it: corner 1 now lies where
    // corner 0 was, and corner 0 where corner 3 was.
    emitter->GetParticles()[0].rotation = 1.5707964F;
    ASSERT_EQ(1, Draw());
    ExpectNear(Vector3f(-0.5F, 0, -0.5F), quads[0].position);
    ExpectNear(Vector3f(-0.5F, 0, 0.5F), quads[1].position);
    ExpectNear(Vector3f(0.5F, 0, 0.5F), quads[2].position);
    ExpectNear(Vector3f(0.5F, 0, -0.5F), quads[3].position);
}

TEST_F(ParticleDraw, SortedModeDrawsFarthestFirstAndKeepsTheOrder)
{
    renderer->m_StretchParticles = kSortedCameraFacing;
    // The red value tags each particle so that its place can be followed through the sort. The
    // camera looks along -z, so z = -10 is the farthest.
    Add(Vector3f(0, 0, -5)).color = ColorRGBA32(1, 0, 0, 255);
    Add(Vector3f(0, 0, -10)).color = ColorRGBA32(2, 0, 0, 255);
    Add(Vector3f(0, 0, -7)).color = ColorRGBA32(3, 0, 0, 255);
    ASSERT_EQ(3, Draw());
    EXPECT_EQ(-10.0F, quads[0].position.z);
    EXPECT_EQ(-7.0F, quads[4].position.z);
    EXPECT_EQ(-5.0F, quads[8].position.z);
    EXPECT_EQ(2, emitter->GetParticles()[0].color.r); // the emitter's array is sorted
    EXPECT_EQ(1, emitter->GetParticles()[2].color.r);
}

TEST_F(ParticleDraw, NeverWiderThanTheLimitAtItsDepth)
{
    // Perspective, 60 degrees: a quarter of the view is 0.2887 x depth.
    Add(Vector3f(0, 0, -10), 100.0F);
    ASSERT_EQ(1, Draw());
    // The size of 100 is far over the limit, so the width is the limit itself: 0.25 x 2 x 10 x tan
    // 30 degrees, about 2.887.
    const float width = quads[1].position.x - quads[0].position.x;
    EXPECT_NEAR(0.25F * 2.0F * 10.0F * std::tan(3.1415927F / 6.0F), width, 1e-3F);

    // Orthographic, size 5: a quarter of the 10-unit view at every depth.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0F);
    // Moved far away to show that depth plays no part here: 0.25 x 2 x 5 = 2.5 still.
    emitter->GetParticles()[0].position.z = -500.0F;
    ASSERT_EQ(1, Draw());
    EXPECT_NEAR(2.5F, quads[1].position.x - quads[0].position.x, 1e-3F);
}

TEST_F(ParticleDraw, StretchWithoutSpeedHasNoArea)
{
    for (int mode : {kScreenStretch, kVelocityStretch})
    {
        renderer->m_StretchParticles = mode;
        emitter->GetParticles().clear();
        Add(Vector3f(1, 2, -5)).velocity = Vector3f(0.001F, 0, 0);
        ASSERT_EQ(1, Draw());
        // The quad is still written and counted, but its corners coincide in pairs, so it covers
        // nothing. A speed of 0.001 already counts as standing still.
        ExpectNear(quads[0].position, quads[1].position);
        ExpectNear(quads[2].position, quads[3].position);
    }
    // With speed: the tail is drawn backwards along the motion in mode 3.
    renderer->m_StretchParticles = kVelocityStretch;
    renderer->m_LengthScale = 2.0F;
    emitter->GetParticles()[0].velocity = Vector3f(3, 0, 0);
    ASSERT_EQ(1, Draw());
    EXPECT_NEAR(-1.0F, quads[1].position.x, 1e-5F); // 1 - 2 x size 1 along -x
}

TEST_F(ParticleDraw, BoundsHoldEveryQuadAndVisibilityFollowsTheEmitter)
{
    EXPECT_FALSE(renderer->GetVisible());
    Vexel::GameObject& go = emitter->GetGameObject();
    emitter->SetEmit(true);
    emitter->StepSystem(0.1F);
    ASSERT_FALSE(emitter->GetParticles().empty());
    // Changes of visibility and scene membership are read only after the scene update queue has
    // been run.
    Renderer::ProcessSceneUpdateQueue();
    EXPECT_TRUE(renderer->GetVisible());
    EXPECT_TRUE(renderer->IsInScene());

    AABB box;
    renderer->GetWorldAABB(box);
    const ParticleFrameInfo& info = emitter->GetFrameInfo();
    // 0.7071 is half the diagonal of a unit square. A quad turned by any angle about its particle
    // reaches no farther than that times its size.
    const float pad = info.drawSizeMax * 0.70710677F;
    EXPECT_NEAR(info.bounds.m_Max.x + pad, box.GetMax().x, 1e-5F);
    EXPECT_NEAR(info.bounds.m_Min.y - pad, box.GetMin().y, 1e-5F);

    // World-space particles seen from a moved emitter: the local box is the
    // world box brought into the emitter's frame.
    go.QueryComponent<Transform>()->SetWorldPosition(Vector3f(10, 0, 0));
    AABB local;
    renderer->GetLocalAABB(local);
    EXPECT_NEAR(box.m_Center.x - 10.0F, local.m_Center.x, 1e-4F);

    // With emission off and no particles left, one more step is needed before the renderer drops
    // out of the scene.
    emitter->SetEmit(false);
    emitter->RemoveAllParticles();
    emitter->StepSystem(0.1F);
    Renderer::ProcessSceneUpdateQueue();
    EXPECT_FALSE(renderer->GetVisible());
    EXPECT_FALSE(renderer->IsInScene());
}
