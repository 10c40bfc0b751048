/*
 * Tests shader assets, materials and the name map on a recorded graphics device. Shaders are
 * compiled from short script texts. A material then combines the shader's defaults with its own
 * saved values in a property sheet that is rebuilt on waking, and a pass draws with that sheet.
 * Other tests write materials to bytes and read them back, including damaged bytes, and follow
 * shader look-ups and references through the script mapper, which each such test installs and
 * takes out again.
 */
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/GfxDevice/DeviceFixture.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/TransferTestUtility.h"

#include <algorithm>
#include "Runtime/BaseClasses/ManagerContext.h"

using namespace TransferTest;

using Vexel::Material;

namespace
{
    class MaterialTest : public DeviceTest
    {
    protected:
        void SetUp() override
        {
            DeviceTest::SetUp();
            gGraphicsCaps.hasBlendSquare = true;
            RegisterEngineClassesOnce();
            ScriptMapper::InitializeClass(); // the look-up by name, as start-up's class set-up installs it
            Shading::InitShading();
        }
        void TearDown() override
        {
            // The objects go before the device does, so those that hold device resources can still
            // release them.
            for (Object* o : made)
                DestroySingleObject(o);
            DeviceTest::TearDown();
        }

        // Hands the object to the fixture, which destroys it in TearDown. A test must not destroy
        // it as well.
        template<class T>
        T* Make()
        {
            T* o = CreateObjectFromCode<T>();
            made.push_back(o);
            return o;
        }

        // Drops the result of SetScript, so a test that depends on a successful compile has to ask
        // IsSupported.
        Shader* MakeShader(const std::string& text)
        {
            Shader* s = Make<Shader>();
            s->SetScript(text);
            return s;
        }

        std::vector<Object*> made;
    };

    int ID(const char* name) { return FastPropertyName(name).index; }

    const char kTransparentShader[] =
        "Shader \"Test/Tinted\" { Properties { _Color (\"Tint\", Color) = (1, 0.5, 0.25, 1) _Glow (\"Glow\", Float) = 2 "
        "_MainTex (\"Base\", 2D) = \"white\" {} } SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { "
        "Material { Diffuse [_Color] } Lighting On SetTexture [_MainTex] { Combine texture * primary } } } }";
}

TEST_F(MaterialTest, ShaderAssetCompilesOrFallsBackToMagenta)
{
    Shader* good = MakeShader(kTransparentShader);
    EXPECT_TRUE(good->IsSupported());
    EXPECT_EQ(good->GetParsedName(), "Test/Tinted");
    // The value comes from the "Transparent" queue tag in the script.
    EXPECT_EQ(good->GetShaderObject()->GetRenderQueue(), 3000);

    // The subshader has no pass, so the compile fails. The name is still taken from the text, and
    // the shared default object stands in for the missing result.
    Shader* bad = Make<Shader>();
    EXPECT_FALSE(bad->SetScript("Shader \"Broken\" { SubShader { } }"));
    EXPECT_FALSE(bad->IsSupported());
    EXPECT_EQ(bad->GetParsedName(), "Broken");
    EXPECT_EQ(bad->GetShaderObject(), Shader::GetDefaultShaderObject());
    ASSERT_EQ(Shader::GetDefaultShaderObject()->GetSubShaders().size(), 1u);

    Shader* programOnly = Make<Shader>();
    EXPECT_FALSE(programOnly->SetScript(
        "Shader \"Programs\" { SubShader { Pass { Program \"vp\" { SubProgram { \"!!ARBvp1.0 END\" } } } } }"));

    // The tag is written in lower case and is still recognised. It sits on the second pass, hence
    // index 1.
    Shader* caster = MakeShader("Shader \"Caster\" { SubShader { Pass { } Pass { Tags { \"LightMode\" = \"shadowcaster\" } } } }");
    ASSERT_TRUE(caster->GetShadowCasterPass());
    EXPECT_EQ(caster->GetShadowCasterPass(), caster->GetShaderObject()->GetSubShaders()[0]->GetPass(1));
    EXPECT_EQ(caster->GetShadowCollectorPass(), nullptr);
}

