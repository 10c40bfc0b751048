using System;

namespace VexelEngine
{
    // The drag state of one slider or scrollbar, kept under its control ID.
    internal sealed class SliderDragState
    {
        public float dragStartPosition;
        public float dragStartValue;
        public bool isDragging;

        public SliderDragState()
        {
        }
    }

    // One slider or scrollbar for one event: draws the trough and the thumb,
    // drags the thumb, jumps to a trough click or steps by pages while the
    // trough is held.
    internal struct SliderController
    {
        private readonly Rect position;
        private readonly float currentValue;
        private readonly float size;
        private readonly float start;
        private readonly float end;
        private readonly GUIStyle slider;
        private readonly GUIStyle thumb;
        private readonly bool horizontal;
        private readonly int id;
        private Rect cachedThumbRect;
        private bool hasCachedThumbRect;

        // 0.9 as the float whose bits are 0x3F666666.
        private const float kPageFraction = 0.9f;

        public SliderController(Rect position, float currentValue, float size, float start, float end, GUIStyle slider, GUIStyle thumb, bool horizontal,
                                int id)
        {
            this.position = position;
            this.currentValue = currentValue;
            this.size = size;
            this.start = start;
            this.end = end;
            this.slider = slider;
            this.thumb = thumb;
            this.horizontal = horizontal;
            this.id = id;
            cachedThumbRect = new Rect(0, 0, 0, 0);
            hasCachedThumbRect = false;
        }

        public float Handle()
        {
            if (slider == null || thumb == null)
                return currentValue;
            switch (CurrentEventType())
            {
                case EventType.MouseDown:
                    return OnMouseDown();
                case EventType.MouseUp:
                    return OnMouseUp();
                case EventType.MouseDrag:
                    return OnMouseDrag();
                case EventType.Repaint:
                    return OnRepaint();
                default:
                    return currentValue;
            }
        }

        private float OnMouseDown()
        {
            if (!position.Contains(CurrentEvent().mousePosition) || IsEmptySlider())
                return currentValue;
            GUI.sliderState = 0;
            GUIUtility.hotControl = id;
            CurrentEvent().Use();
            if (ThumbSelectionRect().Contains(CurrentEvent().mousePosition))
            {
                StartDraggingWithValue(ClampedCurrentValue());
                return currentValue;
            }
            GUI.changed = true;
            if (SupportsPageMovements())
            {
                SliderState().isDragging = false;
                GUI.nextScrollStepTime = LocalClock.now.AddMilliseconds(250);
                GUI.sliderState = CurrentScrollTroughSide();
                return PageMovementValue();
            }
            float v = ValueForCurrentMousePosition();
            StartDraggingWithValue(v);
            return Clamp(v);
        }

        private float OnMouseDrag()
        {
            if (GUIUtility.hotControl != id)
                return currentValue;
            SliderDragState state = SliderState();
            if (!state.isDragging)
                return currentValue;
            GUI.changed = true;
            CurrentEvent().Use();
            float deltaPixels = MousePosition() - state.dragStartPosition;
            return Clamp(state.dragStartValue + deltaPixels / PixelsPerValue());
        }

        private float OnMouseUp()
        {
            if (GUIUtility.hotControl == id)
            {
                CurrentEvent().Use();
                GUIUtility.hotControl = 0;
            }
            return currentValue;
        }

        private float OnRepaint()
        {
            slider.Draw(position, GUIContent.none, id);
            thumb.Draw(ThumbRect(), GUIContent.none, id);
            if (GUIUtility.hotControl != id || !position.Contains(CurrentEvent().mousePosition) || IsEmptySlider())
                return currentValue;
            if (ThumbRect().Contains(CurrentEvent().mousePosition))
            {
                if (GUI.sliderState != 0)
                    GUIUtility.hotControl = 0;
                return currentValue;
            }
            GUI.InternalRepaintEditorWindow();
            if (LocalClock.now < GUI.nextScrollStepTime)
                return currentValue;
            if (CurrentScrollTroughSide() != GUI.sliderState)
                return currentValue;
            GUI.nextScrollStepTime = LocalClock.now.AddMilliseconds(30);
            if (SupportsPageMovements())
            {
                SliderState().isDragging = false;
                GUI.changed = true;
                return PageMovementValue();
            }
            return ClampedCurrentValue();
        }

