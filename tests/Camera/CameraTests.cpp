/*
 * Tests cameras and the render manager against a recording GL device, so that results are checked
 * as numbers and as lists of GL calls. Cameras made by MakeCamera register with the manager, which
 * keeps their instance IDs in depth order and renders them in that order. Tests empty the call
 * record just before the step they measure. Hooks, message callbacks, the time source and the
 * render settings are global, so a test that sets them puts them back at its end.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/Transform.h"
#include "tests/GfxDevice/DeviceFixture.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

inline namespace camera_tests
{
// The recording device and a render manager with a 320 x 480 window.
class CameraTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        StartEngineForComponentTests();
        DeviceTest::SetUp();
        if (GetRenderManagerPtr() == nullptr)
            SetManagerInContext(ManagerContext::kRenderManager, CreateObjectFromCode<RenderManager>());
        GetRenderManager().SetWindowRect(Rectf(0, 0, 320, 480));
    }
    // The cameras are destroyed while the recording device is still in place, before the base
    // class takes it down.
    void TearDown() override
    {
        for (Vexel::GameObject* go : objects)
            DestroyObjectImmediate(go);
        DeviceTest::TearDown();
    }
    // The camera joins the manager when the component is added, before its depth is known; this is
    // why the depth is followed by another WakeUp.
    Camera* MakeCamera(float depth = 0, bool active = true)
    {
        Vexel::GameObject* go = MakeObject("Camera", {}, active);
        objects.push_back(go);
        Camera* camera = static_cast<Camera*>(AddComponentByName(*go, "Camera"));
        camera->SetDepth(depth);
        camera->WakeUp(0); // re-sorts by the new depth
        return camera;
    }
    std::vector<Vexel::GameObject*> objects;
};

// The manager's lists hold instance IDs, not pointers, so expected orders are turned into IDs
// before they are compared.
std::vector<int> IDs(std::initializer_list<Camera*> cameras)
{
    std::vector<int> ids;
    for (Camera* c : cameras)
        ids.push_back(c->GetInstanceID());
    return ids;
}
} // namespace

TEST_F(CameraTest, PixelRectClampsTheNormalizedRectToTheWindow)
{
    Camera* camera = MakeCamera();
    struct Row
    {
        Rectf normalized;
        Rectf pixels;
        // Whether the camera may render at all; a rectangle without width is not a valid view.
        bool valid;
    } rows[] = {
        { Rectf(0, 0, 1, 1), Rectf(0, 0, 320, 480), true },
        { Rectf(0.5F, 0, 1, 1), Rectf(160, 0, 160, 480), true },
        { Rectf(-0.25F, 0, 0.5F, 1), Rectf(0, 0, 80, 480), true },
        { Rectf(0, 0, 0, 1), Rectf(0, 0, 0, 480), false },
        { Rectf(1.5F, 0, 0.5F, 1), Rectf(480, 0, 0, 480), false },
    };
    // The edges are clamped, not the width. From 0.5 with width 1 the right edge 1.5 becomes 1,
    // leaving 160 to 320. From -0.25 with width 0.5 the left edge becomes 0, leaving 80 pixels. A
    // left edge past the window stays at 1.5 * 320 = 480, and the width falls to 0.
    for (const Row& row : rows)
    {
        camera->SetNormalizedViewportRect(row.normalized);
        EXPECT_EQ(row.pixels, camera->GetPixelRect()) << row.normalized.x << "," << row.normalized.width;
        EXPECT_EQ(row.valid, camera->HasValidView()) << row.normalized.x << "," << row.normalized.width;
    }
}

TEST_F(CameraTest, StoredValuesAreRepairedAndUpgraded)
{
    struct ClearRow
    {
        UInt32 stored;
        int upgraded;
    } clears[] = { { 0x4100, 2 }, { 0x4000, 2 }, { 0x100, 3 }, { 0, 4 }, { 5, 1 }, { 3, 3 } };
    // Values with 0x4000 set become 2, 0x100 alone becomes 3 and 0 becomes 4. A value already in
    // the new range, such as 3, is kept, and 5, which is beyond it, becomes 1.
    for (const ClearRow& row : clears)
        EXPECT_EQ(row.upgraded, Camera::UpgradeClearFlags(row.stored)) << row.stored;

    Camera* camera = MakeCamera();
    camera->SetNear(0.001F);
    camera->SetFar(0.005F);
    camera->SetRenderingPathField(7);
    // Near is raised to 0.01 first, and far is then held at least 0.01 beyond it, which gives 0.02
    // here. The path 7 is cut to 2.
    camera->CheckConsistency();
    EXPECT_FLOAT_EQ(0.01F, camera->GetNear());
    EXPECT_FLOAT_EQ(0.02F, camera->GetFar());
    EXPECT_EQ(2, camera->GetRenderingPathField());
    EXPECT_EQ(0, camera->GetRenderingPath());

    camera->SetOrthographic(true);
    // The lower limit on near holds only for perspective cameras; an orthographic one may start
    // behind itself.
    camera->SetNear(-5);
    camera->CheckConsistency();
    EXPECT_EQ(-5, camera->GetNear());
}

TEST_F(CameraTest, ClearMaskFollowsFlagsAndSkybox)
{
    struct Row
    {
        int flags;
        bool sky;
        unsigned mask;
    } rows[] = {
        { 1, false, 7 }, { 1, true, 6 }, { 2, true, 7 }, { 3, false, 6 }, { 4, false, 0 }, { 4, true, 0 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.mask, Camera::GetClearMask(row.flags, row.sky)) << row.flags << row.sky;
}

TEST_F(CameraTest, MatricesAndConversions)
{
    Camera* camera = MakeCamera();
    Transform* t = camera->GetGameObject().QueryComponent<Transform>();
    t->SetLocalPosition(Vector3f(0, 0, -10));
    // The camera looks along +z; camera space looks along -z.
    EXPECT_NEAR(-10, (camera->GetWorldToCameraMatrix() * Matrix4x4f::identity).Get(2, 3), 1e-5);
    bool ok = false;
    // The origin lies 10 units straight ahead, so it lands in the middle of the 320 x 480 window,
    // and z is its distance from the camera.
    Vector3f s = camera->WorldToScreenPoint(Vector3f(0, 0, 0), &ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(160, s.x, 1e-3);
    EXPECT_NEAR(240, s.y, 1e-3);
    EXPECT_NEAR(10, s.z, 1e-4);

    // A point in the camera's own plane has clip w 0.
    s = camera->WorldToScreenPoint(Vector3f(3, 1, -10), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Vector3f(0, 0, 0), s);

    // Distance along the viewing direction, not along the ray.
    Vector3f w = camera->ScreenToWorldPoint(Vector3f(0, 0, 10));
    EXPECT_NEAR(0, w.z, 1e-3);
    w = camera->ScreenToWorldPoint(Vector3f(160, 240, 4));
    EXPECT_NEAR(-6, w.z, 1e-3);
    EXPECT_NEAR(0, w.x, 1e-3);
}

TEST_F(CameraTest, ManagerOrdersCamerasByDepthKeepingTiesInOrder)
{
    // The cameras are created out of depth order, and c and d share depth 0, so c must stay ahead
    // of d.
    Camera* a = MakeCamera(1);
    Camera* b = MakeCamera(-1);
    Camera* c = MakeCamera(0);
    Camera* d = MakeCamera(0);
    EXPECT_EQ(IDs({ b, c, d, a }), GetRenderManager().GetOnscreenCameras());

    // Disabling takes the camera off the list. Enabling it again sorts it back in by depth, so it
    // returns to the last place.
    a->SetEnabled(false);
    EXPECT_EQ(IDs({ b, c, d }), GetRenderManager().GetOnscreenCameras());
    a->SetEnabled(true);
    EXPECT_EQ(IDs({ b, c, d, a }), GetRenderManager().GetOnscreenCameras());
}

TEST_F(CameraTest, CamerasClearTheirOwnViewportsInDepthOrder)
{
    Camera* right = MakeCamera(1);
    right->SetNormalizedViewportRect(Rectf(0.5F, 0, 0.5F, 1));
    right->SetClearFlags(kCameraClearColor);
    Camera* left = MakeCamera(0);
    left->SetNormalizedViewportRect(Rectf(0, 0, 0.5F, 1));
    left->SetClearFlags(kCameraClearDepth);
    Camera* none = MakeCamera(2);
    none->SetClearFlags(kCameraClearNone);
    // Drops the calls made while the cameras were set up.
    gl.Clear();

    GetRenderManager().RenderOffscreenCameras();
    GetRenderManager().RenderOnscreenCameras();
    std::vector<std::string> viewports, clears;
    for (const std::string& call : gl.calls)
    {
        // The prefix with the bracket picks out glScissor and glClear themselves and skips names
        // that only begin the same way, such as glClearColor.
        if (call.rfind("glViewport", 0) == 0 || call.rfind("glScissor(", 0) == 0)
            viewports.push_back(call);
        if (call.rfind("glClear(", 0) == 0)
            clears.push_back(call);
    }
    // The left camera has depth 0 and goes first, though it was created second. The third camera
    // covers the whole window, so it sets a viewport without a scissor and, with clearing off,
    // adds nothing to the list of clears.
    EXPECT_EQ((std::vector<std::string>{ C("glViewport", 0, 0, 160, 480), C("glScissor", 0, 0, 160, 480),
                                         C("glViewport", 160, 0, 160, 480), C("glScissor", 160, 0, 160, 480),
                                         C("glViewport", 0, 0, 320, 480) }),
              viewports);
    EXPECT_EQ((std::vector<std::string>{ C("glClear", GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT),
                                         C("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) }),
              clears);
    // The last camera drawn stays the current one after the pass.
    EXPECT_EQ(none, GetRenderManager().GetCurrentCamera());
}

TEST_F(CameraTest, InvalidCameraNeitherCullsNorDraws)
{
    Camera* camera = MakeCamera();
    // Zero width makes the view invalid, so rendering stops before any viewport or clear is sent.
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
    gl.Clear();
    GetRenderManager().RenderOnscreenCameras();
    EXPECT_EQ(0u, gl.Count("glClear"));
    EXPECT_EQ(0u, gl.Count("glViewport"));
}

TEST_F(CameraTest, WindowRectReaspectsOnscreenCamerasAndDeadIDsArePruned)
{
    Camera* camera = MakeCamera();
    EXPECT_FLOAT_EQ(320.0F / 480.0F, camera->GetAspect());
    // The aspect follows the window without the camera being touched: 480 / 320 = 1.5.
    GetRenderManager().SetWindowRect(Rectf(0, 0, 480, 320));
    EXPECT_FLOAT_EQ(1.5F, camera->GetAspect());

    // A camera freed without unregistering leaves its ID; the next walk drops it.
    Camera* doomed = MakeCamera(3);
    const int id = doomed->GetInstanceID();
    GetRenderManager().RemoveCamera(nullptr);
    Vexel::GameObject* go = &doomed->GetGameObject();
    // TearDown destroys what is in this list, so the object must leave it before it is destroyed
    // here.
    objects.erase(std::find(objects.begin(), objects.end(), go));
    DestroyObjectImmediate(go);
    // A reference to the manager's own list, so the check below sees the list as the render pass
    // leaves it.
    const auto& list = GetRenderManager().GetOnscreenCameras();
    GetRenderManager().RenderOnscreenCameras();
    EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), id));
}

TEST(CameraUtil, PixelRoundingAndIdentityPlanes)
{
    // Position and size are rounded separately, with halves going up: 2.5 becomes 3, 10.4 becomes
    // 10 and 10.5 becomes 11. A position may be negative, so -0.6 becomes -1, but a negative size
    // ends at 0.
    EXPECT_EQ((PixelRect{ -1, 3, 10, 11 }), RoundRectToPixels(Rectf(-0.6F, 2.5F, 10.4F, 10.5F)));
    EXPECT_EQ((PixelRect{ 0, 1, 0, 1 }), RoundRectToPixels(Rectf(0.49F, 0.5F, 0.49F, 0.5F)));
    EXPECT_EQ((PixelRect{ 0, 0, 0, 0 }), RoundRectToPixels(Rectf(0, 0, -3, -0.6F)));

    Plane planes[6];
    ExtractProjectionPlanes(Matrix4x4f::identity, planes);
    // Identity leaves the clip cube from -1 to 1. The planes come in the order left, right,
    // bottom, top, near, far with normals pointing inwards, so a point is inside when ax + by + cz
    // + d is not negative. The first row, for example, is x + 1.
    const float expected[6][4] = { { 1, 0, 0, 1 }, { -1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, -1, 0, 1 }, { 0, 0, 1, 1 }, { 0, 0, -1, 1 } };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(expected[i][0], planes[i].a) << i;
        EXPECT_EQ(expected[i][1], planes[i].b) << i;
        EXPECT_EQ(expected[i][2], planes[i].c) << i;
        EXPECT_EQ(expected[i][3], planes[i].d) << i;
    }
}

inline namespace camera_tests
{
std::vector<std::string> gCameraMessages;
// Makes the callback switch the camera off in the middle of its own render.
bool gDisableOnPreRender = false;

void RecordCameraMessage(void* receiver, int messageID, MessageData&)
{
    // The pointer goes back through Object before it becomes a Camera, the same path by which it
    // was turned into a plain pointer.
    Camera& camera = *static_cast<Camera*>(static_cast<Object*>(receiver));
    if (messageID == kOnPreRender.messageID)
    {
        gCameraMessages.push_back("OnPreRender");
        if (gDisableOnPreRender)
            camera.SetEnabled(false);
    }
    else
        gCameraMessages.push_back("OnPostRender");
}
} // namespace

inline namespace camera_tests
{
// Counts its living instances, so a test can tell that a renderer was really deleted and not
// merely taken off a list.
struct OneRenderRenderer : IntermediateRenderer
{
    static int alive;
    OneRenderRenderer() { ++alive; }
    ~OneRenderRenderer() override { --alive; }
};
int OneRenderRenderer::alive = 0;
} // namespace

TEST_F(CameraTest, ACamerasIntermediateRenderersLiveForOneRender)
{
    SetCameraRenderLoopHook([](Camera& camera, const Camera::CullResults&) {
        // Still there while the scene is drawn.
        EXPECT_EQ(2u, camera.GetIntermediateRenderers().GetCount());
    });
    Camera* camera = MakeCamera();
    OneRenderRenderer::alive = 0;
    // The camera's list takes ownership: nothing here deletes the renderers, and the count of 0
    // after Render shows that the camera did.
    camera->GetIntermediateRenderers().Add(new OneRenderRenderer());
    camera->GetIntermediateRenderers().Add(new OneRenderRenderer());
    camera->Render(kRenderFlagSetTarget);
    EXPECT_EQ(0u, camera->GetIntermediateRenderers().GetCount());
    EXPECT_EQ(0, OneRenderRenderer::alive);
    SetCameraRenderLoopHook(nullptr);
}

TEST_F(CameraTest, DisabledByItsOwnPreRenderItStillDrawsButSkipsTheLayers)
{
    MessageHandler::RegisterMessageCallback(ClassID_Camera, kOnPreRender, &RecordCameraMessage, kMessageParamNone);
    MessageHandler::RegisterMessageCallback(ClassID_Camera, kOnPostRender, &RecordCameraMessage, kMessageParamNone);
    // Callbacks take effect for the classes once the forwarders are rebuilt, which is why this is
    // repeated after they are removed at the end.
    MessageHandler::BuildClassForwarders();
    // Static, because hooks are lambdas without captures and could not reach ordinary locals.
    static int scenes = 0, layers = 0, flares = 0;
    scenes = layers = flares = 0;
    SetCameraRenderLoopHook([](Camera&, const Camera::CullResults&) { ++scenes; });
    SetCameraGUILayerHook([](Camera&) { ++layers; });
    SetCameraFlareHook([](Camera&) { ++flares; });
    Camera* camera = MakeCamera();

    gCameraMessages.clear();
    gDisableOnPreRender = false;
    camera->Render(kRenderFlagSetTarget);
    EXPECT_EQ(1, scenes);
    EXPECT_EQ(1, layers);
    EXPECT_EQ(1, flares);

    // The camera is enabled when this render starts and is disabled by its own callback. The scene
    // count still rises to 2 and OnPostRender is still sent, but the layer and flare counts stay
    // at 1.
    gDisableOnPreRender = true;
    camera->Render(kRenderFlagSetTarget);
    EXPECT_EQ(2, scenes);
    EXPECT_EQ(1, layers);
    EXPECT_EQ(1, flares);
    EXPECT_EQ((std::vector<std::string>{ "OnPreRender", "OnPostRender", "OnPreRender", "OnPostRender" }), gCameraMessages);

    // Asked to finish, a disabled camera still draws its layers.
    gDisableOnPreRender = false;
    // The camera is still disabled from the render before, so it is the finish flag alone that
    // brings the layers to 2.
    camera->Render(kRenderFlagSetTarget | kRenderFlagFinishIfDisabled);
    EXPECT_EQ(2, layers);

    SetCameraRenderLoopHook(nullptr);
    SetCameraGUILayerHook(nullptr);
    SetCameraFlareHook(nullptr);
    MessageHandler::RegisterMessageCallback(ClassID_Camera, kOnPreRender, nullptr, kMessageParamNone);
    MessageHandler::RegisterMessageCallback(ClassID_Camera, kOnPostRender, nullptr, kMessageParamNone);
    MessageHandler::BuildClassForwarders();
}

TEST_F(CameraTest, PublishesTimeAndDepthBufferValues)
{
    // A clock that moves only when told to, so the published times can be compared exactly.
    struct Clock : TimeSource
    {
        double now = 0;
        double Now() override { return now; }
        void Sleep(double seconds) override { now += seconds; }
    } clock;
    SetTimeSource(&clock);
    if (GetTimeManagerPtr() == nullptr)
        SetManagerInContext(ManagerContext::kTimeManager, CreateObjectFromCode<TimeManager>());
    TimeManager& time = GetTimeManager();
    // High enough that the jump of 1.98 seconds below is not cut short.
    time.SetMaximumTimestep(10);
    time.ResetClocks();
    time.Update(); // the first frame after a reset keeps time 0
    time.Update(); // the first after a pause advances 0.02
    // The 0.02 already on the clock and this step of 1.98 add up to the time 2.0 that the values
    // below are based on.
    clock.now = 1.98;
    time.Update();
    ASSERT_EQ(2.0F, float(time.GetCurTime()));
    Camera* camera = MakeCamera();
    camera->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 2, 3));
    camera->Render(kRenderFlagSetTarget);
    const BuiltinShaderParamValues& p = GetGfxDevice().GetBuiltinParamValues();
    auto vec = [&](int index) {
        const float* v = p.GetVectorParam(index);
        return std::vector<float>(v, v + 4);
    };
    const float pi = 3.14159265358979F;
    EXPECT_EQ((std::vector<float>{ 1, 2, 3, 0 }), vec(kShaderVecWorldSpaceCameraPos));
    // The time is published as t / 20, t, 2t and 3t.
    EXPECT_EQ((std::vector<float>{ 0.1F, 2, 4, 6 }), vec(kShaderVecTime));
    // The multiples t, 2t, 3t and 4t are wrapped to stay below pi: 4 and 6 lose pi once, 8 loses
    // it twice, and 2 is already below it.
    const std::vector<float> piTime = vec(kShaderVecPiTime);
    EXPECT_FLOAT_EQ(2, piTime[0]);
    EXPECT_FLOAT_EQ(4 - pi, piTime[1]);
    EXPECT_FLOAT_EQ(6 - pi, piTime[2]);
    EXPECT_NEAR(8 - 2 * pi, piTime[3], 1e-5F);
    // The last sine entry uses t itself and the first cosine entry t / 8, which is 0.25.
    EXPECT_FLOAT_EQ(std::sin(2.0F), vec(kShaderVecSinTime)[3]);
    EXPECT_FLOAT_EQ(std::cos(0.25F), vec(kShaderVecCosTime)[0]);

    // Far over near with the camera's default planes, 1000 and 0.3.
    const float ratio = 1000.0F / 0.3F;
    const std::vector<float> z = vec(kShaderVecZBufferParams);
    // The expected values are worked out in double and rounded once at the end, since they are
    // compared for exact equality.
    EXPECT_EQ(float(1.0 - double(ratio)), z[0]);
    EXPECT_EQ(ratio, z[1]);
    EXPECT_EQ(float((1.0 - double(ratio)) / 1000.0), z[2]);
    EXPECT_EQ(float(double(ratio) / 1000.0), z[3]);
    EXPECT_EQ((std::vector<float>{ 1, 0.3F, 1000, 0.001F }), vec(kShaderVecProjectionParams));
    EXPECT_EQ((std::vector<float>{ 320, 480, 1 + 1 / 320.0F, 1 + 1 / 480.0F }), vec(kShaderVecScreenParams));
    const float* cameraToWorld = p.GetMatrixParam(kShaderMatCameraToWorld);
    // Elements 12 to 14 hold the translation, which is the position given to the camera above.
    EXPECT_EQ(1, cameraToWorld[12]);
    EXPECT_EQ(3, cameraToWorld[14]);
    SetTimeSource(nullptr);
}

TEST(CameraUtil, OrthoHelpersAndSavedMatrices)
{
    Matrix4x4f m;
    // Pixel (0, 0) maps to (-1, -1) and pixel (320, 480) to (1, 1), so drawing can be laid out in
    // window pixels.
    MakePixelOrthoMatrix(Rectf(0, 0, 320, 480), m);
    Vector3f corner = m.MultiplyPoint3(Vector3f(320, 480, 0));
    EXPECT_FLOAT_EQ(1, corner.x);
    EXPECT_FLOAT_EQ(1, corner.y);
    corner = m.MultiplyPoint3(Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(-1, corner.x);
    EXPECT_FLOAT_EQ(-1, corner.y);
    EXPECT_EQ(RoundRectToPixels(Rectf(0.49F, 0.5F, 0.49F, 0.5F)), (PixelRect{ 0, 1, 0, 1 }));
}

TEST_F(CameraTest, SkyboxDrawsSixFacesOrOneQuadBeyondTheFarPlane)
{
    // Shader support has to be set up before the scripts below are parsed.
    ScriptMapper::InitializeClass();
    Shading::InitShading();
    std::string six = "Shader \"Test/Six\" { SubShader {";
    // One pass for each face of the box; the number of passes decides between six draws and a
    // single quad.
    for (int i = 0; i < 6; ++i)
        six += " Pass { }";
    six += " } }";
    Shader* sixPass = CreateObjectFromCode<Shader>();
    sixPass->SetScript(six);
    Shader* onePass = CreateObjectFromCode<Shader>();
    onePass->SetScript("Shader \"Test/One\" { SubShader { Pass { } } }");
    Vexel::Material* sixFaces = Vexel::Material::CreateMaterial(*sixPass, 0);
    Vexel::Material* cube = Vexel::Material::CreateMaterial(*onePass, 0);

    Camera* camera = MakeCamera();
    camera->Render(kRenderFlagSetTarget);
    // A copy, so it can be compared after the sky has loaded its own projection.
    const Matrix4x4f before(GetGfxDevice().GetProjectionMatrix());
    struct Row
    {
        Vexel::Material* material;
        bool orthographic;
        size_t draws;
        const char* projection; // elements 8..11 of the sky's projection
    } rows[] = {
        { sixFaces, false, 6, "0,0,-0.999999,-1," },
        { cube, false, 1, "0,0,-0.999999,-1," },
        { cube, true, 1, "0,0,-0.999999,-1,0,0,-0.006,1]" }, // unit scale whatever the size
    };
    for (const Row& row : rows)
    {
        camera->SetOrthographic(row.orthographic);
        gl.Clear();
        DrawSkybox(row.material, *camera);
        // Both kinds of draw call are added up, so the test does not depend on which one the
        // device picks.
        EXPECT_EQ(row.draws, gl.Count("glDrawArrays") + gl.Count("glDrawElements")) << row.draws;
        bool found = false;
        for (const std::string& call : gl.calls)
            found = found || (call.rfind("glLoadMatrixf", 0) == 0 && call.find(row.projection) != std::string::npos &&
                              call.find("-0.006") != std::string::npos);
        EXPECT_TRUE(found) << row.projection;
        // n = near / 100, F = far * 10: the faces lie at 10000.
        if (!row.orthographic && row.material == sixFaces)
        {
            bool scaled = false;
            for (const std::string& call : gl.calls)
                scaled = scaled || (call.rfind("glLoadMatrixf([10000,", 0) == 0);
            EXPECT_TRUE(scaled);
        }
    }
    // The sky must put the camera's projection back bit for bit, or whatever is drawn after it
    // would be distorted.
    EXPECT_EQ(0, std::memcmp(before.GetPtr(), GetGfxDevice().GetProjectionMatrix(), sizeof(float) * 16));
    gl.Clear();
    // Without a material nothing at all reaches the device, not even a change of state.
    DrawSkybox(nullptr, *camera);
    EXPECT_EQ(0u, gl.calls.size());

    // The camera draws its sky only when it clears to the skybox.
    RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
    SetManagerInContext(ManagerContext::kRenderSettings, settings);
    settings->SetSkyboxMaterial(PPtr<Vexel::Material>(cube));
    camera->SetClearFlags(kCameraClearColor);
    gl.Clear();
    Camera::RenderSkybox(*camera);
    EXPECT_EQ(0u, gl.Count("glDrawArrays") + gl.Count("glDrawElements"));
    camera->SetClearFlags(kCameraClearSky);
    // The record is not emptied in between, but the call before drew nothing, so the total of 1
    // belongs to this one.
    Camera::RenderSkybox(*camera);
    EXPECT_EQ(1u, gl.Count("glDrawArrays") + gl.Count("glDrawElements"));
    // Taken out of the context before it is destroyed, so no later lookup can reach the freed
    // settings.
    SetManagerInContext(ManagerContext::kRenderSettings, nullptr);
    DestroySingleObject(settings);

    // The materials go before the shaders they were created from.
    for (Object* o : std::initializer_list<Object*>{ sixFaces, cube, sixPass, onePass })
        DestroySingleObject(o);
}
