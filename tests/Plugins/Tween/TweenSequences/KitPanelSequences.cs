using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The rest of the kit in the sequences: pop-up and draggable panels (also
// under panel managers that bring them in, dismiss them and step through
// them), sliders whose knob is dragged, progress bars and text fields that
// take the focus and typed text. Presses are held as a hand holds them:
// down in one frame, held (and maybe dragged) over the next few, then
// released over the control or outside it, while the rest of the sequence
// goes on meeting the control. Every handler these controls offer (a
// pointer handler, a change, a commit, a panel's transition end) does to
// its own control what the other handlers do.
public partial class TweenSequencesCheck
{
    class HeldPress
    {
        public IUIObject target;
        public Vector3 at;
        public int frames;
        public int serial;
        public string name;
    }

    readonly List<PanelManager> m_Managers = new List<PanelManager>();
    readonly List<TextInputField> m_Fields = new List<TextInputField>();
    readonly List<HeldPress> m_Held = new List<HeldPress>();
    int m_PressSerial;
    bool m_StepperBroken;

    void ClearPanelKit()
    {
        m_Managers.Clear();
        m_Fields.Clear();
        m_Held.Clear();
    }

    UIPanelBase NewPanel(GameObject go)
    {
        switch (m_Random.Next(3))
        {
            case 0:
            {
                VexelKit.PopupPanel p = (VexelKit.PopupPanel)go.AddComponent(typeof(VexelKit.PopupPanel));
                p.actOnTap = Chance(0.7);
                p.pressBringsIn = Chance(0.5);
                p.dismissOnMiss = Chance(0.6);
                p.dismissOnForeignPress = Chance(0.4);
                p.dismissOnLeave = Chance(0.3);
                p.childPressDismisses = Chance(0.3);
                if (Chance(0.5))
                    go.AddComponent(typeof(BoxCollider));
                return p;
            }
            case 1:
            {
                DraggablePanel p = (DraggablePanel)go.AddComponent(typeof(DraggablePanel));
                p.dragEnabled = Chance(0.7);
                if (Chance(0.5))
                    go.AddComponent(typeof(BoxCollider));
                return p;
            }
            default:
                return (BasicPanel)go.AddComponent(typeof(BasicPanel));
        }
    }

    void HandlePointer(IUIObject o, GameObject go, string what)
    {
        if (!Chance(0.4))
            return;
        string method = Callback();
        if (method != "SeqNothing")
            o.AddPointerHandler(delegate(ref POINTER_INFO p) { Deed(go, method, what); });
    }

    string MakeSlider()
    {
        GameObject go = ControlObject("slider", null);
        Slider s = (Slider)go.AddComponent(typeof(Slider));
        s.stateClips = new SpriteAnimationClip[]
        {
            Cells(KitTexts.SliderClipNames[0], 5, 1), Cells(KitTexts.SliderClipNames[1], 14, 1), Cells(KitTexts.SliderClipNames[2], 15, 1),
            Cells(KitTexts.SliderClipNames[3], 15, 1), Cells(KitTexts.SliderClipNames[4], 2, 1)
        };
        s.anchor = SpriteRoot.ANCHOR.MIDDLE_CENTER;
        s.width = Between(1f, 3f);
        s.height = 0.1f;
        s.knobEndInset = 0.1f;
        s.knobSize = new Vector2(0.2f, 0.2f);
        s.defaultValue = Between(0f, 1f);
        DressAll(s.stateTransitions, go);
        Handle(s, go, "slider");
        HandlePointer(s, go, "slider pointer");
        go.active = true;
        m_Controls.Add(s);
        m_Objects.Add(go);
        Trace("make slider \"" + go.name + "\"");
        return "make slider";
    }

    string MakeBar()
    {
        GameObject go = ControlObject("progress", null);
        ProgressBar b = (ProgressBar)go.AddComponent(typeof(ProgressBar));
        b.stateClips = new SpriteAnimationClip[] { Cells(KitTexts.ProgressClipNames[0], 5, 1), Cells(KitTexts.ProgressClipNames[1], 14, 2) };
        b.width = Between(0.5f, 2f);
        b.height = 0.2f;
        go.active = true;
        b.Fraction = Between(0f, 1f);
        m_Controls.Add(b);
        m_Objects.Add(go);
        Trace("make progress bar \"" + go.name + "\"");
        return "make progress bar";
    }

    string MakeField()
    {
        GameObject go = ControlObject("field", null);
        TextInputField f = (TextInputField)go.AddComponent(typeof(TextInputField));
        f.stateClips = new SpriteAnimationClip[] { Cells(KitTexts.FieldClipNames[0], 6, 1), Cells(KitTexts.FieldClipNames[1], 7, 2) };
        f.width = Between(1f, 2.5f);
        f.height = Between(0.3f, 0.8f);
        f.caretDimensions = new Vector2(0.05f, 0.2f);
        f.charLimit = Chance(0.5) ? m_Random.Next(12) : 0;
        f.multiLineText = Chance(0.3);
        f.hideCharacters = Chance(0.2);
        f.textInset = new Vector2(0.05f, 0.05f);
        DressAll(f.stateTransitions, go);
        Handle(f, go, "field change");
        HandlePointer(f, go, "field pointer");
        string method = Callback();
        if (method != "SeqNothing")
            f.SetCommitHandler(delegate(IKeyFocusable o) { Deed(go, method, "field commit"); });
        go.active = true;
        m_Controls.Add(f);
        m_Fields.Add(f);
        m_Objects.Add(go);
        Trace("make field \"" + go.name + "\" limit " + f.charLimit + (f.multiLineText ? ", several lines" : ""));
        return "make field";
    }

    // A manager over two or three panels of any kind, each holding controls.
    string MakeManager()
    {
        GameObject go = new GameObject("seq manager " + m_Seed + "." + (++m_Made));
        go.AddComponent(typeof(SequenceReceiver));
        PanelManager m = (PanelManager)go.AddComponent(typeof(PanelManager));
        m.activatePanels = Chance(0.5);
        m.backByIndex = Chance(0.3);
        m.wrapAround = Chance(0.3);
        m.hideAtEnds = Chance(0.3);
        int n = 2 + m_Random.Next(2);
        for (int i = 0; i < n; i++)
            MakePanel(go.transform, i);
        m_Managers.Add(m);
        m_Objects.Add(go);
        string label = "make manager \"" + go.name + "\" over " + n + " panels";
        Trace(label);
        return label;
    }

    string ManagerCall()
    {
        PanelManager m = Alive(m_Managers, m_Random);
        if (m == null)
            return MakeManager();
        List<UIPanelBase> panels = m.Panels;
        // A panel the manager holds, gone or not (a script keeps the
        // reference its manager gave it).
        UIPanelBase panel = panels.Count > 0 ? panels[m_Random.Next(panels.Count)] : null;
        PanelManager.Direction dir = (PanelManager.Direction)m_Random.Next(3);
        string label = "manager \"" + m.name + "\": ";
        int what = m_Random.Next(8);
        if (panel != null && Chance(0.5))
        {
            // Whatever brings a panel in or takes it out may end in a
            // handler that takes it away.
            string method = Callback();
            GameObject pgo = panel.gameObject;
            if (method != "SeqNothing")
                panel.AddTransitionEndHandler(delegate(UIPanelBase p, LumoTransition t) { Deed(pgo, method, "managed panel end"); });
        }
        switch (what)
        {
            case 0:
            case 1:
                label += "show " + (panel ? panel.name : "none") + " " + dir;
                Trace(label);
                if (panel)
                    m.ShowPanel(panel, dir);
                break;
            case 2:
                label += "show at once " + (panel ? panel.name : "none") + " " + dir;
                Trace(label);
                if (panel)
                    m.ShowPanelAtOnce(panel, dir);
                break;
            case 3:
                label += "hide the current one " + dir;
                Trace(label);
                if (Chance(0.5))
                    m.HideCurrent(dir);
                else
                    m.HideCurrentAtOnce(dir);
                break;
            case 4:
                label += "next";
                Trace(label);
                m.ShowNext();
                break;
            case 5:
                label += "previous";
                Trace(label);
                m.ShowPrevious();
                break;
            case 6:
                label += "show by index";
                Trace(label);
                m.ShowPanel(m_Random.Next(4), dir);
                break;
            default:
            {
                // A panel handed to the manager or taken from it.
                UIPanelBase other = Alive(m_Panels, m_Random);
                if (other == null)
                    return MakePanel();
                for (Transform t = m.transform; t != null; t = t.parent)
                    if (t == other.transform)
                        return "no loop";
                if (Chance(0.6))
                {
                    label += "attach " + other.name;
                    Trace(label);
                    m.AttachChildAndParent(other.gameObject);
                }
                else
                {
                    label += "detach " + other.name;
                    Trace(label);
                    m.DetachChild(other.gameObject);
                }
                break;
            }
        }
        return label;
    }

    static readonly string[] Typed = { "a", "hello", "a much longer line than any limit", "two\nlines", "end\n", "\r", "", "x\n\ny" };

    string FieldCall()
    {
        TextInputField f = Alive(m_Fields, m_Random);
        if (f == null)
            return MakeField();
        UIManager ui = UIManager.Instance;
        if (ui == null)
            return "no input manager";
        string label;
        switch (m_Random.Next(5))
        {
            case 0:
                label = "focus \"" + f.name + "\"";
                Trace(label);
                // As a press on it does, through the input manager.
                ui.KeyFocus = f.AcceptsFocus() ? f : null;
                break;
            case 1:
                label = "take the focus away";
                Trace(label);
                ui.KeyFocus = null;
                break;
            case 2:
                label = "set the text of \"" + f.name + "\"";
                Trace(label);
                f.Text = Typed[m_Random.Next(Typed.Length)];
                break;
            default:
            {
                // Typed text reaches whatever holds the focus, as the
                // keyboard's poll hands it on.
                string s = Typed[m_Random.Next(Typed.Length)];
                if (Chance(0.5))
                    s = (ui.editText ?? "") + s;
                label = "type \"" + s.Replace("\n", "\\n").Replace("\r", "\\r") + "\"";
                Trace(label);
                Type(ui, s);
                break;
            }
        }
        return label;
    }

    static void Type(UIManager ui, string s)
    {
        if (ui.onScreenKeyboard != null)
        {
            ui.onScreenKeyboard.text = s;
            ui.PollOnScreenKeyboard();
            return;
        }
        IKeyFocusable focus = ui.keyFocus as IKeyFocusable;
        if (focus == null || UIObjects.IsGone(ui.keyFocus))
            return;
        int caret = s.Length;
        ui.editText = focus.ApplyTypedText(s, ref caret);
        ui.caretIndex = caret;
    }

    // What a press lands on: a control (a slider's knob more often than
    // its bar), a panel, or nothing at all.
    IUIObject PressTarget(out string name)
    {
        name = "nothing";
        int r = m_Random.Next(10);
        if (r < 6)
        {
            SpriteControlBase c = Alive(m_Controls, m_Random);
            if (c == null)
                return null;
            Slider s = c as Slider;
            if (s != null && s.Knob != null && Chance(0.7))
            {
                name = s.Knob.name;
                return s.Knob;
            }
            name = c.name;
            return c;
        }
        if (r < 9)
        {
            UIPanelBase p = Alive(m_Panels, m_Random);
            if (p == null)
                return null;
            name = p.name;
            return p;
        }
        return null;
    }

    static Vector3 At(IUIObject o)
    {
        Component c = o as Component;
        return c ? c.transform.position : Vector3.zero;
    }

    // One pointer record handed to its target and then to the input
    // manager's listeners, as the dispatch does with every record.
    void Deliver(IUIObject target, POINTER_INFO ptr)
    {
        ptr.currentTarget = target;
        if (target != null && !UIObjects.IsGone(target))
            target.HandlePointer(ptr);
        UIManager ui = UIManager.Instance;
        if (ui != null && ui.pointerListeners != null)
            ui.pointerListeners(ptr);
    }

    POINTER_INFO Record(POINTER_INFO.EventKind kind, Vector3 at, int serial)
    {
        POINTER_INFO p = Pointer(kind, at);
        p.pressSerial = serial;
        p.rayLength = float.PositiveInfinity;
        p.hitLayers = -1;
        return p;
    }

    // A press as a hand makes it: down, then the release now, or held over
    // the next frames (now and then dragged) and released later.
    string Press()
    {
        string name;
        IUIObject target = PressTarget(out name);
        if (target == null && m_Controls.Count + m_Panels.Count == 0)
            return MakeKit();
        string label = "press \"" + name + "\"";
        Trace(label);
        Vector3 at = target != null ? At(target) : new Vector3(50f, 50f, 0f);
        int serial = ++m_PressSerial;
        UIManager ui = UIManager.Instance;
        // The focus moves as a press moves it.
        if (ui != null && !ReferenceEquals(target, ui.keyFocus))
            ui.KeyFocus = target != null && target.AcceptsFocus() ? target : null;
        if (target != null && UIObjects.IsGone(target))
            return label;
        Deliver(target, Record(POINTER_INFO.EventKind.DOWN, at, serial));
        if (target == null || UIObjects.IsGone(target))
            return label;
        HeldPress held = new HeldPress();
        held.target = target;
        held.at = at;
        held.serial = serial;
        held.name = name;
        held.frames = Chance(0.4) ? 0 : 1 + m_Random.Next(6);
        if (held.frames == 0)
        {
            if (Chance(0.2))
                Drag(held);
            Release(held);
        }
        else
            m_Held.Add(held);
        return label;
    }

    void Drag(HeldPress held)
    {
        if (UIObjects.IsGone(held.target))
            return;
        Vector3 step = new Vector3(Between(-0.4f, 0.4f), Between(-0.2f, 0.2f), 0f);
        POINTER_INFO drag = Record(POINTER_INFO.EventKind.DRAG_MOVE, held.at + step, held.serial);
        drag.lastRay = new Ray(held.at - Vector3.forward * 10f, Vector3.forward);
        drag.moveDelta = step;
        drag.tapCandidate = false;
        held.at += step;
        Deliver(held.target, drag);
    }

    void Release(HeldPress held)
    {
        if (UIObjects.IsGone(held.target))
            return;
        int r = m_Random.Next(10);
        POINTER_INFO.EventKind kind = r < 6 ? POINTER_INFO.EventKind.CLICK : r < 8 ? POINTER_INFO.EventKind.UP : POINTER_INFO.EventKind.UP_OUTSIDE;
        Trace("release \"" + held.name + "\" " + kind);
        if (kind == POINTER_INFO.EventKind.UP_OUTSIDE && Chance(0.5))
        {
            Deliver(held.target, Record(POINTER_INFO.EventKind.LEAVE, held.at + new Vector3(9f, 0f, 0f), held.serial));
            if (UIObjects.IsGone(held.target))
                return;
        }
        Deliver(held.target, Record(kind, held.at, held.serial));
    }

    // Each frame the hands holding a press go on: held, dragged or let go.
    // Everything a press reaches is judged like any call.
    void AdvanceHeld(bool letGo)
    {
        if (m_Held.Count == 0)
            return;
        HeldPress[] now = m_Held.ToArray();
        foreach (HeldPress held in now)
        {
            try
            {
                if (UIObjects.IsGone(held.target))
                {
                    m_Held.Remove(held);
                    continue;
                }
                held.frames--;
                if (held.frames <= 0 || letGo)
                {
                    m_Held.Remove(held);
                    Release(held);
                }
                else if (Chance(0.5))
                {
                    Trace("drag \"" + held.name + "\"");
                    Drag(held);
                }
            }
            catch (Exception e)
            {
                Fail("the held press on \"" + held.name + "\" let " + e.GetType().Name + " out: " + Clip(e.Message) + " at " +
                     (m_Trace ? e.StackTrace : Where(e.StackTrace)));
            }
        }
    }
}

public partial class TweenSequencesCheck
{
    static BasicPanel PlainPanel(string name, Transform parent, int index)
    {
        GameObject go = new GameObject(name);
        go.transform.parent = parent;
        BasicPanel p = (BasicPanel)go.AddComponent(typeof(BasicPanel));
        p.index = index;
        return p;
    }

    // Orders the random sequences meet only now and then: a manager
    // stepping on to a panel the previous one's end handler destroyed; a
    // pop-up panel destroyed by an earlier listener of the same press; a
    // field destroyed by its caret's blink ending at a typed line break; a
    // hidden button whose disabling by a delayed destruction plays its look.
    IEnumerator PanelKitCases()
    {
        // A recursive deactivation whose children's OnDisable destroys a
        // later sibling, then the object itself (a panel manager's first
        // frame deactivates its panels so).
        string[] victims = { "sibling", "object", "parent" };
        foreach (string victim in victims)
        {
            GameObject top = new GameObject("seq case top");
            GameObject root = new GameObject("seq case root");
            root.transform.parent = top.transform;
            GameObject[] kids = new GameObject[3];
            for (int i = 0; i < kids.Length; i++)
            {
                kids[i] = new GameObject("seq case kid " + i);
                kids[i].transform.parent = root.transform;
            }
            DisableDeed deed = (DisableDeed)kids[0].AddComponent(typeof(DisableDeed));
            deed.victim = victim == "sibling" ? kids[2] : victim == "object" ? root : top;
            try
            {
                root.SetActiveRecursively(false);
                if (victim == "sibling")
                    Check(!root.active && !kids[1].active && kids[2] == null, "a recursive deactivation whose OnDisable destroyed a sibling sets the rest");
                else
                    Check(root == null, "a recursive deactivation whose OnDisable destroyed the " + victim + " leaves it destroyed");
            }
            catch (Exception e)
            {
                Check(false, "a recursive deactivation whose OnDisable destroyed the " + victim + " let " + e.GetType().Name + " out: " + Where(e.StackTrace));
            }
            if (top != null)
                Destroy(top);
        }
        UIManager ui = UIManager.Instance;
        GameObject managerObject = new GameObject("seq case manager");
        PanelManager manager = (PanelManager)managerObject.AddComponent(typeof(PanelManager));
        manager.activatePanels = true;
        BasicPanel first = PlainPanel("seq case panel 0", managerObject.transform, 0);
        BasicPanel second = PlainPanel("seq case panel 1", managerObject.transform, 1);
        yield return null;
        first.AddTransitionEndHandler(delegate(UIPanelBase p, LumoTransition t) { DestroyImmediate(second.gameObject); });
        try
        {
            manager.ShowNext();
            manager.ShowNext();
            manager.ShowPrevious();
            manager.ShowPanel(second);
        }
        catch (Exception e)
        {
            Check(false, "a manager whose panel an end handler destroyed let " + e.GetType().Name + " out: " + Where(e.StackTrace));
        }
        Destroy(managerObject);

        // Two pop-ups dismissed by a press on another control: the first's
        // dismissal destroys the second, which the same press then reaches.
        StateButton other = MakeButton(null);
        other.SetPointerHandler(null);
        other.SetChangeHandler(null);
        VexelKit.PopupPanel a = VexelKit.PopupPanel.Create("seq case pop-up a", Vector3.zero);
        VexelKit.PopupPanel b = VexelKit.PopupPanel.Create("seq case pop-up b", Vector3.zero);
        a.dismissOnForeignPress = b.dismissOnForeignPress = true;
        // Both dismissed at first, then brought in (each joins the chain).
        a.panelState = b.panelState = 1;
        a.SetPanelState(0);
        b.SetPanelState(0);
        GameObject bObject = b.gameObject;
        a.AddTransitionEndHandler(delegate(UIPanelBase p, LumoTransition t) { DestroyImmediate(bObject); });
        try
        {
            Deliver(other, Record(POINTER_INFO.EventKind.DOWN, other.transform.position, ++m_PressSerial));
        }
        catch (Exception e)
        {
            Check(false, "a pop-up destroyed by an earlier listener of the same press let " + e.GetType().Name + " out: " + Where(e.StackTrace));
        }
        DestroyImmediate(a.gameObject);
        DestroyImmediate(other.gameObject);
        if (ui != null && ui.pointerListeners != null)
        {
            Check(false, "a destroyed pop-up stays in the input manager's listener chain");
            ui.pointerListeners = null;
        }

        // A field whose caret blink ends (the focus given up at a typed line
        // break stops it) in a handler that destroys the field.
        if (ui != null)
        {
            m_Random = new System.Random(0);
            MakeField();
            TextInputField f = m_Fields[m_Fields.Count - 1];
            f.SetChangeHandler(null);
            f.SetPointerHandler(null);
            f.SetCommitHandler(null);
            f.multiLineText = false;
            f.charLimit = 0;
            // Its caret is made at its start.
            yield return null;
            ui.KeyFocus = f;
            LumoTransition blink = f.stateTransitions[1].transitions[0];
            blink.AddElement(ANIM_TYPE.Scale).duration = 1f;
            blink.Start();
            GameObject fieldObject = f.gameObject;
            blink.AddCompletionHandler(delegate(LumoTransition t) { DestroyImmediate(fieldObject); });
            try
            {
                Type(ui, "end\n");
            }
            catch (Exception e)
            {
                Check(false, "a field destroyed by its caret's blink at a typed line break let " + e.GetType().Name + " out: " + Where(e.StackTrace));
            }
            if (fieldObject)
                Destroy(fieldObject);
            ui.KeyFocus = null;
        }
        yield return null;

        // A hidden button (its look paused) under an object destroyed at
        // the frame's end: the destruction disables the button's behaviours
        // at once, with its object still active, and its disabling plays its
        // normal look of two frames; taken out from under the doomed object
        // it is enabled again. The stepper must hold it once, and not after
        // its destruction.
        // The stepper is held still meanwhile: a sprite linked twice makes
        // its list a loop, which a step would walk for ever.
        SpriteAnimationStepper stepper = SpriteAnimationStepper.Instance;
        stepper.enabled = false;
        GameObject holder = new GameObject("seq case holder");
        GameObject go = ControlObject("button", holder.transform);
        StateButton button = (StateButton)go.AddComponent(typeof(StateButton));
        button.stateClips = new SpriteAnimationClip[]
        {
            Cells(KitTexts.ButtonStateNames[0], 0, 2), Cells(KitTexts.ButtonStateNames[1], 1, 1),
            Cells(KitTexts.ButtonStateNames[2], 2, 2), Cells(KitTexts.ButtonStateNames[3], 11, 1)
        };
        button.width = button.height = 0.5f;
        go.active = true;
        yield return null;
        button.SetControlState(StateButton.ControlState.Active);
        button.Hide(true);
        Destroy(holder);
        go.transform.parent = null;
        yield return null;
        yield return null;
        int links = 0;
        SpriteBase sb = SpriteAnimationStepper.Head;
        for (int walked = 0; (object)sb != null && walked < 1000; sb = sb.next as SpriteBase, walked++)
            if (ReferenceEquals(sb, button))
                links++;
        if (links > 1)
        {
            // The stepper stays still: the run ends here rather than hang.
            Check(false, "the animation stepper links a button twice (its list loops)");
            m_StepperBroken = true;
            yield break;
        }
        stepper.enabled = true;
        DestroyImmediate(go);
        yield return null;
        sb = SpriteAnimationStepper.Head;
        for (int walked = 0; (object)sb != null && walked < 1000; sb = sb.next as SpriteBase, walked++)
            if (ReferenceEquals(sb, button))
            {
                Check(false, "the animation stepper still steps a destroyed button");
                break;
            }
        m_Random = new System.Random(0);
    }
}
