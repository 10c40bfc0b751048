#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/Support/EngineClasses.h"

inline namespace text_mesh_generator_tests
{
    // A grid font: every glyph 10 wide (wider for 'W'), lines 20 apart, and
    // blanks 1, and one kerning pair ('A', 'V') of -3.
    class GridFont : public TextMeshFont
    {
    public:
        int GetInstanceID() const override { return 77; }
        bool IsDynamic() const override { return false; }
        void PrepareText(const UTF16String&, int, int) override {}
        float GetLineSpacing(int) const override { return 19.6f; }
        float GetCharacterAdvance(uint16_t c, int, int) const override { return c == 'W' ? 30.0f : c == ' ' ? 1.0f : 10.0f; }
        void GetCharacterRenderInfo(uint16_t c, int, int, Rectf& v, Rectf& uv, bool& flipped) const override
        {
            v = Rectf(0, 0, GetCharacterAdvance(c, 0, 0), 20);
            uv = Rectf(0.1f, 0.2f, 0.3f, 0.4f);
            flipped = false;
        }
        bool HasKerning() const override { return true; }
        bool GetKerning(uint16_t l, uint16_t r, float& amount) const override
        {
            amount = -3;
            return l == 'A' && r == 'V';
        }
    };

    GridFont gFont;

    std::u16string U(const char* s)
    {
        std::u16string out;
        for (; *s; ++s)
            out += (char16_t)*s;
        return out;
    }

    class TextMeshTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            RegisterEngineClassesOnce();
            SetTextMeshFontResolver([](int) -> TextMeshFont* { return &gFont; });
        }
        void TearDown() override
        {
            TextMeshGenerator2::Flush();
            SetTextMeshFontResolver(nullptr);
        }

        TextMeshGenerator2& Get(const std::u16string& text, int alignment = 0, float wrap = 0, float tab = 16)
        {
            storage = text;
            UTF16String view((const uint16_t*)storage.data(), (int)storage.size());
            return TextMeshGenerator2::Get(view, &gFont, alignment, wrap, tab, 0, 0);
        }

        std::u16string storage;
    };
}

TEST_F(TextMeshTest, EmptyAndMultiLineTexts)
{
    TextMeshGenerator2& empty = Get(u"");
    EXPECT_EQ(empty.GetCursorPositions().size(), 1u);
    EXPECT_EQ(empty.GetRect().width, 0.0f);
    EXPECT_EQ(empty.GetRect().height, 20.0f); // line spacing 19.6 rounds to 20
    EXPECT_EQ(empty.GetMesh()->GetIndexCount(), 0);

    TextMeshGenerator2& two = Get(U("a\nb"));
    EXPECT_EQ(two.GetRect().height, 40.0f);
    EXPECT_EQ(two.GetCursorPositions()[2].y, 20.0f);
    EXPECT_EQ(two.GetMesh()->GetVertices()[4 * 2].y, 20.0f); // the b glyph sits on the second line
    EXPECT_EQ(two.GetMesh()->GetIndexCount(), 12);
}

TEST_F(TextMeshTest, WrappingMovesWholeWordsAndBreaksWideOnes)
{
    // Two words of 30 with a wrap width of 50: the second starts the next line at 0.
    TextMeshGenerator2& words = Get(U("aaa bbb"), 0, 50);
    const std::vector<Vector2f>& c = words.GetCursorPositions();
    EXPECT_EQ(c[4].x, 0.0f);
    EXPECT_EQ(c[4].y, 20.0f);
    EXPECT_EQ(words.GetRect().height, 40.0f);

    // A word wider than the line breaks before the glyph that crosses it.
    TextMeshGenerator2& wide = Get(U("aaaaaaa"), 0, 50);
    EXPECT_EQ(wide.GetCursorPositions()[5].x, 0.0f);
    EXPECT_EQ(wide.GetCursorPositions()[5].y, 20.0f);
    EXPECT_EQ(wide.GetCursorPositions()[4].y, 0.0f);
}

TEST_F(TextMeshTest, TabsAlignmentAndKerning)
{
    struct Case { const char* text; float tab; int cursor; float x; };
    const Case cases[] = {
        { "a\t", 16, 2, 16 },       // from 10 to 16
        { "aa\t", 16, 3, 32 },      // a tab at 20 goes to 32
        { "a\ta\t", 16, 4, 32 },    // from 26 to 32
        { "a\t", 0, 2, 10 },        // a tab size of 0 is a tab of no width
        { "a\t", -4, 2, 10 },
    };
    for (const Case& c : cases)
    {
        TextMeshGenerator2& g = Get(U(c.text), 0, 0, c.tab);
        EXPECT_EQ(g.GetCursorPositions()[c.cursor].x, c.x) << c.text << " tab " << c.tab;
    }

    // Centred text 101 wide (90 + 1 + 10): offset -51.
    TextMeshGenerator2& centred = Get(U("WWW a"), 1);
    EXPECT_EQ(centred.GetRect().width, 101.0f);
    EXPECT_EQ(centred.GetRect().x, -51.0f);

    // Kerning moves the pen but not the width.
    TextMeshGenerator2& kerned = Get(U("AV"));
    EXPECT_EQ(kerned.GetCursorPositions()[2].x, 17.0f);
    EXPECT_EQ(kerned.GetRect().width, 20.0f);
}

TEST_F(TextMeshTest, CacheReuseAndCollection)
{
    TimeManager* time = CreateObjectFromCode<TimeManager>();
    SetManagerInContext(ManagerContext::kTimeManager, time);
    TextMeshGenerator2* first = &Get(U("same"));
    EXPECT_EQ(&Get(U("same")), first);
    EXPECT_NE(&Get(U("same"), 0, 0, 8), first); // another tab size is another key
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 2u);

    while (time->GetFrameCount() < 100)
        time->Update();
    first = &Get(U("same")); // stamped at frame 100
    while (time->GetFrameCount() < 105)
        time->Update();
    TextMeshGenerator2::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 1u); // the unused one went, the stamped one stays
    time->Update();
    TextMeshGenerator2::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 0u);
    SetManagerInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
}

TEST_F(TextMeshTest, CursorQueries)
{
    TextMeshGenerator2& g = Get(U("ab\ncd"));
    const Rectf rect(100, 50, 200, 100);
    EXPECT_EQ(g.GetCursorPosition(rect, -5).x, 100.0f);
    EXPECT_EQ(g.GetCursorPosition(rect, 99).y, 70.0f);
    EXPECT_EQ(g.GetCursorIndexAtPosition(rect, Vector2f(112, 55)), 1);
    EXPECT_EQ(g.GetCursorIndexAtPosition(rect, Vector2f(119, 75)), 5);
}
