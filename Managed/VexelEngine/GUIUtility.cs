using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // State objects of controls that want to hear when keyboard focus
    // reaches or leaves them.
    public interface IKeyboardFocusListener
    {
        void OnFocus();
        void OnLostFocus();
    }

    // A control given a name by GUI.SetNextControlName.
    internal sealed class NamedControl
    {
        public int windowID;
        public int controlID;
        public int scriptInstanceID;

        public NamedControl(int controlID)
        {
            GUI.WindowRecord window = GUI.WindowRecord.current;
            windowID = window != null ? window.id : -1;
            this.controlID = controlID;
            scriptInstanceID = GUIUtility.scriptInstanceID;
        }

        public void Focus()
        {
            GUIUtility.keyboardControl = controlID;
            if (windowID != -1)
                GUI.FocusWindow(windowID);
            GUIUtility.SetKeyboardScriptInstanceID(scriptInstanceID);
        }
    }

    // The managed face of one engine list of (hint, control ID) pairs: one
    // per script component and one for the in-game windows.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class IDList
    {
        internal IntPtr m_Ptr;
        internal ArrayList focusableIDs;

        internal static Hashtable stateObjects = new Hashtable();
        internal static Hashtable namedControls = new Hashtable();
        internal static object nextControlName;

        public IDList(IntPtr list)
        {
            m_Ptr = list;
            focusableIDs = new ArrayList();
        }

        internal int GetNext(int hint, int focus)
        {
            return GetNext(hint, focus, GUIUtility.dummyControlRect);
        }

        internal int GetNext(int hint, int focus, Rect position)
        {
            Event evt = Event.current;
            if (evt.rawType == EventType.Used)
                return -1;
            int id = CalculateNextFromHintList(m_Ptr, hint);
            if (nextControlName != null)
            {
                namedControls[nextControlName] = new NamedControl(id);
                nextControlName = null;
            }
            bool takesFocus = focus != 0 && focus != 2;
            if (evt.rawType != EventType.Layout && evt.rawType == EventType.KeyDown && GUI.enabled && takesFocus)
            {
                focusableIDs.Add(id);
                GUIUtility.RecordTabSearch(id);
            }
            if (position != GUIUtility.dummyControlRect)
            {
                if (id == GUIUtility.keyboardControl)
                    GUIUtility.focusedScrollState = GUI.GetTopScrollView();
                GUIUtility.controlRects.Set(id, position);
            }
            return id;
        }

        internal void BeginPass(bool clearFocusables)
        {
            if (focusableIDs == null)
                Debug.LogError("The GUI's list of focusable controls is missing");
            ResetIdx(m_Ptr);
            if (clearFocusables)
                focusableIDs.Clear();
        }

        internal void SkipToControlID(int id)
        {
            Internal_SkipToControlID(m_Ptr, id);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int CalculateNextFromHintList(IntPtr list, int hint);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void ResetIdx(IntPtr list);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SkipToControlID(IntPtr list, int id);
    }

    // The rectangle last given with each control ID, to scroll a control
    // that gets keyboard focus into view. Every control of every event
    // stores its rectangle: IDs are small and handed out in order, so they
    // index a flat table whose entries carry the stamp of the pass that set
    // them (emptied in one step); other IDs go to a dictionary.
    internal sealed class ControlRectTable
    {
        private const int kFlatLimit = 65536;
        private Rect[] m_Rects = new Rect[0];
        private int[] m_Stamps = new int[0];
        private int m_Stamp = 1;
        private readonly Dictionary<int, Rect> m_Others = new Dictionary<int, Rect>();

        public void Set(int id, Rect rect)
        {
            if (id < 0 || id >= kFlatLimit)
            {
                m_Others[id] = rect;
                return;
            }
            if (id >= m_Rects.Length)
            {
                int size = Math.Min(kFlatLimit, Math.Max(id + 1, m_Rects.Length * 2));
                Array.Resize(ref m_Rects, size);
                Array.Resize(ref m_Stamps, size);
            }
            m_Rects[id] = rect;
            m_Stamps[id] = m_Stamp;
        }

        public bool TryGet(int id, out Rect rect)
        {
            if (id < 0 || id >= kFlatLimit)
                return m_Others.TryGetValue(id, out rect);
            if (id < m_Rects.Length && m_Stamps[id] == m_Stamp)
            {
                rect = m_Rects[id];
                return true;
            }
            rect = new Rect();
            return false;
        }

        public void Clear()
        {
            m_Others.Clear();
            if (++m_Stamp == int.MaxValue)
            {
                Array.Clear(m_Stamps, 0, m_Stamps.Length);
                m_Stamp = 1;
            }
        }
    }

    // The bookkeeping of the immediate-mode GUI: every script's GUI call is
    // bracketed by BeginGUI and EndGUI; control IDs, the hot and keyboard
    // controls, Tab navigation, named controls and state objects.
    public sealed class GUIUtility
    {
        internal static Rect dummyControlRect = new Rect(0, 0, 1, 1);
        internal static GUI.ScrollViewState focusedScrollState;
        internal static ControlRectTable controlRects = new ControlRectTable();

        private const int kNoSearch = 0, kSearching = 1, kPassedFocused = 2, kFoundNext = 3;
        private static int tabSearchState;
        private static int tabFirst, tabBeforeFocused, tabAfterFocused, tabLast;

        internal static IDList currentIDList;
        private static int s_HotControl;
        private static int s_KeyboardControl;
        internal static int skinMode;
        private static int s_ScriptInstanceID;
        private static GUISkin s_PlainSkin;
        internal static bool insideGUI;
        internal static Vector2 screenPointOffset = new Vector2(0, 0);

        public static int hotControl { get { return s_HotControl; } set { s_HotControl = value; } }

        public static int keyboardControl
        {
            get { return s_KeyboardControl; }
            set
            {
                IKeyboardFocusListener old = QueryStateObject(typeof(IKeyboardFocusListener), s_KeyboardControl) as IKeyboardFocusListener;
                if (old != null)
                    old.OnLostFocus();
                s_KeyboardControl = value;
                SetKeyboardScriptInstanceID(s_ScriptInstanceID);
                IKeyboardFocusListener now = QueryStateObject(typeof(IKeyboardFocusListener), s_KeyboardControl) as IKeyboardFocusListener;
                if (now != null)
                    now.OnFocus();
            }
        }

        public static int scriptInstanceID { get { return s_ScriptInstanceID; } }

        // ---------------------------------------------------------------
        // Engine entry points

        internal static void BeginGUI(Event evt, int skinMode, int instanceID, bool useGUILayout, IDList idList)
        {
            insideGUI = true;
            GUIUtility.skinMode = skinMode;
            s_ScriptInstanceID = instanceID;
            GUI.skin = null;
            Event.current = evt;
            GUI.callTooltip = "";
            GUI.ResetGUIState();
            GUIClip.Begin(evt, (int)evt.type);
            SetCurrentIDList(idList, instanceID, false, evt.type == EventType.Layout, true);
            if (useGUILayout)
                GUILayoutUtility.Begin(instanceID);
            GUI.changed = false;
        }

        internal static void EndGUI(bool useGUILayout, bool doWindows, IDList idList)
        {
            try
            {
                currentIDList = idList;
                if (useGUILayout && Event.current.type == EventType.Layout)
                    GUILayoutUtility.Layout();
                if (doWindows)
                    GUI.DoWindows(GetInGameWindowsIDList());
                SetCurrentIDList(idList, s_ScriptInstanceID, false, false, true);
                GUIClip.End((int)Event.current.type);
            }
            finally
            {
                Event.current = null;
                Internal_ExitGUI();
                insideGUI = false;
                currentIDList = null;
            }
        }

        internal static bool EndGUIFromException(Exception exception)
        {
            if (exception == null)
                return false;
            if (!(exception is ExitGUIException) && !(exception.InnerException is ExitGUIException))
                return false;
            GUIClip.EndThroughException();
            Internal_ExitGUI();
            insideGUI = false;
            currentIDList = null;
            return true;
        }

        internal static void SetCurrentIDList(IDList idList, int instanceID, bool isWindow, bool clearFocusables, bool beginPass)
        {
            currentIDList = idList;
            GUILayoutUtility.SelectIDList(instanceID, isWindow);
            if (beginPass && idList != null)
                idList.BeginPass(clearFocusables);
        }

        internal static void BeginTabControlSearch()
        {
            tabFirst = tabBeforeFocused = tabAfterFocused = tabLast = 0;
            tabSearchState = kSearching;
        }

        // The last focusable control is recorded in every searching state, so
        // a backward Tab from the first control always wraps to the last one.
        internal static void RecordTabSearch(int id)
        {
            switch (tabSearchState)
            {
                case kSearching:
                    if (tabFirst == 0)
                        tabFirst = id;
                    if (id == s_KeyboardControl)
                        tabSearchState = kPassedFocused;
                    else
                        tabBeforeFocused = id;
                    tabLast = id;
                    break;
                case kPassedFocused:
                    tabAfterFocused = id;
                    tabSearchState = kFoundNext;
                    tabLast = id;
                    break;
                case kFoundNext:
                    tabLast = id;
                    break;
            }
        }

        internal static void EndTabControlSearch(int direction)
        {
            if (tabSearchState == kNoSearch)
            {
                Debug.LogError("EndTabControlSearch without a search begun; direction " + direction);
                return;
            }
            if (direction == 1)
            {
                if (tabSearchState == kSearching || tabSearchState == kPassedFocused)
                    s_KeyboardControl = tabFirst;
                else if (tabSearchState == kFoundNext)
                    s_KeyboardControl = tabAfterFocused;
                else
                    Debug.Log("Tab search ended in state " + tabSearchState);
            }
            else if (direction == -1)
            {
                if (tabSearchState == kSearching)
                    s_KeyboardControl = tabLast;
                else if (tabSearchState == kPassedFocused || tabSearchState == kFoundNext)
                    s_KeyboardControl = tabBeforeFocused != 0 ? tabBeforeFocused : tabLast;
                else
                    Debug.Log("Tab search ended in state " + tabSearchState);
            }
        }

        internal static int Internal_GetKeyboardControl()
        {
            return s_KeyboardControl;
        }

        internal static void Internal_SetKeyboardControl(int id)
        {
            s_KeyboardControl = id;
        }

        // ---------------------------------------------------------------
        // Control IDs

        public static int GetControlID(int focus) { return currentIDList.GetNext(0, focus); }
        public static int GetControlID(int hint, int focus) { return currentIDList.GetNext(hint, focus); }
        public static int GetControlID(GUIContent contents, int focus) { return currentIDList.GetNext(contents.hash, focus); }
        public static int GetControlID(int focus, Rect position) { return currentIDList.GetNext(0, focus, position); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static int GetControlID(int hint, int focus, Rect position) { return currentIDList.GetNext(hint, focus, position); }
        public static int GetControlID(GUIContent contents, int focus, Rect position) { return currentIDList.GetNext(contents.hash, focus, position); }

        internal static void SkipToControlID(int id)
        {
            currentIDList.SkipToControlID(id);
        }

        internal static void FocusControl(string name)
        {
            NamedControl control = (NamedControl)IDList.namedControls[name];
            if (control != null && control.controlID != s_KeyboardControl)
                control.Focus();
        }

        internal static void SetNextControlName(string name)
        {
            IDList.nextControlName = name;
        }

        internal static string GetNameOfFocusedControl()
        {
            if (s_KeyboardControl < 0)
                return "";
            foreach (DictionaryEntry entry in IDList.namedControls)
            {
                if (((NamedControl)entry.Value).controlID == s_KeyboardControl)
                    return entry.Key as string;
            }
            return "";
        }

        // ---------------------------------------------------------------
        // State objects

        public static object GetStateObject(Type t, int controlID)
        {
            object o = IDList.stateObjects[controlID];
            if (o == null || o.GetType() != t)
            {
                o = Activator.CreateInstance(t);
                IDList.stateObjects[controlID] = o;
            }
            return o;
        }

        public static object QueryStateObject(Type t, int controlID)
        {
            object o = IDList.stateObjects[controlID];
            return t.IsInstanceOfType(o) ? o : null;
        }

        // ---------------------------------------------------------------
        // Tab navigation

        internal static void HandleTabKey()
        {
            Event evt = Event.current;
            if (evt.type != EventType.KeyDown || evt.keyCode != KeyCode.Tab)
                return;
            if (!currentIDList.focusableIDs.Contains(s_KeyboardControl))
                return;
            FocusNeighbour(s_KeyboardControl, (evt.modifiers & EventModifiers.Shift) == 0, false);
        }

        internal static void FocusNeighbour(int controlID, bool forward, bool leaveScript)
        {
            ArrayList ids = currentIDList.focusableIDs;
            int n;
            if (controlID == -1)
                n = forward ? -1 : ids.Count;
            else
            {
                n = ids.IndexOf(controlID);
                if (n < 0)
                    n = ids.Count;
            }
            n += forward ? 1 : -1;
            if (n >= ids.Count)
            {
                if (leaveScript)
                    SetKeyboardDirection(1);
                else if (ids.Count > 0)
                    keyboardControl = (int)ids[0];
            }
            else if (n < 0)
            {
                if (leaveScript)
                    SetKeyboardDirection(-1);
                else if (ids.Count > 0)
                    keyboardControl = (int)ids[ids.Count - 1];
            }
            else
                keyboardControl = (int)ids[n];
        }

        internal static void MoveKeyboardFocus(bool forward)
        {
            int before = s_KeyboardControl;
            FocusNeighbour(s_KeyboardControl, forward, true);
            Rect focused;
            if (s_KeyboardControl != before && controlRects.TryGet(s_KeyboardControl, out focused) && focusedScrollState != null)
                focusedScrollState.ScrollTo(focused);
        }

        internal static void ResetControlRects()
        {
            controlRects.Clear();
            focusedScrollState = null;
        }

        // ---------------------------------------------------------------
        // Other members

        public static bool mouseUsed { get { return GetMouseUsed(); } set { SetMouseUsed(value); } }

        public static void ExitGUI()
        {
            throw new ExitGUIException();
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void CheckOnGUI()
        {
            if (!insideGUI)
                throw new ArgumentException("You can only call GUI functions from inside OnGUI.");
        }

        internal static GUISkin GetDefaultSkin()
        {
            GUISkin skin = LoadDefaultSkin(skinMode);
            if (skin != null)
                return skin;
            // No built-in skin (its file is missing, which the engine said
            // once at start-up): the GUI goes on in plain styles.
            if ((object)s_PlainSkin == null)
                s_PlainSkin = GUISkin.MakePlain();
            return s_PlainSkin;
        }

        internal static GUISkin LoadDefaultSkin(int skinMode)
        {
            return Internal_LoadSkin(skinMode, typeof(GUISkin)) as GUISkin;
        }

        public static Vector2 GUIToScreenPoint(Vector2 guiPoint)
        {
            return GUIClip.Unclip(guiPoint) + screenPointOffset;
        }

        public static Vector2 ScreenToGUIPoint(Vector2 screenPoint)
        {
            return GUIClip.Clip(screenPoint) - screenPointOffset;
        }

        public static void RotateAroundPivot(float angle, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.matrix;
            GUI.matrix = Matrix4x4.identity;
            Vector2 p = GUIClip.Unclip(pivotPoint);
            Vector3 p3 = new Vector3(p.x, p.y, 0);
            GUI.matrix = Matrix4x4.TRS(p3, Quaternion.Euler(0, 0, angle), Vector3.one) * Matrix4x4.TRS(-p3, Quaternion.identity, Vector3.one) * m;
        }

        public static void ScaleAroundPivot(Vector2 scale, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.matrix;
            Vector2 p = GUIClip.Unclip(pivotPoint);
            Vector3 p3 = new Vector3(p.x, p.y, 0);
            GUI.matrix = Matrix4x4.TRS(p3, Quaternion.identity, new Vector3(scale.x, scale.y, 1)) * Matrix4x4.TRS(-p3, Quaternion.identity, Vector3.one) * m;
        }

        public static Vector2 textFieldCursorPos
        {
            get
            {
                Vector2 value;
                INTERNAL_get_textFieldCursorPos(out value);
                return value;
            }
            set { INTERNAL_set_textFieldCursorPos(ref value); }
        }

        // ---------------------------------------------------------------
        // Internal calls

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object Internal_LoadSkin(int skinIndex, Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern IDList GetInGameWindowsIDList();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ExitGUI();

        // The text copied and pasted in text fields; kept by this program only.
        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        internal static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        internal static extern string compositionString
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_textFieldCursorPos(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_set_textFieldCursorPos(ref Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool GetMouseUsed();

        // Only takes effect while a repaint is dispatched.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetMouseUsed(bool value);

        // Marks the running script as holding keyboard control, whatever the value.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetHasKeyboardControl(bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDidGUIWindowsEatLastEvent(bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetKeyboardScriptInstanceID(int instanceID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool CurrentScriptHasKeyboardFocus();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetKeyboardDirection();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetKeyboardDirection(int value);
    }

    // The engine's clip stack as controls use it: each call passes the
    // current event, whose mouse position the engine rewrites into the
    // coordinates of the area that becomes current.
    public sealed class GUIClip
    {
        public static void Push(Rect screenRect)
        {
            Push(screenRect, new Vector2(0, 0), new Vector2(0, 0), false);
        }

        public static void Push(Rect screenRect, Vector2 scrollOffset)
        {
            Push(screenRect, scrollOffset, new Vector2(0, 0), false);
        }

        public static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            Event evt = Event.current;
            INTERNAL_CALL_Push(evt, (int)evt.type, ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }

        public static void Pop()
        {
            Event evt = Event.current;
            Pop(evt, (int)evt.type);
        }

        public static Vector2 Unclip(Vector2 pos)
        {
            INTERNAL_CALL_Unclip_Vector2(ref pos);
            return pos;
        }

        public static Rect Unclip(Rect rect)
        {
            INTERNAL_CALL_Unclip_Rect(ref rect);
            return rect;
        }

        public static Vector2 Clip(Vector2 absolutePos)
        {
            INTERNAL_CALL_Clip_Vector2(ref absolutePos);
            return absolutePos;
        }

        public static void SetMatrix(Matrix4x4 m)
        {
            Event evt = Event.current;
            INTERNAL_CALL_SetMatrix(evt, (int)evt.type, ref m);
        }

        public static Vector2 absoluteMousePosition
        {
            get
            {
                Vector2 result;
                INTERNAL_GetAbsoluteMousePosition(out result);
                return result;
            }
        }

        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Begin(Event evt, int eventType);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void End(int eventType);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void EndThroughException();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Push(Event evt, int eventType, ref Rect screenRect, ref Vector2 scrollOffset, ref Vector2 renderOffset,
                                                      bool resetOffset);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Pop(Event evt, int eventType);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Unclip_Vector2(ref Vector2 pos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Unclip_Rect(ref Rect rect);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Clip_Vector2(ref Vector2 absolutePos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 GetMatrix();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetMatrix(Event evt, int eventType, ref Matrix4x4 m);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_GetAbsoluteMousePosition(out Vector2 result);
    }
}
