using System;
using System.Collections;
using System.Reflection;
using System.Text;
using VexelEngine;

namespace VexelTests
{
    // Sliders, scroll views, GUILayout, windows and the text editor, run
    // through whole GUI calls.
    public static class GUIWidgetFixtures
    {
        static void Reset()
        {
            GUIUtility.hotControl = 0;
            GUIHarness.Call(typeof(GUIUtility), "Internal_SetKeyboardControl", 0);
            GUIHarness.useLayout = true;
        }

        static GUIStyle Plain(float fixedWidth, float fixedHeight)
        {
            GUIStyle s = new GUIStyle();
            GUIHarness.SetField(s, "m_FixedWidth", fixedWidth);
            GUIHarness.SetField(s, "m_FixedHeight", fixedHeight);
            return s;
        }

        static void SetStepTime(DateTime t)
        {
            GUIHarness.SetStaticProperty(typeof(GUI), "nextScrollStepTime", t);
        }

        // ---------------------------------------------------------------
        // Sliders and scrollbars

        // A 110-pixel slider over 0..100 with a 10-pixel thumb: one pixel a
        // value; the drag moves by pixels per value and clamps.
        public static string SliderDrag()
        {
            Reset();
            Rect r = new Rect(0, 0, 110, 20);
            GUIStyle trough = Plain(0, 0), thumb = Plain(10, 0);
            float value = 20;
            StringBuilder sb = new StringBuilder();
            Action<EventType, float> at = (type, x) =>
            {
                GUIHarness.Frame(GUIHarness.Make(type, x, 10), () => { value = GUI.HorizontalSlider(r, value, 0, 100, trough, thumb); });
                sb.Append(value).Append(",");
            };
            at(EventType.MouseDown, 25);   // on the thumb (20..30): a drag starts
            at(EventType.MouseDrag, 40);   // +15 pixels
            at(EventType.MouseDrag, 500);  // clamped to the end
            at(EventType.MouseUp, 500);
            sb.Append(GUIUtility.hotControl).Append("|");
            // A press in the trough of a plain slider jumps under the pointer.
            at(EventType.MouseDown, 55);
            at(EventType.MouseUp, 55);
            // Start = end: every event keeps the value.
            float same = 7;
            foreach (EventType t in new EventType[] { EventType.MouseDown, EventType.MouseDrag, EventType.Repaint, EventType.MouseUp })
                GUIHarness.Frame(GUIHarness.Make(t, 50, 10), () => { same = GUI.HorizontalSlider(r, same, 5, 5, trough, thumb); });
            sb.Append(same).Append(",");
            // A null style keeps the value too.
            float kept = 3;
            GUIHarness.Frame(GUIHarness.Make(EventType.MouseDown, 50, 10), () => { kept = GUI.Slider(r, kept, 0, 0, 10, null, thumb, true, 99); });
            sb.Append(kept);
            return sb.ToString();
        }

        // Start = end: the thumb's rectangle is not finite.
        public static string EmptySliderRepaint(Texture2D image)
        {
            Reset();
            GUIStyle trough = Plain(0, 0), thumb = Plain(10, 0);
            trough.normal.background = image;
            thumb.normal.background = image;
            float value = 5;
            GUIHarness.Frame(GUIHarness.Make(EventType.Repaint, 50, 10), () =>
            {
                value = GUI.HorizontalSlider(new Rect(0, 0, 110, 20), value, 5, 5, trough, thumb);
            });
            return value.ToString();
        }

        // A scrollbar 0..100 of size 20 over 110 pixels: a trough press pages
        // by 18 at once, waits, then pages each step until under the pointer.
        public static string TroughPaging(float left, float right)
        {
            Reset();
            Rect r = new Rect(0, 0, 110, 20);
            GUIStyle trough = Plain(0, 0), thumb = Plain(10, 0), none = Plain(0, 0);
            float value = left < right ? 0 : 80;
            StringBuilder sb = new StringBuilder();
            Action<EventType> at = type =>
            {
                GUIHarness.Frame(GUIHarness.Make(type, 100, 10), () =>
                {
                    value = (float)GUIHarness.Call(typeof(GUI), "Scroller", r, value, 20f, left, right, trough, thumb, none, none, true);
                });
                sb.Append(value).Append(",");
            };
            at(EventType.MouseDown);
            at(EventType.Repaint);          // before 250 ms: no step
            SetStepTime(DateTime.MinValue);
            at(EventType.Repaint);          // due: one page
            at(EventType.Repaint);          // 30 ms not passed
            for (int i = 0; i < 4; i++)
            {
                SetStepTime(DateTime.MinValue);
                at(EventType.Repaint);
            }
            sb.Append(GUIUtility.hotControl == 0 ? "released" : "held");
            return sb.ToString();
        }

