using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The kit's controls in the sequences: buttons, toggles, panels holding
// buttons, scrolling lists filled with items (each launching its tween, as
// the game's lists do) and frame-animated sprites; their transitions and
// animations played, stopped and ended; presses, list clicks, scrolls and
// drags; and every handler the kit offers (a press, a toggle, a list's
// change, a transition's end, a panel's end, a sprite's finish) doing to
// its own control what the sequence's callbacks do: destroying it, at once
// or at the frame's end, deactivating it, taking it out of its parent or
// stopping its tweens. The controls join the sequence's objects, so every
// other call (tweens, activation, reparenting, destruction, writes) meets
// them too.
public partial class TweenSequencesCheck
{
    public Material atlas;

    const int MostControls = 10;
    const int MostListItems = 24;

    readonly List<SpriteControlBase> m_Controls = new List<SpriteControlBase>();
    readonly List<UIPanelBase> m_Panels = new List<UIPanelBase>();
    readonly List<ScrollingList> m_Lists = new List<ScrollingList>();
    readonly List<AnimatedSprite> m_FrameSprites = new List<AnimatedSprite>();

    static readonly ANIM_TYPE[] ElementKinds =
    {
        ANIM_TYPE.Position, ANIM_TYPE.Scale, ANIM_TYPE.Rotation, ANIM_TYPE.SpriteColor, ANIM_TYPE.PositionPunch, ANIM_TYPE.ScalePunch,
        ANIM_TYPE.RotationPunch, ANIM_TYPE.PositionShake, ANIM_TYPE.PlayClip
    };

    void ClearKit()
    {
        m_Controls.Clear();
        m_Panels.Clear();
        m_Lists.Clear();
        m_FrameSprites.Clear();
        ClearPanelKit();
    }

    static SpriteAnimationClip Cells(string name, int first, int count)
    {
        SpriteAnimationClip clip = new SpriteAnimationClip(name);
        SpriteFrameData[] frames = new SpriteFrameData[count];
        for (int i = 0; i < count; i++)
        {
            int c = (first + i) % 16;
            frames[i] = new SpriteFrameData();
            frames[i].uvs = new Rect((c % 4) * 0.25f, 1f - (c / 4 + 1) * 0.25f, 0.25f, 0.25f);
        }
        clip.frames = frames;
        return clip;
    }

    // A handler's deed on a control: one of the receiver's methods, sent to
    // the object as it is when the handler runs.
    void Deed(GameObject go, string method, string from)
    {
        if (!go)
            return;
        Trace(from + " of \"" + go.name + "\": " + method);
        go.SendMessage(method, null, SendMessageOptions.DontRequireReceiver);
    }

    // Short elements on a transition, now and then with a delay, and a
    // completion handler that may take its own control away.
    void Dress(LumoTransition t, GameObject go)
    {
        if (t == null)
            return;
        int n = m_Random.Next(3);
        for (int i = 0; i < n; i++)
        {
            ANIM_TYPE kind = ElementKinds[m_Random.Next(ElementKinds.Length)];
            TransitionElementSettings s = t.AddElement(kind);
            s.duration = Between(0.02f, 0.3f);
            s.delay = Chance(0.3) ? Between(0.02f, 0.2f) : 0f;
            s.mode = Chance(0.5) ? VALUE_MODE.To : VALUE_MODE.By;
            s.vector1 = new Vector3(Amount(-1f, 1f), Amount(-1f, 1f), 0f);
            s.vector2 = new Vector3(Amount(0.5f, 1.5f), Amount(0.5f, 1.5f), 1f);
            s.color1 = new Color(Between(0f, 1f), Between(0f, 1f), Between(0f, 1f), Between(0f, 1f));
            s.clipName = "cells";
        }
        string method = Callback();
        if (method != "SeqNothing")
            t.AddCompletionHandler(delegate(LumoTransition done) { Deed(go, method, "transition \"" + done.name + "\" end"); });
    }

    void DressAll(TransitionList[] lists, GameObject go)
    {
        if (lists == null)
            return;
        foreach (TransitionList l in lists)
            if (l != null && l.transitions != null)
                foreach (LumoTransition t in l.transitions)
                    if (Chance(0.6))
                        Dress(t, go);
    }

