using System.Collections;
using VexelEngine;

// Toggle buttons (two and three states, the disabled look, invocation,
// copies) and the progress bar's fill.
public class ControlTogglesCheck : SceneCheck
{
    public Material atlas;
    ToggleButton two;
    ToggleButton three;
    ProgressBar bar;
    RadioButton[] radios = new RadioButton[3];
    RadioButton keyedA, keyedB;
    Slider slider;
    Slider dragged;
    System.Collections.Generic.List<float> draggedValues = new System.Collections.Generic.List<float>();
    int sliderChanges;
    System.Collections.Generic.List<string> radioChanges = new System.Collections.Generic.List<string>();
    int changes;
    int invoked;

    public void Invoked()
    {
        ++invoked;
    }

    void OnChanged(IUIObject o)
    {
        ++changes;
    }

    static SpriteAnimationClip Cell(string name, int c, int r)
    {
        SpriteAnimationClip clip = new SpriteAnimationClip(name);
        SpriteFrameData frame = new SpriteFrameData();
        frame.uvs = new Rect(c * 0.25f, 1f - (r + 1) * 0.25f, 0.25f, 0.25f);
        clip.frames = new SpriteFrameData[] { frame };
        return clip;
    }

    T Drawn<T>(string name, float x, float y, float w, float h) where T : SpriteControlBase
    {
        GameObject go = new GameObject(name);
        go.active = false;
        go.transform.position = new Vector3(x, y, 0f);
        go.AddComponent(typeof(MeshFilter));
        go.AddComponent(KitTexts.MeshRendererType);
        go.renderer.sharedMaterial = atlas;
        T c = (T)go.AddComponent(typeof(T));
        c.width = w;
        c.height = h;
        return c;
    }

    void Awake()
    {
        two = Drawn<ToggleButton>("Two", -1.5f, 0.8f, 0.8f, 0.8f);
        two.gameObject.active = true;
        three = Drawn<ToggleButton>("Three", 0f, 0.8f, 0.8f, 0.8f);
        three.stateClips = new SpriteAnimationClip[] { Cell("Off", 0, 0), Cell("On", 3, 0), Cell(KitTexts.ButtonStateNames[3], 3, 2) };
        three.stateTransitions = new TransitionList[]
        {
            new TransitionList(new LumoTransition[] { new LumoTransition("off") }),
            new TransitionList(new LumoTransition[] { new LumoTransition("on") }),
            new TransitionList(new LumoTransition[] { new LumoTransition("disabled") })
        };
        three.invokeTarget = this;
        three.invokeMethod = "Invoked";
        three.gameObject.active = true;
        bar = Drawn<ProgressBar>("Bar", 0f, -0.8f, 2f, 0.4f);
        bar.stateClips = new SpriteAnimationClip[] { Cell(KitTexts.ProgressClipNames[0], 2, 1), Cell(KitTexts.ProgressClipNames[1], 1, 3) };
        bar.gameObject.active = true;
        two.AddChangeHandler(OnChanged);
        three.AddChangeHandler(OnChanged);

        // Three radios under one parent, the first and the last set on at
        // start (the one whose Start runs last stays on).
        GameObject parent = new GameObject("Radios");
        parent.transform.position = new Vector3(1.8f, 0.8f, 0f);
        for (int i = 0; i < 3; ++i)
        {
            RadioButton r = Drawn<RadioButton>("Radio " + i, 1.5f + 0.35f * i, 0.8f, 0.3f, 0.3f);
            r.transform.parent = parent.transform;
            r.stateClips = new SpriteAnimationClip[] { Cell("On", 3, 0), Cell("Off", 0, 0), Cell(KitTexts.ButtonStateNames[3], 3, 2) };
            r.startValue = i != 1;
            r.invokeTarget = this;
            r.invokeMethod = "Invoked";
            r.gameObject.active = true;
            r.AddChangeHandler(OnRadioChanged);
            radios[i] = r;
        }
        keyedA = Drawn<RadioButton>("Keyed A", -2f, -1.3f, 0.3f, 0.3f);
        keyedA.groupByParent = false;
        keyedA.groupKey = 77;
        keyedA.gameObject.active = true;
        GameObject elsewhere = new GameObject("Elsewhere");
        keyedB = Drawn<RadioButton>("Keyed B", -1.5f, -1.3f, 0.3f, 0.3f);
        keyedB.transform.parent = elsewhere.transform;
        keyedB.groupByParent = false;
        keyedB.groupKey = 77;
        keyedB.gameObject.active = true;

        // A slider (out of the picture) drives the progress bar.
        slider = Drawn<Slider>("Slider", 0f, 10f, 10f, 2f);
        slider.anchor = SpriteRoot.ANCHOR.MIDDLE_CENTER;
        slider.knobEndInset = 1f;
        slider.knobSize = new Vector2(1f, 1f);
        slider.knobColliderScale = new Vector2(2f, 0.5f);
        slider.invokeTarget = this;
        slider.invokeMethod = "Invoked";
        slider.gameObject.active = true;
        slider.Value = 0.75f;
        slider.AddChangeHandler(OnSliderChanged);

        // The same slider at a fifth of the size in the picture, dragged by
        // the scripted mouse; it drives the progress bar too.
        dragged = Drawn<Slider>("Dragged slider", 0.9f, -1.3f, 10f, 2f);
        dragged.transform.localScale = new Vector3(0.2f, 0.2f, 0.2f);
        dragged.anchor = SpriteRoot.ANCHOR.MIDDLE_CENTER;
        dragged.knobEndInset = 1f;
        dragged.knobSize = new Vector2(1f, 1f);
        dragged.knobColliderScale = new Vector2(2f, 0.5f);
        dragged.stateClips = new SpriteAnimationClip[]
        {
            Cell(KitTexts.SliderClipNames[0], 1, 1), Cell(KitTexts.SliderClipNames[1], 0, 3), Cell(KitTexts.SliderClipNames[2], 2, 0),
            Cell(KitTexts.SliderClipNames[3], 2, 0), Cell(KitTexts.SliderClipNames[4], 0, 0)
        };
        dragged.gameObject.active = true;
        dragged.AddChangeHandler(OnDraggedChanged);
    }

