/*
 * Checks how a Font maps character codes to glyph rectangles, widths, kerning and line spacing,
 * and how its stored form survives writing and reading. Most tests set fields on a default font,
 * call WakeUp(0) and then query it. WakeUp prepares the glyph and per-character kerning lookups,
 * so those fields must be set before it; kerning pairs, sizes and line spacing are read straight
 * from the fields. A LogCapture counts the messages where a fallback has to be reported.
 */
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/TransferTestUtility.h"
#include "tests/Utilities/LogCapture.h"
#include <gtest/gtest.h>

inline namespace font_tests
{
// Objects put in "made" are destroyed after each test, so a test that creates something itself,
// such as a texture, has to add it there.
class FontTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterEngineClassesOnce(); }
    void TearDown() override
    {
        for (Object* o : made)
            DestroySingleObject(o);
    }
    Font* MakeFont()
    {
        Font* font = CreateObjectFromCode<Font>();
        // The defaults give a grid font of 16 x 16 cells; tests of stored glyph records switch
        // m_GridFont off.
        font->ResetToDefaults();
        made.push_back(font);
        return font;
    }
    static CharacterInfo Glyph(UInt32 index, float width)
    {
        CharacterInfo info;
        info.index = index;
        info.width = width;
        info.uv = Rectf(0.1F, 0.2F, 0.3F, 0.4F);
        info.vert = Rectf(0, 0, width, -2);
        return info;
    }
    std::vector<Object*> made;
};
} // namespace

TEST_F(FontTest, ResetGridFontPlacesGlyphsInCells)
{
    Font* font = MakeFont();
    font->WakeUp(0);
    Rectf vert, uv;
    // Starts as true so that the false checked below must come from the call.
    bool flipped = true;
    font->GetCharacterRenderInfo(17, 0, 0, vert, uv, flipped);
    // Glyph 17 is column 1, row 1. Rows count down from the top while v runs up from the bottom,
    // so the cell's lower edge is at 1 - 2/16 = 0.875.
    EXPECT_EQ(uv, Rectf(1.0F / 16, 0.875F, 1.0F / 16, 1.0F / 16));
    EXPECT_EQ(vert, Rectf(0, 0, 1, -1));
    EXPECT_FALSE(flipped);
    EXPECT_EQ(font->GetCharacterWidth(17), 1.0F);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(0), 0.1F);
}

TEST_F(FontTest, GlyphTablesKeepTheRightDuplicate)
{
    Font* font = MakeFont();
    font->m_GridFont = false;
    // The last record sits at position 7 and has index 0xFFFFFFFF, which is -1 when signed. Glyphs
    // 1 to 3 are there to push it to that position.
    font->m_CharacterRects = {Glyph(65, 1), Glyph(65, 2), Glyph(300, 3), Glyph(300, 4), Glyph(1, 9), Glyph(2, 9), Glyph(3, 9), Glyph(0xFFFFFFFFu, 7)};
    font->WakeUp(0);
    EXPECT_EQ(font->GetCharacterWidth(65), 2.0F);  // the later ASCII record
    EXPECT_EQ(font->GetCharacterWidth(300), 3.0F); // the earlier extended record
    EXPECT_EQ(font->GetCharacterWidth(7), 7.0F);   // index -1 stands for its position
    // WakeUp writes the resolved index back into the record, so the glyph table itself changes.
    EXPECT_EQ(font->m_CharacterRects[7].index, 7u);
}

