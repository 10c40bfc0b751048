#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Geometry/AABB.h"

class Font;

// One vertex of a text quad: position, then the first texture coordinate
// (the channels position | first UV set of a dynamic vertex buffer chunk).
struct TextVertex
{
    float x, y, z;
    float u, v;
};

// Lays a string out in a font as glyph quads: lines going down from the
// anchor, aligned inside the widest line, with tab stops, pair kerning and
// optional snapping to whole units. Keeps nothing between calls.
class TextMeshLayout
{
public:
    TextMeshLayout();

    // Null stores the default font.
    void SetFont(Font* font);
    // The stored font, or the default font when none is stored.
    Font* GetFont() const;
    // From UTF-8; an ill-formed string leaves the text empty.
    void SetText(const std::string& utf8);

    float GetLineHeight() const;
    float GetNextTabStop(float x) const;
    // Width of the line starting at `start` and the index just past its end.
    float MeasureLine(int start, int& next) const;
    void GetBounds(AABB& bounds) const;
    // Room for 4 vertices and 6 indices per code unit of the text.
    void GenerateQuads(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& bounds) const;

    float offsetZ;
    int16_t alignment;
    int16_t anchor;
    float characterSize;
    float lineSpacing;
    float tabWidth;
    bool pixelCorrect;
    int fontSize;
    int fontStyle;
    std::vector<uint16_t> text;

private:
    struct Block
    {
        int lineCount;
        float width, height;
        float x0, y0;
    };
    Block MeasureBlock(Font& font) const;
    float MeasureLine(Font& font, int start, int& next) const;

    Font* m_Font;
};

// floor(v + 0.5) of x and y when snap is set; z is never changed.
void SnapToPixel(float& x, float& y, bool snap);
