using System.Collections;
using System.Collections.Generic;
using VexelEngine;
using VexelKit;

// The text input field, the pop-up panel and the draggable panel, placed by
// the level: scripted input (input.txt) taps the field, types past its limit,
// deletes a character and commits with Return; taps the pop-up, its item and
// empty space; drags the panel 40 points. Direct calls then cover the rules
// the script cannot reach.
public class ControlFieldsCheck : SceneCheck
{
    public Material atlas;
    public TextInputField field;
    public PopupPanel menu;
    public StateButton item;
    public DraggablePanel dragged;

    UIManager manager;
    List<string> changes = new List<string>();
    List<string> commits = new List<string>();
    List<string> menuEvents = new List<string>();
    List<int> dragTransitions = new List<int>();
    int invokedCommits;
    int menuEnters, menuExits;

    public void Committed()
    {
        ++invokedCommits;
    }

    void OnChanged(IUIObject o)
    {
        changes.Add(((TextInputField)o).text);
    }

    void OnCommit(IKeyFocusable f)
    {
        commits.Add(f.CurrentText);
    }

    void OnMenuPointer(ref POINTER_INFO ptr)
    {
        if (ptr.eventKind != POINTER_INFO.EventKind.IDLE)
            menuEvents.Add(ptr.eventKind + " " + menu.panelState);
    }

    // Completion handlers count the starts: the transitions here are empty
    // and complete as they start.
    static void Count(DraggablePanel p, List<int> into)
    {
        for (int i = 4; i < 9; ++i)
        {
            int index = i;
            p.GetTransition(i).AddCompletionHandler(t => into.Add(index));
        }
    }

    IEnumerator At(int f)
    {
        while (frame < f)
            yield return null;
    }

    static POINTER_INFO Record(POINTER_INFO.EventKind kind, Vector3 from, Vector3 to)
    {
        POINTER_INFO ptr = new POINTER_INFO();
        ptr.kind = POINTER_INFO.PointerKind.KIND_MOUSE;
        ptr.eventKind = kind;
        ptr.lastRay = new Ray(from + new Vector3(0f, 0f, -10f), Vector3.forward);
        ptr.currentRay = new Ray(to + new Vector3(0f, 0f, -10f), Vector3.forward);
        ptr.rayLength = float.PositiveInfinity;
        ptr.moveDelta = to - from;
        return ptr;
    }

