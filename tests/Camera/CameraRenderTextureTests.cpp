/*
 * Renders through a real headless GL context and reads the pixels back, to check the path from an
 * off-screen camera through its render texture to the screen. The device is shared by the whole
 * suite, while cameras, objects and the texture belong to one test and are destroyed in TearDown.
 * A hook takes the place of the scene drawing and records which camera ran when. Raw GL calls
 * bypass the device's cached state, so they are followed by InvalidateState.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "tests/Support/RawTexturedQuad.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/Camera/RendererTestSupport.h"
#include "tests/Support/HeadlessDevice.h"

#include <gtest/gtest.h>

// Cameras on the headless context: an off-screen camera fills a render
// texture that an on-screen camera of greater depth then draws.
inline namespace camera_render_texture_tests
{
const int kScreen = 128;

class CameraRenderTextureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartEngineForComponentTests();
        sDevice = StartHeadlessDevice(kScreen, kScreen);
        ASSERT_NE(sDevice, nullptr);
    }
    static void TearDownTestSuite()
    {
        // The pooled temporary textures were made in the context that ends.
        GetRenderBufferManager().Cleanup();
        StopHeadlessDevice(sDevice);
    }
    void SetUp() override
    {
        // The context is shared between tests, so the device must not rely on state it remembers
        // from the one before.
        sDevice->InvalidateState();
        // The render manager is created once and stays in the context for later tests.
        if (GetRenderManagerPtr() == nullptr)
            SetManagerInContext(ManagerContext::kRenderManager, CreateObjectFromCode<RenderManager>());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kScreen, kScreen));
        Renderer::ProcessSceneUpdateQueue();
    }
    void TearDown() override
    {
        // The hook and the active texture are let go first. The objects follow, and the texture
        // comes last because a camera may still have it as its target.
        SetCameraRenderLoopHook(nullptr);
        RenderTexture::SetActive(nullptr);
        for (Vexel::GameObject* go : objects)
            DestroyObjectImmediate(go);
        Renderer::ProcessSceneUpdateQueue();
        if (texture)
            DestroySingleObject(texture);
    }
    // Makes a camera that clears to a plain colour. The settings are made before WakeUp, so the
    // camera is woken with its final depth.
    Camera* MakeCamera(float depth, const ColorRGBAf& clear)
    {
        Vexel::GameObject* go = MakeObject("Camera", { "Camera" });
        objects.push_back(go);
        Camera* camera = go->QueryComponent<Camera>();
        camera->SetDepth(depth);
        camera->SetClearFlags(kCameraClearColor);
        camera->SetBackgroundColor(clear);
        camera->WakeUp(0);
        return camera;
    }
    // Reads whatever frame buffer is bound, so no render texture may be active. GL returns the
    // bottom row first, which makes y = 0 the bottom of the screen.
    static std::vector<uint8_t> ReadScreen()
    {
        std::vector<uint8_t> pixels(size_t(kScreen) * kScreen * 4);
        gGLES->glReadPixels(0, 0, kScreen, kScreen, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static std::vector<int> Pixel(const std::vector<uint8_t>& p, int x, int y)
    {
        // Four bytes per pixel: (10, 10) lies at (10 * 128 + 10) * 4 = 5160. The alpha byte is
        // left out of the result.
        const size_t i = (size_t(y) * kScreen + x) * 4;
        return { p[i], p[i + 1], p[i + 2] };
    }

    static GfxDevice* sDevice;
    std::vector<Vexel::GameObject*> objects;
    RenderTexture* texture = nullptr;
};

GfxDevice* CameraRenderTextureTest::sDevice = nullptr;
// Read by the hook but not owned by it. While it is null the hook only records the camera.
RenderTexture* gDrawnTexture = nullptr;
std::vector<Camera*> gRenderOrder;

// Stands in for the render loop: the screen camera draws the texture over its
// viewport.
void DrawTextureOverViewport(Camera& camera, const Camera::CullResults&)
{
    gRenderOrder.push_back(&camera);
    // The off-screen camera draws nothing, so its texture holds just its clear colour.
    if (camera.GetResolvedTargetTexture() != nullptr || gDrawnTexture == nullptr)
        return;
    GLESFunctions& gl = *gGLES;
    // With both matrices at identity the quad's corners are used as clip coordinates, so it
    // follows the viewport that the camera has set.
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_LIGHTING);
    gl.glDisable(GL_CULL_FACE);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glBindTexture(GL_TEXTURE_2D, GLuint(gDrawnTexture->GetTextureID()));
    // The texture's colour replaces the vertex colour, so the pixels read back can be compared
    // exactly.
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    DrawRawTexturedQuad(gl);
    GetGfxDevice().InvalidateState();
}
} // namespace

TEST_F(CameraRenderTextureTest, OffscreenCameraFillsATextureTheScreenCameraDraws)
{
    texture = CreateObjectFromCode<RenderTexture>();
    texture->SetWidth(64);
    texture->SetHeight(64);
    texture->WakeUp(4);
    gDrawnTexture = texture;
    gRenderOrder.clear();
    SetCameraRenderLoopHook(&DrawTextureOverViewport);

    // Added first, drawn second: depth decides, and off-screen goes first.
    Camera* screen = MakeCamera(5, ColorRGBAf(0, 1, 0, 1));
    // Half of 128 gives the screen camera columns 0 to 63. Its green clear colour would show there
    // if the texture were not drawn.
    screen->SetNormalizedViewportRect(Rectf(0, 0, 0.5F, 1));
    Camera* offscreen = MakeCamera(-1, ColorRGBAf(1, 0, 0, 1));
    offscreen->SetTargetTexture(PPtr<Texture>(texture));
    offscreen->WakeUp(0);
    // The pixel size now comes from the 64-pixel texture and not from the 128-pixel window.
    EXPECT_EQ(64, offscreen->GetPixelRect().width);

    // What was on the screen before: blue.
    RenderTexture::SetActive(nullptr);
    GLESFunctions& gl = *gGLES;
    // A scissor left on by earlier drawing would limit glClear to part of the screen.
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glViewport(0, 0, kScreen, kScreen);
    gl.glClearColor(0, 0, 1, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    sDevice->InvalidateState();

    GetRenderManager().RenderOffscreenCameras();
    GetRenderManager().RenderOnscreenCameras();
    EXPECT_EQ((std::vector<Camera*>{ offscreen, screen }), gRenderOrder);
    EXPECT_EQ(nullptr, RenderTexture::GetActive());

    const std::vector<uint8_t> pixels = ReadScreen();
    EXPECT_EQ((std::vector<int>{ 255, 0, 0 }), Pixel(pixels, 10, 10));   // the texture, drawn by the screen camera
    // The last column and row inside the viewport; column 64 in the next check is the first one
    // outside.
    EXPECT_EQ((std::vector<int>{ 255, 0, 0 }), Pixel(pixels, 63, 127));
    EXPECT_EQ((std::vector<int>{ 0, 0, 255 }), Pixel(pixels, 64, 10));   // outside its viewport: untouched
    EXPECT_EQ((std::vector<int>{ 0, 0, 255 }), Pixel(pixels, 127, 127));
}

TEST_F(CameraRenderTextureTest, CullResultsHoldExactlyTheVisibleRenderers)
{
    Mesh* mesh = MakeTestMesh();
    auto place = [&](const Vector3f& at) {
        Vexel::GameObject* go = MakeObject("Object", { "MeshFilter", "MeshRenderer" });
        objects.push_back(go);
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
        go->QueryComponent<Transform>()->SetLocalPosition(at);
        return go->QueryComponent<MeshRenderer>();
    };
    MeshRenderer* ahead = place(Vector3f(0, 0, 5));
    place(Vector3f(0, 0, -5));   // behind
    place(Vector3f(500, 0, 5));  // beside
    // Lets the scene take in the new renderers and their positions before the camera culls.
    Renderer::ProcessSceneUpdateQueue();
    Camera* camera = MakeCamera(0, ColorRGBAf(0, 0, 0, 1));
    camera->Cull();
    // An assertion, since the next line reads element 0.
    ASSERT_EQ(1u, camera->GetCullResults().size());
    EXPECT_EQ(ahead, camera->GetCullResults()[0]->node->renderer);
    // An empty mask accepts no layer, so even the renderer straight ahead is dropped.
    camera->SetCullingMask(0);
    camera->Cull();
    EXPECT_TRUE(camera->GetCullResults().empty());
    GetScene().ReleaseAllSlots();
    // The mesh is not in the fixture's list, so TearDown would not destroy it.
    DestroyObjectImmediate(mesh);
}
