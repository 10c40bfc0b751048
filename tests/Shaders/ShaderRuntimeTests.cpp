/*
 * Runs the shading runtime against a recorded GL: texture environments, property sheets, compiled
 * render states and extension queries. Values set on a sheet or an environment are read back
 * through the lookup functions or through PrepareStage, which turns them into the stage the device
 * gets. Compiled states are applied and the logged GL calls are searched for content and order.
 * The global property sheet, the graphics capabilities and the extension string are shared state,
 * so tests set what they need before they query. The fixture starts shading after the device and
 * shuts it down before the device goes.
 */
#include <cmath>
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderState.h"
#include "tests/GfxDevice/DeviceFixture.h"

using Shading::PropertySheet;
using Shading::TexEnv;

// Being inline, the namespace lets the tests below use ShadingTest and ID unqualified.
inline namespace shader_runtime_tests
{
    class ShadingTest : public DeviceTest
    {
    protected:
        void SetUp() override
        {
            DeviceTest::SetUp();
            Shading::InitShading();
        }
        void TearDown() override
        {
            // Teardown mirrors SetUp in reverse, so the device still exists while shading is
            // cleaned up.
            Shading::CleanupShading();
            DeviceTest::TearDown();
        }
    };

    // Looking a name up also registers it if it is new, so even the names meant to be missing get
    // a valid index; they are missing only from the sheets.
    int ID(const char* name) { return FastPropertyName(name).index; }
}

TEST(TexEnvTest, MatrixFromScaleOffsetAndRotation)
{
    TexEnv env;
    env.SetScale(2, 3);
    env.SetOffset(0.5f, 0.25f);
    const Matrix4x4f& m = env.GetMatrix();
    EXPECT_EQ(m.Get(0, 0), 2.0f);
    EXPECT_EQ(m.Get(1, 1), 3.0f);
    EXPECT_EQ(m.Get(0, 1), 0.0f);
    EXPECT_EQ(m.Get(0, 3), 0.5f);
    EXPECT_EQ(m.Get(1, 3), 0.25f);
    EXPECT_FALSE(env.IsIdentity());

    TexEnv rotated;
    rotated.SetRotation(90);
    // The cosine of a float quarter turn is a tiny nonzero number, so the expected value is
    // computed with the same formula instead of being written as 0. The sine does round to exactly
    // 1.
    const float c = cosf(90.0f / 360.0f * 2.0f * (float)M_PI);
    EXPECT_EQ(rotated.GetMatrix().Get(0, 0), c);
    EXPECT_EQ(rotated.GetMatrix().Get(1, 0), -1.0f);
    EXPECT_EQ(rotated.GetMatrix().Get(0, 1), 1.0f);
    EXPECT_EQ(rotated.GetMatrix().Get(1, 1), c);

    TexEnv nearlyOne;
    // This is a few float steps above 1, so reading back exactly 1 shows that the setter snaps
    // near-one scales and keeps the identity flag.
    nearlyOne.SetScale(1.0000005f, 1);
    EXPECT_EQ(nearlyOne.GetScaleX(), 1.0f);
    EXPECT_TRUE(nearlyOne.IsIdentity());

    TexEnv back;
    back.SetRotation(30);
    back.SetRotation(0);
    EXPECT_EQ(back.GetMatrix().Get(0, 1), 0.0f);
    EXPECT_EQ(back.GetMatrix().Get(0, 0), 1.0f);
    EXPECT_FALSE(back.IsIdentity()); // once cleared, the flag stays cleared

    TexEnv component;
    component.SetPivot(0.5f, 0.5f);
    // Scaling by 2 about a pivot of 0.5 would otherwise put 0.5 - 2 * 0.5 = -0.5 in the offset
    // column.
    component.SetScaleOffsetComponent(0, 2.0f);
    EXPECT_EQ(component.GetMatrix().Get(0, 0), 2.0f);
    EXPECT_EQ(component.GetMatrix().Get(0, 3), 0.0f); // the fast path leaves the pivot out
}

TEST(TexEnvTest, ParsedEnvironmentAndCopies)
{
    TexEnv parsed("_Rot", "white", 2, 1);
    EXPECT_EQ((unsigned)parsed.GetDefaultTexture(), 0xC0000000u);
    EXPECT_EQ(parsed.GetMatrixProperty(), FastPropertyName("_Rot").index);
    // Naming a matrix property is enough to lose the identity flag, though no scale, offset or
    // rotation was set.
    EXPECT_FALSE(parsed.IsIdentity());
    EXPECT_EQ(parsed.GetDimension(), 2);
    EXPECT_EQ(parsed.GetDeclaredDimension(), 2);
    EXPECT_EQ(parsed.GetTexGen(), 1);
    TexEnv copy(parsed);
    EXPECT_EQ(copy.GetMatrixProperty(), parsed.GetMatrixProperty());
    EXPECT_FALSE(copy.IsLinked());
}

