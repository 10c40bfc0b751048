using System;
using System.Collections;
using System.Text;
using VexelEngine;

namespace VexelTests
{
    // Scenarios of the managed GUI, each answering a text the test compares.
    public static class GUIFixtures
    {
        static Type GUIType = typeof(GUI);

        static void Reset()
        {
            GUIUtility.hotControl = 0;
            GUIHarness.Call(typeof(GUIUtility), "Internal_SetKeyboardControl", 0);
            GUIHarness.useLayout = true;
        }

        // ---------------------------------------------------------------
        // Control IDs

        public static string SameHintIDs()
        {
            Reset();
            int[] ids = new int[6];
            int n = 0;
            Action gui = () =>
            {
                for (int i = 0; i < 3; i++)
                    ids[n++ % 6] = GUIUtility.GetControlID(77, 0);
            };
            n = 0;
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), gui);
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), gui);
            int used = 0;
            GUIHarness.Pass(GUIHarness.Make(EventType.Used, 0, 0), () => { used = GUIUtility.GetControlID(77, 0); });
            bool distinct = ids[0] != ids[1] && ids[1] != ids[2] && ids[0] != ids[2];
            bool same = ids[0] == ids[3] && ids[1] == ids[4] && ids[2] == ids[5];
            return distinct + "/" + same + "/" + used;
        }

        public static string DestroyedList()
        {
            return GUIHarness.Try(() => GUIHarness.Call(typeof(IDList), "CalculateNextFromHintList", IntPtr.Zero, 5)) + "|" +
                   GUIHarness.Try(() => GUIHarness.Call(typeof(IDList), "ResetIdx", IntPtr.Zero)) + "|" +
                   GUIHarness.Try(() => GUIHarness.Call(typeof(IDList), "Internal_SkipToControlID", IntPtr.Zero, 5));
        }

        // ---------------------------------------------------------------
        // Event

        public static string EventTypes()
        {
            Reset();
            StringBuilder sb = new StringBuilder();
            GUIHarness.Pass(GUIHarness.Make(EventType.KeyDown, 10, 10), () =>
            {
                GUI.enabled = false;
                sb.Append((int)Event.current.type).Append(",");
            });
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 10, 10), () =>
            {
                GUI.enabled = false;
                sb.Append((int)Event.current.type).Append(",");
            });
            // Outside the clip of a group: a press is ignored, unless hot.
            GUIHarness.Pass(GUIHarness.Make(EventType.MouseDown, 5, 5), () =>
            {
                GUI.BeginGroup(new Rect(50, 50, 20, 20));
                sb.Append((int)Event.current.type).Append(",");
                sb.Append((int)Event.current.GetTypeForControl(9)).Append(",");
                GUIUtility.hotControl = 9;
                sb.Append((int)Event.current.GetTypeForControl(9)).Append(",");
                sb.Append((int)Event.current.GetTypeForControl(8));
                GUIUtility.hotControl = 0;
                GUI.EndGroup();
            });
            return sb.ToString();
        }

        public static string KeyboardEvents()
        {
            Event a = Event.KeyboardEvent("^#a");
            Event b = Event.KeyboardEvent("a");
            Event c = Event.KeyboardEvent("HOME");
            Event d = Event.KeyboardEvent("home");
            Event r1 = GUIHarness.Make(EventType.Repaint, 0, 0);
            Event r2 = GUIHarness.Make(EventType.Repaint, 0, 0);
            Event brace = Event.KeyboardEvent("{");
            Event bad = Event.KeyboardEvent("nosuchkey");
            return (int)a.type + "," + (int)a.modifiers + "," + (int)a.character + "," + (int)a.keyCode + "|" + (int)b.character + "," + (int)b.keyCode + "|" +
                   (int)c.keyCode + "," + (int)c.modifiers + "," + c.Equals(d) + "," + (c.GetHashCode() == d.GetHashCode()) + "|" + r1.Equals(r2) + "|" +
                   GUIHarness.Try(() => brace.ToString()) + "|" + (int)bad.keyCode + "|" + b.character;
        }

        // ---------------------------------------------------------------
        // Styles and skins

        public static string StyleDefaults()
        {
            GUIStyle s = new GUIStyle();
            StringBuilder sb = new StringBuilder();
            sb.Append(s.stretchWidth).Append(",").Append(s.stretchHeight).Append(",").Append(GUIHarness.GetField(s, "m_Clipping")).Append(",[")
              .Append(s.name).Append("],").Append(s.onFocused.textColor.Equals(Color.black));
            GUIStyle wrapped = new GUIStyle();
            GUIHarness.SetField(wrapped, "m_WordWrap", true);
            sb.Append(",").Append(wrapped.heightDependsOnWidth);
            GUIHarness.SetField(wrapped, "m_FixedHeight", 10f);
            sb.Append(",").Append(wrapped.heightDependsOnWidth);
            GUIHarness.SetField(wrapped, "m_FixedHeight", 0f);
            GUIHarness.SetField(wrapped, "m_ImagePosition", 2);
            sb.Append(",").Append(wrapped.heightDependsOnWidth);
            return sb.ToString();
        }

        // Each state's colour and the offsets reach the engine record at once.
        public static GUIStyle EditedStyle()
        {
            GUIStyle s = new GUIStyle();
            s.onActive.textColor = new Color(0.25f, 0.5f, 0.75f, 1f);
            s.hover.textColor = new Color(1f, 0f, 0f, 1f);
            s.padding.left = 3;
            s.margin.right = 4;
            s.border.top = 5;
            s.overflow.bottom = 6;
            return s;
        }

        public static IntPtr NativeOf(GUIStyle s)
        {
            return (IntPtr)GUIHarness.GetField(s, "m_Ptr");
        }

        public static string LineHeight(Font font)
        {
            GUIStyle s = new GUIStyle();
            GUIHarness.SetField(s, "m_Font", font);
            return s.lineHeight.ToString();
        }

        public static string CleanupClearsThePointer()
        {
            GUIStyle s = new GUIStyle();
            typeof(GUIStyle).GetMethod("Cleanup", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).Invoke(s, null);
            string pointer = NativeOf(s) == IntPtr.Zero ? "zero" : "kept";
            return pointer + "|" + GUIHarness.Try(() => { float h = s.lineHeight; }) + "|" +
                   GUIHarness.Try(() => s.CalcSize(new GUIContent("x")));
        }

        public static string Skins()
        {
            Reset();
            StringBuilder sb = new StringBuilder();
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), () =>
            {
                GUISkin skin = GUI.skin;
                sb.Append(skin == GUIHarness.skin).Append(",");
                GUIStyle custom = new GUIStyle();
                custom.name = "Button";
                GUIStyle other = new GUIStyle();
                other.name = "Fancy";
                GUIHarness.SetField(skin, "m_CustomStyles", new GUIStyle[] { custom, null, other });
                GUIHarness.SetField(skin, "styles", null);
                sb.Append(skin.FindStyle("BUTTON") == custom).Append(",").Append(skin.button != custom).Append(",");
                sb.Append(skin.GetStyle("fANCY") == other).Append(",");
                GUIStyle missing = skin.GetStyle("Nothing");
                sb.Append(missing == GUIHarness.GetStatic(typeof(GUISkin), "error")).Append(",").Append(missing.stretchHeight).Append(",").Append(missing.normal.textColor.Equals(Color.red)).Append(",");
                GUIStyle viaString = "fancy";
                sb.Append(viaString == other).Append(",");
                GUI.skin = null;
                sb.Append(GUI.skin == GUIHarness.skin);
                GUIHarness.SetField(skin, "m_CustomStyles", new GUIStyle[1]);
                GUIHarness.SetField(skin, "styles", null);
            });
            sb.Append("|").Append(GUIHarness.Try(() => { GUISkin s = GUI.skin; }));
            VexelEngine.Object loaded = (VexelEngine.Object)GUIHarness.Call(typeof(GUIUtility), "Internal_LoadSkin", 3, typeof(GUISkin));
            VexelEngine.Object negative = (VexelEngine.Object)GUIHarness.Call(typeof(GUIUtility), "Internal_LoadSkin", -1, typeof(GUISkin));
            sb.Append("|").Append((object)loaded == null).Append(",").Append((object)negative == null);
            return sb.ToString();
        }

        // Without a built-in skin (the test took it away): every call runs,
        // in one plain skin whose standard styles all exist, its controls
        // laid out, drawn and pressed.
        public static string WithoutBuiltinSkin()
        {
            Reset();
            GUISkin first = null, second = null;
            bool styles = true, pressed = false;
            bool laidOutAndDrawn = GUIHarness.Frame(GUIHarness.Make(EventType.Repaint, 0, 0), () =>
            {
                first = GUI.skin;
                foreach (string name in new string[] { "box", "button", "toggle", "label", "window", "textfield", "textarea", "scrollview" })
                    styles = styles && first.FindStyle(name) != null;
                GUI.Label(new Rect(0, 0, 100, 20), "label");
                GUILayout.Label("laid out");
                GUI.Box(new Rect(0, 30, 50, 20), "box");
            });
            bool pressedRuns = GUIHarness.Frame(GUIHarness.Make(EventType.MouseDown, 10, 10), () =>
            {
                second = GUI.skin;
                GUI.Button(new Rect(0, 0, 50, 20), "button");
                pressed = GUIUtility.hotControl != 0;
            });
            GUIUtility.hotControl = 0;
            return laidOutAndDrawn + "," + pressedRuns + "," + ((object)first != null && (object)first != (object)GUIHarness.skin) + "," +
                   ((object)first == (object)second) + "," + styles + "," + pressed +
                   (GUIHarness.lastException != null ? "|" + GUIHarness.lastException.GetType().Name : "");
        }

        public static string ContentTemps()
        {
            GUIContent a = (GUIContent)GUIHarness.Call(typeof(GUIContent), "Temp", "first");
            GUIContent b = (GUIContent)GUIHarness.Call(typeof(GUIContent), "Temp", "second");
            GUIContent empty = new GUIContent("");
            GUIContent nul = new GUIContent((string)null);
            int hash = (int)GUIHarness.GetProperty(empty, "hash") + (int)GUIHarness.GetProperty(nul, "hash");
            GUISettings settings = new GUISettings();
            float engine = settings.cursorFlashSpeed;
            settings.cursorFlashSpeed = 0;
            return ReferenceEquals(a, b) + "," + a.text + "," + hash + "," + engine + "," + settings.cursorFlashSpeed;
        }

        // The cursor colour of a style at a time after the last input.
        public static string CursorColor(float flashSpeed)
        {
            Color result = new Color(0, 0, 0, 0);
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), () =>
            {
                GUI.skin.settings.cursorFlashSpeed = flashSpeed;
                result = (Color)GUIHarness.Call(typeof(GUIStyle), "CursorColor");
                GUI.skin.settings.cursorFlashSpeed = -1;
            });
            return result.a > 0 ? "on" : "off";
        }

        // ---------------------------------------------------------------
        // Focus

        static int[] s_Fields = new int[4];

        // Three keyboard controls between a button (kind 0) and a box (2).
        static void FocusGUI()
        {
            GUIUtility.GetControlID(1, 0);
            s_Fields[0] = GUIUtility.GetControlID(2, 1);
            GUIUtility.GetControlID(3, 2);
            s_Fields[1] = GUIUtility.GetControlID(4, 1);
            s_Fields[2] = GUIUtility.GetControlID(5, 1);
        }

        static int Index(int id)
        {
            for (int i = 0; i < 3; i++)
                if (s_Fields[i] == id)
                    return i;
            return id == 0 ? -9 : -1;
        }

        public static string Focus()
        {
            Reset();
            StringBuilder sb = new StringBuilder();
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), FocusGUI);
            // Tab within the script: the last wraps to the first.
            GUIUtility.keyboardControl = s_Fields[2];
            Event tab = Event.KeyboardEvent("tab");
            GUIHarness.Frame(tab, () => { FocusGUI(); GUIHarness.Call(typeof(GUIUtility), "HandleTabKey"); });
            sb.Append(Index(GUIUtility.keyboardControl)).Append(",");
            // Handing over to the engine: the direction, focus kept.
            GUIUtility.keyboardControl = s_Fields[2];
            GUIHarness.Call(typeof(GUIUtility), "SetKeyboardDirection", 0);
            GUIHarness.Frame(Event.KeyboardEvent("tab"), () => { FocusGUI(); GUIHarness.Call(typeof(GUIUtility), "MoveKeyboardFocus", true); });
            sb.Append(Index(GUIUtility.keyboardControl)).Append(",").Append(GUIHarness.Call(typeof(GUIUtility), "GetKeyboardDirection")).Append(",");
            // The engine's search: Shift+Tab from the first goes to the last.
            GUIUtility.keyboardControl = s_Fields[0];
            GUIHarness.Call(typeof(GUIUtility), "BeginTabControlSearch");
            GUIHarness.Frame(Event.KeyboardEvent("#tab"), FocusGUI);
            GUIHarness.Call(typeof(GUIUtility), "EndTabControlSearch", -1);
            sb.Append(Index(GUIUtility.keyboardControl)).Append(",");
            // Forward from the last wraps to the first.
            GUIUtility.keyboardControl = s_Fields[2];
            GUIHarness.Call(typeof(GUIUtility), "BeginTabControlSearch");
            GUIHarness.Frame(Event.KeyboardEvent("tab"), FocusGUI);
            GUIHarness.Call(typeof(GUIUtility), "EndTabControlSearch", 1);
            sb.Append(Index(GUIUtility.keyboardControl)).Append(",");
            // Forward from the middle: the next one.
            GUIUtility.keyboardControl = s_Fields[1];
            GUIHarness.Call(typeof(GUIUtility), "BeginTabControlSearch");
            GUIHarness.Frame(Event.KeyboardEvent("tab"), FocusGUI);
            GUIHarness.Call(typeof(GUIUtility), "EndTabControlSearch", 1);
            sb.Append(Index(GUIUtility.keyboardControl)).Append(",");
            // Only the keyboard controls were collected.
            sb.Append(GUIHarness.list.focusableIDsCount());
            return sb.ToString();
        }

        // The rectangle each control gave last, kept for scrolling a newly
        // focused control into view: kept per ID, replaced by a later pass,
        // emptied by a reset; IDs outside the flat table too.
        public static string ControlRects()
        {
            Reset();
            System.Reflection.BindingFlags any = System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.NonPublic |
                                                 System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.Instance;
            object table = typeof(GUIUtility).GetField("controlRects", any).GetValue(null);
            System.Reflection.MethodInfo tryGet = table.GetType().GetMethod("TryGet", any);
            System.Reflection.MethodInfo set = table.GetType().GetMethod("Set", any);
            Func<int, string> get = id =>
            {
                object[] arguments = { id, null };
                return (bool)tryGet.Invoke(table, arguments) ? ((Rect)arguments[1]).ToString() : "none";
            };
            int a = 0, b = 0;
            Rect where = new Rect(1, 2, 3, 4);
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), () =>
            {
                a = GUIUtility.GetControlID(1, 1, where);
                b = GUIUtility.GetControlID(2, 1, new Rect(5, 6, 7, 8));
            });
            StringBuilder sb = new StringBuilder();
            sb.Append(get(a)).Append(";").Append(get(b)).Append(";");
            where = new Rect(9, 9, 9, 9);
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), () =>
            {
                a = GUIUtility.GetControlID(1, 1, where);
                GUIUtility.GetControlID(2, 1);
            });
            sb.Append(get(a)).Append(";").Append(get(b)).Append(";");
            set.Invoke(table, new object[] { 70000, new Rect(4, 3, 2, 1) });
            set.Invoke(table, new object[] { -5, new Rect(1, 1, 1, 1) });
            sb.Append(get(70000)).Append(";").Append(get(-5)).Append(";").Append(get(69999)).Append(";");
            GUIHarness.Call(typeof(GUIUtility), "ResetControlRects");
            sb.Append(get(a)).Append(";").Append(get(b)).Append(";").Append(get(70000));
            return sb.ToString();
        }

        public static string NamedControls()
        {
            Reset();
            int first = 0, second = 0;
            string name = "";
            Action gui = () =>
            {
                GUI.SetNextControlName("answer");
                first = GUIUtility.GetControlID(11, 1);
                second = GUIUtility.GetControlID(12, 1);
                name = GUI.GetNameOfFocusedControl();
            };
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), gui);
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), () => { gui(); GUI.FocusControl("answer"); });
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), gui);
            return (GUIUtility.keyboardControl == first) + "," + (GUIUtility.keyboardControl != second) + "," + name;
        }

        // ExitGUI leaves the call through the engine's exception path: the
        // clip stack is emptied and the call ends; other exceptions are not
        // taken.
        public static string ExitGUI()
        {
            Reset();
            bool exited = GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), () =>
            {
                GUI.BeginGroup(new Rect(10, 10, 50, 50));
                GUIUtility.ExitGUI();
            });
            bool inside = (bool)GUIHarness.GetStatic(typeof(GUIUtility), "insideGUI");
            bool other = (bool)GUIHarness.Call(typeof(GUIUtility), "EndGUIFromException", new InvalidOperationException());
            bool wrapped = (bool)GUIHarness.Call(typeof(GUIUtility), "EndGUIFromException", new Exception("outer", new ExitGUIException()));
            return exited + "," + (GUIHarness.lastException is ExitGUIException) + "," + inside + "," + other + "," + wrapped;
        }

        // Rotating about a point leaves that point where it was on screen.
        public static string RotateAroundPivot()
        {
            Reset();
            Vector2 before = new Vector2(), after = new Vector2(), other = new Vector2();
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), () =>
            {
                Vector2 p = new Vector2(40, 50);
                before = GUIUtility.GUIToScreenPoint(p);
                GUIUtility.RotateAroundPivot(90, p);
                after = GUIUtility.GUIToScreenPoint(p);
                other = GUIUtility.GUIToScreenPoint(new Vector2(50, 50));
                GUI.matrix = Matrix4x4.identity;
            });
            return before.x + "," + before.y + "|" + Mathf.Round(after.x) + "," + Mathf.Round(after.y) + "|" + Mathf.Round(other.x) + "," + Mathf.Round(other.y);
        }

        public static string StateObjects()
        {
            object a = GUIUtility.GetStateObject(typeof(ArrayList), 5001);
            object b = GUIUtility.GetStateObject(typeof(ArrayList), 5001);
            object c = GUIUtility.GetStateObject(typeof(Hashtable), 5001);
            object q = GUIUtility.QueryStateObject(typeof(ICollection), 5001);
            return ReferenceEquals(a, b) + "," + (c is Hashtable) + "," + ReferenceEquals(q, c) + "," + (GUIUtility.QueryStateObject(typeof(ArrayList), 5001) == null);
        }
    }

    static class IDListExtensions
    {
        public static int focusableIDsCount(this IDList list)
        {
            return ((ArrayList)GUIHarness.GetField(list, "focusableIDs")).Count;
        }
    }
}
