/*
 * Drives texture stages through the device and compares the GL calls that get recorded. A packed
 * colour word and alpha word per stage become a fixed sequence of texture-environment calls, and a
 * set of stages is created, applied and deleted as a unit. Below the sets, each texture unit
 * remembers what it was last given; many of the tests turn on when that record suppresses a call
 * and when it must be dropped. Later tests look at the same record for binds, mip bias and texture
 * matrices. State carries over between the steps of a test, so their order matters.
 */
#include "tests/GfxDevice/DeviceFixture.h"
#include <cmath>

namespace
{
// Keeps the calls in order. The prefix covers glTexEnvi, glTexEnvf and glTexEnvfv, while binds,
// enables and matrix calls drop out.
std::vector<std::string> CombinerCalls(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.rfind("glTexEnv", 0) == 0)
            out.push_back(c);
    return out;
}

std::string Env(GLenum pname, GLint value)
{
    return C("glTexEnvi", GL_TEXTURE_ENV, pname, value);
}

TextureStage Stage(int texture, uint32_t color, uint32_t alpha)
{
    TextureStage s;
    s.binding.Set(texture, kTexDim2D, 0, true, nullptr, 0.0F);
    s.colorCombiner = color;
    s.alphaCombiner = alpha;
    return s;
}
}

class CombinerTest : public DeviceTest
{
protected:
    // Applies one stage on unit 0 and returns the texture-environment calls.
    std::vector<std::string> Apply(uint32_t color, uint32_t alpha)
    {
        TextureStage stage = Stage(1, color, alpha);
        TextureCombiners* set = device->CreateTextureCombiners(1, &stage, nullptr, false, false);
        EXPECT_NE(set, nullptr);
        // Forgets what the unit was last given, so a word equal to the previous case's is still
        // sent in full. The recording is cleared after this, which leaves just the calls made from
        // here on.
        device->InvalidateState();
        gl.Clear();
        device->SetTextureCombiners(set, nullptr);
        // The set keeps a pointer to the local stage, so it has to go before this function
        // returns.
        device->DeleteTextureCombiners(set);
        return CombinerCalls(gl.calls);
    }
};