TEST_F(ShadingTest, PrepareStageFallsBackAndAppliesUVScale)
{
    TexEnv any("", "", 5, 0);
    // The same stage is reused for the three calls, so each must overwrite what the one before
    // left, including the identity flag.
    TextureStageSetup stage;
    any.PrepareStage(7, nullptr, stage);
    EXPECT_EQ(stage.GetDimension(), 2); // "any" with nothing bound draws as 2D
    EXPECT_EQ(stage.propertyID, 7);
    EXPECT_EQ(stage.identityMatrix, 1);

    TexEnv padded;
    padded.SetRawTexture(5, 0.5f, 1.0f);
    padded.SetOffset(0.5f, 0);
    // The stage matrix is stored by columns, so element 12 is row 0 of the offset column. The
    // horizontal UV scale of 0.5 multiplies the whole row: scale 1 becomes 0.5 and offset 0.5
    // becomes 0.25.
    padded.PrepareStage(1, nullptr, stage);
    EXPECT_EQ(stage.textureID, 5);
    EXPECT_EQ(stage.identityMatrix, 0);
    EXPECT_EQ(stage.matrix[0], 0.5f);  // row 0 halved...
    EXPECT_EQ(stage.matrix[12], 0.25f);
    EXPECT_EQ(stage.matrix[5], 1.0f);  // ...row 1 kept

    // A matrix property is read from the sheet and is never the identity.
    PropertySheet sheet;
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = 9;
    sheet.SetMatrix(ID("_StageMatrix"), m);
    TexEnv withMatrix("_StageMatrix", "", 2, 0);
    withMatrix.PrepareStage(1, &sheet, stage);
    EXPECT_EQ(stage.matrix[12], 9.0f);
    EXPECT_EQ(stage.identityMatrix, 0);
}

TEST_F(ShadingTest, LookupsFallBackToGlobalBuiltinAndDefaults)
{
    PropertySheet sheet;
    PropertySheet& global = *Shading::GetGlobalProperties();
    global.SetFloat(ID("_GlobalOnly"), 3);
    global.SetVector(ID("_GlobalVec"), Vector4f(1, 2, 3, 4));
    // Both sheets hold this name with different values, so the 1 read below shows that the local
    // sheet is asked before the global one.
    sheet.SetFloat(ID("_Both"), 1);
    global.SetFloat(ID("_Both"), 2);
    EXPECT_EQ(Shading::GetFloatProperty(&sheet, ID("_GlobalOnly")), 3.0f);
    EXPECT_EQ(Shading::GetFloatProperty(&sheet, ID("_Both")), 1.0f);
    // A name found nowhere still yields a usable value: 0 for a float, a zero vector, and the
    // identity for a matrix.
    EXPECT_EQ(Shading::GetFloatProperty(&sheet, ID("_Nowhere")), 0.0f);
    EXPECT_EQ(Shading::GetFloatProperty(&sheet, -1), 0.0f);
    EXPECT_EQ(Shading::GetVectorProperty(&sheet, ID("_GlobalVec")).z, 3.0f);
    EXPECT_EQ(Shading::GetVectorProperty(&sheet, ID("_Nowhere")).w, 0.0f);
    EXPECT_EQ(Shading::GetMatrixProperty(&sheet, ID("_Nowhere")).Get(2, 2), 1.0f);

    // The fog start is stored as a vector parameter, and the float lookup reads its x component.
    device->GetBuiltinParamValues().SetVectorParam(57, 12.5f, 0, 0, 0);
    EXPECT_EQ(Shading::GetFloatProperty(&sheet, ID("vexel_FogStart")), 12.5f);

    // A 2D environment asked for as a cube map falls through to the cube default.
    EXPECT_EQ(Shading::GetTexEnvProperty(&sheet, ID("_Missing"), 4), Shading::GetDefaultTexEnv(4));
    // Started at 0 so that the -1 results can only have been written by the call, which reports a
    // missing environment instead of describing a default one.
    int dimension = 0, texGen = 0;
    Shading::GetTexEnvInfo(&sheet, ID("_Missing"), dimension, texGen);
    EXPECT_EQ(dimension, -1);
    EXPECT_EQ(texGen, -1);
}

