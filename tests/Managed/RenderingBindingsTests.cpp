// Scripts build meshes and textures, set material properties, give
// renderers shared or private materials and change the quality level.
#include "tests/GfxDevice/GLRecorder.h"
#include "tests/Misc/TestPrefsFolder.h"
#include "tests/Managed/ScriptedEngineObjects.h"
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/ExportGenerated/GraphicsBindings.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameObjectUtilityScripting.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>

// Being inline, the namespace lets the tests outside it use its names unqualified. Later blocks of
// the same name add to it, so a helper's name must be unique across all of them.
inline namespace rendering_bindings_tests
{
    // The shared start returns true to its first caller only, so every fixture set-up can call
    // this and the two steps after it still run at most once in the program.
    void StartEngineObjectsOnce()
    {
        if (!StartScriptedEngineObjectsOnce())
            return;
        ScriptMapper::InitializeClass();
        Shading::InitShading();
    }

    // The one pass multiplies _MainTex by _Color. _Glow is used by no pass; it is there only as a
    // Float property. The shader's name matters too: the material test finds the script's material
    // by the name "Test/Tint".
    const char kTintShader[] =
        "Shader \"Test/Tint\" { Properties { _Color (\"Tint\", Color) = (1, 1, 1, 1) _Glow (\"Glow\", Float) = 2 "
        "_MainTex (\"Base\", 2D) = \"white\" {} } SubShader { Pass { "
        "SetTexture [_MainTex] { constantColor [_Color] Combine texture * constant } } } }";

    // A recording device: textures upload and shaders compile without GL.
    class RenderingBindings : public ::testing::Test
    {
    protected:
        // Declared before the device, so it is destroyed after it and is there for whatever the
        // device still does while it goes.
        GLRecorder gl;
        std::unique_ptr<GfxDevice> device;

        void SetUp() override
        {
            StartEngineObjectsOnce();
            // The capabilities are global, so they start again from a fresh value and no other
            // test's settings reach this one. They are filled in before the device is made.
            gGraphicsCaps = GraphicsCaps();
            gGraphicsCaps.maxTexUnits = 2;
            gGraphicsCaps.maxLights = 8;
            device.reset(new GfxDevice());
            // The global gets a plain pointer; the fixture keeps the ownership through its
            // unique_ptr.
            SetGfxDevice(device.get());
        }
        void TearDown() override
        {
            // The global is cleared before the device is freed, so at no moment does it point at a
            // deleted device.
            SetGfxDevice(nullptr);
            device.reset();
        }

        // For fixture methods that take no arguments. Those that need objects call
        // CallTestMethodForString themselves with an argument array.
        std::string Run(const char* method) { return CallTestMethodForString("RenderingFixtures", method, nullptr, 0); }

        // Gives a number to compare before and after a script runs. The number alone says little,
        // since objects of other tests may still be alive.
        static int CountOf(int classID)
        {
            std::vector<SInt32> ids;
            Object::FindAllDerivedObjects(classID, &ids);
            return int(ids.size());
        }
    };
}

TEST_F(RenderingBindings, RefusedMeshSetsAreLoggedAndChangeNothing)
{
    // The recorder has to exist before the script runs, as the checks below look for what was
    // logged meanwhile.
    LogRecorder log;
    // All eight segments are the same four figures, so whichever set was refused, the mesh reads
    // back as it did after the others.
    EXPECT_EQ(Run("RefusedSets"), "4/6/1/0|4/6/1/0|4/6/1/0|4/6/1/0|4/6/1/0|4/6/1/0|4/6/1/0|4/6/1/0");
    const char* expected[] = {
        "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.",
        "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.",
        "Mesh.uv1 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
        "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
        "Failed setting triangles. Some indices are referencing out of bounds vertices.",
        "Failed setting triangles. Submesh index is out of bounds.",
        "Mesh.subMeshCount can't be set to a negative value.",
    };
    // Exactly one entry for each text: none would mean a set was refused in silence or let
    // through, two that one refusal was logged twice.
    for (const char* text : expected)
        EXPECT_EQ(log.Containing(text).size(), 1u) << text;
}

TEST_F(RenderingBindings, ChannelsReadBackAsTheScriptsSetThem)
{
    LogRecorder log;
    // The last three segments are exceptions with nothing after the colon: the type is what the
    // test pins, and the message is empty.
    EXPECT_EQ(Run("Channels"),
              "0|0|4|0|7|0|True,0,1,True|0,6|0.5,0.5|NullReferenceException: "
              "|NullReferenceException: "
              "|NullReferenceException: ");
    EXPECT_EQ(log.Containing("Failed getting triangles. Submesh index is out of bounds.").size(), 1u);
}

