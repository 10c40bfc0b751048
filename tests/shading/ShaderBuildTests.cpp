/*
 * Compiles small shader texts into runtime shader objects and checks the result: queues, light
 * modes, render paths, pass support, fallbacks and the device calls a pass makes. The fixture
 * brings up the test device, then the shading module, and takes them down in the opposite order.
 * Compile leaves its messages in the fixture's error list, which Errors turns into comparable
 * text, while complaints about queue names and light modes are looked for in the log. A test that
 * needs another shader by name installs a lookup function, which would outlast the test body and
 * so is removed at teardown.
 */
#include <memory>
#include <string>
#include "External/shading/ShaderBuild.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "tests/GfxDevice/DeviceFixture.h"

using namespace Shading;

namespace
{
    class ShaderBuildTest : public DeviceTest
    {
    protected:
        void SetUp() override
        {
            DeviceTest::SetUp();
            // Set ahead of InitShading, so the capability is already in place when shading starts
            // up.
            gGraphicsCaps.hasBlendSquare = true;
            InitShading();
        }
        void TearDown() override
        {
            // FallbacksAndUsePass installs a lookup that reads a pointer to a shader owned by that
            // test. Left in place, it would hand later tests a dangling pointer.
            SetShaderLookup(nullptr);
            CleanupShading();
            DeviceTest::TearDown();
        }

        // Returns the owner of the built shader, or null when no subshader could be used. The list
        // is emptied first, so a following Errors() covers this call alone even when a test
        // compiles several texts.
        std::unique_ptr<IntShader> Compile(const std::string& text)
        {
            ParserShader* parsed = nullptr;
            errors.Clear();
            IntShader* shader = CompileShader(text.data(), text.size(), parsed, errors);
            // The parse result goes away before PostLoadSetup runs, so the runtime shader must not
            // keep pointers into it. Deleting is harmless when nothing was parsed, as the pointer
            // starts out null.
            delete parsed;
            if (shader)
                shader->PostLoadSetup();
            return std::unique_ptr<IntShader>(shader);
        }

        // Gives one text line per entry: line number, W or E, then the message, as in "0 W can't
        // fallback to the same shader name 'Me'". An empty result means the last Compile reported
        // nothing.
        std::string Errors() const
        {
            std::string out;
            for (const ShaderErrors::ShaderError& e : errors.GetErrors())
                out += std::to_string(e.line) + (e.isWarning ? " W " : " E ") + e.message + "\n";
            return out;
        }

        ShaderErrors errors;
    };

    // Subshaders whose passes carry the given light modes ("" = no tag).
    std::string WithLightModes(const std::vector<std::vector<std::string>>& subshaders, const char* extra = "")
    {
        // The outer vector makes the subshaders and the inner one their passes: { { "ForwardBase"
        // }, { "Vertex" } } gives two subshaders of one pass each. The extra text lands in each
        // pass after its tag.
        std::string text = "Shader \"Modes\" {";
        for (const auto& passes : subshaders)
        {
            text += " SubShader {";
            for (const std::string& mode : passes)
            {
                text += " Pass {";
                if (!mode.empty())
                    text += " Tags { \"LightMode\" = \"" + mode + "\" }";
                text += extra;
                text += " }";
            }
            text += " }";
        }
        return text + " }";
    }
}