TEST_F(ShadingTest, TextureVectorsAreMadeReusedAndCopied)
{
    PropertySheet sheet;
    const int tex = ID("_MainTex");
    sheet.SetVector(ID("_MainTex_ST"), Vector4f(4, 4, 1, 1));
    // This reference is used until the end of the test while more properties are added to the
    // sheet, so adding one must not move those already there.
    Shading::TextureProperty& p = sheet.GetOrCreateTextureProperty(tex);
    // The addresses are compared, not the values: the texture property points into the sheet's own
    // vector, so a change to either is seen through both.
    EXPECT_EQ(p.scaleOffsetValue, sheet.FindVector(ID("_MainTex_ST")));
    EXPECT_EQ(p.scaleOffsetValue->x, 4.0f); // an existing vector keeps its value
    EXPECT_EQ(sheet.FindVector(ID("_MainTex_TexelSize"))->w, 1.0f);

    // A built-in texture name points at the device's built-in texel-size vector.
    Shading::TextureProperty& white = sheet.GetOrCreateTextureProperty(ID("white"));
    EXPECT_EQ((const void*)white.texelSizeValue, (const void*)device->GetBuiltinParamValues().vectors[61]);
    EXPECT_EQ(sheet.FindVector(ID("white_TexelSize")), nullptr);

    // The environment keeps the scale as set, while the vector gets it times the UV scale: x is 2
    // * 0.5 = 1 and y is 2 * 1 = 2. The offset set further down reaches z as 0.25, without that
    // factor.
    p.texEnv->SetTextureUVScale(0.5f, 1);
    sheet.SetTextureScale(tex, 2, 2);
    EXPECT_EQ(p.texEnv->GetScaleX(), 2.0f);
    EXPECT_EQ(p.scaleOffsetValue->x, 1.0f);
    EXPECT_EQ(p.scaleOffsetValue->y, 2.0f);
    sheet.SetTextureOffset(tex, 0.25f, 0.5f);
    EXPECT_EQ(p.scaleOffsetValue->z, 0.25f);

    // A copy needs its own environment and must point its texture property at its own vectors;
    // pointers taken over as they were would still lead into the source sheet.
    PropertySheet copy(sheet);
    const Shading::TextureProperty* cp = copy.FindTextureProperty(tex);
    ASSERT_TRUE(cp);
    EXPECT_NE(cp->texEnv, p.texEnv);
    EXPECT_EQ(cp->scaleOffsetValue, copy.FindVector(ID("_MainTex_ST")));
    EXPECT_EQ(cp->scaleOffsetValue->y, 2.0f);

    // Setting one component of a vector that does not exist creates it with the others at zero.
    sheet.SetVectorComponent(ID("_Partial"), 2, 0.5f);
    const Vector4f* partial = sheet.FindVector(ID("_Partial"));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->x, 0.0f);
    EXPECT_EQ(partial->z, 0.5f);
    EXPECT_TRUE(sheet.HasProperty(tex));
    EXPECT_FALSE(sheet.HasProperty(ID("_NotHere")));
}

TEST_F(ShadingTest, GlobalTextureBindingDropsAnEarlierTransform)
{
    PropertySheet& global = *Shading::GetGlobalProperties();
    const int grab = ID("_GrabTexture");
    global.SetTextureScale(grab, 2, 2);
    global.SetTextureOffset(grab, 0.5f, 0);
    global.SetTextureRotation(grab, 30);
    TexEnv* env = global.FindTexEnv(grab);
    ASSERT_TRUE(env);
    // Without a transform in place first, the identity checks after the reset would prove nothing.
    ASSERT_FALSE(env->IsIdentity());

    SetGlobalTextureAndResetTransform(nullptr, FastPropertyName("_GrabTexture"));
    EXPECT_EQ(env, global.FindTexEnv(grab));
    // Setting values back one by one would not give this, because the setters leave the identity
    // flag cleared; the reset has to restore the flag as well.
    EXPECT_TRUE(env->IsIdentity());
    EXPECT_EQ(env->GetScaleX(), 1.0f);
    EXPECT_EQ(env->GetOffsetX(), 0.0f);
    EXPECT_EQ(env->GetRotation(), 0.0f);
    // A later placement starts from the plain binding.
    global.SetTextureOffset(grab, 0.25f, 0);
    EXPECT_EQ(env->GetScaleX(), 1.0f);
    EXPECT_EQ(env->GetRotation(), 0.0f);

    // A name never given binds nothing.
    SetGlobalTextureAndResetTransform(nullptr, FastPropertyName());
    EXPECT_EQ(global.FindTexEnv(-1), nullptr);
}