TEST_F(RenderingBindings, CombiningFillsInTheDefaultsAndSkipsDestroyedMeshes)
{
    LogRecorder log;
    EXPECT_EQ(Run("Combine"), "8/12/1/0|10|8/12/1/0|10|8/12/2/0|10|0|4/6/1/0|0");
}

TEST_F(RenderingBindings, TexturesAreMadeFilledAndUploadedFromScripts)
{
    // Taken as a difference because textures of other tests may be alive. The count must be the
    // same at the end, so neither the refused creation nor the successful ones may leave a texture
    // behind.
    const int before = CountOf(ClassID_Texture2D);
    LogRecorder log;
    const std::string notReadable = "VexelException: Texture '' is not readable, the texture memory can not be accessed from scripts. You can make "
                                    "the texture readable in the Texture Import Settings.";
    EXPECT_EQ(Run("Textures"), "VexelException: Failed to create texture because of invalid parameters.|16x4|ok"
                               "|NullReferenceException: |ok|" + notReadable + "|" +
                                   notReadable);
    // The exception only tells the script that the parameters were invalid; the logged line is
    // what says that the size was out of range.
    EXPECT_EQ(log.Containing("Texture has out of range widht / height").size(), 1u);
    EXPECT_EQ(CountOf(ClassID_Texture2D), before);
}

TEST_F(RenderingBindings, MaterialPropertiesByNameAndTheMainNames)
{
    Shader* shader = CreateObjectFromCode<Shader>();
    shader->SetScript(kTintShader);
    // An object argument is passed as the reference itself, while a number is passed by its
    // address, as the drawing tests below do with their floats.
    void* arguments[1] = {GetOrCreateScriptingObject(shader)};
    // Other tests leave materials of the same name: the one made here is
    // the one that was not there before.
    std::vector<Object*> before;
    Object::FindAllDerivedObjectPointers(ClassID_Material, &before);
    LogRecorder log;
    EXPECT_EQ(CallTestMethodForString("RenderingFixtures", "Materials", arguments, 1),
              "NullReferenceException: |RGBA(0.250, 0.500, 0.750, 1.000)|(2.0, 3.0)"
              "|(2.0, 3.0)|4|True|True");
    std::vector<Object*> materials;
    Object::FindAllDerivedObjectPointers(ClassID_Material, &materials);
    Vexel::Material* made = nullptr;
    // The name and the absence from the earlier list must both hold. The search goes on after a
    // match, so that a second new material fails the test instead of being passed over.
    for (Object* o : materials)
        if (std::string(o->GetName()) == "Test/Tint" && std::find(before.begin(), before.end(), o) == before.end())
        {
            EXPECT_EQ(made, nullptr) << "two materials made";
            made = static_cast<Vexel::Material*>(o);
        }
    // An assertion and not an expectation, since the lines below use the pointer.
    ASSERT_NE(made, nullptr);
    // The raw value is 3000 with the top bit set, 0x80000BB8, which as a signed int is
    // -2147480648. The actual queue is the same value without that bit, 3000.
    EXPECT_EQ(made->GetRawRenderQueue(), int(0x80000000u | 3000u));
    EXPECT_EQ(made->GetActualRenderQueue(), 3000);
    // The script made this material but the test has to remove it, and does so before destroying
    // the shader it uses.
    DestroySingleObject(made);
    DestroySingleObject(shader);
}

TEST_F(RenderingBindings, RenderersGetSharedOrPrivateMaterials)
{
    Shader* shader = CreateObjectFromCode<Shader>();
    shader->SetScript(kTintShader);
    void* shaderArgument[1] = {GetOrCreateScriptingObject(shader)};
    // Two materials from the same shader: the script is given the first, while the second already
    // sits on the renderer, so the two can be told apart only by identity.
    MonoObject* shared = CallTestMethod("RenderingFixtures", "MakeMaterial", shaderArgument, 1);
    MonoObject* other = CallTestMethod("RenderingFixtures", "MakeMaterial", shaderArgument, 1);
    Vexel::GameObject* three = CreateGameObject("Three", "Transform", "MeshRenderer", nullptr);
    Vexel::GameObject* none = CreateGameObject("None", "Transform", "MeshRenderer", nullptr);
    Renderer* threeRenderer = three->QueryComponent<Renderer>();
    Renderer* noneRenderer = none->QueryComponent<Renderer>();
    ASSERT_NE(threeRenderer, nullptr);
    ASSERT_NE(noneRenderer, nullptr);
    // The slots must exist before they are filled, so the count is set first.
    threeRenderer->SetMaterialCount(3);
    // All three slots refer to the same material, by the instance ID read from its managed
    // wrapper.
    for (int i = 0; i < 3; ++i)
        threeRenderer->SetMaterial(PPtr<Vexel::Material>(GetScriptingWrapperFields(other).instanceID), i);
    // The other extreme, a renderer without a single slot, goes to the script beside the one with
    // three.
    noneRenderer->SetMaterialCount(0);
    void* arguments[3] = {GetOrCreateScriptingObject(threeRenderer), GetOrCreateScriptingObject(noneRenderer), shared};
    EXPECT_EQ(CallTestMethodForString("RenderingFixtures", "Renderers", arguments, 3), "3,True,True|1|True,True,True|3,True,True,True,True,True|True,True,True|True,True,True|False");
    DestroyObjectImmediate(three);
    DestroyObjectImmediate(none);
}

