using System;
using VexelEngine;

// The slider's draggable knob: a push button dragged along the slider's
// local x axis, reporting its value (0 at the start of its travel, 1 at the
// end) to the slider at each drag step.
public class SliderKnob : StateButton
{
    [NonSerialized] public Slider slider;
    [NonSerialized] public Vector3 startPosition;
    [NonSerialized] public float travel;
    [NonSerialized] public Plane dragPlane;
    [NonSerialized] public Vector2 colliderScale;
    [NonSerialized] public float halfWidth;
    [NonSerialized] public float rayDistance;
    [NonSerialized] public Vector3 dragPoint;
    [NonSerialized] public Vector3 newPosition;
    [NonSerialized] public Vector3 lastDragPoint;
    [NonSerialized] bool setUp;
    // A component's transform is its object's for life: found once, not per
    // drag step.
    [NonSerialized] Transform ownTransform;
    // The drag plane's normal and the rotation (its bits) it was found for.
    [NonSerialized] Vector3 knownNormal;
    [NonSerialized] int normalRotationX, normalRotationY, normalRotationZ, normalRotationW;
    [NonSerialized] bool normalKnown;

    Transform Own
    {
        get
        {
            if ((object)ownTransform == null)
                ownTransform = transform;
            return ownTransform;
        }
    }