        public static string ScrollbarLimits()
        {
            Reset();
            Rect r = new Rect(0, 0, 110, 20);
            GUIStyle trough = Plain(0, 0), thumb = Plain(10, 0), none = Plain(0, 0);
            string result = "";
            GUIHarness.Frame(GUIHarness.Make(EventType.Repaint, 0, 0), () =>
            {
                Func<float, float, float, float> clamp = (v, l, rt) =>
                    (float)GUIHarness.Call(typeof(GUI), "Scroller", r, v, 20f, l, rt, trough, thumb, none, none, true);
                result = clamp(95, 0, 100) + "," + clamp(-5, 0, 100) + "," + clamp(95, 100, 0) + "," + clamp(-5, 100, 0);
            });
            return result;
        }

        // ---------------------------------------------------------------
        // Groups and scroll views

        public static string ScrollViews()
        {
            Reset();
            GUIStyle hbar = Plain(0, 15), vbar = Plain(15, 0);
            StringBuilder sb = new StringBuilder();
            Vector2 scroll = new Vector2(0, 0);
            // Wider only: the horizontal bar (the vertical position is forced
            // to 0); wider and, with the bar, taller: both.
            foreach (float height in new float[] { 50, 90 })
            {
                Vector2 shown = new Vector2(0, 0);
                GUIHarness.Frame(GUIHarness.Make(EventType.Repaint, 0, 0), () =>
                {
                    shown = GUI.BeginScrollView(new Rect(0, 0, 100, 100), new Vector2(5, 5), new Rect(0, 0, 300, height), false, false, hbar, vbar, null);
                    GUI.EndScrollView();
                });
                sb.Append(shown.x).Append("/").Append(shown.y).Append(",");
            }
            // The wheel adds 20 per step at the next begin.
            Action gui = () =>
            {
                scroll = GUI.BeginScrollView(new Rect(0, 0, 100, 100), scroll, new Rect(0, 0, 100, 400), false, false, hbar, vbar, null);
                GUI.EndScrollView();
            };
            Event wheel = GUIHarness.Make(EventType.ScrollWheel, 50, 50);
            wheel.delta = new Vector2(0, 3);
            GUIHarness.Frame(wheel, gui);
            sb.Append((int)wheel.rawType).Append(",").Append(scroll.y).Append(",");
            GUIHarness.Frame(GUIHarness.Make(EventType.Repaint, 0, 0), gui);
            sb.Append(scroll.y).Append("|");
            sb.Append(GUIHarness.Try(() => GUI.EndScrollView()).Split(':')[0]);
            return sb.ToString();
        }

        public static string EmptyGroup()
        {
            Reset();
            GUIHarness.Frame(GUIHarness.Make(EventType.Repaint, 10, 10), () =>
            {
                GUI.BeginGroup(new Rect(0, 0, 50, 50));
                GUI.EndGroup();
            });
            return GUIUtility.mouseUsed.ToString();
        }

        // ---------------------------------------------------------------
        // GUILayout