TEST_F(FontTest, CaseConversionWorksOnTheSignedLowByte)
{
    Font* font = MakeFont();
    font->m_GridFont = false;
    font->m_ConvertCase = 1;
    font->m_AsciiStartOffset = 32;
    font->m_CharacterRects = {Glyph(33, 5)};
    font->WakeUp(0);
    // 'a' (97) is raised to 'A' (65), then the start offset is taken off: 65 - 32 = 33.
    EXPECT_EQ(font->CharacterToIndex('a'), 33u);
    EXPECT_EQ(font->GetCharacterWidth('a'), 5.0F);
    // 0xE9 read as a signed byte is -23, which has no case to convert; -23 - 32 = -55.
    EXPECT_EQ(int(font->CharacterToIndex(0xE9)), -55);
    Rectf vert(1, 1, 1, 1), uv(1, 1, 1, 1);
    bool flipped;
    font->GetCharacterRenderInfo(0xE9, 0, 0, vert, uv, flipped);
    // A negative index has no glyph. The rectangles are cleared instead of being left at the
    // caller's values, and the width is zero.
    EXPECT_EQ(vert, Rectf());
    EXPECT_EQ(uv, Rectf());
    EXPECT_EQ(font->GetCharacterWidth(0xE9), 0.0F);
}

TEST_F(FontTest, SizeOverridesOnlyForDynamicFonts)
{
    LogCapture log;
    Font* font = MakeFont();
    font->m_GridFont = false;
    font->m_FontSize = 16;
    font->m_CharacterRects = {Glyph('A', 3)};
    font->WakeUp(0);
    // Asking for the font's own size is no override, so nothing is logged. Size 20 below differs
    // from 16: it logs one message and still gives the stored width.
    EXPECT_EQ(font->GetCharacterWidth('A', 16, 0), 3.0F);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(font->GetCharacterWidth('A', 20, 0), 3.0F);
    EXPECT_EQ(log.CountContaining("Font size and style overrides are only supported for dynamic fonts."), 1u);
}

TEST_F(FontTest, LineSpacingScalesWithTheRequestedSize)
{
    Font* font = MakeFont();
    font->m_FontSize = 16;
    font->m_LineSpacing = 20;
    // 20 * 32 / 16 = 40. A requested size of 0 means the font's own size, so the spacing comes
    // back unscaled.
    EXPECT_EQ(font->GetLineSpacing(32), 40.0F);
    EXPECT_EQ(font->GetLineSpacing(0), 20.0F);
}

TEST_F(FontTest, PerCharacterKerningFirstEntryWins)
{
    Font* font = MakeFont();
    font->m_AsciiStartOffset = 32;
    font->m_Kerning = 0.5F;
    font->m_PerCharacterKerning = {{65, 2.0F}, {65, 3.0F}};
    font->WakeUp(0);
    // 2.0 * 0.5 = 1.0; the second entry would have given 1.5. Entries are keyed by character code
    // and not by glyph index, so the one for 65 still applies with a start offset of 32.
    EXPECT_EQ(font->GetCharacterWidth(65), 1.0F);
    EXPECT_EQ(font->GetCharacterWidth(66), 0.5F);
}

// A stored table with entries no character can have (a negative code, or
// one whose distance from the start offset does not fit) loses them at
// load with one error; the other entries stay.
TEST_F(FontTest, KerningEntriesOutsideTheCharacterRangeAreDropped)
{
    Font* font = MakeFont();
    font->m_AsciiStartOffset = 16777217;
    font->m_Kerning = 0.5F;
    // INT32_MIN is a negative code and 0x110000 is one past the last Unicode code point, so both
    // are dropped. 65 stays: 65 - 16777217 = -16777152 still fits in 32 bits.
    font->m_PerCharacterKerning = {{INT32_MIN, 2.0F}, {0x10FFFF + 1, 2.0F}, {65, 3.0F}};
    {
        LogCapture log;
        font->WakeUp(0);
        EXPECT_EQ(1u, log.CountContaining("has 2 kerning entries for characters outside its range; they are ignored"));
        // Rules out a message for each dropped entry: the single one carries the total.
        EXPECT_EQ(0u, log.CountContaining("has 1 kerning"));
    }
    // 65 lies more than the index range away from this offset.
    font->m_AsciiStartOffset = INT32_MIN;
    // 65 - INT32_MIN is 2147483713, just above the largest 32-bit signed value, 2147483647.
    font->m_PerCharacterKerning = {{65, 3.0F}};
    LogCapture log;
    font->WakeUp(0);
    EXPECT_EQ(1u, log.CountContaining("has 1 kerning entries"));
}