    void OnDraggedChanged(IUIObject o)
    {
        draggedValues.Add(((Slider)o).Value);
        bar.Fraction = ((Slider)o).Value;
    }

    void Drag(POINTER_INFO.EventKind kind, float x)
    {
        POINTER_INFO ptr = new POINTER_INFO();
        ptr.kind = POINTER_INFO.PointerKind.KIND_MOUSE;
        ptr.eventKind = kind;
        ptr.currentRay = new Ray(new Vector3(x, 10f, -10f), Vector3.forward);
        slider.Knob.HandlePointer(ptr);
    }

    IEnumerator Sliding()
    {
        // The radios' last invocation lands first.
        yield return Frames(2);
        SliderKnob knob = slider.Knob;
        Check(knob != null, "the slider made its knob");
        CheckEqual(0.75f, slider.Value, "a value set before start-up is applied");
        CheckEqual(new Vector3(2f, 0f, -0.1f), knob.transform.localPosition, 1e-5f, "and places the knob");
        CheckEqual(new Vector3(-4f, 0f, -0.1f), knob.startPosition, "the knob starts at the bar's left end moved in by the inset");
        CheckEqual(8f, knob.travel, "and travels the width less both insets");
        BoxCollider box = (BoxCollider)knob.collider;
        CheckEqual(new Vector3(2f, 0.5f, 0.001f), box.size, 1e-5f, "the knob's box is scaled (2, 0.5)");
        knob.UpdateCollider();
        CheckEqual(new Vector3(2f, 0.5f, 0.001f), box.size, 1e-5f, "and stays so when refitted");

        sliderChanges = 0;
        slider.Value = 1.5f;
        CheckEqual(1f, slider.Value, "1.5 is stored as 1");
        slider.Value = 0f;
        CheckEqual(0L, (long)sliderChanges, "setting the value notifies nobody");
        // NaN passes a clamp: it is refused, the value and the knob stay.
        slider.Value = 0.5f;
        Vector3 placed = knob.transform.localPosition;
        ExpectLog(LogType.Error, "the value NaN is refused");
        slider.Value = float.NaN;
        CheckEqual(0.5f, slider.Value, "a NaN value is refused");
        CheckEqual(placed, knob.transform.localPosition, "and the knob stays");
        bar.Fraction = 0.5f;
        ExpectLog(LogType.Error, "the fraction NaN is refused");
        bar.Fraction = float.NaN;
        CheckEqual(0.5f, bar.Fraction, "a NaN fraction is refused");
        slider.Value = 0f;

        // A bar whose width is no finite number draws no corner of it: one
        // error naming the bar, and every vertex of it and its empty part
        // finite.
        float[] widths = { float.NaN, float.PositiveInfinity, float.NegativeInfinity };
        foreach (float w in widths)
        {
            string barName = "Bar of width " + w;
            ExpectLog(LogType.Error, "\"" + barName + "\": the size");
            ProgressBar hostile = Drawn<ProgressBar>(barName, 0f, -3f, w, 0.4f);
            hostile.gameObject.active = true;
            hostile.Fraction = 0.3f;
            int unsound = 0;
            foreach (SpriteRoot part in hostile.GetComponentsInChildren(typeof(SpriteRoot)))
                foreach (Vector3 v in part.GetVertices())
                    if (float.IsNaN(v.x) || float.IsInfinity(v.x) || float.IsNaN(v.y) || float.IsInfinity(v.y) || float.IsNaN(v.z) || float.IsInfinity(v.z))
                        ++unsound;
            CheckEqual(0L, (long)unsound, barName + ": no vertex is infinite or NaN");
        }

        invoked = 0;
        Drag(POINTER_INFO.EventKind.DOWN, -4f);
        CheckEqual(0L, (long)sliderChanges, "a press alone reports nothing");
        Drag(POINTER_INFO.EventKind.DRAG_MOVE, -2f);
        CheckEqual(0.25f, slider.Value, 1e-6f, "a drag of 2 of 8 gives 0.25");
        CheckEqual(1L, (long)sliderChanges, "and one change");
        CheckEqual(0.25f, bar.Fraction, 1e-6f, "which the handler hands to the progress bar");
        Drag(POINTER_INFO.EventKind.DRAG_MOVE, 12f);
        CheckEqual(1f, slider.Value, "past the end: exactly 1");
        Drag(POINTER_INFO.EventKind.DRAG_MOVE, 4.5f);
        Check(slider.Value < 1f, "back within half a knob width of the end it moves again");
        Drag(POINTER_INFO.EventKind.DRAG_MOVE, 30f);
        CheckEqual(1f, slider.Value, "and to the end again");
        CheckEqual(1f, bar.Fraction, "the bar full");
        yield return Frames(2);
        CheckEqual(4L, (long)invoked, "each drag step invoked the target");

        // Mended: a ray along the drag plane moves nothing.
        POINTER_INFO flat = new POINTER_INFO();
        flat.eventKind = POINTER_INFO.EventKind.DRAG_MOVE;
        flat.currentRay = new Ray(new Vector3(0f, 10f, -0.1f), Vector3.right);
        knob.HandlePointer(flat);
        CheckEqual(1f, slider.Value, "a drag ray parallel to the plane moves nothing");
    }

