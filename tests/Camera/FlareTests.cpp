// Lens flares on the headless GL with the built-in resources as vexel-data
// writes them: the per-camera fades, the ray through the physics scene, the
// sprites' cells and placement; and a camera's explicit render with a
// replacement shader.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CreatePrimitive.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include "tests/Support/BuiltinDrawing.h"

#include <gtest/gtest.h>
#include <vector>

// Declared at global scope because a declaration inside the namespace below would name different
// functions. The fixture calls both before it creates any flare.
void RegisterClass_Flare();
void RegisterClass_LensFlare();

inline namespace flare_tests
{
const int kSize = 64;

// Time moves when a test says so: Sleep adds to the clock and returns at once, so fades do not
// depend on the machine's speed.
struct Clock : TimeSource
{
    double now = 0.0;
    double Now() override { return now; }
    void Sleep(double seconds) override { now += seconds; }
};

struct Pixel
{
    int r, g, b;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Device, clock and time manager are shared by the suite; objects, assets and physics belong to
// one test and go in TearDown. Tests build a view with the Make functions, step it with Frame,
// then read fades or pixels.
class FlareTest : public ::testing::Test
{
protected:
    // One context for the program: the built-in resources stay uploaded to it.
    static void SetUpTestSuite()
    {
        // Suite setup runs again when tests are repeated in one process; the first device is then
        // kept and the classes are not registered twice.
        if (sDevice != nullptr)
            return;
        // The player has no flare assets; code makes them here.
        RegisterClass_Flare();
        RegisterClass_LensFlare();
        sDevice = StartBuiltinDrawing(kSize, kSize);
        ASSERT_NE(sDevice, nullptr);
        InstallRenderLoop();
        SetTimeSource(&sClock);
        sTime = static_cast<TimeManager*>(Object::CreateObjectFromClassID(ClassID_TimeManager, 0, nullptr, kCreateLocked));
        SetManagerInContext(ManagerContext::kTimeManager, sTime);
        sTime->Update();
        sTime->Update();
    }
    void TearDown() override
    {
        for (Vexel::GameObject* go : objects)
            DestroyObjectImmediate(go);
        for (Object* o : assets)
            DestroySingleObject(o);
        // Cleared before the manager is destroyed, so the context does not hold a dead pointer.
        // The next test has no physics unless it calls MakePhysics.
        SetManagerInContext(ManagerContext::kPhysicsManager, nullptr);
        if (physics)
            DestroySingleObject(physics);
        Renderer::ProcessSceneUpdateQueue();
    }
    Vexel::GameObject* Make(const char* name, const Vector3f& position)
    {
        Vexel::GameObject* go = MakeObject(name, {"Transform"}, true);
        objects.push_back(go);
        go->QueryComponent<Transform>()->SetLocalPosition(position);
        return go;
    }
    // At the origin looking along +z, with a flare layer.
    Camera* MakeCamera()
    {
        Vexel::GameObject* go = Make("Camera", Vector3f(0, 0, 0));
        Camera* camera = static_cast<Camera*>(AddComponentByName(*go, "Camera"));
        AddComponentByName(*go, "FlareLayer");
        camera->SetClearFlags(kCameraClearColor);
        // On black, a black pixel shows that nothing was drawn there. The far distance of 20 set
        // below is what the cases at z = 20 and 25 probe.
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetFar(20.0F);
        return camera;
    }
    // One white sprite of the given size (the whole texture).
    Flare* MakeFlare(float size)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        texture->ResetToDefaults();
        // EXPECT, because ASSERT returns without a value and does not compile in a function that
        // returns a pointer. At() uses it for the same reason.
        EXPECT_TRUE(texture->InitTexture(4, 4, 4, 0, 1));
        std::vector<ColorRGBAf> white(16, ColorRGBAf(1, 1, 1, 1));
        texture->SetPixels(0, 0, 4, 4, 16, white.data());
        texture->Apply(false, false);
        Flare* flare = CreateObjectFromCode<Flare>();
        flare->ResetToDefaults();
        flare->SetTexture(texture);
        // Layout 2 gives image 0 the whole texture, which is plain white, so a fully faded-in
        // white flare reads 255 in all channels.
        flare->SetTextureLayout(2);
        flare->GetElements()[0].m_Size = size;
        assets.push_back(flare);
        assets.push_back(texture);
        return flare;
    }
    void MakePhysics()
    {
        physics = CreateObjectFromCode<PhysicsManager>();
        SetManagerInContext(ManagerContext::kPhysicsManager, physics);
        physics->WakeUp(0);
    }
    void Frame(Camera& camera)
    {
        // The order matters: the clock moves, the time manager takes the new delta, moved objects
        // reach the scene, then the camera culls and renders. At 1/30 s and a rate of 3 per
        // second, a visible flare gains 0.1 a frame.
        sClock.now += 1.0 / 30.0;
        sTime->Update();
        Renderer::ProcessSceneUpdateQueue();
        camera.Cull();
        camera.Render(0);
    }
    static Pixel At(int x, int y)
    {
        uint8_t p[4] = {};
        EXPECT_TRUE(sDevice->ReadPixels(x, y, 1, 1, p));
        return Pixel{p[0], p[1], p[2]};
    }

    static GfxDevice* sDevice;
    static Clock sClock;
    static TimeManager* sTime;
    PhysicsManager* physics = nullptr;
    std::vector<Vexel::GameObject*> objects;
    std::vector<Object*> assets;
};
GfxDevice* FlareTest::sDevice = nullptr;
Clock FlareTest::sClock;
TimeManager* FlareTest::sTime = nullptr;
} // namespace

