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