TEST_F(CombinerTest, CombinerWordsBecomeTextureEnvironmentCalls)
{
    const uint32_t replaceAlpha = MakeCombinerWord(kCombReplace, kCombSrcTexture, kCombOpSrcColor, kCombSrcPrevious, kCombOpSrcColor);
    struct Case { const char* what; uint32_t color; uint32_t alpha; std::vector<std::string> expected; };
    // A list holds the colour half, then the alpha half; a half runs mode, combine function,
    // source and operand pairs, then scale. The alpha half reads no colour, so kCombOpSrcColor is
    // sent there as GL_SRC_ALPHA and kCombOpOneMinusSrcColor as GL_ONE_MINUS_SRC_ALPHA. The last
    // argument of MakeCombinerWord is the scale, 1 when left out. The dot3 row has no alpha half,
    // because GL_DOT3_RGBA writes its result to alpha too.
    const Case cases[] = {
        { "modulate texture by previous, x2",
          MakeCombinerWord(kCombModulate, kCombSrcTexture, kCombOpSrcColor, kCombSrcPrevious, kCombOpSrcColor, 2), replaceAlpha,
          { Env(GL_TEXTURE_ENV_MODE, GL_COMBINE), Env(GL_COMBINE_RGB, GL_MODULATE),
            Env(GL_SRC0_RGB, GL_TEXTURE), Env(GL_OPERAND0_RGB, GL_SRC_COLOR),
            Env(GL_SRC1_RGB, GL_PREVIOUS), Env(GL_OPERAND1_RGB, GL_SRC_COLOR),
            C("glTexEnvf", GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0F),
            Env(GL_TEXTURE_ENV_MODE, GL_COMBINE), Env(GL_COMBINE_ALPHA, GL_REPLACE),
            Env(GL_SRC0_ALPHA, GL_TEXTURE), Env(GL_OPERAND0_ALPHA, GL_SRC_ALPHA), // operand 0 made odd
            Env(GL_SRC1_ALPHA, GL_PREVIOUS), Env(GL_OPERAND1_ALPHA, GL_SRC_ALPHA),
            C("glTexEnvf", GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0F) } },
        { "add constant (one minus alpha) to primary colour",
          MakeCombinerWord(kCombAdd, kCombSrcConstant, kCombOpOneMinusSrcAlpha, kCombSrcPrimaryColor, kCombOpOneMinusSrcColor, 4),
          MakeCombinerWord(kCombSubtract, kCombSrcPrimaryColor, kCombOpOneMinusSrcColor, kCombSrcConstant, kCombOpSrcColor),
          { Env(GL_TEXTURE_ENV_MODE, GL_COMBINE), Env(GL_COMBINE_RGB, GL_ADD),
            Env(GL_SRC0_RGB, GL_CONSTANT), Env(GL_OPERAND0_RGB, GL_ONE_MINUS_SRC_ALPHA),
            Env(GL_SRC1_RGB, GL_PRIMARY_COLOR), Env(GL_OPERAND1_RGB, GL_ONE_MINUS_SRC_COLOR),
            C("glTexEnvf", GL_TEXTURE_ENV, GL_RGB_SCALE, 4.0F),
            Env(GL_TEXTURE_ENV_MODE, GL_COMBINE), Env(GL_COMBINE_ALPHA, GL_SUBTRACT),
            Env(GL_SRC0_ALPHA, GL_PRIMARY_COLOR), Env(GL_OPERAND0_ALPHA, GL_ONE_MINUS_SRC_ALPHA),
            Env(GL_SRC1_ALPHA, GL_CONSTANT), Env(GL_OPERAND1_ALPHA, GL_SRC_ALPHA),
            C("glTexEnvf", GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0F) } },
        { "lerp texture and previous by primary alpha",
          MakeLerpCombinerWord(kCombSrcTexture, kCombOpSrcColor, kCombSrcPrevious, kCombOpSrcColor, kCombSrcPrimaryColor, kCombOpSrcColor),
          MakeLerpCombinerWord(kCombSrcTexture, kCombOpSrcAlpha, kCombSrcPrevious, kCombOpSrcAlpha, kCombSrcConstant, kCombOpOneMinusSrcColor),
          { Env(GL_TEXTURE_ENV_MODE, GL_COMBINE), Env(GL_COMBINE_RGB, GL_INTERPOLATE),
            Env(GL_SRC0_RGB, GL_TEXTURE), Env(GL_OPERAND0_RGB, GL_SRC_COLOR),
            Env(GL_SRC1_RGB, GL_PREVIOUS), Env(GL_OPERAND1_RGB, GL_SRC_COLOR),
            Env(GL_SRC2_RGB, GL_PRIMARY_COLOR), Env(GL_OPERAND2_RGB, GL_SRC_ALPHA), // interpolation operand made odd
            C("glTexEnvf", GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0F),
            Env(GL_TEXTURE_ENV_MODE, GL_COMBINE), Env(GL_COMBINE_ALPHA, GL_INTERPOLATE),
            Env(GL_SRC0_ALPHA, GL_TEXTURE), Env(GL_OPERAND0_ALPHA, GL_SRC_ALPHA),
            Env(GL_SRC1_ALPHA, GL_PREVIOUS), Env(GL_OPERAND1_ALPHA, GL_SRC_ALPHA),
            Env(GL_SRC2_ALPHA, GL_CONSTANT), Env(GL_OPERAND2_ALPHA, GL_ONE_MINUS_SRC_ALPHA),
            C("glTexEnvf", GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0F) } },
        { "dot3 RGBA: the alpha word is remembered, not sent",
          MakeCombinerWord(kCombDot3RGBA, kCombSrcTexture, kCombOpSrcColor, kCombSrcPrimaryColor, kCombOpSrcColor), replaceAlpha,
          { Env(GL_TEXTURE_ENV_MODE, GL_COMBINE), Env(GL_COMBINE_RGB, GL_DOT3_RGBA),
            Env(GL_SRC0_RGB, GL_TEXTURE), Env(GL_OPERAND0_RGB, GL_SRC_COLOR),
            Env(GL_SRC1_RGB, GL_PRIMARY_COLOR), Env(GL_OPERAND1_RGB, GL_SRC_COLOR),
            C("glTexEnvf", GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0F) } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Apply(c.color, c.alpha), c.expected) << c.what;

    // After a dot3 colour word the unit records the alpha word, so the same
    // pair again sends nothing.
    TextureStage stage = Stage(1, cases[3].color, cases[3].alpha);
    TextureCombiners* set = device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    device->SetTextureCombiners(set, nullptr);
    gl.Clear();
    TextureStage other = stage; // a different set with equal words
    TextureCombiners* set2 = device->CreateTextureCombiners(1, &other, nullptr, false, false);
    // This set is another object with another stage array, so it is the comparison of words in the
    // unit that keeps this quiet, not a check for the same set.
    device->SetTextureCombiners(set2, nullptr);
    EXPECT_TRUE(CombinerCalls(gl.calls).empty());
    // The unit records the alpha word although GL never received it; otherwise the words would
    // look different at the next apply and be sent again.
    EXPECT_EQ(device->GetState().textures[0].alphaCombiner, (int)cases[3].alpha);
    device->DeleteTextureCombiners(set);
    device->DeleteTextureCombiners(set2);
    // Deleting also sets the caller's pointer to null.
    EXPECT_EQ(set, nullptr);
}

TEST_F(CombinerTest, CreationRefusals)
{
    TextureStage stages[3] = { Stage(1, 0, 0), Stage(2, 0, 0), Stage(3, 0, 0) };
    EXPECT_EQ(device->CreateTextureCombiners(3, stages, nullptr, false, false), nullptr); // 3 stages on 2 units
    TextureCombiners* two = device->CreateTextureCombiners(2, stages, nullptr, false, false);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->count, 2);
    // The set refers to the caller's array and does not copy it, so the array must outlive the
    // set.
    EXPECT_EQ(two->stages, stages);
    device->DeleteTextureCombiners(two);

    // One stage fits the two units, so this refusal comes from the colour word, and the next two
    // from the texture dimension.
    TextureStage bad = Stage(1, kCombinerLerpBit | (1u << 13), 0);
    EXPECT_EQ(device->CreateTextureCombiners(1, &bad, nullptr, false, false), nullptr);
    TextureStage cube = Stage(1, 0, 0);
    cube.binding.Set(1, kTexDimCUBE, 0, true, nullptr, 0.0F);
    EXPECT_EQ(device->CreateTextureCombiners(1, &cube, nullptr, false, false), nullptr);
    TextureStage volume = Stage(1, 0, 0);
    volume.binding.Set(1, kTexDim3D, 0, true, nullptr, 0.0F);
    EXPECT_EQ(device->CreateTextureCombiners(1, &volume, nullptr, false, false), nullptr);
}

