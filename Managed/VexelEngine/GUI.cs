using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace VexelEngine
{
    public enum ScaleMode
    {
        StretchToFill = 0,
        ScaleAndCrop = 1,
        ScaleToFit = 2,
    }

    // The immediate-mode GUI that scripts call from OnGUI: every control is
    // one static call made again in every event pass of a frame.
    public sealed partial class GUI
    {
        private static float scrollStepSize = 10f;
        internal static int scrollControlID;
        internal static int hotTextField = -1;
        private static GUISkin s_Skin;
        private static bool s_Changed;
        private static Color s_Color = Color.white;
        private static Color s_BackgroundColor = Color.white;
        private static Color s_ContentColor = Color.white;
        private static bool s_Enabled = true;
        private static string explicitTooltip = "";
        internal static string callTooltip = "";
        private static string s_MouseTooltip = "";
        private static Rect s_TooltipRect;

        private static int boxHash = "Box".GetHashCode();
        private static int buttonHash = "Button".GetHashCode();
        private static int repeatButtonHash = "repeatButton".GetHashCode();
        private static int toggleHash = "Toggle".GetHashCode();
        private static int buttonGridHash = "ButtonGrid".GetHashCode();
        private static int sliderHash = "Slider".GetHashCode();
        private static int beginGroupHash = "BeginGroup".GetHashCode();
        private static int scrollviewHash = "scrollView".GetHashCode();

        internal static Stack scrollViewStates = new Stack();
        private static int focusedWindow = -1;
        private static bool windowOrderChanged;
        private static WindowList inGameWindows;
        private static DateTime s_NextScrollStepTime = LocalClock.now;
        private static int s_SliderState;

        // ---------------------------------------------------------------
        // State

        public static GUISkin skin
        {
            get
            {
                GUIUtility.CheckOnGUI();
                return s_Skin;
            }
            set
            {
                GUIUtility.CheckOnGUI();
                if (value == null)
                    value = GUIUtility.GetDefaultSkin();
                s_Skin = value;
                value.MakeCurrent();
            }
        }

        public static Color color { get { return s_Color; } set { s_Color = value; UpdateColors(); } }
        public static Color backgroundColor { get { return s_BackgroundColor; } set { s_BackgroundColor = value; UpdateColors(); } }
        public static Color contentColor { get { return s_ContentColor; } set { s_ContentColor = value; UpdateColors(); } }

        private static void UpdateColors()
        {
            INTERNAL_CALL_Internal_UpdateColors(ref s_Color, ref s_BackgroundColor, ref s_ContentColor);
        }

        public static bool changed { get { return s_Changed; } set { s_Changed = value; } }

        public static bool enabled
        {
            get { return s_Enabled; }
            set { s_Enabled = value; Internal_SetEnabled(value); }
        }

        public static Matrix4x4 matrix
        {
            get { return GUIClip.GetMatrix(); }
            set { GUIClip.SetMatrix(value); }
        }

        public static string tooltip
        {
            get
            {
                if (s_MouseTooltip.Length != 0)
                    return s_MouseTooltip;
                if (explicitTooltip.Length != 0)
                    return explicitTooltip;
                return callTooltip;
            }
            set
            {
                s_MouseTooltip = value;
                explicitTooltip = value;
                callTooltip = value;
            }
        }

        internal static string mouseTooltip { get { return s_MouseTooltip; } }
        internal static Rect tooltipRect { get { return s_TooltipRect; } set { s_TooltipRect = value; } }
        internal static DateTime nextScrollStepTime { get { return s_NextScrollStepTime; } set { s_NextScrollStepTime = value; } }
        internal static int sliderState { get { return s_SliderState; } set { s_SliderState = value; } }

        public static void SetNextControlName(string name)
        {
            GUIUtility.SetNextControlName(name);
        }

        public static string GetNameOfFocusedControl()
        {
            return GUIUtility.GetNameOfFocusedControl();
        }

        public static void FocusControl(string name)
        {
            GUIUtility.FocusControl(name);
        }

        internal static void ResetGUIState()
        {
            color = Color.white;
            backgroundColor = Color.white;
            contentColor = Color.white;
            enabled = true;
            explicitTooltip = "";
            s_MouseTooltip = "";
            UpdateColors();
        }

        // ---------------------------------------------------------------
        // Labels and boxes

        public static void Label(Rect position, string text) { Label(position, GUIContent.Temp(text), s_Skin.label); }
        public static void Label(Rect position, Texture image) { Label(position, GUIContent.Temp(image), s_Skin.label); }
        public static void Label(Rect position, GUIContent content) { Label(position, content, s_Skin.label); }
        public static void Label(Rect position, string text, GUIStyle style) { Label(position, GUIContent.Temp(text), style); }
        public static void Label(Rect position, Texture image, GUIStyle style) { Label(position, GUIContent.Temp(image), style); }

        public static void Label(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            Event evt = Event.current;
            if (evt.type != EventType.Repaint)
                return;
            style.Draw(position, content, false, false, false, false);
            if (position.Contains(evt.mousePosition) && content.tooltip != null && content.tooltip.Length != 0)
            {
                s_MouseTooltip = content.tooltip;
                callTooltip = content.tooltip;
                Vector2 corner = GUIUtility.GUIToScreenPoint(new Vector2(position.x, position.y));
                s_TooltipRect = new Rect(corner.x, corner.y, position.width, position.height);
            }
        }

        public static void Box(Rect position, string text) { Box(position, GUIContent.Temp(text), s_Skin.box); }
        public static void Box(Rect position, Texture image) { Box(position, GUIContent.Temp(image), s_Skin.box); }
        public static void Box(Rect position, GUIContent content) { Box(position, content, s_Skin.box); }
        public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIContent.Temp(text), style); }
        public static void Box(Rect position, Texture image, GUIStyle style) { Box(position, GUIContent.Temp(image), style); }

        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(boxHash, 2);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        // ---------------------------------------------------------------
        // Buttons

        // The string form is what most scripts call: inlined into them, it
        // saves a call and a rectangle copy per button.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static bool Button(Rect position, string text) { return DoButton(position, GUIContent.Temp(text), s_Skin.button); }
        public static bool Button(Rect position, Texture image) { return DoButton(position, GUIContent.Temp(image), s_Skin.button); }
        public static bool Button(Rect position, GUIContent content) { return DoButton(position, content, s_Skin.button); }
        public static bool Button(Rect position, string text, GUIStyle style) { return DoButton(position, GUIContent.Temp(text), style); }
        public static bool Button(Rect position, Texture image, GUIStyle style) { return DoButton(position, GUIContent.Temp(image), style); }
        public static bool Button(Rect position, GUIContent content, GUIStyle style) { return DoButton(position, content, style); }

        private static bool DoButton(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(buttonHash, 0, position);
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition))
                    {
                        GUIUtility.hotControl = id;
                        evt.Use();
                    }
                    return false;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        evt.Use();
                        return position.Contains(evt.mousePosition);
                    }
                    return false;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                        evt.Use();
                    return false;
                case EventType.Repaint:
                    style.Draw(position, content, id);
                    return false;
                default:
                    return false;
            }
        }

        public static bool RepeatButton(Rect position, string text) { return DoRepeatButton(position, GUIContent.Temp(text), s_Skin.button, 0); }
        public static bool RepeatButton(Rect position, Texture image) { return DoRepeatButton(position, GUIContent.Temp(image), s_Skin.button, 0); }
        public static bool RepeatButton(Rect position, GUIContent content) { return DoRepeatButton(position, content, s_Skin.button, 0); }
        public static bool RepeatButton(Rect position, string text, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temp(text), style, 0); }
        public static bool RepeatButton(Rect position, Texture image, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temp(image), style, 0); }
        public static bool RepeatButton(Rect position, GUIContent content, GUIStyle style) { return DoRepeatButton(position, content, style, 0); }

        private static bool DoRepeatButton(Rect position, GUIContent content, GUIStyle style, int focus)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(repeatButtonHash, focus, position);
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition))
                    {
                        GUIUtility.hotControl = id;
                        evt.Use();
                    }
                    return false;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        evt.Use();
                        return position.Contains(evt.mousePosition);
                    }
                    return false;
                case EventType.Repaint:
                    style.Draw(position, content, id);
                    return id == GUIUtility.hotControl && position.Contains(evt.mousePosition);
                default:
                    return false;
            }
        }

        // ---------------------------------------------------------------
        // Toggles

        public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIContent.Temp(text), s_Skin.toggle); }
        public static bool Toggle(Rect position, bool value, Texture image) { return Toggle(position, value, GUIContent.Temp(image), s_Skin.toggle); }
        public static bool Toggle(Rect position, bool value, GUIContent content) { return Toggle(position, value, content, s_Skin.toggle); }
        public static bool Toggle(Rect position, bool value, string text, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(text), style); }
        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(image), style); }

        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            return DoToggle(position, GUIUtility.GetControlID(toggleHash, 0, position), value, content, style);
        }

        internal static bool DoToggle(Rect position, int id, bool value, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition))
                    {
                        GUIUtility.hotControl = id;
                        evt.Use();
                    }
                    break;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        evt.Use();
                        if (position.Contains(evt.mousePosition))
                        {
                            changed = true;
                            return !value;
                        }
                    }
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                        evt.Use();
                    break;
                case EventType.Repaint:
                    style.Draw(position, content, id, value);
                    break;
            }
            return value;
        }

        // ---------------------------------------------------------------
        // Toolbars and selection grids

        public static int Toolbar(Rect position, int selected, string[] texts) { return Toolbar(position, selected, GUIContent.Temp(texts), s_Skin.button); }
        public static int Toolbar(Rect position, int selected, Texture[] images) { return Toolbar(position, selected, GUIContent.Temp(images), s_Skin.button); }
        public static int Toolbar(Rect position, int selected, GUIContent[] content) { return Toolbar(position, selected, content, s_Skin.button); }
        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style) { return Toolbar(position, selected, GUIContent.Temp(texts), style); }
        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style) { return Toolbar(position, selected, GUIContent.Temp(images), style); }

        public static int Toolbar(Rect position, int selected, GUIContent[] contents, GUIStyle style)
        {
            GUIStyle first, mid, last;
            FindStyles(ref style, out first, out mid, out last, "left", "mid", "right");
            return DoButtonGrid(position, selected, contents, contents.Length, style, first, mid, last);
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount) { return SelectionGrid(position, selected, GUIContent.Temp(texts), xCount, null); }
        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount) { return SelectionGrid(position, selected, GUIContent.Temp(images), xCount, null); }
        public static int SelectionGrid(Rect position, int selected, GUIContent[] content, int xCount) { return SelectionGrid(position, selected, content, xCount, null); }
        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount, GUIStyle style) { return SelectionGrid(position, selected, GUIContent.Temp(texts), xCount, style); }
        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount, GUIStyle style) { return SelectionGrid(position, selected, GUIContent.Temp(images), xCount, style); }

        public static int SelectionGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style)
        {
            if (style == null)
                style = s_Skin.button;
            return DoButtonGrid(position, selected, contents, xCount, style, style, style, style);
        }

        internal static void FindStyles(ref GUIStyle style, out GUIStyle first, out GUIStyle mid, out GUIStyle last, string first_prefix, string mid_prefix,
                                        string last_prefix)
        {
            if (style == null)
                style = skin.button;
            string baseName = style.name;
            mid = skin.FindStyle(baseName + mid_prefix);
            if (mid == null)
                mid = style;
            first = skin.FindStyle(baseName + first_prefix);
            if (first == null)
                first = mid;
            last = skin.FindStyle(baseName + last_prefix);
            if (last == null)
                last = mid;
        }

        internal static int CalcTotalHorizSpacing(int xCount, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
        {
            if (xCount < 2)
                return 0;
            if (xCount == 2)
                return Math.Max(firstStyle.margin.right, lastStyle.margin.left);
            int internalSpace = Math.Max(midStyle.margin.left, midStyle.margin.right);
            return Math.Max(firstStyle.margin.right, midStyle.margin.left) + Math.Max(midStyle.margin.right, lastStyle.margin.left) + internalSpace * (xCount - 3);
        }

        internal static int DoButtonGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle,
                                         GUIStyle lastStyle)
        {
            GUIUtility.CheckOnGUI();
            int count = contents.Length;
            if (count == 0)
                return selected;
            int id = GUIUtility.GetControlID(buttonGridHash, 0, position);
            int rows = count / xCount;
            if (count % xCount != 0)
                rows++;
            float totalHorizSpacing = CalcTotalHorizSpacing(xCount, style, firstStyle, midStyle, lastStyle);
            float totalVerticalSpacing = Math.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float elemWidth = (position.width - totalHorizSpacing) / xCount;
            float elemHeight = (position.height - totalVerticalSpacing) / rows;
            if (style.fixedWidth != 0)
                elemWidth = style.fixedWidth;
            if (style.fixedHeight != 0)
                elemHeight = style.fixedHeight;

            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition))
                    {
                        Rect[] rects = CalcMouseRects(position, count, xCount, elemWidth, elemHeight, style, firstStyle, midStyle, lastStyle, false);
                        if (GetButtonGridMouseSelection(rects, evt.mousePosition, true) != -1)
                        {
                            GUIUtility.hotControl = id;
                            evt.Use();
                        }
                    }
                    return selected;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                        evt.Use();
                    return selected;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        evt.Use();
                        changed = true;
                        Rect[] rects = CalcMouseRects(position, count, xCount, elemWidth, elemHeight, style, firstStyle, midStyle, lastStyle, false);
                        return GetButtonGridMouseSelection(rects, evt.mousePosition, true);
                    }
                    return selected;
                case EventType.Repaint:
                    DrawButtonGrid(position, selected, contents, xCount, id, elemWidth, elemHeight, style, firstStyle, midStyle, lastStyle);
                    return selected;
                default:
                    return selected;
            }
        }

        private static void DrawButtonGrid(Rect position, int selected, GUIContent[] contents, int xCount, int id, float elemWidth, float elemHeight,
                                           GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
        {
            int count = contents.Length;
            GUIClip.Push(position);
            Rect grid = new Rect(0, 0, position.width, position.height);
            Rect[] rects = CalcMouseRects(grid, count, xCount, elemWidth, elemHeight, style, firstStyle, midStyle, lastStyle, false);
            Event evt = Event.current;
            bool hot = GUIUtility.hotControl == id;
            int mouseOver = GetButtonGridMouseSelection(rects, evt.mousePosition, hot);
            GUIUtility.mouseUsed = GUIUtility.mouseUsed || grid.Contains(evt.mousePosition);
            for (int i = 0; i < count; i++)
            {
                if (i == selected)
                    continue;
                GUIStyle s = StyleOfButton(i, count, style, firstStyle, midStyle, lastStyle);
                bool isHover = i == mouseOver && (GUIClip.enabled || hot) && (hot || GUIUtility.hotControl == 0);
                s.Draw(rects[i], contents[i], isHover, hot && enabled, false, false);
            }
            if (selected >= 0 && selected < count)
            {
                GUIStyle s = StyleOfButton(selected, count, style, firstStyle, midStyle, lastStyle);
                bool isHover = selected == mouseOver && (GUIClip.enabled || hot) && (hot || GUIUtility.hotControl == 0);
                bool isActive = hot || (selected == mouseOver && GUIUtility.hotControl == 0);
                s.Draw(rects[selected], contents[selected], isHover, isActive, true, false);
            }
            GUIClip.Pop();
        }

        private static GUIStyle StyleOfButton(int i, int count, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
        {
            if (count == 1)
                return style;
            if (i == 0)
                return firstStyle;
            if (i == count - 1)
                return lastStyle;
            return midStyle;
        }

        internal static Rect[] CalcMouseRects(Rect position, int count, int xCount, float elemWidth, float elemHeight, GUIStyle style, GUIStyle firstStyle,
                                              GUIStyle midStyle, GUIStyle lastStyle, bool addBorders)
        {
            Rect[] result = new Rect[count];
            float x = position.x;
            float y = position.y;
            int column = 0;
            GUIStyle current = count > 1 ? firstStyle : style;
            for (int i = 0; i < count; i++)
            {
                Rect r = new Rect(x, y, elemWidth, elemHeight);
                if (addBorders)
                    r = current.margin.Add(r);
                r.width = Mathf.Round(r.x + r.width) - Mathf.Round(r.x);
                r.x = Mathf.Round(r.x);
                result[i] = r;
                GUIStyle next = i == count - 2 ? lastStyle : midStyle;
                x += elemWidth + Math.Max(current.margin.right, next.margin.left);
                current = next;
                column++;
                if (column >= xCount)
                {
                    column = 0;
                    y += elemHeight + Math.Max(style.margin.top, style.margin.bottom);
                    x = position.x;
                }
            }
            return result;
        }

        internal static int GetButtonGridMouseSelection(Rect[] buttonRects, Vector2 mousePos, bool findNearest)
        {
            for (int i = 0; i < buttonRects.Length; i++)
                if (buttonRects[i].Contains(mousePos))
                    return i;
            if (!findNearest)
                return -1;
            float minDist = 10000000.0f;
            int nearest = -1;
            for (int i = 0; i < buttonRects.Length; i++)
            {
                Rect r = buttonRects[i];
                Vector2 p = new Vector2(Mathf.Clamp(mousePos.x, r.xMin, r.xMax), Mathf.Clamp(mousePos.y, r.yMin, r.yMax));
                float dist = (mousePos - p).sqrMagnitude;
                if (dist < minDist)
                {
                    nearest = i;
                    minDist = dist;
                }
            }
            return nearest;
        }

        // ---------------------------------------------------------------
        // Textures

        public static void DrawTexture(Rect position, Texture image) { DrawTexture(position, image, ScaleMode.StretchToFill, true, 0); }
        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode) { DrawTexture(position, image, scaleMode, true, 0); }
        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend) { DrawTexture(position, image, scaleMode, alphaBlend, 0); }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            if (imageAspect == 0)
                imageAspect = (float)image.width / (float)image.height;
            DrawTextureArguments arguments = new DrawTextureArguments();
            arguments.texture = image;
            arguments.material = alphaBlend ? blendMaterial : blitMaterial;
            arguments.color = (Color32)color;
            float destAspect = position.width / position.height;
            switch (scaleMode)
            {
                case ScaleMode.StretchToFill:
                    arguments.screenRect = position;
                    arguments.sourceRect = new Rect(0, 0, 1, 1);
                    break;
                case ScaleMode.ScaleAndCrop:
                    arguments.screenRect = position;
                    if (destAspect > imageAspect)
                    {
                        float s = imageAspect / destAspect;
                        arguments.sourceRect = new Rect(0, (1 - s) * 0.5f, 1, s);
                    }
                    else
                    {
                        float s = destAspect / imageAspect;
                        arguments.sourceRect = new Rect(0.5f - s * 0.5f, 0, s, 1);
                    }
                    break;
                case ScaleMode.ScaleToFit:
                    arguments.sourceRect = new Rect(0, 0, 1, 1);
                    if (imageAspect < destAspect)
                    {
                        float s = imageAspect / destAspect;
                        arguments.screenRect = new Rect(position.x + position.width * (1 - s) * 0.5f, position.y, s * position.width, position.height);
                    }
                    else
                    {
                        float s = destAspect / imageAspect;
                        arguments.screenRect = new Rect(position.x, position.y + position.height * (1 - s) * 0.5f, position.width, s * position.height);
                    }
                    break;
                default:
                    return;
            }
            Graphics.DrawTexture(ref arguments);
        }

        // ---------------------------------------------------------------
        // Groups

        public static void BeginGroup(Rect position) { BeginGroup(position, GUIContent.none, GUIStyle.none); }
        public static void BeginGroup(Rect position, string text) { BeginGroup(position, GUIContent.Temp(text), GUIStyle.none); }
        public static void BeginGroup(Rect position, Texture image) { BeginGroup(position, GUIContent.Temp(image), GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIContent content) { BeginGroup(position, content, GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIStyle style) { BeginGroup(position, GUIContent.none, style); }
        public static void BeginGroup(Rect position, string text, GUIStyle style) { BeginGroup(position, GUIContent.Temp(text), style); }
        public static void BeginGroup(Rect position, Texture image, GUIStyle style) { BeginGroup(position, GUIContent.Temp(image), style); }

        public static void BeginGroup(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(beginGroupHash, 2);
            if (content != GUIContent.none || style != GUIStyle.none)
            {
                Event evt = Event.current;
                if (evt.type == EventType.Repaint)
                    style.Draw(position, content, id);
                else if (position.Contains(evt.mousePosition))
                    GUIUtility.mouseUsed = true;
            }
            GUIClip.Push(position);
        }

        public static void EndGroup()
        {
            GUIClip.Pop();
        }

        // ---------------------------------------------------------------
        // Internal calls

        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetEnabled(bool enabled);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_UpdateColors(ref Color color, ref Color backgroundColor, ref Color contentColor);

        internal static extern Material blitMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        internal static extern Material blendMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InitializeGUIClipTexture();

        internal static extern bool usePageScrollbars
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalRepaintEditorWindow();
    }
}
