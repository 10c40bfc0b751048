using System;
using System.Collections;

namespace VexelEngine
{
    // In-game windows: declared by scripts like controls, run later by the
    // windows pass (layout and repaint) and by BeginWindows (input).
    public sealed partial class GUI
    {
        public delegate void WindowFunction(int id);

        // One in-game window as its script last declared it.
        internal sealed class WindowRecord : IComparable
        {
            internal static WindowRecord current;

            public GUIStyle style;
            public GUIContent title = new GUIContent();
            public WindowFunction func;
            public GUISkin skin;
            public Rect rect;
            public int depth;
            public int id;
            public bool used;
            public bool moved;
            public bool forceRect;
            public Color color;
            public Color backgroundColor;
            public Color contentColor;
            public Matrix4x4 matrix;
            public int hint;
            public bool enabled;

            public WindowRecord(int id)
            {
                this.id = id;
                hint = ("Window" + id).GetHashCode();
                depth = WindowList.current.table.Count;
            }

            public int CompareTo(object obj)
            {
                return depth - ((WindowRecord)obj).depth;
            }

            public void Do()
            {
                GUIUtility.GetControlID(hint, 2);
                current = this;
                GUIClip.Push(rect);
                try
                {
                    GUIStyle.showKeyboardFocus = focusedWindow == id;
                    func(id);
                }
                finally
                {
                    GUIStyle.showKeyboardFocus = true;
                    GUIClip.Pop();
                    current = null;
                }
            }

            public void LoadGUIState()
            {
                GUI.color = color;
                GUI.backgroundColor = backgroundColor;
                GUI.contentColor = contentColor;
                GUI.matrix = matrix;
                GUI.skin = skin;
                GUI.enabled = enabled;
            }
        }

        // The windows of one GUI caller.
        internal sealed class WindowList
        {
            internal static WindowList current = new WindowList();
            internal static Hashtable listsByInstance;
            internal Hashtable table = new Hashtable();

            public WindowRecord Get(int id)
            {
                WindowRecord record = (WindowRecord)table[id];
                if (record == null)
                    Debug.LogError("Could not find a window with ID " + id);
                return record;
            }
        }

        // The drag state of one DragWindow handle.
        internal sealed class DragWindowState
        {
            public Vector2 dragStartPos;
            public Rect dragStartRect;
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

        // ---------------------------------------------------------------
        // Declaring windows

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temp(text), skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temp(image), skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent content)
        {
            return DoWindow(id, clientRect, func, content, skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temp(text), style, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIContent.Temp(image), style, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, title, style, true);
        }

        internal static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, bool forceRect)
        {
            GUIUtility.CheckOnGUI();
            WindowRecord record = (WindowRecord)WindowList.current.table[id];
            if (record == null)
            {
                record = new WindowRecord(id);
                WindowList.current.table[id] = record;
                windowOrderChanged = true;
            }
            if (!record.moved)
                record.rect = clientRect;
            record.moved = false;
            record.style = style;
            record.title.text = title.text;
            record.title.image = title.image;
            record.title.tooltip = title.tooltip;
            record.func = func;
            record.used = true;
            record.enabled = enabled;
            record.color = color;
            record.backgroundColor = backgroundColor;
            record.contentColor = contentColor;
            record.matrix = matrix;
            record.skin = skin;
            record.forceRect = forceRect;
            return record.rect;
        }

        public static void DragWindow()
        {
            DragWindow(new Rect(0, 0, 10000, 10000));
        }