    void OnSliderChanged(IUIObject o)
    {
        ++sliderChanges;
        bar.Fraction = ((Slider)o).Value;
    }

    void OnRadioChanged(IUIObject o)
    {
        RadioButton r = (RadioButton)o;
        radioChanges.Add(r.name + (r.IsOn ? " on" : " off"));
    }

    string On()
    {
        string on = "";
        for (int i = 0; i < radios.Length; ++i)
            on += radios[i].IsOn ? "1" : "0";
        return on;
    }

    IEnumerator Radios()
    {
        CheckEqual("001", On(), "two radios on at start: the last started stays on");
        radioChanges.Clear();
        invoked = 0;
        Tap(radios[1]);
        CheckEqual("010", On(), "tapping the second turns the others off");
        CheckEqual("Radio 2 off,Radio 1 on", string.Join(",", radioChanges.ToArray()), "one change per changed button");
        radioChanges.Clear();
        Tap(radios[1]);
        CheckEqual(0L, (long)radioChanges.Count, "tapping it again changes nothing");
        yield return Frames(2);
        CheckEqual(2L, (long)invoked, "but invokes each time");
        Check(ReferenceEquals(ChoiceGroup.FindChosen(radios[1].transform.parent.gameObject), radios[1]), "the group's chosen one");

        radios[0].InputEnabled = false;
        CheckEqual(2L, (long)radios[0].lookState, "a disabled radio shows its third look");
        Tap(radios[0]);
        CheckEqual("010", On(), "and ignores taps");
        radios[0].InputEnabled = true;
        CheckEqual(1L, (long)radios[0].lookState, "enabled again it shows off");

        keyedA.IsOn = true;
        keyedB.IsOn = true;
        Check(!keyedA.IsOn && keyedB.IsOn, "one group key across parents makes one group");

        // Mended: a destroyed radio leaves its group.
        Destroy(radios[1].gameObject);
        yield return null;
        Check(ChoiceGroup.FindChosen(radios[0].transform.parent.gameObject) == null, "a destroyed radio is no group's choice");
        Tap(radios[0]);
        CheckEqual("Radio 0", ((Component)ChoiceGroup.FindChosen(radios[0].transform.parent.gameObject)).name, "the others switch on as before");
    }