TEST_F(MaterialTest, MaterialSheetIsShaderDefaultsOverlaidWithSavedValues)
{
    Shader* shader = MakeShader(kTransparentShader);
    Material* m = Material::CreateMaterial(*shader, 0);
    // Material::CreateMaterial does not go through Make, so the test has to register the object
    // for clean-up itself.
    made.push_back(m);
    EXPECT_EQ(std::string(m->GetName()), "Test/Tinted");
    EXPECT_FALSE(m->HasBuiltProperties()); // woken after creation: built on first use
    EXPECT_EQ(m->GetActualRenderQueue(), 3000);
    // 0.5 is the green part of the default that the script declares for _Color.
    EXPECT_EQ(m->GetColor(ID("_Color")).g, 0.5f);
    // Seeding keeps textures' own vectors out of the colours.
    EXPECT_EQ(m->GetSavedProperties().m_Colors.count(FastPropertyName("_MainTex_ST")), 0u);
    ASSERT_EQ(m->GetSavedProperties().m_TexEnvs.count(FastPropertyName("_MainTex")), 1u);

    m->SetFloat(ID("_Glow"), 5);
    m->SetFloat(ID("_Undeclared"), 7); // not saved: gone after a rebuild
    m->SetCustomRenderQueue(2500);
    // The top bit marks a queue set by a script. GetActualRenderQueue returns the number without
    // it, 2500, where the shader alone would give 3000.
    EXPECT_EQ((unsigned)m->GetRawRenderQueue(), 2500u | 0x80000000u);
    // Waking rebuilds the sheet from the shader's defaults and the saved values, so whatever was
    // set in the sheet alone is gone.
    m->WakeUp(0);
    EXPECT_EQ(m->GetFloat(ID("_Glow")), 5.0f);
    EXPECT_EQ(m->GetFloat(ID("_Undeclared")), 0.0f);
    EXPECT_EQ(m->GetActualRenderQueue(), 2500); // a script's queue survives the rebuild

    Shading::GetGlobalProperties()->SetFloat(ID("_OnlyGlobal"), 3);
    EXPECT_EQ(m->GetFloat(ID("_OnlyGlobal")), 0.0f); // the global sheet is not consulted

    // A saved value the shader does not declare stays in the record only.
    m->GetSavedProperties().m_Floats[FastPropertyName("_Extra")] = 9;
    m->WakeUp(0);
    EXPECT_FALSE(m->HasProperty(ID("_Extra")));
    // A saved colour named like a texture's scale-offset vector overrides it
    // (when no saved texture entry sets that vector again).
    m->GetSavedProperties().m_TexEnvs.erase(FastPropertyName("_MainTex"));
    m->GetSavedProperties().m_Colors[FastPropertyName("_MainTex_ST")] = ColorRGBAf(2, 2, 0, 0);
    m->WakeUp(0);
    const Vector4f* st = m->GetProperties().FindVector(ID("_MainTex_ST"));
    // Ends the test on a null result, as the next line dereferences the pointer.
    ASSERT_TRUE(st);
    EXPECT_EQ(st->x, 2.0f);

    // The pass draws with the material's sheet.
    gl.Clear();
    // The record of GL calls was emptied just above, so the glEnable found below was made from
    // here on. It matches the "Lighting On" in the script.
    EXPECT_EQ(m->GetPassCount(), 1);
    EXPECT_TRUE(m->SetPass(0));
    EXPECT_TRUE(gl.Has(C("glEnable", GL_LIGHTING)));
}

