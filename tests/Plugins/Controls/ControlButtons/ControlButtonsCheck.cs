using System.Collections;
using VexelEngine;

// The state button under scripted mouse input and synthetic pointer
// records; the sprite control base's collider, text and copying.
public class ControlButtonsCheck : SceneCheck
{
    RecordingButton press;
    RecordingButton layered;
    LayerSprite layer;
    int fired;
    int changes;

    public void Fired()
    {
        ++fired;
    }

    void OnChanged(IUIObject o)
    {
        ++changes;
    }

    static T Make<T>(string name, float x, float y) where T : Component
    {
        GameObject go = new GameObject(name);
        go.transform.position = new Vector3(x, y, 0f);
        return (T)go.AddComponent(typeof(T));
    }

    public Material atlas;

    // Cell c of row r (from the top) of the sprite atlas's 4 x 4 grid.
    static SpriteAnimationClip Cell(string name, int c, int r)
    {
        SpriteAnimationClip clip = new SpriteAnimationClip(name);
        SpriteFrameData frame = new SpriteFrameData();
        frame.uvs = new Rect(c * 0.25f, 1f - (r + 1) * 0.25f, 0.25f, 0.25f);
        clip.frames = new SpriteFrameData[] { frame };
        return clip;
    }

    // A button drawn from the atlas: red normal, orange over, yellow
    // pressed, grey disabled.
    RecordingButton Drawn(string name, float x, float y, float size)
    {
        GameObject go = new GameObject(name);
        go.active = false;
        go.transform.position = new Vector3(x, y, 0f);
        go.AddComponent(typeof(MeshFilter));
        go.AddComponent(KitTexts.MeshRendererType);
        go.renderer.sharedMaterial = atlas;
        RecordingButton b = (RecordingButton)go.AddComponent(typeof(RecordingButton));
        b.stateClips = new SpriteAnimationClip[]
        {
            Cell(KitTexts.ButtonStateNames[0], 0, 0), Cell(KitTexts.ButtonStateNames[1], 1, 0),
            Cell(KitTexts.ButtonStateNames[2], 2, 0), Cell(KitTexts.ButtonStateNames[3], 3, 2)
        };
        b.width = b.height = size;
        go.active = true;
        return b;
    }

    void Awake()
    {
        press = Drawn("Press", 0f, 0f, 1f);
        press.invokeTarget = this;
        press.invokeMethod = "Fired";
        press.AddChangeHandler(OnChanged);
        layer = Make<LayerSprite>("Layer", 3f, 3f);
        layered = Drawn("Layered", -1.6f, 1f, 0.5f);
        layered.layerSprites = new SpriteRoot[] { layer, null };
        ExpectLog(LogType.Error, "has a missing layer sprite");
    }

    static void Send(IUIObject target, POINTER_INFO.EventKind kind, POINTER_INFO.PointerKind pointer)
    {
        POINTER_INFO ptr = new POINTER_INFO();
        ptr.eventKind = kind;
        ptr.kind = pointer;
        target.HandlePointer(ptr);
    }

    IEnumerator Until(int f)
    {
        while (frame < f)
            yield return null;
    }

    protected override IEnumerator Run()
    {
        yield return null;
        press.SetSize(1f, 1f);
        layered.Text = "Layered";
        Check(press.collider is BoxCollider, "a button without collider gets a box");
        CheckEqual(new Vector3(1f, 1f, 0f), ((BoxCollider)press.collider).size, "fitted to the quad");
        Check(press.collider.isTrigger, "as a trigger");

        // Scripted mouse: press and release over it, then a drag released away.
        yield return StartCoroutine(Until(14));
        CheckEqual("2,1", press.States(), "a mouse press and release over the button: Active, Over");
        CheckEqual(1L, (long)changes, "it fired");
        yield return StartCoroutine(Until(22));
        CheckEqual("2,0", press.States(), "released away: Active, Normal");
        CheckEqual(1L, (long)changes, "without firing");
        CheckEqual(1L, (long)fired, "the invoked method ran once");

        // Pressed, then its object deactivated (its screen closed) before the
        // release: the release does nothing.
        yield return StartCoroutine(Until(26));
        Check(press.GetControlState() == StateButton.ControlState.Active, "pressed a third time");
        press.gameObject.active = false;
        yield return StartCoroutine(Until(30));
        CheckEqual(1L, (long)changes, "a release after the deactivation does not fire");
        CheckEqual(1L, (long)fired, "nor run the invoked method");
        press.gameObject.active = true;
        press.SetControlState(StateButton.ControlState.Normal);
        press.States();

        Synthetic();
        yield return StartCoroutine(Queued());
        Layers();
        Base();
        Copying();
    }