    protected override IEnumerator Run()
    {
        // Every level object has started after a frame.
        yield return null;
        manager = UIManager.Instance;
        // The field names this check as its commit target and the check
        // names the field: the level holds the cycle.
        Check(field != null, "the level names the field");
        field.AddChangeHandler(OnChanged);
        field.SetCommitHandler(OnCommit);
        menu.AddPointerHandler(OnMenuPointer);
        menu.GetTransition(0).AddCompletionHandler(t => ++menuEnters);
        menu.GetTransition(2).AddCompletionHandler(t => ++menuExits);
        Count(dragged, dragTransitions);

        // Placed by the level: the serialized settings arrive.
        CheckEqual(12L, field.charLimit, "the level sets the field's limit");
        Check(field.commitScript == this && field.commitMethodName == "Committed", "and its commit target");
        Check(field.textObject != null, "the field made its text object");
        Check(field.caretSprite != null && field.caretSprite.IsHidden, "and a hidden caret");
        CheckEqual(new Vector3(-1.4f, 0.15f, 0f), field.textObject.transform.localPosition, 1e-5f, "the text starts at the box's upper left");
        CheckEqual(0.1f - 1.5f, field.boxTopLeft.x, 1e-6f, "box left");
        CheckEqual(1.5f - 0.1f, field.boxBottomRight.x, 1e-6f, "box right");
        CheckEqual(0.25f - 0.1f, field.boxTopLeft.y, 1e-6f, "box top");
        CheckEqual(-0.25f + 0.1f, field.boxBottomRight.y, 1e-6f, "box bottom");
        CheckEqual(2.8f, field.textBoxWorld.width, 1e-5f, "the world text box");
        Check(field.caretSprite.transform.parent == field.transform && field.caretSprite.name == "Name field" + KitTexts.CaretSuffix,
              "the caret is the field's child");
        CheckEqual(1L, menu.panelState, "the pop-up starts dismissed");
        Check(menu.Children.Count == 1 && ReferenceEquals(menu.Children[0], item), "the pop-up owns its item");

        // A tap on the field gives it the focus: the caret shows.
        yield return StartCoroutine(At(12));
        Check(ReferenceEquals(manager.KeyFocus, field) && field.focused, "the tapped field has the focus");
        Check(manager.onScreenKeyboard != null, "a keyboard is open");
        Check(!manager.keyboardRequest.allowNewlines, "the keyboard is asked for single-line entry");
        Check(!field.caretSprite.IsHidden, "the caret shows");

        // Thirteen characters typed: twelve are kept and the keyboard gets
        // them back; the next poll settles on them (a change).
        yield return StartCoroutine(At(17));
        CheckEqual("héllo wörld!", field.text, "cut at the limit");
        CheckEqual("héllo wörld!", manager.onScreenKeyboard != null ? manager.onScreenKeyboard.text : "(closed)", "the keyboard shows the cut text");
        CheckEqual(12L, field.caretIndex, "the caret follows the typing to the end, within the limit");
        Check(field.caretSprite.transform.localPosition.x > field.textHome.x + 0.5f, "drawn after the text");
        CheckEqual(1L, changes.Count, "only the settled text is a change");

        // Backspace, then Return: one commit of the edited text.
        yield return StartCoroutine(At(21));
        CheckEqual("héllo wörld", field.text, "backspace");
        CheckEqual(11L, field.caretIndex, "the caret comes back with it");
        yield return StartCoroutine(At(26));
        // The settled cut text, the backspace, and the text applied when
        // the keyboard is done.
        CheckEqual("héllo wörld!|héllo wörld|héllo wörld", string.Join("|", changes.ToArray()), "the changes");
        CheckEqual(1L, commits.Count, "Return commits once");
        if (commits.Count == 1)
            CheckEqual("héllo wörld", commits[0], "the committed text");
        CheckEqual(1L, invokedCommits, "and invokes the commit method once");
        Check(manager.KeyFocus == null && !field.focused && field.caretSprite.IsHidden, "the focus is gone with the caret");
        Check(manager.onScreenKeyboard == null, "the keyboard is closed");

        // The pop-up: the tap brings it in (its press did nothing); a tap on
        // its item leaves it shown; a press on empty space dismisses it.
        yield return StartCoroutine(At(33));
        CheckEqual(0L, menu.panelState, "the tapped pop-up is shown");
        CheckEqual(1L, menuEnters, "its bring-in transition started once");
        CheckEqual("DOWN 1", menuEvents.Count > 0 ? menuEvents[0] : "(none)", "the press alone did nothing");
        Check(manager.pointerListeners != null, "it watches presses outside it");
        yield return StartCoroutine(At(39));
        CheckEqual(0L, menu.panelState, "a tap on its own item leaves it shown");
        CheckEqual(1L, menuEnters, "and starts nothing");
        yield return StartCoroutine(At(45));
        CheckEqual(1L, menu.panelState, "a press on empty space dismisses it");
        CheckEqual(1L, menuExits, "its exit transition started once");
        Check(manager.pointerListeners == null, "and it stopped watching");

        // The draggable panel follows a 40-point drag.
        yield return StartCoroutine(At(56));
        CheckEqual(new Vector3(1.8f, -0.6f, 0f), dragged.transform.position, 1e-4f, "dragged by 40 points");
        CheckEqual(2L, dragged.DragState, "dragging");
        CheckEqual("8", string.Join(",", dragTransitions.ConvertAll(i => i.ToString()).ToArray()), "the drag transition played once");

        yield return StartCoroutine(TypedText());
        yield return StartCoroutine(FieldRules());
        yield return StartCoroutine(PopupRules());
        yield return StartCoroutine(DragRules());
        yield return StartCoroutine(NoManager());
    }

    // What scripts read as the frame's typed characters, frame by frame.
    List<string> typedStrings = new List<string>();
    bool pollTyped;

    void Update()
    {
        string typed = Input.inputString;
        if (!string.IsNullOrEmpty(typed))
            typedStrings.Add(typed.Replace("\b", "<bs>"));
        if (pollTyped && manager != null)
            manager.PollTypedText();
    }