    GameObject ControlObject(string kind, Transform parent)
    {
        GameObject go = new GameObject("seq " + kind + " " + m_Seed + "." + (++m_Made));
        go.active = false;
        go.AddComponent(typeof(SequenceReceiver));
        go.AddComponent(typeof(MeshFilter));
        go.AddComponent(KitTexts.MeshRendererType);
        go.renderer.sharedMaterial = atlas;
        if (parent != null)
            go.transform.parent = parent;
        go.transform.localPosition = new Vector3(Between(-3f, 3f), Between(-2f, 2f), 0f);
        return go;
    }

    StateButton MakeButton(Transform parent)
    {
        GameObject go = ControlObject("button", parent);
        StateButton b = (StateButton)go.AddComponent(typeof(StateButton));
        b.stateClips = new SpriteAnimationClip[]
        {
            Cells(KitTexts.ButtonStateNames[0], 0, 1), Cells(KitTexts.ButtonStateNames[1], 1, 1),
            Cells(KitTexts.ButtonStateNames[2], 2, 2), Cells(KitTexts.ButtonStateNames[3], 11, 1)
        };
        b.width = Between(0.3f, 1.5f);
        b.height = Between(0.2f, 0.8f);
        b.finishActiveTransition = Chance(0.3);
        DressAll(b.stateTransitions, go);
        Handle(b, go, "press");
        HandlePointer(b, go, "button pointer");
        go.active = true;
        m_Controls.Add(b);
        return b;
    }

    ToggleButton MakeToggle(Transform parent)
    {
        GameObject go = ControlObject("toggle", parent);
        ToggleButton b = (ToggleButton)go.AddComponent(typeof(ToggleButton));
        b.stateClips = new SpriteAnimationClip[] { Cells("Off", 0, 1), Cells("On", 3, 2), Cells(KitTexts.ButtonStateNames[3], 11, 1) };
        b.stateTransitions = new TransitionList[]
        {
            new TransitionList(new LumoTransition[] { new LumoTransition("off") }),
            new TransitionList(new LumoTransition[] { new LumoTransition("on") }),
            new TransitionList(new LumoTransition[] { new LumoTransition("disabled") })
        };
        b.width = Between(0.3f, 1f);
        b.height = Between(0.3f, 1f);
        DressAll(b.stateTransitions, go);
        Handle(b, go, "toggle");
        HandlePointer(b, go, "toggle pointer");
        go.active = true;
        m_Controls.Add(b);
        return b;
    }

    // Two or three radio buttons grouped by their parent (a panel or a
    // plain object), one of them chosen at start.
    string MakeRadios()
    {
        GameObject parent = new GameObject("seq radios " + m_Seed + "." + (++m_Made));
        parent.AddComponent(typeof(SequenceReceiver));
        parent.transform.position = new Vector3(Between(-3f, 3f), Between(-2f, 2f), 0f);
        int n = 2 + m_Random.Next(2);
        int chosen = m_Random.Next(n);
        for (int i = 0; i < n; i++)
        {
            GameObject go = ControlObject("radio", parent.transform);
            RadioButton r = (RadioButton)go.AddComponent(typeof(RadioButton));
            r.stateClips = new SpriteAnimationClip[] { Cells("On", 3, 1), Cells("Off", 0, 1), Cells(KitTexts.ButtonStateNames[3], 11, 1) };
            r.width = 0.3f;
            r.height = 0.3f;
            r.startValue = i == chosen;
            DressAll(r.stateTransitions, go);
            Handle(r, go, "radio");
            HandlePointer(r, go, "radio pointer");
            go.active = true;
            m_Controls.Add(r);
        }
        m_Objects.Add(parent);
        string label = "make " + n + " radios under \"" + parent.name + "\"";
        Trace(label);
        return label;
    }

    void Handle(SpriteControlBase c, GameObject go, string what)
    {
        string method = Callback();
        if (method != "SeqNothing")
            c.AddChangeHandler(delegate(IUIObject o) { Deed(go, method, what); });
    }

    string MakePanel()
    {
        return MakePanel(null, 0);
    }