    void Synthetic()
    {
        int before = changes;
        Send(press, POINTER_INFO.EventKind.DOWN, POINTER_INFO.PointerKind.KIND_TOUCH);
        Send(press, POINTER_INFO.EventKind.CLICK, POINTER_INFO.PointerKind.KIND_TOUCH);
        CheckEqual("2,0", press.States(), "a touch tap: Active, Normal");
        CheckEqual((long)before + 1, (long)changes, "and fires");

        Send(press, POINTER_INFO.EventKind.HOVER, POINTER_INFO.PointerKind.KIND_MOUSE);
        Send(press, POINTER_INFO.EventKind.HOVER, POINTER_INFO.PointerKind.KIND_MOUSE);
        Send(press, POINTER_INFO.EventKind.LEAVE, POINTER_INFO.PointerKind.KIND_MOUSE);
        CheckEqual("1,0", press.States(), "hover then leave");

        before = changes;
        press.repeatWhileActive = true;
        Send(press, POINTER_INFO.EventKind.DOWN, POINTER_INFO.PointerKind.KIND_TOUCH);
        Send(press, POINTER_INFO.EventKind.DRAG_MOVE, POINTER_INFO.PointerKind.KIND_TOUCH);
        Send(press, POINTER_INFO.EventKind.DRAG_MOVE, POINTER_INFO.PointerKind.KIND_TOUCH);
        Send(press, POINTER_INFO.EventKind.CLICK, POINTER_INFO.PointerKind.KIND_TOUCH);
        press.repeatWhileActive = false;
        CheckEqual((long)before + 3, (long)changes, "repeatWhileActive fires on every event in Active");
        press.States();

        press.SetControlState(StateButton.ControlState.Active);
        press.SetControlState(StateButton.ControlState.Normal);
        Check(ReferenceEquals(press.currentTransition, press.TransitionsOf(0).transitions[1]), "Active to Normal: index 1 of Normal's list");
        press.SetControlState(StateButton.ControlState.Disabled);
        press.SetControlState(StateButton.ControlState.Over);
        Check(ReferenceEquals(press.currentTransition, press.TransitionsOf(1).transitions[0]), "Disabled to Over: index 0 of Over's list");
        LumoTransition same = press.currentTransition;
        press.States();
        press.SetControlState(StateButton.ControlState.Over);
        Check(ReferenceEquals(same, press.currentTransition) && press.States() == "", "the same state again changes nothing");
        CheckEqual(KitTexts.ButtonFromStateNames[0], press.currentTransition.name, "transitions are named after the state they come from");

        press.InputEnabled = false;
        CheckEqual("3", press.States(), "disabling shows state 3");
        Send(press, POINTER_INFO.EventKind.DOWN, POINTER_INFO.PointerKind.KIND_TOUCH);
        CheckEqual("", press.States(), "a disabled button ignores the pointer");
        press.InputEnabled = true;
        CheckEqual("0", press.States(), "enabling shows state 0");

        // A method name that is missing: the button only runs its handlers.
        press.invokeMethod = null;
        before = changes;
        Send(press, POINTER_INFO.EventKind.CLICK, POINTER_INFO.PointerKind.KIND_TOUCH);
        CheckEqual((long)before + 1, (long)changes, "no method name: the handlers still run");
        press.invokeMethod = "Fired";
        press.States();
    }