    public static new SliderKnob Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (SliderKnob)go.AddComponent(typeof(SliderKnob));
    }

    public static new SliderKnob Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (SliderKnob)go.AddComponent(typeof(SliderKnob));
    }

    public override void Awake()
    {
        base.Awake();
        startPosition = transform.localPosition;
    }

    public void SetSlider(Slider s) { slider = s; }
    public void SetTravel(float t)
    {
        if (!KitValues.Finite(t))
        {
            KitValues.Refuse("Slider knob", name, "travel", KitValues.Text(t));
            return;
        }
        travel = t;
    }

    public void SetColliderScale(float x, float y)
    {
        if (!KitValues.Finite(x) || !KitValues.Finite(y))
        {
            KitValues.Refuse("Slider knob", name, "collider scale", KitValues.Text(x, y));
            return;
        }
        colliderScale = new Vector2(x, y);
    }

    // A knob without travel sits at 0 (the quotient would not be a number).
    public float GetValue()
    {
        if (travel == 0f)
            return 0f;
        return (Own.localPosition.x - startPosition.x) / travel;
    }

    public void SetValue(float v)
    {
        KitValues.Place(Own, startPosition + Vector3.right * (travel * v), true, "Slider knob", name, "position for the value " + KitValues.Text(v));
    }

    // The slider sets the knob up at once; the engine's own start then
    // finds it done.
    public void Setup()
    {
        Start();
        InitUVs();
        UpdateUVs();
    }

    public override void Start()
    {
        if (setUp)
            return;
        setUp = true;
        base.Start();
    }

    public override void OnPointer(ref POINTER_INFO ptr)
    {
        base.OnPointer(ref ptr);
        // The press's look change and its handlers may have destroyed the
        // knob (a handler of its slider taking the slider's child).
        if (deleted || !inputEnabled)
            return;
        switch (ptr.eventKind)
        {
            case POINTER_INFO.EventKind.DOWN:
                GetDragPoint(ptr.currentRay, out lastDragPoint);
                break;
            case POINTER_INFO.EventKind.DRAG_MOVE:
                // A ray along the plane (or away from it) meets no point:
                // such a step moves nothing.
                if (!GetDragPoint(ptr.currentRay, out dragPoint))
                    return;
                // The clamps and the value written out in double locals,
                // rounded where Mathf.Clamp's arguments and result and the
                // value's argument were.
                double delta = (float)((double)dragPoint.x - lastDragPoint.x);
                rayDistance = (float)delta;
                lastDragPoint = dragPoint;
                Transform own = Own;
                newPosition = own.localPosition;
                double start = startPosition.x, range = travel;
                double x = (float)(newPosition.x + delta), end = (float)(start + range);
                if (x < start)
                    x = start;
                else if (x > end)
                    x = end;
                newPosition.x = (float)x;
                if (!KitValues.Place(own, newPosition, true, "Slider knob", name, "dragged position"))
                    return;
                double anchor = lastDragPoint.x;
                double low = (float)(start - halfWidth), high = (float)(start + halfWidth + range);
                if (anchor < low)
                    anchor = low;
                else if (anchor > high)
                    anchor = high;
                lastDragPoint.x = (float)anchor;
                // The value of the position just set, without reading it back.
                if (slider != null)
                    slider.KnobMoved(this, range == 0.0 ? 0f : (float)((x - start) / range));
                break;
        }
    }

    bool GetDragPoint(Ray ray, out Vector3 point)
    {
        Transform own = Own;
        Vector3 world;
        bool met = PlaneTest(own.rotation, own.position, ray, out world);
        Transform parent = own.parent;
        point = parent != null ? parent.InverseTransformPoint(world) : world;
        return met;
    }

    // The drag plane (normal minus the knob's forward, through its world
    // position), the ray's distance to it and the point it reaches, as
    // Quaternion * Vector3.forward, Plane.SetNormalAndPosition, Plane.Raycast
    // and ray.origin + ray.direction * distance compute them, written out:
    // the runtime works floats in double precision and rounds them where a
    // float is stored, passed or returned, so each (float) below stands where
    // one of those calls rounded, and the bits are theirs. A dozen small
    // calls a drag step, each with its arguments stored and read back, cost
    // more than the sums.
    unsafe bool PlaneTest(Quaternion q, Vector3 at, Ray ray, out Vector3 world)
    {
        double nx, ny, nz;
        // The normal depends on the rotation alone: a knob that has not
        // turned since the last step (compared bit for bit) keeps it.
        int* bits = (int*)&q;
        if (normalKnown && bits[0] == normalRotationX && bits[1] == normalRotationY &&
            bits[2] == normalRotationZ && bits[3] == normalRotationW)
        {
            nx = knownNormal.x;
            ny = knownNormal.y;
            nz = knownNormal.z;
        }
        else
        {
            double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
            double x2 = (float)(qx * 2.0), y2 = (float)(qy * 2.0), z2 = (float)(qz * 2.0);
            double xx = (float)(qx * x2), yy = (float)(qy * y2), zz = (float)(qz * z2);
            double xy = (float)(qx * y2), xz = (float)(qx * z2), yz = (float)(qy * z2);
            double wx = (float)(qw * x2), wy = (float)(qw * y2), wz = (float)(qw * z2);
            // Minus the forward direction: rotation times (0, 0, 1), negated.
            nx = -(double)(float)((1.0 - (yy + zz)) * 0.0 + (xy - wz) * 0.0 + (xz + wy) * 1.0);
            ny = -(double)(float)((xy + wz) * 0.0 + (1.0 - (xx + zz)) * 0.0 + (yz - wx) * 1.0);
            nz = -(double)(float)((xz - wy) * 0.0 + (yz + wx) * 0.0 + (1.0 - (xx + yy)) * 1.0);
            // Normalized (a normal too short to scale becomes zero).
            double length = (float)Math.Sqrt((float)(nx * nx + ny * ny + nz * nz));
            if (length > 1E-05f)
            {
                nx = (float)(nx / length);
                ny = (float)(ny / length);
                nz = (float)(nz / length);
            }
            else
            {
                nx = ny = nz = 0.0;
            }
            knownNormal.x = (float)nx;
            knownNormal.y = (float)ny;
            knownNormal.z = (float)nz;
            normalRotationX = bits[0];
            normalRotationY = bits[1];
            normalRotationZ = bits[2];
            normalRotationW = bits[3];
            normalKnown = true;
        }
        double px = at.x, py = at.y, pz = at.z;
        double planeDistance = -(double)(float)(nx * px + ny * py + nz * pz);
        Vector3 normal;
        normal.x = (float)nx;
        normal.y = (float)ny;
        normal.z = (float)nz;
        dragPlane.normal = normal;
        dragPlane.distance = (float)planeDistance;

        Vector3 origin = ray.origin, direction = ray.direction;
        double ox = origin.x, oy = origin.y, oz = origin.z;
        double dx = direction.x, dy = direction.y, dz = direction.z;
        double along = (float)(dx * nx + dy * ny + dz * nz);
        double toward = (float)(-(double)(float)(ox * nx + oy * ny + oz * nz) - planeDistance);
        // Mathf.Approximately(along, 0): |0 - along| against the larger of
        // 1e-6 times the larger magnitude and the smallest tolerance.
        double size = along > 0.0 ? along : (along < 0.0 ? -along : (along == 0.0 ? 0.0 : double.NaN));
        double tolerance = (float)(1E-06f * (size > 0.0 ? size : 0.0));
        if (!(tolerance > 1.121039E-44f))
            tolerance = 1.121039E-44f;
        bool met;
        double distance;
        if (size < tolerance)
        {
            distance = 0.0;
            met = false;
        }
        else
        {
            distance = (float)(toward / along);
            met = distance > 0.0;
        }
        rayDistance = (float)distance;
        world.x = (float)(ox + (double)(float)(dx * distance));
        world.y = (float)(oy + (double)(float)(dy * distance));
        world.z = (float)(oz + (double)(float)(dz * distance));
        return met;
    }

    // The scale applies to a fresh fit, never to the scaled box again.
    public override void UpdateCollider()
    {
        fitValid = false;
        base.UpdateCollider();
        BoxCollider box = Box;
        if (box == null || hidden)
            return;
        Vector3 size = box.size;
        size = new Vector3(size.x * colliderScale.x, size.y * colliderScale.y, 0.001f);
        box.size = size;
        halfWidth = size.x * 0.5f;
    }

    public override void CopyFrom(SpriteRoot s, int parts)
    {
        base.CopyFrom(s, parts);
        SliderKnob k = s as SliderKnob;
        if (k == null)
            return;
        if ((parts & COPY_PART.STATE) != 0)
        {
            startPosition = k.startPosition;
            dragPlane = k.dragPlane;
            slider = k.slider;
        }
        if ((parts & COPY_PART.OPTIONS) != 0)
        {
            travel = k.travel;
            colliderScale = k.colliderScale;
        }
    }
}

