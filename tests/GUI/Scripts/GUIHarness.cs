using System;
using System.Collections;
using System.Reflection;
using System.Text;
using VexelEngine;

namespace VexelTests
{
    // Runs GUI code between the engine's entry points BeginGUI and EndGUI on
    // events made here, as the engine runs a script's OnGUI: the layout pass
    // first, then the event.
    public static class GUIHarness
    {
        const BindingFlags Any = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;
        static MethodInfo s_Begin = typeof(GUIUtility).GetMethod("BeginGUI", Any);
        static MethodInfo s_End = typeof(GUIUtility).GetMethod("EndGUI", Any);
        static MethodInfo s_EndFromException = typeof(GUIUtility).GetMethod("EndGUIFromException", Any);
        public static IDList list;
        public static GUISkin skin;
        public static int instanceID = 4242;
        public static bool useLayout = true;
        public static Exception lastException;

        // The list over the test's native list; a skin of plain styles in
        // the test font, made the built-in one by the test.
        public static int Init(IntPtr nativeList, Font font)
        {
            list = new IDList(nativeList);
            skin = new GUISkin();
            SetField(skin, "m_Font", font);
            foreach (FieldInfo f in typeof(GUISkin).GetFields(Any))
            {
                if (f.FieldType == typeof(GUIStyle))
                {
                    GUIStyle style = new GUIStyle();
                    SetField(style, "m_Font", font);
                    Apply(style);
                    f.SetValue(skin, style);
                }
            }
            return skin.GetInstanceID();
        }

        public static void SetField(object target, string name, object value)
        {
            FieldInfo f = target.GetType().GetField(name, Any);
            f.SetValue(target, value);
            if (target is GUIStyle)
                Apply((GUIStyle)target);
        }

        public static void Apply(GUIStyle style)
        {
            typeof(GUIStyle).GetMethod("Apply", Any).Invoke(style, null);
        }

        public static object GetField(object target, string name)
        {
            return target.GetType().GetField(name, Any).GetValue(target);
        }

        public static void SetProperty(object target, string name, object value)
        {
            target.GetType().GetProperty(name, Any).SetValue(target, value, null);
        }

        public static object GetProperty(object target, string name)
        {
            return target.GetType().GetProperty(name, Any).GetValue(target, null);
        }

        public static void SetStaticProperty(Type type, string name, object value)
        {
            type.GetProperty(name, Any).SetValue(null, value, null);
        }

        public static object GetStatic(Type type, string name)
        {
            FieldInfo f = type.GetField(name, Any);
            if (f != null)
                return f.GetValue(null);
            return type.GetProperty(name, Any).GetValue(null, null);
        }

        public static object Call(Type type, string name, params object[] arguments)
        {
            foreach (MethodInfo m in type.GetMethods(Any))
            {
                if (m.Name == name && Accepts(m.GetParameters(), arguments))
                {
                    try
                    {
                        return m.Invoke(null, arguments);
                    }
                    catch (TargetInvocationException e)
                    {
                        throw e.InnerException;
                    }
                }
            }
            throw new MissingMethodException(type.Name, name);
        }

        static bool Accepts(ParameterInfo[] parameters, object[] arguments)
        {
            if (parameters.Length != arguments.Length)
                return false;
            for (int i = 0; i < parameters.Length; i++)
            {
                if (arguments[i] == null)
                    continue;
                Type p = parameters[i].ParameterType;
                if (p.IsByRef)
                    p = p.GetElementType();
                if (!p.IsInstanceOfType(arguments[i]) && !(p.IsEnum && arguments[i] is int))
                    return false;
            }
            return true;
        }

        public static Event Make(EventType type, float x, float y)
        {
            Event e = new Event();
            e.type = type;
            e.mousePosition = new Vector2(x, y);
            return e;
        }

        public static Event Key(string description)
        {
            Event e = Event.KeyboardEvent(description);
            return e;
        }

        // One GUI call on the event; false when the GUI code threw (kept in
        // lastException).
        public static bool Pass(Event evt, Action onGUI)
        {
            lastException = null;
            s_Begin.Invoke(null, new object[] { evt, 0, instanceID, useLayout, list });
            try
            {
                onGUI();
            }
            catch (Exception e)
            {
                lastException = e;
                if (!(bool)s_EndFromException.Invoke(null, new object[] { e }))
                {
                    // What the engine does for a script's exception: the clip
                    // stack is emptied and the call ends.
                    Call(typeof(GUIClip), "EndThroughException");
                    typeof(GUIUtility).GetField("insideGUI", Any).SetValue(null, false);
                    typeof(GUIUtility).GetField("currentIDList", Any).SetValue(null, null);
                    Event.current = null;
                }
                return false;
            }
            s_End.Invoke(null, new object[] { useLayout, false, list });
            return true;
        }

        // The layout pass, then the event with the same mouse position.
        public static bool Frame(Event evt, Action onGUI)
        {
            Event layout = Make(EventType.Layout, evt.mousePosition.x, evt.mousePosition.y);
            if (!Pass(layout, onGUI))
                return false;
            return Pass(evt, onGUI);
        }

        public static string Str(Rect r)
        {
            return r.x + "," + r.y + "," + r.width + "," + r.height;
        }

        public static string Try(Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }
    }
}