TEST_F(MaterialTest, SavedPropertiesRoundTripAndKeepTheFirstDuplicate)
{
    Shader* shader = MakeShader(kTransparentShader);
    Material* m = Material::CreateMaterial(*shader, 0);
    made.push_back(m);
    m->SetColor(ID("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    m->SetTextureScale(ID("_MainTex"), Vector2f(2, 3));
    const Bytes bytes = WriteObject(*m);

    Material* read = Make<Material>();
    ASSERT_TRUE(ReadObject(bytes, *read));
    // Writing the material that was read must give the same bytes again, which also covers fields
    // not checked one by one.
    EXPECT_EQ(WriteObject(*read), bytes);
    EXPECT_EQ(read->GetShader(), shader);
    EXPECT_EQ(read->GetColor(ID("_Color")).b, 0.75f);
    // The saved placement round-trips; without a texture it is not applied.
    EXPECT_EQ(read->GetSavedProperties().m_TexEnvs.at(FastPropertyName("_MainTex")).m_Scale.y, 3.0f);
    EXPECT_EQ(read->GetTextureScale(ID("_MainTex")).y, 1.0f);

    // A damaged count (the colour map's, just before its one name) fails the
    // read instead of allocating from it; so does a cut-off record.
    const std::string name = "_Color";
    // A map entry starts with its name, stored as a 4-byte length and the characters, and the
    // 4-byte count of the map stands right before it. So the count begins 8 bytes before the text
    // of the name.
    Bytes::const_iterator at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    const size_t countAt = (size_t)(at - bytes.begin()) - 8;
    // Confirms that the search hit the intended place: the map holds one colour, so the low byte
    // of its count is 1.
    ASSERT_EQ(bytes[countAt], 1);
    Bytes damaged = bytes;
    // Changes the highest byte of the count, which turns 1 into 0x7F000001.
    damaged[countAt + 3] = 0x7F;
    Material* broken = Make<Material>();
    EXPECT_FALSE(ReadObject(damaged, *broken));
    Bytes cut(bytes.begin(), bytes.end() - 6);
    Material* truncated = Make<Material>();
    EXPECT_FALSE(ReadObject(cut, *truncated));
}

TEST_F(MaterialTest, InstancesPerRenderer)
{
    Shader* shader = MakeShader(kTransparentShader);
    Material* shared = Material::CreateMaterial(*shader, 0);
    made.push_back(shared);
    shared->SetName("Shared");
    Object* rendererA = Make<Shader>(); // any object stands for a renderer here
    Object* rendererB = Make<Shader>();
    Material* a = Material::GetInstantiatedMaterial(shared, rendererA, true);
    made.push_back(a);
    EXPECT_EQ(std::string(a->GetName()), "Shared (Instance)");
    // An instance already made for this renderer is returned as it is, with no second copy.
    EXPECT_EQ(Material::GetInstantiatedMaterial(a, rendererA, true), a);
    // For another renderer even an instance is copied again, and the suffix is added to a name
    // that already has one.
    Material* b = Material::GetInstantiatedMaterial(a, rendererB, true);
    made.push_back(b);
    EXPECT_EQ(std::string(b->GetName()), "Shared (Instance) (Instance)");
}

TEST_F(MaterialTest, NameMapFindsShadersAndOldNames)
{
    ScriptMapper* mapper = Make<ScriptMapper>();
    SetManagerInContext(ManagerContext::kScriptMapper, mapper);
    Shader* first = MakeShader("Shader \"Diffuse\" { SubShader { Pass { } } }");
    Shader* second = MakeShader("Shader \"Diffuse\" { SubShader { Pass { } } }");
    Shader* specular = MakeShader("Shader \"Transparent/Specular\" { SubShader { Pass { } } }");
    mapper->AddShader(first, "Diffuse");
    mapper->AddShader(second, "Diffuse");
    mapper->AddShader(specular, "Transparent/Specular");
    // Both shaders keep their entry under the same name, and the one added later wins.
    EXPECT_EQ(mapper->FindShader("Diffuse"), second); // the last visible one
    // Once the second shader is hidden by these flags, the look-up returns to the first one.
    second->SetHideFlags(13);
    EXPECT_EQ(mapper->FindShader("Diffuse"), first);
    // The old name leads to "Transparent/Specular". The bare "Glossy" below has no such link and
    // finds nothing.
    EXPECT_EQ(mapper->FindShader("Alpha/Glossy"), specular);
    EXPECT_EQ(mapper->FindShader("Glossy"), nullptr);

    // Fallbacks go through the map.
    Shader* user = MakeShader("Shader \"User\" { SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha, One Zero } } "
                              "Fallback \"Alpha/Glossy\" }");
    EXPECT_TRUE(user->IsSupported());
    EXPECT_EQ(user->GetShaderObject()->GetSubShaders().size(), 1u);

    EXPECT_TRUE(mapper->RemoveShader(*specular));
    EXPECT_EQ(mapper->FindShader("Transparent/Specular"), nullptr);
    // The mapper is destroyed in TearDown, so the context must let go of it first or it would keep
    // a dangling pointer.
    SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
}

TEST_F(MaterialTest, ReferencePassReportsUsedShadersAndTheFallback)
{
    ScriptMapper* mapper = Make<ScriptMapper>();
    SetManagerInContext(ManagerContext::kScriptMapper, mapper);
    Shader* base = MakeShader("Shader \"Base\" { SubShader { Pass { Name \"MAIN\" } } }");
    Shader* spare = MakeShader("Shader \"Spare\" { SubShader { Pass { } } }");
    mapper->AddShader(base, "Base");
    mapper->AddShader(spare, "Spare");
    Shader* user = MakeShader("Shader \"User\" { SubShader { UsePass \"Base/MAIN\" } Fallback \"Spare\" }");
    ASSERT_TRUE(user->IsSupported());

    // Returns each ID unchanged and only notes it, so the pass observes references without
    // altering them.
    struct Collect : GenerateIDFunctor
    {
        std::vector<int32_t> seen;
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            seen.push_back(id);
            return id;
        }
    } collect;
    PPtrRemapTransfer remap(0, false);
    remap.SetGenerateIDFunctor(&collect);
    user->VirtualRedirectTransfer(remap);
    // Looks for each ID anywhere in the list, so neither the order nor further references matter.
    EXPECT_NE(std::find(collect.seen.begin(), collect.seen.end(), base->GetInstanceID()), collect.seen.end());
    EXPECT_NE(std::find(collect.seen.begin(), collect.seen.end(), spare->GetInstanceID()), collect.seen.end());

    // A shader without a fallback reports none; nor does the magenta default.
    collect.seen.clear();
    base->VirtualRedirectTransfer(remap);
    EXPECT_TRUE(collect.seen.empty());
    SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
}

TEST_F(MaterialTest, DamagedMapCountFailsTheRead)
{
    // The sheet has no textures, so its bytes begin with a texture count of 0, the four bytes
    // overwritten further down.
    VexelPropertySheet saved;
    saved.m_Floats[FastPropertyName("_Glow")] = 2;
    saved.m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1, 0, 0, 1);
    Bytes bytes = WriteValue(saved);
    VexelPropertySheet back;
    bool failed = true;
    // The undamaged bytes are read first, which shows that the later failure comes from the
    // changed count. It also leaves the flag false, so a true afterwards is the second read's
    // doing.
    EXPECT_EQ(ReadValue(bytes, back, &failed), bytes.size());
    EXPECT_FALSE(failed);
    // The texture count comes first: claim far more entries than the bytes hold.
    bytes[0] = 0xFF;
    bytes[1] = 0xFF;
    bytes[2] = 0xFF;
    bytes[3] = 0x0F;
    VexelPropertySheet damaged;
    // The four bytes now read as 0x0FFFFFFF, about 268 million entries. The read must fail and
    // leave the texture map empty.
    ReadValue(bytes, damaged, &failed);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(damaged.m_TexEnvs.empty());
}
