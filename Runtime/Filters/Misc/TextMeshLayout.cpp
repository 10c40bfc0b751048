/*
 * Turns a UTF-16 string into quads in two passes over the same text. The first measures each line
 * to get the widest width and the line count, from which the anchor fixes the block's upper left
 * corner. The second walks the code units with a pen that starts at that corner, shifts each line
 * for alignment and writes four vertices per code unit. Both passes use the same advances and tab
 * stops, so a change to one needs the matching change in the other.
 */
#include "Runtime/Filters/Misc/TextMeshLayout.h"
#include <cmath>
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Utilities/ConvertUTF.h"

// Halves round up, so 2.5 becomes 3 and -2.5 becomes -2.
void SnapToPixel(float& x, float& y, bool snap)
{
    if (!snap)
        return;
    x = std::floor(x + 0.5F);
    y = std::floor(y + 0.5F);
}

// With lineSpacing at 0 every line lands on the same height until a caller sets it.
TextMeshLayout::TextMeshLayout()
    : offsetZ(0.0F), alignment(0), anchor(0), characterSize(1.0F), lineSpacing(0.0F), tabWidth(0.0F), pixelCorrect(false), fontSize(0),
      fontStyle(0), m_Font(nullptr)
{
}

void TextMeshLayout::SetFont(Font* font)
{
    // If the default font cannot be loaded now, null is stored and GetFont asks for it again on
    // each call. The font is borrowed, never deleted here.
    m_Font = font ? font : GetDefaultFont();
}

Font* TextMeshLayout::GetFont() const
{
    return m_Font ? m_Font : GetDefaultFont();
}

void TextMeshLayout::SetText(const std::string& utf8)
{
    if (!ConvertUTF8ToUTF16String(utf8, text))
        text.clear();
}

float TextMeshLayout::GetLineHeight() const
{
    Font* font = GetFont();
    return lineSpacing * (font ? font->GetLineSpacing(fontSize) : 0.0F) * characterSize;
}

float TextMeshLayout::GetNextTabStop(float x) const
{
    // With no tab width the stop is 0, so a tab puts the pen back at the block's left edge. It
    // also avoids a division by zero.
    if (tabWidth == 0.0F)
        return 0.0F;
    // A position already on a stop moves on to the following one: with tabs of 4, both 8 and 10
    // give 12.
    float q = std::floor(x / tabWidth);
    return tabWidth * (q + 1.0F);
}

float TextMeshLayout::MeasureLine(int start, int& next) const
{
    Font* font = GetFont();
    if (font == nullptr)
    {
        // Moving on by one even without a font keeps a loop that steps from line to line from
        // stalling.
        next = start + 1;
        return 0.0F;
    }
    return MeasureLine(*font, start, next);
}

float TextMeshLayout::MeasureLine(Font& font, int start, int& next) const
{
    const int length = int(text.size());
    if (start >= length || text[start] == '\n')
    {
        // An empty line still consumes its newline, so "a\n\nb" counts as three lines.
        next = start + 1;
        return 0.0F;
    }
    // White space counts only once a glyph follows it. Spaces wait in font
    // units (scaled with the glyph after them); a tab waits as the layout
    // distance to the stop it reaches, so a line measures as wide as the
    // drawing pass places it.
    float committed = 0.0F;
    float pendingSpaces = 0.0F;
    float pendingTab = 0.0F;
    int i = start;
    for (; i < length && text[i] != '\n'; ++i)
    {
        const uint16_t c = text[i];
        if (c == ' ')
            pendingSpaces += font.GetCharacterWidth(32, fontSize, unsigned(fontStyle));
        else if (c == '\t')
        {
            // With tabs of 10, glyphs 3 wide, spaces 2 wide and characterSize 1, "a \tb" has 3
            // committed at the tab and stands at 5. The stop is 10, so 7 waits, and b brings the
            // line to 3 + 3 + 7 = 13.
            float position = committed + pendingTab + pendingSpaces * characterSize;
            pendingTab = GetNextTabStop(position) - committed;
            pendingSpaces = 0.0F;
        }
        else
        {
            committed += (pendingSpaces + font.GetCharacterWidth(c, fontSize, unsigned(fontStyle))) * characterSize + pendingTab;
            pendingSpaces = 0.0F;
            pendingTab = 0.0F;
        }
    }
    // Steps over the newline. At the end of the text this is length + 1, which still ends the loop
    // in MeasureBlock.
    next = i + 1;
    return committed;
}

TextMeshLayout::Block TextMeshLayout::MeasureBlock(Font& font) const
{
    Block block = {0, 0.0F, 0.0F, 0.0F, 0.0F};
    const int length = int(text.size());
    // The font gets the whole text before any width is asked for, since the measuring below
    // depends on its glyphs.
    font.CacheFontForText(text.data(), length, fontSize, unsigned(fontStyle));
    for (int start = 0; start < length;)
    {
        int next = start;
        float width = MeasureLine(font, start, next);
        if (width > block.width)
            block.width = width;
        ++block.lineCount;
        start = next;
    }
    block.height = GetLineHeight() * float(block.lineCount);
    // An anchor outside the nine known points is taken as the upper left.
    int a = anchor >= 0 && anchor <= 8 ? anchor : 0;
    // Anchors run row by row from the upper left: 5 is column 2, row 1, the middle of the right
    // edge, so x0 is -width and y0 is half the height.
    int column = a % 3, row = a / 3;
    block.x0 = column == 0 ? 0.0F : column == 1 ? -block.width * 0.5F : -block.width;
    block.y0 = row == 0 ? 0.0F : row == 1 ? block.height * 0.5F : block.height;
    return block;
}