TEST_F(FlareTest, ALightsFlareFadesInOverTenFramesAndOutOverTwentyBehindABox)
{
    MakePhysics();
    Camera* camera = MakeCamera();
    Flare* flare = MakeFlare(20.0F);
    Light* light = static_cast<Light*>(AddComponentByName(*Make("Lamp", Vector3f(0, 0, 10)), "Light"));
    light->SetFlareInstanceID(flare->GetInstanceID());
    light->SetupFlare();
    const int handle = light->GetFlareHandle();
    ASSERT_GE(handle, 0);
    FlareManager& flares = GetFlareManager();
    ASSERT_NE(0, flares.GetMaterialID()) << "Internal-Flare.shader among the built-in resources";

    // Nine steps of 0.1 stay short of 1 and the tenth reaches it. The comparison after the loop is
    // exact, so the fade must stop at 1 whatever the rounding of the steps.
    for (int frame = 1; frame <= 10; ++frame)
    {
        Frame(*camera);
        if (frame == 9)
        {
            EXPECT_LT(flares.GetFade(*camera, handle), 1.0F);
        }
    }
    EXPECT_EQ(1.0F, flares.GetFade(*camera, handle));
    EXPECT_EQ((Pixel{255, 255, 255}), At(kSize / 2, kSize / 2));

    // A box between the camera and the lamp hides it.
    Vexel::GameObject* wall = Make("Wall", Vector3f(0, 0, 5));
    AddComponentByName(*wall, "BoxCollider");
    // Fading out runs at half the speed, 0.05 a frame, so about 0.05 is left after frame 19. The
    // box at z = 5 lies on the line from the camera to the lamp at z = 10.
    for (int frame = 1; frame <= 20; ++frame)
    {
        Frame(*camera);
        if (frame == 19)
        {
            EXPECT_GT(flares.GetFade(*camera, handle), 0.0F);
        }
    }
    EXPECT_EQ(0.0F, flares.GetFade(*camera, handle));
    EXPECT_EQ((Pixel{0, 0, 0}), At(kSize / 2, kSize / 2));
}