        public static string FlexibleSpaces()
        {
            Reset();
            Rect a = new Rect(), b = new Rect(), button = new Rect();
            GUIStyle plain = Plain(0, 0);
            plain.stretchWidth = false;
            Action gui = () =>
            {
                GUILayout.BeginHorizontal(GUILayout.Width(220));
                GUILayout.FlexibleSpace();
                a = GUILayoutUtility.GetRect(10, 10, plain);
                GUILayout.FlexibleSpace();
                b = GUILayoutUtility.GetRect(10, 10, plain);
                GUILayout.EndHorizontal();
                GUILayout.BeginHorizontal(GUILayout.Width(10021));
                button = GUILayoutUtility.GetRect(10, 10, plain, GUILayout.ExpandWidth(true));
                GUILayout.FlexibleSpace();
                GUILayout.EndHorizontal();
            };
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), gui);
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), gui);
            string outside = GUIHarness.Try(() => GUILayout.Space(5)) + "|" + GUIHarness.Try(() => GUILayout.FlexibleSpace());
            return a.x + "," + b.x + "," + button.width + "|" + outside;
        }

        public static string LayoutRows()
        {
            Reset();
            bool toggle = false;
            float slider = 0.5f;
            string text = "abc";
            Action gui = () =>
            {
                GUILayout.Label("label");
                GUILayout.Button("button", GUI.skin.button, GUILayout.Height(30));
                toggle = GUILayout.Toggle(toggle, new GUIContent("toggle"));
                slider = GUILayout.HorizontalSlider(slider, 0, 1, GUILayout.MaxWidth(100));
                text = GUILayout.TextField(text);
                GUILayout.Space(10);
            };
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), gui);
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), gui);
            return GUIHarness.lastException == null ? "ok" : GUIHarness.lastException.ToString();
        }

        // A layout event builds its tree from the last one's groups and
        // entries: a tree of another shape, with other styles and options at
        // the same places, must place its controls as a first layout does.
        static string ShapedRows(int shape, GUIStyle wide, GUIStyle boxed)
        {
            StringBuilder rects = new StringBuilder();
            Action gui = () =>
            {
                rects.Length = 0;
                if (shape == 0)
                {
                    GUILayout.BeginHorizontal(GUIContent.none, boxed, GUILayout.Width(150), GUILayout.Height(40));
                    rects.Append(GUIHarness.Str(GUILayoutUtility.GetRect(30, 12, wide, GUILayout.Width(70)))).Append(' ');
                    GUILayout.BeginHorizontal();
                    rects.Append(GUIHarness.Str(GUILayoutUtility.GetRect(20, 10, wide))).Append(' ');
                    GUILayout.EndHorizontal();
                    GUILayout.EndHorizontal();
                    rects.Append(GUIHarness.Str(GUILayoutUtility.GetRect(10, 14, boxed, GUILayout.ExpandWidth(true)))).Append(' ');
                    GUILayout.Space(6);
                }
                else
                {
                    // The same kinds at the first places, plainer (shape 2:
                    // one control fewer in the inner group).
                    GUILayout.BeginHorizontal();
                    rects.Append(GUIHarness.Str(GUILayoutUtility.GetRect(15, 9, wide))).Append(' ');
                    GUILayout.BeginHorizontal();
                    rects.Append(GUIHarness.Str(GUILayoutUtility.GetRect(12, 11, GUIStyle.none))).Append(' ');
                    if (shape == 1)
                        rects.Append(GUIHarness.Str(GUILayoutUtility.GetRect(8, 5, GUIStyle.none))).Append(' ');
                    GUILayout.EndHorizontal();
                    GUILayout.EndHorizontal();
                    rects.Append(GUIHarness.Str(GUILayoutUtility.GetRect(25, 8, GUIStyle.none))).Append(' ');
                    GUILayout.BeginHorizontal();
                    rects.Append(GUIHarness.Str(GUILayoutUtility.GetRect(4, 4, GUIStyle.none))).Append(' ');
                    GUILayout.EndHorizontal();
                }
            };
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), gui);
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), gui);
            return rects.ToString();
        }

        public static string ReshapedLayout()
        {
            Reset();
            GUIStyle wide = Plain(0, 0);
            wide.margin.left = 3;
            wide.margin.top = 2;
            GUIStyle boxed = Plain(0, 0);
            boxed.padding.left = 5;
            boxed.padding.top = 4;
            boxed.margin.right = 7;
            boxed.margin.bottom = 1;
            int savedID = GUIHarness.instanceID;
            string result;
            try
            {
                // One caller lays out shape 1, 0, 1; two new callers lay out
                // each shape once.
                GUIHarness.instanceID = savedID + 1;
                ShapedRows(1, wide, boxed);
                string reshaped0 = ShapedRows(0, wide, boxed);
                string reshaped1 = ShapedRows(1, wide, boxed);
                GUIHarness.instanceID = savedID + 2;
                string first0 = ShapedRows(0, wide, boxed);
                GUIHarness.instanceID = savedID + 3;
                string first1 = ShapedRows(1, wide, boxed);
                result = (reshaped0 == first0 ? "same" : "differs: " + reshaped0 + "/ " + first0) + "|" +
                         (reshaped1 == first1 ? "same" : "differs: " + reshaped1 + "/ " + first1) + "|" + first0 + "|" + first1;
                // The same tree again, then after a style change, then with
                // one control fewer: each as a new caller's first layout.
                GUIHarness.instanceID = savedID + 1;
                string again = ShapedRows(1, wide, boxed);
                wide.margin.left += 2;
                string restyled = ShapedRows(1, wide, boxed);
                string fewer = ShapedRows(2, wide, boxed);
                GUIHarness.instanceID = savedID + 4;
                string firstRestyled = ShapedRows(1, wide, boxed);
                GUIHarness.instanceID = savedID + 5;
                string firstFewer = ShapedRows(2, wide, boxed);
                result += "|" + (again == first1 ? "same" : "differs: " + again) + "|" +
                          (restyled == firstRestyled && restyled != first1 ? "same" : "differs: " + restyled + "/ " + firstRestyled) + "|" +
                          (fewer == firstFewer ? "same" : "differs: " + fewer + "/ " + firstFewer);
            }
            finally
            {
                GUIHarness.instanceID = savedID;
            }
            if (GUIHarness.lastException != null)
                return GUIHarness.lastException.ToString();
            // A group closed once too often, and a repaint that opens a group
            // where the layout had a control.
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), () => GUILayout.EndHorizontal());
            result += "|" + GUIHarness.lastException.GetType().Name + ": " + GUIHarness.lastException.Message;
            Action mismatched = () =>
            {
                if (Event.current.type == EventType.Layout)
                    GUILayoutUtility.GetRect(5, 5, GUIStyle.none);
                else
                    GUILayout.BeginHorizontal();
            };
            GUIHarness.lastException = null;
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), mismatched);
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), mismatched);
            return result + "|" + GUIHarness.lastException.GetType().Name + ": " + GUIHarness.lastException.Message;
        }

        // ---------------------------------------------------------------
        // Windows

        static int s_Drawn;
        static StringBuilder s_Order = new StringBuilder();

        // Records the order of the calls, and an "x" when a window starts
        // with another's colour.
        static void WindowBody(int id)
        {
            s_Order.Append(id);
            if (!GUI.color.Equals(Color.white))
                s_Order.Append("x");
            GUI.color = new Color(0.5f, 0.5f, 0.5f, 1);
            GUI.DragWindow(new Rect(0, 0, 1000, 20));
        }

        static Rect s_Rect1 = new Rect(10, 10, 100, 100);
        static Rect s_Rect2 = new Rect(50, 50, 100, 100);
        static bool s_DeclareThird = true;

        static void DeclareWindows()
        {
            s_Rect1 = GUI.Window(1, s_Rect1, WindowBody, "one");
            s_Rect2 = GUI.Window(2, s_Rect2, WindowBody, "two");
            if (s_DeclareThird)
                GUI.Window(3, new Rect(200, 10, 50, 50), WindowBody, "three");
        }

        // The engine's order for an input event: the windows layer first,
        // then the script; layout and repaint end with the windows pass.
        static void WindowsFrame(Event evt)
        {
            WindowsFrame(evt, true);
        }

        // The order records the event's pass only (the layout pass runs the
        // window functions too).
        static void WindowsFrame(Event evt, bool script)
        {
            IDList windows = (IDList)GUIHarness.Call(typeof(GUIUtility), "GetInGameWindowsIDList");
            Event layout = GUIHarness.Make(EventType.Layout, evt.mousePosition.x, evt.mousePosition.y);
            WindowsLayer(layout, windows);
            ScriptPass(layout, windows);
            s_Order.Length = 0;
            WindowsLayer(evt, windows);
            if (script)
                ScriptPass(evt, windows);
        }

        static void WindowsLayer(Event evt, IDList windows)
        {
            GUIHarness.Call(typeof(GUIUtility), "BeginGUI", evt, 0, 0, true, windows);
            GUIHarness.Call(typeof(GUI), "BeginWindows", evt, 0, windows, 0);
            GUIHarness.Call(typeof(GUIUtility), "EndGUI", true, false, windows);
        }

        static void ScriptPass(Event evt, IDList windows)
        {
            GUIHarness.Call(typeof(GUIUtility), "BeginGUI", evt, 0, GUIHarness.instanceID, true, GUIHarness.list);
            DeclareWindows();
            GUIHarness.Call(typeof(GUIUtility), "EndGUI", true, true, GUIHarness.list);
        }

        static string Depths()
        {
            StringBuilder sb = new StringBuilder();
            IDictionary table = (IDictionary)GUIHarness.GetField(GUIHarness.GetStatic(typeof(GUI), "inGameWindows"), "table");
            for (int id = 1; id <= 3; id++)
            {
                object record = table[id];
                sb.Append(record == null ? "-" : GUIHarness.GetField(record, "depth").ToString());
            }
            return sb.ToString();
        }

        public static string Windows()
        {
            Reset();
            StringBuilder sb = new StringBuilder();
            s_DeclareThird = true;
            s_Rect1 = new Rect(10, 10, 100, 100);
            s_Rect2 = new Rect(50, 50, 100, 100);
            WindowsFrame(GUIHarness.Make(EventType.Repaint, 0, 0));
            // Back to front: the third, declared last, is drawn first.
            sb.Append(Depths()).Append(":").Append(s_Order).Append(",");
            // A press where one and two overlap focuses and raises the front
            // one (one, declared first) only.
            WindowsFrame(GUIHarness.Make(EventType.MouseDown, 60, 60));
            sb.Append(Depths()).Append(":").Append(GUIHarness.GetStatic(typeof(GUI), "focusedWindow")).Append(":").Append(s_Order).Append(",");
            // A press outside every window leaves none focused.
            WindowsFrame(GUIHarness.Make(EventType.MouseDown, 400, 300));
            sb.Append(GUIHarness.GetStatic(typeof(GUI), "focusedWindow")).Append(",");
            // Undeclared: drawn until the next layout, then gone.
            s_DeclareThird = false;
            s_Order.Length = 0;
            IDList windows = (IDList)GUIHarness.Call(typeof(GUIUtility), "GetInGameWindowsIDList");
            Event repaint = GUIHarness.Make(EventType.Repaint, 0, 0);
            GUIHarness.Call(typeof(GUIUtility), "BeginGUI", repaint, 0, 0, true, windows);
            GUIHarness.Call(typeof(GUI), "DoWindows", windows);
            GUIHarness.Call(typeof(GUIUtility), "EndGUI", true, false, windows);
            sb.Append(s_Order).Append(",");
            WindowsFrame(GUIHarness.Make(EventType.Repaint, 0, 0));
            sb.Append(Depths());
            return sb.ToString();
        }

        public static string DragWindow()
        {
            Reset();
            s_DeclareThird = false;
            s_Rect1 = new Rect(10, 10, 100, 100);
            s_Rect2 = new Rect(300, 200, 50, 50);
            WindowsFrame(GUIHarness.Make(EventType.Repaint, 0, 0));
            WindowsFrame(GUIHarness.Make(EventType.MouseDown, 20, 15));
            // The windows layer alone: the script declares next.
            Event drag = GUIHarness.Make(EventType.MouseDrag, 50, 35);
            WindowsFrame(drag, false);
            StringBuilder sb = new StringBuilder();
            sb.Append((int)drag.rawType).Append(",");
            // The next declaration returns the dragged rectangle once.
            Rect first = new Rect(), second = new Rect();
            string outside = "";
            GUIHarness.Pass(GUIHarness.Make(EventType.Repaint, 0, 0), () =>
            {
                first = GUI.Window(1, new Rect(10, 10, 100, 100), WindowBody, "one");
                second = GUI.Window(1, new Rect(10, 10, 100, 100), WindowBody, "one");
                outside = GUIHarness.Try(() => GUI.DragWindow());
            });
            s_Rect1 = second;
            WindowsFrame(GUIHarness.Make(EventType.MouseUp, 50, 35));
            sb.Append(GUIHarness.Str(first)).Append(" ").Append(GUIHarness.Str(second)).Append("|").Append(outside);
            return sb.ToString();
        }

        // ---------------------------------------------------------------
        // Text editor

        static TextEditor Editor(string text, int pos)
        {
            TextEditor e = new TextEditor();
            e.content.text = text;
            e.pos = e.selectPos = pos;
            return e;
        }

        public static string EditorWords()
        {
            StringBuilder sb = new StringBuilder();
            TextEditor e = Editor("abc def", 3);
            e.MoveToStartOfNextWord();
            sb.Append(e.pos).Append(",");
            e = Editor("abc def", 0);
            e.MoveWordRight();
            sb.Append(e.pos).Append(",");
            e = Editor("abc def", 7);
            e.DeleteWordBack();
            sb.Append(e.content.text).Append("/").Append(e.pos).Append(",");
            e = Editor("don't stop", 0);
            e.MoveWordRight();
            sb.Append(e.pos).Append(",");
            e = Editor("a\rb", 1);
            sb.Append(e.FindStartOfNextWord(1)).Append(",");
            e = Editor("a\tb\nc", 1);
            sb.Append(e.FindStartOfNextWord(1)).Append(e.FindStartOfNextWord(3)).Append(",");
            e = Editor("foo.bar", 1);
            e.SelectCurrentWord();
            sb.Append(e.pos).Append("/").Append(e.selectPos);
            e.SelectLeft();
            sb.Append("/").Append(e.pos).Append("/").Append(e.selectPos);
            return sb.ToString();
        }

        public static string EditorKeysAndClipboard()
        {
            StringBuilder sb = new StringBuilder();
            TextEditor e = Editor("abc", 2);
            Event left = Event.KeyboardEvent("left");
            left.modifiers |= EventModifiers.CapsLock;
            bool handled = e.HandleKeyEvent(left);
            sb.Append(handled).Append(",").Append(e.pos).Append(",").Append((int)left.modifiers).Append(",");
            sb.Append(e.HandleKeyEvent(Event.KeyboardEvent("f13"))).Append(",");
            GUIUtility.systemCopyBuffer = "";
            sb.Append(e.Paste()).Append(",").Append(e.content.text).Append(",");
            GUIUtility.systemCopyBuffer = "kept";
            TextEditor password = Editor("secret", 0);
            password.isPasswordField = true;
            password.SelectAll();
            password.Copy();
            sb.Append(GUIUtility.systemCopyBuffer).Append(",").Append(password.Cut()).Append(",");
            e = Editor("abcd", 1);
            e.selectPos = 3;
            e.Copy();
            sb.Append(GUIUtility.systemCopyBuffer).Append(",");
            MethodInfo perform = typeof(TextEditor).GetMethod("PerformOperation", BindingFlags.NonPublic | BindingFlags.Instance);
            sb.Append(perform.Invoke(e, new object[] { Enum.ToObject(perform.GetParameters()[0].ParameterType, 8) })).Append(",");
            // Paragraph drags: backwards the first paragraph stays selected;
            // forwards from the text's start no earlier line feed is found.
            e = Editor("one\ntwo\nthree", 1);
            e.style = GUIHarness.skin.label;
            e.position = new Rect(0, 0, 200, 100);
            e.MouseDragSelectsWholeWords(true);
            e.DblClickSnap(TextEditor.DblClickSnapping.Paragraphs);
            e.SelectToPosition(new Vector2(0, 2));
            sb.Append(e.pos).Append("/").Append(e.selectPos).Append(",");
            e.SelectToPosition(new Vector2(15, 20));
            sb.Append(e.pos).Append("/").Append(e.selectPos);
            return sb.ToString();
        }

        // ---------------------------------------------------------------
        // Text fields

        public static string TextFields()
        {
            Reset();
            StringBuilder sb = new StringBuilder();
            string text = "abcdefgh";
            Rect r = new Rect(0, 0, 100, 20);
            GUIHarness.Frame(GUIHarness.Make(EventType.Repaint, 200, 200), () => { text = GUI.TextField(r, text, 5); });
            sb.Append(text).Append(",");
            string shownRepaint = "", shownLayout = "";
            GUIHarness.Frame(GUIHarness.Make(EventType.Repaint, 0, 0), () =>
            {
                shownRepaint = (string)GUIHarness.Call(typeof(GUI), "PasswordFieldGetStrToShow", "pass", '*');
            });
            GUIHarness.Pass(GUIHarness.Make(EventType.Layout, 0, 0), () =>
            {
                shownLayout = (string)GUIHarness.Call(typeof(GUI), "PasswordFieldGetStrToShow", "pass", '*');
            });
            sb.Append(shownRepaint).Append(",").Append(shownLayout);
            return sb.ToString();
        }
    }
}
