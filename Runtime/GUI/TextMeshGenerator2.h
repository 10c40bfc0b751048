#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Mesh;

// A light view of UTF-16 code units; a copy owns its units.
struct UTF16String
{
    const uint16_t* text;
    int length;
    bool owns;

    UTF16String() : text(nullptr), length(0), owns(false) {}
    UTF16String(const uint16_t* units, int count) : text(count > 0 ? units : nullptr), length(count > 0 ? count : 0), owns(false) {}
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String&) = delete;
    ~UTF16String();
    // Equal lengths, then the other's units are null or all equal.
    bool operator==(const UTF16String& other) const;
};

// What text layout needs of a font; the font class implements it.
class TextMeshFont
{
public:
    virtual ~TextMeshFont() {}
    virtual int GetInstanceID() const = 0;
    // Dynamic fonts take sizes and styles; others draw at their one size.
    virtual bool IsDynamic() const = 0;
    virtual void PrepareText(const UTF16String& text, int size, int style) = 0;
    virtual float GetLineSpacing(int size) const = 0;
    virtual float GetCharacterAdvance(uint16_t c, int size, int style) const = 0;
    // Vertex rectangle, texture rectangle and whether the glyph is stored flipped.
    virtual void GetCharacterRenderInfo(uint16_t c, int size, int style, Rectf& vertices, Rectf& uvs, bool& flipped) const = 0;
    virtual bool HasKerning() const = 0;
    virtual bool GetKerning(uint16_t left, uint16_t right, float& amount) const = 0;
};

// The default font ("Arial.ttf" among the built-in resources) and the look-up
// of a font by instance ID, filled in by the font subsystem.
typedef TextMeshFont* (*TextMeshFontResolver)(int instanceID); // 0 = the default font
void SetTextMeshFontResolver(TextMeshFontResolver resolver);

// One laid-out string: a mesh of glyph quads and the pen position before each
// character, kept in a process-wide cache that the player loop trims.
class TextMeshGenerator2
{
public:
    static TextMeshGenerator2& Get(const UTF16String& text, TextMeshFont* font, int alignment, float wordWrapWidth,
                                   float tabSize, int fontSize, int fontStyle);
    void Render(const ChannelAssigns& channels);
    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;
    static void GarbageCollect();
    static void Flush();
    static size_t GetCacheSize();

    const Rectf& GetRect() const { return m_Rect; }
    Mesh* GetMesh() const { return m_Mesh; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPos; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }

    ~TextMeshGenerator2();

private:
    TextMeshGenerator2(const UTF16String& text, int font, int alignment, float wordWrapWidth, float tabSize,
                       int fontSize, int fontStyle);
    void Generate(TextMeshFont* font);
    float LineHeight(TextMeshFont* font) const;

    float m_WordWrapWidth;
    int m_Alignment;
    float m_TabSize;
    int m_Font;
    int m_FontSize;
    int m_FontStyle;
    UTF16String m_Text;
    Rectf m_Rect;
    Mesh* m_Mesh;
    std::vector<Vector2f> m_CursorPos;
    int m_LastUsedFrame;
};
