/*
 * Parses shader texts and checks the resulting tree together with the messages collected on the
 * way. Parse hands a text to ParseShaderText and owns what comes back, Dump and the small
 * formatters turn the tree into golden text, and PassAt picks out one pass for direct checks. A
 * null tree means the text was rejected, but a tree may also come with errors, so tests look at
 * both. The cases cover defaults, inheritance from outer blocks, combiner words, program selection
 * by renderer, huge numbers, directives and broken input.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include "External/shading/ParserShader.h"
#include "Runtime/GfxDevice/ShaderErrors.h"

namespace
{
    // Owns the parse tree, and is null when the text was rejected. References taken from PassAt
    // are good for as long as this pointer lives.
    typedef std::unique_ptr<Shading::ParserShader> ParsedPtr;

    // Passes the length along with the data, so a text with an embedded NUL reaches the parser
    // whole. The renderer decides which SubPrograms are kept. The helper does not empty the error
    // list, so a test that reuses one list has to call Clear itself.
    ParsedPtr Parse(const std::string& text, ShaderErrors& errors, int renderer = kShaderRendererThisDevice)
    {
        return ParsedPtr(ParseShaderText(text.data(), text.size(), renderer, errors));
    }

    // Writes each entry as line number, W or E, and message, in list order, so one string
    // comparison checks count, order, kind and text together.
    std::string Errors(const ShaderErrors& errors)
    {
        std::string out;
        for (const ShaderErrors::ShaderError& e : errors.GetErrors())
            out += std::to_string(e.line) + (e.isWarning ? " W " : " E ") + e.message + "\n";
        return out;
    }

    // A name of -1 marks a literal number; any other name is a property reference and prints in
    // brackets, as in "[_Shininess]". With %g the float 0.7 prints as "0.7", without digits from
    // its inexact storage.
    std::string Float(const FloatVal& f)
    {
        char b[64];
        if (f.name != -1)
            snprintf(b, sizeof(b), "[%s]", FastPropertyName::GetName(f.name));
        else
            snprintf(b, sizeof(b), "%g", f.val);
        return b;
    }

    // A colour can be one property as a whole, printed as "[_Color]", or four components. Each
    // component goes through Float, so it may be a reference of its own.
    std::string Color(const ColorVal& c)
    {
        if (c.name != -1)
            return std::string("[") + FastPropertyName::GetName(c.name) + "]";
        return "(" + Float(c.x) + "," + Float(c.y) + "," + Float(c.z) + "," + Float(c.w) + ")";
    }

    // Puts a space ahead of each tag, so an empty map adds nothing after the word "tags" in a
    // dump. The order is that of the map, not necessarily that of the shader text.
    std::string Tags(const ShaderTagMap& tags)
    {
        std::string out;
        for (const auto& t : tags)
            out += " " + ShaderTags::GetName(t.first) + "=" + ShaderTags::GetName(t.second);
        return out;
    }

    // A readable dump of a parse result: what the golden texts below hold.
    std::string Dump(const Shading::ParserShader& s)
    {
        // Enum values are printed as plain numbers, so renumbering an enum changes the golden
        // texts even when parsing is unaffected.
        std::ostringstream o;
        o << "shader \"" << s.name << "\" fallback \"" << s.fallback << "\"" << (s.fallbackOff ? " off" : "") << "\n";
        for (const Shading::ParserProperty& p : s.properties)
        {
            o << "  property " << p.name << " \"" << p.description << "\" type " << p.type << " value " << p.value[0]
              << " " << p.value[1] << " " << p.value[2] << " " << p.value[3];
            // Texture details are printed for texture properties alone, which keeps the other
            // property lines short.
            if (p.type == Shading::ParserProperty::kTexture)
                o << " tex \"" << p.texEnv.defaultName << "\" dim " << p.texEnv.dimension << " texgen "
                  << p.texEnv.texGen << " matrix \"" << p.texEnv.matrixName << "\"";
            o << "\n";
        }
        for (const auto& d : s.dependencies)
            o << "  dependency " << d.first << " = " << d.second << "\n";
        for (const auto& sub : s.subShaders)
        {
            o << "  subshader lod " << sub->lod << " tags" << Tags(sub->tags) << "\n";
            for (const auto& base : sub->passes)
            {
                // The type field decides which class the pass is cast to. The casts are unchecked,
                // so the field must agree with the object's real class.
                if (base->type == Shading::ParserBasePass::kUsePass)
                {
                    o << "    usepass \"" << static_cast<Shading::ParserUsePass&>(*base).name << "\"\n";
                    continue;
                }
                if (base->type == Shading::ParserBasePass::kGrabPass)
                {
                    const Shading::ParserGrabPass& g = static_cast<Shading::ParserGrabPass&>(*base);
                    o << "    grabpass \"" << g.name << "\" texture \"" << g.textureName << "\" tags" << Tags(g.tags) << "\n";
                    continue;
                }
                // Whatever is neither a UsePass nor a GrabPass is taken as an ordinary pass. A
                // further kind of pass would need its own branch ahead of this cast.
                const Shading::ParserPass& p = static_cast<Shading::ParserPass&>(*base);
                const ShaderState& st = p.state;
                o << "    pass \"" << st.name << "\" tags" << Tags(st.tags) << "\n";
                o << "      ztest " << st.zTest << " zwrite " << st.zWrite << " cull " << st.culling << " lighting "
                  << st.lighting << " blend " << st.srcBlend << " " << st.destBlend << " " << st.srcBlendAlpha << " "
                  << st.destBlendAlpha << " mask " << st.colorMask << " alphatest " << st.alphaTest << " "
                  << Float(st.alphaTestValue) << " colormaterial " << st.colorMaterial << "\n";
                o << "      color " << Color(st.color) << " diffuse " << Color(st.matDiffuse) << " ambient "
                  << Color(st.matAmbient) << " shininess " << Float(st.shininess) << "\n";
                o << "      fog " << st.fogMode << " " << Color(st.fogColor) << " " << Float(st.fogStart) << " "
                  << Float(st.fogEnd) << " " << Float(st.fogDensity) << " offset " << st.offsetFactor << " "
                  << st.offsetUnits << "\n";
                // Formatting the masks in a buffer keeps hexadecimal out of the stream, whose
                // later numbers must stay decimal.
                char masks[64];
                snprintf(masks, sizeof(masks), "%x %x", st.channels.targetMask, st.channels.sourceMask);
                o << "      channels " << masks << "\n";
                for (const Shading::TextureStage& t : p.stages)
                {
                    char words[64];
                    // Eight padded digits keep each byte of a combiner word at a fixed place, so
                    // two words can be compared digit by digit.
                    snprintf(words, sizeof(words), "%08x %08x", t.colorCombiner, t.alphaCombiner);
                    o << "      stage [" << FastPropertyName::GetName(t.textureName) << "] " << words << " matrix ["
                      << FastPropertyName::GetName(t.matrixName) << "]";
                    if (t.hasConstantColor)
                        o << " constant " << Color(t.constantColor);
                    o << "\n";
                }
                // A slot without a program holds null and is skipped; a filled slot lists its
                // SubPrograms in stored order.
                for (int slot = 0; slot < Shading::kProgramSlotCount; ++slot)
                    if (p.programs[slot])
                        for (const auto& sp : *p.programs[slot])
                            o << "      program " << slot << " \"" << sp->source << "\"\n";
            }
        }
        return o.str();
    }

    // An index out of range throws from at() and fails the test instead of reading past the end.
    // The cast is unchecked, so the position must hold an ordinary pass, not a UsePass or
    // GrabPass.
    const Shading::ParserPass& PassAt(const Shading::ParserShader& s, size_t sub, size_t pass)
    {
        return static_cast<const Shading::ParserPass&>(*s.subShaders.at(sub)->passes.at(pass));
    }
}

// Pins the defaults of a pass that sets little: depth test 4, depth writes on, blend 1 0, full
// colour mask, and fog values that refer to named properties. The subshader's tag also shows up on
// the pass, and keywords are accepted in mixed case.
TEST(ShaderParserTest, DefaultMagentaShader)
{
    const std::string text =
        "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off "
        "SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }}}\t \n}";
    ShaderErrors errors;
    ParsedPtr s = Parse(text, errors);
    ASSERT_TRUE(s);
    EXPECT_EQ(Errors(errors), "");
    EXPECT_EQ(Dump(*s),
              "shader \"Default\" fallback \"\"\n"
              "  subshader lod 0 tags ForceSupported=True\n"
              "    pass \"\" tags ForceSupported=True\n"
              "      ztest 4 zwrite 1 cull 0 lighting 0 blend 1 0 1 0 mask 15 alphatest 0 0 colormaterial 0\n"
              "      color (0,0,0,1) diffuse (0,0,0,1) ambient (0,0,0,1) shininess 0\n"
              "      fog -1 [vexel_FogColor] [vexel_FogStart] [vexel_FogEnd] [vexel_FogDensity] offset 0 0\n"
              "      channels 0 0\n"
              "      stage [_Dummy] 01020000 01020000 matrix [<noninit>] constant (1,0,1,1)\n");
}

TEST(ShaderParserTest, LitTexturedShaderWithPropertiesAndCategory)
{
    // The order of statements matters in this text. Cull Front stands between the passes, so it
    // reaches the second pass but not the first. AlphaTest is given twice, so that the later Off
    // meets an earlier threshold. The GrabPass repeats its tag in another letter case to show
    // which value stays.
    const std::string text = R"SHADER(
Shader "Test/Lit" {
  Properties {
    _Color ("Main Color", Color) = (1, 0.5, 0.25, 1)
    _Shininess ("Shininess", Range (0.01, 1)) = 0.7
    _Offset ("Offset", Float) = (1, 2, 3)
    _Scale ("Scale", Float) = 2
    _MainTex ("Base (RGB)", 2D) = "white" { TexGen SphereMap Matrix [_Rot] }
  }
  Category {
    Tags { "Queue" = "Transparent" }
    ZWrite Off
    SubShader {
      Tags { "Queue" = "Geometry" "RenderType"="Opaque" }
      LOD 200
      Pass {
        Name "base"
        Material { Diffuse [_Color] Ambient (0.2, 0.2, 0.2) Shininess [_Shininess] }
        Lighting On
        Blend SrcAlpha OneMinusSrcAlpha
        AlphaTest Greater 0.5
        AlphaTest Off
        Fog { Mode Linear Color (1,1,1,1) Range 10, 20 }
        Offset -1, 1.7
        SetTexture [_MainTex] { Combine texture * primary Double, texture * constant ConstantColor [_Color] }
        SetTexture [_Detail] { Matrix [_Rot] combine previous lerp(texture) One - Previous Alpha Quad }
      }
      Cull Front
      Pass { ColorMask RGB Blend Off }
      UsePass "Other/Shader/BASE"
      GrabPass { "_Grab" Name "grab" Tags { "A" = "B" } Tags { "a" = "c" } }
    }
    Fallback "Diffuse", 1
  }
  Dependency "BaseMap" = "Diffuse"
}
)SHADER";
    ShaderErrors errors;
    ParsedPtr s = Parse(text, errors);
    ASSERT_TRUE(s) << Errors(errors);
    EXPECT_EQ(Errors(errors), "");
    // Outer tags win, so Queue stays Transparent although the subshader asks for Geometry. A range
    // stores its default first and its limits next (0.7 0.01 1), and a missing fourth component
    // becomes 1. AlphaTest Off resets the mode to 0 but leaves the 0.5 behind. Pass names are
    // turned to upper case, and the grab pass keeps its first tag, A=B.
    EXPECT_EQ(Dump(*s),
              "shader \"Test/Lit\" fallback \"Diffuse\"\n"
              "  property _Color \"Main Color\" type 0 value 1 0.5 0.25 1\n"
              "  property _Shininess \"Shininess\" type 3 value 0.7 0.01 1 0\n"
              "  property _Offset \"Offset\" type 1 value 1 2 3 1\n"
              "  property _Scale \"Scale\" type 2 value 2 0 0 0\n"
              "  property _MainTex \"Base (RGB)\" type 4 value 0 0 0 0 tex \"white\" dim 2 texgen 1 matrix \"_Rot\"\n"
              "  dependency BaseMap = Diffuse\n"
              "  subshader lod 200 tags Queue=Transparent RenderType=Opaque\n"
              "    pass \"BASE\" tags Queue=Transparent RenderType=Opaque\n"
              "      ztest 4 zwrite 0 cull 2 lighting 1 blend 5 10 5 10 mask 15 alphatest 0 0.5 colormaterial 0\n"
              "      color (0,0,0,1) diffuse [_Color] ambient (0.2,0.2,0.2,1) shininess [_Shininess]\n"
              "      fog 1 (1,1,1,1) 10 20 [vexel_FogDensity] offset -1 1.7\n"
              "      channels 0 0\n"
              "      stage [_MainTex] 02010103 01050106 matrix [<noninit>] constant [_Color]\n"
              "      stage [_Detail] 0400810c 0400810c matrix [_Rot]\n"
              "    pass \"\" tags Queue=Transparent RenderType=Opaque\n"
              "      ztest 4 zwrite 0 cull 1 lighting 0 blend 1 0 1 0 mask 14 alphatest 0 0 colormaterial 0\n"
              "      color (0,0,0,1) diffuse (0,0,0,1) ambient (0,0,0,1) shininess 0\n"
              "      fog -1 [vexel_FogColor] [vexel_FogStart] [vexel_FogEnd] [vexel_FogDensity] offset 0 0\n"
              "      channels 0 0\n"
              "    usepass \"Other/Shader/BASE\"\n"
              "    grabpass \"GRAB\" texture \"_Grab\" tags A=B\n");
}

// A syntax error yields no tree and exactly one message, placed at the token where parsing could
// not go on.
TEST(ShaderParserTest, SyntaxErrorsGiveOneEntryAtTheirLine)
{
    struct Case { const char* text; int line; };
    const Case cases[] = {
        { "Shader \"a\" {\n SubShader {\n }\n}", 3 },
        { "Shader \"a\" {\n SubShader { Pass { }\n ZWrite Off\n }\n}", 4 },
        { "Shader \"a\" { SubShader { Pass {\n SetTexture [_A]\n ZWrite Off } } }", 3 },
        { "", 1 },
        { "Shader \"a\" { SubShader { Pass { } }\n", 2 },
        { "Shader \"a\" { Fallback Bogus }", 1 },
    };
    for (const Case& c : cases)
    {
        // A fresh list for each case, since the comparison expects a single entry.
        ShaderErrors errors;
        EXPECT_FALSE(Parse(c.text, errors)) << c.text;
        EXPECT_EQ(Errors(errors), std::to_string(c.line) + " E Parse error: syntax error\n") << c.text;
    }
}

// Repeated fallbacks overwrite each other, so "B" replaces "A". Fallback Off sets its own flag and
// leaves the name alone, so code reading the name has to look at the flag too.
TEST(ShaderParserTest, ShaderLevelResults)
{
    ShaderErrors errors;
    ParsedPtr s = Parse("Shader \"n\" { Fallback \"A\" Fallback \"B\" Fallback Off }", errors);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fallback, "B");
    EXPECT_TRUE(s->fallbackOff);
    EXPECT_TRUE(s->properties.empty());

    // A pass's own tags never change an inherited one; a block's repeated key keeps its later value.
    s = Parse("Shader \"n\" { Category { Tags { \"LightMode\"=\"Always\" } SubShader { Pass { Tags { \"LIGHTMODE\"=\"Vertex\" "
              "\"Extra\"=\"1\" \"Extra\"=\"2\" } } } } }",
              errors);
    ASSERT_TRUE(s);
    // Tag keys match in any letter case: the pass's LIGHTMODE meets the inherited LightMode and is
    // ignored, while Extra, which is not inherited, ends up as 2.
    EXPECT_EQ(Tags(PassAt(*s, 0, 0).state.tags), " LightMode=Always Extra=2");
}

// The categories are never closed, yet the message is not the usual syntax error: the parser's
// stack limit is reached before the end of the text. Deep nesting therefore ends in an ordinary
// error and a null result.
TEST(ShaderParserTest, DeepNestingExhaustsTheParserStack)
{
    std::string text = "Shader \"deep\" {";
    for (int i = 0; i < 4000; ++i)
        text += " Category {";
    ShaderErrors errors;
    EXPECT_FALSE(Parse(text, errors));
    EXPECT_EQ(Errors(errors), "1 E Parse error: memory exhausted\n");
}

TEST(ShaderParserTest, ChannelBindingsAndInheritance)
{
    const char* text = "Shader \"b\" { SubShader { BindChannels { Bind \"Vertex\", Vertex Bind \"texcoord\", TexCoord0 "
                       "Bind \"Normal\", Color Bind \"mystery\", Attr3 } ZWrite Off Pass { } Cull Front Pass { "
                       "BindChannels { Bind \"color\", color } } } }";
    ShaderErrors errors;
    ParsedPtr s = Parse(text, errors);
    ASSERT_TRUE(s);
    EXPECT_EQ(Errors(errors), "0 E Invalid channel binding (1 to 2)\n");
    // "Vertex" is source 0 on target 1 and "texcoord" is source 3 on target 5, which gives a
    // target mask of 0x22 and a source mask of 0x9. The refused normal-to-colour binding leaves no
    // bit for target 2.
    const ShaderState& first = PassAt(*s, 0, 0).state;
    EXPECT_EQ(first.channels.sourceForTarget[1], 0);
    EXPECT_EQ(first.channels.sourceForTarget[5], 3);
    // The unlisted name binds -1 in the block, and merging carries only real sources.
    EXPECT_EQ(first.channels.sourceForTarget[16], -1);
    EXPECT_EQ(first.channels.targetMask, (1u << 1) | (1u << 5));
    EXPECT_EQ(first.channels.sourceMask, (1u << 0) | (1u << 3));
    EXPECT_FALSE(first.zWrite);
    EXPECT_EQ(first.culling, 2);
    // Cull Front was read after the first pass was finished, so it shows here as 1 while the first
    // pass still has 2. ZWrite Off came before both and reaches both.
    const ShaderState& second = PassAt(*s, 0, 1).state;
    EXPECT_EQ(second.culling, 1);
    EXPECT_FALSE(second.zWrite);
    EXPECT_EQ(second.channels.sourceForTarget[2], 2);
    EXPECT_EQ(second.channels.sourceForTarget[1], 0); // merged over the inherited bindings
}

// A word is read byte by byte from the top: scale, first source, operation, last source. "Texture
// * Primary Double" is 02, 01, 01, 03. Adding 4 to a source selects its alpha and adding 8 inverts
// it, so "One - Texture Alpha" gives 0D. A combine without a comma uses one word for colour and
// alpha alike; an alpha part written on its own takes the alpha of its sources.
TEST(ShaderParserTest, CombinerWords)
{
    struct Case { const char* combine; unsigned color; unsigned alpha; };
    // Three-operand forms fold the middle source into the operation byte. Lerp adds it to 0x80, so
    // Constant, source 2, gives 82. Multiply followed by add, signed add or subtract adds it to
    // 0xA0, 0xC0 or 0xE0, so Primary, source 3, gives A3, C3 and E3.
    const Case cases[] = {
        { "Texture * Primary Double", 0x02010103, 0x02010103 },
        { "Previous, Texture", 0x01000000, 0x01050004 },
        { "One - Texture Alpha", 0x010D0000, 0x010D0000 },
        { "Texture + Previous", 0x01010200, 0x01010200 },
        { "Texture + - Previous Quad", 0x04010300, 0x04010300 },
        { "Texture - Previous", 0x01010400, 0x01010400 },
        { "Texture Dot3 Primary", 0x01010603, 0x01010603 },
        { "Texture Dot3RGBA Primary", 0x01010703, 0x01010703 },
        { "Texture Lerp (Constant) Previous", 0x01018200, 0x01018200 },
        { "Texture * Primary + Previous", 0x0101A300, 0x0101A300 },
        { "Texture * Primary + - Previous", 0x0101C300, 0x0101C300 },
        { "Texture * Primary - Previous", 0x0101E300, 0x0101E300 },
    };
    for (const Case& c : cases)
    {
        std::string text = std::string("Shader \"c\" { SubShader { Pass { SetTexture [_T] { Combine ") + c.combine + " } } } }";
        ShaderErrors errors;
        ParsedPtr s = Parse(text, errors);
        ASSERT_TRUE(s) << c.combine << Errors(errors);
        const Shading::TextureStage& stage = PassAt(*s, 0, 0).stages.at(0);
        EXPECT_EQ(stage.colorCombiner, c.color) << c.combine;
        EXPECT_EQ(stage.alphaCombiner, c.alpha) << c.combine;
    }
    // A stage without a block takes the texture's colour and the texture's alpha, each unscaled.
    // Its alpha word equals that of "Previous, Texture" above.
    ShaderErrors errors;
    ParsedPtr s = Parse("Shader \"c\" { SubShader { Pass { SetTexture [_T] } } }", errors);
    ASSERT_TRUE(s);
    const Shading::TextureStage& plain = PassAt(*s, 0, 0).stages.at(0);
    EXPECT_EQ(plain.colorCombiner, 0x01010000u);
    EXPECT_EQ(plain.alphaCombiner, 0x01050004u);
    EXPECT_FALSE(plain.hasConstantColor);
}

// SubPrograms meant for another renderer are dropped while parsing, and the kept ones stay in text
// order. One without a renderer name is kept for each renderer tried here, so the vertex slot is
// never null in the loop.
TEST(ShaderParserTest, ProgramsAreFilteredByRenderer)
{
    const char* body = "Shader \"p\" { SubShader { Pass { Program \"vp\" { SubProgram \"opengl\" { \"gl\" } "
                       "SubProgram \"gles \" { \"es\" } SubProgram { \"any\" } } } } }";
    struct Case { int renderer; const char* sources; };
    const Case cases[] = { { 8, "es any" }, { 4, "gl es any" }, { 5, "any" }, { 0, "gl any" }, { 7, "gl es any" } };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        ParsedPtr s = Parse(body, errors, c.renderer);
        ASSERT_TRUE(s);
        std::string sources;
        for (const auto& sp : *PassAt(*s, 0, 0).programs[Shading::kProgramSlotVertex])
            sources += (sources.empty() ? "" : " ") + sp->source;
        EXPECT_EQ(sources, c.sources) << c.renderer;
    }
    // Names are compared whole: "glesdesktop " starts like the "gles" that renderer 8 accepts, yet
    // it is refused there and taken by renderer 10. The trailing space does not prevent a match.
    EXPECT_TRUE(SubProgramIsForOtherRenderer(8, "glesdesktop "));
    EXPECT_FALSE(SubProgramIsForOtherRenderer(10, "glesdesktop "));
}

// Program-level mistakes are reported but do not reject the shader. When two blocks claim the
// fragment slot, the one written later is the one that stays.
TEST(ShaderParserTest, SubProgramItems)
{
    const char* text = "Shader \"p\" { SubShader { Pass { Program \"fp\" { SubProgram { \"src\" Bind \"normal\" Normal "
                       "Float 3 [_A] ConstBuffer \"cb\" 64 Vector 4 [_B] Matrix 0 [_M] 3 BindCB \"cb\" 2 "
                       "Keywords { \"SPOT\" \"POINT\" } Keywords { \"DIRECTIONAL\" } SetTexture [_T] 2D SetTexture [_U] "
                       "Cube } } Program \"fp\" { SubProgram { \"second\" } } Program \"xp\" { } } } }";
    ShaderErrors errors;
    ParsedPtr s = Parse(text, errors);
    ASSERT_TRUE(s);
    EXPECT_EQ(Errors(errors), "1 E Shader program had errors\n1 E Shader program of type 'fp' already exists\n");
    const Shading::ParserPass& pass = PassAt(*s, 0, 0);
    EXPECT_FALSE(pass.programs[Shading::kProgramSlotVertex]);
    ASSERT_EQ(pass.programs[Shading::kProgramSlotFragment]->size(), 1u);
    EXPECT_EQ(pass.programs[Shading::kProgramSlotFragment]->at(0)->source, "second");

    // Parses the first block on its own, since its contents were lost to the duplicate above. The
    // list still holds the two earlier messages, so it is not compared again.
    ParsedPtr first = Parse("Shader \"p\" { SubShader { Pass { Program \"fp\" { SubProgram { \"src\" Bind \"normal\" Normal "
                            "Float 3 [_A] ConstBuffer \"cb\" 64 Vector 4 [_B] Matrix 0 [_M] 3 BindCB \"cb\" 2 "
                            "Keywords { \"SPOT\" \"POINT\" } Keywords { \"DIRECTIONAL\" } SetTexture [_T] 2D SetTexture [_U] "
                            "Cube } } } } }",
                            errors);
    ASSERT_TRUE(first);
    const Shading::ParserSubProgram& sp = *PassAt(*first, 0, 0).programs[Shading::kProgramSlotFragment]->at(0);
    EXPECT_EQ(sp.channels.sourceForTarget[3], 1);
    // Parameters written before ConstBuffer belong to the program itself, and those after it go
    // into the buffer. So Float 3 is found here with dimension 1, while Vector 4 and the matrix
    // appear under the buffer.
    ASSERT_EQ(sp.vectorParams.size(), 1u);
    EXPECT_EQ(sp.vectorParams[0].index, 3);
    EXPECT_EQ(sp.vectorParams[0].dimension, 1);
    ASSERT_EQ(sp.constantBuffers.size(), 1u);
    EXPECT_EQ(sp.constantBuffers[0].size, 64);
    ASSERT_EQ(sp.constantBuffers[0].vectorParams.size(), 1u);
    EXPECT_EQ(sp.constantBuffers[0].vectorParams[0].dimension, 4);
    ASSERT_EQ(sp.constantBuffers[0].matrixParams.size(), 1u);
    EXPECT_EQ(sp.constantBuffers[0].matrixParams[0].rows, 3);
    // The two Keywords blocks name three keywords, yet one bit is set: the later block replaces
    // the earlier one instead of adding to it.
    EXPECT_EQ(sp.keywordMask, 1u << 1);
    ASSERT_EQ(sp.textureBindings.size(), 2u);
    // SetTexture names no unit, so units are handed out in order of appearance, starting at 0.
    EXPECT_EQ(sp.textureBindings[0].unit, 0);
    EXPECT_EQ(sp.textureBindings[1].unit, 1);
    EXPECT_EQ(sp.textureBindings[1].dimension, 4);
    ASSERT_EQ(sp.bufferBindings.size(), 1u);
    EXPECT_EQ(sp.bufferBindings[0].index, 2);
}

// Numbers too large for an int are clamped to the nearest limit and not wrapped, so a huge
// positive value can never turn negative. This holds for LOD, parameter indices, matrix rows and
// buffer sizes, and no value makes the parse fail.
TEST(ShaderParserTest, CountsAndIndicesBeyondAnIntSaturate)
{
    // Sixty nines exceed a 64-bit integer as well, so converting through a wider type alone would
    // not be enough.
    const std::string huge(60, '9');
    const std::string text = "Shader \"n\" { SubShader { LOD " + huge + " Pass { Program \"fp\" { SubProgram { \"s\" "
                             "Float -" + huge + " [_A] Matrix " + huge + " [_M] -" + huge + " ConstBuffer \"cb\" " + huge +
                             " } } } } SubShader { LOD -" + huge + " Pass { } } }";
    ShaderErrors errors;
    ParsedPtr s = Parse(text, errors);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->subShaders.size(), 2u);
    EXPECT_EQ(s->subShaders[0]->lod, INT_MAX);
    EXPECT_EQ(s->subShaders[1]->lod, INT_MIN);
    const Shading::ParserSubProgram& sp = *PassAt(*s, 0, 0).programs[Shading::kProgramSlotFragment]->at(0);
    ASSERT_EQ(sp.vectorParams.size(), 1u);
    EXPECT_EQ(sp.vectorParams[0].index, INT_MIN);
    ASSERT_EQ(sp.matrixParams.size(), 1u);
    EXPECT_EQ(sp.matrixParams[0].index, INT_MAX);
    EXPECT_EQ(sp.matrixParams[0].rows, INT_MIN);
    ASSERT_EQ(sp.constantBuffers.size(), 1u);
    EXPECT_EQ(sp.constantBuffers[0].size, INT_MAX);
}

// A #warning is listed with its own line and the parse still succeeds. The upper-case #LINE passes
// without a message.
TEST(ShaderParserTest, DirectivesAndScannerErrorsReachTheList)
{
    ShaderErrors errors;
    ParsedPtr s = Parse("Shader \"d\" {\n#warning look here\n SubShader { Pass { } }\n#LINE 40\n}", errors);
    ASSERT_TRUE(s);
    EXPECT_EQ(Errors(errors), "2 W look here\n");
    // Emptied so that the next comparison covers the second parse alone.
    errors.Clear();
    EXPECT_FALSE(Parse("Shader \"d\" { /* never closed", errors));
    // The scanner reports the open comment first; the parser then meets the end of the text inside
    // the shader and adds its own syntax error.
    EXPECT_EQ(Errors(errors), "1 E Parse error: Block comment not closed (EOF in comment)\n"
                              "1 E Parse error: syntax error\n");
}

// Texts that break off in the middle of a string, list, block, directive or comment, or hold bytes
// outside ASCII, must give a null result and at least one message.
TEST(ShaderParserTest, HostileTextsNeverCrash)
{
    const char* texts[] = {
        "Shader", "Shader \"", "Shader \"x\" { Properties { _A (\"a\", Range(1,", "}}}}}}", "\x80\xff\x01",
        "Shader \"x\" { SubShader { Pass { Program \"vp\" { SubProgram \"a\" { Keywords { \"K\"",
        "Shader \"x\" { SubShader { GrabPass { Tags { \"a\" = ", "#LINE", "#error", "/*/*/*",
    };
    for (const char* t : texts)
    {
        ShaderErrors errors;
        EXPECT_FALSE(Parse(t, errors)) << t;
        EXPECT_TRUE(errors.HasErrors()) << t;
    }
    // The explicit length of 14 counts the NUL and the brace after it. Built from the literal
    // alone, the string would stop after the opening brace and test nothing but an unclosed
    // shader.
    std::string withNul("Shader \"x\" {\0}", 14);
    ShaderErrors errors;
    EXPECT_FALSE(Parse(withNul, errors));
}
