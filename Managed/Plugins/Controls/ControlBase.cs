using System;
using VexelEngine;

// The base of the controls that are not sprites: their look comes from their
// state transitions and an optional caption child. It adds a box collider
// for the input manager's rays (optionally grown over the caption) and the
// container and handler side of a UI object.
public abstract class ControlBase : MonoBehaviour, IEditableControl, IUIObject, ITextParent
{
    [NonSerialized] public ControlMirror mirror;
    public string text;
    public SpriteText textObject;
    [NonSerialized] public object userData;
    [NonSerialized] protected IControlContainer ownerContainer;
    [NonSerialized] protected PointerHandler pointerHandler;
    [NonSerialized] protected ChangeHandler changeHandler;
    public float textDepthOffset = -0.1f;
    public bool textInCollider;
    public int textAnchorPoint = 4;
    public int textAlign = 1;
    [NonSerialized] public bool deleted;
    [NonSerialized] protected bool hasOwnCollider;
    [SerializeField] protected bool inputEnabled = true;
    // The box a fit grows over the text: the collider's box as it stands,
    // except when it is still the one the last fit wrote (refitting from that
    // would shrink it towards the origin at every rebuild).
    [NonSerialized] protected bool baseBoxTaken;
    [NonSerialized] protected Vector3 baseCenter;
    [NonSerialized] protected Vector3 baseSize;
    [NonSerialized] protected Vector3 fittedCenter;
    [NonSerialized] protected Vector3 fittedSize;