TEST_F(FontTest, KerningPairsCompareByTheSignedLowByte)
{
    // The low byte of 0x141 is 0x41, which is 'A'. Neither pair is less than the other, so a
    // lookup treats them as equal.
    EXPECT_FALSE(KerningPairLess({0x141, 'V'}, {'A', 'V'}));
    EXPECT_FALSE(KerningPairLess({'A', 'V'}, {0x141, 'V'}));
    // 0xE9 counts as -23 and so sorts before 'A' (65).
    EXPECT_TRUE(KerningPairLess({0xE9, 'A'}, {'A', 'A'}));

    Font* font = MakeFont();
    // The pairs are assigned directly and are written in KerningPairLess order: -23, then 'A',
    // then 'V'. Keep that order when adding one.
    font->m_KerningValues.pairs = {{{0xE9, 'A'}, 0.25F}, {{'A', 'V'}, -0.5F}, {{'V', 'A'}, -0.75F}};
    const KerningValues::value_type* found = font->FindKerningPair(0x141, 'V');
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->second, -0.5F);
    ASSERT_NE(font->FindKerningPair(0xE9, 'A'), nullptr);
    // 'A', 'W' falls between two entries and 'Z', 'Z' past the last one; both must give null and
    // not the nearest pair.
    EXPECT_EQ(font->FindKerningPair('A', 'W'), nullptr);
    EXPECT_EQ(font->FindKerningPair('Z', 'Z'), nullptr);
}