    IEnumerator Queued()
    {
        press.finishActiveTransition = true;
        LumoTransition intoActive = press.TransitionsOf(2).transitions[0];
        TransitionElementSettings grow = intoActive.AddElement(ANIM_TYPE.Scale);
        grow.vector1 = Vector3.one;
        grow.duration = 0.2f;
        Send(press, POINTER_INFO.EventKind.DOWN, POINTER_INFO.PointerKind.KIND_TOUCH);
        Check(ReferenceEquals(press.currentTransition, intoActive), "pressed: the Active transition runs");
        Send(press, POINTER_INFO.EventKind.CLICK, POINTER_INFO.PointerKind.KIND_TOUCH);
        Check(ReferenceEquals(press.currentTransition, intoActive), "released: its transition waits for the Active one");
        while (intoActive.RunningCount > 0)
            yield return null;
        Check(ReferenceEquals(press.currentTransition, press.TransitionsOf(0).transitions[1]), "then the queued one starts");

        // Mended: behind an Active transition that already completed, the
        // queued one starts at once.
        press.SetControlState(StateButton.ControlState.Over);
        Send(press, POINTER_INFO.EventKind.DOWN, POINTER_INFO.PointerKind.KIND_TOUCH);
        Check(ReferenceEquals(press.currentTransition, press.TransitionsOf(2).transitions[1]), "from Over: Active index 1, done at once");
        Send(press, POINTER_INFO.EventKind.CLICK, POINTER_INFO.PointerKind.KIND_TOUCH);
        Check(ReferenceEquals(press.currentTransition, press.TransitionsOf(0).transitions[1]), "the queued transition started at once");
        press.finishActiveTransition = false;
        press.States();
    }

    void Layers()
    {
        Check(!layer.IsHidden, "a layer with a Normal animation shows in Normal");
        layered.SetControlState(StateButton.ControlState.Over);
        Check(layer.IsHidden, "a layer without an Over animation is hidden in Over");
        layered.SetControlState(StateButton.ControlState.Active);
        Check(!layer.IsHidden, "and shown again in Active");
        CheckEqual(1L, (long)layer.GetStateIndex(KitTexts.ButtonLayerNames[2]), "on its Active animation");
        LumoTransition t = layered.TransitionsOf(2).transitions[0];
        CheckEqual(1L, (long)t.ExtraTargets.Count, "the layer is an extra target of the transitions into states it has");
        CheckEqual(0L, (long)layered.TransitionsOf(1).transitions[0].ExtraTargets.Count, "and of no transition into Over");
    }

    void Base()
    {
        BoxCollider box = (BoxCollider)press.collider;
        press.Hide(true);
        CheckEqual(Vector3.zero, box.size, "hiding zeroes the box");
        press.Hide(true);
        press.Hide(false);
        CheckEqual(new Vector3(1f, 1f, 0f), box.size, "hiding twice and showing once restores the first size");

        GameObject owned = new GameObject("Owned");
        BoxCollider own = (BoxCollider)owned.AddComponent(typeof(BoxCollider));
        own.size = new Vector3(3f, 3f, 0f);
        StateButton ob = (StateButton)owned.AddComponent(typeof(StateButton));
        ob.SetSize(1f, 1f);
        ob.TextInCollider = true;
        CheckEqual(new Vector3(3f, 3f, 0f), own.size, "a collider the object had is kept");

        press.Text = "";
        Check(press.textObject == null, "an empty text makes no text object");
        press.TextInCollider = true;
        press.Text = "A much wider caption";
        Check(press.textObject != null, "a text makes the text object");
        CheckEqual(KitTexts.ControlTextName, press.textObject.name, "named as the kit names it");
        Check(press.textObject.transform.parent == press.transform, "as a child of the button");
        Check(box.size.x > 1.5f, "textInCollider widens the box to the text");
        press.TextInCollider = false;
        CheckEqual(1f, box.size.x, 1e-5f, "and back without it");

        UIManager ui = UIManager.Instance;
        TextAsset font = ui.controlFont;
        ui.controlFont = null;
        ExpectLog(LogType.Warning, "no default font");
        StateButton nf = Make<StateButton>("No font", 0f, -3f);
        nf.Text = "X";
        Check(nf.textObject == null, "no font: no text object");
        ui.controlFont = font;
        nf.Text = "X";
        Check(nf.textObject != null, "a later text tries again");
    }