    static void Tap(IUIObject target)
    {
        POINTER_INFO ptr = new POINTER_INFO();
        ptr.kind = POINTER_INFO.PointerKind.KIND_TOUCH;
        ptr.eventKind = POINTER_INFO.EventKind.DOWN;
        target.HandlePointer(ptr);
        ptr.eventKind = POINTER_INFO.EventKind.CLICK;
        target.HandlePointer(ptr);
    }

    protected override IEnumerator Run()
    {
        yield return Frames(2);
        Toggles();
        yield return Frames(2);
        // Invoked a frame later: four taps on CLICK, then one press on DOWN
        // (the disabled tap invoked nothing).
        CheckEqual(5L, (long)invoked, "each tap invokes on CLICK, and a press once invokeOnEvent is DOWN");
        Bar();
        yield return StartCoroutine(Radios());
        yield return StartCoroutine(Sliding());

        // Scripted mouse taps on the three-state toggle (input.txt).
        CheckEqual(1L, (long)three.ToggleState, "before the scripted taps");
        radioChanges.Clear();
        changes = 0;
        string seen = "";
        int last = three.ToggleState;
        while (frame < 55)
        {
            if (three.ToggleState != last || changes > seen.Length)
            {
                last = three.ToggleState;
                seen += last;
            }
            yield return null;
        }
        CheckEqual("010", seen, "three taps of the mouse: 0, 1, 0");
        CheckEqual(3L, (long)changes, "each reported");
        CheckEqual("Radio 0 off,Radio 2 on", string.Join(",", radioChanges.ToArray()), "a scripted tap on the third radio");

        // The scripted drag: half-way, past the end, back a little (less
        // than half the knob's box past the end): exactly 1, the bar full.
        while (frame < 70)
            yield return null;
        CheckEqual(0.5f, draggedValues.Count > 0 ? draggedValues[0] : -1f, 1e-4f, "the first step, 80 of 160 points: half-way");
        CheckEqual(4L, (long)draggedValues.Count, "each drag step reported");
        CheckEqual(1f, dragged.Value, "past the end and back: exactly 1");
        CheckEqual(1f, bar.Fraction, "the bar full");
    }