TEST_F(FontTest, GridWithoutCellsGivesEmptyGlyphsAndOneError)
{
    LogCapture log;
    Font* font = MakeFont();
    // With no columns a glyph has no row or column, since finding them would divide by zero.
    font->m_FontCountX = 0;
    font->WakeUp(0);
    Rectf vert(1, 1, 1, 1), uv(1, 1, 1, 1);
    bool flipped;
    font->GetCharacterRenderInfo('A', 0, 0, vert, uv, flipped);
    font->GetCharacterRenderInfo('B', 0, 0, vert, uv, flipped);
    EXPECT_EQ(vert, Rectf());
    EXPECT_EQ(uv, Rectf());
    // Waking and two lookups together log one error, so drawing a long text does not flood the
    // log.
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(FontTest, CellTexelScaleFromTheTextureWidth)
{
    LogCapture log;
    Font* font = MakeFont();
    // Without a texture there is no width to divide, so the scale falls back to 1 and the log says
    // why.
    EXPECT_EQ(font->GetCellTexelScale(), 1.0F);
    EXPECT_EQ(log.CountContaining("Unable to find texture for font"), 1u);

    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    made.push_back(texture);
    texture->ResetToDefaults();
    ASSERT_TRUE(texture->InitTexture(128, 8, 1, 0, 1));
    font->m_Texture = texture;
    // 128 texels over 16 columns are 8 texels per cell, so one texel is 1/8 of a unit. The
    // texture's height plays no part.
    EXPECT_EQ(font->GetCellTexelScale(), 1.0F / 8);
    // The whole-number division 128 / 200 gives 0, which could not be inverted.
    font->m_FontCountX = 200; // wider than the texture: one texel per unit
    EXPECT_EQ(font->GetCellTexelScale(), 1.0F);
    font->m_GridFont = false;
    EXPECT_EQ(font->GetCellTexelScale(), 1.0F);
}

TEST_F(FontTest, DynamicFontKeepsNoGlyphsAndSaysSo)
{
    Font* font = MakeFont();
    font->m_GridFont = false;
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_CharacterRects = {Glyph('A', 3)};
    font->m_FontSize = 24;
    TransferTest::Bytes bytes = TransferTest::WriteObject(*font);

    Font* read = MakeFont();
    ASSERT_TRUE(TransferTest::ReadObject(bytes, *read));
    // The glyph set before writing does not come through for a dynamic font, while plain fields
    // such as the size do.
    EXPECT_TRUE(read->m_CharacterRects.empty());
    EXPECT_EQ(read->m_FontSize, 24);
    LogCapture log;
    read->WakeUp(0);
    EXPECT_EQ(log.CountContaining("Dynamic Font Rendering is not supported on this platform!"), 1u);
    EXPECT_EQ(log.CountContaining("Font does not contain font names!"), 1u);
    ASSERT_EQ(read->m_FontNames.size(), 1u);
    // WakeUp fills an empty name list with this one fallback name, besides logging its absence.
    EXPECT_EQ(read->m_FontNames[0], "Arial");
    EXPECT_EQ(read->GetCharacterWidth('A'), 0.0F);
}

TEST_F(FontTest, StoredFormRoundTrips)
{
    Font* font = MakeFont();
    font->SetName("Sample");
    font->m_GridFont = false;
    font->m_FontSize = 32;
    font->m_LineSpacing = 37;
    font->m_CharacterRects = {Glyph('A', 3), Glyph(0x141, 4)};
    font->m_KerningValues.pairs = {{{'A', 'V'}, -0.5F}};
    font->m_PerCharacterKerning = {{65, 2.0F}};
    font->m_FontData = {1, 2, 3};
    font->m_FontNames = {"One"};
    TransferTest::Bytes bytes = TransferTest::WriteObject(*font);

    Font* read = MakeFont();
    ASSERT_TRUE(TransferTest::ReadObject(bytes, *read));
    // Compared before WakeUp, which may rewrite glyph records and so change the bytes.
    EXPECT_EQ(TransferTest::WriteObject(*read), bytes);
    read->WakeUp(0);
    EXPECT_EQ(read->GetCharacterWidth(0x141), 4.0F);
    EXPECT_EQ(read->m_FontSize, 32);
    ASSERT_NE(read->FindKerningPair('A', 'V'), nullptr);
}

TEST_F(FontTest, DamagedCountFailsTheRead)
{
    Font* font = MakeFont();
    font->m_CharacterRects = {Glyph('A', 3)};
    TransferTest::Bytes bytes = TransferTest::WriteObject(*font);
    // The glyph count follows the empty name, five scalars, the empty
    // per-character array, the case word and the material reference.
    const size_t countAt = 4 + 5 * 4 + 4 + 4 + 8;
    // The sum above comes to 40. The next check, that a 1 stands there, catches a change of the
    // stored layout before the wrong bytes get damaged.
    ASSERT_LT(countAt + 4, bytes.size());
    ASSERT_EQ(bytes[countAt], 1);
    // The count is stored low byte first, so it becomes 0x0FFFFFFF, or 268435455 glyphs. That is
    // positive even as a signed number, but far more than the data can hold, and the read must
    // fail.
    bytes[countAt] = 0xFF;
    bytes[countAt + 1] = 0xFF;
    bytes[countAt + 2] = 0xFF;
    bytes[countAt + 3] = 0x0F;
    Font* read = MakeFont();
    LogCapture log;
    EXPECT_FALSE(TransferTest::ReadObject(bytes, *read));
}

TEST_F(FontTest, TextMeshCacheFindsTheFontByItsInstanceID)
{
    Font* font = MakeFont();
    font->m_GridFont = false;
    font->m_LineSpacing = 12;
    font->m_CharacterRects = {Glyph('A', 3), Glyph('B', 4)};
    font->WakeUp(0);
    const uint16_t text[] = {'A', 'B'};
    TextMeshGenerator2& mesh = TextMeshGenerator2::Get(UTF16String(text, 2), &font->GetTextMeshFont(), 0, 0, 4, 0, 0);
    // The widths 3 and 4 add up to 7, and one line is 12 high.
    EXPECT_EQ(mesh.GetRect().width, 7.0F);
    EXPECT_EQ(mesh.GetRect().height, 12.0F);
    // The cache is global and would outlive the font that TearDown destroys.
    TextMeshGenerator2::Flush();
}
