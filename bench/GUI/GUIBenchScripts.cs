using System;
using System.Reflection;
using VexelEngine;

namespace VexelBench
{
    // GUI passes as the engine runs a script's OnGUI: BeginGUI, the
    // controls, EndGUI, on events made here.
    public static class GUIPasses
    {
        const BindingFlags Any = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;
        delegate void Begin(Event evt, int skinMode, int instanceID, bool useGUILayout, IDList idList);
        delegate void End(bool useGUILayout, bool doWindows, IDList idList);
        static Begin s_Begin;
        static End s_End;
        static IDList s_List;
        static Event s_Repaint;
        static Event s_Layout;
        static Rect[] s_Rects;

        // A skin of plain styles in the given font, for the test's skin slot.
        public static int Prepare(IntPtr nativeList, Font font, int count)
        {
            s_Begin = (Begin)Delegate.CreateDelegate(typeof(Begin), typeof(GUIUtility).GetMethod("BeginGUI", Any));
            s_End = (End)Delegate.CreateDelegate(typeof(End), typeof(GUIUtility).GetMethod("EndGUI", Any));
            s_List = new IDList(nativeList);
            s_Repaint = new Event();
            s_Repaint.type = EventType.Repaint;
            s_Repaint.mousePosition = new Vector2(-100, -100);
            s_Layout = new Event();
            s_Layout.type = EventType.Layout;
            s_Layout.mousePosition = s_Repaint.mousePosition;
            s_Rects = new Rect[count];
            for (int i = 0; i < count; i++)
                s_Rects[i] = new Rect(10 + (i % 5) * 60, 10 + (i / 5) * 22, 56, 20);
            GUISkin skin = new GUISkin();
            typeof(GUISkin).GetField("m_Font", Any).SetValue(skin, font);
            MethodInfo apply = typeof(GUIStyle).GetMethod("Apply", Any);
            foreach (FieldInfo f in typeof(GUISkin).GetFields(Any))
            {
                if (f.FieldType != typeof(GUIStyle))
                    continue;
                GUIStyle style = new GUIStyle();
                typeof(GUIStyle).GetField("m_Font", Any).SetValue(style, font);
                apply.Invoke(style, null);
                f.SetValue(skin, style);
            }
            return skin.GetInstanceID();
        }

        static Event s_WindowsLayout;
        static Event s_WindowsRepaint;
        static IDList s_WindowsList;
        static int s_Rows;
        static Rect s_Window = new Rect(10, 10, 300, 1200);
        static bool s_Toggle;

        public static void PrepareWindows(int rows)
        {
            s_Rows = rows;
            s_WindowsList = (IDList)typeof(GUIUtility).GetMethod("GetInGameWindowsIDList", Any).Invoke(null, null);
            s_WindowsLayout = new Event();
            s_WindowsLayout.type = EventType.Layout;
            s_WindowsLayout.mousePosition = new Vector2(-100, -100);
            s_WindowsRepaint = new Event();
            s_WindowsRepaint.mousePosition = new Vector2(-100, -100);
        }

        static void LayoutRows(int id)
        {
            for (int i = 0; i < s_Rows; i++)
            {
                GUILayout.BeginHorizontal();
                GUILayout.Label("Row");
                GUILayout.Button("Go", GUI.skin.button);
                GUILayout.EndHorizontal();
            }
        }

        static void FixedRows(int id)
        {
            for (int i = 0; i < s_Rows; i++)
            {
                GUI.Label(new Rect(8, 26 + i * 22, 100, 20), "Row");
                GUI.Button(new Rect(112, 26 + i * 22, 100, 20), "Go");
            }
        }

        // A frame of one window: the layout event and the repaint, each a
        // script call declaring the window and the windows pass after it.
        static void WindowFrame(GUI.WindowFunction rows)
        {
            s_WindowsLayout.type = EventType.Layout;
            s_Begin(s_WindowsLayout, 0, 1, true, s_List);
            s_Window = GUI.Window(7, s_Window, rows, "Rows");
            s_End(true, true, s_List);
            s_WindowsRepaint.type = EventType.Repaint;
            s_Begin(s_WindowsRepaint, 0, 1, true, s_List);
            s_Window = GUI.Window(7, s_Window, rows, "Rows");
            s_End(true, true, s_List);
        }

        public static void LayoutWindow()
        {
            WindowFrame(LayoutRows);
        }

        public static void FixedWindow()
        {
            WindowFrame(FixedRows);
        }

        // One repaint of N buttons at fixed rectangles.
        public static void Buttons()
        {
            s_Repaint.type = EventType.Repaint;
            s_Begin(s_Repaint, 0, 1, false, s_List);
            Rect[] rects = s_Rects;
            for (int i = 0; i < rects.Length; i++)
                GUI.Button(rects[i], "Button");
            s_End(false, false, s_List);
        }
    }
}
