// The managed immediate-mode GUI in the embedded runtime, over the engine's
// clip stack and styles on a recording device: control IDs, events, styles
// and skins, focus, the basic controls and the layout engine.
#include "Runtime/ExportGenerated/GraphicsBindings.h"
#include "Runtime/ExportGenerated/GUIBindings.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoGUIEvents.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Scripting/DeviceServices.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "tests/GUI/IMGUITestSupport.h"
#include "tests/GfxDevice/GLRecorder.h"
#include "tests/Managed/ScriptedEngineObjects.h"
#include "tests/Mono/MonoTestEnvironment.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>

inline namespace managed_gui_tests
{
    struct TextureDraw
    {
        Rectf screen;
        Rectf source;
        Texture* texture;
    };
    std::vector<TextureDraw> gTextureDraws;

    void RecordTextureDraw(const Rectf& screen, Texture* texture, const Rectf& source, int, int, int, int, const ColorRGBA32&, Vexel::Material*)
    {
        gTextureDraws.push_back(TextureDraw{screen, source, texture});
    }

    IDList gHarnessList;

    // The copy buffer kept in memory, as the player keeps it.
    struct CopyBufferServices : DeviceServices
    {
        std::string buffer;
        std::string GetSystemCopyBuffer() override { return buffer; }
        void SetSystemCopyBuffer(const std::string& text) override { buffer = text; }
    };
    CopyBufferServices gServices;

    // An exception out of a scenario is shown as its text.
    std::string ManagedGUITestRun(const char* fixture, const char* method, void** arguments = nullptr, int count = 0)
    {
        MonoMethod* m = TestMethod(fixture, method, count);
        if (m == nullptr)
            return std::string("no method ") + method;
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(m, nullptr, arguments, &exception);
        if (exception != nullptr)
        {
            MonoObject* inner = nullptr;
            MonoString* text = mono_object_to_string(exception, &inner);
            return "threw: " + MonoStringToStdString(text);
        }
        return MonoStringToStdString(reinterpret_cast<MonoString*>(result));
    }
    Font* gFont = nullptr;
    int gHarnessSkin = 0;

    class ManagedGUI : public ::testing::Test
    {
    protected:
        GLRecorder gl;
        std::unique_ptr<GfxDevice> device;
        std::unique_ptr<StyleDrawRecorder> draws;

        void SetUp() override
        {
            gGraphicsCaps = GraphicsCaps();
            gGraphicsCaps.maxTexUnits = 2;
            device.reset(new GfxDevice());
            SetGfxDevice(device.get());
            if (StartScriptedEngineObjectsOnce())
            {
                CreateScreenManager();
                CreateGUIEventManager(GetMonoGUIScriptCalls());
                SetDeviceServices(&gServices);
                GetScreenManager().SetScreenSize(320, 240);
                gFont = MakeTestFont();
                // The skin's script asset, as the built-in resources have it.
                ASSERT_NE(CreateMonoScriptForClass(mono_class_from_name(EngineImage(), "VexelEngine", "GUISkin")), nullptr);
                void* list = &gHarnessList;
                void* arguments[2] = {&list, GetOrCreateScriptingObject(gFont)};
                MonoObject* skin = CallTestMethod("GUIHarness", "Init", arguments, 2);
                ASSERT_NE(skin, nullptr);
                gHarnessSkin = *static_cast<int*>(mono_object_unbox(skin));
                SetBuiltinGUISkin(gHarnessSkin);
            }
            CreateGUIClipStack();
            draws.reset(new StyleDrawRecorder());
            gTextureDraws.clear();
            SetGUITextureDrawerForScripts(&RecordTextureDraw);
        }

        void TearDown() override
        {
            SetGUITextureDrawerForScripts(nullptr);
            draws.reset();
            DeleteGUIClipStack();
            SetGfxDevice(nullptr);
            device.reset();
        }

        static std::string Run(const char* fixture, const char* method, void** arguments = nullptr, int count = 0)
        {
            return ManagedGUITestRun(fixture, method, arguments, count);
        }
        std::string Gui(const char* method) { return Run("GUIFixtures", method); }
        std::string Controls(const char* method) { return Run("GUIControlFixtures", method); }
    };
}