// A horizontal value control: the bar (filled part) with an empty-part
// sprite and a draggable knob made at start-up. Dragging the knob changes
// the value and notifies; setting it from a script does not.
public class Slider : SpriteControlBase
{
    public MonoBehaviour invokeTarget;
    public string invokeMethod;
    [NonSerialized] public FrameAnimatedSprite emptySprite;
    [NonSerialized] public SliderKnob knob;
    public SpriteAnimationClip[] stateClips = new SpriteAnimationClip[]
    {
        new SpriteAnimationClip(KitTexts.SliderClipNames[0]), new SpriteAnimationClip(KitTexts.SliderClipNames[1]),
        new SpriteAnimationClip(KitTexts.SliderClipNames[2]), new SpriteAnimationClip(KitTexts.SliderClipNames[3]),
        new SpriteAnimationClip(KitTexts.SliderClipNames[4])
    };
    public TransitionList[] stateTransitions = new TransitionList[]
    {
        null, null, Named(1, 2, 3), Named(0, 2), Named(0, 1)
    };
    public SpriteRoot[] filledLayers = new SpriteRoot[0];
    public SpriteRoot[] emptyLayers = new SpriteRoot[0];
    public SpriteRoot[] knobLayers = new SpriteRoot[0];
    [NonSerialized] public int[] filledLayerAnims;
    [NonSerialized] public int[] emptyLayerAnims;
    [NonSerialized] protected float value;
    public float defaultValue;
    public float knobEndInset;
    public float knobDepthOffset = 0.1f;
    public Vector2 knobSize;
    public Vector2 knobColliderScale = new Vector2(1f, 1f);
    [NonSerialized] public float fillStart;
    [NonSerialized] public float fillRange;

