// The built-in resources as vexel-data writes them, drawn on the headless
// GL: GUI textures and text over a camera, the diffuse material lighting a
// textured quad, and a ready-made cube.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CreatePrimitive.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include "tests/Support/BuiltinDrawing.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

inline namespace gui_render_tests
{
// The screen centre is (160, 240); the pixel coordinates that the tests sample are worked out from
// it.
const int kWidth = 320, kHeight = 480;

// Channels are widened to int so that failure messages print numbers rather than characters, and
// so that differences and std::max work without casts.
struct Pixel
{
    int r, g, b, a;
};

// Shared fixture for drawing a frame and reading back its pixels. Game objects go into the objects
// list when they are made, so TearDown destroys them even when a failed ASSERT leaves the test
// early. Textures and materials are not in that list: a test destroys its own.
class GUIRenderTest : public ::testing::Test
{
protected:
    // The built-in resources are uploaded to the context they are first
    // drawn with and stay loaded: a second context (a repeated run of the
    // suite) would find their textures and buffers gone. One context serves
    // the whole program, and the process's end releases it.
    static void SetUpTestSuite()
    {
        if (sDevice != nullptr)
            return;
        sDevice = StartBuiltinDrawing(kWidth, kHeight);
        ASSERT_NE(sDevice, nullptr);
        // Lights register with the level's render settings.
        if (GetRenderSettingsPtr() == nullptr)
        {
            // Created once and left registered for later tests, so a test that changes a setting
            // must put it back.
            RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
            settings->ResetToDefaults();
            SetManagerInContext(ManagerContext::kRenderSettings, settings);
        }
        InstallRenderLoop();
    }
    void TearDown() override
    {
        for (Vexel::GameObject* go : objects)
            DestroyObjectImmediate(go);
        objects.clear();
    }
    // Returns a camera whose object the fixture owns. The GUILayer sits on the same object so that
    // GUI elements are drawn with this camera, and the black clear is what lets IsBlack mean that
    // nothing was drawn on a pixel.
    Camera* MakeCamera()
    {
        Vexel::GameObject* go = MakeObject("Camera", {"Transform"}, true);
        objects.push_back(go);
        Camera* camera = static_cast<Camera*>(AddComponentByName(*go, "Camera"));
        AddComponentByName(*go, "GUILayer");
        camera->SetClearFlags(kCameraClearColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        return camera;
    }
    // The position is a fraction of the screen, not pixels: (0.5, 0.5) lands on pixel (160, 240).
    // The GUITexture tests pass a scale of 0 in x and y, so that the pixel inset alone gives the
    // size.
    Vexel::GameObject* MakeElementObject(const Vector3f& position, const Vector3f& scale)
    {
        Vexel::GameObject* go = MakeObject("Element", {"Transform"}, true);
        objects.push_back(go);
        go->QueryComponent<Transform>()->SetLocalPosition(position);
        go->QueryComponent<Transform>()->SetLocalScale(scale);
        return go;
    }
    // Draws one frame and returns its bytes. Queued scene updates are processed first, because
    // Cull has to see what the test has just set, and Render draws what Cull found. The read uses
    // EXPECT, as ASSERT cannot be used in a function that returns a value.
    std::vector<uint8_t> Render(Camera& camera)
    {
        Renderer::ProcessSceneUpdateQueue();
        camera.Cull();
        camera.Render(0);
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        EXPECT_TRUE(sDevice->ReadPixels(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }
    // Four bytes a pixel, rows packed without padding: (160, 240) starts at byte (240 * 320 + 160)
    // * 4 = 307840. Nothing checks the range, so x must stay below 320 and y below 480.
    static Pixel At(const std::vector<uint8_t>& p, int x, int y)
    {
        const uint8_t* q = &p[(y * kWidth + x) * 4];
        return Pixel{q[0], q[1], q[2], q[3]};
    }
    static bool IsBlack(const Pixel& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

    static GfxDevice* sDevice;
    std::vector<Vexel::GameObject*> objects;
};
GfxDevice* GUIRenderTest::sDevice = nullptr;
} // namespace

// The source is cleared to green and the screen to black, so green at the centre can only have
// come from the blit.
TEST_F(GUIRenderTest, BuiltinBlitCopyCopiesATextureOntoTheScreen)
{
    Shader* shader = static_cast<Shader*>(GetBuiltinShader("Internal-BlitCopy.shader"));
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->IsSupported());
    RenderTexture* source = CreateObjectFromCode<RenderTexture>();
    source->SetWidth(16);
    source->SetHeight(16);
    source->WakeUp(4);
    RenderTexture::SetActive(source);
    sDevice->SetViewport(0, 0, 16, 16);
    const float green[4] = {0, 1, 0, 1};
    sDevice->Clear(1 | 2, green, 1.0F, 0);
    RenderTexture::SetActive(nullptr);
    sDevice->SetViewport(0, 0, kWidth, kHeight);
    const float black[4] = {0, 0, 0, 1};
    sDevice->Clear(1 | 2, black, 1.0F, 0);
    ImageFilters::BlitCopy(source, nullptr);
    std::vector<uint8_t> pixels(kWidth * kHeight * 4);
    ASSERT_TRUE(sDevice->ReadPixels(0, 0, kWidth, kHeight, pixels.data()));
    const Pixel p = At(pixels, kWidth / 2, kHeight / 2);
    EXPECT_EQ(0, p.r);
    EXPECT_EQ(255, p.g);
    EXPECT_EQ(0, p.b);
    DestroySingleObject(source);
}

TEST_F(GUIRenderTest, EveryBuiltinRowIsAnsweredFromTheBuiltFile)
{
    struct Row { int classID; const char* name; } rows[] = {
        {ClassID_Font, "Arial.ttf"}, {ClassID_Texture2D, "Arial.ttf"}, {ClassID_Material, "Arial.ttf"},
        {ClassID_Shader, "Font.shader"}, {ClassID_Shader, "Internal-GUITexture.shader"}, {ClassID_Shader, "Normal-Diffuse.shader"},
        {ClassID_Material, "Default-Diffuse.mat"}, {ClassID_Mesh, "Cube.fbx"}, {ClassID_Mesh, "New-Sphere.fbx"},
        {ClassID_Mesh, "New-Capsule.fbx"}, {ClassID_Mesh, "New-Cylinder.fbx"}, {ClassID_Mesh, "New-Plane.fbx"},
    };
    for (const Row& row : rows)
        EXPECT_NE(GetBuiltinResourceManager().GetResource(row.classID, row.name), nullptr) << row.name;
    for (const char* name : {"Font.shader", "Internal-GUITexture.shader", "Normal-Diffuse.shader"})
        EXPECT_TRUE(static_cast<Shader*>(GetBuiltinShader(name))->IsSupported()) << name;

    // The baked font: glyphs for the printable characters, kerning in the
    // order the engine searches it.
    Font* font = static_cast<Font*>(GetBuiltinFont("Arial.ttf"));
    EXPECT_FALSE(font->IsGridFont());
    EXPECT_GT(font->GetCharacterWidth('W'), font->GetCharacterWidth('i'));
    EXPECT_GT(font->GetLineSpacing(), 0.0F);
    const std::vector<KerningValues::value_type>& pairs = font->m_KerningValues.pairs;
    // Starting at 1 compares each pair with the one before it and does nothing for an empty or
    // single-entry table. The strict comparison also rules out duplicate keys.
    for (size_t i = 1; i < pairs.size(); ++i)
        EXPECT_TRUE(KerningPairLess(pairs[i - 1].first, pairs[i].first));
    // The search must return the address of the stored entry, so the loop binds by reference; a
    // copy would never compare equal.
    for (const KerningValues::value_type& pair : pairs)
        EXPECT_EQ(font->FindKerningPair(pair.first.first, pair.first.second), &pair);
}

TEST_F(GUIRenderTest, GUITextureFillsItsPixelRectangle)
{
    Camera* camera = MakeCamera();
    Texture2D* white = CreateObjectFromCode<Texture2D>();
    white->ResetToDefaults();
    ASSERT_TRUE(white->InitTexture(4, 4, 4, 0, 1));
    std::vector<ColorRGBAf> colors(16, ColorRGBAf(1, 1, 1, 1));
    white->SetPixels(0, 0, 4, 4, 16, colors.data());
    white->Apply(false, false);

    GUITexture* element = static_cast<GUITexture*>(AddComponentByName(*MakeElementObject(Vector3f(0.5F, 0.5F, 0), Vector3f(0, 0, 1)), "GUITexture"));
    // Offsets from the element's position: 160 - 32 = 128 up to 160 + 32 = 192 in x and 208 up to
    // 272 in y, with the upper ends excluded. The white samples are thus the first, middle and
    // last pixels covered, and the black ones lie one pixel beyond each edge.
    element->SetPixelInset(Rectf(-32, -32, 64, 64));
    element->SetTexture(white);
    std::vector<uint8_t> pixels = Render(*camera);
    // The neutral tint (0.5) doubles back to the texture's own white.
    for (int y : {208, 240, 271})
        for (int x : {128, 160, 191})
        {
            Pixel p = At(pixels, x, y);
            EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 255) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
        }
    for (auto [x, y] : {std::pair{127, 240}, std::pair{192, 240}, std::pair{160, 207}, std::pair{160, 272}})
        EXPECT_TRUE(IsBlack(At(pixels, x, y))) << x << "," << y;
    DestroySingleObject(white);
}

TEST_F(GUIRenderTest, ANonPowerOfTwoGUITextureShowsItsWholeImage)
{
    // 6 x 3, its last column blue: uploaded as an 8 x 4 resampled image and
    // an 8 x 4 padded one, of which the GUI draws the padded copy's first
    // 6 x 3 texels, pixel for pixel.
    Camera* camera = MakeCamera();
    Texture2D* strip = CreateObjectFromCode<Texture2D>();
    strip->ResetToDefaults();
    ASSERT_TRUE(strip->InitTexture(6, 3, 4, 0, 1));
    std::vector<ColorRGBAf> colors(18, ColorRGBAf(1, 0, 0, 1));
    for (int y = 0; y < 3; ++y)
        colors[size_t(y) * 6 + 5] = ColorRGBAf(0, 0, 1, 1);
    strip->SetPixels(0, 0, 6, 3, 18, colors.data());
    // The samples at x = 190 and 194 lie right beside the edge between red and blue at 192, where
    // interpolating between texels would mix the two and miss the exact values.
    strip->GetSettings().m_FilterMode = 0;
    strip->Apply(false, false);

    GUITexture* element = static_cast<GUITexture*>(AddComponentByName(*MakeElementObject(Vector3f(0.5F, 0.5F, 0), Vector3f(0, 0, 1)), "GUITexture"));
    // 96 x 48 pixels give each of the 6 x 3 texels 16 x 16 pixels. The image spans x from 112 to
    // 207, red up to 191 and blue from 192. Had all 8 padded columns been drawn, each would be 12
    // pixels wide and blue would fall at 172 to 183.
    element->SetPixelInset(Rectf(-48, -24, 96, 48));
    element->SetTexture(strip);
    std::vector<uint8_t> pixels = Render(*camera);
    for (int x : {114, 160, 190})
    {
        const Pixel p = At(pixels, x, 240);
        EXPECT_TRUE(p.r == 255 && p.g == 0 && p.b == 0) << x << ": " << p.r << " " << p.g << " " << p.b;
    }
    for (int x : {194, 206})
    {
        const Pixel p = At(pixels, x, 240);
        EXPECT_TRUE(p.r == 0 && p.g == 0 && p.b == 255) << x << ": " << p.r << " " << p.g << " " << p.b;
    }
    EXPECT_TRUE(IsBlack(At(pixels, 209, 240)));
    DestroySingleObject(strip);
}

// No font is set on the element, so the text must come out with the built-in one. Glyph shapes are
// not compared: the test counts lit pixels inside and outside the rectangle that the element
// reports for itself.
TEST_F(GUIRenderTest, GUITextDrawsWithTheDefaultFont)
{
    Camera* camera = MakeCamera();
    GUIText* text = static_cast<GUIText*>(AddComponentByName(*MakeElementObject(Vector3f(0.5F, 0.5F, 0), Vector3f(1, 1, 1)), "GUIText"));
    text->SetText("HELLO");
    text->SetAnchor(4);
    std::vector<uint8_t> pixels = Render(*camera);
    const Rectf r = text->GetScreenRect(Rectf(0, 0, kWidth, kHeight));
    EXPECT_GT(r.width, 30.0F);
    int lit = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            if (IsBlack(At(pixels, x, y)))
                continue;
            // Half a pixel is added to test the pixel's centre, since the rectangle can have
            // fractional edges.
            if (r.Contains(float(x) + 0.5F, float(y) + 0.5F))
                ++lit;
            else
                ++outside;
        }
    EXPECT_GT(lit, 50);
    EXPECT_EQ(outside, 0);
}

TEST_F(GUIRenderTest, ACubePrimitiveIsLitWithTheDefaultMaterial)
{
    Camera* camera = MakeCamera();
    camera->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -4));
    Vexel::GameObject* sun = MakeObject("Sun", {"Transform"}, true);
    objects.push_back(sun);
    Light* light = static_cast<Light*>(AddComponentByName(*sun, "Light"));
    light->SetType(1);
    light->SetColor(ColorRGBAf(1, 1, 1, 1));
    light->SetIntensity(1);
    sun->QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(30, -40, 0));

    Vexel::GameObject* cube = CreatePrimitive(3);
    ASSERT_NE(cube, nullptr);
    objects.push_back(cube);
    // The turn brings more than one face into view, which the brightness comparison below depends
    // on.
    cube->QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(20, 35, 0));
    std::vector<uint8_t> pixels = Render(*camera);
    Pixel centre = At(pixels, kWidth / 2, kHeight / 2);
    EXPECT_FALSE(IsBlack(centre));
    // Not the magenta of a shader that cannot run: grey, lit.
    EXPECT_EQ(centre.r, centre.g);
    EXPECT_EQ(centre.g, centre.b);
    // Two faces turned differently to the light differ in brightness.
    int brightest = 0, darkest = 255;
    // Every fourth pixel from 100 to 220 in x and 180 to 300 in y. Background pixels are skipped,
    // as their 0 would pass for the darkest face; red alone is enough for a grey cube.
    for (int y = kHeight / 2 - 60; y <= kHeight / 2 + 60; y += 4)
        for (int x = kWidth / 2 - 60; x <= kWidth / 2 + 60; x += 4)
        {
            Pixel p = At(pixels, x, y);
            if (IsBlack(p))
                continue;
            brightest = std::max(brightest, p.r);
            darkest = std::min(darkest, p.r);
        }
    // If no sample hit the cube, this is 0 - 255 = -255 and fails too.
    EXPECT_GT(brightest - darkest, 20);
}

