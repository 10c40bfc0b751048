using System;
using System.Collections;
using System.Reflection;
using System.Text;
using VexelEngine;

namespace VexelTests
{
    // Controls and the layout engine, run through whole GUI calls.
    public static class GUIControlFixtures
    {
        static void Reset()
        {
            GUIUtility.hotControl = 0;
            GUIHarness.Call(typeof(GUIUtility), "Internal_SetKeyboardControl", 0);
            GUIHarness.useLayout = true;
        }

        // ---------------------------------------------------------------
        // Buttons, toggles, grids

        public static string ButtonPressInReleaseOut()
        {
            Reset();
            Rect r = new Rect(10, 10, 50, 20);
            bool clicked = true;
            Event down = GUIHarness.Make(EventType.MouseDown, 20, 20);
            GUIHarness.Frame(down, () => { clicked = GUI.Button(r, "b"); });
            bool downResult = clicked;
            Event up = GUIHarness.Make(EventType.MouseUp, 200, 200);
            GUIHarness.Frame(up, () => { clicked = GUI.Button(r, "b"); });
            Event up2 = GUIHarness.Make(EventType.MouseDown, 20, 20);
            GUIHarness.Frame(up2, () => GUI.Button(r, "b"));
            Event inside = GUIHarness.Make(EventType.MouseUp, 25, 25);
            bool insideClick = false;
            GUIHarness.Frame(inside, () => { insideClick = GUI.Button(r, "b"); });
            return downResult + "," + (int)down.rawType + "," + clicked + "," + (int)up.rawType + "," + insideClick + "," + GUIUtility.hotControl;
        }

        public static string RepeatButtonHeld()
        {
            Reset();
            Rect r = new Rect(10, 10, 50, 20);
            StringBuilder sb = new StringBuilder();
            Action gui = () => sb.Append(GUI.RepeatButton(r, "r") ? "T" : "f");
            GUIHarness.Frame(GUIHarness.Make(EventType.MouseDown, 20, 20), gui);
            sb.Append("|");
            for (int i = 0; i < 3; i++)
                GUIHarness.Frame(GUIHarness.Make(EventType.Repaint, 20, 20), gui);
            sb.Append("|");
            GUIHarness.Frame(GUIHarness.Make(EventType.MouseDrag, 21, 20), gui);
            sb.Append("|");
            GUIHarness.Frame(GUIHarness.Make(EventType.MouseUp, 21, 20), gui);
            return sb.ToString();
        }

        public static string ToggleFlips()
        {
            Reset();
            Rect r = new Rect(10, 10, 50, 20);
            bool value = false;
            bool changedAtUp = false;
            GUIHarness.Frame(GUIHarness.Make(EventType.MouseDown, 20, 20), () => { value = GUI.Toggle(r, value, "t"); });
            GUIHarness.Frame(GUIHarness.Make(EventType.MouseUp, 20, 20), () => { value = GUI.Toggle(r, value, "t"); changedAtUp = GUI.changed; });
            bool changedNext = true;
            GUIHarness.Frame(GUIHarness.Make(EventType.Repaint, 20, 20), () => { value = GUI.Toggle(r, value, "t"); changedNext = GUI.changed; });
            return value + "," + changedAtUp + "," + changedNext;
        }

        // Five buttons two across, 100 x 90: rows 30 high.
        public static string GridRects()
        {
            Rect[] rects = (Rect[])GUIHarness.Call(typeof(GUI), "CalcMouseRects", new Rect(0, 0, 100, 90), 5, 2, 50f, 30f, GUIStyle.none, GUIStyle.none,
                                                     GUIStyle.none, GUIStyle.none, false);
            StringBuilder sb = new StringBuilder();
            foreach (Rect r in rects)
                sb.Append(GUIHarness.Str(r)).Append(" ");
            return sb.ToString().Trim();
        }

        public static string GridSelection()
        {
            Rect[] rects = { new Rect(0, 0, 40, 20), new Rect(50, 0, 40, 20), new Rect(110, 0, 40, 20) };
            Func<float, int> pick = x => (int)GUIHarness.Call(typeof(GUI), "GetButtonGridMouseSelection", rects, new Vector2(x, 10), true);
            int exact = (int)GUIHarness.Call(typeof(GUI), "GetButtonGridMouseSelection", rects, new Vector2(200, 10), false);
            return pick(10) + "," + pick(42) + "," + pick(48) + "," + pick(45) + "," + pick(100) + "," + exact;
        }