TEST_F(CombinerTest, FewerStagesDisableTheRestAndInsideRenderLoopSkipsRepeats)
{
    TextureStage stages[2] = { Stage(1, 0, 0), Stage(2, 0, 0) };
    // Generation from the object position on unit 1 sets bit 1 of the mask, hence the value 2
    // below.
    stages[1].texGen = kTexGenObject;
    TextureCombiners* two = device->CreateTextureCombiners(2, stages, nullptr, false, false);
    TextureCombiners* one = device->CreateTextureCombiners(1, stages, nullptr, false, false);
    device->SetTextureCombiners(two, nullptr);
    EXPECT_TRUE(device->UnitUsesPositionTexGen(1));
    EXPECT_EQ(device->GetPositionTexGenMask(), 2u);
    gl.Clear();
    device->SetTextureCombiners(one, nullptr);
    // Going from two stages to one, unit 1 has to be switched off explicitly, or it would go on
    // texturing the next draw. The last call makes unit 0 active again.
    EXPECT_TRUE(gl.Has(C("glActiveTexture", GL_TEXTURE1)));
    EXPECT_TRUE(gl.Has(C("glDisable", GL_TEXTURE_2D)));
    EXPECT_EQ(gl.calls.back(), C("glActiveTexture", GL_TEXTURE0));
    EXPECT_FALSE(device->GetState().textures[1].enabled);
    EXPECT_EQ(device->GetPositionTexGenMask(), 0u);

    SetInsideRenderLoop(true);
    device->SetTextureCombiners(two, nullptr);
    gl.Clear();
    device->SetTextureCombiners(two, nullptr);
    EXPECT_TRUE(gl.calls.empty()) << gl.Joined();
    // Dropping the remembered set makes the next apply walk its stages again: both find their
    // texture already bound and add a redundant bind, hence at least 2.
    device->InvalidateTextureCombinersCache();
    device->SetTextureCombiners(two, nullptr);
    // Same state, so the units only count redundant binds, but the set was walked.
    EXPECT_GE(device->GetStats().redundantChanges[GfxDeviceStats::kStatTextureBinds], 2);
    // The flag lives outside the device and TearDown does not reset it, so it would carry over
    // into later tests.
    SetInsideRenderLoop(false);
    device->DeleteTextureCombiners(one);
    device->DeleteTextureCombiners(two);
}