    // A plain panel, a pop-up one or a draggable one, now and then under a
    // panel manager.
    string MakePanel(Transform parent, int index)
    {
        GameObject go = new GameObject("seq panel " + m_Seed + "." + (++m_Made));
        go.active = false;
        go.AddComponent(typeof(SequenceReceiver));
        if (parent != null)
            go.transform.parent = parent;
        go.transform.position = new Vector3(Between(-3f, 3f), Between(-2f, 2f), 0f);
        UIPanelBase panel = NewPanel(go);
        panel.index = index;
        panel.autoActivate = Chance(0.5);
        for (int i = 0; i < 4; i++)
            panel.lockInputWhileRunning[i] = Chance(0.3);
        DressAll(new TransitionList[] { panel.Transitions }, go);
        HandlePointer(panel, go, "panel pointer");
        int buttons = 1 + m_Random.Next(2);
        go.active = true;
        for (int i = 0; i < buttons; i++)
        {
            if (Chance(0.5))
                MakeButton(go.transform);
            else
                MakeToggle(go.transform);
        }
        if (parent == null)
            m_Objects.Add(go);
        m_Panels.Add(panel);
        string label = "make " + panel.GetType().Name + " \"" + go.name + "\" with " + buttons + " controls" + (panel.autoActivate ? ", activated by its transitions" : "");
        Trace(label);
        return label;
    }

    ListItem MakeItem(string listName, int n)
    {
        GameObject go = ControlObject("item", null);
        go.name = listName + " item " + n;
        ListItem item = (ListItem)go.AddComponent(typeof(ListItem));
        item.stateClips = new SpriteAnimationClip[]
        {
            Cells(KitTexts.ButtonStateNames[0], 0, 1), Cells(KitTexts.ButtonStateNames[1], 1, 1),
            Cells(KitTexts.ButtonStateNames[2], 2, 1), Cells(KitTexts.ButtonStateNames[3], 11, 1)
        };
        item.width = 1.2f;
        item.height = 0.4f;
        if (Chance(0.3))
            DressAll(item.stateTransitions, go);
        go.active = true;
        return item;
    }

    // A compound item: a tile and a small button (whose handlers may take
    // the cell, its parent) grouped by an item container.
    ListItemContainer MakeCell(string listName, int n)
    {
        GameObject cell = new GameObject(listName + " cell " + n);
        cell.AddComponent(typeof(SequenceReceiver));
        GameObject tile = ControlObject("tile", cell.transform);
        AnimatedSprite s = (AnimatedSprite)tile.AddComponent(typeof(AnimatedSprite));
        s.clips = new SpriteAnimationClip[] { Cells("cells", m_Random.Next(16), 1) };
        s.width = 1f;
        s.height = 0.4f;
        tile.transform.localPosition = Vector3.zero;
        tile.active = true;
        StateButton b = MakeButton(cell.transform);
        b.transform.localPosition = new Vector3(0.3f, 0f, -0.01f);
        return (ListItemContainer)cell.AddComponent(typeof(ListItemContainer));
    }

    // Items appended as the game fills its lists: each launches its tween
    // (a scale-in or a fade, now and then after a delay) as it goes in.
    string Fill(ScrollingList list, int n)
    {
        int made = 0;
        for (int i = 0; i < n && list && list.EntryCount < MostListItems; i++)
        {
            IScrollingListItem item = Chance(0.2) ? (IScrollingListItem)MakeCell(list.name, list.EntryCount) : MakeItem(list.name, list.EntryCount);
            GameObject go = item.gameObject;
            if (Chance(0.3))
                list.InsertAt(item, m_Random.Next(list.EntryCount + 1));
            else
                list.Append(item);
            made++;
            if (!go)
                continue;
            Hashtable table = new Hashtable();
            table["duration"] = Between(0.05f, 0.3f);
            if (Chance(0.5))
                table["delay"] = Between(0.02f, 0.3f);
            if (Chance(0.3))
                table["oncomplete"] = Callback();
            if (Chance(0.5))
            {
                table["scale"] = new Vector3(1f, 1f, 1f);
                go.transform.localScale = new Vector3(0.1f, 0.1f, 1f);
                TweenEngine.StartScaleTween(go, table);
            }
            else
            {
                table["alpha"] = 1f;
                m_Launches += Copies(go);
                TweenEngine.StartFadeTween(go, table);
            }
            m_Launches++;
        }
        string label = "fill \"" + list.name + "\" with " + made + " items (" + list.EntryCount + " now)";
        Trace(label);
        return label;
    }