        public static void DragWindow(Rect position)
        {
            GUIUtility.CheckOnGUI();
            WindowRecord window = WindowRecord.current;
            if (window == null)
            {
                Debug.LogError("Dragging window needs to be inside a window function");
                return;
            }
            int id = GUIUtility.GetControlID(2);
            DragWindowState state = (DragWindowState)GUIUtility.GetStateObject(typeof(DragWindowState), id + 100);
            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(evt.mousePosition) && GUIUtility.hotControl == 0)
                    {
                        GUIUtility.hotControl = id;
                        evt.Use();
                        Vector3 corner = window.matrix.MultiplyPoint(new Vector3(window.rect.x, window.rect.y, 0));
                        state.dragStartPos = GUIClip.absoluteMousePosition - new Vector2(corner.x, corner.y);
                        state.dragStartRect = window.rect;
                    }
                    break;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        evt.Use();
                    }
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                    {
                        Vector2 moved = GUIClip.absoluteMousePosition - state.dragStartPos;
                        Vector3 p = window.matrix.inverse.MultiplyPoint(new Vector3(moved.x, moved.y, 0));
                        window.rect = new Rect(p.x, p.y, state.dragStartRect.width, state.dragStartRect.height);
                        window.moved = true;
                        evt.Use();
                    }
                    break;
            }
        }

        public static void BringWindowToFront(int windowID)
        {
            GUIUtility.CheckOnGUI();
            WindowRecord record = WindowList.current.Get(windowID);
            if (record == null)
                return;
            int smallest = 0;
            foreach (WindowRecord r in WindowList.current.table.Values)
                if (r.depth < smallest)
                    smallest = r.depth;
            record.depth = smallest - 1;
            windowOrderChanged = true;
        }

        public static void BringWindowToBack(int windowID)
        {
            GUIUtility.CheckOnGUI();
            WindowRecord record = WindowList.current.Get(windowID);
            if (record == null)
                return;
            int largest = 0;
            foreach (WindowRecord r in WindowList.current.table.Values)
                if (r.depth > largest)
                    largest = r.depth;
            record.depth = largest + 1;
            windowOrderChanged = true;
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

        internal static ArrayList GetSortedWindowList()
        {
            ArrayList list = new ArrayList(WindowList.current.table.Values);
            list.Sort();
            return list;
        }

        internal static WindowRecord FindWindowUnderMouse()
        {
            Event evt = Event.current;
            foreach (WindowRecord record in GetSortedWindowList())
            {
                matrix = record.matrix;
                if (record.rect.Contains(evt.mousePosition))
                    return record;
            }
            return null;
        }

        // ---------------------------------------------------------------
        // The windows layer (engine entry points)

        internal static void BeginWindows(Event evt, int skinMode, IDList idList, int instanceID)
        {
            GUILayoutGroup topLevel = GUILayoutUtility.current.topLevel;
            GUILayoutGroupStack layoutGroups = GUILayoutUtility.current.layoutGroups;
            GUILayoutGroup windows = GUILayoutUtility.current.windows;
            if (instanceID == 0)
            {
                if (inGameWindows == null)
                    inGameWindows = new WindowList();
                WindowList.current = inGameWindows;
            }
            else
            {
                if (WindowList.listsByInstance == null)
                    WindowList.listsByInstance = new Hashtable();
                WindowList list = (WindowList)WindowList.listsByInstance[instanceID];
                if (list == null)
                {
                    list = new WindowList();
                    WindowList.listsByInstance[instanceID] = list;
                }
                WindowList.current = list;
            }
            Matrix4x4 savedMatrix = matrix;
            Event current = Event.current;
            EventType type = current.type;
            WindowRecord target = null;
            switch (type)
            {
                case EventType.Layout:
                    foreach (WindowRecord record in WindowList.current.table.Values)
                        record.used = false;
                    break;
                case EventType.MouseDown:
                    focusedWindow = -1;
                    foreach (WindowRecord record in GetSortedWindowList())
                    {
                        matrix = record.matrix;
                        if (record.rect.Contains(current.mousePosition))
                        {
                            focusedWindow = record.id;
                            record.depth = -1;
                            target = record;
                            break;
                        }
                    }
                    if (target != null || windowOrderChanged)
                    {
                        int depth = 0;
                        foreach (WindowRecord record in GetSortedWindowList())
                            record.depth = depth++;
                        windowOrderChanged = false;
                    }
                    break;
                case EventType.MouseUp:
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == 0)
                        target = FindWindowUnderMouse();
                    else
                        target = (WindowRecord)WindowList.current.table[focusedWindow];
                    break;
                case EventType.DragUpdated:
                case EventType.DragPerform:
                case (EventType)15:
                    target = FindWindowUnderMouse();
                    break;
                case EventType.Repaint:
                    return;
                default:
                    target = (WindowRecord)WindowList.current.table[focusedWindow];
                    break;
            }
            if (target != null)
            {
                target.LoadGUIState();
                IDList remembered = GUIUtility.currentIDList;
                GUIUtility.SetCurrentIDList(idList, target.id, true, type == EventType.Layout, true);
                target.Do();
                GUIUtility.SetCurrentIDList(remembered, 0, false, type == EventType.Layout, false);
                GUIUtility.SetDidGUIWindowsEatLastEvent(true);
            }
            matrix = savedMatrix;
            GUILayoutUtility.current.topLevel = topLevel;
            GUILayoutUtility.current.layoutGroups = layoutGroups;
            GUILayoutUtility.current.windows = windows;
        }

        internal static void EndWindows(IDList idList)
        {
            DoWindows(idList);
        }

        internal static void DoWindows(IDList idList)
        {
            GUILayoutGroup topLevel = GUILayoutUtility.current.topLevel;
            GUILayoutGroupStack layoutGroups = GUILayoutUtility.current.layoutGroups;
            GUILayoutGroup windows = GUILayoutUtility.current.windows;
            ResetGUIState();
            Event evt = Event.current;
            if (evt.type == EventType.Repaint)
            {
                ArrayList list = GetSortedWindowList();
                list.Reverse();
                IDList remembered = GUIUtility.currentIDList;
                foreach (WindowRecord record in list)
                {
                    record.LoadGUIState();
                    if (record.style != GUIStyle.none)
                        record.style.Draw(record.rect, record.title, record.rect.Contains(evt.mousePosition), false, focusedWindow == record.id, false);
                    if (record.rect.Contains(evt.mousePosition))
                        GUIUtility.mouseUsed = true;
                    GUIUtility.SetCurrentIDList(idList, record.id, true, false, true);
                    record.Do();
                }
                GUIUtility.SetCurrentIDList(remembered, 0, false, false, false);
            }
            else if (evt.type == EventType.Layout)
            {
                Hashtable kept = new Hashtable();
                IDList remembered = GUIUtility.currentIDList;
                foreach (WindowRecord record in WindowList.current.table.Values)
                {
                    if (!record.used)
                        continue;
                    GUILayoutOption[] options = null;
                    if (record.forceRect)
                        options = new GUILayoutOption[] { GUILayout.Width(record.rect.width), GUILayout.Height(record.rect.height) };
                    GUILayoutUtility.BeginWindow(record.id, record.style, options);
                    record.LoadGUIState();
                    GUIUtility.SetCurrentIDList(idList, record.id, true, true, true);
                    record.Do();
                    GUILayoutUtility.DoLayout();
                    kept[record.id] = record;
                }
                GUIUtility.SetCurrentIDList(remembered, 0, false, true, false);
                WindowList.current.table = kept;
            }
            GUILayoutUtility.current.topLevel = topLevel;
            GUILayoutUtility.current.layoutGroups = layoutGroups;
            GUILayoutUtility.current.windows = windows;
        }

        // A window's top-level group laid out at the window's rectangle;
        // a rectangle that changes is written back and marked moved.
        internal static void LayoutWindowGroup(GUILayoutGroup group)
        {
            WindowRecord record = WindowList.current.Get(group.windowID);
            if (record == null)
                return;
            group.CalcWidth();
            group.SetHorizontal(record.rect.x, Mathf.Clamp(record.rect.width, group.minWidth, group.maxWidth));
            group.CalcHeight();
            group.SetVertical(record.rect.y, Mathf.Clamp(record.rect.height, group.minHeight, group.maxHeight));
            if (group.rect != record.rect)
            {
                record.rect = group.rect;
                record.moved = true;
            }
        }
    }
}