        public static string ToolbarRelease()
        {
            Reset();
            Rect r = new Rect(0, 0, 300, 20);
            string[] items = { "a", "b", "c" };
            int selected = 0;
            bool changed = false;
            GUIHarness.Frame(GUIHarness.Make(EventType.MouseDown, 150, 10), () => { selected = GUI.Toolbar(r, selected, items); });
            GUIHarness.Frame(GUIHarness.Make(EventType.MouseUp, 290, 100), () => { selected = GUI.Toolbar(r, selected, items); changed = GUI.changed; });
            int emptyResult = -5;
            GUIHarness.Frame(GUIHarness.Make(EventType.Repaint, 0, 0), () => { emptyResult = GUI.SelectionGrid(r, 7, new string[0], 2); });
            return selected + "," + changed + "," + emptyResult;
        }

        // ---------------------------------------------------------------
        // Layout engine

        static GUILayoutOption Option(int kind, object value)
        {
            Type t = typeof(GUILayoutOption);
            Type kindType = t.GetNestedType("Type", BindingFlags.NonPublic);
            ConstructorInfo c = t.GetConstructors(BindingFlags.NonPublic | BindingFlags.Instance)[0];
            return (GUILayoutOption)c.Invoke(new object[] { Enum.ToObject(kindType, kind), value });
        }

        static object Entry(float minW, float maxW, float minH, float maxH, GUIStyle style, GUILayoutOption[] options)
        {
            Type t = typeof(GUILayoutUtility).Assembly.GetType("VexelEngine.GUILayoutEntry");
            foreach (ConstructorInfo c in t.GetConstructors())
            {
                if (c.GetParameters().Length != 6)
                    continue;
                try
                {
                    return c.Invoke(new object[] { minW, maxW, minH, maxH, style, options });
                }
                catch (TargetInvocationException e)
                {
                    throw e.InnerException;
                }
            }
            return null;
        }

        static string Sizes(object e)
        {
            return GUIHarness.GetField(e, "minWidth") + "/" + GUIHarness.GetField(e, "maxWidth") + "/" + GUIHarness.GetField(e, "stretchWidth");
        }

        public static string LayoutOptions()
        {
            object a = Entry(10, 10, 10, 10, GUIStyle.none, new GUILayoutOption[] { Option(0, 50f), Option(2, 80f) });
            object b = Entry(40, 40, 10, 10, GUIStyle.none, new GUILayoutOption[] { Option(3, 0f) });
            string wrongBox = GUIHarness.Try(() => Entry(10, 10, 10, 10, GUIStyle.none, new GUILayoutOption[] { Option(0, 5) }));
            object group = Activator.CreateInstance(typeof(GUILayoutUtility).Assembly.GetType("VexelEngine.GUILayoutGroup"), true);
            group.GetType().GetMethod("ApplyOptions").Invoke(group, new object[] { new GUILayoutOption[] { Option(0, 30f), Option(13, 4) } });
            return Sizes(a) + "|" + Sizes(b) + "|" + wrongBox.Split(':')[0] + "|" + GUIHarness.GetField(group, "userSpecifiedHeight") + "," +
                   GUIHarness.GetField(group, "userSpecifiedWidth") + "," + GUIHarness.GetField(group, "spacing");
        }

        static void Horizontal(GUILayoutOption[] options)
        {
            Type groupType = typeof(GUILayoutUtility).Assembly.GetType("VexelEngine.GUILayoutGroup");
            object g = GUIHarness.Call(typeof(GUILayoutUtility), "BeginLayoutGroup", GUIStyle.none, options, groupType);
            GUIHarness.SetField(g, "isVertical", false);
        }

        static GUIStyle Margins(int left, int right)
        {
            GUIStyle s = new GUIStyle();
            s.stretchWidth = false;
            s.margin.left = left;
            s.margin.right = right;
            return s;
        }

