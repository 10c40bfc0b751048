/*
 * Looks up built-in shader parameters by name, resets their values, and sorts program texts into
 * recognised and unknown ones. A name leads to an index, which selects a value slot or a matrix
 * binding, and two spellings may share one index. The program cache is shared state outside any
 * object, so the test that counts misses clears it first and last. No program comes out of
 * creation here: a recognised text shows only by the absence of an error message.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>

TEST(BuiltinParamsTest, NameTablesAndAliases)
{
    std::set<std::string> names;
    for (int i = 0; i < kShaderVecNameCount; ++i)
    {
        // ASSERT rather than EXPECT, since building a std::string from a null name is undefined.
        ASSERT_NE(GetBuiltinVectorParamName(i), nullptr) << i;
        names.insert(GetBuiltinVectorParamName(i));
    }
    // A set drops duplicates, so equal sizes mean that no two indices share a name.
    EXPECT_EQ(names.size(), (size_t)kShaderVecNameCount);
    EXPECT_EQ(GetBuiltinVectorParamName(kShaderVecNameCount), nullptr);
    EXPECT_STREQ(GetBuiltinVectorParamName(60), "vexel_FogColor");
    EXPECT_STREQ(GetBuiltinVectorParamName(73), "_GUIClipTexture_TexelSize");

    struct Case { const char* name; int index; };
    const Case vectors[] = {
        { "glstate_light2_position", 6 }, { "vexel_LightPosition2", 6 }, { "glstate_light0_diffuse", 0 },
        { "glstate_light3_attenuation", 15 }, { "_Time", 48 }, { "vexel_SHC", 47 }, { "vexel_4LightAtten0", 55 },
    };
    for (const Case& c : vectors)
    {
        // Starts at -1, so a lookup that returns true without writing the index is caught.
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(c.name, &index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    // The index pointer may be null when only the existence of the name matters.
    EXPECT_TRUE(FindBuiltinVectorParam("_ScreenParams", nullptr));
    EXPECT_FALSE(FindBuiltinVectorParam("_Color", nullptr));

    // The unnumbered _World2Shadow is the same slot as number 0, and number 3 lies three further
    // on: 2 + 3 = 5.
    const Case matrices[] = { { "vexel_World2Shadow0", 2 }, { "_World2Shadow", 2 }, { "vexel_World2Shadow3", 5 }, { "_LightMatrix0", 11 } };
    for (const Case& c : matrices)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinMatrixParam(c.name, &index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    EXPECT_FALSE(FindBuiltinMatrixParam("_Object2World", nullptr));
    int tex = -1;
    EXPECT_TRUE(FindBuiltinTextureParam("greyscaleRamp", &tex));
    EXPECT_EQ(tex, 6);
    EXPECT_FALSE(FindBuiltinTextureParam("_MainTex", nullptr));

    BuiltinMatrixBindings bindings;
    // _Object2World is refused by the lookup above yet accepted here, and _World2Shadow the other
    // way round: per-instance bindings and the matrix table are separate sets of names.
    EXPECT_TRUE(SetBuiltinMatrixBinding(bindings, "_Object2World", 3, 4, 4));
    EXPECT_EQ(bindings.bindings[kShaderInstanceMatM].paramIndex, 3);
    EXPECT_TRUE(SetBuiltinMatrixBinding(bindings, "glstate_matrix_texture7", 9, 4, 3));
    EXPECT_EQ(bindings.bindings[14].cols, 3);
    EXPECT_FALSE(SetBuiltinMatrixBinding(bindings, "_World2Shadow", 0, 4, 4));
    // -1 marks a binding that no parameter uses.
    EXPECT_EQ(bindings.bindings[kShaderInstanceMatMVP].paramIndex, -1);
}

TEST(BuiltinParamsTest, ValuesResetWithLightsOffOrigin)
{
    BuiltinShaderParamValues values;
    values.SetVectorParam(kShaderVecLightPosition0 + 2, 5, 5, 5, 5);
    values.SetVectorParam(kShaderVecFogColor, 1, 1, 1, 1);
    // Reset gives the light positions an x of 1, while the fog colour and the light matrix start
    // from zero.
    values.Reset();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values.GetVectorParam(kShaderVecLightPosition0 + i)[0], 1.0F);
    EXPECT_EQ(values.GetVectorParam(kShaderVecLightPosition0 + 2)[1], 0.0F);
    EXPECT_EQ(values.GetVectorParam(kShaderVecFogColor)[0], 0.0F);
    EXPECT_EQ(values.GetMatrixParam(kShaderMatLightMatrix0)[0], 0.0F);
}

TEST(GpuProgramTest, ProgramTextsAreRecognisedAndReported)
{
    ClearGpuProgramCache();
    struct Case { std::string text; bool unknown; const char* error; };
    // An unknown text is quoted by its first ten characters, so the 25-letter one is cut after j,
    // while the seven of !!ARBvp fit whole. The !!error text is unknown too but adds no message.
    const Case cases[] = {
        { "3.0-!!ARBvp1.0\nMOV", false, nullptr },
        { "!!ARBfp1.0 x", false, nullptr },
        { "!!GLES void main(){}", false, nullptr },
        { "!!ATIfs1.0 old", false, nullptr },
        { "agal_ps ...", false, nullptr },
        { "!!ARBvp", true, "Unrecognized program string: !!ARBvp ..." },
        { "abcdefghijklmnopqrstuvwxy", true, "Unrecognized program string: abcdefghij ..." },
        { "", true, "Empty program string" },
        { "!!error", true, nullptr },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsUnknownGpuProgramText(c.text), c.unknown) << c.text;
        ShaderErrors errors;
        EXPECT_EQ(CreateGpuProgram(c.text, errors), nullptr);
        if (c.error)
        {
            // ASSERT keeps the begin() dereferences below from running on an empty list.
            ASSERT_EQ(errors.size(), 1u) << c.text;
            EXPECT_EQ(errors.GetErrors().begin()->message, c.error);
            EXPECT_EQ(errors.GetErrors().begin()->line, -1);
        }
        else
            EXPECT_TRUE(errors.empty()) << c.text;
    }
    GpuProgramCacheStats stats = GetGpuProgramCacheStats();
    // Nine different texts, each created once, make nine misses, and their null results are stored
    // as entries too.
    EXPECT_EQ(stats.misses, 9);
    EXPECT_EQ(stats.entries, 9);
    // The same text again is a cached (null) entry: reported once only.
    ShaderErrors again;
    EXPECT_EQ(CreateGpuProgram("", again), nullptr);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(GetGpuProgramCacheStats().misses, 9);
    EXPECT_FALSE(GpuProgramsSupported());
    ClearGpuProgramCache();
}

TEST(GpuProgramTest, ParametersAndBuiltinBindings)
{
    GpuProgramParameters params;
    params.AddVectorParam(0, 4, "_Color");
    params.AddMatrixParam(1, "glstate_matrix_mvp", 4, 4);
    params.AddMatrixParam(2, "_Projector", 4, 4);
    params.AddTextureParam(3, "_MainTex", 2);
    EXPECT_EQ(params.GetVectorParams().size(), 1u);
    EXPECT_EQ(params.GetMatrixParams().size(), 1u); // the state matrix became a binding
    EXPECT_EQ(params.GetBuiltinMatrixBindings().bindings[kShaderInstanceMatMVP].paramIndex, 1);
    EXPECT_EQ(params.GetValuesSize(), 16 + 64 + 80);
    EXPECT_EQ(params.GetVectorParams()[0].nameID, PropertyNameToID("_Color"));
    EXPECT_NE(params.GetTextureParams()[0].nameID, params.GetVectorParams()[0].nameID);
}
