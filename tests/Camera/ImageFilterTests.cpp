/*
 * Runs filter chains, single blits and whole camera renders on a small headless device, then
 * checks logged calls, draw counts or the pixel at the middle of the screen. A filter is a user
 * data pointer with a render and an order callback: the recording kind only logs the textures it
 * is handed, the blitting kind draws with a material. A chain used without a camera render goes
 * through Prepare, which takes the source texture, and then DoRender, which runs the filters and
 * gives the textures back. The device is shared by the whole suite, so SetUp and TearDown reset
 * what a test may have changed.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Camera/RendererTestSupport.h"
#include "tests/Support/HeadlessDevice.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

// Image filters on the headless context: the order of the chain, its two
// temporary textures and the blit.
namespace
{
// Side of the device surface, the window and the viewports. They have to agree, because Centre()
// samples at half of it.
const int kScreen = 64;

// Pass 1 copies the source, pass 2 turns the target into its inverse.
const char* kInvertShader = R"(Shader "Test/Invert" {
  Properties { _MainTex ("Texture", 2D) = "white" {} }
  SubShader {
    Lighting Off Cull Off ZWrite Off ZTest Always Fog { Mode Off }
    Pass { SetTexture [_MainTex] { Combine texture } }
    Pass { Blend OneMinusDstColor Zero SetTexture [_MainTex] { constantColor (1, 1, 1, 1) Combine constant } }
  }
  Fallback Off
})";

// Multiplies the source by _Color. The default is white, so a material that leaves the colour
// alone makes a plain copy.
const char* kTintShader = R"(Shader "Test/Tint" {
  Properties { _Color ("Tint", Color) = (1, 1, 1, 1) _MainTex ("Texture", 2D) = "white" {} }
  SubShader {
    Lighting Off Cull Off ZWrite Off ZTest Always Fog { Mode Off }
    Pass { SetTexture [_MainTex] { constantColor [_Color] Combine texture * constant } }
  }
  Fallback Off
})";

// User data of a recording filter. The chain holds its address and the record holds the log's, so
// both must outlive the chain's use.
struct Recorded
{
    std::vector<std::string>* log;
    const char* name;
    int order;
};

void RecordRender(void* userData, RenderTexture* source, RenderTexture* destination)
{
    Recorded& r = *static_cast<Recorded*>(userData);
    // An entry reads name:source>destination by instance ID, with 0 for a null texture, so
    // "one:12>0" is a filter that went from texture 12 to the screen.
    r.log->push_back(std::string(r.name) + ":" + std::to_string(source ? source->GetInstanceID() : 0) + ">" +
                     std::to_string(destination ? destination->GetInstanceID() : 0));
}
int RecordedOrder(void* userData) { return static_cast<Recorded*>(userData)->order; }
// Two calls with the same record give the same three pointers, so a freshly built filter can be
// used to remove one added earlier.
ImageFilter Filter(Recorded& r) { return ImageFilter{&r, &RecordRender, &RecordedOrder}; }

// The user data is the material itself, and -1 asks for all of its passes in turn.
void BlitWith(void* userData, RenderTexture* source, RenderTexture* destination)
{
    ImageFilters::Blit(source, destination, *static_cast<Vexel::Material*>(userData), -1);
}
int ZeroOrder(void*) { return 0; }

class ImageFilterTest : public ::testing::Test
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
        // The pooled temporary textures and the built-in textures were made
        // in the context that ends.
        GetRenderBufferManager().Cleanup();
        CleanupBuiltinTextures();
        StopHeadlessDevice(sDevice);
    }
    void SetUp() override
    {
        // Drops what the device remembers of its state, so nothing an earlier test set is taken as
        // still in force.
        sDevice->InvalidateState();
        // The render manager is made once and stays in the context for the tests that follow.
        if (GetRenderManagerPtr() == nullptr)
            SetManagerInContext(ManagerContext::kRenderManager, CreateObjectFromCode<RenderManager>());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kScreen, kScreen));
        SetCameraRenderLoopHook(nullptr);
        // The missing support warning is given once until reset; without this its count would
        // depend on which tests ran before.
        ImageFilters::ResetWarning();
    }
    void TearDown() override
    {
        // The screen becomes the target again before anything is destroyed. Cameras go before the
        // assets because their filters hold bare pointers to the materials.
        RenderTexture::SetActive(nullptr);
        for (Vexel::GameObject* go : objects)
            DestroyObjectImmediate(go);
        for (Object* o : assets)
            DestroySingleObject(o);
        // One test sets this to 0, and the others need render textures again.
        gGraphicsCaps.npotSupport = sDevice ? 1 : 0;
    }
    // The game object owns the camera and is listed for TearDown, so callers must not destroy what
    // they get.
    Camera* MakeCamera(const ColorRGBAf& clear, int clearFlags = kCameraClearColor)
    {
        Vexel::GameObject* go = MakeObject("Camera", {"Camera"});
        objects.push_back(go);
        Camera* camera = go->QueryComponent<Camera>();
        camera->SetClearFlags(clearFlags);
        camera->SetBackgroundColor(clear);
        camera->WakeUp(0);
        return camera;
    }
    // Both shader and material are listed for TearDown. A script that fails to parse is reported
    // as a test failure, but the material is still made.
    Vexel::Material* MakeMaterial(const char* text)
    {
        Shader* shader = CreateObjectFromCode<Shader>();
        assets.push_back(shader);
        EXPECT_TRUE(shader->SetScript(text));
        Vexel::Material* material = Vexel::Material::CreateMaterial(*shader, 0);
        assets.push_back(material);
        return material;
    }
    // Reads from whatever framebuffer is bound, so a test that may leave a texture active must
    // first call SetActive(nullptr). Alpha is left out.
    static std::vector<int> Centre()
    {
        uint8_t p[4] = {};
        gGLES->glReadPixels(kScreen / 2, kScreen / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    static GfxDevice* sDevice;
    std::vector<Vexel::GameObject*> objects;
    std::vector<Object*> assets;
};
GfxDevice* ImageFilterTest::sDevice = nullptr;
} // namespace

TEST_F(ImageFilterTest, OrderKeepsInsertionForEqualKeysAndRemovalTakesEveryCopy)
{
    std::vector<std::string> log;
    Recorded a{&log, "a", 5}, b{&log, "b", 1}, c{&log, "c", 5};
    ImageFilters chain;
    chain.AddImageFilter(Filter(a));
    chain.AddImageFilter(Filter(b));
    chain.AddImageFilter(Filter(c));
    ASSERT_EQ(3U, chain.GetFilters().size());
    // Sorted by order: b has 1, then a and c share 5 and stay as they were added.
    EXPECT_EQ(&b, chain.GetFilters()[0].userData);
    EXPECT_EQ(&a, chain.GetFilters()[1].userData);
    EXPECT_EQ(&c, chain.GetFilters()[2].userData);

    // The chain is now b, a, c and a again; one removal takes both copies of a and leaves b and c.
    chain.AddImageFilter(Filter(a));
    chain.RemoveImageFilter(Filter(a));
    ASSERT_EQ(2U, chain.GetFilters().size());
    EXPECT_EQ(&c, chain.GetFilters()[1].userData);
}

TEST_F(ImageFilterTest, ChainsPingPongThroughTwoTexturesAndReturnThem)
{
    Camera* camera = MakeCamera(ColorRGBAf(0, 0, 0, 1));
    // Prepare runs outside a camera render here, so the current camera is set by hand.
    GetRenderManager().SetCurrentCamera(camera);
    RenderBufferManager& buffers = GetRenderBufferManager();
    // The pool is shared, so the test compares with this starting count rather than with zero.
    const int taken = buffers.GetTakenCount();

    std::vector<std::string> log;
    Recorded one{&log, "one", 0};
    ImageFilters single;
    single.AddImageFilter(Filter(one));
    single.Prepare(false);
    // Fetched before DoRender, which clears the chain's source texture.
    RenderTexture* a = single.GetSourceTexture();
    ASSERT_NE(nullptr, a);
    single.DoRender(nullptr, false);
    EXPECT_EQ(std::vector<std::string>{"one:" + std::to_string(a->GetInstanceID()) + ">0"}, log);
    EXPECT_EQ(taken, buffers.GetTakenCount()); // no spare was taken, A is back

    log.clear();
    Recorded f1{&log, "f1", 0}, f2{&log, "f2", 1}, f3{&log, "f3", 2};
    ImageFilters three;
    three.AddImageFilter(Filter(f1));
    three.AddImageFilter(Filter(f2));
    three.AddImageFilter(Filter(f3));
    three.Prepare(false);
    const int A = three.GetSourceTexture()->GetInstanceID();
    three.DoRender(nullptr, false);
    ASSERT_EQ(3U, log.size());
    // The chain does not expose its second texture, so its ID is cut from the first entry, after
    // the '>'. The filters then go A to B, B to A and A to the screen.
    const std::string B = log[0].substr(log[0].find('>') + 1);
    EXPECT_NE(std::to_string(A), B);
    EXPECT_EQ("f1:" + std::to_string(A) + ">" + B, log[0]);
    EXPECT_EQ("f2:" + B + ">" + std::to_string(A), log[1]);
    EXPECT_EQ("f3:" + std::to_string(A) + ">0", log[2]);
    EXPECT_EQ(taken, buffers.GetTakenCount());
    EXPECT_EQ(nullptr, three.GetSourceTexture());
    // TearDown destroys this camera, so it must not stay current.
    GetRenderManager().SetCurrentCamera(nullptr);
}

TEST_F(ImageFilterTest, BlitDrawsEveryPassOrLogsABadOne)
{
    Vexel::Material* invert = MakeMaterial(kInvertShader);
    ASSERT_EQ(2, invert->GetPassCount());
    sDevice->GetStats().ResetFrame();
    ImageFilters::Blit(nullptr, nullptr, *invert, -1);
    EXPECT_EQ(2, sDevice->GetStats().draw.calls);

    LogCapture log;
    sDevice->GetStats().ResetFrame();
    // The passes are 0 and 1, so 2 is the first number out of range.
    ImageFilters::Blit(nullptr, nullptr, *invert, 2);
    EXPECT_EQ(0, sDevice->GetStats().draw.calls);
    EXPECT_EQ(1U, log.Count("Invalid pass number for Graphics.Blit"));
}

TEST_F(ImageFilterTest, CameraShowsTheTintedInverseThroughTwoFilters)
{
    Vexel::Material* invert = MakeMaterial(kInvertShader);
    Vexel::Material* tint = MakeMaterial(kTintShader);
    tint->SetColor(FastPropertyName("_Color").index, ColorRGBAf(1, 0.5F, 1, 1));
    Camera* camera = MakeCamera(ColorRGBAf(0.2F, 0.4F, 0.6F, 1));
    int tintOrder = 1;
    // Added first but with order 1, so it runs after the inverting filter, whose order is 0.
    camera->GetImageFilters().AddImageFilter(ImageFilter{tint, &BlitWith, [](void*) { return 1; }});
    camera->GetImageFilters().AddImageFilter(ImageFilter{invert, &BlitWith, &ZeroOrder});
    (void)tintOrder;
    const int taken = GetRenderBufferManager().GetTakenCount();
    camera->Render(kRenderFlagSetTarget);
    RenderTexture::SetActive(nullptr);
    const std::vector<int> c = Centre();
    // The clear colour is about (51, 102, 153) and its inverse (204, 153, 102); the tint halves
    // green to 76.5. Green also proves the order: tinting first would give 51 and then 204. The
    // margin of 2 allows for rounding in 8-bit targets.
    EXPECT_NEAR(204, c[0], 2);
    EXPECT_NEAR(77, c[1], 2);
    EXPECT_NEAR(102, c[2], 2);
    EXPECT_EQ(taken, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ImageFilterTest, WithoutRenderTexturesTheCameraDrawsDirectlyAndSaysSoOnce)
{
    gGraphicsCaps.npotSupport = 0;
    std::vector<std::string> log;
    Recorded never{&log, "never", 0};
    Camera* camera = MakeCamera(ColorRGBAf(0, 1, 0, 1));
    camera->GetImageFilters().AddImageFilter(Filter(never));
    LogCapture capture;
    camera->Render(kRenderFlagSetTarget);
    // A second render shows that the warning is not repeated.
    camera->Render(kRenderFlagSetTarget);
    EXPECT_EQ(1U, capture.Count("can't use image filters (npot-RT are not supported or RT are disabled completely)"));
    EXPECT_TRUE(log.empty());
    // The clear colour reached the screen although the filter was not called.
    EXPECT_EQ((std::vector<int>{0, 255, 0}), Centre());
}

TEST_F(ImageFilterTest, ACameraKeepingTheScreenGrabsItFirst)
{
    // What is on the screen before the camera (red), which only clears
    // depth: its filter copies the grabbed picture through.
    Vexel::Material* copy = MakeMaterial(kTintShader);
    RenderTexture::SetActive(nullptr);
    const float red[4] = {1, 0, 0, 1};
    sDevice->SetViewport(0, 0, kScreen, kScreen);
    // Paints the screen red by hand. The camera's own background is blue, so blue in the result
    // would mean that it had cleared the colour.
    sDevice->Clear(kGfxClearColor | kGfxClearDepth, red, 1.0F, 0);
    Camera* camera = MakeCamera(ColorRGBAf(0, 0, 1, 1), kCameraClearDepth);
    // Clearing only depth keeps the old colours, which a filter can read only from a grabbed copy.
    EXPECT_TRUE(camera->NeedsScreenGrab(false));
    std::vector<std::string> order;
    camera->GetImageFilters().AddImageFilter(ImageFilter{copy, &BlitWith, &ZeroOrder});
    camera->Render(kRenderFlagSetTarget);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ((std::vector<int>{255, 0, 0}), Centre());
    EXPECT_FALSE(MakeCamera(ColorRGBAf(0, 0, 1, 1))->NeedsScreenGrab(false));
}

TEST_F(ImageFilterTest, AMissingCopyShaderIsReportedOnceAndDrawsNothing)
{
    // This program loads no built-in resources.
    Camera* camera = MakeCamera(ColorRGBAf(0, 0, 1, 1));
    GetRenderManager().SetCurrentCamera(camera);
    LogCapture log;
    // Each round uses a new chain, so the single report cannot depend on state kept in one chain.
    for (int i = 0; i < 2; ++i)
    {
        ImageFilters forced;
        // Passing true takes a source texture even though the chain has no filters. DoRender then
        // has to copy it out with the built-in shader, which is not loaded here.
        forced.Prepare(true);
        ASSERT_NE(nullptr, forced.GetSourceTexture());
        sDevice->GetStats().ResetFrame();
        forced.DoRender(nullptr, true);
        EXPECT_EQ(0, sDevice->GetStats().draw.calls);
    }
    EXPECT_EQ(1U, log.Count("Internal-BlitCopy.shader"));
    GetRenderManager().SetCurrentCamera(nullptr);
}

TEST_F(ImageFilterTest, UntexturedMaterialsDrawTheirPropertysDefaultTexture)
{
    // A texture property with no texture takes its declared default from the
    // built-in textures ("white", "black", "bump"), not the grey fallback
    // kept for properties without one; the lit case is the built-in Diffuse.
    BuildBuiltinTextures();
    struct Case
    {
        const char* shader;
        std::vector<int> expected;
    };
    // A flat normal (0, 0, 1) packed as n * 0.5 + 0.5 gives 127.5, 127.5 and 255, hence the bump
    // colour.
    const Case cases[] = {
        {R"SH(Shader "Test/White" { Properties { _MainTex ("T", 2D) = "white" {} }
             SubShader { Pass { Lighting Off ZTest Always Cull Off SetTexture [_MainTex] { Combine texture } } } })SH",
         {255, 255, 255}},
        {R"SH(Shader "Test/Black" { Properties { _MainTex ("T", 2D) = "black" {} }
             SubShader { Pass { Lighting Off ZTest Always Cull Off SetTexture [_MainTex] { Combine texture } } } })SH",
         {0, 0, 0}},
        {R"SH(Shader "Test/Bump" { Properties { _BumpMap ("T", 2D) = "bump" {} }
             SubShader { Pass { Lighting Off ZTest Always Cull Off SetTexture [_BumpMap] { Combine texture } } } })SH",
         {127, 127, 255}},
        {R"SH(Shader "Test/Diffuse" {
             Properties { _Color ("Main Color", Color) = (1, 1, 1, 1) _MainTex ("Base (RGB)", 2D) = "white" {} }
             SubShader { Pass { ZTest Always Cull Off
               Material { Diffuse [_Color] Ambient [_Color] } Lighting On
               SetTexture [_MainTex] { Combine texture * primary, texture * primary } } } })SH",
         {255, 255, 255}},
    };
    // Full ambient light makes the Diffuse case white without any light source: ambient 1 times
    // _Color 1 times the white texture.
    const float ambient[4] = {1, 1, 1, 1};
    for (const Case& c : cases)
    {
        Vexel::Material* material = MakeMaterial(c.shader);
        RenderTexture::SetActive(nullptr);
        sDevice->InvalidateState();
        sDevice->SetViewport(0, 0, kScreen, kScreen);
        const float blue[4] = {0, 0, 1, 1};
        // None of the cases expects blue, so a blit that draws nothing fails.
        sDevice->Clear(kGfxClearColor | kGfxClearDepth, blue, 1.0F, 0);
        sDevice->SetAmbient(ambient);
        ImageFilters::Blit(nullptr, nullptr, *material, -1);
        EXPECT_EQ(c.expected, Centre()) << c.shader;
    }
}
