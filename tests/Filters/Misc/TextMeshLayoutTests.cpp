/*
 * Checks how TextMeshLayout turns a string and a font into quads, and that its measuring agrees
 * with its drawing. The fixture makes two fonts for each test: a grid font whose cells are one
 * unit wide, and a font with stored glyphs of differing widths. Layout binds a font and a text,
 * and Generate runs GenerateQuads on it. Positions start at the upper left and y goes down, so
 * later lines have more negative y.
 */
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshLayout.h"
#include "tests/Support/EngineClasses.h"
#include <gtest/gtest.h>
#include <vector>

inline namespace text_mesh_layout_tests
{
class TextMeshLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEngineClassesOnce();
        grid = CreateObjectFromCode<Font>();
        grid->ResetToDefaults();
        grid->WakeUp(0);
        glyphs = CreateObjectFromCode<Font>();
        glyphs->ResetToDefaults();
        glyphs->m_GridFont = false;
        glyphs->m_LineSpacing = 2;
        // 'A' one unit wide, 'V' and 'B' likewise, the space half a unit.
        for (UInt32 c : {UInt32('A'), UInt32('B'), UInt32('V')})
            glyphs->m_CharacterRects.push_back(Glyph(c, 1.0F));
        glyphs->m_CharacterRects.push_back(Glyph(' ', 0.5F));
        glyphs->WakeUp(0);
    }
    void TearDown() override
    {
        DestroySingleObject(grid);
        DestroySingleObject(glyphs);
    }
    static CharacterInfo Glyph(UInt32 c, float width)
    {
        CharacterInfo info;
        info.index = c;
        info.width = width;
        // The rectangle starts 0.25 to the right of the pen, so a test can tell a glyph's drawn
        // edge from the place where the character begins.
        info.vert = Rectf(0.25F, 0.3F, width, -1.2F);
        info.uv = Rectf(0, 0, 0.5F, 0.5F);
        return info;
    }
    TextMeshLayout Layout(Font* font, const std::string& text)
    {
        TextMeshLayout layout;
        layout.SetFont(font);
        layout.SetText(text);
        layout.lineSpacing = 1;
        layout.tabWidth = 4;
        return layout;
    }
    struct Quads
    {
        std::vector<TextVertex> vertices;
        std::vector<uint16_t> indices;
        AABB bounds;
    };
    static Quads Generate(const TextMeshLayout& layout)
    {
        Quads q;
        // GenerateQuads writes through plain pointers, so the buffers get the most it can need, 4
        // vertices and 6 indices per character, and are cut down to the reported counts
        // afterwards.
        q.vertices.resize(layout.text.size() * 4);
        q.indices.resize(layout.text.size() * 6);
        // If a count were left at -1, the resize below would throw instead of passing unnoticed.
        int vertexCount = -1, indexCount = -1;
        layout.GenerateQuads(q.vertices.data(), q.indices.data(), vertexCount, indexCount, q.bounds);
        q.vertices.resize(vertexCount);
        q.indices.resize(indexCount);
        return q;
    }
    Font* grid = nullptr;
    Font* glyphs = nullptr;
};
} // namespace

