using System;
using VexelEngine;

// The parts of a control that a copy takes, as bits.
public static class COPY_PART
{
    public const int SPRITE = 0x01;
    public const int SOUND = 0x02;
    public const int TEXT = 0x04;
    public const int USER_DATA = 0x08;
    public const int STATE = 0x10;
    public const int TRANSITIONS = 0x20;
    public const int HANDLERS = 0x40;
    public const int OPTIONS = 0x80;
    public const int ALL = 0xFFFF;
}

// What an edit-time tool is told about one state of a control.
public class StateDescription
{
    public object tag;
    public SpriteAnimationClip clip;
    public TransitionList transitions;
    public string caption;
}

// The base of every control drawn as a sprite: its visual states are its
// frame animations. It adds a caption child, groups of layer sprites that
// follow the control's clipping, truncation and hiding, a box collider fitted
// to the quad (and optionally the caption) for the input manager's rays, and
// the container and handler side of a UI object. Pointer events it receives
// go on to its owning container.
public abstract class SpriteControlBase : FrameAnimatedSprite, IEditableControl, IUIObject, ISpriteTextParent
{
    public string text;
    public SpriteText textObject;
    [NonSerialized] public object userData;
    [NonSerialized] public SpriteRoot[][] layerGroups;
    [NonSerialized] protected IControlContainer ownerContainer;
    [NonSerialized] protected PointerHandler pointerHandler;
    [NonSerialized] protected ChangeHandler changeHandler;
    [NonSerialized] protected bool renderCameraWasUnset;
    public float textDepthOffset = -0.1f;
    public bool textInCollider;
    public int textAnchorPoint = 4;
    public int textAlign = 1;
    [NonSerialized] protected bool hasOwnCollider;
    [NonSerialized] protected Vector3 colliderSizeWhileShown;
    // The box found last: asking the engine whether it still lives is far
    // cheaper than looking the collider up on every state change.
    [NonSerialized] BoxCollider knownBox;
    [NonSerialized] protected Vector2 outerTopLeft;
    [NonSerialized] protected Vector2 outerBottomRight;
    [SerializeField] protected bool inputEnabled = true;
    [NonSerialized] BoxCollider fittedBox;
    [NonSerialized] Vector3 fittedSize;
    [NonSerialized] Vector3 fittedCenter;
    [NonSerialized] Vector3 fittedLo;
    [NonSerialized] Vector3 fittedHi;
    [NonSerialized] protected bool fitValid;

    public override void Awake()
    {
        base.Awake();
        hasOwnCollider = collider != null;
        InitMeshRecord();
        resizedDelegate += OnResized;
    }

    public override void InitMeshRecord()
    {
        renderCameraWasUnset = viewCamera == null;
        base.InitMeshRecord();
    }

    public override void Start()
    {
        base.Start();
        if (renderCameraWasUnset && UIManager.Exists)
        {
            UICameraSettings[] entries = UIManager.instance.cameraEntries;
            if (entries != null && entries.Length > 0 && entries[0] != null)
                UpdateWorldUnitsPerPixel(entries[0].camera);
        }
        if (textObject != null)
        {
            textObject.SetPersistent(persistent);
            textObject.Parent = this;
        }
    }

    public override void OnEnable()
    {
        base.OnEnable();
        if (managed && spriteQuad != null && hidden)
            spriteQuad.SetHidden(true);
    }

    public override void OnDisable()
    {
        base.OnDisable();
        if (Application.isPlaying && AnimationDriver.HasInstance())
        {
            AnimationDriver.StopAnimationsOf(gameObject);
            AnimationDriver.StopAnimationsOf(this);
        }
    }

    // A control out of the world (inactive, or being deactivated:
    // the state change its own OnDisable makes) changes its look but starts
    // no transition: its running animations were just stopped, and a new
    // one would run on an object no one sees and fire its handlers later,
    // after whatever deactivated it.
    protected bool StartsTransitions
    {
        get { return !deleted && Application.isPlaying && gameObject.active; }
    }

    // ---- text ----

    public virtual string Text
    {
        get { return text; }
        set
        {
            text = value;
            if (textObject == null)
            {
                if (value == "")
                    return;
                if (!MakeTextObject())
                    return;
            }
            textObject.Text = text;
            if (textInCollider)
                UpdateCollider();
        }
    }