TEST_F(ShaderBuildTest, FixedFunctionTextBuildsItsRuntimeObject)
{
    std::unique_ptr<IntShader> s = Compile(R"SHADER(
Shader "Test/Diffuse" {
  Properties {
    _Color ("Main Color", Color) = (1, 0.5, 0.5, 1)
    _MainTex ("Base", 2D) = "white" {}
  }
  SubShader {
    Tags { "Queue" = "Geometry+1" "IgnoreProjector" = "TRUE" }
    Pass {
      Name "BASE"
      Material { Diffuse [_Color] Ambient [_Color] }
      Lighting On
      SetTexture [_MainTex] { Combine texture * primary Double }
    }
  }
  Fallback Off
})SHADER");
    ASSERT_TRUE(s) << Errors();
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(s->GetSubShaders().size(), 1u);
    SubShader& sub = *s->GetSubShaders()[0];
    ASSERT_EQ(sub.GetPassCount(), 1);
    Pass& pass = *sub.GetPass(0);
    EXPECT_EQ(pass.GetName(), "BASE");
    EXPECT_EQ(pass.GetLightMode(), kLightModeVertex); // lit, no LIGHTMODE tag
    // Geometry stands for 2000, and the "+1" in the tag adds to it.
    EXPECT_EQ(s->GetRenderQueue(), 2001);
    EXPECT_TRUE(s->GetIgnoreProjector());
    // The single pass is vertex lit, so path 0 finds subshader 0, while path 2, the forward one,
    // finds nothing and yields -1.
    EXPECT_EQ(sub.GetRenderPathMask(), kPathVertexLit);
    EXPECT_EQ(s->GetPathSubShader(0), 0);
    EXPECT_EQ(s->GetPathSubShader(2), -1);
    // Fixed-function channels: position, normal (lit) and unit 0's coordinates.
    EXPECT_EQ(sub.GetChannels().targetMask, (1u << 1) | (1u << 3) | (1u << 5));
    EXPECT_TRUE(sub.GetChannels().IsDirectlyWired());
    const Vector4f* color = s->GetDefaultProperties()->FindVector(FastPropertyName("_Color").index);
    ASSERT_TRUE(color);
    EXPECT_EQ(color->y, 0.5f);
    const TexEnv* env = s->GetDefaultProperties()->FindTexEnv(FastPropertyName("_MainTex").index);
    ASSERT_TRUE(env);
    EXPECT_EQ((unsigned)env->GetDefaultTexture(), 0xC0000000u);
    // The text never declares _MainTex_ST; the texture property brings this vector along with it.
    EXPECT_TRUE(s->GetDefaultProperties()->FindVector(FastPropertyName("_MainTex_ST").index));

    // The pass draws: state, then its stage bound to the default texture.
    gl.Clear();
    // The recorded calls were cleared just before, so the checks below see what ApplyPass itself
    // sends and nothing from compiling.
    const ChannelAssigns* channels = pass.ApplyPass(s->GetDefaultProperties());
    ASSERT_TRUE(channels);
    EXPECT_TRUE(gl.Has(C("glEnable", GL_LIGHTING)));
    EXPECT_GT(gl.Count("glTexEnv"), 0u);
}

// A pass hands the device what it says of its colour input (lighting, a
// vertex colour bound to the colour target, colour material) and of
// separate specular along with its stages.
TEST_F(ShaderBuildTest, PassesGiveTheDeviceTheirColourInputAndSeparateSpecular)
{
    struct Case { const char* state; bool vertexColor; bool separateSpecular; };
    // Binding "Color" to the colour target counts as colour input, whereas binding just a texture
    // coordinate does not. ColorMaterial counts even without Lighting On.
    const Case cases[] = {
        { "", false, false },
        { "Lighting On", true, false },
        { "Lighting Off SeparateSpecular On", false, true },
        { "Lighting On SeparateSpecular On", true, true },
        { "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color }", true, false },
        { "BindChannels { Bind \"Vertex\", vertex Bind \"texcoord\", texcoord0 }", false, false },
        { "ColorMaterial AmbientAndDiffuse", true, false },
    };
    for (const Case& c : cases)
    {
        // The state has to come before SetTexture, because the grammar rejects state that follows
        // a texture stage. The fixed stage gives each case a combiner count of 1.
        std::unique_ptr<IntShader> s = Compile(std::string("Shader \"C\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} }"
                                                           " SubShader { Pass { ") + c.state +
                                               " SetTexture [_MainTex] { Combine texture * primary } } } Fallback Off }");
        ASSERT_TRUE(s) << c.state << "\n" << Errors();
        ASSERT_EQ(s->GetSubShaders().size(), 1u) << c.state;
        Pass& pass = *s->GetSubShaders()[0]->GetPass(0);
        ASSERT_TRUE(pass.IsSupported(s->GetDefaultProperties())) << c.state;
        const TextureCombiners* combiners = pass.GetTextureCombiners();
        ASSERT_TRUE(combiners) << c.state;
        EXPECT_EQ(combiners->count, 1) << c.state;
        EXPECT_EQ(combiners->hasVertexColorOrLighting, c.vertexColor) << c.state;
        EXPECT_EQ(combiners->usesSeparateSpecular, c.separateSpecular) << c.state;
    }
}

