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
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "tests/GUI/IMGUITestSupport.h"
#include "tests/GfxDevice/GLRecorder.h"
#include "tests/Managed/ScriptedEngineObjects.h"
#include "tests/Mono/MonoTestEnvironment.h"

#include <gtest/gtest.h>
#include <memory>

namespace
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
    Font* gFont = nullptr;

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
                GetScreenManager().SetScreenSize(320, 240);
                gFont = MakeTestFont();
                // The skin's script asset, as the built-in resources have it.
                ASSERT_NE(CreateMonoScriptForClass(mono_class_from_name(EngineImage(), "VexelEngine", "GUISkin")), nullptr);
                void* list = &gHarnessList;
                void* arguments[2] = {&list, GetOrCreateScriptingObject(gFont)};
                MonoObject* skin = CallTestMethod("GUIHarness", "Init", arguments, 2);
                ASSERT_NE(skin, nullptr);
                SetBuiltinGUISkin(*static_cast<int*>(mono_object_unbox(skin)));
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

        // An exception out of a scenario is shown as its text.
        static std::string Run(const char* fixture, const char* method, void** arguments = nullptr, int count = 0)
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

TEST_F(ManagedGUI, TheNextControlNameGoesToOneControl)
{
    EXPECT_EQ(Gui("NamedControls"), "True,True,answer");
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
