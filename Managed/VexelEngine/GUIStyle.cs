using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // A font asset; GUI styles and skins name one, null the GUI's default.
    public sealed class Font : Object
    {
        private Font()
        {
        }
    }

    public enum ImagePosition
    {
        ImageLeft = 0,
        ImageAbove = 1,
        ImageOnly = 2,
        TextOnly = 3,
    }

    public enum TextAnchor
    {
        UpperLeft = 0,
        UpperCenter = 1,
        UpperRight = 2,
        MiddleLeft = 3,
        MiddleCenter = 4,
        MiddleRight = 5,
        LowerLeft = 6,
        LowerCenter = 7,
        LowerRight = 8,
    }

    public enum TextClipping
    {
        Overflow = 0,
        Clip = 1,
    }

    // What Internal_Draw reads, in the engine's order.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawArguments
    {
        public string text;
        public Texture image;
        public IntPtr style;
        public Rect position;
    }

    // What Internal_DrawWithTextSelection reads, in the engine's order.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawWithTextSelectionArguments
    {
        public IntPtr style;
        public string text;
        public Texture image;
        public Rect position;
        public int firstPos;
        public int lastPos;
        public Color cursorColor;
        public Color selectionColor;
    }

    // One visual state of a style: background image and text colour.
    [Serializable]
    public sealed class GUIStyleState
    {
        [SerializeField]
        private Texture2D m_Background;
        [SerializeField]
        private Color m_TextColor;
        [NonSerialized]
        internal GUIStyle m_SourceStyle;

        public GUIStyleState()
        {
            m_TextColor = Color.black;
        }

        public Texture2D background
        {
            get { return m_Background; }
            set { m_Background = value; if (m_SourceStyle != null) m_SourceStyle.Apply(); }
        }

        public Color textColor
        {
            get { return m_TextColor; }
            set { m_TextColor = value; if (m_SourceStyle != null) m_SourceStyle.Apply(); }
        }
    }

    // How one kind of GUI element looks and measures. The managed fields are
    // authoritative; the engine record behind m_Ptr gets a copy after every
    // change and before drawing.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyle
    {
        [NonSerialized]
        internal IntPtr m_Ptr;
        [SerializeField]
        private string m_Name;
        [SerializeField]
        private GUIStyleState m_Normal;
        [SerializeField]
        private GUIStyleState m_Hover;
        [SerializeField]
        private GUIStyleState m_Active;
        [SerializeField]
        private GUIStyleState m_Focused;
        [SerializeField]
        private GUIStyleState m_OnNormal;
        [SerializeField]
        private GUIStyleState m_OnHover;
        [SerializeField]
        private GUIStyleState m_OnActive;
        [SerializeField]
        private GUIStyleState m_OnFocused;
        [SerializeField]
        private EdgeOffsets m_Border;
        [SerializeField]
        private EdgeOffsets m_Padding;
        [SerializeField]
        private EdgeOffsets m_Margin;
        [SerializeField]
        private EdgeOffsets m_Overflow;
        [SerializeField]
        private Font m_Font;
        [SerializeField]
        private int m_ImagePosition;
        [SerializeField]
        private int m_Alignment;
        [SerializeField]
        private bool m_WordWrap;
        [SerializeField]
        private int m_Clipping;
        [SerializeField]
        private Vector2 m_ContentOffset;
        [SerializeField]
        private Vector2 m_ClipOffset;
        [SerializeField]
        private float m_FixedWidth;
        [SerializeField]
        private float m_FixedHeight;
        [SerializeField]
        private int m_FontSize;
        [SerializeField]
        private int m_FontStyle;
        [SerializeField]
        private bool m_StretchWidth;
        [SerializeField]
        private bool m_StretchHeight;

        internal static bool showKeyboardFocus = true;
        private static GUIStyle s_None;

        public GUIStyle()
        {
            m_Name = "";
            m_Normal = new GUIStyleState();
            m_Hover = new GUIStyleState();
            m_Active = new GUIStyleState();
            m_Focused = new GUIStyleState();
            m_OnNormal = new GUIStyleState();
            m_OnHover = new GUIStyleState();
            m_OnActive = new GUIStyleState();
            m_OnFocused = new GUIStyleState();
            m_Border = new EdgeOffsets();
            m_Padding = new EdgeOffsets();
            m_Margin = new EdgeOffsets();
            m_Overflow = new EdgeOffsets();
            m_Clipping = 1;
            m_ContentOffset = new Vector2(0, 0);
            m_ClipOffset = new Vector2(0, 0);
            m_StretchWidth = true;
            Init();
            m_Normal.m_SourceStyle = this;
            m_Hover.m_SourceStyle = this;
            m_Active.m_SourceStyle = this;
            m_Focused.m_SourceStyle = this;
            m_OnNormal.m_SourceStyle = this;
            m_OnHover.m_SourceStyle = this;
            m_OnActive.m_SourceStyle = this;
            m_OnFocused.m_SourceStyle = this;
            Action apply = Apply;
            m_Border.m_ApplyToOwnerCache = apply;
            m_Padding.m_ApplyToOwnerCache = apply;
            m_Margin.m_ApplyToOwnerCache = apply;
            m_Overflow.m_ApplyToOwnerCache = apply;
            Apply();
        }

        ~GUIStyle()
        {
            Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_ApplyToCache();

        // Serialized styles arrive with new state and offset objects: they are
        // linked to this style again before the copy.
        internal void Apply()
        {
            Action apply = null;
            GUIStyleState[] states = { m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused };
            foreach (GUIStyleState state in states)
                if (state != null && state.m_SourceStyle != this)
                    state.m_SourceStyle = this;
            EdgeOffsets[] offsets = { m_Border, m_Padding, m_Margin, m_Overflow };
            foreach (EdgeOffsets o in offsets)
            {
                if (o != null && o.m_ApplyToOwnerCache == null)
                {
                    if (apply == null)
                        apply = Apply;
                    o.m_ApplyToOwnerCache = apply;
                }
            }
            Internal_ApplyToCache();
        }

        public string name { get { return m_Name; } set { m_Name = value; } }
        public GUIStyleState normal { get { return m_Normal; } }
        public GUIStyleState hover { get { return m_Hover; } }
        public GUIStyleState active { get { return m_Active; } }
        public GUIStyleState focused { get { return m_Focused; } }
        public GUIStyleState onNormal { get { return m_OnNormal; } }
        public GUIStyleState onHover { get { return m_OnHover; } }
        public GUIStyleState onActive { get { return m_OnActive; } }
        public GUIStyleState onFocused { get { return m_OnFocused; } }
        public EdgeOffsets border { get { return m_Border; } }
        public EdgeOffsets margin { get { return m_Margin; } }
        public EdgeOffsets padding { get { return m_Padding; } }
        public EdgeOffsets overflow { get { return m_Overflow; } }
        public ImagePosition imagePosition { get { return (ImagePosition)m_ImagePosition; } }
        public bool wordWrap { get { return m_WordWrap; } }
        public Vector2 contentOffset { get { return m_ContentOffset; } set { m_ContentOffset = value; Apply(); } }
        public Vector2 clipOffset { get { return m_ClipOffset; } set { m_ClipOffset = value; Apply(); } }
        public float fixedWidth { get { return m_FixedWidth; } }
        public float fixedHeight { get { return m_FixedHeight; } }
        public bool stretchWidth { get { return m_StretchWidth; } set { m_StretchWidth = value; Apply(); } }
        public bool stretchHeight { get { return m_StretchHeight; } set { m_StretchHeight = value; Apply(); } }

        public float lineHeight { get { return Mathf.Round(Internal_GetLineHeight(m_Ptr)); } }

        // The getter stays small enough to be inlined: the style is made
        // apart, once.
        public static GUIStyle none
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { return s_None ?? MakeNone(); }
        }

        private static GUIStyle MakeNone()
        {
            s_None = new GUIStyle();
            return s_None;
        }

        public bool heightDependsOnWidth
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { return m_FixedHeight == 0 && m_WordWrap && m_ImagePosition != 2; }
        }

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.text = "";
            arguments.style = m_Ptr;
            arguments.position = position;
            Internal_Draw(ref arguments, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.text = content.text;
            arguments.image = content.image;
            arguments.style = m_Ptr;
            arguments.position = position;
            Internal_Draw(ref arguments, isHover, isActive, on, hasKeyboardFocus);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void Draw(Rect position, GUIContent content, int controlID)
        {
            Draw(position, content, controlID, false);
        }

        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
            Event evt = Event.current;
            bool contains = position.Contains(evt.mousePosition);
            bool visible = contains && GUIClip.enabled;
            bool isHover = visible && (GUIUtility.hotControl == controlID || GUIUtility.hotControl == 0);
            if (visible)
                GUIUtility.mouseUsed = true;
            bool isActive = controlID == GUIUtility.hotControl && GUI.enabled && contains;
            bool hasKeyboardFocus = controlID == GUIUtility.keyboardControl && GUI.enabled && showKeyboardFocus;
            // Every control's repaint comes here: the record is filled in
            // place rather than through the flag overload.
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.text = content.text;
            arguments.image = content.image;
            arguments.style = m_Ptr;
            arguments.position = position;
            Internal_Draw(ref arguments, isHover, isActive, on, hasKeyboardFocus);
        }

        private static Color CursorColor()
        {
            GUISettings settings = GUI.skin.settings;
            float flashSpeed = settings.cursorFlashSpeed;
            double t = ((double)Time.realtimeSinceStartup - (double)Internal_GetCursorFlashOffset()) % (double)flashSpeed / (double)flashSpeed;
            if (flashSpeed == 0 || t < 0.5)
                return settings.cursorColor;
            return new Color(0, 0, 0, 0);
        }

        public void DrawCursor(Rect position, GUIContent content, int controlID, int character)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            Apply();
            Color cursorColor = CursorColor();
            Internal_DrawCursor(m_Ptr, position, content.text, content.image, character, cursorColor);
        }

        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter, int lastSelectedCharacter)
        {
            DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
        }

        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter, int lastSelectedCharacter,
                                          bool drawSelectionAsComposition)
        {
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.style = m_Ptr;
            arguments.text = content.text;
            arguments.image = content.image;
            arguments.position = position;
            arguments.firstPos = firstSelectedCharacter;
            arguments.lastPos = lastSelectedCharacter;
            arguments.cursorColor = CursorColor();
            arguments.selectionColor = GUI.skin.settings.selectionColor;
            bool isHover = position.Contains(Event.current.mousePosition);
            bool isActive = controlID == GUIUtility.hotControl;
            bool hasKeyboardFocus = controlID == GUIUtility.keyboardControl && showKeyboardFocus;
            Internal_DrawWithTextSelection(ref arguments, isHover, isActive, false, hasKeyboardFocus, drawSelectionAsComposition);
        }

        public Vector2 CalcSize(GUIContent content)
        {
            Vector2 size;
            Internal_CalcSize(m_Ptr, content.text, content.image, out size);
            return size;
        }

        public float CalcHeight(GUIContent content, float width)
        {
            return Internal_CalcHeight(m_Ptr, content.text, content.image, width);
        }

        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(m_Ptr, content.text, content.image, out minWidth, out maxWidth);
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            Apply();
            Vector2 result;
            Internal_GetCursorPixelPosition(m_Ptr, position, content.text, content.image, cursorStringIndex, out result);
            return result;
        }

        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            Apply();
            return Internal_GetCursorStringIndex(m_Ptr, position, content.text, content.image, cursorPixelPosition);
        }

        public override string ToString()
        {
            return String.Format("GUIStyle '{0}'", m_Name);
        }

        public static implicit operator GUIStyle(string str)
        {
            if (GUISkin.current == null)
            {
                Debug.LogError("Unable to use a named GUIStyle without a current skin. Most likely you need to move your GUIStyle initialization code to OnGUI");
                return GUISkin.error;
            }
            return GUISkin.current.GetStyle(str);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Draw(ref Internal_DrawArguments arguments, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_DrawWithTextSelection(ref Internal_DrawWithTextSelectionArguments arguments, bool isHover, bool isActive,
                                                                  bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition);

        private static void Internal_DrawCursor(IntPtr target, Rect position, string text, Texture image, int pos, Color cursorColor)
        {
            INTERNAL_CALL_Internal_DrawCursor(target, ref position, text, image, pos, ref cursorColor);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr target, ref Rect position, string text, Texture image, int pos, ref Color cursorColor);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CalcSize(IntPtr target, string text, Texture image, out Vector2 size);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_CalcHeight(IntPtr target, string text, Texture image, float width);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CalcMinMaxWidth(IntPtr target, string text, Texture image, out float minWidth, out float maxWidth);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetLineHeight(IntPtr target);

        private static void Internal_GetCursorPixelPosition(IntPtr target, Rect position, string text, Texture image, int cursorStringIndex, out Vector2 result)
        {
            INTERNAL_CALL_Internal_GetCursorPixelPosition(target, ref position, text, image, cursorStringIndex, out result);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr target, ref Rect position, string text, Texture image,
                                                                                 int cursorStringIndex, out Vector2 result);

        private static int Internal_GetCursorStringIndex(IntPtr target, Rect position, string text, Texture image, Vector2 cursorPixelPosition)
        {
            return INTERNAL_CALL_Internal_GetCursorStringIndex(target, ref position, text, image, ref cursorPixelPosition);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr target, ref Rect position, string text, Texture image,
                                                                              ref Vector2 cursorPixelPosition);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_GetCursorFlashOffset();

        // Null selects the built-in default font.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDefaultFont(Font font);
    }
}