TEST_F(RenderingBindings, QualityLevelsStayInRange)
{
    TestPrefsFolder prefs;
    QualitySettings* quality = CreateObjectFromCode<QualitySettings>();
    // Scripts reach the quality settings through this manager slot, so the object must be in it
    // before the fixture runs.
    SetManagerInContext(ManagerContext::kQualitySettings, quality);
    EXPECT_EQ(Run("Quality"), "5|5|4|0x0");
    // The slot is emptied first and the object destroyed second, so the context does not keep a
    // pointer to a destroyed manager.
    SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
    DestroySingleObject(quality);
}

TEST_F(RenderingBindings, LightColourAndTheLevelsFogAndAmbientLight)
{
    RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
    // Gives the settings known values to start from, so what is read back below does not depend on
    // what a new object happens to hold.
    settings->ResetToDefaults();
    SetManagerInContext(ManagerContext::kRenderSettings, settings);
    EXPECT_EQ(CallTestMethodForString("RenderingFixtures", "Lighting", nullptr, 0), "RGBA(1.000, 0.500, 0.250, 1.000)|NullReferenceException: |3|9");
    // These getters read the native object and not the script's answer: the setters must have
    // written to the very object placed in the manager slot.
    EXPECT_TRUE(settings->GetFog());
    EXPECT_EQ(settings->GetFogMode(), 1);
    EXPECT_EQ(settings->GetLinearFogEnd(), 9.0F);
    EXPECT_EQ(settings->GetFogColor().g, 1.0F);
    EXPECT_EQ(settings->GetAmbientLight().r, 0.5F);
    SetManagerInContext(ManagerContext::kRenderSettings, nullptr);
    DestroySingleObject(settings);
}

inline namespace rendering_bindings_tests
{
    // One call to the drawer. Rectangles and colour are copied, because the references the drawer
    // receives need not outlive the call; the texture and the material are plain pointers, not
    // owned, kept to be compared. The borders are in the order left, right, top, bottom.
    struct DrawCall
    {
        Rectf screen;
        Texture* texture;
        Rectf source;
        int borders[4];
        ColorRGBA32 color;
        Vexel::Material* material;
    };
    // A global because the drawer is a plain function that has no object to write to. It keeps its
    // contents between tests, so a test must clear it before it draws.
    std::vector<DrawCall> gDraws;

    // Takes the place of the GUI's drawing: it stores the call and neither draws nor logs
    // anything, not even for a null texture.
    void RecordDraw(const Rectf& screen, Texture* texture, const Rectf& source, int left, int right, int top, int bottom, const ColorRGBA32& color,
                    Vexel::Material* material)
    {
        gDraws.push_back(DrawCall{screen, texture, source, {left, right, top, bottom}, color, material});
    }
}