    // The typed-text path of the keyboard focus, end to end: the input
    // script's text lines and backspaces reach Input.inputString in their
    // frames, and the kit's poll of it edits the focused field at its caret.
    // (The on-screen keyboard the focus opens is put away, so that only the
    // typed characters edit the field.)
    IEnumerator TypedText()
    {
        field.Text = "ab";
        manager.KeyFocus = field;
        Check(manager.onScreenKeyboard != null, "the focus opens a keyboard");
        manager.onScreenKeyboard.active = false;
        manager.onScreenKeyboard = null;
        manager.CaretIndex = 1;
        pollTyped = true;
        yield return StartCoroutine(At(65));
        pollTyped = false;
        CheckEqual("héllo wörld!!|<bs>|xy|<bs>", string.Join("|", typedStrings.ToArray()), "the typed characters of each frame, backspace as character 8");
        CheckEqual("axb", field.text, "typed at the caret, the backspace taking the character before it");
        CheckEqual(2L, (long)manager.CaretIndex, "the caret after what was typed");
        manager.KeyFocus = null;
    }

    TextInputField NewField(string name, float y, float w)
    {
        GameObject go = new GameObject(name);
        go.active = false;
        go.transform.position = new Vector3(0f, y, 0f);
        go.AddComponent(typeof(MeshFilter));
        go.AddComponent(KitTexts.MeshRendererType);
        go.renderer.sharedMaterial = atlas;
        TextInputField f = (TextInputField)go.AddComponent(typeof(TextInputField));
        f.width = w;
        f.height = 0.5f;
        f.textInset = new Vector2(0.1f, 0.1f);
        go.active = true;
        return f;
    }

