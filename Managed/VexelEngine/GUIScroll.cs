using System;

namespace VexelEngine
{
    public sealed partial class GUI
    {
        // ---------------------------------------------------------------
        // Sliders

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            return HorizontalSlider(position, value, leftValue, rightValue, skin.horizontalSlider, skin.horizontalSliderThumb);
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb)
        {
            return Slider(position, value, 0, leftValue, rightValue, slider, thumb, true, GUIUtility.GetControlID(sliderHash, 0, position));
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            return VerticalSlider(position, value, topValue, bottomValue, skin.verticalSlider, skin.verticalSliderThumb);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue, GUIStyle slider, GUIStyle thumb)
        {
            return Slider(position, value, 0, topValue, bottomValue, slider, thumb, false, GUIUtility.GetControlID(sliderHash, 0, position));
        }

        public static float Slider(Rect position, float value, float size, float start, float end, GUIStyle slider, GUIStyle thumb, bool horiz, int id)
        {
            GUIUtility.CheckOnGUI();
            SliderController controller = new SliderController(position, value, size, start, end, slider, thumb, horiz, id);
            return controller.Handle();
        }

        // ---------------------------------------------------------------
        // Scrollbars

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
        {
            return Scroller(position, value, size, leftValue, rightValue, skin.horizontalScrollbar, skin.horizontalScrollbarThumb,
                            skin.horizontalScrollbarLeftButton, skin.horizontalScrollbarRightButton, true);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle style)
        {
            return Scroller(position, value, size, leftValue, rightValue, style, skin.GetStyle(style.name + "thumb"), skin.GetStyle(style.name + "leftbutton"),
                            skin.GetStyle(style.name + "rightbutton"), true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
        {
            return Scroller(position, value, size, topValue, bottomValue, skin.verticalScrollbar, skin.verticalScrollbarThumb,
                            skin.verticalScrollbarUpButton, skin.verticalScrollbarDownButton, false);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle style)
        {
            return Scroller(position, value, size, topValue, bottomValue, style, skin.GetStyle(style.name + "thumb"), skin.GetStyle(style.name + "upbutton"),
                            skin.GetStyle(style.name + "downbutton"), false);
        }

        internal static float Scroller(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb,
                                       GUIStyle leftButton, GUIStyle rightButton, bool horiz)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(sliderHash, 2, position);
            Rect sliderRect, minRect, maxRect;
            if (horiz)
            {
                sliderRect = new Rect(position.x + leftButton.fixedWidth, position.y, position.width - leftButton.fixedWidth - rightButton.fixedWidth, position.height);
                minRect = new Rect(position.x, position.y, leftButton.fixedWidth, position.height);
                maxRect = new Rect(position.x + position.width - rightButton.fixedWidth, position.y, rightButton.fixedWidth, position.height);
            }
            else
            {
                sliderRect = new Rect(position.x, position.y + leftButton.fixedHeight, position.width, position.height - leftButton.fixedHeight - rightButton.fixedHeight);
                minRect = new Rect(position.x, position.y, position.width, leftButton.fixedHeight);
                maxRect = new Rect(position.x, position.y + position.height - rightButton.fixedHeight, position.width, rightButton.fixedHeight);
            }
            value = Slider(sliderRect, value, size, leftValue, rightValue, slider, thumb, horiz, id);
            bool wasMouseUp = Event.current.type == EventType.MouseUp;
            float sign = leftValue < rightValue ? 1 : -1;
            if (ScrollerRepeatButton(id, minRect, leftButton))
                value -= scrollStepSize * sign;
            if (ScrollerRepeatButton(id, maxRect, rightButton))
                value += scrollStepSize * sign;
            if (wasMouseUp && Event.current.type == EventType.Used)
                scrollControlID = 0;
            if (leftValue < rightValue)
                value = Mathf.Clamp(value, leftValue, rightValue - size);
            else
                value = Mathf.Clamp(value, rightValue, leftValue - size);
            return value;
        }

        internal static bool ScrollerRepeatButton(int scrollerID, Rect rect, GUIStyle style)
        {
            bool result = false;
            if (DoRepeatButton(rect, GUIContent.none, style, 2))
            {
                bool firstClick = scrollControlID != scrollerID;
                scrollControlID = scrollerID;
                if (firstClick)
                {
                    result = true;
                    changed = true;
                    s_NextScrollStepTime = LocalClock.now.AddMilliseconds(250);
                }
                else if (LocalClock.now >= s_NextScrollStepTime)
                {
                    result = true;
                    changed = true;
                    s_NextScrollStepTime = LocalClock.now.AddMilliseconds(30);
                }
                if (Event.current.type == EventType.Repaint)
                    InternalRepaintEditorWindow();
            }
            return result;
        }

        // ---------------------------------------------------------------
        // Scroll views

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, skin.horizontalScrollbar, skin.verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical, skin.horizontalScrollbar,
                                   skin.verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar, verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, null);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, GUIStyle background)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(scrollviewHash, 2);
            ScrollViewState state = (ScrollViewState)GUIUtility.GetStateObject(typeof(ScrollViewState), id);
            if (state.apply)
            {
                scrollPosition = state.scrollPosition;
                state.apply = false;
            }
            state.position = position;
            state.scrollPosition = scrollPosition;
            state.visibleRect = new Rect(viewRect.x, viewRect.y, position.width - (verticalScrollbar.fixedWidth + verticalScrollbar.margin.left),
                                         position.height - (horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top));
            scrollViewStates.Push(state);
            Rect clip = position;
            Event evt = Event.current;
            switch (evt.type)
            {
                case EventType.Layout:
                    GUIUtility.GetControlID(sliderHash, 2);
                    GUIUtility.GetControlID(repeatButtonHash, 2);
                    GUIUtility.GetControlID(repeatButtonHash, 2);
                    GUIUtility.GetControlID(sliderHash, 2);
                    GUIUtility.GetControlID(repeatButtonHash, 2);
                    GUIUtility.GetControlID(repeatButtonHash, 2);
                    break;
                case EventType.Used:
                    break;
                default:
                {
                    bool needH = alwaysShowHorizontal || viewRect.width > clip.width;
                    if (needH)
                        clip.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                    bool needV = alwaysShowVertical || viewRect.height > clip.height;
                    if (needV)
                    {
                        clip.width -= verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
                        if (!needH && viewRect.width > clip.width)
                        {
                            needH = true;
                            clip.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                        }
                    }
                    if (evt.type == EventType.Repaint && background != null && background != GUIStyle.none)
                        background.Draw(position, position.Contains(evt.mousePosition), false, needH && needV, false);
                    if (needH && horizontalScrollbar != GUIStyle.none)
                    {
                        scrollPosition.x = HorizontalScrollbar(new Rect(position.x, position.y + position.height - horizontalScrollbar.fixedHeight, clip.width,
                                                                        horizontalScrollbar.fixedHeight),
                                                               scrollPosition.x, clip.width, 0, viewRect.width, horizontalScrollbar);
                    }
                    else
                    {
                        scrollPosition.x = 0;
                        GUIUtility.GetControlID(sliderHash, 2);
                        GUIUtility.GetControlID(repeatButtonHash, 2);
                        GUIUtility.GetControlID(repeatButtonHash, 2);
                    }
                    if (needV)
                    {
                        scrollPosition.y = VerticalScrollbar(new Rect(clip.x + clip.width + verticalScrollbar.margin.left, clip.y, verticalScrollbar.fixedWidth,
                                                                      clip.height),
                                                             scrollPosition.y, clip.height, 0, viewRect.height, verticalScrollbar);
                    }
                    else
                    {
                        scrollPosition.y = 0;
                        GUIUtility.GetControlID(sliderHash, 2);
                        GUIUtility.GetControlID(repeatButtonHash, 2);
                        GUIUtility.GetControlID(repeatButtonHash, 2);
                    }
                    break;
                }
            }
            GUIClip.Push(clip, new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x), Mathf.Round(-scrollPosition.y - viewRect.y)));
            return scrollPosition;
        }

        public static void EndScrollView()
        {
            ScrollViewState state = (ScrollViewState)scrollViewStates.Peek();
            GUIUtility.CheckOnGUI();
            GUIClip.Pop();
            scrollViewStates.Pop();
            Event evt = Event.current;
            if (evt.type == EventType.ScrollWheel && state.position.Contains(evt.mousePosition))
            {
                state.scrollPosition.x += evt.delta.x * 20f;
                state.scrollPosition.y += evt.delta.y * 20f;
                state.apply = true;
                evt.Use();
            }
        }

        public static void ScrollTo(Rect position)
        {
            ScrollViewState top = GetTopScrollView();
            top.ScrollTo(GUIClip.Unclip(position));
        }
    }
}