// ---------------------------------------------------------------------------
// Control IDs

TEST_F(ManagedGUI, SameHintControlsGetDistinctIDsThatRepeatInEveryPass)
{
    EXPECT_EQ(Gui("SameHintIDs"), "True/True/-1");
}

TEST_F(ManagedGUI, AListOfADestroyedScriptRaisesNamingTheCall)
{
    EXPECT_EQ(Gui("DestroyedList"), "NullReferenceException: CalculateNextFromHintList accessing GUI state from destroyed monobehaviour|"
                                    "NullReferenceException: ResetIDx accessing GUI state from destroyed monobehaviour|"
                                    "NullReferenceException: SkipToControlID accessing GUI state from destroyed monobehaviour");
}

// ---------------------------------------------------------------------------
// Event

TEST_F(ManagedGUI, EventTypesAreFilteredByTheEnabledFlagTheClipAndTheHotControl)
{
    // Disabled: key-down 11, repaint 7; outside a group's clip a press is
    // 11, also for a control, unless that control is hot.
    EXPECT_EQ(Gui("EventTypes"), "11,7,11,11,0,11");
}

TEST_F(ManagedGUI, KeyboardEventsParseModifiersNamesAndCharacters)
{
    LogRecorder log;
    // "^#a": key down, modifiers 3, no character, key a; "a": 'a' 97; a
    // named key in any case, with the function-key flag; repaints never
    // equal; a brace character prints; an unknown name logs and keeps 0.
    EXPECT_EQ(Gui("KeyboardEvents"), "4,3,0,97|97,97|278,64,True,True|False|ok|0|a");
    EXPECT_EQ(log.Containing("nosuchkey").size(), 1u);
}

// ---------------------------------------------------------------------------
// Styles and skins

TEST_F(ManagedGUI, NewStylesHaveTheirDefaults)
{
    EXPECT_EQ(Gui("StyleDefaults"), "True,False,1,[],True,True,False,False");
}

TEST_F(ManagedGUI, EveryStateAndOffsetReachesTheEngineRecord)
{
    MonoObject* style = CallTestMethod("GUIFixtures", "EditedStyle", nullptr, 0);
    ASSERT_NE(style, nullptr);
    void* arguments[1] = {style};
    MonoObject* pointer = CallTestMethod("GUIFixtures", "NativeOf", arguments, 1);
    const GUIStyle* native = *static_cast<GUIStyle**>(mono_object_unbox(pointer));
    ASSERT_NE(native, nullptr);
    EXPECT_FLOAT_EQ(native->looks[GUIStyle::kOnActive].textColor.g, 0.5F);
    EXPECT_FLOAT_EQ(native->looks[GUIStyle::kHover].textColor.r, 1.0F);
    EXPECT_FLOAT_EQ(native->looks[GUIStyle::kNormal].textColor.r, 0.0F);
    EXPECT_EQ(native->contentInset.left, 3);
    EXPECT_EQ(native->outerMargin.right, 4);
    EXPECT_EQ(native->border.top, 5);
    EXPECT_EQ(native->overflow.bottom, 6);
    EXPECT_EQ(native->clipContent, 1);
}

TEST_F(ManagedGUI, LineHeightsRoundHalvesToEven)
{
    for (const auto& c : {std::make_pair(14.5F, "14"), std::make_pair(15.5F, "16"), std::make_pair(15.4F, "15")})
    {
        Font* font = MakeTestFont();
        font->m_LineSpacing = c.first;
        void* arguments[1] = {GetOrCreateScriptingObject(font)};
        EXPECT_EQ(Run("GUIFixtures", "LineHeight", arguments, 1), c.second) << c.first;
        DestroySingleObject(font);
    }
}