namespace
{
// Takes the upper left corner and grows downwards, then converts to centre and half size. A 10 by
// 4 block at (-5, 2) gives centre (0, 0) and half size (5, 2), flat in z.
AABB BlockBounds(float x0, float y0, float width, float height, float z)
{
    Vector3f minimum(x0, y0 - height, z);
    Vector3f maximum(x0 + width, y0, z);
    return AABB((minimum + maximum) * 0.5F, (maximum - minimum) * 0.5F);
}
} // namespace

void TextMeshLayout::GetBounds(AABB& bounds) const
{
    Font* font = GetFont();
    if (font == nullptr)
    {
        bounds = AABB(Vector3f(0, 0, offsetZ), Vector3f(0, 0, 0));
        return;
    }
    Block block = MeasureBlock(*font);
    bounds = BlockBounds(block.x0, block.y0, block.width, block.height, offsetZ);
}

void TextMeshLayout::GenerateQuads(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& bounds) const
{
    vertexCount = 0;
    indexCount = 0;
    Font* font = GetFont();
    if (font == nullptr)
    {
        bounds = AABB(Vector3f(0, 0, offsetZ), Vector3f(0, 0, 0));
        return;
    }
    const Block block = MeasureBlock(*font);
    bounds = BlockBounds(block.x0, block.y0, block.width, block.height, offsetZ);
    // Grid fonts are never snapped, even when pixelCorrect is set.
    const bool snap = pixelCorrect && !font->IsGridFont();
    const bool kerning = font->HasKerningValues();
    const float lineHeight = GetLineHeight();
    const float z = offsetZ;
    float penX = block.x0;
    float lineY = block.y0;
    bool lineStart = true;

    // White space gets four coincident vertices and no indices, so it draws nothing but keeps the
    // vertices of code unit i at 4 * i. Texture coordinates are left as the caller's buffer had
    // them.
    auto writeBlank = [&](float x, float y) {
        SnapToPixel(x, y, snap);
        for (int k = 0; k < 4; ++k)
        {
            TextVertex& v = vertices[vertexCount + k];
            v.x = x;
            v.y = y;
            v.z = z;
        }
        vertexCount += 4;
    };

    const int length = int(text.size());
    for (int i = 0; i < length; ++i)
    {
        const uint16_t c = text[i];
        if (lineStart)
        {
            int next = i;
            float width = MeasureLine(*font, i, next);
            if (alignment == 1)
                penX += (block.width - width) * 0.5F;
            else if (alignment == 2)
                penX += block.width - width;
        }
        if (c == ' ')
        {
            writeBlank(penX, lineY);
            penX += font->GetCharacterWidth(32, fontSize, unsigned(fontStyle)) * characterSize;
            lineStart = false;
        }
        else if (c == '\t')
        {
            // Stops are counted from the block's left edge, not from the aligned start of the
            // line.
            penX = block.x0 + GetNextTabStop(penX - block.x0);
            writeBlank(penX, lineY);
            lineStart = false;
        }
        else if (c == '\n')
        {
            lineY -= lineHeight;
            writeBlank(block.x0, lineY);
            penX = block.x0;
            lineStart = true;
        }
        else
        {
            Rectf vert, uv;
            bool flipped = false;
            font->GetCharacterRenderInfo(c, fontSize, unsigned(fontStyle), vert, uv, flipped);
            vert.Set(vert.x * characterSize, vert.y * characterSize, vert.width * characterSize, vert.height * characterSize);
            // The pen moves before the corners are computed, so the pair's extra advance shifts
            // this glyph and all that follow on the line.
            if (kerning && i > 0)
            {
                if (const KerningValues::value_type* pair = font->FindKerningPair(text[i - 1], c))
                    penX += characterSize * pair->second;
            }
            const int n = vertexCount;
            const float left = penX + vert.x, right = penX + vert.x + vert.width;
            const float bottom = lineY + vert.y, top = lineY + vert.y + vert.height;
            const float px[4] = {left, right, right, left};
            const float py[4] = {bottom, bottom, top, top};
            const float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
            // Corners run from the lower left anticlockwise. Flipping swaps the texture
            // coordinates of corners 0 and 2 and leaves 1 and 3 alone, which turns the image
            // across that diagonal.
            const float pu[4] = {flipped ? u1 : u0, u1, flipped ? u0 : u1, u0};
            const float pv[4] = {flipped ? v0 : v1, v1, flipped ? v1 : v0, v0};
            for (int k = 0; k < 4; ++k)
            {
                TextVertex& v = vertices[n + k];
                v.x = px[k];
                v.y = py[k];
                SnapToPixel(v.x, v.y, snap);
                v.z = z;
                v.u = pu[k];
                v.v = pv[k];
            }
            const uint16_t base = uint16_t(n);
            // Two triangles share the diagonal from corner 0 to corner 2: a quad starting at
            // vertex 4 gives 5, 6, 4 and 6, 7, 4.
            const uint16_t quad[6] = {uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3), base};
            for (int k = 0; k < 6; ++k)
                indices[indexCount + k] = quad[k];
            vertexCount += 4;
            indexCount += 6;
            penX += font->GetCharacterWidth(c, fontSize, unsigned(fontStyle)) * characterSize;
            // Rounding the pen as well stops fractions from adding up along the line: from 3, an
            // advance of 5.4 leads to 8.
            if (snap)
                penX = std::floor(penX + 0.5F);
            lineStart = false;
        }
    }
}
