/*
 * Runs the ShaderLab scanner alone, without the grammar, and compares what it yields with tables
 * of short inputs. ScanAll pulls tokens until the scanner returns 0 and turns each into text
 * through Name, so a whole token stream can be checked as one string. The line after each token
 * and the reported errors are collected beside it. The three tests then check token choice by
 * context, line counting with directives, and constructs that are never closed.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <string>
#include "External/shading/ShaderParseContext.h"
#include "ShaderParser.hpp"

// Declared by hand, so the parameter types must match the scanner's definition or the link fails.
int ShaderYYlex(SHADERYYSTYPE* value, yyscan_t scanner);

namespace
{
    struct Scan
    {
        std::string tokens; // "NAME:value" joined by blanks
        std::string lines;  // the line of each token, joined by blanks
        // ScanAll points the parse context here, so the errors outlive the context.
        ShaderErrors errors;
    };

    // Reads only the union member that belongs to the token, because the caller passes the value
    // uninitialised. The text is copied into the result, which lets the caller free v.str
    // afterwards.
    std::string Name(int token, const SHADERYYSTYPE& v)
    {
        switch (token)
        {
        case TK_IDENT: return std::string("IDENT:") + v.str;
        case TK_STRING: return std::string("STRING:") + v.str;
        case TK_BRACKET: return std::string("BRACKET:") + v.str;
        // %g drops trailing zeros, so "5." prints as 5 and "-.5" as -0.5.
        case TK_NUMBER: { char b[32]; snprintf(b, sizeof(b), "NUMBER:%g", v.num); return b; }
        case TK_CMPFUNC: return "CMPFUNC:" + std::to_string(v.ival);
        case TK_MASK: return "MASK:" + std::to_string(v.ival);
        case TK_BLENDFACTOR: return "BLENDFACTOR:" + std::to_string(v.ival);
        case TK_DIMENSION: return "DIMENSION:" + std::to_string(v.ival);
        case TK_SOURCE: return "SOURCE:" + std::to_string(v.ival);
        case TK_CHANNEL: return "CHANNEL:" + std::to_string(v.ival);
        case TK_FOGMODE: return "FOGMODE:" + std::to_string(v.ival);
        case TK_COLMATMODE: return "COLMATMODE:" + std::to_string(v.ival);
        case TK_TEXGENMODE: return "TEXGENMODE:" + std::to_string(v.ival);
        case TK_FACE: return "FACE:" + std::to_string(v.ival);
        case TK_ZTEST: return "ZTest";
        case TK_ALPHATEST: return "AlphaTest";
        case TK_COLORMASK: return "ColorMask";
        case TK_BLEND: return "Blend";
        case TK_OFF: return "Off";
        case TK_ON: return "On";
        case TK_PASS: return "Pass";
        case TK_SUBSHADER: return "SubShader";
        case TK_COLOR: return "Color";
        case TK_SETTEXTURE: return "SetTexture";
        case TK_COMBINE: return "Combine";
        case TK_BIND: return "Bind";
        case TK_FOG: return "Fog";
        case TK_MODE: return "Mode";
        case TK_COLORMATERIAL: return "ColorMaterial";
        case TK_COMBONE: return "COMBONE";
        default:
            // Single-character tokens use their character code as token number, so "{" prints as
            // itself.
            if (token < 256)
                return std::string(1, (char)token);
            return "TOKEN" + std::to_string(token);
        }
    }

    // Returns void because ASSERT_TRUE needs it; results go through out. A failed assertion leaves
    // only this function, and the caller goes on with an empty Scan.
    void ScanAll(const std::string& text, Scan& out)
    {
        ShaderParseContext ctx;
        ctx.errors = &out.errors;
        yyscan_t scanner;
        ASSERT_TRUE(ShaderLexerScanText(&ctx, text.data(), text.size(), &scanner));
        // The bound stops a scanner that never reaches 0 from hanging the test run.
        for (int guard = 0; guard < 1000; ++guard)
        {
            SHADERYYSTYPE v;
            int token = ShaderYYlex(&v, scanner);
            if (token == 0)
                break;
            if (!out.tokens.empty())
            {
                out.tokens += ' ';
                out.lines += ' ';
            }
            out.tokens += Name(token, v);
            // Read straight after the token, so a string that spans two lines counts with its last
            // line.
            out.lines += std::to_string(ctx.line);
            // These three carry a heap string that the caller owns. It must be freed only after
            // Name has copied it.
            if (token == TK_IDENT || token == TK_STRING || token == TK_BRACKET)
                free(v.str);
        }
        ShaderLexerRelease(scanner);
    }
}

TEST(ShaderScannerTest, TokensByState)
{
    struct Case { const char* text; const char* tokens; };
    // The same word can differ by context: Color is an identifier after a property default, but a
    // keyword once "{}" has followed it. Spacing counts too: "Previous Alpha" with one blank is
    // SOURCE:4, with two it is SOURCE:0 and an identifier. Mask letters combine as bits, so "aaa"
    // stays 1 while RGB gives 14.
    const Case cases[] = {
        { "ZTest True", "ZTest CMPFUNC:4" },
        { "ZTest Off AlphaTest False", "ZTest Off AlphaTest Off" },
        { "ZTest Bogus Less", "ZTest IDENT:Bogus CMPFUNC:2" },
        { "ColorMask RGB", "ColorMask MASK:14" },
        { "ColorMask 0", "ColorMask MASK:0" },
        { "colormask aaa", "ColorMask MASK:1" },
        { "ColorMask Off", "ColorMask Off" },
        { "ColorMask RGBX", "ColorMask IDENT:RGBX" },
        { "Blend OneMinusConstantAlpha ConstantColor", "Blend BLENDFACTOR:0 BLENDFACTOR:1" },
        { "_T (\"t\", 2D) = \"white\" Color", "IDENT:_T ( STRING:t , DIMENSION:2 ) = STRING:white IDENT:Color" },
        { "_T (\"t\", Rect) = \"\" {} Color", "IDENT:_T ( STRING:t , DIMENSION:2 ) = STRING: { } Color" },
        { "/* a /* b */ c */ Pass", "Pass" },
        { "/* a **/ Pass // Pass\nPass", "Pass Pass" },
        { "-.5 5.5.5 5.", "NUMBER:-0.5 NUMBER:5.5 NUMBER:0.5 NUMBER:5" },
        { "1e5 - 5 +5", "NUMBER:1 IDENT:e5 - NUMBER:5 + NUMBER:5" },
        { "Pass Passes Pass1 pASS", "Pass IDENT:Passes IDENT:Pass1 Pass" },
        { "SetTexture [_A] { Combine Previous Alpha }", "SetTexture BRACKET:_A { Combine SOURCE:4 }" },
        { "SetTexture [_A] { Combine Previous  Alpha }", "SetTexture BRACKET:_A { Combine SOURCE:0 IDENT:Alpha }" },
        { "SetTexture [_A] { Combine One - Texture Pass", "SetTexture BRACKET:_A { Combine COMBONE - SOURCE:1 IDENT:Pass" },
        { "Bind \"texcoord\", TexCoord0 Bind \"x\", Attr15", "Bind STRING:texcoord , CHANNEL:5 Bind STRING:x , CHANNEL:28" },
        { "Bind \"c\", Color Color", "Bind STRING:c , CHANNEL:2 Color" },
        { "Fog { Mode Off } Off", "Fog { Mode FOGMODE:0 } Off" },
        { "ColorMaterial (x) AmbientAndDiffuse Cull Front", "ColorMaterial COLMATMODE:2 TOKEN" },
        { "[ab] [1 \"open", "BRACKET:ab [ NUMBER:1 \" IDENT:open" },
        { "Color0 Combine", "IDENT:Color0 IDENT:Combine" },
    };
    for (const Case& c : cases)
    {
        Scan s;
        ScanAll(c.text, s);
        std::string expected = c.tokens;
        // A trailing TOKEN stands for a token that Name prints only by number, which the table
        // leaves open.
        if (expected.size() >= 5 && expected.compare(expected.size() - 5, 5, "TOKEN") == 0)
        {
            // Only the prefix matters for this case.
            expected.erase(expected.size() - 6);
            // Six characters are gone by now, TOKEN and the blank before it, and the scanned text
            // is cut to the same length.
            EXPECT_EQ(s.tokens.substr(0, expected.size()), expected) << c.text;
            continue;
        }
        EXPECT_EQ(s.tokens, expected) << c.text;
    }
}