// The record is freed once and the field cleared: a style without a record
// raises instead of reaching freed memory.
TEST_F(ManagedGUI, CleanupClearsTheRecordPointer)
{
    EXPECT_EQ(Gui("CleanupClearsThePointer"), "zero|NullReferenceException: |NullReferenceException: ");
}

TEST_F(ManagedGUI, SkinsFindStylesByNameAndFallBackToTheErrorStyle)
{
    LogRecorder log;
    // Custom styles hide standard ones for lookups only, case does not
    // matter, a missing name warns and gives the red error style, a null
    // skin selects the built-in one, outside OnGUI the skin raises, and the
    // skin table has three slots only.
    EXPECT_EQ(Gui("Skins"), "True,True,True,True,True,True,True,True,True|"
                            "ArgumentException: You can only call GUI functions from inside OnGUI.|True,True");
    EXPECT_EQ(log.Containing("Unable to find style 'Nothing'").size(), 1u);
}

// A data folder without the built-in resources has no skin to load (the
// engine said so once, at start-up): the GUI goes on in plain styles rather
// than raising from every call of every script.
TEST_F(ManagedGUI, WithoutTheBuiltinSkinTheGUIRunsInPlainStyles)
{
    LogRecorder log;
    SetBuiltinGUISkin(0);
    const std::string result = Gui("WithoutBuiltinSkin");
    SetBuiltinGUISkin(gHarnessSkin);
    EXPECT_EQ(result, "True,True,True,True,True,True");
    // The plain skin has no font and this program no built-in one: only the
    // GUI core's own word about that, for each text it could not lay out.
    for (const LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.message, "Couldn't load default font or font material!");
}

TEST_F(ManagedGUI, ContentTemporariesAreSharedAndHashesOfEmptyTextsAreZero)
{
    EXPECT_EQ(Gui("ContentTemps"), "True,second,0,2,0");
}

TEST_F(ManagedGUI, TheCursorFlashesInTheFirstHalfOfEachPeriodAfterTheLastInput)
{
    // No time manager: real time and the last input are both 0, t = 0.
    void* arguments[1];
    float speed = 2.0F;
    arguments[0] = &speed;
    EXPECT_EQ(Run("GUIFixtures", "CursorColor", arguments, 1), "on");
    speed = 0.0F;
    EXPECT_EQ(Run("GUIFixtures", "CursorColor", arguments, 1), "on");
}

// ---------------------------------------------------------------------------
// Focus

TEST_F(ManagedGUI, TabMovesFocusAmongKeyboardControlsOnly)
{
    // Wrap to the first; hand +1 to the engine keeping focus; Shift+Tab from
    // the first goes to the last; forward from the last wraps; from the
    // middle the next; three focusable controls were collected.
    EXPECT_EQ(Gui("Focus"), "0,2,1,2,0,2,3");
}

TEST_F(ManagedGUI, ControlsKeepTheirLastRectangleUntilAReset)
{
    // Two controls, then a pass moving the first; IDs past the flat table
    // and negative ones; a reset empties all.
    EXPECT_EQ(Gui("ControlRects"), "(x:1.00, y:2.00, width:3.00, height:4.00);(x:5.00, y:6.00, width:7.00, height:8.00);"
                                   "(x:9.00, y:9.00, width:9.00, height:9.00);(x:5.00, y:6.00, width:7.00, height:8.00);"
                                   "(x:4.00, y:3.00, width:2.00, height:1.00);(x:1.00, y:1.00, width:1.00, height:1.00);none;"
                                   "none;none;none");
}

TEST_F(ManagedGUI, TheNextControlNameGoesToOneControl)
{
    EXPECT_EQ(Gui("NamedControls"), "True,True,answer");
}