// What a script draws reaches the GUI's drawer field for field; a rectangle
// that is not finite draws nothing.
TEST_F(RenderingBindings, DrawTextureHandsTheRecordToTheGUIUnlessARectangleIsNotFinite)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->ResetToDefaults();
    Shader* shader = CreateObjectFromCode<Shader>();
    shader->SetScript(kTintShader);
    void* shaderArgument[1] = {GetOrCreateScriptingObject(shader)};
    MonoObject* material = CallTestMethod("RenderingFixtures", "MakeMaterial", shaderArgument, 1);
    // From here on script draws go to the recorder instead of the engine's own drawing.
    SetGUITextureDrawerForScripts(&RecordDraw);
    gDraws.clear();
    // The two floats are passed by address, which is fine because the parameters live until the
    // call returns. The objects are passed as they are, and null is allowed for both.
    auto draw = [&](float x, float sourceWidth, MonoObject* tex, MonoObject* mat) {
        void* arguments[4] = {&x, &sourceWidth, tex, mat};
        CallTestMethod("RenderingFixtures", "Draw", arguments, 4);
    };
    draw(1.0F, 1.0F, GetOrCreateScriptingObject(texture), material);
    // Three draws with one value each that is not finite: NaN and minus infinity in the screen
    // rectangle, infinity in the source. The draws before and after them are finite, so two of
    // five are recorded, and the second of those is the one at x = 5.
    draw(std::nanf(""), 1.0F, GetOrCreateScriptingObject(texture), material);
    draw(1.0F, INFINITY, GetOrCreateScriptingObject(texture), material);
    draw(-INFINITY, 1.0F, nullptr, nullptr);
    draw(5.0F, 1.0F, nullptr, nullptr);
    // Stops the test here if the count is wrong, as both entries are indexed below.
    ASSERT_EQ(gDraws.size(), 2u);
    const DrawCall& first = gDraws[0];
    EXPECT_EQ(first.screen.x, 1.0F);
    EXPECT_EQ(first.screen.height, 4.0F);
    EXPECT_EQ(first.texture, texture);
    EXPECT_EQ(first.source.width, 1.0F);
    // The left border is 1 and the bottom one 4. As the values differ, a swapped order would show.
    EXPECT_EQ(first.borders[0], 1);
    EXPECT_EQ(first.borders[3], 4);
    EXPECT_EQ(first.color.b, 30);
    EXPECT_EQ(first.color.a, 40);
    EXPECT_EQ(first.material, GetNativeObjectOfScriptingObject(material));
    // A missing texture is the drawer's to report.
    EXPECT_EQ(gDraws[1].texture, nullptr);
    EXPECT_EQ(gDraws[1].material, nullptr);
    // Must be undone: the last test of this file expects the engine's own drawing to report a
    // missing texture, and the recorder would swallow that.
    SetGUITextureDrawerForScripts(nullptr);
    DestroySingleObject(texture);
}

// Bone IDs are taken as the script holds them: a destroyed bone keeps its
// ID, a null one is 0.
inline namespace rendering_bindings_tests
{
    std::vector<int> gBoneIDs;
    // Reads the IDs from the pointers without dereferencing them, so a bone that no longer exists
    // still gives its ID. The earlier result is cleared first.
    void RecordBones(SkinnedMeshRenderer& skin)
    {
        gBoneIDs.clear();
        for (const PPtr<Transform>& bone : skin.GetBones())
            gBoneIDs.push_back(bone.GetInstanceID());
    }
}

TEST_F(RenderingBindings, SkinnedRenderersTakeTheirBonesAsTheScriptHoldsThem)
{
    Vexel::GameObject* skinObject = CreateGameObject("Skin", "Transform", "SkinnedMeshRenderer", nullptr);
    Vexel::GameObject* bone = CreateGameObject("Bone", "Transform", nullptr);
    Vexel::GameObject* gone = CreateGameObject("Gone", "Transform", nullptr);
    ASSERT_NE(skinObject, nullptr);
    SkinnedMeshRenderer* skin = skinObject->QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(skin, nullptr);
    Transform* goneTransform = gone->QueryComponent<Transform>();
    // The ID and the wrapper are taken while the transform is alive; once its object is destroyed
    // the native pointer may not be used.
    const int goneID = goneTransform->GetInstanceID();
    const int boneID = bone->QueryComponent<Transform>()->GetInstanceID();
    MonoObject* goneWrapper = GetOrCreateScriptingObject(goneTransform);
    DestroyObjectImmediate(gone);
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->ResetToDefaults();
    void* arguments[4] = {GetOrCreateScriptingObject(skin), GetOrCreateScriptingObject(bone->QueryComponent<Transform>()), goneWrapper,
                          GetOrCreateScriptingObject(mesh)};
    EXPECT_EQ(CallTestMethodForString("RenderingFixtures", "SetBones", arguments, 4), "True");
    RecordBones(*skin);
    // The order counts as well: the live bone, the null and the destroyed one each keep their
    // place, and none is dropped or moved up.
    EXPECT_EQ(gBoneIDs, (std::vector<int>{boneID, 0, goneID}));
    // A destroyed renderer raises once the bones are taken.
    EXPECT_EQ(CallTestMethodForString("RenderingFixtures", "Bones", arguments, 4), "True|NullReferenceException: ");
    DestroyObjectImmediate(bone);
    DestroyObjectImmediate(skinObject);
    DestroySingleObject(mesh);
}