    IEnumerator FieldRules()
    {
        TextInputField limited = NewField("Limited", 20f, 3f);
        TextInputField wide = NewField("Scrolling", 22f, 1f);
        TextInputField lines = NewField("Lines", 24f, 1f);
        lines.multiLineText = true;
        yield return null;
        yield return null;
        List<string> limitedChanges = new List<string>();
        int limitedCommits = 0;
        limited.AddChangeHandler(o => limitedChanges.Add(((TextInputField)o).text));
        limited.SetCommitHandler(f => ++limitedCommits);

        // The limit cuts a longer text, clamps the caret and calls no handler.
        limited.charLimit = 5;
        manager.KeyFocus = limited;
        int insertion = 7;
        string back = limited.ApplyTypedText("abcdefg", ref insertion);
        CheckEqual("abcde", back, "seven characters on a limit of 5 keep five");
        CheckEqual(5L, limited.caretIndex, "the caret is clamped to the limit");
        CheckEqual(7L, insertion, "the insertion argument is not written back");
        CheckEqual(0L, limitedChanges.Count, "a cut text calls no change handler");
        CheckEqual(0L, limitedCommits, "nor commits while focused");

        // A line break ends single-line editing: removed, the focus
        // cleared, the caret gone, one commit.
        limited.charLimit = 0;
        insertion = 2;
        back = limited.ApplyTypedText("ab\nc", ref insertion);
        CheckEqual("abc", back, "the line feed is removed");
        Check(manager.KeyFocus == null && !limited.focused && limited.caretSprite.IsHidden, "the focus and the caret are gone");
        CheckEqual(1L, limitedCommits, "one commit");
        manager.KeyFocus = limited;
        back = limited.ApplyTypedText("a\nb\nc\r\rd", ref insertion);
        CheckEqual("ab\nc\rd", back, "only the first line feed and the first carriage return go");
        CheckEqual(2L, limitedCommits, "a second commit");

        // A disabled field refuses the focus.
        limited.InputEnabled = false;
        Check(!limited.AcceptsFocus() && !limited.focused, "a disabled field refuses the focus");
        limited.InputEnabled = true;

        // Hiding and showing an unfocused field keeps its caret hidden.
        limited.Hide(true);
        limited.Hide(false);
        Check(limited.caretSprite.IsHidden, "Hide(false) unfocused keeps the caret hidden");

        // A copy of the state alone: caret and text, not the limit.
        limited.charLimit = 9;
        limited.caretIndex = 2;
        TextInputField copy = NewField("Copy", 26f, 3f);
        yield return null;
        copy.CopyFrom((SpriteRoot)limited, COPY_PART.STATE);
        CheckEqual(2L, copy.caretIndex, "STATE copies the caret");
        CheckEqual(limited.text, copy.text, "and the text");
        CheckEqual(0L, copy.charLimit, "but not the limit");

        // Caret points: before a character at its left edge, past the end
        // after the last one.
        SpriteText st = limited.textObject;
        st.Text = "ab";
        float left = limited.transform.InverseTransformPoint(st.GetCaretPoint(0)).x;
        float mid = limited.transform.InverseTransformPoint(st.GetCaretPoint(1)).x;
        float end = limited.transform.InverseTransformPoint(st.GetCaretPoint(2)).x;
        CheckEqual(limited.textHome.x, left, 1e-5f, "before the first character: the text's left edge");
        CheckEqual(st.GetInsertionPointPos(0).x, st.GetCaretPoint(1).x, 1e-6f, "before the second: after the first");
        Check(end > mid && mid > left, "past the end: after the last");

        // A single line scrolls so that the caret stands on the field's
        // centre, and back no further right than its home.
        manager.KeyFocus = wide;
        insertion = 12;
        wide.ApplyTypedText("abcdefghijkl", ref insertion);
        Vector3 caret = wide.caretSprite.transform.localPosition;
        CheckEqual(0f, caret.x, 0.02f, "the caret scrolled to the centre");
        Check(wide.textObject.transform.localPosition.x < wide.textHome.x, "the text moved left");
        wide.caretIndex = 0;
        wide.PlaceCaret(true);
        CheckEqual(wide.textHome.x, wide.textObject.transform.localPosition.x, 1e-6f, "back at the start the text is home, not right of it");
        manager.KeyFocus = null;

        // Several lines keep their breaks (the keyboard still gets a
        // single-line request); a caret a line above the box scrolls the
        // text down by one line spacing.
        KEYBOARD_INFO info = new KEYBOARD_INFO();
        info.allowNewlines = true;
        lines.OpenTextRequest(ref info);
        Check(!info.allowNewlines, "a multi-line field asks for single-line entry");
        manager.KeyFocus = lines;
        insertion = 0;
        CheckEqual("a\nb\nc\nd", lines.ApplyTypedText("a\nb\nc\nd", ref insertion), "a multi-line field keeps its breaks");
        Check(ReferenceEquals(manager.KeyFocus, lines), "and its focus");
        Transform lt = lines.textObject.transform;
        lt.localPosition = lines.textHome + Vector3.up * lines.textObject.LineSpacingWorld;
        lines.caretIndex = 0;
        lines.PlaceCaret(true);
        CheckEqual(lines.textHome.y, lt.localPosition.y, 1e-5f, "one line down");
        manager.KeyFocus = null;

        // A moved field re-clips on its next text; an unmoved one keeps its box.
        Vector3 before = copy.textBoxWorld.topLeft;
        copy.Text = "x";
        CheckEqual(before, copy.textBoxWorld.topLeft, "unmoved: the same box");
        copy.transform.position += new Vector3(1f, 0f, 0f);
        CheckEqual(before, copy.textBoxWorld.topLeft, "moved: nothing until a text comes");
        copy.Text = "y";
        CheckEqual(before + new Vector3(1f, 0f, 0f), copy.textBoxWorld.topLeft, 1e-5f, "moved: the box follows the next text");
    }