    bool MakeTextObject()
    {
        UIManager ui = UIManager.Exists ? UIManager.instance : null;
        if (ui == null)
        {
            Debug.LogWarning("Control \"" + name + "\" cannot show its text: the scene has no UIManager.");
            return false;
        }
        if (ui.controlFont == null)
        {
            Debug.LogWarning("Control \"" + name + "\" cannot show its text: the UIManager has no default font.");
            return false;
        }
        GameObject go = new GameObject(KitTexts.ControlTextName);
        go.layer = gameObject.layer;
        go.transform.parent = transform;
        go.transform.localPosition = Vector3.zero;
        go.transform.localRotation = Quaternion.identity;
        Renderer r = (Renderer)go.AddComponent(KitTexts.MeshRendererType);
        r.sharedMaterial = ui.controlFontMaterial;
        textObject = (SpriteText)go.AddComponent(typeof(SpriteText));
        textObject.font = ui.controlFont;
        textObject.SetFont(ui.controlFont, ui.controlFontMaterial);
        textObject.offsetZ = textDepthOffset;
        textObject.SetPersistent(persistent);
        textObject.Parent = this;
        textObject.SetAnchor((SpriteText.Anchor)textAnchorPoint);
        textObject.SetAlignment((SpriteText.Alignment)textAlign);
        textObject.pixelPerfect = true;
        textObject.UpdateWorldUnitsPerPixel(viewCamera);
        return true;
    }

    public virtual bool TextInCollider
    {
        get { return textInCollider; }
        set
        {
            textInCollider = value;
            UpdateCollider();
        }
    }

    public object UserData { get { return userData; } set { userData = value; } }

    // ---- layers ----

    // Truncation runs on every drag step of a slider, and hiding and
    // clipping on every scroll step of a list: the operations handed to this
    // capture nothing (what they need comes as the argument), so each is one
    // cached delegate and no call allocates.
    protected void ForLayers<T>(Action<SpriteRoot, T> op, T arg)
    {
        if (layerGroups == null)
            return;
        for (int g = 0; g < layerGroups.Length; ++g)
        {
            SpriteRoot[] group = layerGroups[g];
            if (group == null)
                continue;
            for (int i = 0; i < group.Length; ++i)
                op(group[i], arg);
        }
    }

    public override void TruncateFractionA(float f)
    {
        base.TruncateFractionA(f);
        ForLayers((l, v) => l.TruncateFractionA(v), f);
    }

    public override void TruncateFractionB(float f)
    {
        base.TruncateFractionB(f);
        ForLayers((l, v) => l.TruncateFractionB(v), f);
    }

    public override void TruncateFractionC(float f)
    {
        base.TruncateFractionC(f);
        ForLayers((l, v) => l.TruncateFractionC(v), f);
    }

    public override void TruncateFractionD(float f)
    {
        base.TruncateFractionD(f);
        ForLayers((l, v) => l.TruncateFractionD(v), f);
    }

    public override void Untruncate()
    {
        base.Untruncate();
        ForLayers((l, unused) => l.Untruncate(), 0);
    }

    public override void Unclip()
    {
        base.Unclip();
        if (textObject != null)
            textObject.Unclip();
        ForLayers((l, unused) => l.Unclip(), 0);
        UpdateCollider();
    }

    public override bool Clipped
    {
        get { return clipped; }
        set
        {
            base.Clipped = value;
            if (textObject != null)
                textObject.Clipped = value;
            ForLayers((l, v) => l.Clipped = v, value);
            UpdateCollider();
        }
    }

    public override Rect3D ClippingRect
    {
        get { return clippingRect; }
        set
        {
            base.ClippingRect = value;
            if (textObject != null)
                textObject.ClippingRect = value;
            ForLayers((l, v) => l.ClippingRect = v, value);
            UpdateCollider();
        }
    }

    public override void UpdateWorldUnitsPerPixel(Camera cam)
    {
        base.UpdateWorldUnitsPerPixel(cam);
        if (sizeFromTexels)
            UpdateCollider();
    }

    public override void Hide(bool hide)
    {
        // Only a change of the hidden state touches the box: a list shows
        // its visible items again on every scroll step.
        if (hide != hidden)
            fitValid = false;
        BoxCollider box = Box;
        if (box != null)
        {
            if (!hidden && hide)
            {
                colliderSizeWhileShown = box.size;
                box.size = Vector3.zero;
            }
            else if (hidden && !hide)
            {
                box.size = colliderSizeWhileShown;
            }
        }
        base.Hide(hide);
        ForLayers((l, v) => l.Hide(v), hide);
        if (textObject != null)
            textObject.Hide(hide);
        if (!hide)
            UpdateCollider();
    }