    string MakeList()
    {
        GameObject go = new GameObject("seq list " + m_Seed + "." + (++m_Made));
        go.active = false;
        go.AddComponent(typeof(SequenceReceiver));
        go.transform.position = new Vector3(Between(-3f, 3f), Between(-2f, 2f), 0f);
        ScrollingList list = (ScrollingList)go.AddComponent(typeof(ScrollingList));
        list.axis = Chance(0.5) ? ScrollingList.LIST_AXIS.AXIS_VERTICAL : ScrollingList.LIST_AXIS.AXIS_HORIZONTAL;
        list.itemOrder = Chance(0.7) ? ScrollingList.ITEM_ORDER.FORWARD : ScrollingList.ITEM_ORDER.REVERSE;
        list.windowSize = new Vector2(Between(1.3f, 3f), Between(0.5f, 2f));
        list.gap = Between(0f, 0.2f);
        list.gapAtEnds = Chance(0.5);
        if (Chance(0.4))
        {
            // A scroll bar beside it, which the sequence may press, set,
            // destroy or deactivate like any control.
            GameObject barObject = ControlObject("scroll bar", null);
            Slider bar = (Slider)barObject.AddComponent(typeof(Slider));
            bar.stateClips = new SpriteAnimationClip[]
            {
                Cells(KitTexts.SliderClipNames[0], 5, 1), Cells(KitTexts.SliderClipNames[1], 14, 1), Cells(KitTexts.SliderClipNames[2], 15, 1),
                Cells(KitTexts.SliderClipNames[3], 15, 1), Cells(KitTexts.SliderClipNames[4], 2, 1)
            };
            bar.anchor = SpriteRoot.ANCHOR.MIDDLE_CENTER;
            bar.width = 2f;
            bar.height = 0.1f;
            bar.knobEndInset = 0.1f;
            bar.knobSize = new Vector2(0.2f, 0.2f);
            Handle(bar, barObject, "scroll bar");
            barObject.active = true;
            list.scrollBar = bar;
            m_Controls.Add(bar);
            m_Objects.Add(barObject);
        }
        go.active = true;
        string method = Callback();
        if (method != "SeqNothing")
        {
            // The clicked item's deed, or the list's own.
            bool onItem = Chance(0.6);
            list.AddChangeHandler(delegate(IUIObject o)
            {
                ScrollingList l = o as ScrollingList;
                if (onItem && l && l.currentSelection != null && !UIObjects.IsGone(l.currentSelection))
                    Deed(l.currentSelection.gameObject, method, "list item click");
                else if (l)
                    Deed(l.gameObject, method, "list change");
            });
        }
        m_Objects.Add(go);
        m_Lists.Add(list);
        Trace("make list \"" + go.name + "\"");
        return Fill(list, 1 + m_Random.Next(8));
    }

    string MakeFrameSprite()
    {
        GameObject go = ControlObject("frames", null);
        AnimatedSprite s = (AnimatedSprite)go.AddComponent(typeof(AnimatedSprite));
        SpriteAnimationClip clip = Cells("cells", m_Random.Next(16), 2 + m_Random.Next(3));
        clip.framerate = Chance(0.1) ? 3e9f : Between(10f, 60f);
        clip.loopCycles = Chance(0.2) ? -1 : m_Random.Next(3);
        clip.loopReverse = Chance(0.3);
        ANIM_END_MODE[] ends = { ANIM_END_MODE.KEEP_LAST_FRAME, ANIM_END_MODE.RESTORE_STATIC, ANIM_END_MODE.HIDE_SPRITE,
                                 ANIM_END_MODE.DEACTIVATE_OBJECT, ANIM_END_MODE.DESTROY_OBJECT, ANIM_END_MODE.PLAY_PRIMARY_ANIM };
        clip.onAnimEnd = ends[m_Random.Next(ends.Length)];
        s.clips = new SpriteAnimationClip[] { clip };
        s.width = Between(0.3f, 1f);
        s.height = Between(0.3f, 1f);
        s.autoPlay = Chance(0.5);
        s.primaryAnim = 0;
        go.active = true;
        string method = Callback();
        if (method != "SeqNothing")
            s.SetAnimFinishedDelegate(delegate(SpriteBase sb) { if (sb) Deed(sb.gameObject, method, "frames finished"); });
        if (!s.autoPlay && go)
            s.PlayAnim(0);
        m_Objects.Add(go);
        m_FrameSprites.Add(s);
        string label = "frame sprite \"" + go.name + "\" looping " + clip.loopCycles + " ending " + clip.onAnimEnd + " at " + clip.framerate +
                       " frames a second, finished: " + method;
        Trace(label);
        return label;
    }