TEST_F(ManagedGUI, ExitGUILeavesTheCallQuietly)
{
    LogRecorder log;
    // The pass ends (false) through the exit exception, outside the GUI
    // call, with no unbalanced-clip report; other exceptions are not taken,
    // a wrapped exit is.
    EXPECT_EQ(Gui("ExitGUI"), "False,True,False,False,True");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ManagedGUI, RotatingAboutAPivotKeepsItOnScreen)
{
    // The pivot (40, 50) stays where it was; a point 10 to its right turns
    // to 10 below it.
    EXPECT_EQ(Gui("RotateAroundPivot"), "40,50|40,50|40,60");
}

TEST_F(ManagedGUI, StateObjectsAreKeptPerControlAndReplacedByType)
{
    EXPECT_EQ(Gui("StateObjects"), "True,True,True,True");
}

// ---------------------------------------------------------------------------
// Controls

TEST_F(ManagedGUI, AButtonClicksOnlyOnAReleaseOverIt)
{
    // Press inside: false and used; release outside: false and used; a
    // press and release inside clicks and frees the hot control.
    EXPECT_EQ(Controls("ButtonPressInReleaseOut"), "False,12,False,12,True,0");
}

TEST_F(ManagedGUI, ARepeatButtonIsTrueInEveryHeldRepaint)
{
    // Layout passes answer false, held repaints true, a drag false, the
    // release over it true.
    EXPECT_EQ(Controls("RepeatButtonHeld"), "ff|fTfTfT|ff|fT");
}

TEST_F(ManagedGUI, AToggleFlipsOnReleaseAndSetsChanged)
{
    EXPECT_EQ(Controls("ToggleFlips"), "True,True,False");
}

TEST_F(ManagedGUI, GridButtonsFillRowsAndTheNearestTakesAGapRelease)
{
    EXPECT_EQ(Controls("GridRects"), "0,0,50,30 50,0,50,30 0,30,50,30 50,30,50,30 0,60,50,30");
    // Inside, nearer left, nearer right, a tie takes the lower, past the
    // end the last, no nearest without the flag.
    EXPECT_EQ(Controls("GridSelection"), "0,0,1,0,1,-1");
    // A release anywhere selects the nearest; no contents take no ID.
    EXPECT_EQ(Controls("ToolbarRelease"), "2,True,7");
}