    // ---- child sprites ----

    protected const string NoManagerEnd = "\" is managed but has no sprite manager.";

    // A child object for a sprite of the control's own (a caret, a bar's
    // empty part, a knob), on the control's layer; unless a sprite manager
    // draws it, it has a mesh of its own with the control's material.
    protected GameObject MakeChildObject(string suffix, Vector3 local)
    {
        GameObject go = new GameObject(name + suffix);
        go.transform.parent = transform;
        go.transform.localPosition = Vector3.zero;
        KitValues.Place(go.transform, local, true, "Control", name, "place of its part \"" + suffix.Trim() + "\"");
        go.transform.localRotation = Quaternion.identity;
        go.transform.localScale = Vector3.one;
        go.layer = gameObject.layer;
        if (!managed)
        {
            go.AddComponent(typeof(MeshFilter));
            Renderer r = (Renderer)go.AddComponent(KitTexts.MeshRendererType);
            if (renderer != null)
                r.sharedMaterial = renderer.sharedMaterial;
        }
        return go;
    }

    // A managed control's child sprite joins the control's sprite manager at
    // the given draw order; without a manager that is an error, told with
    // the control's name between the two parts of the message.
    protected void ShareManager(SpriteRoot child, int order, string noManagerStart, string noManagerEnd)
    {
        if (!managed)
            return;
        if (manager == null)
        {
            Debug.LogError(noManagerStart + name + noManagerEnd);
            return;
        }
        child.Managed = true;
        manager.AddSprite(child);
        child.SetDrawOrder(order);
    }

    // ---- collider and edges ----

    void OnResized(float w, float h, SpriteRoot sprite)
    {
        UpdateCollider();
    }

    // The game object's box collider, if its collider is one.
    protected BoxCollider Box
    {
        get
        {
            if ((object)knownBox != null && knownBox != null)
                return knownBox;
            knownBox = collider as BoxCollider;
            return knownBox;
        }
    }

    public virtual void UpdateCollider()
    {
        if (deleted || spriteQuad == null || hidden || hasOwnCollider)
            return;
        BoxCollider box = Box;
        if (box == null)
            return;
        Vector3[] corners = spriteQuad.Corners;
        Vector3 lo = corners[1];
        Vector3 hi = corners[3];
        if (textInCollider && textObject != null)
        {
            Vector3 tl = ToLocal(textObject.transform, textObject.ClippedTopLeft);
            Vector3 br = ToLocal(textObject.transform, textObject.ClippedBottomRight);
            if (br.x - tl.x > 0f && tl.y - br.y > 0f)
            {
                lo.x = Mathf.Min(lo.x, tl.x);
                lo.y = Mathf.Min(lo.y, br.y);
                hi.x = Mathf.Max(hi.x, br.x);
                hi.y = Mathf.Max(hi.y, tl.y);
            }
        }
        // Every state change refits: a box this control fitted to the same
        // corners before is left alone (hiding forgets the fit). The very
        // corners it was fitted to are told apart without vector arithmetic.
        if (fitValid && ReferenceEquals(fittedBox, box) && lo.x == fittedLo.x && lo.y == fittedLo.y && lo.z == fittedLo.z &&
            hi.x == fittedHi.x && hi.y == fittedHi.y && hi.z == fittedHi.z)
            return;
        Vector3 size = hi - lo;
        Vector3 center = lo + size * 0.5f;
        if (fitValid && ReferenceEquals(fittedBox, box) && fittedSize == size && fittedCenter == center)
            return;
        box.size = size;
        box.center = center;
        box.isTrigger = true;
        fittedBox = box;
        fittedSize = size;
        fittedCenter = center;
        fittedLo = lo;
        fittedHi = hi;
        fitValid = true;
    }

    Vector3 ToLocal(Transform from, Vector3 point)
    {
        return transform.InverseTransformPoint(from.TransformPoint(point));
    }

    public virtual void AddCollider()
    {
        if (hasOwnCollider)
            return;
        gameObject.AddComponent(typeof(BoxCollider));
        UpdateCollider();
    }

    public Vector2 OuterTopLeft { get { return outerTopLeft; } }
    public Vector2 OuterBottomRight { get { return outerBottomRight; } }