TEST(ShaderScannerTest, LineCountingAndDirectives)
{
    struct Case { const char* text; const char* lines; int errors; };
    // CRLF, LFCR and a lone CR each count as one line break. The number in a line directive goes
    // to the line after an LF, but CRLF makes it 41 instead of 40. Digits are joined across
    // blanks, so "1 2" means 12, no digits mean 0, and a huge number stops at the int maximum.
    const Case cases[] = {
        { "#LINE 40\nPass", "40", 0 },
        { "#LINE 40\r\nPass", "41", 0 },
        { "#line 1 2\nPass", "12", 0 },
        { "#LINE\nPass", "0", 0 },
        { "\"a\nb\" Pass", "2 2", 0 },
        { "Pass\r\nPass\n\rPass\rPass", "1 2 3 4", 0 },
        { "/* a\r\n b */ Pass", "2", 0 },
        { "#error bad\nPass", "2", 1 },
        { "#warning careful\r\nPass", "2", 1 },
        { "#LINE 99999999999999999999999\nPass", "2147483647", 0 },
    };
    for (const Case& c : cases)
    {
        Scan s;
        ScanAll(c.text, s);
        EXPECT_EQ(s.lines, c.lines) << c.text;
        // Warnings count here as well as errors.
        EXPECT_EQ((int)s.errors.size(), c.errors) << c.text;
    }
    Scan s;
    ScanAll("Pass\n#error bad\nPass", s);
    // Must be an assertion, since begin() is dereferenced next and an empty set has no first
    // element.
    ASSERT_EQ(s.errors.size(), 1u);
    const ShaderErrors::ShaderError& e = *s.errors.GetErrors().begin();
    EXPECT_EQ(e.message, "bad");
    EXPECT_EQ(e.line, 2);
    EXPECT_FALSE(e.isWarning);
}

TEST(ShaderScannerTest, UnterminatedConstructsReportAndEnd)
{
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        { "Pass /* a /* b */ Pass", "Parse error: Block comment not closed (EOF in comment)" },
        { "Pass #error", "Parse error: #error not terminated" },
        { "Pass #warning\nPass", "Parse error: #warning not terminated" },
        { "Pass #warning text without end", "Parse error: #warning not terminated" },
    };
    for (const Case& c : cases)
    {
        Scan s;
        ScanAll(c.text, s);
        EXPECT_EQ(s.tokens, "Pass") << c.text;
        ASSERT_EQ(s.errors.size(), 1u) << c.text;
        EXPECT_EQ(s.errors.GetErrors().begin()->message, c.message);
    }
}