TEST_F(ManagedGUI, DrawTextureFitsCropsAndStretches)
{
    Texture2D* square = MakeTestTexture(8, 8);
    void* arguments[1] = {GetOrCreateScriptingObject(square)};
    EXPECT_EQ(Run("GUIControlFixtures", "DrawTextureModes", arguments, 1), "ok");
    ASSERT_EQ(gTextureDraws.size(), 4u);
    auto str = [](const Rectf& r) { return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," + std::to_string(r.height); };
    EXPECT_EQ(str(gTextureDraws[0].screen), str(Rectf(0, 0, 200, 100)));
    EXPECT_EQ(str(gTextureDraws[0].source), str(Rectf(0, 0, 1, 1)));
    EXPECT_EQ(str(gTextureDraws[1].source), str(Rectf(0, 0.25F, 1, 0.5F)));
    EXPECT_EQ(str(gTextureDraws[2].screen), str(Rectf(50, 0, 100, 100)));
    EXPECT_EQ(str(gTextureDraws[3].screen), str(Rectf(0, 50, 100, 100)));
    EXPECT_EQ(gTextureDraws[0].texture, square);
    DestroySingleObject(square);
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(ManagedGUI, LayoutOptionsApplyInOrderAndPairCrosswiseOnGroups)
{
    // fixedWidth 50 then minWidth 80: 80/80, no stretch; maxWidth 0 on a
    // 40 entry: 0/0; an int for a size raises; a width option on a group
    // flags the height, spacing is read.
    EXPECT_EQ(Controls("LayoutOptions"), "80/80/0|0/0/0|InvalidCastException|True,False,4");
}

TEST_F(ManagedGUI, NeighbourMarginsCollapseToTheLarger)
{
    // Right 4 and left 6 leave a gap of 6, also across a space child.
    EXPECT_EQ(Controls("HorizontalMargins"), "0,0,20,10 26,0,20,10 31,10,20,10");
}

TEST_F(ManagedGUI, SpareWidthIsSharedByStretchUnits)
{
    // 300 - 40 = 260 spare: 86.67 and 173.33, rounded.
    EXPECT_EQ(Controls("Stretch"), "0,0,107,10 107,0,193,10");
}

TEST_F(ManagedGUI, APassAskingForMoreControlsThanTheLayoutRaises)
{
    EXPECT_EQ(Controls("TooManyControls"),
              "ArgumentException: Getting control 1's position in a group with only 1 controls when doing Repaint|"
              "ArgumentException: You can only call GUI functions from inside OnGUI.");
}

TEST_F(ManagedGUI, EmptyGroupsMeasureTheirPaddingAndScrollGroupsStaySmall)
{
    EXPECT_EQ(Controls("EmptyAndScrollGroups"), "7/7/6/7|32,True,200");
}

// ---------------------------------------------------------------------------
// Sliders, scroll views, GUILayout, windows, text

inline namespace managed_gui_tests
{
    std::string ManagedGUIRun(const char* fixture, const char* method) { return ManagedGUITestRun(fixture, method); }
    std::string Widgets(const char* method) { return ManagedGUIRun("GUIWidgetFixtures", method); }
}

TEST_F(ManagedGUI, SlidersDragByPixelsPerValueAndClamp)
{
    // On the thumb: no change; +15 px: +15; far right: 100; released. A
    // trough press centres the thumb under the pointer (55 - 5 = 50).
    // Start = end and a null style keep the value.
    EXPECT_EQ(Widgets("SliderDrag"), "20,35,100,100,0|50,50,7,3");
}

// The thumb of an empty range lies at a NaN rectangle: the value is kept
// and nothing but the trough reaches the device.
TEST_F(ManagedGUI, AnEmptySliderDrawsNoNonFiniteThumb)
{
    Texture2D* image = MakeTestTexture(4, 4);
    void* arguments[1] = {GetOrCreateScriptingObject(image)};
    draws->draws.clear();
    EXPECT_EQ(Run("GUIWidgetFixtures", "EmptySliderRepaint", arguments, 1), "5");
    ASSERT_EQ(draws->Rects().size(), 1u);
    for (const RecordedDraw& d : draws->draws)
        EXPECT_TRUE(std::isfinite(d.rect.x) && std::isfinite(d.rect.y) && std::isfinite(d.rect.width) && std::isfinite(d.rect.height));
    DestroySingleObject(image);
}

TEST_F(ManagedGUI, ATroughPressPagesAtOnceThenOnlyWhenTheStepIsDue)
{
    float left = 0, right = 100;
    void* arguments[2] = {&left, &right};
    // 0.9 x 20 = 18 at once; the next repaint waits; a due step pages; a
    // repaint right after waits; steps stop once the thumb covers the
    // pointer (the thumb at 72 spans 72 to 102), and the hot control is
    // given up.
    EXPECT_EQ(Run("GUIWidgetFixtures", "TroughPaging", arguments, 2), "18,18,36,36,54,72,72,72,released");
    left = 100;
    right = 0;
    // Reversed, it moves the other way, from 80 down to 8.
    EXPECT_EQ(Run("GUIWidgetFixtures", "TroughPaging", arguments, 2), "62,62,44,44,26,8,8,8,released");
}

TEST_F(ManagedGUI, ScrollbarsStayWithinTheRangeLessTheirSize)
{
    EXPECT_EQ(Widgets("ScrollbarLimits"), "80,0,80,0");
}

TEST_F(ManagedGUI, ScrollViewsShowTheBarsTheContentNeedsAndScrollByTheWheel)
{
    // Wider only: horizontal bar only; taller too once the bar takes its
    // height: both. A wheel step of 3 over it: the event is used and the
    // position grows by 60 at the next begin. No open view: Peek raises.
    EXPECT_EQ(Widgets("ScrollViews"), "5/0,5/5,12,0,60|InvalidOperationException");
}

TEST_F(ManagedGUI, AnEmptyGroupDrawsNothingAndLeavesTheMouseFree)
{
    draws->draws.clear();
    EXPECT_EQ(Widgets("EmptyGroup"), "False");
    EXPECT_TRUE(draws->draws.empty());
}

TEST_F(ManagedGUI, FlexibleSpacesShareTheSpareRoom)
{
    // 220 wide with two 10s: the spaces take 100 each; a stretching
    // 10-wide control beside a space in 10021 gets 1/10001 of 10001.
    EXPECT_EQ(Widgets("FlexibleSpaces"), "100,210,11|ArgumentException: You can only call GUI functions from inside OnGUI.|"
                                         "ArgumentException: You can only call GUI functions from inside OnGUI.");
    EXPECT_EQ(Widgets("LayoutRows"), "ok");
}

TEST_F(ManagedGUI, ALayoutOfAnotherShapePlacesAsAFirstLayoutDoes)
{
    // Groups and entries are taken again from the last layout's tree, with
    // other styles, options and kinds at the same places; the same tree is
    // laid out again alike, and again as new after a style change or with a
    // control fewer. A group closed once too often and a group where the
    // layout had a control still raise.
    EXPECT_EQ(Widgets("ReshapedLayout"), "same|same|5,4,70,12 78,4,72,10 0,41,150,14 |3,2,15,9 18,0,12,11 30,0,8,5 0,11,38,8 0,19,38,4 |"
                                         "same|same|same|"
                                         "InvalidOperationException: Stack empty.|ArgumentException: GUILayout: Mismatched LayoutGroup.Repaint");
}

TEST_F(ManagedGUI, WindowsAreOrderedFocusedAndForgotten)
{
    // Depths 0, 1, 2 (a new window starts behind) and drawn 3, 2, 1, each
    // starting with its own colour; a press on the overlap of one and two
    // focuses the front one and only its function runs; a press outside
    // leaves none focused; a window no longer declared is drawn until the
    // next layout, then gone.
    EXPECT_EQ(Widgets("Windows"), "012:321,012:1:1,-1,321,01-");
}

TEST_F(ManagedGUI, ADraggedWindowIsReturnedOnceWhereItWasDragged)
{
    // The drag is used; the next declaration gets the moved rectangle, the
    // one after it the script's own; outside a window function the drag
    // logs and does nothing.
    LogRecorder log;
    EXPECT_EQ(Widgets("DragWindow"), "12,40,30,100,100 10,10,100,100|ok");
    EXPECT_EQ(log.Containing("inside a window function").size(), 1u);
}

TEST_F(ManagedGUI, TheTextEditorMovesByWordsClassesAndParagraphs)
{
    // "abc def": 3 -> 4, 0 -> 3, delete the word back from 7 -> "abc " at
    // 4; the apostrophe is a letter (5); a carriage return does not move, a
    // tab and a line feed move one; "foo.bar" selects "foo" (3/0), and a
    // following SelectLeft swaps first (0/3).
    EXPECT_EQ(Widgets("EditorWords"), "4,3,abc /4,5,1,24,3/0/0/3");
}

TEST_F(ManagedGUI, TheTextEditorsKeysAndClipboardFollowTheirRules)
{
    LogRecorder log;
    // Caps lock is ignored and the modifiers restored; an unbound key is
    // not handled; an empty paste changes nothing; a password field copies
    // and cuts nothing; a selection copies; an unimplemented operation
    // logs; paragraph drags keep the first paragraph.
    EXPECT_EQ(Widgets("EditorKeysAndClipboard"), "True,1,96,False,False,abc,kept,False,bc,False,0/4,8/0");
    EXPECT_EQ(log.Containing("Unimplemented").size(), 1u);
}

TEST_F(ManagedGUI, TextFieldsCutToTheirLengthAndMaskOnlyWhereDrawn)
{
    EXPECT_EQ(Widgets("TextFields"), "abcde,****,pass");
}