// A text element's material becomes its own copy once; a texture element's
// colour and inset are stored, and a destroyed one raises.
TEST_F(RenderingBindings, GUIElementsFromScripts)
{
    Shader* shader = CreateObjectFromCode<Shader>();
    shader->SetScript(kTintShader);
    void* shaderArgument[1] = {GetOrCreateScriptingObject(shader)};
    // The fixture returns a managed wrapper; the test needs the native material behind it, both to
    // assign it and to compare it later.
    Vexel::Material* shared = static_cast<Vexel::Material*>(GetNativeObjectOfScriptingObject(CallTestMethod("RenderingFixtures", "MakeMaterial", shaderArgument, 1)));
    Vexel::GameObject* textObject = CreateGameObject("Text", "Transform", "GUIText", nullptr);
    Vexel::GameObject* textureObject = CreateGameObject("Picture", "Transform", "GUITexture", nullptr);
    GUIText* text = textObject->QueryComponent<GUIText>();
    GUITexture* element = textureObject->QueryComponent<GUITexture>();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(element, nullptr);
    text->SetMaterial(shared);
    void* arguments[2] = {GetOrCreateScriptingObject(text), GetOrCreateScriptingObject(element)};
    EXPECT_EQ(CallTestMethodForString("RenderingFixtures", "GUIElements", arguments, 2),
              "True,True|RGBA(0.250, 0.500, 0.750, 1.000)|NullReferenceException: ");
    Vexel::Material* own = text->GetOwnMaterial().Dereference();
    ASSERT_NE(own, nullptr);
    // The text started with the shared material, so a different pointer here shows that the script
    // was given a copy. The copy carries the text's instance ID as its owner.
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->GetOwner(), text->GetInstanceID());
    DestroyObjectImmediate(textObject);
}

// Without its own material a text answers a copy of the one it draws with:
// its font's.
TEST_F(RenderingBindings, ATextWithoutItsOwnMaterialAnswersItsFontsMaterial)
{
    Shader* shader = CreateObjectFromCode<Shader>();
    shader->SetScript(kTintShader);
    void* shaderArgument[1] = {GetOrCreateScriptingObject(shader)};
    Vexel::Material* fontMaterial = static_cast<Vexel::Material*>(GetNativeObjectOfScriptingObject(CallTestMethod("RenderingFixtures", "MakeMaterial", shaderArgument, 1)));
    Font* font = CreateObjectFromCode<Font>();
    font->m_DefaultMaterial = fontMaterial;
    Vexel::GameObject* textObject = CreateGameObject("Text", "Transform", "GUIText", nullptr);
    GUIText* text = textObject->QueryComponent<GUIText>();
    ASSERT_NE(text, nullptr);
    // Only the font is set, never a material, so the font's default material is the only one given
    // to the text.
    text->SetFont(font);
    void* arguments[1] = {GetOrCreateScriptingObject(text)};
    EXPECT_EQ(CallTestMethodForString("RenderingFixtures", "TextMaterial", arguments, 1), "True,True");
    Vexel::Material* own = text->GetOwnMaterial().Dereference();
    ASSERT_NE(own, nullptr);
    // A copy and not the font's material itself, which other texts may share; the same shader
    // shows where it was copied from.
    EXPECT_NE(own, fontMaterial);
    EXPECT_EQ(own->GetShader(), shader);
    // The text goes first because it still refers to the font.
    DestroyObjectImmediate(textObject);
    DestroySingleObject(font);
}

TEST_F(RenderingBindings, AScriptDrawWithoutATextureIsReportedByTheDrawing)
{
    Shader* shader = CreateObjectFromCode<Shader>();
    shader->SetScript(kTintShader);
    void* shaderArgument[1] = {GetOrCreateScriptingObject(shader)};
    MonoObject* material = CallTestMethod("RenderingFixtures", "MakeMaterial", shaderArgument, 1);
    // Made after the material, so it listens to the draw alone.
    LogRecorder log;
    const float x = 1.0F, width = 1.0F;
    // The argument array holds non-const pointers, hence the casts.
    void* arguments[4] = {const_cast<float*>(&x), const_cast<float*>(&width), nullptr, material};
    CallTestMethod("RenderingFixtures", "Draw", arguments, 4);
    // No recorder is installed in this test, so the draw reaches the engine's drawing, which
    // reports the null texture once.
    EXPECT_EQ(log.Containing("DrawGUITexture: texture is null").size(), 1u);
}
