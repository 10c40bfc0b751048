using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        DragUpdated = 9,
        DragPerform = 10,
        Ignore = 11,
        Used = 12,
    }

    [Flags]
    public enum EventModifiers
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        Numeric = 16,
        CapsLock = 32,
        FunctionKey = 64,
    }

    public enum KeyCode
    {
        None = 0,
        Backspace = 8,
        Tab = 9,
        Clear = 12,
        Return = 13,
        Pause = 19,
        Escape = 27,
        Space = 32,
        Exclaim = 33,
        DoubleQuote = 34,
        Hash = 35,
        Dollar = 36,
        Ampersand = 38,
        Quote = 39,
        LeftParen = 40,
        RightParen = 41,
        Asterisk = 42,
        Plus = 43,
        Comma = 44,
        Minus = 45,
        Period = 46,
        Slash = 47,
        Alpha0 = 48, Alpha1 = 49, Alpha2 = 50, Alpha3 = 51, Alpha4 = 52,
        Alpha5 = 53, Alpha6 = 54, Alpha7 = 55, Alpha8 = 56, Alpha9 = 57,
        Colon = 58,
        Semicolon = 59,
        Less = 60,
        Equals = 61,
        Greater = 62,
        Question = 63,
        At = 64,
        LeftBracket = 91,
        Backslash = 92,
        RightBracket = 93,
        Caret = 94,
        Underscore = 95,
        BackQuote = 96,
        A = 97, B = 98, C = 99, D = 100, E = 101, F = 102, G = 103, H = 104, I = 105, J = 106, K = 107, L = 108, M = 109,
        N = 110, O = 111, P = 112, Q = 113, R = 114, S = 115, T = 116, U = 117, V = 118, W = 119, X = 120, Y = 121, Z = 122,
        Delete = 127,
        Keypad0 = 256, Keypad1 = 257, Keypad2 = 258, Keypad3 = 259, Keypad4 = 260,
        Keypad5 = 261, Keypad6 = 262, Keypad7 = 263, Keypad8 = 264, Keypad9 = 265,
        KeypadPeriod = 266,
        KeypadDivide = 267,
        KeypadMultiply = 268,
        KeypadMinus = 269,
        KeypadPlus = 270,
        KeypadEnter = 271,
        KeypadEquals = 272,
        UpArrow = 273,
        DownArrow = 274,
        RightArrow = 275,
        LeftArrow = 276,
        Insert = 277,
        Home = 278,
        End = 279,
        PageUp = 280,
        PageDown = 281,
        F1 = 282, F2 = 283, F3 = 284, F4 = 285, F5 = 286, F6 = 287, F7 = 288, F8 = 289,
        F9 = 290, F10 = 291, F11 = 292, F12 = 293, F13 = 294, F14 = 295, F15 = 296,
        Numlock = 300,
        CapsLock = 301,
        ScrollLock = 302,
        RightShift = 303,
        LeftShift = 304,
        RightControl = 305,
        LeftControl = 306,
        RightAlt = 307,
        LeftAlt = 308,
    }

    // One input or GUI event. The fields are the engine's event record, in
    // its order and sizes: the engine fills the record in place and reads the
    // type back.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Event
    {
        private int m_Type;
        private Vector2 m_MousePosition;
        private Vector2 m_Delta;
        private int m_Button;
        private int m_Modifiers;
        private float m_Pressure;
        private int m_ClickCount;
        private char m_Character;
        private short m_KeyCode;
        private IntPtr m_CommandName;

        private static Event s_Current;
        private static Hashtable s_KeyNames;

        // Key names of KeyboardEvent: what each stands for is the entry of
        // its index in kKeyEntries.
        private static readonly string[] kKeyNames = {
            "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]",
            "[.]", "[/]", "[-]", "[+]", "=", "[=]", "[enter]",
            "up", "down", "left", "right", "insert", "home", "end",
            "pgdown", "page up", "pgup", "page down",
            "backspace", "delete", "tab",
            "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15",
            "escape", "return", "space",
        };

        public Event()
        {
        }

        public EventType rawType { get { return (EventType)m_Type; } }

        public EventType type
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                if (this != s_Current)
                    return (EventType)m_Type;
                if (!GUI.enabled)
                    return m_Type == 7 || m_Type == 8 || m_Type == 12 ? (EventType)m_Type : EventType.Ignore;
                // Only presses, releases and drops outside the visible area
                // are hidden: other events (every repaint and layout) do not
                // ask the clip stack.
                if (m_Type != 0 && m_Type != 1 && m_Type != 9 && m_Type != 10)
                    return (EventType)m_Type;
                return GUIClip.enabled ? (EventType)m_Type : EventType.Ignore;
            }
            set { m_Type = (int)value; }
        }

        public EventType GetTypeForControl(int controlID)
        {
            if (GUIUtility.hotControl == 0)
                return type;
            switch (m_Type)
            {
                case 0:
                case 1:
                case 2:
                case 3:
                    if (!GUI.enabled)
                        return EventType.Ignore;
                    if (GUIClip.enabled || GUIUtility.hotControl == controlID)
                        return (EventType)m_Type;
                    return EventType.Ignore;
                case 4:
                case 5:
                case 6:
                    if (!GUI.enabled)
                        return EventType.Ignore;
                    if (GUIClip.enabled || GUIUtility.hotControl == controlID || GUIUtility.keyboardControl == controlID)
                        return (EventType)m_Type;
                    return EventType.Ignore;
                default:
                    return (EventType)m_Type;
            }
        }

        public Vector2 mousePosition { get { return m_MousePosition; } set { m_MousePosition = value; } }
        public Vector2 delta { get { return m_Delta; } set { m_Delta = value; } }
        public EventModifiers modifiers { get { return (EventModifiers)m_Modifiers; } set { m_Modifiers = (int)value; } }
        public char character { get { return m_Character; } set { m_Character = value; } }
        public KeyCode keyCode { get { return (KeyCode)m_KeyCode; } set { m_KeyCode = (short)value; } }
        public bool shift { get { return (m_Modifiers & 1) != 0; } }

        public bool isKey
        {
            get
            {
                EventType t = type;
                return t == EventType.KeyDown || t == EventType.KeyUp;
            }
        }

        public bool isMouse
        {
            get
            {
                EventType t = type;
                return t == EventType.MouseDown || t == EventType.MouseUp || t == EventType.MouseMove || t == EventType.MouseDrag;
            }
        }

        public void Use()
        {
            m_Type = 12;
        }

        public static Event current { get { return s_Current; } set { s_Current = value; } }

        public static Event KeyboardEvent(string key)
        {
            Event e = new Event();
            e.m_Type = 4;
            if (key == null || key.Length == 0)
                return e;
            int i = 0;
            bool prefix = true;
            while (prefix && i < key.Length)
            {
                switch (key[i])
                {
                    case '&': e.m_Modifiers |= 4; i++; break;
                    case '^': e.m_Modifiers |= 2; i++; break;
                    case '%': e.m_Modifiers |= 8; i++; break;
                    case '#': e.m_Modifiers |= 1; i++; break;
                    default: prefix = false; break;
                }
            }
            string name = key.Substring(i).ToLower();
            if (s_KeyNames == null)
            {
                s_KeyNames = new Hashtable();
                for (int n = 0; n < kKeyNames.Length; n++)
                    s_KeyNames[kKeyNames[n]] = n;
            }
            if (s_KeyNames.ContainsKey(name))
            {
                ApplyKeyEntry(e, (int)s_KeyNames[name]);
                return e;
            }
            if (name.Length == 1)
            {
                e.m_Character = name[0];
                e.m_KeyCode = (short)name[0];
                if (e.m_Modifiers != 0)
                    e.m_Character = '\0';
                return e;
            }
            try
            {
                e.m_KeyCode = (short)(KeyCode)Enum.Parse(typeof(KeyCode), name, true);
            }
            catch (ArgumentException)
            {
                Debug.LogError("Unable to find key name that matches '" + name + "'");
            }
            return e;
        }

        private static void ApplyKeyEntry(Event e, int index)
        {
            const int F = 0x40;
            if (index <= 9)
            {
                e.m_Character = (char)('0' + index);
                e.m_KeyCode = (short)(256 + index);
                return;
            }
            if (index >= 31 && index <= 45)
            {
                e.m_KeyCode = (short)(282 + index - 31);
                e.m_Modifiers |= F;
                return;
            }
            switch (index)
            {
                case 10: e.m_Character = '.'; e.m_KeyCode = 266; break;
                case 11: e.m_Character = '/'; e.m_KeyCode = 267; break;
                case 12: e.m_Character = '-'; e.m_KeyCode = 269; break;
                case 13: e.m_Character = '+'; e.m_KeyCode = 270; break;
                case 14:
                case 15: e.m_Character = '='; e.m_KeyCode = 272; break;
                case 16: e.m_Character = '\n'; e.m_KeyCode = 271; break;
                case 17: e.m_KeyCode = 273; e.m_Modifiers |= F; break;
                case 18: e.m_KeyCode = 274; e.m_Modifiers |= F; break;
                case 19: e.m_KeyCode = 276; e.m_Modifiers |= F; break;
                case 20: e.m_KeyCode = 275; e.m_Modifiers |= F; break;
                case 21: e.m_KeyCode = 277; e.m_Modifiers |= F; break;
                case 22: e.m_KeyCode = 278; e.m_Modifiers |= F; break;
                case 23: e.m_KeyCode = 279; e.m_Modifiers |= F; break;
                case 24:
                case 27: e.m_KeyCode = 281; e.m_Modifiers |= F; break;
                case 25:
                case 26: e.m_KeyCode = 280; e.m_Modifiers |= F; break;
                case 28: e.m_KeyCode = 8; e.m_Modifiers |= F; break;
                case 29: e.m_KeyCode = 127; e.m_Modifiers |= F; break;
                case 30: e.m_KeyCode = 9; break;
                case 46: e.m_KeyCode = 27; break;
                case 47: e.m_Character = '\n'; e.m_KeyCode = 13; e.m_Modifiers &= ~F; break;
                case 48: e.m_Character = ' '; e.m_KeyCode = 32; e.m_Modifiers &= ~F; break;
            }
        }

        public override int GetHashCode()
        {
            int h = 1;
            if (isKey)
                h = (ushort)m_KeyCode;
            if (isMouse)
                h = m_MousePosition.GetHashCode();
            return (h * 37) | m_Modifiers;
        }

        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || m_Modifiers != other.m_Modifiers)
                return false;
            if (isKey)
                return m_KeyCode == other.m_KeyCode;
            if (isMouse)
                return m_MousePosition == other.m_MousePosition;
            return false;
        }

        // A character that is a format brace is shown as it is: the text is
        // not formatted a second time.
        public override string ToString()
        {
            if (isKey)
            {
                if (m_Character == '\0')
                    return String.Format("Event:{0}   Character:\\0   Modifiers:{1}   KeyCode:{2}", type, modifiers, keyCode);
                return "Event:" + type + "   Character:" + (int)m_Character + "   Modifiers:" + modifiers + "   KeyCode:" + keyCode;
            }
            if (isMouse)
                return String.Format("Event: {0}   Position: {1} Modifiers: {2}", type, m_MousePosition, modifiers);
            return "" + type;
        }
    }
}