// A queue is a known name in any letter case, followed by an optional offset whose plus sign may
// be left out: "transparent-100" is 3000 - 100 = 2900 and "Overlay 5" is 4000 + 5 = 4005. Trailing
// letters, empty text, a sum below zero (2000 - 2001) and a sum beyond an int are refused.
TEST_F(ShaderBuildTest, RenderQueueTexts)
{
    struct Case { const char* text; bool ok; int queue; };
    const Case cases[] = {
        { "Transparent", true, 3000 }, { "Geometry+1", true, 2001 }, { "transparent-100", true, 2900 },
        { "Overlay 5", true, 4005 },   { "Background", true, 1000 }, { "AlphaTest", true, 2450 },
        { "Geometric", false, 0 },     { "BACKGROUNDX", false, 0 },  { "Overlay+2147483647", false, 0 },
        { "Geometry-2001", false, 0 }, { "", false, 0 },
    };
    for (const Case& c : cases)
    {
        // No case expects -7, so a call that returns true without writing the queue still fails
        // the test.
        int queue = -7;
        EXPECT_EQ(ParseRenderQueue(c.text, queue), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(queue, c.queue) << c.text;
        }
    }
    // A bad queue name does not stop the shader from building: it falls back to 2000, and the
    // message goes to the log.
    std::unique_ptr<IntShader> s = Compile("Shader \"Q\" { SubShader { Tags { \"Queue\" = \"Geometric\" } Pass { } } }");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetRenderQueue(), 2000);
    EXPECT_TRUE(log.Contains("Undefined Queue: 'Geometric'"));
}

TEST_F(ShaderBuildTest, RenderPathsFollowTheSubshaderOrder)
{
    // Path 0 is served by vertex-lit passes and path 2 by forward ones, so here each path picks
    // its own subshader, whatever the position.
    std::unique_ptr<IntShader> forwardFirst = Compile(WithLightModes({ { "ForwardBase" }, { "Vertex" } }));
    ASSERT_TRUE(forwardFirst);
    EXPECT_EQ(forwardFirst->GetPathSubShader(0), 1);
    EXPECT_EQ(forwardFirst->GetPathSubShader(2), 0);

    // With the vertex subshader first, the forward one behind it is not offered: path 2 gives -1
    // although subshader 1 has a ForwardBase pass.
    std::unique_ptr<IntShader> vertexFirst = Compile(WithLightModes({ { "Vertex" }, { "ForwardBase" } }));
    ASSERT_TRUE(vertexFirst);
    EXPECT_EQ(vertexFirst->GetPathSubShader(0), 0);
    EXPECT_EQ(vertexFirst->GetPathSubShader(1), -1);
    EXPECT_EQ(vertexFirst->GetPathSubShader(2), -1);
    EXPECT_EQ(vertexFirst->GetPathSubShader(3), -1);

    struct Case { std::vector<std::string> modes; int mask; bool forwardAdd; };
    // Untagged passes serve both the vertex-lit and the forward path. ForwardAdd alone serves no
    // path, so the mask stays 0 and just the separate flag is set.
    const Case cases[] = {
        { { "", "" }, kPathVertexLit | kPathForward, false },
        { { "Vertex", "ForwardBase" }, kPathVertexLit | kPathForward, false },
        { { "ForwardAdd" }, 0, true },
        { { "VertexLM", "PrepassBase" }, kPathVertexLM | kPathDeferred, false },
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<IntShader> s = Compile(WithLightModes({ c.modes }, " ") + "");
        ASSERT_TRUE(s) << Errors();
        EXPECT_EQ(s->GetSubShaders()[0]->GetRenderPathMask(), c.mask);
        EXPECT_EQ(s->GetSubShaders()[0]->HasForwardAdd(), c.forwardAdd);
    }
}

// Light modes and options match in any letter case. An unknown mode is logged and the pass becomes
// kLightModeAlways, so the shader still builds.
TEST_F(ShaderBuildTest, LightModesAndOptions)
{
    std::unique_ptr<IntShader> s = Compile(
        "Shader \"L\" { SubShader { Pass { Tags { \"LightMode\" = \"forwardbase\" \"RequireOptions\" = "
        "\"softvegetation\" } } Pass { Tags { \"LightMode\" = \"Sideways\" } } } }");
    ASSERT_TRUE(s);
    SubShader& sub = *s->GetSubShaders()[0];
    EXPECT_EQ(sub.GetPass(0)->GetLightMode(), kLightModeForwardBase);
    EXPECT_TRUE(sub.GetPass(0)->NeedsSoftVegetation());
    EXPECT_EQ(sub.GetPass(1)->GetLightMode(), kLightModeAlways);
    EXPECT_TRUE(log.Contains("Invalid lightMode: Sideways"));
}