TEST_F(GUIRenderTest, DiffuseMaterialLightsATexturedQuadThroughSetPass)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->ResetToDefaults();
    ASSERT_TRUE(texture->InitTexture(2, 1, 4, 0, 1));
    const ColorRGBAf texels[2] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1)};
    texture->SetPixels(0, 0, 2, 1, 2, texels);
    texture->Apply(false, false);
    texture->SetFilterMode(0);
    Shader* shader = static_cast<Shader*>(GetBuiltinShader("Normal-Diffuse.shader"));
    ASSERT_NE(shader, nullptr);
    Vexel::Material* material = Vexel::Material::CreateMaterial(*shader, 0);
    material->SetTexture(FastPropertyName("_MainTex").index, texture);
    material->SetColor(FastPropertyName("_Color").index, ColorRGBAf(1, 1, 1, 1));

    // A full-viewport quad facing the viewer, drawn with the light coming
    // from the viewer and then from behind.
    auto draw = [&](float lightZ) {
        GfxDevice& device = *sDevice;
        device.InvalidateState();
        device.SetViewport(0, 0, kWidth, kHeight);
        const float black[4] = {0, 0, 0, 1};
        device.Clear(1 | 2, black, 1.0F, 0);
        Matrix4x4f m;
        m.SetOrtho(-1, 1, -1, 1, -10, 10);
        device.SetProjectionMatrix(m);
        m.SetIdentity();
        device.SetViewMatrix(m);
        const float ambient[4] = {0.2F, 0.2F, 0.2F, 1};
        device.SetAmbient(ambient);
        GfxVertexLight light = {};
        // The value acts as the direction in which the light travels: the quad's normal is (0, 0,
        // 1), so -1 meets its front and 1 comes from behind.
        light.position[2] = lightZ;
        light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1;
        light.spotAngle = -1;
        device.SetLight(0, light);
        device.DisableLights(1);
        struct Vertex { float x, y, z, nx, ny, nz, u, v; };
        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vb = nullptr;
        void* ib = nullptr;
        // Three channels are asked for: position, normal and texture coordinates. The struct above
        // must match that layout, 3 + 3 + 2 floats or 32 bytes a vertex, because the array is
        // copied into the chunk as raw bytes.
        const unsigned mask = (1u << 0) | (1u << 1) | (1u << 3);
        ASSERT_TRUE(vbo.GetChunk(mask, 4, 6, 0, &vb, &ib));
        const Vertex quad[4] = {{-1, -1, 0, 0, 0, 1, 0, 0}, {1, -1, 0, 0, 0, 1, 1, 0}, {-1, 1, 0, 0, 0, 1, 0, 1}, {1, 1, 0, 0, 0, 1, 1, 1}};
        std::memcpy(vb, quad, sizeof(quad));
        // Two triangles sharing the diagonal from 1 to 2, both wound clockwise as seen from +z;
        // turning only one of them round would make them face opposite ways.
        const UInt16 indices[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(ib, indices, sizeof(indices));
        // The chunk is filled and released before it is drawn, with the same counts it was
        // requested with. SetPass then applies the material and returns the channel assignments
        // that DrawChunk needs; the 2 is the number of triangles.
        vbo.ReleaseChunk(4, 6);
        const ChannelAssigns* channels = material->SetPass(0);
        ASSERT_NE(channels, nullptr);
        vbo.DrawChunk(*channels, 2);
    };
    std::vector<uint8_t> lit(kWidth * kHeight * 4), unlit(kWidth * kHeight * 4);
    draw(-1);
    ASSERT_TRUE(sDevice->ReadPixels(0, 0, kWidth, kHeight, lit.data()));
    draw(1);
    ASSERT_TRUE(sDevice->ReadPixels(0, 0, kWidth, kHeight, unlit.data()));

    const Pixel left = At(lit, kWidth / 4, kHeight / 2), right = At(lit, 3 * kWidth / 4, kHeight / 2);
    EXPECT_GT(left.r, 200);
    EXPECT_EQ(left.g, 0);
    EXPECT_EQ(left.b, 0);
    EXPECT_GT(right.b, 200);
    EXPECT_EQ(right.r, 0);
    // From behind only the ambient light reaches it.
    const Pixel dim = At(unlit, kWidth / 4, kHeight / 2);
    EXPECT_GT(dim.r, 0);
    EXPECT_LT(dim.r, 100);
    DestroySingleObject(material);
    DestroySingleObject(texture);
}