TEST_F(FlareTest, ALensFlareComponentKeepsARecordWhileItIsEnabled)
{
    Camera* camera = MakeCamera();
    Flare* flare = MakeFlare(20.0F);
    Vexel::GameObject* go = Make("Glint", Vector3f(0, 0, 10));
    LensFlare* glint = static_cast<LensFlare*>(AddComponentByName(*go, "LensFlare"));
    const int handle = glint->GetHandle();
    ASSERT_GE(handle, 0);
    FlareManager& flares = GetFlareManager();
    // The reference is read again after later updates, so add no other flare in between, in case
    // the record storage moves.
    const FlareRecord& record = flares.GetRecords()[handle];
    EXPECT_TRUE(record.used);
    EXPECT_EQ(Vector3f(0, 0, 10), record.position);
    // By default the layer mask 1 shares no bit with the ignored mask 6 (bits 2 and 4), so the
    // flare is not filtered out. Flare 0 means none is assigned yet.
    EXPECT_EQ(1U, record.layers);
    EXPECT_EQ(6U, record.ignoredLayers);
    EXPECT_EQ(1.0F, record.brightness);
    EXPECT_EQ(0, record.flare);

    glint->SetFlare(flare);
    glint->SetColor(ColorRGBAf(1, 1, 1, 1));
    glint->UpdateFlareData();
    for (int frame = 0; frame < 10; ++frame)
        Frame(*camera);
    EXPECT_EQ(1.0F, flares.GetFade(*camera, handle));
    EXPECT_EQ((Pixel{255, 255, 255}), At(kSize / 2, kSize / 2));

    // Shining along its forward direction, turned a quarter round y.
    go->QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(0, 90, 0));
    glint->SetDirectional(true);
    glint->UpdateFlareData();
    EXPECT_TRUE(record.directional);
    EXPECT_NEAR(1.0F, flares.GetRecords()[handle].position.x, 1e-6F);
    EXPECT_NEAR(0.0F, flares.GetRecords()[handle].position.z, 1e-6F);

    // Disabling gives the handle back, so the number saved earlier is needed to look at the freed
    // record.
    glint->SetEnabled(false);
    EXPECT_EQ(-1, glint->GetHandle());
    EXPECT_FALSE(flares.GetRecords()[handle].used);
}

TEST_F(FlareTest, OnlyVisibleUnignoredSourcesInsideTheFarPlaneFadeIn)
{
    // No physics manager: nothing occludes.
    Camera* camera = MakeCamera();
    // With size 1 on a square target the view covers -1 to 1 in x and y, so the edge cases have
    // exact coordinates.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1.0F);
    FlareManager& flares = GetFlareManager();
    Flare* flare = MakeFlare(1.0F);
    struct Case
    {
        const char* what;
        Vector3f position;
        UInt32 layers, ignored;
        bool visible;
    };
    // The edges themselves count as outside, as does the far plane. A source is ignored when
    // layers & ignored is not 0: 1 & 6 is 0, while 2 & 6 is 2.
    const Case cases[] = {
        {"inside", Vector3f(0.99F, 0, 5), 1, 6, true},
        {"on the right edge", Vector3f(1, 0, 5), 1, 6, false},
        {"on the left edge", Vector3f(-1, 0, 5), 1, 6, false},
        {"layer ignored", Vector3f(0, 0, 5), 2, 6, false},
        {"on the far plane", Vector3f(0, 0, 20), 1, 6, false},
        {"beyond it", Vector3f(0, 0, 25), 1, 6, false},
    };
    for (const Case& c : cases)
    {
        const int handle = flares.AddFlare();
        flares.UpdateFlare(handle, flare, c.position, false, 1.0F, ColorRGBAf(1, 1, 1, 1), c.layers, c.ignored);
        Frame(*camera);
        // One visible frame from 0 adds 3 times the delta, about 0.1. Deleting the flare
        // afterwards frees its handle for the next case, so the fade gained by the first case must
        // not carry over to the second.
        EXPECT_EQ(c.visible ? 3.0F * sTime->GetDeltaTime() : 0.0F, flares.GetFade(*camera, handle)) << c.what;
        flares.DeleteFlare(handle);
    }

    // A deleted handle comes back, its fade at 0 again.
    const int first = flares.AddFlare();
    flares.UpdateFlare(first, flare, Vector3f(0, 0, 5), false, 1.0F, ColorRGBAf(1, 1, 1, 1), 1, 6);
    Frame(*camera);
    ASSERT_GT(flares.GetFade(*camera, first), 0.0F);
    flares.DeleteFlare(first);
    const int again = flares.AddFlare();
    EXPECT_EQ(first, again);
    EXPECT_EQ(0.0F, flares.GetFade(*camera, again));
    flares.DeleteFlare(again);
}

