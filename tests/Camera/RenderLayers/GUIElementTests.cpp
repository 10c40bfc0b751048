/*
 * Covers GUI textures and GUI texts placed in a 320 by 480 window: their screen rectangles, the
 * vertices and indices generated for them, the texture scale, font lookup, and what happens when a
 * resource is missing. Tests that depend on built-in resources call WriteBuiltins first, which
 * writes a temporary resources file and redirects the built-in path to it. Elements are recorded
 * in one list and the assets they use in another, and TearDown destroys the elements first.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/GfxDevice/DeviceFixture.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <gtest/gtest.h>
#include <cstdlib>

inline namespace gui_element_tests
{
// Screen-space elements on the recording device, with a built-in resources
// file that holds only the GUI texture shader.
class GUIElementTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        StartEngineForComponentTests();
        DeviceTest::SetUp();
        // Created only when absent, because TearDown leaves it in place for the next test.
        if (GetRenderManagerPtr() == nullptr)
            SetManagerInContext(ManagerContext::kRenderManager, CreateObjectFromCode<RenderManager>());
        GetRenderManager().SetWindowRect(Rectf(0, 0, 320, 480));
        Shading::InitShading();
    }
    void TearDown() override
    {
        // Elements go before the fonts, textures and materials they refer to, and the class-wide
        // state is released only when both are gone.
        for (Vexel::GameObject* go : objects)
            DestroyObjectImmediate(go);
        for (Object* o : made)
            DestroySingleObject(o);
        GUITexture::CleanupClass();
        GUIText::CleanupClass();
        // A folder name is set only by WriteBuiltins, which also initializes the persistent
        // manager, so both are cleaned up under the same condition.
        if (!folder.empty())
        {
            // Built-in objects loaded here must not answer for the next file.
            for (const BuiltinResourceManager::Resource& r : GetBuiltinResourceManager().GetResources())
                if (Object* loaded = FindObjectByInstanceID(r.instanceID))
                    DestroySingleObject(loaded);
            // The manager is shut down before the directory holding its remapped file is removed.
            CleanupPersistentManager();
            DeleteFileOrDirectory(folder);
        }
        DeviceTest::TearDown();
    }
    void WriteBuiltins(bool withShader)
    {
        // mkdtemp writes the unique name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char path[] = "/tmp/vexel-gui-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(path));
        // Stored before the asserts below, which leave the function on failure, so that TearDown
        // still removes the directory.
        folder = path;
        InitPersistentManager();
        const std::string file = AppendPathName(folder, "vexel default resources");
        // From here on, requests for the built-in resources path lead to the temporary file.
        GetPersistentManager()->SetPathRemap(kBuiltinResourcesPath, file);
        SerializedFileWriter writer;
        Shader* shader = CreateObjectFromCode<Shader>();
        std::string text;
        ASSERT_TRUE(ReadStringFromFile(&text, VEXEL_CONTENT_DIR "/Builtin/Internal-GUITexture.shader"));
        // The qualified call runs TextAsset's version instead of Shader's own, since this object
        // only carries the text into the file.
        shader->TextAsset::SetScript(text, false);
        // Without the shader the file is still written, only with no object in it. A lookup then
        // fails because the shader is missing, not because the file is.
        if (withShader)
        {
            ASSERT_TRUE(writer.AddObject(9002, *shader));
        }
        ASSERT_TRUE(writer.WriteToFile(file));
        DestroySingleObject(shader);
        // Comes last, when the remap is set and the file exists.
        GetBuiltinResourceManager().InitializeResources();
    }
    template<class T>
    T* MakeElement(const Vector3f& position, const Vector3f& scale)
    {
        Vexel::GameObject* go = MakeObject("Element", {"Transform"}, true);
        objects.push_back(go);
        Transform* t = go->QueryComponent<Transform>();
        t->SetLocalPosition(position);
        t->SetLocalScale(scale);
        // The component is added by T's own class name, which is what makes the downcast valid.
        // The transform is already placed by then.
        return static_cast<T*>(AddComponentByName(*go, T::GetClassStringStatic()));
    }
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        texture->ResetToDefaults();
        // A fatal ASSERT would not compile here, because it returns without a value and this
        // function returns a pointer.
        EXPECT_TRUE(texture->InitTexture(width, height, 4, 0, 1));
        made.push_back(texture);
        return texture;
    }
    std::string folder;
    std::vector<Vexel::GameObject*> objects;
    std::vector<Object*> made;
};

// Compares floats exactly, so it suits only expected values that the layout arithmetic reaches
// without rounding error.
bool SameRect(const Rectf& a, const Rectf& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
} // namespace

TEST_F(GUIElementTest, TextureRectangleFromPositionScaleAndInset)
{
    const Rectf camera(0, 0, 320, 480);
    // With a scale of 0 the size comes from the inset alone. The position gives 0.5 * 320 = 160
    // and 0.5 * 480 = 240, and the inset's -32 moves the corner to (128, 208).
    GUITexture* inset = MakeElement<GUITexture>(Vector3f(0.5F, 0.5F, 0), Vector3f(0, 0, 1));
    inset->SetPixelInset(Rectf(-32, -32, 64, 64));
    EXPECT_TRUE(SameRect(inset->GetScreenRect(camera), Rectf(128, 208, 64, 64)));
    // A scale of 1 spans the whole window, centred on the position: 160 - 320 / 2 = 0. No inset is
    // set, so the rectangle equals the camera's.
    GUITexture* full = MakeElement<GUITexture>(Vector3f(0.5F, 0.5F, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(SameRect(full->GetScreenRect(camera), camera));
}

TEST_F(GUIElementTest, NineSliceKeepsBorderPixelsAndSnapsEdges)
{
    // Nine slices need a grid of 4 by 4 vertices and 9 quads of 6 indices each, 54 in all.
    GUITextureVertex v[16];
    UInt16 indices[54];
    const ColorRGBA32 white(255, 255, 255, 255);
    // Edges are rounded with halves going up: left 10.5 becomes 11, the -0.5 edge becomes 0, and
    // right 210.5 becomes 211. Both vertical edges move by the same half pixel, so the width stays
    // 200.
    BuildGUITextureGeometry(v, indices, Rectf(10.5F, -0.5F, 200, 100), Rectf(0, 0, 1, 1), 10, 10, 5, 5, 64, 32, white);
    EXPECT_EQ(v[0].x, 11.0F);
    EXPECT_EQ(v[0].y, 0.0F);
    // The border keeps its 10 pixels on screen, 11 + 10, and its u covers 10 of the texture's 64
    // texels.
    EXPECT_EQ(v[1].x, 21.0F);
    EXPECT_EQ(v[1].u, 10.0F / 64);
    EXPECT_EQ(v[2].x, 211.0F - 10);
    EXPECT_EQ(v[3].x, 211.0F);
    EXPECT_EQ(v[4].y, 5.0F); // the bottom border row, y up
    EXPECT_EQ(v[4].v, 5.0F / 32);
    // Vertices are numbered row by row, four to a row, so 4 lies directly across from 0. The last
    // index, 15, is the opposite corner of the grid.
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 4);
    EXPECT_EQ(indices[2], 1);
    EXPECT_EQ(indices[53], 15);

    int vertexCount = 0, indexCount = 0;
    // The return value counts triangles. Without borders one quad is enough: 2 triangles, 4
    // vertices and 6 indices.
    EXPECT_EQ(BuildDrawTextureGeometry(v, indices, Rectf(0, 0, 64, 64), Rectf(0, 0, 1, 1), 0, 0, 0, 0, 64, 64, white, vertexCount, indexCount), 2);
    EXPECT_EQ(vertexCount, 4);
    EXPECT_EQ(indexCount, 6);
    EXPECT_EQ(v[0].y, 64.0F); // y grows downwards: V0 at the bottom edge
    // A single non-zero border is enough to switch to the full grid, with 18 triangles.
    EXPECT_EQ(BuildDrawTextureGeometry(v, indices, Rectf(0, 0, 64, 64), Rectf(0, 0, 1, 1), 1, 0, 0, 0, 64, 64, white, vertexCount, indexCount), 18);
    EXPECT_EQ(vertexCount, 16);
    EXPECT_EQ(indexCount, 54);
}

TEST_F(GUIElementTest, NonPowerOfTwoTexturesAreScaledIntoTheirGLTexture)
{
    WriteBuiltins(true);
    // 100 by 60 is stored in a 128 by 64 GL texture, so the scale has to shrink the coordinates to
    // the used part, 0.78125 by 0.9375.
    Texture2D* texture = MakeTexture(100, 60);
    GUITexture* element = MakeElement<GUITexture>(Vector3f(0.5F, 0.5F, 0), Vector3f(1, 1, 1));
    element->SetTexture(texture);
    ASSERT_NE(element->GetPropertySheet(), nullptr);
    const Shading::TextureProperty* property = element->GetPropertySheet()->FindTextureProperty(FastPropertyName("_MainTex").index);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(*property->scaleOffsetValue, Vector4f(100.0F / 128, 60.0F / 64, 0, 0));

    // A power-of-two texture fills its GL texture, so the scale must go back to 1 and not keep the
    // previous texture's values.
    element->SetTexture(MakeTexture(64, 64));
    property = element->GetPropertySheet()->FindTextureProperty(FastPropertyName("_MainTex").index);
    EXPECT_EQ(*property->scaleOffsetValue, Vector4f(1, 1, 0, 0));
}

TEST_F(GUIElementTest, MissingShaderIsSaidOnceAndNothingIsDrawn)
{
    WriteBuiltins(false);
    ::LogCapture capture;
    GUITexture* element = MakeElement<GUITexture>(Vector3f(0.5F, 0.5F, 0), Vector3f(1, 1, 1));
    element->SetTexture(MakeTexture(64, 64));
    // Setting up the element may itself have made device calls, so only those from drawing are
    // counted.
    gl.Clear();
    element->RenderGUIElement(Rectf(0, 0, 320, 480));
    element->RenderGUIElement(Rectf(0, 0, 320, 480));
    // This path shares the missing shader with the element, so together the three attempts may log
    // just one message.
    DrawGUITexture(Rectf(0, 0, 10, 10), MakeTexture(8, 8), ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(gl.calls.empty());
    // Each log line adds 1 if it holds the message and 0 otherwise.
    size_t missing = 0;
    for (const std::string& line : ::LogCapture::Lines())
        missing += line.find("GUI textures are not drawn") != std::string::npos;
    EXPECT_EQ(missing, 1u);
}

TEST_F(GUIElementTest, DrawTextureRefusesANullTexture)
{
    // The shader is available here, so the null texture is the only reason left to refuse drawing.
    WriteBuiltins(true);
    ::LogCapture capture;
    DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(capture.Contains("DrawGUITexture: texture is null"));
}

inline namespace gui_element_tests
{
// A grid font with a 128-texel-wide texture: 8 texels per cell.
struct GridFontFixture
{
    Font* font;
    Texture2D* texture;
    Vexel::Material* material;
};
} // namespace

TEST_F(GUIElementTest, TextRectanglesPixelCorrectAndScaled)
{
    Font* font = CreateObjectFromCode<Font>();
    font->ResetToDefaults();
    font->m_LineSpacing = 1;
    // The line spacing was written straight into the field, so the font is woken afterwards to
    // take it in.
    font->WakeUp(0);
    made.push_back(font);
    font->m_Texture = MakeTexture(128, 128);
    Shader* shader = CreateObjectFromCode<Shader>();
    made.push_back(shader);
    Vexel::Material* material = Vexel::Material::CreateMaterial(*shader, 0);
    made.push_back(material);

    GUIText* text = MakeElement<GUIText>(Vector3f(0.5F, 0.5F, 7), Vector3f(1, 1, 1));
    text->SetFont(font);
    text->SetMaterial(material);
    // Font and material are set but there is no text yet, and that gives an empty rectangle, not
    // one at the anchor.
    EXPECT_TRUE(SameRect(text->GetScreenRect(Rectf(0, 0, 320, 480)), Rectf()));
    text->SetText("AB");
    text->SetPixelOffset(Vector2f(0.4F, 0));
    // Pixel-correct: the anchor point lands on floor(0.4 + 160 + 0.5) = 160,
    // 240, and one grid cell is 8 pixels.
    Rectf r = text->GetScreenRect(Rectf(0, 0, 320, 480));
    // Two cells of 8 pixels make the width 16. Text hangs down from the anchor and y grows
    // upwards, so the rectangle starts at 240 - 8 = 232.
    EXPECT_TRUE(SameRect(r, Rectf(160, 240 - 8, 16, 8))) << r.x << " " << r.y << " " << r.width << " " << r.height;

    // Scaled: one glyph unit is 0.05 of the window.
    text->SetPixelCorrect(false);
    text->SetPixelOffset(Vector2f(0, 0));
    r = text->GetScreenRect(Rectf(0, 0, 320, 480));
    // Two glyphs of one unit each: 2 * 0.05 * 320 = 32 pixels wide, and one line is 0.05 * 480 =
    // 24 high.
    EXPECT_FLOAT_EQ(r.width, 2 * 0.05F * 320);
    EXPECT_FLOAT_EQ(r.height, 0.05F * 480);

    // A glyph font is laid out at a tenth of its units when scaled.
    font->m_GridFont = false;
    CharacterInfo glyph;
    glyph.index = 'A';
    glyph.width = 10;
    glyph.vert = Rectf(0, 0, 10, -10);
    font->m_CharacterRects = {glyph};
    font->m_LineSpacing = 10;
    // The glyph table and line spacing were replaced behind the font's back, so it has to wake up
    // again before the next layout.
    font->WakeUp(0);
    text->SetText("A");
    r = text->GetScreenRect(Rectf(0, 0, 320, 480));
    // The glyph is 10 units wide and a unit is now 0.005 of the window, which gives 16 pixels.
    EXPECT_FLOAT_EQ(r.width, 10 * 0.005F * 320);

    // Ill-formed UTF-8 lays out nothing.
    text->SetText(std::string("\xC3(", 2));
    r = text->GetScreenRect(Rectf(0, 0, 320, 480));
    EXPECT_EQ(r.width, 0.0F);
    gl.Clear();
    text->RenderGUIElement(Rectf(0, 0, 320, 480));
    EXPECT_TRUE(gl.calls.empty());
}

TEST_F(GUIElementTest, TextFallsBackToTheDefaultFontAndSaysWhenItCannot)
{
    WriteBuiltins(true); // no font in this file
    ::LogCapture capture;
    GUIText* text = MakeElement<GUIText>(Vector3f(0.5F, 0.5F, 0), Vector3f(1, 1, 1));
    text->SetText("A");
    Font* font = nullptr;
    Vexel::Material* material = nullptr;
    // With no font of its own and none in the resources file, the text has to hand back null for
    // both, and layout must cope with that.
    text->GetFontAndMaterial(font, material);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(material, nullptr);
    EXPECT_TRUE(capture.Contains("Couldn't load default font!"));
    EXPECT_TRUE(SameRect(text->GetScreenRect(Rectf(0, 0, 320, 480)), Rectf()));

    // A font without a material of its own uses the font's default material.
    Font* own = CreateObjectFromCode<Font>();
    own->ResetToDefaults();
    made.push_back(own);
    Shader* shader = CreateObjectFromCode<Shader>();
    made.push_back(shader);
    Vexel::Material* fontMaterial = Vexel::Material::CreateMaterial(*shader, 0);
    made.push_back(fontMaterial);
    // The text never gets a material, so the one returned below can only come from the font.
    own->m_DefaultMaterial = fontMaterial;
    text->SetFont(own);
    text->GetFontAndMaterial(font, material);
    EXPECT_EQ(font, own);
    EXPECT_EQ(material, fontMaterial);
}

TEST_F(GUIElementTest, LongTextIsCutWhereSixteenBitIndicesEnd)
{
    Font* font = CreateObjectFromCode<Font>();
    font->ResetToDefaults();
    font->WakeUp(0);
    made.push_back(font);
    Shader* shader = CreateObjectFromCode<Shader>();
    made.push_back(shader);
    // The text really has to be drawn in this test, so unlike the bare shaders above this one
    // needs a script with a pass.
    shader->SetScript("Shader \"Plain\" { SubShader { Pass { Color (1,1,1,1) } } }");
    Vexel::Material* material = Vexel::Material::CreateMaterial(*shader, 0);
    made.push_back(material);
    GUIText* text = MakeElement<GUIText>(Vector3f(0.5F, 0.5F, 0), Vector3f(1, 1, 1));
    text->SetFont(font);
    text->SetMaterial(material);
    // A glyph quad takes 4 vertices, so 20000 glyphs would need 80000, more than the 65536 that
    // 16-bit indices can address.
    text->SetText(std::string(20000, 'A'));
    gl.Clear();
    text->RenderGUIElement(Rectf(0, 0, 320, 480));
    // Stays at -1 if no draw call is recorded, which fails the comparison below.
    int drawn = -1;
    for (const std::string& call : gl.calls)
        if (call.rfind("glDrawElements(", 0) == 0)
            drawn = std::atoi(call.c_str() + call.find(',') + 1);
    EXPECT_EQ(drawn, GUIText::kMaxCodeUnits * 6);
}