TEST_F(GUIRenderTest, FogThroughTheRenderLoopBlendsTowardsTheFogColour)
{
    // The default material's cube, lit by the ambient light alone, 3.5 units
    // in front of the camera; exponential fog of density 0.2 leaves
    // f = exp(-0.2 * 3.5) of the cube's colour and adds 1 - f of the fog's.
    RenderSettings& settings = GetRenderSettings();
    // Render settings outlive the test, so the ambient light is kept and put back at the end.
    const ColorRGBAf ambient = settings.GetAmbientLight();
    settings.SetAmbientLight(ColorRGBAf(1, 1, 1, 1));
    Camera* camera = MakeCamera();
    camera->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -4));
    Vexel::GameObject* cube = CreatePrimitive(3);
    ASSERT_NE(cube, nullptr);
    objects.push_back(cube);
    settings.SetFog(false);
    const Pixel clear = At(Render(*camera), kWidth / 2, kHeight / 2);
    ASSERT_FALSE(IsBlack(clear));
    EXPECT_EQ(clear.r, clear.g);

    settings.SetFogColor(ColorRGBAf(1, 0, 0, 1));
    settings.SetFogMode(2);
    settings.SetFogDensity(0.2F);
    settings.SetFog(true);
    const Pixel fogged = At(Render(*camera), kWidth / 2, kHeight / 2);
    // f is about 0.497, so the fog adds about 128 to red. A clear grey of 200 would give about 99
    // in green and blue and 228 in red.
    const float f = std::exp(-0.2F * 3.5F);
    EXPECT_NEAR(clear.g * f, fogged.g, 3.0);
    EXPECT_NEAR(clear.b * f, fogged.b, 3.0);
    EXPECT_NEAR(clear.r * f + 255.0F * (1.0F - f), fogged.r, 3.0);

    // Dense fog leaves the fog colour alone.
    settings.SetFogDensity(10.0F);
    // exp(-35) is far below one step of 255, so no trace of the cube may remain.
    const Pixel dense = At(Render(*camera), kWidth / 2, kHeight / 2);
    EXPECT_EQ(255, dense.r);
    EXPECT_EQ(0, dense.g);
    EXPECT_EQ(0, dense.b);
    settings.SetFog(false);
    settings.SetAmbientLight(ambient);
}
