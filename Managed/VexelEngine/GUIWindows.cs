using System;
using System.Collections;

namespace VexelEngine
{
    public sealed partial class GUI
    {
        public delegate void WindowFunction(int id);

        // One in-game window as its script last declared it.
        internal sealed class WindowRecord
        {
            internal static WindowRecord current;
            internal int id;
        }

        // The windows of one GUI caller.
        internal sealed class WindowList
        {
            internal static WindowList current = new WindowList();
            internal Hashtable table = new Hashtable();
        }

        // One scroll view's state, kept under its control ID.
        internal sealed class ScrollViewState
        {
            public Rect position;
            public Rect visibleRect;
            public Vector2 scrollPosition;
            public bool apply;
            public bool hasScrollTo;
            public Rect scrollTo;

            public void ScrollTo(Rect target)
            {
                hasScrollTo = true;
                scrollTo = target;
                float vx = visibleRect.x + scrollPosition.x;
                float vy = visibleRect.y + scrollPosition.y;
                if (target.x + target.width > vx + visibleRect.width)
                    scrollPosition.x += target.x + target.width - (vx + visibleRect.width);
                if (vx > target.x)
                    scrollPosition.x -= vx - target.x;
                if (target.y + target.height > vy + visibleRect.height)
                    scrollPosition.y += target.y + target.height - (vy + visibleRect.height);
                if (vy > target.y)
                    scrollPosition.y -= vy - target.y;
                apply = true;
                hasScrollTo = false;
            }
        }

        internal static ScrollViewState GetTopScrollView()
        {
            if (scrollViewStates.Count != 0)
                return (ScrollViewState)scrollViewStates.Peek();
            return null;
        }

        public static void FocusWindow(int windowID)
        {
            GUIUtility.CheckOnGUI();
            focusedWindow = windowID;
        }

        public static void UnfocusWindow()
        {
            GUIUtility.CheckOnGUI();
            focusedWindow = -1;
        }

        // The in-game windows layer (engine entry points).
        internal static void BeginWindows(Event evt, int skinMode, IDList idList, int instanceID)
        {
        }

        internal static void EndWindows(IDList idList)
        {
            DoWindows(idList);
        }

        internal static void DoWindows(IDList idList)
        {
        }

        // A window's top-level group laid out at the window's rectangle.
        internal static void LayoutWindowGroup(GUILayoutGroup group)
        {
        }
    }
}