    string MakeKit()
    {
        m_Controls.RemoveAll(delegate(SpriteControlBase c) { return !c; });
        if (m_Controls.Count + m_Lists.Count >= MostControls)
            return Destruction();
        switch (m_Random.Next(10))
        {
            case 5: return MakeRadios();
            case 6: return MakeSlider();
            case 7: return MakeField();
            case 8: return MakeManager();
            case 9: return MakeBar();
            case 0:
            {
                StateButton b = MakeButton(null);
                m_Objects.Add(b.gameObject);
                Trace("make button \"" + b.name + "\"");
                return "make button";
            }
            case 1:
            {
                ToggleButton b = MakeToggle(null);
                m_Objects.Add(b.gameObject);
                Trace("make toggle \"" + b.name + "\"");
                return "make toggle";
            }
            case 2: return MakePanel();
            case 3: return MakeList();
            default: return MakeFrameSprite();
        }
    }

    static T Alive<T>(List<T> list, System.Random random) where T : Component
    {
        list.RemoveAll(delegate(T c) { return !c; });
        if (list.Count == 0)
            return null;
        return list[random.Next(list.Count)];
    }

    static POINTER_INFO Pointer(POINTER_INFO.EventKind kind, Vector3 at)
    {
        POINTER_INFO ptr = new POINTER_INFO();
        ptr.eventKind = kind;
        ptr.kind = POINTER_INFO.PointerKind.KIND_MOUSE;
        ptr.isDown = kind == POINTER_INFO.EventKind.DOWN || kind == POINTER_INFO.EventKind.DRAG_MOVE;
        ptr.tapCandidate = true;
        ptr.pressPosition = at;
        ptr.pointerPos = at;
        ptr.lastRay = new Ray(at - Vector3.forward * 10f, Vector3.forward);
        ptr.currentRay = ptr.lastRay;
        return ptr;
    }