    void Copying()
    {
        StateButton src = Make<StateButton>("Source", -3f, 0f);
        StateButton dst = Make<StateButton>("Target", -3f, 2f);
        object data = new object();
        src.userData = data;
        dst.SetControlState(StateButton.ControlState.Over);
        LumoTransition dstCurrent = dst.currentTransition;
        dst.CopyFrom((SpriteRoot)src, COPY_PART.USER_DATA);
        Check(ReferenceEquals(data, dst.userData), "USER_DATA copies the user data");
        Check(dst.GetControlState() == StateButton.ControlState.Over && ReferenceEquals(dstCurrent, dst.currentTransition),
              "and nothing else: no state, no restart");

        src.TransitionsOf(0).transitions[0].AddElement(ANIM_TYPE.Scale);
        dst.stateTransitions = new TransitionList[] { new TransitionList(new LumoTransition[] { new LumoTransition("x") }), new TransitionList() };
        dst.CopyFrom((SpriteRoot)src, COPY_PART.TRANSITIONS);
        CheckEqual(2L, (long)dst.stateTransitions.Length, "TRANSITIONS while playing keeps the target's lists");
        CheckEqual(1L, (long)dst.stateTransitions[0].transitions[0].elementTypes.Length, "and copies into them up to the shorter length");

        src.Text = "Copy me";
        dst.CopyFrom((IEditableControl)src, COPY_PART.ALL);
        int texts = 0;
        for (int i = 0; i < dst.transform.childCount; ++i)
            if (dst.transform.GetChild(i).name.StartsWith(KitTexts.ControlTextName))
                ++texts;
        CheckEqual(1L, (long)texts, "ALL makes exactly one text child");
        dst.Text = "Changed";
        CheckEqual("Changed", dst.textObject.text, "which the target's text then drives");
        CheckEqual("Copy me", src.textObject.text, "not the source's");

        GameObject a = new GameObject("Box source");
        BoxCollider ab = (BoxCollider)a.AddComponent(typeof(BoxCollider));
        ab.size = new Vector3(2f, 1f, 0f);
        ab.center = new Vector3(0.5f, 0f, 0f);
        StateButton boxSource = (StateButton)a.AddComponent(typeof(StateButton));
        GameObject b = new GameObject("Box target");
        BoxCollider bb = (BoxCollider)b.AddComponent(typeof(BoxCollider));
        StateButton boxTarget = (StateButton)b.AddComponent(typeof(StateButton));
        boxTarget.CopyFrom((SpriteRoot)boxSource, COPY_PART.SPRITE);
        CheckEqual(new Vector3(2f, 1f, 0f), bb.size, "box to box: the size");
        CheckEqual(new Vector3(0.5f, 0f, 0f), bb.center, "and the centre");

        GameObject s = new GameObject("Sphere source");
        s.AddComponent(typeof(SphereCollider));
        StateButton sphereSource = (StateButton)s.AddComponent(typeof(StateButton));
        Vector3 kept = bb.size;
        boxTarget.CopyFrom((SpriteRoot)sphereSource, COPY_PART.SPRITE);
        CheckEqual(kept, bb.size, "sphere to box: the box stays");
        Check(boxTarget.collider is BoxCollider, "and stays a box");
    }
}