    public virtual void ComputeOuterEdges()
    {
        if (deleted)
            return;
        if (!started)
            Start();
        outerTopLeft = new Vector2(topLeft.x, topLeft.y);
        outerBottomRight = new Vector2(bottomRight.x, bottomRight.y);
        if (textObject != null)
            Widen(textObject.transform, textObject.TopLeft, textObject.BottomRight);
        ForLayers((l, self) => self.WidenBy(l), this);
    }

    void WidenBy(SpriteRoot layer)
    {
        if (layer.IsHidden || !layer.gameObject.active)
            return;
        if (!layer.Started)
            layer.Start();
        Widen(layer.transform, layer.topLeft, layer.bottomRight);
    }

    void Widen(Transform from, Vector3 topLeftPoint, Vector3 bottomRightPoint)
    {
        Vector3 tl = ToLocal(from, topLeftPoint);
        Vector3 br = ToLocal(from, bottomRightPoint);
        outerTopLeft.x = Mathf.Min(outerTopLeft.x, tl.x);
        outerTopLeft.y = Mathf.Max(outerTopLeft.y, tl.y);
        outerBottomRight.x = Mathf.Max(outerBottomRight.x, br.x);
        outerBottomRight.y = Mathf.Min(outerBottomRight.y, br.y);
    }

    // ---- container and input ----

    public virtual IControlContainer OwnerContainer
    {
        get { return ownerContainer; }
        set
        {
            if (ownerContainer != null)
            {
                IControlContainer old = ownerContainer;
                ForLayers((l, c) => c.DetachChild(l.gameObject), old);
                if (textObject != null)
                    old.DetachChild(textObject.gameObject);
            }
            if (value != null)
            {
                ForLayers((l, c) => c.AttachChild(l.gameObject), value);
                if (textObject != null)
                    value.AttachChild(textObject.gameObject);
            }
            ownerContainer = value;
        }
    }

    public bool OfferContainer(IControlContainer c)
    {
        if (!UIObjects.IsNearestContainer(transform, c))
            return false;
        OwnerContainer = c;
        return true;
    }

    public virtual bool AcceptsFocus()
    {
        return false;
    }

    public virtual bool InputEnabled
    {
        get { return inputEnabled; }
        set { inputEnabled = value; }
    }

    // The start of a control's own pointer handling: a deleted control
    // ignores the event, a disabled or hidden one only hands it on to its
    // container. True when the control is to handle it. A control whose
    // object was deactivated while it held a press (its screen closed, or a
    // list scrolled it out of view) is off the screen as a hidden one is:
    // the rest of the press goes to its container, and the control itself
    // does nothing with it.
    protected bool PointerIsLive(ref POINTER_INFO ptr)
    {
        if (deleted)
            return false;
        if (!inputEnabled || hidden || !gameObject.active)
        {
            UIObjects.ToContainer(ownerContainer, ref ptr);
            return false;
        }
        return true;
    }

    public virtual void HandlePointer(POINTER_INFO ptr)
    {
        OnPointer(ref ptr);
    }

    // The user's pointer handler, first in a control's own handling. It
    // (like a transition's end handler that a look change runs) may
    // destroy the control at once; the handling stops there, as it would
    // for an event that reached a deleted control.
    protected bool RunPointerHandler(ref POINTER_INFO ptr)
    {
        if (pointerHandler != null)
            pointerHandler(ref ptr);
        return !deleted;
    }

    public virtual void OnPointer(ref POINTER_INFO ptr)
    {
        UIObjects.ToContainer(ownerContainer, ref ptr);
    }

    public virtual void SetPointerHandler(PointerHandler handler) { pointerHandler = handler; }
    public virtual void AddPointerHandler(PointerHandler handler) { pointerHandler += handler; }
    public virtual void RemovePointerHandler(PointerHandler handler) { pointerHandler -= handler; }
    public virtual void SetChangeHandler(ChangeHandler handler) { changeHandler = handler; }
    public virtual void AddChangeHandler(ChangeHandler handler) { changeHandler += handler; }
    public virtual void RemoveChangeHandler(ChangeHandler handler) { changeHandler -= handler; }

    // ---- states ----

    public virtual string[] GetStateNames()
    {
        SpriteAnimationClip[] clips = Clips;
        if (clips == null)
            return new string[0];
        string[] names = new string[clips.Length];
        for (int i = 0; i < clips.Length; ++i)
            names[i] = clips[i] != null ? clips[i].name : null;
        return names;
    }