    static TransitionList Named(params int[] fromStates)
    {
        LumoTransition[] list = new LumoTransition[fromStates.Length];
        for (int i = 0; i < list.Length; ++i)
            list[i] = new LumoTransition(KitTexts.ButtonFromStateNames[fromStates[i]]);
        return new TransitionList(list);
    }

    public static Slider Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (Slider)go.AddComponent(typeof(Slider));
    }

    public static Slider Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (Slider)go.AddComponent(typeof(Slider));
    }

    public override SpriteAnimationClip[] Clips { get { return stateClips; } set { stateClips = value; } }

    public override TransitionList[] StateTransitions { get { return stateTransitions; } set { stateTransitions = value; } }

    public override TransitionList TransitionsOf(int state)
    {
        return stateTransitions != null && state >= 0 && state < stateTransitions.Length ? stateTransitions[state] : null;
    }

    public SliderKnob Knob { get { return knob; } }

    public float Value
    {
        get { return value; }
        set
        {
            // Clamping lets NaN through, and the knob would be placed by it.
            if (!KitValues.Finite(value))
            {
                KitValues.Refuse("Slider", name, "value", KitValues.Text(value), "not a finite number");
                return;
            }
            this.value = Mathf.Clamp01(value);
            UpdateVisuals();
        }
    }

    public override void Awake()
    {
        base.Awake();
        value = defaultValue;
    }

    // The knob at value 0, in the slider's local space: the bar's left end
    // moved in by the inset, centred on the bar.
    public Vector3 KnobStartPosition()
    {
        float w = width, h = height, i = EndInset;
        Vector3 p = new Vector3(0f, 0f, -knobDepthOffset);
        switch ((int)anchor)
        {
            case 0: p.x = i; p.y = -h / 2f; break;
            case 1: p.x = -w / 2f + i; p.y = -h / 2f; break;
            case 2: p.x = -w + i; p.y = -h / 2f; break;
            case 3: p.x = i; break;
            case 4: p.x = -w / 2f + i; break;
            case 5: p.x = -w + i; break;
            case 6: p.x = i; p.y = h / 2f; break;
            case 7: p.x = -w / 2f + i; p.y = h / 2f; break;
            case 8: p.x = -w + i; p.y = h / 2f; break;
            case 9: p.x = -w / 2f + i; break;
        }
        return p;
    }

    // The inset as used: at most half the bar, so the travel is never
    // negative.
    float EndInset
    {
        get { return Mathf.Clamp(knobEndInset, 0f, Mathf.Max(0f, width) / 2f); }
    }

    static SpriteRoot[] Present(SpriteRoot[] layers)
    {
        if (layers == null)
            return new SpriteRoot[0];
        int n = 0;
        foreach (SpriteRoot l in layers)
            if (l != null)
                ++n;
        SpriteRoot[] present = new SpriteRoot[n];
        n = 0;
        foreach (SpriteRoot l in layers)
            if (l != null)
                present[n++] = l;
        return present;
    }

    int[] LayerLooks(SpriteRoot[] layers, string look)
    {
        if (layers == null)
            return new int[0];
        int[] anims = new int[layers.Length];
        for (int i = 0; i < layers.Length; ++i)
        {
            anims[i] = -1;
            if (layers[i] == null)
            {
                Debug.LogError("Slider \"" + name + "\" has a missing layer sprite (number " + i + ").");
                continue;
            }
            anims[i] = layers[i].GetStateIndex(look);
            if (anims[i] != -1)
                layers[i].SetState(anims[i]);
        }
        return anims;
    }

    public override void Start()
    {
        // No layer list is a list of none.
        if (filledLayers == null)
            filledLayers = new SpriteRoot[0];
        if (emptyLayers == null)
            emptyLayers = new SpriteRoot[0];
        if (knobLayers == null)
            knobLayers = new SpriteRoot[0];
        base.Start();
        layerGroups = new SpriteRoot[][] { Present(filledLayers), Present(emptyLayers) };
        if (Application.isPlaying)
        {
            fillStart = width != 0f ? EndInset / width : 0f;
            fillRange = 1f - 2f * fillStart;
            filledLayerAnims = LayerLooks(filledLayers, KitTexts.FilledLayerName);
            emptyLayerAnims = LayerLooks(emptyLayers, KitTexts.EmptyLayerName);
            MakeKnob();
            MakeEmptySprite();
            Value = value;
            if (ownerContainer != null)
            {
                ownerContainer.AttachChild(knob.gameObject);
                ownerContainer.AttachChild(emptySprite.gameObject);
            }
            SetState(0);
        }
        if (managed && hidden)
            Hide(true);
    }

    void MakeKnob()
    {
        GameObject go = MakeChildObject(KitTexts.KnobSuffix, KnobStartPosition());
        knob = (SliderKnob)go.AddComponent(typeof(SliderKnob));
        knob.plane = plane;
        knob.persistent = persistent;
        ShareManager(knob, drawOrder + 1, "Slider \"", NoManagerEnd);
        knob.sizeFromFrame = sizeFromFrame;
        if (sizeFromTexels)
            knob.sizeFromTexels = true;
        else
            knob.SetSize(knobSize.x, knobSize.y);
        knob.SetColliderScale(knobColliderScale.x, knobColliderScale.y);
        knob.SetSlider(this);
        knob.SetTravel(width - 2f * EndInset);
        knob.SetPointerHandler(pointerHandler);
        for (int i = 0; i < 3; ++i)
            knob.stateTransitions[i] = TransitionsOf(i + 2);
        knob.layerSprites = knobLayers ?? new SpriteRoot[0];
        foreach (SpriteRoot l in knob.layerSprites)
            if (l != null)
                l.transform.parent = knob.transform;
        if (knob.animations == null || knob.animations.Length < 3)
            knob.animations = new SpriteRuntimeAnimation[4];
        for (int i = 0; i < 3; ++i)
        {
            SpriteRuntimeAnimation anim = new SpriteRuntimeAnimation();
            if (stateClips != null && i + 2 < stateClips.Length && stateClips[i + 2] != null)
                anim.CopyFrom(stateClips[i + 2], i);
            knob.animations[i] = anim;
        }
        knob.Setup();
        knob.UpdateWorldUnitsPerPixel(viewCamera);
        knob.Hide(hidden);
    }

    void MakeEmptySprite()
    {
        GameObject go = MakeChildObject(KitTexts.EmptyBarSuffix, Vector3.zero);
        AnimatedSprite empty = (AnimatedSprite)go.AddComponent(typeof(AnimatedSprite));
        emptySprite = empty;
        empty.plane = plane;
        empty.sizeFromFrame = sizeFromFrame;
        empty.sizeFromTexels = sizeFromTexels;
        empty.persistent = persistent;
        ShareManager(empty, drawOrder, "Slider \"", NoManagerEnd);
        empty.SetAnchor(anchor);
        empty.Configure(width, height, spriteQuad != null ? spriteQuad.Material : null);
        if (stateClips != null && stateClips.Length > 1 && stateClips[1] != null && stateClips[1].frames != null &&
            stateClips[1].frames.Length > 0)
        {
            SpriteRuntimeAnimation anim = new SpriteRuntimeAnimation();
            anim.CopyFrom(stateClips[1], 0);
            empty.animations = new SpriteRuntimeAnimation[] { anim };
            empty.PlayAnim(0, 0);
        }
        empty.viewCamera = viewCamera;
        empty.Hide(hidden);
    }

    public void SetFill(float t)
    {
        TruncateFractionA(t);
        if (emptySprite != null)
            emptySprite.TruncateFractionB(1f - t);
        for (int i = 0; i < filledLayers.Length; ++i)
            if (filledLayers[i] != null)
                filledLayers[i].TruncateFractionA(t);
        for (int i = 0; i < emptyLayers.Length; ++i)
            if (emptyLayers[i] != null)
                emptyLayers[i].TruncateFractionB(1f - t);
    }

    public void UpdateVisuals()
    {
        if (knob == null)
            return;
        SetFill(fillStart + value * fillRange);
        knob.SetValue(value);
    }

    public void KnobMoved(SliderKnob moved, float newValue)
    {
        value = newValue;
        SetFill(fillStart + value * fillRange);
        if (invokeTarget != null && !string.IsNullOrEmpty(invokeMethod))
            invokeTarget.Invoke(invokeMethod, 0f);
        if (changeHandler != null)
            changeHandler(this);
    }

    public override IControlContainer OwnerContainer
    {
        get { return ownerContainer; }
        set
        {
            if (!ReferenceEquals(value, ownerContainer))
            {
                if (ownerContainer != null)
                {
                    if (emptySprite != null)
                        ownerContainer.DetachChild(emptySprite.gameObject);
                    if (knob != null)
                        ownerContainer.DetachChild(knob.gameObject);
                }
                if (value != null)
                {
                    if (emptySprite != null)
                        value.AttachChild(emptySprite.gameObject);
                    if (knob != null)
                        value.AttachChild(knob.gameObject);
                }
            }
            base.OwnerContainer = value;
        }
    }

    public override bool InputEnabled
    {
        get { return inputEnabled; }
        set
        {
            inputEnabled = value;
            if (knob != null)
                knob.InputEnabled = value;
        }
    }

    public override void SetPointerHandler(PointerHandler handler)
    {
        if (knob != null)
            knob.SetPointerHandler(handler);
        pointerHandler = handler;
    }

    public override void AddPointerHandler(PointerHandler handler)
    {
        if (knob != null)
            knob.AddPointerHandler(handler);
        base.AddPointerHandler(handler);
    }

    public override void RemovePointerHandler(PointerHandler handler)
    {
        if (knob != null)
            knob.RemovePointerHandler(handler);
        base.RemovePointerHandler(handler);
    }

    public override void Hide(bool hide)
    {
        base.Hide(hide);
        if (emptySprite != null)
            emptySprite.Hide(hide);
        if (knob != null)
            knob.Hide(hide);
    }

    public override void SetColor(Color c)
    {
        base.SetColor(c);
        if (emptySprite != null)
            emptySprite.SetColor(c);
        if (knob != null)
            knob.SetColor(c);
    }

    public override void Unclip()
    {
        base.Unclip();
        if (emptySprite != null)
            emptySprite.Unclip();
        if (knob != null)
            knob.Unclip();
    }

    public override bool Clipped
    {
        get { return clipped; }
        set
        {
            base.Clipped = value;
            if (emptySprite != null)
                emptySprite.Clipped = value;
            if (knob != null)
                knob.Clipped = value;
        }
    }

    public override Rect3D ClippingRect
    {
        get { return clippingRect; }
        set
        {
            base.ClippingRect = value;
            if (emptySprite != null)
                emptySprite.ClippingRect = value;
            if (knob != null)
                knob.ClippingRect = value;
        }
    }

    public override void InitUVs()
    {
        ShowFirstFrameOf(0);
    }

    public override void CopyFrom(SpriteRoot s, int parts)
    {
        base.CopyFrom(s, parts);
        Slider b = s as Slider;
        if (b == null)
            return;
        if ((parts & COPY_PART.HANDLERS) != 0)
        {
            invokeTarget = b.invokeTarget;
            invokeMethod = b.invokeMethod;
        }
        if ((parts & COPY_PART.OPTIONS) != 0)
        {
            defaultValue = b.defaultValue;
            knobEndInset = b.knobEndInset;
            knobDepthOffset = b.knobDepthOffset;
            knobSize = b.knobSize;
            knobColliderScale = b.knobColliderScale;
        }
        if ((parts & COPY_PART.SPRITE) != 0 && Application.isPlaying)
        {
            if (emptySprite != null && b.emptySprite != null)
                emptySprite.Copy(b.emptySprite);
            if (knob != null && b.knob != null)
                knob.CopyFrom((IEditableControl)b.knob);
            fillStart = b.fillStart;
            fillRange = b.fillRange;
        }
        if ((parts & COPY_PART.STATE) != 0)
            Value = b.value;
    }
}