    string ListCall()
    {
        ScrollingList list = Alive(m_Lists, m_Random);
        if (list == null)
            return MakeKit();
        string label;
        switch (m_Random.Next(8))
        {
            case 0:
                return Fill(list, 1 + m_Random.Next(6));
            case 1:
            {
                float to = Chance(0.1) ? float.NaN : Between(-0.3f, 1.3f);
                label = "scroll \"" + list.name + "\" to " + to;
                Trace(label);
                list.ScrollFraction = to;
                return label;
            }
            case 2:
            {
                // A drag across the list, released to coast.
                label = "drag \"" + list.name + "\"";
                Trace(label);
                Vector3 p = list.transform.position;
                float d = Between(-1.5f, 1.5f);
                POINTER_INFO drag = Pointer(POINTER_INFO.EventKind.DRAG_MOVE, p);
                drag.moveDelta = new Vector3(1f, 1f, 0f);
                drag.currentRay = new Ray(new Vector3(p.x + d, p.y + d, p.z - 10f), Vector3.forward);
                list.DragScroll(drag);
                if (list && Chance(0.7))
                    list.EndDrag();
                return label;
            }
            case 3:
            {
                if (list.EntryCount == 0)
                    return Fill(list, 3);
                int at = m_Random.Next(list.EntryCount);
                bool destroy = Chance(0.5);
                label = "remove item " + at + " of \"" + list.name + "\"" + (destroy ? " and destroy it" : "");
                Trace(label);
                list.RemoveEntry(at, destroy);
                return label;
            }
            case 4:
            {
                bool destroy = Chance(0.5);
                label = "remove every item of \"" + list.name + "\"" + (destroy ? " and destroy them" : "");
                Trace(label);
                list.RemoveAll(destroy);
                return label;
            }
            case 5:
            {
                // A click on an item, as the input manager hands it on.
                if (list.EntryCount == 0)
                    return Fill(list, 3);
                IScrollingListItem item = list.EntryAt(m_Random.Next(list.EntryCount));
                if (item == null || UIObjects.IsGone(item))
                    return "no item";
                SpriteControlBase c = item as SpriteControlBase;
                label = "click item \"" + item.gameObject.name + "\"";
                Trace(label);
                if (c != null)
                {
                    POINTER_INFO down = Pointer(POINTER_INFO.EventKind.DOWN, item.transform.position);
                    c.OnPointer(ref down);
                    if (!c)
                        return label;
                    POINTER_INFO click = Pointer(POINTER_INFO.EventKind.CLICK, item.transform.position);
                    c.OnPointer(ref click);
                }
                return label;
            }
            default:
            {
                // A world change on an item itself.
                if (list.EntryCount == 0)
                    return Fill(list, 3);
                IScrollingListItem item = list.EntryAt(m_Random.Next(list.EntryCount));
                if (item == null || UIObjects.IsGone(item))
                    return "no item";
                GameObject go = item.gameObject;
                switch (m_Random.Next(4))
                {
                    case 0: label = "destroy item \"" + go.name + "\" at once"; Trace(label); DestroyImmediate(go); break;
                    case 1: label = "destroy item \"" + go.name + "\""; Trace(label); Destroy(go); break;
                    case 2: label = "toggle item \"" + go.name + "\""; Trace(label); go.active = !go.active; break;
                    default: label = "take item \"" + go.name + "\" out"; Trace(label); go.transform.parent = null; break;
                }
                return label;
            }
        }
    }

    string KitCall()
    {
        switch (m_Random.Next(13))
        {
            case 10:
                return FieldCall();
            case 11:
                return ManagerCall();
            case 12:
                return Press();
            case 0:
            case 1:
                return MakeKit();
            case 2:
            case 3:
                return Press();
            case 4:
            case 5:
                return ListCall();
            case 6:
            {
                UIPanelBase panel = Alive(m_Panels, m_Random);
                if (panel == null)
                    return MakePanel();
                int mode = m_Random.Next(4);
                string label = "panel \"" + panel.name + "\" transition " + (UIPanelBase.TransitionMode)mode;
                Trace(label);
                string method = Callback();
                if (method != "SeqNothing")
                {
                    GameObject go = panel.gameObject;
                    panel.AddTransitionEndHandler(delegate(UIPanelBase p, LumoTransition t) { Deed(go, method, "panel end"); });
                }
                panel.StartTransition(mode);
                return label;
            }
            case 7:
            {
                SpriteControlBase c = Alive(m_Controls, m_Random);
                if (c == null)
                    return MakeKit();
                string label;
                switch (m_Random.Next(4))
                {
                    case 0:
                        label = "input of \"" + c.name + "\" " + (c.InputEnabled ? "off" : "on");
                        Trace(label);
                        c.InputEnabled = !c.InputEnabled;
                        break;
                    case 1:
                        label = "hide \"" + c.name + "\" " + !c.IsHidden;
                        Trace(label);
                        c.Hide(!c.IsHidden);
                        break;
                    case 2:
                    {
                        Slider bar = c as Slider;
                        if (bar != null)
                        {
                            float v = Chance(0.1) ? float.NaN : Between(-0.2f, 1.2f);
                            label = "scroll bar \"" + c.name + "\" to " + v;
                            Trace(label);
                            bar.Value = v;
                            break;
                        }
                        StateButton b = c as StateButton;
                        int s = m_Random.Next(4);
                        label = "state of \"" + c.name + "\" " + s;
                        Trace(label);
                        if (b != null)
                            b.SetControlState((StateButton.ControlState)s);
                        else if (c is ToggleButton)
                            ((ToggleButton)c).SetToggleState(s % 2);
                        break;
                    }
                    default:
                        label = "stop the kit animations of \"" + c.name + "\"";
                        Trace(label);
                        if (Chance(0.5))
                            AnimationDriver.EndAnimationsOf(c.gameObject);
                        else
                            AnimationDriver.StopAnimationsOf(c.gameObject, Chance(0.5));
                        break;
                }
                return label;
            }
            case 8:
            {
                // A control or list handed to a panel as its child, or
                // taken back out of it.
                UIPanelBase panel = Alive(m_Panels, m_Random);
                if (panel == null)
                    return MakePanel();
                GameObject go = Chance(0.5) ? (Alive(m_Lists, m_Random) ? Alive(m_Lists, m_Random).gameObject : null)
                                            : (Alive(m_Controls, m_Random) ? Alive(m_Controls, m_Random).gameObject : null);
                if (go == null || go == panel.gameObject)
                    return "no control";
                for (Transform t = panel.transform; t != null; t = t.parent)
                    if (t == go.transform)
                        return "no loop";
                string label;
                if (Chance(0.6))
                {
                    label = "attach \"" + go.name + "\" to panel \"" + panel.name + "\"";
                    Trace(label);
                    panel.AttachChildAndParent(go);
                }
                else
                {
                    label = "detach \"" + go.name + "\" from panel \"" + panel.name + "\"";
                    Trace(label);
                    panel.DetachChild(go);
                }
                return label;
            }
            default:
            {
                AnimatedSprite s = Alive(m_FrameSprites, m_Random);
                if (s == null)
                    return MakeFrameSprite();
                string label;
                switch (m_Random.Next(4))
                {
                    case 0: label = "play \"" + s.name + "\""; Trace(label); s.PlayAnim(0); break;
                    case 1: label = "play \"" + s.name + "\" backward"; Trace(label); s.PlayAnimBackward(0); break;
                    case 2: label = "halt \"" + s.name + "\""; Trace(label); s.HaltAnim(); break;
                    default: label = "pause \"" + s.name + "\""; Trace(label); s.PauseAnim(); break;
                }
                return label;
            }
        }
    }