        // Placed rectangles of a GUI laid out by GetRect calls.
        static string LayoutPass(Action gui, Func<string> read)
        {
            Reset();
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), gui);
            string result = "";
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), () => { gui(); result = read(); });
            return result;
        }

        public static string HorizontalMargins()
        {
            GUIStyle a = Margins(0, 4), b = Margins(6, 0);
            Rect ra = new Rect(), rb = new Rect(), rc = new Rect();
            return LayoutPass(() =>
            {
                Horizontal(null);
                ra = GUILayoutUtility.GetRect(20, 10, a, new GUILayoutOption[0]);
                rb = GUILayoutUtility.GetRect(20, 10, b, new GUILayoutOption[0]);
                GUIHarness.Call(typeof(GUILayoutUtility), "EndLayoutGroup");
                Horizontal(null);
                GUILayoutUtility.GetRect(20, 10, a, new GUILayoutOption[0]);
                GUILayoutUtility.GetRect(5, 10, (GUIStyle)GUIHarness.GetStatic(typeof(GUILayoutUtility), "spaceStyle"), new GUILayoutOption[0]);
                rc = GUILayoutUtility.GetRect(20, 10, b, new GUILayoutOption[0]);
                GUIHarness.Call(typeof(GUILayoutUtility), "EndLayoutGroup");
            }, () => GUIHarness.Str(ra) + " " + GUIHarness.Str(rb) + " " + GUIHarness.Str(rc));
        }

        // 300 wide: two fixed 20s and stretch 1 and 2 share the rest 1:2.
        public static string Stretch()
        {
            GUIStyle plain = new GUIStyle();
            plain.stretchWidth = false;
            Rect r1 = new Rect(), r2 = new Rect();
            return LayoutPass(() =>
            {
                Horizontal(new GUILayoutOption[] { Option(0, 300f) });
                r1 = GUILayoutUtility.GetRect(20, 10, plain, new GUILayoutOption[] { Option(6, 1) });
                r2 = GUILayoutUtility.GetRect(20, 10, plain, new GUILayoutOption[] { Option(6, 2) });
                GUIHarness.Call(typeof(GUILayoutUtility), "EndLayoutGroup");
            }, () => GUIHarness.Str(r1) + " " + GUIHarness.Str(r2));
        }

        public static string TooManyControls()
        {
            Reset();
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), () => GUILayoutUtility.GetRect(10, 10, GUIStyle.none, new GUILayoutOption[0]));
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), () =>
            {
                GUILayoutUtility.GetRect(10, 10, GUIStyle.none, new GUILayoutOption[0]);
                GUILayoutUtility.GetRect(10, 10, GUIStyle.none, new GUILayoutOption[0]);
            });
            Exception e = GUIHarness.lastException;
            string outside = GUIHarness.Try(() => GUILayoutUtility.GetRect(GUIContent.none, GUIStyle.none));
            return (e != null ? e.GetType().Name + ": " + e.Message : "none") + "|" + outside;
        }

        public static string EmptyAndScrollGroups()
        {
            Assembly engine = typeof(GUILayoutUtility).Assembly;
            object empty = Activator.CreateInstance(engine.GetType("VexelEngine.GUILayoutGroup"), true);
            GUIStyle padded = new GUIStyle();
            padded.padding.left = 3;
            padded.padding.right = 4;
            padded.padding.top = 5;
            padded.padding.bottom = 1;
            GUIHarness.SetProperty(empty, "style", padded);
            GUIHarness.SetField(empty, "stretchWidth", 7);
            empty.GetType().GetMethod("CalcWidth").Invoke(empty, null);
            empty.GetType().GetMethod("CalcHeight").Invoke(empty, null);
            string emptyText = GUIHarness.GetField(empty, "minWidth") + "/" + GUIHarness.GetField(empty, "maxWidth") + "/" + GUIHarness.GetField(empty, "minHeight") +
                               "/" + GUIHarness.GetField(empty, "stretchWidth");

            object scroll = Activator.CreateInstance(engine.GetType("VexelEngine.GUIScrollGroup"), true);
            GUIStyle bar = new GUIStyle();
            GUIHarness.SetField(bar, "m_FixedWidth", 15f);
            GUIHarness.SetField(bar, "m_FixedHeight", 15f);
            GUIHarness.SetField(scroll, "horizontalScrollbar", bar);
            GUIHarness.SetField(scroll, "verticalScrollbar", bar);
            object entries = GUIHarness.GetField(scroll, "entries");
            entries.GetType().GetMethod("Add").Invoke(entries, new object[] { Entry(200, 200, 20, 20, GUIStyle.none, null) });
            scroll.GetType().GetMethod("CalcWidth").Invoke(scroll, null);
            string minWidth = GUIHarness.GetField(scroll, "minWidth").ToString();
            scroll.GetType().GetMethod("SetHorizontal").Invoke(scroll, new object[] { 0f, 100f });
            return emptyText + "|" + minWidth + "," + GUIHarness.GetField(scroll, "needsHorizontalScrollbar") + "," + GUIHarness.GetField(scroll, "clientWidth");
        }

        // ---------------------------------------------------------------
        // Textures

        public static string DrawTextureModes(Texture square)
        {
            Reset();
            GUIHarness.Frame(GUIHarness.Make(EventType.Repaint, 0, 0), () =>
            {
                Rect r = new Rect(0, 0, 200, 100);
                GUI.DrawTexture(r, square, ScaleMode.StretchToFill);
                GUI.DrawTexture(r, square, ScaleMode.ScaleAndCrop);
                GUI.DrawTexture(r, square, ScaleMode.ScaleToFit);
                GUI.DrawTexture(new Rect(0, 0, 100, 200), square, ScaleMode.ScaleToFit, false);
                GUI.DrawTexture(r, square, (ScaleMode)7);
            });
            return GUIHarness.lastException == null ? "ok" : GUIHarness.lastException.ToString();
        }
    }
}