    IEnumerator PopupRules()
    {
        GameObject host = new GameObject("Host");
        host.transform.position = new Vector3(0f, 30f, 0f);
        RecordingPanel recorder = (RecordingPanel)host.AddComponent(typeof(RecordingPanel));
        PopupPanel p = PopupPanel.Create("Loose", new Vector3(0f, 30f, 0f));
        p.transform.parent = host.transform;
        BoxCollider box = (BoxCollider)p.gameObject.AddComponent(typeof(BoxCollider));
        box.size = new Vector3(1f, 1f, 0f);
        box.isTrigger = true;
        yield return null;
        Check(ReferenceEquals(p.OwnerContainer, recorder), "the pop-up sits in its container");
        int enters = 0, exits = 0;
        p.GetTransition(0).AddCompletionHandler(t => ++enters);
        p.GetTransition(2).AddCompletionHandler(t => ++exits);
        p.ResetPanelState();
        CheckEqual(1L, p.panelState, "reset to its initial state");

        // actOnTap off: the press brings it in, the same press's tap is
        // ignored (without that a toggling panel would close again).
        p.actOnTap = false;
        p.pressBringsIn = false;
        POINTER_INFO press = Record(POINTER_INFO.EventKind.DOWN, new Vector3(0f, 30f, 0f), new Vector3(0f, 30f, 0f));
        press.pressSerial = 1000;
        p.HandlePointer(press);
        CheckEqual(0L, p.panelState, "the press toggles it in");
        press.eventKind = POINTER_INFO.EventKind.CLICK;
        p.HandlePointer(press);
        CheckEqual(0L, p.panelState, "its tap is ignored");
        CheckEqual(1L, enters, "one bring-in");

        // Mode requests go through the state logic.
        p.StartTransition(3);
        CheckEqual(1L, p.panelState, "StartTransition(3) on a shown panel dismisses it");
        Check(p.CurrentTransition == p.GetTransition(2), "by exit forward");
        p.StartTransition(1);
        Check(p.CurrentTransition == p.GetTransition(0), "StartTransition(1) on a dismissed panel enters forward");
        int startedEnters = enters;
        p.StartTransition(0);
        CheckEqual(startedEnters, enters, "a request for the state it is in starts nothing");

        // A ray press registers the watch with the ray listeners.
        p.SetPanelState(1);
        Check(manager.pointerListeners == null, "dismissed: no pointer watch");
        press = Record(POINTER_INFO.EventKind.DOWN, new Vector3(0f, 30f, 0f), new Vector3(0f, 30f, 0f));
        press.kind = POINTER_INFO.PointerKind.KIND_RAY;
        press.pressSerial = 1001;
        p.HandlePointer(press);
        Check(p.panelState == 0 && manager.rayPointerListeners != null && manager.pointerListeners == null,
              "a ray press watches with the ray listeners");
        p.SetPanelState(1);
        Check(manager.rayPointerListeners == null, "and stops watching there");

        // A control passing up a leave while the pointer is still over the
        // panel reaches the container as a hover; off the panel as it came.
        recorder.received.Clear();
        POINTER_INFO leave = Record(POINTER_INFO.EventKind.LEAVE, new Vector3(0f, 30f, 0f), new Vector3(0.2f, 30f, 0f));
        leave.forwardedByChild = true;
        p.HandlePointer(leave);
        leave = Record(POINTER_INFO.EventKind.UP_OUTSIDE, new Vector3(0f, 30f, 0f), new Vector3(3f, 30f, 0f));
        p.HandlePointer(leave);
        CheckEqual("HOVER forwarded,UP_OUTSIDE forwarded", string.Join(",", recorder.received.ToArray()), "what the container got");

        // A press on a control elsewhere dismisses a panel that watches for
        // foreign presses; a press on its own child does not.
        p.dismissOnMiss = false;
        p.dismissOnForeignPress = true;
        p.SetPanelState(0);
        POINTER_INFO outside = new POINTER_INFO();
        outside.eventKind = POINTER_INFO.EventKind.DOWN;
        outside.currentTarget = recorder;
        p.WatchOutsidePress(outside);
        CheckEqual(1L, p.panelState, "a foreign press dismisses");
        p.SetPanelState(0);
        GameObject childGo = new GameObject("Child button");
        childGo.transform.parent = p.transform;
        StateButton child = (StateButton)childGo.AddComponent(typeof(StateButton));
        outside.currentTarget = child;
        p.WatchOutsidePress(outside);
        CheckEqual(0L, p.panelState, "a press on its own control does not");
        outside.currentTarget = null;
        p.WatchOutsidePress(outside);
        CheckEqual(1L, p.panelState, "nor does a press on nothing escape it");

        // A disabled panel neither reacts nor passes records on.
        recorder.received.Clear();
        p.InputEnabled = false;
        press.pressSerial = 1002;
        p.HandlePointer(press);
        Check(p.panelState == 1 && recorder.received.Count == 0, "a disabled pop-up does nothing");
        p.dismissOnForeignPress = false;
        Destroy(host);
    }