    public virtual StateDescription DescribeState(int state)
    {
        StateDescription d = new StateDescription();
        SpriteAnimationClip[] clips = Clips;
        d.clip = clips != null && state >= 0 && state < clips.Length ? clips[state] : null;
        d.transitions = TransitionsOf(state);
        d.caption = GetStateCaption(state);
        return d;
    }

    public virtual void SetStateCaption(int state, string caption)
    {
    }

    public virtual string GetStateCaption(int state)
    {
        return null;
    }

    public void ApplyStateCaption(int state)
    {
        string c = GetStateCaption(state);
        if (c == KitTexts.KeepTextMarker)
            return;
        if (c == "" && textObject == null)
            return;
        Text = c;
    }

    public abstract TransitionList[] StateTransitions { get; set; }

    // Shows the first frame of a state's clip before any animation runs; a
    // state without frames keeps the frame shown now.
    protected void ShowFirstFrameOf(int state)
    {
        SpriteAnimationClip[] clips = Clips;
        if (clips != null && state >= 0 && state < clips.Length && clips[state] != null && clips[state].frames != null &&
            clips[state].frames.Length > 0)
            currentFrame = new SPRITE_FRAME(clips[state].frames[0]);
        drawnUVs = currentFrame.uvs;
    }

    public virtual TransitionList TransitionsOf(int state)
    {
        return null;
    }

    public virtual void EditorDrawTarget(int state, IEditorSelector selector)
    {
    }

    public virtual int EditorDrawAfterStates(int state)
    {
        return 0;
    }

    public virtual int EditorDrawBeforeStates(int state, bool inInspector)
    {
        return 0;
    }

    // ---- copying ----

    public override void Copy(SpriteRoot s)
    {
        CopyFrom(s, COPY_PART.ALL);
    }

    public void CopyFrom(IEditableControl other)
    {
        CopyFrom(other, COPY_PART.ALL);
    }

    public void CopyFrom(IEditableControl other, int parts)
    {
        SpriteControlBase source = other as SpriteControlBase;
        if (source == null)
            return;
        Copy(source);
        CopyFrom((SpriteRoot)source, parts);
    }

    public virtual void CopyFrom(SpriteRoot s, int parts)
    {
        if (KitValues.Missing(s, "Control", name, "sprite to copy"))
            return;
        bool playing = Application.isPlaying;
        if ((parts & COPY_PART.SPRITE) != 0)
        {
            if (playing && s.Started)
                base.Copy(s);
            else
                CopyWithClips(s);
            if (!(s is SpriteControlBase))
            {
                if (sizeFromFrame || sizeFromTexels)
                    CalcSize();
                else
                    SetSize(s.width, s.height);
                SetPixelToUV();
                return;
            }
        }
        SpriteControlBase source = s as SpriteControlBase;
        if (source == null)
            return;

        if ((parts & COPY_PART.TRANSITIONS) != 0)
            CopyTransitions(source, playing);

        if ((parts & COPY_PART.TEXT) != 0)
        {
            if (textObject == null && source.textObject != null)
            {
                GameObject copy = (GameObject)Instantiate(source.textObject.gameObject);
                Transform from = source.textObject.transform;
                copy.transform.parent = transform;
                copy.transform.localPosition = from.localPosition;
                copy.transform.localScale = from.localScale;
                copy.transform.localRotation = from.localRotation;
                textObject = (SpriteText)copy.GetComponent(typeof(SpriteText));
                if (textObject != null)
                    textObject.Parent = this;
            }
            if (textObject != null && source.textObject != null)
                textObject.Copy(source.textObject);
        }

        if ((parts & COPY_PART.USER_DATA) != 0)
            userData = source.userData;

        if ((parts & COPY_PART.SPRITE) != 0)
            CopyCollider(source, playing);

        if ((parts & COPY_PART.HANDLERS) != 0)
        {
            changeHandler = source.changeHandler;
            pointerHandler = source.pointerHandler;
        }

        if ((parts & (COPY_PART.STATE | COPY_PART.SPRITE)) != 0)
        {
            OwnerContainer = source.OwnerContainer;
            if (playing)
            {
                InputEnabled = source.InputEnabled;
                Hide(source.hidden);
            }
            if (curAnim != null)
            {
                if (curAnim.listIndex >= 0)
                    SetState(curAnim.listIndex);
                else
                    PlayAnim(curAnim);
            }
            else
            {
                SetState(0);
            }
        }
    }

