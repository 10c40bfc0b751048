// The immediate-mode GUI's native core on the recording device: control IDs,
// the clip stack, and what styles measure and draw (through a recorder).
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "tests/GUI/IMGUITestSupport.h"
#include "tests/GfxDevice/DeviceFixture.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

// The fixture brings up the engine, a 320 x 240 screen, the clip stack and the built-in textures
// before each of its tests, and takes them down again afterwards. Clip tests feed an input event
// through Begin, Push, Pop and End, then read the results from that event, the top stack entry,
// the device's matrices or the log. Style tests draw while a recorder is installed and compare the
// captured rectangles and colours with values worked out from the test font's fixed glyph widths.
// The control ID tests need no fixture, only the global ID counter. That counter and the GUI's
// enabled flag outlive a test, so tests set the counter first and switch the flag back on when
// done.
inline namespace imgui_tests
{
// Compares exactly, without a tolerance, so snapped or clipped edges must match to the bit. A NaN
// in either rectangle makes the result false, because NaN equals nothing.
bool SameRect(const Rectf& a, const Rectf& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
// Formats a rectangle for failure messages, since the bare boolean from SameRect would not show
// which edge differs.
std::string Str(const Rectf& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " + std::to_string(r.height) + ")";
}

// Tests that need the device, the log, a clip stack or objects with a limited lifetime derive from
// this. GoogleTest builds a new instance for each test, so the list of objects starts out empty
// every time.
class IMGUITest : public DeviceTest
{
protected:
    void SetUp() override
    {
        StartEngineForComponentTests();
        DeviceTest::SetUp();
        // The screen manager is created only when there is none and is not deleted in TearDown, so
        // it can outlive the test. The size is therefore set every time, as the projection test
        // relies on half extents of 160 and 120.
        if (GetScreenManagerPtr() == nullptr)
            CreateScreenManager();
        GetScreenManager().SetScreenSize(320, 240);
        CreateGUIClipStack();
        BuildBuiltinTextures();
    }
    // Releases what SetUp and the test created. The test's own objects go first and the base class
    // last, so the base's teardown runs only after the GUI state and textures are gone.
    void TearDown() override
    {
        for (Object* o : made)
            DestroySingleObject(o);
        CleanupGUIStyleState();
        // The text-mesh cache is process-wide; a test's meshes go with it.
        TextMeshGenerator2::Flush();
        DeleteGUIClipStack();
        CleanupBuiltinTextures();
        DeviceTest::TearDown();
    }
    // Hands the object over to the fixture and returns the same pointer, so a creation call can be
    // wrapped in place. A test must not destroy a kept object itself, because TearDown destroys
    // everything in the list.
    template<class T>
    T* Keep(T* o)
    {
        made.push_back(o);
        return o;
    }
    // The style refers to its font by instance ID, not by pointer, so the font has to stay alive
    // while the style is used; Keep holds it until TearDown. Each call makes a new font, which
    // lets a test change its metrics without affecting another.
    GUIStyle StyleWithFont()
    {
        GUIStyle style;
        style.font = Keep(MakeTestFont())->GetInstanceID();
        return style;
    }
    // Objects to destroy in TearDown, in the order they were made.
    std::vector<Object*> made;
};
} // namespace

// ---------------------------------------------------------------------------
// Control IDs

TEST(IDListTest, HintsAfterTheCursorGetNewEntriesAndAResetReplaysThem)
{
    // The counter is global, so it is set to a known value before exact IDs are expected.
    GetGUIState().nextControlID = 1;
    IDList list;
    EXPECT_EQ(list.CalculateNextFromHintList(5), 1);
    EXPECT_EQ(list.CalculateNextFromHintList(7), 2);
    // Hint 5 already has an entry, but the cursor has moved past it, so the search finds nothing
    // ahead and a third ID is given out.
    EXPECT_EQ(list.CalculateNextFromHintList(5), 3);
    // With the cursor back at the start, the same hints in the same order meet the existing
    // entries 1, 2 and 3. The size check afterwards shows that the replay added none.
    list.ResetIdx();
    EXPECT_EQ(list.CalculateNextFromHintList(5), 1);
    EXPECT_EQ(list.CalculateNextFromHintList(7), 2);
    EXPECT_EQ(list.CalculateNextFromHintList(5), 3);
    EXPECT_EQ(list.GetEntries().size(), 3u);

    // Two lists share the one counter.
    GetGUIState().nextControlID = 1;
    IDList a, b;
    EXPECT_EQ(a.CalculateNextFromHintList(1), 1);
    EXPECT_EQ(b.CalculateNextFromHintList(1), 2);
    EXPECT_EQ(a.CalculateNextFromHintList(1), 3);
    EXPECT_EQ(b.CalculateNextFromHintList(1), 4);
}