    // Orders the random sequences meet only now and then, each once: a kit
    // animation whose start callback destroys its control, which stops
    // that control's other animation of the same kind; a pressed button
    // deactivated while its transition runs; an object destroyed while its
    // kit animation waits; a list whose panel was destroyed; an item
    // container whose button was destroyed; a looping tween whose repeat
    // destroys its object.
    IEnumerator KitCases()
    {
        m_Seed = 0;
        m_Step = 0;
        m_Random = new System.Random(0);
        int before = AnimationDriver.RunningCount;
        // Another object's animation keeps the driver's list from running empty.
        GameObject bystander = new GameObject("seq bystander");
        PositionAnim.Do(bystander, VALUE_MODE.To, new Vector3(0f, 0f, 1f), EaseCurves.Linear, 0.05f, 0f, null, null);
        StateButton b = MakeButton(null);
        GameObject go = b.gameObject;
        PositionAnim.Do(go, VALUE_MODE.To, new Vector3(1f, 0f, 0f), EaseCurves.Linear, 0.5f, 0f, null, null);
        PositionAnim.Do(go, VALUE_MODE.To, new Vector3(0f, 1f, 0f), EaseCurves.Linear, 0.5f, 0.05f,
                        delegate(LumoAnimation a) { DestroyImmediate(go); }, null);
        for (int f = 0; f < 8; f++)
            yield return null;
        Destroy(bystander);
        if (AnimationDriver.RunningCount != before)
            Check(false, "a start callback that destroyed its control leaves the kit driver counting " + AnimationDriver.RunningCount + " (" + before +
                 " before): " + RunningKit());

        b = MakeButton(null);
        // The press itself must reach the button here.
        b.SetPointerHandler(null);
        foreach (TransitionList l in b.stateTransitions)
            foreach (LumoTransition t in l.transitions)
                t.AddElement(ANIM_TYPE.Scale).duration = 0.5f;
        yield return null;
        POINTER_INFO down = Pointer(POINTER_INFO.EventKind.DOWN, b.transform.position);
        b.OnPointer(ref down);
        b.gameObject.active = false;
        if (AnimationDriver.RunningCount != before)
            Check(false, "a pressed button deactivated leaves " + (AnimationDriver.RunningCount - before) + " kit animations running on it: " + RunningKit());
        Destroy(b.gameObject);
        yield return null;

        // An object destroyed while its kit animation waits out its delay.
        GameObject waiting = new GameObject("seq waiting");
        ScaleAnim.Do(waiting, VALUE_MODE.To, new Vector3(2f, 2f, 2f), EaseCurves.Linear, 0.1f, 5f, null, null);
        yield return null;
        Destroy(waiting);
        yield return null;
        yield return null;
        if (AnimationDriver.RunningCount != before)
            Check(false, "an animation whose object was destroyed while it waited is still counted: " + RunningKit());

        // A list handed to a panel, taken out from under it, and the panel
        // destroyed: the list's next removal still names the panel.
        MakePanel();
        UIPanelBase panel = m_Panels[m_Panels.Count - 1];
        MakeList();
        ScrollingList list = m_Lists[m_Lists.Count - 1];
        panel.AttachChildAndParent(list.gameObject);
        list.transform.parent = null;
        DestroyImmediate(panel.gameObject);
        try
        {
            list.RemoveEntry(0, true);
            list.Append(MakeItem(list.name, 99));
        }
        catch (Exception e)
        {
            Check(false, "a list whose panel was destroyed let " + e.GetType().Name + " out of a removal or an append: " + Clip(e.StackTrace));
        }
        Destroy(list.gameObject);
        yield return null;

        // A compound item whose button was destroyed on its own, then
        // hidden, clipped, measured and handed to a panel.
        ListItemContainer cell = MakeCell("seq case", 0);
        yield return null;
        StateButton inner = (StateButton)cell.GetComponentInChildren(typeof(StateButton));
        if (inner != null)
            DestroyImmediate(inner.gameObject);
        try
        {
            cell.Hide(true);
            cell.ClippingRect = new Rect3D();
            cell.ComputeOuterEdges();
            cell.UpdateCollider();
        }
        catch (Exception e)
        {
            Check(false, "an item container whose button was destroyed let " + e.GetType().Name + " out: " + Clip(e.StackTrace));
        }
        Destroy(cell.gameObject);
        yield return null;

        // A looping tween whose start callback, at a repeat, destroys the
        // parent of its object (and so the object) at once.
        GameObject looped = new GameObject("seq looped");
        looped.AddComponent(typeof(SequenceReceiver));
        Hashtable table = new Hashtable();
        table["from"] = 0f;
        table["to"] = 1f;
        table["duration"] = 0.05f;
        table["loopkind"] = TweenLoopKind.Loop;
        table["onstart"] = "SeqDestroyParentNow";
        table["oncomplete"] = "SeqNothing";
        table["onupdate"] = "SeqNothing";
        TweenEngine.StartValueTween(looped, table);
        yield return null;
        yield return null;
        looped.transform.parent = new GameObject("seq looped parent").transform;
        m_FrameExceptions = 0;
        m_FirstFrameLog = null;
        for (int f = 0; f < 8; f++)
            yield return null;
        if (m_FrameExceptions > 0)
            Check(false, "a loop whose repeat destroyed its object let an exception out: " + m_FirstFrameLog);
        if (TweenEngine.Count() != 0)
            Check(false, "a loop whose repeat destroyed its object is still counted");
        m_FrameExceptions = 0;
        m_FirstFrameLog = null;
        yield return StartCoroutine(PanelKitCases());
        ClearKit();
        m_Objects.Clear();
    }

    // Once the calls are over the frame sprites are halted, as a script
    // ends what it set going (one that deactivates its object at its end
    // would play again at each activation).
    void SettleKit()
    {
        foreach (AnimatedSprite s in m_FrameSprites)
            if (s)
            {
                s.autoPlay = false;
                s.HaltAnim();
            }
    }

    static string UnsoundKit(Transform t)
    {
        SpriteRoot sprite = (SpriteRoot)t.GetComponent(typeof(SpriteRoot));
        if (sprite != null && !Finite(sprite.color))
            return "the sprite colour of \"" + t.name + "\" is not finite: " + sprite.color;
        return null;
    }
}