    IEnumerator DragRules()
    {
        GameObject go = new GameObject("Drag rules");
        go.transform.position = new Vector3(0f, 40f, 0f);
        BoxCollider box = (BoxCollider)go.AddComponent(typeof(BoxCollider));
        box.size = new Vector3(1f, 1f, 0f);
        box.isTrigger = true;
        DraggablePanel p = (DraggablePanel)go.AddComponent(typeof(DraggablePanel));
        p.dragEnabled = true;
        List<int> played = new List<int>();
        yield return null;
        Count(p, played);
        Vector3 at = new Vector3(0f, 40f, 0f);

        p.HandlePointer(Record(POINTER_INFO.EventKind.HOVER, at, at));
        p.HandlePointer(Record(POINTER_INFO.EventKind.HOVER, at, at));
        p.HandlePointer(Record(POINTER_INFO.EventKind.DRAG_MOVE, at, at + new Vector3(0.2f, 0f, 0f)));
        CheckEqual(new Vector3(0.2f, 40f, 0f), go.transform.position, 1e-5f, "a drag moves the panel by the ray step");
        p.HandlePointer(Record(POINTER_INFO.EventKind.LEAVE, at, new Vector3(5f, 40f, 0f)));
        p.HandlePointer(Record(POINTER_INFO.EventKind.HOVER, at, at));
        p.HandlePointer(Record(POINTER_INFO.EventKind.LEAVE, at, new Vector3(5f, 40f, 0f)));
        CheckEqual("6,8,5,6,4", string.Join(",", played.ConvertAll(i => i.ToString()).ToArray()),
                   "hover, drag, leave, hover, leave: the transitions played");

        // A child's drag, a drag without movement and a leave over the
        // panel change nothing.
        played.Clear();
        POINTER_INFO forwarded = Record(POINTER_INFO.EventKind.DRAG_MOVE, at, at + new Vector3(1f, 0f, 0f));
        forwarded.forwardedByChild = true;
        p.HandlePointer(forwarded);
        p.HandlePointer(Record(POINTER_INFO.EventKind.DRAG_MOVE, at, at));
        CheckEqual(new Vector3(0.2f, 40f, 0f), go.transform.position, 1e-5f, "a child's or a zero drag does not move it");
        CheckEqual(0L, played.Count, "nor change its state");

        // Rotated and scaled, the panel still moves by the world step.
        go.transform.rotation = Quaternion.Euler(0f, 0f, 90f);
        go.transform.localScale = new Vector3(2f, 2f, 2f);
        Vector3 start = go.transform.position;
        p.HandlePointer(Record(POINTER_INFO.EventKind.DRAG_MOVE, start, start + new Vector3(2f, 0f, 0f)));
        CheckEqual(start + new Vector3(2f, 0f, 0f), go.transform.position, 1e-4f, "rotated and scaled: moved by (2, 0, 0)");

        // A ray along the panel's plane meets it nowhere: no jump.
        start = go.transform.position;
        POINTER_INFO along = Record(POINTER_INFO.EventKind.DRAG_MOVE, start, start);
        along.currentRay = new Ray(start + new Vector3(-5f, 0f, 0f), Vector3.right);
        along.moveDelta = new Vector3(3f, 0f, 0f);
        p.HandlePointer(along);
        CheckEqual(start, go.transform.position, "a ray missing the plane moves nothing");

        // Disabled: no reaction.
        played.Clear();
        p.InputEnabled = false;
        p.HandlePointer(Record(POINTER_INFO.EventKind.LEAVE, at, new Vector3(50f, 40f, 0f)));
        CheckEqual(0L, played.Count, "a disabled panel does not react");
        Destroy(go);
    }

    // Without an input manager a pop-up that should watch outside presses
    // says so once and works on.
    IEnumerator NoManager()
    {
        PopupPanel p = PopupPanel.Create("Unwatched", new Vector3(0f, 50f, 0f));
        Destroy(manager.gameObject);
        yield return null;
        ExpectLog(LogType.Error, "should watch presses outside it, but the scene has no UIManager");
        p.SetPanelState(1);
        p.SetPanelState(0);
        p.SetPanelState(1);
        CheckEqual(1L, p.panelState, "the state still changes");
    }
}
