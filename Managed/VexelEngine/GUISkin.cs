using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // What a control shows: text, image and tooltip.
    [Serializable]
    public class GUIContent
    {
        [SerializeField]
        private string m_Text;
        [SerializeField]
        private Texture m_Image;
        [SerializeField]
        private string m_Tooltip;

        public static GUIContent none = new GUIContent("");
        private static GUIContent s_Text = new GUIContent();
        private static GUIContent s_Image = new GUIContent();
        private static GUIContent s_TextImage = new GUIContent();

        public GUIContent()
        {
            m_Text = "";
            m_Tooltip = "";
        }

        public GUIContent(string text)
        {
            m_Text = "";
            m_Tooltip = "";
            m_Text = text;
        }

        public GUIContent(Texture image)
        {
            m_Text = "";
            m_Tooltip = "";
            m_Image = image;
        }

        public GUIContent(string text, string tooltip)
        {
            m_Text = "";
            m_Tooltip = "";
            m_Text = text;
            m_Tooltip = tooltip;
        }

        public GUIContent(GUIContent src)
        {
            m_Text = "";
            m_Tooltip = "";
            m_Text = src.m_Text;
            m_Image = src.m_Image;
            m_Tooltip = src.m_Tooltip;
        }

        public string text { get { return m_Text; } set { m_Text = value; } }
        public Texture image { get { return m_Image; } set { m_Image = value; } }
        public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value; } }

        // The control-ID hint of content-based controls.
        internal int hash
        {
            get
            {
                if (m_Text == null || m_Text.Length == 0)
                    return 0;
                return unchecked(m_Text.GetHashCode() * 37);
            }
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static GUIContent Temp(string t)
        {
            s_Text.m_Text = t;
            return s_Text;
        }

        internal static GUIContent Temp(Texture i)
        {
            s_Image.m_Image = i;
            return s_Image;
        }

        internal static GUIContent Temp(string t, Texture i)
        {
            s_TextImage.m_Text = t;
            s_TextImage.m_Image = i;
            return s_TextImage;
        }

        internal static GUIContent[] Temp(string[] texts)
        {
            GUIContent[] result = new GUIContent[texts.Length];
            for (int i = 0; i < texts.Length; i++)
                result[i] = new GUIContent(texts[i]);
            return result;
        }

        internal static GUIContent[] Temp(Texture[] images)
        {
            GUIContent[] result = new GUIContent[images.Length];
            for (int i = 0; i < images.Length; i++)
                result[i] = new GUIContent(images[i]);
            return result;
        }
    }

    // The text cursor and selection settings of a skin.
    [Serializable]
    public sealed class GUISettings
    {
        [SerializeField]
        private bool m_DoubleClickSelectsWord = true;
        [SerializeField]
        private bool m_TripleClickSelectsLine = true;
        [SerializeField]
        private Color m_CursorColor = Color.white;
        [SerializeField]
        private float m_CursorFlashSpeed = -1f;
        [SerializeField]
        private Color m_SelectionColor = new Color(0.5f, 0.5f, 1.0f, 1.0f);

        public bool doubleClickSelectsWord { get { return m_DoubleClickSelectsWord; } set { m_DoubleClickSelectsWord = value; } }
        public bool tripleClickSelectsLine { get { return m_TripleClickSelectsLine; } set { m_TripleClickSelectsLine = value; } }
        public Color cursorColor { get { return m_CursorColor; } }
        public Color selectionColor { get { return m_SelectionColor; } }

        // Negative: the engine's speed.
        public float cursorFlashSpeed
        {
            get { return m_CursorFlashSpeed >= 0 ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed(); }
            set { m_CursorFlashSpeed = value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetCursorFlashSpeed();
    }

    // The twenty standard styles, custom styles found by name, a default font
    // and the text settings. One skin is current for lookups by name.
    public sealed class GUISkin : ScriptableObject
    {
        [SerializeField]
        private Font m_Font;
        [SerializeField]
        private GUIStyle m_box;
        [SerializeField]
        private GUIStyle m_button;
        [SerializeField]
        private GUIStyle m_toggle;
        [SerializeField]
        private GUIStyle m_label;
        [SerializeField]
        private GUIStyle m_textField;
        [SerializeField]
        private GUIStyle m_textArea;
        [SerializeField]
        private GUIStyle m_window;
        [SerializeField]
        private GUIStyle m_horizontalSlider;
        [SerializeField]
        private GUIStyle m_horizontalSliderThumb;
        [SerializeField]
        private GUIStyle m_verticalSlider;
        [SerializeField]
        private GUIStyle m_verticalSliderThumb;
        [SerializeField]
        private GUIStyle m_horizontalScrollbar;
        [SerializeField]
        private GUIStyle m_horizontalScrollbarThumb;
        [SerializeField]
        private GUIStyle m_horizontalScrollbarLeftButton;
        [SerializeField]
        private GUIStyle m_horizontalScrollbarRightButton;
        [SerializeField]
        private GUIStyle m_verticalScrollbar;
        [SerializeField]
        private GUIStyle m_verticalScrollbarThumb;
        [SerializeField]
        private GUIStyle m_verticalScrollbarUpButton;
        [SerializeField]
        private GUIStyle m_verticalScrollbarDownButton;
        [SerializeField]
        private GUIStyle m_ScrollView;
        [SerializeField]
        internal GUIStyle[] m_CustomStyles;
        // Made before the engine object (a field initialiser runs before the
        // base constructor).
        [SerializeField]
        private GUISettings m_Settings = new GUISettings();
        [NonSerialized]
        private Hashtable styles;
        // Bound to no engine object: never "destroyed", and without a name.
        [NonSerialized]
        private bool m_Plain;

        private static GUIStyle ms_Error;
        internal static GUISkin current;

        public delegate void SkinChangedDelegate();
        internal static SkinChangedDelegate m_SkinChanged;

        public GUISkin()
        {
            m_CustomStyles = new GUIStyle[1];
        }

        // Every style plain, no font of its own; bound to no engine object,
        // so it needs nothing from the data folder.
        private GUISkin(bool plain) : base(plain)
        {
            m_Plain = true;
            m_CustomStyles = new GUIStyle[0];
            BuildStyleCache();
        }

        internal static GUISkin MakePlain()
        {
            return new GUISkin(true);
        }

        public Font font { get { return m_Font; } }
        public GUIStyle box { get { return m_box; } }
        public GUIStyle button { get { return m_button; } }
        public GUIStyle toggle { get { return m_toggle; } }
        public GUIStyle label { get { return m_label; } }
        public GUIStyle textField { get { return m_textField; } }
        public GUIStyle textArea { get { return m_textArea; } }
        public GUIStyle window { get { return m_window; } }
        public GUIStyle horizontalSlider { get { return m_horizontalSlider; } }
        public GUIStyle horizontalSliderThumb { get { return m_horizontalSliderThumb; } }
        public GUIStyle verticalSlider { get { return m_verticalSlider; } }
        public GUIStyle verticalSliderThumb { get { return m_verticalSliderThumb; } }
        public GUIStyle horizontalScrollbar { get { return m_horizontalScrollbar; } }
        public GUIStyle horizontalScrollbarThumb { get { return m_horizontalScrollbarThumb; } }
        public GUIStyle horizontalScrollbarLeftButton { get { return m_horizontalScrollbarLeftButton; } }
        public GUIStyle horizontalScrollbarRightButton { get { return m_horizontalScrollbarRightButton; } }
        public GUIStyle verticalScrollbar { get { return m_verticalScrollbar; } }
        public GUIStyle verticalScrollbarThumb { get { return m_verticalScrollbarThumb; } }
        public GUIStyle verticalScrollbarUpButton { get { return m_verticalScrollbarUpButton; } }
        public GUIStyle verticalScrollbarDownButton { get { return m_verticalScrollbarDownButton; } }
        public GUIStyle scrollView { get { return m_ScrollView; } }
        public GUIStyle[] customStyles { get { return m_CustomStyles; } }
        public GUISettings settings { get { return m_Settings; } }

        internal static GUIStyle error
        {
            get
            {
                if (ms_Error == null)
                    ms_Error = new GUIStyle();
                return ms_Error;
            }
        }

        internal void BuildStyleCache()
        {
            if (m_box == null) m_box = new GUIStyle();
            if (m_button == null) m_button = new GUIStyle();
            if (m_toggle == null) m_toggle = new GUIStyle();
            if (m_label == null) m_label = new GUIStyle();
            if (m_window == null) m_window = new GUIStyle();
            if (m_textField == null) m_textField = new GUIStyle();
            if (m_textArea == null) m_textArea = new GUIStyle();
            if (m_horizontalSlider == null) m_horizontalSlider = new GUIStyle();
            if (m_horizontalSliderThumb == null) m_horizontalSliderThumb = new GUIStyle();
            if (m_verticalSlider == null) m_verticalSlider = new GUIStyle();
            if (m_verticalSliderThumb == null) m_verticalSliderThumb = new GUIStyle();
            if (m_horizontalScrollbar == null) m_horizontalScrollbar = new GUIStyle();
            if (m_horizontalScrollbarThumb == null) m_horizontalScrollbarThumb = new GUIStyle();
            if (m_horizontalScrollbarLeftButton == null) m_horizontalScrollbarLeftButton = new GUIStyle();
            if (m_horizontalScrollbarRightButton == null) m_horizontalScrollbarRightButton = new GUIStyle();
            if (m_verticalScrollbar == null) m_verticalScrollbar = new GUIStyle();
            if (m_verticalScrollbarThumb == null) m_verticalScrollbarThumb = new GUIStyle();
            if (m_verticalScrollbarUpButton == null) m_verticalScrollbarUpButton = new GUIStyle();
            if (m_verticalScrollbarDownButton == null) m_verticalScrollbarDownButton = new GUIStyle();
            if (m_ScrollView == null) m_ScrollView = new GUIStyle();

            styles = new Hashtable(StringComparer.OrdinalIgnoreCase);
            Store("box", m_box);
            Store("button", m_button);
            Store("toggle", m_toggle);
            Store("label", m_label);
            Store("window", m_window);
            Store("textfield", m_textField);
            Store("textarea", m_textArea);
            Store("horizontalslider", m_horizontalSlider);
            Store("horizontalsliderthumb", m_horizontalSliderThumb);
            Store("verticalslider", m_verticalSlider);
            Store("verticalsliderthumb", m_verticalSliderThumb);
            Store("horizontalscrollbar", m_horizontalScrollbar);
            Store("horizontalscrollbarthumb", m_horizontalScrollbarThumb);
            Store("horizontalscrollbarleftbutton", m_horizontalScrollbarLeftButton);
            Store("horizontalscrollbarrightbutton", m_horizontalScrollbarRightButton);
            Store("verticalscrollbar", m_verticalScrollbar);
            Store("verticalscrollbarthumb", m_verticalScrollbarThumb);
            Store("verticalscrollbarupbutton", m_verticalScrollbarUpButton);
            Store("verticalscrollbardownbutton", m_verticalScrollbarDownButton);
            Store("scrollview", m_ScrollView);
            if (m_CustomStyles != null)
            {
                for (int i = 0; i < m_CustomStyles.Length; i++)
                    if (m_CustomStyles[i] != null)
                        styles[m_CustomStyles[i].name] = m_CustomStyles[i];
            }
            error.stretchHeight = true;
            error.normal.textColor = Color.red;
        }

        private void Store(string slotName, GUIStyle style)
        {
            style.name = slotName;
            styles[slotName] = style;
        }

        public GUIStyle GetStyle(string styleName)
        {
            GUIStyle style = FindStyle(styleName);
            if (style != null)
                return style;
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + (m_Plain ? "" : name) + "' " + (Event.current != null ? Event.current.type.ToString() : ""));
            return error;
        }

        public GUIStyle FindStyle(string styleName)
        {
            if (!m_Plain && this == null)
            {
                Debug.LogError("GUISkin is NULL");
                return null;
            }
            if (styles == null)
                BuildStyleCache();
            return (GUIStyle)styles[styleName];
        }

        internal void MakeCurrent()
        {
            current = this;
            GUIStyle.SetDefaultFont(font);
            if (m_SkinChanged != null)
                m_SkinChanged();
        }
    }
}