TEST_F(FlareTest, ADirectionalSourceIsDrawnWhereItsLightComesFrom)
{
    // Light travelling along -z comes from ahead of a camera looking along
    // +z; turned round, it comes from behind and nothing is drawn.
    Camera* camera = MakeCamera();
    FlareManager& flares = GetFlareManager();
    Flare* flare = MakeFlare(20.0F);
    const int handle = flares.AddFlare();
    // For a directional source the vector is the way the light travels, so the sprite appears on
    // the opposite side: (0, 0, -1) puts it at +z.
    flares.UpdateFlare(handle, flare, Vector3f(0, 0, -1), true, 1.0F, ColorRGBAf(1, 1, 1, 1), 1, 6);
    for (int frame = 0; frame < 10; ++frame)
        Frame(*camera);
    EXPECT_EQ(1.0F, flares.GetFade(*camera, handle));
    EXPECT_EQ((Pixel{255, 255, 255}), At(kSize / 2, kSize / 2));
    flares.UpdateFlare(handle, flare, Vector3f(0, 0, 1), true, 1.0F, ColorRGBAf(1, 1, 1, 1), 1, 6);
    // One frame has to be enough: a source behind the camera vanishes at once, without a
    // twenty-frame fade.
    Frame(*camera);
    EXPECT_EQ((Pixel{0, 0, 0}), At(kSize / 2, kSize / 2));
    flares.DeleteFlare(handle);
}

TEST_F(FlareTest, AnElementAtPositionTwoIsMirroredThroughTheCentre)
{
    Camera* camera = MakeCamera();
    FlareManager& flares = GetFlareManager();
    // Smaller than the 20 used elsewhere, so the sprite at the mirrored point does not reach back
    // to the source pixel.
    Flare* flare = MakeFlare(4.0F);
    flare->GetElements()[0].m_Position = 2.0F;
    const int handle = flares.AddFlare();
    flares.UpdateFlare(handle, flare, Vector3f(2, 2, 10), false, 1.0F, ColorRGBAf(1, 1, 1, 1), 1, 6);
    for (int frame = 0; frame < 10; ++frame)
        Frame(*camera);
    const Vector3f source = camera->WorldToScreenPoint(Vector3f(2, 2, 10));
    const int sx = int(source.x), sy = int(source.y);
    EXPECT_EQ((Pixel{0, 0, 0}), At(sx, sy));
    // Pixel indices run from 0 to 63, so mirroring gives 63 - sx: 40 would go to 23. The flare's
    // one element is drawn there and leaves the source pixel black.
    EXPECT_EQ((Pixel{255, 255, 255}), At(kSize - 1 - sx, kSize - 1 - sy));
    flares.DeleteFlare(handle);
}