TEST_F(TextMeshLayoutTest, GridGlyphQuadsAndIndices)
{
    Quads q = Generate(Layout(grid, "AB"));
    ASSERT_EQ(q.vertices.size(), 8u);
    // Each quad runs clockwise from its upper left corner, and the second one starts where the
    // first ends.
    const float expected[8][2] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {1, 0}, {2, 0}, {2, -1}, {1, -1}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(q.vertices[i].x, expected[i][0]) << i;
        EXPECT_EQ(q.vertices[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(q.indices, (std::vector<uint16_t>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    // 'A' is glyph 65 of the 16 x 16 grid: column 1, row 4.
    EXPECT_EQ(q.vertices[0].u, 1.0F / 16);
    // v runs up from the bottom, so the top of row 4 is at 1 - 4/16 = 0.75 and its bottom, at
    // vertex 3, is one cell lower.
    EXPECT_EQ(q.vertices[0].v, 1.0F - 4.0F / 16);
    EXPECT_EQ(q.vertices[3].v, 1.0F - 5.0F / 16);
}

TEST_F(TextMeshLayoutTest, BlanksGetVerticesButNoIndices)
{
    Quads q = Generate(Layout(glyphs, "A B"));
    ASSERT_EQ(q.vertices.size(), 12u);
    // Three characters give 12 vertices, but only 'A' and 'B' add 6 indices each. Vertex numbers
    // therefore stay at 4 times the character's position.
    EXPECT_EQ(q.indices.size(), 12u);
    // The space's four vertices all lie at the pen position before it advances.
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(q.vertices[i].x, 1.0F);
    EXPECT_EQ(q.vertices[8].x, 1.5F + 0.25F);

    TextMeshLayout newline = Layout(glyphs, "A\n");
    AABB bounds;
    newline.GetBounds(bounds);
    // The extent is half the size, and a newline at the end adds no height.
    EXPECT_EQ(bounds.m_Extent.y, 1.0F); // one line of height 2
    Quads n = Generate(newline);
    ASSERT_EQ(n.vertices.size(), 8u);
    // The newline's own vertices lie at the start of the line it opens.
    EXPECT_EQ(n.vertices[4].y, -2.0F);
    EXPECT_EQ(n.vertices[4].x, 0.0F);
}

TEST_F(TextMeshLayoutTest, AlignmentIgnoresTrailingSpaces)
{
    TextMeshLayout right = Layout(grid, "AAAA\nA");
    right.alignment = 2;
    Quads q = Generate(right);
    // Vertex 20 belongs to the sixth character, the 'A' on the second line. Right alignment moves
    // it by the difference in width, 4 - 1 = 3; comparing two vertices leaves out any shift of the
    // whole block.
    EXPECT_EQ(q.vertices[20].x - q.vertices[0].x, 3.0F);

    int next = 0;
    TextMeshLayout spaces = Layout(glyphs, "A   ");
    EXPECT_EQ(spaces.MeasureLine(0, next), 1.0F);
    // The text has 4 characters, and the next start is one past its end, as if a newline had been
    // there. A loop over lines has to stop on that value.
    EXPECT_EQ(next, 5);
}

TEST_F(TextMeshLayoutTest, AnchorsPlaceTheBlock)
{
    TextMeshLayout layout = Layout(grid, "AAAAAAAAAA\nA\nA\nA");
    layout.lineSpacing = 1;
    // Four lines of height 1 and a longest line of 10 make a block of 10 x 4, hence the extent (5,
    // 2) for each anchor.
    grid->m_LineSpacing = 1;
    struct Case { int anchor; float cx, cy; } cases[] = {
        {0, 5, -2}, {4, 0, 0}, {8, -5, 2}, {2, -5, -2}, {9, 5, -2}, {-1, 5, -2}, // outside 0-8: upper left
    };
    for (const Case& c : cases)
    {
        layout.anchor = int16_t(c.anchor);
        AABB bounds;
        layout.GetBounds(bounds);
        EXPECT_EQ(bounds.m_Center, Vector3f(c.cx, c.cy, 0)) << c.anchor;
        EXPECT_EQ(bounds.m_Extent, Vector3f(5, 2, 0)) << c.anchor;
    }
    grid->m_LineSpacing = 0.1F;

    TextMeshLayout empty = Layout(grid, "");
    empty.anchor = 4;
    empty.offsetZ = 3;
    AABB bounds;
    empty.GetBounds(bounds);
    // An empty text has no size to anchor, so its bounds shrink to a point that keeps the z
    // offset.
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 3));
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
    EXPECT_TRUE(Generate(empty).vertices.empty());
}

TEST_F(TextMeshLayoutTest, KerningMovesTheSecondGlyph)
{
    TextMeshLayout layout = Layout(glyphs, "AV");
    layout.characterSize = 2;
    float plain = Generate(layout).vertices[4].x;
    glyphs->m_KerningValues.pairs = {{{'A', 'V'}, -0.5F}};
    // The kerning of -0.5 is scaled by the character size of 2. The pairs are read while
    // generating, so the font needs no second WakeUp.
    EXPECT_EQ(Generate(layout).vertices[4].x, plain - 1.0F);
    glyphs->m_KerningValues.pairs.clear();
}

TEST_F(TextMeshLayoutTest, TabsGoToTheNextStopAndMeasureAsDrawn)
{
    TextMeshLayout layout = Layout(grid, "A\tB");
    Quads q = Generate(layout);
    // A tab's vertices lie at the stop it reaches, unlike those of a space, which lie where the
    // space begins.
    EXPECT_EQ(q.vertices[4].x, 4.0F);
    EXPECT_EQ(q.vertices[8].x, 4.0F);
    int next = 0;
    EXPECT_EQ(layout.MeasureLine(0, next), 5.0F); // 'B' ends at 5
    // A position exactly on a stop moves on to the next one, so a tab always has some width.
    EXPECT_EQ(layout.GetNextTabStop(4.0F), 8.0F);
    EXPECT_EQ(layout.GetNextTabStop(1.0F), 4.0F);

    TextMeshLayout atStop = Layout(grid, "AAAA\tB");
    // 'AAAA' ends at 4, itself a stop, so 'B' is drawn from 8 to 9 and the line must measure 9.
    EXPECT_EQ(Generate(atStop).vertices[20].x, 8.0F);
    EXPECT_EQ(atStop.MeasureLine(0, next), 9.0F);
    // Trailing tabs do not count.
    EXPECT_EQ(Layout(grid, "A\t").MeasureLine(0, next), 1.0F);
}

TEST_F(TextMeshLayoutTest, SnappingOnlyForGlyphFonts)
{
    TextMeshLayout layout = Layout(glyphs, "AB");
    layout.pixelCorrect = true;
    layout.characterSize = 1.3F;
    for (const TextVertex& v : Generate(layout).vertices)
    {
        // At a scale of 1.3 the 0.25 offset and the widths would give fractions, so whole numbers
        // here can only come from snapping.
        EXPECT_EQ(v.x, std::floor(v.x));
        EXPECT_EQ(v.y, std::floor(v.y));
    }
    TextMeshLayout gridLayout = Layout(grid, "AB");
    gridLayout.pixelCorrect = true;
    gridLayout.characterSize = 1.3F;
    EXPECT_EQ(Generate(gridLayout).vertices[1].x, 1.3F);
}

TEST_F(TextMeshLayoutTest, IllFormedTextIsEmpty)
{
    // 0xC3 opens a two-byte UTF-8 sequence, but '(' cannot continue it. The whole text is dropped,
    // not just the bad byte.
    TextMeshLayout layout = Layout(grid, std::string("A\xC3(B", 4));
    EXPECT_TRUE(layout.text.empty());
    layout.SetText("\xC3\xA9");
    ASSERT_EQ(layout.text.size(), 1u);
    // The bytes C3 A9 decode to the single code 0xE9.
    EXPECT_EQ(layout.text[0], 0xE9);
}