TEST_F(CombinerTest, ConstantColourIsSentForItsStage)
{
    TextureStage stage = Stage(4, 0, 0);
    stage.hasConstantColor = true;
    stage.constantColor[0] = 0.25F;
    stage.constantColor[1] = 0.5F;
    stage.constantColor[2] = 0.75F;
    stage.constantColor[3] = 1.0F;
    TextureCombiners* set = device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    device->SetTextureCombiners(set, nullptr);
    EXPECT_TRUE(gl.Has(C("glTexEnvfv", GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, FloatArg{ 0.25F, 0.5F, 0.75F, 1.0F })));
    device->DeleteTextureCombiners(set);
}

TEST_F(DeviceTest, TextureBindsAreCountedAndDeletionResetsUnits)
{
    device->SetTexture(0, 9, kTexDim2D);
    device->SetTexture(0, 9, kTexDim2D);
    EXPECT_EQ(device->GetStats().stateChanges[GfxDeviceStats::kStatTextureBinds], 1);
    EXPECT_EQ(device->GetStats().redundantChanges[GfxDeviceStats::kStatTextureBinds], 1);
    EXPECT_EQ(gl.Count("glBindTexture"), 1u);

    // The fixture gives two units, so a third is added to hold the same texture with an unused
    // unit in between. TearDown restores the capabilities.
    gGraphicsCaps.maxTexUnits = 3;
    device->SetTexture(2, 9, kTexDim2D);
    gl.Clear();
    device->DeleteTexture(9);
    // One GL call: the unit records are reset without touching GL.
    ASSERT_EQ(gl.calls.size(), 1u);
    EXPECT_EQ(gl.Count("glDeleteTextures(1,"), 1u);
    EXPECT_EQ(device->GetState().textures[0].texture, -1);
    EXPECT_EQ(device->GetState().textures[2].texture, -1);
    gl.Clear();
    // Number 9 may be handed out again for a new texture. If the units still recorded 9, both
    // binds would be skipped as redundant and the new texture would stay unbound.
    device->SetTexture(0, 9, kTexDim2D);
    device->SetTexture(2, 9, kTexDim2D);
    EXPECT_EQ(gl.Count("glBindTexture"), 2u);
}

TEST_F(DeviceTest, MipBiasIsCachedWithOrWithoutTheExtension)
{
    device->SetTexture(0, 1, kTexDim2D);
    gl.Clear();
    gGraphicsCaps.hasMipLevelBias = false;
    // Without the extension the bias is recorded but not sent. That record still counts once the
    // extension is on, so the third -0.5 is silent and the first 0.5 makes the one call.
    device->SetTextureBias(0, -0.5F);
    device->SetTextureBias(0, -0.5F);
    EXPECT_TRUE(gl.calls.empty());
    gGraphicsCaps.hasMipLevelBias = true;
    device->SetTextureBias(0, -0.5F); // already cached
    device->SetTextureBias(0, 0.5F);
    device->SetTextureBias(0, 0.5F);
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glTexEnvf", GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0.5F) }));
}