TEST_F(ShadingTest, ApplyIssuesStateInOrderAndOnlyOnce)
{
    ShaderState s;
    s.lighting = true;
    s.fogMode = 1;
    s.matDiffuse = ColorVal::Constant(1, 0, 0, 1);
    s.srcBlend = s.srcBlendAlpha = kBlendSrcAlpha;
    s.destBlend = s.destBlendAlpha = kBlendOneMinusSrcAlpha;
    s.zWrite = false;
    s.culling = kCullOff;
    // The fraction is cut off, not rounded: 1.7 becomes a depth bias of 1, where rounding would
    // give 2.
    s.offsetUnits = 1.7f;
    CompiledShaderState compiled;
    compiled.InitFromShaderState(s);
    EXPECT_EQ(compiled.rasterState->sourceState.depthBias, 1);

    gl.Clear();
    compiled.Apply(nullptr);
    const std::string all = gl.Joined();
    const size_t fog = all.find("glFog");
    const size_t lighting = all.find(C("glEnable", GL_LIGHTING));
    const size_t material = all.find("glMaterial");
    const size_t blend = all.find("glBlendFunc");
    const size_t depth = all.find("glDepthMask");
    const size_t cull = all.find(C("glDisable", GL_CULL_FACE));
    // A missing call gives npos, the largest size_t, which would pass as the later side of a
    // less-than check, so presence is asserted before order.
    ASSERT_NE(fog, std::string::npos);
    ASSERT_NE(lighting, std::string::npos);
    ASSERT_NE(material, std::string::npos);
    ASSERT_NE(blend, std::string::npos);
    ASSERT_NE(depth, std::string::npos);
    ASSERT_NE(cull, std::string::npos);
    EXPECT_LT(fog, lighting);
    EXPECT_LT(lighting, material);
    EXPECT_LT(material, blend);
    EXPECT_LT(blend, depth);
    EXPECT_LT(depth, cull);

    // A repeat sends nothing but the material colours the device re-sends
    // whenever colour material may have overwritten them.
    gl.Clear();
    compiled.Apply(nullptr);
    // Equal counts mean that each logged call is a glMaterialfv, so no other state was sent again.
    EXPECT_EQ(gl.calls.size(), gl.Count("glMaterialfv")) << gl.Joined();

    // Unlit: no material is sent; fog 0 turns fog off whatever the scene says.
    ShaderState unlit;
    unlit.fogMode = 0;
    // The scene's fog mode is made to disagree with the state's 0, so the result shows which one
    // wins. It is global and is put back at the end.
    Shading::SetGlobalFogMode(2);
    CompiledShaderState compiledUnlit;
    compiledUnlit.InitFromShaderState(unlit);
    gl.Clear();
    compiledUnlit.Apply(nullptr);
    EXPECT_EQ(gl.Count("glMaterial"), 0u);
    EXPECT_TRUE(gl.Has(C("glDisable", GL_FOG)));
    Shading::SetGlobalFogMode(0);
}

TEST_F(ShadingTest, SupportDependsOnBlendFactorsAndPrograms)
{
    struct Case { int src, dst, srcA, dstA; bool square; bool supported; };
    // The first row fails because its alpha factors differ from its colour factors. The third and
    // fourth differ only in the blend-square capability: source colour as the source factor
    // multiplies a colour by itself. The last row does the same with the destination colour.
    const Case cases[] = {
        { kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero, true, false },
        { kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendSrcAlpha, kBlendOneMinusSrcAlpha, true, true },
        { kBlendSrcColor, kBlendZero, kBlendSrcColor, kBlendZero, true, true },
        { kBlendSrcColor, kBlendZero, kBlendSrcColor, kBlendZero, false, false },
        { kBlendOne, kBlendDstColor, kBlendOne, kBlendDstColor, false, false },
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasBlendSquare = c.square;
        ShaderState s;
        s.srcBlend = c.src;
        s.destBlend = c.dst;
        s.srcBlendAlpha = c.srcA;
        s.destBlendAlpha = c.dstA;
        CompiledShaderState compiled;
        compiled.InitFromShaderState(s);
        EXPECT_EQ(compiled.IsSupported(), c.supported) << c.src << " " << c.dst << " " << c.srcA << " " << c.dstA;
    }
    CompiledShaderState failed;
    // Nothing else is set up here, so the failed program alone makes the state unsupported.
    failed.programFailed = 1;
    EXPECT_FALSE(failed.IsSupported());
}

TEST_F(ShadingTest, ExtensionQueriesCacheOnlyARealString)
{
    // Drops a string cached by an earlier query, which would otherwise answer the next line.
    ResetGLExtensionCache();
    EXPECT_FALSE(QueryGLExtension("GL_IMG_texture_npot")); // no context yet: null string
    gl.strings[GL_EXTENSIONS] = "GL_OES_texture_npot GL_IMG_texture_npot";
    EXPECT_TRUE(QueryGLExtension("GL_IMG_texture_npot"));
    // The name is the beginning of a listed one, so a plain substring search would wrongly find
    // it; the next query spans two listed names and their space, and must fail too.
    EXPECT_FALSE(QueryGLExtension("GL_OES_texture"));
    EXPECT_FALSE(QueryGLExtension("GL_OES_texture_npot GL_IMG_texture_npot"));
    EXPECT_FALSE(QueryGLExtension(""));
    gl.strings[GL_EXTENSIONS] = "GL_OTHER";
    EXPECT_TRUE(QueryGLExtension("GL_IMG_texture_npot")); // the cached string is never refreshed
    ResetGLExtensionCache();
}