TEST(IDListTest, SkipLandsOnTheEntryAndUnknownIDsKeepTheCursor)
{
    GetGUIState().nextControlID = 100;
    IDList list;
    // Hints 0 to 5 receive IDs 100 to 105, so the entry at index n holds ID 100 + n.
    for (int hint = 0; hint < 6; ++hint)
        list.CalculateNextFromHintList(hint);
    list.ResetIdx();
    // The cursor stops on the entry with ID 104, at index 4, not behind it. The next request with
    // hint 4 can therefore still match it, and moves the cursor on to 5.
    list.SkipToControlID(104);
    EXPECT_EQ(list.GetIdx(), 4);
    EXPECT_EQ(list.CalculateNextFromHintList(4), 104);
    list.SkipToControlID(101); // behind the cursor
    EXPECT_EQ(list.GetIdx(), 5);
    list.SkipToControlID(999);
    EXPECT_EQ(list.GetIdx(), 5);
}

// ---------------------------------------------------------------------------
// Clip stack

TEST_F(IMGUITest, ClipStackExpressesTheMouseInEachArea)
{
    GUIInputEvent event;
    event.type = GUIInputEvent::kMouseDrag;
    event.mousePositionX = 50;
    event.mousePositionY = 60;
    event.deltaX = 5;
    GUIClip::Begin(event, event.type);
    EXPECT_EQ(event.mousePositionX, 50);
    EXPECT_EQ(event.mousePositionY, 60);
    EXPECT_EQ(event.deltaX, 5);
    EXPECT_TRUE(GUIClip::GetEnabled());

    // The mouse is re-expressed relative to the new area's corner: 50 - 10 = 40 and 60 - 20 = 40.
    // The drag delta stays 5, since moving the origin does not change a difference between two
    // positions.
    GUIClip::Push(event, event.type, Rectf(10, 20, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_TRUE(SameRect(GetGUIClipState()->stack.back().screenRect, Rectf(10, 20, 100, 50)));
    EXPECT_EQ(event.mousePositionX, 40);
    EXPECT_EQ(event.mousePositionY, 40);
    EXPECT_EQ(event.deltaX, 5);
    // Clip goes from screen to local coordinates, (15 - 10, 25 - 20) = (5, 5), and the Unclip
    // calls go back the other way.
    EXPECT_EQ(GUIClip::Clip(Vector2f(15, 25)), Vector2f(5, 5));
    EXPECT_TRUE(SameRect(GUIClip::UnclipRect(Rectf(0, 0, 4, 4)), Rectf(10, 20, 4, 4)));
    EXPECT_EQ(GUIClip::UnclipPoint(Vector2f(5, 5)), Vector2f(15, 25));

    // A child reaching left of its parent keeps its content in place.
    GUIClip::Push(event, event.type, Rectf(90, 80, 200, 200), Vector2f(0, 0), Vector2f(0, 0), false); // clipped to (100, 100, 10, -)
    GUIClip::Pop(event, event.type);
    // The left edge would lie at screen x = 10 - 5 = 5, but the parent starts at 10. The visible
    // part begins there and is 30 - 5 = 25 wide, while the scroll offset of -5 keeps local x = 0
    // at screen x = 5.
    GUIClip::Push(event, event.type, Rectf(-5, 0, 30, 30), Vector2f(0, 0), Vector2f(0, 0), false);
    // This refers to an element inside the stack, so it must not be used after the Pop below.
    const GUIClipEntry& e = GetGUIClipState()->stack.back();
    EXPECT_TRUE(SameRect(e.screenRect, Rectf(10, 20, 25, 30))) << Str(e.screenRect);
    EXPECT_EQ(e.scrollOffset, Vector2f(-5, 0));
    EXPECT_EQ(GUIClip::UnclipPoint(Vector2f(0, 0)), Vector2f(5, 20));
    GUIClip::Pop(event, event.type);

    // Wholly right of its parent: nothing left, the mouse is outside.
    GUIClip::Push(event, event.type, Rectf(200, 0, 30, 30), Vector2f(0, 0), Vector2f(0, 0), false);
    // The parent is only 100 wide, so an area starting at 200 has no overlap; the width stops at 0
    // and does not turn negative.
    EXPECT_EQ(GetGUIClipState()->stack.back().screenRect.width, 0.0F);
    EXPECT_FALSE(GUIClip::GetEnabled());
    GUIClip::Pop(event, event.type);
    GUIClip::Pop(event, event.type);
    // Each Pop expresses the mouse in the surrounding area again, so balanced pushes and pops
    // bring back the original position.
    EXPECT_EQ(event.mousePositionX, 50);
    GUIClip::End(event.type);
    EXPECT_TRUE(GetGUIClipState()->stack.empty());
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(IMGUITest, ClipStackInANestedParentAndTheWheelDelta)
{
    GUIInputEvent event;
    event.type = 6; // scroll wheel: the delta is an amount, never re-expressed
    event.mousePositionX = 150;
    event.mousePositionY = 150;
    event.deltaX = 0;
    event.deltaY = 3;
    GUIClip::Begin(event, event.type);
    GUIClip::Push(event, event.type, Rectf(100, 100, 200, 200), Vector2f(0, 0), Vector2f(0, 0), false);
    GUIClip::Push(event, event.type, Rectf(-5, 0, 30, 30), Vector2f(0, 0), Vector2f(0, 0), false);
    const GUIClipEntry& e = GetGUIClipState()->stack.back();
    EXPECT_TRUE(SameRect(e.screenRect, Rectf(100, 100, 25, 30))) << Str(e.screenRect);
    EXPECT_EQ(e.scrollOffset, Vector2f(-5, 0));
    // Checked after the pushes and again after a Pop, because both directions rewrite the event's
    // mouse position.
    EXPECT_EQ(event.deltaY, 3);
    GUIClip::Pop(event, event.type);
    EXPECT_EQ(event.deltaY, 3);
    GUIClip::Pop(event, event.type);
    GUIClip::End(event.type);
}

TEST_F(IMGUITest, ClipStackBalanceAndMatrixErrors)
{
    GUIInputEvent event;
    event.type = GUIInputEvent::kRepaint;
    GUIClip::Begin(event, 7);
    // Only the entry made by Begin is on the stack, so this Pop is refused with a message and the
    // entry stays.
    GUIClip::Pop(event, 7);
    EXPECT_EQ(log.CountOf("Invalid GUIClip stack popping"), 1);
    EXPECT_EQ(GetGUIClipState()->stack.size(), 1u);

    // A Z scale of 0 makes the matrix singular. SetMatrix has to keep the previous one, so element
    // 0 still reads 1 and not 2.
    Matrix4x4f flat;
    flat.SetScale(Vector3f(2, 2, 0));
    GUIClip::SetMatrix(event, 7, flat);
    EXPECT_EQ(log.CountOf("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?"), 1);
    EXPECT_EQ(GUIClip::GetMatrix()[0], 1.0F);

    // This push has no matching Pop. End reports the imbalance with the event type it was given
    // and removes one entry, which leaves one of the two behind.
    GUIClip::Push(event, 7, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    GUIClip::End(7);
    EXPECT_EQ(log.CountOf("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:7)"), 1);
    EXPECT_EQ(GetGUIClipState()->stack.size(), 1u);

    GUIClip::Begin(event, 11);
    GUIClip::Push(event, 11, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    // The same imbalance under type 11 must add nothing to the log, so the total count is compared
    // and not one particular message.
    const size_t before = log.Count();
    GUIClip::End(11);
    EXPECT_EQ(log.Count(), before);

    // Empties the stack. The End after it therefore reports the opposite imbalance, and a Push
    // finds no parent entry to clip against and is refused.
    GUIClip::EndThroughException();
    GUIClip::End(7);
    EXPECT_EQ(log.CountOf("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:7)"), 1);
    GUIClip::Push(event, 7, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(log.CountOf("GUIClip pushing empty stack not allowed."), 1);
}

TEST_F(IMGUITest, ClipTextureMatrixMapsTheRectangleIntoTheOpaqueInterior)
{
    SetGUIClipRect(Rectf(0, 0, 100, 50));
    // Elements 0 and 5 are the x and y scales, 12 and 13 the offsets. The rectangle's edges land
    // on 0.0625 and 0.9375, one sixteenth inside the texture on each side; for a width of 100 the
    // x scale is 0.875 / 100 = 0.00875.
    const float* m = device->GetBuiltinParamValues().matrices[kShaderMatGUIClipTextureMatrix];
    EXPECT_FLOAT_EQ(m[0] * 100 + m[12], 0.9375F);
    EXPECT_FLOAT_EQ(m[5] * 50 + m[13], 0.9375F);
    EXPECT_FLOAT_EQ(m[12], 0.0625F);
    EXPECT_FLOAT_EQ(m[13], 0.0625F);
    EXPECT_EQ(m[10], 0.0F);
    EXPECT_EQ(m[14], 1.0F);
    // Empty rectangles map every point into the transparent ring, never to NaN.
    for (const Rectf& r : {Rectf(0, 0, 0, 50), Rectf(0, 20, 30, 0), Rectf(10, 10, -5, 5)})
    {
        SetGUIClipRect(r);
        m = device->GetBuiltinParamValues().matrices[kShaderMatGUIClipTextureMatrix];
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(m[i])) << i;
        // The points 37 and 11 are arbitrary. Both axes must give exactly 0 even when only one
        // side of the rectangle is empty, as with (0, 0, 0, 50).
        EXPECT_EQ(m[0] * 37 + m[12], 0.0F);
        EXPECT_EQ(m[5] * 11 + m[13], 0.0F);
    }
}

TEST_F(IMGUITest, RepaintLoadsAProjectionForTheArea)
{
    GUIInputEvent event;
    event.type = GUIInputEvent::kRepaint;
    GUIClip::Begin(event, 7);
    GUIClip::Push(event, 7, Rectf(10, 20, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    // Local (0, 0) lands on the area's top-left pixel corner, local (100, 50)
    // on its bottom-right, in clip space of the 320 x 240 screen.
    const float* p = device->GetProjectionMatrix();
    // Applies the column-major matrix to a point with z = 0 and leaves out the division by w.
    auto clip = [p](float x, float y) { return Vector2f(p[0] * x + p[4] * y + p[12], p[1] * x + p[5] * y + p[13]); };
    // Half the screen is 160 x 120 pixels, so x = 10 becomes 10 / 160 - 1 = -0.9375. Y runs
    // downwards in the GUI but upwards in clip space, so y = 20 becomes 1 - 20 / 120, about 0.833.
    EXPECT_NEAR(clip(0, 0).x, 10.0F / 160 - 1, 1e-5);
    EXPECT_NEAR(clip(0, 0).y, 1 - 20.0F / 120, 1e-5);
    EXPECT_NEAR(clip(100, 50).x, 110.0F / 160 - 1, 1e-5);
    EXPECT_NEAR(clip(100, 50).y, 1 - 70.0F / 120, 1e-5);
    // The clip rectangle is held in the area's own coordinates, so it starts at (0, 0) and not at
    // (10, 20).
    EXPECT_TRUE(SameRect(GetGUIClipRect(), Rectf(0, 0, 100, 50)));
    // A zero-width area gets a finite projection.
    GUIClip::Push(event, 7, Rectf(500, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(device->GetProjectionMatrix()[i])) << i;
    GUIClip::Pop(event, 7);
    GUIClip::Pop(event, 7);
    GUIClip::End(7);
}

// A script's NaN, infinite or enormous area (GUI.BeginGroup, GUI.Window)
// shows nothing and leaves the device with a finite projection; the area
// pushed after it is drawn as usual.
TEST_F(IMGUITest, ANonFiniteOrEnormousAreaShowsNothing)
{
    const float nan = std::nanf(""), inf = INFINITY;
    // One bad area: its label for failure messages, the rectangle and the scroll offset to push.
    struct Case
    {
        const char* what;
        Rectf rect;
        Vector2f scroll;
    };
    const Case cases[] = {
        {"NaN width", Rectf(10, 20, nan, 50), Vector2f(0, 0)},
        {"NaN position", Rectf(nan, 20, 100, 50), Vector2f(0, 0)},
        {"infinite height", Rectf(10, 20, 100, inf), Vector2f(0, 0)},
        {"minus infinite x", Rectf(-inf, 0, 100, 50), Vector2f(0, 0)},
        {"NaN scroll offset", Rectf(10, 20, 100, 50), Vector2f(nan, 0)},
        {"beyond the int range", Rectf(10, 20, 3.0e9F, 1.0e30F), Vector2f(0, 0)},
    };
    for (const Case& c : cases)
    {
        GUIInputEvent event;
        event.type = GUIInputEvent::kRepaint;
        GUIClip::Begin(event, 7);
        GUIClip::Push(event, 7, c.rect, c.scroll, Vector2f(0, 0), false);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(device->GetProjectionMatrix()[i])) << c.what << ", element " << i;
        // Only the last row passes, being enormous but finite. The NaN scroll offset is caught by
        // the comparison, because NaN == 0 is false.
        const bool shows = c.scroll.x == 0 && std::isfinite(c.rect.x) && std::isfinite(c.rect.width) && std::isfinite(c.rect.height);
        const Rectf visible = GUIClip::GetVisibleRect();
        EXPECT_TRUE(std::isfinite(visible.x) && std::isfinite(visible.y) && std::isfinite(visible.width) && std::isfinite(visible.height))
            << c.what << ": " << Str(visible);
        if (!shows)
        {
            EXPECT_TRUE(visible.width == 0 && visible.height == 0) << c.what << ": " << Str(visible);
        }
        // An area inside it shows nothing either; the enormous one holds it whole.
        GUIClip::Push(event, 7, Rectf(10, 20, 100, 50), Vector2f(0, 0), Vector2f(0, 0), true);
        const Rectf inner = GetGUIClipRect();
        if (shows)
        {
            // The inner area covers screen x 20 to 120 and y 40 to 90, which lies inside both the
            // enormous area and the screen, so nothing is cut off.
            EXPECT_TRUE(SameRect(inner, Rectf(0, 0, 100, 50))) << c.what << ": " << Str(inner);
        }
        else
        {
            EXPECT_TRUE(inner.width == 0 && inner.height == 0) << c.what << ": " << Str(inner);
        }
        GUIClip::Pop(event, 7);
        // A sibling pushed after it is drawn as usual.
        GUIClip::Pop(event, 7);
        GUIClip::Push(event, 7, Rectf(10, 20, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_TRUE(SameRect(GetGUIClipRect(), Rectf(0, 0, 100, 50))) << c.what << ": " << Str(GetGUIClipRect());
        GUIClip::Pop(event, 7);
        GUIClip::End(7);
    }
}

// ---------------------------------------------------------------------------
// Styles

TEST_F(IMGUITest, DrawSnapsEdgesAndAppliesOverflow)
{
    StyleDrawRecorder rec;
    GUIStyle style;
    Texture2D* bg = Keep(MakeTestTexture(8, 8));
    style.looks[0].background = bg->GetInstanceID();
    style.border = EdgeOffsets{1, 2, 3, 4};
    // The edges are rounded, not the size. Left 10.4 becomes 10 and right 40.8 becomes 41, giving
    // a width of 31, where rounding 30.4 alone would give 30. Top 20.6 becomes 21 and bottom 30.8
    // becomes 31, giving a height of 10.
    style.Draw(Rectf(10.4F, 20.6F, 30.4F, 10.2F), UTF16String(), nullptr, false, false, false, false);
    ASSERT_EQ(rec.draws.size(), 1u);
    EXPECT_TRUE(SameRect(rec.draws[0].rect, Rectf(10, 21, 31, 10))) << Str(rec.draws[0].rect);
    EXPECT_EQ(rec.draws[0].left, 1);
    EXPECT_EQ(rec.draws[0].bottom, 4);
    rec.draws.clear();
    // The offsets are in the order left, right, top, bottom, and they grow the rectangle outwards:
    // x = 10 - 2, y = 10 - 1, width 20 + 2 + 2, height 20 + 1 + 1.
    style.overflow = EdgeOffsets{2, 2, 1, 1};
    style.Draw(Rectf(10, 10, 20, 20), UTF16String(), nullptr, false, false, false, false);
    EXPECT_TRUE(SameRect(rec.draws[0].rect, Rectf(8, 9, 24, 22))) << Str(rec.draws[0].rect);
    // Non-finite rectangles (a thumb of an empty range) reach no draw.
    rec.draws.clear();
    style.Draw(Rectf(NAN, 0, 10, 10), UTF16String(), nullptr, false, false, false, false);
    style.Draw(Rectf(0, 0, INFINITY, 10), UTF16String(), nullptr, false, false, false, false);
    style.DrawWithTextSelection(Rectf(0, NAN, 10, 10), UTF16String(), nullptr, false, false, false, true, false, 0, 0, ColorRGBAf(1, 1, 1, 1),
                                ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(rec.draws.empty());
}

TEST_F(IMGUITest, SelectLookTable)
{
    GUIStyle style;
    Texture2D* bg = Keep(MakeTestTexture(2, 2));
    // Builds a style with a background on just the listed looks, since the choice of look depends
    // on which of them have one.
    auto with = [&](std::initializer_list<int> looks) {
        GUIStyle s;
        for (int l : looks)
            s.looks[l].background = bg->GetInstanceID();
        return s;
    };
    // The looks that have a background, the five state flags, and the index SelectLook should
    // return. "On" moves the index up by four: active is 2 when off and 6 when on, and a disabled
    // control gets 0 or 4.
    struct Row
    {
        std::initializer_list<int> backgrounds;
        bool hover, active, on, focus, enabled;
        int expected;
    } rows[] = {
        {{}, true, false, false, false, true, 0},             // hover without a background
        {{0, 1}, true, false, false, false, true, 1},         // hover
        {{0, 1, 2}, true, true, false, false, true, 2},       // active needs hover too
        {{0, 1, 2}, false, true, false, false, true, 0},
        {{0, 1, 3}, false, false, false, true, true, 3},      // focused
        {{0, 1}, false, false, false, true, true, 1},         // focus falls back to hover
        {{4}, false, false, true, false, true, 4},            // on, nothing else
        {{}, false, false, true, false, true, 0},
        {{0, 1, 2}, true, true, false, false, false, 0},      // disabled
        {{4, 5, 6}, true, true, true, false, false, 4},
        {{4, 5, 6}, true, true, true, false, true, 6},
    };
    for (const Row& row : rows)
    {
        GUIStyle s = with(row.backgrounds);
        // The enabled flag is global and not an argument of SelectLook, so it is set for each row
        // and switched back on after the loop.
        SetGUIEnabled(row.enabled);
        EXPECT_EQ(s.SelectLook(row.hover, row.active, row.on, row.focus), row.expected) << "row expecting " << row.expected;
    }
    SetGUIEnabled(true);
}

TEST_F(IMGUITest, MeasuringIncludesTheInsets)
{
    GUIStyle style = StyleWithFont();
    style.contentInset = EdgeOffsets{2, 3, 4, 5};
    EXPECT_EQ(style.GetLineHeight(), 16.0F);
    // The insets add 2 + 3 = 5 to the width and 4 + 5 = 9 to the height. Empty text still takes up
    // one line of 16.
    EXPECT_EQ(style.CalcSize(UTF16String(), nullptr), Vector2f(5, 9 + 16));
    const TestText text("abcdefghjkabcdefghjk"); // 200 pixels
    EXPECT_EQ(style.CalcSize(text.View(), nullptr), Vector2f(205, 25));
    float minWidth = 0, maxWidth = 0;
    // Without wrapping the text cannot be broken, so the minimum equals the maximum. With wrapping
    // only the minimum shrinks; the maximum is still the whole text on one line, 200 + 5.
    style.CalcMinMaxWidth(text.View(), nullptr, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 205.0F);
    EXPECT_EQ(maxWidth, 205.0F);
    style.wrapWords = true;
    style.CalcMinMaxWidth(text.View(), nullptr, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 37.0F);
    EXPECT_EQ(maxWidth, 205.0F);
    // Image placements measure their blocks.
    Texture2D* image = Keep(MakeTestTexture(40, 30));
    style.wrapWords = false;
    const TestText ab("ab");
    // The image is 40 x 30 and the text 20 x 16. Placement 0 puts them side by side (60 x 30), 1
    // stacks them (40 x 46), 2 counts the image alone and 3 the text alone. With 7 neither counts
    // and only the insets remain.
    struct Row { int placement; Vector2f size; } rows[] = {
        {0, Vector2f(5 + 60, 9 + 30)}, {1, Vector2f(5 + 40, 9 + 46)}, {2, Vector2f(5 + 40, 9 + 30)}, {3, Vector2f(5 + 20, 9 + 16)}, {7, Vector2f(5, 9)}};
    for (const Row& row : rows)
    {
        style.imagePlacement = row.placement;
        EXPECT_EQ(style.CalcSize(ab.View(), image), row.size) << row.placement;
    }
    style.imagePlacement = 0;
    // Preset sizes replace the measured ones and the insets are not added to them, so the results
    // are exactly 70 and 12, whatever the image or the width passed to CalcHeight.
    style.presetWidth = 70;
    style.presetHeight = 12;
    EXPECT_EQ(style.CalcSize(ab.View(), image), Vector2f(70, 12));
    EXPECT_EQ(style.CalcHeight(ab.View(), image, 100), 12.0F);
}

TEST_F(IMGUITest, ImageLeftOfTextIsFittedIntoTheContent)
{
    StyleDrawRecorder rec;
    GUIStyle style = StyleWithFont();
    style.alignment = 4;
    Texture2D* image = Keep(MakeTestTexture(64, 64));
    const TestText text("abcdefghjk"); // 100 pixels
    style.Draw(Rectf(0, 0, 120, 40), text.View(), image, false, false, false, false);
    const std::vector<RecordedDraw> rects = rec.Rects(), texts = rec.Texts();
    ASSERT_EQ(rects.size(), 1u);
    ASSERT_EQ(texts.size(), 1u);
    // f = min(20 / 64, 40 / 64): a 20 x 20 image, a block 120 wide.
    EXPECT_TRUE(SameRect(rects[0].rect, Rectf(0, 10, 20, 20))) << Str(rects[0].rect);
    // Both parts are centred vertically in the height of 40: the image at (40 - 20) / 2 = 10, the
    // text at (40 - 16) / 2 = 12.
    EXPECT_TRUE(SameRect(texts[0].rect, Rectf(21, 12, 100, 16))) << Str(texts[0].rect);
    EXPECT_EQ(texts[0].color.a, 1.0F);

    // Alignment 9 acts as upper left.
    rec.draws.clear();
    style.alignment = 9;
    // Placement 3 leaves the image out, so the text is the only draw. Its rectangle has the
    // measured size of 100 x 16, not the size of the area.
    style.imagePlacement = 3;
    style.Draw(Rectf(5, 6, 200, 40), text.View(), image, false, false, false, false);
    ASSERT_EQ(rec.draws.size(), 1u);
    EXPECT_TRUE(SameRect(rec.draws[0].rect, Rectf(5, 6, 100, 16))) << Str(rec.draws[0].rect);
}

TEST_F(IMGUITest, CursorAndSelectionRectangles)
{
    StyleDrawRecorder rec;
    GUIStyle style = StyleWithFont();
    const TestText text("abiiWz"); // a 0, b 10, i 20, i 25, W 30, z 50, end 60
    const ColorRGBAf cursor(1, 0, 0, 1), selection(0, 0, 1, 1);
    // Characters 2 to 5 span offsets 20 to 50. With the area starting at x = 10 the selection
    // begins at 30, and it is one pixel wider than the span, 31. Its height is the line's 16, not
    // the area's 20.
    style.DrawWithTextSelection(Rectf(10, 0, 200, 20), text.View(), nullptr, false, false, false, true, false, 2, 5, cursor, selection);
    std::vector<RecordedDraw> rects = rec.Rects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(SameRect(rects[0].rect, Rectf(30, 0, 31, 16))) << Str(rects[0].rect);
    EXPECT_EQ(rects[0].color.b, 1.0F);
    // Cursor and selection are plain white textures tinted by colour, so the colour channels tell
    // the two apart.
    EXPECT_EQ(rects[0].texture, GetWhiteTexture());
    EXPECT_EQ(rec.Texts().size(), 1u); // the text lies on top, drawn last
    EXPECT_TRUE(rec.draws.back().text);

    // A cursor at the end reaching the right edge moves one pixel left.
    rec.draws.clear();
    // Equal start and end indices ask for a cursor instead of a selection. Offset 60 lands at x =
    // 70, which is also the area's right edge, so the cursor is drawn at 69 to stay inside.
    style.DrawWithTextSelection(Rectf(10, 0, 60, 20), text.View(), nullptr, false, false, false, true, false, 6, 6, cursor, selection);
    rects = rec.Rects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(SameRect(rects[0].rect, Rectf(69, 0, 1, 16))) << Str(rects[0].rect);
    EXPECT_EQ(rects[0].color.r, 1.0F);

    // Without keyboard focus, and in a disabled GUI: no cursor, half alpha.
    rec.draws.clear();
    style.DrawWithTextSelection(Rectf(10, 0, 60, 20), text.View(), nullptr, false, false, false, false, false, 1, 1, cursor, selection);
    EXPECT_TRUE(rec.Rects().empty());
    Texture2D* bg = Keep(MakeTestTexture(2, 2));
    style.looks[0].background = bg->GetInstanceID();
    SetGUIEnabled(false);
    rec.draws.clear();
    style.DrawWithTextSelection(Rectf(10, 0, 60, 20), text.View(), nullptr, false, false, false, true, false, 1, 1, cursor, selection);
    // In a disabled GUI the separate cursor call must add no draw either, so the count below
    // covers both calls.
    style.DrawCursor(Rectf(10, 0, 60, 20), text.View(), nullptr, 1, cursor);
    ASSERT_EQ(rec.draws.size(), 2u); // background and text only
    // The tolerance is needed because texture colours reach the recorder as 8-bit channels, which
    // cannot hold 0.5 exactly: 127 / 255 is about 0.498.
    for (const RecordedDraw& d : rec.draws)
        EXPECT_NEAR(d.color.a, 0.5F, 0.01F);
    SetGUIEnabled(true);
}

TEST_F(IMGUITest, CompositionUnderlineEndsAndSkipsAnEmptyLineHeight)
{
    StyleDrawRecorder rec;
    GUIStyle style = StyleWithFont();
    const TestText text("abc");
    style.DrawWithTextSelection(Rectf(0, 0, 200, 20), text.View(), nullptr, false, false, false, true, true, 0, 2, ColorRGBAf(1, 1, 1, 1),
                                ColorRGBAf(0, 0, 1, 1));
    // The underline, then the cursor at its end, then the text.
    ASSERT_EQ(rec.Rects().size(), 2u);
    // Copied, because Rects() returns a new vector that is gone at the end of the statement. The
    // underline covers two characters of 10 pixels plus one, hence 21, and its y is 15.2 - 1 =
    // 14.2.
    const Rectf line = rec.Rects()[0].rect;
    EXPECT_EQ(line.x, 0.0F);
    EXPECT_EQ(line.width, 21.0F);
    EXPECT_NEAR(line.y, 16 * 0.95F - 1, 1e-4);

    // Looks up the very font object the style uses, so the changed line spacing applies to the
    // next draw. Even with a line height of 0 the text must still be drawn once.
    Font* font = dynamic_vexel_cast<Font>(FindObjectByInstanceID(style.font));
    ASSERT_NE(font, nullptr);
    font->m_LineSpacing = 0.0F;
    rec.draws.clear();
    style.DrawWithTextSelection(Rectf(0, 0, 200, 20), text.View(), nullptr, false, false, false, true, true, 0, 2, ColorRGBAf(1, 1, 1, 1),
                                ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(rec.Texts().size(), 1u);
}

TEST_F(IMGUITest, NoFontAnywhereIsLogged)
{
    // This style names no font. GetFont then returns null and logs, and measuring has to cope with
    // that: even non-empty text yields a size of (0, 0).
    GUIStyle style;
    EXPECT_EQ(style.GetFont(), nullptr);
    EXPECT_GE(log.CountOf("Couldn't load default font or font material!"), 1);
    const TestText text("abc");
    EXPECT_EQ(style.CalcSize(text.View(), nullptr), Vector2f(0, 0));
}