TEST_F(DeviceTest, TextureMatricesLoadOnlyWhenNeeded)
{
    device->SetTexture(0, 1, kTexDim2D);
    device->SetTextureTransform(0, kTexDim2D, kTexGenDisabled, true, nullptr);
    gl.Clear();
    device->ApplyTextureMatrices();
    EXPECT_TRUE(gl.Has(C("glLoadIdentity")));
    gl.Clear();
    // The unit now remembers that it holds the identity, so the second apply has nothing to do.
    device->ApplyTextureMatrices();
    EXPECT_TRUE(gl.calls.empty()) << gl.Joined(); // nothing to load, and the modelview is still selected

    // Stored by columns: scale 2 in x and y, and a shift of 0.5 in x at element 12.
    float m[16] = { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.5F, 0, 0, 1 };
    device->SetTextureTransform(0, kTexDim2D, kTexGenDisabled, false, m);
    gl.Clear();
    device->ApplyTextureMatrices();
    EXPECT_TRUE(gl.Has(C("glLoadMatrixf", FloatArg{ 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.5F, 0, 0, 1 })));

    device->SetTextureTransform(0, kTexDim2D, kTexGenCubeReflect, true, nullptr);
    gl.Clear();
    device->ApplyTextureMatrices();
    // An unsupported mode is reported and falls back to the identity, which also replaces the
    // matrix loaded just above.
    EXPECT_TRUE(gl.Has(C("glLoadIdentity")));
    EXPECT_TRUE(log.Contains("TexGen cube modes are not supported by OpenGLES!"));

    // A unit bound straight after invalidation has no generation mode yet:
    // it gets its identity matrix, and no error.
    device->InvalidateState();
    device->SetTexture(0, 1, kTexDim2D);
    const size_t errorsBefore = log.Count();
    gl.Clear();
    device->ApplyTextureMatrices();
    EXPECT_TRUE(gl.Has(C("glLoadIdentity")));
    EXPECT_EQ(log.Count(), errorsBefore);
}

TEST_F(DeviceTest, SphereMapTexGenCancelsUniformWorldScale)
{
    device->SetTexture(0, 1, kTexDim2D);
    // The identity flag is true, yet a matrix is loaded below: sphere mapping builds its own from
    // the world matrix.
    device->SetTextureTransform(0, kTexDim2D, kTexGenSphereMap, true, nullptr);
    EXPECT_TRUE(device->UnitUsesNormalTexGen(0));
    EXPECT_TRUE(device->UsesNormalTexGen());

    auto loadedMatrix = [&](float scale) {
        const float c = std::cos(0.5F), s = std::sin(0.5F);
        float world[16] = { c * scale, s * scale, 0, 0, -s * scale, c * scale, 0, 0, 0, 0, scale, 0, 3, 4, 5, 1 };
        device->SetWorldMatrix(world);
        // Setting the world matrix can load the modelview through the same glLoadMatrixf, so the
        // recording is cleared after it and the first match is the texture matrix.
        gl.Clear();
        device->ApplyTextureMatrices();
        for (const std::string& call : gl.calls)
            if (call.rfind("glLoadMatrixf", 0) == 0)
                return call;
        return std::string();
    };
    const std::string one = loadedMatrix(1.0F);
    EXPECT_FALSE(one.empty());
    // Doubling is exact in binary floating point, so the texts can be compared directly. If the
    // scale were not taken out, the transformed normals would double in length, and the texture
    // coordinates with them.
    EXPECT_EQ(loadedMatrix(2.0F), one);
    EXPECT_EQ(loadedMatrix(1.0F), one); // applied every time: never "identity loaded"
}
