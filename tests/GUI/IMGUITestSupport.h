#pragma once
// Fixtures of the immediate-mode GUI tests: a font of known glyph widths, a
// texture of a given size, text as code units, and a recorder of what the
// styles draw.
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/Texture2D.h"

#include <string>
#include <vector>

// 10 pixels a character, 'i' 5 and 'W' 20; lines 16 pixels apart.
inline Font* MakeTestFont()
{
    Font* font = CreateObjectFromCode<Font>();
    font->ResetToDefaults();
    font->m_GridFont = false;
    font->m_LineSpacing = 16.0F;
    font->m_Kerning = 1.0F;
    for (int c = 32; c < 127; ++c)
    {
        CharacterInfo info;
        info.index = c;
        info.width = c == 'i' ? 5.0F : c == 'W' ? 20.0F : 10.0F;
        info.uv = Rectf(0, 0, 0.01F, 0.01F);
        info.vert = Rectf(0, 0, info.width, -12);
        font->m_CharacterRects.push_back(info);
    }
    font->WakeUp(0);
    return font;
}

inline Texture2D* MakeTestTexture(int width, int height, const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->ResetToDefaults();
    texture->InitTexture(width, height, 4, 0, 1);
    std::vector<ColorRGBAf> colors(size_t(width) * height, color);
    texture->SetPixels(0, 0, width, height, width * height, colors.data());
    texture->Apply(false, false);
    return texture;
}

// Code units of an ASCII text; the view points into the holder.
struct TestText
{
    std::vector<uint16_t> units;
    explicit TestText(const std::string& s) : units(s.begin(), s.end()) {}
    UTF16String View() const { return UTF16String(units.data(), (int)units.size()); }
};

struct RecordedDraw
{
    bool text;
    Rectf rect;
    Texture* texture;
    int left, right, top, bottom;
    ColorRGBAf color;
};

// Installs itself as the styles' drawing target while it lives.
class StyleDrawRecorder
{
public:
    StyleDrawRecorder()
    {
        Current() = this;
        GetGUIStyleDrawHooks().drawTexture = &DrawTexture;
        GetGUIStyleDrawHooks().drawText = &DrawText;
    }
    ~StyleDrawRecorder()
    {
        ResetGUIStyleDrawHooks();
        Current() = nullptr;
    }
    std::vector<RecordedDraw> draws;
    std::vector<RecordedDraw> Rects() const { return Filter(false); }
    std::vector<RecordedDraw> Texts() const { return Filter(true); }

private:
    std::vector<RecordedDraw> Filter(bool text) const
    {
        std::vector<RecordedDraw> out;
        for (const RecordedDraw& d : draws)
            if (d.text == text)
                out.push_back(d);
        return out;
    }
    static StyleDrawRecorder*& Current()
    {
        static StyleDrawRecorder* current = nullptr;
        return current;
    }
    static void DrawTexture(const Rectf& r, Texture* t, int l, int ri, int tp, int b, const ColorRGBA32& c, Vexel::Material*)
    {
        Current()->draws.push_back(RecordedDraw{false, r, t, l, ri, tp, b, ColorRGBAf(c.r / 255.0F, c.g / 255.0F, c.b / 255.0F, c.a / 255.0F)});
    }
    static void DrawText(const Rectf& r, TextMeshGenerator2&, Font&, const ColorRGBAf& c)
    {
        Current()->draws.push_back(RecordedDraw{true, r, nullptr, 0, 0, 0, 0, c});
    }
};