TEST_F(ShaderBuildTest, UnsupportedPassesAreTrimmedOrSinkTheirSubshader)
{
    // The fixture's device cannot run this program, so a pass that carries it counts as
    // unsupported.
    const char* program = " Program \"vp\" { SubProgram { \"!!ARBvp1.0 END\" } }";
    // Shadow and RGBM-lightmap passes that need a program go; the rest stays.
    std::unique_ptr<IntShader> s = Compile(std::string("Shader \"T\" { SubShader { Pass { } Pass { Tags { \"LightMode\" = "
                                                       "\"ShadowCaster\" }") + program + " } Pass { Tags { \"LightMode\" = "
                                                       "\"VERTEXLMRGBM\" }" + program + " } } }");
    ASSERT_TRUE(s) << Errors();
    EXPECT_EQ(s->GetSubShaders()[0]->GetPassCount(), 1);

    struct Case { const char* pass; };
    const Case sinking[] = {
        { "Blend SrcAlpha OneMinusSrcAlpha, One Zero" },                       // separate alpha factors
        { "SetTexture [_A] SetTexture [_B] SetTexture [_C]" },                 // three stages on two units
        { "Program \"vp\" { SubProgram { \"!!ARBvp1.0 END\" } }" },            // needs a program
    };
    // Each bad pass sits in the sole subshader, so losing that subshader leaves no shader at all.
    // The first compile then warns with line -1; the second says Fallback Off, which accepts an
    // empty outcome and keeps the list silent.
    for (const Case& c : sinking)
    {
        std::unique_ptr<IntShader> none = Compile(std::string("Shader \"U\" { SubShader { Pass { ") + c.pass + " } } }");
        EXPECT_FALSE(none) << c.pass;
        EXPECT_EQ(Errors(), "-1 W No subshaders can run on this graphics card\n") << c.pass;
        std::unique_ptr<IntShader> off = Compile(std::string("Shader \"U\" { SubShader { Pass { ") + c.pass +
                                                 " } } Fallback Off }");
        EXPECT_FALSE(off);
        EXPECT_EQ(Errors(), "") << c.pass;
    }
}

TEST_F(ShaderBuildTest, FallbacksAndUsePass)
{
    // Falling back to itself would never end, so the name is cleared and a warning given, while
    // the shader's own subshader stays usable.
    std::unique_ptr<IntShader> self = Compile("Shader \"Me\" { SubShader { Pass { } } Fallback \"Me\" }");
    ASSERT_TRUE(self);
    EXPECT_EQ(Errors(), "0 W can't fallback to the same shader name 'Me'\n");
    EXPECT_EQ(self->GetFallbackName(), "");

    std::unique_ptr<IntShader> base = Compile("Shader \"Base\" { SubShader { Pass { Name \"ONE\" } Pass { Name \"TWO\" } } }");
    ASSERT_TRUE(base);
    // The lookup lambda captures nothing, so it reaches the shader through a static. The base
    // shader must stay alive for as long as compiles may call the lookup.
    static IntShader* sBase;
    sBase = base.get();
    SetShaderLookup([](const std::string& name) {
        // A miss is a null shader with id 0; a hit carries the id 42 that GetUsedShaders reports
        // further down.
        FoundShader f = { name == "Base" ? sBase : nullptr, name == "Base" ? 42 : 0 };
        return f;
    });

    std::unique_ptr<IntShader> user = Compile(
        "Shader \"User\" { SubShader { UsePass \"Base/TWO\" } SubShader { UsePass \"Base/THREE\" } SubShader { UsePass "
        "\"NoSlash\" Pass { } } Fallback \"Base\" }");
    ASSERT_TRUE(user) << Errors();
    EXPECT_EQ(Errors(), "-1 E UsePass: unable to separate shader/passname part in 'NoSlash'\n");
    // Own subshaders: the UsePass one and the one whose bad UsePass was dropped;
    // the missing pass sank its subshader. Then the fallback's.
    ASSERT_EQ(user->GetSubShaders().size(), 3u);
    // UsePass shares the very Pass object of the other shader and makes no copy, hence the
    // comparison of pointers.
    EXPECT_EQ(user->GetSubShaders()[0]->GetPass(0), base->GetSubShaders()[0]->GetPass(1));
    EXPECT_EQ(base->GetSubShaders()[0]->GetPass(1)->GetRefCount(), 3); // base, the UsePass and the fallback copy
    // "Base/THREE" counts as a find because the shader exists even though the pass does not.
    // "NoSlash" cannot be split, so it adds no id.
    EXPECT_EQ(user->GetUsedShaders(), (std::vector<int>{ 42, 42, 42 })); // two UsePass finds and the fallback

    // A fallback that cannot be found is no failure: the shader keeps its own subshader and gains
    // none.
    std::unique_ptr<IntShader> missing = Compile("Shader \"Lost\" { SubShader { Pass { } } Fallback \"Nowhere\" }");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->GetSubShaders().size(), 1u);
}