TEST_F(FlareTest, CellsOfTheTextureLayouts)
{
    const float hx = 0.125F, hy = 0.0625F;
    struct Case
    {
        int layout;
        UInt32 image;
        FlareCell cell;
    };
    // Cells are listed as u0, u1, t0, t1. In layout 1, images 0 to 2 are inset at their high edges
    // alone. Its image 4 is 0.25 wide and loses 0.125 on both sides, so u0 and u1 meet at 0.875.
    // In layout 4, image 4 is the middle cell of a 3 x 3 grid.
    const Case cases[] = {
        {0, 0, {hx, 1 - hx, hy, 0.5F - hy}},
        {0, 4, {0.5F + hx, 1 - hx, 0.75F + hy, 1 - hy}},
        {1, 0, {0, 1 - hx, 0, 0.5F - hy}},
        {1, 1, {0, 0.5F - hx, 0.5F, 0.75F - hy}},
        {1, 2, {0, 0.5F - hx, 0.75F, 1 - hy}},
        {1, 4, {0.75F + hx, 1 - hx, 0.5F + hy, 0.625F - hy}},
        {4, 4, {1.0F / 3 + hx, 2.0F / 3 - hx, 1.0F / 3 + hy, 2.0F / 3 - hy}},
        {2, 0, {hx, 1 - hx, hy, 1 - hy}},
        // A layout below 0 has no cells of its own: it reads as layout 0.
        {-3, 0, {hx, 1 - hx, hy, 0.5F - hy}},
        {-1, 4, {0.5F + hx, 1 - hx, 0.75F + hy, 1 - hy}},
    };
    for (const Case& c : cases)
    {
        const FlareCell got = Flare::GetCell(c.layout, c.image, hx, hy);
        EXPECT_FLOAT_EQ(c.cell.u0, got.u0) << c.layout << "/" << c.image;
        EXPECT_FLOAT_EQ(c.cell.u1, got.u1) << c.layout << "/" << c.image;
        EXPECT_FLOAT_EQ(c.cell.t0, got.t0) << c.layout << "/" << c.image;
        EXPECT_FLOAT_EQ(c.cell.t1, got.t1) << c.layout << "/" << c.image;
    }
}

TEST_F(FlareTest, AnExplicitRenderDrawsTheReplacementSubshaderOfEachRenderersTag)
{
    // The centre colour tells which subshader ran: blue for the cube's own, green for Glass, red
    // for Solid. Glass comes first, so taking the first subshader regardless of the tag would show
    // as green in the "Kind" case.
    const char* own = R"SH(Shader "Test/Own" { SubShader { Tags { "Kind" = "Solid" }
        Pass { Lighting Off Color (0, 0, 1, 1) } } })SH";
    const char* replacement = R"SH(Shader "Test/Replacement" {
        SubShader { Tags { "Kind" = "Glass" } Pass { Lighting Off Color (0, 1, 0, 1) } }
        SubShader { Tags { "Kind" = "Solid" } Pass { Lighting Off Color (1, 0, 0, 1) } } })SH";
    Shader* ownShader = CreateObjectFromCode<Shader>();
    Shader* replacementShader = CreateObjectFromCode<Shader>();
    // Listed before the ASSERT lines, which leave the test on failure, so TearDown still destroys
    // both shaders.
    assets.push_back(ownShader);
    assets.push_back(replacementShader);
    ASSERT_TRUE(ownShader->SetScript(own));
    ASSERT_TRUE(replacementShader->SetScript(replacement));
    Vexel::Material* material = Vexel::Material::CreateMaterial(*ownShader, 0);
    assets.push_back(material);

    Camera* camera = MakeCamera();
    Vexel::GameObject* cube = CreatePrimitive(3);
    objects.push_back(cube);
    cube->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, 5));
    cube->QueryComponent<Renderer>()->SetMaterial(material, 0);
    Renderer::ProcessSceneUpdateQueue();
    // Culled once for the four renders below, so the replacement is chosen at render time.
    camera->Cull();

    struct Case
    {
        const char* tag;
        Pixel centre;
    };
    const Case cases[] = {
        {"Kind", {255, 0, 0}},  // the subshader whose tag value matches
        {"", {0, 255, 0}},      // no tag: the first subshader for all
        {"Other", {0, 0, 0}},   // the renderer's shader lacks the tag: not drawn
    };
    for (const Case& c : cases)
    {
        camera->Render(0, replacementShader, c.tag);
        EXPECT_EQ(c.centre, At(kSize / 2, kSize / 2)) << c.tag;
    }
    // Blue again without a replacement: the earlier calls must leave no shader behind on the
    // camera or material.
    camera->Render(0);
    EXPECT_EQ((Pixel{0, 0, 255}), At(kSize / 2, kSize / 2));
}