    void Toggles()
    {
        changes = 0;
        LumoTransition first = two.currentTransition;
        Tap(two);
        Tap(two);
        CheckEqual(0L, (long)two.ToggleState, "two states: every tap gives state 0");
        CheckEqual(2L, (long)changes, "and calls the change handler");
        Check(ReferenceEquals(first, two.currentTransition), "restarting the state's transition");

        string seen = "";
        for (int i = 0; i < 4; ++i)
        {
            Tap(three);
            seen += three.ToggleState;
        }
        CheckEqual("1010", seen, "three states: taps cycle 1, 0, 1, 0");
        three.Toggle();
        CheckEqual("On", three.ToggleStateName, "state 1 is On");
        three.InputEnabled = false;
        CheckEqual("disabled", three.currentTransition.name, "input off shows the disabled look");
        CheckEqual(1L, (long)three.ToggleState, "keeping the state");
        Tap(three);
        CheckEqual(1L, (long)three.ToggleState, "a disabled toggle ignores taps");
        three.InputEnabled = true;
        CheckEqual("on", three.currentTransition.name, "input on restores the state with its transition");
        three.SetToggleStateByName(KitTexts.ButtonStateNames[3]);
        CheckEqual(0L, (long)three.ToggleState, "the disabled name selects state 0");

        // Mended: negative states wrap to a valid one; too few states stay 0.
        three.SetToggleState(-1);
        CheckEqual(1L, (long)three.ToggleState, "state -1 wraps to 1");
        ToggleButton single = Drawn<ToggleButton>("Single", 2f, 2f, 0.5f, 0.5f);
        single.stateClips = new SpriteAnimationClip[] { Cell("Only", 0, 0) };
        single.gameObject.active = true;
        single.SetToggleState(3);
        CheckEqual(0L, (long)single.ToggleState, "one state stays 0");

        three.invokeOnEvent = POINTER_INFO.EventKind.DOWN;
        int before = three.ToggleState;
        POINTER_INFO down = new POINTER_INFO();
        down.eventKind = POINTER_INFO.EventKind.DOWN;
        three.HandlePointer(down);
        CheckEqual((long)before, (long)three.ToggleState, "without toggling");
        three.invokeOnEvent = POINTER_INFO.EventKind.CLICK;

        ToggleButton copy = Drawn<ToggleButton>("Copy", 2f, -2f, 0.5f, 0.5f);
        copy.gameObject.active = true;
        AudioSource sound = (AudioSource)gameObject.AddComponent(typeof(AudioSource));
        three.toggleSound = sound;
        copy.CopyFrom((SpriteRoot)three, COPY_PART.SOUND);
        Check(copy.toggleSound == sound, "a SOUND copy takes the sound");
        Check(copy.invokeTarget == null && copy.stateClips.Length == 2, "and nothing else");
        three.toggleSound = null;

        int n = copy.stateClips.Length;
        copy.AddState();
        CheckEqual((long)n + 1, (long)copy.stateClips.Length, "adding a state");
        CheckEqual(KitTexts.ButtonStateNames[3], copy.stateClips[n].name, "before the disabled one");
        copy.RemoveState(n - 1);
        CheckEqual((long)n, (long)copy.stateClips.Length, "removing it again");
    }

    void Bar()
    {
        Check(bar.emptySprite != null, "the bar made its empty part");
        Check(bar.emptySprite.transform.parent == bar.transform, "as its child");
        bar.Fraction = 1.5f;
        CheckEqual(1f, bar.Fraction, "1.5 is stored as 1");
        bar.Fraction = -1f;
        CheckEqual(0f, bar.Fraction, "-1 as 0");
        bar.Fraction = 0.25f;
        CheckEqual(0.25f, bar.truncRightBottom.x, "the bar keeps its left quarter");
        CheckEqual(0.75f, bar.emptySprite.truncLeftTop.x, "the empty part its right three quarters");
        changes = 0;
        bar.AddChangeHandler(OnChanged);
        PointerHandler counted = delegate(ref POINTER_INFO p) { ++changes; };
        bar.AddPointerHandler(counted);
        Tap(bar);
        CheckEqual(0L, (long)changes, "pointer events reach nobody");
    }
}