        private EventType CurrentEventType()
        {
            return CurrentEvent().GetTypeForControl(id);
        }

        private int CurrentScrollTroughSide()
        {
            float mouse = horizontal ? CurrentEvent().mousePosition.x : CurrentEvent().mousePosition.y;
            float thumbPosition = horizontal ? ThumbRect().x : ThumbRect().y;
            return mouse > thumbPosition ? 1 : -1;
        }

        private bool IsEmptySlider()
        {
            return start == end;
        }

        private bool SupportsPageMovements()
        {
            return size != 0 && GUI.usePageScrollbars;
        }

        private float PageMovementValue()
        {
            float v = currentValue;
            int sign = start > end ? -1 : 1;
            if (MousePosition() > ThumbFarEdge())
                v += size * sign * kPageFraction;
            else
                v -= size * sign * kPageFraction;
            return Clamp(v);
        }

        private float ThumbFarEdge()
        {
            Rect r = ThumbRect();
            return horizontal ? r.x + r.width - position.x : r.y + r.height - position.y;
        }

        private Event CurrentEvent()
        {
            return Event.current;
        }

        private float ValueForCurrentMousePosition()
        {
            Rect r = ThumbRect();
            float thumbLength = horizontal ? r.width : r.height;
            return (MousePosition() - thumbLength * 0.5f) / PixelsPerValue() + start - size * 0.5f;
        }

        private float Clamp(float value)
        {
            return Mathf.Clamp(value, MinValue(), MaxValue());
        }

        private float ClampedCurrentValue()
        {
            return Clamp(currentValue);
        }

        private float MinValue()
        {
            return Mathf.Min(start, end);
        }

        private float MaxValue()
        {
            return Mathf.Max(start, end) - size;
        }

        private float MousePosition()
        {
            return horizontal ? CurrentEvent().mousePosition.x - position.x : CurrentEvent().mousePosition.y - position.y;
        }

        private float PixelsPerValue()
        {
            if (horizontal)
                return (position.width - slider.padding.left - slider.padding.right - ThumbSize()) / (end - start);
            return (position.height - slider.padding.top - slider.padding.bottom - ThumbSize()) / (end - start);
        }

        private float ThumbSize()
        {
            if (horizontal)
                return thumb.fixedWidth != 0 ? thumb.fixedWidth : thumb.padding.horizontal;
            return thumb.fixedHeight != 0 ? thumb.fixedHeight : thumb.padding.vertical;
        }

        private Rect ThumbRect()
        {
            if (!hasCachedThumbRect)
            {
                cachedThumbRect = horizontal ? HorizontalThumbRect() : VerticalThumbRect();
                hasCachedThumbRect = true;
            }
            return cachedThumbRect;
        }

        private Rect ThumbSelectionRect()
        {
            Rect r = ThumbRect();
            if (r.width < 12)
            {
                r.x -= (12 - r.width) / 2;
                r.width = 12;
            }
            if (r.height < 12)
            {
                r.y -= (12 - r.height) / 2;
                r.height = 12;
            }
            return r;
        }

        private void StartDraggingWithValue(float dragStartValue)
        {
            SliderDragState state = SliderState();
            state.dragStartPosition = MousePosition();
            state.dragStartValue = dragStartValue;
            state.isDragging = true;
        }

        private SliderDragState SliderState()
        {
            return (SliderDragState)GUIUtility.GetStateObject(typeof(SliderDragState), id);
        }

        private Rect VerticalThumbRect()
        {
            float p = PixelsPerValue();
            float c = ClampedCurrentValue();
            EdgeOffsets pad = slider.padding;
            if (start < end)
                return new Rect(position.x + pad.left, (c - start) * p + position.y + pad.top, position.width - pad.left - pad.right, size * p + ThumbSize());
            return new Rect(position.x + pad.left, (c + size - start) * p + position.y + pad.top, position.width - pad.left - pad.right, size * -p + ThumbSize());
        }

        private Rect HorizontalThumbRect()
        {
            float p = PixelsPerValue();
            float c = ClampedCurrentValue();
            EdgeOffsets pad = slider.padding;
            if (start < end)
                return new Rect((c - start) * p + position.x + pad.left, position.y + pad.top, size * p + ThumbSize(), position.height - pad.top - pad.bottom);
            return new Rect((c + size - start) * p + position.x + pad.left, position.y, size * -p + ThumbSize(), position.height);
        }
    }
}
