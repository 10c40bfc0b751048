#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/GfxDevice/DeviceFixture.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

namespace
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
    void TearDown() override
    {
        for (Vexel::GameObject* go : objects)
            DestroyObjectImmediate(go);
        DeviceTest::TearDown();
    }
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
        bool valid;
    } rows[] = {
        { Rectf(0, 0, 1, 1), Rectf(0, 0, 320, 480), true },
        { Rectf(0.5F, 0, 1, 1), Rectf(160, 0, 160, 480), true },
        { Rectf(-0.25F, 0, 0.5F, 1), Rectf(0, 0, 80, 480), true },
        { Rectf(0, 0, 0, 1), Rectf(0, 0, 0, 480), false },
        { Rectf(1.5F, 0, 0.5F, 1), Rectf(480, 0, 0, 480), false },
    };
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
    for (const ClearRow& row : clears)
        EXPECT_EQ(row.upgraded, Camera::UpgradeClearFlags(row.stored)) << row.stored;

    Camera* camera = MakeCamera();
    camera->SetNear(0.001F);
    camera->SetFar(0.005F);
    camera->SetRenderingPathField(7);
    camera->CheckConsistency();
    EXPECT_FLOAT_EQ(0.01F, camera->GetNear());
    EXPECT_FLOAT_EQ(0.02F, camera->GetFar());
    EXPECT_EQ(2, camera->GetRenderingPathField());
    EXPECT_EQ(0, camera->GetRenderingPath());

    camera->SetOrthographic(true);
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
    Camera* a = MakeCamera(1);
    Camera* b = MakeCamera(-1);
    Camera* c = MakeCamera(0);
    Camera* d = MakeCamera(0);
    EXPECT_EQ(IDs({ b, c, d, a }), GetRenderManager().GetOnscreenCameras());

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
    gl.Clear();

    GetRenderManager().RenderOffscreenCameras();
    GetRenderManager().RenderOnscreenCameras();
    std::vector<std::string> viewports, clears;
    for (const std::string& call : gl.calls)
    {
        if (call.rfind("glViewport", 0) == 0 || call.rfind("glScissor(", 0) == 0)
            viewports.push_back(call);
        if (call.rfind("glClear(", 0) == 0)
            clears.push_back(call);
    }
    EXPECT_EQ((std::vector<std::string>{ C("glViewport", 0, 0, 160, 480), C("glScissor", 0, 0, 160, 480),
                                         C("glViewport", 160, 0, 160, 480), C("glScissor", 160, 0, 160, 480),
                                         C("glViewport", 0, 0, 320, 480) }),
              viewports);
    EXPECT_EQ((std::vector<std::string>{ C("glClear", GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT),
                                         C("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) }),
              clears);
    EXPECT_EQ(none, GetRenderManager().GetCurrentCamera());
}

TEST_F(CameraTest, InvalidCameraNeitherCullsNorDraws)
{
    Camera* camera = MakeCamera();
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
    GetRenderManager().SetWindowRect(Rectf(0, 0, 480, 320));
    EXPECT_FLOAT_EQ(1.5F, camera->GetAspect());

    // A camera freed without unregistering leaves its ID; the next walk drops it.
    Camera* doomed = MakeCamera(3);
    const int id = doomed->GetInstanceID();
    GetRenderManager().RemoveCamera(nullptr);
    Vexel::GameObject* go = &doomed->GetGameObject();
    objects.erase(std::find(objects.begin(), objects.end(), go));
    DestroyObjectImmediate(go);
    const auto& list = GetRenderManager().GetOnscreenCameras();
    GetRenderManager().RenderOnscreenCameras();
    EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), id));
}

TEST(CameraUtil, PixelRoundingAndIdentityPlanes)
{
    EXPECT_EQ((PixelRect{ -1, 3, 10, 11 }), RoundRectToPixels(Rectf(-0.6F, 2.5F, 10.4F, 10.5F)));
    EXPECT_EQ((PixelRect{ 0, 1, 0, 1 }), RoundRectToPixels(Rectf(0.49F, 0.5F, 0.49F, 0.5F)));
    EXPECT_EQ((PixelRect{ 0, 0, 0, 0 }), RoundRectToPixels(Rectf(0, 0, -3, -0.6F)));

    Plane planes[6];
    ExtractProjectionPlanes(Matrix4x4f::identity, planes);
    const float expected[6][4] = { { 1, 0, 0, 1 }, { -1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, -1, 0, 1 }, { 0, 0, 1, 1 }, { 0, 0, -1, 1 } };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(expected[i][0], planes[i].a) << i;
        EXPECT_EQ(expected[i][1], planes[i].b) << i;
        EXPECT_EQ(expected[i][2], planes[i].c) << i;
        EXPECT_EQ(expected[i][3], planes[i].d) << i;
    }
}