    public bool IsHidden { get { return false; } }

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
                UIManager ui = UIManager.Exists ? UIManager.instance : null;
                if (ui == null)
                {
                    Debug.LogWarning("Control \"" + name + "\" cannot show its text: the scene has no UIManager.");
                    return;
                }
                if (ui.controlFont == null)
                {
                    Debug.LogWarning("Control \"" + name + "\" cannot show its text: the UIManager has no default font.");
                    return;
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
                textObject.Parent = this;
                textObject.SetAnchor((SpriteText.Anchor)textAnchorPoint);
                textObject.SetAlignment((SpriteText.Alignment)textAlign);
                textObject.pixelPerfect = true;
            }
            textObject.Text = text;
            if (textInCollider)
                UpdateCollider();
        }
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

    public virtual void Awake()
    {
        if (collider != null)
            hasOwnCollider = true;
    }

    public virtual void Start()
    {
        if (textObject != null)
            textObject.Parent = this;
    }

    public virtual void OnDestroy()
    {
        deleted = true;
    }

    public virtual void AddCollider()
    {
        if (hasOwnCollider)
            return;
        gameObject.AddComponent(typeof(BoxCollider));
        UpdateCollider();
    }

    public virtual void UpdateCollider()
    {
        if (hasOwnCollider)
            return;
        BoxCollider box = collider as BoxCollider;
        if (box == null)
            return;
        if (textInCollider && textObject != null)
        {
            // A box set since the last fit (by a script, or the one the
            // collider was made with) is the one to fit from.
            Vector3 center = box.center, size = box.size;
            if (!baseBoxTaken || center != fittedCenter || size != fittedSize)
            {
                baseBoxTaken = true;
                baseCenter = center;
                baseSize = size;
            }
            // The base box halved about the origin, grown over the doubled
            // text corners, halved again: the text's box joined to the base
            // box's half-size shape.
            Bounds b = new Bounds(baseCenter, baseSize);
            Transform t = textObject.transform;
            b.Encapsulate(transform.InverseTransformPoint(t.TransformPoint(textObject.ClippedTopLeft)) * 2f);
            b.Encapsulate(transform.InverseTransformPoint(t.TransformPoint(textObject.ClippedBottomRight)) * 2f);
            box.size = b.size * 0.5f;
            box.center = b.center * 0.5f;
            fittedSize = box.size;
            fittedCenter = box.center;
        }
        box.isTrigger = true;
    }

    public virtual IControlContainer OwnerContainer
    {
        get { return ownerContainer; }
        set
        {
            if (ownerContainer != null && textObject != null)
                ownerContainer.DetachChild(textObject.gameObject);
            if (value != null && textObject != null)
                value.AttachChild(textObject.gameObject);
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

    public virtual void HandlePointer(POINTER_INFO ptr)
    {
        UIObjects.ToContainer(ownerContainer, ref ptr);
    }

    public virtual void SetPointerHandler(PointerHandler handler) { pointerHandler = handler; }
    public virtual void AddPointerHandler(PointerHandler handler) { pointerHandler += handler; }
    public virtual void RemovePointerHandler(PointerHandler handler) { pointerHandler -= handler; }
    public virtual void SetChangeHandler(ChangeHandler handler) { changeHandler = handler; }
    public virtual void AddChangeHandler(ChangeHandler handler) { changeHandler += handler; }
    public virtual void RemoveChangeHandler(ChangeHandler handler) { changeHandler -= handler; }

    public abstract TransitionList[] StateTransitions { get; set; }
    public abstract TransitionList TransitionsOf(int state);
    public abstract string[] StateNames { get; }

    public virtual string[] GetStateNames()
    {
        return StateNames;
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

    public virtual void CopyFrom(IEditableControl other)
    {
        CopyFrom(other, COPY_PART.ALL);
    }

    public virtual void CopyFrom(IEditableControl other, int parts)
    {
        ControlBase src = other as ControlBase;
        if (src == null)
            return;
        if ((parts & COPY_PART.TRANSITIONS) != 0)
        {
            TransitionList[] from = src.StateTransitions;
            TransitionList[] to = StateTransitions;
            if (src is ObjectToggleButton && this is ObjectToggleButton)
            {
                // A toggle's lists are cloned, not copied.
                if (from != null)
                {
                    TransitionList[] lists = new TransitionList[from.Length];
                    for (int i = 0; i < from.Length; ++i)
                    {
                        lists[i] = new TransitionList();
                        if (from[i] != null)
                            from[i].CloneTo(lists[i], true);
                    }
                    StateTransitions = lists;
                }
            }
            else if (from != null && to != null)
            {
                for (int i = 0; i < from.Length && i < to.Length; ++i)
                    if (from[i] != null)
                        from[i].CopyTo(to[i], true);
            }
        }
        if ((parts & COPY_PART.TEXT) != 0)
        {
            if (textObject == null && src.textObject != null)
            {
                GameObject copy = (GameObject)Instantiate(src.textObject.gameObject);
                Transform from = src.textObject.transform;
                copy.transform.parent = transform;
                copy.transform.localPosition = from.localPosition;
                copy.transform.localScale = from.localScale;
                copy.transform.localRotation = from.localRotation;
                textObject = (SpriteText)copy.GetComponent(typeof(SpriteText));
                if (textObject != null)
                    textObject.Parent = this;
            }
            Text = src.Text;
        }
        // As the sprite controls do.
        if ((parts & COPY_PART.USER_DATA) != 0)
            userData = src.userData;
        if ((parts & COPY_PART.SPRITE) != 0)
        {
            Collider mine = collider, theirs = src.collider;
            if (mine != null && theirs != null && mine.GetType() == theirs.GetType())
            {
                if (mine is BoxCollider)
                {
                    ((BoxCollider)mine).center = ((BoxCollider)theirs).center;
                    ((BoxCollider)mine).size = ((BoxCollider)theirs).size;
                }
                else if (mine is SphereCollider)
                {
                    ((SphereCollider)mine).center = ((SphereCollider)theirs).center;
                    ((SphereCollider)mine).radius = ((SphereCollider)theirs).radius;
                }
                else if (mine is CapsuleCollider)
                {
                    CapsuleCollider a = (CapsuleCollider)mine, b = (CapsuleCollider)theirs;
                    a.center = b.center;
                    a.radius = b.radius;
                    a.height = b.height;
                    a.direction = b.direction;
                }
                else if (mine is MeshCollider)
                {
                    ((MeshCollider)mine).smoothSphereCollisions = ((MeshCollider)theirs).smoothSphereCollisions;
                    ((MeshCollider)mine).convex = ((MeshCollider)theirs).convex;
                    ((MeshCollider)mine).sharedMesh = ((MeshCollider)theirs).sharedMesh;
                }
                mine.isTrigger = theirs.isTrigger;
            }
        }
        if ((parts & COPY_PART.HANDLERS) != 0)
        {
            changeHandler = src.changeHandler;
            pointerHandler = src.pointerHandler;
        }
        if ((parts & COPY_PART.STATE) != 0)
        {
            OwnerContainer = src.OwnerContainer;
            if (Application.isPlaying)
                InputEnabled = src.InputEnabled;
        }
    }

    public virtual void EditorUpdate()
    {
        if (Application.isPlaying)
            return;
        if (mirror == null)
        {
            mirror = new ControlMirror();
            mirror.Mirror(this);
        }
        mirror.Validate(this);
        if (mirror.DidChange(this))
            mirror.Mirror(this);
    }
}

// The edit-mode copy of a non-sprite control's text and text depth.
public class ControlMirror
{
    public string text;
    public float textDepthOffset;

    public virtual void Validate(ControlBase c)
    {
    }

    public virtual bool DidChange(ControlBase c)
    {
        if (KitValues.Missing(c, "Control mirror", "", "control to mirror"))
            return false;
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
        return false;
    }

    public virtual void Mirror(ControlBase c)
    {
        if (KitValues.Missing(c, "Control mirror", "", "control to mirror"))
            return;
        text = c.text;
        textDepthOffset = c.textDepthOffset;
    }
}

// The four-state push button for objects that are not sprites: its states
// show only through its transitions; pointer handling and firing follow the
// state button. State 3 set directly leaves input on.
public class TransitionButton : ControlBase
{
    public enum ControlState
    {
        Normal = 0,
        Over = 1,
        Active = 2,
        Disabled = 3
    }

    public string[] stateNames = (string[])KitTexts.ButtonStateNames.Clone();
    public TransitionList[] stateTransitions = new TransitionList[]
    {
        StateButton.From(0, 1, 2, 3), StateButton.From(1, 0, 2), StateButton.From(2, 0, 1), StateButton.From(3, 0, 1, 2)
    };
    [NonSerialized] public LumoTransition currentTransition;
    public MonoBehaviour invokeTarget;
    public string invokeMethod;
    public AudioSource hoverSound;
    public AudioSource clickSound;
    public ControlState controlState = ControlState.Normal;
    public POINTER_INFO.EventKind invokeOnEvent = POINTER_INFO.EventKind.CLICK;
    public float invokeDelay;
    public bool repeatWhileActive;

    public static TransitionButton Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (TransitionButton)go.AddComponent(typeof(TransitionButton));
    }

    public static TransitionButton Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (TransitionButton)go.AddComponent(typeof(TransitionButton));
    }

    public override string[] StateNames { get { return stateNames; } }

    public override TransitionList[] StateTransitions { get { return stateTransitions; } set { stateTransitions = value; } }

    public override TransitionList TransitionsOf(int state)
    {
        return stateTransitions != null && state >= 0 && state < stateTransitions.Length ? stateTransitions[state] : null;
    }

    public ControlState GetControlState()
    {
        return controlState;
    }

    public override bool InputEnabled
    {
        get { return inputEnabled; }
        set
        {
            inputEnabled = value;
            SetControlState(value ? ControlState.Normal : ControlState.Disabled);
        }
    }

    public override void Start()
    {
        if (!Application.isPlaying)
            return;
        if (stateTransitions != null)
            foreach (TransitionList list in stateTransitions)
                if (list != null && list.transitions != null)
                    foreach (LumoTransition t in list.transitions)
                        if (t != null)
                            t.MainSubject = gameObject;
        if (collider == null)
            AddCollider();
    }

    public void SetControlState(ControlState s)
    {
        if (s == controlState)
            return;
        ControlState previous = controlState;
        controlState = s;
        if (currentTransition != null)
            currentTransition.StopSafe();
        TransitionList list = TransitionsOf((int)s);
        int k = StateButton.GetTransitionIndex((int)s, (int)previous);
        currentTransition = list != null && list.transitions != null && k < list.transitions.Length ? list.transitions[k] : null;
        if (currentTransition != null)
            currentTransition.Start();
    }

    public override void HandlePointer(POINTER_INFO ptr)
    {
        if (deleted)
            return;
        if (!inputEnabled || !gameObject.active)
        {
            base.HandlePointer(ptr);
            return;
        }
        if (pointerHandler != null)
            pointerHandler(ref ptr);
        switch (ptr.eventKind)
        {
            case POINTER_INFO.EventKind.DOWN:
            case POINTER_INFO.EventKind.DRAG_MOVE:
                SetControlState(ControlState.Active);
                break;
            case POINTER_INFO.EventKind.UP:
            case POINTER_INFO.EventKind.CLICK:
                SetControlState(UIObjects.ReleasedOver(ref ptr, this) ? ControlState.Over : ControlState.Normal);
                break;
            case POINTER_INFO.EventKind.HOVER:
                if (controlState != ControlState.Over)
                {
                    SetControlState(ControlState.Over);
                    if (hoverSound != null)
                        hoverSound.PlayOneShot(hoverSound.clip);
                }
                break;
            case POINTER_INFO.EventKind.LEAVE:
            case POINTER_INFO.EventKind.UP_OUTSIDE:
                SetControlState(ControlState.Normal);
                break;
        }
        base.HandlePointer(ptr);
        bool fires = repeatWhileActive ? controlState == ControlState.Active : ptr.eventKind == invokeOnEvent;
        if (!fires)
            return;
        if (ptr.eventKind == invokeOnEvent && clickSound != null)
            clickSound.PlayOneShot(clickSound.clip);
        if (invokeTarget != null && !string.IsNullOrEmpty(invokeMethod))
            invokeTarget.Invoke(invokeMethod, invokeDelay);
        if (changeHandler != null)
            changeHandler(this);
    }

    public override void CopyFrom(IEditableControl other, int parts)
    {
        base.CopyFrom(other, parts);
        TransitionButton b = other as TransitionButton;
        if (b == null)
            return;
        if ((parts & COPY_PART.STATE) != 0)
        {
            currentTransition = b.currentTransition;
            if (Application.isPlaying)
                SetControlState(b.controlState);
        }
        if ((parts & COPY_PART.HANDLERS) != 0)
        {
            invokeTarget = b.invokeTarget;
            invokeMethod = b.invokeMethod;
            invokeOnEvent = b.invokeOnEvent;
            invokeDelay = b.invokeDelay;
        }
        if ((parts & COPY_PART.SOUND) != 0)
        {
            hoverSound = b.hoverSound;
            clickSound = b.clickSound;
        }
        if ((parts & COPY_PART.OPTIONS) != 0)
            repeatWhileActive = b.repeatWhileActive;
    }

    public override void EditorDrawTarget(int state, IEditorSelector selector)
    {
        if (selector == null)
            return;
        string method = invokeMethod;
        invokeTarget = selector.ChooseTarget(invokeTarget, ref method);
        invokeMethod = method;
    }
}
