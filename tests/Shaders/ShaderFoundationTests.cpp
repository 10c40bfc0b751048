/*
 * Checks the lookup tables and small value types that shader parsing rests on: property names,
 * keywords, tags, vertex channels, the error list and the default render state. The first three
 * hand out numbers through static calls, so what one test registers is still there for the next.
 * Tests that expect exact numbers therefore depend on order, and the keyword and tag tests call
 * Cleanup to restart the numbering. The channel test passes an error list to Bind and reads the
 * rejection back from it.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderChannels.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderState.h"

TEST(FastPropertyNameTest, BuiltinNamesCarryTheirKindAndSlot)
{
    struct Case { const char* name; unsigned id; const char* readBack; };
    // The first two rows reach one id by different spellings and read back the same text, so an id
    // does not remember which alias was used.
    const Case cases[] = {
        { "glstate_light2_attenuation", 0x4000000Eu, "vexel_LightAtten2" },
        { "vexel_LightAtten2", 0x4000000Eu, "vexel_LightAtten2" },
        { "glstate_light0_diffuse", 0x40000000u, "vexel_LightColor0" },
        { "vexel_World2Shadow0", 0x80000002u, "_World2Shadow" },
        { "white", 0xC0000000u, "white" },
        { "vexel_LightmapInd", 0xC000000Au, "vexel_LightmapInd" },
    };
    for (const Case& c : cases)
    {
        FastPropertyName n(c.name);
        // Compared as unsigned because ids such as 0x80000002 have the top bit set and would be
        // negative in a signed int.
        EXPECT_EQ((unsigned)n.index, c.id) << c.name;
        EXPECT_STREQ(FastPropertyName::GetName(n.index), c.readBack) << c.name;
    }
}

TEST(FastPropertyNameTest, OrdinaryNamesAreNumberedOnceAndCaseMatters)
{
    FastPropertyName a("_FoundationTestTex");
    FastPropertyName again("_FoundationTestTex");
    FastPropertyName other("_foundationtesttex");
    // The exact offsets below hold only if these names are new to the process: with a at N, the
    // lowercase name gets N+1 and the empty one N+2.
    FastPropertyName empty("");
    EXPECT_EQ(a.index, again.index);
    EXPECT_NE(a.index, other.index);
    EXPECT_LT((unsigned)a.index, 0x40000000u);
    EXPECT_EQ(other.index, a.index + 1); // a repeat does not advance the counter
    EXPECT_EQ(empty.index, a.index + 2);  // the empty string is an ordinary name
    EXPECT_STREQ(FastPropertyName::GetName(other.index), "_foundationtesttex");
    EXPECT_STREQ(FastPropertyName::GetName(-1), "<noninit>");
    // This value lies in the ordinary range, below 0x40000000, but was not handed out, so it reads
    // back like -1.
    EXPECT_STREQ(FastPropertyName::GetName(0x3FFFFFF0), "<noninit>");
}

TEST(FastPropertyNameTest, TwoThreadsRegisteringTheSameNamesAgree)
{
    // Each thread fills its own vector, so the name table is the only thing the two compete for.
    std::vector<int> first(200), second(200);
    auto work = [](std::vector<int>* out) {
        for (int i = 0; i < (int)out->size(); ++i)
        {
            std::string name = "_Threaded" + std::to_string(i);
            (*out)[i] = FastPropertyName(name.c_str()).index;
        }
    };
    std::thread a(work, &first), b(work, &second);
    // Both joins must come before the comparison, which reads what the threads wrote.
    a.join();
    b.join();
    EXPECT_EQ(first, second);
}

TEST(ShaderKeywordsTest, FixedKeywordsThenNewOnesUntilTheCap)
{
    EXPECT_EQ(ShaderKeywords::GetIndex("SPOT"), 0);
    EXPECT_EQ(ShaderKeywords::GetIndex("SOFTPARTICLES_ON"), 15);
    EXPECT_EQ(ShaderKeywords::GetIndex("shadows_screen"), 16); // case matters: a new keyword
    // Indices 17 to 30 take the last free places; from then on an unknown keyword gets 31, which
    // different names can share.
    for (int i = 17; i < 31; ++i)
        EXPECT_EQ(ShaderKeywords::GetIndex("KW" + std::to_string(i)), i);
    EXPECT_EQ(ShaderKeywords::GetIndex("ONE_TOO_MANY"), 31);
    EXPECT_EQ(ShaderKeywords::GetIndex("ANOTHER_TOO_MANY"), 31);
    EXPECT_EQ(ShaderKeywords::GetIndex("KW20"), 20);
    ShaderKeywords::Cleanup();
    EXPECT_EQ(ShaderKeywords::GetIndex("ONE_TOO_MANY"), 16); // was never remembered
    ShaderKeywords::Cleanup();
}

TEST(ShaderTagsTest, TagsIgnoreCaseAndKeepTheFirstText)
{
    // Starting empty matters because the first spelling is the one kept: an earlier "Queue" would
    // change the text read back below.
    ShaderTags::Cleanup();
    ShaderTagID queue = ShaderTags::GetID("queue");
    EXPECT_EQ(ShaderTags::GetID("QUEUE"), queue);
    EXPECT_EQ(ShaderTags::GetName(queue), "queue");
    EXPECT_EQ(ShaderTags::GetID("TRUE"), ShaderTags::GetID("true"));
    EXPECT_EQ(ShaderTags::GetName(12345), "<unknown tag>");
    ShaderTags::Cleanup();
    EXPECT_EQ(ShaderTags::GetID("Other"), 0); // numbering restarts
}

TEST(ShaderChannelsTest, NamesAndBindingRules)
{
    EXPECT_EQ(GetShaderChannelFromName("texcoord1"), 4);
    EXPECT_EQ(GetShaderChannelFromName("Vertex"), 0);
    EXPECT_EQ(GetShaderChannelFromName("Position"), -1);

    ShaderErrors errors;
    ParserBindChannels b;
    EXPECT_TRUE(b.Bind(0, 1, true, &errors));
    EXPECT_TRUE(b.Bind(3, 5, true, &errors));
    // The refused pair must leave both masks alone, so bit 2 is absent from the target mask and
    // bit 1 from the source mask.
    EXPECT_FALSE(b.Bind(1, 2, true, &errors));
    // An unlisted name binds as -1: the target bit only, no channel bit.
    EXPECT_TRUE(b.Bind(-1, 16, true, &errors));
    EXPECT_EQ(b.sourceForTarget[16], -1);
    EXPECT_EQ(b.targetMask, (1u << 1) | (1u << 5) | (1u << 16));
    EXPECT_EQ(b.sourceMask, (1u << 0) | (1u << 3));
    // Stops the test here if the list is empty, since the next lines dereference begin().
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.GetErrors().begin()->message, "Invalid channel binding (1 to 2)");
    EXPECT_EQ(errors.GetErrors().begin()->line, 0);
}

TEST(ShaderErrorsTest, OrderedByLineThenMessageWithoutDuplicates)
{
    ShaderErrors e;
    e.AddShaderError("b", 3, false);
    e.AddShaderError("a", 3, true);
    e.AddShaderError("z", -1, true);
    e.AddShaderError("b", 3, false);
    ASSERT_EQ(e.size(), 3u);
    std::vector<std::string> order;
    for (const ShaderErrors::ShaderError& r : e.GetErrors())
        order.push_back(r.message);
    EXPECT_EQ(order, (std::vector<std::string>{ "z", "a", "b" }));
    EXPECT_TRUE(e.HasErrors());
    ShaderErrors warnings;
    warnings.AddShaderError("w", 0, true);
    EXPECT_FALSE(warnings.HasErrors());
}

TEST(ShaderStateTest, RootDefaultsFollowTheRenderSettingsFog)
{
    ShaderState s;
    EXPECT_EQ(s.zTest, kFuncLEqual);
    EXPECT_EQ(s.culling, kCullBack);
    EXPECT_TRUE(s.zWrite);
    EXPECT_EQ(s.colorMask, 15);
    EXPECT_EQ(s.fogMode, -1);
    // The fog values hold a property index instead of a constant, so they can follow the scene.
    EXPECT_EQ(s.fogStart.name, FastPropertyName("vexel_FogStart").index);
    EXPECT_EQ(s.fogColor.name, FastPropertyName("vexel_FogColor").index);
    EXPECT_EQ(s.color.w.val, 1.0f);
}