    // A toggle's lists are cloned, not copied.
    protected virtual bool IsToggleSource(SpriteControlBase source)
    {
        return source is ToggleButton;
    }

    void CopyTransitions(SpriteControlBase source, bool playing)
    {
        TransitionList[] from = source.StateTransitions;
        if (IsToggleSource(source) || !playing)
        {
            if (from == null)
                return;
            TransitionList[] lists = new TransitionList[from.Length];
            for (int i = 0; i < from.Length; ++i)
            {
                lists[i] = new TransitionList();
                if (from[i] != null)
                    from[i].CloneTo(lists[i], true);
            }
            StateTransitions = lists;
            return;
        }
        TransitionList[] to = StateTransitions;
        if (from == null || to == null)
            return;
        for (int i = 0; i < from.Length && i < to.Length; ++i)
        {
            if (from[i] != null)
                from[i].CopyTo(to[i], true);
        }
    }

    void CopyCollider(SpriteControlBase source, bool playing)
    {
        Collider theirs = source.collider;
        Collider mine = collider;
        if (theirs != null)
        {
            if (mine != null && mine.GetType() != theirs.GetType())
                return;
            if (mine == null)
                mine = (Collider)gameObject.AddComponent(theirs.GetType());
            if (theirs is BoxCollider)
            {
                ((BoxCollider)mine).center = ((BoxCollider)theirs).center;
                ((BoxCollider)mine).size = ((BoxCollider)theirs).size;
            }
            else if (theirs is SphereCollider)
            {
                ((SphereCollider)mine).center = ((SphereCollider)theirs).center;
                ((SphereCollider)mine).radius = ((SphereCollider)theirs).radius;
            }
            else if (theirs is MeshCollider)
            {
                ((MeshCollider)mine).smoothSphereCollisions = ((MeshCollider)theirs).smoothSphereCollisions;
                ((MeshCollider)mine).convex = ((MeshCollider)theirs).convex;
                ((MeshCollider)mine).sharedMesh = ((MeshCollider)theirs).sharedMesh;
            }
            else if (theirs is CapsuleCollider)
            {
                CapsuleCollider a = (CapsuleCollider)mine, b = (CapsuleCollider)theirs;
                a.center = b.center;
                a.radius = b.radius;
                a.height = b.height;
                a.direction = b.direction;
            }
            mine.isTrigger = theirs.isTrigger;
            return;
        }
        if (!playing)
            return;
        Vector3 size = new Vector3(source.width, source.height, 0.001f);
        if (mine == null)
        {
            // An infinite size is as illegal to a collider as NaN.
            if (width != 0f && height != 0f && KitValues.Finite(width) && KitValues.Finite(height))
            {
                BoxCollider box = (BoxCollider)gameObject.AddComponent(typeof(BoxCollider));
                box.size = size;
                box.center = source.GetCenterPoint();
                box.isTrigger = true;
            }
        }
        else if (mine is BoxCollider)
        {
            ((BoxCollider)mine).size = size;
            ((BoxCollider)mine).center = source.GetCenterPoint();
        }
        else if (mine is SphereCollider)
        {
            ((SphereCollider)mine).radius = Mathf.Max(source.width, source.height);
            ((SphereCollider)mine).center = source.GetCenterPoint();
        }
    }

    // ---- edit mode ----

    protected override SpriteRootMirror NewMirror()
    {
        return new SpriteControlMirror();
    }
}

// The edit-mode copy of a control's settings: its text and text depth too.
public class SpriteControlMirror : SpriteRootMirror
{
    public string text;
    public float textDepthOffset;

    public override void Mirror(SpriteRoot s)
    {
        base.Mirror(s);
        SpriteControlBase c = s as SpriteControlBase;
        if (c == null)
            return;
        text = c.text;
        textDepthOffset = c.textDepthOffset;
    }

    public override bool DidChange(SpriteRoot s)
    {
        SpriteControlBase c = s as SpriteControlBase;
        if (c != null)
        {
            if (text != c.text)
            {
                c.Text = c.text;
                return true;
            }
            if (textDepthOffset != c.textDepthOffset)
            {
                if (c.textObject != null)
                    c.textObject.offsetZ = c.textDepthOffset;
                return true;
            }
        }
        return base.DidChange(s);
    }
}
